// The Wayland display. Each shown window is an xdg_toplevel made full-screen
// on its output, whose pixels are a wl_shm buffer (BGRx8888, XRGB8888 for
// the compositor) in memfd memory: window DCs draw straight into the buffer
// the compositor reads, and a present is a damage and a commit. A buffer the
// compositor still holds is not drawn into: the next paint takes a second
// buffer with the same pixels. The pixels' unused fourth byte is 0xFF in
// what the compositor is given, since some compositors take it for opacity
// (Weston 10's headless output shows a buffer whose fourth byte is 0 as
// fully transparent).
//
// Sizes are device pixels: a window is its output's mode, shown at the
// output's integer scale as buffer scale, or at a fractional scale through
// wp_viewporter (geometry.h). Keys come through xkbcommon, clicks from
// wl_pointer. Input waits in poll() on the connection and on the quit
// signals' pipe: no timers, no wake-ups while idle.
#include "display/wayland/display.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "display/quit_signals.h"
#include "display/session.h"
#include "display/wayland/geometry.h"
#include "fractional-scale-v1-client-protocol.h"
#include "gdi/surface.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "raster/pixmap.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace quorvel::platform {

namespace {

DisplayEvent Event(DisplayEvent::Kind kind, HWND window) {
    return DisplayEvent{kind, window, 0, {0, 0}, {0, 0, 0, 0}};
}

struct Connection;

// One wl_output as the compositor describes it; `ready` once its first
// `done` came (or its mode, before wl_output version 2).
struct Output {
    Connection* connection = nullptr;  // told when the output changed
    uint32_t name = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    int x = 0;  // logical position in the compositor's space
    int y = 0;
    int logicalWidth = 0;  // xdg-output's logical size; 0: not known
    int logicalHeight = 0;
    int transform = WL_OUTPUT_TRANSFORM_NORMAL;
    int modeWidth = 0;  // the current mode, before the transform
    int modeHeight = 0;
    int scale = 1;
    bool ready = false;

    // The output's size in device pixels as the surface sees it.
    int Width() const { return (transform & 1) ? modeHeight : modeWidth; }
    int Height() const { return (transform & 1) ? modeWidth : modeHeight; }
};

class WaylandWindow;

// The connection and what every window shares; the windows keep it, so a
// window destroyed after the display closed only frees its memory.
struct Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale = nullptr;
    zwp_idle_inhibit_manager_v1* idleInhibit = nullptr;
    zxdg_output_manager_v1* xdgOutputs = nullptr;
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;  // in the order the compositor named them
    bool outputsChanged = false;
    std::map<wl_surface*, WaylandWindow*> windows;
    wl_surface* keyboardFocus = nullptr;
    wl_surface* pointerFocus = nullptr;
    double pointerX = 0;  // surface coordinates of the pointer on pointerFocus
    double pointerY = 0;
    bool keepAwake = false;
    bool warnedScale = false;
    std::vector<DisplayEvent> events;  // what the listeners reported

    // Ends the process when the connection has failed: the compositor went
    // away (one line, as for a lost X server) or refused a request.
    void CheckConnection() {
        int error = wl_display_get_error(display);
        if (error == 0) {
            return;
        }
        if (error == EPROTO) {
            const wl_interface* interface = nullptr;
            uint32_t id = 0;
            uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
            char line[256];
            std::snprintf(line, sizeof(line),
                          "quorvel: the Wayland compositor ended the connection: error %u on %s\n",
                          code, interface ? interface->name : "the display");
            EndAtOnce(line);
        }
        LoseConnection("the Wayland compositor");
    }

    // Sends what is queued; waits for room when the socket is full.
    void Flush() {
        while (wl_display_flush(display) < 0) {
            if (errno != EAGAIN) {
                CheckConnection();
                LoseConnection("the Wayland compositor");
            }
            pollfd fd{wl_display_get_fd(display), POLLOUT, 0};
            poll(&fd, 1, -1);
        }
    }

    // Reads and handles the compositor's events; blocks until some come.
    void DispatchBlocking() {
        Flush();
        if (wl_display_dispatch(display) < 0) {
            CheckConnection();
            LoseConnection("the Wayland compositor");
        }
    }

    Output* OutputNamed(uint32_t name) {
        for (auto& output : outputs) {
            if (output->name == name) {
                return output.get();
            }
        }
        return nullptr;
    }
};

// One wl_shm buffer of a window's size in memfd memory; `busy` from its
// commit until the compositor releases it.
struct Buffer {
    wl_buffer* buffer = nullptr;
    uint8_t* pixels = nullptr;
    size_t bytes = 0;
    bool busy = false;
};

void BufferReleased(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}

const wl_buffer_listener kBufferListener = {BufferReleased};

