#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The SDL display is a module that only a session using SDL loads. On a
# private Xvfb:
#   - an X start maps neither libSDL2 nor the module, and an SDL start maps
#     both (read from /proc/PID/maps while the window is up);
#   - a copy of the program without the module beside it, and a program
#     whose module cannot load libSDL2 (a private mount namespace binds
#     /dev/null over the library), say so in one line and end with status 1
#     when SDL is asked for, and still show the pattern through Xlib and end
#     on Esc with status 0.
#   display_module_test.sh QUORVEL_BINARY SDL_MODULE
set -u
QUORVEL_LINUX=$1
MODULE=$2
source "$(dirname "$0")/../lib/rig.sh"
RequireCommands xdotool unshare mount
unshare -m true 2>/dev/null || Skip "needs a private mount namespace (root) to hide libSDL2"

StartXvfb
NewRuntimeDir

# Whether the maps of process $1 name a file matching $2.
Maps() {
    grep -q -- "$2" "/proc/$1/maps"
}

# The program started with backend $2 (empty: the X default) as $1 maps
# libSDL2 and the module when $3 is "yes", neither when "no".
CheckLoaded() {
    local name=$1 backend=$2 expected=$3 pid library actual
    g_backend=$backend
    StartLinuxProgram "loaded-$name"
    pid=$g_lastPid
    WaitForWindows "$g_title" 1 5 >/dev/null || Fail "$name: no window appeared within 5 s"
    for library in libSDL2-2.0.so quorvel-display-sdl.so; do
        actual=no
        Maps "$pid" "$library" && actual=yes
        [ "$actual" = "$expected" ] || Check "$name: $library mapped: $actual, expected $expected"
    done
    DISPLAY=$g_display xdotool key Escape
    WaitForExit "$pid" 2 || Fail "$name: Esc did not end the program within 2 s"
    [ "$g_exitStatus" -eq 0 ] || Check "$name: Esc ended it with $(DescribeStatus "$g_exitStatus")"
    echo "   $name: libSDL2 and the module mapped: $expected"
}

# The program at $2, started as $1 with the SDL backend through the
# wrapper command that follows, says in one line that it needs SDL2 with
# the loader's reason starting with $3, and ends with status 1; with the X
# default it shows its window and ends on Esc with status 0.
CheckWithoutSdl() {
    local name=$1 program=$2 reason=$3 line prefix
    shift 3
    QUORVEL_LINUX=$program g_backend=sdl StartLinuxProgram "without-sdl-$name" "$@"
    WaitForExit "$g_lastPid" 5 || Fail "$name: the SDL start did not end within 5 s"
    [ "$g_exitStatus" -eq 1 ] || Check "$name: the SDL start ended with $(DescribeStatus "$g_exitStatus")"
    prefix="quorvel: cannot open the X display $g_display: it needs SDL2 (libSDL2-2.0.so.0): $reason"
    line=$(cat "$g_lastLog")
    [ "$(wc -l <"$g_lastLog")" -eq 1 ] && [[ $line == "$prefix"* ]] ||
        Check "$name: the SDL start said '$line', expected one line starting '$prefix'"
    QUORVEL_LINUX=$program g_backend="" StartLinuxProgram "without-sdl-$name-x11" "$@"
    WaitForWindows "$g_title" 1 5 >/dev/null || Fail "$name: no window appeared on X within 5 s"
    DISPLAY=$g_display xdotool key Escape
    WaitForExit "$g_lastPid" 2 || Fail "$name: Esc did not end the X start within 2 s"
    [ "$g_exitStatus" -eq 0 ] || Check "$name: Esc ended the X start with $(DescribeStatus "$g_exitStatus")"
    echo "   $name: SDL start: '$line'; X start: status 0"
}

CheckLoaded x11 "" no
CheckLoaded sdl sdl yes

# The program copied alone into a folder of its own.
mkdir -p "$g_rigDir/alone/bin"
cp "$QUORVEL_LINUX" "$g_rigDir/alone/bin/quorvel"
CheckWithoutSdl "no module" "$g_rigDir/alone/bin/quorvel" \
    "$g_rigDir/alone/bin/../lib/quorvel/quorvel-display-sdl.so: cannot open shared object file"

# The program and its module where it looks for it, libSDL2 unreadable.
sdl=$(ldd "$MODULE" | awk '$1 == "libSDL2-2.0.so.0" {print $3}')
[ -f "$sdl" ] || Fail "the module links no libSDL2-2.0.so.0 that ldd finds"
mkdir -p "$g_rigDir/tree/bin" "$g_rigDir/tree/lib/quorvel"
cp "$QUORVEL_LINUX" "$g_rigDir/tree/bin/quorvel"
cp "$MODULE" "$g_rigDir/tree/lib/quorvel/"
CheckWithoutSdl "no libSDL2" "$g_rigDir/tree/bin/quorvel" "$sdl: " \
    unshare -m bash -c 'mount --bind /dev/null "$0" && exec "$@"' "$sdl"

Finish
