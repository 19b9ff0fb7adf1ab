// SPDX-License-Identifier: MIT
// SIGTERM, SIGINT and SIGHUP as input: a self-pipe that a display's wait in
// poll() watches beside its connection, so that a signal ends the program in
// order (WM_QUIT, status 0) without timers or wake-ups while idle.
#pragma once

namespace quorvel::platform {

// Opens the pipe and routes the three signals to it. Returns its read end,
// or -1 with errno set.
int CatchQuitSignals();

// True when a quit signal came since the last call; reads the pipe empty.
bool QuitSignalled(int readEnd);

// Gives the signals their default actions back and closes the pipe.
void ReleaseQuitSignals(int readEnd);

}  // namespace quorvel::platform
