#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test screens through the Linux program (xorg, xvfb8, xvfb16) or the
# Windows executable under Wine (wine, wine8, wine16), stepped by xdotool
# keys, each monitor then showing exactly quorvel-render --screen of its
# size at the depth the program draws at.
#
# xorg and wine: an Xorg dummy server with two monitors (1024x768 and a
# portrait 768x1024 right of it): the keys step both monitors through every
# screen and back with each key; F1 and H show and hide the help, after
# which the screen is exact again; Esc ends the program with status 0. The
# Linux program also starts on the screen --screen names, and --cycle 1
# steps it on, past the last screen to the first; the Windows build ignores
# its command line.
#
# xvfb8, xvfb16, wine8, wine16: one 1024x768 Xvfb screen of 8 (PseudoColor,
# compared in a dump of the window, which has its own colormap) or 16 bits:
# Space steps through every screen. Under Wine at 8 bits only the screens
# of static colours are compared (Wine dithers palette-relative colours in a
# memory DC), and at 16 bits the top 5 bits of each channel (its 16-bit
# bitmaps keep 5 bits of green).
#
#   screen_keys_test.sh xorg|wine|xvfb8|xvfb16|wine8|wine16
source "$(dirname "$0")/../lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"
source "$(dirname "$0")/lib/screens.sh"

platform=${1:?usage: screen_keys_test.sh xorg|wine|xvfb8|xvfb16|wine8|wine16}
RequireCommands xwd xwininfo xdotool xdpyinfo
case $platform in
    xorg | xvfb8 | xvfb16) UseLinuxProgram ;;
    wine | wine8 | wine16)
        RequireCommands wine wineboot wineserver
        UseWindowsProgram
        g_screenTolerance=pattern
        ;;
    *) Fail "unknown platform '$platform': xorg, wine, xvfb8, xvfb16, wine8 or wine16" ;;
esac
case $platform in
    xorg | wine)
        RequireCommands Xorg xrandr
        [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || Skip "the Xorg dummy driver is not installed"
        monitors=(1024x768+0+0 768x1024+1024+0)
        StartXorgDummy "${monitors[@]}"
        ;;
    *)
        RequireCommands Xvfb
        monitors=(1024x768+0+0)
        g_screenDepth=${platform##*[a-z]}
        StartXvfb "1024x768x$g_screenDepth"
        [ "$platform" = wine16 ] && g_compareBits=5,5,5
        ;;
esac
case $platform in wine*) NewWinePrefix ;; esac
mapfile -t screens < <(ScreenNames)
[ "${#screens[@]}" -ge 12 ] || Fail "quorvel-render lists ${#screens[@]} screens: ${screens[*]}"
last=$((${#screens[@]} - 1))
name=screens-$platform

# Presses KEY and expects every monitor to show screen number INDEX.
Press() {
    local key=$1 index=$2
    xdotool key "$key"
    ExpectScreen "$name-$key-${screens[$index]}" "${screens[$index]}" 10 "${monitors[@]}"
}

# Whether screen NAME is drawn in static colours alone, which Wine shows
# exactly at 8 bits.
StaticScreen() {
    case $1 in black | white | red | green | blue | grey | checkerboard | uniformity) return 0 ;; esac
    return 1
}

program=("${g_program[@]}")
coverageDepth=$g_screenDepth
case $platform in
xvfb8 | xvfb16 | wine8 | wine16)
    # The pattern itself is checked at these depths by linux_display_test.sh
    # and wine_crosscheck_test.sh; here the further screens.
    [ "$platform" = wine8 ] || g_compareEveryColour=1
    if StartAndCheckCoverage "$name" "$coverageDepth" "${monitors[@]}"; then
        [ "$g_screenDepth" = 8 ] && g_screenWindow=$(awk 'NR == 1 {print $1}' <<<"$g_windows")
        for i in $(seq 1 "$last"); do
            xdotool key space
            if [ "$platform" != wine8 ] || StaticScreen "${screens[$i]}"; then
                ExpectScreen "$name-space-${screens[$i]}" "${screens[$i]}" 10 "${monitors[@]}"
            fi
        done
        CheckEndsBy "$name" escape
    fi
    Finish
    ;;
esac

if StartAndCheckCoverage "$name" 32 "${monitors[@]}"; then
    # Forward through every screen with the four forward keys in turn, past
    # the last to the first.
    forward=(space Right Down Next)
    for i in $(seq 1 "$last"); do
        Press "${forward[$((i % 4))]}" "$i"
    done
    Press space 0
    # Back with the four backward keys, from the first to the last.
    Press BackSpace "$last"
    Press Prior $((last - 1))
    Press Up $((last - 2))
    Press Left $((last - 3))
    Press Home 0
    Press End "$last"
    Press 8 7
    Press 1 0
    # The help on and off by F1, then by H, also across a step: the screen
    # is exact again once it goes.
    Press 9 8
    xdotool key F1
    xdotool key F1
    ExpectScreen "$name-help-f1" "${screens[8]}" 10 "${monitors[@]}"
    xdotool key h
    xdotool key space
    xdotool key h
    ExpectScreen "$name-help-h" "${screens[9]}" 10 "${monitors[@]}"
    CheckEndsBy "$name" escape
fi

if [ "$platform" = xorg ]; then
    # Starts on the screen named, by name and by number.
    g_program=("${program[@]}" --screen whitelevel)
    StartProgram "$name-start" "${g_program[@]}"
    g_programPid=$g_lastPid
    ExpectScreen "$name-start-whitelevel" whitelevel 30 "${monitors[@]}"
    CheckEndsBy "$name-start" escape
    # --cycle 1 from the last screen: the first, then the second; Esc ends
    # it.
    g_program=("${program[@]}" --screen "$((last + 1))" --cycle 1)
    StartProgram "$name-cycle" "${g_program[@]}"
    g_programPid=$g_lastPid
    ExpectScreen "$name-cycle-start" "${screens[$last]}" 30 "${monitors[@]}"
    ExpectScreen "$name-cycle-first" "${screens[0]}" 10 "${monitors[@]}"
    ExpectScreen "$name-cycle-second" "${screens[1]}" 10 "${monitors[@]}"
    CheckEndsBy "$name-cycle" escape
else
    # The Windows build ignores its command line: it starts on the pattern.
    g_program=("${program[@]}" --screen whitelevel)
    if StartAndCheckCoverage "$name-ignored" 32 "${monitors[@]}"; then
        CheckEndsBy "$name-ignored" escape
    fi
fi
Finish
