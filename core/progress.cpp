/*
 * Decides, per thread, when Report really calls the pump. The first Report after Idle only starts
 * a quiet period; later ones call the pump once quiet time has passed, then at most once per
 * interval. State lives behind a thread-local pointer that InstallPump creates and an empty pump
 * deletes, and every call is a no-op without it.
 */
#include "core/progress.h"

#include <chrono>

namespace kv::progress {

namespace {

using Clock = std::chrono::steady_clock;

struct TState {
    TPump pump;
    bool inPump = false;
    bool busy = false;
    bool started = false; // a Report came since the last Idle
    int quietMs = kQuietTimeMs, intervalMs = kPumpIntervalMs;
    Clock::time_point periodStart{}, lastPump{};
};

thread_local TState* tState = nullptr;

} // namespace

void InstallPump(TPump pump) {
    if (!pump) {
        delete tState;
        tState = nullptr;
        return;
    }
    if (!tState) tState = new TState;
    tState->pump = std::move(pump);
}

bool HasPump() {
    return tState != nullptr;
}

void Report(double done) {
    TState* s = tState;
    if (!s || s->inPump) return;
    const Clock::time_point now = Clock::now();
    if (!s->started) {
        s->started = true;
        s->periodStart = now;
        return;
    }
    if (now - s->periodStart < std::chrono::milliseconds(s->quietMs)) return;
    // Until busy is set, the interval is not checked, so the first pump call comes as soon as
    // quiet time has passed.
    if (s->busy && now - s->lastPump < std::chrono::milliseconds(s->intervalMs)) return;
    s->busy = true;
    s->lastPump = now;
    s->inPump = true;
    // The destructor clears inPump even if the pump throws, so later Reports are not silenced.
    struct Reset {
        TState* s;
        ~Reset() { s->inPump = false; }
    } reset{s};
    // Out-of-range shares are clamped, e.g. 1.2 becomes 1 and -0.1 becomes 0.
    s->pump(done < 0 ? 0 : done > 1 ? 1 : done);
}

bool InPump() {
    return tState && tState->inPump;
}

void Idle() {
    if (!tState) return;
    tState->started = false;
    tState->busy = false;
}

void SetPumpTimes(int quietMs, int intervalMs) {
    if (!tState) return;
    tState->quietMs = quietMs;
    tState->intervalMs = intervalMs;
}

bool Busy() {
    return tState && tState->busy;
}

} // namespace kv::progress
