// SPDX-License-Identifier: MIT
// The Xlib display. Each shown window is an override-redirect window at its
// monitor's exact rectangle, raised and given the keyboard, whose pixels
// live in the server alone: BGRx8888 for the GDI on a TrueColor screen,
// system palette indices on an 8-bit PseudoColor screen (through a private
// colormap that holds the system palette). A window DC's fill is an
// XFillRectangle; its blit is an XPutImage of the bitmap's own rows in bands:
// straight from the bitmap where the screen's pixels are BGRx8888 or
// indices, else packed band by band into the screen's own layout (15, 16 or
// 30 bits, any channel order) in one small reusable buffer. A paint's
// requests draw into a pixmap of the window's size, and its present shows
// them with one XCopyArea: the screen goes from what it showed to the
// finished picture in one step, and whatever watches it (a compositor, a
// screen recorder) sees no partial states. Where the server cannot make
// that pixmap, the window is painted again straight onto the screen.
// A canvas goes out from a worker of the process's pool while the program
// makes its next window (X11Window::Later): the server draws one monitor
// while the next one's calls are made. Each window's requests keep their
// order; every use of the connection holds its lock.
// Input waits in poll() on the X connection, a self-pipe that SIGTERM,
// SIGINT and SIGHUP write to, and a pipe the background sends write to when
// they end: no timers, no wake-ups while idle. The process ends with one
// XCloseDisplay; no per-window round trips.
#include "display/x11/display.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "display/quit_signals.h"
#include "display/session.h"
#include "display/shared.h"
#include "display/x11/painted_area.h"
#include "display/x11/requests.h"
#include "display/x11/send_lane.h"
#include "gdi/surface.h"
#include "raster/pixmap.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <xcb/randr.h>

// Xlib names its event types with macros; Expose would rewrite the
// DisplayEvent kind of the same name.
constexpr int kXExposeEvent = Expose;
#undef Expose

namespace quorvel::platform {

namespace {

// The SetInputFocus request's major opcode (Xproto.h's X_SetInputFocus;
// that header's BOOL clashes with the Win32 one).
constexpr unsigned char kSetInputFocusRequest = 42;

// Xlib's default handler for a lost connection calls exit(), whose
// destructors would talk to the dead connection.
int ConnectionLost(::Display*) {
    LoseConnection("the X server");
}

struct Connection;
// The process's X connection, for the error handler.
Connection* g_connection = nullptr;
bool IsStagingError(Connection& connection, const XErrorEvent& error);

// Protocol errors never end the program. A focus request racing the map of
// its window (BadMatch) is harmless and silent, and so are the errors of a
// paint's pixmap that the server could not make (the window is painted
// again without one); anything else gets one line.
int ProtocolError(::Display* x, XErrorEvent* error) {
    if (error->request_code == kSetInputFocusRequest) {
        return 0;
    }
    if (g_connection && IsStagingError(*g_connection, *error)) {
        return 0;
    }
    char text[128];
    XGetErrorText(x, error->error_code, text, sizeof(text));
    std::fprintf(stderr, "quorvel: the X server refused request %d: %s\n",
                 static_cast<int>(error->request_code), text);
    return 0;
}

// What the event loop knows of a shown window.
struct WindowEntry {
    HWND hwnd;
    RECT rect;  // Windows virtual-screen coordinates
    // Serial of the first request of the window's latest whole-window
    // present: an Expose the server sent before it is already repainted.
    unsigned long presentedSerial;
    long long raisedMs;  // when KeepOnTop last raised it (monotonic), 0: never
    // The server could not make a pixmap of the window's size: its paints
    // go straight to the window.
    bool cannotStage = false;
    // A paint was lost with its pixmap: the window is painted again.
    bool repaint = false;
};

// A pixmap that one paint of a window is drawn into, from its XCreatePixmap
// to a little after its XFreePixmap: the errors of the requests between
// them that name it are the paint's, and mean the server could not make it.
struct Staging {
    Pixmap pixmap;
    Window window;
    int64_t pixels;         // the window's size
    unsigned long created;  // serial of the XCreatePixmap
    unsigned long freed;    // serial of the XFreePixmap; 0 while the paint runs
};

// The connection and what every window shares; the windows keep it, so a
// window destroyed after the display closed only frees its memory.
struct Connection {
    // Held by every use of `x` and of what follows.
    ConnectionLock lock;
    ::Display* x = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    bool indexed = false;   // 8-bit PseudoColor: pixels are palette indices
    int bitsPerPixel = 32;  // the depth the GDI draws at: 32, 16, 15 or 8
    // A TrueColor screen whose pixels are not BGRx8888: a blit packs each
    // band of rows into `band` first.
    bool converted = false;
    raster::PackedFormat packed{};
    std::vector<uint8_t> band;
    Colormap colormap = 0;  // the private colormap of an indexed screen
    uint32_t storedColors[256] = {};
    bool storedAny = false;  // storedColors holds what the colormap shows
    GC gc = nullptr;
    int saverOpcode = 0;  // MIT-SCREEN-SAVER's major opcode; 0: the server lacks it
    std::map<Window, WindowEntry> windows;
    std::vector<Staging> stagings;
    // The smallest window whose pixmap the server could not make: windows
    // of that many pixels or more paint straight away.
    int64_t unstageablePixels = INT64_MAX;

    SendLane sends;
    // The pipe (non-blocking both ends) through which the lane wakes the
    // event loop when it empties.
    int sendsEnded[2] = {-1, -1};

