# SPDX-License-Identifier: MIT
# Private GNOME Shell sessions for the Wayland tests, sourced after
# tests/lib/rig.sh: gnome-shell's headless Wayland mode (no GPU, no X,
# virtual monitors Meta-0, Meta-1, ...), with a session bus and a stand-in
# system bus of the test's own (no service activation), PipeWire and
# WirePlumber for its ScreenCast streams, and home, configuration and
# runtime folders of the test's own. The shell, the buses, PipeWire and
# every client run as the unprivileged user of lib/unprivileged.sh.
#
# The D-Bus calls (monitors, screenshots, screen casts, keys) are made by
# gnome_shell.py beside this file, with Debian's Python and its gi.
#
# Monitors are given as "CONNECTOR@SCALE[@TURN]" (TURN in degrees), placed
# side by side from the left in that order (logical positions); every
# monitor not named is off.

RequireCommands dbus-daemon gdbus gnome-shell pipewire wireplumber setpriv timeout
g_gnomeTool=$(dirname "${BASH_SOURCE[0]}")/gnome_shell.py
/usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0"); gi.require_version("Gst", "1.0")
from gi.repository import Gst; Gst.init(None)
assert Gst.ElementFactory.find("pipewiresrc") and Gst.ElementFactory.find("appsink")' 2>/dev/null ||
    Skip "python3-gi with GStreamer's typelib, pipewiresrc and appsink are not installed"
source "$(dirname "${BASH_SOURCE[0]}")/unprivileged.sh"
RequireTestUserCanRun "${QUORVEL_LINUX:-}"
"${g_asTestUser[@]}" test -r "$g_gnomeTool" ||
    Fail "$g_testUser cannot read $g_gnomeTool (a folder on its path is closed to other users)"

g_runtimeDir=$(NewTestUserDir run)
g_gnomeHome=$(NewTestUserDir gnome-home)
g_gnomePid=""
g_gnomeSocket=""
g_gnomeBusPids=()
g_pipewirePids=()
# The monitors of the shell started last, as GnomeMonitors set them:
# "CONNECTOR WIDTHxHEIGHT X Y SCALE" (device size as turned, logical
# position), one per line.
g_gnomeMonitors=""

# Prints the environment (env arguments) of the shell and of every client.
GnomeEnvironment() {
    printf '%s\n' -i "PATH=/usr/bin:/bin" "HOME=$g_gnomeHome" "XDG_RUNTIME_DIR=$g_runtimeDir" \
        "XDG_CONFIG_HOME=$g_gnomeHome/config" "XDG_DATA_HOME=$g_gnomeHome/data" \
        "XDG_CACHE_HOME=$g_gnomeHome/cache" "LANG=C.UTF-8" "GSETTINGS_BACKEND=keyfile" \
        "DBUS_SESSION_BUS_ADDRESS=unix:path=$g_gnomeHome/bus" \
        "DBUS_SYSTEM_BUS_ADDRESS=unix:path=$g_gnomeHome/sysbus"
    [ -z "$g_gnomeSocket" ] || printf '%s\n' "WAYLAND_DISPLAY=$g_gnomeSocket"
    SanitizerEnvironment
}

# Runs a command as the test user in the shell's environment, with a bound
# of `seconds`.
AsGnomeUser() {
    AsTestUserIn "$1" GnomeEnvironment "${@:2}"
}

# gnome_shell.py with the arguments given, as the test user, with a bound
# of `seconds`; its errors go to stderr.
GnomeTool() {
    AsGnomeUser "$1" /usr/bin/python3 "$g_gnomeTool" "${@:2}"
}

# Starts a helper of the shell's session as the test user in its
# environment, logging to `log`; sets g_lastHelper.
StartGnomeHelper() {
    local log=$1 environment
    shift
    mapfile -t environment < <(GnomeEnvironment)
    env "${environment[@]}" "${g_asTestUser[@]}" "$@" >"$log" 2>&1 &
    g_lastHelper=$!
    g_helperPids+=("$g_lastHelper")
}

# Waits up to 10 s for the socket `path` of the helper `pid` (named
# `what`, logging to `log`); ends the test if it does not come.
WaitForSocket() {
    local what=$1 pid=$2 path=$3 log=$4 deadline=$(($(NowMs) + 10000))
    until [ -S "$path" ]; do
        IsRunning "$pid" || Fail "$what did not start: $(tail -3 "$log")"
        [ "$(NowMs)" -lt "$deadline" ] || Fail "$what made no socket $(basename "$path") in 10 s"
        sleep 0.05
    done
}

