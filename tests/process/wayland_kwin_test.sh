#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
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
    areas=""
    for index in $(seq 0 $((count - 1))); do
        areas+=" $device+$((index * ${device%x*}))+0"
    done
    ExpectWorkspace "$what" "$name" "$((${device%x*} * count))x${device#*x}" "$areas" "$pid"
    ExpectQuietEndOnTerm "$what" "$pid" "$name"
    StopKwin
done

Finish
