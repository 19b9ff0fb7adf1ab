// SPDX-License-Identifier: MIT
// quorvel-render: preview and export of the test pattern for any window size.
//
//   quorvel-render WIDTHxHEIGHT [--depth 32|16|15|8] [--screen NAME|N] [-o FILE.png|-]
//   quorvel-render WIDTHxHEIGHT --layout            print the grid layout
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/messages.h"
#include "pattern_window.h"
#include "render.h"
#include "screens.h"

namespace {

using quorvel::platform::Quoted;

// Inclusive limit for each side. The largest picture, 16384 x 16384, has 2^28 pixels, exactly the
// most that ReadPng accepts. The usage text and the messages in ParseSize spell the number out, so
// they must change with it.
const int kMaximumSide = 16384;

// Ends with the "Screens:" heading because PrintUsage prints the table rows straight after it.
const char kUsage[] =
    "usage: quorvel-render WIDTHxHEIGHT [--depth 32|16|15|8] [--screen NAME|N] [-o FILE.png|-]\n"
    "       quorvel-render WIDTHxHEIGHT --layout\n"
    "Renders a Quorvel test screen (the pattern by default) for a window of WIDTH x\n"
    "HEIGHT pixels (each 1 to 16384, with x, X or \u00d7 between them) and writes it\n"
    "as a PNG.\n"
    "  --depth N    display depth to render for: 32 (default), 16 (5-6-5), 15 (5-5-5)\n"
    "               or 8 bits per pixel\n"
    "  --screen S   the screen to render, by name or number from 1 (see below)\n"
    "  -o FILE.png  file to write (default quorvel-WIDTHxHEIGHT.png); - for standard output\n"
    "  --layout     print the grid layout as one line instead of rendering\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "Exit status:\n"
    "  0  the PNG was written, or the layout, this text or the version printed\n"
    "  2  bad input or a file that could not be written, said in one line on stderr\n"
    "Screens:\n";

// The multiplication sign, in UTF-8, that may stand between the sides.
const char kTimes[] = "\u00d7";

// Returns the failure status so that callers can write "return Fail(...)". The message carries no
// newline of its own.
int Fail(const std::string& message) {
    std::fprintf(stderr, "quorvel-render: %s\n", message.c_str());
    return 2;
}

// Parses a decimal side length; false when it is not a plain number.
bool ParseSide(const std::string& text, long* value) {
    // Reached when nothing stands on one side of the separator, as in "x600" or "800x".
    if (text.empty()) return false;
    for (char c : text) {
        // Signs, spaces and a second separator all stop here: "1x2x3" leaves "2x3" as the height
        // text, which is refused.
        if (c < '0' || c > '9') return false;
    }
    // Longer than any valid side: report it as too large, not as malformed.
    *value = text.size() > 9 ? kMaximumSide + 1 : std::strtol(text.c_str(), nullptr, 10);
    // Nine digits give at most 999999999, which fits even a 32-bit long, so strtol cannot
    // overflow. Zero and too large values pass as numbers; ParseSize judges the range.
    return true;
}

// Parses WIDTHxHEIGHT (or WIDTH×HEIGHT); on failure returns a message
// naming the problem.
std::string ParseSize(const std::string& text, int* width, int* height) {
    // Works on a copy so that the messages quote the argument as it was typed.
    std::string plain = text;
    // Each pass turns one sign into a plain x, so the loop ends. The sign takes several bytes in
    // UTF-8, and sizeof minus 1 covers them without the terminating zero.
    for (size_t at; (at = plain.find(kTimes)) != std::string::npos;) {
        plain.replace(at, sizeof(kTimes) - 1, "x");
    }
    const size_t x = plain.find_first_of("xX");
    long w = 0;
    long h = 0;
    if (x == std::string::npos) return "malformed size " + Quoted(text) + ": expected WIDTHxHEIGHT";
    const std::string wText = plain.substr(0, x);
    const std::string hText = plain.substr(x + 1);
    // Tested before ParseSide, which would refuse the minus sign and have "-5x10" reported as
    // malformed instead of negative.
    if ((!wText.empty() && wText[0] == '-') || (!hText.empty() && hText[0] == '-'))
        return "size " + Quoted(text) + " is negative: both sides must be 1 to 16384";
    if (!ParseSide(wText, &w) || !ParseSide(hText, &h))
        return "malformed size " + Quoted(text) + ": expected WIDTHxHEIGHT";
    if (w == 0 || h == 0)
        return "size " + Quoted(text) + " has a zero side: both sides must be 1 to 16384";
    if (w > kMaximumSide || h > kMaximumSide)
        return "size " + Quoted(text) + " is too large: both sides must be 1 to 16384";
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    // An empty string means success. The outputs are written only just before this, so a failure
    // leaves them unchanged.
    return "";
}

// The usage, then the screens with what each is for.
void PrintUsage() {
    std::fputs(kUsage, stdout);
    for (int i = 0; i < kTestScreenCount; ++i) {
        std::printf("  %2d %-13s %s\n", i + 1, kTestScreens[i].name, kTestScreens[i].purpose);
    }
}

void PrintLayout(int width, int height) {
    // The window is never created: the size and orientation are set by hand, and ComputeLayout
    // then runs without a display. A square counts as landscape.
    PatternWindow window;
    window.width = width;
    window.height = height;
    window.landscape = width >= height ? 1 : 0;
    window.ComputeLayout();
    std::printf(
        "columns=%d rows=%d cellWidth=%d cellHeight=%d marginLeft=%d marginRight=%d "
        "marginTop=%d marginBottom=%d landscape=%d\n",
        window.columns, window.rows, window.cellWidth, window.cellHeight, window.marginLeft,
        window.marginRight, window.marginTop, window.marginBottom, window.landscape);
}

// Answers the command line: prints what was asked for, or renders. Returns
// the exit status.
int Run(int argc, char** argv) {
    RenderOptions options;
    bool layout = false;
    bool haveSize = false;
    bool haveOutput = false;

    // Arguments take effect from left to right, and the first error, help or version request ends
    // the run: "--depth 7 --help" reports the depth.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage();
            return 0;
        } else if (arg == "--version") {
            std::printf("quorvel-render %s\n", QUORVEL_VERSION);
            return 0;
        } else if (arg == "--layout") {
            layout = true;
        } else if (arg == "--screen") {
            if (i + 1 >= argc) return Fail("option --screen needs an argument");
            // Takes the next argument whatever it looks like, and advances i so that the loop does
            // not read it again as an option.
            const std::string value = argv[++i];
            options.screen = FindTestScreen(value.c_str());
            if (options.screen < 0) return Fail("no screen '" + value + "' (see --help)");
        } else if (arg == "--depth" || arg == "-o") {
            if (i + 1 >= argc) return Fail("option " + arg + " needs an argument");
            const std::string value = argv[++i];
            if (arg == "-o") {
                if (value.empty()) return Fail("option -o needs a file name");
                options.output = value;
                haveOutput = true;
            } else if (value == "32" || value == "16" || value == "15" || value == "8") {
                options.depth = std::atoi(value.c_str());
            } else {
                return Fail("unsupported depth " + Quoted(value) + ": use 32, 16, 15 or 8");
            }
        } else if (!arg.empty() && arg[0] == '-' &&
                   !(arg.size() > 1 && arg[1] >= '0' && arg[1] <= '9')) {
            // A dash followed by a digit does not come here: "-800x600" goes on to ParseSize for
            // the clearer message about negative sides. A lone "-" is accepted only as the value
            // of -o.
            return Fail("unknown option " + Quoted(arg) + " (see --help)");
        } else if (haveSize) {
            return Fail("unexpected argument " + Quoted(arg) + " (see --help)");
        } else {
            const std::string problem = ParseSize(arg, &options.width, &options.height);
            if (!problem.empty()) return Fail(problem);
            haveSize = true;
        }
    }
    // Checked after the loop, so the size may stand before, between or after the options.
    if (!haveSize) return Fail("missing size WIDTHxHEIGHT (see --help)");

    // Only -o conflicts with --layout; a valid --depth or --screen is accepted and has no effect
    // on the printed line.
    if (layout && haveOutput)
        return Fail("--layout prints the layout and writes no file: leave out -o");
    if (layout) {
        PrintLayout(options.width, options.height);
        return 0;
    }
    // Waits for the parsed size: 1024x768 gives quorvel-1024x768.png. Depth and screen are not
    // part of the name, so runs that differ only in those share one file.
    if (!haveOutput) {
        options.output = "quorvel-" + std::to_string(options.width) + "x" +
                         std::to_string(options.height) + ".png";
    }
    return RenderToPng(options);
}

}  // namespace

// What was printed on standard output is checked at the end, as every path
// may have printed there.
int main(int argc, char** argv) {
    // Run is evaluated as an argument, so all its printing is done before CloseStandardOutput
    // starts.
    return quorvel::platform::CloseStandardOutput("quorvel-render", Run(argc, argv));
}
