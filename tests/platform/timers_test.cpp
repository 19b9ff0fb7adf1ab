// SPDX-License-Identifier: MIT
// Window timers: WM_TIMER comes when nothing else waits and repeats;
// KillTimer, DestroyWindow and a new SetTimer of the same id end or replace
// a timer; calls the layer does not take are refused.
#include "window_layer.h"

namespace quorvel::window_test {
namespace {

// Serves the queue as the program's loop does until `count` WM_TIMER
// messages came; returns every message GetMessageA handed out. The headless
// display sleeps until the next timer is due, so this ends.
std::vector<MSG> RunUntilTimers(int count) {
    std::vector<MSG> messages;
    quorvel::headless::SetIdleHandler([] {});
    MSG msg;
    int timers = 0;
    while (timers < count && GetMessageA(&msg, nullptr, 0, 0)) {
        messages.push_back(msg);
        if (msg.message == WM_TIMER) ++timers;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return messages;
}

// A timer's WM_TIMER comes after the posted messages and the paint that
// wait, names the window and the id, and comes again every interval.
TEST_F(WindowLayerTest, TimerComesAfterPostedMessagesAndPaintAndRepeats) {
    RegisterTestClass(RGB(0, 0, 0));
    HWND window = MakeWindow(RECT{0, 0, 64, 48});
    ShowWindow(window, SW_SHOW);
    ASSERT_EQ(SetTimer(window, 7, 10, nullptr), 7u);
    PostMessageA(window, WM_USER, 1, 0);
    const std::vector<MSG> got = RunUntilTimers(3);
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_PAINT));
    int timers = 0;
    for (const MSG& msg : got) {
        if (msg.message != WM_TIMER) continue;
        ++timers;
        EXPECT_EQ(msg.hwnd, window);
        EXPECT_EQ(msg.wParam, 7u);
    }
    EXPECT_EQ(timers, 3);
    EXPECT_TRUE(KillTimer(window, 7));
}

// Of two timers the one with the shorter interval comes first.
TEST_F(WindowLayerTest, ShorterTimerComesFirst) {
    RegisterTestClass(RGB(0, 0, 0));
    HWND window = MakeWindow(RECT{0, 0, 64, 48});
    ASSERT_NE(SetTimer(window, 1, 60000, nullptr), 0u);
    ASSERT_NE(SetTimer(window, 2, 10, nullptr), 0u);
    const std::vector<MSG> got = RunUntilTimers(1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().wParam, 2u);
    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_TRUE(KillTimer(window, 2));
}

// KillTimer ends a timer once; a second SetTimer of an id replaces the
// first; DestroyWindow ends the window's timers and no other window's.
TEST_F(WindowLayerTest, KillSetAgainAndDestroyEndTimers) {
    RegisterTestClass(RGB(0, 0, 0));
    HWND first = MakeWindow(RECT{0, 0, 64, 48});
    HWND second = MakeWindow(RECT{64, 0, 96, 48});
    ASSERT_NE(SetTimer(first, 3, 1000, nullptr), 0u);
    EXPECT_TRUE(KillTimer(first, 3));
    EXPECT_FALSE(KillTimer(first, 3));

    ASSERT_NE(SetTimer(first, 4, 1000, nullptr), 0u);
    ASSERT_NE(SetTimer(first, 4, 2000, nullptr), 0u);
    EXPECT_TRUE(KillTimer(first, 4));
    EXPECT_FALSE(KillTimer(first, 4)) << "setting id 4 again made a second timer";

    ASSERT_NE(SetTimer(first, 5, 1000, nullptr), 0u);
    ASSERT_NE(SetTimer(second, 5, 1000, nullptr), 0u);
    DestroyWindow(first);
    EXPECT_FALSE(KillTimer(first, 5));
    EXPECT_TRUE(KillTimer(second, 5));
}

void CALLBACK TimerCallback(HWND, UINT, UINT_PTR, DWORD) {}

// No thread timers, no callbacks, no timers of dead windows.
TEST_F(WindowLayerTest, TimersTheLayerDoesNotTakeAreRefused) {
    RegisterTestClass(RGB(0, 0, 0));
    HWND window = MakeWindow(RECT{0, 0, 64, 48});
    EXPECT_EQ(SetTimer(nullptr, 1, 100, nullptr), 0u);
    EXPECT_EQ(SetTimer(window, 1, 100, TimerCallback), 0u);
    DestroyWindow(window);
    EXPECT_EQ(SetTimer(window, 1, 100, nullptr), 0u);
    EXPECT_FALSE(KillTimer(window, 1));
}

}  // namespace
}  // namespace quorvel::window_test
