#include "core/parallel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {

namespace {

std::atomic<int> gMaxThreads{0};
thread_local bool tInBand = false;

// One call of RunBands: bands are claimed by index, so whichever thread is free takes the next.
struct Job {
    const std::function<void(int)>* band = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex m;
    std::condition_variable cv;
    int finished = 0; // bands claimed and done (or skipped), under m
    std::exception_ptr error;

    // Claims and runs bands until none is left; afterBand (if any) runs after each.
    void Work(const std::function<void()>* afterBand = nullptr) {
        for (;;) {
            const int t = next.fetch_add(1);
            if (t >= count) return;
            std::exception_ptr e;
            if (!failed.load()) {
                try {
                    (*band)(t);
                } catch (...) {
                    e = std::current_exception();
                    failed.store(true);
                }
            }
            {
                std::lock_guard<std::mutex> lock(m);
                if (e && !error) error = e;
                if (++finished == count) cv.notify_all();
            }
            if (afterBand) (*afterBand)();
        }
    }
};

// Threads made on first use and kept; a job is offered to as many of them as it has bands beyond
// the caller's. The pool lives until the process ends (never destroyed, so no thread is joined
// while static objects are being torn down).
class Pool {
  public:
    void Offer(const std::shared_ptr<Job>& job, int helpers) {
        std::lock_guard<std::mutex> lock(fMutex);
        const int wanted = std::min(helpers, kMaxWorkers);
        while (int(fWorkers.size()) < wanted)
            fWorkers.emplace_back([this] { Loop(); });
        for (int i = 0; i < helpers; ++i)
            fQueue.push_back(job);
        fWake.notify_all();
    }

  private:
    static constexpr int kMaxWorkers = 64;

    void Loop() {
        tInBand = true; // everything a pool thread runs is inside some band
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(fMutex);
                fWake.wait(lock, [this] { return !fQueue.empty(); });
                job = std::move(fQueue.front());
                fQueue.pop_front();
            }
            job->Work();
        }
    }

    std::mutex fMutex;
    std::condition_variable fWake;
    std::deque<std::shared_ptr<Job>> fQueue;
    std::vector<std::thread> fWorkers;
};

Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

} // namespace

int HardwareThreads() {
    int m = gMaxThreads.load(std::memory_order_relaxed);
    if (m > 0) return m;
    unsigned h = std::thread::hardware_concurrency();
    return h == 0 ? 1 : int(h);
}

void SetMaxThreads(int n) {
    gMaxThreads.store(n < 0 ? 0 : n, std::memory_order_relaxed);
}

namespace parallel_detail {

bool InBand() {
    return tInBand;
}

void RunBands(int count, const std::function<void(int)>& band) {
    auto job = std::make_shared<Job>();
    job->band = &band;
    job->count = count;
    ThePool().Offer(job, count - 1);
    // The caller works too, and marks itself so that a nested call runs inline.
    const bool outer = tInBand;
    tInBand = true;
    job->Work();
    tInBand = outer;
    std::unique_lock<std::mutex> lock(job->m);
    job->cv.wait(lock, [&] { return job->finished == job->count; });
    if (job->error) std::rethrow_exception(job->error);
}

void RunBandsReporting(int threads, int count, const std::function<void(int)>& band) {
    auto job = std::make_shared<Job>();
    job->band = &band;
    job->count = count;
    if (threads > 1) ThePool().Offer(job, std::min(threads - 1, count - 1));
    const std::function<void()> report = [&] {
        int done;
        {
            std::lock_guard<std::mutex> lock(job->m);
            done = job->finished;
        }
        // The pump only paints; nothing it meets may unwind through bands other threads still run.
        try {
            progress::Report(double(done) / count);
        } catch (...) {
        }
    };
    const bool outer = tInBand;
    tInBand = true;
    job->Work(&report);
    tInBand = outer;
    std::unique_lock<std::mutex> lock(job->m);
    while (!job->cv.wait_for(lock, std::chrono::milliseconds(progress::kPumpIntervalMs),
                             [&] { return job->finished == job->count; })) {
        lock.unlock();
        report();
        lock.lock();
    }
    if (job->error) std::rethrow_exception(job->error);
}

} // namespace parallel_detail

} // namespace kv
