#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every way the display can fail to open gives exactly one line on stderr
# that names the display as the user set it and the real cause, and status
# 1, never a hang:
# - a table of X, Wayland and console cases with the exact line expected:
#   a malformed DISPLAY, no server, a socket nobody listens on, too many
#   open files, a server that refuses the client, QUORVEL_DISPLAY=x11
#   without DISPLAY, no display at all, the same through the SDL display;
# - a display that accepts the connection and never answers (X through Xlib
#   and SDL, Wayland): the program gives up within 5 s. Meanwhile it holds
#   the display's lock, so a second copy leaves at once; afterwards the lock
#   is free and a new copy tries the display again.
# Runs in a private mount and network namespace (abstract sockets are per
# network namespace) with a tmpfs over /tmp/.X11-unix, and over /dev/dri so
# that no case reaches a real graphics card: every X socket it names or
# makes is its own. Its X servers, started with -displayfd, write no lock
# files in /tmp.
#   open_failures_test.sh QUORVEL_BINARY SOCKET_STUB
set -u
if [ -z "${QUORVEL_PRIVATE_NAMESPACE:-}" ]; then
    unshare -m -n true 2>/dev/null || { echo "SKIP: needs a private mount and network namespace (root)"; exit 77; }
    exec unshare -m -n env QUORVEL_PRIVATE_NAMESPACE=1 bash "$0" "$@"
fi
mkdir -p /tmp/.X11-unix
mount -t tmpfs -o mode=1777 quorvel-test /tmp/.X11-unix || { echo "FAIL: no tmpfs over /tmp/.X11-unix"; exit 1; }
if [ -d /dev/dri ]; then
    mount -t tmpfs quorvel-test /dev/dri || { echo "FAIL: no tmpfs over /dev/dri"; exit 1; }
fi
QUORVEL_LINUX=$1
STUB=$2
source "$(dirname "$0")/../lib/rig.sh"

NewRuntimeDir

