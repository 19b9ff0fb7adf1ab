// WinMain: the single-instance guard, one pattern window per monitor, the
// message loop and the teardown.
#include "startup.h"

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
