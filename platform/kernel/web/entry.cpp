// SPDX-License-Identifier: MIT
// main() of the web page's program: runs WinMain as Windows' start-up code
// would, then tells the page that the program ended, so that it goes back
// to its start. Each run is a new instance of the module: a new process.
#include <emscripten.h>

#include "display/display.h"
#include "win32.h"

namespace {

// The page's end of a run, with the program's exit code.
EM_JS(void, ReportEnd, (int status), { Module.quorvelPage.ended(status); });

}  // namespace

int main() {
    char commandLine[] = "";
    int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
    quorvel::platform::CloseDisplay();
    ReportEnd(result);
    return result;
}
