// SPDX-License-Identifier: MIT
// The process's pool of workers: a parallel run does every item once with
// any number of threads, from a background job too, and even while every
// worker is busy; background jobs no worker has started run on the thread
// that waits for them, in the order they were posted; the bands of a replay
// go to the pool's workers, which start once, one for every core but one,
// and sleep without a wake-up while idle; a forked child gets a pool of its
// own.
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "canvas.h"
#include "gdi/objects.h"
#include "gdi/work_pool.h"
#include "testing/testing.h"

// A child forked from this multi-threaded test starts threads of its own
// (its pool's workers), which ThreadSanitizer refuses by default.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() {
    return "die_after_fork=0";
}
#endif

// AddressSanitizer's allocator keeps its locks across a fork: a child
// forked while another thread is inside it (allocating, or a worker still
// starting, which allocates its sanitizer state) may find one held for
// good and hang. The fork test runs in the plain and ThreadSanitizer builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kForkSafeAllocator = false;
#else
constexpr bool kForkSafeAllocator = true;
#endif

namespace quorvel::gdi_test {
namespace {

using platform::gdi::Done;
using platform::gdi::ForEachBand;
using platform::gdi::Post;
using platform::gdi::RunInParallel;
using platform::gdi::Task;
using platform::gdi::Wait;
using platform::gdi::WaitForAllTasks;

// The name the pool's workers carry.
constexpr char kWorkerName[] = "quorvel-pool";

int UsableCores() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The thread ids of this process, and of those named `name` ("": all).
std::set<pid_t> Tasks(const std::string& name = "") {
    std::set<pid_t> tasks;
    DIR* folder = opendir("/proc/self/task");
    if (!folder) {
        return tasks;
    }
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string taskName;
        std::getline(comm, taskName);
        if (name.empty() || taskName == name) {
            tasks.insert(static_cast<pid_t>(std::stoi(entry->d_name)));
        }
    }
    closedir(folder);
    return tasks;
}

// Starts the pool (a run that wants every thread) and gives its workers.
std::set<pid_t> StartedWorkers() {
    const size_t started = static_cast<size_t>(quorvel::testing::StartAllWorkers());
    // Each worker names itself as it starts.
    std::set<pid_t> workers = Tasks(kWorkerName);
    for (int i = 0; i < 10000 && workers.size() < started; ++i) {
        usleep(1000);
        workers = Tasks(kWorkerName);
    }
    return workers;
}

// Context switches (voluntary and not) of each of `tasks` so far.
std::map<pid_t, long> Switches(const std::set<pid_t>& tasks) {
    std::map<pid_t, long> switches;
    for (pid_t task : tasks) {
        std::ifstream status("/proc/self/task/" + std::to_string(task) + "/status");
        std::string line;
        long count = 0;
        while (std::getline(status, line)) {
            if (line.find("ctxt_switches:") != std::string::npos) {
                count += std::stol(line.substr(line.find(':') + 1));
            }
        }
        switches[task] = count;
    }
    return switches;
}

// Items each done once, each run recording the thread that did it.
struct Tally {
    explicit Tally(int count) : done(static_cast<size_t>(count)), by(static_cast<size_t>(count)) {}
    std::vector<std::atomic<int>> done;
    std::vector<std::thread::id> by;
    std::function<void(int)> Work() {
        return [this](int item) {
            ++done[static_cast<size_t>(item)];
            by[static_cast<size_t>(item)] = std::this_thread::get_id();
        };
    }
    // The items not done exactly once.
    std::string Faults() const {
        std::string faults;
        for (size_t i = 0; i < done.size(); ++i) {
            if (done[i] != 1) {
                faults += " item " + std::to_string(i) + " x" + std::to_string(done[i].load());
            }
        }
        return faults;
    }
};

// A gate that jobs wait at until it opens; it counts those waiting. A
// guard opens it after a minute, so that a pool that waits where it should
// not fails the test rather than hanging it.
class Gate {
public:
    Gate()
        : guard_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!changed_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; })) {
                  open_ = true;
                  changed_.notify_all();
              }
          }) {}
    ~Gate() {
        Open();
        guard_.join();
    }
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Returns once `count` jobs wait at the gate.
    void AwaitWaiting(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ >= count || open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
    std::thread guard_;
};

