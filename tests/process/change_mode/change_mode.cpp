// SPDX-License-Identifier: MIT
// change-mode.exe WIDTH HEIGHT [DEVICE]: a Windows program that sets a
// display's mode with ChangeDisplaySettingsExA (DEVICE such as
// \\.\DISPLAY2; the primary when left out), for the test of the pattern
// following display changes under Wine, which passes on to its windows only
// the changes that Windows programs make. Prints the result; exit status 0
// when the change was made.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: change-mode.exe WIDTH HEIGHT [DEVICE]\n");
        return 2;
    }
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = static_cast<DWORD>(std::atoi(argv[1]));
    mode.dmPelsHeight = static_cast<DWORD>(std::atoi(argv[2]));
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    LONG result =
        ChangeDisplaySettingsExA(argc > 3 ? argv[3] : nullptr, &mode, nullptr, 0, nullptr);
    std::printf("ChangeDisplaySettingsExA: %ld\n", static_cast<long>(result));
    return result == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}
