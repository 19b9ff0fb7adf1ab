// SPDX-License-Identifier: MIT
// WinMain: the single-instance guard, one pattern window per monitor, the
// message loop and the teardown.
#include "startup.h"

#include <algorithm>

#include "resource.h"

HINSTANCE g_instance = nullptr;
PatternWindow* g_primaryWindow = nullptr;
std::vector<PatternWindow*> g_monitorWindows;

namespace {

const char kMutexName[] = "Quorvel_Utils";

// Closes and deletes every pattern window, unregisters the class (the
// system then deletes its background brush) and closes the guard, so that
// nothing is left behind on any path.
void TearDown(HINSTANCE instance, HANDLE mutex) {
    if (g_primaryWindow) {
        g_primaryWindow->Close();
        delete g_primaryWindow;
        g_primaryWindow = nullptr;
    }
    for (PatternWindow* window : g_monitorWindows) {
        window->Close();
        delete window;
    }
    g_monitorWindows.clear();
    char className[100];
    if (LoadStringA(instance, IDS_WINDOW_CLASS, className, sizeof(className)) > 0) {
        UnregisterClassA(className, instance);
    }
    if (mutex) {
        CloseHandle(mutex);
    }
    SetThreadExecutionState(ES_CONTINUOUS);
}

// EnumDisplayMonitors callback: appends the rectangle of every monitor but
// the primary, once per rectangle, to the vector at `data`.
BOOL CALLBACK CollectFurtherMonitor(HMONITOR monitor, HDC, RECT*, LPARAM data) {
    std::vector<RECT>& rects = *reinterpret_cast<std::vector<RECT>*>(data);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoA(monitor, &info) && !(info.dwFlags & MONITORINFOF_PRIMARY) &&
        std::none_of(rects.begin(), rects.end(),
                     [&](const RECT& rect) { return EqualRect(&rect, &info.rcMonitor); })) {
        rects.push_back(info.rcMonitor);
    }
    return TRUE;
}

// Makes `window` cover `rect` with a pattern for its size and the display's
// depth, drawing it anew only if either changed.
void PlaceWindow(PatternWindow& window, const RECT& rect, int bitsPerPixel) {
    RECT current;
    if (!GetWindowRect(window.hwnd, &current)) {
        return;
    }
    bool moved = !EqualRect(&current, &rect);
    bool newDepth = window.memDC && window.bitsPerPixel != bitsPerPixel;
    if (!moved && !newDepth) {
        return;
    }
    window.ReleaseCanvas();
    window.width = rect.right - rect.left;
    window.height = rect.bottom - rect.top;
    if (moved) {
        SetWindowPos(window.hwnd, nullptr, rect.left, rect.top, window.width, window.height,
                     SWP_NOZORDER);
    }
    // A smaller window gets no update area from the move alone.
    InvalidateRect(window.hwnd, nullptr, TRUE);
    UpdateWindow(window.hwnd);
}

// A new window at `rect`, shown and painted; null if none could be made.
PatternWindow* NewMonitorWindow(const RECT& rect) {
    PatternWindow* patternWindow = new PatternWindow();
    HWND window = patternWindow->Create(g_instance, rect);
    if (!window) {
        delete patternWindow;
        return nullptr;
    }
    ShowWindow(window, SW_SHOWMAXIMIZED);
    UpdateWindow(window);
    return patternWindow;
}

// Closes and deletes the window of a monitor that went, leaving the program
// running.
void RetireWindow(PatternWindow* window) {
    window->retiring = true;
    window->Close();
    delete window;
}

}  // namespace

// Entry point: runs one copy at a time, covers every monitor and serves the
// windows until Esc or a click; returns 0 on every path.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    g_instance = instance;

    HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kMutexName);
    if (mutex) {
        // Another copy is running.
        CloseHandle(mutex);
        return 0;
    }
    mutex = CreateMutexA(nullptr, FALSE, kMutexName);
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another copy made it between the check above and this call: two
        // copies started at the same moment both pass the check, and only
        // one of them creates the mutex.
        CloseHandle(mutex);
        return 0;
    }
    // No screen saver or display power-off while the pattern is up: a person
    // adjusting a monitor with its own buttons sends the computer no input.
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);

    if (!CreatePrimaryWindow(instance)) {
        TearDown(instance, mutex);
        return 0;
    }
    if (SupportsMultipleMonitors()) {
        EnumDisplayMonitors(nullptr, nullptr, MonitorEnumProc, 0);
    }

    int exitCode = RunMessageLoop();
    TearDown(instance, mutex);
    return exitCode;
}

