// Copies share their pixel block until one of them is written; freed big blocks are pooled.
#include "core/bitmap32.h"
#include "core/pixel_memory.h"
#include "core/rows.h"
#include "core/turns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using namespace kv;

namespace {

TBitmap32 Noise(int w, int h, std::uint32_t seed) {
    TBitmap32 b(w, h);
    std::mt19937 rng(seed);
    TColor32* p = b.Bits();
    for (std::size_t i = 0; i < b.PixelCount(); ++i)
        p[i] = rng();
    return b;
}

std::vector<TColor32> PixelsOf(const TBitmap32& b) {
    return std::vector<TColor32>(b.Bits(), b.Bits() + b.PixelCount());
}

// A copy that certainly has a block of its own: filled pixel by pixel, never shared.
TBitmap32 OwnCopy(const TBitmap32& b) {
    TBitmap32 c(b.Width(), b.Height());
    std::memcpy(c.Bits(), b.Bits(), b.PixelCount() * sizeof(TColor32));
    return c;
}

const TColor32* Block(const TBitmap32& b) {
    return b.Bits(); // the const accessor: never copies
}

} // namespace

TEST(PixelShare, CopiesShareUntilWrittenAndConstReadsNeverCopy) {
    const TBitmap32 a = Noise(40, 30, 1);
    TBitmap32 b(a), c, d(5, 5);
    c = a;
    d.Assign(a);
    EXPECT_EQ(Block(b), Block(a));
    EXPECT_EQ(Block(c), Block(a));
    EXPECT_EQ(Block(d), Block(a));
    EXPECT_TRUE(a.SharesPixels());

    // Reading through every const path keeps the sharing.
    const TBitmap32& cb = b;
    TColor32 sum = 0;
    for (int y = 0; y < cb.Height(); ++y)
        sum += cb.ScanLine(y)[y] + cb.Pixel(1, y) + cb.PixelS(-1, y) + RowsOf(cb).At(2, y);
    (void)sum;
    EXPECT_EQ(Block(b), Block(a));

    // Moving a sharer moves its reference, not the pixels.
    TBitmap32 e(std::move(c));
    EXPECT_EQ(Block(e), Block(a));
    // Letting go of all copies leaves the source alone again.
    b = TBitmap32();
    d.Delete();
    e.SetSize(0, 0);
    EXPECT_FALSE(a.SharesPixels());
}

TEST(PixelShare, EveryWritePathCopiesOnceAndLeavesTheOtherCopyUntouched) {
    // 1200 x 900 forms parallel bands, so a copy made inside a band would show under the thread
    // sanitizer; the small size checks the single-thread paths.
    struct Writer {
        const char* name;
        std::function<void(TBitmap32&)> write;
    };
    const std::vector<Writer> writers = {
        {"Bits", [](TBitmap32& b) { b.Bits()[7] ^= 0xFFu; }},
        {"ScanLine", [](TBitmap32& b) { b.ScanLine(b.Height() - 1)[3] = 0x12345678u; }},
        {"PixelPtr", [](TBitmap32& b) { *b.PixelPtr(2, 1) = 0; }},
        {"SetPixel", [](TBitmap32& b) { b.SetPixel(1, 2, 0xFF00FF00u); }},
        {"SetPixelS", [](TBitmap32& b) { b.SetPixelS(0, 0, 1); }},
        {"RowsOf", [](TBitmap32& b) { RowsOf(b).At(4, 4) = 5; }},
        {"Clear", [](TBitmap32& b) { b.Clear(0xFF102030u); }},
        {"FillRect", [](TBitmap32& b) { b.FillRect(1, 1, 6, 4, 0x80FFFFFFu); }},
        {"ResetAlpha", [](TBitmap32& b) { b.ResetAlpha(100); }},
        {"HorzLineTS", [](TBitmap32& b) { b.HorzLineTS(0, 3, 50, 0x80FF0000u); }},
        {"LineToFS",
         [](TBitmap32& b) {
             b.MoveToF(0.5f, 0.5f);
             b.LineToFS(20.3f, 11.7f);
         }},
        {"SetSize same size", [](TBitmap32& b) { b.SetSize(b.Width(), b.Height()); }},
        {"Brighten", [](TBitmap32& b) { Brighten(b, 40); }},
        {"MirrorHorizontal", [](TBitmap32& b) { MirrorHorizontal(b); }},
        {"MirrorVertical", [](TBitmap32& b) { MirrorVertical(b); }},
        {"TurnHalf", [](TBitmap32& b) { TurnHalf(b); }},
        {"BlockTransfer onto it",
         [](TBitmap32& b) {
             TBitmap32 s = Noise(b.Width() / 2, b.Height() / 2, 9);
             s.SetDrawMode(dmBlend);
             BlockTransfer(b, 3, 2, s);
         }},
        {"BlockTransfer onto itself", [](TBitmap32& b) { BlockTransfer(b, 5, 3, b); }},
        {"StretchTransfer",
         [](TBitmap32& b) {
             TBitmap32 s = Noise(17, 13, 4);
             s.SetStretchFilter(sfLinear);
             StretchTransfer(b, b.BoundsRect(), s, s.BoundsRect());
         }},
    };
    for (const auto& [w, h] : {std::pair{24, 16}, std::pair{1200, 900}}) {
        const TBitmap32 original = Noise(w, h, 3);
        const std::vector<TColor32> before = PixelsOf(original);
        for (const Writer& wr : writers) {
            SCOPED_TRACE(std::string(wr.name) + " " + std::to_string(w));
            TBitmap32 shared(original);
            ASSERT_EQ(Block(shared), Block(original));
            TBitmap32 alone = OwnCopy(original);
            wr.write(shared);
            wr.write(alone);
            EXPECT_NE(Block(shared), Block(original));
            EXPECT_FALSE(shared.SharesPixels());
            EXPECT_TRUE(PixelsOf(original) == before) << "the other copy changed";
            EXPECT_TRUE(PixelsOf(shared) == PixelsOf(alone)) << "the write saw other pixels";
        }
        EXPECT_FALSE(original.SharesPixels());
    }
}

