// SPDX-License-Identifier: MIT
// PatternWindow's window side: creating and placing the window, its class,
// its procedure and closing it.
#include "pattern_window.h"

#include "resource.h"
#include "startup.h"

// Clears the handles; everything else is written before it is read.
PatternWindow::PatternWindow()
    : hwnd(nullptr),
      memDC(nullptr),
      instance(nullptr),
      palette(nullptr),
      screen(0),
      helpShown(false),
      retiring(false) {}

// Releases nothing: Close and WM_DESTROY free the canvas.
PatternWindow::~PatternWindow() {}

// Loads the strings, registers the class, and creates a hidden topmost
// pop-up placed exactly at `rectangle`. Null if no window was made.
HWND PatternWindow::Create(HINSTANCE instance, const RECT& rectangle) {
    LoadStringA(instance, IDS_WINDOW_TITLE, title, sizeof(title));
    LoadStringA(instance, IDS_WINDOW_CLASS, className, sizeof(className));
    RegisterWindowClass(instance);

    hwnd = CreateWindowExA(WS_EX_TOPMOST,  // above every normal window
                           className,      // "QUORVEL"
                           title,          // "Quorvel"
                           WS_POPUP,       // no caption, border or menu; hidden
                           CW_USEDEFAULT,  // x
                           CW_USEDEFAULT,  // y
                           CW_USEDEFAULT,  // width
                           CW_USEDEFAULT,  // height
                           nullptr,        // no parent
                           nullptr,        // no menu
                           instance,       // module
                           nullptr);       // no creation data
    if (!hwnd) {
        return nullptr;
    }
    width = rectangle.right - rectangle.left;
    height = rectangle.bottom - rectangle.top;
    SetWindowPos(hwnd, nullptr, rectangle.left, rectangle.top, width, height, SWP_NOZORDER);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    this->instance = instance;
    return hwnd;
}

// Registers the "QUORVEL" class: PatternWndProc, the icon, the arrow cursor
// and a black background. Only the first registration succeeds; a failed
// one deletes the brush made for it.
void PatternWindow::RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass;
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = 0;
    windowClass.lpfnWndProc = PatternWndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_PATTERN));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = CreateSolidBrush(RGB(0, 0, 0));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = className;
    windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_PATTERN));
    if (!RegisterClassExA(&windowClass)) {
        DeleteObject(windowClass.hbrBackground);
    }
}

// Releases the canvas and destroys the window, if it still exists.
void PatternWindow::Close() {
    if (IsWindow(hwnd)) {
        ReleaseCanvas();
        DestroyWindow(hwnd);
    }
}

// The procedure of every pattern window. The object comes from the user
// data, null until Create has stored it.
LRESULT CALLBACK PatternWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PatternWindow* patternWindow =
        reinterpret_cast<PatternWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_DESTROY:
        if (patternWindow) {
            patternWindow->ReleaseCanvas();
        }
        if (!patternWindow || !patternWindow->retiring) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_LBUTTONDOWN: PostQuitMessage(0); return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        if (patternWindow) {
            patternWindow->Paint(paint.hdc);
        }
        EndPaint(window, &paint);
        return 0;
    }
    case WM_KEYDOWN: {
        if (wParam == VK_ESCAPE) {
            PostMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        if (wParam == VK_F1 || wParam == 'H') {
            ToggleHelpOnEveryWindow();
            return 0;
        }
        const int next = ScreenForKey(wParam, patternWindow ? patternWindow->screen : 0);
        if (next >= 0) {
            ShowScreenOnEveryWindow(next);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_TIMER:
        if (wParam == kCycleTimer && patternWindow) {
            ShowScreenOnEveryWindow(ScreenForKey(VK_NEXT, patternWindow->screen));
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_DISPLAYCHANGE:
        // Every window hears of the change; the first one rearranges them
        // all, and the rest find nothing left to do.
        FollowDisplayChange(static_cast<int>(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // Someone adjusting a monitor by its own buttons sends no input: the
        // screen saver and display power-off must not start over the pattern.
        // (SC_MONITORPOWER with -1 turns the display on: that may go ahead.)
        if ((wParam & 0xFFF0) == SC_SCREENSAVE ||
            ((wParam & 0xFFF0) == SC_MONITORPOWER && lParam != -1)) {
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}
