#!/usr/bin/env bash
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
# On an 8-bit (PseudoColor) Xvfb the program must either show its window or
# end by itself with one line on stderr and a failure status, since nothing
# could be shown (as with no display at all); never hang.
#
#   linux_display_test.sh xvfb|xorg|xvfb8 [openbox]
source "$(dirname "$0")/lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"

server=${1:?usage: linux_display_test.sh xvfb|xorg|xvfb8 [openbox]}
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
    xvfb8)
        RequireCommands Xvfb
        StartXvfb 1024x768x8
        StartProgram linux-depth8 "${g_program[@]}"
        pid=$g_lastPid
        deadline=$(($(NowMs) + g_startSeconds * 1000))
        while IsRunning "$pid" && [ -z "$(ListWindows "$g_title")" ] && [ "$(NowMs)" -lt "$deadline" ]; do
            sleep 0.1
        done
        if IsRunning "$pid"; then
            windows=$(WaitForWindows "$g_title" 1 5 1024x768+0+0)
            if [ "$(awk '{print $2}' <<<"$windows")" != 1024x768+0+0 ]; then
                Check "on an 8-bit display the program runs on with the windows [$(echo $windows)]: $(head -3 "$g_outputDir/linux-depth8.log")"
            fi
            g_programPid=$pid
            CheckEndsBy linux-depth8 escape
        else
            WaitForExit "$pid" 1
            lines=$(wc -l <"$g_outputDir/linux-depth8.log")
            [ "$g_exitStatus" != 0 ] || Check "on an 8-bit display nothing was shown, yet the program reported success"
            [ "$g_exitStatus" -lt 128 ] || Check "on an 8-bit display the program died of signal $((g_exitStatus - 128))"
            [ "$lines" -eq 1 ] || Check "on an 8-bit display the program wrote $lines lines, not one: $(head -5 "$g_outputDir/linux-depth8.log")"
            Log "8-bit display refused with status $g_exitStatus: $(head -1 "$g_outputDir/linux-depth8.log")"
        fi
        Finish
        ;;
    *) Fail "unknown server '$server': xvfb, xorg or xvfb8" ;;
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
