// SPDX-License-Identifier: MIT
// The display session the program will use, decided from the environment
// before anything connects, and the reasons a display could not be opened.
// The single-instance lock is per session (kernel), and the displays name
// the session in their failure lines.
#pragma once

#include <string>

namespace quorvel::platform {

// One display session: an X display, a Wayland socket, the console or a web
// page.
struct DisplaySession {
    enum class Kind { X11, Wayland, Console, OtherSdl, Web, Headless };
    // Who shows it: our Xlib display, our Wayland display, or SDL with
    // `sdlDriver`.
    enum class Backend { Xlib, Wayland, Sdl };
    Kind kind = Kind::Headless;
    Backend backend = Backend::Sdl;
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

// The session that QUORVEL_DISPLAY, WAYLAND_DISPLAY (or XDG_SESSION_TYPE
// with the default socket), DISPLAY and SDL_VIDEODRIVER name.
DisplaySession ChooseDisplaySession();

// The kind as one word for file names: "x11", "wayland", "console", "sdl", "web",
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

// Why the X display `name` could not be opened ("no X server is running on
// it", "too many open files", ...). `said` is what the libraries printed
// meanwhile, such as the server's reason for refusing the connection.
std::string WhyX11Failed(const std::string& name, const std::string& said);

// The same for the Wayland display `name` (a WAYLAND_DISPLAY value).
std::string WhyWaylandFailed(const std::string& name, const std::string& said);

// The same for the console (SDL's KMSDRM driver).
std::string WhyConsoleFailed(const std::string& said);

// The socket of the Wayland display `name`: itself when absolute, else in
// $XDG_RUNTIME_DIR; empty when that is not set.
std::string WaylandSocketPath(const std::string& name);

// Catches what libraries print on stderr (fd 2) while it lives, so that
// their words can become the cause in one line of ours. Catches nothing
// when no descriptor is free.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // What was printed so far, on one line.
    std::string Text() const;
    // Ends the capture and prints what was caught after all.
    void Replay();

private:
    std::string Contents() const;
    void End();
    int saved = -1;
    int file = -1;
};

// While it lives, the process ends with one line naming the display and
// status 1 if it has not been destroyed within `seconds`: a display that
// accepts the connection and never answers would otherwise hold the
// program, and its lock, for good.
class AnswerDeadline {
public:
    AnswerDeadline(const DisplaySession& session, unsigned seconds);
    ~AnswerDeadline();
    AnswerDeadline(const AnswerDeadline&) = delete;
    AnswerDeadline& operator=(const AnswerDeadline&) = delete;
};

}  // namespace quorvel::platform
