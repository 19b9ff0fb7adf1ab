#!/usr/bin/env bash
# The Linux program in a Wayland session on private KWin compositors
# (lib/kwin.sh: the virtual backend, which offers wp_fractional_scale_v1
# and wp_viewporter): at output scales 1, 1.25, 1.5 and 2, and on two
# outputs at 1.5, every output of the workspace, captured in device pixels
# by KWin's screenshot interface, equals quorvel-render of the output's
# device size pixel for pixel; the program says nothing, and SIGTERM ends
# it with status 0.
source "$(dirname "$0")/../lib/rig.sh"
RequireProgram quorvel "${QUORVEL_LINUX:-}"
RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"
source "$(dirname "$0")/lib/kwin.sh"

# Logical size | scale | device size | outputs (side by side)
outputs=(
    "1024x768|1|1024x768|1"
    "1280x720|1.25|1600x900|1"
    "1280x720|1.5|1920x1080|1"
    "640x360|2|1280x720|1"
    "1280x720|1.5|1920x1080|2"
)
for row in "${outputs[@]}"; do
    IFS='|' read -r logical scale device count <<<"$row"
    what="$count output(s) at scale $scale ($logical logical, $device device pixels)"
    name=scale-${scale/./_}-$count
    Log "$what"
    StartKwin "$logical" "$scale" "$count"
    StartOnKwin "$name"
    pid=$g_lastPid
    expected=$(RenderExpected "$device" 32) || exit 1
    workspace=$((${device%x*} * count))x${device#*x}
    deadline=$(($(NowMs) + 10000 + 3 * ${QUORVEL_CHANGE_MS:-1000}))
    while :; do
        # Every output of the workspace against the pattern of its size.
        status=0
        reports=""
        if spec=$(GrabWorkspace "$g_rigDir/$name.bgra"); then
            if [ "$(cut -d: -f2 <<<"$spec")" != "$workspace" ]; then
                Check "$what: KWin's workspace is $(cut -d: -f2 <<<"$spec") device pixels, not $workspace"
                status=2
                break
            fi
            for index in $(seq 0 $((count - 1))); do
                result=0
                reports+=$("$SCREEN_COMPARE" "$spec" "$expected" --at "$((index * ${device%x*})),0" \
                    --out "$g_outputDir" --name "$name-output-$((index + 1))") || result=$?
                reports+=$'\n'
                [ "$result" -le "$status" ] || status=$result
            done
        else
            status=2
        fi
        [ "$status" -ne 0 ] && [ "$(NowMs)" -lt "$deadline" ] && IsRunning "$pid" || break
        sleep 0.3
    done
    echo -n "$reports"
    case $status in
        0) ;;
        1) cp "$expected" "$g_outputDir/$name-expected.png"
           Check "$what: an output differs from quorvel-render $device" ;;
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
