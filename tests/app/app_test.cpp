// SPDX-License-Identifier: MIT
// The whole program in-process on the headless display: WinMain with an idle
// handler that looks at the screen and then presses Esc or clicks.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "session/mutex_scope.h"
#include "pattern_window.h"
#include "startup.h"
#include "temp_folder.h"
#include "testing.h"

namespace {

using quorvel::headless::Monitor;
using quorvel::headless::WindowInfo;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

RECT RectOf(const Monitor& m) {
    return RECT{m.x, m.y, m.x + m.width, m.y + m.height};
}

std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The screen pixel at (x, y) compared with `expected`; the message names the
// pixel with both values.
::testing::AssertionResult ScreenPixelIs(int x, int y, uint32_t expected) {
    uint32_t actual = quorvel::headless::ReadScreen(RECT{x, y, x + 1, y + 1})[0];
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    char text[120];
    std::snprintf(text, sizeof(text), "screen pixel (%d, %d) is %06X, expected %06X", x, y, actual,
                  expected);
    return ::testing::AssertionFailure() << text;
}

// Each test gets its own runtime directory, so the instance lock is private.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(runtimeDir.path.empty()) << "no temporary folder";
        setenv("XDG_RUNTIME_DIR", runtimeDir.path.c_str(), 1);
    }

    void TearDown() override {
        quorvel::headless::SetIdleHandler(nullptr);
        quorvel::testing::ClearFailures();
    }

    // Runs WinMain; `look` runs at the first idle moment (the windows are up
    // and painted) and must end the program. Any later idle moment is a
    // failure: the program should have ended.
    int Run(std::function<void()> look) {
        idleCalls = 0;
        quorvel::headless::SetIdleHandler([this, look] {
            if (idleCalls++ == 0) {
                look();
            } else {
                ADD_FAILURE() << "the program did not end after the input";
                PostQuitMessage(0);
            }
        });
        return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
    }

    test_support::TempFolder runtimeDir{"quorvel-app-test"};
    int idleCalls = 0;
};

