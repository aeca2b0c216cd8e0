// The artistic and oval frame windows on the Qt platform: their controls reach the models, the
// shadow window opens from "Настройка тени", OK keeps the frame and the close box cancels.
#include "core/codecs/codecs.h"
#include "frames/frame_commands.h"
#include "styles/oval_dialog.h"
#include "styles/style_commands.h"
#include "styles/super_dialog.h"
#include "tests/support/pixel_compare.h"
#include "tests/ui/menu_dialogs_fixture.h"
#include "tests/ui/ui_test_util.h"
#include "ui/qt_platform.h"
#include "ui/style_tile_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

namespace kv::test {
namespace {

// Each test starts from an empty per-test folder holding Super/a.bmp, a 16×16 tile saved as a
// 24-bit BMP. The form, the frame commands and the style commands are built on a platform pointed
// at that folder.
struct TileWindows : ::testing::Test {
    std::filesystem::path dir = PerTestDir("kv_tile_styles_ui_");
    ui::QtPlatform platform;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TFrameCommands> frames;
    std::unique_ptr<TStyleCommands> styles;
    TBitmap32 photo = Photo(160, 100);

    // The tile is written before the program folder is set and the form is created. The base
    // pixels and CleanPhoto both get the 160×100 photo, so a cancelled style can be checked
    // against it pixel for pixel.
    void SetUp() override {
        EnsureApp();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "Super");
        TBitmap32 tile(16, 16);
        tile.Clear(0xFF806040u);
        codecs::SaveBMP24(tile, (dir / "Super" / "a.bmp").string());
        platform.SetProgramFolder(dir.string() + "/");
        form = std::make_unique<TMainForm>(platform);
        form->FormCreate();
        frames = std::make_unique<TFrameCommands>(*form);
        styles = std::make_unique<TStyleCommands>(*form, *frames);
        ui::RegisterTileStyleDialogs(platform);
        form->Doc.SetBasePixels(photo);
        form->Doc.CleanPhoto.Assign(photo);
    }
    // Dialog windows are released first. Then the commands and the form go in the reverse order of
    // their creation, and the folder is removed last.
    void TearDown() override {
        platform.ReleaseDialogWindows();
        styles.reset();
        frames.reset();
        form.reset();
        std::filesystem::remove_all(dir);
    }
};

TEST_F(TileWindows, ArtisticWithShadowThenOk) {
    bool shadowShown = false;
    WhenModal([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), "TSuper");
        EXPECT_EQ(d->windowTitle(), "Художественные рамки");
        d->findChild<QSpinBox*>("Edit2")->setValue(20);
        // This handler is queued before Button1 is clicked, because that click shows the shadow
        // window modally and only returns once Button4 has closed it.
        WhenModal([&](QDialog* s) {
            shadowShown = s->objectName() == "TShadow";
            auto* spin = s->findChild<QSpinBox*>("Shada");
            EXPECT_FALSE(spin->isEnabled());
            s->findChild<QCheckBox*>("CheckBox2")->setChecked(true);
            EXPECT_TRUE(spin->isEnabled());
            s->findChild<QPushButton*>("Button4")->click(); // draws again with the shadow
        });
        d->findChild<QPushButton*>("Button1")->click();
        EXPECT_EQ(form->Doc.Base().Width(), 160 + 2 * 32 + 16); // shadow: round(224 * 0.07)
        d->findChild<QPushButton*>("Button4")->click();         // OK
    });
    EXPECT_TRUE(styles->RunStyle(5));
    EXPECT_TRUE(shadowShown);
    EXPECT_TRUE(form->Doc.BaseFramed());
    EXPECT_EQ(form->Doc.Base().Width(), 240);
}

// A preview adds one layer. Closing the window by its close box makes RunStyle return false,
// removes the layer and leaves the base pixels equal to the photo, yet the RFM choice made before
// closing stays in the dialog model.
TEST_F(TileWindows, OvalPreviewThenCloseBoxCancels) {
    WhenModal([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), "TOvalis");
        d->findChild<QComboBox*>("RFM")->setCurrentIndex(1);
        d->findChild<QPushButton*>("Button3")->click();
        EXPECT_EQ(form->Doc.Layers().Count(), 1);
        d->close();
    });
    EXPECT_FALSE(styles->RunStyle(6));
    EXPECT_EQ(styles->DialogOf<TOvalis>(6).RFM, okSmooth);
    EXPECT_EQ(form->Doc.Layers().Count(), 0);
    EXPECT_TRUE(SamePixels(form->Doc.Base(), photo));
}

} // namespace
} // namespace kv::test
