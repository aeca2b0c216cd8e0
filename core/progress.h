#pragma once
// How far long pixel work is, for the window that waits on it. Work runs on the thread that also
// runs the window; that thread installs a pump, and loops on it call Report between pieces of work.
// The pump shows the figure and lets the window paint (never handle input), so a command of some
// seconds neither freezes the window nor can be re-entered. On a thread without a pump (pool
// threads, the batch tool, tests) Report costs one check of a thread-local pointer.
#include <functional>

namespace kv::progress {

// done: the share of the current loop that is finished, 0..1. A loop that starts again from 0 is
// the next stage of the same command.
using TPump = std::function<void(double done)>;

// Installs (or, with an empty pump, removes) the pump of the calling thread.
void InstallPump(TPump pump);
bool HasPump(); // a pump is installed on the calling thread

// Called by long loops. Calls the pump at most every kPumpIntervalMs, and only once the work has
// gone on for kQuietTimeMs since the last Idle: short commands never see it.
void Report(double done);

// True while the pump of this thread runs: whatever paints then must not read pictures that the
// interrupted work is changing.
bool InPump();

// The command has ended (the window is back to waiting for input): the next Report starts a new
// period of quiet time.
void Idle();
bool Busy(); // the pump has been called since the last Idle

inline constexpr int kPumpIntervalMs = 40;
inline constexpr int kQuietTimeMs = 150;
// The two times of the calling thread's pump (tests shorten them so that a small picture shows
// the same behaviour as a large one).
void SetPumpTimes(int quietMs, int intervalMs);

} // namespace kv::progress
