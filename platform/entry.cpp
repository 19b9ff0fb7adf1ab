// main() of the Linux program: opens the display, then runs WinMain as
// Windows' start-up code would and exits with its result.
#include <cstdio>
#include <string>

#include "display.h"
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
    // No display: the one line is printed; like a primary window that cannot
    // be made, this ends the program with status 0.
    if (!quorvel::platform::OpenDisplay()) {
        return 0;
    }
    std::string commandLine = CommandLine(argc, argv);
    int result = WinMain(GetModuleHandleA(nullptr), nullptr, &commandLine[0], SW_SHOWNORMAL);
    quorvel::platform::CloseDisplay();
    return result;
}
