#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Not enough memory for a monitor's pattern, on a private 3840x2160 Xvfb
# with a white root window, under an address-space limit (ulimit -v) chosen
# from the program's own peak on a small screen:
# - room for one 3840x2160 buffer and a half: the pattern shows exactly as
#   quorvel-render draws it, with nothing on stderr (the window's pixels
#   live in the server, so the canvas is the one full-size buffer);
# - room for half a buffer: the window shows all black (as on Windows,
#   where the window keeps its black class background) and one line on
#   stderr says so.
# Esc ends the program with status 0 either way.
#   canvas_memory_test.sh QUORVEL_BINARY SCREEN_COMPARE SANITIZED QUORVEL_RENDER
set -u
QUORVEL_LINUX=$1
SCREEN_COMPARE=$2
QUORVEL_RENDER=$4
source "$(dirname "$0")/../lib/rig.sh"
# AddressSanitizer reserves terabytes of address space for its shadow.
[ "$3" != 1 ] || Skip "an address-space limit and AddressSanitizer do not mix"

NewRuntimeDir

ProgramPeakOnSmallScreen
peak=$g_peak

StartXvfb 3840x2160x24
DISPLAY=$g_display xsetroot -solid white || Fail "xsetroot could not paint the root window white"
# One 3840x2160 buffer of 32-bit pixels, in kB.
buffer=$((3840 * 2160 * 4 / 1024))
noMemory="quorvel: not enough memory for the 3840x2160 pattern of the monitor at (0, 0)-(3840, 2160); that monitor stays black"
for room in "one canvas:$((peak + buffer + buffer / 2))" "half a canvas:$((peak + buffer / 2))"; do
    what="room for ${room%%:*}"
    limit=${room#*:}
    echo "-- $what (ulimit -v $limit)"
    StartLinuxProgram "limit-$limit" bash -c 'ulimit -v "$0" && exec "$@"' "$limit"
    WaitForWindows "$g_title" 1 5 >/dev/null || Fail "$what: no window appeared within 5 s ($(cat "$g_lastLog"))"
    if [ "${room%%:*}" = "one canvas" ]; then
        ComparePattern "room-for-one-canvas" 3840x2160+0+0 32
        expected=""
    else
        # Screenshots again for a few seconds while it differs: the window
        # may still be getting its first paint.
        shot=$g_rigDir/limit-$limit.xwd
        black=0
        for attempt in $(seq 1 10); do
            xwd -root -silent -display "$g_display" >"$shot" || Fail "xwd could not read the screen"
            "$SCREEN_COMPARE" "$shot" solid:000000:3840x2160 --name "$what" >/dev/null && black=1 && break
            sleep 0.3
        done
        [ "$black" -eq 1 ] || Check "$what: the screen is not all black where the window is"
        expected=$noMemory
    fi
    DISPLAY=$g_display xdotool key Escape
    WaitForExit "$g_lastPid" 2 || Fail "$what: Esc did not end the program within 2 s"
    [ "$g_exitStatus" -eq 0 ] || Check "$what: Esc ended it with $(DescribeStatus "$g_exitStatus")"
    [ "$(cat "$g_lastLog")" = "$expected" ] && [ "$(wc -l <"$g_lastLog")" -eq "$([ -n "$expected" ] && echo 1 || echo 0)" ] ||
        Check "$what: stderr is '$(cat "$g_lastLog")', expected '$expected'"
    echo "   Esc: $(DescribeStatus "$g_exitStatus"), stderr: $(cat "$g_lastLog")"
done

Finish
