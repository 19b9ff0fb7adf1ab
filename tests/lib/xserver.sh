# SPDX-License-Identifier: MIT
# Private X servers for tests and benchmarks: Xvfb of a given geometry, or
# Xorg with the dummy driver and monitors placed by xrandr. Sourced (bash),
# not run.
#
# Every server is started with -displayfd: the server itself binds the first
# display number nobody listens on and writes that number back once it
# accepts connections. So there is no scanning of lock files, two scripts
# never race for one number, and lock files left by killed servers take no
# number away (a server started this way neither reads nor writes them).
#
# Sets g_display (":N") and g_serverPid for the server started last, and
# exports DISPLAY. The caller's exit trap must call XServerCleanup, which
# stops every server started here. Safe under set -u, set -e and pipefail.

g_xDir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-x-XXXXXX")
g_xServerPids=()
declare -gA g_xServerDisplay=()
g_xCount=0
g_xError=""
g_display=""
g_serverPid=""
# The largest screen an Xorg dummy server can be given later (WIDTH HEIGHT);
# empty: just what the first monitors need.
g_xorgVirtual=()
# How long a server may take to answer, and to go after SIGTERM.
g_xStartMs=30000
g_xGraceMs=3000
# Depth and default visual class (empty: the driver's choice) of the Xorg
# dummy servers started next.
g_xorgDepth=24
g_xorgVisual=""

# Milliseconds since the epoch.
NowMs() {
    date +%s%3N
}

# True while the process runs (a zombie counts as ended).
IsRunning() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# xrandr on the display started last.
XRandr() {
    DISPLAY=$g_display xrandr "$@"
}

# Runs an X server command (everything but -displayfd) in the background and
# waits until it has reported its display number and answers there. NAME
# names its log, $g_xDir/NAME-K.log; FAILURE_LOG, when not empty, is a log
# whose end goes into the failure reason too. Sets g_display and
# g_serverPid and exports DISPLAY; false with the reason in g_xError.
XServerLaunch() {
    local name=$1 failureLog=$2
    shift 2
    g_xCount=$((g_xCount + 1))
    local numberFile=$g_xDir/$name-$g_xCount.display log=$g_xDir/$name-$g_xCount.log
    local pid number="" line deadline reason=""
    command -v xdpyinfo >/dev/null 2>&1 || { g_xError="xdpyinfo (x11-utils) is not installed"; return 1; }
    command -v "$1" >/dev/null 2>&1 || { g_xError="$1 is not installed"; return 1; }
    : >"$numberFile"
    "$@" -displayfd 3 3>"$numberFile" </dev/null >"$log" 2>&1 &
    pid=$!
    g_xServerPids+=("$pid")
    deadline=$(($(NowMs) + g_xStartMs))
    # The number counts once its line is complete; then the server must answer.
    while :; do
        if [ -z "$number" ] && IFS= read -r line <"$numberFile"; then
            number=$line
            g_xServerDisplay[$pid]=$number
        fi
        if [ -n "$number" ] && xdpyinfo -display ":$number" >/dev/null 2>&1; then
            break
        fi
        if ! IsRunning "$pid"; then
            reason="$1 ended at start"
            break
        fi
        if [ "$(NowMs)" -ge "$deadline" ]; then
            reason="$1 ${number:+did not answer on :$number}${number:-reported no display} within $((g_xStartMs / 1000)) s"
            break
        fi
        sleep 0.02
    done
    if [ -n "$reason" ]; then
        XServerStop "$pid"
        g_xError="$reason: $(tail -n 3 "$log" ${failureLog:+"$failureLog"} 2>/dev/null | grep -v '^==>' | tr -s '\n' ' ' || true)"
        return 1
    fi
    g_serverPid=$pid
    g_display=:$number
    export DISPLAY=$g_display
    # Programs under test must reach this server, never a desktop compositor.
    unset WAYLAND_DISPLAY
}

# Starts Xvfb with one screen of the geometry WxHxDEPTH and a black root
# window. As XServerLaunch.
XvfbLaunch() {
    local geometry=$1
    XServerLaunch xvfb "" Xvfb -screen 0 "$geometry" -br -nolisten tcp -noreset ||
        { g_xError="could not start Xvfb $geometry: $g_xError"; return 1; }
}

