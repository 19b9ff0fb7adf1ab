// SPDX-License-Identifier: MIT
// WinMain: the single-instance guard, one pattern window per monitor, the
// message loop and the teardown.
#include "startup.h"

#include <algorithm>

#include "resource.h"

HINSTANCE g_instance = nullptr;

namespace {

const char kMutexName[] = "Quorvel_Utils";

// Closes and deletes every pattern window, the primary's first, unregisters
// the class (the system then deletes its background brush) and closes the
// guard, so that nothing is left behind on any path.
void TearDown(HINSTANCE instance, HANDLE mutex) {
    for (std::unique_ptr<PatternWindow>& window : g_windows) {
        window->Close();
        window.reset();
    }
    g_windows.clear();
    char className[100];
    if (LoadStringA(instance, IDS_WINDOW_CLASS, className, sizeof(className)) > 0) {
        UnregisterClassA(className, instance);
    }
    if (mutex) {
        CloseHandle(mutex);
    }
    SetThreadExecutionState(ES_CONTINUOUS);
}

// The rectangle of the whole primary screen.
RECT PrimaryRectangle() {
    RECT rectangle;
    rectangle.left = 0;
    rectangle.top = 0;
    rectangle.right = GetSystemMetrics(SM_CXSCREEN);
    rectangle.bottom = GetSystemMetrics(SM_CYSCREEN);
    return rectangle;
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

// Closes and deletes the window of a monitor that went, leaving the program
// running.
void RetireWindow(std::unique_ptr<PatternWindow> window) {
    window->retiring = true;
    window->Close();
}

}  // namespace

std::unique_ptr<PatternWindow> OpenPatternWindow(const RECT& rectangle, int screen) {
    auto patternWindow = std::make_unique<PatternWindow>();
    patternWindow->screen = screen;
    if (!g_windows.empty()) {
        patternWindow->screen = g_windows.front()->screen;
        patternWindow->helpShown = g_windows.front()->helpShown;
    }
    HWND window = patternWindow->Create(g_instance, rectangle);
    if (!window) {
        return nullptr;
    }
    ShowWindow(window, SW_SHOWMAXIMIZED);
    UpdateWindow(window);
    return patternWindow;
}

// Entry point: runs one copy at a time, covers every monitor and serves the
// windows until Esc or a click; returns 0 on every path.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    g_instance = instance;
    StartOptions options;
    int endCode = 0;
    if (!ReadCommandLine(commandLine, options, endCode)) {
        return endCode;
    }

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

    if (!CreatePrimaryWindow(instance, options.screen)) {
        TearDown(instance, mutex);
        return 0;
    }
    if (SupportsMultipleMonitors()) {
        EnumDisplayMonitors(nullptr, nullptr, MonitorEnumProc, 0);
    }
    if (options.cycleMilliseconds != 0) {
        SetTimer(g_windows.front()->hwnd, kCycleTimer, options.cycleMilliseconds, nullptr);
    }

    int exitCode = RunMessageLoop();
    TearDown(instance, mutex);
    return exitCode;
}

// Makes, shows and paints the window of the whole primary screen, the first
// of the program's windows, on test screen `screen`.
bool CreatePrimaryWindow(HINSTANCE instance, int screen) {
    g_instance = instance;
    std::unique_ptr<PatternWindow> primary = OpenPatternWindow(PrimaryRectangle(), screen);
    if (!primary) {
        return false;
    }
    g_windows.push_back(std::move(primary));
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
    std::unique_ptr<PatternWindow> patternWindow = OpenPatternWindow(info.rcMonitor);
    if (!patternWindow) {
        return FALSE;
    }
    g_windows.push_back(std::move(patternWindow));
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
    if (g_windows.empty()) {
        return;
    }
    PlaceWindow(*g_windows.front(), PrimaryRectangle(), bitsPerPixel);

    std::vector<RECT> monitors;
    if (SupportsMultipleMonitors()) {
        EnumDisplayMonitors(nullptr, nullptr, CollectFurtherMonitor,
                            reinterpret_cast<LPARAM>(&monitors));
    }
    std::vector<std::unique_ptr<PatternWindow>> covering(monitors.size());
    std::vector<std::unique_ptr<PatternWindow>> spare;
    for (size_t w = 1; w < g_windows.size(); ++w) {
        RECT rect;
        if (!GetWindowRect(g_windows[w]->hwnd, &rect)) {
            // Its window is gone: nothing to reuse.
            RetireWindow(std::move(g_windows[w]));
            continue;
        }
        size_t i = 0;
        while (i < monitors.size() && (covering[i] || !EqualRect(&monitors[i], &rect))) {
            ++i;
        }
        if (i < monitors.size()) {
            covering[i] = std::move(g_windows[w]);
        } else {
            spare.push_back(std::move(g_windows[w]));
        }
    }
    g_windows.resize(1);
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (!covering[i] && !spare.empty()) {
            covering[i] = std::move(spare.back());
            spare.pop_back();
        }
        if (covering[i]) {
            PlaceWindow(*covering[i], monitors[i], bitsPerPixel);
        } else {
            covering[i] = OpenPatternWindow(monitors[i]);
        }
    }
    for (std::unique_ptr<PatternWindow>& window : spare) {
        RetireWindow(std::move(window));
    }
    for (std::unique_ptr<PatternWindow>& window : covering) {
        if (window) {
            g_windows.push_back(std::move(window));
        }
    }
}
