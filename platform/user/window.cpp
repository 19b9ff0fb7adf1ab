// SPDX-License-Identifier: MIT
// USER: window classes, windows, z-order and focus, the message queue and
// painting, over the display of display.h.
//
// Windows live in a table keyed by handle; handle values are never reused,
// so a handle of a destroyed window is recognised as dead and never
// dereferenced. Every call that may run a window procedure looks the window
// up again afterwards, since the procedure may have destroyed it.
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "gdi/boundary.h"
#include "display/display.h"
#include "display/session.h"
#include "gdi/surface.h"
#include "testing/failures.h"
#include "testing/testing.h"
#include "user/timers.h"
#include "user/window_list.h"

using quorvel::platform::AtBoundary;

namespace quorvel::platform {

namespace {

struct WindowClass {
    std::string name;
    ATOM atom;
    WNDPROC procedure;
    HINSTANCE instance;
    HBRUSH background;
};

struct Window {
    HWND hwnd;
    const WindowClass* windowClass;
    DWORD style;
    DWORD exStyle;
    std::string title;
    RECT rect;  // virtual-screen coordinates
    bool visible = false;
    bool destroying = false;
    LONG_PTR userData = 0;
    RECT invalid{0, 0, 0, 0};  // client coordinates; empty when valid
    bool erasePending = false;
    std::unique_ptr<DisplayWindow> pixels;
};

// Classes by name, compared without case as on Windows.
std::map<std::string, std::unique_ptr<WindowClass>> g_classes;
std::map<uintptr_t, std::unique_ptr<Window>> g_windows;
uintptr_t g_nextHandle = 0x10010;
std::vector<HWND> g_zOrder;  // visible windows, bottom to top
HWND g_focus = nullptr;

std::deque<MSG> g_posted;  // posted messages, FIFO
std::deque<MSG> g_input;   // keyboard and mouse messages, after posted ones
bool g_quitPending = false;
int g_quitCode = 0;

// An empty window surface for DCs of hidden windows: nothing to draw into.
Surface g_noPixels{nullptr, 0, 0, 0, PixelFormat::BGRx8888};

std::string Lowered(const char* text) {
    std::string result = text ? text : "";
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

// The class named `name`, a string (compared without case) or an integer
// atom from RegisterClassExA; end() when there is none. Null finds none.
std::map<std::string, std::unique_ptr<WindowClass>>::iterator FindClass(LPCSTR name) {
    if (!name) {
        return g_classes.end();
    }
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        return std::find_if(g_classes.begin(), g_classes.end(),
                            [atom](const auto& entry) { return entry.second->atom == atom; });
    }
    return g_classes.find(Lowered(name));
}

Window* Find(HWND hwnd) {
    auto found = g_windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return found == g_windows.end() ? nullptr : found->second.get();
}

// The window behind `hwnd`, or null with ERROR_INVALID_WINDOW_HANDLE.
Window* Checked(HWND hwnd) {
    Window* window = Find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return window;
}

bool IsEmpty(const RECT& r) {
    return ToRaster(r).IsEmpty();
}

RECT Union(const RECT& a, const RECT& b) {
    return ToRect(raster::Union(ToRaster(a), ToRaster(b)));
}

// The common part of two rectangles; an empty one is all zero, as Windows
// reports it.
RECT Intersection(const RECT& a, const RECT& b) {
    const raster::Rect r = raster::Intersect(ToRaster(a), ToRaster(b));
    return r.IsEmpty() ? RECT{0, 0, 0, 0} : ToRect(r);
}

RECT ClientRect(const Window& window) {
    return RECT{0, 0, window.rect.right - window.rect.left, window.rect.bottom - window.rect.top};
}

DWORD Milliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = Milliseconds();
    return msg;
}

// Puts a visible window at the top of its band: topmost windows stay above
// the others.
void PlaceOnTop(Window& window) {
    g_zOrder.erase(std::remove(g_zOrder.begin(), g_zOrder.end(), window.hwnd), g_zOrder.end());
    bool topmost = window.exStyle & WS_EX_TOPMOST;
    auto position = g_zOrder.end();
    if (!topmost) {
        position = std::find_if(g_zOrder.begin(), g_zOrder.end(),
                                [](HWND other) { return Find(other)->exStyle & WS_EX_TOPMOST; });
    }
    g_zOrder.insert(position, window.hwnd);
}

// Hands the keyboard to the topmost visible window, if any.
void FocusTopWindow() {
    g_focus = g_zOrder.empty() ? nullptr : g_zOrder.back();
}

// The GDI's word that a window's canvas cannot be made: one line on stderr
// for each monitor (the window's rectangle) and canvas size, so that every
// monitor left black is named. Silent on the headless display:
// quorvel-render and the tests say what they need themselves.
void ReportCanvasFailure(const Surface* surface, int width, int height) {
    static std::set<std::tuple<LONG, LONG, LONG, LONG, int, int>> reported;
    if (CurrentDisplaySession().kind == DisplaySession::Kind::Headless) {
        return;
    }
    for (HWND hwnd : g_zOrder) {
        const Window* window = Find(hwnd);
        if (!window || !window->pixels || window->pixels->Pixels() != surface) {
            continue;
        }
        const RECT& r = window->rect;
        try {
            if (!reported.insert(std::make_tuple(r.left, r.top, r.right, r.bottom, width, height))
                     .second) {
                return;
            }
        } catch (const std::bad_alloc&) {
            // Too short of memory to remember it: said again next time.
        }
        std::fprintf(stderr,
                     "quorvel: not enough memory for the %dx%d pattern of the monitor at "
                     "(%ld, %ld)-(%ld, %ld); that monitor stays black\n",
                     width, height, static_cast<long>(r.left), static_cast<long>(r.top),
                     static_cast<long>(r.right), static_cast<long>(r.bottom));
        return;
    }
}

// Makes the display show the window's pixels at its rectangle.
void AttachPixels(Window& window) {
    SetCanvasFailureHook(ReportCanvasFailure);
    // A window without an area has nothing to show.
    if (IsEmpty(window.rect)) {
        window.pixels.reset();
        return;
    }
    window.pixels = CurrentDisplay().ShowWindow(window.hwnd, window.rect, window.title.c_str(),
                                                window.exStyle & WS_EX_TOPMOST);
    if (window.pixels) {
        window.pixels->Raise();
    }
}

// A DC on the window's pixels, or on the display that keeps them, clipped
// to `clip`; a window without pixels takes its drawing nowhere.
HDC CreateWindowDC(Window& window, const RECT& clip) {
    if (!window.pixels) {
        return CreateSurfaceDC(&g_noPixels, clip);
    }
    return CreateSurfaceDC(window.pixels->Pixels(), clip, window.pixels->Sink());
}

// Shows `area` of a window's pixels: palette indices with the system
// palette, BGRx8888 as they are.
void Present(Window& window, const RECT& area) {
    const Surface* surface = window.pixels->Pixels();
    window.pixels->Present(area,
                           surface->format == PixelFormat::Indexed8 ? SystemPalette() : nullptr);
}

// Removes a window from the screen, keeping it alive.
void Hide(Window& window) {
    window.visible = false;
    window.style &= ~WS_VISIBLE;
    window.pixels.reset();
    g_zOrder.erase(std::remove(g_zOrder.begin(), g_zOrder.end(), window.hwnd), g_zOrder.end());
    if (g_focus == window.hwnd) {
        FocusTopWindow();
    }
}

void InvalidateAll(Window& window, bool erase) {
    window.invalid = ClientRect(window);
    window.erasePending = window.erasePending || erase;
}

// Puts a hidden window on the screen with new pixels, to be painted whole.
void Show(Window& window) {
    window.visible = true;
    window.style |= WS_VISIBLE;
    AttachPixels(window);
    InvalidateAll(window, true);
}

// Turns display input into messages.
void QueueDisplayEvents(const std::vector<DisplayEvent>& events) {
    for (const DisplayEvent& event : events) {
        switch (event.kind) {
        case DisplayEvent::Kind::Key: {
            // Keys held with Alt are system keys, as on Windows (Alt+F4).
            HWND target = event.window ? event.window : g_focus;
            if (Find(target)) {
                LPARAM flags = 1 | (event.alt ? static_cast<LPARAM>(KF_ALTDOWN) << 16 : 0);
                g_input.push_back(MakeMessage(target, event.alt ? WM_SYSKEYDOWN : WM_KEYDOWN,
                                              static_cast<WPARAM>(event.virtualKey), flags));
            }
            break;
        }
        case DisplayEvent::Kind::Click:
            if (Find(event.window)) {
                LPARAM at = MAKELPARAM(event.point.x, event.point.y);
                g_input.push_back(MakeMessage(event.window, WM_LBUTTONDOWN, MK_LBUTTON, at));
                g_input.push_back(MakeMessage(event.window, WM_LBUTTONUP, 0, at));
            }
            break;
        case DisplayEvent::Kind::Expose:
            InvalidateRect(event.window, IsEmpty(event.area) ? nullptr : &event.area, TRUE);
            break;
        case DisplayEvent::Kind::Quit: PostQuitMessage(0); break;
        case DisplayEvent::Kind::DisplayChange: ReportDisplayChange(); break;
        }
    }
}

// The first visible window that needs painting, or null.
HWND WindowToPaint() {
    for (auto& entry : g_windows) {
        Window& window = *entry.second;
        if (window.visible && !IsEmpty(window.invalid)) {
            return window.hwnd;
        }
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// What the displays and the headless controls read.

std::vector<VisibleWindow> VisibleWindowsBottomToTop() {
    std::vector<VisibleWindow> result;
    for (HWND hwnd : g_zOrder) {
        Window* window = Find(hwnd);
        if (window && window->pixels) {
            result.push_back(VisibleWindow{hwnd, window->rect, window->pixels->Pixels()});
        }
    }
    return result;
}

// Posts WM_DISPLAYCHANGE (the depth, and the primary monitor's size) to
// every top-level window, as Windows sends it. Posted rather than sent: the
// program may create and destroy windows while it follows the change.
void ReportDisplayChange() {
    Display& display = CurrentDisplay();
    int bitsPerPixel = display.BitsPerPixel();
    if (bitsPerPixel != DisplayBitsPerPixel()) {
        // Shown windows take pixels of the new depth, to be painted anew.
        SetDisplayBitsPerPixel(bitsPerPixel);
        for (auto& entry : g_windows) {
            Window& window = *entry.second;
            if (window.visible && !window.destroying) {
                AttachPixels(window);
                InvalidateAll(window, true);
            }
        }
    }
    LPARAM size = MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    for (auto& entry : g_windows) {
        if (!entry.second->destroying) {
            g_posted.push_back(MakeMessage(entry.second->hwnd, WM_DISPLAYCHANGE,
                                           static_cast<WPARAM>(bitsPerPixel), size));
        }
    }
}

// Drops every queued message and a pending WM_QUIT: a newly started
// headless display begins with an empty queue.
void ResetMessageQueue() {
    g_posted.clear();
    g_input.clear();
    g_quitPending = false;
    g_quitCode = 0;
    timers::EndTimersOf(nullptr);
}

bool MessagesQueued() {
    return !g_posted.empty() || !g_input.empty() || g_quitPending;
}

// Queues keyboard or mouse input for a window, as the display would.
void QueueInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    g_input.push_back(MakeMessage(hwnd, message, wParam, lParam));
}

}  // namespace quorvel::platform

using namespace quorvel::platform;

// ---------------------------------------------------------------------------
// Classes.

// Registers a class; fails (0) when the name is taken.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    return AtBoundary(ATOM{0}, [&]() -> ATOM {
        if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA) ||
            !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
            IS_INTRESOURCE(windowClass->lpszClassName)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        std::string key = Lowered(windowClass->lpszClassName);
        if (g_classes.count(key)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
        auto entry = std::make_unique<WindowClass>();
        static ATOM nextAtom = 0xC000;
        entry->name = windowClass->lpszClassName;
        entry->atom = nextAtom++;
        entry->procedure = windowClass->lpfnWndProc;
        entry->instance = windowClass->hInstance;
        entry->background = windowClass->hbrBackground;
        ATOM atom = entry->atom;
        g_classes[key] = std::move(entry);
        return atom;
    });
}

