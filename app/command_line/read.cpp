// SPDX-License-Identifier: MIT
// The command line of the Linux build, as main() passes it to WinMain: the
// words after the program's name, quoted as Windows quotes them (a word with
// a blank or a double quote in double quotes, a quote inside escaped with a
// backslash). main() has already answered --help and --version and refused
// every unknown option; this reads the values, which name the screens.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "screens.h"
#include "startup.h"

namespace {

// Splits `line` into words by the rules Windows' start-up code follows:
// blanks separate words outside double quotes; 2n backslashes before a quote
// give n and the quote opens or closes; 2n + 1 give n and a literal quote;
// other backslashes are themselves.
std::vector<std::string> SplitWords(const char* line) {
    std::vector<std::string> words;
    const char* c = line ? line : "";
    for (;;) {
        while (*c == ' ' || *c == '\t') ++c;
        if (!*c) return words;
        std::string word;
        bool quoted = false;
        while (*c && (quoted || (*c != ' ' && *c != '\t'))) {
            size_t backslashes = 0;
            while (*c == '\\') {
                ++backslashes;
                ++c;
            }
            if (*c == '"') {
                word.append(backslashes / 2, '\\');
                if (backslashes % 2) {
                    word += '"';
                } else {
                    quoted = !quoted;
                }
                ++c;
            } else {
                word.append(backslashes, '\\');
                if (*c && (quoted || (*c != ' ' && *c != '\t'))) word += *c++;
            }
        }
        words.push_back(word);
    }
}

// Whole seconds from 1 to a day, or 0.
unsigned SecondsOfValue(const std::string& value) {
    if (value.empty() || value.size() > 5 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    const unsigned long seconds = std::strtoul(value.c_str(), nullptr, 10);
    return seconds >= 1 && seconds <= 86400 ? static_cast<unsigned>(seconds) : 0;
}

void ListScreens() {
    for (int i = 0; i < kTestScreenCount; ++i) {
        std::printf("%-13s %s\n", kTestScreens[i].name, kTestScreens[i].purpose);
    }
}

}  // namespace

bool ReadCommandLine(const char* commandLine, StartOptions& options, int& exitCode) {
    const std::vector<std::string> words = SplitWords(commandLine);
    bool list = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool valued = word == "--screen" || word == "--cycle";
        if (word == "--list-screens") {
            list = true;
            continue;
        }
        if (!valued || i + 1 == words.size()) {
            std::fprintf(stderr, "quorvel: unexpected argument '%s' (see --help)\n", word.c_str());
            exitCode = 2;
            return false;
        }
        const std::string& value = words[++i];
        if (word == "--screen") {
            options.screen = FindTestScreen(value.c_str());
            if (options.screen < 0) {
                std::fprintf(stderr, "quorvel: no screen '%s' (see --list-screens)\n",
                             value.c_str());
                exitCode = 2;
                return false;
            }
        } else {
            const unsigned seconds = SecondsOfValue(value);
            if (seconds == 0) {
                std::fprintf(stderr,
                             "quorvel: --cycle takes whole seconds from 1 to 86400, not '%s'\n",
                             value.c_str());
                exitCode = 2;
                return false;
            }
            options.cycleMilliseconds = seconds * 1000;
        }
    }
    if (list) {
        ListScreens();
        exitCode = 0;
        return false;
    }
    return true;
}
