// Saving through the editor's windows: every dialog model of the logic has a registered window, the
// JPEG and GIF windows bind to their models, and "Сохранить как..." with the JPEG and the GIF filter
// writes files that open again.
#include "core/bitmap32.h"
#include "core/color32.h"
#include "document/saving.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/ui_test_util.h"
#include "ui/main_window.h"
#include "ui/qt_platform.h"
#include "ui/save_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kv;

namespace {

using kv::test::WhenShown;
using kv::test::WhileShown;

struct DialogModelEntry {
    std::string Name; // "?" when the scan could not read the returned name
    std::string File;
};

// The list the build made from the logic's sources: one "<name> <file>" line per DialogName().
std::vector<DialogModelEntry> ScannedDialogModels() {
    std::vector<DialogModelEntry> out;
    std::ifstream in(KV_DIALOG_MODELS_FILE);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        DialogModelEntry e;
        if (fields >> e.Name >> e.File) out.push_back(e);
    }
    return out;
}

// Closes every message box that shows while it lives and keeps their texts: an error during a save
// fails the test instead of waiting for a click.
class MessageBoxCatcher {
  public:
    MessageBoxCatcher() {
        QObject::connect(&fPoll, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    Texts.push_back(box->text().toStdString());
                    box->reject();
                }
        });
        fPoll.start(20);
    }
    std::vector<std::string> Texts;

  private:
    QTimer fPoll;
};

class SaveDialogsTest : public kv::test::MainWindowFixture {
  protected:
    SaveDialogsTest() : MainWindowFixture("kv_save_ui_") {}
};

// Four flat quadrants: JPEG keeps their middles close, GIF keeps every pixel.
TBitmap32 Quadrants(int w, int h) {
    TBitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y,
                       y < h / 2 ? (x < w / 2 ? Color32(200, 30, 30) : Color32(30, 160, 60))
                                 : (x < w / 2 ? Color32(40, 60, 200) : Color32(230, 230, 230)));
    return b;
}

bool Near(TColor32 a, TColor32 b, int tolerance) {
    return std::abs(RedComponent(a) - RedComponent(b)) <= tolerance &&
           std::abs(GreenComponent(a) - GreenComponent(b)) <= tolerance &&
           std::abs(BlueComponent(a) - BlueComponent(b)) <= tolerance;
}

} // namespace

TEST_F(SaveDialogsTest, EveryDialogModelOfTheLogicHasARegisteredWindow) {
    const std::vector<DialogModelEntry> models = ScannedDialogModels();
    std::set<std::string> names;
    for (const DialogModelEntry& e : models) {
        EXPECT_NE(e.Name, "?") << e.File << ": DialogName() does not return a plain name the scan can read";
        names.insert(e.Name);
    }
    // The scan must have read the sources: a few models from different folders are known to exist.
    for (const char* known : {"TCompress", "TGifType", "TAboutBox", "TGamma", "TSprayWin", "TPresety"})
        EXPECT_TRUE(names.count(known)) << known << " is missing from " << KV_DIALOG_MODELS_FILE;

    // The fixture's window registered the windows the way the editor does at start-up.
    std::string missing;
    for (const DialogModelEntry& e : models)
        if (e.Name != "?" && !platform->HasDialog(e.Name)) missing += " " + e.Name + " (" + e.File + ")";
    EXPECT_TRUE(missing.empty()) << "dialog models without a window:" << missing;
}

