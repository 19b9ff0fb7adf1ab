# SPDX-License-Identifier: MIT
# The rig of the shell tests, sourced by the scripts of tests/process and
# tests/hardening and the Wine runs of tests/app and tests/res: private X
# servers (StartXvfb, StartXorgDummy and StopServer of xserver.sh beside
# it: Xvfb, or Xorg with the dummy driver and monitors placed by xrandr, on
# display numbers the servers pick themselves), a window manager, a fresh
# Wine prefix, programs started and waited for with deadlines, window lists,
# screenshots and their comparison with quorvel-render. Everything started
# here is stopped and removed on every path out of the script.
#
# Inputs (environment): QUORVEL_EXE (Windows executable, may be empty),
# QUORVEL_LINUX, QUORVEL_RENDER, SCREEN_COMPARE, TEST_OUTPUT_DIR.

set -u
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"

g_rigDir=$(mktemp -d /tmp/quorvel-test-XXXXXX)
g_outputDir=${TEST_OUTPUT_DIR:-$g_rigDir/output}
rm -rf "$g_outputDir"
mkdir -p "$g_outputDir"
g_programPids=()
g_waiterPids=()
# Window managers, compositors and other helpers: SIGTERM at the end.
g_helperPids=()
g_stoppedPids=()
g_winePrefixes=()
g_failures=0
# The title of the program's windows.
g_title=Quorvel
# The lock directory (NewRuntimeDir) and the display backend (QUORVEL_DISPLAY)
# of the copies StartLinuxProgram starts; each variable is unset when empty.
g_runtimeDir=""
g_backend=""
# How ComparePattern compares. g_compareBits "R,G,B": only the top bits of
# each channel (screen-compare --bits), for a program that keeps fewer bits
# than the screen has. g_compareEveryColour 1: at depth 8 every pixel, for a
# program whose palette colours are our own GDI's (the Linux program).
g_compareBits=""
g_compareEveryColour=0
# 1: StartProgram starts programs with fds 0-2 closed.
g_closedStreams=0

# Stops every program, helper, Wine prefix and X server started here, then
# removes the temporary folder (the output folder stays).
RigCleanup() {
    local pid prefix
    # Only what still runs: the number of a program that ended (its waiter
    # wrote its status) or of a helper already stopped may by now belong
    # to another test's process.
    for pid in "${g_programPids[@]}"; do
        [ -e "$g_rigDir/status-$pid" ] || kill -9 "$pid" 2>/dev/null || true
    done
    for pid in "${g_helperPids[@]}"; do
        Stopped "$pid" || kill -TERM "$pid" 2>/dev/null || true
    done
    for prefix in "${g_winePrefixes[@]}"; do
        WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    done
    # Braces: the shell's own "Killed" notice goes to /dev/null as well.
    for pid in "${g_waiterPids[@]}"; do
        { wait "$pid"; } 2>/dev/null || true
    done
    # A helper that outlives SIGTERM by 5 s gets SIGKILL: the end never hangs.
    for pid in "${g_helperPids[@]}"; do
        Stopped "$pid" || StopHelper "$pid" TERM
    done
    XServerCleanup
    rm -rf "$g_rigDir"
}
trap RigCleanup EXIT
trap 'exit 1' INT TERM HUP

# Sends `signal` to a helper process of this shell (a compositor, a bus)
# and waits until it is gone, with SIGKILL after 5 s.
StopHelper() {
    local pid=$1 signal=$2 deadline=$(($(NowMs) + 5000))
    Stopped "$pid" && return 0
    kill -"$signal" "$pid" 2>/dev/null || true
    while IsRunning "$pid" && [ "$(NowMs)" -lt "$deadline" ]; do
        sleep 0.05
    done
    kill -9 "$pid" 2>/dev/null || true
    { wait "$pid"; } 2>/dev/null || true
    g_stoppedPids+=("$pid")
}

# True when StopHelper has stopped and reaped `pid` already.
Stopped() {
    local stopped
    for stopped in "${g_stoppedPids[@]}"; do
        [ "$stopped" = "$1" ] && return 0
    done
    return 1
}

# Prints a line to the test log.
Log() {
    echo "-- $*"
}

