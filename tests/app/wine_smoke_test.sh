#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows executable under Wine on a private Xvfb (1024x768, no window
# manager): one window exactly covering the screen with the pattern of its
# size, a second copy that exits at once with status 0 leaving the window
# alone, and status 0 with every window gone after Esc and after a click.
#   wine_smoke_test.sh MINGW_BUILD_DIR     (empty: skipped)
source "$(dirname "$0")/../lib/rig.sh"

[ -n "${1:-}" ] || Skip "QUORVEL_MINGW_BUILD_DIR is not set: no Windows build to run under Wine"
exe=$1/app/quorvel.exe
RequireCommands Xvfb xwd xwininfo xdotool xdpyinfo wine wineboot wineserver
RequireProgram quorvel.exe "$exe"
RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"

screen="1024x768+0+0"
StartXvfb 1024x768x24
NewWinePrefix

# Starts a copy and checks that its one window covers the screen exactly.
# Sets g_pid; false when it did not come up.
StartCovering() {
    local name=$1 windows
    StartProgram "$name" wine "$exe"
    g_pid=$g_lastPid
    windows=$(WaitForWindows Quorvel 1 30)
    if [ "$(echo "$windows" | awk '{print $2}')" != "$screen" ]; then
        Check "$name: expected one window at $screen, got: ${windows:-none} ($(tail -2 "$g_outputDir/$name.log"))"
        return 1
    fi
    Log "$name: one window at $screen"
}

# Ends the running copy with `how` (escape or click) and checks its exit.
EndWith() {
    local name=$1 how=$2
    if [ "$how" = escape ]; then
        xdotool key Escape
    else
        xdotool mousemove 700 500 click 1
    fi
    WaitForExit "$g_pid" 15
    [ "$g_exitStatus" = 0 ] || Check "$name: $how ended the program with status $g_exitStatus"
    WaitForNoWindows Quorvel 5 || Check "$name: a window stayed after $how"
    Log "$name: $how ended it with status $g_exitStatus"
}

if StartCovering escape; then
    ComparePattern escape "$screen" 32
    StartProgram second wine "$exe"
    second=$g_lastPid
    WaitForExit "$second" 15
    [ "$g_exitStatus" = 0 ] || Check "second copy: ended with status $g_exitStatus"
    [ "$(ListWindows Quorvel | wc -l)" -eq 1 ] || Check "second copy: the window count changed"
    Log "second copy: exited with status $g_exitStatus"
    EndWith escape escape
fi
if StartCovering click; then
    EndWith click click
fi
Finish
