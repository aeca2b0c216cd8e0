/*
 * Free transform: maps a picture onto a quad with a projective transformation. The dialog model
 * copies the target (the selected bitmap layer, or else the base picture) and scales it into a
 * preview. The user then drags one corner or the whole quad in preview pixels, and K turns preview
 * pixels back into full-picture pixels. Redraw paints a checkerboard, the warped preview and a
 * stippled outline whose phase ApplicationIdle advances. CanApply checks the quad before OK.
 * RunFreeTransform, which the batch tool also uses, warps the full picture and commits it, as a
 * geometry step for a layer or a canvas step for the base picture.
 */
#include "adjust/progeomo.h"

#include "core/error.h"
#include "core/round.h"
#include "core/transform.h"
#include "document/history.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv {

namespace {

// Each corner is shifted so that (gx, gy) becomes the origin, then scaled by k. For example, with
// gx=10, gy=5 and k=2, the corner (10,5) maps to (0,0) and (60,5) maps to (100,0).
TProjectiveTransformation QuadMapping(const TFloatRect& src, const TQuad& P, double gx, double gy, double k) {
    TProjectiveTransformation t;
    t.SrcRect = src;
    double x[4], y[4];
    for (int i = 0; i < 4; ++i)
        x[i] = (P[std::size_t(i)].X - gx) * k, y[i] = (P[std::size_t(i)].Y - gy) * k;
    t.SetCorners(x, y);
    return t;
}

} // namespace

// The width runs from the further left of the two left corners to the further right of the two
// right corners, times k. For example, X values 0 and 4 on the left and 99 and 95 on the right
// with k=2 give |0-99|*2=198. The height is found the same way from the top and bottom corners.
// Both are capped at 1e9 before rounding, so the int conversion stays in range.
TExtent FreeTransformSize(const TQuad& P, double k) {
    const double w = std::abs(std::min(P[0].X, P[3].X) - std::max(P[1].X, P[2].X)) * k;
    const double h = std::abs(std::min(P[0].Y, P[1].Y) - std::max(P[2].Y, P[3].Y)) * k;
    const double lim = 1e9;
    return TExtent{int(RoundHalfEven(std::min(w, lim))), int(RoundHalfEven(std::min(h, lim)))};
}

TBitmap32 WarpPicture(const TBitmap32& full, const TQuad& P, double k, bool bilinear, bool layer,
                      TWinColor bg) {
    const TExtent size = FreeTransformSize(P, k);
    // The size and mapping checks come before the output bitmap is allocated, so a bad quad throws
    // without touching anything.
    if (size.Width < 1 || size.Height < 1 || !SizeWithinLimit(size.Width, size.Height))
        throw Error(kDegenerateQuadText);
    // This is the same origin that FreeTransformSize measures from, so the warped quad starts at
    // the output's top-left pixel.
    const double gx = std::min(P[0].X, P[3].X), gy = std::min(P[0].Y, P[1].Y);
    TProjectiveTransformation t =
        QuadMapping(TFloatRect{0, 0, float(full.Width()), float(full.Height())}, P, gx, gy, k);
    if (!t.Prepare()) throw Error(kDegenerateQuadText);

    TBitmap32 out(size.Width, size.Height);
    // A layer gets a transparent background. The base picture gets the opaque background colour.
    out.Clear(layer ? 0x00FFFFFFu : Color32FromWinColor(bg));
    TBitmap32 src(full);
    SetBorderTransparent(src, src.BoundsRect()); // soft edges
    src.SetStretchFilter(bilinear ? sfLinear : sfNearest);
    src.SetMasterAlpha(255);
    // A layer copies its pixels and alpha as they are. The base picture is blended over the
    // background and then made fully opaque.
    src.SetDrawMode(layer ? dmOpaque : dmBlend);
    Transform(out, src, t);
    if (!layer) out.ResetAlpha(255);
    return out;
}

void RunFreeTransform(TMainForm& form, const TQuad& P, double k, TWinColor bg, bool bilinear) {
    TDocument& doc = form.Doc;
    if (doc.Empty()) return;
    TBitmapLayer* layer = doc.SelectedBitmapLayer();
    const TBitmap32& target = layer ? layer->Bitmap : doc.Base();
    if (target.Empty()) return;
    // Everything that can fail happens before the first change.
    TBitmap32 out = WarpPicture(target, P, k, bilinear, layer != nullptr, bg);
    if (layer) {
        const TFloatRect loc = layer->Location();
        // This is the layer's display scale, in location units per picture pixel. For example, a
        // 200-pixel-wide picture placed 400 wide gives sx=2, so a 300-pixel-wide warp is placed
        // 600 wide.
        const double sx = std::fabs(double(loc.Right) - loc.Left) / layer->Bitmap.Width();
        const double sy = std::fabs(double(loc.Bottom) - loc.Top) / layer->Bitmap.Height();
        // The step is recorded before the swap, so it holds the picture as it was before the warp.
        RecordGeometryStep(doc);
        layer->Bitmap.SwapPixels(out);
        layer->Bitmap.SetDrawMode(dmBlend);
        layer->SetLocation(TFloatRect{loc.Left, loc.Top, float(loc.Left + layer->Bitmap.Width() * sx),
                                      float(loc.Top + layer->Bitmap.Height() * sy)});
        doc.Select(nullptr);
        doc.Select(layer);
    } else {
        RecordCanvasStep(doc);
        // The undo step is tied to the base layer.
        doc.History.UndoLayer = kBaseLayerIndex;
        doc.TakeBasePixels(out);
        doc.RefreshCleanPhoto();
    }
}

