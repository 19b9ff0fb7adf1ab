// SPDX-License-Identifier: MIT
// The display session that the environment names, before anything
// connects: which backend and SDL driver, and the key that the instance
// lock is per. Display names that reach one session must give one key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <string>

#include "display/session.h"

namespace {

using quorvel::platform::ChooseDisplaySession;
using quorvel::platform::DisplaySession;
using quorvel::platform::ParseXDisplayName;
using Kind = DisplaySession::Kind;
using Backend = DisplaySession::Backend;

// Sets the process environment to one combination after another, lets ChooseDisplaySession read
// it, and compares the session it returns with a table row. The environment is the state that the
// session tests share, so each case first clears the variables listed here and the fixture clears
// them again after each test. A further test gives names straight to ParseXDisplayName and needs
// no environment. A variable that the session choice comes to depend on belongs in this list, or a
// value from the developer's own desktop would leak into the cases.
const char* const kVariables[] = {"QUORVEL_DISPLAY", "WAYLAND_DISPLAY", "DISPLAY",
                                  "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE"};

// Sets exactly the variables of `assignments` ("NAME=value" pairs, null
// ended) among kVariables; the others are unset.
void SetEnvironment(const char* const* assignments) {
    // Everything goes first, so nothing stays from the case before or from the shell that started
    // the test.
    for (const char* name : kVariables) {
        unsetenv(name);
    }
    for (const char* const* a = assignments; *a; ++a) {
        std::string assignment = *a;
        // The first '=' splits the pair, so a value may hold further ones. Each entry needs one:
        // without it find gives npos, npos + 1 wraps to 0, and the whole text would become both
        // name and value.
        size_t equals = assignment.find('=');
        setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
    }
}

// One environment and the session it must give. A row with a problem is checked for that text
// alone, and its other columns aren't compared.
struct SessionCase {
    // Room for all six variables and the null that ends the list; the elements a row leaves out
    // are null.
    const char* environment[7];
    Kind kind;
    Backend backend;
    const char* driver;
    // The name brought to one form, so that ":1.0" and "unix:1" both give ":1".
    const char* key;
    // The name as the user wrote it, or words for a session that has no name.
    const char* shown;
    const char* problem;  // empty: none
};

class DisplaySessionTest : public ::testing::Test {
protected:
    void TearDown() override { SetEnvironment(empty); }
    // A list that holds only its end, with which SetEnvironment unsets every variable.
    const char* const empty[1] = {nullptr};
};

TEST_F(DisplaySessionTest, TheEnvironmentNamesOneSession) {
    // The key drops what doesn't change the session. "tcp/[::1]:3.0" loses protocol, brackets and
    // screen and becomes "::1:3", and "Example.ORG:3" becomes lower case. A Wayland path inside
    // the runtime folder shrinks to its file name, so "/run/u/wayland-1" and "wayland-1" agree,
    // while "/tmp/w" stays whole. From the driver list "wayland,x11" the first entry is taken.
    const SessionCase cases[] = {
        {{"DISPLAY=:1"}, Kind::X11, Backend::Xlib, "x11", ":1", ":1", ""},
        {{"DISPLAY=:1.0"}, Kind::X11, Backend::Xlib, "x11", ":1", ":1.0", ""},
        {{"DISPLAY=unix:1"}, Kind::X11, Backend::Xlib, "x11", ":1", "unix:1", ""},
        {{"DISPLAY=unix/:1.2"}, Kind::X11, Backend::Xlib, "x11", ":1", "unix/:1.2", ""},
        {{"DISPLAY=Example.ORG:3"}, Kind::X11, Backend::Xlib, "x11", "example.org:3", "Example.ORG:3", ""},
        {{"DISPLAY=tcp/[::1]:3.0"}, Kind::X11, Backend::Xlib, "x11", "::1:3", "tcp/[::1]:3.0", ""},
        {{"DISPLAY=garbage"}, Kind::X11, Backend::Xlib, "x11", "garbage", "garbage", ""},
        {{"QUORVEL_DISPLAY=x11"}, Kind::X11, Backend::Xlib, "x11", "", "", "DISPLAY is not set"},
        {{"QUORVEL_DISPLAY=sdl", "DISPLAY=:2"}, Kind::X11, Backend::Sdl, "x11", ":2", ":2", ""},
        // The compositor at the default socket, even on an X session.
        {{"QUORVEL_DISPLAY=wayland", "XDG_RUNTIME_DIR=/run/u", "DISPLAY=:0"},
         Kind::Wayland,
         Backend::Wayland,
         "wayland",
         "wayland-0",
         "wayland-0",
         ""},
        {{"QUORVEL_DISPLAY=wayland", "XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=w1"},
         Kind::Wayland,
         Backend::Wayland,
         "wayland",
         "w1",
         "w1",
         ""},
        {{"QUORVEL_DISPLAY=vnc", "DISPLAY=:2"},
         Kind::Headless,
         Backend::Sdl,
         "",
         "",
         "",
         "QUORVEL_DISPLAY=vnc is not a display"},
        {{"XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=wayland-1"},
         Kind::Wayland,
         Backend::Wayland,
         "wayland",
         "wayland-1",
         "wayland-1",
         ""},
        {{"XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=/run/u/wayland-1"},
         Kind::Wayland,
         Backend::Wayland,
         "wayland",
         "wayland-1",
         "/run/u/wayland-1",
         ""},
        {{"XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=/tmp/w"},
         Kind::Wayland,
         Backend::Wayland,
         "wayland",
         "/tmp/w",
         "/tmp/w",
         ""},
        // A Wayland session with Xwayland: the compositor itself.
        {{"XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=w", "DISPLAY=:0"},
         Kind::Wayland,
         Backend::Wayland,
         "wayland",
         "w",
         "w",
         ""},
        {{"WAYLAND_DISPLAY=wayland-1"},
         Kind::Wayland,
         Backend::Wayland,
         "wayland",
         "wayland-1",
         "wayland-1",
         "XDG_RUNTIME_DIR, the folder of its socket, is not set"},
        // SDL_VIDEODRIVER, set for games, names SDL's driver only where SDL
        // shows the pattern.
        {{"XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=w", "DISPLAY=:0", "SDL_VIDEODRIVER=x11"},
         Kind::Wayland,
         Backend::Wayland,
         "wayland",
         "w",
         "w",
         ""},
        {{"QUORVEL_DISPLAY=sdl", "XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=w", "DISPLAY=:0"},
         Kind::Wayland,
         Backend::Sdl,
         "wayland",
         "w",
         "w",
         ""},
        {{"QUORVEL_DISPLAY=sdl", "XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=w", "DISPLAY=:0",
          "SDL_VIDEODRIVER=x11"},
         Kind::X11,
         Backend::Sdl,
         "x11",
         ":0",
         ":0",
         ""},
        {{"DISPLAY=:0", "SDL_VIDEODRIVER=wayland"}, Kind::X11, Backend::Xlib, "x11", ":0", ":0", ""},
        // A Wayland login whose socket is not there (wayland-0 in /run/u).
        {{"XDG_SESSION_TYPE=wayland", "XDG_RUNTIME_DIR=/run/u", "DISPLAY=:0"},
         Kind::X11,
         Backend::Xlib,
         "x11",
         ":0",
         ":0",
         ""},
        {{"SDL_VIDEODRIVER=x11"},
         Kind::X11,
         Backend::Sdl,
         "x11",
         "",
         "",
         "SDL_VIDEODRIVER=x11 asks for one, but DISPLAY is not set"},
        {{"XDG_RUNTIME_DIR=/run/u", "SDL_VIDEODRIVER=wayland,x11"},
         Kind::Wayland,
         Backend::Sdl,
         "wayland",
         "wayland-0",
         "wayland-0",
         ""},
        {{}, Kind::Console, Backend::Sdl, "kmsdrm", "", "the console", ""},
        {{"SDL_VIDEODRIVER=offscreen"},
         Kind::OtherSdl,
         Backend::Sdl,
         "offscreen",
         "offscreen",
         "SDL's offscreen driver",
         ""},
    };
    for (const SessionCase& c : cases) {
        SetEnvironment(c.environment);
        std::string name;
        // The assignments joined together label the row in failure messages.
        for (const char* const* a = c.environment; *a; ++a) {
            name += std::string(*a) + " ";
        }
        DisplaySession session = ChooseDisplaySession();
        std::string problem = c.problem;
        // The expected text need only occur somewhere in the message, but the message must be a
        // single line. The row ends here, before the comparisons of a usable session.
        if (!problem.empty()) {
            EXPECT_NE(session.problem.find(problem), std::string::npos) << name << session.problem;
            EXPECT_EQ(session.problem.find('\n'), std::string::npos) << name;
            continue;
        }
        EXPECT_EQ(session.problem, "") << name;
        EXPECT_EQ(session.kind, c.kind) << name;
        EXPECT_EQ(session.backend, c.backend) << name;
        EXPECT_EQ(session.sdlDriver, c.driver) << name;
        EXPECT_EQ(session.key, c.key) << name;
        EXPECT_EQ(session.shown, c.shown) << name;
    }
}

// Without WAYLAND_DISPLAY, a Wayland login's compositor at the default
// socket wayland-0 of the runtime folder; anything else there, or another
// kind of login, is no Wayland session.
TEST_F(DisplaySessionTest, AWaylandLoginUsesTheDefaultSocket) {
    // An array and not a pointer to a literal, because mkdtemp writes the folder's final name over
    // the X's.
    char folder[] = "/tmp/quorvel-session-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string runtime = std::string("XDG_RUNTIME_DIR=") + folder;
    const std::string socketPath = std::string(folder) + "/wayland-0";
    struct LoginCase {
        const char* session;  // XDG_SESSION_TYPE
        const char* made;     // what wayland-0 is: "socket", "file" or "none"
        Kind kind;
        Backend backend;
    };
    // Only a Wayland login with a real socket gives Wayland. Each of the other rows lacks one of
    // the two and falls back to the X display that the environment also names.
    const LoginCase cases[] = {
        {"wayland", "socket", Kind::Wayland, Backend::Wayland},
        {"x11", "socket", Kind::X11, Backend::Xlib},
        {"wayland", "file", Kind::X11, Backend::Xlib},
        {"wayland", "none", Kind::X11, Backend::Xlib},
    };
    for (const LoginCase& c : cases) {
        // The row before may have left its file, on which bind would fail and which the "none" row
        // must not find. In the first row there is nothing to remove, and the result is ignored.
        unlink(socketPath.c_str());
        if (std::string(c.made) == "socket") {
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The address starts zeroed and the copy stops one byte short, so the path keeps its
            // ending null.
            std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
            // Binding creates the socket's file, and closing the descriptor leaves it in place.
            // Nothing listens on it, so the choice has to rest on what the file is and not on an
            // answer from a compositor.
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            close(fd);
        } else if (std::string(c.made) == "file") {
            // An ordinary file of the same name, which must not pass for a socket.
            close(open(socketPath.c_str(), O_CREAT | O_WRONLY, 0600));
        }
        const std::string type = std::string("XDG_SESSION_TYPE=") + c.session;
        // The list only points into runtime and type, so both strings are named variables that
        // outlive the call.
        const char* environment[] = {runtime.c_str(), type.c_str(), "DISPLAY=:0", nullptr};
        SetEnvironment(environment);
        DisplaySession session = ChooseDisplaySession();
        const std::string what = std::string(c.session) + " login, wayland-0 " + c.made;
        EXPECT_EQ(session.problem, "") << what;
        EXPECT_EQ(session.kind, c.kind) << what;
        EXPECT_EQ(session.backend, c.backend) << what;
        if (c.kind == Kind::Wayland) {
            EXPECT_EQ(session.shown, "wayland-0") << what;
        }
    }
    // The file goes first, since rmdir removes only an empty folder.
    unlink(socketPath.c_str());
    rmdir(folder);
}

TEST(XDisplayNameTest, ReadsNamesAsXlibDoes) {
    struct NameCase {
        const char* name;
        bool valid;
        bool local;
        const char* host;
        int number;
        int screen;
    };
    // A missing screen reads as 0, and "unix/host:4" is local with an empty host although it names
    // one. A name is invalid without a number, with a dot but no screen after it, or with text
    // after the number; "tcp/:1" also lacks the host that its protocol needs. "garbage" is invalid
    // here, yet ChooseDisplaySession still takes it as a key, unchanged.
    const NameCase cases[] = {
        {":0", true, true, "", 0, 0},
        {":12.3", true, true, "", 12, 3},
        {"unix:4", true, true, "", 4, 0},
        {"unix/host:4", true, true, "", 4, 0},
        {"host:4.1", true, false, "host", 4, 1},
        {"inet6/[fe80::1]:2", true, false, "fe80::1", 2, 0},
        {"garbage", false, false, "", 0, 0},
        {":", false, false, "", 0, 0},
        {":1.", false, false, "", 0, 0},
        {":1x", false, false, "", 0, 0},
        {"local/:1", false, false, "", 0, 0},
        {"tcp/:1", false, false, "", 0, 0},
        {"", false, false, "", 0, 0},
    };
    for (const NameCase& c : cases) {
        quorvel::platform::XDisplayName name = ParseXDisplayName(c.name);
        EXPECT_EQ(name.valid, c.valid) << c.name;
        // The remaining columns of an invalid row are fillers, and what the parser leaves in those
        // fields isn't checked.
        if (!c.valid) {
            continue;
        }
        EXPECT_EQ(name.local, c.local) << c.name;
        EXPECT_EQ(name.host, c.host) << c.name;
        EXPECT_EQ(name.number, c.number) << c.name;
        EXPECT_EQ(name.screen, c.screen) << c.name;
    }
}

}  // namespace
