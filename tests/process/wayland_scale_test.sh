#!/usr/bin/env bash
# The Linux program on a private Weston compositor: at output scale 2 it
# prints exactly one line on stderr saying that lines will be blurred, keeps
# running, and ends with status 0 on SIGTERM; at scale 1 it prints no such
# line and the compositor's output is exactly the pattern of its size (but
# for the compositor's own pointer, which rests at 100,100).
#
# Weston runs with its X11 backend on a private Xvfb, because its headless
# backend offers no seat and SDL's Wayland driver (2.26) crashes in SDL_Init
# without one. The program itself sees only the Wayland socket: DISPLAY is
# unset for it.
source "$(dirname "$0")/lib/rig.sh"

command -v weston >/dev/null 2>&1 || Skip "weston is not installed"
RequireCommands Xvfb
RequireProgram quorvel "${QUORVEL_LINUX:-}"
RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"
RequireCommands xwd

export XDG_RUNTIME_DIR=$g_rigDir/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No user or system weston.ini can change the output.
export XDG_CONFIG_HOME=$g_rigDir/config
mkdir -p "$XDG_CONFIG_HOME"

StartXvfb 1280x1024x24

# Starts Weston at `scale` on a new socket, sets g_socket, and waits until
# the socket accepts clients; ends the test if it does not come up.
StartWeston() {
    local scale=$1
    g_socket=quorvel-wayland-$scale-$RANDOM
    weston --no-config --backend=x11-backend.so --socket="$g_socket" --width=512 --height=384 \
        --scale="$scale" --idle-time=0 >"$g_outputDir/weston-$scale.log" 2>&1 &
    g_westonPid=$!
    g_managerPids+=("$g_westonPid")
    local deadline=$(($(NowMs) + 10000))
    while [ ! -S "$XDG_RUNTIME_DIR/$g_socket" ]; do
        kill -0 "$g_westonPid" 2>/dev/null || Fail "weston at scale $scale did not start (see weston-$scale.log)"
        [ "$(NowMs)" -lt "$deadline" ] || Fail "weston at scale $scale made no socket in 10 s"
        sleep 0.05
    done
}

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

# Stops the Weston started last and waits until it is gone.
StopWeston() {
    kill -TERM "$g_westonPid" 2>/dev/null || true
    { wait "$g_westonPid"; } 2>/dev/null || true
}

# Runs the program on Weston at `scale` for a second, ends it with SIGTERM,
# and checks its status and the number of blur warnings on its stderr.
CheckScale() {
    local scale=$1 expectedWarnings=$2
    Log "output scale $scale"
    StartWeston "$scale"
    StartProgram "quorvel-scale-$scale" env -u DISPLAY WAYLAND_DISPLAY="$g_socket" \
        SDL_VIDEODRIVER=wayland "$QUORVEL_LINUX"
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
    # Nothing but the warning: the program is otherwise quiet when it works.
    local others
    others=$(grep -vc "lines will be blurred" "$log" || true)
    [ "$others" = 0 ] || Check "scale $scale: unexpected output: $(cat "$log")"
    StopWeston
}

CheckScale 2 1
CheckScale 1 0
Finish
