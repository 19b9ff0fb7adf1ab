#!/usr/bin/env bash
# The Linux program on real X servers: on Xvfb (one 1024x768 screen) or on an
# Xorg dummy server with three monitors (1920x1080 primary, 1080x1920
# portrait right of it, 3840x2160 beyond), optionally under openbox. Every
# monitor is covered exactly by the pattern of its size; a second copy exits
# at once with status 0 and changes nothing; Esc and a left click end the
# program with status 0 and every window goes; after kill -9 a new copy
# starts normally.
#
#   linux_display_test.sh xvfb|xorg [openbox]
source "$(dirname "$0")/lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"

server=${1:?usage: linux_display_test.sh xvfb|xorg [openbox]}
manager=${2:-none}
RequireCommands xwd xwininfo xdotool xdpyinfo
UseLinuxProgram

case $server in
    xvfb)
        RequireCommands Xvfb
        monitors=(1024x768+0+0)
        StartXvfb 1024x768x24
        clickAt=(900 700)
        ;;
    xorg)
        RequireCommands Xorg xrandr
        [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || Skip "the Xorg dummy driver is not installed"
        monitors=(1920x1080+0+0 1080x1920+1920+0 3840x2160+3000+0)
        StartXorgDummy "${monitors[@]}"
        # On the portrait monitor, a further monitor's window.
        clickAt=(2400 1500)
        ;;
    *) Fail "unknown server '$server': xvfb or xorg" ;;
esac
if [ "$manager" = openbox ]; then
    RequireCommands openbox xprop
    StartWindowManager
fi

name=linux-$server-wm-$manager
if StartAndCheckCoverage "$name" 32 "${monitors[@]}"; then
    CheckSecondCopy "$name"
    CheckEndsBy "$name" escape
    CheckScreenBlack "$name"
fi
if StartAndCheckCoverage "$name-click" 32 "${monitors[@]}"; then
    CheckEndsBy "$name-click" click "${clickAt[@]}"
fi
if StartAndCheckCoverage "$name-kill" 32 "${monitors[@]}"; then
    CheckRestartAfterKill "$name-kill" 32 "${monitors[@]}"
fi
Finish
