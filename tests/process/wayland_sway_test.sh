#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux program in a Wayland session on private sway compositors
# (lib/sway.sh: the headless backend, pixman renderer, outputs set with
# swaymsg), one group of cases per run:
# - pixels: at output scales 1, 2, 1.5 and 1.25, and two outputs at
#   different scales, every output's screenshot (grim) equals quorvel-render
#   of that output's device size, pixel for pixel, the program has one
#   fullscreen window per output that keeps the outputs awake (sway's
#   tree: inhibit_idle), and it says nothing (sway 1.7 has no fractional-scale protocol: a fractional scale
#   comes from xdg-output's logical size, shown through wp_viewporter).
#   Fractional outputs only beside fractional ones: sway 1.7 leaves an
#   output at an integer scale beside a fractional one at its background
#   colour for any client (a bare wl_shm fill as well);
# - endings: Esc, Alt+F4 and a left click on the second output end it with
#   status 0 and no word;
# - session: a second copy leaves at once with status 0 and one line while
#   the first stays; the compositor killed: one line and status 1; with
#   DISPLAY set as well (a private Xvfb) it still shows the pattern on the
#   Wayland outputs; under a file-size limit below a window's pixels (which
#   live in a memfd) one line says the window has none, and SIGTERM ends it
#   with 0; started with fds 0-2 closed it shows the pattern and Esc ends it
#   with 0;
# - changes: an output's mode and scale changed (to and from fractional
#   scales) and an output added while it runs: one window per output, and
#   every output's screenshot follows. (sway 1.7 keeps a disabled output's
#   wl_output and has no "unplug", so no client can see an output go.)
#
# - scales: on outputs whose device size is no whole multiple of their
#   scale (1023x767 at 2, 1366x768 at 1.75 and 3, 2560x1440 at 1.5, 1.75
#   and 3), where no client can be shown one to one, one line says lines will
#   be blurred, the pattern is still shown and Esc ends it with status 0; at
#   2560x1440 at 1.25 and 1280x1024 at 2 the output equals quorvel-render and
#   the program says nothing;
#
# usage: wayland_sway_test.sh pixels|endings|session|scales|changes
source "$(dirname "$0")/../lib/rig.sh"
RequireProgram quorvel "${QUORVEL_LINUX:-}"
RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"
source "$(dirname "$0")/lib/sway.sh"

group=${1:-}
lost="quorvel: lost the connection to the Wayland compositor"

# Records a failure and returns 1 if the program `pid` already ended.
StillRunning() {
    local what=$1 pid=$2 name=$3
    if [ -e "$g_rigDir/status-$pid" ]; then
        Check "$what: the program ended by itself with status $(cat "$g_rigDir/status-$pid"): $(cat "$g_outputDir/$name.log")"
        return 1
    fi
}

# Starts the program as `name` on the sway started last, with the further
# env assignments given, sets g_pid, waits until it has a window on every
# output and compares every output with its pattern; returns 1 (failures
# recorded) unless it then still runs with its windows, whatever the pixels.
StartAndCompare() {
    local what=$1 name=$2
    shift 2
    StartOnSway "$name" "$@"
    g_pid=$g_lastPid
    WaitForSwayWindows "$what" "$g_pid" || return 1
    CompareOutputs "$what"
    StillRunning "$what" "$g_pid" "$name"
}

