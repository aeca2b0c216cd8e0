// The frame panel's Qt sections and the frame tool windows on the offscreen platform: controls
// forward their events to the panel model and follow its values and enabling rules.
#include "frames/color_picker.h"
#include "frames/frame_commands.h"
#include "frames/panel.h"
#include "frames/preset_catalog.h"
#include "tests/document/form_fixture.h"
#include "tests/ui/ui_test_util.h"
#include "ui/frame_panel_widget.h"
#include "ui/qt_platform.h"
#include "ui/thumbview_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

#include <memory>

using namespace kv;
using namespace kv::ui;

namespace {

using kv::test::EnsureApp;

// Fixture that starts a form, builds the frame commands on it and creates all three panel sections
// under one host widget, so each test can look up controls by object name within a given section.
struct FramePanelUi : kv::testing::FormFixture {
    std::unique_ptr<TFrameCommands> cmd;
    std::unique_ptr<QWidget> host;
    // Non-owning pointers: the host owns these widgets through Qt parenting, so they are invalid
    // once host is reset.
    QWidget* sections[3] = {};
    FramePanelUi() {
        EnsureApp();
        Start();
        // The commands are built from *form, which is why Start runs first.
        cmd = std::make_unique<TFrameCommands>(*form);
        host = std::make_unique<QWidget>();
        // Section 0 holds the thickness and shadow controls, section 1 the fill and texture
        // controls, and section 2 the mat controls, as the tests below use them.
        for (int i = 0; i < 3; ++i)
            sections[i] = CreateFramePanelSection(i, *cmd, host.get());
    }
    // The host, and with it every section widget, goes before cmd, so no control outlives the
    // command model it forwards its events to.
    ~FramePanelUi() override {
        host.reset();
        cmd.reset();
    }
    // Looks up a control by object name in one section. A missing control records a non-fatal
    // failure that names it but still returns nullptr, so callers ASSERT before they use the
    // result.
    template <class W> W* Find(int section, const char* name) {
        W* w = sections[section]->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The panel model sits behind the commands; tests read its S fields to see what a control
    // event changed.
    TFramePanel& Panel() { return cmd->Panel(); }
};

TEST_F(FramePanelUi, ControlsCarryTheTableCaptionsRangesAndStartValues) {
    auto* thicka = Find<QSlider>(0, "Thicka");
    auto* edit = Find<QSpinBox>(0, "ThickaEdit");
    // ASSERT is needed here because Find only adds a non-fatal failure and the pointers are used
    // next.
    ASSERT_TRUE(thicka && edit);
    EXPECT_EQ(thicka->minimum(), 1);
    EXPECT_EQ(thicka->maximum(), 35);
    EXPECT_EQ(thicka->value(), 10);
    auto* shadow = Find<QCheckBox>(0, "InShad");
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->text(), QStringLiteral("Внутренняя тень"));
    EXPECT_TRUE(shadow->isChecked());
    auto* tone = Find<QSlider>(2, "MatteTone");
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->minimum(), -50);
    EXPECT_EQ(tone->maximum(), 50);
    auto* rtx = Find<QComboBox>(1, "RTX");
    ASSERT_TRUE(rtx);
    EXPECT_EQ(rtx->count(), 5);
    EXPECT_EQ(rtx->currentIndex(), 2);
    // The texture list starts disabled; the next test shows it enabled once the Textura fill is
    // chosen.
    EXPECT_FALSE(rtx->isEnabled());

    // A control's event reaches the model; the model's change reaches the twin control.
    edit->setValue(17);
    // Setting the spin box writes the model, and the model pushes the value to the slider twin. In
    // the other direction, SetValue by field name on the model updates the spin box.
    EXPECT_EQ(Panel().S.Thicka, 17);
    EXPECT_EQ(thicka->value(), 17);
    Panel().SetValue("Thicka", 3);
    EXPECT_EQ(edit->value(), 3);
}

TEST_F(FramePanelUi, InnerFrameDisablesTextureAndMat) {
    auto* textura = Find<QRadioButton>(1, "Textura");
    auto* inner = Find<QRadioButton>(1, "InFrama");
    auto* cola = Find<QRadioButton>(1, "Cola");
    auto* matte = Find<QCheckBox>(2, "Matte");
    auto* tabs = sections[1]->findChild<QWidget*>(QStringLiteral("FrameTextureTabs"));
    ASSERT_TRUE(textura && inner && cola && matte && tabs);
    // The host is shown so that isVisible reports the tabs' own state; isVisible is false for
    // every child of a hidden window.
    host->show();
    // Choosing the Textura fill shows the texture tabs and enables the texture list.
    textura->click();
    EXPECT_EQ(Panel().S.Fill, TFrameFill::Textura);
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_TRUE(Find<QComboBox>(1, "RTX")->isEnabled());
    // Choosing the inner frame switches the fill to Cola, disables the Textura choice and the
    // Matte box, and hides the texture tabs.
    inner->click();
    EXPECT_TRUE(Panel().S.InFrama);
    EXPECT_TRUE(cola->isChecked());
    EXPECT_FALSE(textura->isEnabled());
    EXPECT_FALSE(matte->isEnabled());
    EXPECT_FALSE(tabs->isVisible());
}

