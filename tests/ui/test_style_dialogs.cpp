// The style catalog and a style window on the Qt platform: the menu item opens the catalog, its OK
// dispatches to the simple-border window once the catalog has closed, and that window's close box
// cancels like "Cancel".
#include "frames/frame_commands.h"
#include "styles/borders.h"
#include "styles/style_commands.h"
#include "styles/vector.h"
#include "tests/support/pixel_compare.h"
#include "tests/ui/menu_dialogs_fixture.h"
#include "tests/ui/ui_test_util.h"
#include "ui/qt_platform.h"
#include "ui/style_dialogs.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace kv::test {
namespace {

TEST(StyleWindows, CatalogOkOpensSimpleBordersAndItsCloseBoxCancels) {
    EnsureApp();
    const auto dir = PerTestDir("kv_styles_ui_");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ui::QtPlatform platform;
    platform.SetProgramFolder(dir.string() + "/");
    TMainForm form(platform);
    form.FormCreate();
    TFrameCommands frames(form);
    TStyleCommands styles(form, frames);
    ui::RegisterStyleDialogs(platform);
    const TBitmap32 photo = Photo(120, 80);
    form.Doc.SetBasePixels(photo);
    form.Doc.CleanPhoto.Assign(photo);

    bool catalogShown = false, bordersShown = false;
    int wd = 0;
    WhenModal([&](QDialog* d) {
        catalogShown = d->objectName() == "TMasterFrame" && d->windowTitle() == "Стили рамок";
        WhenModal([&](QDialog* s) {
            bordersShown = s->objectName() == "TSbor";
            if (auto* spin = s->findChild<QSpinBox*>("Wd")) wd = spin->value();
            if (auto* preview = s->findChild<QPushButton*>("Button3")) preview->click();
            EXPECT_EQ(form.Doc.Base().Width(), 120 + 2 * 10);
            s->close(); // the close box
        });
        d->findChild<QPushButton*>("Button4")->click();
    });
    form.MenuOpened("Рамки");
    form.FindItem("Рамки", "Стили рамок...")->Handler(form);
    // The dispatch runs from the event loop once the catalog has closed.
    QElapsedTimer clock;
    clock.start();
    while (!bordersShown && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (QApplication::activeModalWidget() && clock.elapsed() < 8000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(catalogShown);
    EXPECT_TRUE(bordersShown);
    EXPECT_EQ(wd, 10); // round(120 / 12)
    EXPECT_TRUE(SamePixels(form.Doc.Base(), photo));
    EXPECT_FALSE(styles.Master.MasTime.Enabled);
    platform.ReleaseDialogWindows();
    std::filesystem::remove_all(dir);
}

// Vector frames with an empty category folder: OK says "Пожалуйста,выберите рамку." and the window
// stays open; Cancel then leaves the picture as it was.
TEST(StyleWindows, VectorOkWithNoDrawingSaysSoAndTheWindowStaysOpen) {
    EnsureApp();
    const auto dir = PerTestDir("kv_styles_ui_");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Vector" / "Simple");
    ui::QtPlatform platform;
    platform.SetProgramFolder(dir.string() + "/");
    TMainForm form(platform);
    form.FormCreate();
    TFrameCommands frames(form);
    TStyleCommands styles(form, frames);
    ui::RegisterStyleDialogs(platform);
    const TBitmap32 photo = Photo(120, 80);
    form.Doc.SetBasePixels(photo);
    form.Doc.CleanPhoto.Assign(photo);

    QString message;
    bool openAfterOk = false, shown = false;
    WhenModal([&](QDialog* s) {
        shown = s->objectName() == "TVectora";
        WhenModal([&](QDialog* box) {
            if (auto* m = qobject_cast<QMessageBox*>(box)) message = m->text();
            box->accept();
        });
        s->findChild<QPushButton*>("Button1")->click();
        openAfterOk = s->isVisible();
        s->findChild<QPushButton*>("Button2")->click();
    });
    EXPECT_FALSE(styles.RunStyle(4));
    EXPECT_TRUE(shown);
    EXPECT_EQ(message.toStdString(), kChooseDrawingText);
    EXPECT_TRUE(openAfterOk);
    EXPECT_TRUE(SamePixels(form.Doc.Base(), photo));
    EXPECT_EQ(form.Doc.Layers().Count(), 0);
    platform.ReleaseDialogWindows();
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kv::test
