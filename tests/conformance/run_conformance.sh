#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One GDI conformance run: the Windows probe under Wine at an X depth, our
# probe at the matching depth, and the comparison of the two dumps.
# Usage: run_conformance.sh MINGW_BUILD_DIR X_DEPTH BITS NATIVE_PROBE COMPARE OUTPUT_DIR
# Exit codes: 0 match, 1 mismatch or error, 77 skipped (no MinGW build given,
# or Wine/Xvfb missing).
set -u
mingw_dir=$1
depth=$2
bits=$3
native_probe=$4
compare=$5
out=$6
here=$(dirname "$0")

if [ -z "$mingw_dir" ]; then
    echo "skipped: QUORVEL_MINGW_BUILD_DIR is empty; configure with -DQUORVEL_MINGW_BUILD_DIR=<MinGW build tree> to compare with Wine"
    exit 77
fi
probe_exe="$mingw_dir/tests/conformance/gdi_probe.exe"
if [ ! -f "$probe_exe" ]; then
    echo "error: $probe_exe not found; build the MinGW tree first"
    exit 1
fi

rm -rf "$out"
mkdir -p "$out" || exit 1
"$native_probe" "$bits" "$out/ours.dump" || { echo "error: our probe failed"; exit 1; }
bash "$here/run_wine_probe.sh" "$probe_exe" "$depth" "$out/wine.dump"
status=$?
if [ "$status" -ne 0 ]; then
    exit "$status"
fi
"$compare" "$out/wine.dump" "$out/ours.dump" "$out" && exit 0

# Wine's own output for a few thin ellipses has been seen to change from one
# run to the next (now and then a few pixels of a 1-pixel filled ellipse, and
# under heavy load of thin wide-pen ones; a parallel run once saw the same
# odd ellipse twice in a row). So a difference asks Wine again, up to four
# more times: our dump must match one of Wine's exactly.
for run in 2 3 4 5; do
    echo "Wine's dump differed from ours; running the Windows probe under Wine again (run $run)"
    bash "$here/run_wine_probe.sh" "$probe_exe" "$depth" "$out/wine-$run.dump" || exit 1
    "$compare" "$out/wine-$run.dump" "$out/ours.dump" "$out" && exit 0
done
exit 1
