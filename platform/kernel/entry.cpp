// SPDX-License-Identifier: MIT
// main() of the Linux program: answers --help and --version, refuses any
// word it does not know, then runs WinMain as Windows' start-up code would,
// with the options the program reads (--screen, --cycle, --list-screens) in
// its command line, and exits with its result.
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "display/display.h"
#include "kernel/messages.h"
#include "win32.h"

namespace {

const char kUsage[] =
    "usage: quorvel [--screen NAME|N] [--cycle SECONDS] | --list-screens | --help | --version\n"
    "Covers every monitor with a full-screen test pattern for adjusting LCD monitors:\n"
    "geometry, clock and phase, black and white levels, gamma, banding and colour;\n"
    "further test screens (solid colours, a checkerboard, gamma, black and white\n"
    "levels, uniformity) follow it, on every monitor at once.\n"
    "Keys, on any of its windows:\n"
    "  Space, Right, Down, Page Down      the next screen (after the last, the first)\n"
    "  Left, Up, Page Up, Backspace       the previous screen\n"
    "  Home, End, 1-9                     the pattern, the last screen, that screen\n"
    "  F1, H                              show or hide the help\n"
    "  Esc, a left click, Alt+F4          end the program\n"
    "  --screen NAME|N     start on that screen, by name or number from 1\n"
    "  --cycle SECONDS     step to the next screen every SECONDS (1-86400)\n"
    "  --list-screens      list the screens with what each is for\n"
    "  -h, --help          show this text\n"
    "  --version           show the version\n"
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

// One word of a Windows command line: as it is when it has no blank or
// double quote, else in double quotes with each quote, and the backslashes
// before a quote or the closing one, escaped by backslashes.
std::string CommandLineWord(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
        return word;
    }
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

// True for a value that a screen's name or number or a count of seconds
// could be: printable ASCII, short enough for one line.
bool PlainWord(const std::string& value) {
    return value.size() <= 64 &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Answers --help, -h and --version; passes --screen and --cycle with their
// values and --list-screens on in `commandLine`, which the program reads;
// refuses every other word with one line. Returns the exit status when the
// program ends here, or -1 to run it.
int HandleArguments(int argc, char** argv, std::string& commandLine) {
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else if (argument == "--list-screens") {
            commandLine += commandLine.empty() ? argument : " " + argument;
        } else if (argument == "--screen" || argument == "--cycle") {
            if (i + 1 == argc) {
                std::fprintf(stderr, "quorvel: option '%s' needs a value (see --help)\n",
                             argument.c_str());
                return 2;
            }
            const std::string value = argv[++i];
            // A value that is no plain word is refused here, so that no
            // message of the program echoes it raw.
            if (!PlainWord(value)) {
                std::fprintf(stderr, "quorvel: invalid value %s for option '%s' (see --help)\n",
                             quorvel::platform::Quoted(value).c_str(), argument.c_str());
                return 2;
            }
            commandLine +=
                (commandLine.empty() ? "" : " ") + argument + " " + CommandLineWord(value);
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
    std::string commandLine;
    const int handled = HandleArguments(argc, argv, commandLine);
    if (handled >= 0) {
        return handled;
    }
    OpenStandardStreams();
    quorvel::platform::ScopeMutexesToDisplaySession();
    // The display opens on the first call that needs it, after WinMain has
    // checked the single-instance guard: a second copy leaves at once
    // without ever connecting to the display.
    int result = WinMain(GetModuleHandleA(nullptr), nullptr, &commandLine[0], SW_SHOWNORMAL);
    quorvel::platform::CloseDisplay();
    // --list-screens answers on standard output from the program itself.
    return quorvel::platform::CloseStandardOutput("quorvel", result);
}