// Makes `buffer` of `width` x `height` BGRx8888 pixels; false, with errno
// set, when there is no memory for it.
bool MakeBuffer(wl_shm* shm, int width, int height, Buffer& buffer) {
    const int stride = static_cast<int>(raster::RowStride(width, PixelFormat::BGRx8888));
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    int fd = memfd_create("quorvel-window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        return false;
    }
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return false;
    }
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    // The compositor maps it too: it can never shrink under either side.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
    buffer.buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer.pixels = static_cast<uint8_t*>(pixels);
    buffer.bytes = bytes;
    wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
    return true;
}

// A shown window: a full-screen toplevel on one output whose pixels are the
// buffer it shows.
class WaylandWindow : public DisplayWindow {
public:
    WaylandWindow(std::shared_ptr<Connection> connection, HWND hwnd, uint32_t outputName,
                  const RECT& rect)
        : connection(std::move(connection)), hwnd(hwnd), outputName(outputName), rect(rect) {
        surface.width = rect.right - rect.left;
        surface.height = rect.bottom - rect.top;
        surface.stride =
            static_cast<int>(raster::RowStride(surface.width, PixelFormat::BGRx8888));
        surface.format = PixelFormat::BGRx8888;
    }

    ~WaylandWindow() override {
        Detach();
        for (Buffer& buffer : buffers) {
            if (buffer.pixels) {
                munmap(buffer.pixels, buffer.bytes);
            }
        }
    }

    // Makes the first buffer and the toplevel; false when there is no
    // memory for the buffer.
    bool Open(const char* title) {
        Connection& c = *connection;
        if (!MakeBuffer(c.shm, surface.width, surface.height, buffers[0])) {
            return false;
        }
        surface.pixels = buffers[0].pixels;
        wlSurface = wl_compositor_create_surface(c.compositor);
        wl_surface_add_listener(wlSurface, &kSurfaceListener, this);
        c.windows[wlSurface] = this;
        if (c.viewporter) {
            viewport = wp_viewporter_get_viewport(c.viewporter, wlSurface);
        }
        if (c.fractionalScale) {
            fractional =
                wp_fractional_scale_manager_v1_get_fractional_scale(c.fractionalScale, wlSurface);
            wp_fractional_scale_v1_add_listener(fractional, &kFractionalListener, this);
        }
        xdgSurface = xdg_wm_base_get_xdg_surface(c.shell, wlSurface);
        xdg_surface_add_listener(xdgSurface, &kXdgSurfaceListener, this);
        toplevel = xdg_surface_get_toplevel(xdgSurface);
        xdg_toplevel_add_listener(toplevel, &kToplevelListener, this);
        xdg_toplevel_set_title(toplevel, title);
        xdg_toplevel_set_app_id(toplevel, "quorvel");
        Output* output = c.OutputNamed(outputName);
        xdg_toplevel_set_fullscreen(toplevel, output ? output->output : nullptr);
        KeepAwake(c.keepAwake);
        // The first commit carries no buffer: the compositor answers with
        // the configure after which the pixels may be shown.
        wl_surface_commit(wlSurface);
        c.Flush();
        return true;
    }

    // Drops the protocol objects while the connection lives.
    void Detach() {
        Connection& c = *connection;
        if (!c.display || !wlSurface) {
            return;
        }
        c.windows.erase(wlSurface);
        if (c.keyboardFocus == wlSurface) {
            c.keyboardFocus = nullptr;
        }
        if (c.pointerFocus == wlSurface) {
            c.pointerFocus = nullptr;
        }
        KeepAwake(false);
        if (fractional) {
            wp_fractional_scale_v1_destroy(fractional);
        }
        if (viewport) {
            wp_viewport_destroy(viewport);
        }
        xdg_toplevel_destroy(toplevel);
        xdg_surface_destroy(xdgSurface);
        wl_surface_destroy(wlSurface);
        for (Buffer& buffer : buffers) {
            if (buffer.buffer) {
                wl_buffer_destroy(buffer.buffer);
                buffer.buffer = nullptr;
            }
        }
        wlSurface = nullptr;
        wl_display_flush(c.display);
    }

    // The buffer to draw into: the current one unless the compositor still
    // reads it, else the other one with the same pixels.
    Surface* Pixels() override {
        Buffer& current = buffers[front];
        if (!current.busy || !connection->display) {
            return &surface;
        }
        Buffer& other = buffers[1 - front];
        if (!other.buffer && !MakeBuffer(connection->shm, surface.width, surface.height, other)) {
            // No memory for a second buffer: draw into the one shown.
            return &surface;
        }
        while (other.busy) {
            connection->DispatchBlocking();
        }
        std::memcpy(other.pixels, current.pixels, current.bytes);
        front = 1 - front;
        surface.pixels = other.pixels;
        return &surface;
    }

    // Shows `area` of the buffer: a damage and a commit, once the first
    // configure came (until then the area waits for it).
    void Present(const RECT& area, const uint32_t*) override {
        if (!connection->display) {
            return;
        }
        if (!configured) {
            presentPending = true;
            return;
        }
        raster::MarkOpaque(surface, ToRaster(area));
        Commit(area);
    }

