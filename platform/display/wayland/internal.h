// SPDX-License-Identifier: MIT
// What the files of the Wayland display share, one job each:
//   display.cpp  the connection, its globals and the event loop
//   buffers.cpp  wl_shm buffers in memfd memory and their releases
//   window.cpp   a shown window: a full-screen xdg_toplevel and its scale
//   outputs.cpp  the outputs and the monitors they make
//   input.cpp    the seat's keyboard and pointer
//   host.cpp     the module's entry point and what it asks of the program
// Private to the module (module.h); the rest of the program sees display.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "display/display.h"
#include "display/wayland/geometry.h"
#include "fractional-scale-v1-client-protocol.h"
#include "gdi/surface.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

// Inside namespace wayland: the names are the Wayland display's alone.
namespace quorvel::platform::wayland {

struct Connection;
class WaylandWindow;

// display.cpp: connects to the session's compositor (display.h).
std::unique_ptr<Display> MakeDisplay();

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
    int preferredWidth = 0;  // the mode flagged preferred, before the transform; 0: none
    int preferredHeight = 0;
    int scale = 1;
    int preferred120 = 0;  // the fractional scale a window on it was given, in 120ths; 0: none
    bool ready = false;

    // The output's size in device pixels as the surface sees it.
    int Width() const { return (transform & 1) ? modeHeight : modeWidth; }
    int Height() const { return (transform & 1) ? modeWidth : modeHeight; }
};

// The connection and what every window shares; the windows keep it, so a
// window destroyed after the display closed only frees its memory.
struct Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    // The buffers' releases: a paint that waits for one dispatches this
    // queue alone, never the main one from inside the window procedure.
    wl_event_queue* releases = nullptr;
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
    void CheckConnection();
    // Sends what is queued; waits for room when the socket is full.
    void Flush();
    // Reads the compositor's events until one of the releases queue came,
    // and handles those alone.
    void DispatchReleases();
    Output* OutputNamed(uint32_t name);
    // The window of `surface`, or null.
    WaylandWindow* WindowOf(wl_surface* surface);
};

// Binds `interface` at the lower of `version` and what the compositor has.
template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t version) {
    return static_cast<T*>(
        wl_registry_bind(registry, name, interface, offered < version ? offered : version));
}

// ---------------------------------------------------------------------------
// buffers.cpp

// One wl_shm buffer of a window's size in memfd memory; `busy` from its
// commit until the compositor releases it.
struct Buffer {
    wl_buffer* buffer = nullptr;
    uint8_t* pixels = nullptr;
    size_t bytes = 0;
    bool busy = false;
};

// Makes `buffer` of `width` x `height` BGRx8888 pixels, its memory reserved
// and its release reported on the connection's releases queue; false, with
// errno set, when there is no memory for it.
bool MakeBuffer(Connection& c, int width, int height, Buffer& buffer);

// Drops the protocol object of `buffer` (while the connection lives).
void DestroyBufferObject(Buffer& buffer);

// Unmaps the memory of `buffer`.
void FreeBufferMemory(Buffer& buffer);

// Handles the releases already read.
void TakeReleases(Connection& c);

// Handles the releases already read, then waits until `buffer` is released.
void WaitForRelease(Connection& c, Buffer& buffer);

// ---------------------------------------------------------------------------
// outputs.cpp

// Binds the wl_output global `name` and follows what it says.
void AddOutput(Connection& c, wl_registry* registry, uint32_t name, uint32_t version);

// Asks for the xdg-output of every output that has none yet (once the
// manager is bound).
void WatchXdgOutputs(Connection& c);

// Forgets the output of global `name` when it is one; true if it was.
bool RemoveOutput(Connection& c, uint32_t name);

// Drops every output's objects (the display closing).
void DestroyOutputs(Connection& c);

// The monitors: every ready output in device pixels, the first at (0, 0),
// and the global name and integer scale of each.
std::vector<MonitorArea> ReadMonitors(const Connection& c, std::vector<uint32_t>& names,
                                      std::vector<int>& scales);

// ---------------------------------------------------------------------------
// input.cpp

// Binds the seat global `name` and follows its keyboard and pointer.
void AddSeat(Connection& c, wl_registry* registry, uint32_t name, uint32_t version);

// Drops the seat, its devices and the key map (the display closing).
void DestroyInput(Connection& c);

// ---------------------------------------------------------------------------
// window.cpp

// A shown window: a full-screen toplevel on one output whose pixels are the
// buffer it shows. Of two buffers, the one the compositor does not hold is
// drawn into; switching copies only the rows presented since the last
// switch.
class WaylandWindow : public DisplayWindow {
public:
    WaylandWindow(std::shared_ptr<Connection> connection, HWND hwnd, uint32_t outputName,
                  const RECT& rect);
    ~WaylandWindow() override;

    // Makes the first buffer and the toplevel; false when there is no
    // memory for the buffer.
    bool Open(const char* title);
    // Drops the protocol objects while the connection lives.
    void Detach();

    Surface* Pixels() override;
    void Present(const RECT& area, const uint32_t* palette) override;
    // A Wayland client can neither raise itself nor take the keyboard: the
    // compositor gives full-screen windows both.
    void Raise() override {}

    // Holds off the compositor's idle behaviour while the surface is seen.
    void KeepAwake(bool awake);
    // The output changed its scale: the buffer is shown anew at the new one.
    void Rescale();
    // Shows the window full screen on output `name` from now on.
    void MoveToOutput(uint32_t name);
    // The surface is no longer on `output` (it left it, or it went away).
    void ForgetOutput(wl_output* output);

    uint32_t OutputName() const { return outputName; }
    HWND Hwnd() const { return hwnd; }
    const RECT& Rect() const { return rect; }
    // A surface point in device pixels of the window.
    POINT DevicePoint(double x, double y) const;

private:
    void ShowOnOwnOutput();
    void Commit(const RECT& area);
    bool ApplyScale();
    static void SurfaceEnter(void* data, wl_surface*, wl_output* entered);
    static void SurfaceLeave(void* data, wl_surface*, wl_output* left);
    static void Configure(void* data, xdg_surface* xdgSurface, uint32_t serial);
    static void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                                  wl_array*);
    static void ToplevelClose(void* data, xdg_toplevel*);
    static void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale120);
    static const wl_surface_listener kSurfaceListener;
    static const xdg_surface_listener kXdgSurfaceListener;
    static const xdg_toplevel_listener kToplevelListener;
    static const wp_fractional_scale_v1_listener kFractionalListener;

    std::shared_ptr<Connection> connection;
    HWND hwnd;
    uint32_t outputName;
    RECT rect;                        // where the window layer shows it, in virtual-screen pixels
    std::vector<wl_output*> shownOn;  // the outputs the surface is on now
    Surface surface{};
    Buffer buffers[2];
    int front = 0;  // the buffer that Pixels() hands out
    // Rows [changedTop, changedBottom) presented on the front buffer since it
    // became the front one: what the other buffer lacks.
    int changedTop = 0;
    int changedBottom = 0;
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

}  // namespace quorvel::platform::wayland
