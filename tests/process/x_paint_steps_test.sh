#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How a paint of the Linux program reaches an X screen.
#
# steps [openbox]: on an Xorg dummy server with three monitors (1920x1080,
# 1080x1920, 3840x2160), without or with openbox, x-startup-watch watches
# the root through DAMAGE from the program's exec on and grabs each
# damaged monitor: until every monitor shows its picture, each is reached
# by exactly one drawing request (DAMAGE's raw rectangles), and its grabs
# change once, from the root's colour straight to quorvel-render of its
# size. Painting request by request, the screen passes through a state for
# every request, whether or not a grab happens to see one.
#
# refused DEPTH: on a 3840x2160 Xvfb screen of DEPTH bits whose address
# space is capped (prlimit) so that the server refuses a pixmap of the
# window's size (a probe checks that it does), the program still shows
# exactly the pattern (at depth 8 in a dump of the window) and says nothing
# on stderr; Esc ends it with status 0. The cap is lifted once the pattern
# has started to show, before the dumps.
#
#   x_paint_steps_test.sh steps [openbox] | refused 24|8
source "$(dirname "$0")/../lib/rig.sh"
source "$(dirname "$0")/lib/behaviour.sh"

mode=${1:?usage: x_paint_steps_test.sh steps [openbox] | refused DEPTH}
UseLinuxProgram

# Runs the program under x-startup-watch on the current display with every
# monitor "WIDTHxHEIGHT+X+Y" given, and checks the watcher's trace: one
# change per monitor, and that one shows its picture.
CheckOneStep() {
    local name=$1 monitor size width height x y expects=() status=0 k
    shift
    for monitor in "$@"; do
        size=${monitor%%+*}
        expects+=(--expect "$size=$(RenderExpected "$size" 32)")
    done
    "$X_STARTUP_WATCH" -v -s 500 -i 200 -t 15000 -q esc -w 1500 "${expects[@]}" -- \
        env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$g_runtimeDir" "$QUORVEL_LINUX" \
        >"$g_outputDir/$name.out" 2>"$g_outputDir/$name.trace" || status=$?
    if [ "$status" != 0 ]; then
        Check "$name: x-startup-watch failed: $(tail -5 "$g_outputDir/$name.trace")"
        return
    fi
    Log "$name: $(cat "$g_outputDir/$name.out")"
    grep -q ' quit_ms=[0-9]' "$g_outputDir/$name.out" || Check "$name: Esc did not end the program"
    # The program's stderr shares the trace: a sanitizer build reports there.
    if grep -q 'Sanitizer' "$g_outputDir/$name.trace"; then
        Check "$name: a sanitizer reported: $(grep -m 3 -A 12 'Sanitizer' "$g_outputDir/$name.trace")"
    fi
    # The grabs until every monitor was finished (later ones follow the
    # idle time and the exit). The watcher numbers the monitors in RandR's
    # order.
    sed '/ms: every monitor finished$/q' "$g_outputDir/$name.trace" >"$g_rigDir/$name.start"
    k=0
    while IFS= read -r monitor; do
        local changes matching drawings
        changes=$(grep -c "ms: monitor $k changed" "$g_rigDir/$name.start" || true)
        matching=$(grep -c "ms: monitor $k changed, matches" "$g_rigDir/$name.start" || true)
        drawings=$(sed -n "s/^monitor $k: \([0-9]*\) drawings, .*/\1/p" "$g_outputDir/$name.trace")
        if [ "$changes" != 1 ] || [ "$matching" != 1 ] || [ "$drawings" != 1 ]; then
            Check "$name: monitor $monitor went through $changes states ($matching of them its picture) drawn by ${drawings:-no} requests, not straight to its picture in one"
        else
            Log "$name: monitor $monitor: one drawing, straight to its picture"
        fi
        k=$((k + 1))
    done < <(XRandr --listactivemonitors | awk 'NR > 1 {print $3}' | sed -E 's#/[0-9]+##g')
    [ "$k" = "$#" ] || Check "$name: the server shows $k monitors, not $#"
}

# X requests the tools do not make, through libX11 (Python ctypes):
#   XProbe pixmap WIDTH HEIGHT DEPTH: the name of the X error (BadAlloc, ...)
#     the server gives for a pixmap of that size, or "none" when it makes it;
#   XProbe pixel X Y: the root's pixel value at (X, Y);
#   XProbe change X Y VALUE SECONDS: waits until that pixel is no longer
#     VALUE; false after SECONDS.
XProbe() {
    python3 - "$@" <<'EOF'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreatePixmap.restype = ctypes.c_ulong
x11.XCreatePixmap.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint,
                              ctypes.c_uint]
x11.XFreePixmap.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XGetErrorText.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
errors = []

class XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]

# The start of Xlib's XImage: width, height, xoffset, format, data.
class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte))]

Handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(XErrorEvent))
def handle(display, error):
    text = ctypes.create_string_buffer(64)
    x11.XGetErrorText(display, error.contents.error_code, text, 64)
    errors.append(text.value.decode().split(" ")[0])
    return 0
handler = Handler(handle)
x11.XSetErrorHandler(handler)
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
root = x11.XDefaultRootWindow(display)

def pixel(x, y):
    image = x11.XGetImage(display, root, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        sys.exit("cannot read the root's pixel")
    return bytes(ctypes.cast(image, ctypes.POINTER(XImage)).contents.data[0:4]).hex()

command = sys.argv[1]
if command == "pixmap":
    width, height, depth = map(int, sys.argv[2:5])
    pixmap = x11.XCreatePixmap(display, root, width, height, depth)
    x11.XSync(display, 0)
    x11.XFreePixmap(display, pixmap)
    x11.XSync(display, 0)
    print(errors[0] if errors else "none")
elif command == "pixel":
    print(pixel(int(sys.argv[2]), int(sys.argv[3])))
elif command == "change":
    x, y, value, seconds = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], float(sys.argv[5])
    end = time.monotonic() + seconds
    while pixel(x, y) == value:
        if time.monotonic() > end:
            sys.exit(1)
        time.sleep(0.02)
EOF
}

case $mode in
    steps)
        manager=${2:-none}
        RequireCommands Xorg xrandr python3
        [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || Skip "the Xorg dummy driver is not installed"
        [ -n "${X_STARTUP_WATCH:-}" ] || Skip "x-startup-watch is not built (the benchmarks are off)"
        RequireProgram x-startup-watch "$X_STARTUP_WATCH"
        monitors=(1920x1080+0+0 1080x1920+1920+0 3840x2160+3000+0)
        StartXorgDummy "${monitors[@]}"
        # A root colour no pattern uses: every pixel of a partial state shows.
        xsetroot -solid '#11c963'
        if [ "$manager" = openbox ]; then
            RequireCommands openbox xprop
            StartWindowManager
        fi
        CheckOneStep "steps-wm-$manager" "${monitors[@]}"
        ;;
    refused)
        depth=${2:?refused needs a depth}
        RequireCommands Xvfb prlimit python3 xwd xwininfo xdotool
        monitor=3840x2160
        IFS=x read -r width height <<<"$monitor"
        StartXvfb "${monitor}x$depth"
        # The server's address space now, and room above it for half a
        # pixmap of the screen's size (the soft limit: it is lifted later).
        bytes=$((width * height * (depth == 8 ? 1 : 4)))
        size=$(awk '/^VmSize:/ {print $2}' "/proc/$g_serverPid/status")
        prlimit --pid "$g_serverPid" --as=$((size * 1024 + bytes / 2)): ||
            Fail "prlimit could not cap the address space of Xvfb"
        refusal=$(XProbe pixmap "$width" "$height" "$depth") || Fail "the pixmap probe failed: $refusal"
        [ "$refusal" = BadAlloc ] ||
            Fail "with its address space capped, the server answers a $monitor pixmap with $refusal, not BadAlloc"
        Log "the server refuses a $monitor pixmap of depth $depth: $refusal"
        # The depth the program draws at: 8 on the PseudoColor screen.
        drawDepth=32
        if [ "$depth" = 8 ]; then
            drawDepth=8
            g_compareEveryColour=1
        fi
        # The pattern's top-left pixel is white: once it shows, the server
        # has refused the program's pixmap and the program has painted
        # again. Then the cap goes, so that the dumps, whose replies the
        # server may have to hold while a loaded machine reads them, find
        # room.
        name=refused-depth$depth
        root=$(XProbe pixel 0 0) || Fail "cannot read the root's pixels"
        StartProgram "$name" "${g_program[@]}"
        g_programPid=$g_lastPid
        XProbe change 0 0 "$root" "$g_startSeconds" || Fail "$name: the pattern never showed"
        prlimit --pid "$g_serverPid" --as=unlimited: || Fail "prlimit could not lift the cap"
        windows=$(WaitForWindows "$g_title" 1 "$g_startSeconds" "$monitor+0+0") ||
            Fail "$name: no window at $monitor+0+0: $windows"
        ComparePattern "$name-$monitor" "$monitor+0+0" "$drawDepth" "$(awk '{print $1; exit}' <<<"$windows")"
        ExpectLog "$name: the window painted without its pixmap" "$name" ""
        CheckEndsBy "$name" escape
        ;;
    *) Fail "unknown mode '$mode': steps or refused" ;;
esac
Finish
