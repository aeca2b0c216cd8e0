/*
 * Frames the photo through a mask shape. A layer the size of the base picture is filled with a
 * gradient, a tiled ornament or a tiled texture. The mask picture, inverted and stretched to that
 * size, supplies the layer's alpha. Framo reads every input first, then resets the base to the
 * clean photo and replaces all layers with the masked one. OK clears the framed marker only when
 * Framo succeeds. Batch parameters pass CheckMaskiParam and the table, and Texture is resolved
 * under Textures/.
 */
#include "styles/masks.h"

#include "core/error.h"
#include "frames/frame_commands.h"
#include "frames/panel.h"
#include "frames/texture_picker.h"
#include "frames/textures.h"
#include "styles/borders.h"
#include "styles/style_commands.h"
#include "styles/style_registry.h"

#include <algorithm>

namespace kv {

std::span<const TParam<TMaskiSettings>> TMaskiSettings::Params() {
    using K = TParamKind;
    static const TParam<TMaskiSettings> t[] = {
        Param<&TMaskiSettings::Mask>({"Mask", "Форма", K::Text}),
        Param<&TMaskiSettings::Fill>({"Fill", "", K::Choice, 0, 2, "Gradient|Texture|Ornament",
                                      "Использовать градиент|Использовать текстуру|Использовать орнамент"}),
        Param<&TMaskiSettings::k1>({"k1", "Цвет сверху", K::Colour}),
        Param<&TMaskiSettings::k2>({"k2", "Цвет снизу", K::Colour}),
        Param<&TMaskiSettings::Pattern>({"Pattern", "Орнамент", K::Text}),
        Param<&TMaskiSettings::Texture>({"Texture", "Текстура", K::Text}),
    };
    return t;
}

namespace {
// True for 1 to 9 decimal digits only, so std::stoi on it cannot overflow an int.
bool AllDigits(std::string_view s) {
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string_view::npos;
}
// A name inside the folder, or a path as it stands.
std::string InFolder(const std::string& folder, std::string_view value) {
    // folder is joined as it stands, so callers pass it with its trailing '/'.
    std::string v(value);
    return v.find('/') != std::string::npos ? v : folder + v;
}
} // namespace

// Same checks as the border's, with Mask added to the names that may not be empty.
void CheckMaskiParam(std::string_view name, std::string_view value) {
    CheckParamOf<TMaskiSettings>(name, value);
    if (name == "Pattern" && AllDigits(value)) ParseWhole("Pattern", value, 1, kPatternCount);
    if ((name == "Pattern" || name == "Texture" || name == "Mask") && value.empty())
        ThrowBadValue(name, value, "a file name");
}

// Alpha is forced to 255 and the copy kept opaque, so the stretch copies inverted RGB without
// blending. The result is width×height, whatever the mask's own size.
TBitmap32 MaskAlphaSource(const TBitmap32& mask, int width, int height) {
    TBitmap32 m(mask);
    m.ResetAlpha(255);
    InvertRGB(&m, &m);
    m.SetDrawMode(dmOpaque);
    m.SetMasterAlpha(255);
    m.SetStretchFilter(sfNearest); // the mask's edges stay as hard as drawn
    TBitmap32 m2(width, height);
    StretchTransfer(m2, m2.BoundsRect(), m, m.BoundsRect());
    return m2;
}

TMaski::TMaski(TStyleCommands& owner) : TStyleDialog(owner) {
    // Shares the border dialog's ornament icons and lists the Masks folder at thumbnail size 50.
    Icons = OrnamentIcons(Form.Platform.ProgramFolder());
    View.SetSize(50);
    View.Deferred = true; // the window decodes the thumbnails as it shows them
    View.SetDirectory(Form.Platform.ProgramFolder() + "Masks");
    UpdateObj();
}

void TMaski::FormActivateOwn() {
    // Mask is cleared so interactive use follows the browser's selection.
    Mask.clear();
    // A folder that was empty at start-up may have been filled since.
    if (View.Count() == 0) View.SetDirectory(Form.Platform.ProgramFolder() + "Masks");
    fOkDone = true;
    UpdateObj();
}

void TMaski::FillClick(TMaskFill fill) {
    Fill = fill;
    UpdateObj();
}

void TMaski::ListView1Select(int index) {
    ListView1 = std::clamp(index, -1, kPatternCount - 1);
    Pattern = std::to_string(ListView1 < 0 ? 1 : ListView1 + 1);
}

void TMaski::ColourClick(TWinColor TMaskiSettings::*swatch) {
    if (auto c = Form.Platform.ColorDialog(this->*swatch)) this->*swatch = *c & 0xFFFFFFu;
}

void TMaski::Button4Click() {
    // Only a choice confirmed with OK is taken.
    if (Owner.Frames.Textur().Execute()) Texture = Owner.Frames.Panel().S.Texture;
}

void TMaski::ViewDblClick() {
    // Without a selected thumbnail a double-click does nothing.
    if (View.Selected() >= 0) Framo();
}

void TMaski::UpdateObj() {
    ColoursEnabled = Fill == TMaskFill::Gradient;
    TextureButtonEnabled = Fill == TMaskFill::Texture;
    ListEnabled = Fill == TMaskFill::Ornament;
}

std::string TMaski::MaskFile() {
    if (!Mask.empty()) return InFolder(Form.Platform.ProgramFolder() + "Masks/", Mask);
    // With nothing selected, the first thumbnail is selected, so OK without a click uses the
    // folder's first mask.
    if (View.Selected() < 0) View.SetSelected(0);
    const std::string file = View.SelectedFile();
    if (file.empty()) throw Error("В папке \"Masks\" нет ни одной маски.");
    return file;
}

bool TMaski::Framo() {
    TDocument& doc = Form.Doc;
    if (doc.CleanPhoto.Empty() || doc.Base().Empty()) return false;
    // Every input is read before the document changes: a missing mask, ornament or texture is
    // reported and the picture stays as it is.
    const std::string maskFile = MaskFile();
    TBitmap32 mask;
    mask.LoadFromFile(maskFile);
    if (mask.Empty()) throw Error(maskFile + ": the picture has no pixels");

    TBitmap32 f(doc.Base().Width(), doc.Base().Height()); // all pixels 0
    switch (Fill) {
    case TMaskFill::Gradient:
        BorderGradient(f, k1, k2);
        break;
    case TMaskFill::Ornament:
        // The ornament value goes through PatternFile, while the texture value is loaded as
        // stored.
        TileBitmap(LoadTexture(PatternFile(Form.Platform.ProgramFolder(), Pattern)), f);
        break;
    case TMaskFill::Texture:
        if (Texture.empty()) {
            // An empty texture shows a message and returns false before the document is touched.
            Form.Platform.MessageBox(kChooseTextureText, TMsgButtons::Ok);
            return false;
        }
        TileBitmap(LoadTexture(Texture), f);
        break;
    }
    // AppplyMask: the layer keeps its colours and takes the inverted mask's intensity as alpha.
    const TBitmap32 m2 = MaskAlphaSource(mask, f.Width(), f.Height());
    IntensityToAlpha(&f, &m2);

    // The document changes start here. Resetting the base to the clean photo drops any border
    // drawn into the base earlier.
    doc.SetBasePixels(doc.CleanPhoto);
    doc.Select(nullptr);
    doc.Layers().Clear();
    const TBitmap32& base = doc.Base();
    TBitmapLayer& layer = doc.Layers().Add<TBitmapLayer>();
    layer.Bitmap.Swap(f);
    layer.Bitmap.SetDrawMode(dmBlend);
    layer.Bitmap.SetStretchFilter(sfLinear);
    layer.SetLocation(TFloatRect{0, 0, float(base.Width()), float(base.Height())});
    layer.SetScaled(true);
    doc.Select(&layer);
    Form.Repaint();
    return true;
}

void TMaski::PreviewClick() {
    Framo();
}

void TMaski::OkClick() {
    // fOkDone records whether this OK produced a frame. When it did not, the framed marker is left
    // alone.
    fOkDone = Framo();
    if (!fOkDone) return;
    // The frame lives in the layer; the base picture is the clean photo again.
    Form.Doc.ClearBaseFramed();
}

void TMaski::SetBatchParam(std::string_view name, std::string_view value) {
    CheckMaskiParam(name, value);
    if (name == "Texture") {
        Texture = InFolder(Form.Platform.ProgramFolder() + "Textures/", value);
        return;
    }
    SetParamText(TMaskiSettings::Params(), static_cast<TMaskiSettings&>(*this), name, value);
    // A numeric Pattern also moves the list selection: "7" selects item 6. A file name leaves no
    // item selected (−1).
    if (name == "Pattern") ListView1 = AllDigits(value) ? std::stoi(std::string(value)) - 1 : -1;
    UpdateObj();
}

} // namespace kv
