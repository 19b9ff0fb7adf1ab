#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Wayland start-up benchmark: on a private sway (headless backend, pixman
# renderer, run as nobody as the process tests run it) with two outputs,
# times the Linux program from exec until every output shows its finished
# pattern, beside the floor (wayland-fill: one fullscreen wl_shm surface per
# output, filled once with one colour) in the same interleaved rounds.
# Reports medians [min-max] of both, their ratio, and peak RSS.
#
# The clock: wayland-startup-watch (bench/) connects first, forks and execs
# the client, then captures every output through wlroots' screen copy
# again and again (each capture waits for the compositor's next frame of
# that output) and takes, per output, the arrival of the first capture that
# equals the expected picture pixel for pixel (quorvel-render of the
# output's device size; the fill colour for the floor); the client's time
# is the latest output's. The outputs run at 1000 Hz, so a frame is at most
# 1 ms away. Peak RSS is the client's VmHWM just before its SIGTERM.
#
# usage: bench/wayland_startup.sh [-r ROUNDS] [-w WARMUP] [-B BUILD_DIR] [-o "WxH@S ..."]
#   ROUNDS     measured rounds (default 9)
#   WARMUP     discarded rounds before them (default 1)
#   BUILD_DIR  the Linux build tree with quorvel, quorvel-render, wl-click,
#              wayland-fill and wayland-startup-watch (default build/linux)
#   -o         the outputs in device pixels at a scale, side by side
#              (default "1920x1080@1 2560x1440@2")
# Needs: sway, grim, wtype (the test rig's sway library), python3.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=9
warmup=1
build=$root/build/linux
outputs=(1920x1080@1 2560x1440@2)

while getopts "r:w:B:o:h" option; do
    case $option in
    r) rounds=$OPTARG ;;
    w) warmup=$OPTARG ;;
    B) build=$(cd "$OPTARG" && pwd) ;;
    o) read -r -a outputs <<<"$OPTARG" ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
    esac
done

export QUORVEL_LINUX=$build/app/quorvel
export QUORVEL_RENDER=$build/tools/quorvel-render
export WL_CLICK=$build/tests/tools/wl-click
watch=$build/bench/wayland-startup-watch
fill=$build/bench/wayland-fill
for program in "$QUORVEL_LINUX" "$QUORVEL_RENDER" "$WL_CLICK" "$watch" "$fill"; do
    [ -x "$program" ] || { echo "wayland_startup.sh: $program has not been built" >&2; exit 1; }
done
command -v python3 >/dev/null || { echo "wayland_startup.sh: python3 is not installed" >&2; exit 1; }

source "$root/tests/lib/rig.sh"
source "$root/tests/process/lib/sway.sh"
# The rig's functions are written for scripts without -e and -u.
set +eu

StartSway "${outputs[@]}"
# Every output at 1000 Hz: the compositor's next frame, which each capture
# waits for, is at most 1 ms away.
index=0
patternExpect=()
floorExpect=()
for mode in "${outputs[@]}"; do
    index=$((index + 1))
    size=${mode%@*}
    SwayMsg output "HEADLESS-$index" mode "$size@1000Hz"
    patternExpect+=(--expect "$size=$(RenderExpected "$size" 32)")
    floorExpect+=(--expect "$size=solid:204060")
done
[ "$g_failures" = 0 ] || Fail "the outputs could not be set"

# One timed start of `kind` (pattern or floor); appends "kind ms rss_kb".
RunOnce() {
    local kind=$1 line
    if [ "$kind" = floor ]; then
        line=$(AsSwayUser 30 "$watch" "${floorExpect[@]}" -- "$fill" 204060) || Fail "the floor failed"
    else
        line=$(AsSwayUser 30 "$watch" "${patternExpect[@]}" -- "$QUORVEL_LINUX") || Fail "quorvel failed"
    fi
    set -- $line
    echo "$kind ${1#ms=} ${2#rss_kb=}" >>"$g_rigDir/results"
}

echo "sway $(sway --version | awk '{print $3}'), outputs ${outputs[*]}, $(nproc) cores," \
    "$(date -u '+%Y-%m-%d %H:%M UTC'); $warmup warm-up + $rounds rounds"
: >"$g_rigDir/results"
for round in $(seq 1 $((warmup + rounds))); do
    # Interleaved, the order alternating, so that drift hits both alike.
    if [ $((round % 2)) = 0 ]; then order="floor pattern"; else order="pattern floor"; fi
    for kind in $order; do
        RunOnce "$kind"
    done
done

python3 - "$g_rigDir/results" "$warmup" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
warmup = int(sys.argv[2])
def Values(kind, column):
    values = [float(row[column]) for row in rows if row[0] == kind]
    return values[warmup:]
def Show(values, unit, digits):
    return f"{statistics.median(values):.{digits}f} {unit} [{min(values):.{digits}f}-{max(values):.{digits}f}]"
pattern, floor = Values("pattern", 1), Values("floor", 1)
patternRss, floorRss = [v / 1024 for v in Values("pattern", 2)], [v / 1024 for v in Values("floor", 2)]
print(f"quorvel  exec to every output final: {Show(pattern, 'ms', 1)}, peak RSS {Show(patternRss, 'MiB', 1)}")
print(f"floor    exec to every output final: {Show(floor, 'ms', 1)}, peak RSS {Show(floorRss, 'MiB', 1)}")
print(f"ratio of the medians: {statistics.median(pattern) / statistics.median(floor):.2f}")
print("quorvel rounds (ms, sorted):", " ".join(f"{v:.1f}" for v in sorted(pattern)))
print("floor rounds (ms, sorted):  ", " ".join(f"{v:.1f}" for v in sorted(floor)))
EOF
