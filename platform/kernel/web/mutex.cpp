// SPDX-License-Identifier: MIT
// KERNEL in a web page: named mutexes that live in the page. One page runs
// one copy of the program, so a name is held while a handle of this page
// holds it, and by no one else.
#include <map>
#include <set>
#include <string>

#include "win32.h"

namespace {

// A mutex handle: the name it holds.
struct MutexHandle {
    std::string name;
};

std::set<MutexHandle*> g_handles;

// How many open handles each name has.
std::map<std::string, int> g_held;

HANDLE NewHandle(const std::string& name) {
    MutexHandle* handle = new MutexHandle{name};
    g_handles.insert(handle);
    ++g_held[name];
    return handle;
}

}  // namespace

// A new handle when a handle of this page holds the name; else null.
HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
    if (!name || !name[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!g_held.count(name)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return NewHandle(name);
}

// A handle of the mutex `name`; ERROR_ALREADY_EXISTS when the page holds it
// already.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
    std::string key = name ? name : "";
    bool exists = !key.empty() && g_held.count(key);
    SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return NewHandle(key);
}

// Releases a mutex handle; the name is free once its last handle is closed.
BOOL CloseHandle(HANDLE object) {
    MutexHandle* handle = static_cast<MutexHandle*>(object);
    auto found = g_handles.find(handle);
    if (found == g_handles.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    g_handles.erase(found);
    if (--g_held[handle->name] == 0) {
        g_held.erase(handle->name);
    }
    delete handle;
    return TRUE;
}
