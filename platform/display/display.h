// SPDX-License-Identifier: MIT
// The display contract, both ways. What a display provides: its monitors
// (rectangles in device pixels, Windows coordinates) and depth, a surface
// for each shown window and its presentation, waiting for input, keeping the
// screen awake. What it reports, as DisplayEvents: input (keys as virtual
// keys, left clicks), exposure, monitor changes. A lost connection ends the
// process through LoseConnection. A display never calls the Win32 functions;
// the window layer (user/) owns windows, z-order and messages.
//
// Implementations, one folder each: wayland (libwayland-client, the Wayland
// default), x11 (Xlib, the X11 default), sdl (SDL2: the console's KMSDRM),
// web (a canvas of a web page, in the WebAssembly build), headless (in
// memory, for tests and quorvel-render).
#pragma once

#include <memory>
#include <vector>

#include "gdi/surface.h"
#include "win32.h"

namespace quorvel::platform {

// One monitor in Windows virtual-screen coordinates (primary at (0, 0)).
struct MonitorArea {
    RECT rect;
    bool primary;
    // The scale the desktop gives this monitor (1.5 for 150 %); 1 where it
    // gives none or the display cannot tell.
    double scale = 1.0;
    // The monitor's preferred (native) mode in device pixels, as the system
    // reports it (X RandR's preferred mode of the output, the Wayland mode
    // flagged preferred); 0 where the system does not say.
    int nativeWidth = 0;
    int nativeHeight = 0;
};

// Input that a display reports; the window layer turns it into messages.
// DisplayChange: the monitors or the depth changed; Monitors() and
// BitsPerPixel() already answer with the new ones.
struct DisplayEvent {
    enum class Kind { Key, Click, Expose, Quit, DisplayChange };
    Kind kind;
    HWND window;       // the window the event belongs to (null for Quit; for Key:
                       // null means the window with the keyboard focus)
    int virtualKey;    // Key: the VK_ code (VirtualKeyOfName)
    POINT point;       // Click: client coordinates
    RECT area;         // Expose: client area to repaint; empty: all of it
    bool alt = false;  // Key: Alt was held down
};

// The pixels of one shown window, sized to its rectangle. A display either
// hands out memory that window DCs draw into (Pixels() with pixels: the
// headless display, SDL's window surface) or keeps the pixels itself and
// takes fills and rows of pixels (Sink(): X11, whose server holds them).
class DisplayWindow {
public:
    virtual ~DisplayWindow() = default;
    // The pixels that BeginPaint/GetDC draw into; with a Sink(), only the
    // window's size and format (null pixels).
    virtual Surface* Pixels() = 0;
    // Where the display keeps the window's pixels itself: what window DCs
    // send their drawing to. Null where Pixels() holds them.
    virtual PixelSink* Sink() { return nullptr; }
    // Makes `area` (client coordinates) of what was drawn visible on the
    // screen. `palette` holds the 256 colours (0x00RRGGBB) of palette-index
    // pixels, null for BGRx8888 ones.
    virtual void Present(const RECT& area, const uint32_t* palette) = 0;
    // Brings the window above the program's other windows and gives it the
    // keyboard.
    virtual void Raise() = 0;
};

class Display {
public:
    virtual ~Display() = default;
    // Every monitor, the primary first.
    virtual std::vector<MonitorArea> Monitors() = 0;
    // The screen depth in bits per pixel: 32, 16, 15 (a 16-bit screen of
    // 5-5-5 pixels) or 8.
    virtual int BitsPerPixel() = 0;
    // Makes the pixels for `window`, shown at `rect` (virtual-screen
    // coordinates; never empty). Null if the display cannot show it.
    virtual std::unique_ptr<DisplayWindow> ShowWindow(HWND window, const RECT& rect,
                                                      const char* title, bool topmost) = 0;
    // Waits until input arrives and appends it to `events`, or until
    // `timeoutMs` milliseconds have passed (-1: no limit), when it returns
    // true with no events. Returns false when no input can come any more
    // (headless, after the idle handler, with no limit), so the caller
    // stops rather than hang.
    virtual bool WaitForInput(std::vector<DisplayEvent>& events, int timeoutMs) = 0;
    // While `awake`, no screen saver or display power-off starts; false
    // gives the screen back to the user's settings.
    virtual void KeepAwake(bool awake) { (void)awake; }
};

// The display of the process: headless once quorvel::headless::Start ran,
// else the session's (MakeSessionDisplay), opened on first use. If no display can be opened, prints one
// line on stderr and ends the process with status 1.
Display& CurrentDisplay();

// Opens the display now; on failure prints one line on stderr and returns
// false.
bool OpenDisplay();

// Closes the real display if it was opened (at the end of main()).
void CloseDisplay();

// Makes the named mutexes the display session's (session/mutex_scope.h):
// called by main() before WinMain, and by UseDisplay.
void ScopeMutexesToDisplaySession();

// The display of `session`, or null after one line on stderr that says why
// there is none: display/system.cpp on the desktop, display/web/ in the
// WebAssembly build.
struct DisplaySession;
std::unique_ptr<Display> MakeSessionDisplay(const DisplaySession& session);

// Selects the headless display (quorvel::headless::Start).
void UseDisplay(std::unique_ptr<Display> display);

// What a display reports of a change of its monitors or depth, once the
// display answers with the new ones: the GDI takes the new depth and every
// top-level window is sent WM_DISPLAYCHANGE.
void ReportDisplayChange();

// Makes a headless display with these monitors.
std::unique_ptr<Display> MakeHeadlessDisplay(const std::vector<MonitorArea>& monitors,
                                             int bitsPerPixel);

// Makes the SDL2 display through its module (display/sdl/module.h), or null
// with one line on stderr when the module or SDL2 cannot be loaded or SDL
// has no video.
std::unique_ptr<Display> MakeSdlDisplay();

// ---------------------------------------------------------------------------
// What every display shares.

// The virtual key of a key named as X11 keysyms, SDL and the web's
// KeyboardEvent.key name them ("Escape", "Return", "KP_Enter", "Tab",
// "BackSpace", "space", "F4", "a", "7"; the arrows, "Prior"/"Page_Up"/
// "PageUp", "Next"/"Page_Down"/"PageDown", "Home", "End", the keypad's forms
// of these and of the digits; letters in either case), or 0 for a key the
// program has no use for.
int VirtualKeyOfName(const char* name);

// Ends the process at once with one line, "quorvel: lost the connection to
// `what`" (the X server, the Wayland compositor), and status 1: nothing may
// talk to the dead connection on the way out. The kernel drops the
// single-instance lock with the process.
[[noreturn]] void LoseConnection(const char* what);

// Ends the process at once with `line` (whole, with its newline) on stderr
// and status 1; safe in a signal handler.
[[noreturn]] void EndAtOnce(const char* line);

// Ends the process in order with status `status`, after `line` on stderr
// (none when null): how the platform layer gives up when the program can
// show nothing (no display, or a headless run with no input left).
[[noreturn]] void EndProcess(const char* line, int status);

}  // namespace quorvel::platform
