# SPDX-License-Identifier: MIT
# Private Weston compositors for the Wayland tests, sourced after
# tests/lib/rig.sh, in a runtime folder and configuration folder of the
# test's own:
# - StartWeston: Weston's X11 backend inside a private Xvfb, which has a
#   seat (SDL's Wayland driver, 2.26, crashes in SDL_Init without one). The
#   program sees only the Wayland socket: DISPLAY is unset for it. Its
#   output is the X window of the compositor at the root's origin, in device
#   pixels: xwd shows what the compositor shows.
# - StartHeadlessWeston: Weston's headless backend with the pixman renderer,
#   which offers no wl_seat at all.
# CompareWestonOutput compares the output of either with quorvel-render.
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

# Starts Weston with the options given on a new socket, sets g_socket and
# g_westonPid, and waits until the socket accepts clients; ends the test,
# naming it `what`, if it does not come up.
LaunchWeston() {
    local what=$1
    shift
    g_socket=quorvel-wayland-$RANDOM
    weston --no-config --socket="$g_socket" --idle-time=0 "$@" \
        >"$g_outputDir/weston-$g_socket.log" 2>&1 &
    g_westonPid=$!
    g_helperPids+=("$g_westonPid")
    local deadline=$(($(NowMs) + 10000))
    while [ ! -S "$XDG_RUNTIME_DIR/$g_socket" ]; do
        kill -0 "$g_westonPid" 2>/dev/null || Fail "$what did not start (see weston-$g_socket.log)"
        [ "$(NowMs)" -lt "$deadline" ] || Fail "$what made no socket in 10 s"
        sleep 0.05
    done
}

# Starts Weston's X11 backend with a 512x384 output at `scale` (see
# LaunchWeston).
StartWeston() {
    local scale=$1
    g_westonBackend=x11
    LaunchWeston "weston at scale $scale" --backend=x11-backend.so --width=512 --height=384 \
        --scale="$scale"
}

# Starts Weston's headless backend, pixman renderer, with one output of
# `size` (WIDTHxHEIGHT, logical) at `scale`, and the debug protocol that
# weston-screenshooter needs (see LaunchWeston).
StartHeadlessWeston() {
    local size=$1 scale=$2
    g_westonBackend=headless
    LaunchWeston "headless weston $size at scale $scale" --backend=headless-backend.so \
        --use-pixman --debug --width="${size%x*}" --height="${size#*x}" --scale="$scale"
}

# Writes a screenshot of the output of the Weston started last, for the
# comparison `name`, and prints its file name; ends the test if there is
# none. The X11 backend's output is the Xvfb root (xwd, kept in the rig's
# folder); the headless one's is read by weston-screenshooter (it needs
# --debug) into the folder NAME of the output folder, where it stays.
WestonScreenshot() {
    local name=$1 folder=$g_outputDir/$1 shot
    if [ "$g_westonBackend" = x11 ]; then
        Screenshot "$g_rigDir/$name.xwd"
        echo "$g_rigDir/$name.xwd"
        return
    fi
    mkdir -p "$folder"
    rm -f "$folder"/wayland-screenshot-*.png
    # weston-screenshooter names its file by the time and writes it in its
    # working folder.
    (cd "$folder" && WAYLAND_DISPLAY=$g_socket timeout 10 weston-screenshooter) \
        >"$folder/screenshooter.log" 2>&1 ||
        Fail "weston-screenshooter failed: $(cat "$folder/screenshooter.log")"
    shot=$(ls "$folder"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
    [ -n "$shot" ] || Fail "weston-screenshooter wrote no screenshot in $folder"
    echo "$shot"
}

# Compares the output of the Weston started last (WestonScreenshot) with
# quorvel-render of `size`, leaving out the areas given (screen-compare
# --skip). Screenshots again for a few seconds while it differs (the first
# frame may still be coming).
CompareWestonOutput() {
    local what=$1 name=$2 size=$3 skip=${4:-} expected layout shot output status=1 attempt options=()
    expected=$(RenderExpected "$size" 32) || exit 1
    layout=$("$QUORVEL_RENDER" "$size" --layout) || Fail "quorvel-render --layout failed"
    [ -z "$skip" ] || options=(--skip "$skip")
    for attempt in $(seq 1 10); do
        shot=$(WestonScreenshot "$name") || exit 1
        status=0
        output=$("$SCREEN_COMPARE" "$shot" "$expected" --pattern "$layout" \
            "${options[@]}" --out "$g_outputDir" --name "$name") || status=$?
        [ "$status" -eq 1 ] || break
        sleep 0.3
    done
    echo "$output"
    [ "$status" -eq 0 ] || Check "$what: the output differs from quorvel-render $size"
}

# Stops the Weston started last with `signal` (default TERM) and waits until
# it is gone.
StopWeston() {
    kill -"${1:-TERM}" "$g_westonPid" 2>/dev/null || true
    { wait "$g_westonPid"; } 2>/dev/null || true
}

g_westonDisplay=native
# The backend of the Weston started last: x11 or headless.
g_westonBackend=x11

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
