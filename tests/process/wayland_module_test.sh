#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Wayland display is a module that only a Wayland start loads (read
# from /proc/PID/maps while the windows are up):
#   - on a private Xvfb, an X start maps neither the module nor
#     libwayland-client, libxkbcommon and libffi;
#   - on a private sway, a Wayland start maps the module, libwayland-client
#     and libxkbcommon, and shows its window;
#   - on that sway, a copy of the program without the module beside it, and
#     one with another module in the module's place, say so in one line
#     naming the libraries it needs and end with status 1.
#   wayland_module_test.sh WAYLAND_MODULE OTHER_MODULE
set -u
MODULE=$1
OTHER_MODULE=$2
source "$(dirname "$0")/../lib/rig.sh"
RequireProgram quorvel "${QUORVEL_LINUX:-}"
RequireCommands xdotool
source "$(dirname "$0")/lib/sway.sh"

waylandLibraries=(quorvel-display-wayland.so libwayland-client.so libxkbcommon.so)

# The libraries of `libraries...` that the maps of process `pid` name, one
# line of names (empty: none).
MappedOf() {
    local pid=$1 library found=""
    shift
    for library in "$@"; do
        grep -q -- "/$library" "/proc/$pid/maps" && found+="$library "
    done
    echo "${found% }"
}

# An X start: its window shown, nothing of Wayland mapped, Esc ends it.
StartXvfb
NewRuntimeDir
StartLinuxProgram x11
pid=$g_lastPid
if WaitForWindows "$g_title" 1 5 >/dev/null; then
    mapped=$(MappedOf "$pid" "${waylandLibraries[@]}" libffi.so)
    [ -z "$mapped" ] || Check "X start: maps $mapped"
    echo "   X start: Wayland libraries mapped: [${mapped}]"
else
    Check "X start: no window appeared within 5 s: $(cat "$g_lastLog")"
fi
DISPLAY=$g_display xdotool key Escape
ExpectEnd "X start, Esc" "$pid" x11 5 0 ""

# A Wayland start: its window shown with the module and its libraries.
StartSway 640x480@1
StartOnSway wayland
pid=$g_lastPid
if WaitForSwayWindows "Wayland start" "$pid"; then
    mapped=$(MappedOf "$pid" "${waylandLibraries[@]}")
    [ "$mapped" = "${waylandLibraries[*]}" ] ||
        Check "Wayland start: maps [$mapped], expected [${waylandLibraries[*]}]"
    echo "   Wayland start: mapped [$mapped]"
fi
TypeKeys -k Escape
ExpectEnd "Wayland start, Esc" "$pid" wayland 5 0 ""

# The program at `program` (run `name`) on sway ends with status 1 and one
# line: it needs the Wayland libraries, and why the module did not load,
# starting with `reason`.
ExpectNoModule() {
    local name=$1 program=$2 reason=$3 line prefix
    QUORVEL_LINUX=$program StartOnSway "$name"
    WaitForExit "$g_lastPid" 5 || Fail "$name: the start did not end within 5 s"
    [ "$g_exitStatus" -eq 1 ] || Check "$name: the start ended with $(DescribeStatus "$g_exitStatus")"
    prefix="quorvel: cannot open the Wayland display $g_swaySocket: it needs libwayland-client (libwayland-client.so.0) and libxkbcommon (libxkbcommon.so.0): $reason"
    line=$(cat "$g_lastLog")
    [ "$(wc -l <"$g_lastLog")" -eq 1 ] && [[ $line == "$prefix"* ]] ||
        Check "$name: the start said '$line', expected one line starting '$prefix'"
    echo "   $name: '$line'"
}

# The program copied alone into a folder of its own.
alone=$(NewTestUserDir alone)
mkdir "$alone/bin"
cp "$QUORVEL_LINUX" "$alone/bin/quorvel"
chown -R "$g_testUser:$g_testGroup" "$alone"
ExpectNoModule "no module" "$alone/bin/quorvel" \
    "$alone/bin/../lib/quorvel/quorvel-display-wayland.so: cannot open shared object file"

# Another module (the SDL display's) where the Wayland module belongs.
tree=$(NewTestUserDir tree)
mkdir -p "$tree/bin" "$tree/lib/quorvel"
cp "$QUORVEL_LINUX" "$tree/bin/quorvel"
cp "$OTHER_MODULE" "$tree/lib/quorvel/quorvel-display-wayland.so"
chown -R "$g_testUser:$g_testGroup" "$tree"
ExpectNoModule "another module" "$tree/bin/quorvel" \
    "$tree/bin/../lib/quorvel/quorvel-display-wayland.so is not this program's display module"

# The real module beside the same copy: the start works again.
cp "$MODULE" "$tree/lib/quorvel/quorvel-display-wayland.so"
QUORVEL_LINUX=$tree/bin/quorvel StartOnSway "module back"
pid=$g_lastPid
WaitForSwayWindows "module back" "$pid" && TypeKeys -k Escape
ExpectEnd "module back, Esc" "$pid" "module back" 5 0 ""

Finish
