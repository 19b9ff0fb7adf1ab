// SPDX-License-Identifier: MIT
// What the programs print about their own command line and standard
// output: an argument shown safely inside a one-line message, and the check
// that what was printed really reached standard output.
#pragma once

#include <string>

namespace quorvel::platform {

// `text` between single quotes, fit for one line on a terminal: control
// characters, bytes that are not UTF-8 and the quote and backslash
// themselves are escaped (\n, \t, \x1b, \', \\), and a value longer than a
// line is cut after its first 64 characters with an ellipsis.
std::string Quoted(const std::string& text);

// Flushes and closes standard output. On a write error (a full disk,
// /dev/full, a closed descriptor, a pipe that was closed) prints
// "PROGRAM: write error: REASON" on stderr and returns 2; else `status`.
int CloseStandardOutput(const char* program, int status);

}  // namespace quorvel::platform