// Forgets a class no window uses any more, deleting its background brush.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        auto found = FindClass(className);
        if (found == g_classes.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return FALSE;
        }
        for (auto& entry : g_windows) {
            if (entry.second->windowClass == found->second.get()) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
        }
        if (found->second->background) {
            DeleteObject(found->second->background);
        }
        g_classes.erase(found);
        return TRUE;
    });
}

// ---------------------------------------------------------------------------
// Windows.

// Creates a hidden (unless WS_VISIBLE) window. A pop-up given CW_USEDEFAULT
// gets (0, 0) and a zero size, as on Windows.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    return AtBoundary(HWND{}, [&]() -> HWND {
        if (ShouldFail(quorvel::testing::FailingCall::CreateWindowExA)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        auto found = FindClass(className);
        if (found == g_classes.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (x == CW_USEDEFAULT) {
            x = 0;
            y = 0;
        }
        if (width == CW_USEDEFAULT) {
            width = 0;
            height = 0;
        }
        auto owned = std::make_unique<Window>();
        Window& window = *owned;
        window.hwnd = reinterpret_cast<HWND>(g_nextHandle);
        g_nextHandle += 2;
        window.windowClass = found->second.get();
        window.style = style & ~WS_VISIBLE;
        window.exStyle = exStyle;
        window.title = windowName ? windowName : "";
        window.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        HWND hwnd = window.hwnd;
        g_windows[reinterpret_cast<uintptr_t>(hwnd)] = std::move(owned);

        CREATESTRUCTA create{
            param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
            windowName, className, exStyle};
        LPARAM createParam = reinterpret_cast<LPARAM>(&create);
        if (!SendMessageA(hwnd, WM_NCCREATE, 0, createParam) ||
            SendMessageA(hwnd, WM_CREATE, 0, createParam) == -1) {
            DestroyWindow(hwnd);
            return nullptr;
        }
        if (Find(hwnd) && (style & WS_VISIBLE)) {
            ShowWindow(hwnd, SW_SHOW);
        }
        return Find(hwnd) ? hwnd : nullptr;
    });
}

