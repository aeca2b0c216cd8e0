// QtPlatform on the offscreen platform: filter translation and matching, colour values, text without
// smoothing, the small raster services, timers, message boxes and the not-yet-available services.
#include "core/codecs/codecs.h"
#include "core/error.h"
#include "tests/ui/ui_test_util.h"
#include "ui/qt_platform.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QColorDialog>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrinterInfo>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

using namespace kv;
using namespace kv::ui;
namespace fs = std::filesystem;

namespace {

using kv::test::EnsureApp;
using kv::test::WhileShown;

// Each test gets its own QtPlatform; SetUp makes sure the application object exists.
class QtPlatformTest : public ::testing::Test {
  protected:
    void SetUp() override { EnsureApp(); }
    QtPlatform platform;
};

// Returns the message box button whose caption equals text, or nullptr when no button matches.
QAbstractButton* ButtonWithText(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return b;
    return nullptr;
}

} // namespace

// Cases pass a bar-separated caption|masks filter to TranslateFileFilter. Masks separated by ';'
// become space-separated in brackets after the caption, and blanks and a trailing bar are dropped.
// An empty mask list becomes (*), and an empty filter gives the single entry "(*)".
TEST(QtFileFilters, Translation) {
    struct Case {
        const char* name;
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"pairs",
         "Все рисунки|*.bmp;*.jpg;*.png|Рисунки BMP|*.bmp",
         {"Все рисунки (*.bmp *.jpg *.png)", "Рисунки BMP (*.bmp)"}},
        {"caption that shows its masks",
         "Рисунок JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|Все файлы|*.*",
         {"Рисунок JPEG (*.jpg *.jpeg)", "Все файлы (*.*)"}},
        {"caption with other brackets", "Проект (Korvalis)|*.qrv", {"Проект (Korvalis) (*.qrv)"}},
        {"blanks around masks and a trailing bar", "A| *.a ; *.b |", {"A (*.a *.b)"}},
        {"empty mask list means everything", "Всё|", {"Всё (*)"}},
        {"no filter at all", "", {"(*)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateFileFilter(c.filter).Filters, c.expected) << c.name;
}

// Filter indices are 1-based. Index 0 and any index past the end give the first filter, and
// FilterIndexOf maps a filter it does not know to 1.
TEST(QtFileFilters, IndexBothWays) {
    const QtFileFilters f = TranslateFileFilter("A|*.a|B|*.b|C|*.c");
    EXPECT_EQ(QtFilterForIndex(f, 1), "A (*.a)");
    EXPECT_EQ(QtFilterForIndex(f, 3), "C (*.c)");
    EXPECT_EQ(QtFilterForIndex(f, 0), "A (*.a)"); // out of range: the first filter
    EXPECT_EQ(QtFilterForIndex(f, 4), "A (*.a)");
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(FilterIndexOf(f, QtFilterForIndex(f, i)), i);
    EXPECT_EQ(FilterIndexOf(f, "other (*.x)"), 1);
}

// Matching ignores letter case and any leading path. "*.jpg" does not match a .jpeg name, a bare
// "bmp" without the dot fails, and "*.*" matches even a name without a dot.
TEST(QtFileFilters, MasksMatchCaseInsensitively) {
    const QStringList pictures{"*.bmp", "*.jpg"};
    EXPECT_TRUE(MatchesMasks("/effects/Blur.BMP", pictures));
    EXPECT_TRUE(MatchesMasks("photo.Jpg", pictures));
    EXPECT_FALSE(MatchesMasks("photo.jpeg", pictures));
    EXPECT_FALSE(MatchesMasks("bmp", pictures));
    EXPECT_TRUE(MatchesMasks("anything", {"*.*"}));
}

// The file dialog lists files whose extensions differ in letter case from the masks.
TEST_F(QtPlatformTest, FileDialogListsFilesInAnyLetterCase) {
    // The per-process folder name keeps concurrent test runs apart.
    const fs::path dir = fs::temp_directory_path() / ("kv_qtfd_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* n : {"Blur.BMP", "a.bmp", "notes.txt"})
        std::ofstream(dir / n) << "x";
    QStringList listed;
    // The second argument counts the calls, so the checks on the dialog's starting state are made
    // only on the first call.
    WhileShown<QFileDialog>([&](QFileDialog* dlg, int) {
        auto* model = dlg->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const QModelIndex root = model->index(QString::fromStdString(dir.string()));
        QDeadlineTimer deadline(5000);
        // QFileSystemModel fills its rows asynchronously. The loop fetches and pumps events until
        // nothing more can be fetched and at least two rows exist, or five seconds pass; a final
        // 50 ms pump then lets late rows settle.
        while (model->canFetchMore(root) || model->rowCount(root) < 2) {
            model->fetchMore(root);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (deadline.hasExpired()) break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (int r = 0; r < model->rowCount(root); ++r) {
            const QModelIndex i = model->index(r, 0, root);
            // Files the name filter rejects are hidden (or, with disabling filters, disabled).
            if (model->flags(i) & Qt::ItemIsEnabled) listed << model->fileName(i);
        }
        // Rejecting the dialog makes OpenFileDialog return an empty optional, which is checked
        // below.
        dlg->reject();
    });
    TFileDialogOptions o;
    o.Filter = "Рисунки BMP|*.bmp";
    o.InitialDir = dir.string();
    EXPECT_FALSE(platform.OpenFileDialog(o).has_value());
    listed.sort();
    // notes.txt is left out, and Blur.BMP is listed although its extension differs in case from
    // *.bmp.
    EXPECT_EQ(listed, (QStringList{"Blur.BMP", "a.bmp"}));
    fs::remove_all(dir);
}

TEST_F(QtPlatformTest, SaveDialogGivesTheChosenFilterIndex) {
    const fs::path dir = fs::temp_directory_path() / ("kv_qtsd_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    WhileShown<QFileDialog>([&](QFileDialog* dlg, int attempt) {
        if (attempt == 0) {
            EXPECT_EQ(dlg->selectedNameFilter(), "PNG (*.png)"); // index 2 came in
        }
        dlg->selectNameFilter("JPEG (*.jpg)");
        // The name typed into the dialog's own edit box, as a user would, in the folder it shows.
        if (auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit")) edit->setText("out.jpg");
        // Accepting the dialog ends it with the typed name and the JPEG filter selected.
        static_cast<QDialog*>(dlg)->accept(); // QFileDialog's override is protected
    });
    TFileDialogOptions o;
    o.Filter = "BMP|*.bmp|PNG|*.png|JPEG|*.jpg";
    o.FilterIndex = 2;
    o.InitialDir = dir.string();
    const auto r = platform.SaveFileDialog(o);
    ASSERT_TRUE(r.has_value());
    // JPEG is the third pair in the filter string, so the 1-based index is 3. The typed name is
    // joined to the folder the dialog showed.
    EXPECT_EQ(r->FilterIndex, 3);
    EXPECT_EQ(r->FileName, (dir / "out.jpg").string());
    fs::remove_all(dir);
}

// TWinColor holds red in the low byte, then green, then blue. So 0x000000FF is pure red, and
// 0x00332211 is R 0x11, G 0x22, B 0x33. Each case is converted in both directions.
TEST_F(QtPlatformTest, WindowsColourValues) {
    struct Case {
        TWinColor win;
        QColor qt;
    } cases[] = {{0x000000FF, QColor(255, 0, 0)},
                 {0x00FF0000, QColor(0, 0, 255)},
                 {0x00332211, QColor(0x11, 0x22, 0x33)},
                 {0x00FFFFFF, QColor(255, 255, 255)},
                 {0, QColor(0, 0, 0)}};
    for (const Case& c : cases) {
        EXPECT_EQ(QColorFromWinColor(c.win), c.qt) << std::hex << c.win;
        EXPECT_EQ(WinColorFromQColor(c.qt), c.win) << std::hex << c.win;
    }
    // The system's button face colour comes from the palette.
    EXPECT_EQ(QColorFromWinColor(0x8000000F), QGuiApplication::palette().color(QPalette::Button));
}

// The dialog opens on the converted start colour, and the chosen R AA, G BB, B CC comes back as
// 0x00CCBBAA. Rejecting the dialog gives nullopt.
TEST_F(QtPlatformTest, ColourDialogTakesAndGivesWindowsValues) {
    WhileShown<QColorDialog>([](QColorDialog* dlg, int attempt) {
        if (attempt == 0) {
            EXPECT_EQ(dlg->currentColor(), QColor(0x11, 0x22, 0x33));
        }
        dlg->setCurrentColor(QColor(0xAA, 0xBB, 0xCC));
        dlg->accept();
    });
    EXPECT_EQ(platform.ColorDialog(0x00332211), std::optional<TWinColor>(0x00CCBBAA));
    WhileShown<QColorDialog>([](QColorDialog* dlg, int) { dlg->reject(); });
    EXPECT_EQ(platform.ColorDialog(0x00332211), std::nullopt);
}

// Draws text over both an opaque white and a transparent background. Every changed pixel must be
// exactly opaque red and lie inside the rectangle at (10, 5) whose size TextExtent reports.
TEST_F(QtPlatformTest, TextIsDrawnWithoutSmoothing) {
    TFontSpec font;
    font.Family = "DejaVu Sans";
    font.Size = 20;
    font.Color = 0x000000FF; // red
    // With the transparent background, any partly covered edge pixel would show up as a non-opaque
    // value.
    for (TColor32 background : {clWhite32, clTransparent32}) {
        TBitmap32 b(220, 60);
        b.Clear(background);
        platform.DrawText(b, 10, 5, "Ёлка Test", font);
        const TExtent e = platform.TextExtent("Ёлка Test", font);
        int painted = 0, outside = 0, other = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const TColor32 c = b.Pixel(x, y);
                if (c == background) continue;
                ++painted;
                if (c != 0xFFFF0000u) ++other; // only the opaque font colour, no blended edge
                if (x < 10 || y < 5 || x >= 10 + e.Width || y >= 5 + e.Height) ++outside;
            }
        EXPECT_GT(painted, 100);
        EXPECT_EQ(other, 0);
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(QtPlatformTest, TextExtentGrowsWithTextAndSize) {
    TFontSpec small, big;
    small.Size = 10;
    big.Size = 20;
    const TExtent a = platform.TextExtent("Рамка", small), b = platform.TextExtent("Рамка", big);
    const TExtent longer = platform.TextExtent("Рамка Рамка", small);
    EXPECT_GT(a.Width, 0);
    // Empty text has zero width, so callers can lay out an empty caption without a special case.
    EXPECT_GE(a.Height, 13); // 10 points at 96 pixels per inch is a 13-pixel em
    EXPECT_GT(b.Width, a.Width);
    EXPECT_GT(b.Height, a.Height);
    EXPECT_GT(longer.Width, a.Width);
    EXPECT_EQ(platform.TextExtent("", small).Width, 0);
}

// Each case gives the captions the box must show (compared sorted, so order is ignored), the
// caption to click, and the answer MessageBox must return. Rejecting gives Cancel when a cancel
// button exists and Ok for the single-button box.
TEST_F(QtPlatformTest, MessageBoxButtonSets) {
    struct Case {
        TMsgButtons buttons;
        QStringList texts;
        QString press; // empty: Esc
        TMsgAnswer answer;
    } cases[] = {
        {TMsgButtons::YesNoCancel, {"Да", "Нет", "Отмена"}, "Нет", TMsgAnswer::No},
        {TMsgButtons::YesNoCancel, {"Да", "Нет", "Отмена"}, "Да", TMsgAnswer::Yes},
        {TMsgButtons::YesNoCancel, {"Да", "Нет", "Отмена"}, "", TMsgAnswer::Cancel},
        {TMsgButtons::OkCancel, {"ОК", "Отмена"}, "ОК", TMsgAnswer::Ok},
        {TMsgButtons::OkCancel, {"ОК", "Отмена"}, "", TMsgAnswer::Cancel},
        {TMsgButtons::Ok, {"ОК"}, "", TMsgAnswer::Ok},
    };
    for (const Case& c : cases) {
        QStringList seen;
        QString text;
        WhileShown<QMessageBox>([&](QMessageBox* box, int attempt) {
            if (attempt == 0) {
                text = box->text();
                for (QAbstractButton* b : box->buttons())
                    seen << b->text();
            }
            if (c.press.isEmpty())
                box->reject(); // Esc and the close box
            else
                ButtonWithText(box, c.press)->click();
        });
        // The same question text is used for every case and must reach the box unchanged.
        EXPECT_EQ(platform.MessageBox("Изображение было изменено. Сохранить?", c.buttons), c.answer);
        EXPECT_EQ(text, "Изображение было изменено. Сохранить?");
        seen.sort();
        QStringList expected = c.texts;
        expected.sort();
        EXPECT_EQ(seen, expected);
    }
}

// The clipboard round trip drops alpha: 0x40102030 comes back as 0xFF102030 with its colour
// channels unchanged, and the size is kept.
TEST_F(QtPlatformTest, ClipboardRoundTripIsOpaque) {
    TBitmap32 b(3, 2);
    b.Clear(0x40102030u);
    b.SetPixel(2, 1, 0xFFFFEEDDu);
    platform.ClipboardPutBitmap(b);
    ASSERT_TRUE(platform.ClipboardHasBitmap());
    TBitmap32 got;
    ASSERT_TRUE(platform.ClipboardGetBitmap(got));
    ASSERT_EQ(got.Width(), 3);
    ASSERT_EQ(got.Height(), 2);
    EXPECT_EQ(got.Pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(got.Pixel(2, 1), 0xFFFFEEDDu);
}

// ShellOpenFile throws an Error whose text carries the full missing path. Both metafile calls
// throw Error for names that do not exist.
TEST_F(QtPlatformTest, MissingFilesAndUnavailableServicesSaySo) {
    const std::string page = (fs::temp_directory_path() / "kv_no_such_folder" / "index.html").string();
    try {
        platform.ShellOpenFile(page);
        ADD_FAILURE() << "no error for a missing file";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Файл не найден: " + page);
    }
    EXPECT_THROW(platform.MetafileSize("a.wmf"), Error);
    TBitmap32 b;
    EXPECT_THROW(platform.RenderMetafile("a.emf", 10, 10, b), Error);
}

// Metafiles: the natural size, a rendering over zeroed pixels that leaves the unpainted ones at
// 0, and the generic loader (thumbnails, picture folders) draws them once the platform exists.
TEST_F(QtPlatformTest, MetafilesAreDrawnAndTheLoaderKnowsThem) {
    const std::string wmf = std::string(KV_CORPUS_DIR) + "/wmf/libgdiplus/test.wmf";
    // The WMF corpus file reports a natural size of 770 × 649.
    EXPECT_EQ(platform.MetafileSize(wmf), (TExtent{770, 649}));
    const std::string emf = std::string(KV_BIN_DIR) + "/Vector/Simple/Simple-1.emf"; // unpainted surround
    const TExtent size = platform.MetafileSize(emf);
    TBitmap32 b(size.Width, size.Height);
    // The bitmap is cleared to 0 so that pixels the metafile leaves unpainted can be counted. At
    // least one must stay zero, and more than a tenth of the pixels must be painted.
    b.Clear(0);
    platform.RenderMetafile(emf, size.Width, size.Height, b);
    std::size_t zero = 0, painted = 0;
    for (std::size_t i = 0; i < b.PixelCount(); ++i)
        (b.Bits()[i] == 0 ? zero : painted) += 1;
    EXPECT_GT(zero, 0u);
    EXPECT_GT(painted, b.PixelCount() / 10);
    // LoadPicture reads the WMF at its natural size, and the top-left pixel comes back fully
    // opaque.
    const TBitmap32 loaded = codecs::LoadPicture(wmf);
    EXPECT_EQ(loaded.Width(), 770);
    EXPECT_EQ(loaded.Pixel(0, 0) >> 24, 255u);
}

// The set-up dialog is the system's; cancelling it changes nothing. Without a printer and without a
// PDF file there is nowhere to print, and a job says so instead of printing into nothing.
TEST_F(QtPlatformTest, PrintTargets) {
    bool shown = false;
    // Any modal dialog, here the system's printer set-up, is rejected as soon as it appears.
    kv::test::WhenModal([&](QDialog* d) {
        shown = true;
        d->reject();
    });
    // A cancelled set-up dialog returns false.
    EXPECT_FALSE(platform.PrinterSetupDialog());
    EXPECT_TRUE(shown);
    // The no-printer checks run only when the system lists no printers. In that case the target
    // kind is None, the area is 0 × 0 and BeginPrintJob throws.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        EXPECT_EQ(platform.PrintTarget().Kind, TPrintTargetKind::None);
        EXPECT_EQ(platform.PrintableArea(), (TExtent{0, 0}));
        EXPECT_THROW(platform.BeginPrintJob("x"), Error);
    }
    const std::string pdf =
        (fs::temp_directory_path() / ("kv_target_" + std::to_string(getpid()) + ".pdf")).string();
    platform.SetPdfTarget(pdf);
    EXPECT_EQ(platform.PrintTarget().Kind, TPrintTargetKind::PdfFile);
    // A PDF target prints at 600 dpi on a whole A4 page.
    EXPECT_EQ(platform.PrinterResolution(), (TPoint{600, 600}));
    const TExtent a4 = platform.PrintableArea(); // the whole page
    EXPECT_NEAR(a4.Width, 4961, 5);              // 8.27 x 11.69 inches at 600 dpi
    EXPECT_NEAR(a4.Height, 7016, 5);
    // Starting and then aborting a job leaves no PDF file behind.
    platform.BeginPrintJob("x");
    platform.AbortPrintJob();
    EXPECT_FALSE(fs::exists(pdf));
}

// Both folders end with '/'. The program folder contains ui_tests, and the working folder is the
// same directory as the process's current path.
TEST_F(QtPlatformTest, Folders) {
    const std::string prog = platform.ProgramFolder(), work = platform.WorkingFolder();
    ASSERT_FALSE(prog.empty());
    EXPECT_EQ(prog.back(), '/');
    EXPECT_TRUE(fs::exists(fs::path(prog) / "ui_tests"));
    EXPECT_EQ(work.back(), '/');
    EXPECT_TRUE(fs::equivalent(fs::path(work), fs::current_path()));
}

// ShowModal throws for a dialog name that has no registered builder. Once a builder is registered
// it receives the model and a parent and is called once per show.
TEST_F(QtPlatformTest, UnregisteredDialogIsAnError) {
    struct Model : TDialogModel {
        std::string DialogName() const override { return "TNoSuchDialog"; }
    } m;
    EXPECT_THROW(platform.ShowModal(m), Error);
    int built = 0;
    platform.RegisterDialog("TNoSuchDialog", [&](TDialogModel&, QWidget* parent) {
        ++built;
        auto* d = new QDialog(parent);
        // A zero-delay timer accepts the dialog once its event loop runs, and the accepted result
        // comes back as TModalResult::Ok.
        QTimer::singleShot(0, d, &QDialog::accept);
        return d;
    });
    EXPECT_EQ(platform.ShowModal(m), TModalResult::Ok);
    EXPECT_EQ(built, 1);
}

// FontDialog returns the family and size chosen in the dialog but carries the colour over from the
// start spec, since QFontDialog has no colour control.
TEST_F(QtPlatformTest, FontDialogKeepsTheColourAndGivesTheFont) {
    TFontSpec start;
    start.Family = "DejaVu Sans";
    start.Size = 14;
    start.Color = 0x00123456;
    WhileShown<QFontDialog>([](QFontDialog* dlg, int attempt) {
        if (attempt == 0) {
            // The dialog opens at the starting point size.
            EXPECT_EQ(dlg->currentFont().pointSize(), 14);
        }
        QFont f = dlg->currentFont();
        f.setPointSize(18);
        dlg->setCurrentFont(f);
        dlg->accept();
    });
    const auto got = platform.FontDialog(start);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->Size, 18);
    EXPECT_EQ(got->Family, "DejaVu Sans");
    EXPECT_EQ(got->Color, 0x00123456u);
    WhileShown<QFontDialog>([](QFontDialog* dlg, int) { dlg->reject(); });
    EXPECT_FALSE(platform.FontDialog(start).has_value());
}

// ShowToolWindow builds the window only on the first show. Later shows reuse it after
// HideToolWindow, so the builder runs exactly once; the window is non-modal and carries the
// Qt::Tool flag.
TEST_F(QtPlatformTest, ToolWindowIsBuiltOnceAndStaysOnTop) {
    struct Model : TDialogModel {
        std::string DialogName() const override { return "TPresety"; }
    } m;
    int built = 0;
    QDialog* window = nullptr;
    platform.RegisterDialog("TPresety", [&](TDialogModel&, QWidget* parent) {
        ++built;
        return window = new QDialog(parent);
    });
    platform.ShowToolWindow(m);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::Tool));
    platform.HideToolWindow(m);
    EXPECT_FALSE(window->isVisible());
    platform.ShowToolWindow(m);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(built, 1);
}

// SetViewCursor applies to the viewport of the registered view: Cross gives Qt::CrossCursor and
// Default gives Qt::ArrowCursor.
TEST_F(QtPlatformTest, ViewCursorShapes) {
    QAbstractScrollArea view;
    platform.SetViewWidget(&view);
    platform.SetViewCursor(TCursorShape::Cross);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
    platform.SetViewCursor(TCursorShape::Default);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::ArrowCursor);
}
