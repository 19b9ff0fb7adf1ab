// SPDX-License-Identifier: MIT
// Each monitor's scale and preferred mode through the Win32 calls that the
// help uses: MonitorFromWindow, GetDpiForMonitor and the display
// configuration (GetDisplayConfigBufferSizes, QueryDisplayConfig,
// DisplayConfigGetDeviceInfo), from what the display reports.
#include <gtest/gtest.h>

#include <vector>

#include "display/display.h"
#include "display/shared.h"
#include "testing.h"
#include "window_layer.h"

namespace quorvel::window_test {
namespace {

// The layouts of the Windows structures, as MinGW-w64's headers give them
// on x86-64 (measured: sizeof and offsetof from both headers agree).
static_assert(sizeof(DISPLAYCONFIG_PATH_INFO) == 72, "DISPLAYCONFIG_PATH_INFO");
static_assert(sizeof(DISPLAYCONFIG_PATH_TARGET_INFO) == 48, "DISPLAYCONFIG_PATH_TARGET_INFO");
static_assert(sizeof(DISPLAYCONFIG_MODE_INFO) == 64, "DISPLAYCONFIG_MODE_INFO");
// Type and id take 4 bytes each and adapterId 8, so the union starts at 16 and has 48 of the
// structure's 64 bytes.
static_assert(offsetof(DISPLAYCONFIG_MODE_INFO, sourceMode) == 16, "mode union");
static_assert(sizeof(DISPLAYCONFIG_DEVICE_INFO_HEADER) == 20, "header");
static_assert(sizeof(DISPLAYCONFIG_TARGET_PREFERRED_MODE) == 80, "preferred mode");
// The 20-byte header and the two 4-byte sizes end at 28; the target mode holds a 64-bit pixel rate
// and so starts at the next multiple of 8, which is 32. Its 48 bytes bring the whole to 80.
static_assert(offsetof(DISPLAYCONFIG_TARGET_PREFERRED_MODE, targetMode) == 32, "target mode");

// The tests on this fixture share one layout of three monitors, and their expected indices, DPI
// values and rectangles all follow from it. A change to the layout in SetUp means working out
// those tables again.
class DisplayConfigTest : public WindowLayerTest {
protected:
    // Two monitors side by side: a 150 % one whose preferred mode is not
    // its size, and one at 100 % that reports no preferred mode; a third,
    // below, at its preferred mode.
    void SetUp() override {
        WindowLayerTest::SetUp();
        // Each entry is left, top, width, height, scale and preferred size. The rectangles are
        // therefore (0,0)-(64,48), (64,0)-(96,48) and (0,48)-(40,78). The second entry leaves out
        // its last fields, which the tests see as 96 DPI and no preferred mode.
        quorvel::headless::Start(
            {{0, 0, 64, 48, 1.5, 128, 96}, {64, 0, 32, 48}, {0, 48, 40, 30, 1.25, 40, 30}}, 32);
        RegisterTestClass(RGB(0, 0, 0));
    }

    // The path list and its modes, all of it.
    void Query(std::vector<DISPLAYCONFIG_PATH_INFO>& paths,
               std::vector<DISPLAYCONFIG_MODE_INFO>& modes) {
        // The usual two steps: ask for the counts, size the vectors, then fill them. The
        // assertions return only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        UINT32 pathCount = 0;
        UINT32 modeCount = 0;
        ASSERT_EQ(GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount),
                  ERROR_SUCCESS);
        paths.resize(pathCount);
        modes.resize(modeCount);
        ASSERT_EQ(QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount,
                                     modes.data(), nullptr),
                  ERROR_SUCCESS);
        // QueryDisplayConfig writes back how many elements it filled, which may be fewer than the
        // room it was given, so the vectors are cut to that.
        paths.resize(pathCount);
        modes.resize(modeCount);
    }
};