// Sends WM_DESTROY and WM_NCDESTROY, then forgets the window.
BOOL DestroyWindow(HWND hwnd) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        Window* window = Checked(hwnd);
        if (!window) {
            return FALSE;
        }
        if (window->destroying) {
            return TRUE;
        }
        window->destroying = true;
        Hide(*window);
        SendMessageA(hwnd, WM_DESTROY, 0, 0);
        SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
        timers::EndTimersOf(hwnd);
        g_windows.erase(reinterpret_cast<uintptr_t>(hwnd));
        return TRUE;
    });
}

// True until DestroyWindow has sent WM_NCDESTROY.
BOOL IsWindow(HWND hwnd) {
    return Find(hwnd) != nullptr;
}

// Shows or hides a window. Showing puts it on top of its band, gives it the
// keyboard and invalidates it. SW_SHOWMAXIMIZED keeps the window's
// rectangle: Wine sizes a maximised pop-up to its whole monitor, which the
// program's windows cover already. Returns whether it was visible before.
BOOL ShowWindow(HWND hwnd, int command) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        Window* window = Checked(hwnd);
        if (!window) {
            return FALSE;
        }
        BOOL wasVisible = window->visible;
        if (command == SW_HIDE) {
            if (wasVisible) {
                SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
                if ((window = Find(hwnd))) {
                    Hide(*window);
                }
            }
            return wasVisible;
        }
        if (!wasVisible) {
            SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
            if (!(window = Find(hwnd))) {
                return wasVisible;
            }
            Show(*window);
        }
        PlaceOnTop(*window);
        g_focus = hwnd;
        return wasVisible;
    });
}