# Ends the test as failed.
Fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Records a failure and lets the test go on, so that one run shows every fault.
Check() {
    echo "FAIL: $*" >&2
    g_failures=$((g_failures + 1))
}

# Ends the test as skipped (ctest SKIP_RETURN_CODE).
Skip() {
    echo "SKIP: $*"
    exit 77
}

# Ends the test: failed when any Check failed.
Finish() {
    if [ "$g_failures" -gt 0 ]; then
        echo "FAILED: $g_failures check(s); logs, screenshots and diffs in $g_outputDir" >&2
        exit 1
    fi
    echo "PASSED"
    exit 0
}

# Skips the test unless every named command exists.
RequireCommands() {
    local command
    for command in "$@"; do
        command -v "$command" >/dev/null 2>&1 || Skip "$command is not installed"
    done
}

# Fails the test unless the file is an executable program: a program the
# build should have made is missing.
RequireProgram() {
    local what=$1 path=$2
    [ -n "$path" ] || Fail "no $what given"
    [ -x "$path" ] || Fail "$what $path has not been built"
}

# Starts openbox on the current display and waits until it manages it.
StartWindowManager() {
    openbox --sm-disable >"$g_rigDir/openbox.log" 2>&1 &
    local pid=$! deadline=$(($(NowMs) + 10000))
    g_helperPids+=("$pid")
    while [ "$(NowMs)" -lt "$deadline" ]; do
        IsRunning "$pid" || Fail "openbox ended at start: $(tail -2 "$g_rigDir/openbox.log")"
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            Log "openbox manages $DISPLAY"
            return 0
        fi
        sleep 0.05
    done
    Fail "openbox did not take over $DISPLAY"
}

# Makes a fresh Wine prefix in the temporary folder and exports WINEPREFIX.
# wineboot needs a display: call this after starting an X server.
NewWinePrefix() {
    export WINEPREFIX=$g_rigDir/wine
    export WINEDEBUG=-all
    # No Mono or Gecko installer dialogs in a fresh prefix.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    g_winePrefixes+=("$WINEPREFIX")
    local started
    started=$(NowMs)
    # A fresh prefix has been seen to fail its first boot under a full
    # parallel run; a second fresh prefix is tried before the test fails.
    if ! wineboot -i >"$g_rigDir/wineboot.log" 2>&1; then
        Log "wineboot -i failed, trying a fresh prefix: $(tail -3 "$g_rigDir/wineboot.log")"
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
        rm -rf "$WINEPREFIX"
        wineboot -i >"$g_rigDir/wineboot.log" 2>&1 || Fail "wineboot -i failed: $(tail -3 "$g_rigDir/wineboot.log")"
    fi
    wineserver -w
    Log "Wine prefix ready in $(($(NowMs) - started)) ms"
}

# Stops every Wine process of the prefix, so the next program starts a new
# wineserver on the display then current.
StopWine() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
}

# A fresh private runtime directory (mode 0700) for the instance lock, so
# that copies started by other tests or people on this machine never meet
# ours. Sets g_runtimeDir.
NewRuntimeDir() {
    g_runtimeDir=$(mktemp -d "$g_rigDir/run-XXXXXX")
    chmod 0700 "$g_runtimeDir"
}

# Starts a program in the background: stdin /dev/null, stderr in NAME.log
# and stdout in NAME.out of the output folder, SIGINT at its default as from
# a terminal (a background job of a script inherits it ignored). Sets
# g_lastPid to the program's process and g_lastLog to its stderr file. A
# small waiter subshell reaps it and writes its exit status to a file, so
# that a program killed by a signal leaves no "Killed" notice of the shell
# in the test's output.
StartProgram() {
    local name=$1
    shift
    [ "$g_closedStreams" != 1 ] || set -- bash -c 'exec "$@" <&- >&- 2>&-' closed "$@"
    local pidFile=$g_rigDir/$name.$RANDOM.pid
    g_lastLog=$g_outputDir/$name.log
    (
        env --default-signal=INT "$@" </dev/null >"$g_outputDir/$name.out" 2>"$g_lastLog" &
        child=$!
        echo "$child" >"$pidFile"
        status=0
        wait "$child" || status=$?
        echo "$status" >"$g_rigDir/status-$child"
    ) 2>/dev/null &
    g_waiterPids+=("$!")
    while [ ! -s "$pidFile" ]; do
        sleep 0.01
    done
    g_lastPid=$(cat "$pidFile")
    g_programPids+=("$g_lastPid")
}