// A window belongs to the monitor it overlaps most; one on none to what the
// flag asks for.
TEST_F(DisplayConfigTest, MonitorFromWindowTakesTheLargestOverlapOrTheFlag) {
    struct Case {
        RECT window;
        DWORD flags;
        int monitor;  // index in EnumDisplayMonitors' order, -1: null
    };
    // The last four windows touch no monitor, so only the flag decides. For nearest, the window at
    // x 200 is 104 from the second monitor's right edge at 96 but 136 from the first's at 64. The
    // window at y 200 is 122 below the third, which ends at 78, and 152 below the first.
    const Case cases[] = {
        {{0, 0, 64, 48}, MONITOR_DEFAULTTONULL, 0},
        {{50, 0, 90, 20}, MONITOR_DEFAULTTONULL, 1},  // 14 x 20 on the first, 26 x 20 on the second
        {{56, 40, 70, 60}, MONITOR_DEFAULTTONULL, 0},  // 8 x 8 on the first, 6 x 8 on the second
        {{10, 50, 20, 60}, MONITOR_DEFAULTTONULL, 2},
        {{200, 0, 210, 10}, MONITOR_DEFAULTTONULL, -1},
        {{200, 0, 210, 10}, MONITOR_DEFAULTTOPRIMARY, 0},
        {{200, 0, 210, 10}, MONITOR_DEFAULTTONEAREST, 1},
        {{0, 200, 10, 210}, MONITOR_DEFAULTTONEAREST, 2},
    };
    std::vector<HMONITOR> monitors;
    // A lambda that captures nothing converts to the plain callback pointer, so the vector travels
    // through the LPARAM instead.
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
            // Going on needs TRUE; FALSE would end the enumeration after the first monitor.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&monitors));
    // The cases index this vector up to 2, so a wrong count has to end the test here.
    ASSERT_EQ(monitors.size(), 3u);
    for (const Case& c : cases) {
        HWND window = MakeWindow(c.window);
        const HMONITOR expected = c.monitor < 0 ? nullptr : monitors[c.monitor];
        EXPECT_EQ(MonitorFromWindow(window, c.flags), expected)
            << c.window.left << "," << c.window.top << " flags " << c.flags;
    }
}

