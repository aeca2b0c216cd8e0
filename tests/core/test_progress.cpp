// Long loops on a thread with a progress pump: the pump hears how far they are between pieces of
// work, and the work gives the same bits as without it.
#include "core/codecs/codecs.h"
#include "core/parallel.h"
#include "core/progress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <unistd.h>
#include <vector>

using namespace kv;

namespace {

// Installs a pump for the test's lifetime that records what it hears.
struct RecordingPump {
    std::vector<double> heard;
    bool sawInPump = true;
    RecordingPump(int quietMs, int intervalMs) {
        progress::InstallPump([this](double d) {
            heard.push_back(d);
            sawInPump = sawInPump && progress::InPump();
        });
        progress::SetPumpTimes(quietMs, intervalMs);
        progress::Idle();
    }
    ~RecordingPump() { progress::InstallPump({}); }
};

// Each row gets a value that depends on the row only (a walk over its pixels, so that the bands
// take some time); every row is written once.
std::vector<unsigned> FillRows(int rows, std::size_t width) {
    std::vector<unsigned> out(std::size_t(rows), 0);
    ParallelRows(rows, width, [&](int b, int e) {
        for (int y = b; y < e; ++y) {
            unsigned h = unsigned(y);
            for (std::size_t x = 0; x < width; ++x)
                h = h * 2654435761u + unsigned(x);
            out[std::size_t(y)] += h | 1u;
        }
    });
    return out;
}

} // namespace

TEST(Progress, LargeLoopReportsRisingSharesAndGivesTheSameRows) {
    const int rows = 3000;
    const std::size_t width = 4000; // 12 megapixels: above the reporting size
    const std::vector<unsigned> plain = FillRows(rows, width);
    std::vector<unsigned> pumped;
    std::vector<double> heard;
    {
        RecordingPump pump(0, 0);
        pumped = FillRows(rows, width);
        heard = pump.heard;
        EXPECT_TRUE(pump.sawInPump);
        EXPECT_TRUE(progress::Busy());
    }
    EXPECT_EQ(pumped, plain);
    ASSERT_GE(heard.size(), 4u); // finer bands than threads: several reports in one loop
    for (std::size_t i = 1; i < heard.size(); ++i)
        EXPECT_LE(heard[i - 1], heard[i]);
    EXPECT_GE(heard.front(), 0.0);
    EXPECT_LE(heard.back(), 1.0);
}

TEST(Progress, QuietTimeIdleAndOtherThreads) {
    RecordingPump pump(60'000, 0);
    // Within the quiet time nothing is pumped, however often work reports.
    for (int i = 0; i < 100; ++i)
        progress::Report(i / 100.0);
    EXPECT_TRUE(pump.heard.empty());
    EXPECT_FALSE(progress::Busy());

    progress::SetPumpTimes(0, 0);
    progress::Idle();
    progress::Report(0.1); // starts the period
    progress::Report(0.2);
    EXPECT_EQ(pump.heard, std::vector<double>({0.2}));
    EXPECT_TRUE(progress::Busy());
    progress::Idle();
    EXPECT_FALSE(progress::Busy());

    // Another thread has no pump: its reports reach nobody, and it sees no pump running.
    bool otherHasPump = true, otherInPump = true;
    std::thread t([&] {
        progress::Report(0.5);
        otherHasPump = progress::HasPump();
        otherInPump = progress::InPump();
    });
    t.join();
    EXPECT_FALSE(otherHasPump);
    EXPECT_FALSE(otherInPump);
    EXPECT_EQ(pump.heard.size(), 1u);
}

TEST(Progress, ReportInsideThePumpDoesNotReenter) {
    int calls = 0;
    progress::InstallPump([&](double) {
        ++calls;
        progress::Report(0.9); // work the pump itself runs must not pump again
    });
    progress::SetPumpTimes(0, 0);
    progress::Idle();
    progress::Report(0.0);
    progress::Report(0.5);
    EXPECT_EQ(calls, 1);
    progress::InstallPump({});
    EXPECT_FALSE(progress::HasPump());
}

// The GIF and BMP codecs and the plain file reads and writes report as they go, as JPEG, PNG and
// TIFF do: opening or saving a large picture in any format keeps the window painted. Each step
// must be heard several times with rising shares, and give the same result as without a pump.
TEST(Progress, GifBmpAndFileStepsReportAsTheyGo) {
    TBitmap32 photo(640, 480);
    for (int y = 0; y < photo.Height(); ++y)
        for (int x = 0; x < photo.Width(); ++x)
            photo.SetPixel(x, y, Color32(std::uint8_t(x), std::uint8_t(y), std::uint8_t((x * y) >> 6)));
    const codecs::Bytes gif = codecs::EncodeGIF(photo, codecs::GifColours::Palette256);
    const codecs::Bytes bmp = codecs::EncodeBMP24(photo);
    const codecs::Bytes big(std::size_t(20) << 20, 0x5a); // more than two pieces of a file write
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kv_progress_" + std::to_string(::getpid()) + ".bin"))
            .string();

    struct Step {
        const char* name;
        std::function<codecs::Bytes()> run;
    };
    const Step steps[] = {
        {"GIF encode", [&] { return codecs::EncodeGIF(photo, codecs::GifColours::Palette256); }},
        {"GIF decode",
         [&] { return codecs::EncodeBMP32(codecs::DecodeGIF(gif.data(), gif.size(), "p.gif")); }},
        {"BMP encode", [&] { return codecs::EncodeBMP24(photo); }},
        {"BMP decode",
         [&] { return codecs::EncodeBMP32(codecs::DecodeBMP(bmp.data(), bmp.size(), "p.bmp")); }},
        {"file write",
         [&] {
             codecs::WriteWholeFile(file, big.data(), big.size());
             return codecs::Bytes{};
         }},
        {"file read", [&] { return codecs::ReadWholeFile(file); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const codecs::Bytes plain = step.run();
        codecs::Bytes pumped;
        std::vector<double> heard;
        {
            RecordingPump pump(0, 0);
            pumped = step.run();
            heard = pump.heard;
        }
        EXPECT_TRUE(pumped == plain);
        ASSERT_GE(heard.size(), 2u);
        EXPECT_LT(heard.front(), heard.back());
        for (double d : heard) {
            EXPECT_GE(d, 0.0);
            EXPECT_LE(d, 1.0);
        }
    }
    std::filesystem::remove(file);
}
