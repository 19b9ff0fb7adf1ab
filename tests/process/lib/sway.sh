# SPDX-License-Identifier: MIT
# Private sway compositors for the Wayland tests, sourced after
# tests/lib/rig.sh: sway's headless backend with the pixman renderer (no
# GPU, no input devices), a configuration of the test's own without
# Xwayland, run as the unprivileged user of lib/unprivileged.sh in a
# runtime folder of that user. The program and every client (swaymsg,
# grim, wtype, wl-click) run as that user with the same clean environment,
# so the program's instance lock lives in that runtime folder too.
#
# Outputs are given as "WIDTHxHEIGHT@SCALE" in device pixels, placed side
# by side from the left in that order (logical positions).
#
# Inputs (environment): WL_CLICK, the wl-click tool of tests/tools.

RequireCommands sway swaymsg grim wtype jq setpriv timeout
RequireProgram wl-click "${WL_CLICK:-}"
source "$(dirname "${BASH_SOURCE[0]}")/unprivileged.sh"
RequireTestUserCanRun "${QUORVEL_LINUX:-}" "$WL_CLICK"

g_swayPid=""
g_swayRun=""
g_swaySocket=""
g_swayIpc=""
# The outputs of the sway started last: "NAME WIDTHxHEIGHT@SCALE X Y" (X, Y
# logical), one per line.
g_swayOutputs=""

# Prints the environment (env arguments) of every process on the sway
# started last: only what the test sets, plus the sanitizers' options.
SwayEnvironment() {
    printf '%s\n' -i "PATH=/usr/bin:/bin" "HOME=$g_swayRun" "XDG_RUNTIME_DIR=$g_swayRun" \
        "XDG_CONFIG_HOME=$g_swayRun/config" "LANG=C.UTF-8"
    [ -z "$g_swaySocket" ] || printf '%s\n' "WAYLAND_DISPLAY=$g_swaySocket"
    [ -z "$g_swayIpc" ] || printf '%s\n' "SWAYSOCK=$g_swayIpc"
    SanitizerEnvironment
}

# Runs a command as the sway user on the sway started last, in its
# environment, with a bound of `seconds` (killed after it).
AsSwayUser() {
    AsTestUserIn "$1" SwayEnvironment "${@:2}"
}

# swaymsg on the sway started last; its answers go to the log of the sway.
SwayMsg() {
    AsSwayUser 10 swaymsg "$@" >>"$g_outputDir/swaymsg.log" 2>&1 ||
        Check "swaymsg $* failed: $(tail -3 "$g_outputDir/swaymsg.log")"
}

# The logical length of `device` pixels at `scale`; fails the test unless
# it is whole (the test's outputs are chosen so that it is).
LogicalLength() {
    awk -v device="$1" -v scale="$2" 'BEGIN {
        logical = device / scale
        if (logical != int(logical)) exit 1
        print logical
    }' || Fail "$1 device pixels at scale $2 are no whole number of logical pixels"
}

# The logical length sway 1.7 gives `device` pixels at `scale`: cut to a
# whole number where it is none (1366 at 1.75: 780).
CutLogicalLength() {
    awk -v device="$1" -v scale="$2" 'BEGIN { print int(device / scale) }'
}