# Sets g_xScreenWidth and g_xScreenHeight to the smallest screen, from the
# root's origin, that holds every monitor "WIDTHxHEIGHT+X+Y".
XScreenSize() {
    local monitor width height x y
    g_xScreenWidth=0
    g_xScreenHeight=0
    for monitor in "$@"; do
        IFS='x+' read -r width height x y <<<"$monitor"
        if [ $((x + width)) -gt "$g_xScreenWidth" ]; then g_xScreenWidth=$((x + width)); fi
        if [ $((y + height)) -gt "$g_xScreenHeight" ]; then g_xScreenHeight=$((y + height)); fi
    done
}

# Writes to FILE the Xorg configuration for the dummy driver: one screen at
# depth g_xorgDepth (with the default visual g_xorgVisual when set) and a
# virtual size of WIDTH x HEIGHT (the driver has 16 outputs, DUMMY0 to
# DUMMY15), and no input devices.
XorgDummyConfig() {
    local file=$1 width=$2 height=$3 visual=""
    [ -z "$g_xorgVisual" ] || visual="Visual \"$g_xorgVisual\""
    cat >"$file" <<EOF
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth $g_xorgDepth
    SubSection "Display"
        Depth $g_xorgDepth
        Virtual $width $height
        $visual
    EndSubSection
EndSection
EOF
}

# Gives the dummy outputs DUMMY0.. one mode and place each, one per
# monitor "WIDTHxHEIGHT+X+Y" in X root coordinates, the first the primary;
# the outputs not asked for are switched off. False with g_xError when
# xrandr refuses, or the server then shows another number of monitors.
XPlaceMonitors() {
    local monitors=("$@") monitor width height x y i=0 mode modes arguments=() output
    # Outputs not asked for go off first: one left on outside the new
    # screen size would make xrandr refuse that size.
    for output in $(XRandr --query | awk '/^DUMMY[0-9]+ connected (primary )?[0-9]/ {print $1}'); do
        if [ "${output#DUMMY}" -ge "${#monitors[@]}" ]; then XRandr --output "$output" --off; fi
    done
    XScreenSize "${monitors[@]}"
    for monitor in "${monitors[@]}"; do
        IFS='x+' read -r width height x y <<<"$monitor"
        mode="${width}x${height}_q"
        modes=$(XRandr --query)
        if ! grep -q "^   $mode " <<<"$modes"; then
            # A mode the dummy accepts: 60 Hz with minimal blanking.
            XRandr --newmode "$mode" $((((width + 24) * (height + 3) * 60 + 500000) / 1000000)) \
                "$width" $((width + 8)) $((width + 16)) $((width + 24)) \
                "$height" $((height + 1)) $((height + 2)) $((height + 3)) 2>/dev/null ||
                { g_xError="xrandr could not make the mode $mode"; return 1; }
        fi
        XRandr --addmode "DUMMY$i" "$mode" 2>/dev/null ||
            { g_xError="xrandr could not give DUMMY$i the mode $mode"; return 1; }
        arguments+=(--output "DUMMY$i" --mode "$mode" --pos "${x}x${y}")
        if [ "$i" -eq 0 ]; then arguments+=(--primary); fi
        i=$((i + 1))
    done
    XRandr --fb "${g_xScreenWidth}x${g_xScreenHeight}" "${arguments[@]}" 2>/dev/null ||
        { g_xError="xrandr could not place the monitors ${monitors[*]}"; return 1; }
    for output in $(XRandr --query | awk '/^DUMMY[0-9]+ connected/ {print $1}'); do
        if [ "${output#DUMMY}" -ge "$i" ]; then XRandr --output "$output" --off; fi
    done
    local active
    active=$(XRandr --listactivemonitors | awk 'NR > 1' | wc -l)
    [ "$active" -eq "$i" ] || { g_xError="the server shows $active monitors, not $i (${monitors[*]})"; return 1; }
}