// Keeps every worker of the pool waiting at a gate until it is destroyed
// (its jobs finished); skips the test where the pool has no workers.
class BusyWorkers {
public:
    BusyWorkers() : workers_(static_cast<int>(StartedWorkers().size())) {
        for (int i = 0; i < workers_; ++i) {
            jobs_.push_back(Post([this] { gate_.Pass(); }));
        }
        gate_.AwaitWaiting(workers_);
    }
    ~BusyWorkers() {
        gate_.Open();
        for (const std::shared_ptr<Task>& job : jobs_) {
            Wait(job);
        }
    }
    int workers() const { return workers_; }
    bool AllBusy() const {
        return std::none_of(jobs_.begin(), jobs_.end(),
                            [](const std::shared_ptr<Task>& job) { return Done(job); });
    }
    Gate& gate() { return gate_; }

private:
    int workers_;
    Gate gate_;
    std::vector<std::shared_ptr<Task>> jobs_;
};

class WorkPoolTest : public GdiTest {
protected:
    void TearDown() override {
        quorvel::testing::SetDrawThreads(true);
        quorvel::testing::SetDeferredDrawing(0, 0);
        GdiTest::TearDown();
    }
};

// Every item once, whatever the threads; one thread is the caller alone,
// in order; nested runs and runs from background jobs likewise.
TEST_F(WorkPoolTest, ARunDoesEveryItemOnce) {
    struct Case {
        int count;
        int threads;
    };
    const Case cases[] = {{0, 4}, {1, 1}, {1, 64}, {7, 1}, {100, 2}, {3, 16}, {5000, 64}};
    const std::thread::id caller = std::this_thread::get_id();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " items on " + std::to_string(c.threads));
        Tally tally(c.count);
        RunInParallel(c.count, c.threads, tally.Work());
        EXPECT_EQ(tally.Faults(), "");
        if (c.threads == 1) {
            EXPECT_TRUE(std::all_of(tally.by.begin(), tally.by.end(),
                                    [&](std::thread::id id) { return id == caller; }));
        }
    }

    // Each item of an outer run starts a run of its own.
    Tally outer(50);
    Tally inner(50 * 40);
    RunInParallel(50, 64, [&](int item) {
        outer.Work()(item);
        RunInParallel(40, 64, [&](int part) { inner.Work()(item * 40 + part); });
    });
    EXPECT_EQ(outer.Faults(), "");
    EXPECT_EQ(inner.Faults(), "");

    // From background jobs, several at once.
    std::vector<std::unique_ptr<Tally>> tallies;
    std::vector<std::shared_ptr<Task>> jobs;
    for (int i = 0; i < 8; ++i) {
        tallies.push_back(std::make_unique<Tally>(3000));
        Tally& tally = *tallies.back();
        jobs.push_back(Post([&tally] { RunInParallel(3000, 64, tally.Work()); }));
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        Wait(jobs[i]);
        EXPECT_TRUE(Done(jobs[i]));
        EXPECT_EQ(tallies[i]->Faults(), "") << "job " << i;
    }
}

// With every worker busy, a run is done by its caller alone, from the
// program's thread and from a job the waiting thread runs itself.
TEST_F(WorkPoolTest, ARunNeedsNoFreeWorker) {
    BusyWorkers busy;
    if (busy.workers() == 0) {
        GTEST_SKIP() << "the pool has no workers";
    }
    const std::thread::id caller = std::this_thread::get_id();
    Tally tally(500);
    RunInParallel(500, 64, tally.Work());
    EXPECT_EQ(tally.Faults(), "");
    EXPECT_TRUE(std::all_of(tally.by.begin(), tally.by.end(),
                            [&](std::thread::id id) { return id == caller; }));

    Tally fromJob(500);
    const std::shared_ptr<Task> job = Post([&] { RunInParallel(500, 64, fromJob.Work()); });
    Wait(job);
    EXPECT_EQ(fromJob.Faults(), "");
    EXPECT_TRUE(busy.AllBusy());
}

