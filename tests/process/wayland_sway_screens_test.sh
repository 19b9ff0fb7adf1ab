#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test screens in a Wayland session on a private sway compositor
# (lib/sway.sh) with two outputs, 1280x720 at scale 1 and 800x600 at scale
# 2: keys typed by wtype step both outputs through every screen, each
# output's screenshot (grim) then equal to quorvel-render --screen of its
# device size; F1 and H show and hide the help, after which the screen is
# exact again; --screen starts on a screen and --cycle 1 steps on from the
# last to the first. Esc ends every run with status 0 and no word.
source "$(dirname "$0")/../lib/rig.sh"
RequireProgram quorvel "${QUORVEL_LINUX:-}"
RequireProgram quorvel-render "${QUORVEL_RENDER:-}"
RequireProgram screen-compare "${SCREEN_COMPARE:-}"
source "$(dirname "$0")/lib/sway.sh"
source "$(dirname "$0")/lib/screens.sh"

mapfile -t screens < <(ScreenNames)
[ "${#screens[@]}" -ge 12 ] || Fail "quorvel-render lists ${#screens[@]} screens: ${screens[*]}"
last=$((${#screens[@]} - 1))

# Starts the program with the arguments given on the sway started last, as
# `name`; sets g_pid and waits for its windows.
StartWithArguments() {
    local name=$1 environment
    shift
    mapfile -t environment < <(SwayEnvironment)
    StartProgram "$name" env "${environment[@]}" "${g_asTestUser[@]}" "$QUORVEL_LINUX" "$@"
    g_pid=$g_lastPid
    WaitForSwayWindows "$name" "$g_pid"
}

# Waits up to 10 s for every output to show screen SCREEN; records a failure
# if one never does.
ExpectOutputsShow() {
    local what=$1 screen=$2 output mode x y size expected name deadline=$(($(NowMs) + 10000))
    while read -r output mode x y; do
        [ -n "$output" ] || continue
        size=${mode%@*}
        expected=$(RenderScreen "$size" "$screen") || exit 1
        name=${what//[^A-Za-z0-9]/_}-$output
        until GrabOutput "$output" "$g_rigDir/$name.png" &&
            "$SCREEN_COMPARE" "$g_rigDir/$name.png" "$expected" --out "$g_outputDir" \
                --name "$name" >"$g_rigDir/compare.log" 2>&1; do
            if [ "$(NowMs)" -ge "$deadline" ]; then
                cp "$expected" "$g_outputDir/$name-expected.png"
                Check "$what: $output ($mode) does not show $screen: $(tail -1 "$g_rigDir/compare.log")"
                return 1
            fi
            sleep 0.2
        done
    done <<<"$g_swayOutputs"
    Log "$what: every output shows $screen"
}

# Types KEY and expects every output to show screen number INDEX.
Press() {
    TypeKeys -k "$1"
    ExpectOutputsShow "key $1" "${screens[$2]}"
}

StartSway 1280x720@1 800x600@2
if StartWithArguments keys; then
    ExpectOutputsShow "start" pattern
    forward=(space Right Down Next)
    for i in $(seq 1 "$last"); do
        Press "${forward[$((i % 4))]}" "$i"
    done
    Press space 0
    Press BackSpace "$last"
    Press Prior $((last - 1))
    Press Up $((last - 2))
    Press Left $((last - 3))
    Press Home 0
    Press End "$last"
    Press 8 7
    Press 9 8
    TypeKeys -k F1 -k F1
    ExpectOutputsShow "help by F1 on and off" "${screens[8]}"
    TypeKeys -k h -k h
    ExpectOutputsShow "help by H on and off" "${screens[8]}"
    TypeKeys -k Escape
fi
ExpectEnd "keys: Esc" "$g_pid" keys 5 0 ""

if StartWithArguments start --screen gamma; then
    ExpectOutputsShow "--screen gamma" gamma
    TypeKeys -k Escape
fi
ExpectEnd "--screen: Esc" "$g_pid" start 5 0 ""

if StartWithArguments cycle --screen "$((last + 1))" --cycle 1; then
    ExpectOutputsShow "--cycle 1 at the start" "${screens[$last]}"
    ExpectOutputsShow "--cycle 1 after the last" "${screens[0]}"
    ExpectOutputsShow "--cycle 1 after the first" "${screens[1]}"
    TypeKeys -k Escape
fi
ExpectEnd "--cycle: Esc" "$g_pid" cycle 5 0 ""
StopSway
Finish