    // A Wayland client can neither raise itself nor take the keyboard: the
    // compositor gives full-screen windows both.
    void Raise() override {}

    // Holds off the compositor's idle behaviour while the surface is seen.
    void KeepAwake(bool awake) {
        Connection& c = *connection;
        if (awake && !inhibitor && c.idleInhibit && wlSurface) {
            inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(c.idleInhibit, wlSurface);
        } else if (!awake && inhibitor) {
            zwp_idle_inhibitor_v1_destroy(inhibitor);
            inhibitor = nullptr;
        }
    }

    // The output changed its scale: the buffer is shown anew at the new one.
    void Rescale() {
        if (configured && ApplyScale()) {
            Commit(RECT{0, 0, surface.width, surface.height});
        }
    }

    // Shows the window full screen on output `name` from now on: the
    // monitor at its place now belongs to that output (its own went away,
    // or the outputs were laid out anew).
    void MoveToOutput(uint32_t name) {
        Connection& c = *connection;
        Output* output = c.OutputNamed(name);
        if (name == outputName || !output || !wlSurface) {
            return;
        }
        outputName = name;
        ShowOnOwnOutput();
    }

    // The surface is no longer on `output` (it left it, or it went away).
    void ForgetOutput(wl_output* output) {
        shownOn.erase(std::remove(shownOn.begin(), shownOn.end(), output), shownOn.end());
    }

    uint32_t OutputName() const { return outputName; }
    HWND Hwnd() const { return hwnd; }
    const RECT& Rect() const { return rect; }

    // A surface point in device pixels of the window.
    POINT DevicePoint(double x, double y) const {
        return POINT{SurfaceToDevice(x, scale.logicalWidth, surface.width),
                     SurfaceToDevice(y, scale.logicalHeight, surface.height)};
    }

private:
    // Asks for full screen on the window's own output again. A compositor
    // may keep a full-screen window where it is on a second set_fullscreen
    // (KWin does): it leaves full screen and comes back on the output, in
    // one commit.
    void ShowOnOwnOutput() {
        Connection& c = *connection;
        Output* output = c.OutputNamed(outputName);
        if (!output || !wlSurface) {
            return;
        }
        xdg_toplevel_unset_fullscreen(toplevel);
        xdg_toplevel_set_fullscreen(toplevel, output->output);
        wl_surface_commit(wlSurface);
        c.Flush();
    }

    // The surface appeared on an output. On another output and not on its
    // own: the compositor moved it (KWin takes windows back to an output
    // that comes back), and it goes back where the program shows it.
    static void SurfaceEnter(void* data, wl_surface*, wl_output* entered) {
        auto* window = static_cast<WaylandWindow*>(data);
        window->shownOn.push_back(entered);
        Output* own = window->connection->OutputNamed(window->outputName);
        if (own && std::find(window->shownOn.begin(), window->shownOn.end(), own->output) ==
                       window->shownOn.end()) {
            window->ShowOnOwnOutput();
        }
    }

    static void SurfaceLeave(void* data, wl_surface*, wl_output* left) {
        static_cast<WaylandWindow*>(data)->ForgetOutput(left);
    }

    // Attaches the current buffer with `area` damaged and commits it.
    void Commit(const RECT& area) {
        Buffer& buffer = buffers[front];
        wl_surface_attach(wlSurface, buffer.buffer, 0, 0);
        wl_surface_damage_buffer(wlSurface, area.left, area.top, area.right - area.left,
                                 area.bottom - area.top);
        wl_surface_commit(wlSurface);
        buffer.busy = true;
        connection->Flush();
    }

    // Sets the buffer scale or the viewport for the output's scale as it is
    // now; true when they changed. Warns once, where the compositor will
    // scale the pattern.
    bool ApplyScale() {
        Connection& c = *connection;
        OutputScaling scaling;
        scaling.width = surface.width;
        scaling.height = surface.height;
        scaling.preferred120 = preferred120;
        scaling.configuredWidth = configuredWidth;
        scaling.configuredHeight = configuredHeight;
        if (Output* output = c.OutputNamed(outputName)) {
            scaling.outputScale = output->scale;
            // Before the compositor configures a size, xdg-output's logical
            // size of the output is the one the surface will get.
            if (configuredWidth <= 0 || configuredHeight <= 0) {
                scaling.configuredWidth = output->logicalWidth;
                scaling.configuredHeight = output->logicalHeight;
            }
        }
        scaling.viewporter = viewport != nullptr;
        SurfaceScale chosen = ChooseSurfaceScale(scaling);
        bool changed = !applied || chosen.bufferScale != scale.bufferScale ||
                       chosen.viewport != scale.viewport ||
                       chosen.logicalWidth != scale.logicalWidth ||
                       chosen.logicalHeight != scale.logicalHeight;
        scale = chosen;
        applied = true;
        if (!changed) {
            return false;
        }
        wl_surface_set_buffer_scale(wlSurface, scale.bufferScale);
        if (viewport) {
            if (scale.viewport) {
                wp_viewport_set_destination(viewport, scale.logicalWidth, scale.logicalHeight);
            } else {
                wp_viewport_set_destination(viewport, -1, -1);
            }
        }
        if (!scale.exact && !c.warnedScale) {
            c.warnedScale = true;
            std::fprintf(stderr,
                         "quorvel: the compositor scales this %dx%d output and offers no way to "
                         "show it one pixel to one, so lines will be blurred; set the output's "
                         "scale to 1 for a sharp pattern\n",
                         surface.width, surface.height);
        }
        return true;
    }

