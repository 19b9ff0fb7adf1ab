#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program on a private Xvfb survives the end of its display and of itself:
# - the X server dies under it: it exits within 2 s, by itself, not by a
#   signal (no hang, no crash, no core dump);
# - kill -9 of the program: it leaves no stale lock;
# - SIGTERM, SIGINT and SIGHUP, on the Xlib and the SDL display: it exits
#   within 2 s with status 0, its windows gone.
# After each, a new copy with the same lock directory runs normally.
# - no display at all (DISPLAY unset, or naming a server that is gone): one
#   line on stderr within 2 s and a failure status, since nothing could be
#   shown; the lock is not left behind.
#   display_loss_test.sh QUORVEL_BINARY
set -u
QUORVEL_LINUX=$1
source "$(dirname "$0")/../lib/rig.sh"

# Starts a copy and waits for its window; $1 names the situation.
g_shown=0
StartAndShow() {
    g_shown=$((g_shown + 1))
    StartLinuxProgram "shown-$g_shown"
    WaitForWindows "$g_title" 1 5 >/dev/null || Fail "$1: no window appeared within 5 s ($(cat "$g_lastLog"))"
}

NewRuntimeDir

echo "-- the X server is killed while the program runs"
StartXvfb
StartAndShow "before display loss"
StopServer
if ! WaitForExit "$g_lastPid" 2; then
    Check "display loss: the program still ran 2 s after its X server died"
elif [ "$g_exitStatus" -ge 128 ]; then
    Check "display loss: the program died of $(DescribeStatus "$g_exitStatus"): $(tr '\n' ' ' <"$g_lastLog")"
else
    echo "   exited with $(DescribeStatus "$g_exitStatus"): $(tr '\n' ' ' <"$g_lastLog")"
fi
StartXvfb
ExpectNormalRun "new copy on a new server after display loss"

echo "-- kill -9 of the program"
StartAndShow "before kill -9"
kill -9 "$g_lastPid"
WaitForExit "$g_lastPid" 2 || Fail "kill -9: the process did not go"
ExpectNormalRun "new copy after kill -9"

for g_backend in x11 sdl; do
    for signal in TERM INT HUP; do
        what="SIG$signal, $g_backend display"
        echo "-- $what"
        StartAndShow "before $what"
        kill -s "$signal" "$g_lastPid"
        WaitForExit "$g_lastPid" 2 || Fail "$what: the program still ran after 2 s"
        [ "$g_exitStatus" -eq 0 ] ||
            Fail "$what: ended with $(DescribeStatus "$g_exitStatus"), expected status 0 ($(cat "$g_lastLog"))"
        WaitForNoWindows "$g_title" 1 || Fail "$what: a window is still shown after the program ended"
        ExpectNormalRun "new copy after $what"
    done
done
g_backend=""

for display in "" "$g_display"; do
    if [ -z "$display" ]; then
        what="DISPLAY unset"
        name=no-display
    else
        StopServer
        # The stopped server's number is the lowest free one again, which the
        # next server started on this machine takes: name one no server gets.
        display=$(UnusedDisplay)
        what="DISPLAY naming a dead server"
        name=dead-display
    fi
    echo "-- $what"
    g_display=$display
    StartLinuxProgram "$name"
    WaitForExit "$g_lastPid" 2 || Fail "$what: the program still ran after 2 s"
    [ "$g_exitStatus" -gt 0 ] && [ "$g_exitStatus" -lt 128 ] ||
        Check "$what: ended with $(DescribeStatus "$g_exitStatus"), expected a failure status"
    [ "$(wc -l <"$g_lastLog")" -eq 1 ] || Check "$what: expected one line on stderr, got: $(cat "$g_lastLog")"
    echo "   $(tr '\n' ' ' <"$g_lastLog")"
done
StartXvfb
ExpectNormalRun "new copy after runs without a display"

Finish
