// SPDX-License-Identifier: MIT
// Opens the SDL display module when a session chooses SDL. The module is
// found beside the program itself, through /proc/self/exe, and never through
// the current folder or a search path the user sets.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "display/sdl/module.h"
#include "display/session.h"

namespace quorvel::platform {

namespace {

// The table's callCatchingStderr (module.h).
bool CallCatchingStderr(bool (*call)(), std::string& said) {
    StderrCapture capture;
    if (call()) {
        capture.Replay();
        return true;
    }
    said = capture.Text();
    return false;
}

// The module's path: QUORVEL_SDL_MODULE_DIR from the program's folder. Empty
// with `why` set when the program cannot find its own file.
std::string ModulePath(std::string& why) {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) {
        why = std::string("cannot find the program's own file (/proc/self/exe): ") +
              std::strerror(errno);
        return "";
    }
    std::string path(self, static_cast<size_t>(length));
    path.erase(path.rfind('/') + 1);
    return path + QUORVEL_SDL_MODULE_DIR "/" + kSdlModuleFile;
}

// The module's entry point, loaded once; null with `why` set.
MakeSdlDisplayFunction LoadModule(std::string& why) {
    static MakeSdlDisplayFunction s_make = nullptr;
    if (s_make) {
        return s_make;
    }
    std::string path = ModulePath(why);
    if (path.empty()) {
        return nullptr;
    }
    // Never closed: the display's code must stay until the process ends.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        why = dlerror();
        return nullptr;
    }
    s_make = reinterpret_cast<MakeSdlDisplayFunction>(dlsym(module, kSdlModuleEntry));
    if (!s_make) {
        why = path + " is not this program's SDL display module";
    }
    return s_make;
}

}  // namespace

std::unique_ptr<Display> MakeSdlDisplay() {
    static DisplaySession s_session;
    static const SdlModuleHost s_host{
        kSdlModuleVersion, &s_session,       VirtualKeyOfName, LoseConnection,     EndProcess,
        WhyX11Failed,      WhyWaylandFailed, WhyConsoleFailed, CallCatchingStderr,
    };
    s_session = CurrentDisplaySession();
    std::string why;
    MakeSdlDisplayFunction make = LoadModule(why);
    if (!make) {
        std::fprintf(stderr, "quorvel: cannot open %s: it needs SDL2 (libSDL2-2.0.so.0): %s\n",
                     s_session.title.c_str(), why.c_str());
        return nullptr;
    }
    return std::unique_ptr<Display>(make(&s_host));
}

}  // namespace quorvel::platform
