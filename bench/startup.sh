#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up benchmark: on a private Xorg dummy-driver server with three
# monitors (1920x1080, 1080x1920 and 3840x2160 side by side), times the Linux
# program from exec until every monitor shows its finished pattern, beside
# the floor (x-fill: one override-redirect window filled with one
# XFillRectangle) measured in the same interleaved rounds, without and with
# a window manager (openbox). Also reports peak RSS, idle CPU and wake-ups
# after painting, and the time from Esc to exit. With -c, another build of
# the program (say, before a change) runs in the same rounds, so that both
# meet the same load.
#
# The clock is x-startup-watch (bench/): DAMAGE on the root wakes it on
# every drawing, and each monitor's area counts as finished at the first
# state that equals quorvel-render of its size pixel for pixel (the fill
# colour for the floor). The other build's picture may differ: its
# monitors count as finished at their last change before the screen stayed
# still for a second. The rounds and the summary are bench/startup_rounds.py.
#
# usage: bench/startup.sh [-r ROUNDS] [-w WARMUP] [-i IDLE_MS] [-b PROGRAM] [-c OTHER]
#                         [-B BUILD_DIR] [-m "WxH+X+Y ..."]
#   ROUNDS     measured rounds per window-manager setting (default 7)
#   WARMUP     discarded rounds before them (default 1)
#   IDLE_MS    idle window after painting for CPU and wake-ups (default 5000)
#   PROGRAM    the Linux program (default BUILD_DIR/app/quorvel)
#   OTHER      another build of it, timed in the same rounds as "other"
#   BUILD_DIR  the Linux build tree with x-startup-watch, x-fill and
#              quorvel-render (default build/linux); they are built there
#              when missing
#   -m         other monitors, primary first, e.g. -m 1024x768+0+0 for the
#              one-monitor case that other tools are often measured on
# Needs: xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-utils
# openbox python3, and for the build libx11-dev libxext-dev libxdamage-dev
# libxfixes-dev libxrandr-dev libxtst-dev libx11-xcb-dev libxcb-randr0-dev.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=7
warmup=1
idleMs=5000
build=$root/build/linux
program=
other=
# Monitors as width x height + x + y, primary first.
monitors=(1920x1080+0+0 1080x1920+1920+0 3840x2160+3000+0)

while getopts "r:w:i:b:c:B:m:h" option; do
    case $option in
    r) rounds=$OPTARG ;;
    w) warmup=$OPTARG ;;
    i) idleMs=$OPTARG ;;
    b) program=$OPTARG ;;
    c) other=$OPTARG ;;
    B) build=$OPTARG ;;
    m) read -r -a monitors <<<"$OPTARG" ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
    esac
done

# Prints a one-line error and ends the run (the exit trap cleans up).
Fail() {
    echo "startup.sh: $*" >&2
    exit 1
}

[ -d "$build" ] || Fail "no build tree at $build (pass -B DIR)"
build=$(cd "$build" && pwd)
program=${program:-$build/app/quorvel}
[ -x "$program" ] || Fail "no program at $program (build it, or pass -b PATH)"
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
if [ -n "$other" ]; then
    [ -x "$other" ] || Fail "no program at $other"
    other=$(cd "$(dirname "$other")" && pwd)/$(basename "$other")
fi
watch=$build/bench/x-startup-watch
fill=$build/bench/x-fill
render=$build/tools/quorvel-render
if [ ! -x "$watch" ] || [ ! -x "$fill" ] || [ ! -x "$render" ]; then
    [ -f "$build/CMakeCache.txt" ] ||
        Fail "no x-startup-watch, x-fill and quorvel-render in $build (pass -B DIR)"
    cmake --build "$build" --target x-startup-watch x-fill quorvel-render -j "$(nproc)" >/dev/null ||
        Fail "building x-startup-watch, x-fill and quorvel-render in $build failed"
fi
for tool in Xorg xrandr xdpyinfo xsetroot xprop openbox python3; do
    command -v "$tool" >/dev/null || Fail "$tool is not installed"
done
[ "${monitors[0]#*+}" = "0+0" ] || Fail "the first monitor (the primary) must be at +0+0"

source "$root/tests/lib/xserver.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-startup-XXXXXX")
wmPid=

# Stops the window manager and the X server started here, then removes the
# temporary folders; runs on every exit path.
Cleanup() {
    if [ -n "$wmPid" ]; then
        kill "$wmPid" 2>/dev/null || true
        wait "$wmPid" 2>/dev/null || true
    fi
    XServerCleanup
    rm -rf "$work"
}
trap Cleanup EXIT
trap 'exit 1' INT TERM HUP

# Starts openbox and waits until it manages the screen.
StartWindowManager() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wmPid=$!
    local deadline=$(($(NowMs) + 10000))
    while [ "$(NowMs)" -lt "$deadline" ]; do
        kill -0 "$wmPid" 2>/dev/null || Fail "openbox ended at start: $(tail -1 "$work/openbox.log")"
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    Fail "openbox did not take over $DISPLAY"
}

StopWindowManager() {
    kill "$wmPid" 2>/dev/null || true
    wait "$wmPid" 2>/dev/null || true
    wmPid=
    xsetroot -solid '#11c963'
}

# A private runtime folder, so a copy of the program running elsewhere for
# this user does not hold the single-instance lock.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run

# The picture each monitor must show: the pattern of its size, or the
# floor's colour. The other build is timed to its last change.
patternExpect=
floorExpect=
for monitor in "${monitors[@]}"; do
    size=${monitor%%+*}
    if [ ! -e "$work/$size.png" ]; then
        "$render" "$size" -o "$work/$size.png" >/dev/null || Fail "quorvel-render $size failed"
    fi
    patternExpect+=" --expect $size=$work/$size.png"
    floorExpect+=" --expect $size=solid:204060"
done
{
    echo "floor   | $floorExpect | $fill 204060"
    echo "quorvel | $patternExpect | $program"
    [ -z "$other" ] || echo "other   | | $other"
} >"$work/commands.txt"

XorgDummyLaunch "${monitors[@]}" || Fail "$g_xError"
# The root a colour no pattern uses.
xsetroot -solid '#11c963'
echo "Xorg dummy on $DISPLAY: monitors ${monitors[*]}; $(nproc) cores; $rounds rounds after $warmup warm-up"

logs=()
for setting in none openbox; do
    [ "$setting" = openbox ] && StartWindowManager
    echo "== window manager: $setting"
    python3 "$root/bench/startup_rounds.py" run --watch "$watch" -r "$rounds" -w "$warmup" \
        --log "$work/$setting.log" "$work/commands.txt" -- -s 1000 -i "$idleMs" -t 15000 -q esc -w 1500 \
        >"$work/$setting.table" 2>"$work/$setting.progress" ||
        Fail "the harness failed: $(tail -1 "$work/$setting.progress")"
    cat "$work/$setting.table"
    logs+=(--log "$setting=$work/$setting.log")
    [ "$setting" = openbox ] && StopWindowManager
done

# The summary: medians [min-max] of the program against the floor of the
# same rounds, and each figure beside its target.
python3 "$root/bench/startup_rounds.py" summary --warmup "$warmup" "${logs[@]}" "${monitors[@]}"
