// USER: screen size and monitors in Windows coordinates, and the resources
// embedded from res/quorvel.rc (strings, icons, the standard cursor).
#include <algorithm>
#include <cstring>

#include "gdi/boundary.h"
#include "display/display.h"
#include "gdi/surface.h"
#include "user/resources.h"

using quorvel::platform::AtBoundary;

using namespace quorvel::platform;

namespace {

// Monitor handles are their index in the display's list plus this base, so
// that no monitor handle is null or looks like a small integer.
constexpr uintptr_t kMonitorBase = 0x20000;

// Handles for the system's own icon and cursor: not resources of ours.
HICON const kSystemIcon = reinterpret_cast<HICON>(static_cast<uintptr_t>(0x30001));
HCURSOR const kSystemCursor = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x30003));

// The display's monitors, primary first, each rectangle once: two monitors
// showing the same area (a clone) are one monitor, as Windows counts them.
std::vector<MonitorArea> DesktopMonitors() {
    std::vector<MonitorArea> monitors;
    for (const MonitorArea& area : CurrentDisplay().Monitors()) {
        bool seen = std::any_of(monitors.begin(), monitors.end(), [&](const MonitorArea& kept) {
            return EqualRect(&kept.rect, &area.rect);
        });
        if (!seen) {
            monitors.push_back(area);
        }
    }
    return monitors;
}

bool IsOurModule(HINSTANCE instance) {
    return instance && instance == GetModuleHandleA(nullptr);
}

}  // namespace

namespace quorvel::platform {

int ResourceNumber(const char* name) {
    if (IS_INTRESOURCE(name)) {
        return static_cast<int>(reinterpret_cast<uintptr_t>(name));
    }
    if (name[0] != '#' || name[1] == '\0') {
        return 0;
    }
    int value = 0;
    for (const char* digit = name + 1; *digit; ++digit) {
        if (*digit < '0' || *digit > '9' || value > 65535) {
            return 0;
        }
        value = value * 10 + (*digit - '0');
    }
    return value <= 65535 ? value : 0;
}

}  // namespace quorvel::platform

// SM_CXSCREEN/SM_CYSCREEN: the primary monitor; SM_CMONITORS: their number.
int GetSystemMetrics(int index) {
    return AtBoundary(0, [&]() -> int {
        std::vector<MonitorArea> monitors = DesktopMonitors();
        switch (index) {
        case SM_CXSCREEN:
            return monitors.empty() ? 0 : monitors[0].rect.right - monitors[0].rect.left;
        case SM_CYSCREEN:
            return monitors.empty() ? 0 : monitors[0].rect.bottom - monitors[0].rect.top;
        case SM_CMONITORS: return static_cast<int>(monitors.size());
        default: return 0;
        }
    });
}

// Calls `callback` for each monitor (meeting `clip`, if given) until it
// returns FALSE. The rectangle passed is the monitor's, cut to `clip`.
BOOL EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC callback, LPARAM data) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        if (!callback) {
            return FALSE;
        }
        std::vector<MonitorArea> monitors = DesktopMonitors();
        for (size_t i = 0; i < monitors.size(); ++i) {
            RECT rect = monitors[i].rect;
            if (clip) {
                const quorvel::raster::Rect common =
                    quorvel::raster::Intersect(ToRaster(rect), ToRaster(*clip));
                if (common.IsEmpty()) {
                    continue;
                }
                rect = ToRect(common);
            }
            HMONITOR monitor = reinterpret_cast<HMONITOR>(kMonitorBase + i);
            if (!callback(monitor, dc, &rect, data)) {
                break;
            }
        }
        return TRUE;
    });
}

// The monitor's rectangle; the work area is the same (no taskbar here).
BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        if (!info || info->cbSize < sizeof(MONITORINFO)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        std::vector<MonitorArea> monitors = DesktopMonitors();
        uintptr_t value = reinterpret_cast<uintptr_t>(monitor);
        if (value < kMonitorBase || value - kMonitorBase >= monitors.size()) {
            SetLastError(ERROR_INVALID_MONITOR_HANDLE);
            return FALSE;
        }
        const MonitorArea& area = monitors[value - kMonitorBase];
        info->rcMonitor = area.rect;
        info->rcWork = area.rect;
        info->dwFlags = area.primary ? MONITORINFOF_PRIMARY : 0;
        return TRUE;
    });
}

// Copies string `id` into `buffer` (cut to bufferSize - 1 characters, always
// terminated); returns the characters copied, 0 if there is no such string.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize) {
    return AtBoundary(0, [&]() -> int {
        if (!buffer || bufferSize <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        buffer[0] = '\0';
        const EmbeddedResource* resource =
            IsOurModule(instance) ? FindEmbeddedResource(RT_STRING_ID, static_cast<int>(id))
                                  : nullptr;
        if (!resource) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        size_t length = std::min(resource->size, static_cast<size_t>(bufferSize - 1));
        std::memcpy(buffer, resource->data, length);
        buffer[length] = '\0';
        return static_cast<int>(length);
    });
}

// An icon group of ours by number, or with a null instance the system's
// application icon. Icons are not GDI objects and need no freeing.
HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    return AtBoundary(HICON{}, [&]() -> HICON {
        int number = ResourceNumber(name);
        if (!instance) {
            if (number == 32512) {
                return kSystemIcon;
            }
        } else if (IsOurModule(instance) && number) {
            const EmbeddedResource* group = FindEmbeddedResource(RT_GROUP_ICON_ID, number);
            if (group) {
                return reinterpret_cast<HICON>(const_cast<EmbeddedResource*>(group));
            }
        }
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    });
}

// The standard cursors (null instance, IDC_ARROW and the other system
// numbers); the program carries no cursors of its own.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    return AtBoundary(HCURSOR{}, [&]() -> HCURSOR {
        int number = ResourceNumber(name);
        if (!instance && number >= 32512 && number <= 32651) {
            return kSystemCursor;
        }
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    });
}

// True when both rectangles have the same four coordinates.
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
           a->bottom == b->bottom;
}
