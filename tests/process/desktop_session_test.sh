#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program in a desktop session where other programs run too.
#
#   desktop_session_test.sh keyboard none|openbox|compositing
#       Another program opens a window while the pattern is up and gets the
#       keyboard focus (openbox gives it; without a window manager xdotool
#       does; "compositing" is openbox under the xcompmgr compositor). The
#       pattern stays on every pixel; Return, which would close that window,
#       never reaches it; Esc, and in a second run Alt+F4, end the program
#       with status 0 and leave the other window open.
#   desktop_session_test.sh keyboard-wine
#       The Windows build under Wine: Alt+F4 ends it with status 0.
#   desktop_session_test.sh awake
#       With the X screen saver set to start after 3 s and display power-off
#       after 3 s, neither starts while the pattern is up (the saver state
#       read back from the server); both come back once the program has
#       ended, by Esc and by kill -9 alike.
source "$(dirname "$0")/../lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"

what=${1:?usage: desktop_session_test.sh keyboard none|openbox|compositing | keyboard-wine | awake}
RequireCommands Xvfb xwd xwininfo xdotool xdpyinfo

# Starts xmessage, a window that Return closes, and waits until it is
# viewable; sets g_otherPid and g_otherWindow.
StartOtherWindow() {
    local name=$1 deadline
    StartProgram "$name-xmessage" xmessage -name other -default okay "another program's window"
    g_otherPid=$g_lastPid
    deadline=$(($(NowMs) + 10000))
    g_otherWindow=""
    while [ -z "$g_otherWindow" ] && [ "$(NowMs)" -lt "$deadline" ]; do
        g_otherWindow=$(xdotool search --onlyvisible --classname other 2>/dev/null | head -1) || true
        sleep 0.05
    done
    [ -n "$g_otherWindow" ] || Fail "$name: xmessage showed no window"
}

# The keyboard focus's window id, or "root"/"none".
FocusWindow() {
    xdotool getwindowfocus 2>/dev/null || echo none
}

KeyboardCase() {
    local manager=$1 how name
    RequireCommands xmessage
    StartXvfb 1024x768x24
    case $manager in
        none) ;;
        openbox) RequireCommands openbox xprop; StartWindowManager ;;
        compositing)
            RequireCommands openbox xprop xcompmgr
            StartProgram xcompmgr xcompmgr
            StartWindowManager
            ;;
        *) Fail "unknown window manager '$manager': none, openbox or compositing" ;;
    esac
    for how in Escape alt+F4; do
        name=keyboard-$manager-${how/+/-}
        StartAndCheckCoverage "$name" 32 1024x768+0+0 || continue
        StartOtherWindow "$name"
        # Without a window manager nobody hands the new window the focus.
        [ "$manager" = none ] && xdotool windowfocus "$g_otherWindow" 2>/dev/null
        sleep 0.5
        Log "$name: the keyboard focus is on $(FocusWindow), the other window is $g_otherWindow"
        ComparePattern "$name-after-other-window" 1024x768+0+0 32 >/dev/null
        xdotool key Return
        sleep 0.5
        IsRunning "$g_otherPid" || Check "$name: Return reached the other window and closed it"
        IsRunning "$g_programPid" || Check "$name: Return ended the program"
        xdotool key "$how"
        WaitForExit "$g_programPid" "$g_exitSeconds"
        if [ "$g_exitStatus" = 0 ]; then
            Log "$name: $how ended the program with status 0"
        else
            Check "$name: after $how the program's status is $g_exitStatus, not 0"
        fi
        IsRunning "$g_otherPid" || Check "$name: $how closed the other window"
        kill "$g_otherPid" 2>/dev/null || true
        WaitForExit "$g_otherPid" "$g_exitSeconds"
    done
}

# Prints the screen saver's state ("on", "off" or "disabled") as the server
# reports it.
SaverState() {
    "$X_IDLE_STATE" | awk '$1 == "saver" {print $2}'
}

AwakeCase() {
    RequireProgram x-idle-state "${X_IDLE_STATE:-}"
    StartXvfb 1024x768x24
    xset s 3 0
    # Neither Xvfb nor the Xorg dummy driver has display power management;
    # the suspension that holds off the saver holds it off too, where a
    # server has it.
    xset dpms 3 3 3 2>/dev/null || true
    "$X_IDLE_STATE" >"$g_rigDir/idle.txt" || Fail "x-idle-state: $(cat "$g_rigDir/idle.txt")"
    Log "before: $(tr '\n' ' ' <"$g_rigDir/idle.txt")"
    local end state
    for end in escape kill; do
        StartAndCheckCoverage "awake-$end" 32 1024x768+0+0 || continue
        sleep 5
        state=$(SaverState)
        [ "$state" = off ] || Check "awake-$end: the screen saver is $state 5 s into the pattern, with a 3 s timeout"
        ComparePattern "awake-$end-after-5s" 1024x768+0+0 32 >/dev/null
        if [ "$end" = escape ]; then
            CheckEndsBy "awake-$end" escape
        else
            kill -9 "$g_programPid"
            WaitForExit "$g_programPid" "$g_exitSeconds"
        fi
        sleep 5
        state=$(SaverState)
        if [ "$state" = on ]; then
            Log "awake-$end: 5 s after the end the screen saver is on again"
        else
            Check "awake-$end: 5 s after the program ended ($end) the screen saver is $state, not on"
        fi
        xset s reset
    done
}

case $what in
    keyboard)
        UseLinuxProgram
        KeyboardCase "${2:?which window manager: none, openbox or compositing}"
        ;;
    keyboard-wine)
        RequireCommands wine wineboot wineserver
        UseWindowsProgram
        StartXvfb 1024x768x24
        NewWinePrefix
        StartAndCheckCoverage keyboard-wine 32 1024x768+0+0 && CheckEndsBy keyboard-wine key alt+F4
        ;;
    awake)
        UseLinuxProgram
        AwakeCase
        ;;
    *) Fail "unknown case '$what'" ;;
esac
Finish