// Moves and sizes a window; a shown window gets new pixels at its new place
// and is repainted. HWND_TOPMOST/HWND_NOTOPMOST change the topmost style.
// WM_MOVE comes before WM_SIZE, as under Wine.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        Window* window = Checked(hwnd);
        if (!window) {
            return FALSE;
        }
        RECT rect = window->rect;
        if (!(flags & SWP_NOMOVE)) {
            rect = RECT{x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
        }
        if (!(flags & SWP_NOSIZE)) {
            rect.right = rect.left + std::max(cx, 0);
            rect.bottom = rect.top + std::max(cy, 0);
        }
        if (!(flags & SWP_NOZORDER)) {
            if (insertAfter == HWND_TOPMOST) {
                window->exStyle |= WS_EX_TOPMOST;
            } else if (insertAfter == HWND_NOTOPMOST) {
                window->exStyle &= ~WS_EX_TOPMOST;
            }
            if (window->visible) {
                PlaceOnTop(*window);
            }
        }
        bool moved = rect.left != window->rect.left || rect.top != window->rect.top;
        bool sized = rect.right - rect.left != window->rect.right - window->rect.left ||
                     rect.bottom - rect.top != window->rect.bottom - window->rect.top;
        window->rect = rect;
        if ((moved || sized) && window->visible) {
            AttachPixels(*window);
            InvalidateAll(*window, true);
        }
        // Shown or hidden as by ShowWindow, but without WM_SHOWWINDOW (as under
        // Wine); the keyboard stays where it is.
        if ((flags & SWP_SHOWWINDOW) && !window->visible) {
            Show(*window);
            PlaceOnTop(*window);
        } else if ((flags & SWP_HIDEWINDOW) && window->visible) {
            Hide(*window);
        }
        if (moved) {
            SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
        }
        if (sized && Find(hwnd)) {
            SendMessageA(hwnd, WM_SIZE, 0,
                         MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
        }
        return TRUE;
    });
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* window = Checked(hwnd);
    if (!window || !rect) {
        return FALSE;
    }
    *rect = window->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    Window* window = Checked(hwnd);
    if (!window || !rect) {
        return FALSE;
    }
    *rect = ClientRect(*window);
    return TRUE;
}

