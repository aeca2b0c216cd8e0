// The "Print" window on the offscreen platform: its controls drive the model, and OK writes the
// page into the PDF file chosen as the print target.
#include "print/print_form.h"
#include "tests/support/pdf_probe.h"
#include "tests/ui/menu_dialogs_fixture.h"
#include "tests/ui/ui_test_util.h"
#include "ui/print_dialog.h"
#include "ui/qt_platform.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <unistd.h>

#include <filesystem>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// Builds a form on a QtPlatform whose program folder is a per-process temporary directory and
// whose print target is a PDF file. It then runs the print menu command with a modal hook that
// drives the dialog and checks the printed page.
TEST(PrintDialog, ControlsDriveTheModelAndOkWritesThePdf) {
    test::EnsureApp();
    const fs::path dir = fs::temp_directory_path() / ("kv_print_ui_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ui::QtPlatform platform;
    // The folder string is given with a trailing slash.
    platform.SetProgramFolder(dir.string() + "/");
    const std::string pdf = (dir / "page.pdf").string();
    platform.SetPdfTarget(pdf);
    TMainForm form(platform);
    form.FormCreate();
    TPrintCommands commands(form);
    ui::RegisterPrintDialogs(platform);
    form.Doc.SetBasePixels(test::Photo(300, 200));
    // The print source is a 300 × 200 photo, also copied as the clean photo.
    form.Doc.CleanPhoto.Assign(form.Doc.Base());

    bool seen = false;
    // The hook runs once the modal dialog is up. An ASSERT inside it only leaves the lambda, so
    // seen confirms afterwards that the hook ran at all.
    test::WhenModal([&](QDialog* d) {
        seen = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Print"));
        QStringList groups;
        for (auto* g : d->findChildren<QGroupBox*>())
            groups << g->title();
        // Group box titles keep their own leading and trailing blanks and must match exactly, in
        // the order findChildren returns them.
        EXPECT_EQ(groups,
                  (QStringList{"Margins (Cm) ", " Position ", " Size ", " Gamma correction ", " Preview "}));
        auto* combo = d->findChild<QComboBox*>("ComboBox1");
        auto* width = d->findChild<QLineEdit*>("Edit5");
        ASSERT_TRUE(combo && width);
        EXPECT_EQ(combo->currentText(), QStringLiteral("Fit to page"));
        // The width edit is disabled while the fit-to-page mode is selected.
        EXPECT_FALSE(width->isEnabled());
        combo->setCurrentIndex(3); // "Specified size": 6 x 4 cm
        EXPECT_TRUE(width->isEnabled());
        // One step of the up arrow adds 0.01 to the width, turning 6 into 6.01.
        d->findChild<QAbstractButton*>("UpDown5Up")->click();
        EXPECT_EQ(width->text(), QStringLiteral("6.01"));
        d->findChild<QAbstractButton*>("SpeedButton1")->click(); // top left
        d->findChild<QPushButton*>("Button1")->click();          // OK
    });
    form.FindItem("Файл", "Печать")->Handler(form);
    ASSERT_TRUE(seen);

    // The ink box is measured at 72 units per inch, so 1 cm = 72 / 2.54 ≈ 28.35 units. The image
    // starts about 1 cm from the left and top edges and measures 6.01 × 4 cm, each within one
    // unit.
    ASSERT_EQ(kv::testing::ReadPdfInfo(pdf).Pages, 1);
    const TRect box = kv::testing::PdfInkBox(pdf, 1, 72);
    const double cm = 72 / 2.54;
    EXPECT_NEAR(box.Left, cm, 1);
    EXPECT_NEAR(box.Top, cm, 1);
    EXPECT_NEAR(box.Width(), 6.01 * cm, 1);
    EXPECT_NEAR(box.Height(), 4 * cm, 1);
    fs::remove_all(dir);
}

} // namespace