# Sets g_peak to the Linux program's VmPeak in kB on a 640x480 Xvfb of its
# own, once its window is up: the address space it needs beside its
# canvases. Ends the test on a failure.
ProgramPeakOnSmallScreen() {
    local peak
    echo "-- the program's peak on a small screen"
    StartXvfb 640x480x24
    StartLinuxProgram small
    WaitForWindows "$g_title" 1 5 >/dev/null || Fail "640x480: no window ($(cat "$g_lastLog"))"
    peak=$(awk '/^VmPeak:/ {print $2}' "/proc/$g_lastPid/status")
    DISPLAY=$g_display xdotool key Escape
    WaitForExit "$g_lastPid" 2 || Fail "640x480: Esc did not end the program"
    StopServer
    [ -n "$peak" ] && [ "$peak" -gt 0 ] || Fail "could not read the program's VmPeak"
    g_peak=$peak
    echo "   VmPeak $peak kB"
}

# Starts the Linux program QUORVEL_LINUX as NAME (see StartProgram) on the
# X display g_display alone: no Wayland display, SDL on X, DISPLAY
# g_display, the lock directory g_runtimeDir and the display backend
# g_backend, each variable unset when empty. Further arguments are a command
# that runs the program given as its arguments, such as
# bash -c 'ulimit -v 100000 && exec "$@"' limit.
StartLinuxProgram() {
    local name=$1 environment=(-u WAYLAND_DISPLAY -u DISPLAY -u XDG_RUNTIME_DIR -u QUORVEL_DISPLAY)
    shift
    [ -z "$g_display" ] || environment+=(DISPLAY="$g_display")
    [ -z "$g_runtimeDir" ] || environment+=(XDG_RUNTIME_DIR="$g_runtimeDir")
    [ -z "$g_backend" ] || environment+=(QUORVEL_DISPLAY="$g_backend")
    StartProgram "$name" "$@" env "${environment[@]}" SDL_VIDEODRIVER=x11 "$QUORVEL_LINUX"
}

# Waits up to `seconds` for a process started by StartProgram to end and sets
# g_exitStatus to its exit status (the shell's form: 128 + N for signal N).
# If it does not end in time: kills it, sets g_exitStatus to "timeout" and
# returns 1.
WaitForExit() {
    local pid=$1 seconds=$2 deadline
    deadline=$(($(NowMs) + seconds * 1000))
    while [ ! -e "$g_rigDir/status-$pid" ]; do
        if [ "$(NowMs)" -ge "$deadline" ]; then
            kill -9 "$pid" 2>/dev/null || true
            g_exitStatus=timeout
            return 1
        fi
        sleep 0.05
    done
    # The waiter writes the file in one short line; read it once complete.
    while [ ! -s "$g_rigDir/status-$pid" ]; do
        sleep 0.01
    done
    g_exitStatus=$(cat "$g_rigDir/status-$pid")
}

# Fails the check `what` unless the stderr of run `name` is exactly `line`
# (nothing when `line` is empty).
ExpectLog() {
    local what=$1 name=$2 line=$3 log=$g_outputDir/$2.log
    [ "$(cat "$log")" = "$line" ] ||
        Check "$what: stderr is '$(cat "$log")', expected '$line'"
}

# Waits up to `seconds` for the program `pid` (run `name`, see
# StartProgram) to end and checks its exit status and stderr.
ExpectEnd() {
    local what=$1 pid=$2 name=$3 seconds=$4 status=$5 line=$6
    WaitForExit "$pid" "$seconds" || true
    [ "$g_exitStatus" = "$status" ] ||
        Check "$what: the program ended with $(DescribeStatus "$g_exitStatus"), not status $status: $(cat "$g_outputDir/$name.log")"
    ExpectLog "$what" "$name" "$line"
}

