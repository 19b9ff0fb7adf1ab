// SPDX-License-Identifier: MIT
// The keys and the timer that step the test screens, on every window at once.
#include "screens.h"
#include "startup.h"

// The list of windows lives beside the code that steps them all, so that a
// program showing pattern windows with a start-up of its own (a test probe)
// links the window side without WinMain.
std::vector<std::unique_ptr<PatternWindow>> g_windows;

int ScreenForKey(WPARAM key, int current) {
    const int last = kTestScreenCount - 1;
    switch (key) {
    case VK_SPACE:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_NEXT: return current >= last ? 0 : current + 1;
    case VK_LEFT:
    case VK_UP:
    case VK_PRIOR:
    case VK_BACK: return current <= 0 ? last : current - 1;
    case VK_HOME: return 0;
    case VK_END: return last;
    default: break;
    }
    if (key >= '1' && key <= '9' && static_cast<int>(key - '1') <= last) {
        return static_cast<int>(key - '1');
    }
    return -1;
}

void ShowScreenOnEveryWindow(int index) {
    for (const std::unique_ptr<PatternWindow>& window : g_windows) {
        if (window) {
            window->ShowScreen(index);
        }
    }
}

// Every window takes the state of the first, so they never disagree.
void ToggleHelpOnEveryWindow() {
    if (g_windows.empty()) {
        return;
    }
    const bool shown = !g_windows.front()->helpShown;
    for (const std::unique_ptr<PatternWindow>& window : g_windows) {
        if (window && window->helpShown != shown) {
            window->ToggleHelp();
        }
    }
}
