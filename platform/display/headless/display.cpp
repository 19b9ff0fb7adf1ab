// SPDX-License-Identifier: MIT
// The headless display: monitors and depth given by the test, window pixels
// in memory, input pushed by the test (quorvel::headless in testing.h).
#include <time.h>

#include <cstdlib>

#include "display/display.h"
#include "display/headless/headless.h"
#include "raster/pixmap.h"

namespace quorvel::platform {

namespace {

// One shown window's pixels in memory, in the display's format.
class HeadlessWindow : public DisplayWindow {
public:
    HeadlessWindow(int width, int height, int bitsPerPixel) {
        surface.width = width;
        surface.height = height;
        surface.format = raster::FormatOfDepth(bitsPerPixel);
        surface.stride = static_cast<int>(raster::RowStride(width, surface.format));
        size_t bytes = static_cast<size_t>(surface.stride) * static_cast<size_t>(height);
        surface.pixels = bytes ? raster::AllocatePixels(bytes) : nullptr;
    }
    ~HeadlessWindow() override { raster::ReleasePixels(surface.pixels); }

    bool Valid() const { return surface.pixels || surface.width == 0 || surface.height == 0; }
    Surface* Pixels() override { return &surface; }
    void Present(const RECT&, const uint32_t*) override {}
    void Raise() override {}

private:
    Surface surface{};
};

class HeadlessDisplay : public Display {
public:
    HeadlessDisplay(const std::vector<MonitorArea>& monitors, int bitsPerPixel)
        : monitors(monitors), bitsPerPixel(bitsPerPixel) {}

    std::vector<MonitorArea> Monitors() override { return monitors; }
    int BitsPerPixel() override { return bitsPerPixel; }

    std::unique_ptr<DisplayWindow> ShowWindow(HWND, const RECT& rect, const char*, bool) override {
        auto window = std::make_unique<HeadlessWindow>(rect.right - rect.left,
                                                       rect.bottom - rect.top, bitsPerPixel);
        if (!window->Valid()) {
            return nullptr;
        }
        return window;
    }

    // Runs the test's idle handler, which pushes input or posts messages
    // straight into the window layer's queues. Nothing else can ever come:
    // with a time limit and nothing queued it then sleeps that long, without
    // one it says so.
    bool WaitForInput(std::vector<DisplayEvent>&, int timeoutMs) override {
        const bool queued = RunIdleHandler();
        if (timeoutMs < 0) {
            return false;
        }
        if (queued) {
            return true;
        }
        const timespec wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
        nanosleep(&wait, nullptr);
        return true;
    }

private:
    std::vector<MonitorArea> monitors;
    int bitsPerPixel;
};

}  // namespace

std::unique_ptr<Display> MakeHeadlessDisplay(const std::vector<MonitorArea>& monitors,
                                             int bitsPerPixel) {
    return std::make_unique<HeadlessDisplay>(monitors, bitsPerPixel);
}

}  // namespace quorvel::platform