# Records a failure unless the program `pid` (run `name`) still runs, and
# SIGTERM then ends it within 5 s with status 0 and nothing on stderr.
ExpectQuietEndOnTerm() {
    local what=$1 pid=$2 name=$3
    if [ -e "$g_rigDir/status-$pid" ]; then
        Check "$what: the program ended by itself with status $(cat "$g_rigDir/status-$pid"): $(cat "$g_outputDir/$name.log")"
        return
    fi
    kill -TERM "$pid"
    ExpectEnd "$what, SIGTERM" "$pid" "$name" 5 0 ""
}

# Names an exit status as WaitForExit sets it: "status N", "signal NAME", or
# "no end in time".
DescribeStatus() {
    if [ "$1" = timeout ]; then
        echo "no end in time"
    elif [ "$1" -gt 128 ]; then
        echo "signal $(kill -l $(($1 - 128)) 2>/dev/null || echo $(($1 - 128)))"
    else
        echo "status $1"
    fi
}

# Viewable windows titled `title` on g_display, one line each:
# "ID WIDTHxHEIGHT+X+Y" with X and Y the absolute position on the root
# window, sorted by position.
ListWindows() {
    local title=$1 id geometry
    xwininfo -display "$g_display" -root -tree 2>/dev/null |
        sed -nE "s/^ *(0x[0-9a-f]+) \"$title\": .* ([0-9]+x[0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\1 \2+\3+\4/p" |
        while read -r id geometry; do
            xwininfo -display "$g_display" -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' &&
                echo "$id $geometry"
        done | sort -t+ -k2,2n -k3,3n
}

# Number of viewable windows titled `title` on g_display.
CountWindows() {
    ListWindows "$1" | wc -l
}

# Waits up to `seconds` until exactly `count` viewable windows titled
# `title` exist; prints their list (see ListWindows) either way, and is
# false unless the last list has `count` windows. With `expected` (geometries
# "WIDTHxHEIGHT+X+Y", one per line, sorted), waits on while the windows are
# still being placed, up to 5 s after their count is right.
WaitForWindows() {
    local title=$1 count=$2 seconds=$3 expected=${4:-} deadline list="" settle="" shown=-1
    deadline=$(($(NowMs) + seconds * 1000))
    while [ "$(NowMs)" -lt "$deadline" ]; do
        list=$(ListWindows "$title")
        shown=0
        [ -z "$list" ] || shown=$(wc -l <<<"$list")
        if [ "$shown" -eq "$count" ]; then
            [ -z "$expected" ] && break
            [ "$(awk '{print $2}' <<<"$list" | sort)" = "$expected" ] && break
            [ -n "$settle" ] || settle=$(($(NowMs) + 5000))
            [ "$(NowMs)" -lt "$settle" ] || break
        fi
        sleep 0.1
    done
    [ -z "$list" ] || echo "$list"
    [ "$shown" -eq "$count" ]
}

# Waits up to `seconds` until no viewable window titled `title` is left;
# false on timeout.
WaitForNoWindows() {
    WaitForWindows "$1" 0 "$2" >/dev/null
}

# Starts the Linux program (StartLinuxProgram) and checks that it runs
# normally: it shows its window within 5 s, and Esc ends it within 2 s with
# status 0. `what` names the situation for the failure messages. Its stderr
# is in g_lastLog.
g_normalRuns=0
ExpectNormalRun() {
    local what=$1
    g_normalRuns=$((g_normalRuns + 1))
    StartLinuxProgram "normal-$g_normalRuns"
    WaitForWindows "$g_title" 1 5 >/dev/null ||
        Fail "$what: no window appeared within 5 s ($(cat "$g_lastLog"))"
    DISPLAY=$g_display xdotool key Escape
    WaitForExit "$g_lastPid" 2 || Fail "$what: Esc did not end the program within 2 s"
    [ "$g_exitStatus" = 0 ] || Fail "$what: Esc ended it with $(DescribeStatus "$g_exitStatus"): $(cat "$g_lastLog")"
}

# Prints the class, depth and channel masks of the current display's default
# visual, e.g. "TrueColor 16 0xf800 0x7e0 0x1f".
DefaultVisual() {
    xdpyinfo | awk '
        /default visual id:/ { wanted = $4 }
        $1 == "visual" && $2 == "id:" && $3 == wanted { found = 1 }
        found && $1 == "class:" { class = $2 }
        found && $1 == "depth:" { depth = $2 }
        found && /masks:/ { gsub(",", ""); print class, depth, $5, $6, $7; exit }'
}

