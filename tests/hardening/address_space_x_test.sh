#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program under address-space limits (ulimit -v):
# - on a 3840x2160 Xvfb, in 500 kB steps around the limit where its canvas
#   just fits (the program's peak on a small screen and one canvas more);
# - on four 3840x2160 monitors of Xorg's dummy driver, from room for no
#   canvas to room for all, each limit run as it is and with glibc held to
#   one malloc arena (MALLOC_ARENA_MAX=1, which leaves the band threads no
#   arena of their own to take address space with).
# At every limit it must never die (Esc ends it with status 0), show on
# every monitor either exactly quorvel-render's pattern or black, say one
# line per black monitor naming it by its rectangle, and on the four
# monitors show as many as the one-arena run.
#   address_space_x_test.sh QUORVEL_BINARY SCREEN_COMPARE SANITIZED QUORVEL_RENDER
set -u
QUORVEL_LINUX=$1
SCREEN_COMPARE=$2
QUORVEL_RENDER=$4
source "$(dirname "$0")/../lib/rig.sh"
# AddressSanitizer and ThreadSanitizer reserve terabytes for their shadow.
[ "$3" != 1 ] || Skip "an address-space limit and a sanitizer do not mix"
RequireCommands Xorg xrandr xdotool xwd
[ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || Skip "the Xorg dummy driver is not installed"

NewRuntimeDir
layout=$("$QUORVEL_RENDER" 3840x2160 --layout) || Fail "quorvel-render --layout failed"
expected=$(RenderExpected 3840x2160 32) || exit 1

# Sets g_shown to how many monitors show the pattern once the program is
# done: each
# monitor shows the pattern or is black with its line on stderr (looked at
# again for up to 8 s while that is not so: drawing short of memory, on one
# thread, takes its time). A monitor that shows neither the pattern nor
# black at the end is a failure.
CountShown() {
    local what=$1 shot=$g_rigDir/shot.xwd attempt monitor x shown black lines
    for attempt in $(seq 1 16); do
        Screenshot "$shot"
        shown=0
        black=0
        for monitor in "${monitors[@]}"; do
            IFS='x+' read -r _ _ x _ <<<"$monitor"
            if "$SCREEN_COMPARE" "$shot" "$expected" --pattern "$layout" --at "$x,0" --out "$g_outputDir" \
                --name "$what-$x" >/dev/null 2>&1; then
                shown=$((shown + 1))
            elif "$SCREEN_COMPARE" "$shot" solid:000000:3840x2160 --at "$x,0" >/dev/null 2>&1; then
                black=$((black + 1))
            fi
        done
        lines=$(grep -c "stays black" "$g_lastLog")
        [ "$shown" -eq $((${#monitors[@]} - lines)) ] && [ "$black" -eq "$lines" ] && break
        sleep 0.5
    done
    [ $((shown + black)) -eq "${#monitors[@]}" ] ||
        Check "$what: $((${#monitors[@]} - shown - black)) monitors show neither the pattern nor black"
    g_shown=$shown
}

# Runs the program under `limit` kB with the environment `arenas` (empty or
# MALLOC_ARENA_MAX=1) and sets g_shown to the monitors shown. (Not run in a
# command substitution: its checks must count.)
RunUnderLimit() {
    local limit=$1 arenas=$2 what="ulimit -v $1${2:+ $2}" shown black lines
    StartLinuxProgram "limit-$limit${arenas:+-one-arena}" \
        bash -c 'ulimit -v "$0" && exec env $1 "${@:2}"' "$limit" "$arenas"
    WaitForWindows "$g_title" "${#monitors[@]}" 10 >/dev/null ||
        Check "$what: not ${#monitors[@]} windows within 10 s ($(cat "$g_lastLog"))"
    CountShown "${what// /-}"
    shown=$g_shown
    DISPLAY=$g_display xdotool key Escape
    WaitForExit "$g_lastPid" 5 || Check "$what: Esc did not end the program within 5 s"
    [ "$g_exitStatus" = 0 ] ||
        Check "$what: the program ended with $(DescribeStatus "$g_exitStatus"): $(head -c 300 "$g_lastLog")"
    black=$((${#monitors[@]} - shown))
    lines=$(grep -c "^quorvel: not enough memory for the 3840x2160 pattern of the monitor at (" "$g_lastLog")
    # Every line is such a line, each names another monitor, and none
    # names one that shows the pattern.
    [ "$(wc -l <"$g_lastLog")" -eq "$lines" ] && [ "$(sort -u "$g_lastLog" | wc -l)" -eq "$lines" ] &&
        [ "$lines" -eq "$black" ] ||
        Check "$what: $black monitors black, but stderr says: $(cat "$g_lastLog")"
    g_shown=$shown
}

ProgramPeakOnSmallScreen
# A small screen's window defers no drawing, so the drawing workers have not
# started there; they start before the first large canvas, with a stack of
# 512 KiB and a guard page each, one for every usable core but one.
peak=$((g_peak + ($(nproc) - 1) * 516))

# One 3840x2160 buffer of 32-bit pixels, in kB.
buffer=$((3840 * 2160 * 4 / 1024))
StartXvfb 3840x2160x24
monitors=(3840x2160+0+0)
# Just above one canvas, Xlib once dropped requests it could not copy into
# a scratch buffer of its own, leaving the window black or torn without a
# word.
summary=""
for limit in $(seq $((peak + buffer - 4000)) 500 $((peak + buffer + 4000))); do
    RunUnderLimit "$limit" ""
    summary="$summary $g_shown"
done
echo "-- one monitor shown from $((peak + buffer - 4000)) kB in steps of 500 kB:$summary"
case "$summary" in
    " 0"*" 1"*) ;;
    *) Check "the sweep around one canvas does not run from black to the pattern:$summary" ;;
esac
StopServer

monitors=(3840x2160+0+0 3840x2160+3840+0 3840x2160+7680+0 3840x2160+11520+0)
StartXorgDummy "${monitors[@]}"
summary=""
for limit in $(seq 40000 50000 340000); do
    RunUnderLimit "$limit" ""
    asIs=$g_shown
    RunUnderLimit "$limit" MALLOC_ARENA_MAX=1
    oneArena=$g_shown
    echo "   ulimit -v $limit: $asIs of 4 shown, $oneArena with one arena"
    [ "$asIs" = "$oneArena" ] ||
        Check "ulimit -v $limit: $asIs monitors shown, $oneArena with one malloc arena"
    summary="$summary $asIs"
done
echo "-- four monitors: shown from 40000 kB in steps of 50000 kB:$summary"
case "$summary" in
    " 0"*" 4") ;;
    *) Check "the sweep does not run from no monitor to all four:$summary" ;;
esac

Finish
