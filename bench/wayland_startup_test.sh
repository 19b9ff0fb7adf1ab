#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Wayland start-up benchmark runs to its summary: one round each of the
# program and the floor on two small outputs (one at scale 2), timed and
# measured, and the three summary lines in their format. No figure is
# judged: this only keeps the harness working.
set -euo pipefail
build=$1
output=$("$(dirname "$0")/wayland_startup.sh" -B "$build" -r 1 -w 0 -o "640x480@1 800x600@2" 2>&1) || {
    echo "$output"
    echo "FAIL: the benchmark did not finish"
    exit 1
}
echo "$output"
number='[0-9]+\.[0-9]'
for pattern in "^quorvel  exec to every output final: $number ms \[$number-$number\], peak RSS $number MiB" \
    "^floor    exec to every output final: $number ms \[$number-$number\], peak RSS $number MiB" \
    "^ratio of the medians: [0-9]+\.[0-9]{2}$"; do
    grep -Eq "$pattern" <<<"$output" || { echo "FAIL: no line matching '$pattern'"; exit 1; }
done
echo PASSED
