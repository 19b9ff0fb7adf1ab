// SPDX-License-Identifier: MIT
// main() of the Linux program: answers --help and --version, refuses any
// other argument, then runs WinMain as Windows' start-up code would and
// exits with its result.
#include <fcntl.h>

#include <cstdio>
#include <string>

#include "display/display.h"
#include "kernel/messages.h"
#include "win32.h"

namespace {

const char kUsage[] =
    "usage: quorvel [--help | --version]\n"
    "Covers every monitor with a full-screen test pattern for adjusting LCD monitors:\n"
    "geometry, clock and phase, black and white levels, gamma, banding and colour.\n"
    "Esc, a left click or Alt+F4 on any of its windows ends it.\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "Environment:\n"
    "  QUORVEL_DISPLAY=wayland|x11|sdl\n"
    "       the display to show the pattern on, of those this build has; by default\n"
    "       the Wayland compositor (WAYLAND_DISPLAY, or wayland-0 on a Wayland\n"
    "       login), else the X server of DISPLAY, else SDL on the console\n"
    "Exit status:\n"
    "  0  ended by Esc, a left click, Alt+F4, SIGINT, SIGTERM or SIGHUP, or another\n"
    "     copy already shows the pattern on this display\n"
    "  1  no display could be opened, or the display was lost\n"
    "  2  a bad command line\n";

// The program takes no arguments: answers --help, -h and --version, and
// refuses every other word with one line. Returns the exit status when the
// program ends here, or -1 to show the pattern.
int HandleArguments(int argc, char** argv) {
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else {
            const bool option = !argument.empty() && argument[0] == '-';
            std::fprintf(stderr, "quorvel: %s %s (see --help)\n",
                         option ? "unknown option" : "unexpected argument",
                         quorvel::platform::Quoted(argument).c_str());
            return 2;
        }
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return quorvel::platform::CloseStandardOutput("quorvel", 0);
    }
    if (version) {
        std::printf("quorvel %s\n", QUORVEL_VERSION);
        return quorvel::platform::CloseStandardOutput("quorvel", 0);
    }
    return -1;
}

// Opens /dev/null on each of fds 0-2 that is closed. Started with them
// closed, the program would otherwise get them for its lock file and the
// display connection, and its diagnostics would go there.
void OpenStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            // The lowest free descriptor: this one.
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The answers to the arguments go to the standard streams as given: a
    // closed standard output is then a write error, not /dev/null.
    const int handled = HandleArguments(argc, argv);
    if (handled >= 0) {
        return handled;
    }
    OpenStandardStreams();
    quorvel::platform::ScopeMutexesToDisplaySession();
    // The display opens on the first call that needs it, after WinMain has
    // checked the single-instance guard: a second copy leaves at once
    // without ever connecting to the display.
    char commandLine[] = "";
    int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
    quorvel::platform::CloseDisplay();
    return result;
}
