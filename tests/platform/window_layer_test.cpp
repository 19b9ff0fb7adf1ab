// SPDX-License-Identifier: MIT
// The Linux window layer under the program: message order, dead handles,
// classes, painting and erasing, z-order and input, monitors, strings, and
// the instance lock's directory rules.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "temp_folder.h"
#include "window_layer.h"

namespace quorvel::window_test {
namespace {

using quorvel::headless::Monitor;

// Posted messages come in order and all before WM_QUIT, even those posted
// after PostQuitMessage; then input; WM_PAINT only when nothing else waits.
TEST_F(WindowLayerTest, MessageOrder) {
    RegisterTestClass(RGB(0, 0, 0));
    HWND window = MakeWindow(RECT{0, 0, 64, 48});
    ShowWindow(window, SW_SHOW);
    quorvel::headless::PushKey('A');
    PostMessageA(window, WM_USER, 1, 0);
    PostQuitMessage(3);
    PostMessageA(window, WM_USER, 2, 0);

    std::vector<MSG> got = Drain();
    struct Expected {
        UINT message;
        WPARAM wParam;
    };
    const std::vector<Expected> expected = {
        {WM_USER, 1}, {WM_USER, 2}, {WM_QUIT, 3}, {WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {WM_PAINT, 0},
    };
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].message, expected[i].message) << "message " << i;
        EXPECT_EQ(got[i].wParam, expected[i].wParam) << "message " << i;
    }
}

// Keys become characters as the program's loop translates them, as under
// Wine: letters lower case (no Shift is held), digits, space, Enter, Esc,
// Tab and Backspace as themselves, each between its key's WM_KEYDOWN and
// WM_KEYUP with the key-down's lParam; F1 makes none. TranslateMessage is
// nonzero for every key message, translated or not, and zero for others.
TEST_F(WindowLayerTest, TranslateMessageMakesCharactersOfKeys) {
    struct Case {
        const char* name;
        int key;
        WPARAM character;  // 0: none
    };
    const Case cases[] = {
        {"A", 'A', 'a'},          {"Z", 'Z', 'z'},          {"0", '0', '0'},
        {"9", '9', '9'},          {"space", VK_SPACE, ' '}, {"Enter", VK_RETURN, '\r'},
        {"Esc", VK_ESCAPE, 0x1B}, {"Tab", VK_TAB, '\t'},    {"Backspace", VK_BACK, 0x08},
        {"F1", VK_F1, 0},
    };
    RegisterTestClass(RGB(0, 0, 0));
    HWND window = MakeWindow(RECT{0, 0, 10, 10});
    ShowWindow(window, SW_SHOW);
    RunLoop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_received.clear();
        quorvel::headless::PushKey(c.key);
        RunLoop();
        std::vector<Received> keys;
        for (const Received& r : g_received) {
            if (r.message == WM_KEYDOWN || r.message == WM_CHAR || r.message == WM_KEYUP)
                keys.push_back(r);
        }
        const size_t expected = c.character ? 3 : 2;
        ASSERT_EQ(keys.size(), expected);
        EXPECT_EQ(keys.front().message, static_cast<UINT>(WM_KEYDOWN));
        EXPECT_EQ(keys.front().wParam, static_cast<WPARAM>(c.key));
        EXPECT_EQ(keys.back().message, static_cast<UINT>(WM_KEYUP));
        if (c.character) {
            EXPECT_EQ(keys[1].message, static_cast<UINT>(WM_CHAR));
            EXPECT_EQ(keys[1].wParam, c.character);
            EXPECT_EQ(keys[1].lParam, keys[0].lParam);
            EXPECT_EQ(keys[1].hwnd, window);
        }
    }

    const MSG untranslated[] = {{window, WM_KEYDOWN, VK_F1, 1, 0, {0, 0}},
                                {window, WM_KEYUP, 'A', static_cast<LPARAM>(0xC0000001), 0, {0, 0}},
                                {window, WM_SYSKEYDOWN, VK_F4, 1 | (KF_ALTDOWN << 16), 0, {0, 0}}};
    for (const MSG& msg : untranslated) {
        EXPECT_TRUE(TranslateMessage(&msg)) << "message " << msg.message << ", key " << msg.wParam;
    }
    const MSG notAKey = {window, WM_USER, 'A', 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateMessage(&notAKey));
    EXPECT_TRUE(Drain().empty()) << "a character was posted for none of these";
}

