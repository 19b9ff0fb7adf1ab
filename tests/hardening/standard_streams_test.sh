#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program started with some of fds 0-2 closed, on a private Xvfb, with
# the Xlib and the SDL display: it opens /dev/null on each closed one before
# anything else, so that neither the instance lock file nor the X
# connection takes one of them (stderr diagnostics would land in the lock
# file or be written into the X socket); it shows its window and Esc ends it
# with status 0.
#   standard_streams_test.sh QUORVEL_BINARY
set -u
QUORVEL_LINUX=$1
source "$(dirname "$0")/../lib/rig.sh"

StartXvfb
NewRuntimeDir

# What fd $2 of process $1 is: a path, "socket:[...]" and the like.
FdTarget() {
    readlink "/proc/$1/fd/$2" 2>/dev/null || echo closed
}

# Starts the program on the display backend $1 with the fds listed in $2
# closed, and checks its descriptors while it shows its window.
CheckClosed() {
    local backend=$1 closed=$2 what="fds $2 closed, $1 display" fd closing="" target lockFd="" seen="" pid
    for fd in $closed; do
        closing+=" $fd<&-"
    done
    g_backend=$backend
    StartLinuxProgram "closed-$backend-${closed// /}" bash -c "exec \"\$@\"$closing" closing
    pid=$g_lastPid
    WaitForWindows "$g_title" 1 5 >/dev/null || Fail "$what: no window appeared within 5 s"
    for fd in $closed; do
        target=$(FdTarget "$pid" "$fd")
        [ "$target" = /dev/null ] || Check "$what: fd $fd is $target, expected /dev/null"
        seen+=" $fd=$target"
    done
    for fd in $(ls "/proc/$pid/fd"); do
        [[ $(FdTarget "$pid" "$fd") == "$g_runtimeDir"/*.lock ]] && lockFd=$fd
    done
    [ -n "$lockFd" ] && [ "$lockFd" -gt 2 ] ||
        Check "$what: the lock file is on fd '$lockFd', expected one above 2"
    DISPLAY=$g_display xdotool key Escape
    WaitForExit "$pid" 2 || Fail "$what: Esc did not end the program within 2 s"
    [ "$g_exitStatus" -eq 0 ] || Check "$what: Esc ended it with $(DescribeStatus "$g_exitStatus")"
    echo "   $what:$seen, lock on fd $lockFd, Esc: $(DescribeStatus "$g_exitStatus")"
}

for backend in x11 sdl; do
    for closed in "0 1 2" "2" "0" "1 2"; do
        CheckClosed "$backend" "$closed"
    done
done

Finish
