// SPDX-License-Identifier: MIT
// Start-up and shutdown: the functions WinMain calls and the program's globals.
#pragma once

#include <vector>

#include "pattern_window.h"
#include "win_api.h"

// The module instance that WinMain received.
extern HINSTANCE g_instance;

// The primary screen's window; WinMain owns it.
extern PatternWindow* g_primaryWindow;

// The windows of the further monitors, in the order they were made; WinMain
// closes and deletes them after the message loop.
extern std::vector<PatternWindow*> g_monitorWindows;

bool CreatePrimaryWindow(HINSTANCE instance);
bool SupportsMultipleMonitors();
BOOL CALLBACK MonitorEnumProc(HMONITOR monitor, HDC dc, RECT* monitorRect, LPARAM data);
int RunMessageLoop();

// Follows a change of the desktop's monitors (a new mode, orientation or
// depth, monitors added or removed, another primary): afterwards every
// monitor is covered by exactly one window at its rectangle, showing a
// pattern computed for its size and the display's `bitsPerPixel`.
void FollowDisplayChange(int bitsPerPixel);
