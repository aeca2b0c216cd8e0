// Long commands in the editor window: the progress bar above the view shows and moves while the
// work runs, the pointer is busy, and both are gone when it ends; an empty view says how to begin.
#include "core/bitmap32.h"
#include "core/progress.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/ui_test_util.h"
#include "ui/imageview_widget.h"
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <set>
#include <vector>

using namespace kv;

namespace {

class LongCommandTest : public kv::test::MainWindowFixture {
  protected:
    LongCommandTest() : MainWindowFixture("kv_long_", QSize(900, 700)) {}
};

// A photo-like picture: smooth gradients with some texture, so effects have work to do.
TBitmap32 MakePhoto(int w, int h) {
    TBitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(
                x, y,
                Color32(std::uint8_t(x * 255 / w), std::uint8_t(y * 255 / h), std::uint8_t((x ^ y) & 255)));
    return b;
}

struct Sample {
    bool visible;
    int value, maximum;
    bool busyCursor;
};

} // namespace

TEST_F(LongCommandTest, ProgressBarMovesWhileACommandRunsAndGoesAfterwards) {
    ASSERT_TRUE(window->OpenFile(Write(MakePhoto(3000, 2000), "big.bmp")));
    QProgressBar* bar = window->ProgressBar();
    ASSERT_FALSE(bar->isVisible());
    // Pump at every report, so the test needs no picture of 24 megapixels to see the bar move.
    progress::SetPumpTimes(0, 0);

    // Effects and a half turn (one pass over the picture). Undo is not among them: it exchanges
    // pictures that share their pixels, which takes no time.
    const std::pair<const char*, const char*> commands[] = {{"Эффекты", "Быстрое размытие"},
                                                            {"Эффекты", "Обратить цвета"},
                                                            {"Эффекты", "Мозаика"},
                                                            {"Изображение", "На 180°"}};
    for (auto [menu, caption] : commands) {
        SCOPED_TRACE(caption);
        std::vector<Sample> samples;
        // A timer is served while the work lets the window paint; a frozen window would never run it.
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            samples.push_back({bar->isVisibleTo(window.get()), bar->value(), bar->maximum(),
                               QApplication::overrideCursor() != nullptr});
        });
        probe.start();
        const QImage before = window->View()->viewport()->grab().toImage();
        QAction* a = window->ActionFor(menu, caption);
        ASSERT_NE(a, nullptr);
        a->trigger();
        probe.stop();

        std::vector<int> values;
        for (const Sample& s : samples)
            if (s.visible) values.push_back(s.value);
        ASSERT_GE(values.size(), 2u);
        EXPECT_LT(values.front(), values.back()); // it moved
        for (std::size_t i = 1; i < values.size(); ++i)
            EXPECT_LE(values[i - 1], values[i]); // and never back
        EXPECT_LE(values.back(), samples.back().maximum);
        EXPECT_TRUE(samples.back().busyCursor);
        // Afterwards: the bar gone, the preset buttons back, the pointer normal, the picture changed.
        EXPECT_FALSE(bar->isVisible());
        EXPECT_TRUE(window->SaveFrameButton()->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(window->Busy());
        QApplication::processEvents();
        EXPECT_NE(window->View()->viewport()->grab().toImage(), before);
    }
}

TEST_F(LongCommandTest, ShortCommandShowsNothing) {
    ASSERT_TRUE(window->OpenFile(Write(MakePhoto(3000, 2000), "big.bmp")));
    progress::SetPumpTimes(60'000, 0); // a minute of quiet time: every command here is short
    int shown = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] { shown += window->ProgressBar()->isVisible(); });
    probe.start();
    window->ActionFor("Эффекты", "Обратить цвета")->trigger();
    probe.stop();
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(window->Busy());
}

TEST_F(LongCommandTest, EmptyViewShowsHowToBegin) {
    // The hint is light text on the grey stage; a picture replaces it.
    auto lightPixels = [&] {
        const QImage img = window->View()->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qGray(img.pixel(x, y)) > 0xC0;
        return n;
    };
    EXPECT_GT(lightPixels(), 200);
    ASSERT_TRUE(window->OpenFile(Write(TBitmap32(40, 30), "black.bmp")));
    QApplication::processEvents();
    EXPECT_EQ(lightPixels(), 0);
}

TEST_F(LongCommandTest, FrameBuildMovesWithinItsStages) {
    // The frame build counts its own stages (0..7); between them the bar moves on as well.
    for (const char* map : {"SHADOWG.bmp", "BLIKG.bmp"})
        std::filesystem::copy_file(std::filesystem::path(KV_BIN_DIR) / map, dir / "prog" / map);
    ASSERT_TRUE(window->OpenFile(Write(MakePhoto(3000, 2000), "big.bmp")));
    progress::SetPumpTimes(0, 0);
    std::vector<Sample> samples;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        samples.push_back({window->ProgressBar()->isVisible(), window->ProgressBar()->value(),
                           window->ProgressBar()->maximum(), QApplication::overrideCursor() != nullptr});
    });
    probe.start();
    window->PreviewButton()->click();
    probe.stop();
    std::vector<int> values;
    for (const Sample& s : samples)
        if (s.visible && s.maximum == 700) values.push_back(s.value);
    ASSERT_GE(values.size(), 3u);
    std::set<int> distinct(values.begin(), values.end());
    EXPECT_GE(distinct.size(), 3u);
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_LE(values[i - 1], values[i]);
    EXPECT_FALSE(window->ProgressBar()->isVisible());
    EXPECT_EQ(window->Document().Base().Width(), 3000 + 2 * 300); // the frame was built
}

TEST_F(LongCommandTest, NoFileOpensAndNoCloseHappensHalfWay) {
    ASSERT_TRUE(window->OpenFile(Write(MakePhoto(3000, 2000), "big.bmp")));
    const std::string small = Write(MakePhoto(12, 10), "small.bmp");
    progress::SetPumpTimes(0, 0);
    bool dropped = false, openedDuringWork = false, closedDuringWork = false;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(small))});
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!progress::InPump()) return;
        if (!dropped) {
            dropped = true;
            QDragEnterEvent enter(window->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(window.get(), &enter);
            QDropEvent drop(window->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &drop);
        }
        openedDuringWork = openedDuringWork || window->Document().Base().Width() == 12;
        // Closing the window half-way through is refused without a question.
        closedDuringWork = closedDuringWork || window->close();
    });
    probe.start();
    window->ActionFor("Эффекты", "Быстрое размытие")->trigger();
    probe.stop();
    ASSERT_TRUE(dropped);
    EXPECT_FALSE(openedDuringWork);
    EXPECT_FALSE(closedDuringWork);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Document().Base().Width(), 3000);
    window->Document().Modified = kMarkClean; // no question before the dropped file opens
    for (int i = 0; i < 100 && window->Document().Base().Width() != 12; ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(window->Document().Base().Width(), 12);
}
