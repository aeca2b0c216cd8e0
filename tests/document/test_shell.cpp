// The main window's own commands on the scripted platform: menus of the shell, enabling on an
// empty document, clipboard, panels and styles, full-screen preview, help and the about box.
#include "core/error.h"
#include "document/history.h"
#include "tests/document/form_fixture.h"

#include <string>
#include <vector>

using namespace kv;
using namespace kv::testing;

namespace {

// Fixture for the shell tests, with helpers to walk menus and to fake a frame.
struct Shell : FormFixture {
    // Every leaf item of a menu, submenus' items included.
    static std::vector<TMenuItem*> Leaves(TMenu& m) {
        // Goes two levels deep: a top item with a submenu adds its subitems but not itself, and
        // deeper levels are not visited.
        std::vector<TMenuItem*> out;
        for (TMenuItem& it : m.Items) {
            if (it.Items.empty()) out.push_back(&it);
            for (TMenuItem& sub : it.Items)
                out.push_back(&sub);
        }
        return out;
    }
    // The top-level captions of the named menu, in order.
    std::vector<std::string> Captions(const std::string& menu) {
        std::vector<std::string> out;
        for (const TMenuItem& it : form->FindMenu(menu)->Items)
            out.push_back(it.Caption);
        return out;
    }
    // A picture with a frame drawn around it, as a frame build leaves the base picture.
    void ApplyFakeFrame() {
        // The new bitmap is 4 larger each way, so a 6×4 photo becomes 10×8 with a 2-pixel border
        // of the fill colour. The width 10, the "10x8" and the offset pixel checks below come from
        // this.
        TBitmap32 framed(form->Doc.Base().Width() + 4, form->Doc.Base().Height() + 4);
        framed.Clear(0xFF8B5A2Bu);
        form->Doc.Base().DrawTo(framed, 2, 2);
        // Only the base picture is replaced; Copy below must still give the unframed photo.
        form->Doc.SetBasePixels(framed);
    }
};

} // namespace

TEST_F(Shell, MenusOfTheShellAsData) {
    Start();
    EXPECT_EQ(Captions("Файл"),
              (std::vector<std::string>{"Открыть", "Сохранить...", "Сохранить как...", "Недавние файлы",
                                        "Экспорт изображения", "Настройка печати", "Печать", "Выход"}));
    EXPECT_EQ(Captions("Правка"), (std::vector<std::string>{"Отменить", "Повторить", "Копировать",
                                                            "Копировать всё", "Вставить как новое"}));
    EXPECT_EQ(Captions("Вид"),
              (std::vector<std::string>{"Масштаб 100%", "Уместить в окне", "Полноэкранный просмотр",
                                        "Панель этапов работы", "Панель настройки", "Стиль панелей"}));
    EXPECT_EQ(Captions("Справка"),
              (std::vector<std::string>{"Справка", "Техническая поддержка", "Сайт Korvalis", "О программе"}));
    std::vector<std::string> menus;
    for (const TMenu& m : form->Menus)
        menus.push_back(m.Caption);
    EXPECT_EQ(menus, (std::vector<std::string>{"Файл", "Правка", "Изображение", "Рамки", "Эффекты", "Вид",
                                               "Справка"}));
    // An empty shortcut means the item has none.
    const struct {
        const char* menu;
        const char* caption;
        const char* shortcut;
    } shortcuts[] = {{"Файл", "Печать", "Ctrl+P"},         {"Правка", "Копировать", "Ctrl+C"},
                     {"Правка", "Копировать всё", ""},     {"Правка", "Вставить как новое", ""},
                     {"Вид", "Масштаб 100%", "Ctrl+A"},    {"Вид", "Уместить в окне", "Ctrl+F"},
                     {"Рамки", "Каталог рамок", "Ctrl+K"}, {"Рамки", "Просмотр", "Space"},
                     {"Рамки", "Снять рамку", "Delete"},   {"Справка", "Справка", "F1"}};
    for (const auto& c : shortcuts) {
        const TMenuItem* it = form->FindItem(c.menu, c.caption);
        ASSERT_NE(it, nullptr) << c.caption;
        EXPECT_EQ(it->Shortcut, c.shortcut) << c.caption;
    }
    // Printing is not bound: its item can never run.
    form->MenuOpened("Файл");
    EXPECT_FALSE(TMainForm::ItemRunnable(*form->FindItem("Файл", "Печать")));
}

