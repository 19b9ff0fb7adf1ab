// SPDX-License-Identifier: MIT
// Opens a display module (module_loader.h).
#include "display/module_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace quorvel::platform {

namespace {

// The module's path: QUORVEL_MODULE_DIR from the program's folder. Empty
// with `why` set when the program cannot find its own file.
std::string ModulePath(const char* file, std::string& why) {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) {
        why = std::string("cannot find the program's own file (/proc/self/exe): ") +
              std::strerror(errno);
        return "";
    }
    std::string path(self, static_cast<size_t>(length));
    path.erase(path.rfind('/') + 1);
    return path + QUORVEL_MODULE_DIR "/" + file;
}

}  // namespace

void* OpenDisplayModule(const char* file, const char* entry, std::string& why) {
    static std::map<std::string, void*> s_entries;
    auto known = s_entries.find(file);
    if (known != s_entries.end()) {
        return known->second;
    }
    std::string path = ModulePath(file, why);
    if (path.empty()) {
        return nullptr;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        why = dlerror();
        return nullptr;
    }
    void* found = dlsym(module, entry);
    if (!found) {
        why = path + " is not this program's display module";
        return nullptr;
    }
    s_entries[file] = found;
    return found;
}

}  // namespace quorvel::platform