std::span<const TParam<TProGeomoSettings>> TProGeomoSettings::Params() {
    using S = TProGeomoSettings;
    static const TParam<S> t[] = {
        Param<&S::Bg>({"Bg", "Background Color", TParamKind::Colour}),
        Param<&S::Bilinear>({"Bilinear", "Bilinear Interpolation", TParamKind::Flag}),
    };
    return t;
}

// A selected bitmap layer is the target, and otherwise the base picture is. An empty target also
// returns false.
bool TProGeomo::FormShow(int clientWidth, int clientHeight) {
    TDocument& doc = Form.Doc;
    if (doc.Empty()) return false;
    fLayer = doc.SelectedBitmapLayer();
    Full.Assign(fLayer ? fLayer->Bitmap : doc.Base());
    if (Full.Empty()) return false;
    const long long W = Full.Width(), H = Full.Height();
    const long long cw = std::max(clientWidth, 1), ch = std::max(clientHeight, 1);
    // The preview is at least one pixel each way, however small the window.
    long long pw, ph;
    // The picture's aspect is compared with the client's by cross-multiplying in long long. For
    // example, W=2000, H=1000 in a 640x480 client gives 960000 >= 640000, so pw=590 and ph=295.
    // The 50-pixel margin is taken off the side that limits the fit.
    if (W * ch >= cw * H) { // R >= r
        pw = cw - 50;
        ph = RoundRatio((cw - 50) * H, W);
    } else {
        ph = ch - 50;
        pw = RoundRatio((ch - 50) * W, H);
    }
    // A client of 50 pixels or less would make the preview zero or negative, so it is raised to
    // one pixel.
    pw = std::max<long long>(pw, 1);
    ph = std::max<long long>(ph, 1);
    Preview.SetSize(int(pw), int(ph));
    Preview.Clear(0);
    {
        TBitmap32 src(Full);
        src.SetDrawMode(dmOpaque);
        StretchTransfer(Preview, Preview.BoundsRect(), src, src.BoundsRect());
    }
    // K is full width over preview width, 2000/590 (about 3.39) in the example above, and it
    // scales quad coordinates back to the full picture.
    K = double(W) / double(pw);
    Dst.SetSize(int(cw), int(ch));
    Drag = kNoDrag;
    Phase = 0;
    ResetClick();
    return true;
}

void TProGeomo::ResetClick() {
    const int w = Preview.Width(), h = Preview.Height();
    // The corners sit on the preview's outermost pixels, matching the SrcRect used by Redraw.
    P = {TPoint{0, 0}, TPoint{w - 1, 0}, TPoint{w - 1, h - 1}, TPoint{0, h - 1}};
    Redraw();
}

void TProGeomo::Redraw() {
    if (Dst.Empty()) return;
    // The checkerboard is made of 16-pixel squares. For example, pixel (20,5) lies in square
    // column 1 and row 0, which differ, so it is white.
    for (int y = 0; y < Dst.Height(); ++y) {
        TColor32* row = Dst.ScanLine(y);
        for (int x = 0; x < Dst.Width(); ++x)
            row[x] = ((x / 16) % 2 == (y / 16) % 2) ? 0xFF7F7F7Fu : 0xFFFFFFFFu;
    }
    TProjectiveTransformation t;
    t.SrcRect = TFloatRect{0, 0, float(Preview.Width() - 1), float(Preview.Height() - 1)};
    double x[4], y[4];
    for (int i = 0; i < 4; ++i)
        x[i] = P[std::size_t(i)].X, y[i] = P[std::size_t(i)].Y;
    t.SetCorners(x, y);
    // Problem is cleared on every redraw and set again while the quad has no mapping. The outline
    // is drawn in either case, so the quad can still be dragged back.
    Problem.clear();
    if (t.Prepare()) {
        TBitmap32 src(Preview);
        src.SetStretchFilter(CheckBox1 ? sfLinear : sfNearest);
        // A layer is blended, so its transparent parts show the checkerboard instead of black.
        if (fLayer) src.SetDrawMode(dmBlend);
        Transform(Dst, src, t);
    } else {
        Problem = kDegenerateQuadText;
    }
    DrawOutline();
    Dst.Changed();
}