TEST_F(Shell, PictureMenusAreDisabledOnAnEmptyDocumentEvenWhenBound) {
    Start();
    int runs = 0;
    // Every leaf gets a handler that counts runs, so being bound cannot be what enables an item,
    // and any run would show in `runs`.
    for (const char* menu : {"Изображение", "Рамки", "Эффекты"})
        for (TMenuItem* it : Leaves(*form->FindMenu(menu)))
            it->Handler = [&](TMainForm&) { ++runs; };
    for (const char* menu : {"Изображение", "Рамки", "Эффекты"}) {
        form->MenuOpened(menu);
        for (TMenu& m : form->Menus) {
            if (m.Caption != menu) continue;
            for (TMenuItem& it : m.Items) {
                // With no picture, top items and subitems must all be disabled.
                EXPECT_FALSE(it.Enabled) << menu << " / " << it.Caption;
                for (TMenuItem& sub : it.Items)
                    EXPECT_FALSE(sub.Enabled) << menu << " / " << sub.Caption;
            }
        }
    }
    form->MenuOpened("Файл");
    EXPECT_FALSE(form->ItemEnabled("Файл", "Сохранить..."));
    // Space is the shortcut of "Просмотр" in "Рамки"; a disabled item must not run through its
    // shortcut either.
    form->HandleShortcut("Space"); // "Просмотр" does not run
    EXPECT_EQ(runs, 0);

    // Opening a picture is a view change: the tool buttons' items follow without a menu opening.
    Open(MakePicture("a.bmp", Picture(6, 4)));
    // There is no MenuOpened here: opening the picture itself refreshes these items.
    for (const char* menu : {"Изображение", "Рамки", "Эффекты"})
        for (TMenuItem* it : Leaves(*form->FindMenu(menu)))
            EXPECT_TRUE(it->Enabled) << menu << " / " << it->Caption;
    // Delete, the shortcut of "Снять рамку", now runs its handler once.
    EXPECT_TRUE(form->HandleShortcut("Delete"));
    EXPECT_EQ(runs, 1);
}

TEST_F(Shell, CopyTakesThePhotoWithoutFramesAndCopyAllTheFramedPicture) {
    Start();
    const TBitmap32 photo = Picture(6, 4);
    Open(MakePicture("a.bmp", photo));
    ApplyFakeFrame();
    // A 2×2 layer at the top-left corner, lying over the frame.
    TBitmapLayer& layer = form->Doc.Layers().Add<TBitmapLayer>();
    layer.Bitmap.SetSize(2, 2);
    layer.Bitmap.Clear(0xFF00FF00u);
    layer.SetLocation(TFloatRect{0, 0, 2, 2});
    // Cleared, so the checks after copying show what a copy does to the mark.
    form->Doc.Modified = kMarkClean;

    form->MenuOpened("Правка");
    ASSERT_TRUE(form->ItemEnabled("Правка", "Копировать"));
    form->CopyClick();
    ASSERT_TRUE(platform.Clipboard);
    // Copy gives the photo as opened, without the frame or the layer.
    EXPECT_TRUE(SamePixels(*platform.Clipboard, photo));
    EXPECT_TRUE(form->Doc.IsModified()); // the view reports a change

    form->Doc.Modified = kMarkClean;
    form->CopyAllClick();
    // Copy All gives the framed base with its layers, 10 wide. Pixel (0,0) comes from the layer
    // and (9,7) from the border. (3,3) is the photo's (1,1) shifted by the 2-pixel border.
    ASSERT_EQ(platform.Clipboard->Width(), 10);
    EXPECT_EQ(platform.Clipboard->Pixel(0, 0), 0xFF00FF00u); // the layer over the frame
    EXPECT_EQ(platform.Clipboard->Pixel(9, 7), 0xFF8B5A2Bu); // the frame
    EXPECT_EQ(platform.Clipboard->Pixel(3, 3), photo.Pixel(1, 1));
    // The composite exists only for the copy and is released afterwards.
    EXPECT_TRUE(form->Doc.Composite.Empty()); // made for the copy only
    EXPECT_TRUE(form->Doc.IsModified());
}