TEST_F(DisplayConfigTest, GetDpiForMonitorIs96TimesTheScale) {
    const RECT windows[] = {{0, 0, 8, 8}, {64, 0, 72, 8}, {0, 48, 8, 56}};
    // 96 x 1.5 = 144, 96 x 1.0 = 96 and 96 x 1.25 = 120, in the order of the windows above, one
    // window inside each monitor.
    const UINT expected[] = {144, 96, 120};
    for (int i = 0; i < 3; ++i) {
        // With MONITOR_DEFAULTTONULL a window that lands on no monitor gives null, which the DPI
        // call refuses; a fallback to the primary would hide the mistake behind a valid answer.
        HMONITOR monitor = MonitorFromWindow(MakeWindow(windows[i]), MONITOR_DEFAULTTONULL);
        UINT x = 0;
        UINT y = 0;
        EXPECT_EQ(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
        EXPECT_EQ(x, expected[i]) << "monitor " << i;
        EXPECT_EQ(y, expected[i]) << "monitor " << i;
    }
    UINT x = 0;
    UINT y = 0;
    EXPECT_EQ(GetDpiForMonitor(nullptr, MDT_EFFECTIVE_DPI, &x, &y), E_INVALIDARG);
}

// One path per monitor, its source mode the monitor's rectangle; the target's
// preferred mode where the display names one.
TEST_F(DisplayConfigTest, PathsCarryEachMonitorAndItsPreferredMode) {
    std::vector<DISPLAYCONFIG_PATH_INFO> paths;
    std::vector<DISPLAYCONFIG_MODE_INFO> modes;
    ASSERT_NO_FATAL_FAILURE(Query(paths, modes));
    ASSERT_EQ(paths.size(), 3u);
    struct Expected {
        RECT rect;
        LONG preferredResult;
        UINT32 width, height;
    };
    // Right and bottom are the layout's position plus size, such as 64 + 32 = 96 and 48 + 30 = 78.
    // The second monitor names no preferred mode, so its request fails and the zeros it began with
    // must still be there.
    const Expected expected[] = {
        {{0, 0, 64, 48}, ERROR_SUCCESS, 128, 96},
        {{64, 0, 96, 48}, ERROR_NOT_SUPPORTED, 0, 0},
        {{0, 48, 40, 78}, ERROR_SUCCESS, 40, 30},
    };
    // Path i is compared with row i, so the paths must come in the order in which SetUp lists the
    // monitors.
    for (size_t i = 0; i < paths.size(); ++i) {
        const DISPLAYCONFIG_PATH_INFO& path = paths[i];
        EXPECT_TRUE(path.flags & DISPLAYCONFIG_PATH_ACTIVE);
        // A path refers to its modes by index into the shared mode list. The bound is asserted
        // first because the index is used on the next line, and Windows marks a path without a
        // mode by an index far out of range.
        ASSERT_LT(path.sourceInfo.modeInfoIdx, modes.size());
        const DISPLAYCONFIG_MODE_INFO& mode = modes[path.sourceInfo.modeInfoIdx];
        ASSERT_EQ(mode.infoType, DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE);
        const RECT& rect = expected[i].rect;
        EXPECT_EQ(mode.sourceMode.position.x, rect.left) << "path " << i;
        EXPECT_EQ(mode.sourceMode.position.y, rect.top) << "path " << i;
        EXPECT_EQ(mode.sourceMode.width, UINT32(rect.right - rect.left)) << "path " << i;
        EXPECT_EQ(mode.sourceMode.height, UINT32(rect.bottom - rect.top)) << "path " << i;
        ASSERT_LT(path.targetInfo.modeInfoIdx, modes.size());
        EXPECT_EQ(modes[path.targetInfo.modeInfoIdx].infoType, DISPLAYCONFIG_MODE_INFO_TYPE_TARGET);

        DISPLAYCONFIG_TARGET_PREFERRED_MODE preferred = {};
        // The call receives only a pointer to the header, so type and size tell it which structure
        // lies behind it, and adapter and id together name the target. Without them it can't know
        // how much it may write.
        preferred.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_PREFERRED_MODE;
        preferred.header.size = sizeof(preferred);
        preferred.header.adapterId = path.targetInfo.adapterId;
        preferred.header.id = path.targetInfo.id;
        // The result is compared before the sizes because a refusal is the right answer for the
        // second monitor.
        EXPECT_EQ(DisplayConfigGetDeviceInfo(&preferred.header), expected[i].preferredResult)
            << "path " << i;
        EXPECT_EQ(preferred.width, expected[i].width) << "path " << i;
        EXPECT_EQ(preferred.height, expected[i].height) << "path " << i;
    }
}

TEST_F(DisplayConfigTest, RefusesShortBuffersAndUnknownRequests) {
    // Three monitors need three paths and six modes, a source and a target for each. Room for two
    // paths and six modes makes the path count the only thing that is short.
    std::vector<DISPLAYCONFIG_PATH_INFO> paths(2);
    std::vector<DISPLAYCONFIG_MODE_INFO> modes(6);
    UINT32 pathCount = 2;
    UINT32 modeCount = 6;
    EXPECT_EQ(QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount,
                                 modes.data(), nullptr),
              ERROR_INSUFFICIENT_BUFFER);
    // The counts are both input and output, so a null one is a bad parameter and not a short
    // buffer.
    EXPECT_EQ(QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, nullptr, paths.data(), &modeCount,
                                 modes.data(), nullptr),
              ERROR_INVALID_PARAMETER);

    std::vector<DISPLAYCONFIG_PATH_INFO> all;
    std::vector<DISPLAYCONFIG_MODE_INFO> allModes;
    ASSERT_NO_FATAL_FAILURE(Query(all, allModes));
    DISPLAYCONFIG_TARGET_PREFERRED_MODE request = {};
    request.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_PREFERRED_MODE;
    request.header.size = sizeof(request);
    request.header.adapterId = all[0].targetInfo.adapterId;
    // None of the three targets has id 7, so a request that is otherwise well formed is refused
    // for its id.
    request.header.id = 7;
    EXPECT_EQ(DisplayConfigGetDeviceInfo(&request.header), ERROR_INVALID_PARAMETER);
    request.header.id = 0;
    // The header alone is 20 bytes, less than the 80 that this request type needs.
    request.header.size = sizeof(request.header);
    EXPECT_EQ(DisplayConfigGetDeviceInfo(&request.header), ERROR_INVALID_PARAMETER);
    // The full size is put back so that the type is the only thing wrong with the next request. A
    // type that isn't served gives ERROR_NOT_SUPPORTED, which callers can tell from the
    // ERROR_INVALID_PARAMETER of a malformed request.
    request.header.size = sizeof(request);
    request.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
    EXPECT_EQ(DisplayConfigGetDeviceInfo(&request.header), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(DisplayConfigGetDeviceInfo(nullptr), ERROR_INVALID_PARAMETER);
}

