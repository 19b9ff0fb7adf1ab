// SPDX-License-Identifier: MIT
// Test support for the window layer: a headless display of two monitors
// side by side (64 x 48 and 32 x 48), window classes whose procedure records
// what it receives, windows made and destroyed per test, and the message
// queue served until it is empty.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pixel_assertions.h"
#include "testing.h"

namespace quorvel::window_test {

using test_support::Hex;

// A message as a test window's procedure received it.
struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What the test windows' procedures received, in order.
inline std::vector<Received> g_received;

// The numbers of the messages received, in order.
inline std::vector<UINT> ReceivedMessages() {
    std::vector<UINT> messages;
    for (const Received& r : g_received) messages.push_back(r.message);
    return messages;
}

inline LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_received.push_back({window, message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

// Every pixel of the screen from (0, 0) to (width, height) is `inside`
// within `filled` and `outside` elsewhere; names the first pixel that is not.
inline ::testing::AssertionResult ScreenShows(int width, int height, const RECT& filled,
                                              uint32_t inside, uint32_t outside) {
    test_support::Image expected = test_support::Filled(width, height, outside);
    for (int y = std::max(0, int{filled.top}); y < std::min(height, int{filled.bottom}); ++y) {
        for (int x = std::max(0, int{filled.left}); x < std::min(width, int{filled.right}); ++x)
            expected.At(x, y) = inside;
    }
    return test_support::SamePixels(quorvel::headless::ReadScreen(RECT{0, 0, width, height}),
                                    expected.pixels, width);
}

// The screen pixel at (x, y) as "0xRRGGBB".
inline std::string ScreenPixel(int x, int y) {
    return Hex(quorvel::headless::ReadScreen(RECT{x, y, x + 1, y + 1})[0]);
}

class WindowLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorvel::headless::Start({{0, 0, 64, 48}, {64, 0, 32, 48}}, 32);
        g_received.clear();
    }

    void TearDown() override {
        for (HWND window : windows) {
            if (IsWindow(window)) {
                DestroyWindow(window);
            }
        }
        for (const std::string& name : classes) {
            UnregisterClassA(name.c_str(), instance);
        }
        quorvel::headless::SetIdleHandler(nullptr);
        EXPECT_EQ(quorvel::testing::LiveGdiObjects(), 0);
    }

    // Registers the class `name` with this background brush (the class
    // deletes it when it goes).
    void RegisterClassWith(const char* name, HBRUSH background) {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.hInstance = instance;
        windowClass.hbrBackground = background;
        windowClass.lpszClassName = name;
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
        classes.push_back(name);
    }

    // Registers the test class with a solid background of `background`.
    void RegisterTestClass(COLORREF background) {
        RegisterClassWith("LayerTest", CreateSolidBrush(background));
    }

    HWND MakeWindow(const RECT& rect, DWORD exStyle = 0, const char* className = "LayerTest") {
        HWND window = CreateWindowExA(exStyle, className, "t", WS_POPUP, rect.left, rect.top,
                                      rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                      nullptr, instance, nullptr);
        windows.push_back(window);
        return window;
    }

    // Paints the whole client area of `window` in `color` through GetDC.
    void FillWindow(HWND window, COLORREF color) {
        HDC dc = GetDC(window);
        HBRUSH brush = CreateSolidBrush(color);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
    }

    // The messages GetMessageA hands out until the idle handler would run;
    // only WM_PAINT is dispatched.
    std::vector<MSG> Drain() {
        return Serve([](const MSG& msg) {
            if (msg.message == WM_PAINT) DispatchMessageA(&msg);
        });
    }

    // Serves the queue as the program's loop does (TranslateMessage, then
    // DispatchMessageA) until the idle handler would run; returns what
    // GetMessageA handed out.
    std::vector<MSG> RunLoop() {
        return Serve([](const MSG& msg) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        });
    }

    HINSTANCE instance = GetModuleHandleA(nullptr);
    std::vector<HWND> windows;
    std::vector<std::string> classes;

private:
    template <class Handle>
    std::vector<MSG> Serve(Handle handle) {
        std::vector<MSG> messages;
        bool idle = false;
        quorvel::headless::SetIdleHandler([&] {
            idle = true;
            PostMessageA(nullptr, WM_NULL, 0, 0);
        });
        MSG msg;
        for (;;) {
            BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (idle) {
                break;
            }
            messages.push_back(msg);
            if (got) {
                handle(msg);
            }
        }
        return messages;
    }
};

}  // namespace quorvel::window_test
