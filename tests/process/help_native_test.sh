#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The help and the native-mode check on real X servers.
#
#   help_native_test.sh native   Xorg (dummy driver) whose outputs name a
#       preferred mode, one monitor at another mode and one at it: the Linux
#       program says so in exactly one line on stderr, the help probe reads
#       both preferred modes through the display configuration, and under
#       Wine (when a Windows build is given) the Windows build reads either
#       the same modes or none, never another.
#   help_native_test.sh wine     Xorg (dummy driver) with a landscape and a
#       portrait monitor: the help over the pattern drawn by the Windows
#       build under Wine and by the Linux build are the same, pixel for pixel;
#       with Wine at 144 DPI the Windows build's help changes (it names the
#       scale, through GetDpiForMonitor found at run time).
source "$(dirname "$0")/../lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"

mode=${1:?usage: help_native_test.sh native|wine}
RequireCommands Xorg xrandr xwd xwininfo xdotool xdpyinfo
RequireProgram help-probe "${QUORVEL_HELP_PROBE:-}"
RequireProgram quorvel "${QUORVEL_LINUX:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"
NewRuntimeDir

# Starts Xorg with the dummy driver: DUMMY0 prefers 1280x1024 and is set to
# 1024x768 at 0,0; DUMMY1 prefers 800x600 and is set to it at 1024,0. An
# output's own Monitor section (Option "Monitor-DUMMYn") gives it its modes
# and PreferredMode once the output is on, so DUMMY1 is switched on at a
# mode of our own first.
StartPreferredModeServer() {
    local base=$g_rigDir/preferred
    cat >"$base.conf" <<CONF
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
    Option "Monitor-DUMMY0" "wide"
    Option "Monitor-DUMMY1" "small"
EndSection
Section "Monitor"
    Identifier "wide"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "1280x1024_p" 80.0 1280 1288 1296 1304 1024 1025 1026 1027
    Option "PreferredMode" "1280x1024_p"
EndSection
Section "Monitor"
    Identifier "small"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "800x600_p" 30.0 800 808 816 824 600 601 602 603
    Option "PreferredMode" "800x600_p"
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "wide"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 4096 2160
    EndSubSection
EndSection
CONF
    mkdir -p "$base.conf.d"
    XServerLaunch xorg "$base.xlog" Xorg -br -noreset -nolisten tcp -config "$base.conf" \
        -configdir "$base.conf.d" -logfile "$base.xlog" || Fail "could not start Xorg: $g_xError"
    XRandr --output DUMMY0 --mode 1024x768 --pos 0x0 --primary || Fail "xrandr: DUMMY0 1024x768"
    XRandr --newmode 640x480_q 20 640 648 656 664 480 481 482 483 || Fail "xrandr --newmode"
    XRandr --addmode DUMMY1 640x480_q || Fail "xrandr --addmode DUMMY1"
    XRandr --output DUMMY1 --mode 640x480_q --pos 1024x0 || Fail "xrandr: DUMMY1 640x480"
    XRandr --query >/dev/null
    XRandr --output DUMMY1 --mode 800x600_p --pos 1024x0 || Fail "xrandr: DUMMY1 800x600_p"
    local placed
    placed=$(XRandr --listactivemonitors | awk 'NR > 1 {print $3}' | sed -E 's#/[0-9]+##g' | tr '\n' ' ')
    [ "$placed" = "1024x768+0+0 800x600+1024+0 " ] || Fail "monitors placed: $placed"
    XRandr --verbose >"$g_outputDir/xrandr.txt"
    Log "Xorg dummy on $g_display: $placed(preferred 1280x1024 and 800x600)"
}

# Starts `command...` as NAME on the current display, waits for its `count`
# windows and ends it with Esc; its stdout is in NAME.out, stderr NAME.log.
RunUntilEsc() {
    local name=$1 count=$2
    shift 2
    StartProgram "$name" env -u WAYLAND_DISPLAY -u QUORVEL_DISPLAY DISPLAY="$g_display" \
        XDG_RUNTIME_DIR="$g_runtimeDir" "$@"
    local pid=$g_lastPid
    WaitForWindows "$g_title" "$count" "$g_startSeconds" >/dev/null ||
        Check "$name: $(CountWindows "$g_title") windows, not $count: $(tail -3 "$g_outputDir/$name.log")"
    g_shownPid=$pid
}

# Ends the program RunUntilEsc started.
EndByEsc() {
    local name=$1
    xdotool key Escape
    WaitForExit "$g_shownPid" "$g_exitSeconds" || Check "$name: Esc did not end it"
    WaitForNoWindows "$g_title" "$g_exitSeconds" || Check "$name: windows left after Esc"
}

# Dumps the screen once two dumps 0.3 s apart agree (the windows have
# finished painting), into FILE.
SteadyScreenshot() {
    local file=$1 attempt
    Screenshot "$file"
    for attempt in $(seq 1 20); do
        sleep 0.3
        Screenshot "$file.next"
        if cmp -s "$file" "$file.next"; then
            rm -f "$file.next"
            return 0
        fi
        mv "$file.next" "$file"
    done
    Fail "the screen did not settle"
}

