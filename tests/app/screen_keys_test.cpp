// SPDX-License-Identifier: MIT
// The test screens through the whole program on the headless display: the
// keys step every monitor at once, F1 and H show and hide the help, and the
// command line starts on a screen or steps by time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "pattern_window.h"
#include "screens.h"
#include "startup.h"
#include "temp_folder.h"
#include "testing.h"

namespace {

using quorvel::headless::Monitor;

const std::vector<Monitor> kTwoMonitors = {
    {0, 0, 1024, 768},    // primary
    {1024, 0, 600, 800},  // portrait, right of it
};

// The last screen, by the table.
const int kLast = kTestScreenCount - 1;

// The key table: what each key does from the first, a middle and the last
// screen. -1: the key picks no screen.
struct KeyCase {
    WPARAM key;
    int fromFirst;
    int fromMiddle;  // from screen 4
    int fromLast;
};

TEST(ScreenForKey, EveryKeyFromTheFirstAMiddleAndTheLastScreen) {
    const KeyCase cases[] = {
        {VK_SPACE, 1, 5, 0},
        {VK_RIGHT, 1, 5, 0},
        {VK_DOWN, 1, 5, 0},
        {VK_NEXT, 1, 5, 0},
        {VK_LEFT, kLast, 3, kLast - 1},
        {VK_UP, kLast, 3, kLast - 1},
        {VK_PRIOR, kLast, 3, kLast - 1},
        {VK_BACK, kLast, 3, kLast - 1},
        {VK_HOME, 0, 0, 0},
        {VK_END, kLast, kLast, kLast},
        {'1', 0, 0, 0},
        {'5', 4, 4, 4},
        {'9', 8, 8, 8},
        {'0', -1, -1, -1},
        {VK_RETURN, -1, -1, -1},
        {VK_TAB, -1, -1, -1},
        {'A', -1, -1, -1},
        {VK_F1, -1, -1, -1},
        {VK_ESCAPE, -1, -1, -1},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(ScreenForKey(c.key, 0), c.fromFirst) << "key " << c.key;
        EXPECT_EQ(ScreenForKey(c.key, 4), c.fromMiddle) << "key " << c.key;
        EXPECT_EQ(ScreenForKey(c.key, kLast), c.fromLast) << "key " << c.key;
    }
}

// What the screen shows of `monitor`, and what the window's canvas holds:
// after a paint they are the same.
std::vector<uint32_t> Shown(const Monitor& m) {
    return quorvel::headless::ReadScreen(RECT{m.x, m.y, m.x + m.width, m.y + m.height});
}

std::vector<uint32_t> CanvasOf(PatternWindow& window) {
    std::vector<uint32_t> pixels(static_cast<size_t>(window.width) * window.height);
    if (!window.memDC) return {};
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = window.width;
    info.bmiHeader.biHeight = -window.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(window.memDC, window.canvasBitmap, 0, window.height, pixels.data(), &info,
              DIB_RGB_COLORS);
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

class ScreenKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(runtimeDir.path.empty());
        setenv("XDG_RUNTIME_DIR", runtimeDir.path.c_str(), 1);
    }
    void TearDown() override { quorvel::headless::SetIdleHandler(nullptr); }

    // Runs WinMain with `commandLine` on a new headless display; `steps` run
    // one per idle moment, and Esc follows the last. An idle moment after
    // that is a failure.
    int Run(const char* commandLine, std::vector<std::function<void()>> steps) {
        quorvel::headless::Start(kTwoMonitors, 32);
        size_t next = 0;
        quorvel::headless::SetIdleHandler([&] {
            if (next < steps.size()) {
                steps[next++]();
                if (next == steps.size()) quorvel::headless::PushKey(VK_ESCAPE);
            } else {
                ADD_FAILURE() << "the program did not end after Esc";
                PostQuitMessage(0);
            }
        });
        std::string line = commandLine;
        const int result = WinMain(GetModuleHandleA(nullptr), nullptr, &line[0], SW_SHOWNORMAL);
        EXPECT_EQ(next, steps.size()) << "the program ended early";
        return result;
    }

    // Every window shows screen `index`, with the help as `help`, and, while
    // no help is drawn over it, every monitor of `monitors` shows its
    // window's canvas pixel for pixel.
    void ExpectEveryMonitorShows(int index, bool help = false,
                                 const std::vector<Monitor>& monitors = kTwoMonitors) {
        ASSERT_EQ(g_windows.size(), monitors.size());
        for (size_t i = 0; i < g_windows.size(); ++i) {
            PatternWindow& window = *g_windows[i];
            EXPECT_EQ(window.screen, index) << "monitor " << i;
            EXPECT_EQ(window.helpShown, help) << "monitor " << i;
            EXPECT_EQ(window.width, monitors[i].width);
            EXPECT_EQ(window.height, monitors[i].height);
            ASSERT_NE(window.memDC, nullptr) << "monitor " << i;
            if (help) continue;
            EXPECT_TRUE(Shown(monitors[i]) == CanvasOf(window))
                << "monitor " << i << " does not show its canvas of " << kTestScreens[index].name;
        }
    }

