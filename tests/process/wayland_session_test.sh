#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux program through our own Wayland display (native) or SDL2's
# Wayland driver (sdl) on private Weston compositors (lib/weston.sh):
# - the compositor dies (SIGKILL, SIGTERM): one line on stderr saying the
#   connection to the compositor was lost, and status 1, as for a lost X
#   server; SIGTERM and SIGHUP of the program itself end it with status 0
#   and no word;
# - Esc, Alt+F4 and a left click through Weston's seat end it with status 0
#   and no word;
# - started with fds 0-2 closed it gets /dev/null on them, runs, and SIGTERM
#   ends it with status 0;
# - one copy per Wayland display: a second copy on the same socket leaves
#   with status 0 and one line naming that display, while a copy on a
#   second compositor runs.
#
# usage: wayland_session_test.sh native|sdl
source "$(dirname "$0")/../lib/rig.sh"
RequireProgram quorvel "${QUORVEL_LINUX:-}"
RequireCommands xdotool
source "$(dirname "$0")/lib/weston.sh"
g_westonDisplay=${1:-native}

StartXvfb 1280x1024x24

# Waits a second for the program `pid` to show its window; records a
# failure and returns 1 if it ended instead.
StaysUp() {
    local what=$1 pid=$2 name=$3
    sleep 1
    if [ -e "$g_rigDir/status-$pid" ]; then
        Check "$what: the program ended by itself with status $(cat "$g_rigDir/status-$pid"): $(cat "$g_outputDir/$name.log")"
        return 1
    fi
}

lost="quorvel: lost the connection to the Wayland compositor"
# Who ends it | status | stderr
endings=(
    "compositor:KILL|1|$lost"
    "compositor:TERM|1|$lost"
    "program:TERM|0|"
    "program:HUP|0|"
)
for row in "${endings[@]}"; do
    IFS='|' read -r ending status line <<<"$row"
    who=${ending%%:*}
    signal=${ending#*:}
    what="SIG$signal to the $who"
    name=end-$who-$signal
    Log "$what"
    StartWeston 1
    StartOnWeston "$name"
    pid=$g_lastPid
    if StaysUp "$what" "$pid" "$name"; then
        if [ "$who" = compositor ]; then
            StopWeston "$signal"
        else
            kill -"$signal" "$pid"
        fi
        ExpectEnd "$what" "$pid" "$name" 5 "$status" "$line"
    fi
    StopWeston
done

# Input through Weston's seat: X input to the compositor's window, the
# pointer over it so that its keyboard has the focus.
# What | xdotool arguments
inputs=(
    "Esc|key Escape"
    "Alt+F4|key alt+F4"
    "a left click|click 1"
)
for row in "${inputs[@]}"; do
    IFS='|' read -r what action <<<"$row"
    name=input-${what//[^A-Za-z0-9]/_}
    Log "$what"
    StartWeston 1
    StartOnWeston "$name"
    pid=$g_lastPid
    if StaysUp "$what" "$pid" "$name"; then
        DISPLAY=$g_display xdotool mousemove 200 200 sleep 0.3 $action
        ExpectEnd "$what" "$pid" "$name" 5 0 ""
    fi
    StopWeston
done

Log "fds 0-2 closed"
StartWeston 1
g_closedStreams=1
StartOnWeston closed-streams
g_closedStreams=0
pid=$g_lastPid
if StaysUp "fds closed" "$pid" closed-streams; then
    for fd in 0 1 2; do
        target=$(readlink "/proc/$pid/fd/$fd" || echo closed)
        [ "$target" = /dev/null ] || Check "fds closed: fd $fd is $target, expected /dev/null"
    done
    kill -TERM "$pid"
    WaitForExit "$pid" 5
    [ "$g_exitStatus" = 0 ] || Check "fds closed: SIGTERM ended the program with status $g_exitStatus"
fi

Log "one copy per Wayland display"
firstSocket=$g_socket
StartOnWeston first
first=$g_lastPid
if StaysUp "first copy" "$first" first; then
    StartOnWeston second
    ExpectEnd "second copy" "$g_lastPid" second 5 0 \
        "quorvel: another copy is already showing the pattern on $firstSocket"
    firstWeston=$g_westonPid
    StartWeston 1
    StartOnWeston other-compositor
    other=$g_lastPid
    StaysUp "copy on a second compositor" "$other" other-compositor && kill -TERM "$other"
    kill -TERM "$first"
    for pid in "$first" "$other"; do
        WaitForExit "$pid" 5
        [ "$g_exitStatus" = 0 ] || Check "one copy per display: SIGTERM ended a copy with status $g_exitStatus"
    done
    StopWeston
    g_westonPid=$firstWeston
fi
StopWeston

Finish