    static void Configure(void* data, xdg_surface* xdgSurface, uint32_t serial) {
        // Every acknowledged configure is followed by a commit: compositors
        // such as sway show the new state only then.
        auto* window = static_cast<WaylandWindow*>(data);
        xdg_surface_ack_configure(xdgSurface, serial);
        window->configured = true;
        window->presentPending = false;
        window->ApplyScale();
        // A buffer the compositor holds was marked opaque when presented.
        if (!window->buffers[window->front].busy) {
            raster::MarkOpaque(window->surface, raster::Bounds(window->surface));
        }
        window->Commit(RECT{0, 0, window->surface.width, window->surface.height});
    }

    static void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                                  wl_array*) {
        auto* window = static_cast<WaylandWindow*>(data);
        window->configuredWidth = width;
        window->configuredHeight = height;
    }

    // The compositor asks the window to close (its close binding): the
    // program ends as on Esc.
    static void ToplevelClose(void* data, xdg_toplevel*) {
        auto* window = static_cast<WaylandWindow*>(data);
        window->connection->events.push_back(Event(DisplayEvent::Kind::Quit, nullptr));
    }

    // A new fractional scale for the surface: the buffer is shown anew at
    // it, and the program hears of the change as of any other.
    static void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale120) {
        auto* window = static_cast<WaylandWindow*>(data);
        if (window->preferred120 != static_cast<int>(scale120)) {
            window->preferred120 = static_cast<int>(scale120);
            if (window->configured) {
                window->Rescale();
                window->connection->events.push_back(
                    Event(DisplayEvent::Kind::DisplayChange, nullptr));
            }
        }
    }

    static constexpr xdg_surface_listener kXdgSurfaceListener = {Configure};
    static wl_surface_listener MakeSurfaceListener() {
        wl_surface_listener listener{};
        listener.enter = SurfaceEnter;
        listener.leave = SurfaceLeave;
        return listener;
    }
    static inline const wl_surface_listener kSurfaceListener = MakeSurfaceListener();
    static xdg_toplevel_listener MakeToplevelListener() {
        xdg_toplevel_listener listener{};
        listener.configure = ToplevelConfigure;
        listener.close = ToplevelClose;
        return listener;
    }
    static inline const xdg_toplevel_listener kToplevelListener = MakeToplevelListener();
    static constexpr wp_fractional_scale_v1_listener kFractionalListener = {PreferredScale};

    std::shared_ptr<Connection> connection;
    HWND hwnd;
    uint32_t outputName;
    RECT rect;  // where the window layer shows it, in virtual-screen pixels
    std::vector<wl_output*> shownOn;  // the outputs the surface is on now
    Surface surface{};
    Buffer buffers[2];
    int front = 0;  // the buffer that Pixels() hands out
    wl_surface* wlSurface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    zwp_idle_inhibitor_v1* inhibitor = nullptr;
    bool configured = false;
    bool presentPending = false;
    int configuredWidth = 0;
    int configuredHeight = 0;
    int preferred120 = 0;
    SurfaceScale scale;
    bool applied = false;
};

// ---------------------------------------------------------------------------
// The compositor's globals, outputs and input.

void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t transform) {
    auto* output = static_cast<Output*>(data);
    if (!output->xdgOutput) {
        output->x = x;
        output->y = y;
    }
    output->transform = transform;
}

void OutputMode(void* data, wl_output* wlOutput, uint32_t flags, int32_t width, int32_t height,
                int32_t) {
    auto* output = static_cast<Output*>(data);
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        output->modeWidth = width;
        output->modeHeight = height;
        if (wl_output_get_version(wlOutput) < WL_OUTPUT_DONE_SINCE_VERSION) {
            output->ready = true;
            output->connection->outputsChanged = true;
        }
    }
}

void OutputDone(void* data, wl_output*) {
    auto* output = static_cast<Output*>(data);
    output->ready = true;
    output->connection->outputsChanged = true;
}

void OutputScale(void* data, wl_output*, int32_t factor) {
    static_cast<Output*>(data)->scale = factor > 0 ? factor : 1;
}

// xdg-output: where the output lies in the compositor's space and its
// logical size, which wl_output leaves out (wlroots sends every output at
// 0,0) or rounds (a fractional scale).
void XdgOutputPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* output = static_cast<Output*>(data);
    output->x = x;
    output->y = y;
}

void XdgOutputSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* output = static_cast<Output*>(data);
    output->logicalWidth = width;
    output->logicalHeight = height;
}

// Before version 3 xdg-output has its own `done`.
void XdgOutputDone(void* data, zxdg_output_v1* xdgOutput) {
    if (zxdg_output_v1_get_version(xdgOutput) < 3) {
        OutputDone(data, nullptr);
    }
}

void XdgOutputText(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {XdgOutputPosition, XdgOutputSize,
                                                    XdgOutputDone, XdgOutputText, XdgOutputText};

// Asks for the xdg-output of `output` once both it and the manager exist.
void WatchXdgOutput(Connection& c, Output& output) {
    if (c.xdgOutputs && !output.xdgOutput) {
        output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(c.xdgOutputs, output.output);
        zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
    }
}

wl_output_listener MakeOutputListener() {
    wl_output_listener listener{};
    listener.geometry = OutputGeometry;
    listener.mode = OutputMode;
    listener.done = OutputDone;
    listener.scale = OutputScale;
    return listener;
}
const wl_output_listener kOutputListener = MakeOutputListener();

HWND WindowOfSurface(Connection& c, wl_surface* surface) {
    auto found = c.windows.find(surface);
    return found == c.windows.end() ? nullptr : found->second->Hwnd();
}

void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* c = static_cast<Connection*>(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) {
        return;
    }
    xkb_keymap* keymap =
        xkb_keymap_new_from_string(c->xkb, static_cast<const char*>(text),
                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!keymap) {
        return;
    }
    xkb_state_unref(c->keyState);
    xkb_keymap_unref(c->keymap);
    c->keymap = keymap;
    c->keyState = xkb_state_new(keymap);
}

void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    static_cast<Connection*>(data)->keyboardFocus = surface;
}

void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
    auto* c = static_cast<Connection*>(data);
    if (c->keyboardFocus == surface) {
        c->keyboardFocus = nullptr;
    }
}

// A pressed key by its unshifted symbol, as the X display reads keys.
void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    auto* c = static_cast<Connection*>(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED || !c->keyState) {
        return;
    }
    const xkb_keycode_t code = key + 8;  // evdev codes are X keycodes less 8
    const xkb_layout_index_t layout = xkb_state_key_get_layout(c->keyState, code);
    const xkb_keysym_t* symbols = nullptr;
    if (xkb_keymap_key_get_syms_by_level(c->keymap, code, layout, 0, &symbols) < 1) {
        return;
    }
    char name[64];
    if (xkb_keysym_get_name(symbols[0], name, sizeof(name)) < 0) {
        return;
    }
    if (int virtualKey = VirtualKeyOfName(name)) {
        DisplayEvent event = Event(DisplayEvent::Kind::Key, WindowOfSurface(*c, c->keyboardFocus));
        event.virtualKey = virtualKey;
        event.alt = xkb_state_mod_name_is_active(c->keyState, XKB_MOD_NAME_ALT,
                                                 XKB_STATE_MODS_EFFECTIVE) > 0;
        c->events.push_back(event);
    }
}

void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
    auto* c = static_cast<Connection*>(data);
    if (c->keyState) {
        xkb_state_update_mask(c->keyState, depressed, latched, locked, 0, 0, group);
    }
}

void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}

wl_keyboard_listener MakeKeyboardListener() {
    wl_keyboard_listener listener{};
    listener.keymap = KeyboardKeymap;
    listener.enter = KeyboardEnter;
    listener.leave = KeyboardLeave;
    listener.key = KeyboardKey;
    listener.modifiers = KeyboardModifiers;
    listener.repeat_info = KeyboardRepeat;
    return listener;
}
const wl_keyboard_listener kKeyboardListener = MakeKeyboardListener();

void PointerEnter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y) {
    auto* c = static_cast<Connection*>(data);
    c->pointerFocus = surface;
    c->pointerX = wl_fixed_to_double(x);
    c->pointerY = wl_fixed_to_double(y);
}

void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface) {
    auto* c = static_cast<Connection*>(data);
    if (c->pointerFocus == surface) {
        c->pointerFocus = nullptr;
    }
}

void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* c = static_cast<Connection*>(data);
    c->pointerX = wl_fixed_to_double(x);
    c->pointerY = wl_fixed_to_double(y);
}

// A left click at the pointer's place in device pixels of its window.
void PointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    auto* c = static_cast<Connection*>(data);
    if (button != BTN_LEFT || state != WL_POINTER_BUTTON_STATE_PRESSED) {
        return;
    }
    auto found = c->windows.find(c->pointerFocus);
    if (found == c->windows.end()) {
        return;
    }
    DisplayEvent event = Event(DisplayEvent::Kind::Click, found->second->Hwnd());
    event.point = found->second->DevicePoint(c->pointerX, c->pointerY);
    c->events.push_back(event);
}

void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

