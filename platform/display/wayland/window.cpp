// SPDX-License-Identifier: MIT
// A shown window: an xdg_toplevel made full-screen on its output, whose
// pixels are a wl_shm buffer (buffers.cpp); a present is a damage and a
// commit. A buffer the compositor still holds is not drawn into: the next
// paint takes the other buffer, brought up to date by copying the rows
// presented since the switch before. The pixels' unused fourth byte is 0xFF
// in what the compositor is given, since some compositors take it for
// opacity (Weston 10's headless output shows a buffer whose fourth byte is 0
// as fully transparent).
//
// A window of an output's mode is shown at the output's integer scale as
// buffer scale, or at a fractional scale through wp_viewporter
// (geometry.h); where neither can show it one pixel to one, one line says
// so.
//
// Drawing between Pixels() and the Present of its area sees no commit in
// between: commits come from Present and from the main queue's listeners,
// which never run inside a paint.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/shared.h"
#include "display/wayland/internal.h"
#include "raster/pixmap.h"

namespace quorvel::platform::wayland {

namespace {

wl_surface_listener MakeSurfaceListener(void (*enter)(void*, wl_surface*, wl_output*),
                                        void (*leave)(void*, wl_surface*, wl_output*)) {
    wl_surface_listener listener{};
    listener.enter = enter;
    listener.leave = leave;
    return listener;
}

xdg_toplevel_listener MakeToplevelListener(void (*configure)(void*, xdg_toplevel*, int32_t, int32_t,
                                                             wl_array*),
                                           void (*close)(void*, xdg_toplevel*)) {
    xdg_toplevel_listener listener{};
    listener.configure = configure;
    listener.close = close;
    return listener;
}

}  // namespace

const wl_surface_listener WaylandWindow::kSurfaceListener =
    MakeSurfaceListener(WaylandWindow::SurfaceEnter, WaylandWindow::SurfaceLeave);
const xdg_surface_listener WaylandWindow::kXdgSurfaceListener = {WaylandWindow::Configure};
const xdg_toplevel_listener WaylandWindow::kToplevelListener =
    MakeToplevelListener(WaylandWindow::ToplevelConfigure, WaylandWindow::ToplevelClose);
const wp_fractional_scale_v1_listener WaylandWindow::kFractionalListener = {
    WaylandWindow::PreferredScale};

WaylandWindow::WaylandWindow(std::shared_ptr<Connection> connection, HWND hwnd, uint32_t outputName,
                             const RECT& rect)
    : connection(std::move(connection)), hwnd(hwnd), outputName(outputName), rect(rect) {
    surface.width = rect.right - rect.left;
    surface.height = rect.bottom - rect.top;
    surface.stride = static_cast<int>(raster::RowStride(surface.width, PixelFormat::BGRx8888));
    surface.format = PixelFormat::BGRx8888;
}

WaylandWindow::~WaylandWindow() {
    Detach();
    for (Buffer& buffer : buffers) {
        FreeBufferMemory(buffer);
    }
}

bool WaylandWindow::Open(const char* title) {
    Connection& c = *connection;
    if (!MakeBuffer(c, surface.width, surface.height, buffers[0])) {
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
    // The first commit carries no buffer: the compositor answers with the
    // configure after which the pixels may be shown.
    wl_surface_commit(wlSurface);
    c.Flush();
    return true;
}

void WaylandWindow::Detach() {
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
        DestroyBufferObject(buffer);
    }
    wlSurface = nullptr;
    wl_display_flush(c.display);
}

// The buffer to draw into: the current one unless the compositor still
// reads it, else the other one, once released, with the rows it lacks.
Surface* WaylandWindow::Pixels() {
    Connection& c = *connection;
    if (!c.display) {
        return &surface;
    }
    TakeReleases(c);
    Buffer& current = buffers[front];
    if (!current.busy) {
        return &surface;
    }
    Buffer& other = buffers[1 - front];
    int top = changedTop;
    int bottom = changedBottom;
    if (!other.buffer) {
        if (!MakeBuffer(c, surface.width, surface.height, other)) {
            // No memory for a second buffer: draw into the one shown.
            return &surface;
        }
        top = 0;
        bottom = surface.height;
    }
    WaitForRelease(c, other);
    if (bottom > top) {
        const size_t offset = static_cast<size_t>(top) * static_cast<size_t>(surface.stride);
        std::memcpy(other.pixels + offset, current.pixels + offset,
                    static_cast<size_t>(bottom - top) * static_cast<size_t>(surface.stride));
    }
    front = 1 - front;
    surface.pixels = other.pixels;
    changedTop = 0;
    changedBottom = 0;
    return &surface;
}

// Shows `area` of the buffer: a damage and a commit, once the first
// configure came (until then the area waits for it).
void WaylandWindow::Present(const RECT& area, const uint32_t*) {
    const int top = std::max(0, static_cast<int>(area.top));
    const int bottom = std::min(surface.height, static_cast<int>(area.bottom));
    if (bottom > top) {
        changedTop = changedBottom > changedTop ? std::min(changedTop, top) : top;
        changedBottom = std::max(changedBottom, bottom);
    }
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

void WaylandWindow::KeepAwake(bool awake) {
    Connection& c = *connection;
    if (awake && !inhibitor && c.idleInhibit && wlSurface) {
        inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(c.idleInhibit, wlSurface);
    } else if (!awake && inhibitor) {
        zwp_idle_inhibitor_v1_destroy(inhibitor);
        inhibitor = nullptr;
    }
}

void WaylandWindow::Rescale() {
    if (configured && ApplyScale()) {
        Commit(RECT{0, 0, surface.width, surface.height});
    }
}

// The monitor at the window's place now belongs to output `name` (its own
// went away, or the outputs were laid out anew).
void WaylandWindow::MoveToOutput(uint32_t name) {
    Output* output = connection->OutputNamed(name);
    if (name == outputName || !output || !wlSurface) {
        return;
    }
    outputName = name;
    ShowOnOwnOutput();
}

void WaylandWindow::ForgetOutput(wl_output* output) {
    shownOn.erase(std::remove(shownOn.begin(), shownOn.end(), output), shownOn.end());
}

POINT WaylandWindow::DevicePoint(double x, double y) const {
    return POINT{SurfaceToDevice(x, scale.logicalWidth, surface.width),
                 SurfaceToDevice(y, scale.logicalHeight, surface.height)};
}

// Asks for full screen on the window's own output again. A compositor may
// keep a full-screen window where it is on a second set_fullscreen (KWin
// does): it leaves full screen and comes back on the output, in one commit.
void WaylandWindow::ShowOnOwnOutput() {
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

// The surface appeared on an output. On another output and not on its own:
// the compositor moved it (KWin takes windows back to an output that comes
// back), and it goes back where the program shows it.
void WaylandWindow::SurfaceEnter(void* data, wl_surface*, wl_output* entered) {
    auto* window = static_cast<WaylandWindow*>(data);
    window->shownOn.push_back(entered);
    Output* own = window->connection->OutputNamed(window->outputName);
    if (own && std::find(window->shownOn.begin(), window->shownOn.end(), own->output) ==
                   window->shownOn.end()) {
        window->ShowOnOwnOutput();
    }
}

void WaylandWindow::SurfaceLeave(void* data, wl_surface*, wl_output* left) {
    static_cast<WaylandWindow*>(data)->ForgetOutput(left);
}

// Attaches the current buffer with `area` damaged and commits it.
void WaylandWindow::Commit(const RECT& area) {
    Buffer& buffer = buffers[front];
    wl_surface_attach(wlSurface, buffer.buffer, 0, 0);
    wl_surface_damage_buffer(wlSurface, area.left, area.top, area.right - area.left,
                             area.bottom - area.top);
    wl_surface_commit(wlSurface);
    buffer.busy = true;
    connection->Flush();
}

// Sets the buffer scale or the viewport for the output's scale as it is now;
// true when they changed. Warns once, where the compositor will scale the
// pattern.
bool WaylandWindow::ApplyScale() {
    Connection& c = *connection;
    OutputScaling scaling;
    scaling.width = surface.width;
    scaling.height = surface.height;
    scaling.preferred120 = preferred120;
    scaling.configuredWidth = configuredWidth;
    scaling.configuredHeight = configuredHeight;
    // Whether the window is its output as the compositor shows it now: a
    // window left from before a mode change (the program replaces it) is not
    // warned about.
    bool settled = false;
    if (Output* output = c.OutputNamed(outputName)) {
        scaling.outputScale = output->scale;
        // Before the compositor configures a size, xdg-output's logical size
        // of the output is the one the surface will get.
        if (configuredWidth <= 0 || configuredHeight <= 0) {
            scaling.configuredWidth = output->logicalWidth;
            scaling.configuredHeight = output->logicalHeight;
        }
        // Where the configured size tells the scale, it must be the
        // output's logical size as well.
        const bool sizeAgrees = preferred120 > 0 || output->logicalWidth <= 0 ||
                                (scaling.configuredWidth == output->logicalWidth &&
                                 scaling.configuredHeight == output->logicalHeight);
        settled =
            output->Width() == surface.width && output->Height() == surface.height && sizeAgrees;
    }
    scaling.viewporter = viewport != nullptr;
    SurfaceScale chosen = ChooseSurfaceScale(scaling);
    bool changed = !applied || chosen.bufferScale != scale.bufferScale ||
                   chosen.viewport != scale.viewport || chosen.logicalWidth != scale.logicalWidth ||
                   chosen.logicalHeight != scale.logicalHeight;
    scale = chosen;
    applied = true;
    if (!scale.exact && settled && !c.warnedScale) {
        c.warnedScale = true;
        std::fprintf(stderr,
                     "quorvel: the compositor scales this %dx%d output and offers no way to "
                     "show it one pixel to one, so lines will be blurred; set the output's "
                     "scale to 1 for a sharp pattern\n",
                     surface.width, surface.height);
    }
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
    return true;
}

void WaylandWindow::Configure(void* data, xdg_surface* xdgSurface, uint32_t serial) {
    // Every acknowledged configure is followed by a commit: compositors such
    // as sway show the new state only then.
    auto* window = static_cast<WaylandWindow*>(data);
    xdg_surface_ack_configure(xdgSurface, serial);
    window->configured = true;
    window->presentPending = false;
    window->ApplyScale();
    // A buffer the compositor holds was marked opaque when presented; the
    // other buffer takes every row marked here at the next switch.
    if (!window->buffers[window->front].busy) {
        raster::MarkOpaque(window->surface, raster::Bounds(window->surface));
        window->changedTop = 0;
        window->changedBottom = window->surface.height;
    }
    window->Commit(RECT{0, 0, window->surface.width, window->surface.height});
}

void WaylandWindow::ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                                      wl_array*) {
    auto* window = static_cast<WaylandWindow*>(data);
    window->configuredWidth = width;
    window->configuredHeight = height;
}

// The compositor asks the window to close (its close binding): the program
// ends as on Esc.
void WaylandWindow::ToplevelClose(void* data, xdg_toplevel*) {
    auto* window = static_cast<WaylandWindow*>(data);
    window->connection->events.push_back(MakeEvent(DisplayEvent::Kind::Quit, nullptr));
}

// A new fractional scale for the surface: the buffer is shown anew at it,
// and the monitors are read again, the output's scale now known.
void WaylandWindow::PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale120) {
    auto* window = static_cast<WaylandWindow*>(data);
    if (window->preferred120 == static_cast<int>(scale120)) {
        return;
    }
    window->preferred120 = static_cast<int>(scale120);
    if (Output* output = window->connection->OutputNamed(window->outputName)) {
        output->preferred120 = window->preferred120;
    }
    if (window->configured) {
        window->Rescale();
    }
    window->connection->outputsChanged = true;
}

}  // namespace quorvel::platform::wayland
