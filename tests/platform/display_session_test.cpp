// The display session that the environment names, before anything
// connects: which backend and SDL driver, and the key that the instance
// lock is per. Display names that reach one session must give one key.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "display/session.h"

namespace {

using quorvel::platform::ChooseDisplaySession;
using quorvel::platform::DisplaySession;
using quorvel::platform::ParseXDisplayName;
using Kind = DisplaySession::Kind;

const char* const kVariables[] = {"QUORVEL_DISPLAY", "WAYLAND_DISPLAY", "DISPLAY",
                                  "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"};

// Sets exactly the variables of `assignments` ("NAME=value" pairs, null
// ended) among kVariables; the others are unset.
void SetEnvironment(const char* const* assignments) {
    for (const char* name : kVariables) {
        unsetenv(name);
    }
    for (const char* const* a = assignments; *a; ++a) {
        std::string assignment = *a;
        size_t equals = assignment.find('=');
        setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
    }
}

struct SessionCase {
    const char* environment[6];
    Kind kind;
    bool xlib;
    const char* driver;
    const char* key;
    const char* shown;
    const char* problem;  // empty: none
};

class DisplaySessionTest : public ::testing::Test {
protected:
    void TearDown() override { SetEnvironment(empty); }
    const char* const empty[1] = {nullptr};
};

TEST_F(DisplaySessionTest, TheEnvironmentNamesOneSession) {
    const SessionCase cases[] = {
        {{"DISPLAY=:1"}, Kind::X11, true, "x11", ":1", ":1", ""},
        {{"DISPLAY=:1.0"}, Kind::X11, true, "x11", ":1", ":1.0", ""},
        {{"DISPLAY=unix:1"}, Kind::X11, true, "x11", ":1", "unix:1", ""},
        {{"DISPLAY=unix/:1.2"}, Kind::X11, true, "x11", ":1", "unix/:1.2", ""},
        {{"DISPLAY=Example.ORG:3"}, Kind::X11, true, "x11", "example.org:3", "Example.ORG:3", ""},
        {{"DISPLAY=tcp/[::1]:3.0"}, Kind::X11, true, "x11", "::1:3", "tcp/[::1]:3.0", ""},
        {{"DISPLAY=garbage"}, Kind::X11, true, "x11", "garbage", "garbage", ""},
        {{"QUORVEL_DISPLAY=x11"}, Kind::X11, true, "x11", "", "", "DISPLAY is not set"},
        {{"QUORVEL_DISPLAY=sdl", "DISPLAY=:2"}, Kind::X11, false, "x11", ":2", ":2", ""},
        // The compositor at the default socket, even on an X session.
        {{"QUORVEL_DISPLAY=wayland", "XDG_RUNTIME_DIR=/run/u", "DISPLAY=:0"},
         Kind::Wayland,
         false,
         "wayland",
         "wayland-0",
         "wayland-0",
         ""},
        {{"QUORVEL_DISPLAY=wayland", "XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=w1"},
         Kind::Wayland,
         false,
         "wayland",
         "w1",
         "w1",
         ""},
        {{"QUORVEL_DISPLAY=vnc", "DISPLAY=:2"},
         Kind::Headless,
         false,
         "",
         "",
         "",
         "QUORVEL_DISPLAY=vnc is not a display"},
        {{"XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=wayland-1"},
         Kind::Wayland,
         false,
         "wayland",
         "wayland-1",
         "wayland-1",
         ""},
        {{"XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=/run/u/wayland-1"},
         Kind::Wayland,
         false,
         "wayland",
         "wayland-1",
         "/run/u/wayland-1",
         ""},
        {{"XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=/tmp/w"},
         Kind::Wayland,
         false,
         "wayland",
         "/tmp/w",
         "/tmp/w",
         ""},
        // A Wayland session with Xwayland: the compositor itself.
        {{"XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=w", "DISPLAY=:0"},
         Kind::Wayland,
         false,
         "wayland",
         "w",
         "w",
         ""},
        {{"WAYLAND_DISPLAY=wayland-1"},
         Kind::Wayland,
         false,
         "wayland",
         "wayland-1",
         "wayland-1",
         "XDG_RUNTIME_DIR, the folder of its socket, is not set"},
        {{"XDG_RUNTIME_DIR=/run/u", "WAYLAND_DISPLAY=w", "DISPLAY=:0", "SDL_VIDEODRIVER=x11"},
         Kind::X11,
         false,
         "x11",
         ":0",
         ":0",
         ""},
        {{"SDL_VIDEODRIVER=x11"},
         Kind::X11,
         false,
         "x11",
         "",
         "",
         "SDL_VIDEODRIVER=x11 asks for one, but DISPLAY is not set"},
        {{"XDG_RUNTIME_DIR=/run/u", "SDL_VIDEODRIVER=wayland,x11"},
         Kind::Wayland,
         false,
         "wayland",
         "wayland-0",
         "wayland-0",
         ""},
        {{}, Kind::Console, false, "kmsdrm", "", "the console", ""},
        {{"SDL_VIDEODRIVER=offscreen"},
         Kind::OtherSdl,
         false,
         "offscreen",
         "offscreen",
         "SDL's offscreen driver",
         ""},
    };
    for (const SessionCase& c : cases) {
        SetEnvironment(c.environment);
        std::string name;
        for (const char* const* a = c.environment; *a; ++a) {
            name += std::string(*a) + " ";
        }
        DisplaySession session = ChooseDisplaySession();
        std::string problem = c.problem;
        if (!problem.empty()) {
            EXPECT_NE(session.problem.find(problem), std::string::npos) << name << session.problem;
            EXPECT_EQ(session.problem.find('\n'), std::string::npos) << name;
            continue;
        }
        EXPECT_EQ(session.problem, "") << name;
        EXPECT_EQ(session.kind, c.kind) << name;
        EXPECT_EQ(session.xlib, c.xlib) << name;
        EXPECT_EQ(session.sdlDriver, c.driver) << name;
        EXPECT_EQ(session.key, c.key) << name;
        EXPECT_EQ(session.shown, c.shown) << name;
    }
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
