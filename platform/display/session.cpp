// SPDX-License-Identifier: MIT
// Which display session the program will use, from the environment alone:
// the single-instance lock is taken for it before anything connects.
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "display/session.h"
#include "session/mutex_scope.h"

namespace quorvel::platform {

namespace {

// The variable's value, or empty when it is unset.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A session whose display cannot even be named: `line` says why.
DisplaySession Unusable(DisplaySession session, const std::string& line) {
    session.problem = line;
    return session;
}

// The X display of $DISPLAY; `asker` names what asked for X when DISPLAY
// is not set.
DisplaySession X11Session(DisplaySession::Backend backend, const std::string& asker) {
    DisplaySession session;
    session.kind = DisplaySession::Kind::X11;
    session.backend = backend;
    session.sdlDriver = "x11";
    session.shown = Env("DISPLAY");
    session.title = "the X display " + session.shown;
    if (session.shown.empty()) {
        return Unusable(session, "quorvel: cannot open an X display: " + asker +
                                     " asks for one, but DISPLAY is not set");
    }
    XDisplayName name = ParseXDisplayName(session.shown);
    if (!name.valid) {
        session.key = session.shown;
    } else {
        session.key = (name.local ? "" : name.host) + ":" + std::to_string(name.number);
    }
    return session;
}

// The Wayland display of $WAYLAND_DISPLAY (libwayland's default when unset).
DisplaySession WaylandSession(DisplaySession::Backend backend) {
    DisplaySession session;
    session.kind = DisplaySession::Kind::Wayland;
    session.backend = backend;
    session.sdlDriver = "wayland";
    std::string name = Env("WAYLAND_DISPLAY");
    session.shown = name.empty() ? "wayland-0" : name;
    session.title = "the Wayland display " + session.shown;
    std::string runtime = Env("XDG_RUNTIME_DIR");
    if (session.shown[0] != '/' && runtime.empty()) {
        return Unusable(session, "quorvel: cannot open " + session.title +
                                     ": XDG_RUNTIME_DIR, the folder of its socket, is not set");
    }
    // One socket, named from inside the runtime folder or by its path.
    session.key = session.shown;
    std::string prefix = runtime + "/";
    if (!runtime.empty() && session.key.compare(0, prefix.size(), prefix) == 0) {
        session.key = session.key.substr(prefix.size());
    }
    return session;
}

// A session through the SDL driver `driver`.
DisplaySession SdlSession(const std::string& driver) {
    if (driver == "x11") {
        return X11Session(DisplaySession::Backend::Sdl, "SDL_VIDEODRIVER=x11");
    }
    if (driver == "wayland") {
        return WaylandSession(DisplaySession::Backend::Sdl);
    }
    DisplaySession session;
    session.sdlDriver = driver;
    if (driver == "kmsdrm") {
        session.kind = DisplaySession::Kind::Console;
        session.shown = "the console";
        session.title = "the console";
        if (Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty()) {
            session.title += " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        }
        return session;
    }
    session.kind = DisplaySession::Kind::OtherSdl;
    session.key = driver;
    session.shown = "SDL's " + driver + " driver";
    session.title = session.shown;
    return session;
}

// A Wayland session that leaves WAYLAND_DISPLAY unset: its login says so
// and its compositor listens at libwayland's default socket.
bool DefaultWaylandSocket() {
    if (Env("XDG_SESSION_TYPE") != "wayland" || Env("XDG_RUNTIME_DIR").empty()) {
        return false;
    }
    struct stat status;
    return stat((Env("XDG_RUNTIME_DIR") + "/wayland-0").c_str(), &status) == 0 &&
           S_ISSOCK(status.st_mode);
}

}  // namespace

// QUORVEL_DISPLAY=wayland, x11 or sdl picks the backend. Unset: our Wayland
// display on a Wayland session (even with Xwayland's DISPLAY set), else
// Xlib on an X session, else SDL on the console. With QUORVEL_DISPLAY=sdl
// or on the console, SDL_VIDEODRIVER, when set, names SDL's driver (its
// first entry: the session must be known before anything connects).
DisplaySession ChooseDisplaySession() {
    std::string forced = Env("QUORVEL_DISPLAY");
    if (forced == "x11") {
        return X11Session(DisplaySession::Backend::Xlib, "QUORVEL_DISPLAY=x11");
    }
    if (forced == "wayland") {
        // The Wayland compositor of WAYLAND_DISPLAY, or at the default socket.
        return WaylandSession(DisplaySession::Backend::Wayland);
    }
    if (!forced.empty() && forced != "sdl") {
        DisplaySession session;
        session.kind = DisplaySession::Kind::OtherSdl;
        session.key = forced;
        session.shown = "QUORVEL_DISPLAY=" + forced;
        session.title = session.shown;
        return Unusable(session, "quorvel: " + session.shown +
                                     " is not a display of this program (wayland, x11 or sdl)");
    }
    bool wayland = !Env("WAYLAND_DISPLAY").empty();
    bool x11 = !Env("DISPLAY").empty();
    if (forced.empty() && (wayland || DefaultWaylandSocket())) {
        return WaylandSession(DisplaySession::Backend::Wayland);
    }
    if (forced.empty() && x11) {
        return X11Session(DisplaySession::Backend::Xlib, "");
    }
    std::string driver = Env("SDL_VIDEODRIVER");
    driver = driver.substr(0, driver.find(','));
    if (driver.empty()) {
        driver = wayland ? "wayland" : x11 ? "x11" : "kmsdrm";
    }
    return SdlSession(driver);
}

// The session's kind and key, "x11-:1", scope the lock; the line of a
// second copy names the display as the user did.
void ScopeMutexesToDisplaySession() {
    SetMutexScopeSource([] {
        const DisplaySession session = CurrentDisplaySession();
        MutexScope scope;
        scope.key = SessionKindName(session.kind);
        if (!session.key.empty()) {
            scope.key += "-" + session.key;
        }
        scope.shown = session.shown;
        return scope;
    });
}

const char* SessionKindName(DisplaySession::Kind kind) {
    switch (kind) {
    case DisplaySession::Kind::X11: return "x11";
    case DisplaySession::Kind::Wayland: return "wayland";
    case DisplaySession::Kind::Console: return "console";
    case DisplaySession::Kind::OtherSdl: return "sdl";
    case DisplaySession::Kind::Web: return "web";
    case DisplaySession::Kind::Headless: break;
    }
    return "headless";
}

// As libxcb reads it: an optional protocol before the last '/', the host
// before the last ':', then the display number and an optional ".screen".
XDisplayName ParseXDisplayName(const std::string& name) {
    XDisplayName result;
    std::string rest = name;
    std::string protocol;
    size_t slash = rest.rfind('/');
    if (slash != std::string::npos) {
        protocol = rest.substr(0, slash);
        rest = rest.substr(slash + 1);
    }
    size_t colon = rest.rfind(':');
    if (colon == std::string::npos) {
        return result;
    }
    std::string host = rest.substr(0, colon);
    const char* digits = rest.c_str() + colon + 1;
    if (!std::isdigit(static_cast<unsigned char>(*digits))) {
        return result;
    }
    char* end = nullptr;
    long number = std::strtol(digits, &end, 10);
    long screen = 0;
    if (*end == '.') {
        const char* screenDigits = end + 1;
        if (!std::isdigit(static_cast<unsigned char>(*screenDigits))) {
            return result;
        }
        screen = std::strtol(screenDigits, &end, 10);
    }
    if (*end != '\0' || number > 65535 || screen > 65535) {
        return result;
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    for (char& c : host) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (protocol == "unix") {
        result.local = true;
    } else if (protocol.empty()) {
        result.local = host.empty() || host == "unix";
    } else if (protocol != "tcp" && protocol != "inet" && protocol != "inet6") {
        return result;
    }
    if (!result.local && host.empty()) {
        return result;
    }
    result.valid = true;
    result.host = result.local ? "" : host;
    result.number = static_cast<int>(number);
    result.screen = static_cast<int>(screen);
    return result;
}

std::string WaylandSocketPath(const std::string& name) {
    if (!name.empty() && name[0] == '/') {
        return name;
    }
    std::string runtime = Env("XDG_RUNTIME_DIR");
    return runtime.empty() ? std::string() : runtime + "/" + name;
}

}  // namespace quorvel::platform
