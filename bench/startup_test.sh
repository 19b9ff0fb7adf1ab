#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The X start-up benchmark runs to its summary: one round each of the floor
# and the program on two small monitors (one turned), without and with
# openbox. The program must show its picture on both monitors, cover them
# and end on Esc; a program that ends without painting must end the run
# with one line. No figure is judged: this keeps the harness working.
set -euo pipefail
build=$1
startup=$(dirname "$0")/startup.sh
failures=0

Check() {
    grep -Eq "$1" <<<"$output" || { echo "FAIL: $2 (no line matching '$1')"; failures=$((failures + 1)); }
}

output=$("$startup" -B "$build" -r 1 -w 0 -i 200 -m "640x480+0+0 480x640+640+0" 2>&1) || {
    echo "$output"
    echo "FAIL: the benchmark did not finish"
    exit 1
}
echo "$output"
number='[0-9]+\.[0-9]'
for setting in none openbox; do
    section=$(sed -n "/^window manager $setting, quorvel:/,/coverage/p" <<<"$output")
    grep -Eq "final_ms +quorvel $number \[$number-$number\] +floor $number" <<<"$section" ||
        { echo "FAIL: $setting: no start-up time beside the floor's"; failures=$((failures + 1)); }
    grep -q "coverage     100.0,100.0 % of each monitor" <<<"$section" ||
        { echo "FAIL: $setting: the program does not cover both monitors"; failures=$((failures + 1)); }
    grep -Eq "Esc to exit  $number \[$number-$number\] ms, 1/1 ended" <<<"$section" ||
        { echo "FAIL: $setting: the program did not end on Esc"; failures=$((failures + 1)); }
done
Check "^floor +$number \[" "the floor's row"

# A program that ends at once never shows the picture: one line, status 1.
status=0
output=$("$startup" -B "$build" -b "$(type -P true)" -r 1 -w 0 -i 200 -m "640x480+0+0" 2>&1) ||
    status=$?
echo "$output"
[ "$status" = 1 ] || { echo "FAIL: a program that never paints gave status $status, not 1"; failures=$((failures + 1)); }
Check "^startup.sh: the harness failed: .*the program ended before its picture was finished" \
    "a program that never paints is named as such"

[ "$failures" = 0 ] || exit 1
echo PASSED