TEST_F(Shell, CopyItemsNeedAPictureAndPasteABitmapOnTheClipboard) {
    Start();
    form->MenuOpened("Правка");
    EXPECT_FALSE(form->ItemEnabled("Правка", "Копировать"));
    EXPECT_FALSE(form->ItemEnabled("Правка", "Копировать всё"));
    EXPECT_FALSE(form->ItemEnabled("Правка", "Вставить как новое"));
    // Any bitmap on the clipboard enables pasting once the menu is reopened.
    platform.Clipboard.emplace(Picture(2, 2));
    form->MenuOpened("Правка");
    EXPECT_TRUE(form->ItemEnabled("Правка", "Вставить как новое"));
}

TEST_F(Shell, PasteWithoutABitmapLoadsNothingButForgetsTheFileName) {
    Start();
    const std::string name = MakePicture("a.bmp", Picture(6, 4));
    Open(name);
    // A recorded effect step, so the checks below can see whether history survives.
    RecordEffectStep(form->Doc);
    form->Doc.Modified = kMarkClean;
    // Disabled by hand, to show that even a paste that loads nothing enables it again.
    form->SetItemEnabled("Файл", "Сохранить...", false);
    form->PasteAsNewClick(); // the clipboard holds no picture (text only, or nothing)
    EXPECT_TRUE(SamePixels(form->Doc.Base(), Picture(6, 4)));
    // Even with nothing pasted the file name is forgotten, so a later save needs a new name.
    EXPECT_TRUE(form->Files.CurrentFileName().empty());
    EXPECT_TRUE(form->ItemEnabled("Файл", "Сохранить..."));
    EXPECT_TRUE(form->ItemEnabled("Файл", "Сохранить как..."));
    EXPECT_TRUE(UndoEnabled(form->Doc)); // nothing was replaced, so the step still applies
    EXPECT_TRUE(form->Shell.Panel13Visible);
}

TEST_F(Shell, PasteAsNewReplacesTheDocumentAndItsHistory) {
    Start();
    Open(MakePicture("a.bmp", Picture(6, 4)));
    // A history step, an effect, a selected layer, a zoom of 2 and a hidden side panel: the paste
    // must reset all of them but the zoom.
    RecordEffectStep(form->Doc);
    form->Doc.Base().Clear(0xFF112233u); // an effect
    form->Doc.Select(&form->Doc.Layers().Add<TBitmapLayer>());
    form->Doc.ImgView.SetScale(2.0f);
    form->Shell.SidePanelVisible = form->Shell.SidePanelChecked = false;
    form->Doc.Modified = kMarkClean;

    TBitmap32 pasted = Picture(3, 5, 9);
    pasted.SetPixel(0, 0, 0x00123456u); // transparent on the clipboard
    platform.Clipboard.emplace(pasted);
    form->PasteAsNewClick();

    // Pasted pictures are made fully opaque, so the expected picture gets alpha 0xFF at the pixel
    // that was transparent.
    pasted.SetPixel(0, 0, 0xFF123456u);
    EXPECT_TRUE(SamePixels(form->Doc.Base(), pasted)); // alpha 255 everywhere
    EXPECT_TRUE(SamePixels(form->Doc.CleanPhoto, pasted));
    EXPECT_EQ(form->Doc.Layers().Count(), 0);
    EXPECT_EQ(form->Doc.Selection(), nullptr);
    EXPECT_FLOAT_EQ(form->Doc.ImgView.Scale(), 2.0f); // the scale stays
    EXPECT_TRUE(form->Shell.SidePanelVisible);
    EXPECT_TRUE(form->Shell.SidePanelChecked);
    EXPECT_TRUE(form->FindItem("Вид", "Панель настройки")->Checked);
    EXPECT_TRUE(form->Shell.Panel13Visible);
    EXPECT_TRUE(form->Files.CurrentFileName().empty());
    // Undo must not bring the previous document's picture into the pasted one.
    form->MenuOpened("Правка");
    EXPECT_FALSE(form->ItemEnabled("Правка", "Отменить"));
    // Undo still runs, and must leave the pasted pixels as they are.
    form->UndoClick();
    EXPECT_TRUE(SamePixels(form->Doc.Base(), pasted));
}