// A job no worker has started runs at once on the thread that waits for
// it, while the workers are busy with jobs posted before it.
TEST_F(WorkPoolTest, WaitRunsAJobNoWorkerStartedOnTheWaitingThread) {
    BusyWorkers busy;
    if (busy.workers() == 0) {
        GTEST_SKIP() << "the pool has no workers";
    }
    std::thread::id ranOn;
    const std::shared_ptr<Task> job = Post([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_FALSE(Done(job));
    Wait(job);
    EXPECT_TRUE(Done(job));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(busy.AllBusy()) << "the workers' jobs were let go before the job ran";
}

// Jobs no worker has started run on the thread that waits for all, in the
// order they were posted; it returns once the workers' jobs are done too.
TEST_F(WorkPoolTest, WaitForAllTasksRunsWhatIsQueuedInOrder) {
    std::vector<int> order;
    std::vector<std::thread::id> ranOn;
    {
        BusyWorkers busy;
        if (busy.workers() == 0) {
            GTEST_SKIP() << "the pool has no workers";
        }
        for (int i = 0; i < 20; ++i) {
            Post([&, i] {
                order.push_back(i);
                ranOn.push_back(std::this_thread::get_id());
            });
        }
        // The last job lets the workers' jobs finish, which the wait then
        // waits for.
        Post([&] { busy.gate().Open(); });
        WaitForAllTasks();
        EXPECT_TRUE(!busy.AllBusy());
    }
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) {
        expected[static_cast<size_t>(i)] = i;
    }
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(std::all_of(ranOn.begin(), ranOn.end(),
                            [](std::thread::id id) { return id == std::this_thread::get_id(); }));
}

// Jobs run on the workers while nobody waits for them; what each did is
// there once it is waited for, whatever the order of the waits.
TEST_F(WorkPoolTest, PostedJobsRunWithoutAWait) {
    const std::set<pid_t> workers = StartedWorkers();
    if (workers.empty()) {
        GTEST_SKIP() << "the pool has no workers";
    }
    std::promise<pid_t> ran;
    std::future<pid_t> ranOn = ran.get_future();
    const std::shared_ptr<Task> first = Post([&] { ran.set_value(gettid()); });
    const pid_t worker = ranOn.get();  // no Wait: a worker must run it
    EXPECT_EQ(workers.count(worker), 1U) << "ran on thread " << worker;
    Wait(first);

    std::vector<int> values(200, 0);
    std::vector<std::shared_ptr<Task>> jobs;
    for (int i = 0; i < 200; ++i) {
        jobs.push_back(Post([&values, i] { values[static_cast<size_t>(i)] = i + 1; }));
    }
    for (int i = 199; i >= 0; --i) {
        Wait(jobs[static_cast<size_t>(i)]);
        EXPECT_EQ(values[static_cast<size_t>(i)], i + 1);
    }
    EXPECT_TRUE(Done(nullptr));
}

// Without the draw threads, everything runs on the caller: a run, and a
// job, which is done when Post returns.
TEST_F(WorkPoolTest, WithoutDrawThreadsEverythingRunsOnTheCaller) {
    quorvel::testing::SetDrawThreads(false);
    const std::thread::id caller = std::this_thread::get_id();
    Tally tally(300);
    RunInParallel(300, 64, tally.Work());
    EXPECT_EQ(tally.Faults(), "");
    EXPECT_TRUE(std::all_of(tally.by.begin(), tally.by.end(),
                            [&](std::thread::id id) { return id == caller; }));
    std::thread::id ranOn;
    const std::shared_ptr<Task> job = Post([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_TRUE(Done(job));
    EXPECT_EQ(ranOn, caller);
}

// The bands of replays go to the pool's workers, which start once, at most
// one for every core but one: replays start no thread of their own.
TEST_F(WorkPoolTest, ReplaysShareTheBandsWithThePoolsWorkers) {
    const std::set<pid_t> workers = StartedWorkers();
    const std::set<pid_t> started = Tasks();
    EXPECT_LE(workers.size(), static_cast<size_t>(UsableCores() - 1));

    std::set<pid_t> allowed = workers;
    allowed.insert(gettid());
    for (int round = 0; round < 5; ++round) {
        std::vector<pid_t> bandThreads(64);
        ForEachBand(64, int64_t{64} << 20,
                    [&](int band) { bandThreads[static_cast<size_t>(band)] = gettid(); });
        for (size_t band = 0; band < bandThreads.size(); ++band) {
            EXPECT_EQ(allowed.count(bandThreads[band]), 1U)
                << "band " << band << " on thread " << bandThreads[band];
        }
        // And a real canvas's replay.
        Canvas canvas(1920, 1080);
        RECT rect{10, 10, 1900, 1070};
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 128));
        FillRect(canvas.dc(), &rect, brush);
        DeleteObject(brush);
        EXPECT_EQ(GetPixel(canvas.dc(), 960, 540), RGB(0, 0, 128));
        EXPECT_EQ(Tasks(), started) << "after replay " << round;
    }
}

// A band that runs out of memory is drawn again on the calling thread.
TEST_F(WorkPoolTest, ABandOutOfMemoryIsDoneAgainByTheCaller) {
    for (bool threads : {true, false}) {
        quorvel::testing::SetDrawThreads(threads);
        std::vector<std::atomic<int>> calls(64);
        std::vector<std::thread::id> lastBy(64);
        ForEachBand(64, int64_t{64} << 20, [&](int band) {
            const size_t i = static_cast<size_t>(band);
            lastBy[i] = std::this_thread::get_id();
            if (++calls[i] == 1 && band % 5 == 2) {
                throw std::bad_alloc();
            }
        });
        for (size_t band = 0; band < calls.size(); ++band) {
            SCOPED_TRACE("band " + std::to_string(band) + (threads ? " with" : " without") +
                         " threads");
            EXPECT_EQ(calls[band], band % 5 == 2 ? 2 : 1);
            if (band % 5 == 2) {
                EXPECT_EQ(lastBy[band], std::this_thread::get_id());
            }
        }
    }
}

// Idle workers sleep: over an idle second, none is switched in. A worker
// still on its way to sleep after the last run may be seen once, so a few
// seconds are looked at; one that wakes on a timer moves in every one.
TEST_F(WorkPoolTest, IdleWorkersNeverWake) {
    const std::set<pid_t> workers = StartedWorkers();
    if (workers.empty()) {
        GTEST_SKIP() << "the pool has no workers";
    }
    Wait(Post([] {}));
    std::map<pid_t, long> before = Switches(workers);
    bool quiet = false;
    for (int second = 0; second < 5 && !quiet; ++second) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::map<pid_t, long> after = Switches(workers);
        quiet = after == before;
        before = after;
    }
    EXPECT_TRUE(quiet) << "a worker woke in every second while there was nothing to do";
}

