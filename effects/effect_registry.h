#pragma once
// The effects family as one table: one row per effect with everything that differs between them.
// The "Эффекты" menu bindings, ApplyEffect, ApplyNoise, the dialog commands, the batch tool's key
// checks and the Qt windows all read it; adding an effect is one row here (plus its routine and,
// for a dialog, its settings struct).
#include "effects/dispatcher.h"

#include <span>
#include <string>
#include <string_view>

namespace kv {

class TEffectCommands;
class TEffectDialog;

// How an effect is reached.
enum class TEffectEntry {
    Dispatcher, // a key of ApplyEffect (and of korvalis-batch --effect)
    Noise,      // a kind of ApplyNoise (korvalis-batch --noise)
    Own,        // only through its own dialog and menu items (sharpen, blur)
};

struct TEffectRow {
    std::string_view Key;
    TEffectEntry Entry;
    // The "Эффекты" item running the effect's command (a dialog command with a dialog, else a plain
    // command); empty when no menu item issues it.
    std::string_view Menu;
    // The settings dialog, or null for a plain command.
    TEffectDialog* (*Dialog)(TEffectCommands&);
    // The routine on the working bitmaps, reading the dialog's settings.
    TEffectResult (*Routine)(TEffectCommands&, Bitmap24& primary, Bitmap24& secondary);
    bool RefreshesClean; // the command refreshes the clean photo (unless the base carries a frame)
    bool KeepsAlpha;     // a layer target keeps its transparency
    // An item running the command at once with fixed settings ("Быстрая резкость"), and those.
    std::string_view QuickMenu = {};
    void (*QuickSettings)(TEffectCommands&) = nullptr;
    // A refusal checked before the history step is recorded.
    void (*Check)(TMainForm&) = nullptr;
};

std::span<const TEffectRow> EffectRows();
// The row of key within entry, or null.
const TEffectRow* FindEffect(std::string_view key, TEffectEntry entry);
// The keys of one entry, joined by sep ("spray, textur, ...").
std::string EffectKeyList(TEffectEntry entry, std::string_view sep);

} // namespace kv
