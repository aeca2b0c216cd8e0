/*
 * Tests the menu model that the command families bind to. Each command id names exactly one item.
 * Binding by a caption or id the menu lacks throws Error at once, including while a commands
 * object is being built. A TMenuBinding handle owns its item's handler and clears it when the
 * handle is destroyed or reassigned. Commands objects bind their items when made and unbind them
 * when destroyed, and a binding that outlives its form reports that it is no longer bound.
 */
#include "adjust/adjust_commands.h"
#include "core/error.h"
#include "effects/effect_commands.h"
#include "frames/frame_commands.h"
#include "tests/document/form_fixture.h"

#include <algorithm>

namespace kv::testing {

using MenuModel = FormFixture;

// For each id value from Open through About, walks every menu recursively, submenus included, and
// counts the items carrying that id.
TEST_F(MenuModel, EveryCommandIdNamesExactlyOneItem) {
    Start();
    for (int i = int(TCommandId::Open); i <= int(TCommandId::About); ++i) {
        int count = 0;
        std::function<void(const std::vector<TMenuItem>&)> visit = [&](const std::vector<TMenuItem>& items) {
            for (const TMenuItem& it : items) {
                count += it.Id == TCommandId(i);
                visit(it.Items);
            }
        };
        for (const TMenu& m : form->Menus)
            visit(m.Items);
        EXPECT_EQ(count, 1) << "command id " << i;
    }
}

TEST_F(MenuModel, BindingAnItemTheMenuLacksFailsAtOnce) {
    Start();
    const struct {
        const char* menu;
        const char* caption;
    } missing[] = {{"Эффекты", "Мозайка"}, {"Эффекты", ""}, {"Рамка", "Просмотр"}, {"", "Открыть"}};
    for (const auto& c : missing)
        EXPECT_THROW((void)form->Menus.Bind(c.menu, c.caption, [] {}), Error) << c.menu << " / " << c.caption;
    // TCommandId::None names no item, so binding it throws as well.
    EXPECT_THROW((void)form->Menus.Bind(TCommandId::None, [] {}), Error);

    // A command family finds out when it is made, not when the user opens its menu.
    auto& items = form->FindMenu("Эффекты")->Items;
    // With the real "Мозаика" item removed, building TEffectCommands must throw, and the message
    // must name the missing caption.
    items.erase(std::find_if(items.begin(), items.end(),
                             [](const TMenuItem& it) { return it.Caption == "Мозаика"; }));
    try {
        TEffectCommands effects(*form);
        ADD_FAILURE() << "the effects bound to a menu without \"Мозаика\"";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Мозаика"), std::string::npos) << e.what();
    }
}

TEST_F(MenuModel, AHandlerLastsAsLongAsItsBinding) {
    Start();
    int runs = 0;
    TMenuItem& print = form->Menus.Item(TCommandId::Print);
    {
        // While b lives, its handler runs through the item's shortcut.
        TMenuBinding b = form->Menus.Bind(TCommandId::Print, [&] { ++runs; });
        EXPECT_TRUE(form->HandleShortcut("Ctrl+P"));
        EXPECT_EQ(runs, 1);
        // One owner per command: a second binding is a fault of the code.
        EXPECT_THROW((void)form->Menus.Bind("Файл", "Печать", [] {}), Error);
        // Moving hands ownership to `moved`. Assigning an empty binding to b afterwards must not
        // release the item, since its handler is still runnable.
        TMenuBinding moved = std::move(b);
        b = TMenuBinding(); // the moved-from handle owns nothing any more
        EXPECT_TRUE(TMainForm::ItemRunnable(print));
    }
    // The end of the scope destroys `moved`, which clears the item's handler.
    EXPECT_FALSE(print.Handler);
    EXPECT_FALSE(TMainForm::ItemRunnable(print));
    EXPECT_FALSE(form->HandleShortcut("Ctrl+P")); // nobody takes the key now

    // Released, the item can be bound again; assigning another binding releases the first.
    TMenuBinding b = form->Menus.Bind(TCommandId::Print, [&] { runs += 10; });
    // Reassigning b releases the Print binding before taking FramePreview, so Ctrl+P no longer
    // runs anything. Only the +100 handler then adds to runs: 1 + 100 = 101.
    b = form->Menus.Bind(TCommandId::FramePreview, [&] { runs += 100; });
    // The shortcut of a disabled item is taken but does nothing, so the item is enabled here for
    // runs to change.
    form->Menus.SetEnabled(TCommandId::FramePreview, true);
    EXPECT_FALSE(form->HandleShortcut("Ctrl+P"));
    EXPECT_TRUE(form->HandleShortcut("Space"));
    EXPECT_EQ(runs, 101);
}

TEST_F(MenuModel, CommandsObjectsTakeTheirHandlersWithThem) {
    Start();
    const std::pair<const char*, const char*> items[] = {{"Рамки", "Просмотр"},
                                                         {"Рамки", "Тонкая однотонная"},
                                                         {"Изображение", "Цветовой баланс"},
                                                         {"Эффекты", "Эффект сепия"},
                                                         {"Эффекты", "Мозаика"}};
    {
        // The three commands objects bind their items when made. The checks stay inside the block
        // so that the objects are still alive.
        TFrameCommands frames(*form);
        TEffectCommands effects(*form);
        TAdjustCommands adjust(*form);
        for (const auto& [menu, caption] : items)
            EXPECT_TRUE(form->FindItem(menu, caption)->Handler) << caption;
    }
    for (const auto& [menu, caption] : items)
        EXPECT_FALSE(form->FindItem(menu, caption)->Handler) << caption;
    // A second set binds afresh, as a second window on the same model would.
    TFrameCommands again(*form);
    EXPECT_TRUE(form->FindItem("Рамки", "Просмотр")->Handler);
}

// The binding is destroyed after the form, so it must notice that the menu has gone. Calling
// Release afterwards shows this is harmless.
TEST(MenuBinding, OutlivingTheMenuIsHarmless) {
    FakePlatform platform;
    TMenuBinding b;
    {
        TMainForm form(platform);
        b = form.Menus.Bind(TCommandId::Print, [] {});
        EXPECT_TRUE(b.Bound());
    }
    EXPECT_FALSE(b.Bound());
    b.Release();
}

} // namespace kv::testing
