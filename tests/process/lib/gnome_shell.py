#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""GNOME Shell's D-Bus interfaces for the process tests (lib/gnome.sh).

Runs on the session bus that DBUS_SESSION_BUS_ADDRESS names, as the user
the shell runs as:

  gnome_shell.py monitors CONNECTOR@SCALE[@TURN]...
      Turns on the monitors named, side by side from the left in that order
      (logical positions), each at the scale of its current mode nearest to
      SCALE, turned by TURN degrees (0, 90, 180 or 270; default 0), the
      first primary, and every other monitor off; waits until the shell has
      applied it. Prints one line a monitor: "CONNECTOR WIDTHxHEIGHT X Y
      SCALE" (the device size as turned, the logical position, the scale
      in full).
  gnome_shell.py screenshot FILE [X Y WIDTH HEIGHT]
      The whole stage, or the area in logical coordinates, as a PNG the
      shell writes to FILE (a path the shell's user may write).
  gnome_shell.py screencast CONNECTOR FILE
      The pixels the shell rendered for the monitor, read from a ScreenCast
      stream: the last frame before the stream stays quiet, as raw B,G,R,x
      rows to FILE. Prints bgra:WIDTHxHEIGHT:STRIDE:FILE.
  gnome_shell.py keys KEYSYM...
      Taps each key (an X keysym, such as 0xff1b for Escape) through a
      remote-desktop session's virtual keyboard.

Exit status 0 on success; 1 with one line on stderr otherwise.
"""

import sys
import time

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

DISPLAY_CONFIG = ("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig")
SCREENCAST = ("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast")
REMOTE_DESKTOP = ("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
SCREENSHOT = ("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot")
# The shell answers screenshot calls only from a connection that owns one
# of the names it trusts; this is the one of GNOME's screenshot tool.
SCREENSHOT_CALLER = "org.gnome.Screenshot"
KEYSYM_SHIFT = 0xFFE1
# The display configuration's transforms of the turns, in degrees.
TURNS = {0: 0, 90: 1, 180: 2, 270: 3}
# Frames come only when the monitor's picture changes: once none has come
# for this long, the last one shows what is on it.
QUIET_SECONDS = 1.5
STREAM_SECONDS = 10


class Failure(Exception):
    pass


def CallOn(bus, name, path, interface, method, arguments=None, reply=None):
    return bus.call_sync(name, path, interface, method, arguments,
                         GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 10000, None)


def Call(bus, service, method, arguments=None, reply=None):
    """Calls `method` on a service whose interface is named as the service."""
    name, path = service
    return CallOn(bus, name, path, name, method, arguments, reply)


def Spin(seconds, done=lambda: False):
    """Runs the main context for up to `seconds`, until done() is true."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while not done() and time.monotonic() < deadline:
        context.iteration(False) or time.sleep(0.01)
    return done()


def CurrentState(bus):
    return Call(bus, DISPLAY_CONFIG, "GetCurrentState", None,
                "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})").unpack()


def ParseMonitors(names):
    monitors = []
    for name in names:
        fields = name.split("@")
        try:
            if len(fields) not in (2, 3):
                raise ValueError
            turn = int(fields[2]) if len(fields) == 3 else 0
            if turn not in TURNS:
                raise ValueError
            monitors.append((fields[0], float(fields[1]), TURNS[turn]))
        except ValueError:
            raise Failure("a monitor is CONNECTOR@SCALE[@0|90|180|270], not '%s'" % name)
    return monitors


def LogicalLength(device, scale):
    # The shell rounds a logical monitor's size to whole logical pixels.
    return int(device / scale + 0.5)


def Monitors(bus, names):
    wanted = ParseMonitors(names)
    serial, monitors, _, _ = CurrentState(bus)
    # Each monitor keeps its mode: the current one, or for a monitor that
    # is off the one it prefers.
    modes = {}
    for (connector, _, _, _), monitorModes, _ in monitors:
        for flag in ("is-current", "is-preferred"):
            chosen = [mode for mode in monitorModes if mode[6].get(flag)]
            if chosen and connector not in modes:
                modes[connector] = chosen[0]
    logical = []
    placed = []
    x = 0
    for index, (connector, scale, transform) in enumerate(wanted):
        if connector not in modes:
            raise Failure("the shell has no monitor %s with a mode (it has %s)"
                          % (connector, ", ".join(sorted(modes)) or "none"))
        modeId, width, height, _, _, scales, _ = modes[connector]
        chosen = min(scales, key=lambda offered: abs(offered - scale))
        if abs(chosen - scale) > 0.01:
            raise Failure("%s at %dx%d offers no scale %g (it offers %s)"
                          % (connector, width, height, scale,
                             ", ".join("%.10g" % s for s in scales)))
        if transform % 2:
            width, height = height, width
        logical.append((x, 0, chosen, transform, index == 0, [(connector, modeId, {})]))
        placed.append((connector, width, height, x, chosen, transform))
        x += LogicalLength(width, chosen)

    if not Applied(bus, placed):
        Apply(bus, serial, logical, names)
        if not Applied(bus, placed):
            raise Failure("the shell shows other monitors than %s" % " ".join(names))
        # Clients get the new outputs and repaint after the change is announced.
        time.sleep(1.5)
    for connector, width, height, x, scale, _ in placed:
        print("%s %dx%d %d 0 %.17g" % (connector, width, height, x, scale))


def Apply(bus, serial, logical, names):
    """Applies the logical monitors and waits until the shell announces them."""
    changed = []
    subscription = bus.signal_subscribe(
        DISPLAY_CONFIG[0], DISPLAY_CONFIG[0], "MonitorsChanged", DISPLAY_CONFIG[1], None,
        Gio.DBusSignalFlags.NONE, lambda *args: changed.append(True))
    # Method 1: temporary, nothing is written to the user's monitors.xml.
    Call(bus, DISPLAY_CONFIG, "ApplyMonitorsConfig",
         GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, logical, {})))
    if not Spin(10, lambda: bool(changed)):
        raise Failure("the shell announced no change to the monitors %s in 10 s" % " ".join(names))
    bus.signal_unsubscribe(subscription)