// The user-data slot of a live window, or null (with the error set) for a
// dead window or another index: only GWLP_USERDATA is kept.
static LONG_PTR* UserDataSlot(HWND hwnd, int index) {
    Window* window = Checked(hwnd);
    if (window && index != GWLP_USERDATA) {
        SetLastError(ERROR_INVALID_INDEX);
        return nullptr;
    }
    return window ? &window->userData : nullptr;
}

// Stores the value; returns the previous one.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    LONG_PTR* slot = UserDataSlot(hwnd, index);
    if (!slot) {
        return 0;
    }
    LONG_PTR previous = *slot;
    *slot = value;
    SetLastError(ERROR_SUCCESS);
    return previous;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    LONG_PTR* slot = UserDataSlot(hwnd, index);
    return slot ? *slot : 0;
}

// WM_CLOSE destroys the window; Alt+F4 (WM_SYSKEYDOWN) becomes
// WM_SYSCOMMAND SC_CLOSE, which becomes WM_CLOSE; WM_ERASEBKGND fills the
// update area with the class brush (returns 1 when it did); WM_PAINT
// validates; WM_NCCREATE agrees; everything else returns 0 (no other
// system command does anything here).
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return AtBoundary(LRESULT{0}, [&]() -> LRESULT {
        Window* window = Find(hwnd);
        if (!window) {
            return 0;
        }
        switch (message) {
        case WM_NCCREATE: return TRUE;
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN)) {
                SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                SendMessageA(hwnd, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_ERASEBKGND: {
            HBRUSH brush = window->windowClass->background;
            if (!brush) {
                return 0;
            }
            RECT client = ClientRect(*window);
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(hwnd, &paint);
            EndPaint(hwnd, &paint);
            return 0;
        }
        default: return 0;
        }
    });
}

