// SPDX-License-Identifier: MIT
// Start-up and shutdown: the functions WinMain calls and the program's globals.
#pragma once

#include <memory>
#include <vector>

#include "pattern_window.h"
#include "win_api.h"

// The module instance that WinMain received.
extern HINSTANCE g_instance;

// Every pattern window: the primary screen's first, then the further
// monitors' in the order they were made. WinMain makes the primary one
// before any other and, after the message loop, closes and deletes them in
// this order.
extern std::vector<std::unique_ptr<PatternWindow>> g_windows;

// A new pattern window at `rectangle`, shown and painted, showing the screen
// and help that the program's first window shows (test screen `screen`
// when there is none yet); null (and nothing left) if no window could be
// made.
std::unique_ptr<PatternWindow> OpenPatternWindow(const RECT& rectangle, int screen = 0);

bool CreatePrimaryWindow(HINSTANCE instance, int screen = 0);
bool SupportsMultipleMonitors();
BOOL CALLBACK MonitorEnumProc(HMONITOR monitor, HDC dc, RECT* monitorRect, LPARAM data);
int RunMessageLoop();

// Follows a change of the desktop's monitors (a new mode, orientation or
// depth, monitors added or removed, another primary): afterwards every
// monitor is covered by exactly one window at its rectangle, showing a
// pattern computed for its size and the display's `bitsPerPixel`.
void FollowDisplayChange(int bitsPerPixel);

// What the command line asks of a run: the screen to start on and the time
// between screens (0: no stepping by time).
struct StartOptions {
    int screen = 0;
    UINT cycleMilliseconds = 0;
};

// Reads the command line (app/command_line/: the Linux build's reads it, the
// Windows build's ignores it). False when the program ends here with
// `exitCode`: the screens were listed, or a value was refused with one line
// on stderr.
bool ReadCommandLine(const char* commandLine, StartOptions& options, int& exitCode);

// The keys and the timer that step the screens (app/screen_keys.cpp).
// The screen that `key` asks for while screen `current` is shown, or -1
// for a key that picks none.
int ScreenForKey(WPARAM key, int current);
// Every window shows screen `index`.
void ShowScreenOnEveryWindow(int index);
// Every window shows the help, or every window hides it.
void ToggleHelpOnEveryWindow();

// The timer of --cycle, on the primary window.
const UINT_PTR kCycleTimer = 1;