wl_pointer_listener MakePointerListener() {
    wl_pointer_listener listener{};
    listener.enter = PointerEnter;
    listener.leave = PointerLeave;
    listener.motion = PointerMotion;
    listener.button = PointerButton;
    listener.axis = PointerAxis;
    listener.frame = PointerFrame;
    listener.axis_source = PointerAxisSource;
    listener.axis_stop = PointerAxisStop;
    listener.axis_discrete = PointerAxisDiscrete;
    return listener;
}
const wl_pointer_listener kPointerListener = MakePointerListener();

// The seat's keyboard and pointer as they come and go; a seat without a
// keyboard still takes clicks, and one without either shows the pattern.
void SeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto* c = static_cast<Connection*>(data);
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !c->keyboard) {
        c->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(c->keyboard, &kKeyboardListener, c);
    } else if (!keyboard && c->keyboard) {
        wl_keyboard_destroy(c->keyboard);
        c->keyboard = nullptr;
        c->keyboardFocus = nullptr;
    }
    if (pointer && !c->pointer) {
        c->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(c->pointer, &kPointerListener, c);
    } else if (!pointer && c->pointer) {
        wl_pointer_destroy(c->pointer);
        c->pointer = nullptr;
        c->pointerFocus = nullptr;
    }
}

void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

void ShellPing(void*, xdg_wm_base* shell, uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
}

const xdg_wm_base_listener kShellListener = {ShellPing};

// Binds `interface` at the lower of `version` and what the compositor has.
template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t version) {
    return static_cast<T*>(
        wl_registry_bind(registry, name, interface, offered < version ? offered : version));
}

void GlobalAdded(void* data, wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) {
    auto* c = static_cast<Connection*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
        c->compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        c->shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        c->shell = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(c->shell, &kShellListener, c);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c->seat) {
        c->seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(c->seat, &kSeatListener, c);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<Output>();
        output->connection = c;
        output->name = name;
        output->output = Bind<wl_output>(registry, name, &wl_output_interface, version, 3);
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        WatchXdgOutput(*c, *output);
        c->outputs.push_back(std::move(output));
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        c->viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        c->fractionalScale = Bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        c->xdgOutputs = Bind<zxdg_output_manager_v1>(registry, name,
                                                     &zxdg_output_manager_v1_interface, version, 3);
        for (auto& output : c->outputs) {
            WatchXdgOutput(*c, *output);
        }
    } else if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0) {
        c->idleInhibit = Bind<zwp_idle_inhibit_manager_v1>(
            registry, name, &zwp_idle_inhibit_manager_v1_interface, version, 1);
    }
}

// An output that went away; the others are laid out anew.
void GlobalRemoved(void* data, wl_registry*, uint32_t name) {
    auto* c = static_cast<Connection*>(data);
    for (auto i = c->outputs.begin(); i != c->outputs.end(); ++i) {
        if ((*i)->name == name) {
            if ((*i)->xdgOutput) {
                zxdg_output_v1_destroy((*i)->xdgOutput);
            }
            for (auto& entry : c->windows) {
                entry.second->ForgetOutput((*i)->output);
            }
            if (wl_output_get_version((*i)->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
                wl_output_release((*i)->output);
            } else {
                wl_output_destroy((*i)->output);
            }
            c->outputs.erase(i);
            c->outputsChanged = true;
            return;
        }
    }
}

const wl_registry_listener kRegistryListener = {GlobalAdded, GlobalRemoved};

// The monitors: every ready output in device pixels, the first at (0, 0),
// with the global name and scale of each. Without xdg-output, outputs that
// all claim one place (wl_output's position is often left at 0,0) stand in
// a row, in order.
std::vector<MonitorArea> ReadMonitors(const Connection& c, std::vector<uint32_t>& names,
                                      std::vector<int>& scales) {
    std::vector<OutputPlace> places;
    names.clear();
    scales.clear();
    for (const auto& output : c.outputs) {
        if (!output->ready || output->Width() <= 0 || output->Height() <= 0) {
            continue;
        }
        const int width = output->Width();
        const int height = output->Height();
        const int scale = output->scale;
        const int logicalWidth = output->logicalWidth > 0 ? output->logicalWidth : width / scale;
        const int logicalHeight =
            output->logicalHeight > 0 ? output->logicalHeight : height / scale;
        places.push_back(OutputPlace{RECT{output->x, output->y, output->x + logicalWidth,
                                          output->y + logicalHeight},
                                     width, height});
        names.push_back(output->name);
        scales.push_back(scale);
    }
    const bool onePlace = std::all_of(places.begin(), places.end(), [&](const OutputPlace& p) {
        return p.logical.left == places[0].logical.left && p.logical.top == places[0].logical.top;
    });
    if (places.size() > 1 && onePlace && !c.xdgOutputs) {
        int left = 0;
        for (OutputPlace& place : places) {
            const int width = place.logical.right - place.logical.left;
            place.logical = RECT{left, 0, left + width, place.logical.bottom - place.logical.top};
            left += width;
        }
    }
    std::vector<MonitorArea> monitors;
    for (const RECT& rect : LayOutOutputs(places)) {
        monitors.push_back(MonitorArea{rect, monitors.empty()});
    }
    return monitors;
}

bool SameMonitors(const std::vector<MonitorArea>& a, const std::vector<MonitorArea>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!EqualRect(&a[i].rect, &b[i].rect) || a[i].primary != b[i].primary) {
            return false;
        }
    }
    return true;
}

