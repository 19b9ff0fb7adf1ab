// SPDX-License-Identifier: MIT
// The program and quorvel-render under an address-space limit (what
// `ulimit -v` sets), swept from far too little to enough:
// - the program (WinMain in a child of its own per run, on the headless
//   display) on one 3840x2160 monitor and on eight: it never dies, every
//   monitor shows either exactly quorvel-render's pattern or black (a
//   drawing call lost for lack of memory would leave a picture that is
//   neither), and with the band threads it shows as many monitors as with
//   every band drawn on the calling thread, at every limit;
// - quorvel-render 3840x2160: it never dies of a signal; it writes the
//   picture or says in one line that memory ran out (status 2), and once a
//   limit is enough, every larger one is too.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "headless_run.h"
#include "run_command.h"
#include "temp_folder.h"

namespace {

using hardening::Image;
using Monitors = std::vector<quorvel::headless::Monitor>;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
// One 3840x2160 buffer of 32-bit pixels: a window's pixels, or its canvas.
constexpr size_t kBuffer = size_t{kWidth} * kHeight * 4;

Monitors FourKMonitors(int count) {
    Monitors monitors;
    for (int i = 0; i < count; ++i) monitors.push_back({i * kWidth, 0, kWidth, kHeight});
    return monitors;
}

// The address space the process holds now, in bytes.
size_t AddressSpaceNow() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// How one run ended: the monitors showing the pattern, and anything that
// must not happen (a death, a monitor neither the pattern nor black).
struct Outcome {
    int shown = 0;
    std::string problems;
    bool inconclusive = false;  // the look itself ran out of memory
};

// Looks at every monitor row by row (small read-backs, which fit where a
// whole screen might not): "pattern", "black" or what else it shows.
std::string LookOf(const quorvel::headless::Monitor& m) {
    const Image& reference = hardening::CachedReference(m.width, m.height, 32);
    if (reference.pixels.empty()) return "no reference picture";
    bool pattern = true;
    bool black = true;
    for (int y = 0; y < m.height && (pattern || black); ++y) {
        const std::vector<uint32_t> row =
            quorvel::headless::ReadScreen(RECT{m.x, m.y + y, m.x + m.width, m.y + y + 1});
        if (row.size() != static_cast<size_t>(m.width)) return "a row could not be read";
        for (int x = 0; x < m.width; ++x) {
            pattern = pattern && row[static_cast<size_t>(x)] == reference.At(x, y);
            black = black && row[static_cast<size_t>(x)] == 0;
        }
    }
    if (pattern) return "pattern";
    if (black) return "black";
    return "neither the pattern nor black";
}

// Runs the program on `monitors` under `limit` bytes of address space,
// with or without the band threads, and says what its monitors show once
// it is up; Esc ends it.
Outcome RunUnderLimit(const Monitors& monitors, size_t limit, bool threads) {
    hardening::PrivateRuntimeDir lockDir;
    const std::string report = hardening::RunIsolated([&] {
        std::vector<std::string> lines;
        const rlimit cap{limit, limit};
        if (setrlimit(RLIMIT_AS, &cap) != 0) return std::vector<std::string>{"setrlimit failed"};
        quorvel::testing::SetDrawThreads(threads);
        quorvel::headless::Start(monitors, 32);
        int shown = 0;
        std::vector<std::string> ignored;  // an early end under the limit is not a fault
        hardening::RunProgram(
            {[&] {
                try {
                    for (const auto& m : monitors) {
                        const std::string look = LookOf(m);
                        if (look == "pattern") {
                            ++shown;
                        } else if (look != "black") {
                            lines.push_back("monitor at x " + std::to_string(m.x) + ": " + look);
                        }
                    }
                } catch (const std::bad_alloc&) {
                    lines.push_back("inconclusive");
                }
                quorvel::headless::PushKey(VK_ESCAPE);
            }},
            &ignored);
        lines.push_back("shown " + std::to_string(shown));
        return lines;
    });
    Outcome outcome;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("shown ", 0) == 0) {
            outcome.shown = std::stoi(line.substr(6));
        } else if (line == "inconclusive") {
            outcome.inconclusive = true;
        } else if (line.rfind("the program exited on its own", 0) == 0) {
            // The platform ended the process with its one line (a display
            // that cannot start under the limit): nothing shown.
        } else {
            outcome.problems += line + "; ";
        }
    }
    return outcome;
}

