#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up benchmark: on a private Xorg dummy-driver server with three
# monitors (1920x1080, 1080x1920 and 3840x2160 side by side), times the Linux
# program from exec until every monitor shows its finished pattern and the
# screen stays still, beside the floor (one override-redirect window filled
# with one XFillRectangle) measured in the same interleaved rounds, without
# and with a window manager (openbox). Also reports peak RSS, idle CPU and
# wake-ups after painting, and the time from Esc to exit. With -c, another
# build of the program (say, before a change) runs in the same rounds, so
# that both meet the same load.
#
# usage: bench/startup.sh [-r ROUNDS] [-w WARMUP] [-i IDLE_MS] [-b PROGRAM] [-c OTHER]
#                         [-H HARNESS_DIR] [-m "WxH+X+Y ..."]
#   ROUNDS   measured rounds per window-manager setting (default 7)
#   WARMUP   discarded rounds before them (default 1)
#   IDLE_MS  idle window after painting for CPU and wake-ups (default 5000)
#   PROGRAM  the Linux program (default build/linux/app/quorvel)
#   OTHER    another build of it, timed in the same rounds as "other"
#   HARNESS  the time-to-first-paint harness sources (default ../shared/tools/ttfp
#            beside the repository)
#   -m       other monitors, primary first, e.g. -m 1024x768+0+0 for the
#            one-monitor case that other tools are often measured on
# Needs: xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-utils
# openbox, a C compiler and the harness's X libraries (libx11-dev libxext-dev
# libxdamage-dev libxfixes-dev libxrandr-dev libxtst-dev).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=7
warmup=1
idleMs=5000
program=$root/build/linux/app/quorvel
other=
harness=$root/../shared/tools/ttfp
# Monitors as width x height + x + y, primary first.
monitors=(1920x1080+0+0 1080x1920+1920+0 3840x2160+3000+0)

while getopts "r:w:i:b:c:H:m:h" option; do
    case $option in
    r) rounds=$OPTARG ;;
    w) warmup=$OPTARG ;;
    i) idleMs=$OPTARG ;;
    b) program=$OPTARG ;;
    c) other=$OPTARG ;;
    H) harness=$OPTARG ;;
    m) read -r -a monitors <<<"$OPTARG" ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
    esac
done

# Prints a one-line error and ends the run (the exit trap cleans up).
Fail() {
    echo "startup.sh: $*" >&2
    exit 1
}

[ -x "$program" ] || Fail "no program at $program (build it, or pass -b PATH)"
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
if [ -n "$other" ]; then
    [ -x "$other" ] || Fail "no program at $other"
    other=$(cd "$(dirname "$other")" && pwd)/$(basename "$other")
fi
[ -f "$harness/ttfp.c" ] && [ -f "$harness/floor.c" ] && [ -f "$harness/compare.py" ] ||
    Fail "no time-to-first-paint harness in $harness (pass -H DIR)"
for tool in Xorg xrandr xdpyinfo xsetroot xprop openbox python3 make cc; do
    command -v "$tool" >/dev/null || Fail "$tool is not installed"
done
[ "${monitors[0]#*+}" = "0+0" ] || Fail "the first monitor (the primary) must be at +0+0"

source "$root/tests/lib/xserver.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-startup-XXXXXX")
wmPid=

# Stops the window manager and the X server started here, then removes the
# temporary folders; runs on every exit path.
Cleanup() {
    if [ -n "$wmPid" ]; then
        kill "$wmPid" 2>/dev/null || true
        wait "$wmPid" 2>/dev/null || true
    fi
    XServerCleanup
    rm -rf "$work"
}
trap Cleanup EXIT
trap 'exit 1' INT TERM HUP

# The harness, built from its sources in the temporary folder.
mkdir "$work/ttfp"
cp "$harness/ttfp.c" "$harness/floor.c" "$harness/compare.py" "$harness/Makefile" "$work/ttfp/"
make -s -C "$work/ttfp" ttfp floor >"$work/make.log" 2>&1 ||
    Fail "cannot build the harness: $(tail -2 "$work/make.log")"

# Starts openbox and waits until it manages the screen.
StartWindowManager() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wmPid=$!
    local deadline=$(($(NowMs) + 10000))
    while [ "$(NowMs)" -lt "$deadline" ]; do
        kill -0 "$wmPid" 2>/dev/null || Fail "openbox ended at start: $(tail -1 "$work/openbox.log")"
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    Fail "openbox did not take over $DISPLAY"
}

StopWindowManager() {
    kill "$wmPid" 2>/dev/null || true
    wait "$wmPid" 2>/dev/null || true
    wmPid=
    xsetroot -solid '#11c963'
}