# Starts a socket stub ("silent" or "dead") at path $2; a silent one runs on
# as a helper of the rig.
Stub() {
    if [ "$1" = dead ]; then
        "$STUB" dead "$2" || Fail "socket-stub dead $2 failed"
        return
    fi
    local ready=$g_rigDir/stub-${#g_helperPids[@]}.ready deadline=$(($(NowMs) + 5000))
    "$STUB" silent "$2" >"$ready" &
    g_helperPids+=("$!")
    until [ "$(cat "$ready")" = ready ]; do
        [ "$(NowMs)" -lt "$deadline" ] || Fail "socket-stub silent $2 did not start"
        sleep 0.02
    done
}

# Starts the program with the environment assignments given (every display
# variable unset first) under the limit $1 ("true" for none, or "ulimit -n
# 4"), with no descriptor open but 0-2. Sets g_lastPid and g_lastLog (see
# StartProgram). Under a limit, LeakSanitizer (sanitizer build) is off: at
# exit it needs descriptors of its own.
g_runs=0
StartInEnvironment() {
    local limit=$1
    shift
    g_runs=$((g_runs + 1))
    [ "$limit" = true ] || set -- ASAN_OPTIONS=detect_leaks=0 "$@"
    StartProgram "run-$g_runs" bash -c 'for fd in $(ls /proc/$$/fd); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done
        '"$limit"' && exec "$@"' limit env -u DISPLAY -u WAYLAND_DISPLAY -u QUORVEL_DISPLAY \
        -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$g_runtimeDir" "$@" "$QUORVEL_LINUX"
}

# The case $1 must end with status $2 and exactly the line $3 on stderr.
ExpectEnd() {
    local what=$1 status=$2 line=$3
    if ! WaitForExit "$g_lastPid" 8; then
        Check "$what: still ran after 8 s: $(cat "$g_lastLog")"
        return
    fi
    [ "$g_exitStatus" -eq "$status" ] ||
        Check "$what: ended with $(DescribeStatus "$g_exitStatus"), expected status $status"
    [ "$(cat "$g_lastLog")" = "$line" ] && [ "$(wc -l <"$g_lastLog")" -eq 1 ] ||
        Check "$what: stderr is '$(cat "$g_lastLog")', expected exactly '$line'"
}

echo "-- servers and sockets of this namespace"
StartXvfb 320x240x24
open=${g_display#:}
cookie=$g_rigDir/cookie
# An Xauthority file with one cookie for every display (family "wild").
{
    printf '\xff\xff\x00\x00\x00\x00\x00\x12MIT-MAGIC-COOKIE-1\x00\x10'
    head -c 16 /dev/urandom
} >"$cookie"
XAUTHORITY=$cookie XServerLaunch xvfb "" Xvfb -screen 0 320x240x24 -auth "$cookie" -nolisten tcp -noreset ||
    Fail "could not start Xvfb with access control: $g_xError"
guarded=${g_display#:}
echo "   $open open to all, $guarded only with its cookie"
Stub dead /tmp/.X11-unix/X398
Stub silent /tmp/.X11-unix/X397
Stub dead "$g_rigDir/wayland-dead"
Stub silent "$g_runtimeDir/wayland-silent"
touch "$g_rigDir/empty-xauthority"
# A socket path whose encoding in the lock file's name is longer than a
# file name may be: the lock must still be taken, without a word.
long=$g_rigDir/$(printf '.%.0s' $(seq 1 70))

echo "-- one line naming the display and the cause"
x=/tmp/.X11-unix
cases=(
    "DISPLAY=garbage||quorvel: cannot open the X display garbage: not an X display name (DISPLAY should look like :0 or host:0)"
    "DISPLAY=:399||quorvel: cannot open the X display :399: no X server is running on it (nothing at $x/X399)"
    "DISPLAY=:398||quorvel: cannot open the X display :398: the connection was refused (no X server listens at $x/X398)"
    "DISPLAY=unix:398.0||quorvel: cannot open the X display unix:398.0: the connection was refused (no X server listens at $x/X398)"
    "DISPLAY=:$open|ulimit -n 4|quorvel: cannot open the X display :$open: too many open files"
    "DISPLAY=:$guarded XAUTHORITY=$g_rigDir/empty-xauthority||quorvel: cannot open the X display :$guarded: the X server refused the connection: Authorization required, but no authorization protocol specified"
    "QUORVEL_DISPLAY=x11||quorvel: cannot open an X display: QUORVEL_DISPLAY=x11 asks for one, but DISPLAY is not set"
    "QUORVEL_DISPLAY=vnc DISPLAY=:$open||quorvel: QUORVEL_DISPLAY=vnc is not a display of this program (wayland, x11 or sdl)"
    "QUORVEL_DISPLAY=sdl DISPLAY=:399||quorvel: cannot open the X display :399: no X server is running on it (nothing at $x/X399)"
    "QUORVEL_DISPLAY=sdl DISPLAY=:$guarded XAUTHORITY=$g_rigDir/empty-xauthority||quorvel: cannot open the X display :$guarded: the X server refused the connection: Authorization required, but no authorization protocol specified"
    "SDL_VIDEODRIVER=x11||quorvel: cannot open an X display: SDL_VIDEODRIVER=x11 asks for one, but DISPLAY is not set"
    "WAYLAND_DISPLAY=$g_rigDir/wayland-none||quorvel: cannot open the Wayland display $g_rigDir/wayland-none: no Wayland compositor is running on it (nothing at $g_rigDir/wayland-none)"
    "WAYLAND_DISPLAY=$g_rigDir/wayland-dead||quorvel: cannot open the Wayland display $g_rigDir/wayland-dead: the connection was refused (no Wayland compositor listens at $g_rigDir/wayland-dead)"
    "WAYLAND_DISPLAY=$long||quorvel: cannot open the Wayland display $long: no Wayland compositor is running on it (nothing at $long)"
    "||quorvel: cannot open the console (neither DISPLAY nor WAYLAND_DISPLAY is set): there is no graphics card to draw on (nothing in /dev/dri)"
)
for row in "${cases[@]}"; do
    IFS='|' read -r assignments limit line <<<"$row"
    read -r -a variables <<<"$assignments"
    StartInEnvironment "${limit:-true}" "${variables[@]}"
    ExpectEnd "${assignments:-no display variable}${limit:+, $limit}" 1 "$line"
    echo "   ${assignments:-(nothing set)}${limit:+ ($limit)}: $(cat "$g_lastLog")"
done
[ -n "$(find "$g_runtimeDir" -name 'Quorvel_Utils@wayland-*~*.lock')" ] ||
    Check "no shortened lock file for the long Wayland socket path: $(ls "$g_runtimeDir")"

echo "-- displays that accept the connection and never answer"
silent=(
    "DISPLAY=:397|x11-%3A397|quorvel: the X display :397 did not answer within 5 s"
    "QUORVEL_DISPLAY=sdl DISPLAY=:397|x11-%3A397|quorvel: the X display :397 did not answer within 5 s"
    "WAYLAND_DISPLAY=wayland-silent|wayland-wayland-silent|quorvel: the Wayland display wayland-silent did not answer within 5 s"
)
for row in "${silent[@]}"; do
    IFS='|' read -r assignments session line <<<"$row"
    read -r -a variables <<<"$assignments"
    # The session's lock file: the mutex name and the session, encoded.
    lock=$g_runtimeDir/Quorvel_Utils@$session.lock
    StartInEnvironment true "${variables[@]}"
    waiting=$g_lastPid
    waitingLog=$g_lastLog
    sleep 1
    IsRunning "$waiting" || Check "$assignments: ended before the deadline: $(cat "$waitingLog")"
    [ -e "$lock" ] || Check "$assignments: no lock file $lock while it waits ($(ls "$g_runtimeDir"))"
    StartInEnvironment true "${variables[@]}"
    shown=${variables[-1]#*=}
    ExpectEnd "$assignments, a second copy meanwhile" 0 \
        "quorvel: another copy is already showing the pattern on $shown"
    g_lastPid=$waiting
    g_lastLog=$waitingLog
    ExpectEnd "$assignments" 1 "$line"
    grep -q ":$(stat -c %i "$lock") " /proc/locks &&
        Check "$assignments: the lock is still held after the program gave up"
    StartInEnvironment true "${variables[@]}"
    ExpectEnd "$assignments, a new copy afterwards" 1 "$line"
    echo "   $assignments: $line; a second copy meanwhile left, a new one afterwards tried again"
done

Finish
