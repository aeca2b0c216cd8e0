#pragma once
// The frame styles, one row each, in catalog order: the catalog's titles, the style command's
// steps, the dialog and the korvalis-batch --style keys all come from here.
#include "document/params.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kv {

class TStyleCommands;
class TStyleDialog;

// Shown when the catalog dispatches to a style that is not in this version yet.
inline const std::string kStyleComingText = "Этот стиль рамок появится в следующей версии программы.";

struct TStyleRow {
    int Position = 0;             // place in the catalog and in the "MASTER" folder's name order
    std::string_view Title = {};  // caption under the catalog picture
    std::string_view Dialog = {}; // the dialog class
    std::string_view Key = {};    // korvalis-batch --style NAME
    bool Deselect = false;        // the command deselects any layer before showing the dialog
    bool CaptionSteps = true;     // the caption layer is taken off before and put back after
    bool OwnHistoryStep = false;  // OK records its own undo step, which the command keeps
    bool HistoryAfterOk = true;   // after OK the pending history kind becomes "none" (not so for oval)
    bool StatusSize = false;      // the command writes the picture size into the status bar
    // Makes the dialog; null while the style is not built.
    std::unique_ptr<TStyleDialog> (*Make)(TStyleCommands&) = nullptr;
    // korvalis-batch: checks one KEY=VALUE without a document (throws kv::Error naming it), and
    // the keys for --help ("Wd Cont Fill=Gradient|Ornament|Texture ...").
    void (*CheckParam)(std::string_view name, std::string_view value) = nullptr;
    std::string (*KeyList)() = nullptr;
};

// The nine rows, position 0 first.
std::span<const TStyleRow> StyleRows();
// By position (null out of range) and by batch key (null for none).
const TStyleRow* StyleAt(int position);
const TStyleRow* FindStyle(std::string_view key);
// "borders, button, ..." of the rows that have a key.
std::string StyleKeyList(std::string_view separator);

// The row helpers for a dialog whose values are the settings struct S with its parameter table.
template <class S> void CheckParamOf(std::string_view name, std::string_view value) {
    S s;
    SetParamText(S::Params(), s, name, value);
}
template <class S> std::string KeyListOf() {
    std::string out;
    for (const TParam<S>& p : S::Params()) {
        if (!out.empty()) out += ' ';
        out += p.Name;
        if (p.Kind == TParamKind::Choice && !p.Names.empty()) {
            out += '=';
            out += p.Names;
        } else if (p.Kind == TParamKind::Flag) {
            out += "=0|1";
        }
    }
    return out;
}

} // namespace kv