// A destroyed window's handle is recognised everywhere and never reused;
// DestroyWindow sends WM_DESTROY then WM_NCDESTROY.
TEST_F(WindowLayerTest, DeadHandles) {
    RegisterTestClass(RGB(0, 0, 0));
    HWND window = MakeWindow(RECT{0, 0, 10, 10});
    ASSERT_TRUE(IsWindow(window));
    g_received.clear();
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(ReceivedMessages(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));

    RECT rect;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(GetWindowRect(window, &rect));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessageA(window, WM_CLOSE, 0, 0));
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, 5), 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 0);
    g_received.clear();
    EXPECT_EQ(SendMessageA(window, WM_PAINT, 0, 0), 0);
    EXPECT_TRUE(g_received.empty());

    HWND next = MakeWindow(RECT{0, 0, 10, 10});
    EXPECT_NE(next, window);
}

// Class names are unique without regard to case; a class with windows
// cannot be unregistered.
TEST_F(WindowLayerTest, ClassRegistration) {
    RegisterTestClass(RGB(0, 0, 0));
    WNDCLASSEXA again = {};
    again.cbSize = sizeof(again);
    again.lpfnWndProc = RecordingProc;
    again.lpszClassName = "layertest";
    EXPECT_EQ(RegisterClassExA(&again), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              instance, nullptr),
              nullptr);
    HWND window = MakeWindow(RECT{0, 0, 4, 4});
    EXPECT_FALSE(UnregisterClassA("LayerTest", instance));
    DestroyWindow(window);
}

// A class can be named by the atom RegisterClassExA returned; an atom no
// class has finds nothing, with the error Windows gives, and crashes nothing.
TEST_F(WindowLayerTest, ClassesByAtom) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "LayerTest";
    const ATOM atom = RegisterClassExA(&windowClass);
    ASSERT_NE(atom, 0);
    HWND window = CreateWindowExA(0, MAKEINTRESOURCEA(atom), "t", WS_POPUP, 0, 0, 4, 4, nullptr,
                                  nullptr, instance, nullptr);
    windows.push_back(window);
    EXPECT_NE(window, nullptr);
    for (WORD unknown : {WORD{5}, static_cast<WORD>(atom + 1)}) {
        SCOPED_TRACE("atom " + std::to_string(unknown));
        EXPECT_EQ(CreateWindowExA(0, MAKEINTRESOURCEA(unknown), "", WS_POPUP, 0, 0, 1, 1, nullptr,
                                  nullptr, instance, nullptr),
                  nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
        EXPECT_FALSE(UnregisterClassA(MAKEINTRESOURCEA(unknown), instance));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    }
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA(MAKEINTRESOURCEA(atom), instance));
}

// BeginPaint erases only the invalid area, with the class brush; the rest
// keeps what the window showed.
TEST_F(WindowLayerTest, EraseFillsOnlyTheInvalidArea) {
    RegisterTestClass(RGB(255, 0, 0));
    HWND window = MakeWindow(RECT{0, 0, 64, 48});
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    EXPECT_TRUE(ScreenShows(64, 48, RECT{0, 0, 64, 48}, 0xFF0000, 0));

    FillWindow(window, RGB(0, 0, 255));
    RECT stale{10, 5, 30, 20};
    InvalidateRect(window, &stale, TRUE);
    UpdateWindow(window);
    EXPECT_TRUE(ScreenShows(64, 48, stale, 0xFF0000, 0x0000FF));

    g_received.clear();
    UpdateWindow(window);
    EXPECT_TRUE(g_received.empty()) << "a valid window was painted again";
}

