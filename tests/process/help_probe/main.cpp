// SPDX-License-Identifier: MIT
// help-probe: what the display configuration says of each monitor, then the
// help over the pattern on every monitor, until Esc or a click. Built for
// Windows (run under Wine) and over our own layer, so that a test compares
// the two answers and the two screens.
//
// Prints one line per monitor, in EnumDisplayMonitors' order:
//   monitor L,T WxH dpi D preferred PWxPH | no-configuration N | no-path | unknown N
#include <cstdio>
#include <vector>

#include "pattern_window.h"
#include "startup.h"

// The probe shows its windows once: a display change is not followed.
void FollowDisplayChange(int) {}

namespace {

std::vector<RECT> g_monitors;

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM) {
    g_monitors.push_back(*rect);
    return TRUE;
}

// Prints what the display configuration says of the monitor at `rect`:
// "preferred WxH", or why it says nothing: "no-configuration CODE" (the
// configuration cannot be read), "no-path" (no active path has its source
// there), "unknown CODE" (the path's target names no preferred mode).
void PrintPreferredMode(const RECT& rect) {
    UINT32 pathCount = 0;
    UINT32 modeCount = 0;
    LONG result = GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount);
    std::vector<DISPLAYCONFIG_PATH_INFO> paths(pathCount + 1);
    std::vector<DISPLAYCONFIG_MODE_INFO> modes(modeCount + 1);
    if (result == ERROR_SUCCESS) {
        result = QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount,
                                    modes.data(), NULL);
    }
    if (result != ERROR_SUCCESS) {
        std::printf("no-configuration %ld\n", long(result));
        return;
    }
    for (UINT32 i = 0; i < pathCount; ++i) {
        const UINT32 index = paths[i].sourceInfo.modeInfoIdx;
        if (index >= modeCount || modes[index].infoType != DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE) {
            continue;
        }
        const DISPLAYCONFIG_SOURCE_MODE& source = modes[index].sourceMode;
        if (source.position.x != rect.left || source.position.y != rect.top) continue;
        DISPLAYCONFIG_TARGET_PREFERRED_MODE preferred = {};
        preferred.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_PREFERRED_MODE;
        preferred.header.size = sizeof(preferred);
        preferred.header.adapterId = paths[i].targetInfo.adapterId;
        preferred.header.id = paths[i].targetInfo.id;
        result = DisplayConfigGetDeviceInfo(&preferred.header);
        if (result != ERROR_SUCCESS) {
            std::printf("unknown %ld\n", long(result));
        } else {
            std::printf("preferred %ux%u\n", unsigned(preferred.width), unsigned(preferred.height));
        }
        return;
    }
    std::printf("no-path\n");
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    EnumDisplayMonitors(NULL, NULL, AddMonitor, 0);
    std::vector<PatternWindow*> windows;
    for (const RECT& rect : g_monitors) {
        PatternWindow* window = new PatternWindow();
        HWND hwnd = window->Create(instance, rect);
        if (!hwnd) continue;
        window->helpShown = true;
        windows.push_back(window);
        UINT dpiX = 0;
        UINT dpiY = 0;
        HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL);
        if (!monitor || GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY) != S_OK) {
            dpiX = 0;
        }
        std::printf("monitor %ld,%ld %ldx%ld dpi %u ", long(rect.left), long(rect.top),
                    long(rect.right - rect.left), long(rect.bottom - rect.top), dpiX);
        PrintPreferredMode(rect);
    }
    std::fflush(stdout);
    for (PatternWindow* window : windows) {
        ShowWindow(window->hwnd, SW_SHOW);
        UpdateWindow(window->hwnd);
    }
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
