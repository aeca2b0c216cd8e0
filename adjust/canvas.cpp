/*
 * Changes the canvas size of the base picture through the THolst dialog model. FormShow loads the
 * picture's size and aspect, and the Edit handlers keep width and height in that aspect. OkClick
 * either pads or clips the picture with ResizeCanvas or, when the preview was opened, stretches a
 * selection to the new size. CropVisualClick sets the preview's scale and offsets, which
 * ApplySelectionClick then uses to turn preview pixels into picture pixels.
 */
#include "adjust/canvas.h"

#include "adjust/image_size.h"
#include "adjust/picture_ops.h"
#include "core/round.h"
#include "document/history.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv {

void ResizeCanvas(TBitmap32& base, int width, int height, bool centre, TColor32 extension) {
    const int W = base.Width(), H = base.Height();
    TBitmap32 canvas(width, height);
    canvas.Clear(SetAlpha(extension, 255));
    // With centre, each offset is half the size change and is negative when the canvas shrinks. W
    // = 100 to width 160 gives l = 30; to width 80 it gives l = -10, cutting 10 columns from each
    // side.
    const int l = centre ? RoundRatioI(width - W, 2) : 0, t = centre ? RoundRatioI(height - H, 2) : 0;
    TBitmap32 src(base);
    // The copy is drawn opaque so its alpha replaces the extension colour instead of blending with
    // it, and the base picture's own draw mode is left unchanged.
    src.SetDrawMode(dmOpaque);
    BlockTransfer(canvas, l, t, src);
    BecomeCopyOf(base, canvas);
}

std::span<const TParam<THolstSettings>> THolstSettings::Params() {
    static const TParam<THolstSettings> t[] = {
        Param<&THolstSettings::UpDown1>({"UpDown1", "Width", TParamKind::Integer, kSideMin, kSideMax}),
        Param<&THolstSettings::UpDown2>({"UpDown2", "Height", TParamKind::Integer, kSideMin, kSideMax}),
        Param<&THolstSettings::PlaceToCenter>({"PlaceToCenter", "Place to Center", TParamKind::Flag}),
        Param<&THolstSettings::ExtensionColor>(
            {"ExtensionColor", "Canvas Extension Color", TParamKind::Colour}),
    };
    return t;
}

namespace {

// Every value the dialog writes goes through its table row, which keeps it in range.
void SetInRange(THolstSettings& s, std::string_view name, long long v) {
    const TParam<THolstSettings>& p = *FindParam(THolstSettings::Params(), name);
    p.Set(s, ClampToRange(p, v));
}
void SetWidth(THolstSettings& s, long long v) {
    SetInRange(s, "UpDown1", v);
}
void SetHeight(THolstSettings& s, long long v) {
    SetInRange(s, "UpDown2", v);
}

} // namespace

void THolst::FormShow() {
    const TBitmap32& b = Form.Doc.Base();
    DialogWidth = 241;
    PreviewShown = false;
    CropVisualEnabled = PlaceToCenterEnabled = true;
    Dragging = HasRect = HasSelection = false;
    SetWidth(*this, b.Width());
    SetHeight(*this, b.Height());
    // RW and RH fall back to 1 for an empty picture, so the Edit handlers never divide by zero.
    RW = b.Empty() ? 1 : b.Width();
    RH = b.Empty() ? 1 : b.Height();
}

void THolst::Edit1Change(int width) {
    SetWidth(*this, width);
    // The aspect is always kept here: with RW = 400 and RH = 300, a width of 200 gives Round(200 ·
    // 300 / 400) = 150.
    SetHeight(*this, RoundRatio(UpDown1, RH, RW)); // width / R
}

void THolst::Edit2Change(int height) {
    SetHeight(*this, height);
    SetWidth(*this, RoundRatio(UpDown2, RW, RH)); // height × R
}

void THolst::ColorClick() {
    if (auto c = Form.Platform.ColorDialog(ExtensionColor)) SetInRange(*this, "ExtensionColor", *c);
}

void THolst::CropVisualClick() {
    const TBitmap32& pic = Form.Doc.Composite.Empty() ? Form.Doc.Base() : Form.Doc.Composite;
    CropVisualEnabled = PlaceToCenterEnabled = false;
    DialogWidth = 544;
    PreviewShown = true;
    if (pic.Empty()) return;
    const long long pw = pic.Width(), ph = pic.Height();
    const long long cw = std::max(1, PreviewWidth), ch = std::max(1, PreviewHeight);
    // k = pw / cw when pw / ph >= cw / ch, else ph / ch; the offsets are Round((c - p / k) / 2).
    const bool byWidth = pw * ch >= cw * ph;
    KNum = int(byWidth ? pw : ph);
    KDen = int(byWidth ? cw : ch);
    K = double(KNum) / double(KDen);
    OffsetX = RoundRatioI(cw * KNum - pw * KDen, 2LL * KNum);
    OffsetY = RoundRatioI(ch * KNum - ph * KDen, 2LL * KNum);
}

void THolst::PreviewMouseDown(int x, int y) {
    Dragging = HasRect = true;
    X0 = X1 = x;
    Y0 = Y1 = y;
}

void THolst::PreviewMouseMove(int x, int y) {
    if (!Dragging) return;
    X1 = x;
    Y1 = y;
}

void THolst::PreviewMouseUp(int x, int y) {
    PreviewMouseMove(x, y);
    Dragging = false;
}

void THolst::ApplySelectionClick() {
    if (!PreviewShown || !HasRect) return;
    const int mx = std::min(X0, X1), my = std::min(Y0, Y1);
    const int dx = std::abs(X1 - X0), dy = std::abs(Y1 - Y0);
    // Preview pixels become picture pixels by Round(v · KNum / KDen) once the offsets are removed;
    // with the numbers above, a drag 100 wide gives a width of Round(206.9) = 207.
    const auto k = [&](long long v) { return RoundRatioI(v, KNum, KDen); }; // Round(k·v)
    Selection = TRect{k(mx - OffsetX), k(my - OffsetY), k(mx - OffsetX + dx), k(my + dy - OffsetY)};
    HasSelection = true;
    SetWidth(*this, k(dx));
    SetHeight(*this, k(dy));
}

void THolst::OkClick() {
    TDocument& doc = Form.Doc;
    if (doc.Empty()) return;
    RecordCanvasStep(doc);
    doc.History.UndoLayer = kBaseLayerIndex;
    TBitmap32& base = doc.Base();
    if (UpDown1 == base.Width() && UpDown2 == base.Height()) return;
    if (PreviewShown) {
        // The selection on the picture; none, or one that misses the picture, means all of it.
        TRect sel = HasSelection ? IntersectRect(Selection, base.BoundsRect()) : base.BoundsRect();
        if (sel.IsEmpty()) sel = base.BoundsRect();
        TBitmap32 cut(UpDown1, UpDown2);
        TBitmap32 src(base);
        src.SetDrawMode(dmOpaque);
        // The selection, or the whole picture, is stretched over the full new size, so sides set
        // by ApplySelectionClick give a cut close to its own scale.
        StretchTransfer(cut, cut.BoundsRect(), src, sel);
        BecomeCopyOf(base, cut);
    } else {
        ResizeCanvas(base, UpDown1, UpDown2, PlaceToCenter, Color32FromWinColor(ExtensionColor));
    }
}

void THolst::FormClose() {
    // Clears the drag and the selection so the next showing starts without them; the preview flags
    // are reset by FormShow instead.
    Dragging = HasRect = HasSelection = false;
    Selection = TRect{};
}

} // namespace kv