// A class background given as a system colour, (HBRUSH)(COLOR_BTNFACE + 1),
// erases in that colour at both depths; the class going deletes no object.
TEST_F(WindowLayerTest, SystemColourClassBackground) {
    for (int bits : {32, 8}) {
        SCOPED_TRACE(std::to_string(bits) + " bpp");
        quorvel::headless::Start({{0, 0, 64, 48}, {64, 0, 32, 48}}, bits);
        RegisterClassWith("Face", reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        HWND window = MakeWindow(RECT{4, 2, 24, 12}, 0, "Face");
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        EXPECT_TRUE(ScreenShows(96, 48, RECT{4, 2, 24, 12}, 0xC0C0C0, 0));
        DestroyWindow(window);
        const int live = quorvel::testing::LiveGdiObjects();
        EXPECT_TRUE(UnregisterClassA("Face", instance));
        EXPECT_EQ(quorvel::testing::LiveGdiObjects(), live);
        classes.clear();
    }
}

// Hidden windows are not on the screen; shown ones stack in the order
// shown, topmost ones above the rest; a click goes to the window on top at
// the point, in client coordinates.
TEST_F(WindowLayerTest, StackingAndClicks) {
    RegisterTestClass(RGB(0, 0, 0));
    HWND topmost = MakeWindow(RECT{0, 0, 20, 20}, WS_EX_TOPMOST);
    HWND plain = MakeWindow(RECT{10, 10, 40, 40});
    EXPECT_TRUE(ScreenShows(64, 48, RECT{0, 0, 0, 0}, 0, 0)) << "hidden windows show";
    ShowWindow(topmost, SW_SHOW);
    FillWindow(topmost, RGB(0, 255, 0));
    ShowWindow(plain, SW_SHOW);
    FillWindow(plain, RGB(0, 0, 255));

    std::vector<uint32_t> screen = quorvel::headless::ReadScreen(RECT{0, 0, 64, 48});
    EXPECT_EQ(Hex(screen[15 * 64 + 15]), Hex(0x00FF00)) << "the topmost window is not on top";
    EXPECT_EQ(Hex(screen[30 * 64 + 30]), Hex(0x0000FF));
    EXPECT_EQ(Hex(screen[45 * 64 + 50]), Hex(0));

    Drain();
    quorvel::headless::PushClick(15, 12);
    quorvel::headless::PushClick(35, 36);
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(got[0].hwnd, topmost);
    EXPECT_EQ(got[0].lParam, MAKELPARAM(15, 12));
    EXPECT_EQ(got[2].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(got[2].hwnd, plain);
    EXPECT_EQ(got[2].lParam, MAKELPARAM(25, 26));
}

// Monitors in Windows coordinates, the primary first and at (0, 0); the
// work area is the monitor; a clip rectangle limits the enumeration and a
// FALSE from the callback ends it.
TEST_F(WindowLayerTest, Monitors) {
    const std::vector<Monitor> monitors = {
        {0, 0, 800, 600}, {-1024, -168, 1024, 768}, {800, 0, 600, 800}};
    quorvel::headless::Start(monitors, 32);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 3);

    struct Visit {
        HMONITOR monitor;
        RECT rect;
    };
    struct Enumeration {
        std::vector<Visit> visits;
        size_t stopAfter;
    };
    auto collect = [](HMONITOR monitor, HDC, LPRECT rect, LPARAM data) -> BOOL {
        auto* enumeration = reinterpret_cast<Enumeration*>(data);
        enumeration->visits.push_back(Visit{monitor, *rect});
        return enumeration->visits.size() < enumeration->stopAfter;
    };

    Enumeration all{{}, 99};
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&all)));
    ASSERT_EQ(all.visits.size(), monitors.size());
    for (size_t i = 0; i < monitors.size(); ++i) {
        const Monitor& m = monitors[i];
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetMonitorInfoA(all.visits[i].monitor, &info)) << "monitor " << i;
        RECT expected{m.x, m.y, m.x + m.width, m.y + m.height};
        for (const RECT& actual : {all.visits[i].rect, info.rcMonitor, info.rcWork}) {
            EXPECT_EQ(actual.left, expected.left) << "monitor " << i;
            EXPECT_EQ(actual.top, expected.top) << "monitor " << i;
            EXPECT_EQ(actual.right, expected.right) << "monitor " << i;
            EXPECT_EQ(actual.bottom, expected.bottom) << "monitor " << i;
        }
        EXPECT_EQ(info.dwFlags, i == 0 ? static_cast<DWORD>(MONITORINFOF_PRIMARY) : 0u);
    }

    Enumeration first{{}, 1};
    EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&first));
    EXPECT_EQ(first.visits.size(), 1u);

    Enumeration clipped{{}, 99};
    RECT clip{-10, 100, 10, 110};
    EnumDisplayMonitors(nullptr, &clip, collect, reinterpret_cast<LPARAM>(&clipped));
    ASSERT_EQ(clipped.visits.size(), 2u);
    EXPECT_EQ(clipped.visits[0].rect.left, 0);
    EXPECT_EQ(clipped.visits[1].rect.right, 0);

    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    EXPECT_FALSE(GetMonitorInfoA(nullptr, &info));
    info.cbSize = 8;
    EXPECT_FALSE(GetMonitorInfoA(all.visits[0].monitor, &info));
}