TEST_F(Shell, PasteStoppedByTheSaveQuestionTouchesNothing) {
    Start();
    Open(MakePicture("a.bmp", Picture(6, 4)));
    // Marked modified so the paste asks to save first; the queued Cancel stops it.
    form->Doc.Modified = kMarkModified;
    // A non-empty snapshot, so that its release can be seen.
    form->EffectSnapshot.SetSize(2, 2);
    platform.Clipboard.emplace(Picture(3, 3));
    platform.MessageAnswers.push_back(TMsgAnswer::Cancel);
    form->PasteAsNewClick();
    EXPECT_EQ(platform.TextsOf("MessageBox"), std::vector<std::string>{kAskToSaveText});
    // The clipboard is not read when the question is refused.
    EXPECT_EQ(platform.CountOf("ClipboardGetBitmap"), 0);
    EXPECT_EQ(form->Doc.Base().Width(), 6);
    EXPECT_FALSE(form->Files.CurrentFileName().empty());
    EXPECT_TRUE(form->EffectSnapshot.Empty()); // emptied before the question
}

TEST_F(Shell, PanelStyleKeepsTheModifiedMark) {
    Start();
    // The window's answer to a shell change may resize the view; that must not count as an edit.
    form->Shell.OnShellChanged = [&] { form->Doc.Modified = kMarkModified; };
    // Both marks are tried, and each must come back unchanged from a style change although the
    // handler sets the mark to modified.
    for (int mark : {kMarkClean, kMarkModified}) {
        form->Doc.Modified = mark;
        form->PanelStyleClick(false);
        EXPECT_EQ(form->Doc.Modified, mark);
        EXPECT_FALSE(form->Shell.ModernStyle);
        EXPECT_TRUE(form->FindItem("Вид", "Классический")->Checked);
        EXPECT_FALSE(form->FindItem("Вид", "Современный")->Checked);
        form->PanelStyleClick(false); // checking the checked one keeps it
        EXPECT_FALSE(form->Shell.ModernStyle);
        form->PanelStyleClick(true);
        EXPECT_EQ(form->Doc.Modified, mark);
        EXPECT_TRUE(form->FindItem("Вид", "Современный")->Checked);
        EXPECT_FALSE(form->FindItem("Вид", "Классический")->Checked);
    }
    form->Doc.Modified = kMarkClean;
    // After the control bar is toggled, the mark the handler sets is left in place.
    form->ControlBarClick();
    EXPECT_TRUE(form->Doc.IsModified());
}

