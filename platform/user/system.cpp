// SPDX-License-Identifier: MIT
// USER: screen size and monitors in Windows coordinates, their scale and
// display configuration (each monitor's preferred mode), and the resources
// embedded from res/quorvel.rc (strings, icons, the standard cursor).
#include <algorithm>
#include <cstdint>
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
        // The first entry of a rectangle wins, so a clone's scale, native size and primary flag
        // come from whichever monitor the display lists first.
        bool seen = std::any_of(monitors.begin(), monitors.end(), [&](const MonitorArea& kept) {
            return EqualRect(&kept.rect, &area.rect);
        });
        if (!seen) {
            monitors.push_back(area);
        }
    }
    // The order is kept, because monitor handles and the ids of the display configuration are
    // positions in this list.
    return monitors;
}

// The display configuration's one adapter.
constexpr LUID kAdapter = {1, 0};

// The desktop monitor of `monitor`'s handle, or null.
const MonitorArea* MonitorOfHandle(const std::vector<MonitorArea>& monitors, HMONITOR monitor) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(monitor);
    // The lower bound is tested first, since the subtraction is unsigned and would wrap for a
    // smaller value. With two monitors, 0x20001 gives index 1, while 0x20002 gives 2 and is
    // refused.
    if (value < kMonitorBase || value - kMonitorBase >= monitors.size()) {
        return nullptr;
    }
    // Points into the caller's list, so it lasts only as long as that vector does.
    return &monitors[value - kMonitorBase];
}

// A null instance does not count as the program itself, because LoadIconA and LoadCursorA read
// null as a request for the system's own.
bool IsOurModule(HINSTANCE instance) {
    return instance && instance == GetModuleHandleA(nullptr);
}

}  // namespace

