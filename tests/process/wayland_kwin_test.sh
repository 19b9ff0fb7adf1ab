#!/usr/bin/env bash
# The Linux program in a Wayland session on private KWin compositors
# (lib/kwin.sh: the virtual backend, which offers wp_fractional_scale_v1
# and wp_viewporter): at output scales 1, 1.25, 1.5 and 2 the workspace,
# captured in device pixels by KWin's screenshot interface, equals
# quorvel-render of the output's device size pixel for pixel; the program
# says nothing, and SIGTERM ends it with status 0.
source "$(dirname "$0")/../lib/rig.sh"
RequireProgram quorvel "${QUORVEL_LINUX:-}"
RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"
source "$(dirname "$0")/lib/kwin.sh"

# Logical size | scale | device size
outputs=(
    "1024x768|1|1024x768"
    "1280x720|1.25|1600x900"
    "1280x720|1.5|1920x1080"
    "640x360|2|1280x720"
)
for row in "${outputs[@]}"; do
    IFS='|' read -r logical scale device <<<"$row"
    what="scale $scale ($logical logical, $device device pixels)"
    name=scale-${scale/./_}
    Log "$what"
    StartKwin "$logical" "$scale"
    StartOnKwin "$name"
    pid=$g_lastPid
    expected=$(RenderExpected "$device" 32) || exit 1
    deadline=$(($(NowMs) + 10000 + 3 * ${QUORVEL_CHANGE_MS:-1000}))
    report=""
    while :; do
        status=2
        if spec=$(GrabWorkspace "$g_rigDir/$name.bgra"); then
            if [ "$(cut -d: -f2 <<<"$spec")" != "$device" ]; then
                Check "$what: KWin's output is $(cut -d: -f2 <<<"$spec") device pixels, not $device"
                break
            fi
            status=0
            report=$("$SCREEN_COMPARE" "$spec" "$expected" --out "$g_outputDir" --name "$name") || status=$?
        fi
        [ "$status" -ne 0 ] && [ "$(NowMs)" -lt "$deadline" ] && IsRunning "$pid" || break
        sleep 0.3
    done
    echo "$report"
    case $status in
        0) ;;
        1) cp "$expected" "$g_outputDir/$name-expected.png"
           Check "$what: the workspace differs from quorvel-render $device" ;;
        *) Check "$what: no screenshot could be compared" ;;
    esac
    if [ -e "$g_rigDir/status-$pid" ]; then
        Check "$what: the program ended by itself with status $(cat "$g_rigDir/status-$pid"): $(cat "$g_lastLog")"
    else
        kill -TERM "$pid"
        WaitForExit "$pid" 5 || true
        [ "$g_exitStatus" = 0 ] || Check "$what: SIGTERM ended the program with $(DescribeStatus "$g_exitStatus")"
    fi
    [ ! -s "$g_outputDir/$name.log" ] || Check "$what: stderr is '$(cat "$g_outputDir/$name.log")', expected nothing"
    StopKwin
done

Finish
