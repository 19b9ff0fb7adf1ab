// SPDX-License-Identifier: MIT
// Window timers: each a window, an id, an interval and the moment it is
// next due, on the monotonic clock.
#include "user/timers.h"

#include <time.h>

#include <algorithm>
#include <climits>
#include <vector>
#include "gdi/boundary.h"

namespace quorvel::platform {

namespace {

struct Timer {
    HWND window;
    UINT_PTR id;
    long long intervalMs;
    long long dueMs;
};

std::vector<Timer> g_timers;

long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The shortest interval taken: a tighter one would keep the queue busy.
constexpr UINT kMinimumIntervalMs = 10;

}  // namespace

namespace timers {

// With nothing due, the outputs are left untouched. Timers due at the same moment go in list
// order.
bool TakeDue(HWND& window, UINT_PTR& id) {
    const long long now = NowMs();
    Timer* due = nullptr;
    for (Timer& timer : g_timers) {
        if (timer.dueMs <= now && (!due || timer.dueMs < due->dueMs)) due = &timer;
    }
    if (!due) return false;
    window = due->window;
    id = due->id;
    // Counting from now merges missed intervals into one: a 50 ms timer due at 100 but taken at
    // 230 is next due at 280.
    due->dueMs = now + due->intervalMs;
    return true;
}

int MillisecondsToNext() {
    if (g_timers.empty()) return -1;
    long long next = LLONG_MAX;
    for (const Timer& timer : g_timers) next = std::min(next, timer.dueMs);
    const long long left = next - NowMs();
    // An interval can be as long as a UINT allows, which is more than an int holds, so the wait is
    // capped.
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

void EndTimersOf(HWND window) {
    g_timers.erase(
        std::remove_if(g_timers.begin(), g_timers.end(),
                       [&](const Timer& timer) { return !window || timer.window == window; }),
        g_timers.end());
}

}  // namespace timers

}  // namespace quorvel::platform

using namespace quorvel::platform;

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    return quorvel::platform::AtBoundary(UINT_PTR{0}, [&]() -> UINT_PTR {
        // Only timers that report by WM_TIMER to a live window are kept; a callback or a null
        // window is refused.
        if (!window || proc || !IsWindow(window)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const long long interval = std::max(elapse, kMinimumIntervalMs);
        // Setting a timer that exists restarts it with the new interval instead of adding a second
        // one.
        for (Timer& timer : g_timers) {
            if (timer.window == window && timer.id == id) {
                timer.intervalMs = interval;
                timer.dueMs = NowMs() + interval;
                return id ? id : 1;
            }
        }
        g_timers.push_back(Timer{window, id, interval, NowMs() + interval});
        // Since 0 means failure, timer 0 is reported as 1, though it is stored and killed under 0.
        return id ? id : 1;
    });
}

// GetMessageA makes WM_TIMER only when it takes a due timer, so a killed one leaves no message
// queued.
BOOL KillTimer(HWND window, UINT_PTR id) {
    const auto found = std::find_if(g_timers.begin(), g_timers.end(), [&](const Timer& timer) {
        return timer.window == window && timer.id == id;
    });
    if (found == g_timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    g_timers.erase(found);
    return TRUE;
}