def Applied(bus, placed):
    _, _, logicalMonitors, _ = CurrentState(bus)
    shown = sorted((x, y, scale, transform, tuple(m[0] for m in members))
                   for x, y, scale, transform, _, members, _ in logicalMonitors)
    wanted = sorted((x, 0, scale, transform, (connector,))
                    for connector, _, _, x, scale, transform in placed)
    return shown == wanted


def Screenshot(bus, arguments):
    if len(arguments) not in (1, 5):
        raise Failure("screenshot wants FILE [X Y WIDTH HEIGHT]")
    reply = CallOn(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "RequestName", GLib.Variant("(su)", (SCREENSHOT_CALLER, 4)), "(u)").unpack()[0]
    if reply not in (1, 4):
        raise Failure("could not own the name %s (reply %d)" % (SCREENSHOT_CALLER, reply))
    # The shell learns of the new owner from the bus a moment later.
    time.sleep(0.5)
    file = arguments[0]
    if len(arguments) == 1:
        done, written = Call(bus, SCREENSHOT, "Screenshot",
                             GLib.Variant("(bbs)", (False, False, file)), "(bs)").unpack()
    else:
        x, y, width, height = (int(value) for value in arguments[1:])
        done, written = Call(bus, SCREENSHOT, "ScreenshotArea",
                             GLib.Variant("(iiiibs)", (x, y, width, height, False, file)),
                             "(bs)").unpack()
    if not done:
        raise Failure("the shell made no screenshot")
    if written != file:
        raise Failure("the shell wrote the screenshot to %s, not %s" % (written, file))