    ~Connection() {
        for (int fd : sendsEnded) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    // The layout of the windows' own pixels: palette indices on an indexed
    // screen, else BGRx8888 (converted on the way out where the screen's
    // layout differs).
    PixelFormat PixelsFormat() const {
        return indexed ? PixelFormat::Indexed8 : PixelFormat::BGRx8888;
    }

    // An indexed screen shows palette indices through our colormap: it
    // follows `colors`, the system palette, as palettes are realised.
    void StorePalette(const uint32_t* colors) {
        if (storedAny && std::memcmp(colors, storedColors, sizeof(storedColors)) == 0) {
            return;
        }
        std::memcpy(storedColors, colors, sizeof(storedColors));
        storedAny = true;
        XColor cells[256];
        for (int i = 0; i < 256; ++i) {
            cells[i].pixel = static_cast<unsigned long>(i);
            cells[i].red = static_cast<unsigned short>(((colors[i] >> 16) & 0xFF) * 257);
            cells[i].green = static_cast<unsigned short>(((colors[i] >> 8) & 0xFF) * 257);
            cells[i].blue = static_cast<unsigned short>((colors[i] & 0xFF) * 257);
            cells[i].flags = DoRed | DoGreen | DoBlue;
        }
        XStoreColors(x, colormap, cells, 256);
    }
};

// An error about a paint's pixmap (its creation, or a request that names
// it while it lives): the server could not make it, so the paint never
// showed. The window is marked to paint without a pixmap from now on, and
// to be painted again.
bool IsStagingError(Connection& connection, const XErrorEvent& error) {
    for (const Staging& staging : connection.stagings) {
        const bool during =
            error.serial >= staging.created && (!staging.freed || error.serial <= staging.freed);
        if (!during || (error.serial != staging.created && error.resourceid != staging.pixmap)) {
            continue;
        }
        connection.unstageablePixels = std::min(connection.unstageablePixels, staging.pixels);
        auto found = connection.windows.find(staging.window);
        if (found != connection.windows.end()) {
            found->second.cannotStage = true;
            found->second.repaint = true;
        }
        return true;
    }
    return false;
}

// Milliseconds of the monotonic clock.
long long MonotonicMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Rows per XPutImage request: bands of about 1 MiB let the server copy one
// band while the next is on its way.
int BandRows(int stride) {
    int rows = (1 << 20) / (stride > 0 ? stride : 1);
    return rows < 1 ? 1 : rows;
}

// A shown window. Its pixels live in the server: window DCs send fills and
// the canvas's own rows (PixelSink), and there is no copy of them here.
// A paint's requests go to a pixmap made at its first request, and Present
// copies what they drew onto the window at once.
//
// A job given to Later (a canvas's steps) runs on a worker, in the
// connection's lane (SendLane): what the windows are asked meanwhile (the
// present that ends the paint, the next paint's fills) joins the lane
// behind it, in order, and a copy of pixels the caller may change after the
// call waits for the lane to empty. The lane's work takes the connection's
// lock request by request, so the program makes its next window between
// them.
class X11Window : public DisplayWindow, public PixelSink {
public:
    X11Window(std::shared_ptr<Connection> connection, Window window, int width, int height)
        : connection(std::move(connection)), window(window) {
        surface.width = width;
        surface.height = height;
        surface.format = this->connection->PixelsFormat();
    }

    // Waits for the window's sends, then queues its destruction (no round
    // trip; it goes out with the next request that flushes).
    ~X11Window() override {
        connection->sends.Wait();
        std::lock_guard<ConnectionLock> hold(connection->lock);
        if (connection->x && window) {
            FreeStaging();
            connection->windows.erase(window);
            XDestroyWindow(connection->x, window);
        }
    }

    // The window is made after its X11Window, under the connection's lock.
    void SetWindow(Window made) { window = made; }

    Surface* Pixels() override { return &surface; }

    PixelSink* Sink() override { return this; }

    void Fill(const raster::Rect& area, uint32_t value) override {
        InOrder([this, area, value] { FillNow(area, value); });
    }

    // The source's pixels are the caller's to change once this returns:
    // they go out now, after the lane's work.
    void Put(const raster::Rect& area, const raster::Pixmap& source, int sourceX,
             int sourceY) override {
        connection->sends.Wait();
        std::lock_guard<ConnectionLock> hold(connection->lock);
        PutNow(area, source, sourceX, sourceY);
    }

    void Later(std::function<void(PixelSink&)> job) override {
        connection->sends.Queue(
            [this, job = std::move(job)] {
                LaneSink sink(*this);
                job(sink);
            },
            true);
    }

    void Present(const RECT& area, const uint32_t* palette) override {
        std::array<uint32_t, 256> colors{};
        if (palette) {
            std::copy(palette, palette + 256, colors.begin());
        }
        const bool withPalette = palette != nullptr;
        InOrder([this, area, colors, withPalette] {
            PresentNow(area, withPalette ? colors.data() : nullptr);
        });
    }

    void Raise() override {
        InOrder([this] { RaiseNow(); });
    }

private:
    // What the lane's jobs draw through: each request on its own under the
    // connection's lock.
    class LaneSink : public PixelSink {
    public:
        explicit LaneSink(X11Window& window) : window(window) {}
        void Fill(const raster::Rect& area, uint32_t value) override {
            SendHold hold(window.connection->lock);
            window.FillNow(area, value);
        }
        void Put(const raster::Rect& area, const raster::Pixmap& source, int sourceX,
                 int sourceY) override {
            SendHold hold(window.connection->lock);
            window.PutNow(area, source, sourceX, sourceY);
        }

    private:
        X11Window& window;
    };

    // Does `now` (which uses the connection) behind the lane's work while
    // the lane holds any, else at once; under the connection's lock either
    // way.
    template <typename Now>
    void InOrder(Now now) {
        if (connection->sends.Queue(
                [this, now] {
                    SendHold hold(connection->lock);
                    now();
                },
                false)) {
            return;
        }
        std::lock_guard<ConnectionLock> hold(connection->lock);
        now();
    }

    // A fill inside the one just before it, of the same value, changes no
    // pixel and is not sent (a canvas's background often repeats the class
    // background that the paint began with).
    void FillNow(const raster::Rect& area, uint32_t value) {
        if (lastFilled && value == lastFillValue && RectCovers(lastFill, area)) {
            return;
        }
        if (!Begin(area)) {
            return;
        }
        lastFilled = true;
        lastFill = area;
        lastFillValue = value;
        ::Display* x = connection->x;
        XSetForeground(x, connection->gc, ScreenPixel(value));
        XFillRectangle(x, target, connection->gc, area.left, area.top,
                       static_cast<unsigned>(area.right - area.left),
                       static_cast<unsigned>(area.bottom - area.top));
    }

