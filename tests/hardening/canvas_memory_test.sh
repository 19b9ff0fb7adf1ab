#!/usr/bin/env bash
# Not enough memory for a monitor's pattern, on a private 3840x2160 Xvfb
# with a white root window, under an address-space limit (ulimit -v) chosen
# from the program's own peak on a small screen:
# - room for the window's pixels but not for the pattern's canvas;
# - room for neither.
# Either way the window shows, all black (as on Windows, where the window
# keeps its black class background), one line on stderr says so, and Esc
# ends the program with status 0.
#   canvas_memory_test.sh QUORVEL_BINARY SCREEN_COMPARE SANITIZED
set -u
QUORVEL=$1
SCREEN_COMPARE=$2
if [ "$3" = 1 ]; then
    # AddressSanitizer reserves terabytes of address space for its shadow.
    echo "SKIP: an address-space limit and AddressSanitizer do not mix"
    exit 77
fi
. "$(dirname "$0")/xserver.sh"

NewRuntimeDir

echo "-- the program's peak on a small screen"
StartXvfb 640x480x24
StartProgram "$g_tempDir/small.err"
WaitForWindows 1 5000 || Fail "640x480: no window ($(cat "$g_tempDir/small.err"))"
peak=$(awk '/^VmPeak:/ {print $2}' "/proc/$g_pid/status")
DISPLAY=$g_display xdotool key Escape
WaitForExit "$g_pid" 2000 || Fail "640x480: Esc did not end the program"
StopXvfb
[ -n "$peak" ] && [ "$peak" -gt 0 ] || Fail "could not read the program's VmPeak"
echo "   VmPeak $peak kB"

StartXvfb 3840x2160x24
DISPLAY=$g_display xsetroot -solid white || Fail "xsetroot could not paint the root window white"
# One 3840x2160 buffer of 32-bit pixels, in kB.
buffer=$((3840 * 2160 * 4 / 1024))
expected="quorvel: not enough memory for the 3840x2160 pattern; that monitor stays black"
for room in "window pixels:$((peak + buffer + buffer / 2))" "nothing:$((peak + buffer / 2))"; do
    what="room for ${room%%:*}"
    limit=${room#*:}
    echo "-- $what (ulimit -v $limit)"
    err=$g_tempDir/limit-$limit.err
    (
        ulimit -v "$limit"
        exec env --default-signal=INT -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$g_runtimeDir" \
            DISPLAY="$g_display" "$QUORVEL" </dev/null >/dev/null 2>"$err"
    ) &
    g_pid=$!
    g_programPids+=("$g_pid")
    WaitForWindows 1 5000 || Fail "$what: no window appeared within 5 s ($(cat "$err"))"
    # Screenshots again for a few seconds while it differs: the window may
    # still be getting its first paint.
    shot=$g_tempDir/limit-$limit.xwd
    black=0
    for attempt in $(seq 1 10); do
        xwd -root -silent -display "$g_display" >"$shot" || Fail "xwd could not read the screen"
        "$SCREEN_COMPARE" "$shot" solid:000000:3840x2160 --name "$what" >/dev/null && black=1 && break
        sleep 0.3
    done
    [ "$black" -eq 1 ] || Problem "$what: the screen is not all black where the window is"
    DISPLAY=$g_display xdotool key Escape
    WaitForExit "$g_pid" 2000 || Fail "$what: Esc did not end the program within 2 s"
    [ "$g_status" -eq 0 ] || Problem "$what: Esc ended it with $(DescribeStatus "$g_status")"
    [ "$(cat "$err")" = "$expected" ] && [ "$(wc -l <"$err")" -eq 1 ] ||
        Problem "$what: stderr is '$(cat "$err")', expected exactly '$expected'"
    echo "   black window, Esc: $(DescribeStatus "$g_status"), stderr: $(cat "$err")"
done

Finish
