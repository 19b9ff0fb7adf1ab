#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program while the monitors change under it, on an Xorg dummy server:
# after each change every monitor the server lists is covered by exactly one
# window at its rectangle (two monitors on one rectangle, a clone, by one),
# each showing quorvel-render's pattern of its new size, within a deadline
# of the change; Esc still ends the program with status 0 afterwards.
#
#   display_change_test.sh linux [openbox]   changes made with xrandr: a new
#       mode, a turn to portrait, a monitor added, one removed, another
#       primary, a clone
#   display_change_test.sh wine              changes made by a Windows program
#       (ChangeDisplaySettingsExA), the only ones Wine passes on: it does not
#       follow changes that other X clients make
#
# QUORVEL_CHANGE_MS (default 1000): how long after a change the screen may
# take to show the new patterns.
source "$(dirname "$0")/../lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"

program=${1:?usage: display_change_test.sh linux [openbox] | wine}
manager=${2:-none}
deadlineMs=${QUORVEL_CHANGE_MS:-1000}
RequireCommands Xorg xrandr xwd xwininfo xdotool xdpyinfo
[ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || Skip "the Xorg dummy driver is not installed"

# The active monitors as the server lists them now, "WIDTHxHEIGHT+X+Y" in
# root coordinates, each rectangle once, sorted.
ActiveMonitors() {
    XRandr --listactivemonitors | awk 'NR > 1 {print $3}' |
        sed -E 's#^([0-9]+)/[0-9]+x([0-9]+)/[0-9]+\+#\1x\2+#' | sort -u
}

# Gives output DUMMYn a WIDTHxHEIGHT mode it can take later.
AddMode() {
    local output=$1 size=$2 width height mode
    IFS=x read -r width height <<<"$size"
    mode="${size}_q"
    XRandr --query | grep -q "^   $mode " ||
        XRandr --newmode "$mode" $((((width + 24) * (height + 3) * 60 + 500000) / 1000000)) \
            "$width" $((width + 8)) $((width + 16)) $((width + 24)) \
            "$height" $((height + 1)) $((height + 2)) $((height + 3))
    XRandr --addmode "$output" "$mode"
}

# After the change `what`, made at `changedMs`: waits until the windows
# cover exactly the active monitors (with g_checkGeometry) and a screenshot
# shows each one's pattern; fails the check if that takes longer than the
# deadline.
CheckFollows() {
    local what=$1 changedMs=$2 expected windows shotMs matched="" monitor status compared
    expected=$(ActiveMonitors)
    compared=$expected
    [ -z "$g_primaryOnly" ] || compared=$(grep -E '\+0\+0$' <<<"$expected")
    local count
    count=$(wc -l <<<"$expected")
    while :; do
        windows=$(ListWindows "$g_title")
        shotMs=$(NowMs)
        if [ -z "$g_checkGeometry" ] || [ "$(awk '{print $2}' <<<"$windows" | sort)" = "$expected" ]; then
            Screenshot "$g_rigDir/change.xwd"
            matched=yes
            for monitor in $compared; do
                status=0
                "$SCREEN_COMPARE" "$g_rigDir/change.xwd" "$(RenderExpected "${monitor%%+*}" 32)" \
                    --at "$(cut -d+ -f2 <<<"$monitor"),$(cut -d+ -f3 <<<"$monitor")" \
                    --pattern "$("$QUORVEL_RENDER" "${monitor%%+*}" --layout)" >/dev/null || status=$?
                [ "$status" -eq 0 ] || { matched=""; break; }
            done
            [ -n "$matched" ] && break
        fi
        [ $((shotMs - changedMs)) -le $((deadlineMs + 5000)) ] || break
        sleep 0.05
    done
    if [ -z "$matched" ]; then
        Check "$what: the windows [$(echo $(awk '{print $2}' <<<"$windows"))] do not show the patterns of the monitors [$(echo $expected)]"
        local i=0
        for monitor in $compared; do
            ComparePattern "$what-$i" "$monitor" 32 >/dev/null
            i=$((i + 1))
        done
    elif [ $((shotMs - changedMs)) -gt "$deadlineMs" ]; then
        Check "$what: the new patterns showed $((shotMs - changedMs)) ms after the change, more than $deadlineMs ms"
    else
        Log "$what: $count monitor(s) [$(echo $expected)], [$(echo $compared)] compared, covered with their patterns $((shotMs - changedMs)) ms after the change"
        if [ -n "$g_primaryOnly" ]; then
            for monitor in $expected; do
                [ "$monitor" = "$compared" ] && continue
                "$SCREEN_COMPARE" "$g_rigDir/change.xwd" "$(RenderExpected "${monitor%%+*}" 32)" \
                    --at "$(cut -d+ -f2 <<<"$monitor"),$(cut -d+ -f3 <<<"$monitor")" \
                    --pattern "$("$QUORVEL_RENDER" "${monitor%%+*}" --layout)" | sed 's/^/-- not compared: /'
            done
        fi
    fi
    IsRunning "$g_programPid" || Fail "$what: the program ended: $(tail -3 "$g_outputDir/$g_name.log")"
}

# A change by xrandr; the deadline runs from its return.
Change() {
    local what=$1 changedMs
    shift
    XPlaceMonitors "$@" || Fail "$what: $g_xError"
    changedMs=$(NowMs)
    CheckFollows "$what" "$changedMs"
}

case $program in
    linux)
        UseLinuxProgram
        g_checkGeometry=yes
        g_primaryOnly=""
        # Room for every layout below.
        g_xorgVirtual=(4096 2048)
        monitors=(1920x1080+0+0 1080x1920+1920+0)
        StartXorgDummy "${monitors[@]}"
        if [ "$manager" = openbox ]; then
            RequireCommands openbox xprop
            StartWindowManager
        fi
        g_name=change-linux-$manager
        StartAndCheckCoverage "$g_name" 32 "${monitors[@]}" || Finish
        Change "new mode of the primary" 1280x720+0+0 1080x1920+1920+0
        Change "primary turned to portrait" 720x1280+0+0 1080x1920+1920+0
        Change "monitor added" 720x1280+0+0 1080x1920+1920+0 1024x768+3000+0
        Change "monitor removed" 720x1280+0+0 1080x1920+1920+0
        XRandr --output DUMMY1 --primary || Fail "xrandr could not make DUMMY1 the primary"
        CheckFollows "another monitor made primary" "$(NowMs)"
        Change "second monitor cloning the first" 1920x1080+0+0 1920x1080+0+0
        Change "back to two monitors" 1920x1080+0+0 1080x1920+1920+0
        CheckEndsBy "$g_name" escape
        ;;
    wine)
        RequireCommands wine wineboot wineserver
        UseWindowsProgram
        # Wine keeps the X window of a window that covers a whole monitor at
        # the monitor's first size and shows the window's new rectangle inside
        # it: only the screen's pixels tell what the program did.
        g_checkGeometry=""
        # For the same reason the old, larger X window of a shrunk primary can
        # lie over a neighbouring monitor when Wine stacks it on top: only the
        # primary monitor's pixels are compared; the others' are logged.
        g_primaryOnly=yes
        # Wine and its server add their own latency, which grows with the
        # machine's load; the time taken is logged either way.
        deadlineMs=$((deadlineMs * 3))
        probe=${QUORVEL_CHANGE_MODE_EXE:-}
        RequireProgram change-mode.exe "$probe"
        monitors=(1920x1080+0+0 1080x1920+1920+0)
        StartXorgDummy "${monitors[@]}"
        AddMode DUMMY0 1280x720
        AddMode DUMMY1 768x1024
        NewWinePrefix
        g_name=change-wine
        StartAndCheckCoverage "$g_name" 32 "${monitors[@]}" || Finish
        for change in "1280 720 \\\\.\\DISPLAY1" "768 1024 \\\\.\\DISPLAY2"; do
            read -r width height device <<<"$change"
            wine "$probe" "$width" "$height" "$device" >"$g_rigDir/change-mode.log" 2>&1 ||
                Fail "change-mode.exe $change failed: $(cat "$g_rigDir/change-mode.log")"
            changedMs=$(NowMs)
            CheckFollows "Wine: $device to ${width}x$height" "$changedMs"
        done
        CheckEndsBy "$g_name" escape
        ;;
    *) Fail "unknown program '$program': linux or wine" ;;
esac
Finish
