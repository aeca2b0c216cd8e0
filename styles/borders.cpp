/*
 * Builds the simple border: a band of Wd pixels around the photo, filled by a gradient, a tiled
 * ornament or a texture, then a contour of Cont pixels around the photo and optional relief rings
 * along the outer edge. TSbor keeps its own TSborSettings fields. PrepareFill loads every file the
 * chosen filling needs and wraps it in a closure, and BorderIt then draws the bordered picture
 * from the clean photo. PreviewClick puts the result into the base picture and hides the first
 * layer. OkClick also records an undo step, clears the layers and marks the base framed. Batch
 * runs call SetBatchParam for each parameter and BatchParamsDone last, which settles Cont against
 * the final Wd.
 */
#include "styles/borders.h"

#include "core/error.h"
#include "core/round.h"
#include "document/history.h"
#include "document/zoom.h"
#include "frames/compositor.h"
#include "frames/frame_commands.h"
#include "frames/panel.h"
#include "frames/texture_picker.h"
#include "frames/textures.h"
#include "styles/style_commands.h"
#include "styles/style_registry.h"

#include <algorithm>

namespace kv {

// The parameter table used for batch text and checking: name, label, kind and, for integers and
// choices, an inclusive range. Fill has three choice names over 0..2.
std::span<const TParam<TSborSettings>> TSborSettings::Params() {
    using K = TParamKind;
    // Static, so the returned span still points at live storage after the function returns.
    static const TParam<TSborSettings> t[] = {
        Param<&TSborSettings::Wd>({"Wd", "Толщина", K::Integer, 1, 1000}),
        Param<&TSborSettings::Cont>({"Cont", "Толщина", K::Integer, 0, 999}),
        Param<&TSborSettings::Fill>({"Fill", "", K::Choice, 0, 2, "Gradient|Ornament|Texture",
                                     "Использовать градиент|Использовать орнамент|Использовать текстуру"}),
        Param<&TSborSettings::k1>({"k1", "Цвет сверху", K::Colour}),
        Param<&TSborSettings::k2>({"k2", "Цвет снизу", K::Colour}),
        Param<&TSborSettings::Pattern>({"Pattern", "Орнамент", K::Text}),
        Param<&TSborSettings::Texture>({"Texture", "Текстура", K::Text}),
        Param<&TSborSettings::Color>({"Color", "Цвет", K::Colour}),
        Param<&TSborSettings::Relief>({"Relief", "Рельефный контур рамки", K::Flag}),
    };
    return t;
}

namespace {
// True for 1 to 9 decimal digits only. The length cap keeps std::stoi and the range parse within
// an int, since 9 digits reach at most 999,999,999.
bool AllDigits(std::string_view s) {
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string_view::npos;
}
} // namespace

// The generic table check runs first. Then an all-digit Pattern must be an ornament number
// 1..kPatternCount ("39" fails, while a file name is not range-checked), and an empty Pattern or
// Texture is refused.
void CheckSborParam(std::string_view name, std::string_view value) {
    CheckParamOf<TSborSettings>(name, value);
    if (name == "Pattern" && AllDigits(value)) ParseWhole("Pattern", value, 1, kPatternCount);
    if ((name == "Pattern" || name == "Texture") && value.empty()) ThrowBadValue(name, value, "a file name");
}

// Digits give the numbered ornament, and stoi drops leading zeros, so "007" becomes
// Patterns/pat7.bmp. A value containing '/' is used as a path as it stands. Anything else is a
// name inside Patterns. programFolder is joined with no separator added.
std::string PatternFile(const std::string& programFolder, const std::string& pattern) {
    if (AllDigits(pattern))
        return programFolder + "Patterns/pat" + std::to_string(std::stoi(pattern)) + ".bmp";
    if (pattern.find('/') != std::string::npos) return pattern;
    return programFolder + "Patterns/" + pattern;
}

void BorderGradient(TBitmap32& band, TWinColor k1, TWinColor k2) {
    // Only the RGB bits are compared, so two swatches that differ only in the top byte give a flat
    // fill rather than a gradient.
    if ((k1 & 0xFFFFFF) == (k2 & 0xFFFFFF))
        band.Clear(Color32FromWinColor(k1));
    else
        GradientDown(k1, k2, band);
}

int BorderReliefRings(int width) {
    // 2% of the width, rounded, with 2LL keeping the product in 64 bits. For example, a
    // 1040-pixel-wide bordered picture gives 2080/100 = 20.8, so 21 rings.
    return RoundRatioI(2LL * width, 100);
}

TBitmap32 BorderIt(const TBitmap32& photo, const TSborSettings& s,
                   const std::function<void(TBitmap32&)>& fill) {
    // Example: a 100×80 photo with Wd = 20 and Cont = 3 gives a 140×120 picture, with the contour
    // rectangle from (17,17) to (123,103) and the photo at (20,20).
    const int W0 = photo.Width(), H0 = photo.Height(), wd = s.Wd, c = s.Cont;
    TBitmap32 b(W0 + 2 * wd, H0 + 2 * wd); // all pixels 0
    // fill may be empty, which leaves the band transparent black. It paints the whole picture,
    // including the part the photo covers afterwards.
    if (fill) fill(b);
    // The contour reaches c pixels outside the photo on each side. Because Cont ≤ Wd−1, at least
    // one band pixel stays outside it. With c = 0 the rectangle equals the photo's area and is
    // fully covered.
    b.FillRectS(wd - c, wd - c, wd + W0 + c, wd + H0 + c, Color32FromWinColor(s.Color));
    // The photo goes in opaque; a copy only when its own drawing properties would blend it.
    if (photo.DrawMode() == dmOpaque && photo.MasterAlpha() == 255) {
        BlockTransfer(b, wd, wd, photo);
    } else {
        TBitmap32 p(photo);
        p.SetDrawMode(dmOpaque);
        p.SetMasterAlpha(255);
        BlockTransfer(b, wd, wd, p);
    }
    if (s.Relief) {
        // The ring count comes from the bordered width, not the photo's width.
        const int n = BorderReliefRings(b.Width());
        std::vector<TRaiseRing> rings;
        // Ring L is inset L pixels from every edge, with contrast n − 2L, so contrast drops by 2
        // per ring and goes to zero or below past the middle: n = 5 gives 5, 3, 1, −1, −3.
        for (int L = 0; L < n; ++L)
            rings.push_back({L, L, b.Width() - L, b.Height() - L, n - 2 * L});
        RaiseRings(b, rings);
    }
    return b;
}

std::vector<TBitmap32> OrnamentIcons(const std::string& programFolder) {
    // Slot n−1 holds ornament n. A file that fails to load leaves its slot as an empty bitmap
    // rather than shortening the vector, so list positions stay aligned with ornament numbers.
    std::vector<TBitmap32> icons(kPatternCount);
    for (int n = 1; n <= kPatternCount; ++n) {
        TBitmap32 pat;
        try {
            pat.LoadFromFile(PatternFile(programFolder, std::to_string(n)));
        } catch (const std::exception&) {
            continue; // no icon; choosing it reports the loader's error
        }
        TBitmap32& icon = icons[std::size_t(n - 1)];
        icon.SetSize(16, 16);
        // Opaque mode, so the stretch copies the tile's pixels instead of blending them onto the
        // zeroed icon.
        pat.SetDrawMode(dmOpaque);
        pat.SetStretchFilter(sfLinear);
        // The whole tile in the icon: the ornaments are tiles of several motifs, and a corner of
        // one drawn at twice its size would show little more than the ground.
        StretchTransfer(icon, icon.BoundsRect(), pat, pat.BoundsRect());
    }
    return icons;
}

// The icons are loaded once per dialog. UpdateObj sets the enabled flags for the default Fill.
TSbor::TSbor(TStyleCommands& owner) : TStyleDialog(owner) {
    Icons = OrnamentIcons(Form.Platform.ProgramFolder());
    UpdateObj();
}

void TSbor::FormActivateOwn() {
    ContMax = Wd - 1;
    // Each activation selects ornament 1 and takes the texture from the frame panel's current
    // settings. Wd is set to a twelfth of the base width, limited to 1..1000, and Cont to a
    // fourteenth of Wd: a 600-pixel base gives Wd = 50 and Cont = round(50/14) = 4.
    ListView1Select(0);
    UpdateObj();
    Texture = Owner.Frames.Panel().S.Texture;
    const int w = Form.Doc.Base().Width();
    Edit1Change(std::clamp(RoundRatioI(w, 12), 1, 1000));
    Edit2Change(RoundRatioI(Wd, 14));
    // Cleared, so BatchParamsDone derives Cont from Wd unless a Cont parameter arrives.
    fContGiven = false;
}

// Wd is clamped first, then Cont, so Cont ≤ Wd − 1 holds after any width change: shrinking Wd from
// 20 to 3 pulls a contour of 5 down to 2.
void TSbor::Edit1Change(int wd) {
    Wd = std::clamp(wd, 1, 1000);
    ContMax = Wd - 1;
    Cont = std::clamp(Cont, 0, ContMax);
}

void TSbor::Edit2Change(int cont) {
    Cont = std::clamp(cont, 0, ContMax);
}

void TSbor::FillClick(TBorderFill fill) {
    Fill = fill;
    UpdateObj();
}

// −1 means no item is selected, and Pattern then falls back to ornament 1. Item i otherwise maps
// to ornament i + 1.
void TSbor::ListView1Select(int index) {
    ListView1 = std::clamp(index, -1, kPatternCount - 1);
    Pattern = std::to_string(ListView1 < 0 ? 1 : ListView1 + 1);
}

// swatch selects k1, k2 or Color. The value changes only when the colour dialog returns one, and
// the top byte is masked off so only RGB remains.
void TSbor::ColourClick(TWinColor TSborSettings::*swatch) {
    if (auto c = Form.Platform.ColorDialog(this->*swatch)) this->*swatch = *c & 0xFFFFFFu;
}

void TSbor::Button4Click() {
    // The picker is shared. Its OnOk handler is installed only for this run and removed on normal
    // return and on exception, so later uses of the picker do not call back into this dialog.
    TTextur& picker = Owner.Frames.Textur();
    // The picker's own OK previews while this dialog shows.
    picker.OnOk = [this] {
        Texture = Owner.Frames.Panel().S.Texture;
        PreviewClick();
    };
    try {
        picker.Execute();
    } catch (...) {
        picker.OnOk = nullptr;
        throw;
    }
    picker.OnOk = nullptr;
}

void TSbor::UpdateObj() {
    // Exactly one of the three controls is enabled, the one matching Fill.
    ColoursEnabled = Fill == TBorderFill::Gradient;
    TextureButtonEnabled = Fill == TBorderFill::Texture;
    ListEnabled = Fill == TBorderFill::Ornament;
}

bool TSbor::PrepareFill(std::function<void(TBitmap32&)>& fill) {
    switch (Fill) {
    case TBorderFill::Gradient:
        // The colours are captured by value when the filling is prepared.
        fill = [k1 = k1, k2 = k2](TBitmap32& b) { BorderGradient(b, k1, k2); };
        return true;
    case TBorderFill::Ornament: {
        // Loaded now: a missing ornament is the loader's error before anything changes.
        auto tile =
            std::make_shared<TBitmap32>(LoadTexture(PatternFile(Form.Platform.ProgramFolder(), Pattern)));
        fill = [tile](TBitmap32& b) { TileBitmap(*tile, b); };
        return true;
    }
    case TBorderFill::Texture: {
        // A copy of the panel's frame settings with only the texture replaced, so TextureIt uses
        // the panel's other options.
        FrameSettings s = Owner.Frames.Panel().S;
        s.Texture = Texture;
        if (s.Texture.empty()) {
            Form.Platform.MessageBox(kChooseTextureText, TMsgButtons::Ok);
            return false;
        }
        LoadTexture(s.Texture); // unreadable: the loader's error, nothing changed
        // The clean photo's width, not the bordered picture's width, goes to TextureIt.
        const int pictureWidth = Form.Doc.CleanPhoto.Width();
        TMessageService& messages = Form.Platform;
        // messages is captured by reference, so the closure must run while Form.Platform exists.
        // BorderIt runs it within the same click.
        fill = [s, pictureWidth, &messages](TBitmap32& b) { TextureIt(b, s, {}, pictureWidth, messages); };
        return true;
    }
    }
    // Reached only for a Fill value outside the three enumerators.
    return false;
}

void TSbor::PreviewClick() {
    // Each preview draws from the clean photo, so repeated previews do not stack borders. The
    // first layer is only hidden here; OkClick removes the layers.
    TDocument& doc = Form.Doc;
    if (doc.CleanPhoto.Empty()) return;
    // Checked even though the setters clamp Cont, because batch text assigns Cont directly through
    // the table.
    if (Cont > Wd - 1) ThrowBadValue("Cont", std::to_string(Cont), "0.." + std::to_string(Wd - 1));
    std::function<void(TBitmap32&)> fill;
    if (!PrepareFill(fill)) return;
    TBitmap32 b = BorderIt(doc.CleanPhoto, *this, fill);
    if (doc.Layers().Count() > 0) doc.Layers()[0].SetVisible(false);
    doc.TakeBasePixels(b);
    FitToWindow(Form.Zoom, doc);
    Form.Repaint();
}

void TSbor::OkClick() {
    TDocument& doc = Form.Doc;
    if (doc.CleanPhoto.Empty()) return;
    if (Cont > Wd - 1) ThrowBadValue("Cont", std::to_string(Cont), "0.." + std::to_string(Wd - 1));
    std::function<void(TBitmap32&)> fill;
    if (!PrepareFill(fill)) return;
    // The border is built before anything is recorded, so a failing load or check leaves history
    // and picture unchanged.
    TBitmap32 b = BorderIt(doc.CleanPhoto, *this, fill);
    // Undo brings back the picture the dialog started from.
    RecordCanvasStep(doc, Snapshot.Taken() ? &Snapshot.Base() : nullptr);
    // The undo step is aimed at the base layer.
    doc.History.UndoLayer = kBaseLayerIndex;
    doc.TakeBasePixels(b);
    ShowSizeInStatus();
    if (doc.Layers().Count() > 0) {
        // The selection is dropped before the layers are cleared, so nothing stays selected that
        // no longer exists.
        doc.Select(nullptr);
        doc.Layers().Clear();
    }
    doc.MarkBaseFramed();
    FitToWindow(Form.Zoom, doc);
    Form.Repaint();
}

void TSbor::SetBatchParam(std::string_view name, std::string_view value) {
    CheckSborParam(name, value);
    // Texture bypasses the table. A bare name is placed under Textures/, and a value containing
    // '/' is kept as a path.
    if (name == "Texture") {
        std::string v(value);
        Texture = v.find('/') != std::string::npos ? v : Form.Platform.ProgramFolder() + "Textures/" + v;
        return;
    }
    SetParamText(TSborSettings::Params(), static_cast<TSborSettings&>(*this), name, value);
    if (name == "Wd") ContMax = Wd - 1; // the contour is checked against it once all are set
    if (name == "Cont") fContGiven = true;
    UpdateObj();
}

void TSbor::BatchParamsDone() {
    // Example: Wd = 70 with no Cont parameter gives Cont = round(70/14) = 5. Wd = 4 with Cont 9
    // throws, reporting the range 0..3.
    ContMax = Wd - 1;
    if (!fContGiven) Cont = std::clamp(RoundRatioI(Wd, 14), 0, ContMax);
    if (Cont > ContMax) ThrowBadValue("Cont", std::to_string(Cont), "0.." + std::to_string(ContMax));
}

} // namespace kv