    // Xlib sends an image's rows straight from its data only when their
    // stride is the request's own; otherwise it copies them into a scratch
    // buffer of its own, and drops the request without a word when that
    // buffer cannot grow. So the rows go out either whole (the source's
    // stride is the area's width) or through the connection's band buffer,
    // and where that cannot grow, one row per request, which needs no copy.
    void PutNow(const raster::Rect& area, const raster::Pixmap& source, int sourceX, int sourceY) {
        if (!Begin(area)) {
            return;
        }
        lastFilled = false;
        if (connection->converted) {
            PutConverted(area, source, sourceX, sourceY);
            return;
        }
        const int width = area.right - area.left;
        const int bytes = raster::BytesPerPixel(source.format);
        const int length = (width * bytes + 3) & ~3;
        const uint8_t* first = source.pixels + static_cast<size_t>(sourceY) * source.stride +
                               static_cast<size_t>(sourceX) * bytes;
        const int band = BandRows(length);
        if (length == source.stride) {
            for (int y = area.top; y < area.bottom; y += band) {
                const int rows = std::min(band, area.bottom - y);
                SendRows(first + static_cast<size_t>(y - area.top) * source.stride, length,
                         bytes * 8, area.left, y, width, rows);
            }
            return;
        }
        std::vector<uint8_t>& packed = connection->band;
        const size_t bandBytes = static_cast<size_t>(length) *
                                 static_cast<size_t>(std::min(band, area.bottom - area.top));
        try {
            if (packed.size() < bandBytes) {
                packed.resize(bandBytes);
            }
        } catch (const std::bad_alloc&) {
            for (int y = area.top; y < area.bottom; ++y) {
                SendRows(first + static_cast<size_t>(y - area.top) * source.stride, length,
                         bytes * 8, area.left, y, width, 1);
            }
            return;
        }
        for (int y = area.top; y < area.bottom; y += band) {
            const int rows = std::min(band, area.bottom - y);
            for (int row = 0; row < rows; ++row) {
                std::memcpy(packed.data() + static_cast<size_t>(row) * length,
                            first + static_cast<size_t>(y - area.top + row) * source.stride,
                            static_cast<size_t>(width * bytes));
            }
            SendRows(packed.data(), length, bytes * 8, area.left, y, width, rows);
        }
    }

    // The palette follows the system palette; what the paint drew into its
    // pixmap reaches the window in one copy (everything it drew: a DC from
    // GetDC may have drawn outside `area`), and the requests leave now.
    void PresentNow(const RECT&, const uint32_t* palette) {
        ::Display* x = connection->x;
        if (!x) {
            return;
        }
        if (connection->indexed && palette) {
            connection->StorePalette(palette);
        }
        if (staging) {
            ShowStaged();
            FreeStaging();
        }
        target = 0;
        lastFilled = false;
        XFlush(x);
    }

    void RaiseNow() {
        if (!connection->x) {
            return;
        }
        XRaiseWindow(connection->x, window);
        XSetInputFocus(connection->x, window, RevertToPointerRoot, CurrentTime);
        if (connection->indexed) {
            // No window manager installs the colormap of an override-redirect
            // window.
            XInstallColormap(connection->x, connection->colormap);
        }
        XFlush(connection->x);
    }

    // Readies a request that draws `area` (clipped by the GDI): false when
    // the connection is closed. An indexed screen's colormap takes the
    // system palette first, so that no pixel shows in an old colour. The
    // first request of a paint picks where the paint goes: a new pixmap, or
    // the window where the server cannot make one. In a pixmap, the area
    // counts towards what the present copies; on the window, a request that
    // covers all of it marks the Expose events before it as repainted.
    bool Begin(const raster::Rect& area) {
        ::Display* x = connection->x;
        if (!x || area.IsEmpty()) {
            return false;
        }
        if (connection->indexed) {
            connection->StorePalette(SystemPalette());
        }
        if (!target) {
            StartPaint();
        }
        if (staging) {
            NoteDrawn(area);
        }
        if (!staging && RectCovers(area, WholeWindow())) {
            MarkPresented();
        }
        return true;
    }

    raster::Rect WholeWindow() const { return raster::Rect{0, 0, surface.width, surface.height}; }

    // Expose events the server sent before the next request are repainted
    // by what the window shows from that request on.
    void MarkPresented() {
        auto found = connection->windows.find(window);
        if (found != connection->windows.end()) {
            found->second.presentedSerial = NextRequest(connection->x);
        }
    }

    // Makes the pixmap that the paint starting now draws into: the size and
    // depth of the window, of undefined contents until drawn. No round trip:
    // if the server cannot make it, its error comes later (IsStagingError).
    void StartPaint() {
        ::Display* x = connection->x;
        target = window;
        auto found = connection->windows.find(window);
        const int64_t pixels = int64_t{surface.width} * surface.height;
        if (found == connection->windows.end() || found->second.cannotStage ||
            pixels >= connection->unstageablePixels) {
            return;
        }
        // Stagings whose errors have all come in (the server has answered a
        // later request) are no longer watched.
        const unsigned long answered = LastKnownRequestProcessed(x);
        std::vector<Staging>& stagings = connection->stagings;
        stagings.erase(
            std::remove_if(stagings.begin(), stagings.end(),
                           [&](const Staging& s) { return s.freed && answered > s.freed; }),
            stagings.end());
        try {
            stagings.reserve(stagings.size() + 1);
        } catch (const std::bad_alloc&) {
            return;
        }
        const unsigned long created = NextRequest(x);
        staging = XCreatePixmap(x, window, static_cast<unsigned>(surface.width),
                                static_cast<unsigned>(surface.height),
                                static_cast<unsigned>(connection->depth));
        stagings.push_back(Staging{staging, window, pixels, created, 0});
        target = staging;
    }