// ---------------------------------------------------------------------------
// Messages.

// The next message for any window of the thread: posted messages first, then
// WM_QUIT, then input, then WM_PAINT for a window with an invalid area, then
// WM_TIMER for a timer that is due. With nothing to return it waits on the
// display, until the next timer is due at the latest. FALSE for WM_QUIT.
BOOL GetMessageA(LPMSG msg, HWND, UINT, UINT) {
    if (!msg) {
        return -1;
    }
    // Without memory to wait with, -1 and a WM_NULL for no window, so that a
    // loop that dispatches it anyway sends nothing again.
    *msg = MakeMessage(nullptr, WM_NULL, 0, 0);
    return AtBoundary(BOOL{-1}, [&]() -> BOOL {
        for (;;) {
            if (!g_posted.empty()) {
                *msg = g_posted.front();
                g_posted.pop_front();
                return TRUE;
            }
            if (g_quitPending) {
                g_quitPending = false;
                *msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0);
                return FALSE;
            }
            if (!g_input.empty()) {
                *msg = g_input.front();
                g_input.pop_front();
                return TRUE;
            }
            if (HWND hwnd = WindowToPaint()) {
                *msg = MakeMessage(hwnd, WM_PAINT, 0, 0);
                return TRUE;
            }
            HWND timerWindow = nullptr;
            UINT_PTR timer = 0;
            if (timers::TakeDue(timerWindow, timer)) {
                *msg = MakeMessage(timerWindow, WM_TIMER, timer, 0);
                return TRUE;
            }
            std::vector<DisplayEvent> events;
            bool more = CurrentDisplay().WaitForInput(events, timers::MillisecondsToNext());
            QueueDisplayEvents(events);
            if (!more && g_posted.empty() && !g_quitPending && g_input.empty() &&
                !WindowToPaint()) {
                EndProcess(
                    "quorvel: the message queue is empty and no input can come; stopping "
                    "instead of waiting forever",
                    1);
            }
        }
    });
}

// Esc, Enter, Tab, Backspace, space, letters and digits also post WM_CHAR.
// Nonzero for every key message, translated or not, as Windows documents
// and Wine does.
BOOL TranslateMessage(const MSG* msg) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP &&
                     msg->message != WM_SYSKEYDOWN)) {
            return FALSE;
        }
        if (msg->message != WM_KEYDOWN) {
            return TRUE;
        }
        WPARAM key = msg->wParam;
        WPARAM character = 0;
        if (key == VK_ESCAPE || key == VK_RETURN || key == VK_TAB || key == VK_BACK ||
            key == VK_SPACE || (key >= '0' && key <= '9')) {
            character = key;
        } else if (key >= 'A' && key <= 'Z') {
            character = key - 'A' + 'a';
        }
        if (character) {
            g_posted.push_back(MakeMessage(msg->hwnd, WM_CHAR, character, msg->lParam));
        }
        return TRUE;
    });
}

// Calls the procedure of the message's window; 0 for thread messages and
// for windows that are gone.
LRESULT DispatchMessageA(const MSG* msg) {
    return AtBoundary(LRESULT{0}, [&]() -> LRESULT {
        if (!msg || !msg->hwnd) {
            return 0;
        }
        return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    });
}

// Appends a message to the queue; a null window makes a thread message.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        if (hwnd && !Checked(hwnd)) {
            return FALSE;
        }
        g_posted.push_back(MakeMessage(hwnd, message, wParam, lParam));
        return TRUE;
    });
}

// Calls the window's procedure at once.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return AtBoundary(LRESULT{0}, [&]() -> LRESULT {
        Window* window = Checked(hwnd);
        if (!window) {
            return 0;
        }
        return window->windowClass->procedure(hwnd, message, wParam, lParam);
    });
}

// WM_QUIT comes once the posted messages before it are read.
void PostQuitMessage(int exitCode) {
    g_quitPending = true;
    g_quitCode = exitCode;
}

// ---------------------------------------------------------------------------
// Painting.

