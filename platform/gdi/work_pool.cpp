// SPDX-License-Identifier: MIT
// The process's pool of worker threads (gdi/work_pool.h).
//
// One mutex guards the pool: the runs that want workers, the queue of
// posted jobs and every task's state. Workers sleep on one condition
// variable, without a timeout, while there is neither; whoever waits for a
// job or for a run's workers to leave sleeps on the other. Items of a run
// are taken from an atomic counter, outside the mutex.
#include "gdi/work_pool.h"

#include <algorithm>
#include <atomic>
#include <utility>

#if QUORVEL_DRAW_THREADS
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <new>
#endif

#include "testing/testing.h"

namespace quorvel::platform::gdi {

class Task {
public:
    enum class State { Queued, Running, Done };

    std::function<void()> job;
    State state = State::Queued;
    std::shared_ptr<Task> later;  // the next queued job
};

namespace {

std::atomic<bool> g_drawThreads{true};

// Runs one job or item; one that throws breaks its contract and ends the
// process here rather than unwinding through the pool.
void RunJob(const std::function<void()>& job) noexcept {
    job();
}
void RunItem(const std::function<void(int)>& work, int item) noexcept {
    work(item);
}

#if QUORVEL_DRAW_THREADS

// A worker's stack: the work keeps its data on the heap. ThreadSanitizer
// keeps its own state for a thread in the stack it is given, and needs
// about 900 KiB of it.
#if defined(__SANITIZE_THREAD__)
constexpr size_t kWorkerStackBytes = size_t{2} << 20;
#else
constexpr size_t kWorkerStackBytes = size_t{512} << 10;
#endif

// The name the workers carry (in /proc/<pid>/task/<tid>/comm, top, gdb).
constexpr char kWorkerName[] = "quorvel-pool";

// One RunInParallel in progress: its items, taken in turn by its caller and
// by the workers that join it.
struct Run {
    const std::function<void(int)>* work = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    int wanted = 0;        // workers that may still join; > 0 while listed
    int joined = 0;        // workers inside Take
    Run* later = nullptr;  // the next listed run

    // Takes the next item not yet taken until none is left.
    void Take() {
        for (int item = next++; item < count; item = next++) {
            RunItem(*work, item);
        }
    }
};

struct Pool {
    std::mutex mutex;
    std::condition_variable wake;      // workers wait here for work
    std::condition_variable finished;  // a job done, a run's last worker out
    bool started = false;
    int planned = 0;  // the workers the pool is to have: the first starts the rest
    int workers = 0;  // the workers started so far
    // The workers' stacks, taken in one block by the thread that started
    // the pool, each with a guard page below it.
    uint8_t* stacks = nullptr;
    size_t stackStride = 0;
    Run* runs = nullptr;          // runs that want workers, the newest first
    std::shared_ptr<Task> first;  // the queued jobs, first in first out
    Task* last = nullptr;
    int running = 0;  // jobs being run, by workers or by waiting callers

