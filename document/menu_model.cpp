/*
 * Looks up menu items by caption or command id, binds handlers to them, and works out which items
 * can run. A bound handler runs inside a history guard, and its item is stamped with a binding
 * serial. The TMenuBinding returned holds the model only through a weak pointer to fSelf, so it
 * can outlive the model. On release the binding finds its item again by menu and caption, and
 * clears the item only while the serial still matches. Opening a menu runs its OnOpen hook and
 * then the enabled rules.
 */
#include "document/menu_model.h"

#include "core/error.h"
#include "document/history.h"
#include "document/mainform.h"

#include <algorithm>
#include <utility>

namespace kv {

namespace {

// Searches depth first, checking each item before its submenu, to any depth, and the first match
// wins. The return type follows the constness of items, so one template serves both Find
// overloads.
template <class Items> auto FindIn(Items& items, const std::string& caption) -> decltype(&items[0]) {
    for (auto& it : items) {
        if (it.Caption == caption) return &it;
        if (auto* sub = FindIn(it.Items, caption)) return sub;
    }
    return nullptr;
}

template <class Items> auto FindIn(Items& items, TCommandId id) -> decltype(&items[0]) {
    for (auto& it : items) {
        if (it.Id == id) return &it;
        if (auto* sub = FindIn(it.Items, id)) return sub;
    }
    return nullptr;
}

} // namespace

// ---- TMenuBinding -------------------------------------------------------------------------------

TMenuBinding::TMenuBinding(TMenuBinding&& other) noexcept
    : fModel(std::move(other.fModel)), fMenu(std::move(other.fMenu)), fCaption(std::move(other.fCaption)),
      fSerial(std::exchange(other.fSerial, 0)) {}

// The self-move guard keeps the binding from releasing itself. Release runs before taking over the
// other binding's state, so the item this binding held loses its handler first.
TMenuBinding& TMenuBinding::operator=(TMenuBinding&& other) noexcept {
    if (this != &other) {
        Release();
        fModel = std::move(other.fModel);
        fMenu = std::move(other.fMenu);
        fCaption = std::move(other.fCaption);
        fSerial = std::exchange(other.fSerial, 0);
    }
    return *this;
}

// A serial of 0 marks a binding that was moved from or already released. If the model has gone,
// only the local state is reset.
void TMenuBinding::Release() {
    if (fSerial == 0) return;
    if (const auto model = fModel.lock()) (*model)->Unbind(*this);
    fSerial = 0;
    fModel.reset();
}

// ---- TMenuModel ---------------------------------------------------------------------------------

TMenuModel::TMenuModel(TMainForm& owner, std::vector<TMenu> menus)
    : fOwner(owner), fMenus(std::move(menus)) {}

TMenu* TMenuModel::FindMenu(const std::string& caption) {
    for (TMenu& m : fMenus)
        if (m.Caption == caption) return &m;
    return nullptr;
}

TMenuItem* TMenuModel::Find(const std::string& menu, const std::string& caption) {
    TMenu* m = FindMenu(menu);
    return m ? FindIn(m->Items, caption) : nullptr;
}

const TMenuItem* TMenuModel::Find(const std::string& menu, const std::string& caption) const {
    // The const overloads reuse the non-const search, which changes nothing.
    return const_cast<TMenuModel*>(this)->Find(menu, caption);
}

TMenuItem* TMenuModel::Find(TCommandId id) {
    // Every item added without an id carries None, so a search for it would just return the first
    // such item.
    if (id == TCommandId::None) return nullptr;
    for (TMenu& m : fMenus)
        if (TMenuItem* it = FindIn(m.Items, id)) return it;
    return nullptr;
}

const TMenuItem* TMenuModel::Find(TCommandId id) const {
    return const_cast<TMenuModel*>(this)->Find(id);
}

TMenuItem& TMenuModel::Item(TCommandId id) {
    TMenuItem* it = Find(id);
    if (!it) throw Error("the menu has no item with command id " + std::to_string(int(id)));
    return *it;
}

std::string TMenuModel::MenuOf(TCommandId id) const {
    for (const TMenu& m : fMenus)
        if (FindIn(m.Items, id)) return m.Caption;
    return {};
}

// A missing menu is appended at the end of the menu bar. A before caption that is not found also
// inserts at the end, because find_if then yields end().
TMenuItem& TMenuModel::Add(const std::string& menu, TMenuItem item, const std::string& before) {
    TMenu* m = FindMenu(menu);
    if (!m) {
        fMenus.push_back(TMenu{menu, {}, {}});
        m = &fMenus.back();
    }
    auto at = m->Items.end();
    if (!before.empty())
        at = std::find_if(m->Items.begin(), m->Items.end(),
                          [&](const TMenuItem& it) { return it.Caption == before; });
    // The insert can reallocate the menu's items, so this reference and earlier item pointers are
    // only good until the next insert. This is why bindings keep captions, not pointers.
    return *m->Items.insert(at, std::move(item));
}

TMenuBinding TMenuModel::Bind(TCommandId id, std::function<void()> handler) {
    TMenuItem& it = Item(id);
    return BindItem(it, MenuOf(id), std::move(handler));
}

TMenuBinding TMenuModel::Bind(const std::string& menu, const std::string& caption,
                              std::function<void()> handler) {
    TMenuItem* it = Find(menu, caption);
    if (!it) throw Error("menu \"" + menu + "\" has no item \"" + caption + "\"");
    return BindItem(*it, menu, std::move(handler));
}

TMenuBinding TMenuModel::BindItem(TMenuItem& item, const std::string& menu, std::function<void()> handler) {
    // A nonzero BoundBy means a live binding holds the item. Unbind sets it back to 0, which
    // allows binding it again.
    if (item.BoundBy != 0) throw Error("menu \"" + menu + "\" item \"" + item.Caption + "\" is bound twice");
    TMenuBinding b;
    b.fModel = fSelf;
    b.fMenu = menu;
    b.fCaption = item.Caption;
    // Serials start at 1 and only increase. So 0 always means unbound, and a stale binding never
    // matches an item that was bound again later.
    b.fSerial = fNextSerial++;
    // A command that fails leaves the history as it found it.
    item.Handler = [h = std::move(handler)](TMainForm& form) {
        // Commit is reached only when h returns normally. An exception from h skips it.
        THistoryGuard guard(form.Doc);
        h();
        guard.Commit();
    };
    item.BoundBy = b.fSerial;
    return b;
}

void TMenuModel::Unbind(const TMenuBinding& binding) {
    TMenuItem* it = Find(binding.fMenu, binding.fCaption);
    // If the serial differs, a later binding owns the item now, so it is left untouched. The same
    // holds if the item is gone.
    if (!it || it->BoundBy != binding.fSerial) return;
    it->Handler = nullptr;
    it->BoundBy = 0;
}

bool TMenuModel::Runnable(const TMenuItem& item) {
    // RecentFiles counts as runnable with neither a handler nor items, because its submenu is
    // filled elsewhere.
    return item.Enabled && (item.Handler || !item.Items.empty() || item.Id == TCommandId::RecentFiles);
}

void TMenuModel::ApplyRules(TMenu& menu) {
    auto apply = [this](TMenuItem& it) {
        // The rule runs first, so the unbound check below overrides whatever the rule decided.
        if (it.EnabledRule) it.Enabled = it.EnabledRule(fOwner);
        // A command nobody has bound yet cannot run.
        if (!it.Handler && it.Items.empty() && it.Id != TCommandId::RecentFiles) it.Enabled = false;
    };
    // Only two levels are visited: the top items and their direct submenu items.
    for (TMenuItem& it : menu.Items) {
        apply(it);
        for (TMenuItem& sub : it.Items)
            apply(sub);
    }
}

void TMenuModel::Opened(const std::string& menu) {
    TMenu* m = FindMenu(menu);
    if (!m) return;
    // OnOpen runs before the rules so that the rules see what it changed. An unknown menu is
    // ignored.
    if (m->OnOpen) m->OnOpen(fOwner);
    ApplyRules(*m);
}

// Only top-level items are matched, in menu-bar order. An item with no handler is skipped, so the
// search goes on to the next item.
bool TMenuModel::HandleShortcut(const std::string& shortcut) {
    if (shortcut.empty()) return false;
    for (TMenu& m : fMenus)
        for (TMenuItem& it : m.Items)
            if (it.Shortcut == shortcut && it.Handler) {
                // A bound but disabled item still takes the shortcut: true is returned without
                // running anything.
                if (it.Enabled) {
                    auto handler = it.Handler; // the handler may change the menus
                    handler(fOwner);
                }
                return true;
            }
    return false;
}

} // namespace kv
