// SPDX-License-Identifier: MIT
// The SDL display is a module of its own, quorvel-display-sdl.so, opened
// with dlopen only when the session uses SDL: an X session then loads
// neither the module nor SDL2 and the libraries SDL links.
//
// The module links nothing of the program. What the display calls back
// (the session, the key map, the exit paths, the reasons a display fails,
// the capture of what libraries print) comes in one table at load time, so
// each of those keeps its one home and its one state in the program: the
// answer deadline, for one, writes its line past the same capture that the
// module's SDL_Init runs under.
#pragma once

#include <string>

#include "display/display.h"
#include "display/session.h"

namespace quorvel::platform {

// Changes whenever SdlModuleHost or the entry point does: a module from
// another build is refused rather than called.
constexpr int kSdlModuleVersion = 1;

// The module's file, in the folder QUORVEL_MODULE_DIR names relative to
// the program's own folder (the build tree has the installed layout).
constexpr const char kSdlModuleFile[] = "quorvel-display-sdl.so";
constexpr const char kSdlModuleEntry[] = "QuorvelMakeSdlDisplay";

typedef void (*LoseConnectionFunction)(const char* what) __attribute__((noreturn));
typedef void (*EndProcessFunction)(const char* line, int status) __attribute__((noreturn));

// What the program gives the module: the platform functions of the same
// names (display.h, session.h).
struct SdlModuleHost {
    int version;  // kSdlModuleVersion
    const DisplaySession* session;
    int (*virtualKeyOfName)(const char* name);
    LoseConnectionFunction loseConnection;
    EndProcessFunction endProcess;
    std::string (*whyX11Failed)(const std::string& name, const std::string& said);
    std::string (*whyWaylandFailed)(const std::string& name, const std::string& said);
    std::string (*whyConsoleFailed)(const std::string& said);
    // Runs `call` while a StderrCapture catches what libraries print: when it
    // returns true, replays what was caught and returns true; else returns
    // false with it, on one line, in `said`.
    bool (*callCatchingStderr)(bool (*call)(), std::string& said);
};

// The module's one exported function: the SDL display of host->session, or
// null with one line on stderr. The host must outlive the display.
using MakeSdlDisplayFunction = Display* (*)(const SdlModuleHost* host);

}  // namespace quorvel::platform
