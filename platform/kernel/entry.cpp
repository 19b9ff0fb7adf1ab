// main() of the Linux program: runs WinMain as Windows' start-up code would
// and exits with its result.
#include <cstdio>
#include <string>

#include "display/display.h"
#include "win32.h"

// Joins the arguments into one command line, as Windows hands it to WinMain
// (without the program's name).
static std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
}

int main(int argc, char** argv) {
    // The display opens on the first call that needs it, after WinMain has
    // checked the single-instance guard: a second copy leaves at once
    // without ever connecting to the display.
    std::string commandLine = CommandLine(argc, argv);
    int result = WinMain(GetModuleHandleA(nullptr), nullptr, &commandLine[0], SW_SHOWNORMAL);
    quorvel::platform::CloseDisplay();
    return result;
}