# Starts Xorg with the dummy driver and places one monitor per argument,
# "WIDTHxHEIGHT+X+Y" in X root coordinates; the first, at +0+0, is the
# primary. As XServerLaunch.
XorgDummyLaunch() {
    local monitors=("$@") monitor
    [ ${#monitors[@]} -gt 0 ] || { g_xError="no monitor given for Xorg"; return 1; }
    for monitor in "${monitors[@]}"; do
        [[ $monitor =~ ^[0-9]+x[0-9]+\+[0-9]+\+[0-9]+$ ]] ||
            { g_xError="monitor '$monitor' is not WIDTHxHEIGHT+X+Y"; return 1; }
    done
    XScreenSize "${monitors[@]}"
    local base=$g_xDir/xorg-$((g_xCount + 1))
    XorgDummyConfig "$base.conf" "${g_xorgVirtual[0]:-$g_xScreenWidth}" "${g_xorgVirtual[1]:-$g_xScreenHeight}"
    mkdir -p "$base.conf.d"
    XServerLaunch xorg "$base.xlog" Xorg -br -noreset -nolisten tcp -config "$base.conf" \
        -configdir "$base.conf.d" -logfile "$base.xlog" ||
        { g_xError="could not start Xorg (dummy driver): $g_xError"; return 1; }
    XPlaceMonitors "${monitors[@]}" || { StopServer; return 1; }
}

# Stops the X server of process PID started here: SIGTERM, so that it
# removes its socket, and SIGKILL after the grace period, removing for it
# the socket it left (and a lock file, if one names it). Reaps it.
XServerStop() {
    local pid=$1 number deadline killed=0 kept=() other
    [ -n "$pid" ] || return 0
    number=${g_xServerDisplay[$pid]:-}
    if IsRunning "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        deadline=$(($(NowMs) + g_xGraceMs))
        while IsRunning "$pid" && [ "$(NowMs)" -lt "$deadline" ]; do
            sleep 0.02
        done
        if IsRunning "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
            killed=1
        fi
    fi
    # Braces: the shell's own "Killed" notice goes to /dev/null as well.
    { wait "$pid"; } 2>/dev/null || true
    if [ "$killed" -eq 1 ] && [ -n "$number" ]; then
        if [ "$(tr -dc '0-9' 2>/dev/null <"/tmp/.X$number-lock")" = "$pid" ]; then
            rm -f "/tmp/.X$number-lock"
        fi
        # Another server may have taken the number since; its socket stays.
        if ! xdpyinfo -display ":$number" >/dev/null 2>&1; then
            rm -f "/tmp/.X11-unix/X$number"
        fi
    fi
    unset "g_xServerDisplay[$pid]"
    for other in "${g_xServerPids[@]}"; do
        if [ "$other" != "$pid" ]; then kept+=("$other"); fi
    done
    g_xServerPids=("${kept[@]}")
}

# Stops every X server started here, the last first, and removes the
# library's temporary folder. For the caller's exit trap.
XServerCleanup() {
    local i
    for ((i = ${#g_xServerPids[@]} - 1; i >= 0; i--)); do
        XServerStop "${g_xServerPids[i]}"
    done
    rm -rf "$g_xDir"
}

# A display name that no server listens on, nor will be given: -displayfd
# servers take the lowest free numbers, and this one is far above them.
UnusedDisplay() {
    local n
    while :; do
        n=$((59000 + RANDOM % 500))
        if [ ! -e "/tmp/.X11-unix/X$n" ] && ! xdpyinfo -display ":$n" >/dev/null 2>&1; then
            echo ":$n"
            return 0
        fi
    done
}

# Ends the script with a failure: through the caller's Fail when it has one.
XDie() {
    if declare -F Fail >/dev/null; then
        Fail "$*"
    fi
    echo "error: $*" >&2
    exit 1
}

# Starts Xvfb of the geometry WxHxDEPTH (default 1024x768x24) and a black
# root window; ends the script if it cannot. Sets g_display and g_serverPid
# and exports DISPLAY.
StartXvfb() {
    local geometry=${1:-1024x768x24}
    XvfbLaunch "$geometry" || XDie "$g_xError"
    echo "-- Xvfb $geometry on $g_display"
}

# Starts Xorg with the dummy driver and one monitor per argument,
# "WIDTHxHEIGHT+X+Y", the first the primary; ends the script if it cannot.
# Sets g_display and g_serverPid and exports DISPLAY.
StartXorgDummy() {
    XorgDummyLaunch "$@" || XDie "$g_xError"
    local placed
    placed=$(XRandr --listactivemonitors | awk 'NR > 1 {print $3}' | sed -E 's#/[0-9]+##g' | sort | tr '\n' ' ')
    echo "-- Xorg dummy on $g_display, monitors: $placed"
}

# Stops the X server started last and waits until it is gone: its clients
# lose their connection at once, as on a crash of the display.
StopServer() {
    XServerStop "$g_serverPid"
    g_serverPid=""
    g_display=""
}
