// SPDX-License-Identifier: MIT
// The help shown over a screen on request: the keys, the screen shown and
// what to look for on it, and the monitor's size, scale and native mode.
// Drawn on the window's DC after the canvas, never into the canvas, so the
// screen is exact again once the help goes.
#include <cstdio>
#include <cstring>

#include "pattern_window.h"
#include "screens.h"
#include "text.h"

namespace {

// Calls that only newer systems have (the display configuration since
// Windows 7, GetDpiForMonitor since Windows 8.1), looked up at run time so
// that the program still starts without them. A call not found is null,
// and the help then leaves out what it would have told.
typedef LONG(WINAPI* GetDisplayConfigBufferSizesCall)(UINT32 flags, UINT32* pathCount,
                                                      UINT32* modeCount);
typedef LONG(WINAPI* QueryDisplayConfigCall)(UINT32 flags, UINT32* pathCount,
                                             DISPLAYCONFIG_PATH_INFO* paths, UINT32* modeCount,
                                             DISPLAYCONFIG_MODE_INFO* modes,
                                             DISPLAYCONFIG_TOPOLOGY_ID* topology);
typedef LONG(WINAPI* DisplayConfigGetDeviceInfoCall)(DISPLAYCONFIG_DEVICE_INFO_HEADER* request);
typedef HRESULT(WINAPI* GetDpiForMonitorCall)(HMONITOR monitor, MONITOR_DPI_TYPE type, UINT* dpiX,
                                              UINT* dpiY);

struct MonitorCalls {
    GetDisplayConfigBufferSizesCall getDisplayConfigBufferSizes;
    QueryDisplayConfigCall queryDisplayConfig;
    DisplayConfigGetDeviceInfoCall displayConfigGetDeviceInfo;
    GetDpiForMonitorCall getDpiForMonitor;
};

// `name` of `module` (null where the module is), as a `Call`. Through
// void (*)(), which converts to and from any function type without a
// warning.
template <typename Call>
Call Find(HMODULE module, const char* name) {
    if (module == NULL) return NULL;
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Looked up once. user32 is loaded with the program; shcore is loaded here,
// from the system's folder alone (never a file of that name beside the
// program), and kept. Systems that cannot search that way (before Windows 8
// without its update) have no shcore either.
const MonitorCalls& Calls() {
    static const MonitorCalls calls = [] {
        HMODULE user32 = GetModuleHandleA("user32.dll");
        HMODULE shcore = LoadLibraryExA("shcore.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
        MonitorCalls found;
        found.getDisplayConfigBufferSizes =
            Find<GetDisplayConfigBufferSizesCall>(user32, "GetDisplayConfigBufferSizes");
        found.queryDisplayConfig = Find<QueryDisplayConfigCall>(user32, "QueryDisplayConfig");
        found.displayConfigGetDeviceInfo =
            Find<DisplayConfigGetDeviceInfoCall>(user32, "DisplayConfigGetDeviceInfo");
        found.getDpiForMonitor = Find<GetDpiForMonitorCall>(shcore, "GetDpiForMonitor");
        return found;
    }();
    return calls;
}

// The frame's width and the space between it and the text, in pixels.
const int32_t kFrame = 2;
const int32_t kPadding = 10;
const int32_t kInset = kFrame + kPadding;
// Lines wider than this many characters are wrapped even where they fit.
const int32_t kMostColumns = 64;
const int kMostLines = 48;

const char* const kKeyLines[] = {
    "Space, Right, Down, PageDown: next screen",
    "Left, Up, PageUp, BackSpace: previous screen",
    "Home: the pattern",
    "End: the last screen",
    "1-9: that screen",
    "F1 or H: show or hide this help",
    "Esc or a click: end",
};

// What the system says of a monitor. The scale is in percent (100 where the
// system does not say); the native mode is 0 x 0 where it does not say.
struct MonitorFacts {
    int32_t width;
    int32_t height;
    int32_t scalePercent;
    int32_t nativeWidth;
    int32_t nativeHeight;
};

// The preferred mode of the display configuration's path whose source is
// `area` (the window's rectangle: it covers its monitor), turned as the path
// turns it. Left at 0 x 0 where no path matches or the target names none.
void ReadNativeMode(const RECT& area, MonitorFacts* facts) {
    const MonitorCalls& calls = Calls();
    if (calls.getDisplayConfigBufferSizes == NULL || calls.queryDisplayConfig == NULL ||
        calls.displayConfigGetDeviceInfo == NULL) {
        return;
    }
    const UINT32 kMostPaths = 32;
    const UINT32 kMostModes = 96;
    DISPLAYCONFIG_PATH_INFO paths[kMostPaths];
    DISPLAYCONFIG_MODE_INFO modes[kMostModes];
    UINT32 pathCount = 0;
    UINT32 modeCount = 0;
    if (calls.getDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount) !=
            ERROR_SUCCESS ||
        pathCount > kMostPaths || modeCount > kMostModes) {
        return;
    }
    pathCount = kMostPaths;
    modeCount = kMostModes;
    if (calls.queryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths, &modeCount, modes,
                                 NULL) != ERROR_SUCCESS) {
        return;
    }
    for (UINT32 i = 0; i < pathCount && i < kMostPaths; ++i) {
        const DISPLAYCONFIG_PATH_INFO& path = paths[i];
        const UINT32 index = path.sourceInfo.modeInfoIdx;
        if (index >= modeCount || index >= kMostModes ||
            modes[index].infoType != DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE) {
            continue;
        }
        const DISPLAYCONFIG_SOURCE_MODE& source = modes[index].sourceMode;
        if (source.position.x != area.left || source.position.y != area.top ||
            static_cast<int64_t>(source.width) != int64_t{area.right} - area.left ||
            static_cast<int64_t>(source.height) != int64_t{area.bottom} - area.top) {
            continue;
        }
        DISPLAYCONFIG_TARGET_PREFERRED_MODE preferred = {};
        preferred.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_PREFERRED_MODE;
        preferred.header.size = sizeof(preferred);
        preferred.header.adapterId = path.targetInfo.adapterId;
        preferred.header.id = path.targetInfo.id;
        if (calls.displayConfigGetDeviceInfo(&preferred.header) != ERROR_SUCCESS ||
            preferred.width == 0 || preferred.height == 0 || preferred.width > 65536 ||
            preferred.height > 65536) {
            return;
        }
        facts->nativeWidth = static_cast<int32_t>(preferred.width);
        facts->nativeHeight = static_cast<int32_t>(preferred.height);
        if (path.targetInfo.rotation == DISPLAYCONFIG_ROTATION_ROTATE90 ||
            path.targetInfo.rotation == DISPLAYCONFIG_ROTATION_ROTATE270) {
            facts->nativeWidth = static_cast<int32_t>(preferred.height);
            facts->nativeHeight = static_cast<int32_t>(preferred.width);
        }
        return;
    }
}

// The facts of the monitor that `window` (width x height) covers.
MonitorFacts ReadMonitorFacts(HWND window, int32_t width, int32_t height) {
    MonitorFacts facts = {width, height, 100, 0, 0};
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
    UINT dpiX = 0;
    UINT dpiY = 0;
    GetDpiForMonitorCall getDpiForMonitor = Calls().getDpiForMonitor;
    if (monitor != NULL && getDpiForMonitor != NULL &&
        getDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY) == S_OK && dpiX > 0 &&
        dpiX < 96 * 64) {
        facts.scalePercent = static_cast<int32_t>((dpiX * 100 + 48) / 96);
    }
    RECT area = {};
    if (GetWindowRect(window, &area)) ReadNativeMode(area, &facts);
    return facts;
}

