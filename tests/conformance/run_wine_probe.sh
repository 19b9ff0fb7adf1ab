#!/bin/sh
# Runs the Windows GDI probe under Wine on a private Xvfb of the given depth
# and writes its dump. Usage: run_wine_probe.sh PROBE_EXE DEPTH OUTPUT
# DEPTH is the X depth: 24 (Wine reports 32 bits per pixel) or 8.
# Exit codes: 0 done, 77 Wine or Xvfb not installed, 1 failure (no free
# display, Wine would not start, or the probe failed).
set -u
probe=$1
depth=$2
output=$3

for tool in Xvfb wine wineserver; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "run_wine_probe: $tool is not installed" >&2
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-probe.XXXXXX") || exit 1
xvfb_pid=
cleanup() {
    if [ -d "$work/prefix" ]; then
        WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# A free display number, randomised over :40-:999 so that parallel runs and
# other X servers rarely meet; Xvfb refuses one that is taken, so try a few.
started=0
for attempt in $(seq 1 30); do
    display=$(( 40 + $(od -An -N2 -tu2 /dev/urandom) % 960 ))
    [ -e "/tmp/.X$display-lock" ] && continue
    [ -e "/tmp/.X11-unix/X$display" ] && continue
    Xvfb ":$display" -screen 0 "1024x768x$depth" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for wait in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$display" ]; then
        started=1
        break
    fi
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
done
if [ "$started" != 1 ]; then
    echo "run_wine_probe: could not start Xvfb at depth $depth on a free display" >&2
    exit 1
fi

export DISPLAY=":$display" WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if ! timeout 120 wineboot -i >"$work/wineboot.log" 2>&1; then
    echo "run_wine_probe: wineboot failed or timed out" >&2
    exit 1
fi
cp "$probe" "$work/gdi_probe.exe"
if ! timeout 300 wine "$work/gdi_probe.exe" 'Z:'"$(echo "$work/dump" | tr / '\\')" >"$work/probe.log" 2>&1; then
    echo "run_wine_probe: the probe failed under Wine:" >&2
    cat "$work/probe.log" >&2
    exit 1
fi
cp "$work/dump" "$output"
