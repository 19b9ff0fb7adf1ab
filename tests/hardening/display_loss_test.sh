#!/usr/bin/env bash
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
QUORVEL=$1
. "$(dirname "$0")/xserver.sh"

# Starts a copy and waits for its window; $1 names the situation.
StartAndShow() {
    g_lastErr=$g_tempDir/$RANDOM.err
    StartProgram "$g_lastErr"
    WaitForWindows 1 5000 || Fail "$1: no window appeared within 5 s ($(cat "$g_lastErr"))"
}

NewRuntimeDir

echo "-- the X server is killed while the program runs"
StartXvfb
StartAndShow "before display loss"
StopXvfb
if ! WaitForExit "$g_pid" 2000; then
    Problem "display loss: the program still runs 2 s after its X server died"
    kill -9 "$g_pid"
    WaitForExit "$g_pid" 2000
elif [ "$g_status" -ge 128 ]; then
    Problem "display loss: the program died of $(DescribeStatus "$g_status"): $(tr '\n' ' ' <"$g_lastErr")"
else
    echo "   exited with $(DescribeStatus "$g_status"): $(tr '\n' ' ' <"$g_lastErr")"
fi
StartXvfb
ExpectNormalRun "new copy on a new server after display loss"

echo "-- kill -9 of the program"
StartAndShow "before kill -9"
kill -9 "$g_pid"
WaitForExit "$g_pid" 2000 || Fail "kill -9: the process did not go"
ExpectNormalRun "new copy after kill -9"

for g_backend in x11 sdl; do
    for signal in TERM INT HUP; do
        what="SIG$signal, $g_backend display"
        echo "-- $what"
        StartAndShow "before $what"
        kill -s "$signal" "$g_pid"
        WaitForExit "$g_pid" 2000 || Fail "$what: the program still runs after 2 s"
        [ "$g_status" -eq 0 ] ||
            Fail "$what: ended with $(DescribeStatus "$g_status"), expected status 0 ($(cat "$g_lastErr"))"
        WaitForWindows 0 1000 || Fail "$what: a window is still shown after the program ended"
        ExpectNormalRun "new copy after $what"
    done
done
g_backend=""

for display in "" "$g_display"; do
    if [ -z "$display" ]; then
        what="DISPLAY unset"
    else
        StopXvfb
        # The stopped server's number is the lowest free one again, which the
        # next server started on this machine takes: name one no server gets.
        display=$(UnusedDisplay)
        what="DISPLAY naming a dead server"
    fi
    echo "-- $what"
    err=$g_tempDir/nodisplay-$RANDOM.err
    g_display=$display
    if [ -z "$display" ]; then
        env --default-signal=INT -u WAYLAND_DISPLAY -u DISPLAY XDG_RUNTIME_DIR="$g_runtimeDir" \
            SDL_VIDEODRIVER=x11 "$QUORVEL" </dev/null >/dev/null 2>"$err" &
        g_pid=$!
        g_programPids+=("$g_pid")
    else
        StartProgram "$err"
    fi
    WaitForExit "$g_pid" 2000 || Fail "$what: the program still runs after 2 s"
    [ "$g_status" -gt 0 ] && [ "$g_status" -lt 128 ] ||
        Problem "$what: ended with $(DescribeStatus "$g_status"), expected a failure status"
    [ "$(wc -l <"$err")" -eq 1 ] || Problem "$what: expected one line on stderr, got: $(cat "$err")"
    echo "   $(tr '\n' ' ' <"$err")"
done
StartXvfb
ExpectNormalRun "new copy after runs without a display"

Finish
