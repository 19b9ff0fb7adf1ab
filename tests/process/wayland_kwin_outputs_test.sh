#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux program in a Wayland session on a private KWin compositor with
# two virtual outputs whose settings change while it runs (kscreen-doctor
# through KWin's output-management protocol): an output disabled (its
# wl_output removed) and enabled again, the first one among them, outputs
# moved, scaled and turned. After each change the program shows one window
# per enabled output, and every output of the workspace, captured in device
# pixels, equals quorvel-render of the output's device size pixel for
# pixel: a window left on an output that went away, or none on one that
# came, shows as a wrong picture. The program says nothing, and SIGTERM
# ends it with status 0.
source "$(dirname "$0")/../lib/rig.sh"
RequireProgram quorvel "${QUORVEL_LINUX:-}"
RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"
RequireCommands kscreen-doctor
source "$(dirname "$0")/lib/kwin.sh"
[ -n "$g_kscreenLauncher" ] || Skip "libkscreen's backend launcher is not installed"

# What changes | kscreen-doctor arguments | workspace after it (device
# pixels) | the outputs in it, WIDTHxHEIGHT+X+Y. Steps run in order on one
# run of the program; both outputs start at 640x480, side by side.
steps=(
    "second output turned|output.Virtual-1.rotation.left|1120x640|640x480+0+0 480x640+640+0"
    "second output disabled|output.Virtual-1.disable|640x480|640x480+0+0"
    "second output enabled upright|output.Virtual-1.enable output.Virtual-1.rotation.none output.Virtual-1.position.640,0|1280x480|640x480+0+0 640x480+640+0"
    "first output disabled|output.Virtual-0.disable|640x480|640x480+0+0"
    "first output enabled|output.Virtual-0.enable output.Virtual-0.position.0,0 output.Virtual-1.position.640,0|1280x480|640x480+0+0 640x480+640+0"
    "second output below the first|output.Virtual-1.position.0,480|640x960|640x480+0+0 640x480+0+480"
    "both outputs at scale 2|output.Virtual-0.scale.2 output.Virtual-1.scale.2 output.Virtual-1.position.320,0|1280x480|640x480+0+0 640x480+640+0"
)
StartKwin 640x480 1 2
StartOnKwin outputs
pid=$g_lastPid
ExpectWorkspace "two outputs at start" start 1280x480 "640x480+0+0 640x480+640+0" "$pid"
for row in "${steps[@]}"; do
    IFS='|' read -r what arguments workspace areas <<<"$row"
    Log "$what"
    # shellcheck disable=SC2086 # one kscreen-doctor argument per word
    ConfigureOutputs $arguments || Check "$what: kscreen-doctor $arguments failed: $(tail -3 "$g_outputDir/kscreen-doctor.log")"
    ExpectWorkspace "$what" "$(tr ' ' - <<<"$what")" "$workspace" "$areas" "$pid"
    IsRunning "$pid" || break
done
ExpectQuietEndOnTerm "after the changes" "$pid" outputs
StopKwin

Finish
