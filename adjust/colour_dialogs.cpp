/*
 * Holds the parameter tables of the colour balance and brightness/contrast dialogs and the
 * handlers of their models. Gauge moves only store positions. Apply runs on mouse release, on
 * keyboard moves and on mode changes; it restores the base picture from Kept, then applies the
 * current values, so changes never build on each other. Kept lives from FormShow to FormClose;
 * once it is deleted, Apply and ResetClick change nothing.
 */
#include "adjust/colour_dialogs.h"

#include "adjust/picture_ops.h"

namespace kv {

namespace {

// Gauge n (1-based) is row n - 1 of the table; the position is kept within its range.
template <class S> void SetGauge(S& s, int gauge, int gauges, int position) {
    // Gauge numbers outside 1..gauges are ignored and positions are clamped to their row, so
    // TGamma gauge 1 at 80 stores 50, while TBrid gauge 1 at 80 stores 80.
    if (gauge < 1 || gauge > gauges) return;
    const TParam<S>& p = S::Params()[std::size_t(gauge - 1)];
    p.Set(s, ClampToRange(p, position));
}

} // namespace

std::span<const TParam<TGammaSettings>> TGammaSettings::Params() {
    static const TParam<TGammaSettings> t[] = {
        Param<&TGammaSettings::GaugeBar1>({"GaugeBar1", "Голубой|Красный", TParamKind::Integer, -50, 50}),
        Param<&TGammaSettings::GaugeBar2>({"GaugeBar2", "Пурпурный|Зелёный", TParamKind::Integer, -50, 50}),
        Param<&TGammaSettings::GaugeBar3>({"GaugeBar3", "Жёлтый|Синий", TParamKind::Integer, -50, 50}),
        Param<&TGammaSettings::Qval>({"Qval", "Высокое качество", TParamKind::Flag}),
    };
    return t;
}

std::span<const TParam<TBridSettings>> TBridSettings::Params() {
    static const TParam<TBridSettings> t[] = {
        Param<&TBridSettings::GaugeBar1>({"GaugeBar1", "Яркость", TParamKind::Integer, -200, 200}),
        Param<&TBridSettings::GaugeBar2>({"GaugeBar2", "Контраст", TParamKind::Integer, -200, 200}),
    };
    return t;
}

// ---- TGamma --------------------------------------------------------------------------------------

void TGamma::FormShow() {
    // The gauges start at 0 on every showing, but Qval keeps its last choice.
    GaugeBar1 = GaugeBar2 = GaugeBar3 = 0;
    Kept.Assign(Form.Doc.Base());
}

void TGamma::GaugeChange(int gauge, int position) {
    SetGauge<TGammaSettings>(*this, gauge, 3, position);
}

void TGamma::GaugeMouseUp() {
    Apply();
}

void TGamma::GaugeKeyChange(int gauge, int position) {
    GaugeChange(gauge, position);
    Apply();
}

void TGamma::SpeedClick() {
    Qval = false;
    Apply();
}

void TGamma::QvalClick() {
    Qval = true;
    Apply();
}

void TGamma::Apply() {
    TBitmap32& target = Form.Doc.Base();
    if (Kept.Empty()) return;
    target.BeginUpdate();
    RestorePixels(target, Kept);
    Balance(target, GaugeBar1, GaugeBar2, GaugeBar3, Mode());
    target.EndUpdate();
}

void TGamma::ResetClick() {
    GaugeBar1 = GaugeBar2 = GaugeBar3 = 0;
    // Reset restores the picture without calling Apply, which is enough because Balance with all
    // gauges at 0 changes nothing.
    if (!Kept.Empty()) RestorePixels(Form.Doc.Base(), Kept);
}

void TGamma::FormClose(TModalResult result) {
    if (result != TModalResult::Ok && !Kept.Empty()) RestorePixels(Form.Doc.Base(), Kept);
    // Kept is dropped on every close, Ok included.
    Kept.Delete();
}

// ---- TBrid ---------------------------------------------------------------------------------------

void TBrid::FormShow() {
    GaugeBar1 = GaugeBar2 = 0;
    Kept.Assign(Form.Doc.Base());
}

void TBrid::GaugeChange(int gauge, int position) {
    SetGauge<TBridSettings>(*this, gauge, 2, position);
}

void TBrid::GaugeMouseUp() {
    Apply();
}

void TBrid::GaugeKeyChange(int gauge, int position) {
    GaugeChange(gauge, position);
    Apply();
}

void TBrid::Apply() {
    TBitmap32& target = Form.Doc.Base();
    if (Kept.Empty()) return;
    target.BeginUpdate();
    RestorePixels(target, Kept);
    BrightnessContrast(target, GaugeBar1, GaugeBar2);
    target.EndUpdate();
}

void TBrid::ResetClick() {
    GaugeBar1 = GaugeBar2 = 0;
    if (!Kept.Empty()) RestorePixels(Form.Doc.Base(), Kept);
}

void TBrid::FormClose(TModalResult result) {
    if (result != TModalResult::Ok && !Kept.Empty()) RestorePixels(Form.Doc.Base(), Kept);
    Kept.Delete();
}

} // namespace kv
