// SPDX-License-Identifier: MIT
// The X display's lane of background sends and its connection lock
// (send_lane.h).
#include "display/x11/send_lane.h"

#include <unistd.h>

#include <new>
#include <thread>

#include "gdi/work_pool.h"

namespace quorvel::platform {

void ConnectionLock::lock() {
    waiting.fetch_add(1, std::memory_order_relaxed);
    held.lock();
    waiting.fetch_sub(1, std::memory_order_relaxed);
}

void ConnectionLock::LockForSends() {
    while (waiting.load(std::memory_order_relaxed) > 0) {
        std::this_thread::yield();
    }
    held.lock();
}

// The fewest workers for which the lane runs in the background.
constexpr int kLeastWorkers = 2;

SendLane::SendLane() : background(gdi::PlannedWorkers() >= kLeastWorkers) {}

bool SendLane::Queue(std::function<void()> work, bool start) {
    if (!background) {
        if (start) {
            work();
        }
        return start;
    }
    bool queued = false;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!busy && !start) {
            return false;
        }
        try {
            jobs.push_back(std::move(work));
            queued = true;
        } catch (const std::bad_alloc&) {
        }
        if (queued && busy) {
            return true;
        }
        busy = busy || queued;
    }
    if (!queued) {
        Wait();
        work();
        return true;
    }
    try {
        gdi::Post([this] { Run(); });
    } catch (const std::bad_alloc&) {
        Run();
    }
    return true;
}

void SendLane::Wait() {
    std::unique_lock<std::mutex> hold(lock);
    done.wait(hold, [this] { return !busy; });
}

bool SendLane::Busy() {
    std::lock_guard<std::mutex> hold(lock);
    return busy;
}

// Runs the work in order until there is none, then tells the waiters and
// the event loop.
void SendLane::Run() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (jobs.empty()) {
                // Nothing of the lane is touched once it is idle: whoever
                // waited may end the connection.
                if (wake >= 0) {
                    const char byte = 0;
                    // A full pipe wakes the loop already.
                    (void)!write(wake, &byte, 1);
                }
                busy = false;
                done.notify_all();
                return;
            }
            work = std::move(jobs.front());
            jobs.pop_front();
        }
        work();
    }
}

}  // namespace quorvel::platform
