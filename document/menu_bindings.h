#pragma once
// How a command family binds its handlers to the items of TMainForm's menu data. An item the menu
// data lacks is a fault found at start-up (kv::Error naming menu and caption), never a silently
// disabled item; the handlers are released with the bindings, since they point at their owner.
#include "document/mainform.h"

#include <functional>
#include <string>
#include <vector>

namespace kv {

class TMenuBindings {
  public:
    explicit TMenuBindings(TMainForm& form) : fForm(form) {}
    TMenuBindings(const TMenuBindings&) = delete;
    TMenuBindings& operator=(const TMenuBindings&) = delete;

    // Throws kv::Error when menu has no item caption.
    void Bind(const std::string& menu, const std::string& caption, std::function<void()> handler) {
        fBound.push_back(fForm.Menus.Bind(menu, caption, std::move(handler)));
    }
    void Bind(TCommandId id, std::function<void()> handler) {
        fBound.push_back(fForm.Menus.Bind(id, std::move(handler)));
    }

  private:
    TMainForm& fForm;
    std::vector<TMenuBinding> fBound;
};

} // namespace kv