case $mode in
native)
    StartPreferredModeServer
    expectedLine="quorvel: monitor 0,0 1024x768 is not at its native mode 1280x1024: set that mode for a sharp pattern"
    RunUntilEsc linux 2 "$QUORVEL_LINUX"
    EndByEsc linux
    actual=$(cat "$g_outputDir/linux.log")
    [ "$actual" = "$expectedLine" ] ||
        Check "the program's stderr is not the one native-mode line (expected, actual):
$expectedLine
$actual"

    expectedProbe="monitor 0,0 1024x768 dpi 96 preferred 1280x1024
monitor 1024,0 800x600 dpi 96 preferred 800x600"
    RunUntilEsc probe 2 "$QUORVEL_HELP_PROBE"
    EndByEsc probe
    actual=$(cat "$g_outputDir/probe.out")
    [ "$actual" = "$expectedProbe" ] ||
        Check "the display configuration over our layer (expected, actual):
$expectedProbe
$actual"

    if [ -n "${QUORVEL_HELP_PROBE_EXE:-}" ] && command -v wine >/dev/null 2>&1; then
        RequireProgram help-probe.exe "$QUORVEL_HELP_PROBE_EXE"
        NewWinePrefix
        RunUntilEsc wine-probe 2 wine "$QUORVEL_HELP_PROBE_EXE"
        EndByEsc wine-probe
        StopWine
        actual=$(tr -d '\r' <"$g_outputDir/wine-probe.out")
        Log "Wine's display configuration: $(echo $actual)"
        # Each line names the monitor as ours does, then the same preferred
        # mode or none at all.
        while IFS= read -r ours && IFS= read -r theirs <&3; do
            prefix=${ours% preferred *}
            case $theirs in
                "$ours" | "$prefix unknown "* | "$prefix no-path") ;;
                *) Check "under Wine: '$theirs' where ours is '$ours'" ;;
            esac
        done <<<"$expectedProbe" 3<<<"$actual"
        [ "$(wc -l <<<"$actual")" = 2 ] || Check "under Wine: $(wc -l <<<"$actual") monitors"
    else
        Log "no Windows build or no Wine: Wine's answer not checked"
    fi
    ;;
wine)
    [ -n "${QUORVEL_HELP_PROBE_EXE:-}" ] || Skip "QUORVEL_MINGW_BUILD_DIR is not set: no Windows build to run under Wine"
    RequireCommands wine wineboot wineserver
    RequireProgram help-probe.exe "$QUORVEL_HELP_PROBE_EXE"
    StartXorgDummy 1024x768+0+0 768x1024+1024+0
    RunUntilEsc linux-help 2 "$QUORVEL_HELP_PROBE"
    SteadyScreenshot "$g_rigDir/linux.xwd"
    EndByEsc linux-help
    NewWinePrefix
    RunUntilEsc wine-help 2 wine "$QUORVEL_HELP_PROBE_EXE"
    SteadyScreenshot "$g_rigDir/wine.xwd"
    EndByEsc wine-help
    StopWine
    [ "$(tr -d '\r' <"$g_outputDir/wine-help.out")" = "$(cat "$g_outputDir/linux-help.out")" ] ||
        Check "the probes read other monitors: $(cat "$g_outputDir/linux-help.out") under Wine: $(tr -d '\r' <"$g_outputDir/wine-help.out")"
    status=0
    output=$("$SCREEN_COMPARE" "$g_rigDir/wine.xwd" "$g_rigDir/linux.xwd" --out "$g_outputDir" \
        --name help-wine-vs-linux) || status=$?
    echo "$output"
    [ "$status" -eq 0 ] || Check "the help under Wine differs from the Linux build's"

    # At 144 DPI (Wine's LogPixels) the program finds GetDpiForMonitor at run
    # time and its help names the scale: the screen is no longer the one at
    # 96 DPI.
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f \
        >"$g_rigDir/reg.log" 2>&1 || Fail "wine reg add LogPixels: $(tail -2 "$g_rigDir/reg.log")"
    wineserver -w
    RunUntilEsc wine-scaled 2 wine "$QUORVEL_HELP_PROBE_EXE"
    SteadyScreenshot "$g_rigDir/wine-scaled.xwd"
    EndByEsc wine-scaled
    StopWine
    expectedScaled=$(sed 's/ dpi 96 / dpi 144 /' "$g_outputDir/linux-help.out")
    [ "$(tr -d '\r' <"$g_outputDir/wine-scaled.out")" = "$expectedScaled" ] ||
        Check "at 144 DPI Wine gives: $(tr -d '\r' <"$g_outputDir/wine-scaled.out"), not: $expectedScaled"
    "$SCREEN_COMPARE" "$g_rigDir/wine-scaled.xwd" "$g_rigDir/wine.xwd" --name scaled \
        >"$g_rigDir/scaled.txt" 2>&1
    if grep -qE '^scaled: .*: [1-9][0-9]* differing pixels' "$g_rigDir/scaled.txt"; then
        Log "$(head -1 "$g_rigDir/scaled.txt")"
    else
        Check "at 144 DPI the help under Wine names no scale: $(head -2 "$g_rigDir/scaled.txt")"
    fi
    ;;
*) Fail "unknown mode $mode" ;;
esac
Finish
