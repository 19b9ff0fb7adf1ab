#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows executable under Wine on an Xorg dummy server with several
# monitors and no window manager: one window per monitor at exactly its
# rectangle, each with the pattern of its own size; Esc, or a left click on a
# further monitor's window, ends the program with status 0 and every window
# goes; a second copy exits at once.
#
# Monitors: 1024x768 primary with a portrait 768x1024 right of it, and
# 1280x1024 left of the primary, where Windows coordinates are negative.
#
# No window manager here: Wine asks for full screen (_NET_WM_STATE_FULLSCREEN)
# for a window that covers a monitor, and openbox then puts every such window
# on the same monitor, whatever its position. On a single screen Wine under
# openbox is covered by wine_behaviour_test.sh.
source "$(dirname "$0")/../lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"

RequireCommands Xorg xrandr xwd xwininfo xdotool xdpyinfo wine wineboot wineserver
[ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || Skip "the Xorg dummy driver is not installed"
UseWindowsProgram

monitors=(1024x768+1280+0 768x1024+2304+0 1280x1024+0+0)
StartXorgDummy "${monitors[@]}"
NewWinePrefix

if StartAndCheckCoverage wine-3monitors 32 "${monitors[@]}"; then
    CheckSecondCopy wine-3monitors
    CheckEndsBy wine-3monitors escape
fi
# A click on the portrait monitor's window.
if StartAndCheckCoverage wine-3monitors-click 32 "${monitors[@]}"; then
    CheckEndsBy wine-3monitors-click click 2600 900
    CheckScreenBlack wine-3monitors-click
fi
Finish
