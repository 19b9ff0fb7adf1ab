#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux program on X screens whose default visual the Xlib display does
# not show (Xorg with the dummy driver, its screen's default visual set in
# the configuration): it makes no window and ends by itself with status 1
# and one line on stderr that names the visual's class and depth, rather
# than falling back to SDL.
#
#   unsupported_visual_test.sh DEPTH:CLASS...    e.g. 24:DirectColor 8:StaticGray
source "$(dirname "$0")/../lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"

[ $# -gt 0 ] || Fail "usage: unsupported_visual_test.sh DEPTH:CLASS..."
RequireCommands Xorg xrandr xwininfo xdpyinfo
[ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || Skip "the Xorg dummy driver is not installed"
UseLinuxProgram

for screen in "$@"; do
    g_xorgDepth=${screen%%:*}
    g_xorgVisual=${screen#*:}
    StartXorgDummy 1024x768+0+0
    visual=$(DefaultVisual)
    [[ $visual == "$g_xorgVisual $g_xorgDepth "* ]] ||
        Fail "Xorg gives the default visual $visual, not $g_xorgVisual of depth $g_xorgDepth"
    name=linux-$g_xorgVisual-$g_xorgDepth
    StartProgram "$name" "${g_program[@]}"
    WaitForExit "$g_lastPid" "$g_exitSeconds"
    log=$g_outputDir/$name.log
    lines=$(wc -l <"$log")
    if [ "$g_exitStatus" != 1 ]; then
        Check "$name: the program ended with status $g_exitStatus, not 1: $(head -3 "$log")"
    elif [ "$lines" -ne 1 ]; then
        Check "$name: the program wrote $lines lines, not one: $(head -5 "$log")"
    elif ! grep -q "$g_xorgVisual of depth $g_xorgDepth" "$log"; then
        Check "$name: the line does not name the visual: $(cat "$log")"
    else
        Log "$name: status 1: $(cat "$log")"
    fi
    [ -z "$(ListWindows "$g_title")" ] || Check "$name: a window is left: $(ListWindows "$g_title")"
    StopServer
done
Finish
