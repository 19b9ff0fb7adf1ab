#!/usr/bin/env bash
# The Windows executable under Wine on an Xorg dummy server with several
# monitors, first without a window manager, then with openbox: one window per
# monitor at exactly its rectangle, each with the pattern of its own size;
# Esc, or a left click on a further monitor's window, ends the program with
# status 0 and every window goes; a second copy exits at once.
#
# Monitors: 1024x768 primary with a portrait 768x1024 right of it, and
# 1280x1024 left of the primary, where Windows coordinates are negative.
source "$(dirname "$0")/lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"

RequireCommands Xorg xrandr xwd xwininfo xdotool xdpyinfo xprop openbox wine wineboot wineserver
[ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || Skip "the Xorg dummy driver is not installed"
[ -n "${QUORVEL_EXE:-}" ] || Skip "QUORVEL_MINGW_BUILD_DIR is not set: no Windows build to run under Wine"
RequireProgram quorvel.exe "$QUORVEL_EXE"
RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"
g_program=(wine "$QUORVEL_EXE")

monitors=(1024x768+1280+0 768x1024+2304+0 1280x1024+0+0)
StartXorgDummy "${monitors[@]}"
NewWinePrefix

for manager in none openbox; do
    [ "$manager" = openbox ] && StartWindowManager
    name=wine-3monitors-wm-$manager
    if StartAndCheckCoverage "$name" 32 "${monitors[@]}"; then
        CheckSecondCopy "$name"
        CheckEndsBy "$name" escape
    fi
    # A click on the portrait monitor's window.
    if StartAndCheckCoverage "$name-click" 32 "${monitors[@]}"; then
        CheckEndsBy "$name-click" click 2600 900
        CheckScreenBlack "$name-click"
    fi
done
Finish
