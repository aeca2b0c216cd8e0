/*
 * Binds parameterless handlers to menu items that TMainForm finds by menu and caption, and records
 * each menu and caption pair so the destructor can empty those items' handlers again.
 */
#include "document/menu_bindings.h"

#include "core/error.h"

namespace kv {

TMenuBindings::~TMenuBindings() {
    for (const auto& [menu, caption] : fBound)
        if (TMenuItem* it = fForm.FindItem(menu, caption)) it->Handler = nullptr;
}

void TMenuBindings::Bind(const std::string& menu, const std::string& caption, std::function<void()> handler) {
    TMenuItem* it = fForm.FindItem(menu, caption);
    if (!it) throw Error("menu \"" + menu + "\" has no item \"" + caption + "\"");
    // The item's Handler takes the form, so the stored handler is wrapped in a callable that
    // ignores it.
    it->Handler = [h = std::move(handler)](TMainForm&) { h(); };
    fBound.emplace_back(menu, caption);
}

} // namespace kv
