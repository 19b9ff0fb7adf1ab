# Private KWin compositors for the Wayland tests, sourced after
# tests/lib/rig.sh: KWin's virtual backend (no GPU, no input devices), the
# one compositor here with the fractional-scale protocol, with a D-Bus
# session bus of the test's own (no service activation) for its screenshot
# interface, and home, configuration and runtime folders of the test's own.
# KWin, the bus and every client run as the unprivileged user of
# lib/unprivileged.sh.
#
# /usr/bin/kwin_wayland carries a file capability (cap_sys_resource) that a
# container without it in its bounding set refuses to exec ("Operation not
# permitted"); a copy without the capability runs the same code. KWin only
# takes its own Qt platform plugin in a program named kwin_wayland, so the
# copy keeps that name.

RequireCommands dbus-daemon gdbus setpriv timeout
[ -x /usr/bin/kwin_wayland ] || Skip "kwin_wayland is not installed"
source "$(dirname "${BASH_SOURCE[0]}")/unprivileged.sh"
RequireTestUserCanRun "${QUORVEL_LINUX:-}"

g_runtimeDir=$(NewTestUserDir run)
g_kwinHome=$(NewTestUserDir kwin-home)
mkdir -p "$g_kwinHome/bin" "$g_kwinHome/config" "$g_kwinHome/data" "$g_kwinHome/cache"
cp /usr/bin/kwin_wayland "$g_kwinHome/bin/kwin_wayland"
g_kwinPid=""
g_busPid=""
g_kwinSocket=""
g_bus=""

# Prints the environment (env arguments) of KWin and of every client.
KwinEnvironment() {
    printf '%s\n' -i "PATH=/usr/bin:/bin" "HOME=$g_kwinHome" "XDG_RUNTIME_DIR=$g_runtimeDir" \
        "XDG_CONFIG_HOME=$g_kwinHome/config" "XDG_DATA_HOME=$g_kwinHome/data" \
        "XDG_CACHE_HOME=$g_kwinHome/cache" "LANG=C.UTF-8" "DBUS_SESSION_BUS_ADDRESS=$g_bus"
    [ -z "$g_kwinSocket" ] || printf '%s\n' "WAYLAND_DISPLAY=$g_kwinSocket"
    SanitizerEnvironment
}

# Runs a command as the test user in KWin's environment, with a bound of
# `seconds`.
AsKwinUser() {
    AsTestUserIn "$1" KwinEnvironment "${@:2}"
}

# Starts a session bus of the test's own, once: no service files, so
# nothing is activated behind the test's back.
StartSessionBus() {
    [ -z "$g_busPid" ] || return 0
    local socket=$g_kwinHome/session-bus
    cat >"$g_kwinHome/session-bus.conf" <<EOF
<busconfig>
  <type>session</type>
  <listen>unix:path=$socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    chown -R "$g_testUser:$g_testGroup" "$g_kwinHome"
    "${g_asTestUser[@]}" dbus-daemon --nofork --config-file="$g_kwinHome/session-bus.conf" \
        >"$g_outputDir/dbus.log" 2>&1 &
    g_busPid=$!
    g_helperPids+=("$g_busPid")
    g_bus=unix:path=$socket
    local deadline=$(($(NowMs) + 10000))
    until [ -S "$socket" ]; do
        IsRunning "$g_busPid" || Fail "dbus-daemon did not start: $(tail -2 "$g_outputDir/dbus.log")"
        [ "$(NowMs)" -lt "$deadline" ] || Fail "dbus-daemon made no socket in 10 s"
        sleep 0.05
    done
}

# Starts KWin with `count` (default 1) virtual outputs of WIDTHxHEIGHT
# logical pixels at `scale` (device pixels: the size times the scale), side
# by side, on a new socket, sets
# g_kwinPid and g_kwinSocket, and waits until its screenshot interface
# answers; ends the test if it does not come up.
StartKwin() {
    local size=$1 scale=$2 count=${3:-1} environment
    StartSessionBus
    g_kwinSocket=""
    local socket=quorvel-kwin-$RANDOM
    mapfile -t environment < <(KwinEnvironment)
    env "${environment[@]}" KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "${g_asTestUser[@]}" \
        "$g_kwinHome/bin/kwin_wayland" --virtual --width "${size%x*}" --height "${size#*x}" \
        --scale "$scale" --output-count "$count" --socket "$socket" --no-lockscreen --no-global-shortcuts \
        --no-kactivities >"$g_outputDir/kwin-$socket.log" 2>&1 &
    g_kwinPid=$!
    g_helperPids+=("$g_kwinPid")
    local deadline=$(($(NowMs) + 20000))
    until [ -S "$g_runtimeDir/$socket" ] &&
        AsKwinUser 5 gdbus introspect -a "$g_bus" -d org.kde.KWin -o /org/kde/KWin/ScreenShot2 2>/dev/null |
        grep -q CaptureWorkspace; do
        IsRunning "$g_kwinPid" || Fail "kwin_wayland did not start: $(tail -3 "$g_outputDir/kwin-$socket.log")"
        [ "$(NowMs)" -lt "$deadline" ] || Fail "kwin_wayland was not ready in 20 s"
        sleep 0.1
    done
    g_kwinSocket=$socket
}

# Stops the KWin started last and waits until it is gone (SIGKILL after 5 s).
StopKwin() {
    [ -n "$g_kwinPid" ] || return 0
    StopHelper "$g_kwinPid" TERM
    g_kwinPid=""
}

# Starts the program, as `name`, on the KWin started last, with the further
# env assignments given (see StartProgram).
StartOnKwin() {
    local name=$1 environment
    shift
    mapfile -t environment < <(KwinEnvironment)
    StartProgram "$name" env "${environment[@]}" "$@" "${g_asTestUser[@]}" "$QUORVEL_LINUX"
}

# Writes the whole workspace of the KWin started last in device pixels
# (native resolution) as raw B,G,R,A bytes to `file` and prints the
# screen-compare argument for it, bgra:WIDTHxHEIGHT:STRIDE:FILE.
GrabWorkspace() {
    local file=$1 answer width height stride format
    AsKwinUser 10 gdbus call -a "$g_bus" -d org.kde.KWin -o /org/kde/KWin/ScreenShot2 \
        -m org.kde.KWin.ScreenShot2.CaptureWorkspace "{'native-resolution': <true>}" "@h 3" \
        3> >(cat >"$file") >"$file.answer" 2>&1 || return 1
    # The pipe's reader finishes once KWin has written every row.
    wait $! 2>/dev/null || true
    answer=$(cat "$file.answer")
    # QImage formats RGB32, ARGB32 and ARGB32_Premultiplied: B, G, R, A bytes.
    format=$(sed -nE "s/.*'format': <uint32 ([0-9]+)>.*/\1/p" <<<"$answer")
    case $format in 4|5|6) ;; *) echo "unknown screenshot format: $answer" >&2; return 1 ;; esac
    width=$(sed -nE "s/.*'width': <uint32 ([0-9]+)>.*/\1/p" <<<"$answer")
    height=$(sed -nE "s/.*'height': <uint32 ([0-9]+)>.*/\1/p" <<<"$answer")
    stride=$(sed -nE "s/.*'stride': <uint32 ([0-9]+)>.*/\1/p" <<<"$answer")
    [ -n "$width" ] && [ -n "$height" ] && [ -n "$stride" ] || return 1
    echo "bgra:${width}x$height:$stride:$file"
}