# Sets the outputs HEADLESS-1.. of the sway started last to the modes
# "WIDTHxHEIGHT@SCALE" given, side by side (logical positions), enabled,
# disables the outputs beyond them, and records them in g_swayOutputs. A
# size that is no whole multiple of its scale is set as a custom mode.
g_swayOutputTotal=0
PlaceSwayOutputs() {
    local index=0 x=0 mode size scale width
    g_swayOutputs=""
    for mode in "$@"; do
        index=$((index + 1))
        size=${mode%@*}
        scale=${mode#*@}
        width=$(CutLogicalLength "${size%x*}" "$scale")
        SwayMsg -- output "HEADLESS-$index" enable mode --custom "$size" scale "$scale" position "$x" 0
        g_swayOutputs+="HEADLESS-$index $mode $x 0"$'\n'
        x=$((x + width))
    done
    while [ "$index" -lt "$g_swayOutputTotal" ]; do
        index=$((index + 1))
        SwayMsg output "HEADLESS-$index" disable
    done
}

# Adds a headless output to the sway started last (HEADLESS-N, N one more
# than the outputs so far); PlaceSwayOutputs then sets it.
AddSwayOutput() {
    SwayMsg create_output
    g_swayOutputTotal=$((g_swayOutputTotal + 1))
}

# Starts sway with one headless output per mode "WIDTHxHEIGHT@SCALE",
# placed side by side, sets g_swayPid, g_swaySocket and g_swayIpc, and waits
# until it answers with every output set; ends the test if it does not.
StartSway() {
    g_swayRun=$(NewTestUserDir sway)
    g_swaySocket=""
    g_swayIpc=""
    mkdir "$g_swayRun/config"
    cat >"$g_swayRun/sway.config" <<'EOF'
# No Xwayland, no bar, no background program: the outputs show only what
# the test's clients draw.
xwayland disable
default_border none
focus_follows_mouse no
EOF
    chown -R "$g_testUser:$g_testGroup" "$g_swayRun"
    local environment log=$g_outputDir/sway-$(basename "$g_swayRun").log
    mapfile -t environment < <(SwayEnvironment)
    env "${environment[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=$# \
        WLR_LIBINPUT_NO_DEVICES=1 "${g_asTestUser[@]}" sway --config "$g_swayRun/sway.config" >"$log" 2>&1 &
    g_swayPid=$!
    g_helperPids+=("$g_swayPid")
    local deadline=$(($(NowMs) + 10000)) socket ipc
    while :; do
        IsRunning "$g_swayPid" || Fail "sway did not start: $(tail -3 "$log")"
        [ "$(NowMs)" -lt "$deadline" ] || Fail "sway made no sockets in 10 s: $(tail -3 "$log")"
        socket=$(find "$g_swayRun" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -1)
        ipc=$(find "$g_swayRun" -maxdepth 1 -type s -name 'sway-ipc.*' | head -1)
        [ -n "$socket" ] && [ -n "$ipc" ] && break
        sleep 0.05
    done
    g_swaySocket=$socket
    g_swayIpc=$ipc
    until AsSwayUser 5 swaymsg -t get_outputs >/dev/null 2>&1; do
        IsRunning "$g_swayPid" || Fail "sway ended at start: $(tail -3 "$log")"
        [ "$(NowMs)" -lt "$deadline" ] || Fail "sway did not answer on its IPC socket in 10 s"
        sleep 0.05
    done
    g_swayOutputTotal=$#
    PlaceSwayOutputs "$@"
    Log "sway on $g_swaySocket: $(tr '\n' ' ' <<<"$g_swayOutputs")"
}

# Stops the sway started last with `signal` (default TERM), waits until it
# is gone (SIGKILL after 5 s), and removes its runtime folder.
StopSway() {
    [ -n "$g_swayPid" ] || return 0
    StopHelper "$g_swayPid" "${1:-TERM}"
    g_swayPid=""
    rm -rf "$g_swayRun"
}

# Starts the program, as `name`, on the sway started last (see
# StartProgram), as the sway user with the sway environment and the further
# env assignments given.
StartOnSway() {
    local name=$1 environment
    shift
    mapfile -t environment < <(SwayEnvironment)
    StartProgram "$name" env "${environment[@]}" "$@" "${g_asTestUser[@]}" "$QUORVEL_LINUX"
}

# The windows (views) of process `pid` in the tree of the sway started
# last, one line each, sorted: "OUTPUT FULLSCREEN_MODE INHIBIT_IDLE VISIBLE",
# e.g. "HEADLESS-1 1 true true" for a visible fullscreen window on
# HEADLESS-1 that keeps the outputs awake.
SwayWindows() {
    AsSwayUser 10 swaymsg -t get_tree -r 2>/dev/null | jq -r --argjson pid "$1" '
        .nodes[] | select(.type == "output") | .name as $output
        | .. | objects | select(.pid? == $pid)
        | "\($output) \(.fullscreen_mode) \(.inhibit_idle) \(.visible)"' | sort
}

# Waits up to 10 s until process `pid` has exactly one window on every
# output of the sway started last, each fullscreen, visible and inhibiting
# idle; records a failure (with the windows it has) and returns 1 if it
# ends or does not.
WaitForSwayWindows() {
    local what=$1 pid=$2 wanted shown="" deadline=$(($(NowMs) + 10000))
    wanted=$(awk 'NF { print $1, 1, "true", "true" }' <<<"$g_swayOutputs" | sort)
    while IsRunning "$pid" && [ "$(NowMs)" -lt "$deadline" ]; do
        shown=$(SwayWindows "$pid")
        [ "$shown" != "$wanted" ] || return 0
        sleep 0.05
    done
    IsRunning "$pid" || { Check "$what: the program ended before it showed its windows"; return 1; }
    Check "$what: after 10 s the program's windows (output, fullscreen mode, inhibit idle, visible) are [$(tr '\n' ';' <<<"$shown")], expected [$(tr '\n' ';' <<<"$wanted")]"
    return 1
}

# Writes a PNG screenshot of output `output` of the sway started last.
GrabOutput() {
    local output=$1 file=$2
    AsSwayUser 10 grim -o "$output" - >"$file" 2>"$g_rigDir/grim.log" ||
        { Check "grim -o $output failed: $(cat "$g_rigDir/grim.log")"; return 1; }
}

# Compares every output of the sway started last with quorvel-render of
# its device size, pixel for pixel. Screenshots again for up to 5 s (more
# under the sanitizers) while one differs: the program may still be
# painting or following a change. Records a failure per output that never
# matches, with the actual, diff and expected pictures in the output folder.
CompareOutputs() {
    local what=$1 output mode x y size expected name status report deadline
    deadline=$(($(NowMs) + 5000 + 3 * ${QUORVEL_CHANGE_MS:-1000}))
    while read -r output mode x y; do
        [ -n "$output" ] || continue
        size=${mode%@*}
        expected=$(RenderExpected "$size" 32) || exit 1
        name=${what//[^A-Za-z0-9]/_}-$output
        report=""
        while :; do
            status=2
            if GrabOutput "$output" "$g_rigDir/$name.png"; then
                status=0
                report=$("$SCREEN_COMPARE" "$g_rigDir/$name.png" "$expected" \
                    --out "$g_outputDir" --name "$name") || status=$?
            fi
            [ "$status" -eq 1 ] && [ "$(NowMs)" -lt "$deadline" ] || break
            sleep 0.2
        done
        echo "$report"
        case $status in
            0) ;;
            1) cp "$expected" "$g_outputDir/$name-expected.png"
               Check "$what: $output ($mode) differs from quorvel-render $size" ;;
            *) Check "$what: $output ($mode) could not be compared" ;;
        esac
    done <<<"$g_swayOutputs"
}