    // Keeps track of what the paint drew into its pixmap. Without room for
    // that, what was drawn so far is shown and the rest of the paint goes
    // straight to the window.
    void NoteDrawn(const raster::Rect& area) {
        if (!painted.Add(area)) {
            ShowStaged();
            FreeStaging();
            target = window;
        }
    }

    // Copies what the paint drew from its pixmap onto the window: one copy
    // where it drew every pixel of its bounds (a paint that covers the
    // window marks earlier Expose events as repainted), else a copy of each
    // part (PaintedArea).
    void ShowStaged() {
        ::Display* x = connection->x;
        if (painted.CoversBounds() && RectCovers(painted.Bounds(), WholeWindow())) {
            MarkPresented();
        }
        painted.ForEachCopy([&](const raster::Rect& r) {
            XCopyArea(x, staging, window, connection->gc, r.left, r.top,
                      static_cast<unsigned>(r.right - r.left),
                      static_cast<unsigned>(r.bottom - r.top), r.left, r.top);
        });
    }

    // Frees the paint's pixmap: the server's memory goes back between
    // paints (eight 4K monitors would otherwise hold 265 MB of it).
    void FreeStaging() {
        if (!staging) {
            return;
        }
        ::Display* x = connection->x;
        const unsigned long freed = NextRequest(x);
        XFreePixmap(x, staging);
        for (Staging& s : connection->stagings) {
            if (s.pixmap == staging && !s.freed) {
                s.freed = freed;
            }
        }
        staging = 0;
        target = 0;
        painted.Clear();
    }

    // The server's pixel value for a pixel of the window's format.
    unsigned long ScreenPixel(uint32_t value) const {
        if (!connection->converted) {
            return value;
        }
        uint8_t packed[4] = {};
        uint8_t bgrx[4];
        std::memcpy(bgrx, &value, 4);
        raster::PackPixels(bgrx, 1, connection->packed, packed);
        unsigned long pixel = 0;
        for (int i = connection->packed.bytesPerPixel - 1; i >= 0; --i) {
            pixel = (pixel << 8) | packed[i];
        }
        return pixel;
    }

    // Packs the source's pixels for `area` into the screen's layout a band
    // of rows at a time and puts each band.
    void PutConverted(const raster::Rect& area, const raster::Pixmap& source, int sourceX,
                      int sourceY) {
        const int left = area.left;
        const int width = area.right - area.left;
        const int stride = (width * connection->packed.bytesPerPixel + 3) & ~3;
        const int band = BandRows(stride);
        const int firstRows = std::min(band, area.bottom - area.top);
        std::vector<uint8_t>& packed = connection->band;
        if (packed.size() < static_cast<size_t>(stride) * static_cast<size_t>(firstRows)) {
            packed.resize(static_cast<size_t>(stride) * static_cast<size_t>(firstRows));
        }
        for (int y = area.top; y < area.bottom; y += band) {
            const int rows = std::min(band, area.bottom - y);
            for (int row = 0; row < rows; ++row) {
                const int from = sourceY + (y - area.top) + row;
                raster::PackPixels(source.pixels + static_cast<size_t>(from) * source.stride +
                                       static_cast<size_t>(sourceX) * 4,
                                   width, connection->packed,
                                   packed.data() + static_cast<size_t>(row) * stride);
            }
            SendRows(packed.data(), stride, connection->packed.bytesPerPixel * 8, left, y, width,
                     rows);
        }
    }

    // Puts `rows` rows of `width` pixels of `bitsPerPixel` in the screen's
    // layout, `stride` bytes apart from `pixels` on (least significant byte
    // first), at (`left`, `top`). The image is described on the stack
    // (XInitImage), so nothing is allocated on the way.
    void SendRows(const uint8_t* pixels, int stride, int bitsPerPixel, int left, int top, int width,
                  int rows) {
        XImage image = {};
        image.width = width;
        image.height = rows;
        image.format = ZPixmap;
        image.data = const_cast<char*>(reinterpret_cast<const char*>(pixels));
        image.byte_order = LSBFirst;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = LSBFirst;
        image.bitmap_pad = 32;
        image.depth = connection->depth;
        image.bytes_per_line = stride;
        image.bits_per_pixel = bitsPerPixel;
        image.red_mask = connection->visual->red_mask;
        image.green_mask = connection->visual->green_mask;
        image.blue_mask = connection->visual->blue_mask;
        if (!XInitImage(&image)) {
            return;
        }
        XPutImage(connection->x, target, connection->gc, &image, 0, 0, left, top,
                  static_cast<unsigned>(width), static_cast<unsigned>(rows));
    }

    std::shared_ptr<Connection> connection;
    Window window;
    Surface surface{};  // the window's size and format; no pixels
    // Where the requests of the paint under way go: its pixmap (`staging`)
    // or the window; 0 between paints.
    Drawable target = 0;
    Pixmap staging = 0;
    PaintedArea painted;  // what the paint drew into `staging`
    // The paint's latest request, when it was a fill: its area and value.
    bool lastFilled = false;
    raster::Rect lastFill{0, 0, 0, 0};
    uint32_t lastFillValue = 0;
};

std::vector<MonitorArea> ReadMonitors(::Display* x, POINT& origin);
int SelectMonitorChanges(::Display* x);

enum AtomIndex {
    kWindowType,
    kWindowTypeNormal,
    kState,
    kStateAbove,
    kAtomCount,
};

class X11Display : public Display {
public:
    X11Display(std::shared_ptr<Connection> connection, int wakeRead)
        : connection(std::move(connection)), wakeRead(wakeRead) {
        ::Display* x = this->connection->x;
        // The atoms, MIT-SCREEN-SAVER's opcode and RandR's for the monitor
        // queries come back on the round trip of RandR's extension query,
        // the first call below that waits. (XCB's request goes after the
        // batch's: the batch numbers its requests from Xlib's count, which
        // catches up with XCB's only at Xlib's next request.)
        QueryBatch batch(x,
                         {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                          "_NET_WM_STATE_ABOVE"},
                         {"MIT-SCREEN-SAVER"});
        xcb_prefetch_extension_data(XGetXCBConnection(x), &xcb_randr_id);
        randrEvents = SelectMonitorChanges(x);
        batch.Finish();
        for (int i = 0; i < kAtomCount; ++i) {
            atoms[i] = batch.AtomAt(static_cast<size_t>(i));
        }
        this->connection->saverOpcode = batch.OpcodeAt(0);
        monitors = ReadMonitors(x, origin);
    }

