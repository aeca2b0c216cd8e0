// The command families' tables against the menu data: every row reaches its item, and an item the
// menu data lacks stops the start-up instead of leaving a disabled item.
#include "adjust/adjust_commands.h"
#include "core/error.h"
#include "effects/effect_commands.h"
#include "frames/frame_commands.h"
#include "tests/effects/effect_fixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace kv;
using namespace kv::testing;

namespace {

// Adds nothing to FormFixture; each test gets its main form from the fixture's Start().
struct RegistryTest : FormFixture {};

TEST_F(RegistryTest, EveryRowOfTheEffectTableIsBoundToItsItem) {
    TMainForm& f = Start();
    // fx must stay alive for the whole loop. The last test shows that item handlers are unbound
    // once the commands object is destroyed, so every Handler check below depends on it.
    TEffectCommands fx(f);
    std::set<std::string_view> keys;
    for (const TEffectRow& row : EffectRows()) {
        SCOPED_TRACE(std::string(row.Key));
        // std::set::insert returns false in .second when the key is already present, which flags a
        // row listed twice.
        EXPECT_TRUE(keys.insert(row.Key).second) << "key listed twice";
        // Each row's Menu and QuickMenu captions are looked up under "Эффекты". An empty caption
        // means the row has no item in that menu, and the caption is skipped.
        for (std::string_view caption : {row.Menu, row.QuickMenu})
            if (!caption.empty()) {
                const TMenuItem* it = f.FindItem("Эффекты", std::string(caption));
                ASSERT_NE(it, nullptr);
                EXPECT_TRUE(it->Handler);
            }
        // A row has a quick-menu caption exactly when it has QuickSettings, and any row with
        // QuickSettings must also have a Dialog.
        EXPECT_EQ(row.QuickMenu.empty(), row.QuickSettings == nullptr);
        if (row.QuickSettings) {
            EXPECT_NE(row.Dialog, nullptr);
        }
    }
    // EffectKeyList joins the keys of the Noise entry with the given separator; two keys are
    // expected here.
    EXPECT_EQ(EffectKeyList(TEffectEntry::Noise, " or "), "color or mona");
}

TEST_F(RegistryTest, DialogsStartAtTheirTablesAndKeepToTheirRanges) {
    TEffectCommands fx(Start());
    std::set<std::string> names;
    // Dialog names must be unique, and every dialog must report default values straight after
    // construction.
    for (TEffectDialog* d : fx.Dialogs()) {
        SCOPED_TRACE(d->DialogName());
        EXPECT_TRUE(names.insert(d->DialogName()).second);
        EXPECT_TRUE(d->IsDefault());
        for (const TParamSpec* p : d->Controls()) {
            const std::string name(p->Name);
            // SetControlValue clamps its input, so a value 1000 past either end reads back as Max,
            // then as Min.
            d->SetControlValue(name, p->Max + 1000);
            EXPECT_EQ(d->ControlValue(name), p->Max) << name;
            // No control's default may equal its Max, because clamping to Max must leave the
            // dialog non-default.
            EXPECT_FALSE(d->IsDefault()) << name;
            d->SetControlValue(name, p->Min - 1000);
            EXPECT_EQ(d->ControlValue(name), p->Min) << name;
            // SetParam takes text and refuses out-of-range input instead of clamping it: Max + 1
            // throws Error.
            EXPECT_THROW(d->SetParam(name, std::to_string(p->Max + 1)), Error) << name;
            EXPECT_EQ(d->ControlValue(name), p->Min) << "a refused value changes nothing";
        }
    }
    // The family-level SetParam refuses with Error both a name with no ".Param" part and
    // "TNone.Value".
    EXPECT_THROW(fx.SetParam("TWaves", "1"), Error);
    EXPECT_THROW(fx.SetParam("TNone.Value", "1"), Error);
}

TEST_F(RegistryTest, AnItemMissingFromTheMenuDataStopsTheStart) {
    struct Case {
        const char* Menu;
        const char* Caption;
        std::function<void(TMainForm&)> Make;
    };
    const Case cases[] = {
        {"Эффекты", "Мозаика", [](TMainForm& f) { TEffectCommands c(f); }},
        {"Эффекты", "Быстрое размытие", [](TMainForm& f) { TEffectCommands c(f); }},
        {"Изображение", "На 180°", [](TMainForm& f) { TAdjustCommands c(f); }},
        {"Рамки", "Тонкая однотонная", [](TMainForm& f) { TFrameCommands c(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        // Start() runs again for every case, and the complete menu data must build without error
        // before the rename.
        TMainForm& f = Start();
        c.Make(f); // complete menu data: no error
        TMenuItem* it = f.FindItem(c.Menu, c.Caption);
        ASSERT_NE(it, nullptr);
        // After the rename FindItem no longer matches the caption, so constructing the commands
        // again must throw Error rather than return.
        it->Caption += " (renamed)";
        try {
            c.Make(f);
            ADD_FAILURE() << "started without the item";
        } catch (const Error& e) {
            // The error text must contain the missing caption.
            EXPECT_NE(std::string(e.what()).find(c.Caption), std::string::npos) << e.what();
        }
    }
}

TEST_F(RegistryTest, BindingsGoWithTheirCommands) {
    TMainForm& f = Start();
    {
        TEffectCommands fx(f);
        EXPECT_TRUE(f.FindItem("Эффекты", "Волна")->Handler);
    }
    // Leaving the block destroyed fx, and that unbinds the handlers it had set.
    EXPECT_FALSE(f.FindItem("Эффекты", "Волна")->Handler);
    EXPECT_FALSE(f.FindItem("Эффекты", "Каталог эффектов")->Handler);
}

} // namespace
