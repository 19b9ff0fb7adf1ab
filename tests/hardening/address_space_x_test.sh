#!/usr/bin/env bash
# The program on four 3840x2160 monitors of Xorg's dummy driver, under
# address-space limits (ulimit -v) from room for no canvas to room for all:
# at each limit, run as it is and with glibc held to one malloc arena
# (MALLOC_ARENA_MAX=1, which leaves the band threads no arena of their own
# to take address space with), it must
# - never die (Esc ends it with status 0),
# - show on every monitor either exactly quorvel-render's pattern or black,
# - show as many monitors as the one-arena run, and
# - say one line per black monitor, naming it by its rectangle.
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
monitors=(3840x2160+0+0 3840x2160+3840+0 3840x2160+7680+0 3840x2160+11520+0)
StartXorgDummy "${monitors[@]}"
layout=$("$QUORVEL_RENDER" 3840x2160 --layout) || Fail "quorvel-render --layout failed"
expected=$(RenderExpected 3840x2160 32) || exit 1

# Prints how many monitors show the pattern once the screen is steady; a
# monitor that shows neither the pattern nor black is a failure.
CountShown() {
    local what=$1 shot=$g_rigDir/shot.xwd previous=$g_rigDir/previous.xwd attempt monitor x shown
    # Steady: two dumps a little apart alike.
    rm -f "$previous"
    for attempt in $(seq 1 20); do
        Screenshot "$shot"
        if [ -e "$previous" ] && cmp -s "$shot" "$previous"; then break; fi
        mv "$shot" "$previous"
        sleep 0.3
    done
    shown=0
    for monitor in "${monitors[@]}"; do
        IFS='x+' read -r _ _ x _ <<<"$monitor"
        if "$SCREEN_COMPARE" "$shot" "$expected" --pattern "$layout" --at "$x,0" \
            --name "$what-$x" >/dev/null 2>&1; then
            shown=$((shown + 1))
        elif ! "$SCREEN_COMPARE" "$shot" solid:000000:3840x2160 --at "$x,0" >/dev/null 2>&1; then
            Check "$what: the monitor at ($x, 0) shows neither the pattern nor black"
        fi
    done
    echo "$shown"
}

# Runs the program under `limit` kB with the environment `arenas` (empty or
# MALLOC_ARENA_MAX=1) and prints the monitors shown.
RunUnderLimit() {
    local limit=$1 arenas=$2 what="ulimit -v $1${2:+ $2}" shown black lines
    StartLinuxProgram "limit-$limit${arenas:+-one-arena}" \
        bash -c 'ulimit -v "$0" && exec env $1 "${@:2}"' "$limit" "$arenas"
    WaitForWindows "$g_title" 4 10 >/dev/null || Check "$what: not four windows within 10 s ($(cat "$g_lastLog"))"
    shown=$(CountShown "${what// /-}")
    DISPLAY=$g_display xdotool key Escape
    WaitForExit "$g_lastPid" 5 || Check "$what: Esc did not end the program within 5 s"
    [ "$g_exitStatus" = 0 ] ||
        Check "$what: the program ended with $(DescribeStatus "$g_exitStatus"): $(head -c 300 "$g_lastLog")"
    black=$((${#monitors[@]} - shown))
    lines=$(grep -c "^quorvel: not enough memory for the 3840x2160 pattern of the monitor at (" "$g_lastLog")
    [ "$lines" -eq "$black" ] && [ "$(wc -l <"$g_lastLog")" -eq "$black" ] &&
        [ "$(sort -u "$g_lastLog" | wc -l)" -eq "$black" ] ||
        Check "$what: $black monitors black, but stderr says: $(cat "$g_lastLog")"
    echo "$shown"
}

summary=""
for limit in $(seq 40000 50000 340000); do
    asIs=$(RunUnderLimit "$limit" "")
    oneArena=$(RunUnderLimit "$limit" MALLOC_ARENA_MAX=1)
    echo "   ulimit -v $limit: $asIs of 4 shown, $oneArena with one arena"
    [ "$asIs" = "$oneArena" ] ||
        Check "ulimit -v $limit: $asIs monitors shown, $oneArena with one malloc arena"
    summary="$summary $asIs"
done
echo "-- monitors shown from 40000 kB in steps of 50000 kB:$summary"
[ "${summary##* }" = 4 ] || Check "the sweep never reaches room for all four monitors"
case "$summary" in
    " 0"*) ;;
    *) Check "the smallest limit already shows a monitor: the sweep starts too high" ;;
esac

Finish
