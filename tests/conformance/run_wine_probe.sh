#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the Windows GDI probe under Wine on a private Xvfb of the given depth
# and writes its dump. Usage: run_wine_probe.sh PROBE_EXE DEPTH OUTPUT
# DEPTH is the X depth: 24 (Wine reports 32 bits per pixel) or 8.
# Exit codes: 0 done, 77 Wine or Xvfb not installed, 1 failure (Xvfb would
# not start, Wine would not start, or the probe failed).
set -u
probe=$1
depth=$2
output=$3

for tool in Xvfb xdpyinfo wine wineserver; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "run_wine_probe: $tool is not installed" >&2
        exit 77
    fi
done

source "$(dirname "$0")/../lib/xserver.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-probe.XXXXXX") || exit 1
cleanup() {
    if [ -d "$work/prefix" ]; then
        WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1
        WINEPREFIX="$work/prefix" wineserver -w >/dev/null 2>&1
    fi
    XServerCleanup
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

if ! XvfbLaunch "1024x768x$depth"; then
    echo "run_wine_probe: $g_xError" >&2
    exit 1
fi

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A fresh prefix has been seen, once in a full parallel run, to fail its
# first boot within two seconds; a second fresh prefix is tried before the
# run counts as failed, and the log of each failed boot is shown.
booted=0
for attempt in 1 2; do
    if timeout 120 wineboot -i >"$work/wineboot.log" 2>&1; then
        booted=1
        break
    fi
    echo "run_wine_probe: wineboot failed or timed out (attempt $attempt):" >&2
    tail -n 5 "$work/wineboot.log" >&2
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
done
[ "$booted" -eq 1 ] || exit 1
cp "$probe" "$work/gdi_probe.exe"
if ! timeout 300 wine "$work/gdi_probe.exe" 'Z:'"$(echo "$work/dump" | tr / '\\')" >"$work/probe.log" 2>&1; then
    echo "run_wine_probe: the probe failed under Wine:" >&2
    cat "$work/probe.log" >&2
    exit 1
fi
cp "$work/dump" "$output"