class WaylandDisplay : public Display {
public:
    WaylandDisplay(std::shared_ptr<Connection> connection, int wakeRead)
        : connection(std::move(connection)), wakeRead(wakeRead) {
        monitors = ReadMonitors(*this->connection, outputNames, outputScales);
    }

    // Takes the windows' objects down with the connection; windows destroyed
    // later only free their memory.
    ~WaylandDisplay() override {
        Connection& c = *connection;
        while (!c.windows.empty()) {
            c.windows.begin()->second->Detach();
        }
        for (auto& output : c.outputs) {
            if (output->xdgOutput) {
                zxdg_output_v1_destroy(output->xdgOutput);
            }
            wl_output_destroy(output->output);
        }
        c.outputs.clear();
        if (c.keyboard) {
            wl_keyboard_destroy(c.keyboard);
        }
        if (c.pointer) {
            wl_pointer_destroy(c.pointer);
        }
        DestroyIf(c.seat, wl_seat_destroy);
        DestroyIf(c.idleInhibit, zwp_idle_inhibit_manager_v1_destroy);
        DestroyIf(c.xdgOutputs, zxdg_output_manager_v1_destroy);
        DestroyIf(c.fractionalScale, wp_fractional_scale_manager_v1_destroy);
        DestroyIf(c.viewporter, wp_viewporter_destroy);
        DestroyIf(c.shell, xdg_wm_base_destroy);
        DestroyIf(c.shm, wl_shm_destroy);
        DestroyIf(c.compositor, wl_compositor_destroy);
        wl_registry_destroy(c.registry);
        xkb_state_unref(c.keyState);
        xkb_keymap_unref(c.keymap);
        xkb_context_unref(c.xkb);
        wl_display_disconnect(c.display);
        c.display = nullptr;
        ReleaseQuitSignals(wakeRead);
    }

    std::vector<MonitorArea> Monitors() override { return monitors; }

    int BitsPerPixel() override { return 32; }

    void KeepAwake(bool awake) override {
        connection->keepAwake = awake;
        for (auto& entry : connection->windows) {
            entry.second->KeepAwake(awake);
        }
        connection->Flush();
    }

    // A full-screen toplevel on the output whose monitor is `rect` (else the
    // one that holds its centre, else the first).
    std::unique_ptr<DisplayWindow> ShowWindow(HWND hwnd, const RECT& rect, const char* title,
                                              bool) override {
        size_t chosen = 0;
        const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        bool exact = false;
        for (size_t i = 0; i < monitors.size() && !exact; ++i) {
            if (EqualRect(&monitors[i].rect, &rect)) {
                chosen = i;
                exact = true;
            } else if (centre.x >= monitors[i].rect.left && centre.x < monitors[i].rect.right &&
                       centre.y >= monitors[i].rect.top && centre.y < monitors[i].rect.bottom) {
                chosen = i;
            }
        }
        const uint32_t output = chosen < outputNames.size() ? outputNames[chosen] : 0;
        auto window = std::make_unique<WaylandWindow>(connection, hwnd, output, rect);
        if (!window->Open(title)) {
            std::fprintf(stderr, "quorvel: cannot make the pixels of a %ldx%ld window: %s\n",
                         static_cast<long>(rect.right - rect.left),
                         static_cast<long>(rect.bottom - rect.top), std::strerror(errno));
            return nullptr;
        }
        return window;
    }

    // Handles every event already read; when none made input, sleeps in
    // poll() until the compositor or a signal says something.
    bool WaitForInput(std::vector<DisplayEvent>& events, int timeoutMs) override {
        Connection& c = *connection;
        for (;;) {
            if (wl_display_dispatch_pending(c.display) < 0) {
                c.CheckConnection();
            }
            if (c.outputsChanged) {
                c.outputsChanged = false;
                FollowOutputs();
            }
            if (QuitSignalled(wakeRead)) {
                c.events.push_back(Event(DisplayEvent::Kind::Quit, nullptr));
            }
            if (!c.events.empty()) {
                events.insert(events.end(), c.events.begin(), c.events.end());
                c.events.clear();
                return true;
            }
            while (wl_display_prepare_read(c.display) != 0) {
                if (wl_display_dispatch_pending(c.display) < 0) {
                    c.CheckConnection();
                }
            }
            c.Flush();
            pollfd fds[2] = {{wl_display_get_fd(c.display), POLLIN, 0}, {wakeRead, POLLIN, 0}};
            const int ready = poll(fds, 2, timeoutMs);
            if (ready < 0 && errno != EINTR) {
                wl_display_cancel_read(c.display);
                std::fprintf(stderr, "quorvel: cannot wait for input: %s\n", std::strerror(errno));
                events.push_back(Event(DisplayEvent::Kind::Quit, nullptr));
                return true;
            }
            if (fds[0].revents) {
                if (wl_display_read_events(c.display) < 0) {
                    c.CheckConnection();
                    LoseConnection("the Wayland compositor");
                }
            } else {
                wl_display_cancel_read(c.display);
                if (ready == 0) {
                    return true;
                }
            }
        }
    }

private:
    template <typename T>
    static void DestroyIf(T*& object, void (*destroy)(T*)) {
        if (object) {
            destroy(object);
            object = nullptr;
        }
    }

