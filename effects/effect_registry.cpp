/*
 * Holds every effect row: its key, entry kind, menu caption, dialog accessor, routine and two
 * flags, plus an optional quick-menu caption, quick settings and pre-check. Lookups match key and
 * entry together. A routine works on the primary working bitmap and returns Secondary when it
 * writes its result into the other one.
 */
#include "effects/effect_registry.h"

#include "core/error.h"
#include "core/round.h"
#include "effects/effect_commands.h"
#include "effects/effects.h"
#include "effects/sharpen.h"

#include <string>

namespace kv {

namespace {

using R = TEffectResult;
using E = TEffectEntry;
using C = TEffectCommands;

// A member pointer into TEffectCommands, so the static rows reach dialogs owned by each commands
// object.
template <auto Member> TEffectDialog* DialogOf(C& c) {
    return &(c.*Member);
}

// SawtoothRipple with depth W / n.
template <int N> R Ripple(C&, Bitmap24& p, Bitmap24&) {
    // Depth scales with width: a 700-pixel-wide picture with Ripple<7> gets 100.
    SawtoothRipple(p, RoundRatioI(p.Width(), N));
    return R::Primary;
}

// The sharpen routine's own refusal, checked before a step is recorded, so that a refused command
// does not replace the user's undo step with a copy of the unchanged picture.
void CheckSharpenTarget(TMainForm& form) {
    const TBitmap32& t = EffectTarget(form);
    // Either side under 3 pixels is refused.
    if (t.Width() < 3 || t.Height() < 3) throw Error("Bitmap must be at least 3x3");
}

const TEffectRow kRows[] = {
    {"spray", E::Dispatcher, "Разбрызгивание", DialogOf<&C::SprayWin>,
     [](C& c, Bitmap24& p, Bitmap24&) {
         ScatterPixels(p, std::uint32_t(c.SprayWin.Value));
         return R::Primary;
     },
     true, true},
    {"textur", E::Dispatcher, "", DialogOf<&C::Marb>,
     [](C& c, Bitmap24& p, Bitmap24& s) {
         RainDropWarp(p, s, c.Marb.Freq, double(c.Marb.Scal));
         return R::Secondary;
     },
     false, true},
    {"invert", E::Dispatcher, "Обратить цвета", nullptr,
     [](C&, Bitmap24& p, Bitmap24&) {
         InvertChannels(p);
         return R::Primary;
     },
     true, true},
    {"mosa", E::Dispatcher, "Мозаика", nullptr,
     [](C&, Bitmap24& p, Bitmap24&) {
         // The block size follows the picture width; for example, 1000 pixels wide gives blocks of
         // 10.
         BlockMosaic(p, RoundRatioI(p.Width(), 100));
         return R::Primary;
     },
     true, true},
    {"emboss", E::Dispatcher, "", nullptr,
     [](C&, Bitmap24& p, Bitmap24&) {
         EmbossRelief(p);
         return R::Primary;
     },
     false, true},
    {"button", E::Dispatcher, "", nullptr,
     [](C&, Bitmap24& p, Bitmap24&) {
         // Both sizes follow the width; for example, 600 pixels wide gives 30 and 20.
         BevelButton(p, RoundRatioI(p.Width(), 20), RoundRatioI(p.Width(), 30));
         return R::Primary;
     },
     false, true},
    {"fractal", E::Dispatcher, "", DialogOf<&C::Fractal>,
     [](C& c, Bitmap24& p, Bitmap24&) {
         FractalOverlay(p, c.Fractal.Threshold);
         return R::Primary;
     },
     false, false},
    {"oval", E::Dispatcher, "", nullptr,
     [](C&, Bitmap24& p, Bitmap24&) {
         OvalMatte(p, 255, 0, 255);
         return R::Primary;
     },
     false, false},
    {"ripple_7", E::Dispatcher, "", nullptr, Ripple<7>, false, true},
    {"ripple_12", E::Dispatcher, "", nullptr, Ripple<12>, false, true},
    {"ripple_24", E::Dispatcher, "", nullptr, Ripple<24>, false, true},
    {"wave", E::Dispatcher, "Волна", DialogOf<&C::Waves>,
     [](C& c, Bitmap24& p, Bitmap24&) {
         WaveShift(p, c.Waves.Value, c.Waves.Interf, c.Waves.Nu);
         return R::Primary;
     },
     true, true},
    {"post", E::Dispatcher, "", DialogOf<&C::Posta>,
     [](C& c, Bitmap24& p, Bitmap24& s) {
         PosterizeLevels(p, s, c.Posta.Value);
         return R::Secondary;
     },
     false, true},
    {"color", E::Noise, "", nullptr,
     [](C&, Bitmap24& p, Bitmap24&) {
         ChannelNoise(p, 50);
         return R::Primary;
     },
     false, true},
    {"mona", E::Noise, "", nullptr,
     [](C&, Bitmap24& p, Bitmap24&) {
         GreyNoise(p, 60);
         return R::Primary;
     },
     false, true},
    {"sharpen", E::Own, "Настройка резкости", DialogOf<&C::Effect>,
     [](C& c, Bitmap24& p, Bitmap24& s) {
         // The quick settings below set Value 5, the top of its 2..5 range; only this row has a
         // Check.
         Sharpen3x3(p, s, double(c.Effect.Value));
         return R::Secondary;
     },
     true, true, "Быстрая резкость", [](C& c) { c.Effect.Value = 5; }, CheckSharpenTarget},
    {"blur", E::Own, "Настройка размытия", DialogOf<&C::DeFoc>,
     [](C& c, Bitmap24& p, Bitmap24&) {
         if (c.DeFoc.Ras)
             DiagonalBlur(p, c.DeFoc.Value);
         else
             DiagonalBlurPasses(p, c.DeFoc.Value);
         return R::Primary;
     },
     true, true, "Быстрое размытие",
     [](C& c) {
         c.DeFoc.Value = 1;
         c.DeFoc.Ras = true;
     }},
};

} // namespace

std::span<const TEffectRow> EffectRows() {
    return kRows;
}

// A linear scan returning the first row whose key and entry both match.
const TEffectRow* FindEffect(std::string_view key, TEffectEntry entry) {
    for (const TEffectRow& r : kRows)
        if (r.Key == key && r.Entry == entry) return &r;
    return nullptr;
}

std::string EffectKeyList(TEffectEntry entry, std::string_view sep) {
    std::string keys;
    for (const TEffectRow& r : kRows)
        if (r.Entry == entry) keys += (keys.empty() ? "" : std::string(sep)) + std::string(r.Key);
    return keys;
}

} // namespace kv