# Writes a dump of the whole screen.
Screenshot() {
    xwd -root -silent -display "$g_display" >"$1" || Fail "xwd could not read $g_display"
}

# Renders the pattern of a WIDTHxHEIGHT window at `depth` (32, 16, 15 or 8)
# once per script and prints the file name.
RenderExpected() {
    local size=$1 depth=$2 file="$g_rigDir/render-$1-$2.png"
    if [ ! -e "$file" ]; then
        "$QUORVEL_RENDER" "$size" --depth "$depth" -o "$file" >"$g_rigDir/render.log" 2>&1 ||
            Fail "quorvel-render $size --depth $depth failed: $(cat "$g_rigDir/render.log")"
    fi
    echo "$file"
}

# Compares the screen area of monitor "WIDTHxHEIGHT+X+Y" with quorvel-render
# of that size at `depth`; ellipse outlines are counted apart. Uses the root
# dump `shot` when given, and screenshots again for a few seconds while it
# differs (a window may still be painting); records a failure if it never
# matches, with the expected render beside the actual and diff pictures.
# Prints the final report.
#
# At depth 8 only the static colours are compared (unless
# g_compareEveryColour is 1): the grey runs and ramps are left out, and so is
# every pixel whose colour at full depth is not one of the 20 static colours
# (the emblems' smoothing tones), since Wine maps those on its own. The dump
# is then of the window `window` itself, with its own colormap: the programs
# give their windows a private colormap, which nobody installs on a server
# without a window manager, so the root window's dump shows other colours
# than the program drew. With g_compareBits only those top bits count.
ComparePattern() {
    local name=$1 monitor=$2 depth=$3 window=${4:-} shot=${5:-} width height x y expected layout attempt output status
    IFS='x+' read -r width height x y <<<"$monitor"
    expected=$(RenderExpected "${width}x${height}" "$depth") || exit 1
    layout=$("$QUORVEL_RENDER" "${width}x${height}" --layout) || Fail "quorvel-render --layout failed"
    local options=(--at "$x,$y")
    if [ "$depth" -le 8 ]; then
        [ -n "$window" ] || Fail "$name: a depth-8 comparison needs the window"
        options=()
        if [ "$g_compareEveryColour" != 1 ]; then
            options=(--static-colours-only --static-in "$(RenderExpected "${width}x${height}" 32)")
        fi
        shot=""
    fi
    if [ -n "$g_compareBits" ]; then
        options+=(--bits "$g_compareBits")
    fi
    for attempt in $(seq 1 10); do
        if [ -z "$shot" ] || [ "$attempt" -gt 1 ]; then
            shot=$g_rigDir/$name.xwd
            if [ "$depth" -le 8 ]; then
                xwd -id "$window" -silent -display "$g_display" >"$shot" || Fail "xwd could not read window $window"
            else
                Screenshot "$shot"
            fi
        fi
        status=0
        output=$("$SCREEN_COMPARE" "$shot" "$expected" --pattern "$layout" "${options[@]}" \
            --out "$g_outputDir" --name "$name") || status=$?
        [ "$status" -eq 0 ] && break
        [ "$status" -eq 2 ] && break
        sleep 0.3
    done
    echo "$output"
    [ "$status" -eq 0 ] || cp "$expected" "$g_outputDir/$name-expected.png"
    case $status in
        0) ;;
        1) Check "$name: the screen differs from quorvel-render ${width}x${height} --depth $depth${g_compareBits:+ (top bits $g_compareBits)}" ;;
        *) Check "$name: comparison failed" ;;
    esac
}

# Runs the check `name`: passes when the command succeeds. Its output goes to
# a log in the output folder (g_lastCheckLog), whose end a failure shows.
Expect() {
    local name=$1
    shift
    g_lastCheckLog=$g_outputDir/check-$(tr -c 'A-Za-z0-9' '_' <<<"$name" | head -c 100).log
    if "$@" >"$g_lastCheckLog" 2>&1; then
        echo "PASS  $name"
        return 0
    fi
    Check "$name"
    tail -n 15 "$g_lastCheckLog" | sed 's/^/      | /' >&2
    return 1
}
