#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The X server library (tests/lib/xserver.sh) that every process test,
# hardening test, package check and benchmark starts its servers with:
# - ten scripts starting Xvfb at the same moment, with stale lock files on
#   the lowest free display numbers, each get a display of their own, and
#   the server answering there is the one they started (its own geometry);
# - Xorg with the dummy driver shows exactly the monitors asked for;
# - a server that ignores SIGTERM is killed after the grace period and its
#   socket removed;
# - a server that cannot start gives one line naming the reason, and leaves
#   no process behind;
# - a script that ends, by exit or by SIGTERM, stops its servers and
#   removes the library's folder.
source "$(dirname "$0")/../lib/rig.sh"
RequireCommands Xvfb Xorg xdpyinfo xrandr
library=$(cd "$(dirname "$0")/../lib" && pwd)/xserver.sh

# A child script: starts Xvfb of the geometry $1, prints "DISPLAY PID
# WIDTHxHEIGHT LIBRARY_FOLDER", keeps the server $2 seconds and exits.
cat >"$g_rigDir/child.sh" <<EOF
source "$library"
sleeper=""
trap '[ -z "\$sleeper" ] || kill "\$sleeper" 2>/dev/null; XServerCleanup' EXIT
trap 'exit 1' TERM
StartXvfb "\$1" >/dev/null
echo "\$g_display \$g_serverPid \$(xdpyinfo | awk '/dimensions:/ {print \$2}') \$g_xDir"
sleep "\$2" &
sleeper=\$!
wait "\$sleeper"
EOF

echo "-- ten scripts at once, stale locks on the lowest free numbers"
planted=()
n=0
while [ ${#planted[@]} -lt 12 ] && [ "$n" -lt 1000 ]; do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        # A process id that no process has: the lock of a server that died.
        printf '%10d\n' 4194304 >"/tmp/.X$n-lock" 2>/dev/null && planted+=("$n")
    fi
    n=$((n + 1))
done
childPids=()
for i in $(seq 0 9); do
    bash "$g_rigDir/child.sh" "$((320 + i))x240x24" 3 >"$g_rigDir/child-$i.out" 2>&1 &
    childPids+=("$!")
done
for pid in "${childPids[@]}"; do
    wait "$pid" || true
done
for n in "${planted[@]}"; do
    if [ "$(tr -dc '0-9' 2>/dev/null <"/tmp/.X$n-lock")" = 4194304 ]; then
        rm -f "/tmp/.X$n-lock"
    fi
done
displays=()
for i in $(seq 0 9); do
    read -r display pid size dir <"$g_rigDir/child-$i.out" ||
        { Check "script $i started no server: $(cat "$g_rigDir/child-$i.out")"; continue; }
    displays+=("$display")
    [ "$size" = "$((320 + i))x240" ] || Check "script $i: the server on $display is ${size}, not its own $((320 + i))x240"
    if IsRunning "$pid"; then Check "script $i: its server $pid still runs after the script ended"; fi
    [ ! -e "$dir" ] || Check "script $i: the library's folder $dir is left"
done
distinct=$(printf '%s\n' "${displays[@]}" | sort -u | wc -l)
[ "$distinct" -eq "${#displays[@]}" ] || Check "two scripts got one display: ${displays[*]}"
Log "displays ${displays[*]}; stale locks were on ${planted[*]}"

echo "-- Xorg dummy with three monitors"
StartXorgDummy 1024x768+0+0 768x1024+1024+0 800x600+1792+0
placed=$(xrandr --listactivemonitors | awk 'NR > 1 {print $3}' | sed -E 's#/[0-9]+##g' | tr '\n' ' ')
[ "$placed" = "1024x768+0+0 768x1024+1024+0 800x600+1792+0 " ] || Check "Xorg dummy shows the monitors $placed"
primary=$(xrandr --listactivemonitors | awk '$2 ~ /\*/ {print $4}')
[ "$primary" = DUMMY0 ] || Check "the primary is $primary, not DUMMY0"
StopServer

echo "-- a server that ignores SIGTERM"
StartXvfb 320x240x24
pid=$g_serverPid
n=${g_display#:}
kill -STOP "$pid"
g_xGraceMs=300
StopServer
g_xGraceMs=3000
if IsRunning "$pid"; then Check "the stopped server $pid still runs"; fi
[ ! -e "/tmp/.X11-unix/X$n" ] || Check "the socket of the killed server on :$n is left"

echo "-- servers that cannot start"
for geometry in 1x1x3 0x0x24; do
    if XvfbLaunch "$geometry"; then
        Check "Xvfb $geometry started on $g_display"
    else
        [ "$(echo "$g_xError" | wc -l)" -eq 1 ] || Check "Xvfb $geometry: the reason is not one line: $g_xError"
        grep -q "could not start Xvfb $geometry: Xvfb ended at start" <<<"$g_xError" ||
            Check "Xvfb $geometry: the reason does not say what failed: $g_xError"
        [ -z "$(pgrep -P $$ -x Xvfb)" ] || Check "Xvfb $geometry left a process"
    fi
done
for monitor in 1024x768 1024x768+0 axb+0+0; do
    if XorgDummyLaunch "$monitor"; then
        Check "Xorg started for the monitor '$monitor'"
    else
        [ "$g_xError" = "monitor '$monitor' is not WIDTHxHEIGHT+X+Y" ] || Check "monitor '$monitor': $g_xError"
    fi
done

echo "-- a script ended by SIGTERM stops its server"
bash "$g_rigDir/child.sh" 320x240x24 60 >"$g_rigDir/child-term.out" 2>&1 &
child=$!
deadline=$(($(NowMs) + 30000))
while [ ! -s "$g_rigDir/child-term.out" ] && [ "$(NowMs)" -lt "$deadline" ]; do
    sleep 0.05
done
read -r display pid size dir <"$g_rigDir/child-term.out" || Fail "the script started no server"
kill -TERM "$child"
wait "$child" || true
if IsRunning "$pid"; then Check "its server $pid on $display still runs"; fi
[ ! -e "$dir" ] || Check "the library's folder $dir is left"
Finish
