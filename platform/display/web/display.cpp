// SPDX-License-Identifier: MIT
// The browser display of the WebAssembly build: the page's one canvas is
// the one monitor, sized in device pixels as the page measured it, and the
// program's one window is shown on it. The page (index.html) hands the
// module an object, Module.quorvelPage, that measures the canvas, queues
// the DOM events the program takes, and puts pixels on the canvas; this
// file turns its events into DisplayEvents and the window's BGRx pixels
// into the canvas's RGBA ones.
//
// The program's message loop blocks in WaitForInput as on the desktop: the
// build uses Asyncify, so the wait returns to the browser and resumes when
// the page's next event resolves the promise it awaits.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "display/session.h"
#include "raster/pixmap.h"

namespace quorvel::platform {

namespace {

// The monitor's size: the canvas element's content box in device pixels.
EM_JS(int, PageWidth, (), { return Module.quorvelPage.width; });
EM_JS(int, PageHeight, (), { return Module.quorvelPage.height; });

// Puts `area` (right and bottom excluded) of the RGBA pixels of a `width` x
// `height` window on the canvas, which takes the window's size first if it
// has another.
EM_JS(void, PagePut,
      (const uint8_t* rgba, int width, int height, int left, int top, int right, int bottom), {
          var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba >>> 0, width * height * 4);
          Module.quorvelPage.put(pixels, width, height, left, top, right, bottom);
      });

// Keeps the screen on (a wake lock) while `awake`.
EM_JS(void, PageKeepAwake, (int awake), { Module.quorvelPage.keepAwake(!!awake); });

// Waits until the page has an event queued, or `timeoutMs` milliseconds have
// passed (-1: no limit); returns at once if it has one.
EM_ASYNC_JS(void, PageWaitForEvent, (int timeoutMs),
            { await Module.quorvelPage.nextEvent(timeoutMs); });

// Takes the page's oldest event: its kind (0 when there is none) and
// `fields` x, y and alt; a key's name, as X11 names keys, into `name`.
EM_JS(int, PageTakeEvent, (int* fields, char* name, int nameSize), {
    var event = Module.quorvelPage.takeEvent();
    if (!event) {
        return 0;
    }
    HEAP32[fields >> 2] = event.x | 0;
    HEAP32[(fields >> 2) + 1] = event.y | 0;
    HEAP32[(fields >> 2) + 2] = event.alt ? 1 : 0;
    stringToUTF8(event.key || "", name, nameSize);
    return event.kind;
});

// The event kinds of PageTakeEvent, as the page numbers them.
enum PageEventKind {
    kPageKey = 1,
    kPageClick = 2,
    kPageChange = 3,
    kPageExpose = 4,
    kPageQuit = 5
};

// The window's pixels: the surface that window DCs draw into, and the RGBA
// copy that the canvas takes.
class WebWindow : public DisplayWindow {
public:
    WebWindow(int width, int height) {
        surface.width = width;
        surface.height = height;
        surface.format = raster::Format::BGRx8888;
        surface.stride = static_cast<int>(raster::RowStride(width, surface.format));
        size_t bytes = static_cast<size_t>(surface.stride) * static_cast<size_t>(height);
        surface.pixels = raster::AllocatePixels(bytes);
        rgba = static_cast<uint32_t*>(
            std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4));
    }
    ~WebWindow() override {
        raster::ReleasePixels(surface.pixels);
        std::free(rgba);
    }

    bool Valid() const { return surface.pixels && rgba; }
    Surface* Pixels() override { return &surface; }

    // Converts `area` to RGBA (0x00RRGGBB, or palette indices, to bytes R,
    // G, B, 255) and puts it on the canvas; the first time the whole window,
    // so that the canvas can take the window's size with all of its pixels.
    void Present(const RECT& area, const uint32_t* palette) override {
        const raster::Rect whole{0, 0, surface.width, surface.height};
        raster::Rect clip = presented ? raster::Intersect(ToRaster(area), whole) : whole;
        presented = true;
        if (clip.IsEmpty()) {
            return;
        }
        for (int y = clip.top; y < clip.bottom; ++y) {
            const uint8_t* row = surface.pixels + static_cast<size_t>(y) * surface.stride;
            uint32_t* out = rgba + static_cast<size_t>(y) * surface.width;
            for (int x = clip.left; x < clip.right; ++x) {
                uint32_t value;
                if (palette) {
                    value = palette[row[x]];
                } else {
                    std::memcpy(&value, row + static_cast<size_t>(x) * 4, 4);
                }
                out[x] = 0xFF000000u | (value & 0x00FF00u) | ((value >> 16) & 0xFFu) |
                         ((value & 0xFFu) << 16);
            }
        }
        PagePut(reinterpret_cast<const uint8_t*>(rgba), surface.width, surface.height, clip.left,
                clip.top, clip.right, clip.bottom);
    }

    void Raise() override {}

private:
    Surface surface{};
    uint32_t* rgba = nullptr;
    bool presented = false;
};

class WebDisplay : public Display {
public:
    // One monitor, the canvas, at (0, 0).
    std::vector<MonitorArea> Monitors() override {
        return {MonitorArea{RECT{0, 0, PageWidth(), PageHeight()}, true}};
    }

    int BitsPerPixel() override { return 32; }

    void KeepAwake(bool awake) override { PageKeepAwake(awake ? 1 : 0); }

    // The page has one canvas: the last window shown is the one it shows.
    std::unique_ptr<DisplayWindow> ShowWindow(HWND window, const RECT& rect, const char*,
                                              bool) override {
        auto shown = std::make_unique<WebWindow>(rect.right - rect.left, rect.bottom - rect.top);
        if (!shown->Valid()) {
            return nullptr;
        }
        lastShown = window;
        return shown;
    }

    // Waits for the page's next event or the time limit, then takes every
    // queued one.
    bool WaitForInput(std::vector<DisplayEvent>& events, int timeoutMs) override {
        PageWaitForEvent(timeoutMs);
        int fields[3];
        char name[32];
        while (int kind = PageTakeEvent(fields, name, sizeof(name))) {
            DisplayEvent event{};
            event.window = lastShown;
            switch (kind) {
            case kPageKey:
                event.kind = DisplayEvent::Kind::Key;
                event.virtualKey = VirtualKeyOfName(name);
                event.alt = fields[2] != 0;
                if (!event.virtualKey) {
                    continue;
                }
                break;
            case kPageClick:
                event.kind = DisplayEvent::Kind::Click;
                event.point = POINT{fields[0], fields[1]};
                break;
            case kPageChange: event.kind = DisplayEvent::Kind::DisplayChange; break;
            case kPageExpose: event.kind = DisplayEvent::Kind::Expose; break;
            case kPageQuit: event.kind = DisplayEvent::Kind::Quit; break;
            default: continue;
            }
            events.push_back(event);
        }
        return true;
    }

private:
    HWND lastShown = nullptr;
};

}  // namespace

// The page's canvas.
DisplaySession ChooseDisplaySession() {
    DisplaySession session;
    session.kind = DisplaySession::Kind::Web;
    session.shown = "this page";
    session.title = "the page's canvas";
    return session;
}

std::unique_ptr<Display> MakeSessionDisplay(const DisplaySession&) {
    return std::make_unique<WebDisplay>();
}

// A page's named mutexes live in the page (kernel/web/mutex.cpp): it is
// their one scope.
void ScopeMutexesToDisplaySession() {}

}  // namespace quorvel::platform