TEST(PixelShare, ASharedCopyWrittenOnceKeepsItsBlock) {
    const TBitmap32 a = Noise(30, 20, 5);
    TBitmap32 b(a);
    TColor32* first = b.Bits();
    EXPECT_NE(first, Block(a));
    EXPECT_EQ(b.Bits(), first); // the second non-const access finds the block its own
    EXPECT_EQ(b.ScanLine(3), first + 3 * 30);
}

TEST(PixelShare, ConcurrentCopiesOnThreads) {
    const TBitmap32 source = Noise(300, 200, 7);
    const std::vector<TColor32> before = PixelsOf(source);
    constexpr int kThreads = 4, kRounds = 50;
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                TBitmap32 mine(source);
                TBitmap32 second;
                second.Assign(mine);
                mine.SetPixel(t, r, TColor32(t * 1000 + r));
                if (mine.Pixel(t, r) != TColor32(t * 1000 + r)) ++faults[std::size_t(t)];
                if (second.Pixel(t, r) != before[std::size_t(r) * 300 + std::size_t(t)])
                    ++faults[std::size_t(t)];
            }
        });
    for (std::thread& th : threads)
        th.join();
    for (int f : faults)
        EXPECT_EQ(f, 0);
    EXPECT_TRUE(PixelsOf(source) == before);
    EXPECT_FALSE(source.SharesPixels());
}

TEST(PixelPool, FreedBlocksAreReusedZeroedTrimmedAndCapped) {
    constexpr std::size_t MiB = std::size_t(1) << 20;
    TrimPixelPool();
    auto* p = static_cast<unsigned char*>(AllocPixelBlock(3 * MiB)); // mapped as 4 MiB
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 3 * MiB);
    FreePixelBlock(p, 3 * MiB);
    EXPECT_EQ(PixelPoolBytes(), 4 * MiB);

    auto* q = static_cast<unsigned char*>(AllocPixelBlock(3 * MiB));
    EXPECT_EQ(q, p);
    EXPECT_EQ(PixelPoolBytes(), 0u);
    bool zero = true;
    for (std::size_t i = 0; i < 3 * MiB; ++i)
        zero = zero && q[i] == 0;
    EXPECT_TRUE(zero) << "a reused block must be cleared for a zeroed request";

    // A longer block serves a shorter request, its tail given back.
    void* big = AllocPixelBlockUninit(7 * MiB);
    FreePixelBlock(big, 7 * MiB);
    void* r = AllocPixelBlockUninit(3 * MiB);
    EXPECT_EQ(r, big);
    EXPECT_EQ(PixelPoolBytes(), 0u);

    // A request no pooled block can serve empties the pool first.
    FreePixelBlock(r, 3 * MiB);
    void* huge = AllocPixelBlockUninit(9 * MiB);
    EXPECT_EQ(PixelPoolBytes(), 0u);

    // At most kPoolBlocks are kept; the oldest go first.
    FreePixelBlock(q, 3 * MiB);
    FreePixelBlock(AllocPixelBlockUninit(3 * MiB), 3 * MiB); // takes q back and returns it
    void* s = AllocPixelBlockUninit(5 * MiB);
    void* t = AllocPixelBlockUninit(5 * MiB);
    FreePixelBlock(huge, 9 * MiB);
    FreePixelBlock(s, 5 * MiB);
    FreePixelBlock(t, 5 * MiB);
    EXPECT_EQ(PixelPoolBytes(), 12 * MiB); // the two 6 MiB blocks; the 10 MiB one went
    EXPECT_EQ(TrimPixelPool(), kPoolBlocks);
    EXPECT_EQ(PixelPoolBytes(), 0u);
}
