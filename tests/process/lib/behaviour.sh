# SPDX-License-Identifier: MIT
# The behaviour checks that the Windows executable under Wine and the Linux
# program share: one window per monitor at exactly its rectangle showing the
# pattern of its size, a second copy that exits at once and changes nothing,
# Esc and a left click that end the program with status 0 and remove every
# window, and a new copy after kill -9. Sourced after tests/lib/rig.sh.
#
# The program is the command in the array g_program; its windows are the
# viewable X windows titled "Quorvel".

# Generous deadlines: they only bound a hang, they do not measure speed.
g_startSeconds=30
g_exitSeconds=15

# Chooses the Windows executable, run by Wine, as the program; the test
# skips when no Windows build was given.
UseWindowsProgram() {
    [ -n "${QUORVEL_EXE:-}" ] || Skip "QUORVEL_MINGW_BUILD_DIR is not set: no Windows build to run under Wine"
    RequireProgram quorvel.exe "$QUORVEL_EXE"
    RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
    RequireProgram screen-compare "${SCREEN_COMPARE:-}"
    g_program=(wine "$QUORVEL_EXE")
}

# Chooses the Linux program, with a private runtime directory so that the
# instance lock of these copies meets no other copy on this machine.
UseLinuxProgram() {
    RequireProgram quorvel "${QUORVEL_LINUX:-}"
    RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
    RequireProgram screen-compare "${SCREEN_COMPARE:-}"
    NewRuntimeDir
    export XDG_RUNTIME_DIR=$g_runtimeDir
    g_program=("$QUORVEL_LINUX")
}

# Starts the program and checks that it covers exactly the given monitors
# ("WIDTHxHEIGHT+X+Y", X root coordinates), each with the pattern of its size
# at `depth`. Leaves the program running; sets g_programPid and g_windows.
StartAndCheckCoverage() {
    local name=$1 depth=$2
    shift 2
    local monitors=("$@") expected actual monitor
    expected=$(printf '%s\n' "${monitors[@]}" | sort)
    StartProgram "$name" "${g_program[@]}"
    g_programPid=$g_lastPid
    g_windows=$(WaitForWindows "$g_title" "${#monitors[@]}" "$g_startSeconds" "$expected")
    if ! IsRunning "$g_programPid"; then
        WaitForExit "$g_programPid" 1
        Check "$name: the program ended at start with status $g_exitStatus: $(tail -3 "$g_outputDir/$name.log")"
        return 1
    fi
    actual=$(awk '{print $2}' <<<"$g_windows" | sort)
    if [ "$actual" != "$expected" ]; then
        Check "$name: windows $(echo $actual) where the monitors are $(echo $expected)"
        xwininfo -root -tree >"$g_outputDir/$name-windows.txt" 2>&1
    else
        Log "$name: one window per monitor: $(echo $actual)"
    fi
    # One dump for all monitors; a monitor that differs is dumped again.
    Screenshot "$g_rigDir/covered.xwd"
    local i=0
    for monitor in "${monitors[@]}"; do
        ComparePattern "$name-monitor$i-${monitor%%+*}" "$monitor" "$depth" \
            "$(awk -v m="$monitor" '$2 == m {print $1; exit}' <<<"$g_windows")" "$g_rigDir/covered.xwd"
        i=$((i + 1))
    done
}

# With the program running: a second copy exits at once with status 0, makes
# no window and leaves the windows of the first one as they are.
CheckSecondCopy() {
    local name=$1
    Screenshot "$g_rigDir/first.xwd"
    StartProgram "$name-second" "${g_program[@]}"
    WaitForExit "$g_lastPid" "$g_exitSeconds"
    [ "$g_exitStatus" = 0 ] || Check "$name: a second copy ended with status $g_exitStatus, not 0"
    local after
    after=$(ListWindows "$g_title")
    [ "$after" = "$g_windows" ] ||
        Check "$name: a second copy changed the windows from [$(echo $g_windows)] to [$(echo $after)]"
    IsRunning "$g_programPid" || Check "$name: the first copy ended when a second one started"
    local status=0 output
    Screenshot "$g_rigDir/second.xwd"
    output=$("$SCREEN_COMPARE" "$g_rigDir/second.xwd" "$g_rigDir/first.xwd" --out "$g_outputDir" \
        --name "$name-second-copy") || status=$?
    [ "$status" -eq 0 ] || Check "$name: the screen changed when a second copy started: $output"
    Log "$name: second copy exited with status $g_exitStatus, windows and screen unchanged"
}

# Ends the running program with `how`: "escape" (xdotool key Escape, to
# whichever window has the keyboard focus), "key KEYS" (xdotool key KEYS,
# such as alt+F4) or "click X Y" (left button at the root position). Checks exit status 0, that every window is gone and that the
# screen is black again (the root window of a fresh server).
CheckEndsBy() {
    local name=$1 how=$2
    shift 2
    case $how in
        escape) xdotool key Escape ;;
        key) xdotool key "$1" ;;
        click) xdotool mousemove "$1" "$2" click 1 ;;
    esac
    WaitForExit "$g_programPid" "$g_exitSeconds"
    if [ "$g_exitStatus" != 0 ]; then
        Check "$name: after $how${*:+ $*} the program ended with status $g_exitStatus, not 0"
    else
        Log "$name: $how${*:+ $*} ended the program with status 0"
    fi
    WaitForNoWindows "$g_title" "$g_exitSeconds" || Check "$name: windows left after $how: $(ListWindows "$g_title")"
}

# After kill -9 of a running copy a new copy starts and covers the monitors:
# the instance guard died with the killed process.
CheckRestartAfterKill() {
    local name=$1 depth=$2
    shift 2
    kill -9 "$g_programPid" 2>/dev/null || true
    WaitForExit "$g_programPid" "$g_exitSeconds"
    WaitForNoWindows "$g_title" "$g_exitSeconds" || Check "$name: windows left after kill -9"
    StartAndCheckCoverage "$name-after-kill" "$depth" "$@" || return 0
    CheckEndsBy "$name-after-kill" escape
}

# Checks that the screen shows nothing of the program: every monitor black.
CheckScreenBlack() {
    local name=$1 root status output
    root=$(xdpyinfo | awk '/dimensions:/ {print $2; exit}')
    Screenshot "$g_rigDir/after.xwd"
    status=0
    output=$("$SCREEN_COMPARE" "$g_rigDir/after.xwd" "solid:000000:$root" --out "$g_outputDir" \
        --name "$name-after-exit") || status=$?
    [ "$status" -eq 0 ] || Check "$name: the screen is not black after the program ended: $output"
}
