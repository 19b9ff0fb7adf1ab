#!/usr/bin/env bash
# The program started with some of fds 0-2 closed, on a private Xvfb, with
# the Xlib and the SDL display: it opens /dev/null on each closed one before
# anything else, so that neither the instance lock file nor the X
# connection takes one of them (stderr diagnostics would land in the lock
# file or be written into the X socket); it shows its window and Esc ends it
# with status 0.
#   standard_streams_test.sh QUORVEL_BINARY
set -u
QUORVEL=$1
. "$(dirname "$0")/xserver.sh"

StartXvfb
NewRuntimeDir

# What fd $2 of process $1 is: a path, "socket:[...]" and the like.
FdTarget() {
    readlink "/proc/$1/fd/$2" 2>/dev/null || echo closed
}

# Starts the program on the display backend $1 with the fds listed in $2
# closed, and checks its descriptors while it shows its window.
CheckClosed() {
    local backend=$1 closed=$2 what="fds $2 closed, $1 display" fd closing="" target lockFd="" seen=""
    for fd in $closed; do
        closing+=" $fd<&-"
    done
    eval "env --default-signal=INT -u WAYLAND_DISPLAY QUORVEL_DISPLAY=$backend \
        XDG_RUNTIME_DIR=\"\$g_runtimeDir\" DISPLAY=\"\$g_display\" SDL_VIDEODRIVER=x11 \
        \"\$QUORVEL\" $closing &"
    g_pid=$!
    g_programPids+=("$g_pid")
    WaitForWindows 1 5000 || Fail "$what: no window appeared within 5 s"
    for fd in $closed; do
        target=$(FdTarget "$g_pid" "$fd")
        [ "$target" = /dev/null ] || Problem "$what: fd $fd is $target, expected /dev/null"
        seen+=" $fd=$target"
    done
    for fd in $(ls "/proc/$g_pid/fd"); do
        [[ $(FdTarget "$g_pid" "$fd") == "$g_runtimeDir"/*.lock ]] && lockFd=$fd
    done
    [ -n "$lockFd" ] && [ "$lockFd" -gt 2 ] ||
        Problem "$what: the lock file is on fd '$lockFd', expected one above 2"
    DISPLAY=$g_display xdotool key Escape
    WaitForExit "$g_pid" 2000 || Fail "$what: Esc did not end the program within 2 s"
    [ "$g_status" -eq 0 ] || Problem "$what: Esc ended it with $(DescribeStatus "$g_status")"
    echo "   $what:$seen, lock on fd $lockFd, Esc: $(DescribeStatus "$g_status")"
}

for backend in x11 sdl; do
    for closed in "0 1 2" "2" "0" "1 2"; do
        CheckClosed "$backend" "$closed"
    done
done

Finish