TEST_F(Shell, PanelItemsToggleTheirChecks) {
    Start();
    int changes = 0;
    form->Shell.OnShellChanged = [&] { ++changes; };
    // The side-panel item starts unchecked.
    EXPECT_FALSE(form->FindItem("Вид", "Панель настройки")->Checked);
    form->SidePanelClick();
    EXPECT_TRUE(form->Shell.SidePanelVisible);
    EXPECT_TRUE(form->FindItem("Вид", "Панель настройки")->Checked);
    form->SidePanelClick();
    EXPECT_FALSE(form->Shell.SidePanelVisible);
    EXPECT_FALSE(form->FindItem("Вид", "Панель настройки")->Checked);
    const bool steps = form->Shell.StepsPanelChecked;
    form->StepsPanelClick();
    EXPECT_EQ(form->Shell.StepsPanelChecked, !steps);
    EXPECT_EQ(form->FindItem("Вид", "Панель этапов работы")->Checked, !steps);
    // One shell change per click: two side-panel clicks and one steps click.
    EXPECT_EQ(changes, 3);
}

TEST_F(Shell, FullScreenShowsTheCompositeAndFreesIt) {
    Start();
    // With no picture open, nothing is shown.
    form->FullScreenClick(); // nothing to show
    EXPECT_EQ(platform.CountOf("ShowFullScreen"), 0);
    Open(MakePicture("a.bmp", Picture(6, 4)));
    ApplyFakeFrame();
    form->Doc.Modified = kMarkClean;
    form->FullScreenClick();
    // The platform gets the composite: the 6×4 photo plus the 2-pixel frame, 10×8, with the frame
    // colour at the corner.
    ASSERT_EQ(platform.TextsOf("ShowFullScreen"), std::vector<std::string>{"10x8"});
    EXPECT_EQ(platform.FullScreenPicture->Pixel(0, 0), 0xFF8B5A2Bu);
    EXPECT_EQ(platform.FullScreenPicture->StretchFilter(), sfNearest);
    // The composite is released after showing, and showing does not count as an edit.
    EXPECT_TRUE(form->Doc.Composite.Empty());
    EXPECT_FALSE(form->Doc.IsModified());
}

TEST_F(Shell, HelpMailAndWebGoToTheShell) {
    Start();
    std::filesystem::create_directories(Prog("Help"));
    // A help page must exist for HelpClick to hand it to the shell.
    WriteText(Prog("Help/index.html"), "<html><body>Справка</body></html>");
    form->HelpClick();
    EXPECT_EQ(platform.TextsOf("ShellOpenFile"), std::vector<std::string>{Prog("Help/index.html")});
    // The shell can show the page, so the built-in help window is not used.
    EXPECT_EQ(platform.CountOf("ShowHelpWindow"), 0);

    form->MenuOpened("Справка");
    // With no addresses set, the support and web items stay disabled and the about box's maker
    // link does nothing.
    EXPECT_FALSE(form->ItemEnabled("Справка", "Техническая поддержка"));
    EXPECT_FALSE(form->ItemEnabled("Справка", "Сайт Korvalis"));
    EXPECT_FALSE(form->AboutBox.MakerLinkEnabled());
    form->AboutBox.MakerClick();
    EXPECT_EQ(platform.CountOf("ShellMailTo"), 0);

    // Setting the addresses after start is enough; the next MenuOpened enables both items.
    form->SupportAddress = "support@example.org";
    form->WebAddress = "https://example.org/";
    form->MenuOpened("Справка");
    ASSERT_TRUE(form->ItemEnabled("Справка", "Техническая поддержка"));
    ASSERT_TRUE(form->ItemEnabled("Справка", "Сайт Korvalis"));
    form->FindItem("Справка", "Техническая поддержка")->Handler(*form);
    form->FindItem("Справка", "Сайт Korvalis")->Handler(*form);
    form->AboutBox.MakerClick();
    // The support item and the maker link both mail the support address, and the web item opens
    // its address once.
    EXPECT_EQ(platform.TextsOf("ShellMailTo"),
              (std::vector<std::string>{"support@example.org", "support@example.org"}));
    EXPECT_EQ(platform.TextsOf("ShellOpenUrl"), std::vector<std::string>{"https://example.org/"});

    // This answers the about box, the only modal shown; F1 runs help without any modal.
    platform.ModalScripts.push_back([](TDialogModel&) { return TModalResult::Ok; });
    EXPECT_TRUE(form->HandleShortcut("F1"));
    form->FindItem("Справка", "О программе")->Handler(*form);
    EXPECT_EQ(platform.TextsOf("ShowModal"), std::vector<std::string>{"TAboutBox"});
}

