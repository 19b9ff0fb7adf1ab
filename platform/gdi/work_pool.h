// SPDX-License-Identifier: MIT
// The process's one pool of worker threads, for drawing in parallel and for
// work that runs in the background of the thread that asked for it.
//
// The pool starts on first need with up to one worker for every core the
// process may use but one (the asking thread is the last); a worker that
// cannot be made (no address space left for its stack) is one fewer, and
// with none every piece of work runs on the thread that asks. Idle workers
// sleep until work is queued: no wake-ups while there is nothing to do.
// Workers are never joined: they sleep through the process's exit. A child
// forked from the process starts with a pool of its own, empty, whose
// workers start on first need as well.
//
// Without QUORVEL_DRAW_THREADS (the web page), and while
// quorvel::testing::SetDrawThreads(false) holds, there are no workers: all
// of it runs on the calling thread, in the same order.
//
// Work given to the pool runs on small stacks (512 KiB): it keeps its data
// on the heap.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace quorvel::platform::gdi {

// Starts the workers now, if they have not started: before the first large
// canvas is made, so that their stacks take their room first and a canvas
// that could be made never finds it taken later.
void StartWorkers();

// The address space the workers' stacks take at most, with their guard
// pages (0 without workers).
size_t WorkersAddressSpace();

// How many workers the pool has or will have: one for every usable core but
// one (fewer where stacks could not be made), 0 without threads.
int PlannedWorkers();

// Calls `work(0)` .. `work(count - 1)`, each once, on at most `threads`
// threads in all (1: the calling thread alone; never more than the pool's
// workers and the caller), and returns when every call has returned. Items
// are taken in order from one shared counter; the calling thread takes
// part, so progress never waits for a free worker, and a pool worker may
// call it (a background job that draws in parallel) without deadlock.
// `work` must not throw: an exception leaving it ends the process
// (std::terminate). Throws nothing and allocates nothing (the first call
// that wants workers starts them, as many as can be made).
void RunInParallel(int count, int threads, const std::function<void(int)>& work);

// A job given to Post.
class Task;

// Queues `job` to run on a worker, after the jobs posted before it (first
// in, first out). Without workers, runs it at once on the calling thread
// and returns a task that is done. `job` must not throw: an exception
// leaving it ends the process (std::terminate). Throws std::bad_alloc,
// with nothing queued, when there is no room for the task.
std::shared_ptr<Task> Post(std::function<void()> job);

// Returns once `task`'s job has run. A job no worker has started yet is
// taken off the queue and run on the calling thread at once, so a reader
// never waits behind other work. A null task is done.
void Wait(const std::shared_ptr<Task>& task);

// Whether `task`'s job has run (a null task has).
bool Done(const std::shared_ptr<Task>& task);

// Returns once every job posted so far, and every job those post, has run:
// the jobs no worker has started run on the calling thread, in the order
// they were posted. For teardown.
void WaitForAllTasks();

}  // namespace quorvel::platform::gdi
