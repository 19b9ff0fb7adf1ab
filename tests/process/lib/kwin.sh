# SPDX-License-Identifier: MIT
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
g_kscreenPid=""
# libkscreen's backend launcher (libkf5screen-bin), for StartOutputSettings.
g_kscreenLauncher=$(compgen -G "/usr/lib/*/libexec/kf5/kscreen_backend_launcher" | head -1 || true)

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
    if [ -n "$g_kscreenPid" ]; then
        StopHelper "$g_kscreenPid" TERM
        g_kscreenPid=""
    fi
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

# Starts, once per KWin, the launcher of libkscreen's KWayland backend on
# the test's bus: kscreen-doctor then changes KWin's outputs through it
# (KWin's output-management protocol), as the display settings do. A
# kscreen-doctor that loads the backend itself crashes when it applies a
# change, so it talks to this launcher instead.
StartOutputSettings() {
    local environment
    [ -z "$g_kscreenPid" ] || return 0
    mapfile -t environment < <(KwinEnvironment)
    env "${environment[@]}" KSCREEN_BACKEND=KWayland QT_QPA_PLATFORM=wayland "${g_asTestUser[@]}" \
        "$g_kscreenLauncher" >"$g_outputDir/kscreen-$g_kwinSocket.log" 2>&1 &
    g_kscreenPid=$!
    g_helperPids+=("$g_kscreenPid")
    local deadline=$(($(NowMs) + 10000))
    until AsKwinUser 5 gdbus call -a "$g_bus" -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.NameHasOwner org.kde.KScreen 2>/dev/null | grep -q true; do
        IsRunning "$g_kscreenPid" ||
            Fail "kscreen_backend_launcher did not start: $(tail -3 "$g_outputDir/kscreen-$g_kwinSocket.log")"
        [ "$(NowMs)" -lt "$deadline" ] || Fail "kscreen_backend_launcher was not on the bus in 10 s"
        sleep 0.1
    done
}

# Changes the outputs of the KWin started last with the kscreen-doctor
# arguments given (output.NAME.disable, output.NAME.position.X,Y, ...);
# returns once KWin has applied the change, 1 if it was not applied.
ConfigureOutputs() {
    StartOutputSettings
    AsKwinUser 20 env KSCREEN_BACKEND_INPROCESS=0 QT_QPA_PLATFORM=offscreen kscreen-doctor "$@" \
        >>"$g_outputDir/kscreen-doctor.log" 2>&1
}

# Records the failure `what` unless, within 10 s (and three change
# intervals), the workspace of the KWin started last is `workspace` device
# pixels and each of `areas` (WIDTHxHEIGHT+X+Y in it) equals quorvel-render
# of its size pixel for pixel, captured again while the program `pid` runs
# and something differs (it may still be painting or following a change).
# The pictures of a difference are named after `name`; prints the reports.
ExpectWorkspace() {
    local what=$1 name=$2 workspace=$3 areas=$4 pid=$5 deadline grab status result area size x y
    local index reports
    deadline=$(($(NowMs) + 10000 + 3 * ${QUORVEL_CHANGE_MS:-1000}))
    while :; do
        status=0
        reports=""
        if ! grab=$(GrabWorkspace "$g_rigDir/$name.bgra"); then
            status=3
        elif [ "$(cut -d: -f2 <<<"$grab")" != "$workspace" ]; then
            reports="$name: KWin's workspace is $(cut -d: -f2 <<<"$grab") device pixels, not $workspace"$'\n'
            status=2
        else
            index=0
            for area in $areas; do
                index=$((index + 1))
                size=${area%%+*}
                IFS=+ read -r _ x y <<<"$area"
                result=0
                reports+=$("$SCREEN_COMPARE" "$grab" "$(RenderExpected "$size" 32)" --at "$x,$y" \
                    --out "$g_outputDir" --name "$name-output-$index") || result=$?
                reports+=$'\n'
                if [ "$result" -ne 0 ]; then
                    cp "$(RenderExpected "$size" 32)" "$g_outputDir/$name-output-$index-expected.png"
                fi
                [ "$result" -le "$status" ] || status=$result
            done
        fi
        [ "$status" -ne 0 ] && [ "$(NowMs)" -lt "$deadline" ] && IsRunning "$pid" || break
        sleep 0.3
    done
    echo -n "$reports"
    case $status in
        0) ;;
        1) Check "$what: an output differs from quorvel-render of its size" ;;
        2) Check "$what: KWin's workspace is not $workspace device pixels" ;;
        *) Check "$what: no screenshot could be compared" ;;
    esac
}