// main() of the Linux program: runs WinMain as Windows' start-up code would
// and exits with its result.
#include <fcntl.h>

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

// Opens /dev/null on each of fds 0-2 that is closed. Started with them
// closed, the program would otherwise get them for its lock file and the
// display connection, and its diagnostics would go there.
static void OpenStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            // The lowest free descriptor: this one.
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        }
    }
}

int main(int argc, char** argv) {
    OpenStandardStreams();
    // The display opens on the first call that needs it, after WinMain has
    // checked the single-instance guard: a second copy leaves at once
    // without ever connecting to the display.
    std::string commandLine = CommandLine(argc, argv);
    int result = WinMain(GetModuleHandleA(nullptr), nullptr, &commandLine[0], SW_SHOWNORMAL);
    quorvel::platform::CloseDisplay();
    return result;
}
