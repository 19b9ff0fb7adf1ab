// SPDX-License-Identifier: MIT
// KERNEL: modules. The program's own module, and the two system modules
// whose newer calls the program looks up at run time (so that its Windows
// build still starts on systems without them): their handles, and a table
// from each exported name to our implementation.
#include <cstdint>
#include <cstring>

#include "win32.h"
#include "gdi/boundary.h"

namespace {

// The program's module: a fixed instance value that the resource calls
// accept.
HMODULE const kProgramModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));

// A call as GetProcAddress returns it. Through void (*)(), the one function
// type that converts to and from any other without a warning.
template <typename Function>
FARPROC AsProc(Function* function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

struct Export {
    const char* name;
    FARPROC function;
};

struct Module {
    const char* name;
    HMODULE handle;
    const Export* exports;
    size_t exportCount;
};

const Export kUser32Exports[] = {
    {"DisplayConfigGetDeviceInfo", AsProc(&DisplayConfigGetDeviceInfo)},
    {"GetDisplayConfigBufferSizes", AsProc(&GetDisplayConfigBufferSizes)},
    {"QueryDisplayConfig", AsProc(&QueryDisplayConfig)},
};

const Export kShcoreExports[] = {
    {"GetDpiForMonitor", AsProc(&GetDpiForMonitor)},
};

const Module kModules[] = {
    {"user32.dll", reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x7E410000)), kUser32Exports,
     sizeof(kUser32Exports) / sizeof(kUser32Exports[0])},
    {"shcore.dll", reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x7E420000)), kShcoreExports,
     sizeof(kShcoreExports) / sizeof(kShcoreExports[0])},
};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `name` names `module` ("user32.dll"): equal without regard to
// case, ".dll" understood where the name has no extension. A name ending in
// a dot has none and gets none.
bool NamesModule(const char* name, const char* module) {
    size_t i = 0;
    for (; name[i] != '\0' && module[i] != '\0'; ++i) {
        if (Lower(name[i]) != Lower(module[i])) break;
    }
    if (name[i] == '\0' && module[i] == '\0') return true;
    const bool hasExtension = std::strchr(name, '.') != nullptr;
    return !hasExtension && name[i] == '\0' && std::strcmp(module + i, ".dll") == 0;
}

const Module* FindModule(const char* name) {
    if (!name) return nullptr;
    for (const Module& module : kModules) {
        if (NamesModule(name, module.name)) return &module;
    }
    return nullptr;
}

const Module* ModuleOfHandle(HMODULE handle) {
    for (const Module& module : kModules) {
        if (module.handle == handle) return &module;
    }
    return nullptr;
}

}  // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    return quorvel::platform::AtBoundary(HMODULE{nullptr}, [&]() -> HMODULE {
        if (!moduleName) return kProgramModule;
        const Module* module = FindModule(moduleName);
        if (!module) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        return module->handle;
    });
}

HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags) {
    if (!fileName || file || (flags & ~DWORD{LOAD_LIBRARY_SEARCH_SYSTEM32}) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return GetModuleHandleA(fileName);
}

// A null module is the program's, as on Windows.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    const Module* found = ModuleOfHandle(module);
    if (!found && module != kProgramModule && module != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (found && procName && !IS_INTRESOURCE(procName)) {
        for (size_t i = 0; i < found->exportCount; ++i) {
            if (std::strcmp(found->exports[i].name, procName) == 0) {
                return found->exports[i].function;
            }
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}
