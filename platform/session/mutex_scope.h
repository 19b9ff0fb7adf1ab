// SPDX-License-Identifier: MIT
// The scope of the named mutexes. A Windows named mutex belongs to the
// session it was made in; ours belongs to the display session the program
// shows on, so that copies on two X displays do not meet. This small module
// sits below every layer that uses it: the display layer, which chooses the
// session, installs the source of the scope before the first mutex call,
// and the kernel's mutexes ask it, knowing nothing of displays.
#pragma once

#include <string>

namespace quorvel::platform {

struct MutexScope {
    // Tells this session from any other in the lock file's name: "x11-:1",
    // "wayland-wayland-1", "headless". Empty: one scope for all of the
    // user's processes.
    std::string key;
    // The session as the user named it, for the line a second copy prints:
    // ":1.0", "wayland-1".
    std::string shown;
};

// The function that gives the scope of a mutex call, asked anew on every
// call (the environment that decides the session is read then); null: the
// user's one scope.
using MutexScopeSource = MutexScope (*)();
void SetMutexScopeSource(MutexScopeSource source);

// The scope of a mutex call now: the installed source's answer, or the
// user's one scope.
MutexScope CurrentMutexScope();

}  // namespace quorvel::platform