    // Once the windows' sends have ended, one XCloseDisplay: the server
    // destroys whatever windows are left.
    ~X11Display() override {
        connection->sends.Wait();
        std::lock_guard<ConnectionLock> hold(connection->lock);
        ::Display* x = connection->x;
        if (connection->colormap) {
            XFreeColormap(x, connection->colormap);
        }
        XFreeGC(x, connection->gc);
        connection->x = nullptr;
        connection->windows.clear();
        XCloseDisplay(x);
        g_connection = nullptr;
        ReleaseQuitSignals(wakeRead);
    }

    std::vector<MonitorArea> Monitors() override { return monitors; }

    int BitsPerPixel() override { return connection->bitsPerPixel; }

    // The MIT-SCREEN-SAVER suspension holds off the server's screen saver
    // and its display power management alike, for as long as this client
    // asks or stays connected: a crash can never leave it on.
    void KeepAwake(bool awake) override {
        std::lock_guard<ConnectionLock> hold(connection->lock);
        if (connection->saverOpcode) {
            SuspendScreenSaver(connection->x, connection->saverOpcode, awake);
            if (awake) {
                // The suspension does not end a screen saver already running.
                XResetScreenSaver(connection->x);
            }
            XFlush(connection->x);
        }
    }

    std::unique_ptr<DisplayWindow> ShowWindow(HWND hwnd, const RECT& rect, const char* title,
                                              bool topmost) override {
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        auto shown = std::make_unique<X11Window>(connection, 0, width, height);
        std::lock_guard<ConnectionLock> hold(connection->lock);
        ::Display* x = connection->x;
        XSetWindowAttributes attributes{};
        attributes.background_pixmap = None;  // no flash of a background before the pattern
        attributes.border_pixel = 0;
        attributes.override_redirect = True;
        attributes.event_mask =
            KeyPressMask | ButtonPressMask | ExposureMask | VisibilityChangeMask;
        unsigned long mask = CWBackPixmap | CWBorderPixel | CWOverrideRedirect | CWEventMask;
        if (connection->indexed) {
            attributes.colormap = connection->colormap;
            mask |= CWColormap;
        }
        Window window =
            XCreateWindow(x, DefaultRootWindow(x), rect.left + origin.x, rect.top + origin.y,
                          static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                          connection->depth, InputOutput, connection->visual, mask, &attributes);
        XStoreName(x, window, title);
        char resName[] = "quorvel";
        char resClass[] = "Quorvel";
        XClassHint classHint{resName, resClass};
        XSetClassHint(x, window, &classHint);
        // For compositors and pagers; override-redirect keeps window
        // managers from placing or framing it.
        XChangeProperty(x, window, atoms[kWindowType], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&atoms[kWindowTypeNormal]), 1);
        if (topmost) {
            XChangeProperty(x, window, atoms[kState], XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&atoms[kStateAbove]), 1);
        }
        XMapRaised(x, window);
        shown->SetWindow(window);
        connection->windows[window] = WindowEntry{hwnd, rect, 0, 0};
        TakeKeyboard();
        return shown;
    }

    // Takes every event Xlib has queued or can read; when there is none,
    // sleeps in poll() until the server or a signal says something, or the
    // time limit has passed.
    bool WaitForInput(std::vector<DisplayEvent>& events, int timeoutMs) override {
        std::unique_lock<ConnectionLock> hold(connection->lock);
        ::Display* x = connection->x;
        const long long endMs = timeoutMs < 0 ? 0 : MonotonicMs() + timeoutMs;
        for (;;) {
            DrainPipe(connection->sendsEnded[0]);
            while (XPending(x) > 0) {
                XEvent event;
                XNextEvent(x, &event);
                Translate(event, events);
            }
            std::vector<XExposeEvent> due;
            due.swap(heldExposes);
            for (XExposeEvent& expose : due) {
                TranslateExpose(expose, events);
            }
            // Paints lost with a pixmap the server could not make: the
            // whole window again, now without one.
            for (auto& entry : connection->windows) {
                if (entry.second.repaint) {
                    entry.second.repaint = false;
                    events.push_back(MakeEvent(DisplayEvent::Kind::Expose, entry.second.hwnd));
                    events.back().area = RECT{0, 0, 0, 0};
                }
            }
            if (monitorsChanged) {
                monitorsChanged = false;
                FollowMonitors(events);
                settleAtMs = MonotonicMs() + kSettleMs;
            } else if (settleAtMs && MonotonicMs() >= settleAtMs) {
                settleAtMs = 0;
                FollowMonitors(events);
            }
            if (QuitSignalled(wakeRead)) {
                events.push_back(MakeEvent(DisplayEvent::Kind::Quit, nullptr));
            }
            if (!keyboardTaken && !connection->windows.empty()) {
                TakeKeyboard();
            }
            if (!events.empty()) {
                return true;
            }
            // While another client holds the keyboard, ask again now and then;
            // after monitor changes, read the monitors once more when the
            // server has been quiet for a moment; otherwise sleep until the
            // server or a signal says something, or the caller's limit.
            int timeout = keyboardTaken || connection->windows.empty() ? -1 : kKeyboardRetryMs;
            for (const long long atMs : {settleAtMs, endMs}) {
                if (!atMs) continue;
                const long long left = std::max(0LL, atMs - MonotonicMs());
                timeout = timeout < 0 ? static_cast<int>(left)
                                      : std::min(timeout, static_cast<int>(left));
            }
            if (endMs && MonotonicMs() >= endMs) {
                return true;
            }
            pollfd fds[3] = {{ConnectionNumber(x), POLLIN, 0},
                             {wakeRead, POLLIN, 0},
                             {connection->sendsEnded[0], POLLIN, 0}};
            hold.unlock();
            const int polled = poll(fds, 3, timeout);
            hold.lock();
            if (polled < 0 && errno != EINTR) {
                std::fprintf(stderr, "quorvel: cannot wait for input: %s\n", std::strerror(errno));
                events.push_back(MakeEvent(DisplayEvent::Kind::Quit, nullptr));
                return true;
            }
        }
    }

private:
    static constexpr int kKeyboardRetryMs = 250;
    // A tool such as xrandr changes the monitors in several requests, and the
    // events of the last ones can come before the server holds the final
    // layout: it is read once more this long after the last change seen.
    static constexpr long long kSettleMs = 200;
    static constexpr long long kRaiseIntervalMs = 100;

