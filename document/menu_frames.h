#pragma once
// The eight frames of the "Рамки" menu: caption and record number of the installed preset file.
// The main window's menu data, the frame commands and the artwork generator all read this table.
#include <string_view>

namespace kv {

struct TMenuFrame {
    std::string_view Caption;
    int Record;
};
inline constexpr TMenuFrame kMenuFrames[8] = {{"Классическая деревянная", 3}, {"Прозрачная градиентная", 1},
                                              {"Градиентная двойная", 4},     {"Ярко-синяя простая", 0},
                                              {"Деревянная с размытием", 11}, {"Контрастная оранжевая", 5},
                                              {"Стильная классическая", 6},   {"Тонкая однотонная", 10}};

// The caption of the menu frame of record k; "" when no menu item uses it.
constexpr std::string_view MenuFrameCaption(int k) {
    for (const TMenuFrame& f : kMenuFrames)
        if (f.Record == k) return f.Caption;
    return {};
}

} // namespace kv
