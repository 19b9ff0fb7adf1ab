// The display session the program will use, decided from the environment
// before anything connects. The single-instance lock is per session
// (kernel), and the displays name the session in their lines.
#pragma once

#include <string>

namespace quorvel::platform {

// One display session: an X display, a Wayland socket or the console.
struct DisplaySession {
    enum class Kind { X11, Wayland, Console, OtherSdl, Headless };
    Kind kind = Kind::Headless;
    bool xlib = false;      // our Xlib display; else SDL with `sdlDriver`
    std::string sdlDriver;  // the one SDL video driver to start
    // What tells this session from any other of its kind: ":1" for the X
    // displays :1, :1.0 and unix:1, "host:1" over TCP; the socket name
    // (relative to $XDG_RUNTIME_DIR) or path of a Wayland display; the
    // driver's name for other SDL drivers; empty for the console.
    std::string key;
    // The display as the user named it: ":1.0", "wayland-1", "the console".
    std::string shown;
    // The display in a sentence: "the X display :1.0".
    std::string title;
    // Set when the environment names no usable display (QUORVEL_DISPLAY=x11
    // without DISPLAY): the whole line that says so.
    std::string problem;
};

// The session of the process: the headless display once a test selected
// it, else ChooseDisplaySession().
DisplaySession CurrentDisplaySession();

// The session that QUORVEL_DISPLAY, WAYLAND_DISPLAY, DISPLAY and
// SDL_VIDEODRIVER name.
DisplaySession ChooseDisplaySession();

// The kind as one word for file names: "x11", "wayland", "console", "sdl",
// "headless".
const char* SessionKindName(DisplaySession::Kind kind);

// An X display name taken apart as Xlib takes it: [PROTOCOL/][HOST]:N[.S].
struct XDisplayName {
    bool valid = false;
    bool local = false;  // a Unix socket: no host, host "unix" or PROTOCOL unix
    std::string host;    // for TCP, in lower case
    int number = 0;
    int screen = 0;
};
XDisplayName ParseXDisplayName(const std::string& name);

// The socket of the Wayland display `name`: itself when absolute, else in
// $XDG_RUNTIME_DIR; empty when that is not set.
std::string WaylandSocketPath(const std::string& name);

}  // namespace quorvel::platform
