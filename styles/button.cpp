/*
 * Turns the photo's own edges into a raised button by raising concentric rings inside it, keeping
 * its size. ButtonRings derives the rings from PDM, Glub and RCNT, and ButtonIt applies them. The
 * dialog sets Glub from the photo's width on each activation. Preview and OK both rebuild from the
 * clean photo. OK also clears the framed marker, so the result counts as the photo.
 */
#include "styles/button.h"

#include "core/round.h"
#include "document/zoom.h"
#include "frames/compositor.h"
#include "styles/style_commands.h"

#include <algorithm>

namespace kv {

std::span<const TParam<TEButosSettings>> TEButosSettings::Params() {
    using K = TParamKind;
    static const TParam<TEButosSettings> t[] = {
        Param<&TEButosSettings::PDM>({"PDM", "Ширина подъёма", K::Integer, 1, 9}),
        Param<&TEButosSettings::Glub>({"Glub", "Глубина подъёма", K::Integer, 1, 16}),
        Param<&TEButosSettings::RCNT>({"RCNT", "Рельефный контур внутри", K::Flag}),
    };
    return t;
}

int ButtonDepthFor(int width) {
    // Example: a 1200-pixel photo gives round(4800/1200) = 4. Widths of 300 or less reach the cap
    // of 16, and a zero or negative width gives 16 directly.
    if (width <= 0) return 16;
    return std::clamp(RoundRatioI(4800, width), 1, 16);
}

std::vector<TRaiseRing> ButtonRings(int W, int H, const TEButosSettings& s) {
    std::vector<TRaiseRing> rings;
    if (W <= 0 || H <= 0) return rings;
    const int k = s.RCNT ? 2 : 1;
    // Example: W = 500, PDM = 2, Glub = 5 without RCNT gives N = 10 rings, with contrast 25 at the
    // edge falling by 2.5 per ring. With RCNT the slope doubles, so the inner rings reach zero or
    // negative contrast.
    const int N = RoundRatioI(static_cast<long long>(s.PDM) * W, 100);
    for (int a = 0; a < N; ++a)
        rings.push_back({a, a, W - a, H - a, RoundRatioI(static_cast<long long>(N - k * a) * s.Glub, 2)});
    return rings;
}

void ButtonIt(TBitmap32& pic, const TEButosSettings& s) {
    if (pic.Empty()) return;
    RaiseRings(pic, ButtonRings(pic.Width(), pic.Height(), s));
}

void TEButos::FormActivateOwn() {
    Glub = ButtonDepthFor(Form.Doc.CleanPhoto.Width());
}

void TEButos::Build() {
    TDocument& doc = Form.Doc;
    // A copy, so the clean photo itself stays untouched for the next preview.
    TBitmap32 b(doc.CleanPhoto);
    ButtonIt(b, *this);
    if (doc.Layers().Count() > 0) doc.Layers()[0].SetVisible(false);
    doc.TakeBasePixels(b);
    FitToWindow(Form.Zoom, doc);
    Form.Repaint();
}

void TEButos::PreviewClick() {
    if (Form.Doc.CleanPhoto.Empty()) return;
    Build();
}

void TEButos::OkClick() {
    if (Form.Doc.CleanPhoto.Empty()) return;
    Build();
    // The buttoned picture is the photo from now on: later adjustments refresh the clean photo.
    Form.Doc.ClearBaseFramed();
    ShowSizeInStatus();
}

void TEButos::SetBatchParam(std::string_view name, std::string_view value) {
    SetParamText(TEButosSettings::Params(), static_cast<TEButosSettings&>(*this), name, value);
}

} // namespace kv
