#!/usr/bin/env bash
# The program on a private Xvfb survives the end of its display and of itself:
# - the X server dies under it: it exits within 2 s, by itself, not by a
#   signal (no hang, no crash, no core dump);
# - kill -9 of the program: it leaves no stale lock;
# - SIGTERM and SIGINT: it exits within 2 s with status 0, its windows gone.
# After each, a new copy with the same lock directory runs normally.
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
WaitForExit "$g_pid" 2000 || Fail "display loss: the program still runs 2 s after its X server died"
[ "$g_status" -lt 128 ] ||
    Fail "display loss: the program died of $(DescribeStatus "$g_status") ($(cat "$g_lastErr"))"
echo "   exited with $(DescribeStatus "$g_status"): $(head -c 200 "$g_lastErr")"
StartXvfb
ExpectNormalRun "new copy on a new server after display loss"

echo "-- kill -9 of the program"
StartAndShow "before kill -9"
kill -9 "$g_pid"
WaitForExit "$g_pid" 2000 || Fail "kill -9: the process did not go"
ExpectNormalRun "new copy after kill -9"

for signal in TERM INT; do
    echo "-- SIG$signal"
    StartAndShow "before SIG$signal"
    kill -s "$signal" "$g_pid"
    WaitForExit "$g_pid" 2000 || Fail "SIG$signal: the program still runs after 2 s"
    [ "$g_status" -eq 0 ] ||
        Fail "SIG$signal: ended with $(DescribeStatus "$g_status"), expected status 0 ($(cat "$g_lastErr"))"
    WaitForWindows 0 1000 || Fail "SIG$signal: a window is still shown after the program ended"
    ExpectNormalRun "new copy after SIG$signal"
done

echo "PASS"