case $group in
pixels)
    # Outputs, device pixels at a scale, side by side.
    layouts=(
        "1280x720@1"
        "1280x720@2"
        "1280x720@1 800x600@2"
        "800x600@2 1024x768@1"
        "1920x1080@1.5"
        "1920x1080@1.5 1600x900@1.25"
    )
    for layout in "${layouts[@]}"; do
        read -r -a outputs <<<"$layout"
        what="outputs ${layout// /+}"
        name=pixels-${layout//[ @]/_}
        Log "$what"
        StartSway "${outputs[@]}"
        StartAndCompare "$what" "$name" || true
        StillRunning "$what" "$g_pid" "$name" && kill -TERM "$g_pid"
        ExpectEnd "$what: SIGTERM" "$g_pid" "$name" 5 0 ""
        StopSway
    done
    ;;
endings)
    # Who ends it | how
    endings=(
        "Esc|TypeKeys -k Escape"
        "Alt+F4|TypeKeys -M alt -k F4 -m alt"
        "a left click on the second output|ClickOutput HEADLESS-2"
    )
    for row in "${endings[@]}"; do
        IFS='|' read -r what action <<<"$row"
        name=end-${what//[^A-Za-z0-9]/_}
        Log "$what"
        StartSway 1280x720@1 800x600@2
        if StartAndCompare "$what" "$name"; then
            # A click needs the pointer the virtual device brings, which the
            # program may bind only after the first click arrived: click
            # again while it runs, a few times at most.
            for attempt in 1 2 3; do
                $action || Check "$what: the input could not be sent"
                WaitForExit "$g_pid" 2 && break
            done
        fi
        ExpectEnd "$what" "$g_pid" "$name" 5 0 ""
        StopSway
    done
    ;;
session)
    Log "a second copy"
    StartSway 1280x720@1 800x600@2
    if StartAndCompare "first copy" first; then
        first=$g_pid
        StartOnSway second
        ExpectEnd "second copy" "$g_lastPid" second 5 0 \
            "quorvel: another copy is already showing the pattern on $g_swaySocket"
        StillRunning "first copy after the second" "$first" first && CompareOutputs "first copy after the second"
        TypeKeys -k Escape
        ExpectEnd "first copy: Esc" "$first" first 5 0 ""
    fi
    StopSway

    Log "the compositor killed"
    StartSway 1280x720@1 800x600@2
    if StartAndCompare "compositor killed" lost; then
        StopSway KILL
        ExpectEnd "compositor killed" "$g_pid" lost 5 1 "$lost"
    fi
    StopSway

    Log "DISPLAY set as well, as Xwayland sets it"
    # A private X server: were the program to take the X display, its
    # windows would land there and the outputs would stay empty.
    StartXvfb 1024x768x24
    StartSway 1280x720@1 800x600@2
    if StartAndCompare "with DISPLAY set" with-display DISPLAY="$g_display"; then
        TypeKeys -k Escape
    fi
    ExpectEnd "with DISPLAY set: Esc" "$g_pid" with-display 5 0 ""
    StopSway

    Log "a file-size limit below a window's pixels"
    # The limit (ulimit -f) holds for the memfd of a window's pixels too:
    # reserving them fails, and that is the one line of a window without
    # pixels, not a signal.
    StartSway 1280x720@1
    StartOnSway file-limit bash -c 'ulimit -f 1000 && exec "$@"' limit
    pid=$g_lastPid
    line="quorvel: cannot make the pixels of a 1280x720 window: File too large"
    deadline=$(($(NowMs) + 10000))
    until [ "$(cat "$g_lastLog")" = "$line" ] || [ -e "$g_rigDir/status-$pid" ] ||
        [ "$(NowMs)" -ge "$deadline" ]; do
        sleep 0.05
    done
    if StillRunning "file-size limit" "$pid" file-limit; then
        kill -TERM "$pid"
    fi
    ExpectEnd "file-size limit: SIGTERM" "$pid" file-limit 5 0 "$line"
    StopSway

    Log "fds 0-2 closed"
    StartSway 1280x720@1 800x600@2
    g_closedStreams=1
    if StartAndCompare "fds closed" closed-streams; then
        for fd in 0 1 2; do
            target=$(readlink "/proc/$g_pid/fd/$fd" || echo closed)
            [ "$target" = /dev/null ] || Check "fds closed: fd $fd is $target, expected /dev/null"
        done
        TypeKeys -k Escape
    fi
    g_closedStreams=0
    ExpectEnd "fds closed: Esc" "$g_pid" closed-streams 5 0 ""
    StopSway
    ;;
