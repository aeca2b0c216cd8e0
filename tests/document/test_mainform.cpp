/*
 * Drives the main form through the shared form fixture: after Start, Open loads a picture through
 * the fake platform, and the tests look up menu items by menu caption and item caption. They check
 * the File and Edit items and their shortcuts. They check that enabled states are recomputed both
 * when a menu opens and when the view changes, and that items added by other subsystems take part
 * in this. Closing must ask only when the document holds unsaved changes.
 */
#include "document/history.h"
#include "tests/document/form_fixture.h"

#include <algorithm>

using namespace kv;
using namespace kv::testing;

namespace {
// An empty subclass, so these tests report under their own suite name while reusing FormFixture.
struct MainForm : FormFixture {};
} // namespace

TEST_F(MainForm, FileAndEditMenusAsData) {
    Start();
    // Each case names a menu, an item caption and the expected shortcut text; an empty shortcut
    // means the item has none.
    struct Case {
        const char* menu;
        const char* caption;
        const char* shortcut;
    } cases[] = {{"Файл", "Открыть", "Ctrl+O"},       {"Файл", "Сохранить...", "Ctrl+S"},
                 {"Файл", "Сохранить как...", ""},    {"Файл", "Недавние файлы", ""},
                 {"Файл", "Экспорт изображения", ""}, {"Файл", "В формат BMP", ""},
                 {"Файл", "В формат JPEG", ""},       {"Файл", "В формат GIF", ""},
                 {"Файл", "В формат PNG", ""},        {"Файл", "В формат TIFF", ""},
                 {"Файл", "Настройка печати", ""},    {"Файл", "Выход", "F10"},
                 {"Правка", "Отменить", "Ctrl+Z"},    {"Правка", "Повторить", "Ctrl+Y"}};
    for (const Case& c : cases) {
        const TMenuItem* it = form->FindItem(c.menu, c.caption);
        ASSERT_NE(it, nullptr) << c.caption;
        EXPECT_EQ(it->Shortcut, c.shortcut) << c.caption;
    }
    // The export submenu holds one item per image format, the five format entries listed in the
    // cases above.
    EXPECT_EQ(form->FindItem("Файл", "Экспорт изображения")->Items.size(), 5u);
}

TEST_F(MainForm, FileMenuEnablesSavingExactlyWithAPicture) {
    Start();
    form->MenuOpened("Файл");
    EXPECT_FALSE(form->ItemEnabled("Файл", "Сохранить..."));
    EXPECT_FALSE(form->ItemEnabled("Файл", "Сохранить как..."));
    EXPECT_TRUE(form->ItemEnabled("Файл", "Открыть"));
    Open(MakePicture("a.bmp", Picture(4, 4)));
    // The item is disabled by hand first, so the next MenuOpened is shown to recompute its state
    // rather than keep the old value.
    form->SetItemEnabled("Файл", "Сохранить...", false);
    form->MenuOpened("Файл");
    EXPECT_TRUE(form->ItemEnabled("Файл", "Сохранить..."));
    EXPECT_TRUE(form->ItemEnabled("Файл", "Сохранить как..."));
}

