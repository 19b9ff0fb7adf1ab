// SPDX-License-Identifier: MIT
// The command line of the Windows build: ignored, as it always was. The
// program starts on the pattern whatever it is given.
#include "startup.h"

bool ReadCommandLine(const char*, StartOptions&, int&) {
    return true;
}
