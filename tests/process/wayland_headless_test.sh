#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux program through our own Wayland display on Weston's headless
# backend with the pixman renderer (lib/weston.sh), a compositor with no
# wl_seat at all: no keyboard, no pointer, no activation, so the program
# gets one configure and no more. It still shows the pattern: the output's
# screenshot (weston-screenshooter) equals quorvel-render of the output's
# device size pixel for pixel, at scales 1 and 2; and SIGTERM ends it with
# status 0 and no word.
source "$(dirname "$0")/../lib/rig.sh"
RequireProgram quorvel "${QUORVEL_LINUX:-}"
RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"
RequireCommands weston-screenshooter timeout
source "$(dirname "$0")/lib/weston.sh"

# Output size (logical) | scale | the output's device size
cases=(
    "800x600|1|800x600"
    "400x300|2|800x600"
    "1023x767|1|1023x767"
)
for row in "${cases[@]}"; do
    IFS='|' read -r size scale deviceSize <<<"$row"
    what="headless Weston $size at scale $scale"
    name=headless-$size-scale-$scale
    Log "$what"
    StartHeadlessWeston "$size" "$scale"
    StartOnWeston "$name"
    pid=$g_lastPid
    sleep 1
    if [ -e "$g_rigDir/status-$pid" ]; then
        Check "$what: the program ended by itself with status $(cat "$g_rigDir/status-$pid"): $(cat "$g_outputDir/$name.log")"
    else
        CompareWestonOutput "$what" "$name" "$deviceSize"
        kill -TERM "$pid"
        ExpectEnd "$what, SIGTERM" "$pid" "$name" 5 0 ""
    fi
    StopWeston
done

Finish