# Starts the two buses, once: a session bus and a stand-in system bus (the
# shell ends at start without one), neither with service files, so nothing
# is activated behind the test's back.
StartGnomeBuses() {
    [ "${#g_gnomeBusPids[@]}" -eq 0 ] || return 0
    local bus type
    for bus in bus sysbus; do
        type=session
        [ "$bus" = bus ] || type=system
        cat >"$g_gnomeHome/$bus.conf" <<EOF
<busconfig>
  <type>$type</type>
  <listen>unix:path=$g_gnomeHome/$bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
        chown "$g_testUser:$g_testGroup" "$g_gnomeHome/$bus.conf"
        StartGnomeHelper "$g_outputDir/dbus-$bus.log" dbus-daemon --nofork --config-file="$g_gnomeHome/$bus.conf"
        g_gnomeBusPids+=("$g_lastHelper")
        WaitForSocket "dbus-daemon ($type)" "$g_lastHelper" "$g_gnomeHome/$bus" "$g_outputDir/dbus-$bus.log"
    done
}

# Starts PipeWire and WirePlumber, once: the shell's screen casts are
# PipeWire streams, and without a session manager no stream is linked.
StartPipewire() {
    [ "${#g_pipewirePids[@]}" -eq 0 ] || return 0
    StartGnomeHelper "$g_outputDir/pipewire.log" pipewire
    g_pipewirePids+=("$g_lastHelper")
    WaitForSocket pipewire "$g_lastHelper" "$g_runtimeDir/pipewire-0" "$g_outputDir/pipewire.log"
    StartGnomeHelper "$g_outputDir/wireplumber.log" wireplumber
    g_pipewirePids+=("$g_lastHelper")
}

# Writes the shell's settings: fractional scales (an experimental feature
# of mutter 43), and no animations, so that a window shows at once as it
# will stay.
WriteGnomeSettings() {
    mkdir -p "$g_gnomeHome/config/glib-2.0/settings" "$g_gnomeHome/data" "$g_gnomeHome/cache"
    cat >"$g_gnomeHome/config/glib-2.0/settings/keyfile" <<'EOF'
[org/gnome/mutter]
experimental-features=['scale-monitor-framebuffer']

[org/gnome/desktop/interface]
enable-animations=false
EOF
    chown -R "$g_testUser:$g_testGroup" "$g_gnomeHome"
}

# Starts gnome-shell headless with one virtual monitor of each device size
# WIDTHxHEIGHT given (Meta-0, Meta-1, ...), on a new socket, sets g_gnomePid
# and g_gnomeSocket, waits until its screenshot interface is on the bus,
# and leaves the overview it starts in; ends the test if it does not come
# up.
StartGnomeShell() {
    local size monitors=() started
    for size in "$@"; do
        monitors+=(--virtual-monitor "$size")
    done
    WriteGnomeSettings
    StartGnomeBuses
    StartPipewire
    started=$(NowMs)
    g_gnomeSocket=""
    local socket=quorvel-gnome-$RANDOM log
    log=$g_outputDir/gnome-shell-$socket.log
    StartGnomeHelper "$log" gnome-shell --headless --wayland --no-x11 --wayland-display="$socket" "${monitors[@]}"
    g_gnomePid=$g_lastHelper
    local deadline=$(($(NowMs) + 30000))
    until [ -S "$g_runtimeDir/$socket" ] &&
        AsGnomeUser 5 gdbus call -e -d org.freedesktop.DBus -o /org/freedesktop/DBus \
            -m org.freedesktop.DBus.NameHasOwner org.gnome.Shell.Screenshot 2>/dev/null | grep -q true; do
        IsRunning "$g_gnomePid" || Fail "gnome-shell did not start: $(tail -3 "$log")"
        [ "$(NowMs)" -lt "$deadline" ] || Fail "gnome-shell was not ready in 30 s: $(tail -3 "$log")"
        sleep 0.1
    done
    # The shell owns its names before its startup is over.
    sleep 3
    g_gnomeSocket=$socket
    # It starts in the overview, where a new window stays a thumbnail and
    # the keys go to the shell: Esc leaves it.
    GnomeKeys 0xff1b || Fail "the keys to leave the overview could not be sent"
    Log "gnome-shell on $g_gnomeSocket with monitors $* ready in $(($(NowMs) - started)) ms"
}

