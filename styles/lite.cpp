/*
 * Lays a finished frame picture over the photo. The frame is turned a quarter when its orientation
 * differs from the base picture's, gets alpha 0 wherever it equals its centre pixel, and becomes
 * one scaled, blended layer covering the base. The base is the clean photo, optionally on a white
 * margin of Dal per cent of its width. TLiteDialog takes the frame from the Picture setting or the
 * folder browser's selection and loads it before changing the document. LayFrameLayer then
 * replaces all layers with the new one, and OK also clears the framed marker.
 */
#include "styles/lite.h"

#include "core/error.h"
#include "core/round.h"
#include "document/zoom.h"
#include "styles/style_commands.h"
#include "styles/style_registry.h"

#include <algorithm>

namespace kv {

std::span<const TParam<TLiteSettings>> TLiteSettings::Params() {
    using K = TParamKind;
    static const TParam<TLiteSettings> t[] = {
        Param<&TLiteSettings::Picture>({"Picture", "Рамка", K::Text}),
        Param<&TLiteSettings::Dal>({"Dal", "Отдалить (в %)", K::Integer, 0, 30}),
    };
    return t;
}

void CheckLiteParam(std::string_view name, std::string_view value) {
    CheckParamOf<TLiteSettings>(name, value);
    if (name == "Picture" && value.empty()) ThrowBadValue(name, value, "a file name");
}

bool FrameNeedsTurn(int pw, int ph, int bw, int bh) {
    // a = pw/ph against 1 and b = bw/bh against 1, compared without division.
    const bool aGe = pw >= ph, aLe = pw <= ph, bGe = bw >= bh, bLe = bw <= bh;
    // Example: a 600×800 frame (ph larger) on an 800×600 base (bw larger) gives aLe and bGe, so it
    // is turned. Two squares set all four flags, so they are turned too.
    return (aGe && bLe) || (aLe && bGe);
}

// Row y of the input becomes column h−1−y of the output, so the top row ends up as the rightmost
// column. The output is h wide and w tall.
TBitmap32 TurnClockwise(const TBitmap32& in) {
    const int w = in.Width(), h = in.Height();
    TBitmap32 out(h, w);
    for (int y = 0; y < h; ++y) {
        const TColor32* src = in.ScanLine(y);
        for (int x = 0; x < w; ++x)
            out.SetPixel(h - 1 - y, x, src[x]);
    }
    return out;
}

TBitmap32 AddBorder(const TBitmap32& cleanPhoto, int dal) {
    const int w = cleanPhoto.Width(), h = cleanPhoto.Height();
    // Example: a 1000×700 photo with dal = 3 gives m = 30 and a 1060×760 white canvas. The copy is
    // made opaque so its pixels replace the white instead of blending with it.
    const int m = RoundRatioI(static_cast<long long>(w) * dal, 100);
    TBitmap32 out(w + 2 * m, h + 2 * m);
    out.Clear(0xFFFFFFFFu);
    TBitmap32 photo(cleanPhoto);
    photo.SetDrawMode(dmOpaque);
    photo.SetMasterAlpha(255);
    BlockTransfer(out, m, m, photo);
    return out;
}

TBitmap32 LiteLayerPicture(const TBitmap32& frame, int baseWidth, int baseHeight) {
    TBitmap32 p = FrameNeedsTurn(frame.Width(), frame.Height(), baseWidth, baseHeight) ? TurnClockwise(frame)
                                                                                       : TBitmap32(frame);
    // Alpha is reset first so that every pixel, the centre included, compares with full alpha.
    // Only exact colour matches to the centre become transparent.
    p.ResetAlpha(255);
    // The window: every pixel exactly of the centre's colour; an antialiased rim stays opaque.
    const TColor32 c = p.Pixel(RoundRatioI(p.Width(), 2), RoundRatioI(p.Height(), 2));
    for (std::size_t i = 0, n = p.PixelCount(); i < n; ++i) {
        TColor32& px = p.Bits()[i];
        px = (px & 0x00FFFFFFu) | (px == c ? 0u : 0xFF000000u);
    }
    p.Changed();
    return p;
}

void LayFrameLayer(TDocument& doc, TBitmap32& base, TBitmap32& layerPicture) {
    // The selection is dropped before the layers are cleared. layerPicture is swapped into the new
    // layer, so the caller's bitmap ends up with the layer's initial contents. The layer spans the
    // whole base, so a frame of any size is scaled to cover it.
    doc.Select(nullptr);
    doc.Layers().Clear();
    doc.TakeBasePixels(base);
    const TBitmap32& b = doc.Base();
    TBitmapLayer& layer = doc.Layers().Add<TBitmapLayer>();
    layer.Bitmap.Swap(layerPicture);
    layer.Bitmap.SetDrawMode(dmBlend);
    layer.Bitmap.SetStretchFilter(sfLinear);
    layer.SetLocation(TFloatRect{0, 0, float(b.Width()), float(b.Height())});
    layer.SetScaled(true);
    doc.Select(&layer);
}

TLiteDialog::TLiteDialog(TStyleCommands& owner, std::string folder)
    : TStyleDialog(owner), fFolder(std::move(folder)) {
    FView.SetSize(50);
    // Thumbnails are requested at size 50 from ProgramFolder plus the dialog's folder.
    FView.Deferred = true; // the window decodes the thumbnails as it shows them
    FView.SetDirectory(Form.Platform.ProgramFolder() + fFolder);
}

void TLiteDialog::FormActivateOwn() {
    // Picture is cleared so interactive use follows the browser's selection. An empty listing is
    // read again in case the folder was filled since.
    Picture.clear();
    if (FView.Count() == 0) FView.SetDirectory(Form.Platform.ProgramFolder() + fFolder);
    // The framed-base marker is cleared on OK, so that Cancel leaves it as it was.
    ShowSizeInStatus();
}

void TLiteDialog::Edit2Change(int dal) {
    Dal = std::clamp(dal, 0, 30);
}

std::string TLiteDialog::PictureFile() {
    // An explicit Picture comes first, as a path or as a name joined to the folder with '/'.
    // Otherwise the browser's selection is used, and an empty selection throws.
    if (!Picture.empty())
        return Picture.find('/') != std::string::npos
                   ? Picture
                   : Form.Platform.ProgramFolder() + fFolder + "/" + Picture;
    const std::string file = FView.SelectedFile();
    if (file.empty()) throw Error("В папке \"" + fFolder + "\" нет ни одной рамки.");
    return file;
}

void TLiteDialog::LiteFrame() {
    TDocument& doc = Form.Doc;
    // Orientation is judged against the current base's size, before the base is replaced by the
    // photo or its margined copy.
    if (doc.CleanPhoto.Empty() || doc.Base().Empty()) return;
    // The picture is read before anything changes.
    const std::string file = PictureFile();
    TBitmap32 frame;
    frame.LoadFromFile(file);
    if (frame.Empty()) throw Error(file + ": the picture has no pixels");
    TBitmap32 layer = LiteLayerPicture(frame, doc.Base().Width(), doc.Base().Height());
    TBitmap32 base = Dal != 0 ? AddBorder(doc.CleanPhoto, Dal) : TBitmap32(doc.CleanPhoto);
    LayFrameLayer(doc, base, layer);
    if (FITA) FitToWindow(Form.Zoom, doc);
    Form.Repaint();
}

void TLiteDialog::PreviewClick() {
    LiteFrame();
}

void TLiteDialog::OkClick() {
    LiteFrame();
    // Runs after LiteFrame, so an exception from loading leaves the marker as it was.
    Form.Doc.ClearBaseFramed();
}

void TLiteDialog::SetBatchParam(std::string_view name, std::string_view value) {
    // The extra check refuses an empty Picture before the table assigns the value.
    CheckLiteParam(name, value);
    SetParamText(TLiteSettings::Params(), static_cast<TLiteSettings&>(*this), name, value);
}

} // namespace kv
