// SPDX-License-Identifier: MIT
// Programs run by the tests: quorvel-render, the build tools, the resource
// compiler. No shell: the arguments go to the program as they are.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace test_support {

// How a program ended and what it wrote.
struct CommandResult {
    int status = -1;  // exit status; 128 + the signal that ended it; -1 when it did not start
    std::string out;
    std::string err;
};

struct CommandOptions {
    std::string folder;      // working folder; empty: the test's own
    size_t memoryLimit = 0;  // cap on the program's address space in bytes; 0: none
    int hangSeconds = 180;   // then the program is killed and said to hang
};

// Runs argv[0] (a path) with the rest as its arguments, its standard input
// from /dev/null, and waits for it. A program still running after
// `hangSeconds` is killed; its `err` then begins with a line saying so.
CommandResult RunCommand(const std::vector<std::string>& argv, const CommandOptions& options = {});

// The same for quorvel-render with `args`.
CommandResult RunRender(const std::vector<std::string>& args, const CommandOptions& options = {});

}  // namespace test_support
