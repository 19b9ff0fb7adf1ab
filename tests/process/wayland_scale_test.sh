#!/usr/bin/env bash
# The Linux program on a private Weston compositor, at output scales 1 and
# 2, through its own Wayland display and through SDL (QUORVEL_DISPLAY=sdl):
# - its own display shows one pattern pixel per device pixel at both
#   scales: the compositor's output (512x384 logical, 1024x768 device pixels
#   at scale 2) is exactly the pattern of its device size, with no warning;
# - through SDL, at scale 2 it prints exactly one line on stderr saying that
#   lines will be blurred; at scale 1 it prints no such line and the output
#   is exactly the pattern of its size;
# - either way it keeps running and ends with status 0 on SIGTERM.
# The compositor's own pointer, which rests at 100,100 (logical), is left
# out of the comparison.
#
# The compositor is Weston inside a private Xvfb (lib/weston.sh). With
# LIBDECOR_PLUGIN_DIR an empty folder, "nothing but the warning" also
# proves that the program never loads libdecor's plugins.
source "$(dirname "$0")/../lib/rig.sh"
RequireProgram quorvel "${QUORVEL_LINUX:-}"
RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"
RequireCommands xwd
source "$(dirname "$0")/lib/weston.sh"

StartXvfb 1280x1024x24

# Compares Weston's output at `scale`, its X window of 512x384 times the
# scale at the root's origin, with quorvel-render of that device size,
# leaving out the pointer sprite. Screenshots again for a few seconds while
# it differs (the first frame may still be coming).
ComparePatternOnOutput() {
    local what=$1 scale=$2 size layout output status=1 attempt
    size=$((512 * scale))x$((384 * scale))
    local expected=$g_rigDir/render-$size.png
    local skip=$((96 * scale)),$((96 * scale)),$((124 * scale)),$((124 * scale))
    "$QUORVEL_RENDER" "$size" -o "$expected" >/dev/null || Fail "quorvel-render $size failed"
    layout=$("$QUORVEL_RENDER" "$size" --layout) || Fail "quorvel-render --layout failed"
    for attempt in $(seq 1 10); do
        Screenshot "$g_rigDir/output.xwd"
        status=0
        output=$("$SCREEN_COMPARE" "$g_rigDir/output.xwd" "$expected" --pattern "$layout" \
            --skip "$skip" --out "$g_outputDir" --name "$what") || status=$?
        [ "$status" -eq 1 ] || break
        sleep 0.3
    done
    echo "$output"
    [ "$status" -eq 0 ] || Check "$what: the output differs from quorvel-render $size"
}

# Runs the program through `backend` (wayland: its own display; sdl) on
# Weston at `scale` for a second, compares the output with the pattern
# unless `compare` is "-", ends it with SIGTERM, and checks its status and
# the number of blur warnings on its stderr.
CheckScale() {
    local backend=$1 scale=$2 expectedWarnings=$3 compare=$4
    local what="$backend at scale $scale" name=quorvel-$backend-scale-$scale
    Log "$what"
    StartWeston "$scale"
    StartOnWeston "$name" QUORVEL_DISPLAY="$backend"
    local pid=$g_lastPid log=$g_outputDir/$name.log
    sleep 1
    if [ -e "$g_rigDir/status-$pid" ]; then
        Check "$what: the program ended by itself with status $(cat "$g_rigDir/status-$pid"): $(cat "$log")"
    else
        [ "$compare" = - ] || ComparePatternOnOutput "$backend-scale-$scale" "$scale"
        kill -TERM "$pid"
        WaitForExit "$pid" 10
        [ "$g_exitStatus" = 0 ] || Check "$what: SIGTERM ended the program with status $g_exitStatus"
    fi
    local warnings
    warnings=$(grep -c "lines will be blurred" "$log" || true)
    [ "$warnings" = "$expectedWarnings" ] ||
        Check "$what: $warnings blur warning(s) instead of $expectedWarnings; stderr: $(cat "$log")"
    ! grep -qi "plugin" "$log" ||
        Check "$what: libdecor's plugin loader spoke: $(grep -i plugin "$log" | tr '\n' ' ')"
    # Nothing but the warning: the program is otherwise quiet when it works.
    local others
    others=$(grep -vc "lines will be blurred" "$log" || true)
    [ "$others" = 0 ] || Check "$what: unexpected output: $(cat "$log")"
    StopWeston
}

# backend | scale | blur warnings | compared with the pattern
cases=(
    "wayland|2|0|compare"
    "wayland|1|0|compare"
    "sdl|2|1|-"
    "sdl|1|0|compare"
)
for row in "${cases[@]}"; do
    IFS='|' read -r backend scale warnings compare <<<"$row"
    CheckScale "$backend" "$scale" "$warnings" "$compare"
done
Finish
