// SPDX-License-Identifier: MIT
// The displays that only some sessions use (SDL, Wayland) are modules of
// their own, quorvel-display-NAME.so, opened with dlopen when a session
// chooses them: any other start loads neither the module nor the libraries
// it links. Each module exports one entry point, which takes the table of
// what the program gives it (its host table) and checks that table's
// version, so a module from another build is refused rather than called.
#pragma once

#include <string>

namespace quorvel::platform {

// The module `file` in the folder QUORVEL_MODULE_DIR names relative to the
// program's own folder (the build tree has the installed layout), found
// through /proc/self/exe and never through the current folder or a search
// path the user sets: its entry point `entry`, loaded once and never
// closed (the display's code stays until the process ends). Null with
// `why` set when the module or a library it links cannot be loaded, or it
// has no such entry point.
void* OpenDisplayModule(const char* file, const char* entry, std::string& why);

}  // namespace quorvel::platform
