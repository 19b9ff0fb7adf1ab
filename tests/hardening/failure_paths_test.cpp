// SPDX-License-Identifier: MIT
// Failure paths of the whole program, driven for real with the platform's
// failure switch on the headless display: WinMain runs in-process (in a child
// of its own per case), the idle handler looks at the screen after start-up,
// repaints every window, looks again and presses Esc. Every window is
// compared with quorvel-render's picture of its size and depth.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "headless_run.h"

namespace {

using hardening::Image;
using quorvel::testing::FailingCall;

using Monitors = std::vector<quorvel::headless::Monitor>;

// Primary, a portrait monitor to its right, a smaller one left of it.
const Monitors kThreeMonitors = {{0, 0, 1024, 768}, {1024, 0, 768, 1024}, {-800, 0, 800, 600}};

const Image& Reference(int width, int height, int depth) {
    return hardening::CachedReference(width, height, depth);
}

// Renders every monitor's reference before a child is forked, so that children
// share the parent's cache.
void PrepareReferences(const Monitors& monitors, int depth) {
    for (const auto& m : monitors) Reference(m.width, m.height, depth);
}

std::string Size(const RECT& r) {
    return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + " at (" +
           std::to_string(r.left) + ", " + std::to_string(r.top) + ")";
}

// How the primary window (1024 x 768) looks when the failure does not keep
// its canvas from being built.
enum class Look {
    Pattern,             // exactly quorvel-render's picture
    NoLargeEmblem,       // the centre disc's grey where the large emblem goes
    NoSmallEmblemDiscs,  // the corner circles' black where the emblem discs go
    NoPalette,           // static colours only: ramp levels fall to their nearest
};

bool InBox(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}

// Compares the primary window with its reference as `look` says; also
// checks that the reference really differs there, so the check can fail.
std::string CheckPrimary(const Image& actual, const Image& reference, Look look) {
    switch (look) {
    case Look::Pattern: return hardening::FirstMismatch(actual, reference);
    case Look::NoLargeEmblem: {
        // The large emblem's 134 x 67 lands at (445, 351) on 1024 x 768.
        Image expected = reference;
        for (int y = 351; y < 351 + 67; ++y)
            for (int x = 445; x < 445 + 134; ++x) expected.pixels[y * 1024 + x] = 0xC0C0C0;
        if (hardening::FirstMismatch(reference, expected).empty())
            return "the reference shows no large emblem";
        return hardening::FirstMismatch(actual, expected);
    }
    case Look::NoSmallEmblemDiscs: {
        // The boxes of the four emblem discs on 1024 x 768.
        const int boxes[4][4] = {
            {42, 42, 150, 150}, {874, 42, 982, 150}, {42, 618, 150, 726}, {874, 618, 982, 726}};
        auto inDisc = [&](int x, int y) {
            for (const auto& b : boxes)
                if (InBox(x, y, b[0], b[1], b[2], b[3])) return true;
            return false;
        };
        const test_support::PixelAccepts black = [&](int x, int y, uint32_t a, uint32_t) {
            return inDisc(x, y) && a == 0;
        };
        const std::string mismatch = hardening::FirstMismatch(actual, reference, black);
        if (!mismatch.empty()) return mismatch;
        for (const auto& b : {boxes[0], boxes[1]}) {
            bool differs = false;
            for (int y = b[1]; y < b[3] && !differs; ++y)
                for (int x = b[0]; x < b[2] && !differs; ++x)
                    differs = actual.At(x, y) != reference.At(x, y);
            if (!differs)
                return "an emblem disc is drawn at (" + std::to_string(b[0]) + ", " +
                       std::to_string(b[1]) + ") although its emblem failed to load";
        }
        return "";
    }
    case Look::NoPalette: {
        using test_support::IsStaticColour;
        const test_support::PixelAccepts fallen = [](int, int, uint32_t a, uint32_t e) {
            return !IsStaticColour(e) && IsStaticColour(a);
        };
        bool rampInReference = false;
        for (uint32_t c : reference.pixels) rampInReference |= !IsStaticColour(c);
        if (!rampInReference) return "the reference shows no palette colour at all";
        return hardening::FirstMismatch(actual, reference, fallen);
    }
    }
    return "";
}

struct Scenario {
    const char* name;
    int depth;
    FailingCall call;
    int count;
    int skip;
    std::set<size_t> blackAtFirst;  // windows (in creation order) black after start-up
    Look primaryLook;
};

// Checks every window: black when `black` names it, else its pattern (the
// primary one as `look` says). Failures go to `failures` with `when`.
void CheckWindows(const std::string& when, int depth, const std::set<size_t>& black, Look look,
                  std::vector<std::string>* failures) {
    const auto windows = quorvel::headless::Windows();
    for (size_t i = 0; i < windows.size(); ++i) {
        const RECT& r = windows[i].rect;
        const Image actual = hardening::ScreenOf(r);
        const std::string where = when + ", window " + std::to_string(i) + " " + Size(r) + ": ";
        std::string problem;
        if (black.count(i)) {
            problem = hardening::FirstPixelNot(actual, 0);
        } else {
            const Image& reference = Reference(actual.width, actual.height, depth);
            problem = i == 0 ? CheckPrimary(actual, reference, look)
                             : hardening::FirstMismatch(actual, reference);
        }
        if (!problem.empty()) failures->push_back(where + problem);
    }
}

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

class FailurePaths : public ::testing::TestWithParam<Scenario> {};

// A call fails on the first paints and succeeds afterwards: the affected
// windows stay black until the next paint builds their canvas; a failed
// palette or emblem leaves the pattern without it, and the repaint changes
// nothing. Nothing is left allocated at the end.
TEST_P(FailurePaths, FirstPaintFailsThenTheProgramRecovers) {
    const Scenario& s = GetParam();
    PrepareReferences(kThreeMonitors, s.depth);
    hardening::PrivateRuntimeDir lockDir;
    const std::string report = hardening::RunIsolated([&] {
        std::vector<std::string> failures;
        quorvel::headless::Start(kThreeMonitors, s.depth);
        quorvel::testing::FailCall(s.call, s.count, s.skip);
        const int result = hardening::RunProgram(
            {[&] {
                 if (quorvel::headless::Windows().size() != kThreeMonitors.size())
                     failures.push_back(std::to_string(quorvel::headless::Windows().size()) +
                                        " windows after start-up, expected 3");
                 CheckWindows("after start-up", s.depth, s.blackAtFirst, s.primaryLook, &failures);
                 quorvel::testing::ClearFailures();
                 hardening::RepaintAll();
             },
             [&] {
                 CheckWindows("after the repaint", s.depth, {}, s.primaryLook, &failures);
                 quorvel::headless::PushKey(VK_ESCAPE);
             }},
            &failures);
        hardening::CheckAfterEnd(result, &failures);
        return failures;
    });
    EXPECT_EQ(report, "") << s.name;
}

INSTANTIATE_TEST_SUITE_P(
    EachCall, FailurePaths,
    ::testing::Values(
        Scenario{
            "CanvasDcOfPrimary", 32, FailingCall::CreateCompatibleDC, 1, 0, {0}, Look::Pattern},
        Scenario{"CanvasDcOfEveryWindow",
                 32,
                 FailingCall::CreateCompatibleDC,
                 3,
                 0,
                 {0, 1, 2},
                 Look::Pattern},
        Scenario{"CanvasBitmapOfPrimary",
                 32,
                 FailingCall::CreateCompatibleBitmap,
                 1,
                 0,
                 {0},
                 Look::Pattern},
        Scenario{"CanvasBitmapOfFurtherMonitor",
                 32,
                 FailingCall::CreateCompatibleBitmap,
                 1,
                 1,
                 {1},
                 Look::Pattern},
        Scenario{"CanvasDcAt8Bpp", 8, FailingCall::CreateCompatibleDC, 1, 0, {0}, Look::Pattern},
        Scenario{
            "CanvasBitmapAt8Bpp", 8, FailingCall::CreateCompatibleBitmap, 1, 0, {0}, Look::Pattern},
        Scenario{"RampPalette", 8, FailingCall::CreatePalette, 1, 0, {}, Look::NoPalette},
        Scenario{"LargeEmblem", 32, FailingCall::LoadBitmapA, 1, 0, {}, Look::NoLargeEmblem},
        Scenario{"LargeEmblemAt8Bpp", 8, FailingCall::LoadBitmapA, 1, 0, {}, Look::NoLargeEmblem},
        Scenario{"SmallEmblem", 32, FailingCall::LoadBitmapA, 1, 1, {}, Look::NoSmallEmblemDiscs}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// A window that cannot be created: for the primary screen WinMain returns 0
// at once with no window; for a further monitor the enumeration stops there,
// the windows made so far show their pattern and Esc ends the program.
TEST(WindowCreation, FailedWindowEndsTheEnumeration) {
    const struct {
        int skip;
        size_t windows;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    PrepareReferences(kThreeMonitors, 32);
    for (const auto& c : cases) {
        hardening::PrivateRuntimeDir lockDir;
        const std::string report = hardening::RunIsolated([&] {
            std::vector<std::string> failures;
            quorvel::headless::Start(kThreeMonitors, 32);
            quorvel::testing::FailCall(FailingCall::CreateWindowExA, 1, c.skip);
            std::vector<std::function<void()>> steps;
            if (c.windows > 0) {
                steps.push_back([&] {
                    const auto windows = quorvel::headless::Windows();
                    if (windows.size() != c.windows) {
                        failures.push_back(std::to_string(windows.size()) + " windows, expected " +
                                           std::to_string(c.windows));
                    }
                    for (size_t i = 0; i < windows.size() && i < c.windows; ++i) {
                        const auto& m = kThreeMonitors[i];
                        const RECT& r = windows[i].rect;
                        if (r.left != m.x || r.top != m.y || r.right != m.x + m.width ||
                            r.bottom != m.y + m.height)
                            failures.push_back("window " + std::to_string(i) + " covers " +
                                               Size(r));
                    }
                    CheckWindows("running", 32, {}, Look::Pattern, &failures);
                    quorvel::headless::PushKey(VK_ESCAPE);
                });
            }
            hardening::CheckAfterEnd(hardening::RunProgram(steps, &failures), &failures);
            return failures;
        });
        EXPECT_EQ(report, "") << "CreateWindowExA failing after " << c.skip << " windows";
    }
}

// Monitors whose short side is below 10 pixels get a window that stays
// black, at both depths; 10 x 10 is the smallest with a pattern.
TEST(TinyMonitors, StayBlackAndTheOthersShowThePattern) {
    const Monitors monitors = {{0, 0, 1024, 768},
                               {1024, 0, 9, 768},
                               {1033, 0, 1, 1},
                               {1034, 0, 600, 9},
                               {1634, 0, 10, 10}};
    const std::set<size_t> black = {1, 2, 3};
    for (int depth : {32, 8}) {
        PrepareReferences(monitors, depth);
        hardening::PrivateRuntimeDir lockDir;
        const std::string report = hardening::RunIsolated([&] {
            std::vector<std::string> failures;
            quorvel::headless::Start(monitors, depth);
            const int result = hardening::RunProgram(
                {[&] {
                     if (quorvel::headless::Windows().size() != monitors.size())
                         failures.push_back(std::to_string(quorvel::headless::Windows().size()) +
                                            " windows, expected " +
                                            std::to_string(monitors.size()));
                     CheckWindows("after start-up", depth, black, Look::Pattern, &failures);
                     hardening::RepaintAll();
                 },
                 [&] {
                     CheckWindows("after the repaint", depth, black, Look::Pattern, &failures);
                     quorvel::headless::PushKey(VK_ESCAPE);
                 }},
                &failures);
            hardening::CheckAfterEnd(result, &failures);
            return failures;
        });
        EXPECT_EQ(report, "") << "at " << depth << " bpp";
    }
}

}  // namespace
