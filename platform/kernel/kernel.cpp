// SPDX-License-Identifier: MIT
// KERNEL: the version query and the thread's last error.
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

DWORD GetLastError() {
    return g_lastError;
}

void SetLastError(DWORD error) {
    g_lastError = error;
}
