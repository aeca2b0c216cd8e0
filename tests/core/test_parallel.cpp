#include "core/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace kv;

namespace {

// Runs with four threads whatever the machine has, restoring the hardware's count afterwards.
struct FourThreads {
    FourThreads() { SetMaxThreads(4); }
    ~FourThreads() { SetMaxThreads(0); }
};

} // namespace

TEST(ParallelRows, EveryRowOnceInBandsAcrossThreads) {
    FourThreads four;
    for (int rows : {1, 2, 3, 7, 100, 1001}) {
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(rows));
        std::atomic<int> calls{0};
        ParallelRows(
            rows, 1,
            [&](int b, int e) {
                ++calls;
                for (int y = b; y < e; ++y)
                    ++seen[std::size_t(y)];
            },
            1);
        for (int y = 0; y < rows; ++y)
            ASSERT_EQ(seen[std::size_t(y)].load(), 1) << "rows " << rows << ", row " << y;
        EXPECT_EQ(calls.load(), std::min(rows, 4)) << rows;
    }
}

TEST(ParallelRows, SmallWorkStaysOnTheCallingThread) {
    FourThreads four;
    const auto caller = std::this_thread::get_id();
    int calls = 0;
    ParallelRows(100, 100, [&](int b, int e) {
        ++calls;
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(b, 0);
        EXPECT_EQ(e, 100);
    });
    EXPECT_EQ(calls, 1);
}

// The first exception of any band reaches the caller, and only after every band that started has
// finished (nothing still writes into the caller's data).
TEST(ParallelRows, AnExceptionInABandIsRethrownAfterTheRunningBandsFinish) {
    FourThreads four;
    for (int thrower : {0, 1, 3}) {
        std::atomic<int> started{0}, finished{0};
        try {
            ParallelRows(
                4, 1,
                [&](int b, int) {
                    ++started;
                    if (b == thrower) {
                        ++finished;
                        throw std::runtime_error("band " + std::to_string(b));
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ++finished;
                },
                1);
            ADD_FAILURE() << "no exception from band " << thrower;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "band " + std::to_string(thrower));
        }
        EXPECT_EQ(started.load(), finished.load()) << thrower;
    }
    // The pool still works afterwards.
    std::atomic<int> rows{0};
    ParallelRows(
        8, 1, [&](int b, int e) { rows += e - b; }, 1);
    EXPECT_EQ(rows.load(), 8);
}

// Nested calls (a band that itself splits rows) and several callers at once, as the batch tool
// does with several files, all complete with every row visited.
TEST(ParallelRows, NestedCallsAndConcurrentCallersDoNotDeadlock) {
    FourThreads four;
    constexpr int kCallers = 6, kOuter = 8, kInner = 50;
    std::atomic<long long> total{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&] {
            for (int round = 0; round < 20; ++round)
                ParallelRows(
                    kOuter, 1,
                    [&](int b, int e) {
                        for (int y = b; y < e; ++y)
                            ParallelRows(
                                kInner, 1, [&](int ib, int ie) { total += ie - ib; }, 1);
                    },
                    1);
        });
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(total.load(), (long long)kCallers * 20 * kOuter * kInner);
}
