/*
 * Turns the selected bitmap layer by a free angle and holds the dialog model that previews and
 * applies the turn. FormShow keeps a copy of the layer's picture and location. Preview, OK and
 * Cancel each restore that copy first, so turns never add up and Cancel returns to the state the
 * dialog opened with. RotateLayer resamples the picture to its location's size, turns colour and
 * alpha as two separate pictures with one affine transformation into the turned bounding box, and
 * then joins them so the corners fade out. OK records a geometry step before it turns the layer.
 */
#include "adjust/povor.h"

#include "adjust/picture_ops.h"
#include "core/transform.h"
#include "document/history.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace kv {

void RotateLayer(TBitmapLayer& layer, double angle, bool bilinear) {
    // The picture at the size of its location, so the turn works in base-picture pixels.
    const TFloatRect loc = layer.Location();
    // The location is rounded to whole base-picture pixels, and that size becomes the picture's
    // size.
    const TRect place{RoundI(loc.Left), RoundI(loc.Top), RoundI(loc.Right), RoundI(loc.Bottom)};
    const int w = place.Width(), h = place.Height();
    // A location narrower or lower than one pixel, or an empty picture, leaves the layer
    // unchanged.
    if (w < 1 || h < 1 || layer.Bitmap.Empty()) return;
    TBitmap32& pic = layer.Bitmap;
    {
        // For example, a 100x50 picture placed over 200x100 pixels is first stretched to 200x100
        // with sfLinear.
        TBitmap32 sized(w, h);
        TBitmap32 src(pic);
        src.SetDrawMode(dmOpaque);
        src.SetStretchFilter(sfLinear);
        StretchTransfer(sized, sized.BoundsRect(), src, src.BoundsRect());
        RestorePixels(pic, sized);
    }

    const double theta = -angle, rad = theta * std::numbers::pi / 180.0;
    // Bounding box of the turned w x h rectangle. For example, w=100, h=50 at 45 degrees gives
    // 70.7+35.4, so W2=H2=106; at 90 degrees it gives nw=50 and nh=100.
    const double nw = std::fabs(std::cos(rad) * w) + std::fabs(std::sin(rad) * h);
    const double nh = std::fabs(std::sin(rad) * w) + std::fabs(std::cos(rad) * h);
    const int W2 = std::max(1, RoundI(nw)), H2 = std::max(1, RoundI(nh));
    TAffineTransformation t;
    t.SrcRect = TFloatRect{0, 0, float(w), float(h)};
    // The centre moves to the origin, the turn happens about it, and the centre then moves to the
    // middle of the new box, so the turned picture sits centred in W2 x H2.
    t.Translate(-w / 2.0, -h / 2.0);
    t.Rotate(0, 0, theta);
    t.Translate(nw / 2.0, nh / 2.0);

    const TStretchFilter filter = bilinear ? sfLinear : sfNearest;
    pic.SetStretchFilter(filter);
    // The alpha is kept aside as a gray picture, and the colour is made fully opaque so it is
    // turned with dmOpaque. The gray alpha is turned with the same transformation and written back
    // as each pixel's alpha from its intensity.
    TBitmap32 alpha(w, h);
    for (int y = 0; y < h; ++y) {
        const TColor32* s = pic.ScanLine(y);
        TColor32* a = alpha.ScanLine(y);
        for (int x = 0; x < w; ++x)
            a[x] = Gray32(AlphaComponent(s[x]));
    }
    pic.ResetAlpha(255);

    TBitmap32 turned(W2, H2);
    // Areas of the new box that the turned picture does not cover keep this black colour.
    turned.Clear(clBlack32);
    {
        TBitmap32 src(pic);
        src.SetDrawMode(dmOpaque);
        Transform(turned, src, t);
    }

    alpha.SetStretchFilter(filter);
    // The two outermost rows and columns fade the turned edge to transparent.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) alpha.SetPixel(x, y, clBlack32);
    TBitmap32 turnedAlpha(W2, H2);
    Transform(turnedAlpha, alpha, t);
    for (int y = 0; y < H2; ++y) {
        TColor32* p = turned.ScanLine(y);
        const TColor32* a = turnedAlpha.ScanLine(y);
        for (int x = 0; x < W2; ++x)
            p[x] = SetAlpha(p[x], Intensity(a[x]));
    }
    pic.BeginUpdate();
    RestorePixels(pic, turned);
    pic.SetStretchFilter(filter);
    pic.EndUpdate();
    // The location keeps its rounded left and top and takes the turned size in base-picture
    // pixels.
    layer.SetLocation(
        TFloatRect{float(place.Left), float(place.Top), float(place.Left + W2), float(place.Top + H2)});
}