    test_support::TempFolder runtimeDir{"quorvel-screen-keys"};
};

// From the pattern through every screen and back with each key; each step
// changes both monitors, the focused and the other.
TEST_F(ScreenKeys, KeysStepEveryMonitorTogether) {
    struct Step {
        WPARAM key;
        int expected;
    };
    std::vector<Step> script = {{VK_HOME, 0}};
    for (int i = 1; i <= kLast; ++i) {
        script.push_back({static_cast<WPARAM>(i % 2 ? VK_SPACE : VK_RIGHT), i});
    }
    script.push_back({VK_NEXT, 0});
    script.push_back({VK_BACK, kLast});
    script.push_back({VK_PRIOR, kLast - 1});
    script.push_back({VK_UP, kLast - 2});
    script.push_back({VK_LEFT, kLast - 3});
    script.push_back({VK_DOWN, kLast - 2});
    script.push_back({'3', 2});
    script.push_back({VK_END, kLast});
    script.push_back({VK_RETURN, kLast});  // no screen key: nothing changes
    script.push_back({VK_HOME, 0});
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        ExpectEveryMonitorShows(0);
        quorvel::headless::PushKey(static_cast<int>(script[0].key));
    });
    for (size_t s = 0; s < script.size(); ++s) {
        steps.push_back([&, s] {
            ExpectEveryMonitorShows(script[s].expected);
            if (s + 1 < script.size())
                quorvel::headless::PushKey(static_cast<int>(script[s + 1].key));
        });
    }
    EXPECT_EQ(Run("", steps), 0);
    EXPECT_TRUE(g_windows.empty());
    EXPECT_EQ(quorvel::testing::LiveGdiObjects(), 0);
}

// F1 shows the help on every monitor and F1 takes it away, likewise H; the
// screen is its canvas again afterwards, and a screen key keeps the help.
TEST_F(ScreenKeys, HelpKeysToggleEveryMonitor) {
    EXPECT_EQ(Run("", {
                          [] { quorvel::headless::PushKey(VK_F1); },
                          [&] {
                              ExpectEveryMonitorShows(0, true);
                              quorvel::headless::PushKey(VK_F1);
                          },
                          [&] {
                              ExpectEveryMonitorShows(0, false);
                              quorvel::headless::PushKey('H');
                          },
                          [&] {
                              ExpectEveryMonitorShows(0, true);
                              quorvel::headless::PushKey(VK_SPACE);
                          },
                          [&] {
                              ExpectEveryMonitorShows(1, true);
                              quorvel::headless::PushKey('H');
                          },
                          [&] { ExpectEveryMonitorShows(1, false); },
                      }),
              0);
}

// After a display change every window, the new monitor's too, shows the
// screen and the help that were shown, drawn for its new size.
TEST_F(ScreenKeys, DisplayChangeKeepsTheScreenAndTheHelp) {
    const std::vector<Monitor> after = {
        {0, 0, 800, 600},       // the primary, a new mode
        {800, 0, 600, 800},     // the portrait one, moved
        {-1024, 0, 1024, 768},  // a new one, left of the primary
    };
    EXPECT_EQ(Run("", {
                          [] { quorvel::headless::PushKey(VK_END); },
                          [] { quorvel::headless::PushKey(VK_F1); },
                          [&] {
                              ExpectEveryMonitorShows(kLast, true);
                              quorvel::headless::ChangeMonitors(after, 32);
                          },
                          [&] {
                              ExpectEveryMonitorShows(kLast, true, after);
                              quorvel::headless::PushKey(VK_F1);
                          },
                          [&] { ExpectEveryMonitorShows(kLast, false, after); },
                      }),
              0);
    EXPECT_EQ(quorvel::testing::LiveGdiObjects(), 0);
}

// --screen starts every monitor on that screen, by name or number.
TEST_F(ScreenKeys, CommandLineStartsOnAScreen) {
    EXPECT_EQ(Run("--screen gamma", {[&] { ExpectEveryMonitorShows(8); }}), 0);
    EXPECT_EQ(Run("--screen \"12\"", {[&] { ExpectEveryMonitorShows(11); }}), 0);
}

// --cycle 1 steps every monitor to the next screen once a second, from the
// --screen it started on; a key still steps in between.
TEST_F(ScreenKeys, CycleStepsByTime) {
    EXPECT_EQ(Run("--screen 11 --cycle 1", {
                                               [&] { ExpectEveryMonitorShows(10); },
                                               [&] { ExpectEveryMonitorShows(11); },
                                               [&] {
                                                   ExpectEveryMonitorShows(0);
                                                   quorvel::headless::PushKey(VK_END);
                                               },
                                               [&] { ExpectEveryMonitorShows(kLast); },
                                           }),
              0);
}

}  // namespace