// One line of wrapped text: `length` characters from `text`.
struct Line {
    const char* text;
    size_t length;
};

// Wraps `text` into lines of at most `columns` characters, breaking at the
// last space that fits (a word longer than a line is cut), and appends them
// to `lines` while fewer than `most` are there. An empty text is one empty
// line.
void Wrap(const char* text, int32_t columns, Line* lines, int* count, int most) {
    size_t left = std::strlen(text);
    const size_t width = static_cast<size_t>(columns);
    do {
        if (*count >= most) return;
        size_t take = left;
        size_t skip = 0;
        if (left > width) {
            take = width;
            for (size_t i = width; i > 0; --i) {
                if (text[i] == ' ') {
                    take = i;
                    skip = 1;
                    break;
                }
            }
        }
        lines[(*count)++] = Line{text, take};
        text += take + skip;
        left -= take + skip;
    } while (left > 0);
}

}  // namespace

// Draws the help as white text on a black box with a white frame, centred on
// the window, its lines wrapped to the window's width and as many as fit its
// height. A window too small for one character shows none.
void PatternWindow::DrawHelp(HDC dc) {
    const int32_t screenIndex = screen >= 0 && screen < kTestScreenCount ? screen : 0;
    const TestScreen& shown = kTestScreens[screenIndex];
    const MonitorFacts facts = ReadMonitorFacts(hwnd, width, height);

    char heading[100];
    std::snprintf(heading, sizeof(heading), "Screen %d of %d: %s",
                  static_cast<int>(screenIndex + 1), kTestScreenCount, shown.name);
    char lookFor[400];
    std::snprintf(lookFor, sizeof(lookFor), "Look for: %s", shown.lookFor);
    char size[100];
    if (facts.scalePercent != 100) {
        std::snprintf(size, sizeof(size), "Monitor: %dx%d pixels, scale %d%%",
                      static_cast<int>(facts.width), static_cast<int>(facts.height),
                      static_cast<int>(facts.scalePercent));
    } else {
        std::snprintf(size, sizeof(size), "Monitor: %dx%d pixels", static_cast<int>(facts.width),
                      static_cast<int>(facts.height));
    }
    char native[100] = "";
    if (facts.nativeWidth > 0 && facts.nativeHeight > 0) {
        if (facts.nativeWidth == facts.width && facts.nativeHeight == facts.height) {
            std::snprintf(native, sizeof(native), "native mode");
        } else {
            std::snprintf(native, sizeof(native), "native %dx%d: set this mode for a sharp pattern",
                          static_cast<int>(facts.nativeWidth),
                          static_cast<int>(facts.nativeHeight));
        }
    }

    pattern::HelpFont font = pattern::LoadHelpFont(dc, instance);
    if (!font.loaded) {
        pattern::ReleaseHelpFont(font);
        return;
    }
    int32_t columns = (width - 2 * kInset) / font.cellWidth;
    if (columns > kMostColumns) columns = kMostColumns;
    int most = (height - 2 * kInset) / font.cellHeight;
    if (most > kMostLines) most = kMostLines;
    if (columns < 1 || most < 1) {
        pattern::ReleaseHelpFont(font);
        return;
    }

    Line lines[kMostLines];
    int count = 0;
    Wrap(heading, columns, lines, &count, most);
    Wrap(lookFor, columns, lines, &count, most);
    Wrap(size, columns, lines, &count, most);
    if (native[0] != '\0') Wrap(native, columns, lines, &count, most);
    Wrap("", columns, lines, &count, most);
    for (const char* keys : kKeyLines) Wrap(keys, columns, lines, &count, most);

    size_t longest = 0;
    for (int i = 0; i < count; ++i) {
        if (lines[i].length > longest) longest = lines[i].length;
    }
    const int32_t boxWidth = static_cast<int32_t>(longest) * font.cellWidth + 2 * kInset;
    const int32_t boxHeight = count * font.cellHeight + 2 * kInset;
    const int32_t left = (width - boxWidth) / 2;
    const int32_t top = (height - boxHeight) / 2;
    const int32_t right = left + boxWidth;
    const int32_t bottom = top + boxHeight;

    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    const RECT box = {left, top, right, bottom};
    FillRect(dc, &box, black);
    const RECT frame[4] = {
        {left, top, right, top + kFrame},
        {left, bottom - kFrame, right, bottom},
        {left, top + kFrame, left + kFrame, bottom - kFrame},
        {right - kFrame, top + kFrame, right, bottom - kFrame},
    };
    for (const RECT& side : frame) FillRect(dc, &side, white);
    for (int i = 0; i < count; ++i) {
        pattern::DrawGlyphs(dc, font, left + kInset, top + kInset + i * font.cellHeight,
                            lines[i].text, lines[i].length);
    }
    pattern::ReleaseHelpFont(font);
}
