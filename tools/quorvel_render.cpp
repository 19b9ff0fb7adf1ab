// quorvel-render: preview and export of the test pattern for any window size.
//
//   quorvel-render WIDTHxHEIGHT --layout            print the grid layout
//   quorvel-render WIDTHxHEIGHT [--depth 32|16|15|8] [-o FILE.png]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pattern_window.h"
#include "render.h"

namespace {

const int kMaximumSide = 16384;

const char kUsage[] =
    "usage: quorvel-render WIDTHxHEIGHT [--layout] [--depth 32|16|15|8] [-o FILE.png]\n"
    "Renders the Quorvel test pattern for a window of WIDTH x HEIGHT pixels.\n"
    "  --layout     print the grid layout as one line instead of rendering\n"
    "  --depth N    display depth to render for: 32 (default), 16 (5-6-5), 15 (5-5-5)\n"
    "               or 8 bits per pixel\n"
    "  -o FILE.png  file to write (default quorvel-WIDTHxHEIGHT.png)\n"
    "  --help       show this text\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "quorvel-render: %s\n", message.c_str());
    return 2;
}

// Parses a decimal side length; false when it is not a plain number.
bool ParseSide(const std::string& text, long* value) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    // Longer than any valid side: report it as too large, not as malformed.
    *value = text.size() > 9 ? kMaximumSide + 1 : std::strtol(text.c_str(), nullptr, 10);
    return true;
}

// Parses WIDTHxHEIGHT; on failure returns a message naming the problem.
std::string ParseSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find_first_of("xX");
    long w = 0;
    long h = 0;
    if (x == std::string::npos) return "malformed size '" + text + "': expected WIDTHxHEIGHT";
    const std::string wText = text.substr(0, x);
    const std::string hText = text.substr(x + 1);
    if ((!wText.empty() && wText[0] == '-') || (!hText.empty() && hText[0] == '-'))
        return "size '" + text + "' is negative: both sides must be 1 to 16384";
    if (!ParseSide(wText, &w) || !ParseSide(hText, &h))
        return "malformed size '" + text + "': expected WIDTHxHEIGHT";
    if (w == 0 || h == 0) return "size '" + text + "' has a zero side: both sides must be 1 to 16384";
    if (w > kMaximumSide || h > kMaximumSide)
        return "size '" + text + "' is too large: both sides must be 1 to 16384";
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return "";
}

void PrintLayout(int width, int height) {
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

}  // namespace

int main(int argc, char** argv) {
    RenderOptions options;
    bool layout = false;
    bool haveSize = false;
    bool haveOutput = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--layout") {
            layout = true;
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
                return Fail("unsupported depth '" + value + "': use 32, 16, 15 or 8");
            }
        } else if (!arg.empty() && arg[0] == '-' && !(arg.size() > 1 && arg[1] >= '0' && arg[1] <= '9')) {
            return Fail("unknown option '" + arg + "' (see --help)");
        } else if (haveSize) {
            return Fail("unexpected argument '" + arg + "' (see --help)");
        } else {
            const std::string problem = ParseSize(arg, &options.width, &options.height);
            if (!problem.empty()) return Fail(problem);
            haveSize = true;
        }
    }
    if (!haveSize) return Fail("missing size WIDTHxHEIGHT (see --help)");

    if (layout) {
        PrintLayout(options.width, options.height);
        return 0;
    }
    if (!haveOutput) {
        options.output =
            "quorvel-" + std::to_string(options.width) + "x" + std::to_string(options.height) + ".png";
    }
    return RenderToPng(options);
}
