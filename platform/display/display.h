// The display: what the window layer (user) needs of a screen. Three
// implementations: Xlib on X11 sessions, SDL2 elsewhere (Wayland, KMSDRM),
// headless (in memory) for tests and quorvel-render. The window layer owns windows, z-order and messages; a
// display only lists monitors, holds each shown window's pixels, presents
// them and waits for input.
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
};

// Input that a display reports; the window layer turns it into messages.
// DisplayChange: the monitors or the depth changed; Monitors() and
// BitsPerPixel() already answer with the new ones.
struct DisplayEvent {
    enum class Kind { Key, Click, Expose, Quit, DisplayChange };
    Kind kind;
    HWND window;  // the window the event belongs to (null for Quit; for Key:
                  // null means the window with the keyboard focus)
    int virtualKey;  // Key: the VK_ code
    POINT point;     // Click: client coordinates
    RECT area;       // Expose: client area to repaint
    bool alt = false;  // Key: Alt was held down
};

// The pixels of one shown window, sized to its rectangle.
class DisplayWindow {
public:
    virtual ~DisplayWindow() = default;
    // The pixels that BeginPaint/GetDC draw into.
    virtual Surface* Pixels() = 0;
    // Makes `area` (client coordinates) of the pixels visible on the screen.
    virtual void Present(const RECT& area) = 0;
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
    // coordinates). Null if the display cannot show it.
    virtual std::unique_ptr<DisplayWindow> ShowWindow(HWND window, const RECT& rect,
                                                      const char* title, bool topmost) = 0;
    // Blocks until input arrives and appends it to `events`. Returns false
    // when no input can come any more (headless, after the idle handler),
    // so the caller stops rather than hang.
    virtual bool WaitForInput(std::vector<DisplayEvent>& events) = 0;
    // While `awake`, no screen saver or display power-off starts; false
    // gives the screen back to the user's settings.
    virtual void KeepAwake(bool awake) { (void)awake; }
};

// The display of the process: headless once quorvel::headless::Start ran,
// else Xlib or SDL2 (see display.cpp), opened on first use. If no display can be opened, prints one
// line on stderr and ends the process with status 1.
Display& CurrentDisplay();

// Opens the display now; on failure prints one line on stderr and returns
// false.
bool OpenDisplay();

// Closes the real display if it was opened (at the end of main()).
void CloseDisplay();

// Selects the headless display (quorvel::headless::Start).
void UseDisplay(std::unique_ptr<Display> display);

// What a display reports of a change of its monitors or depth, once the
// display answers with the new ones: the GDI takes the new depth and every
// top-level window is sent WM_DISPLAYCHANGE.
void ReportDisplayChange();

// Makes a headless display with these monitors.
std::unique_ptr<Display> MakeHeadlessDisplay(const std::vector<MonitorArea>& monitors,
                                             int bitsPerPixel);

// Makes the SDL2 display, or null (with one line on stderr) if SDL has no
// video.
std::unique_ptr<Display> MakeSdlDisplay();

// ---------------------------------------------------------------------------
// What the window layer tells the displays and the headless controls.

// A shown window as the screen sees it.
struct VisibleWindow {
    HWND hwnd;
    RECT rect;  // virtual-screen coordinates
    Surface* pixels;
};

// Visible windows from the bottom of the z-order to the top.
std::vector<VisibleWindow> VisibleWindowsBottomToTop();

// The window that has the keyboard focus, or null.
HWND FocusWindow();

// Empties the message queue (headless::Start).
void ResetMessageQueue();

// Runs the test's idle handler, if one is set (headless only).
void RunIdleHandler();

}  // namespace quorvel::platform
