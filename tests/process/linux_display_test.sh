#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux program on real X servers: on Xvfb (one 1024x768 screen) or on an
# Xorg dummy server with three monitors, 1920x1080 (primary), 1080x1920 and
# 3840x2160: without a window manager the primary at the origin with the
# others right of it; under openbox the 3840x2160 left of the primary (negative
# Windows coordinates) and the primary lower than the others. Every
# monitor is covered exactly by the pattern of its size; a second copy exits
# at once with status 0 and changes nothing; Esc and a left click end the
# program with status 0 and every window goes; after kill -9 a new copy
# starts normally.
#
# xvfbD runs the same on an Xvfb screen of depth D: 8 (PseudoColor), 15, 16,
# 24 or 30 (TrueColor; plain xvfb is 24). The screen must show exactly what
# quorvel-render draws for the depth the program draws at (15 and 16 for
# those screens, 32 for 24 and 30, whose 8-bit levels the 30-bit screen
# holds in 10 bits), every pixel, at depth 8 in a dump of the window itself
# (it has its own colormap).
#
#   linux_display_test.sh xvfb|xvfb8|xvfb15|xvfb16|xvfb30|xorg [openbox]
source "$(dirname "$0")/../lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"

server=${1:?usage: linux_display_test.sh xvfb|xvfb8|xvfb15|xvfb16|xvfb30|xorg [openbox]}
manager=${2:-none}
RequireCommands xwd xwininfo xdotool xdpyinfo
UseLinuxProgram

depth=32
case $server in
    xvfb | xvfb8 | xvfb15 | xvfb16 | xvfb24 | xvfb30)
        RequireCommands Xvfb
        screenDepth=${server#xvfb}
        screenDepth=${screenDepth:-24}
        monitors=(1024x768+0+0)
        StartXvfb "1024x768x$screenDepth"
        visual=$(DefaultVisual)
        Log "default visual: $visual"
        class=$([ "$screenDepth" = 8 ] && echo PseudoColor || echo TrueColor)
        [[ $visual == "$class $screenDepth "* ]] || Fail "Xvfb gives the visual $visual, not $class of depth $screenDepth"
        case $screenDepth in
            8 | 15 | 16) depth=$screenDepth ;;
        esac
        g_compareEveryColour=1
        clickAt=(900 700)
        ;;
    xorg)
        RequireCommands Xorg xrandr
        [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || Skip "the Xorg dummy driver is not installed"
        if [ "$manager" = openbox ]; then
            monitors=(1920x1080+3840+540 1080x1920+5760+0 3840x2160+0+0)
            # On the monitor left of the primary.
            clickAt=(1000 1500)
        else
            monitors=(1920x1080+0+0 1080x1920+1920+0 3840x2160+3000+0)
            # On the portrait monitor.
            clickAt=(2400 1500)
        fi
        StartXorgDummy "${monitors[@]}"
        ;;
    *) Fail "unknown server '$server': xvfb, xvfb8, xvfb15, xvfb16, xvfb30 or xorg" ;;
esac
if [ "$manager" = openbox ]; then
    RequireCommands openbox xprop
    StartWindowManager
fi

name=linux-$server-wm-$manager
if StartAndCheckCoverage "$name" "$depth" "${monitors[@]}"; then
    CheckSecondCopy "$name"
    CheckEndsBy "$name" escape
    CheckScreenBlack "$name"
fi
if StartAndCheckCoverage "$name-click" "$depth" "${monitors[@]}"; then
    CheckEndsBy "$name-click" click "${clickAt[@]}"
fi
if StartAndCheckCoverage "$name-kill" "$depth" "${monitors[@]}"; then
    CheckRestartAfterKill "$name-kill" "$depth" "${monitors[@]}"
fi
Finish
