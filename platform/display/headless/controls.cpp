// SPDX-License-Identifier: MIT
// The headless display's controls for tests and quorvel-render: start it,
// read the screen back, set the idle handler. Input injection lives with
// the windows (user.cpp).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "display/display.h"
#include "display/headless/headless.h"
#include "user/window_list.h"
#include "testing/testing.h"

namespace quorvel::platform {

namespace {

std::function<void()> g_idleHandler;

}  // namespace

bool RunIdleHandler() {
    if (g_idleHandler) {
        // A copy: the handler may replace itself.
        std::function<void()> handler = g_idleHandler;
        handler();
    }
    return MessagesQueued();
}

}  // namespace quorvel::platform

namespace quorvel::headless {

using namespace quorvel::platform;

namespace {

// The monitors as the display lists them; ends the process with status 2
// unless the first is at (0, 0), every size is positive and the depth is
// 32 or 8.
std::vector<MonitorArea> CheckedMonitors(const std::vector<Monitor>& monitors, int bitsPerPixel) {
    if (monitors.empty() || monitors[0].x != 0 || monitors[0].y != 0 ||
        (bitsPerPixel != 32 && bitsPerPixel != 16 && bitsPerPixel != 15 && bitsPerPixel != 8)) {
        EndProcess(
            "quorvel: headless display: needs a primary monitor at (0, 0) and a depth "
            "of 32, 16, 15 or 8 bits per pixel",
            2);
    }
    std::vector<MonitorArea> areas;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const Monitor& m = monitors[i];
        if (m.width <= 0 || m.height <= 0) {
            char line[96];
            std::snprintf(line, sizeof(line),
                          "quorvel: headless display: monitor %zu has no area (%dx%d)", i, m.width,
                          m.height);
            EndProcess(line, 2);
        }
        areas.push_back(MonitorArea{RECT{m.x, m.y, m.x + m.width, m.y + m.height}, i == 0, m.scale,
                                    m.nativeWidth, m.nativeHeight});
    }
    return areas;
}

}  // namespace

// Selects the headless display with an empty message queue.
void Start(const std::vector<Monitor>& monitors, int bitsPerPixel) {
    std::vector<MonitorArea> areas = CheckedMonitors(monitors, bitsPerPixel);
    ResetMessageQueue();
    SetDisplayBitsPerPixel(bitsPerPixel);
    UseDisplay(MakeHeadlessDisplay(areas, bitsPerPixel));
}

// The windows keep their pixels; the display answers with the new monitors
// and depth from now on, and reports the change as a real one would.
void ChangeMonitors(const std::vector<Monitor>& monitors, int bitsPerPixel) {
    UseDisplay(MakeHeadlessDisplay(CheckedMonitors(monitors, bitsPerPixel), bitsPerPixel));
    ReportDisplayChange();
}

// Composes the visible windows, bottom to top, straight into the result:
// no screen buffer of its own. A 16-bit screen shows each channel's kept
// bits at full range.
std::vector<uint32_t> ReadScreen(const RECT& area) {
    int width = area.right > area.left ? area.right - area.left : 0;
    int height = area.bottom > area.top ? area.bottom - area.top : 0;
    std::vector<uint32_t> screen(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const uint32_t* palette = nullptr;
    const uint32_t colorBits = DisplayColorBits();
    for (const VisibleWindow& window : VisibleWindowsBottomToTop()) {
        const Surface& pixels = *window.pixels;
        if (!pixels.pixels) {
            continue;
        }
        if (pixels.format == PixelFormat::Indexed8 && !palette) {
            palette = SystemPalette();
        }
        const raster::Rect shown = raster::Intersect(
            raster::Intersect(ToRaster(area), ToRaster(window.rect)),
            raster::Rect{window.rect.left, window.rect.top, window.rect.left + pixels.width,
                         window.rect.top + pixels.height});
        for (int y = shown.top; y < shown.bottom; ++y) {
            uint32_t* out = &screen[static_cast<size_t>(y - area.top) * width];
            for (int x = shown.left; x < shown.right; ++x) {
                uint32_t value = raster::PixelAt(pixels, x - window.rect.left, y - window.rect.top);
                if (pixels.format == PixelFormat::Indexed8) {
                    value = palette[value & 0xFF];
                }
                value &= 0x00FFFFFF;
                out[x - area.left] = colorBits == raster::kAllColorBits
                                         ? value
                                         : raster::ShownColor(value, colorBits);
            }
        }
    }
    return screen;
}

void SetIdleHandler(std::function<void()> handler) {
    g_idleHandler = std::move(handler);
}

}  // namespace quorvel::headless
