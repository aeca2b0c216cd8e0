#include "styles/style_registry.h"

#include "styles/borders.h"
#include "styles/button.h"
#include "styles/oval_dialog.h"
#include "styles/realistic.h"
#include "styles/super_dialog.h"

namespace kv {

namespace {

template <class D> std::unique_ptr<TStyleDialog> Make(TStyleCommands& c) {
    return std::make_unique<D>(c);
}

// Catalog order. The mask, children's, light and vector frames come in a later version: their
// rows have no dialog yet.
const TStyleRow kRows[] = {
    {0, "Простые границы", "TSbor", "borders", true, true, true, true, Make<TSbor>, CheckSborParam,
     KeyListOf<TSborSettings>},
    {1, "Эффект кнопки", "TEButos", "button", true, true, false, true, Make<TEButos>,
     CheckParamOf<TEButosSettings>, KeyListOf<TEButosSettings>},
    {2, "Лёгкие рамки", "TLites", "", false, true, false, false, nullptr, nullptr, nullptr},
    {3, "Рамки из масок", "TMaski", "", false, true, false, false, nullptr, nullptr, nullptr},
    {4, "Векторные рамки", "TVectora", "", false, true, false, false, nullptr, nullptr, nullptr},
    {5, "Художественные", "TSuper", "artistic", false, true, false, false, Make<TSuper>,
     CheckParamOf<TSuperSettings>, KeyListOf<TSuperSettings>},
    {6, "Овальные рамки", "TOvalis", "oval", false, true, false, false, Make<TOvalis>,
     CheckParamOf<TOvalisSettings>, KeyListOf<TOvalisSettings>},
    {7, "Детские рамки", "TClasa", "", false, true, false, false, nullptr, nullptr, nullptr},
    {8, "Реалистичные рамки", "TReFrames", "realistic", true, true, false, true, Make<TReFrames>,
     CheckParamOf<TReFramesSettings>, KeyListOf<TReFramesSettings>},
};

} // namespace

std::span<const TStyleRow> StyleRows() {
    return kRows;
}

const TStyleRow* StyleAt(int position) {
    for (const TStyleRow& r : kRows)
        if (r.Position == position) return &r;
    return nullptr;
}

const TStyleRow* FindStyle(std::string_view key) {
    if (key.empty()) return nullptr;
    for (const TStyleRow& r : kRows)
        if (r.Key == key) return &r;
    return nullptr;
}

std::string StyleKeyList(std::string_view separator) {
    std::string out;
    for (const TStyleRow& r : kRows)
        if (!r.Key.empty() && r.Make) {
            if (!out.empty()) out += separator;
            out += r.Key;
        }
    return out;
}

} // namespace kv
