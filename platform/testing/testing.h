// SPDX-License-Identifier: MIT
// Controls of the Linux platform layer for tests and for quorvel-render:
// the headless display, screen read-back, input injection, the live GDI
// object count and the failure switch. Not part of the Win32 subset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win32.h"

namespace quorvel::headless {

// One monitor of the headless display, in Windows virtual-screen
// coordinates: the first one listed is the primary and must sit at (0, 0).
// `scale` and the preferred mode (0 x 0: not known) are what the display
// reports for it.
struct Monitor {
    int x;
    int y;
    int width;
    int height;
    double scale = 1.0;
    int nativeWidth = 0;
    int nativeHeight = 0;
};

// Selects the headless display with these monitors and this depth (32, 16
// (5-6-5), 15 (5-5-5) or 8 bits per pixel) for every later USER and GDI call
// of the process. Must be called before the first such call; without it the
// SDL display is used.
void Start(const std::vector<Monitor>& monitors, int bitsPerPixel);

// Changes the headless display's monitors and depth while windows exist, as
// a mode change, a monitor plugged in or out or a new primary would: every
// top-level window is sent WM_DISPLAYCHANGE.
void ChangeMonitors(const std::vector<Monitor>& monitors, int bitsPerPixel);

// What the screen shows inside `area` (virtual-screen coordinates), row by
// row, as 0x00RRGGBB. Where no window is, the screen is black. At 16 and 15
// bits each channel's level is widened to 8 bits by repeating its bits
// (5-bit 31 shows as 255, 5-bit 4 as 33).
std::vector<uint32_t> ReadScreen(const RECT& area);

// Input. A key goes to the window with the keyboard focus (the last one
// shown); a click goes to the topmost window under the point.
void PushKey(int virtualKey);
void PushClick(int x, int y);

// Called when GetMessageA finds the queue empty. It may push input or post
// messages; if the queue is still empty afterwards, the process ends with a
// one-line error rather than hang.
void SetIdleHandler(std::function<void()> handler);

struct WindowInfo {
    HWND hwnd;
    RECT rect;
    DWORD style;
    DWORD exStyle;
    bool visible;
    std::string title;
    std::string className;
};

// Every window that exists, in creation order.
std::vector<WindowInfo> Windows();

}  // namespace quorvel::headless

namespace quorvel::testing {

// GDI objects alive now: DCs, bitmaps, pens, brushes and palettes made by the
// program (stock objects and window DCs from BeginPaint/GetDC excluded).
int LiveGdiObjects();

enum class FailingCall {
    CreateCompatibleDC,
    CreateCompatibleBitmap,
    CreatePalette,
    LoadBitmapA,
    CreateWindowExA,
};

// Which memory bitmaps keep their drawing calls until their pixels are read
// (those of at least `minimumPixels` pixels; 0: the default, 1024 x 768),
// and how many rows each band of the replay takes (0: about 1 MiB of
// pixels).
void SetDeferredDrawing(int64_t minimumPixels, int bandRows);

// Whether the bands of a replay may go to worker threads (the default, in
// builds with them) or are all drawn on the calling thread, as in a build
// without threads.
void SetDrawThreads(bool enabled);

// The address space the worker threads' stacks take at most (0 in a build
// without them): what drawing on them may cost beyond drawing on one
// thread.
size_t WorkerStacksAddressSpace();

// Starts the drawing workers if they have not been, and waits until every
// one of them that could be made has started: how many that is. (The pool
// starts its workers in the background.)
int StartAllWorkers();

// Makes the next `count` calls of `call` fail as the platform would (null
// result), after letting `skip` calls through.
void FailCall(FailingCall call, int count = 1, int skip = 0);
void ClearFailures();

}  // namespace quorvel::testing