    // Reads the outputs again after the compositor added, removed or
    // changed one; a shown window whose place is now another output's
    // monitor moves to that output (the program keeps a window whose
    // rectangle stays, such as the primary's when the first output goes),
    // shown windows take their output's new scale, and a new layout is
    // reported for the program to follow.
    void FollowOutputs() {
        std::vector<uint32_t> names;
        std::vector<int> scales;
        std::vector<MonitorArea> now = ReadMonitors(*connection, names, scales);
        if (now.empty()) {
            // The last output went (a monitor unplugged, a laptop's lid
            // closed): the windows stay as they are until one comes back.
            return;
        }
        const bool rescaled = names == outputNames && scales != outputScales;
        if (SameMonitors(now, monitors) && names == outputNames && !rescaled) {
            return;
        }
        monitors = std::move(now);
        outputNames = std::move(names);
        outputScales = std::move(scales);
        for (auto& entry : connection->windows) {
            WaylandWindow& window = *entry.second;
            for (size_t i = 0; i < monitors.size(); ++i) {
                if (EqualRect(&monitors[i].rect, &window.Rect())) {
                    window.MoveToOutput(outputNames[i]);
                    break;
                }
            }
            window.Rescale();
        }
        connection->events.push_back(Event(DisplayEvent::Kind::DisplayChange, nullptr));
    }

    std::shared_ptr<Connection> connection;
    int wakeRead;
    std::vector<MonitorArea> monitors;
    std::vector<uint32_t> outputNames;  // the output of each monitor
    std::vector<int> outputScales;
};

// Connects to the session's compositor. When that fails, says why in one
// line; what libwayland prints meanwhile becomes part of that line.
wl_display* ConnectWayland(const DisplaySession& session) {
    std::string why;
    {
        StderrCapture capture;
        if (wl_display* display = wl_display_connect(session.shown.c_str())) {
            capture.Replay();
            return display;
        }
        why = WhyWaylandFailed(session.shown, capture.Text());
    }
    std::fprintf(stderr, "quorvel: cannot open %s: %s\n", session.title.c_str(), why.c_str());
    return nullptr;
}

// What the compositor lacks for a full-screen window, or null.
const char* Missing(const Connection& c) {
    if (!c.compositor) {
        return "wl_compositor version 4";
    }
    if (!c.shm) {
        return "wl_shm";
    }
    if (!c.shell) {
        return "xdg_wm_base (xdg-shell)";
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<Display> MakeWaylandDisplay() {
    DisplaySession session = CurrentDisplaySession();
    wl_display* display = ConnectWayland(session);
    if (!display) {
        return nullptr;
    }
    auto connection = std::make_shared<Connection>();
    connection->display = display;
    connection->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    connection->registry = wl_display_get_registry(display);
    wl_registry_add_listener(connection->registry, &kRegistryListener, connection.get());
    // The globals, then what they say at once: outputs, the seat.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        connection->CheckConnection();
        LoseConnection("the Wayland compositor");
    }
    const char* missing = Missing(*connection);
    std::string problem = missing ? std::string("the compositor has no ") + missing : "";
    if (problem.empty()) {
        bool anyOutput = false;
        for (const auto& output : connection->outputs) {
            anyOutput = anyOutput || (output->ready && output->Width() > 0);
        }
        if (!anyOutput) {
            problem = "the compositor reports no outputs";
        }
    }
    int wakeRead = problem.empty() ? CatchQuitSignals() : -1;
    if (problem.empty() && wakeRead < 0) {
        problem = std::string("cannot wait for input: ") + std::strerror(errno);
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "quorvel: cannot show the pattern on %s: %s\n",
                     session.title.c_str(), problem.c_str());
        // The connection goes with the process: the display object that
        // would close it in order is not made.
        wl_display_disconnect(display);
        connection->display = nullptr;
        return nullptr;
    }
    // A write to a closed connection must come back as an error, not kill
    // the process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    connection->outputsChanged = false;
    return std::make_unique<WaylandDisplay>(connection, wakeRead);
}

}  // namespace quorvel::platform