// Makes, shows and paints the window of the whole primary screen.
bool CreatePrimaryWindow(HINSTANCE instance) {
    g_primaryWindow = new PatternWindow();
    RECT rectangle;
    rectangle.left = 0;
    rectangle.top = 0;
    rectangle.right = GetSystemMetrics(SM_CXSCREEN);
    rectangle.bottom = GetSystemMetrics(SM_CYSCREEN);
    HWND window = g_primaryWindow->Create(instance, rectangle);
    if (!window) {
        return false;
    }
    ShowWindow(window, SW_SHOWMAXIMIZED);
    UpdateWindow(window);
    return true;
}

// The version gate for further monitors: 5.0 and later, and 4.10 and later
// minor versions.
bool SupportsMultipleMonitors() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExA(&version)) {
        return false;
    }
    return version.dwMajorVersion >= 5 || version.dwMinorVersion >= 10;
}

// Gives each monitor but the primary its own window at its full rectangle.
// A monitor without information is skipped; a window that cannot be made
// ends the enumeration.
BOOL CALLBACK MonitorEnumProc(HMONITOR monitor, HDC, RECT*, LPARAM) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoA(monitor, &info)) {
        return TRUE;
    }
    if (info.dwFlags & MONITORINFOF_PRIMARY) {
        return TRUE;
    }
    PatternWindow* patternWindow = new PatternWindow();
    g_monitorWindows.push_back(patternWindow);
    HWND window = patternWindow->Create(g_instance, info.rcMonitor);
    if (!window) {
        return FALSE;
    }
    ShowWindow(window, SW_SHOWMAXIMIZED);
    UpdateWindow(window);
    return TRUE;
}

// Serves every window of the thread until WM_QUIT; returns its code.
int RunMessageLoop() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

// The primary window takes the new primary screen. Every further window
// whose monitor is still there at the same rectangle stays; the others move
// to the monitors left without a window, and those that find none are
// retired. Monitors still without a window get a new one.
void FollowDisplayChange(int bitsPerPixel) {
    if (!g_primaryWindow) {
        return;
    }
    RECT primary;
    primary.left = 0;
    primary.top = 0;
    primary.right = GetSystemMetrics(SM_CXSCREEN);
    primary.bottom = GetSystemMetrics(SM_CYSCREEN);
    PlaceWindow(*g_primaryWindow, primary, bitsPerPixel);

    std::vector<RECT> monitors;
    if (SupportsMultipleMonitors()) {
        EnumDisplayMonitors(nullptr, nullptr, CollectFurtherMonitor,
                            reinterpret_cast<LPARAM>(&monitors));
    }
    std::vector<PatternWindow*> covering(monitors.size(), nullptr);
    std::vector<PatternWindow*> spare;
    for (PatternWindow* window : g_monitorWindows) {
        RECT rect;
        if (!GetWindowRect(window->hwnd, &rect)) {
            // Its window was never made: nothing to reuse.
            RetireWindow(window);
            continue;
        }
        size_t i = 0;
        while (i < monitors.size() && (covering[i] || !EqualRect(&monitors[i], &rect))) {
            ++i;
        }
        if (i < monitors.size()) {
            covering[i] = window;
        } else {
            spare.push_back(window);
        }
    }
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (covering[i]) {
            PlaceWindow(*covering[i], monitors[i], bitsPerPixel);
        } else if (!spare.empty()) {
            covering[i] = spare.back();
            spare.pop_back();
            PlaceWindow(*covering[i], monitors[i], bitsPerPixel);
        } else {
            covering[i] = NewMonitorWindow(monitors[i]);
        }
    }
    for (PatternWindow* window : spare) {
        RetireWindow(window);
    }
    g_monitorWindows.clear();
    for (PatternWindow* window : covering) {
        if (window) {
            g_monitorWindows.push_back(window);
        }
    }
}
