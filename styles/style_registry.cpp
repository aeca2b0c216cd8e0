/*
 * Holds the nine frame styles as one constant table in catalog order and answers lookups over it.
 * StyleRows hands out the whole table; StyleAt and FindStyle scan it linearly by position or by
 * batch key; StyleKeyList joins the keys of the rows that can be built. Each row's Make points to
 * an instance of the Make template, so the style command builds a dialog from a row without naming
 * its class.
 */
#include "styles/style_registry.h"

#include "styles/borders.h"
#include "styles/button.h"
#include "styles/lite.h"
#include "styles/masks.h"
#include "styles/oval_dialog.h"
#include "styles/realistic.h"
#include "styles/super_dialog.h"
#include "styles/vector.h"

namespace kv {

namespace {

// One instantiation per dialog class matches the row's plain function-pointer type; D must be
// constructible from TStyleCommands&.
template <class D> std::unique_ptr<TStyleDialog> Make(TStyleCommands& c) {
    return std::make_unique<D>(c);
}

// Catalog order. A row without Make is a style of a later version.
const TStyleRow kRows[] = {
    {.Position = 0,
     .Title = "Простые границы",
     .Dialog = "TSbor",
     .Key = "borders",
     .Deselect = true,
     .OwnHistoryStep = true,
     .StatusSize = true,
     .Make = Make<TSbor>,
     .CheckParam = CheckSborParam,
     .KeyList = KeyListOf<TSborSettings>},
    {.Position = 1,
     .Title = "Эффект кнопки",
     .Dialog = "TEButos",
     .Key = "button",
     .Deselect = true,
     .Make = Make<TEButos>,
     .CheckParam = CheckParamOf<TEButosSettings>,
     .KeyList = KeyListOf<TEButosSettings>},
    {.Position = 2,
     .Title = "Лёгкие рамки",
     .Dialog = "TLites",
     .Key = "lite",
     .Make = Make<TLites>,
     .CheckParam = CheckLiteParam,
     .KeyList = KeyListOf<TLiteSettings>},
    {.Position = 3,
     .Title = "Рамки из масок",
     .Dialog = "TMaski",
     .Key = "mask",
     .Make = Make<TMaski>,
     .CheckParam = CheckMaskiParam,
     .KeyList = KeyListOf<TMaskiSettings>},
    {.Position = 4,
     .Title = "Векторные рамки",
     .Dialog = "TVectora",
     .Key = "vector",
     .Make = Make<TVectora>,
     .CheckParam = CheckVectoraParam,
     .KeyList = KeyListOf<TVectoraSettings>},
    {.Position = 5,
     .Title = "Художественные",
     .Dialog = "TSuper",
     .Key = "artistic",
     .Make = Make<TSuper>,
     .CheckParam = CheckParamOf<TSuperSettings>,
     .KeyList = KeyListOf<TSuperSettings>},
    // The oval command neither deselects nor touches the history after OK.
    {.Position = 6,
     .Title = "Овальные рамки",
     .Dialog = "TOvalis",
     .Key = "oval",
     .HistoryAfterOk = false,
     .Make = Make<TOvalis>,
     .CheckParam = CheckParamOf<TOvalisSettings>,
     .KeyList = KeyListOf<TOvalisSettings>},
    {.Position = 7,
     .Title = "Детские рамки",
     .Dialog = "TClasa",
     .Key = "children",
     .Make = Make<TClasa>,
     .CheckParam = CheckLiteParam,
     .KeyList = KeyListOf<TLiteSettings>},
    {.Position = 8,
     .Title = "Реалистичные рамки",
     .Dialog = "TReFrames",
     .Key = "realistic",
     .Deselect = true,
     .Make = Make<TReFrames>,
     .CheckParam = CheckParamOf<TReFramesSettings>,
     .KeyList = KeyListOf<TReFramesSettings>},
};

} // namespace

std::span<const TStyleRow> StyleRows() {
    return kRows;
}

// Returns the first row whose Position matches, so with positions 0 to 8 a call with 9 or -1 gets
// null.
const TStyleRow* StyleAt(int position) {
    for (const TStyleRow& r : kRows)
        if (r.Position == position) return &r;
    return nullptr;
}

const TStyleRow* FindStyle(std::string_view key) {
    // An empty key never matches, not even a row whose Key was left at its empty default.
    if (key.empty()) return nullptr;
    for (const TStyleRow& r : kRows)
        if (r.Key == key) return &r;
    return nullptr;
}

// Only rows with both a key and a Make are listed. The separator goes between names only: with ",
// " the result starts "borders, button, lite, mask" and has no trailing separator.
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