# A private runtime folder, so a copy of the program running elsewhere for
# this user does not hold the single-instance lock.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run

cat >"$work/commands.txt" <<EOF
floor   | $work/ttfp | ./floor
quorvel | $work/ttfp | $program
EOF
[ -z "$other" ] || echo "other   | $work/ttfp | $other" >>"$work/commands.txt"

XorgDummyLaunch "${monitors[@]}" || Fail "$g_xError"
# The root a colour no pattern uses.
xsetroot -solid '#11c963'
echo "Xorg dummy on $DISPLAY: monitors ${monitors[*]}; $(nproc) cores; $rounds rounds after $warmup warm-up"

for setting in none openbox; do
    [ "$setting" = openbox ] && StartWindowManager
    echo "== window manager: $setting"
    python3 "$work/ttfp/compare.py" -r "$rounds" -w "$warmup" --log "$work/$setting.log" \
        "$work/commands.txt" -- -d "$DISPLAY" -s 1000 -i "$idleMs" -t 15000 -q esc -w 1500 \
        >"$work/$setting.table" 2>"$work/$setting.progress" ||
        Fail "the harness failed: $(tail -2 "$work/$setting.progress")"
    cat "$work/$setting.table"
    [ "$setting" = openbox ] && StopWindowManager
done

# The summary: medians [min-max] of the program against the floor of the
# same rounds, and each figure beside its target.
python3 - "$work" "$warmup" "${monitors[@]}" <<'EOF'
import re, statistics, sys

work, warmup, monitors = sys.argv[1], int(sys.argv[2]), sys.argv[3:]

def runs(setting):
    """ttfp's run= fields for each command, measured rounds only."""
    result, name, rnd = {}, None, 0
    for line in open(f"{work}/{setting}.log"):
        m = re.match(r"## round=(\d+) name=(\S+)", line)
        if m:
            rnd, name = int(m.group(1)), m.group(2)
        elif line.startswith("run=") and rnd >= warmup:
            result.setdefault(name, []).append(dict(re.findall(r"(\w+)=(\S+)", line)))
    return result

def values(rs, key):
    out = []
    for r in rs:
        try:
            v = float(r[key])
        except (KeyError, ValueError):
            continue
        if v >= 0:
            out.append(v)
    return out

def spread(vals, prec=1):
    if not vals:
        return "n/a"
    return f"{statistics.median(vals):.{prec}f} [{min(vals):.{prec}f}-{max(vals):.{prec}f}]"

# The canvas of every monitor at 4 bytes per pixel, plus 12 MiB (the
# window's pixels live in the server); within 8x the floor on several
# monitors, 4x on one.
pixels = sum(int(w) * int(h) for w, h in (re.match(r"(\d+)x(\d+)", m).groups() for m in monitors))
rssTargetMiB = pixels * 4 / 2**20 + 12
ratioTarget = 4 if len(monitors) == 1 else 8

print("\nsummary (medians [min-max])")
for setting, name in [(s, n) for s in ("none", "openbox") for n in ("quorvel", "other")]:
    r = runs(setting)
    if name not in r:
        continue
    prog, floor = r.get(name, []), r.get("floor", [])
    final, floorFinal = values(prog, "final_ms"), values(floor, "final_ms")
    ratio = statistics.median(final) / statistics.median(floorFinal) if final and floorFinal else float("nan")
    ratios = [p / f for p, f in zip(final, floorFinal) if f > 0]
    rss = [v / 1024 for v in values(prog, "rss_kb")]
    cpu = [v / 100 * 10000 for v in values(prog, "idle_cpu_pct")]  # ms of CPU per 10 s
    wake = values(prog, "idle_wake_per_s")
    quit = values(prog, "quit_ms")
    quitOk = sum(1 for r in prog if float(r.get("quit_ms", -1)) >= 0)
    cov = [r.get("cov", "?") for r in prog]
    print(f"window manager {setting}, {name}:")
    print(f"  final_ms     {name} {spread(final)}  floor {spread(floorFinal)}")
    print(f"  ratio        {ratio:.1f}x the floor (per round {spread(ratios)})   target <= {ratioTarget}x")
    print(f"  peak RSS     {spread(rss)} MiB   target <= {rssTargetMiB:.1f} MiB")
    print(f"  idle CPU     {spread(cpu, 2)} ms per 10 s   target < 10")
    print(f"  wake-ups     {spread(wake, 2)} /s   target 0")
    print(f"  Esc to exit  {spread(quit)} ms, {quitOk}/{len(prog)} ended   target < 20 ms")
    print(f"  coverage     {cov[-1] if cov else '?'} % of each monitor (last round)")
EOF
