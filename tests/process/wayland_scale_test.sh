#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux program on a private Weston compositor (lib/weston.sh: the X11
# backend in a private Xvfb, whose X window shows the output in device
# pixels) at output scales 1 and 2:
# - our own Wayland display (native): at both scales nothing on stderr and
#   the output equals quorvel-render of its device size (512x384 at scale
#   1, 1024x768 at scale 2) pixel for pixel;
# - SDL's Wayland driver (QUORVEL_DISPLAY=sdl): at scale 2 exactly one line
#   saying that lines will be blurred; at scale 1 no such line and the
#   output equals the pattern of its size (but for the compositor's own
#   pointer, which rests at 100,100 over SDL's windows);
# and SIGTERM ends it with status 0. With LIBDECOR_PLUGIN_DIR an empty
# folder, "nothing but the warning" also proves that the program never
# loads libdecor's plugins.
source "$(dirname "$0")/../lib/rig.sh"
RequireProgram quorvel "${QUORVEL_LINUX:-}"
RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"
RequireCommands xwd
source "$(dirname "$0")/lib/weston.sh"

StartXvfb 1280x1024x24

# Display | scale | blur warnings | the output's device size, or "-" for
# no comparison | area left out
cases=(
    "native|1|0|512x384|"
    "native|2|0|1024x768|"
    "sdl|2|1|-|"
    "sdl|1|0|512x384|96,96,124,124"
)
for row in "${cases[@]}"; do
    IFS='|' read -r g_westonDisplay scale expectedWarnings size skip <<<"$row"
    what="$g_westonDisplay display at scale $scale"
    name=$g_westonDisplay-scale-$scale
    Log "$what"
    StartWeston "$scale"
    StartOnWeston "$name"
    pid=$g_lastPid
    log=$g_outputDir/$name.log
    sleep 1
    if [ -e "$g_rigDir/status-$pid" ]; then
        Check "$what: the program ended by itself with status $(cat "$g_rigDir/status-$pid"): $(cat "$log")"
    else
        [ "$size" = - ] || CompareWestonOutput "$what" "$name" "$size" "$skip"
        kill -TERM "$pid"
        WaitForExit "$pid" 10 || true
        [ "$g_exitStatus" = 0 ] || Check "$what: SIGTERM ended the program with $(DescribeStatus "$g_exitStatus")"
    fi
    warnings=$(grep -c "lines will be blurred" "$log" || true)
    [ "$warnings" = "$expectedWarnings" ] ||
        Check "$what: $warnings blur warning(s) instead of $expectedWarnings; stderr: $(cat "$log")"
    ! grep -qi "plugin" "$log" ||
        Check "$what: libdecor's plugin loader spoke: $(grep -i plugin "$log" | tr '\n' ' ')"
    # Nothing but the warning: the program is otherwise quiet when it works.
    others=$(grep -vc "lines will be blurred" "$log" || true)
    [ "$others" = 0 ] || Check "$what: unexpected output: $(cat "$log")"
    StopWeston
done
Finish