def Screencast(bus, arguments):
    if len(arguments) != 2:
        raise Failure("screencast wants CONNECTOR FILE")
    connector, file = arguments
    gi.require_version("Gst", "1.0")
    from gi.repository import Gst
    Gst.init(None)
    session = Call(bus, SCREENCAST, "CreateSession", GLib.Variant("(a{sv})", ({},)),
                   "(o)").unpack()[0]
    sessionInterface = "org.gnome.Mutter.ScreenCast.Session"
    streamInterface = "org.gnome.Mutter.ScreenCast.Stream"
    try:
        stream = CallOn(bus, SCREENCAST[0], session, sessionInterface, "RecordMonitor",
                        GLib.Variant("(sa{sv})", (connector,
                                                  {"cursor-mode": GLib.Variant("u", 0)})),
                        "(o)").unpack()[0]
        nodes = []
        subscription = bus.signal_subscribe(
            SCREENCAST[0], streamInterface, "PipeWireStreamAdded", stream, None,
            Gio.DBusSignalFlags.NONE,
            lambda _c, _s, _p, _i, _n, parameters: nodes.append(parameters.unpack()[0]))
        CallOn(bus, SCREENCAST[0], session, sessionInterface, "Start")
        if not Spin(10, lambda: bool(nodes)):
            raise Failure("the shell announced no PipeWire stream for %s in 10 s" % connector)
        bus.signal_unsubscribe(subscription)
        frame = ReadLastFrame(Gst, nodes[0])
    finally:
        try:
            CallOn(bus, SCREENCAST[0], session, sessionInterface, "Stop")
        except GLib.Error:
            pass
    data, width, height = frame
    stride = len(data) // height
    with open(file, "wb") as out:
        out.write(data)
    print("bgra:%dx%d:%d:%s" % (width, height, stride, file))


def ReadLastFrame(Gst, node):
    # Without the caps filter pipewiresrc negotiates no format and leaves.
    pipeline = Gst.parse_launch(
        "pipewiresrc path=%d always-copy=true ! video/x-raw,format=BGRx ! "
        "appsink name=sink sync=false max-buffers=1 drop=true" % node)
    sink = pipeline.get_by_name("sink")
    pipeline.set_state(Gst.State.PLAYING)
    last = None
    try:
        deadline = time.monotonic() + STREAM_SECONDS
        quietSince = time.monotonic()
        while time.monotonic() < deadline:
            sample = sink.emit("try-pull-sample", int(0.1 * Gst.SECOND))
            if sample is not None:
                structure = sample.get_caps().get_structure(0)
                buffer = sample.get_buffer()
                ok, info = buffer.map(Gst.MapFlags.READ)
                if ok:
                    last = (bytes(info.data), structure.get_value("width"),
                            structure.get_value("height"))
                    buffer.unmap(info)
                quietSince = time.monotonic()
            elif last is not None and time.monotonic() - quietSince >= QUIET_SECONDS:
                break
            message = pipeline.get_bus().pop_filtered(Gst.MessageType.ERROR)
            if message is not None:
                error, _ = message.parse_error()
                raise Failure("the stream of node %d failed: %s" % (node, error.message))
    finally:
        pipeline.set_state(Gst.State.NULL)
    if last is None:
        raise Failure("no frame came from node %d in %d s" % (node, STREAM_SECONDS))
    return last


def Keys(bus, keysyms):
    try:
        keys = [int(keysym, 0) for keysym in keysyms]
    except ValueError:
        raise Failure("a key is a keysym number, not one of '%s'" % " ".join(keysyms))
    session = Call(bus, REMOTE_DESKTOP, "CreateSession", None, "(o)").unpack()[0]
    interface = "org.gnome.Mutter.RemoteDesktop.Session"

    def Notify(keysym, pressed):
        CallOn(bus, REMOTE_DESKTOP[0], session, interface, "NotifyKeyboardKeysym",
               GLib.Variant("(ub)", (keysym, pressed)))

    CallOn(bus, REMOTE_DESKTOP[0], session, interface, "Start")
    try:
        # The seat gets its keyboard with the first event, and a key down
        # when the keyboard enters a window is no press to it: a Shift tap
        # makes the keyboard, and the keys follow once clients have it.
        Notify(KEYSYM_SHIFT, True)
        Notify(KEYSYM_SHIFT, False)
        time.sleep(1)
        for keysym in keys:
            Notify(keysym, True)
            time.sleep(0.05)
            Notify(keysym, False)
    finally:
        CallOn(bus, REMOTE_DESKTOP[0], session, interface, "Stop")


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: gnome_shell.py monitors|screenshot|screencast|keys ...\n")
        return 1
    command, arguments = argv[1], argv[2:]
    commands = {
        "monitors": Monitors,
        "screenshot": Screenshot,
        "screencast": Screencast,
        "keys": Keys,
    }
    if command not in commands:
        sys.stderr.write("gnome_shell.py: no command '%s'\n" % command)
        return 1
    try:
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        commands[command](bus, arguments)
    except (Failure, GLib.Error) as error:
        sys.stderr.write("gnome_shell.py %s: %s\n" % (command, error))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
