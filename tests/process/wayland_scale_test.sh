#!/usr/bin/env bash
# The Linux program on a private Weston compositor: at output scale 2 it
# prints exactly one line on stderr saying that lines will be blurred, keeps
# running, and ends with status 0 on SIGTERM; at scale 1 it prints no such
# line and the compositor's output is exactly the pattern of its size (but
# for the compositor's own pointer, which rests at 100,100).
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

# Compares Weston's 512x384 output, its X window at the root's origin, with
# quorvel-render 512x384, leaving out the pointer sprite. Screenshots again
# for a few seconds while it differs (the first frame may still be coming).
ComparePatternOnOutput() {
    local expected=$g_rigDir/render-512x384.png layout output status=1 attempt
    "$QUORVEL_RENDER" 512x384 -o "$expected" >/dev/null || Fail "quorvel-render 512x384 failed"
    layout=$("$QUORVEL_RENDER" 512x384 --layout) || Fail "quorvel-render --layout failed"
    for attempt in $(seq 1 10); do
        Screenshot "$g_rigDir/output.xwd"
        status=0
        output=$("$SCREEN_COMPARE" "$g_rigDir/output.xwd" "$expected" --pattern "$layout" \
            --skip 96,96,124,124 --out "$g_outputDir" --name scale-1) || status=$?
        [ "$status" -eq 1 ] || break
        sleep 0.3
    done
    echo "$output"
    [ "$status" -eq 0 ] || Check "scale 1: the output differs from quorvel-render 512x384"
}

# Runs the program on Weston at `scale` for a second, ends it with SIGTERM,
# and checks its status and the number of blur warnings on its stderr.
CheckScale() {
    local scale=$1 expectedWarnings=$2
    Log "output scale $scale"
    StartWeston "$scale"
    StartOnWeston "quorvel-scale-$scale"
    local pid=$g_lastPid log=$g_outputDir/quorvel-scale-$scale.log
    sleep 1
    if [ -e "$g_rigDir/status-$pid" ]; then
        Check "scale $scale: the program ended by itself with status $(cat "$g_rigDir/status-$pid"): $(cat "$log")"
    else
        [ "$scale" != 1 ] || ComparePatternOnOutput
        kill -TERM "$pid"
        WaitForExit "$pid" 10
        [ "$g_exitStatus" = 0 ] || Check "scale $scale: SIGTERM ended the program with status $g_exitStatus"
    fi
    local warnings
    warnings=$(grep -c "lines will be blurred" "$log" || true)
    [ "$warnings" = "$expectedWarnings" ] ||
        Check "scale $scale: $warnings blur warning(s) instead of $expectedWarnings; stderr: $(cat "$log")"
    ! grep -qi "plugin" "$log" ||
        Check "scale $scale: libdecor's plugin loader spoke: $(grep -i plugin "$log" | tr '\n' ' ')"
    # Nothing but the warning: the program is otherwise quiet when it works.
    local others
    others=$(grep -vc "lines will be blurred" "$log" || true)
    [ "$others" = 0 ] || Check "scale $scale: unexpected output: $(cat "$log")"
    StopWeston
}

CheckScale 2 1
CheckScale 1 0
Finish
