/*
 * Turns the oval dialog's settings into a document change. The tile comes from Tile or the "Super"
 * thumbnails, RenderOval makes the layer picture while reporting progress, and PlaceOvalLayer
 * moves that picture into a fresh layer. PreviewCurrent records whether the shown rendering
 * matches the settings, so OK renders only when it does not.
 */
#include "styles/oval_dialog.h"

#include "core/error.h"
#include "document/mainform.h"
#include "styles/super_dialog.h"

#include <algorithm>

namespace kv {

void PlaceOvalLayer(TDocument& doc, const TBitmap32& photo, TBitmap32& layerPicture) {
    doc.SetBasePixels(photo);
    // The selection is cleared before the layers are removed, so it never points at a removed
    // layer.
    doc.Select(nullptr);
    doc.Layers().Clear();
    TBitmapLayer& layer = doc.Layers().Add<TBitmapLayer>();
    // The size is read before the swap, because afterwards layerPicture holds the new layer's
    // former pixels.
    const int W = layerPicture.Width(), H = layerPicture.Height();
    layer.Bitmap.SwapPixels(layerPicture);
    layer.Bitmap.SetDrawMode(dmBlend);
    layer.Bitmap.SetStretchFilter(sfLinear);
    layer.SetLocation(TFloatRect{0, 0, float(W), float(H)});
    layer.SetScaled(true);
    layer.Tag = kTagOvalFrame;
    doc.Select(&layer);
}

TOvalis::TOvalis(TStyleCommands& owner) : TStyleDialog(owner) {
    FView.SetSize(60);
    FView.ScrollMode = SMVertical;
    FView.Deferred = true;
    FView.SetDirectory(Form.Platform.ProgramFolder() + "Super");
    if (FView.Count() > 0) FView.SetSelected(0);
    FView.OnClick = [this](int) { FViewClick(); };
    FView.OnDblClick = [this](int) { FViewDblClick(); };
}

std::string TOvalis::TileFile() {
    const std::string prog = Form.Platform.ProgramFolder();
    // An explicit Tile wins over the thumbnail selection.
    if (!Tile.empty()) return SuperTileFile(prog, Tile);
    if (FView.Selected() < 0 && FView.Count() > 0) FView.SetSelected(0);
    const std::string file = FView.SelectedFile();
    return file.empty() ? SuperTileFile(prog, "") : file; // the latter names the empty folder
}

void TOvalis::RenderOval() {
    PRG = 0;
    if (OnProgress) OnProgress();
    // The tile and the picture are made before PlaceOvalLayer, so a throw from loading or from the
    // geometry check leaves the document untouched.
    const TBitmap32 tile = LoadStyleTile(TileFile());
    TBitmap32 picture = kv::RenderOval(Form.Doc.CleanPhoto, tile, *this, [this](int k) {
        PRG = k;
        if (OnProgress) OnProgress();
        Form.Platform.ProcessMessages();
    });
    PlaceOvalLayer(Form.Doc, Form.Doc.CleanPhoto, picture);
}

void TOvalis::PreviewClick() {
    RenderOval();
    PreviewCurrent = true;
}

void TOvalis::FViewDblClick() {
    PreviewClick();
    // The rendering is shown but not marked current, so a following OK renders once more.
    PreviewCurrent = false;
}

void TOvalis::Edit2Change(int dal) {
    // Out-of-range sizes are pulled into 1..35; for example, 50 becomes 35 and 0 becomes 1.
    Dal = std::clamp(dal, 1, 35);
    PreviewCurrent = false;
}

void TOvalis::RFMChange(int index) {
    // Every index other than 1 gives the natural kind.
    RFM = index == 1 ? okSmooth : okNatural;
    PreviewCurrent = false;
}

void TOvalis::SButClick() {
    // Only the low 24 bits of the chosen colour are kept.
    if (auto c = Form.Platform.ColorDialog(Bg)) Bg = *c & 0xFFFFFFu;
    PreviewCurrent = false;
}

void TOvalis::PButClick() {
    // Any picture format the loader reads; a tile narrower than two pixels gives its nearest pixel.
    TBitmap32 tile;
    tile.LoadFromFile(TileFile());
    Bg = TileSwatchColor(tile);
    PreviewCurrent = false;
}

void TOvalis::OkClick() {
    if (!PreviewCurrent) RenderOval();
}

void TOvalis::SetBatchParam(std::string_view name, std::string_view value) {
    SetParamText(TOvalisSettings::Params(), static_cast<TOvalisSettings&>(*this), name, value);
}

} // namespace kv
