/*
 * Holds the single FrameSettings parameter table and parses `KEY=VALUE` text into settings through
 * it. Table builds the entry list once, on first use. FrameParams and FindFrameParam expose it,
 * and SetFrameParam trims key and value before handing them to the shared SetParamText.
 * SetFrameParams splits a comma list and applies each item to a copy, so the caller's settings
 * change only when every item succeeds. FrameThickness turns the Thicka percentage into pixels.
 */
#include "frames/frame_settings.h"

#include "core/error.h"
#include "core/round.h"

#include <vector>

namespace kv {

namespace {

using K = TParamKind;
using F = FrameSettings;

// The start values are the struct's own initialisers.
const std::vector<FrameParam>& Table() {
    // A function-local static: it is built on the first call, with initialisation thread-safe
    // under C++ rules, and kept for the program's life, so the spans handed out below never
    // dangle. Each entry binds a member pointer to its name, caption, kind and range, and for
    // choices to the command-line names and panel items.
    static const std::vector<FrameParam> params = {
        Param<&F::Thicka>({"Thicka", "Толщина рамки", K::Integer, 1, 35}),
        Param<&F::DWF>({"DWF", "Ширина подъёма", K::Integer, 1, 90}),
        Param<&F::FDE>({"FDE", "Глубина подъёма", K::Integer, 1, 100}),
        Param<&F::InShad>({"InShad", "Внутренняя тень", K::Flag}),
        Param<&F::InBliks>({"InBliks", "Внутренние блики", K::Flag}),
        Param<&F::CheckBox1>({"CheckBox1", "Интерполяция", K::Flag}),
        Param<&F::InFrama>(
            {"InFrama", "Внутренняя рамка", K::Flag, 0, 1, "", "Внешняя рамка|Внутренняя рамка"}),
        Param<&F::Mixer>({"Mixer", "Тонирование", K::Integer, 1, 150}),
        Param<&F::Fill>({"Fill", "Тип и наполнение рамки", K::Choice, 0, 2, "Cola|Gradient|Textura",
                         "Цвет|Градиент|Текстура"}),
        Param<&F::SColor>({"SColor", "Цвет", K::Colour}),
        Param<&F::k1>({"k1", "Градиент", K::Colour}),
        Param<&F::k2>({"k2", "Градиент", K::Colour}),
        Param<&F::RTX>({"RTX", "Размер текстуры", K::Integer, 0, 4}),
        Param<&F::Tab>({"Tab", "Текстура рамки", K::Integer, 0, 2, "", "Основные|Специальные|Моно"}),
        Param<&F::Texture>({"Texture", "Текстура рамки", K::Text}),
        Param<&F::MoColor>({"MoColor", "Цвет", K::Colour}),
        Param<&F::Matte>({"Matte", "Поля под рамкой", K::Flag}),
        Param<&F::Press1>({"Press1", "Вдавливание фото", K::Flag}),
        Param<&F::Pole>({"Pole", "Ширина полей", K::Integer, 1, 50}),
        Param<&F::PhotoForm>({"PhotoForm", "Форма фото", K::Integer, 0, 5}),
        Param<&F::Mat>({"Mat", "Фон под рамкой", K::Choice, 0, 3, "Prolong|MatColor|MatGradient|MatTexture",
                        "Аналогичное|Цвет|Градиент|Текстура"}),
        Param<&F::MatteTone>({"MatteTone", "по контрасту|по светлоте", K::Integer, -50, 50}),
        Param<&F::MatSC>({"MatSC", "Цвет", K::Colour}),
        Param<&F::MatK1>({"MatK1", "Градиент", K::Colour}),
        Param<&F::MatK2>({"MatK2", "Градиент", K::Colour}),
        Param<&F::MatTab>({"MatTab", "Текстура фона", K::Integer, 0, 2, "", "Основные|Специальные|Моно"}),
        Param<&F::MatTexture>({"MatTexture", "Текстура фона", K::Text}),
        Param<&F::Panel12>({"Panel12", "Цвет", K::Colour}),
    };
    return params;
}

// Strips only spaces and tabs at both ends, so line breaks and other whitespace stay. An all-blank
// view becomes empty.
std::string_view Trim(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    return v;
}

} // namespace

std::span<const FrameParam> FrameParams() {
    return Table();
}

const FrameParam* FindFrameParam(std::string_view name) {
    return FindParam(FrameParams(), name);
}

void SetFrameParam(FrameSettings& s, std::string_view key, std::string_view value) {
    SetParamText(FrameParams(), s, Trim(key), Trim(value));
}

void SetFrameParams(FrameSettings& settings, std::string_view list) {
    // All or nothing: a bad item leaves the settings as they were.
    FrameSettings s = settings;
    // Example: "Thicka=12, ,Fill=Gradient" yields three items. The blank middle one is skipped,
    // and the spaces around keys and values are trimmed later by SetFrameParam.
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        if (Trim(item).empty()) continue;
        // The item is not trimmed, and only the first '=' splits it: "Texture=a=b" sets Texture to
        // "a=b".
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            throw Error("expected KEY=VALUE, got \"" + std::string(item) + "\"");
        SetFrameParam(s, item.substr(0, eq), item.substr(eq + 1));
    }
    settings = s;
}

// Example: a clean width of 1000 and Thicka 10 give 1000·10/100 = 100 pixels.
int FrameThickness(int cleanWidth, int thicka) {
    return RoundRatioI(cleanWidth, thicka, 100);
}

} // namespace kv
