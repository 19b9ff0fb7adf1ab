// SPDX-License-Identifier: MIT
// The whole program (WinMain, in a child of its own per case) on the headless
// display while the monitors change under it: a new mode, a turn to
// portrait, a monitor added or removed, another primary, a clone, a new
// depth. After each change every monitor is covered by exactly one window at
// its rectangle, showing quorvel-render's picture of its new size and depth;
// after changing back, the live GDI objects are as many as before; at the
// end nothing is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "headless_run.h"

namespace {

using hardening::Image;
using Monitors = std::vector<quorvel::headless::Monitor>;

struct Layout {
    Monitors monitors;
    int depth;
};

struct Case {
    const char* name;
    Layout before;
    Layout after;
};

std::string Describe(const RECT& r) {
    return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + " at (" +
           std::to_string(r.left) + ", " + std::to_string(r.top) + ")";
}

// The distinct monitor rectangles, sorted: what the windows must cover.
std::vector<std::string> Expected(const Monitors& monitors) {
    std::vector<std::string> rects;
    for (const auto& m : monitors)
        rects.push_back(Describe(RECT{m.x, m.y, m.x + m.width, m.y + m.height}));
    std::sort(rects.begin(), rects.end());
    rects.erase(std::unique(rects.begin(), rects.end()), rects.end());
    return rects;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Checks that the shown windows cover exactly the layout's monitors, each
// with its pattern.
void CheckCoverage(const std::string& when, const Layout& layout,
                   std::vector<std::string>* failures) {
    std::vector<std::string> shown;
    for (const auto& window : quorvel::headless::Windows()) {
        if (!window.visible) continue;
        shown.push_back(Describe(window.rect));
        const Image actual = hardening::ScreenOf(window.rect);
        const Image& reference =
            hardening::CachedReference(actual.width, actual.height, layout.depth);
        const std::string problem = hardening::FirstMismatch(actual, reference);
        if (!problem.empty())
            failures->push_back(when + ", window " + Describe(window.rect) + ": " + problem);
    }
    std::sort(shown.begin(), shown.end());
    if (shown != Expected(layout.monitors))
        failures->push_back(when + ": windows " + Joined(shown) + " where the monitors are " +
                            Joined(Expected(layout.monitors)));
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class DisplayChange : public ::testing::TestWithParam<Case> {};

TEST_P(DisplayChange, WindowsFollowTheMonitorsAndNothingLeaks) {
    const Case& c = GetParam();
    for (const Layout* layout : {&c.before, &c.after})
        for (const auto& m : layout->monitors)
            hardening::CachedReference(m.width, m.height, layout->depth);
    hardening::PrivateRuntimeDir lockDir;
    const std::string report = hardening::RunIsolated([&] {
        std::vector<std::string> failures;
        int liveBefore = 0;
        quorvel::headless::Start(c.before.monitors, c.before.depth);
        const int result = hardening::RunProgram(
            {[&] {
                 CheckCoverage("at start", c.before, &failures);
                 liveBefore = quorvel::testing::LiveGdiObjects();
                 quorvel::headless::ChangeMonitors(c.after.monitors, c.after.depth);
             },
             [&] {
                 CheckCoverage("after the change", c.after, &failures);
                 quorvel::headless::ChangeMonitors(c.before.monitors, c.before.depth);
             },
             [&] {
                 CheckCoverage("after changing back", c.before, &failures);
                 const int live = quorvel::testing::LiveGdiObjects();
                 if (live != liveBefore)
                     failures.push_back(std::to_string(live) +
                                        " GDI objects alive after changing "
                                        "back, " +
                                        std::to_string(liveBefore) + " before");
                 quorvel::headless::PushKey(VK_ESCAPE);
             }},
            &failures);
        hardening::CheckAfterEnd(result, &failures);
        return failures;
    });
    EXPECT_EQ(report, "") << c.name;
}

// Windows coordinates: the primary first, at (0, 0).
INSTANTIATE_TEST_SUITE_P(
    Changes, DisplayChange,
    ::testing::Values(
        Case{"NewModeOfThePrimary",
             {{{0, 0, 1024, 768}, {1024, 0, 480, 640}}, 32},
             {{{0, 0, 800, 600}, {800, 0, 480, 640}}, 32}},
        Case{"PrimaryTurnedToPortrait", {{{0, 0, 800, 600}}, 32}, {{{0, 0, 600, 800}}, 32}},
        Case{"MonitorsAddedLeftAndAbove",
             {{{0, 0, 800, 600}}, 32},
             {{{0, 0, 800, 600}, {-640, 0, 640, 480}, {0, -480, 640, 480}}, 32}},
        Case{"FurtherMonitorRemoved",
             {{{0, 0, 800, 600}, {800, 0, 640, 480}, {-480, 0, 480, 640}}, 32},
             {{{0, 0, 800, 600}, {-480, 0, 480, 640}}, 32}},
        Case{"AnotherMonitorBecomesPrimary",
             {{{0, 0, 800, 600}, {800, 0, 640, 480}}, 32},
             {{{0, 0, 640, 480}, {-800, 0, 800, 600}}, 32}},
        Case{"SecondMonitorClonesThePrimary",
             {{{0, 0, 800, 600}, {800, 0, 640, 480}}, 32},
             {{{0, 0, 800, 600}, {0, 0, 800, 600}}, 32}},
        Case{"DepthFallsToEightBits",
             {{{0, 0, 800, 600}, {800, 0, 480, 640}}, 32},
             {{{0, 0, 800, 600}, {800, 0, 480, 640}}, 8}}));

}  // namespace
