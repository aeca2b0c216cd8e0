#pragma once
// The layout of the main menu: every menu and item in order with its id, caption, shortcut and
// enabled rule. Handlers are not part of it: each subsystem binds its own.
#include "document/menu_model.h"

#include <vector>

namespace kv {

inline const std::string kRecentSubmenu = "Недавние файлы";

std::vector<TMenu> MainMenuLayout();

} // namespace kv