TEST_F(MainForm, HistoryItemsFollowTheStepsOnMenuOpeningAndViewChanges) {
    Start();
    Open(MakePicture("a.bmp", Picture(4, 4)));
    TMainForm& f = *form;
    EXPECT_FALSE(f.ItemEnabled("Правка", "Отменить"));
    // The Edit menu is opened after recording so that its enabled states are recomputed from the
    // history.
    RecordEffectStep(f.Doc);
    f.MenuOpened("Правка");
    EXPECT_TRUE(f.ItemEnabled("Правка", "Отменить"));
    EXPECT_FALSE(f.ItemEnabled("Правка", "Повторить"));
    // The resize is reported to the form, and the status panel shows the new size as width x
    // height.
    f.Doc.Base().SetSize(7, 2); // a view change
    EXPECT_EQ(f.Shell.StatusPanel1, "7x2");

    // Ctrl+Z undoes the effect step, which brings back the 4-wide picture saved before the resize.
    EXPECT_TRUE(f.HandleShortcut("Ctrl+Z"));
    EXPECT_EQ(f.Doc.Base().Width(), 4);
    EXPECT_FALSE(f.ItemEnabled("Правка", "Отменить"));
    EXPECT_TRUE(f.ItemEnabled("Правка", "Повторить"));
    EXPECT_TRUE(f.HandleShortcut("Ctrl+Z")); // disabled: taken, does nothing
    EXPECT_EQ(f.Doc.Base().Width(), 4);
    f.RedoClick();
    EXPECT_EQ(f.Doc.Base().Width(), 7);
    EXPECT_TRUE(f.ItemEnabled("Правка", "Отменить"));
    EXPECT_FALSE(f.ItemEnabled("Правка", "Повторить"));
    // A key that no item uses is not taken, so HandleShortcut returns false.
    EXPECT_FALSE(f.HandleShortcut("Ctrl+Q"));
}

TEST_F(MainForm, OtherSubsystemsAddItemsWithRules) {
    Start();
    int runs = 0;
    TMenuItem extra;
    extra.Caption = "Новая команда";
    // The rule enables the item only while a picture is open. The handler counts its runs so the
    // test can show it never ran.
    extra.EnabledRule = [](const TMainForm& f) { return !f.Doc.Empty(); };
    extra.Handler = [&](TMainForm&) { ++runs; };
    // The third argument places the new item just before "Обрезать изображение", as the search
    // below checks.
    form->AddMenuItem("Изображение", extra, "Обрезать изображение");
    const auto& items = form->FindMenu("Изображение")->Items;
    const auto at = std::find_if(items.begin(), items.end(),
                                 [](const TMenuItem& it) { return it.Caption == "Новая команда"; });
    ASSERT_NE(at, items.end());
    ASSERT_NE(at + 1, items.end());
    EXPECT_EQ((at + 1)->Caption, "Обрезать изображение");
    form->MenuOpened("Изображение");
    EXPECT_FALSE(form->ItemEnabled("Изображение", "Новая команда"));
    Open(MakePicture("a.bmp", Picture(4, 4))); // a view change applies the rules too
    EXPECT_TRUE(form->ItemEnabled("Изображение", "Новая команда"));
    // Without a handler an item stays disabled whatever its rule says.
    form->MenuOpened("Изображение");
    form->FindItem("Изображение", "Новая команда")->Handler = nullptr;
    form->MenuOpened("Изображение");
    EXPECT_FALSE(form->ItemEnabled("Изображение", "Новая команда"));
    EXPECT_EQ(runs, 0);
}

// CloseQuery returns whether the window may close; a message box appears only when the document is
// modified.
TEST_F(MainForm, CloseQueryAsksOnlyForUnsavedWork) {
    Start();
    EXPECT_TRUE(form->CloseQuery()); // empty document
    Open(MakePicture("a.bmp", Picture(4, 4)));
    form->Doc.Layers().Add<TBitmapLayer>();
    // The document is marked clean after a layer is added, to show that layers alone do not count
    // as unsaved work.
    form->Doc.Modified = kMarkClean;
    EXPECT_TRUE(form->CloseQuery()); // clean, even with layers
    EXPECT_EQ(platform.CountOf("MessageBox"), 0);
    form->Doc.Modified = kMarkModified;
    // The fake platform gives queued message answers in order. Cancel keeps the window open and
    // the modified mark set.
    platform.MessageAnswers.push_back(TMsgAnswer::Cancel);
    EXPECT_FALSE(form->CloseQuery());
    EXPECT_TRUE(form->Doc.IsModified());                // asks again next time
    platform.MessageAnswers.push_back(TMsgAnswer::Yes); // saves to a.bmp and closes
    EXPECT_TRUE(form->CloseQuery());
    EXPECT_FALSE(form->Doc.IsModified());
}
