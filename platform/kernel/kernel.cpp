// SPDX-License-Identifier: MIT
// KERNEL: the version query, the module handle and the thread's last error.
#include <cstdint>

#include "win32.h"

namespace {

thread_local DWORD g_lastError = ERROR_SUCCESS;

}  // namespace

// Reports Windows 10.0, which passes every version gate.
BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        g_lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    info->dwMajorVersion = 10;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 19045;
    info->dwPlatformId = 2;  // VER_PLATFORM_WIN32_NT
    info->szCSDVersion[0] = '\0';
    return TRUE;
}

// The program's own module (the only one): a fixed instance value that the
// resource calls accept.
HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName) {
        g_lastError = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));
}

DWORD GetLastError() {
    return g_lastError;
}

void SetLastError(DWORD error) {
    g_lastError = error;
}