TEST(SaveDialogWindows, CompressGaugeAndSpinBoxStayEqual) {
    kv::test::EnsureApp();
    TCompress model;
    model.UpDown1Change(42); // a value kept from an earlier use
    ui::CompressWindow w(model);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Настройка компрессии JPEG"));
    EXPECT_EQ(w.Gauge()->value(), 42);
    EXPECT_EQ(w.UpDown()->value(), 42);

    w.Gauge()->setValue(35);
    EXPECT_EQ(w.UpDown()->value(), 35);
    EXPECT_EQ(model.Quality(), 35);
    w.UpDown()->setValue(80);
    EXPECT_EQ(w.Gauge()->value(), 80);
    EXPECT_EQ(model.TrackBar1, 80);

    // Typed into the edit box: "9" then "95" reach the gauge as they are typed.
    auto* edit = w.UpDown()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    for (const char* key : {"9", "5"}) {
        QKeyEvent press(QEvent::KeyPress, key[0] == '9' ? Qt::Key_9 : Qt::Key_5, Qt::NoModifier,
                        QString::fromLatin1(key));
        QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(w.Gauge()->value(), 95);
    EXPECT_EQ(model.Quality(), 95);
}

TEST(SaveDialogWindows, GifTypeRadiosFollowAndSetTheChoice) {
    kv::test::EnsureApp();
    TGifType model;
    model.Choice = TGifType::Sixteen;
    model.InfoText = GifInfoText(3);
    ui::GifTypeWindow w(model);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Настройка GIF"));
    EXPECT_EQ(w.InfoPanel()->text(), QString::fromUtf8("Данное изображение содержит 3 цветов."));
    ASSERT_NE(w.Choices()->checkedButton(), nullptr);
    EXPECT_EQ(w.Choices()->checkedButton()->text(), "16");
    const struct {
        const char* caption;
        TGifType::TChoice choice;
    } cases[] = {{"2", TGifType::Two}, {"256", TGifType::Palette256}, {"Auto", TGifType::Auto}};
    for (const auto& c : cases) {
        for (QAbstractButton* b : w.Choices()->buttons())
            if (b->text() == c.caption) b->click();
        EXPECT_EQ(model.Choice, c.choice) << c.caption;
    }
}

// The real menu item, the real file dialog with the JPEG and then the GIF filter, the two windows
// answered with their own buttons; both files then open through the editor's open path.
TEST_F(SaveDialogsTest, SaveAsJpegAndGifThroughTheMenuWritesFilesThatOpenAgain) {
    const TBitmap32 pic = Quadrants(64, 48);
    ASSERT_TRUE(window->OpenFile(Write(pic, "source.bmp")));
    const ui::QtFileFilters filters = ui::TranslateFileFilter(kSaveFilter);
    MessageBoxCatcher boxes;

    // Answers the save dialog with <dir>/photo and the filter at filterIndex.
    auto answerSaveDialog = [&](int filterIndex) {
        WhileShown<QFileDialog>([&, filterIndex](QFileDialog* dlg, int) {
            dlg->setDirectory(QString::fromStdString(dir.string()));
            dlg->selectNameFilter(ui::QtFilterForIndex(filters, filterIndex));
            if (auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit")) edit->setText("photo");
            static_cast<QDialog*>(dlg)->accept();
        });
    };

    answerSaveDialog(2);
    bool compressShown = false;
    WhenShown<ui::CompressWindow>([&](ui::CompressWindow* w) {
        compressShown = true;
        w->UpDown()->setValue(95);
        auto* save = w->findChild<QPushButton*>("SaveButton");
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->text(), QString::fromUtf8("Сохранить"));
        save->click();
    });
    window->ActionFor("Файл", "Сохранить как...")->trigger();
    EXPECT_TRUE(compressShown);
    EXPECT_EQ(window->Form().Files.Compress.Quality(), 95);

    answerSaveDialog(3);
    std::string gifInfo;
    WhenShown<ui::GifTypeWindow>([&](ui::GifTypeWindow* w) {
        gifInfo = w->InfoPanel()->text().toStdString();
        auto* save = w->findChild<QPushButton*>("SaveButton");
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->text(), QString::fromUtf8("Сохранять"));
        save->click();
    });
    window->ActionFor("Файл", "Сохранить как...")->trigger();
    EXPECT_EQ(gifInfo, "Данное изображение содержит 4 цветов.");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();

    const fs::path jpg = dir / "photo.jpg";
    const fs::path gif = dir / "photo.gif";
    ASSERT_TRUE(fs::exists(jpg));
    ASSERT_TRUE(fs::exists(gif));
    EXPECT_EQ(window->FileNameText().toStdString(), gif.string());

    const int probes[][2] = {{16, 12}, {48, 12}, {16, 36}, {48, 36}};
    ASSERT_TRUE(window->OpenFile(jpg.string()));
    const TBitmap32& fromJpeg = window->Document().Base();
    ASSERT_EQ(fromJpeg.Width(), 64);
    ASSERT_EQ(fromJpeg.Height(), 48);
    for (const auto& p : probes)
        EXPECT_TRUE(Near(fromJpeg.Pixel(p[0], p[1]), pic.Pixel(p[0], p[1]), 8))
            << p[0] << "," << p[1] << ": " << std::hex << fromJpeg.Pixel(p[0], p[1]);

    ASSERT_TRUE(window->OpenFile(gif.string()));
    const TBitmap32& fromGif = window->Document().Base();
    ASSERT_EQ(fromGif.Width(), 64);
    ASSERT_EQ(fromGif.Height(), 48);
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            differing += (fromGif.Pixel(x, y) & 0xFFFFFFu) != (pic.Pixel(x, y) & 0xFFFFFFu);
    EXPECT_EQ(differing, 0); // four colours fit any palette exactly
    EXPECT_TRUE(boxes.Texts.empty());
}
