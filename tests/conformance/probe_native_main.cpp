// SPDX-License-Identifier: MIT
// The GDI probe over our own GDI: selects a headless display of the depth
// given on the command line, then draws and writes the same scenes as the
// Windows build does under Wine.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "testing.h"

int RunGdiProbe(const char* path);

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "32") != 0 && std::strcmp(argv[1], "8") != 0)) {
        std::fprintf(stderr, "usage: gdi_probe_native 32|8 OUTPUT\n");
        return 2;
    }
    quorvel::headless::Start({{0, 0, 1024, 768}}, std::atoi(argv[1]));
    return RunGdiProbe(argv[2]);
}