// One monitor: exactly one window, the topmost pop-up "QUORVEL"/"Quorvel"
// covering the whole screen, with the pattern's white frame at its corners.
TEST_F(AppTest, OneMonitorGetsOneTopmostPopupCoveringIt) {
    quorvel::headless::Start({{0, 0, 1280, 720}}, 32);
    std::vector<WindowInfo> seen;
    int result = Run([&] {
        seen = quorvel::headless::Windows();
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 720);
        EXPECT_TRUE(ScreenPixelIs(0, 0, kWhite));
        EXPECT_TRUE(ScreenPixelIs(1279, 719, kWhite));
        quorvel::headless::PushKey(VK_ESCAPE);
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(seen.size(), 1u);
    const WindowInfo& window = seen[0];
    EXPECT_TRUE(Same(window.rect, RECT{0, 0, 1280, 720})) << Describe(window.rect);
    EXPECT_EQ(window.className, "QUORVEL");
    EXPECT_EQ(window.title, "Quorvel");
    EXPECT_EQ(window.style & ~WS_VISIBLE, WS_POPUP);
    EXPECT_EQ(window.exStyle, WS_EX_TOPMOST);
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(quorvel::headless::Windows().empty());
    EXPECT_EQ(quorvel::testing::LiveGdiObjects(), 0);
}

// Three monitors, one left of and one above the primary: one window each at
// exactly its rectangle, in enumeration order, each showing its own pattern.
// However the program is ended, every window goes and no GDI object stays.
struct EndCase {
    const char* name;
    bool escape;  // Esc on the focused window, else a click
    int monitor;  // where to click
};

class ThreeMonitors : public AppTest, public ::testing::WithParamInterface<EndCase> {};

const std::vector<Monitor> kThreeMonitors = {
    {0, 0, 1024, 768},        // primary
    {-768, -100, 768, 1024},  // portrait, left of the primary
    {200, -600, 800, 600},    // above the primary
};

TEST_P(ThreeMonitors, EachMonitorGetsAWindowAndAnyInputEndsAll) {
    const EndCase& end = GetParam();
    quorvel::headless::Start(kThreeMonitors, 32);
    std::vector<WindowInfo> seen;
    int result = Run([&] {
        seen = quorvel::headless::Windows();
        for (const Monitor& m : kThreeMonitors) {
            EXPECT_TRUE(ScreenPixelIs(m.x, m.y, kWhite));
            EXPECT_TRUE(ScreenPixelIs(m.x + m.width - 1, m.y + m.height - 1, kWhite));
        }
        if (end.escape) {
            quorvel::headless::PushKey(VK_ESCAPE);
        } else {
            const Monitor& m = kThreeMonitors[end.monitor];
            quorvel::headless::PushClick(m.x + m.width / 2, m.y + m.height / 3);
        }
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(seen.size(), kThreeMonitors.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        RECT expected = RectOf(kThreeMonitors[i]);
        EXPECT_TRUE(Same(seen[i].rect, expected))
            << "window " << i << " at " << Describe(seen[i].rect) << ", expected "
            << Describe(expected);
        EXPECT_TRUE(seen[i].visible) << "window " << i;
        EXPECT_EQ(seen[i].exStyle, WS_EX_TOPMOST) << "window " << i;
    }
    EXPECT_TRUE(quorvel::headless::Windows().empty());
    EXPECT_TRUE(ScreenPixelIs(0, 0, kBlack));
    EXPECT_EQ(quorvel::testing::LiveGdiObjects(), 0);
}

INSTANTIATE_TEST_SUITE_P(, ThreeMonitors,
                         ::testing::Values(EndCase{"EscOnFocusedWindow", true, 0},
                                           EndCase{"ClickOnPrimary", false, 0},
                                           EndCase{"ClickOnLeftMonitor", false, 1},
                                           EndCase{"ClickOnUpperMonitor", false, 2}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

// Esc reaches the window that was shown last (it has the keyboard): that
// window is destroyed by its WM_CLOSE, which ends the loop.
TEST_F(AppTest, EscGoesToTheLastWindowShown) {
    quorvel::headless::Start(kThreeMonitors, 32);
    HWND focused = nullptr;
    int result = Run([&] {
        std::vector<WindowInfo> windows = quorvel::headless::Windows();
        ASSERT_EQ(windows.size(), 3u);
        focused = windows.back().hwnd;
        quorvel::headless::PushKey(VK_ESCAPE);
        // Run the key and the WM_CLOSE it posts; stop before WM_QUIT ends
        // the loop, to see which window went.
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            if (!IsWindow(focused)) {
                break;
            }
        }
        EXPECT_FALSE(IsWindow(focused));
        EXPECT_TRUE(IsWindow(windows[0].hwnd));
        EXPECT_TRUE(IsWindow(windows[1].hwnd));
        PostQuitMessage(0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_NE(focused, nullptr);
}

// A further monitor whose window cannot be made ends the enumeration: the
// third monitor gets no window, and the program runs on with the primary.
TEST_F(AppTest, FailedMonitorWindowEndsEnumerationAndProgramRunsOn) {
    quorvel::headless::Start(kThreeMonitors, 32);
    quorvel::testing::FailCall(quorvel::testing::FailingCall::CreateWindowExA, 1, 1);
    std::vector<WindowInfo> seen;
    int result = Run([&] {
        seen = quorvel::headless::Windows();
        EXPECT_TRUE(ScreenPixelIs(0, 0, kWhite));
        EXPECT_TRUE(ScreenPixelIs(-768, -100, kBlack));
        EXPECT_TRUE(ScreenPixelIs(200, -600, kBlack));
        quorvel::headless::PushClick(10, 10);
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(Same(seen[0].rect, RECT{0, 0, 1024, 768})) << Describe(seen[0].rect);
    EXPECT_TRUE(quorvel::headless::Windows().empty());
    EXPECT_EQ(quorvel::testing::LiveGdiObjects(), 0);
}

// No primary window: WinMain returns 0 at once, without a message loop,
// leaving nothing behind, and the next run works.
TEST_F(AppTest, FailedPrimaryWindowReturnsAtOnce) {
    quorvel::headless::Start(kThreeMonitors, 32);
    quorvel::testing::FailCall(quorvel::testing::FailingCall::CreateWindowExA, 1, 0);
    int result = Run([] {});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(idleCalls, 0) << "a message loop ran";
    EXPECT_TRUE(quorvel::headless::Windows().empty());
    EXPECT_EQ(quorvel::testing::LiveGdiObjects(), 0);

    size_t windows = 0;
    EXPECT_EQ(Run([&] {
                  windows = quorvel::headless::Windows().size();
                  quorvel::headless::PushKey(VK_ESCAPE);
              }),
              0);
    EXPECT_EQ(windows, 3u);
}

// Another copy of the program in a child process: `take` takes the guard
// as that copy's WinMain would and says whether it got it; the copy then
// holds it until Release (or the end of the test).
class OtherCopy {
public:
    explicit OtherCopy(bool (*take)()) {
        if (pipe(ready) != 0 || pipe(release) != 0) {
            return;
        }
        child = fork();
        if (child == 0) {
            close(ready[0]);
            close(release[1]);
            const char status = take() ? 'y' : 'n';
            ssize_t ignored = write(ready[1], &status, 1);
            char byte;
            ignored = read(release[0], &byte, 1);
            (void)ignored;
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
    }
    ~OtherCopy() { Release(); }

    // True when the other copy reports that it took the guard.
    bool Took() {
        char status = 0;
        return child > 0 && read(ready[0], &status, 1) == 1 && status == 'y';
    }

    // Ends the other copy and waits for it, so that its lock is gone.
    void Release() {
        if (child <= 0) {
            return;
        }
        close(release[1]);
        int childStatus = 0;
        waitpid(child, &childStatus, 0);
        close(ready[0]);
        child = -1;
    }

private:
    int ready[2] = {-1, -1};
    int release[2] = {-1, -1};
    pid_t child = -1;
};

// While another process holds the instance lock, WinMain returns 0 showing
// nothing; once that process is gone, a new run works.
TEST_F(AppTest, SecondCopyExitsWhileTheFirstHoldsTheLock) {
    quorvel::headless::Start({{0, 0, 640, 480}}, 32);
    // The first copy: takes the guard as WinMain does, holds it until told.
    OtherCopy first([] {
        HANDLE other = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Quorvel_Utils");
        HANDLE mutex = CreateMutexA(nullptr, FALSE, "Quorvel_Utils");
        return !other && mutex;
    });
    ASSERT_TRUE(first.Took()) << "the first copy could not take the lock";

    int result = Run([] {});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(idleCalls, 0) << "the second copy ran a message loop";
    EXPECT_TRUE(quorvel::headless::Windows().empty());

    first.Release();
    size_t windows = 0;
    EXPECT_EQ(Run([&] {
                  windows = quorvel::headless::Windows().size();
                  quorvel::headless::PushKey(VK_ESCAPE);
              }),
              0);
    EXPECT_EQ(windows, 1u) << "the copy after the first one ended did not run";
}

// Two copies started together both find no mutex open; the one that
// creates it second gets a handle with ERROR_ALREADY_EXISTS (and says in one
// line that another copy runs). Looking for the mutex takes nothing: the
// other copy still creates it.
TEST_F(AppTest, OpenOnlyLooksAndTheSecondCreateFindsTheMutex) {
    quorvel::headless::Start({{0, 0, 640, 480}}, 32);
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Quorvel_Utils"), nullptr);
    OtherCopy other([] {
        HANDLE open = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Quorvel_Utils");
        HANDLE mutex = CreateMutexA(nullptr, FALSE, "Quorvel_Utils");
        return !open && mutex && GetLastError() == ERROR_SUCCESS;
    });
    EXPECT_TRUE(other.Took()) << "the other copy could not create the mutex this copy looked for";

    ::testing::internal::CaptureStderr();
    HANDLE second = CreateMutexA(nullptr, FALSE, "Quorvel_Utils");
    const DWORD error = GetLastError();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(said,
              "quorvel: another copy is already showing the pattern on the headless display\n");
    EXPECT_TRUE(CloseHandle(second));

    other.Release();
    HANDLE again = CreateMutexA(nullptr, FALSE, "Quorvel_Utils");
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "the lock outlived its copy";
    CloseHandle(again);
}

// The mutexes' scope for a copy that looks in one scope and creates in
// another: its check finds nothing, its CreateMutexA finds the mutex, as
// when another copy creates it between the two calls.
int g_scopeCalls = 0;
quorvel::platform::MutexScope LookHereCreateThere() {
    return {g_scopeCalls++ == 0 ? "here" : "there", "the headless display"};
}
quorvel::platform::MutexScope There() {
    return {"there", "the headless display"};
}

// Two copies started together, the other one a moment ahead: this one's
// check finds no mutex, the other one creates it, and this one's
// CreateMutexA reports ERROR_ALREADY_EXISTS: WinMain ends with 0, showing
// nothing.
TEST_F(AppTest, CopyWhoseCreateFindsTheMutexEnds) {
    quorvel::headless::Start({{0, 0, 640, 480}}, 32);
    OtherCopy other([] {
        quorvel::platform::SetMutexScopeSource(There);
        HANDLE mutex = CreateMutexA(nullptr, FALSE, "Quorvel_Utils");
        return mutex && GetLastError() == ERROR_SUCCESS;
    });
    ASSERT_TRUE(other.Took()) << "the other copy could not create the mutex";

    g_scopeCalls = 0;
    quorvel::platform::SetMutexScopeSource(LookHereCreateThere);
    ::testing::internal::CaptureStderr();
    const int result = Run([] { PostQuitMessage(0); });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_scopeCalls, 2) << "WinMain did not look, then create";
    EXPECT_EQ(idleCalls, 0) << "the copy ran a message loop";
    EXPECT_TRUE(quorvel::headless::Windows().empty());
    EXPECT_EQ(said,
              "quorvel: another copy is already showing the pattern on the headless display\n");
}

// The window procedure before Create has stored the object (as during
// CreateWindowExA): WM_PAINT only validates (the class brush leaves the
// window black, no canvas is made) and WM_DESTROY only posts WM_QUIT.
TEST_F(AppTest, WindowProcedureWithoutItsObject) {
    quorvel::headless::Start({{0, 0, 320, 200}}, 32);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    PatternWindow classOwner;
    std::snprintf(classOwner.className, sizeof(classOwner.className), "QUORVEL");
    classOwner.RegisterWindowClass(instance);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "QUORVEL", "Quorvel", WS_POPUP, 0, 0, 320, 200,
                                  nullptr, nullptr, instance, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 0);
    int objectsBefore = quorvel::testing::LiveGdiObjects();
    ShowWindow(window, SW_SHOW);

    EXPECT_EQ(PatternWndProc(window, WM_PAINT, 0, 0), 0);
    EXPECT_TRUE(ScreenPixelIs(0, 0, kBlack));
    EXPECT_TRUE(ScreenPixelIs(319, 199, kBlack));
    EXPECT_EQ(quorvel::testing::LiveGdiObjects(), objectsBefore) << "a canvas was made";
    // Validated: with nothing posted, the next message is the idle handler's
    // WM_QUIT, not another WM_PAINT.
    bool idled = false;
    quorvel::headless::SetIdleHandler([&] {
        idled = true;
        PostQuitMessage(5);
    });
    MSG msg;
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0)) << "got message " << msg.message;
    EXPECT_TRUE(idled);

    idled = false;
    EXPECT_EQ(PatternWndProc(window, WM_DESTROY, 0, 0), 0);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(idled);
    EXPECT_TRUE(IsWindow(window));

    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA("QUORVEL", instance));
    EXPECT_EQ(quorvel::testing::LiveGdiObjects(), 0);
}

// Close after the window's WM_DESTROY finds nothing to do; a second class
// registration fails and leaves no brush behind.
TEST_F(AppTest, CloseAfterDestroyAndSecondRegistration) {
    quorvel::headless::Start({{0, 0, 320, 200}}, 32);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    PatternWindow first;
    PatternWindow second;
    ASSERT_NE(first.Create(instance, RECT{0, 0, 320, 200}), nullptr);
    int objectsWithClass = quorvel::testing::LiveGdiObjects();
    ASSERT_NE(second.Create(instance, RECT{0, 0, 100, 100}), nullptr);
    EXPECT_EQ(quorvel::testing::LiveGdiObjects(), objectsWithClass)
        << "the failed registration left its brush";
    ShowWindow(first.hwnd, SW_SHOWMAXIMIZED);
    UpdateWindow(first.hwnd);
    RECT placed;
    GetWindowRect(first.hwnd, &placed);
    EXPECT_TRUE(Same(placed, RECT{0, 0, 320, 200})) << Describe(placed);

    DestroyWindow(first.hwnd);
    EXPECT_EQ(first.memDC, nullptr) << "WM_DESTROY did not release the canvas";
    first.Close();
    EXPECT_FALSE(IsWindow(first.hwnd));
    second.Close();
    EXPECT_FALSE(IsWindow(second.hwnd));
    EXPECT_TRUE(UnregisterClassA("QUORVEL", instance));
    EXPECT_EQ(quorvel::testing::LiveGdiObjects(), 0);
}

}  // namespace
