// SPDX-License-Identifier: MIT
// How the X display sends a canvas while the program goes on: one lane of
// work on a worker of the process's pool, and the connection's lock, which
// the program's thread takes first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace quorvel::platform {

// The lock that every use of the X connection holds. The program's thread
// goes first: the sends of a canvas take it for each of their thousands of
// requests, and would otherwise take it again before the program's thread
// woke, keeping it from its next window.
class ConnectionLock {
public:
    // For the program's thread (and std::lock_guard).
    void lock();
    void unlock() { held.unlock(); }
    // For the sends: after the program's thread, while it waits.
    void LockForSends();

private:
    std::mutex held;
    std::atomic<int> waiting{0};
};

// Holds the connection's lock for a send.
class SendHold {
public:
    explicit SendHold(ConnectionLock& lock) : lock(lock) { lock.LockForSends(); }
    ~SendHold() { lock.unlock(); }
    SendHold(const SendHold&) = delete;
    SendHold& operator=(const SendHold&) = delete;

private:
    ConnectionLock& lock;
};

// Work that runs on a worker of the process's pool, in the order it was
// queued, while the program goes on: the sends of the windows' canvases
// and what the windows are asked behind them. The X display keeps one lane
// for its connection, so that the windows' requests reach the server one
// window after another and each monitor is finished as soon as it can be.
class SendLane {
public:
    // Where the pool has fewer than two workers (two cores or fewer), the
    // work runs at once on the thread that asks, as if there were no lane:
    // a worker would take the core that the program or the X server needs
    // (on two cores the start took 22.0 ms with the lane, 19.1 without).
    SendLane();
    explicit SendLane(bool inBackground) : background(inBackground) {}

    // Queues `work`; with `start`, also when the lane is empty, and a worker
    // takes it up (or this thread, without one). False, with nothing done,
    // when the lane is empty and `start` is false: the caller does the work
    // now. Without room to queue it, waits for the lane and runs it here.
    // `work` takes the connection's lock itself (SendHold) and must not
    // throw.
    bool Queue(std::function<void()> work, bool start);

    // Returns once the lane is empty and its work has run.
    void Wait();

    // Whether the lane holds work.
    bool Busy();

    // Where a byte is written whenever the lane empties (the event loop's
    // pipe: events that the sends read in wait in Xlib's queue, and Expose
    // events held meanwhile are due); -1: none.
    void WakeAtEnd(int fd) { wake = fd; }

private:
    void Run();

    std::mutex lock;  // taken inside the connection's lock, never around it
    std::condition_variable done;
    std::deque<std::function<void()>> jobs;
    bool busy = false;
    int wake = -1;
    bool background;
};

}  // namespace quorvel::platform