// Angle is limited to -180..180. AngleRow finds this row both to clamp the gauge and to check the
// typed value.
std::span<const TParam<TPovorSettings>> TPovorSettings::Params() {
    static const TParam<TPovorSettings> t[] = {
        Param<&TPovorSettings::Angle>({"Angle", "Angle", TParamKind::Integer, -180, 180}),
        Param<&TPovorSettings::Inter>({"Inter", "Bilinear interpolation", TParamKind::Flag}),
    };
    return t;
}

namespace {

const TParam<TPovorSettings>& AngleRow() {
    return *FindParam(TPovorSettings::Params(), "Angle");
}

} // namespace

// fKept and fKeptLocation are the state that every later Restore goes back to.
bool TPovor::FormShow() {
    fLayer = Form.Doc.SelectedBitmapLayer();
    if (!fLayer) return false;
    fKept.Assign(fLayer->Bitmap);
    fKeptLocation = fLayer->Location();
    return true;
}

// The gauge position is clamped to the Angle row's range (for example, 200 becomes 180) and then
// mirrored into the text field.
void TPovor::AngleChange(int position) {
    const TParam<TPovorSettings>& angle = AngleRow();
    angle.Set(*this, ClampToRange(angle, position));
    Edit1 = std::to_string(Angle);
}

// An empty field or a lone sign waits for more typing. A leading '+' is skipped because from_chars
// accepts only '-'. The range check runs before the trailing-text check, so "250x" still shows the
// range message. Text such as "12a" leaves Angle unchanged without a message.
void TPovor::Edit1Change(const std::string& text) {
    Edit1 = text;
    if (text.empty() || text == "-" || text == "+") return; // still being typed
    int v = 0;
    const char* b = text.data() + (text[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(b, text.data() + text.size(), v);
    const TParam<TPovorSettings>& angle = AngleRow();
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && (v > angle.Max || v < angle.Min))) {
        Form.Platform.MessageBox(kAngleRangeText, TMsgButtons::Ok);
        return;
    }
    if (ec != std::errc() || end != text.data() + text.size()) return; // not a number: the gauge stays
    Angle = v;
}

void TPovor::Restore() {
    if (!fLayer) return;
    fLayer->Bitmap.Assign(fKept);
    fLayer->SetLocation(fKeptLocation);
}

// Restoring first means each preview turns the original picture rather than the last preview.
void TPovor::Rotate() {
    if (!fLayer) return;
    Restore();
    RotateLayer(*fLayer, Angle, Inter);
    Form.Doc.Select(nullptr);
    Form.Doc.Select(fLayer);
}

void TPovor::PreviewClick() {
    Rotate();
}

// The layer is restored before the step is recorded, so the history step holds the original
// picture and location, not a preview.
void TPovor::OkClick() {
    if (!fLayer) return;
    Restore();
    RecordGeometryStep(Form.Doc);
    Rotate();
}

// Cancel puts back the kept picture and location, which undoes any preview.
void TPovor::CancelClick() {
    if (!fLayer) return;
    Restore();
    Form.Doc.Select(nullptr);
    Form.Doc.Select(fLayer);
}

} // namespace kv
