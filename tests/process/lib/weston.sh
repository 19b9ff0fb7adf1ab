# Private Weston compositors for the Wayland tests, sourced after
# tests/lib/rig.sh: Weston's X11 backend inside a private Xvfb (its headless
# backend offers no seat, and SDL's Wayland driver, 2.26, crashes in
# SDL_Init without one), in a runtime folder and configuration folder of
# the test's own. The program sees only the Wayland socket: DISPLAY is
# unset for it. Its output is the X window of the compositor at the root's
# origin, in device pixels: xwd shows what the compositor shows.
#
# g_westonDisplay picks the program's display: "native" (the default in a
# Wayland session, our own) or "sdl" (QUORVEL_DISPLAY=sdl, SDL's Wayland
# driver).
#
# LIBDECOR_PLUGIN_DIR names an empty folder: were libdecor loaded, its
# plugin loader would speak on stderr as on a machine without the plugin
# package, whether or not this machine has it.

command -v weston >/dev/null 2>&1 || Skip "weston is not installed"
RequireCommands Xvfb

NewRuntimeDir
export XDG_RUNTIME_DIR=$g_runtimeDir
# No user or system weston.ini can change the output.
export XDG_CONFIG_HOME=$g_rigDir/config
mkdir -p "$XDG_CONFIG_HOME"
export LIBDECOR_PLUGIN_DIR=$g_rigDir/no-decoration-plugins
mkdir -p "$LIBDECOR_PLUGIN_DIR"

# Starts Weston with a 512x384 output at `scale` on a new socket, sets
# g_socket and g_westonPid, and waits until the socket accepts clients; ends
# the test if it does not come up.
StartWeston() {
    local scale=$1
    g_socket=quorvel-wayland-$scale-$RANDOM
    weston --no-config --backend=x11-backend.so --socket="$g_socket" --width=512 --height=384 \
        --scale="$scale" --idle-time=0 >"$g_outputDir/weston-$g_socket.log" 2>&1 &
    g_westonPid=$!
    g_helperPids+=("$g_westonPid")
    local deadline=$(($(NowMs) + 10000))
    while [ ! -S "$XDG_RUNTIME_DIR/$g_socket" ]; do
        kill -0 "$g_westonPid" 2>/dev/null || Fail "weston at scale $scale did not start (see weston-$g_socket.log)"
        [ "$(NowMs)" -lt "$deadline" ] || Fail "weston at scale $scale made no socket in 10 s"
        sleep 0.05
    done
}

# Stops the Weston started last with `signal` (default TERM) and waits until
# it is gone.
StopWeston() {
    kill -"${1:-TERM}" "$g_westonPid" 2>/dev/null || true
    { wait "$g_westonPid"; } 2>/dev/null || true
}

g_westonDisplay=native

# The environment assignments that make the program use g_westonDisplay.
WestonDisplayEnvironment() {
    case $g_westonDisplay in
        native) ;;
        sdl) printf '%s\n' QUORVEL_DISPLAY=sdl SDL_VIDEODRIVER=wayland ;;
        *) Fail "no display '$g_westonDisplay' (native or sdl)" ;;
    esac
}

# Starts the program, as `name`, on the Weston started last through the
# display g_westonDisplay, with the further environment assignments given.
# Sets g_lastPid; its stderr is in $g_outputDir/NAME.log.
StartOnWeston() {
    local name=$1 display
    shift
    mapfile -t display < <(WestonDisplayEnvironment)
    StartProgram "$name" env -u DISPLAY -u QUORVEL_DISPLAY WAYLAND_DISPLAY="$g_socket" "${display[@]}" \
        "$@" "$QUORVEL_LINUX"
}