    // Takes the whole keyboard while a pattern window is up, whoever has the
    // focus: a window another program opens behind the pattern (or a window
    // manager's shortcut) must never get a key press the user meant for the
    // pattern, such as Alt+F4. Fails while another client holds it; the
    // event loop then asks again.
    void TakeKeyboard() {
        if (keyboardTaken) {
            return;
        }
        ::Display* x = connection->x;
        keyboardTaken = XGrabKeyboard(x, DefaultRootWindow(x), False, GrabModeAsync, GrabModeAsync,
                                      CurrentTime) == GrabSuccess;
    }

    // Reads the monitors again after RandR events; a new layout moves the
    // shown windows with the primary's corner (their Windows coordinates
    // stay) and is reported for the program to follow.
    void FollowMonitors(std::vector<DisplayEvent>& events) {
        ::Display* x = connection->x;
        POINT newOrigin{0, 0};
        std::vector<MonitorArea> now = ReadMonitors(x, newOrigin);
        if (SameMonitors(now, monitors) && newOrigin.x == origin.x && newOrigin.y == origin.y) {
            return;
        }
        monitors = std::move(now);
        if (newOrigin.x != origin.x || newOrigin.y != origin.y) {
            origin = newOrigin;
            for (auto& entry : connection->windows) {
                XMoveWindow(x, entry.first, entry.second.rect.left + origin.x,
                            entry.second.rect.top + origin.y);
            }
        }
        events.push_back(MakeEvent(DisplayEvent::Kind::DisplayChange, nullptr));
    }

    // Raises a pattern window that another window came to cover (without a
    // window manager, a newly mapped window lands on top of everything). At
    // most once per window in kRaiseIntervalMs, so that two programs that
    // both insist on the top take turns instead of raising each other
    // without end.
    void KeepOnTop(Window window) {
        auto found = connection->windows.find(window);
        if (found == connection->windows.end()) {
            return;
        }
        const long long ms = MonotonicMs();
        if (found->second.raisedMs && ms - found->second.raisedMs < kRaiseIntervalMs) {
            return;
        }
        found->second.raisedMs = ms;
        XRaiseWindow(connection->x, window);
    }

    HWND WindowOf(Window window) {
        auto found = connection->windows.find(window);
        return found == connection->windows.end() ? nullptr : found->second.hwnd;
    }

    void Translate(XEvent& event, std::vector<DisplayEvent>& events) {
        if (randrEvents >= 0 && (event.type == randrEvents + RRScreenChangeNotify ||
                                 event.type == randrEvents + RRNotify)) {
            XRRUpdateConfiguration(&event);
            monitorsChanged = true;
            return;
        }
        switch (event.type) {
        case KeyPress: {
            // Under the keyboard grab keys arrive at the root window: they go
            // to the window with the focus.
            HWND hwnd = WindowOf(event.xkey.window);
            if (hwnd || event.xkey.window == DefaultRootWindow(connection->x)) {
                if (int key = VirtualKeyOfName(XKeysymToString(XLookupKeysym(&event.xkey, 0)))) {
                    events.push_back(MakeEvent(DisplayEvent::Kind::Key, hwnd));
                    events.back().virtualKey = key;
                    events.back().alt = (event.xkey.state & Mod1Mask) != 0;
                }
            }
            break;
        }
        case ButtonPress:
            if (event.xbutton.button == Button1) {
                if (HWND hwnd = WindowOf(event.xbutton.window)) {
                    events.push_back(MakeEvent(DisplayEvent::Kind::Click, hwnd));
                    events.back().point = POINT{event.xbutton.x, event.xbutton.y};
                }
            }
            break;
        case kXExposeEvent: TranslateExpose(event.xexpose, events); break;
        case VisibilityNotify:
            if (event.xvisibility.state != VisibilityUnobscured) {
                KeepOnTop(event.xvisibility.window);
            }
            break;
        case MappingNotify: XRefreshKeyboardMapping(&event.xmapping); break;
        default: break;
        }
    }

    // The Expose of the map comes after the first paint was sent:
    // repainting it would put the whole window on the wire twice. While the
    // window's paint may still be on its way (in the lane), whether it
    // covers the Expose is known only once the lane has emptied: the Expose
    // waits.
    void TranslateExpose(const XExposeEvent& expose, std::vector<DisplayEvent>& events) {
        auto found = connection->windows.find(expose.window);
        if (found == connection->windows.end()) {
            return;
        }
        if (connection->sends.Busy()) {
            heldExposes.push_back(expose);
            return;
        }
        if (expose.serial >= found->second.presentedSerial) {
            events.push_back(MakeEvent(DisplayEvent::Kind::Expose, found->second.hwnd));
            events.back().area =
                RECT{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height};
        }
    }

    static void DrainPipe(int fd) {
        char bytes[64];
        while (fd >= 0 && read(fd, bytes, sizeof(bytes)) > 0) {
        }
    }