void TProGeomo::DrawOutline() {
    static const TColor32 pattern[4] = {0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu};
    // Each edge is stepped one pixel along its longer axis. s advances by one every two pixels, so
    // the pattern draws four black pixels, then four white. The double modulo keeps the index in
    // 0..3 as Phase goes negative.
    for (int e = 0; e < 4; ++e) {
        const TPoint a = P[std::size_t(e)], b = P[std::size_t((e + 1) % 4)];
        const int n = std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y));
        for (int i = 0; i <= n; ++i) {
            const double f = n ? double(i) / n : 0;
            const int px = int(std::lround(a.X + (b.X - a.X) * f)),
                      py = int(std::lround(a.Y + (b.Y - a.Y) * f));
            const long long s = (long long)std::floor(Phase + 0.5 * i);
            Dst.SetPixelS(px, py, pattern[((s % 4) + 4) % 4]);
        }
    }
    auto frame = [this](int x1, int y1, int x2, int y2, TColor32 c) {
        for (int x = x1; x <= x2; ++x)
            Dst.SetPixelS(x, y1, c), Dst.SetPixelS(x, y2, c);
        for (int y = y1; y <= y2; ++y)
            Dst.SetPixelS(x1, y, c), Dst.SetPixelS(x2, y, c);
    };
    // Each corner gets a handle: a white 5x5 ring inside a black 7x7 ring.
    for (const TPoint& v : P) {
        frame(v.X - 2, v.Y - 2, v.X + 2, v.Y + 2, 0xFFFFFFFFu);
        frame(v.X - 3, v.Y - 3, v.X + 3, v.Y + 3, 0xFF000000u);
    }
}

// A press within two pixels of a corner on both axes drags that corner, and the first match in
// corner order wins. A press anywhere else drags the whole quad.
void TProGeomo::DstMouseDown(int x, int y) {
    Drag = kDragAll;
    for (int i = 0; i < 4; ++i)
        if (std::abs(P[std::size_t(i)].X - x) < 3 && std::abs(P[std::size_t(i)].Y - y) < 3) {
            Drag = i;
            break;
        }
    Last = TPoint{x, y};
}

void TProGeomo::DstMouseMove(int x, int y) {
    if (Drag == kNoDrag) return;
    // Corners move by the offset since the last event, so dragging the whole quad keeps its shape.
    const int dx = x - Last.X, dy = y - Last.Y;
    for (int i = 0; i < 4; ++i)
        if (Drag == kDragAll || Drag == i) P[std::size_t(i)].X += dx, P[std::size_t(i)].Y += dy;
    Last = TPoint{x, y};
    Redraw();
}

void TProGeomo::DstMouseUp() {
    Drag = kNoDrag;
}

void TProGeomo::SpeedButton1Click() {
    if (auto c = Form.Platform.ColorDialog(Panel1)) Panel1 = *c;
}

void TProGeomo::CheckBox1Click(bool checked) {
    CheckBox1 = checked;
    Redraw();
}

void TProGeomo::ApplicationIdle() {
    // Phase drops by 1 over 20 idle calls, which shifts the pattern by one entry, or two pixels
    // along each edge.
    Phase -= 0.05;
    Redraw();
}

// This runs the same size and limit tests as WarpPicture. The mapping is tried on the unscaled
// preview corners, since shifting and scaling the corners does not change whether the quad has a
// mapping.
bool TProGeomo::CanApply() {
    const TExtent size = FreeTransformSize(P, K);
    TProjectiveTransformation t;
    t.SrcRect = TFloatRect{0, 0, float(Full.Width()), float(Full.Height())};
    double x[4], y[4];
    for (int i = 0; i < 4; ++i)
        x[i] = P[std::size_t(i)].X, y[i] = P[std::size_t(i)].Y;
    t.SetCorners(x, y);
    if (size.Width >= 1 && size.Height >= 1 && SizeWithinLimit(size.Width, size.Height) && t.Prepare())
        return true;
    Form.Platform.MessageBox(kDegenerateQuadText, TMsgButtons::Ok);
    return false;
}

void TProGeomo::OkClick() {
    if (Full.Empty()) return;
    // The target is the one the dialog was shown for.
    if (fLayer && Form.Doc.Layers().IndexOf(fLayer) >= 0) Form.Doc.Select(fLayer);
    RunFreeTransform(Form, P, K, Panel1, CheckBox1);
}

// Only the copies are freed. Dst keeps its last image.
void TProGeomo::FormClose() {
    Full.Delete();
    Preview.Delete();
    Drag = kNoDrag;
    fLayer = nullptr;
}

} // namespace kv