    void Queue(std::shared_ptr<Task> task) {
        Task* const queued = task.get();
        (last ? last->later : first) = std::move(task);
        last = queued;
    }
    std::shared_ptr<Task> TakeFirst() {
        std::shared_ptr<Task> task = std::move(first);
        first = std::move(task->later);
        if (!first) {
            last = nullptr;
        }
        return task;
    }
    // Takes `task` off the queue, where it is.
    void Unqueue(const Task& task) {
        Task* before = nullptr;
        for (std::shared_ptr<Task>* link = &first; *link; link = &(*link)->later) {
            if (link->get() == &task) {
                std::shared_ptr<Task> taken = std::move(*link);
                *link = std::move(taken->later);
                if (last == &task) {
                    last = before;
                }
                return;
            }
            before = link->get();
        }
    }
};

// The pool, made on first use in storage of its own (so that making it
// cannot fail) and never destroyed: workers sleep in it through the
// process's exit.
alignas(Pool) unsigned char g_poolStorage[sizeof(Pool)];
Pool* g_pool = nullptr;

// A fork copies only the thread that calls it: the pool's state is held
// still across the fork, and the child's pool starts over, empty and
// unstarted, with fresh synchronisation (the parent's workers, which the
// child lacks, may have been waiting on it). A job the parent had queued
// goes to none of the child's workers, but the child's Wait runs it; one
// running at the fork never finishes in the child.
void BeforeFork() {
    g_pool->mutex.lock();
}
void AfterForkInParent() {
    g_pool->mutex.unlock();
}
void AfterForkInChild() {
    Pool& pool = *g_pool;
    new (&pool.mutex) std::mutex;
    new (&pool.wake) std::condition_variable;
    new (&pool.finished) std::condition_variable;
    pool.started = false;
    pool.planned = 0;
    pool.workers = 0;
    pool.stacks = nullptr;
    pool.runs = nullptr;
    while (pool.first) {
        pool.TakeFirst();
    }
    pool.running = 0;
}

Pool& ThePool() {
    static const bool made = [] {
        g_pool = new (g_poolStorage) Pool;
        pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
        return true;
    }();
    static_cast<void>(made);
    return *g_pool;
}

// The cores this process may run on.
int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// glibc gives every thread that allocates an arena of its own, each taking
// 64 MiB or more of address space: under an address-space limit the
// workers' arenas would take the room of a monitor's canvas (four 4K
// monitors, one left black, where one arena shows all four). The work
// allocates little (a wide line's spans, the solid areas of a window whose
// pixels the display keeps), so every thread shares the one arena, set
// before the first worker starts.
void ShareOneMallocArena() {
#ifdef M_ARENA_MAX
    static const bool shared = mallopt(M_ARENA_MAX, 1) == 1;
    static_cast<void>(shared);
#endif
}

// Runs `task`'s job on this thread (its state Queued, itself off the
// queue), with `lock` on the pool's mutex released meanwhile.
void RunTask(Pool& pool, std::unique_lock<std::mutex>& lock, Task& task) {
    task.state = Task::State::Running;
    ++pool.running;
    std::function<void()> job = std::move(task.job);
    lock.unlock();
    RunJob(job);
    job = nullptr;  // what it holds goes before the task is done
    lock.lock();
    task.state = Task::State::Done;
    --pool.running;
    pool.finished.notify_all();
}

// Takes `run` off the pool's list.
void Unlist(Pool& pool, Run& run) {
    for (Run** link = &pool.runs; *link; link = &(*link)->later) {
        if (*link == &run) {
            *link = run.later;
            return;
        }
    }
}

void* Work(void* argument) {
    Pool& pool = *static_cast<Pool*>(argument);
    // Named by itself: naming another thread opens a file under /proc.
    pthread_setname_np(pthread_self(), kWorkerName);
    std::unique_lock<std::mutex> lock(pool.mutex);
    for (;;) {
        // Posted jobs first: a run goes on without workers (its caller
        // takes part), while a job waits for one; a background job (a
        // canvas sent to the X server) must not wait behind the drawing of
        // the next canvas.
        if (pool.first) {
            const std::shared_ptr<Task> task = pool.TakeFirst();
            RunTask(pool, lock, *task);
        } else if (Run* run = pool.runs) {
            ++run->joined;
            if (--run->wanted == 0) {
                Unlist(pool, *run);
            }
            lock.unlock();
            run->Take();
            lock.lock();
            if (--run->joined == 0) {
                pool.finished.notify_all();
            }
        } else {
            pool.wake.wait(lock);
        }
    }
}

// Starts worker `index` on its stack in the pool's block, running `entry`.
bool StartWorker(Pool& pool, int index, void* (*entry)(void*)) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    const size_t guard = pool.stackStride - kWorkerStackBytes;
    pthread_attr_setstack(&attributes,
                          pool.stacks + static_cast<size_t>(index) * pool.stackStride + guard,
                          kWorkerStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t worker;
    const bool started = pthread_create(&worker, &attributes, entry, &pool) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

// The first worker: it starts the others, so that the thread that started
// the pool goes on at once, then works as they do. Each stack's lowest page
// becomes its guard page.
void* StartOthers(void* argument) {
    Pool& pool = *static_cast<Pool*>(argument);
    const size_t guard = pool.stackStride - kWorkerStackBytes;
    mprotect(pool.stacks, guard, PROT_NONE);
    for (int index = 1;; ++index) {
        {
            const std::lock_guard<std::mutex> lock(pool.mutex);
            if (index >= pool.planned) {
                break;
            }
        }
        mprotect(pool.stacks + static_cast<size_t>(index) * pool.stackStride, guard, PROT_NONE);
        const bool started = StartWorker(pool, index, Work);
        const std::lock_guard<std::mutex> lock(pool.mutex);
        if (!started) {
            pool.planned = pool.workers;
            break;
        }
        ++pool.workers;
    }
    return Work(argument);
}

// Starts the workers, with `pool`'s mutex held: one for every usable core
// but one, as many as can be made. The stacks of all are taken here, before
// anything the caller makes next (a canvas) can take their room; this
// thread starts only the first worker, which starts the rest. They take no
// asynchronous signal, which stays with the program's own threads.
void Start(Pool& pool) {
    pool.started = true;
    const int wanted = UsableCores() - 1;
    if (wanted <= 0) {
        return;
    }
    ShareOneMallocArena();
    sigset_t blocked;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) {
        sigdelset(&blocked, fault);
    }
    sigset_t before;
    const bool masked = pthread_sigmask(SIG_SETMASK, &blocked, &before) == 0;
    pool.stackStride = kWorkerStackBytes + static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* block = mmap(nullptr, pool.stackStride * static_cast<size_t>(wanted),
                       PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (block != MAP_FAILED) {
        pool.stacks = static_cast<uint8_t*>(block);
        pool.planned = wanted;
        if (StartWorker(pool, 0, StartOthers)) {
            pool.workers = 1;
        } else {
            munmap(block, pool.stackStride * static_cast<size_t>(wanted));
            pool.stacks = nullptr;
            pool.planned = 0;
        }
    }
    pthread_attr_t attributes;
    // Without room for the block: stacks one by one, as many as fit.
    if (!pool.stacks && pthread_attr_init(&attributes) == 0) {
        pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t worker;
        while (pool.workers < wanted && pthread_create(&worker, &attributes, Work, &pool) == 0) {
            ++pool.workers;
        }
        pool.planned = pool.workers;
        pthread_attr_destroy(&attributes);
    }
    if (masked) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
}

// The pool with its workers started, `lock` holding its mutex.
Pool& LockStartedPool(std::unique_lock<std::mutex>& lock) {
    Pool& pool = ThePool();
    lock = std::unique_lock<std::mutex>(pool.mutex);
    if (!pool.started) {
        Start(pool);
    }
    return pool;
}

#endif  // QUORVEL_DRAW_THREADS

}  // namespace

void StartWorkers() {
#if QUORVEL_DRAW_THREADS
    if (g_drawThreads) {
        std::unique_lock<std::mutex> lock;
        LockStartedPool(lock);
    }
#endif
}

int PlannedWorkers() {
#if QUORVEL_DRAW_THREADS
    if (!g_drawThreads) {
        return 0;
    }
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.started ? pool.planned : std::max(UsableCores() - 1, 0);
#else
    return 0;
#endif
}

size_t WorkersAddressSpace() {
#if QUORVEL_DRAW_THREADS
    // Each stack with its guard page.
    return static_cast<size_t>(std::max(UsableCores() - 1, 0)) *
           (kWorkerStackBytes + static_cast<size_t>(sysconf(_SC_PAGESIZE)));
#else
    return 0;
#endif
}

void RunInParallel(int count, int threads, const std::function<void(int)>& work) {
#if QUORVEL_DRAW_THREADS
    const int helpers = std::min(threads, count) - 1;
    if (helpers > 0 && g_drawThreads) {
        Run run;
        run.work = &work;
        run.count = count;
        std::unique_lock<std::mutex> lock;
        Pool& pool = LockStartedPool(lock);
        // Workers still starting join when they start.
        run.wanted = std::min(helpers, pool.planned);
        if (run.wanted > 0) {
            run.later = pool.runs;
            pool.runs = &run;
            if (run.wanted >= pool.workers) {
                pool.wake.notify_all();
            } else {
                for (int i = 0; i < run.wanted; ++i) {
                    pool.wake.notify_one();
                }
            }
        }
        lock.unlock();
        run.Take();
        lock.lock();
        if (run.wanted > 0) {
            Unlist(pool, run);
            run.wanted = 0;
        }
        pool.finished.wait(lock, [&] { return run.joined == 0; });
        return;
    }
#else
    static_cast<void>(threads);
#endif
    for (int item = 0; item < count; ++item) {
        RunItem(work, item);
    }
}

std::shared_ptr<Task> Post(std::function<void()> job) {
    auto task = std::make_shared<Task>();
    task->job = std::move(job);
#if QUORVEL_DRAW_THREADS
    if (g_drawThreads) {
        std::unique_lock<std::mutex> lock;
        Pool& pool = LockStartedPool(lock);
        if (pool.planned > 0) {
            pool.Queue(task);
            pool.wake.notify_one();
            return task;
        }
    }
#endif
    RunJob(task->job);
    task->job = nullptr;
    task->state = Task::State::Done;
    return task;
}

void Wait(const std::shared_ptr<Task>& task) {
    if (!task) {
        return;
    }
#if QUORVEL_DRAW_THREADS
    Pool& pool = ThePool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    if (task->state == Task::State::Queued) {
        pool.Unqueue(*task);
        RunTask(pool, lock, *task);
        return;
    }
    pool.finished.wait(lock, [&] { return task->state == Task::State::Done; });
#endif
}

bool Done(const std::shared_ptr<Task>& task) {
    if (!task) {
        return true;
    }
#if QUORVEL_DRAW_THREADS
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> lock(pool.mutex);
#endif
    return task->state == Task::State::Done;
}

void WaitForAllTasks() {
#if QUORVEL_DRAW_THREADS
    Pool& pool = ThePool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    for (;;) {
        if (pool.first) {
            const std::shared_ptr<Task> task = pool.TakeFirst();
            RunTask(pool, lock, *task);
        } else if (pool.running > 0) {
            pool.finished.wait(lock);
        } else {
            return;
        }
    }
#endif
}

}  // namespace quorvel::platform::gdi

namespace quorvel::testing {

void SetDrawThreads(bool enabled) {
    platform::gdi::g_drawThreads = enabled;
}

size_t WorkerStacksAddressSpace() {
    return platform::gdi::WorkersAddressSpace();
}

int StartAllWorkers() {
#if QUORVEL_DRAW_THREADS
    platform::gdi::StartWorkers();
    platform::gdi::Pool& pool = platform::gdi::ThePool();
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(pool.mutex);
            if (pool.workers >= pool.planned) {
                return pool.workers;
            }
        }
        usleep(1000);
    }
#else
    return 0;
#endif
}

}  // namespace quorvel::testing
