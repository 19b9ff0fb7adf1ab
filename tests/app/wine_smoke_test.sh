#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows executable under Wine on a private Xvfb (1024x768, no window
# manager): one window exactly covering the screen with the pattern of its
# size, a second copy that exits at once with status 0 leaving the window
# alone, and status 0 with every window gone after Esc and after a click;
# then 30 copies released at the same moment in the one prefix: exactly one
# shows its window, the 29 others exit with status 0.
#   wine_smoke_test.sh MINGW_BUILD_DIR     (empty: skipped)
source "$(dirname "$0")/../lib/rig.sh"

[ -n "${1:-}" ] || Skip "QUORVEL_MINGW_BUILD_DIR is not set: no Windows build to run under Wine"
exe=$1/app/quorvel.exe
RequireCommands Xvfb xwd xwininfo xdotool xdpyinfo wine wineboot wineserver
RequireProgram quorvel.exe "$exe"
RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"

screen="1024x768+0+0"
StartXvfb 1024x768x24
NewWinePrefix

# Starts a copy and checks that its one window covers the screen exactly.
# Sets g_pid; false when it did not come up.
StartCovering() {
    local name=$1 windows
    StartProgram "$name" wine "$exe"
    g_pid=$g_lastPid
    windows=$(WaitForWindows Quorvel 1 30)
    if [ "$(echo "$windows" | awk '{print $2}')" != "$screen" ]; then
        Check "$name: expected one window at $screen, got: ${windows:-none} ($(tail -2 "$g_outputDir/$name.log"))"
        return 1
    fi
    Log "$name: one window at $screen"
}

# Ends the running copy with `how` (escape or click) and checks its exit.
EndWith() {
    local name=$1 how=$2
    if [ "$how" = escape ]; then
        xdotool key Escape
    else
        xdotool mousemove 700 500 click 1
    fi
    WaitForExit "$g_pid" 15
    [ "$g_exitStatus" = 0 ] || Check "$name: $how ended the program with status $g_exitStatus"
    WaitForNoWindows Quorvel 5 || Check "$name: a window stayed after $how"
    Log "$name: $how ended it with status $g_exitStatus"
}

if StartCovering escape; then
    ComparePattern escape "$screen" 32
    StartProgram second wine "$exe"
    second=$g_lastPid
    WaitForExit "$second" 15
    [ "$g_exitStatus" = 0 ] || Check "second copy: ended with status $g_exitStatus"
    [ "$(ListWindows Quorvel | wc -l)" -eq 1 ] || Check "second copy: the window count changed"
    Log "second copy: exited with status $g_exitStatus"
    EndWith escape escape
fi
if StartCovering click; then
    EndWith click click
fi

# 30 copies, each waiting on a FIFO until all are started; the wineserver
# is started first and kept (-p), so that they meet it and each other at
# once. The copy that runs never ends by itself: the run is over when all
# but one have ended (or a deadline has passed, which a second runner
# causes).
copies=30
wineserver -p
fifo=$g_rigDir/start
mkfifo "$fifo"
exec 3<>"$fifo"  # read-write: opening never blocks, a late reader still gets its line
pids=()
for i in $(seq 1 "$copies"); do
    StartProgram "race-$i" bash -c 'read -r _ <"$0" && exec "$@"' "$fifo" wine "$exe"
    pids+=("$g_lastPid")
done
sleep 0.5
printf '\n%.0s' $(seq 1 "$copies") >&3
exec 3>&-
deadline=$(($(NowMs) + 120000))
while :; do
    running=()
    for pid in "${pids[@]}"; do
        [ -e "$g_rigDir/status-$pid" ] || running+=("$pid")
    done
    [ "${#running[@]}" -le 1 ] || [ "$(NowMs)" -ge "$deadline" ] && break
    sleep 0.2
done
[ "${#running[@]}" -eq 1 ] || Check "race: ${#running[@]} copies still run, expected exactly one"
for i in "${!pids[@]}"; do
    pid=${pids[$i]}
    [ -e "$g_rigDir/status-$pid" ] || continue
    WaitForExit "$pid" 5
    [ "$g_exitStatus" = 0 ] ||
        Check "race: copy $((i + 1)) ended with status $g_exitStatus ($(tail -2 "$g_outputDir/race-$((i + 1)).log"))"
done
windows=$(WaitForWindows Quorvel 1 30)
[ "$(echo "$windows" | grep -c .)" -eq 1 ] || Check "race: windows shown: ${windows:-none}, expected one"
if [ "${#running[@]}" -eq 1 ]; then
    g_pid=${running[0]}
    EndWith race escape
fi
Log "race: $((copies - ${#running[@]})) of $copies copies exited with status 0, ${#running[@]} ran"
Finish