scales)
    # An output whose device size is no whole multiple of its scale: sway
    # 1.7 cuts its logical size, and no client can be shown one pixel to one
    # there. One line says so; the pattern is still shown (squeezed by a
    # column or a row: most of its pixels still match) and Esc still ends it.
    # Where one scale maps the logical size to the device size, no word.
    warning="quorvel: the compositor scales this %s output and offers no way to show it one pixel to one, so lines will be blurred; set the output's scale to 1 for a sharp pattern"
    # Output | one to one
    rows=(
        "1023x767@2|no"
        "1366x768@1.75|no"
        "1366x768@3|no"
        "2560x1440@1.5|no"
        "2560x1440@1.75|no"
        "2560x1440@3|no"
        "2560x1440@1.25|yes"
        "1280x1024@2|yes"
    )
    for row in "${rows[@]}"; do
        IFS='|' read -r output exact <<<"$row"
        size=${output%@*}
        what="output $output"
        name=scales-${output//[@.]/_}
        Log "$what"
        StartSway "$output"
        StartOnSway "$name"
        pid=$g_lastPid
        if WaitForSwayWindows "$what" "$pid" && StillRunning "$what" "$pid" "$name"; then
            if [ "$exact" = yes ]; then
                CompareOutputs "$what"
                expected=""
            else
                # shellcheck disable=SC2059
                expected=$(printf "$warning" "$size")
                # sway's screenshot is the squeezed picture, a column or a
                # row short: compared with that much of quorvel-render, under
                # a quarter of its pixels differ (a black screen: a third).
                GrabOutput HEADLESS-1 "$g_rigDir/$name.png"
                report=$("$SCREEN_COMPARE" "$(RenderExpected "$size" 32)" "$g_rigDir/$name.png" \
                    --name "$name") || true
                echo "$report"
                read -r area differing < <(sed -nE \
                    's/^[^:]*: ([0-9]+x[0-9]+) at \(0, 0\): ([0-9]+) differing pixels.*/\1 \2/p' <<<"$report")
                pixels=$((${area%x*} * ${area#*x}))
                [ -n "$differing" ] && [ "$differing" -lt $((pixels / 4)) ] ||
                    Check "$what: the pattern is not shown (${differing:-no} of $pixels pixels differ)"
            fi
            TypeKeys -k Escape
        fi
        ExpectEnd "$what: Esc" "$pid" "$name" 5 0 "${expected:-}"
        StopSway
    done
    ;;
changes)
    StartSway 1280x720@1 800x600@2
    if StartAndCompare "before the changes" changes; then
        # What changes | the outputs afterwards
        changes=(
            "a new mode on the first output|1024x768@1 800x600@2"
            "the second output to scale 1|1024x768@1 800x600@1"
            "the first output to scale 2|1024x768@2 800x600@1"
            "an output added|1024x768@2 800x600@1 640x480@1"
            "every output to a fractional scale|1280x960@1.25 1200x900@1.5 960x720@1.5"
            "every output back to scale 1|1024x768@1 800x600@1 640x480@1"
        )
        for row in "${changes[@]}"; do
            IFS='|' read -r what layout <<<"$row"
            read -r -a outputs <<<"$layout"
            Log "$what: $layout"
            [ "${#outputs[@]}" -le "$g_swayOutputTotal" ] || AddSwayOutput
            PlaceSwayOutputs "${outputs[@]}"
            WaitForSwayWindows "after $what" "$g_pid" || break
            CompareOutputs "after $what"
            StillRunning "$what" "$g_pid" changes || break
        done
        TypeKeys -k Escape
    fi
    ExpectEnd "changes: Esc" "$g_pid" changes 5 0 ""
    StopSway
    ;;
*)
    Fail "usage: wayland_sway_test.sh pixels|endings|session|scales|changes"
    ;;
esac

Finish