# Stops the shell started last and waits until it is gone (SIGKILL after 5 s).
StopGnomeShell() {
    [ -n "$g_gnomePid" ] || return 0
    StopHelper "$g_gnomePid" TERM
    g_gnomePid=""
    g_gnomeSocket=""
}

# Turns on the monitors "CONNECTOR@SCALE[@TURN]" given, side by side, every
# other one off, and records them in g_gnomeMonitors; ends the test if the shell
# refuses them.
GnomeMonitors() {
    g_gnomeMonitors=$(GnomeTool 30 monitors "$@" 2>"$g_rigDir/monitors.log") ||
        Fail "the monitors $* could not be set: $(cat "$g_rigDir/monitors.log")"
    Log "monitors: $(tr '\n' ';' <<<"$g_gnomeMonitors")"
}

# Taps the keys (X keysyms) given on the shell started last.
GnomeKeys() {
    GnomeTool 20 keys "$@" 2>>"$g_outputDir/keys.log"
}

# Starts the program, as `name`, on the shell started last, with the
# further env assignments given (see StartProgram).
StartOnGnome() {
    local name=$1 environment
    shift
    mapfile -t environment < <(GnomeEnvironment)
    StartProgram "$name" env "${environment[@]}" "$@" "${g_asTestUser[@]}" "$QUORVEL_LINUX"
}

# Captures monitor `connector` (a line of g_gnomeMonitors) of the shell
# started last by `method` (screenshot: the shell's screenshot of the
# monitor's logical area; screencast: a ScreenCast stream of the monitor)
# into a file named after `name`, and prints the screen-compare argument
# for it.
GrabMonitor() {
    local method=$1 wanted=$2 name=$3 connector size x y scale width height
    while read -r connector size x y scale; do
        [ "$connector" = "$wanted" ] && break
    done <<<"$g_gnomeMonitors"
    [ "$connector" = "$wanted" ] || Fail "no monitor $wanted to capture"
    case $method in
        screenshot)
            width=$(LogicalSize "${size%x*}" "$scale")
            height=$(LogicalSize "${size#*x}" "$scale")
            rm -f "$g_gnomeHome/$name.png"
            GnomeTool 20 screenshot "$g_gnomeHome/$name.png" "$x" "$y" "$width" "$height" \
                2>>"$g_outputDir/capture.log" || return 1
            echo "$g_gnomeHome/$name.png"
            ;;
        screencast)
            GnomeTool 30 screencast "$connector" "$g_gnomeHome/$name.bgrx" 2>>"$g_outputDir/capture.log"
            ;;
        *) Fail "no capture method $method" ;;
    esac
}

# The logical length of `device` pixels at `scale`, rounded as the shell
# rounds a monitor's logical size.
LogicalSize() {
    awk -v device="$1" -v scale="$2" 'BEGIN { printf "%d\n", device / scale + 0.5 }'
}

# Records the failure `what` unless every monitor of g_gnomeMonitors,
# captured by `method` (see GrabMonitor), equals quorvel-render of its
# device size pixel for pixel. Captures again for up to 10 s (more under
# the sanitizers) while one differs and the program `pid` runs: it may
# still be painting. The pictures of a difference are named after `name`.
ExpectGnomeMonitors() {
    local what=$1 name=$2 method=$3 pid=$4 connector size x y scale grab status report expected
    local deadline=$(($(NowMs) + 10000 + 3 * ${QUORVEL_CHANGE_MS:-1000}))
    while read -r connector size x y scale; do
        [ -n "$connector" ] || continue
        expected=$(RenderExpected "$size" 32) || exit 1
        while :; do
            status=3
            report=""
            if grab=$(GrabMonitor "$method" "$connector" "$name-$connector-$method"); then
                status=0
                report=$("$SCREEN_COMPARE" "$grab" "$expected" --out "$g_outputDir" \
                    --name "$name-$connector-$method" 2>&1) || status=$?
            fi
            [ "$status" -ne 0 ] && [ "$status" -ne 2 ] && [ "$(NowMs)" -lt "$deadline" ] &&
                IsRunning "$pid" || break
            sleep 0.3
        done
        echo "$report"
        case $status in
            0) ;;
            1) cp "$expected" "$g_outputDir/$name-$connector-$method-expected.png"
               Check "$what: $connector ($size at $scale) by $method differs from quorvel-render $size" ;;
            2) Check "$what: $connector ($size at $scale) by $method could not be compared: $report" ;;
            *) Check "$what: $connector ($size at $scale) could not be captured by $method: $(tail -1 "$g_outputDir/capture.log")" ;;
        esac
    done <<<"$g_gnomeMonitors"
}
