// SPDX-License-Identifier: MIT
// Where windows are and which is on top: SetWindowPos moves, sizes and
// restacks them (the program follows display changes with it), ShowWindow
// and the SWP show flags hide and show them. Checked by what the screen
// shows, where clicks and keys go and which messages arrive; the messages
// and stacking are those the Windows build gets under Wine.
#include "window_layer.h"

namespace quorvel::window_test {
namespace {

const uint32_t kRed = 0xFF0000;
const uint32_t kBlue = 0x0000FF;

// The WM_MOVE and WM_SIZE messages received, with their lParam.
std::vector<std::pair<UINT, LPARAM>> Placements() {
    std::vector<std::pair<UINT, LPARAM>> result;
    for (const Received& r : g_received) {
        if (r.message == WM_MOVE || r.message == WM_SIZE) result.push_back({r.message, r.lParam});
    }
    return result;
}

// The messages `window` received, numbers only, of those in `kinds`.
std::vector<UINT> ReceivedBy(HWND window, const std::vector<UINT>& kinds) {
    std::vector<UINT> result;
    for (const Received& r : g_received) {
        if (r.hwnd == window && std::count(kinds.begin(), kinds.end(), r.message))
            result.push_back(r.message);
    }
    return result;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A shown window moves and sizes as SetWindowPos says and is painted anew
// there; it gets WM_MOVE (the new top-left) and WM_SIZE (the new size), the
// move first, each only when that changed.
TEST_F(WindowLayerTest, SetWindowPosMovesAndSizes) {
    struct Case {
        const char* name;
        int x, y, cx, cy;
        UINT flags;
        RECT expected;
        std::vector<std::pair<UINT, LPARAM>> messages;
    };
    const Case cases[] = {
        {"move",
         30,
         20,
         0,
         0,
         SWP_NOSIZE | SWP_NOZORDER,
         {30, 20, 50, 30},
         {{WM_MOVE, MAKELPARAM(30, 20)}}},
        {"size",
         9,
         9,
         12,
         30,
         SWP_NOMOVE | SWP_NOZORDER,
         {0, 0, 12, 30},
         {{WM_SIZE, MAKELPARAM(12, 30)}}},
        {"move and size",
         5,
         6,
         30,
         20,
         SWP_NOZORDER,
         {5, 6, 35, 26},
         {{WM_MOVE, MAKELPARAM(5, 6)}, {WM_SIZE, MAKELPARAM(30, 20)}}},
        {"onto the second monitor",
         70,
         30,
         24,
         18,
         SWP_NOZORDER,
         {70, 30, 94, 48},
         {{WM_MOVE, MAKELPARAM(70, 30)}, {WM_SIZE, MAKELPARAM(24, 18)}}},
        {"to where it is", 0, 0, 20, 10, SWP_NOZORDER, {0, 0, 20, 10}, {}},
    };
    RegisterTestClass(RGB(255, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = MakeWindow(RECT{0, 0, 20, 10});
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        g_received.clear();
        EXPECT_TRUE(SetWindowPos(window, nullptr, c.x, c.y, c.cx, c.cy, c.flags));
        Drain();
        RECT rect;
        ASSERT_TRUE(GetWindowRect(window, &rect));
        EXPECT_TRUE(SameRect(rect, c.expected));
        EXPECT_EQ(Placements(), c.messages);
        EXPECT_TRUE(ScreenShows(96, 48, c.expected, kRed, 0));
        DestroyWindow(window);
    }
}

// A hidden window moved and sized gets the same messages but stays off the
// screen; shown afterwards, it appears at its new place.
TEST_F(WindowLayerTest, SetWindowPosOfAHiddenWindow) {
    RegisterTestClass(RGB(255, 0, 0));
    HWND window = MakeWindow(RECT{0, 0, 20, 10});
    EXPECT_TRUE(SetWindowPos(window, nullptr, 10, 5, 30, 20, SWP_NOZORDER));
    EXPECT_EQ(Placements(), (std::vector<std::pair<UINT, LPARAM>>{{WM_MOVE, MAKELPARAM(10, 5)},
                                                                  {WM_SIZE, MAKELPARAM(30, 20)}}));
    Drain();
    EXPECT_TRUE(ScreenShows(96, 48, RECT{0, 0, 0, 0}, 0, 0)) << "a hidden window shows";
    ShowWindow(window, SW_SHOW);
    Drain();
    EXPECT_TRUE(ScreenShows(96, 48, RECT{10, 5, 40, 25}, kRed, 0));
}

// Stacking by SetWindowPos, as the Windows build under Wine stacks two
// overlapping windows: HWND_TOPMOST and HWND_NOTOPMOST move a window into or
// out of the topmost band, each time to the top of its new band; a null
// insert-after (HWND_TOP) raises it within its band; SWP_NOZORDER leaves the
// order. The screen and a click in the overlap show which is on top.
TEST_F(WindowLayerTest, SetWindowPosStacksTopmostAndOtherWindows) {
    RegisterClassWith("Red", CreateSolidBrush(RGB(255, 0, 0)));
    RegisterClassWith("Blue", CreateSolidBrush(RGB(0, 0, 255)));
    HWND a = MakeWindow(RECT{0, 0, 40, 40}, WS_EX_TOPMOST, "Red");
    HWND b = MakeWindow(RECT{20, 20, 60, 48}, 0, "Blue");
    ShowWindow(a, SW_SHOW);
    ShowWindow(b, SW_SHOW);
    Drain();

    struct Step {
        const char* name;
        std::vector<HWND> calls;  // the windows given this call, in turn
        HWND insertAfter;
        UINT flags;
        HWND onTop;
        bool aTopmost, bTopmost;
    };
    const UINT kKeep = SWP_NOMOVE | SWP_NOSIZE;
    const Step steps[] = {
        {"shown: the topmost window above", {}, nullptr, 0, a, true, false},
        {"a leaves the topmost band, still above b", {a}, HWND_NOTOPMOST, kKeep, a, false, false},
        {"b made topmost goes above a", {b}, HWND_TOPMOST, kKeep, b, false, true},
        {"a made topmost goes above b, topmost too", {a}, HWND_TOPMOST, kKeep, a, true, true},
        {"both leave the band, a then b: b on top", {a, b}, HWND_NOTOPMOST, kKeep, b, false, false},
        {"a raised", {a}, nullptr, kKeep, a, false, false},
        {"b with SWP_NOZORDER stays below", {b}, nullptr, kKeep | SWP_NOZORDER, a, false, false},
        {"b made topmost", {b}, HWND_TOPMOST, kKeep, b, false, true},
        {"a raised stays below the topmost b", {a}, nullptr, kKeep, b, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        for (HWND window : s.calls) {
            EXPECT_TRUE(SetWindowPos(window, s.insertAfter, 0, 0, 0, 0, s.flags));
        }
        EXPECT_EQ(ScreenPixel(30, 30), Hex(s.onTop == a ? kRed : kBlue)) << "the overlap";
        EXPECT_EQ(ScreenPixel(5, 5), Hex(kRed)) << "a alone";
        EXPECT_EQ(ScreenPixel(55, 45), Hex(kBlue)) << "b alone";
        Drain();
        quorvel::headless::PushClick(30, 30);
        const std::vector<MSG> got = Drain();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
        EXPECT_EQ(got[0].hwnd, s.onTop) << "the click in the overlap";
        for (const auto& info : quorvel::headless::Windows()) {
            const bool topmost = info.exStyle & WS_EX_TOPMOST;
            if (info.hwnd == a) {
                EXPECT_EQ(topmost, s.aTopmost) << "a's topmost style";
            } else if (info.hwnd == b) {
                EXPECT_EQ(topmost, s.bTopmost) << "b's topmost style";
            }
        }
    }
}

// SW_HIDE takes a window off the screen: it gets WM_SHOWWINDOW (FALSE), the
// window below shows again and gets the clicks, and the keys go to the
// window left on top. Hiding a hidden window does nothing; showing it again
// repaints it with its class brush on top.
TEST_F(WindowLayerTest, ShowWindowHideTakesTheWindowOffTheScreen) {
    RegisterClassWith("Red", CreateSolidBrush(RGB(255, 0, 0)));
    RegisterClassWith("Blue", CreateSolidBrush(RGB(0, 0, 255)));
    HWND below = MakeWindow(RECT{0, 0, 40, 40}, 0, "Red");
    HWND above = MakeWindow(RECT{20, 20, 60, 48}, 0, "Blue");
    ShowWindow(below, SW_SHOW);
    ShowWindow(above, SW_SHOW);
    Drain();
    ASSERT_EQ(ScreenPixel(30, 30), Hex(kBlue));

    g_received.clear();
    EXPECT_TRUE(ShowWindow(above, SW_HIDE)) << "it was visible";
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].message, static_cast<UINT>(WM_SHOWWINDOW));
    EXPECT_EQ(g_received[0].wParam, static_cast<WPARAM>(FALSE));
    Drain();
    EXPECT_TRUE(ScreenShows(96, 48, RECT{0, 0, 40, 40}, kRed, 0));
    for (const auto& info : quorvel::headless::Windows()) {
        if (info.hwnd != above) continue;
        EXPECT_FALSE(info.visible);
        EXPECT_EQ(info.style & WS_VISIBLE, 0u) << "a hidden window keeps WS_VISIBLE";
    }

    // Drawing into the hidden window shows nowhere.
    FillWindow(above, RGB(0, 255, 0));
    EXPECT_TRUE(ScreenShows(96, 48, RECT{0, 0, 40, 40}, kRed, 0));

    quorvel::headless::PushClick(30, 30);
    quorvel::headless::PushKey('K');
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].hwnd, below) << "the click";
    EXPECT_EQ(got[2].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(got[2].hwnd, below) << "the key";

    g_received.clear();
    EXPECT_FALSE(ShowWindow(above, SW_HIDE)) << "it was hidden";
    EXPECT_TRUE(g_received.empty()) << "hiding a hidden window sent messages";

    EXPECT_FALSE(ShowWindow(above, SW_SHOW)) << "it was hidden";
    EXPECT_EQ(ReceivedBy(above, {WM_SHOWWINDOW}), std::vector<UINT>{WM_SHOWWINDOW});
    Drain();
    EXPECT_EQ(ScreenPixel(30, 30), Hex(kBlue));
    EXPECT_EQ(ScreenPixel(50, 40), Hex(kBlue));
}

// SWP_SHOWWINDOW and SWP_HIDEWINDOW show and hide a window as ShowWindow
// does, but send no WM_SHOWWINDOW; shown this way after a move, it appears
// at its new place.
TEST_F(WindowLayerTest, SetWindowPosShowsAndHides) {
    RegisterTestClass(RGB(255, 0, 0));
    HWND window = MakeWindow(RECT{0, 0, 20, 10});
    EXPECT_TRUE(
        SetWindowPos(window, nullptr, 8, 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW));
    Drain();
    EXPECT_TRUE(ScreenShows(96, 48, RECT{8, 4, 28, 14}, kRed, 0));
    EXPECT_TRUE(ReceivedBy(window, {WM_SHOWWINDOW}).empty()) << "SWP_SHOWWINDOW sent WM_SHOWWINDOW";

    g_received.clear();
    EXPECT_TRUE(SetWindowPos(window, nullptr, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW));
    Drain();
    EXPECT_TRUE(ScreenShows(96, 48, RECT{0, 0, 0, 0}, 0, 0)) << "a hidden window shows";
    EXPECT_TRUE(ReceivedBy(window, {WM_SHOWWINDOW}).empty()) << "SWP_HIDEWINDOW sent WM_SHOWWINDOW";
    EXPECT_FALSE(ShowWindow(window, SW_SHOW)) << "SWP_HIDEWINDOW left it visible";
}

}  // namespace
}  // namespace quorvel::window_test