// Strings load by number from our module only, cut to the buffer and always
// terminated; icons load by number, the arrow cursor from the system.
TEST_F(WindowLayerTest, Resources) {
    struct Case {
        HINSTANCE instance;
        UINT id;
        int bufferSize;
        const char* text;
    };
    const Case cases[] = {
        {instance, 103, 100, "Quorvel"}, {instance, 109, 100, "QUORVEL"}, {instance, 103, 4, "Quo"},
        {instance, 103, 1, ""},          {instance, 104, 100, ""},        {nullptr, 103, 100, ""},
    };
    for (const Case& c : cases) {
        char buffer[100];
        std::snprintf(buffer, sizeof(buffer), "untouched");
        int length = LoadStringA(c.instance, c.id, buffer, c.bufferSize);
        EXPECT_STREQ(buffer, c.text) << "string " << c.id << ", buffer " << c.bufferSize;
        EXPECT_EQ(length, static_cast<int>(std::string(c.text).size()));
    }
    EXPECT_NE(LoadIconA(instance, MAKEINTRESOURCEA(129)), nullptr);
    EXPECT_EQ(LoadIconA(instance, MAKEINTRESOURCEA(130)), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_EQ(LoadCursorA(instance, IDC_ARROW), nullptr);
}

// The instance lock's directory: $XDG_RUNTIME_DIR when it is ours and
// private; a private fallback when it is unset; refused (one line, no
// guard) when others could write to it. The lock is the headless display
// session's.
class LockDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorvel::headless::Start({{0, 0, 640, 480}}, 32);
        ASSERT_FALSE(base.empty()) << "no temporary folder";
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", base.c_str(), 1);
    }
    void TearDown() override { unsetenv("TMPDIR"); }
    test_support::TempFolder folder{"quorvel-lock-test"};
    const std::string base = folder.path;
};

TEST_F(LockDirectoryTest, FallbackDirectoryIsMadePrivate) {
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Quorvel_Utils"), nullptr);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Quorvel_Utils");
    ASSERT_NE(mutex, nullptr);
    std::string directory = base + "/quorvel-" + std::to_string(geteuid());
    struct stat info;
    ASSERT_EQ(lstat(directory.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat((directory + "/Quorvel_Utils@headless.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Held: a second open in this process finds it taken, as another copy would.
    HANDLE other = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Quorvel_Utils");
    EXPECT_NE(other, nullptr);
    CloseHandle(other);
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_FALSE(CloseHandle(mutex));
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Quorvel_Utils"), nullptr) << "not released";
    HANDLE again = CreateMutexA(nullptr, FALSE, "Quorvel_Utils");
    EXPECT_NE(again, nullptr);
    CloseHandle(again);
}

TEST_F(LockDirectoryTest, WritableRuntimeDirectoryIsRefusedOnce) {
    std::string runtime = base + "/shared";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(chmod(runtime.c_str(), 0777), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::testing::internal::CaptureStderr();
    HANDLE opened = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Quorvel_Utils");
    HANDLE created = CreateMutexA(nullptr, FALSE, "Quorvel_Utils");
    std::string err = ::testing::internal::GetCapturedStderr();
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(created, nullptr);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(runtime), std::string::npos) << err;
    struct stat info;
    EXPECT_NE(lstat((runtime + "/Quorvel_Utils@headless.lock").c_str(), &info), 0)
        << "wrote into it";
}

}  // namespace
}  // namespace quorvel::window_test