// A DC clipped to the update area; erases it first (WM_ERASEBKGND) when
// that is pending, then validates the window.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    return AtBoundary(HDC{}, [&]() -> HDC {
        Window* window = Checked(hwnd);
        if (!window || !paint) {
            return nullptr;
        }
        *paint = PAINTSTRUCT{};
        RECT area = Intersection(window->invalid, ClientRect(*window));
        bool erase = window->erasePending;
        window->invalid = RECT{0, 0, 0, 0};
        window->erasePending = false;
        HDC dc = CreateWindowDC(*window, area);
        paint->hdc = dc;
        paint->rcPaint = area;
        paint->fErase = erase;
        if (erase && dc && !IsEmpty(area)) {
            paint->fErase =
                SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
        }
        return dc;
    });
}

// Releases the paint DC and shows what was drawn.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        if (!paint) {
            return FALSE;
        }
        if (paint->hdc) {
            DestroySurfaceDC(paint->hdc);
        }
        Window* window = Find(hwnd);
        if (window && window->pixels && !IsEmpty(paint->rcPaint)) {
            Present(*window, paint->rcPaint);
        }
        return TRUE;
    });
}

// A DC on the whole client area.
HDC GetDC(HWND hwnd) {
    return AtBoundary(HDC{}, [&]() -> HDC {
        Window* window = Checked(hwnd);
        if (!window) {
            return nullptr;
        }
        return CreateWindowDC(*window, ClientRect(*window));
    });
}

// Releases a DC from GetDC and shows the whole client area.
int ReleaseDC(HWND hwnd, HDC dc) {
    return AtBoundary(0, [&]() -> int {
        if (!dc) {
            return 0;
        }
        DestroySurfaceDC(dc);
        Window* window = Find(hwnd);
        if (window && window->pixels) {
            Present(*window, ClientRect(*window));
        }
        return 1;
    });
}

// Sends WM_PAINT at once if the window needs painting.
BOOL UpdateWindow(HWND hwnd) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        Window* window = Checked(hwnd);
        if (!window) {
            return FALSE;
        }
        if (window->visible && !IsEmpty(window->invalid)) {
            SendMessageA(hwnd, WM_PAINT, 0, 0);
        }
        return TRUE;
    });
}

// Adds `rect` (client coordinates; null: all) to the update area. A null
// window invalidates every window.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        if (!hwnd) {
            for (auto& entry : g_windows) {
                InvalidateAll(*entry.second, erase);
            }
            return TRUE;
        }
        Window* window = Checked(hwnd);
        if (!window) {
            return FALSE;
        }
        RECT client = ClientRect(*window);
        RECT area = rect ? Intersection(*rect, client) : client;
        window->invalid = Union(window->invalid, area);
        window->erasePending = window->erasePending || (erase && !IsEmpty(area));
        return TRUE;
    });
}

// ---------------------------------------------------------------------------
// The headless controls that concern windows and input.

namespace quorvel::headless {

std::vector<WindowInfo> Windows() {
    std::vector<WindowInfo> result;
    for (auto& entry : g_windows) {
        const Window& window = *entry.second;
        if (window.destroying) {
            continue;
        }
        result.push_back(WindowInfo{window.hwnd, window.rect, window.style, window.exStyle,
                                    window.visible, window.title, window.windowClass->name});
    }
    return result;
}

// Esc and other keys go to the window with the keyboard focus.
void PushKey(int virtualKey) {
    if (g_focus) {
        QueueInput(g_focus, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
        QueueInput(g_focus, WM_KEYUP, static_cast<WPARAM>(virtualKey), 0xC0000001);
    }
}

// A left click goes to the topmost visible window under the point.
void PushClick(int x, int y) {
    for (auto it = g_zOrder.rbegin(); it != g_zOrder.rend(); ++it) {
        Window* window = Find(*it);
        const RECT& r = window->rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            LPARAM at = MAKELPARAM(x - r.left, y - r.top);
            QueueInput(window->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
            QueueInput(window->hwnd, WM_LBUTTONUP, 0, at);
            return;
        }
    }
}

}  // namespace quorvel::headless