// The calls the help looks up at run time: found by module and name as on
// Windows (module names without regard to case, ".dll" understood; function
// names exactly), and they answer as the calls themselves do.
TEST_F(DisplayConfigTest, ModulesGiveTheCallsByName) {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    HMODULE shcore = LoadLibraryExA("shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ASSERT_NE(user32, nullptr);
    ASSERT_NE(shcore, nullptr);
    EXPECT_NE(user32, shcore);
    // A null name stands for the program itself, which must not share a handle with a library.
    EXPECT_NE(user32, GetModuleHandleA(nullptr));

    struct ModuleCase {
        const char* name;
        HMODULE expected;
    };
    // The extension may be left out but not cut short: "user32" is found, while "user32.",
    // "user32.dl" and the bare prefix "user3" are not.
    const ModuleCase modules[] = {
        {"user32.dll", user32},  {"USER32.DLL", user32}, {"user32", user32},
        {"shcore.dll", shcore},  {"SHCore", shcore},     {"user32.", nullptr},
        {"user32.exe", nullptr}, {"user3", nullptr},     {"user32.dl", nullptr},
        {"nosuch.dll", nullptr}, {"", nullptr},
    };
    for (const ModuleCase& c : modules) {
        // Cleared for each row, so that an error code left by an earlier row can't satisfy the
        // check below.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetModuleHandleA(c.name), c.expected) << c.name;
        EXPECT_EQ(LoadLibraryExA(c.name, nullptr, 0), c.expected) << c.name;
        if (c.expected == nullptr) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << c.name;
        }
    }
    // The second parameter is reserved and must be null, so even a module name that exists is
    // refused.
    EXPECT_EQ(LoadLibraryExA("shcore.dll", reinterpret_cast<HANDLE>(1), 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    struct ProcCase {
        HMODULE module;
        const char* name;
        bool found;
        DWORD error;  // where not found
    };
    // A handle that belongs to no module, to tell an unknown module from a known one that lacks
    // the function.
    const HMODULE unknown = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x1230000));
    // Each function is found only in its own module and only in its exact case. A bad module
    // handle gives ERROR_MOD_NOT_FOUND; a good one without the name, or asked by ordinal, gives
    // ERROR_PROC_NOT_FOUND.
    const ProcCase procs[] = {
        {user32, "GetDisplayConfigBufferSizes", true, 0},
        {user32, "QueryDisplayConfig", true, 0},
        {user32, "DisplayConfigGetDeviceInfo", true, 0},
        {shcore, "GetDpiForMonitor", true, 0},
        {user32, "querydisplayconfig", false, ERROR_PROC_NOT_FOUND},
        {user32, "GetDpiForMonitor", false, ERROR_PROC_NOT_FOUND},
        {shcore, "QueryDisplayConfig", false, ERROR_PROC_NOT_FOUND},
        {user32, MAKEINTRESOURCEA(1), false, ERROR_PROC_NOT_FOUND},
        {GetModuleHandleA(nullptr), "WinMain", false, ERROR_PROC_NOT_FOUND},
        {unknown, "GetDpiForMonitor", false, ERROR_MOD_NOT_FOUND},
        {nullptr, "GetDpiForMonitor", false, ERROR_PROC_NOT_FOUND},  // the program's
    };
    for (const ProcCase& c : procs) {
        // An ordinal is a small number in place of a pointer, and printing it as a string would
        // read memory at address 1.
        const char* name = IS_INTRESOURCE(c.name) ? "an ordinal" : c.name;
        SetLastError(ERROR_SUCCESS);
        FARPROC proc = GetProcAddress(c.module, c.name);
        EXPECT_EQ(proc != nullptr, c.found) << name;
        if (!c.found) {
            EXPECT_EQ(GetLastError(), c.error) << name;
        }
    }

    // These must match the real signatures exactly, because the casts below switch off the
    // compiler's check of the arguments.
    typedef HRESULT (*DpiCall)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
    typedef LONG (*SizesCall)(UINT32, UINT32*, UINT32*);
    // The step through void (*)() keeps GCC from warning about a cast between unlike function
    // types.
    auto dpi = reinterpret_cast<DpiCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor")));
    auto sizes = reinterpret_cast<SizesCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetDisplayConfigBufferSizes")));
    ASSERT_NE(dpi, nullptr);
    ASSERT_NE(sizes, nullptr);
    UINT x = 0;
    UINT y = 0;
    HMONITOR first = MonitorFromWindow(MakeWindow({0, 0, 8, 8}), MONITOR_DEFAULTTONULL);
    EXPECT_EQ(dpi(first, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
    EXPECT_EQ(x, 144u);
    UINT32 pathCount = 0;
    UINT32 modeCount = 0;
    EXPECT_EQ(sizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount), ERROR_SUCCESS);
    EXPECT_EQ(pathCount, 3u);
    // One source mode and one target mode for each of the three paths.
    EXPECT_EQ(modeCount, 6u);
}

// The displays follow a monitor list that changed in anything the program
// shows: its place, which is primary, its scale or its preferred mode (a
// different monitor on the same output at the same mode).
TEST(MonitorLists, DifferInAnyOfEachMonitorsFacts) {
    using quorvel::platform::MonitorArea;
    // The fields are the rectangle, whether it is the primary, the scale and the native width and
    // height, where 0 x 0 means that no native mode is known.
    const MonitorArea first = {{0, 0, 1024, 768}, true, 1.0, 1280, 1024};
    const MonitorArea second = {{1024, 0, 1824, 600}, false, 1.5, 0, 0};
    struct Case {
        const char* what;
        MonitorArea changed;  // in place of the first
    };
    // Each row changes one fact of the first monitor and leaves the rest alone, down to a single
    // pixel of its height (768 to 767), so a comparison that skips a field fails under that
    // field's name.
    const Case cases[] = {
        {"the place", {{0, 0, 1024, 767}, true, 1.0, 1280, 1024}},
        {"the primary", {{0, 0, 1024, 768}, false, 1.0, 1280, 1024}},
        {"the scale", {{0, 0, 1024, 768}, true, 1.25, 1280, 1024}},
        {"the native width", {{0, 0, 1024, 768}, true, 1.0, 1920, 1024}},
        {"the native height", {{0, 0, 1024, 768}, true, 1.0, 1280, 1080}},
        {"no native mode now", {{0, 0, 1024, 768}, true, 1.0, 0, 0}},
    };
    const std::vector<MonitorArea> before = {first, second};
    EXPECT_TRUE(quorvel::platform::SameMonitors(before, {first, second}));
    EXPECT_FALSE(quorvel::platform::SameMonitors(before, {first}));
    // The same monitors in another order count as a change.
    EXPECT_FALSE(quorvel::platform::SameMonitors(before, {second, first}));
    for (const Case& c : cases) {
        // Compared both ways round, since the answer must not depend on which list is the old one.
        EXPECT_FALSE(quorvel::platform::SameMonitors(before, {c.changed, second})) << c.what;
        EXPECT_FALSE(quorvel::platform::SameMonitors({c.changed, second}, before)) << c.what;
    }
}

}  // namespace
}  // namespace quorvel::window_test