    std::shared_ptr<Connection> connection;
    int wakeRead;
    std::vector<XExposeEvent> heldExposes;  // while the lane holds work
    std::vector<MonitorArea> monitors;
    POINT origin{0, 0};    // root coordinates of the primary monitor's top-left corner
    int randrEvents = -1;  // RandR's first event number, -1 without RandR
    bool monitorsChanged = false;
    long long settleAtMs = 0;  // when to read the monitors once more; 0: no need
    bool keyboardTaken = false;
    Atom atoms[kAtomCount] = {};
};

// The reply of an XCB request, freed with its owner; null after an error
// (which is dropped).
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using Answer = std::unique_ptr<Reply, FreeReply>;
template <typename Reply, typename Cookie>
Answer<Reply> Take(Reply* (*take)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                   xcb_connection_t* c, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    Reply* reply = take(c, cookie, &error);
    std::free(error);
    return Answer<Reply>(reply);
}

// The preferred mode of the monitor's first output (`output`), turned as
// its CRTC (among `crtcs`, the screen's, in the order of their ids in
// `resources`) is turned; left at 0 x 0 when the output names none.
void ReadPreferredMode(const xcb_randr_get_screen_resources_current_reply_t* resources,
                       const xcb_randr_get_output_info_reply_t* output,
                       const std::vector<Answer<xcb_randr_get_crtc_info_reply_t>>& crtcs,
                       MonitorArea& area) {
    if (!output || output->num_preferred < 1 || output->num_modes < 1) {
        return;
    }
    const xcb_randr_mode_t preferred = xcb_randr_get_output_info_modes(output)[0];
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(resources);
    for (int i = 0; i < resources->num_modes; ++i) {
        if (modes[i].id == preferred) {
            area.nativeWidth = modes[i].width;
            area.nativeHeight = modes[i].height;
        }
    }
    const xcb_randr_crtc_t* ids = xcb_randr_get_screen_resources_current_crtcs(resources);
    for (size_t i = 0; output->crtc && i < crtcs.size(); ++i) {
        if (ids[i] == output->crtc && crtcs[i] &&
            (crtcs[i]->rotation & (XCB_RANDR_ROTATION_ROTATE_90 | XCB_RANDR_ROTATION_ROTATE_270))) {
            std::swap(area.nativeWidth, area.nativeHeight);
        }
    }
}

// The monitors in root coordinates, primary first, with the preferred mode
// of each where RandR names one: RandR 1.5 monitors when the server has
// them, else the whole screen as one monitor. The queries go out together,
// in two round trips whatever the number of monitors: the version, the
// monitors and the screen's resources, then every monitor's first output
// and every CRTC.
std::vector<MonitorArea> RootMonitors(::Display* x) {
    std::vector<MonitorArea> result;
    xcb_connection_t* c = XGetXCBConnection(x);
    const xcb_window_t root = static_cast<xcb_window_t>(DefaultRootWindow(x));
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        const auto versionAsked = xcb_randr_query_version(c, 1, 5);
        const auto monitorsAsked = xcb_randr_get_monitors(c, root, 1);
        const auto resourcesAsked = xcb_randr_get_screen_resources_current(c, root);
        const auto version = Take(xcb_randr_query_version_reply, c, versionAsked);
        const auto list = Take(xcb_randr_get_monitors_reply, c, monitorsAsked);
        const auto resources =
            Take(xcb_randr_get_screen_resources_current_reply, c, resourcesAsked);
        const bool monitorsKnown =
            version && (version->major_version > 1 ||
                        (version->major_version == 1 && version->minor_version >= 5));
        if (monitorsKnown && list) {
            std::vector<xcb_randr_monitor_info_t*> monitors;
            std::vector<xcb_randr_get_output_info_cookie_t> outputsAsked;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(list.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                monitors.push_back(it.data);
                if (resources && it.data->nOutput > 0) {
                    outputsAsked.push_back(
                        xcb_randr_get_output_info(c, xcb_randr_monitor_info_outputs(it.data)[0],
                                                  resources->config_timestamp));
                } else {
                    outputsAsked.push_back(xcb_randr_get_output_info_cookie_t{0});
                }
            }
            std::vector<xcb_randr_get_crtc_info_cookie_t> crtcsAsked;
            if (resources) {
                const xcb_randr_crtc_t* ids =
                    xcb_randr_get_screen_resources_current_crtcs(resources.get());
                for (int i = 0; i < resources->num_crtcs; ++i) {
                    crtcsAsked.push_back(
                        xcb_randr_get_crtc_info(c, ids[i], resources->config_timestamp));
                }
            }
            std::vector<Answer<xcb_randr_get_output_info_reply_t>> outputs;
            for (const auto& asked : outputsAsked) {
                outputs.push_back(asked.sequence ? Take(xcb_randr_get_output_info_reply, c, asked)
                                                 : Answer<xcb_randr_get_output_info_reply_t>());
            }
            std::vector<Answer<xcb_randr_get_crtc_info_reply_t>> crtcs;
            for (const auto& asked : crtcsAsked) {
                crtcs.push_back(Take(xcb_randr_get_crtc_info_reply, c, asked));
            }
            for (size_t i = 0; i < monitors.size(); ++i) {
                const xcb_randr_monitor_info_t& monitor = *monitors[i];
                if (monitor.width == 0 || monitor.height == 0) {
                    continue;
                }
                MonitorArea area{RECT{monitor.x, monitor.y, monitor.x + monitor.width,
                                      monitor.y + monitor.height},
                                 false};
                if (resources) {
                    ReadPreferredMode(resources.get(), outputs[i].get(), crtcs, area);
                }
                result.insert(monitor.primary ? result.begin() : result.end(), area);
            }
        }
        // Xlib takes the connection back and counts XCB's requests into its
        // own serials: NextRequest is right again for the requests after.
        XFlush(x);
    }
    if (result.empty()) {
        int screen = DefaultScreen(x);
        result.push_back(
            MonitorArea{RECT{0, 0, DisplayWidth(x, screen), DisplayHeight(x, screen)}, false});
    }
    return result;
}