TEST_F(FramePanelUi, WindowActivationRefreshesTheSections) {
    host->show();
    auto* tabs = sections[1]->findChild<QWidget*>(QStringLiteral("FrameTextureTabs"));
    ASSERT_NE(tabs, nullptr);
    // Direct writes to S send no notification, so the tabs are still hidden until the window is
    // activated.
    Panel().S.Fill = TFrameFill::Textura; // set behind the panel's back, as a restored value would be
    Panel().S.RTX = 4;
    EXPECT_FALSE(tabs->isVisible());
    // A WindowActivate sent to the host makes the sections reread the model. The tabs then appear
    // and the list follows RTX = 4, with the model value left unchanged.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(host.get(), &activate);
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_EQ(Panel().S.RTX, 4); // activation keeps the list choice
    EXPECT_EQ(Find<QComboBox>(1, "RTX")->currentIndex(), 4);
}

TEST_F(FramePanelUi, MatColourResetsAndDisablesTheTone) {
    auto* tone = Find<QSlider>(2, "MatteTone");
    auto* colour = Find<QRadioButton>(2, "MatColor");
    auto* swatch = Find<QToolButton>(2, "SpeedButton15");
    ASSERT_TRUE(tone && colour && swatch);
    // The colour swatch stays disabled until the mat colour mode is chosen.
    EXPECT_FALSE(swatch->isEnabled());
    tone->setValue(20);
    EXPECT_EQ(Panel().S.MatteTone, 20);
    // Choosing MatColor sets the tone to 0 in both the model and the slider, disables the tone
    // slider and enables the swatch.
    colour->click();
    EXPECT_EQ(Panel().S.MatteTone, 0);
    EXPECT_EQ(tone->value(), 0);
    EXPECT_FALSE(tone->isEnabled());
    EXPECT_TRUE(swatch->isEnabled());

    // The fixture platform answers colour dialogs from this queue; the swatch click takes this
    // answer and stores it as MatSC.
    platform.ColorAnswers.push_back(WinRGB(10, 20, 30));
    swatch->click();
    EXPECT_EQ(Panel().S.MatSC, WinRGB(10, 20, 30));
}

TEST_F(FramePanelUi, EyedropperOpensThePicker) {
    auto* dropper = Find<QToolButton>(1, "SpeedButton29");
    ASSERT_TRUE(dropper);
    // The eyedropper shows the STC picker with the frame colour caption and switches the platform
    // cursor to a cross.
    dropper->click();
    EXPECT_TRUE(cmd->STC().Showing());
    EXPECT_EQ(cmd->STC().Caption, "Цвет рамки");
    EXPECT_EQ(platform.Cursor, TCursorShape::Cross);
    // Closes the picker so the test does not end with it still showing.
    cmd->STC().CloseClick();
}

// Uses the real QtPlatform with the frame dialogs registered, so the picker and catalog models
// show as actual top-level QDialogs found by their object names.
TEST(FrameDialogsUi, PickerAndCatalogWindowsFollowTheirModels) {
    EnsureApp();
    QtPlatform qt;
    TMainForm form(qt);
    TFrameCommands cmd(form);
    RegisterFrameDialogs(qt, cmd);
    // Main form geometry from which the catalog's position is derived below.
    form.Left = 10;
    form.Top = 20;
    form.Width = 900;

    // The caption passed to EyedropperClick becomes the picker window's title.
    cmd.EyedropperClick("Цвет фона");
    QDialog* picker = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("TSTC")) picker = qobject_cast<QDialog*>(w);
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Цвет фона"));
    auto* close = picker->findChild<QPushButton*>(QStringLiteral("CloseButton"));
    ASSERT_NE(close, nullptr);
    // The window's close button both hides the dialog and makes the model report that it is no
    // longer showing.
    close->click();
    EXPECT_FALSE(picker->isVisible());
    EXPECT_FALSE(cmd.STC().Showing());

    cmd.LoadPresetClick();
    QDialog* catalog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("TPresety")) catalog = qobject_cast<QDialog*>(w);
    ASSERT_NE(catalog, nullptr);
    EXPECT_TRUE(catalog->isVisible());
    EXPECT_EQ(catalog->windowTitle(), QStringLiteral("Каталог рамок"));
    EXPECT_EQ(catalog->height(), 425);
    // Placed 80 pixels below the main window's top, its left edge 332 pixels left of the main
    // window's right edge; the thumbnails on white with the red selection outline.
    EXPECT_EQ(catalog->pos(), QPoint(10 + 900 - 332, 20 + 80));
    auto* thumbs = catalog->findChild<ThumbviewWidget*>(QStringLiteral("Thumbview"));
    ASSERT_NE(thumbs, nullptr);
    EXPECT_EQ(thumbs->Look(), ThumbLook::WhiteSheet);
    catalog->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    EXPECT_FALSE(catalog->isVisible());
    EXPECT_FALSE(cmd.Presety().Showing());
    qt.ReleaseDialogWindows(); // the windows refer to cmd's models, which go before the platform
}

} // namespace