// The sweep over `count` 4K monitors: limits from the process's own size
// up to room for every monitor's pixels and canvas and a little more.
void SweepMonitors(int count, size_t step) {
    const Monitors monitors = FourKMonitors(count);
    hardening::CachedReference(kWidth, kHeight, 32);  // before the children fork
    const size_t base = AddressSpaceNow();
    ASSERT_GT(base, 0u);
    const size_t top = base + (2 * static_cast<size_t>(count) + 2) * kBuffer;
    std::string shownByLimit;
    int shownAtTop = -1;
    for (size_t limit = base; limit <= top; limit += step) {
        // The workers' stacks are what threads may take beyond one thread.
        const Outcome threaded = RunUnderLimit(
            monitors, limit + quorvel::testing::WorkerStacksAddressSpace(), true);
        const Outcome single = RunUnderLimit(monitors, limit, false);
        const std::string at = "ulimit -v " + std::to_string(limit / 1024) + " kB (" +
                               std::to_string((limit - base) / 1024) + " kB above the test's own)";
        EXPECT_EQ(threaded.problems, "") << at << ", band threads";
        EXPECT_EQ(single.problems, "") << at << ", one thread";
        if (threaded.inconclusive || single.inconclusive) {
            shownByLimit += " ?";
            continue;
        }
        EXPECT_EQ(threaded.shown, single.shown)
            << at << ": the band threads show " << threaded.shown << " of " << count
            << " monitors, one thread shows " << single.shown;
        shownByLimit += " " + std::to_string(threaded.shown);
        shownAtTop = single.shown;
    }
    std::printf("monitors shown from %zu kB up in steps of %zu kB:%s\n", base / 1024, step / 1024,
                shownByLimit.c_str());
    EXPECT_EQ(shownAtTop, count) << "the sweep never reaches room for every monitor";
}

TEST(AddressSpace, OneFourKMonitorShowsThePatternOrBlackAndNeverDies) {
    SweepMonitors(1, kBuffer / 64);
}

TEST(AddressSpace, EightFourKMonitorsShowAsManyWithTheBandThreadsAsWithOne) {
    SweepMonitors(8, kBuffer / 2);
}

TEST(AddressSpace, RenderNeverDiesAndSucceedsFromOneLimitUp) {
    test_support::TempFolder dir("quorvel-address-space");
    ASSERT_FALSE(dir.path.empty());
    // From far below a 3840x2160 canvas to well past the render's peak,
    // in 1,000 kB steps: the faults found sat in windows a few MB wide.
    std::vector<size_t> limits;
    for (size_t kb = 30000; kb <= 160000; kb += 1000) limits.push_back(kb * 1024);
    std::vector<test_support::CommandResult> runs(limits.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency() / 2); ++t) {
        pool.emplace_back([&] {
            for (size_t i = next++; i < limits.size(); i = next++) {
                test_support::CommandOptions options;
                options.memoryLimit = limits[i];
                const std::string png = dir.path + "/" + std::to_string(i) + ".png";
                runs[i] = test_support::RunRender({"3840x2160", "-o", png}, options);
                std::remove(png.c_str());
            }
        });
    }
    for (std::thread& t : pool) t.join();
    size_t firstSuccess = limits.size();
    for (size_t i = 0; i < limits.size(); ++i) {
        const auto& run = runs[i];
        const std::string at = "ulimit -v " + std::to_string(limits[i] / 1024) + " kB";
        if (run.status == 0) {
            EXPECT_EQ(run.err, "") << at;
            firstSuccess = std::min(firstSuccess, i);
            continue;
        }
        EXPECT_EQ(run.status, 2) << at << ": " << run.err;
        EXPECT_EQ(run.err.rfind("quorvel-render: ", 0), 0u) << at << ": " << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << at << ", not one line: " << run.err;
        EXPECT_EQ(firstSuccess, limits.size())
            << at << " fails where " << limits[firstSuccess] / 1024 << " kB was enough";
    }
    ASSERT_LT(firstSuccess, limits.size()) << "no limit of the sweep was enough";
    EXPECT_GT(firstSuccess, 0u) << "the smallest limit was enough: the sweep starts too high";
    std::printf("quorvel-render 3840x2160 succeeds from ulimit -v %zu kB\n",
                limits[firstSuccess] / 1024);
}

}  // namespace