namespace quorvel::platform {

int ResourceNumber(const char* name) {
    // Null passes as an integer too and gives 0, so the code below never reads through it.
    if (IS_INTRESOURCE(name)) {
        return static_cast<int>(reinterpret_cast<uintptr_t>(name));
    }
    if (name[0] != '#' || name[1] == '\0') {
        return 0;
    }
    int value = 0;
    for (const char* digit = name + 1; *digit; ++digit) {
        // The value is tested before the next digit is added, so it never passes 655359 and cannot
        // overflow, however long the string is. #65536 leaves the loop as 65536 and is turned down
        // by the last test.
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
        // The loop runs over its own copy of the list, so a callback that makes the display change
        // does not disturb it.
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
            // The index is the one in the full list and not a count of calls, so a clip does not
            // change a monitor's handle: with the first monitor skipped, the second is still
            // 0x20001.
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
        // The caller must fill in cbSize beforehand. A larger structure is accepted, but only the
        // fields of MONITORINFO are written.
        if (!info || info->cbSize < sizeof(MONITORINFO)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        std::vector<MonitorArea> monitors = DesktopMonitors();
        const MonitorArea* area = MonitorOfHandle(monitors, monitor);
        if (!area) {
            SetLastError(ERROR_INVALID_MONITOR_HANDLE);
            return FALSE;
        }
        info->rcMonitor = area->rect;
        info->rcWork = area->rect;
        info->dwFlags = area->primary ? MONITORINFOF_PRIMARY : 0;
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
        // Done before the lookup, so that a caller who ignores the result finds an empty string
        // when there is none.
        buffer[0] = '\0';
        const EmbeddedResource* resource =
            IsOurModule(instance) ? FindEmbeddedResource(RT_STRING_ID, static_cast<int>(id))
                                  : nullptr;
        if (!resource) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        // The stored text has no NUL, so its size is its length. Ten characters with a bufferSize
        // of 5 are cut to 4, the terminator goes to index 4 and 4 is returned.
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
                // The handle is the address of the resource entry itself, so nothing is allocated;
                // the cast drops const only to fit the handle type.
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
        // Every number in the range gives the same handle, so callers cannot tell the system
        // cursors apart by it.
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

// The monitor the window overlaps most (ties go to the earlier monitor);
// for a window on none, null, the primary or the one nearest to it.
HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    return AtBoundary(HMONITOR{nullptr}, [&]() -> HMONITOR {
        std::vector<MonitorArea> monitors = DesktopMonitors();
        RECT rect;
        // GetWindowRect fails for a null or dead window, which leaves the choice to the flags
        // below.
        if (!monitors.empty() && GetWindowRect(window, &rect)) {
            int64_t best = 0;
            size_t bestIndex = monitors.size();
            for (size_t i = 0; i < monitors.size(); ++i) {
                const quorvel::raster::Rect common =
                    quorvel::raster::Intersect(ToRaster(monitors[i].rect), ToRaster(rect));
                const int64_t area = common.IsEmpty() ? 0
                                                      : int64_t{common.right - common.left} *
                                                            int64_t{common.bottom - common.top};
                // The best area starts at 0 and has to be beaten, so a monitor without overlap is
                // never chosen here. For two monitors side by side that meet at x = 1920, a window
                // from 1800 to 2100 has 120 columns on the first and 180 on the second, which
                // wins.
                if (area > best) {
                    best = area;
                    bestIndex = i;
                }
            }
            if (bestIndex < monitors.size()) {
                return reinterpret_cast<HMONITOR>(kMonitorBase + bestIndex);
            }
        }
        if (monitors.empty() || flags == MONITOR_DEFAULTTONULL) {
            return nullptr;
        }
        // Index 0 is the primary. It stays the answer for other flags and for a window without a
        // rectangle.
        size_t nearest = 0;
        if (flags == MONITOR_DEFAULTTONEAREST && GetWindowRect(window, &rect)) {
            // The monitor with the shortest gap to the window.
            int64_t shortest = INT64_MAX;
            for (size_t i = 0; i < monitors.size(); ++i) {
                const RECT& m = monitors[i].rect;
                // The gap is 0 where the two spans overlap or touch; otherwise one of the
                // differences is positive, depending on the side the window lies on. A monitor
                // ending at 1920 and a window from 2000 to 2100 give 80.
                const int64_t dx = std::max<int64_t>(
                    {0, int64_t{m.left} - rect.right, int64_t{rect.left} - m.right});
                const int64_t dy = std::max<int64_t>(
                    {0, int64_t{m.top} - rect.bottom, int64_t{rect.top} - m.bottom});
                // Squares order as the distances do, so no root is needed, and a tie keeps the
                // earlier monitor. A window of zero size inside a monitor overlaps nothing, but is
                // found here with gap 0.
                if (dx * dx + dy * dy < shortest) {
                    shortest = dx * dx + dy * dy;
                    nearest = i;
                }
            }
        }
        return reinterpret_cast<HMONITOR>(kMonitorBase + nearest);
    });
}

HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE type, UINT* dpiX, UINT* dpiY) {
    return AtBoundary(HRESULT{E_OUTOFMEMORY}, [&]() -> HRESULT {
        (void)type;
        std::vector<MonitorArea> monitors = DesktopMonitors();
        const MonitorArea* area = MonitorOfHandle(monitors, monitor);
        if (!area || !dpiX || !dpiY) {
            return E_INVALIDARG;
        }
        // A scale that is not positive, is 64 or more, or is NaN (which fails both comparisons)
        // counts as 1, which keeps the conversion to UINT in range. Adding 0.5 rounds to the
        // nearest: 1.3 gives 124.8, so 125.
        const double scale = area->scale > 0 && area->scale < 64 ? area->scale : 1.0;
        *dpiX = static_cast<UINT>(96 * scale + 0.5);
        *dpiY = *dpiX;
        return S_OK;
    });
}

// Gives the array sizes that QueryDisplayConfig needs: one path and two modes (source and target)
// for each monitor, so three monitors give 3 and 6. The flags do not narrow the count.
LONG GetDisplayConfigBufferSizes(UINT32 flags, UINT32* pathCount, UINT32* modeCount) {
    return AtBoundary(LONG{ERROR_NOT_ENOUGH_MEMORY}, [&]() -> LONG {
        (void)flags;
        if (!pathCount || !modeCount) {
            return ERROR_INVALID_PARAMETER;
        }
        const size_t monitors = DesktopMonitors().size();
        *pathCount = static_cast<UINT32>(monitors);
        *modeCount = static_cast<UINT32>(2 * monitors);
        return ERROR_SUCCESS;
    });
}

// The counts are capacities on entry and the numbers of entries written on success; an error
// leaves them as they were. A request for the topology is refused.
LONG QueryDisplayConfig(UINT32 flags, UINT32* pathCount, DISPLAYCONFIG_PATH_INFO* paths,
                        UINT32* modeCount, DISPLAYCONFIG_MODE_INFO* modes,
                        DISPLAYCONFIG_TOPOLOGY_ID* topology) {
    return AtBoundary(LONG{ERROR_NOT_ENOUGH_MEMORY}, [&]() -> LONG {
        (void)flags;
        if (!pathCount || !paths || !modeCount || !modes || topology) {
            return ERROR_INVALID_PARAMETER;
        }
        std::vector<MonitorArea> monitors = DesktopMonitors();
        // The list is read afresh, so a monitor added since GetDisplayConfigBufferSizes can make
        // the arrays too small. The caller then has to ask for the sizes again.
        if (*pathCount < monitors.size() || *modeCount < 2 * monitors.size()) {
            return ERROR_INSUFFICIENT_BUFFER;
        }
        for (size_t i = 0; i < monitors.size(); ++i) {
            const RECT& rect = monitors[i].rect;
            const UINT32 width = static_cast<UINT32>(rect.right - rect.left);
            const UINT32 height = static_cast<UINT32>(rect.bottom - rect.top);
            const UINT32 id = static_cast<UINT32>(i);
            DISPLAYCONFIG_PATH_INFO path = {};
            path.sourceInfo.adapterId = kAdapter;
            path.sourceInfo.id = id;
            // Modes lie in pairs, source before target, and these indices must match the writes to
            // modes below: monitor 1 has its source at 2 and its target at 3.
            path.sourceInfo.modeInfoIdx = 2 * id;
            path.targetInfo.adapterId = kAdapter;
            path.targetInfo.id = id;
            path.targetInfo.modeInfoIdx = 2 * id + 1;
            path.targetInfo.rotation = DISPLAYCONFIG_ROTATION_IDENTITY;
            path.targetInfo.targetAvailable = TRUE;
            path.flags = DISPLAYCONFIG_PATH_ACTIVE;
            paths[i] = path;

            DISPLAYCONFIG_MODE_INFO source = {};
            source.infoType = DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE;
            source.id = id;
            source.adapterId = kAdapter;
            source.sourceMode.width = width;
            source.sourceMode.height = height;
            source.sourceMode.position = POINTL{rect.left, rect.top};
            modes[2 * i] = source;

            DISPLAYCONFIG_MODE_INFO target = {};
            target.infoType = DISPLAYCONFIG_MODE_INFO_TYPE_TARGET;
            target.id = id;
            target.adapterId = kAdapter;
            target.targetMode.targetVideoSignalInfo.activeSize =
                DISPLAYCONFIG_2DREGION{width, height};
            target.targetMode.targetVideoSignalInfo.totalSize =
                DISPLAYCONFIG_2DREGION{width, height};
            modes[2 * i + 1] = target;
        }
        *pathCount = static_cast<UINT32>(monitors.size());
        *modeCount = static_cast<UINT32>(2 * monitors.size());
        return ERROR_SUCCESS;
    });
}

LONG DisplayConfigGetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* request) {
    return AtBoundary(LONG{ERROR_NOT_ENOUGH_MEMORY}, [&]() -> LONG {
        if (!request) {
            return ERROR_INVALID_PARAMETER;
        }
        if (request->type != DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_PREFERRED_MODE) {
            return ERROR_NOT_SUPPORTED;
        }
        // The request is only the header of the structure filled in below, so its size must cover
        // the whole before anything is written past the header.
        if (request->size < sizeof(DISPLAYCONFIG_TARGET_PREFERRED_MODE)) {
            return ERROR_INVALID_PARAMETER;
        }
        std::vector<MonitorArea> monitors = DesktopMonitors();
        // The adapter and id are those QueryDisplayConfig put in a path. The id is an index into
        // the list as it is now, hence the test against the present count.
        if (request->adapterId.LowPart != kAdapter.LowPart ||
            request->adapterId.HighPart != kAdapter.HighPart || request->id >= monitors.size()) {
            return ERROR_INVALID_PARAMETER;
        }
        const MonitorArea& area = monitors[request->id];
        // Without a positive native size there is no preferred mode to report, and a negative one
        // would become a huge UINT32.
        if (area.nativeWidth <= 0 || area.nativeHeight <= 0) {
            return ERROR_NOT_SUPPORTED;
        }
        auto* answer = reinterpret_cast<DISPLAYCONFIG_TARGET_PREFERRED_MODE*>(request);
        answer->width = static_cast<UINT32>(area.nativeWidth);
        answer->height = static_cast<UINT32>(area.nativeHeight);
        // Clears what the caller left there, so that fields not set below, such as the refresh
        // rate, read as zero.
        answer->targetMode = DISPLAYCONFIG_TARGET_MODE{};
        DISPLAYCONFIG_VIDEO_SIGNAL_INFO& signal = answer->targetMode.targetVideoSignalInfo;
        signal.activeSize = DISPLAYCONFIG_2DREGION{answer->width, answer->height};
        signal.totalSize = signal.activeSize;
        return ERROR_SUCCESS;
    });
}
