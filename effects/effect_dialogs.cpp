/*
 * Implements the Preview and Cancel buttons shared by every effect dialog, and the parameter table
 * of each settings struct. Preview restores before applying, so each preview starts from the
 * pre-dialog picture rather than stacking on the last one. Each table is a function-local static,
 * so the returned span stays valid for the whole run.
 */
#include "effects/effect_dialogs.h"

namespace kv {

void TEffectDialog::PreviewClick() {
    if (OnRestore) OnRestore();
    if (OnApply) OnApply();
}

// Only restores; when a callback is unset, the button does nothing.
void TEffectDialog::CancelClick() {
    if (OnRestore) OnRestore();
}

// The tables. A caption left empty is a control shown without a label.
using K = TParamKind;

std::span<const TParam<TSpraySettings>> TSpraySettings::Params() {
    static const TParam<TSpraySettings> t[] = {
        Param<&TSpraySettings::Value>({"Value", "", K::Integer, 1, 100})};
    return t;
}

std::span<const TParam<TPostaSettings>> TPostaSettings::Params() {
    static const TParam<TPostaSettings> t[] = {
        Param<&TPostaSettings::Value>({"Value", "", K::Integer, 1, 100})};
    return t;
}

std::span<const TParam<TWavesSettings>> TWavesSettings::Params() {
    static const TParam<TWavesSettings> t[] = {
        Param<&TWavesSettings::Value>({"Value", "Амплитуда", K::Integer, 1, 100}),
        Param<&TWavesSettings::Interf>({"Interf", "Интерференция", K::Integer, 1, 15}),
        Param<&TWavesSettings::Nu>({"Nu", "Частота", K::Choice, 0, 2, "", "Низкая|Средняя|Высокая"}),
    };
    return t;
}

std::span<const TParam<TMarbSettings>> TMarbSettings::Params() {
    static const TParam<TMarbSettings> t[] = {
        Param<&TMarbSettings::Scal>({"Scal", "Увеличение", K::Integer, 1, 50}),
        Param<&TMarbSettings::Freq>({"Freq", "Сила ветра", K::Integer, 1, 300}),
    };
    return t;
}

std::span<const TParam<TFractalSettings>> TFractalSettings::Params() {
    static const TParam<TFractalSettings> t[] = {
        Param<&TFractalSettings::Threshold>({"Threshold", "", K::Integer, 1, 64})};
    return t;
}

std::span<const TParam<TSharpenSettings>> TSharpenSettings::Params() {
    static const TParam<TSharpenSettings> t[] = {
        Param<&TSharpenSettings::Value>({"Value", "", K::Integer, 2, 5})};
    return t;
}

std::span<const TParam<TBlurSettings>> TBlurSettings::Params() {
    static const TParam<TBlurSettings> t[] = {
        Param<&TBlurSettings::Value>({"Value", "", K::Integer, 1, 100}),
        Param<&TBlurSettings::Ras>({"Ras", "Расфокусировка", K::Flag}),
    };
    return t;
}

} // namespace kv