// What a forked child says: its report ("" when all is well), or how it
// ended otherwise. A child that gives no answer in a minute is killed.
std::string InChild(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string report;
        try {
            report = body();
        } catch (...) {
            report = "an exception";
        }
        report = "done:" + report;
        const ssize_t written = write(pipeEnds[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return "fork failed";
    }
    std::string report;
    pollfd answer{pipeEnds[0], POLLIN, 0};
    while (poll(&answer, 1, 60000) == 1) {
        char buffer[256];
        const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
        if (got <= 0) {
            break;
        }
        report.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    if (report.empty()) {
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        return report + "child ended by signal " + std::to_string(WTERMSIG(status));
    }
    if (WEXITSTATUS(status) != 0) {
        return report + "child exited with status " + std::to_string(WEXITSTATUS(status));
    }
    if (report.rfind("done:", 0) != 0) {
        return report + "no answer";
    }
    return report.substr(5);
}

// A child forked while the parent's pool is busy (another thread posting
// and running in parallel) starts a pool of its own, as large as the
// parent's, and uses it; a job the parent queued runs on the child's Wait.
TEST_F(WorkPoolTest, AForkedChildHasAPoolOfItsOwn) {
    if (!kForkSafeAllocator) {
        GTEST_SKIP() << "this build's allocator does not survive a fork beside busy threads";
    }
    const size_t parentWorkers = StartedWorkers().size();
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        while (!stop) {
            Wait(Post([] { RunInParallel(16, 4, [](int) {}); }));
        }
    });
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("child " + std::to_string(round));
        std::thread::id queuedRanOn;
        std::shared_ptr<Task> queued;
        std::unique_ptr<BusyWorkers> busyWorkers;
        if (round == 3 && parentWorkers > 0) {
            // Every worker busy, so that this job is still queued at the fork.
            busyWorkers = std::make_unique<BusyWorkers>();
            queued = Post([&] { queuedRanOn = std::this_thread::get_id(); });
        }
        const std::string report = InChild([&]() -> std::string {
            std::string faults;
            if (!Tasks(kWorkerName).empty()) {
                faults += "the parent's workers are listed; ";
            }
            if (queued) {
                Wait(queued);
                if (queuedRanOn != std::this_thread::get_id()) {
                    faults += "the parent's queued job did not run on the child's Wait; ";
                }
            }
            Tally tally(2000);
            RunInParallel(2000, 64, tally.Work());
            if (!tally.Faults().empty()) {
                faults += "run:" + tally.Faults() + "; ";
            }
            const std::set<pid_t> workers = StartedWorkers();
            if (workers.size() != parentWorkers) {
                faults += std::to_string(workers.size()) + " workers, the parent has " +
                          std::to_string(parentWorkers) + "; ";
            }
            if (!workers.empty()) {
                std::promise<pid_t> ran;
                std::future<pid_t> ranOn = ran.get_future();
                const std::shared_ptr<Task> job = Post([&] { ran.set_value(gettid()); });
                if (workers.count(ranOn.get()) != 1) {
                    faults += "a job ran on no worker of the child; ";
                }
                Wait(job);
            }
            WaitForAllTasks();
            return faults;
        });
        EXPECT_EQ(report, "");
        busyWorkers.reset();
        Wait(queued);
    }
    stop = true;
    if (busy.joinable()) {
        busy.join();
    }
}

}  // namespace
}  // namespace quorvel::gdi_test