# Left click at the middle of output `output` (a name of g_swayOutputs),
# through a virtual pointer.
ClickOutput() {
    local wanted=$1 output mode x y size width=0 height=0 scale right bottom clickX="" clickY=""
    while read -r output mode x y; do
        [ -n "$output" ] || continue
        size=${mode%@*}
        scale=${mode#*@}
        right=$((x + $(LogicalLength "${size%x*}" "$scale")))
        bottom=$((y + $(LogicalLength "${size#*x}" "$scale")))
        [ "$right" -le "$width" ] || width=$right
        [ "$bottom" -le "$height" ] || height=$bottom
        if [ "$output" = "$wanted" ]; then
            clickX=$(((x + right) / 2))
            clickY=$(((y + bottom) / 2))
        fi
    done <<<"$g_swayOutputs"
    [ -n "$clickX" ] || Fail "no output $wanted to click on"
    AsSwayUser 10 "$WL_CLICK" "$clickX" "$clickY" "$width" "$height"
}

# Keys through a virtual keyboard (wtype arguments). The seat has a
# keyboard only while wtype runs, and a key already down when a client
# takes the keyboard arrives in the enter event, which no client counts as
# a press: wtype waits 300 ms after making its keyboard, so that the
# program has bound it before the first key.
TypeKeys() {
    AsSwayUser 10 wtype -s 300 "$@"
}