// The monitors in Windows coordinates (primary first, at (0, 0)), and the
// root coordinates of the primary's top-left corner.
std::vector<MonitorArea> ReadMonitors(::Display* x, POINT& origin) {
    std::vector<MonitorArea> monitors = RootMonitors(x);
    origin = POINT{monitors[0].rect.left, monitors[0].rect.top};
    for (size_t i = 0; i < monitors.size(); ++i) {
        RECT& rect = monitors[i].rect;
        rect = RECT{rect.left - origin.x, rect.top - origin.y, rect.right - origin.x,
                    rect.bottom - origin.y};
        monitors[i].primary = i == 0;
    }
    return monitors;
}

// Asks the server for RandR's screen, CRTC and output change events; their
// first event number, or -1 when the server has no RandR.
int SelectMonitorChanges(::Display* x) {
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(x, &eventBase, &errorBase)) {
        return -1;
    }
    XRRSelectInput(x, DefaultRootWindow(x),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    return eventBase;
}

// Bits per pixel of the server's ZPixmap images of `depth`, or 0.
int PixmapBits(::Display* x, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(x, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) {
            bits = formats[i].bits_per_pixel;
        }
    }
    if (formats) {
        XFree(formats);
    }
    return bits;
}

// The name Xlib gives a visual class.
const char* VisualClassName(int visualClass) {
    switch (visualClass) {
    case StaticGray: return "StaticGray";
    case GrayScale: return "GrayScale";
    case StaticColor: return "StaticColor";
    case PseudoColor: return "PseudoColor";
    case TrueColor: return "TrueColor";
    case DirectColor: return "DirectColor";
    default: return "unknown";
    }
}

// Connects to the session's X display. When that fails, says why in one
// line; what Xlib prints meanwhile (the server's reason for a refusal)
// becomes part of that line.
//
// Xlib's XKEYBOARD set-up (two round trips) is left out of the connection:
// a key's name is its keysym at level 1 (XLookupKeysym), which the core
// keyboard mapping gives alike, read at the first key. The setting is
// Xlib's own for the whole process and goes back at once, so that anything
// else that opens a display later gets Xlib's default.
::Display* ConnectX11() {
    XkbIgnoreExtension(True);
    ::Display* x = ConnectCapturingStderr(CurrentDisplaySession(), XOpenDisplay, WhyX11Failed);
    XkbIgnoreExtension(False);
    return x;
}

}  // namespace

X11ScreenFormat ChooseX11ScreenFormat(int visualClass, int depth, int pixmapBits, int mapEntries,
                                      unsigned long redMask, unsigned long greenMask,
                                      unsigned long blueMask) {
    X11ScreenFormat format;
    if (visualClass == PseudoColor && depth == 8 && mapEntries >= 256 && pixmapBits == 8) {
        format.kind = X11ScreenFormat::Kind::Indexed;
        format.bitsPerPixel = 8;
        return format;
    }
    // Fewer than 15 bits is no depth that Windows draws at without a palette.
    if (visualClass != TrueColor || depth < 15 || depth > 32 ||
        !raster::MakePackedFormat(static_cast<uint32_t>(redMask), static_cast<uint32_t>(greenMask),
                                  static_cast<uint32_t>(blueMask), pixmapBits, &format.packed)) {
        return format;
    }
    format.bitsPerPixel = depth <= 15 ? 15 : depth == 16 ? 16 : 32;
    const bool bgrx =
        pixmapBits == 32 && redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF;
    format.kind = bgrx ? X11ScreenFormat::Kind::Direct : X11ScreenFormat::Kind::Converted;
    return format;
}

std::unique_ptr<Display> MakeX11Display() {
    ::Display* x = ConnectX11();
    if (!x) {
        return nullptr;
    }
    int screen = DefaultScreen(x);
    auto connection = std::make_shared<Connection>();
    connection->x = x;
    connection->visual = DefaultVisual(x, screen);
    connection->depth = DefaultDepth(x, screen);
    Visual* visual = connection->visual;
    X11ScreenFormat format = ChooseX11ScreenFormat(
        visual->c_class, connection->depth, PixmapBits(x, connection->depth), visual->map_entries,
        visual->red_mask, visual->green_mask, visual->blue_mask);
    if (format.kind == X11ScreenFormat::Kind::Unsupported) {
        // SDL would show such a screen no better, and would misreport its
        // depth: say what the screen is instead.
        std::fprintf(stderr,
                     "quorvel: cannot show the pattern on %s: its visual is %s of depth %d; "
                     "it needs TrueColor of 15 bits or more, or 8-bit PseudoColor\n",
                     DisplayString(x), VisualClassName(visual->c_class), connection->depth);
        XCloseDisplay(x);
        return nullptr;
    }
    connection->bitsPerPixel = format.bitsPerPixel;
    connection->converted = format.kind == X11ScreenFormat::Kind::Converted;
    connection->packed = format.packed;
    bool pseudoColor = format.kind == X11ScreenFormat::Kind::Indexed;
    int wakeRead = CatchQuitSignals();
    if (wakeRead < 0) {
        std::fprintf(stderr, "quorvel: cannot wait for input on %s: %s\n", DisplayString(x),
                     std::strerror(errno));
        XCloseDisplay(x);
        return nullptr;
    }
    if (pipe2(connection->sendsEnded, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::fprintf(stderr, "quorvel: cannot wait for input on %s: %s\n", DisplayString(x),
                     std::strerror(errno));
        ReleaseQuitSignals(wakeRead);
        XCloseDisplay(x);
        return nullptr;
    }
    connection->sends.WakeAtEnd(connection->sendsEnded[1]);
    XSetIOErrorHandler(ConnectionLost);
    g_connection = connection.get();
    XSetErrorHandler(ProtocolError);

    XGCValues values{};
    values.graphics_exposures = False;
    connection->gc = XCreateGC(x, DefaultRootWindow(x), GCGraphicsExposures, &values);
    if (pseudoColor) {
        connection->indexed = true;
        // Its colours are stored by the first present.
        connection->colormap = XCreateColormap(x, DefaultRootWindow(x), visual, AllocAll);
    }

    return std::make_unique<X11Display>(connection, wakeRead);
}

}  // namespace quorvel::platform