TEST_F(Shell, HelpWithoutAViewerOpensTheHelpWindowAndMissingPagesSaySo) {
    Start();
    platform.ShellHasViewer = false;
    try {
        // A missing page is an Error naming the expected path, raised before any shell call.
        form->HelpClick();
        ADD_FAILURE() << "no error for missing help pages";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Справка не найдена: " + Prog("Help/index.html"));
    }
    EXPECT_EQ(platform.CountOf("ShellOpenFile"), 0);
    EXPECT_EQ(platform.CountOf("ShowHelpWindow"), 0);

    std::filesystem::create_directories(Prog("Help"));
    WriteText(Prog("Help/index.html"), "<html><body>Справка</body></html>");
    // The call log is cleared so the sequence below is exact.
    platform.ClearCalls();
    EXPECT_TRUE(form->HandleShortcut("F1"));
    // The shell is tried first; with no viewer, the help window shows the page.
    EXPECT_EQ(platform.CallNames(), (std::vector<std::string>{"ShellOpenFile", "ShowHelpWindow"}));
    EXPECT_EQ(platform.TextsOf("ShowHelpWindow"), std::vector<std::string>{Prog("Help/index.html")});
}

TEST_F(Shell, ZoomItemsReportTheNewScaleToTheWindow) {
    Start();
    // A 1600-wide picture is fitted below 100% on opening.
    Open(MakePicture("big.bmp", Picture(1600, 100)));
    int changes = 0;
    form->Shell.OnShellChanged = [&] { ++changes; };
    ASSERT_LT(form->Doc.ImgView.Scale(), 1.0f); // fitted on opening
    form->Doc.Modified = kMarkClean;
    // Ctrl+A sets 100%, and the zoom box shows "100%".
    EXPECT_TRUE(form->HandleShortcut("Ctrl+A"));
    EXPECT_FLOAT_EQ(form->Doc.ImgView.Scale(), 1.0f);
    EXPECT_EQ(form->Zoom.Text, "100%");
    EXPECT_TRUE(form->HandleShortcut("Ctrl+F"));
    EXPECT_LT(form->Doc.ImgView.Scale(), 1.0f);
    // Each zoom reports one shell change, and neither counts as an edit.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(form->Doc.IsModified());
}

TEST_F(Shell, DroppedFileAsksToSaveFirst) {
    Start();
    Open(MakePicture("a.bmp", Picture(6, 4)));
    const std::string other = MakePicture("b.png", Picture(3, 3, 5));
    form->Doc.Modified = kMarkModified;
    // Cancel on the save question refuses the drop and keeps the current picture.
    platform.MessageAnswers.push_back(TMsgAnswer::Cancel);
    EXPECT_FALSE(form->Files.OpenDroppedFile(other));
    EXPECT_EQ(form->Doc.Base().Width(), 6);
    // No opens the dropped file without saving.
    platform.MessageAnswers.push_back(TMsgAnswer::No);
    // A step recorded before the drop; opening must clear the history, so undo ends up disabled.
    RecordEffectStep(form->Doc);
    EXPECT_TRUE(form->Files.OpenDroppedFile(other));
    EXPECT_TRUE(SamePixels(form->Doc.Base(), Picture(3, 3, 5)));
    EXPECT_EQ(form->Files.CurrentFileName(), other);
    EXPECT_FALSE(UndoEnabled(form->Doc));
    EXPECT_FALSE(form->Doc.IsModified());
    EXPECT_TRUE(form->Shell.SidePanelVisible);
    EXPECT_EQ(form->Recent.Captions.front(), other);
}
