// SPDX-License-Identifier: MIT
// Quoting of arguments in messages, and the check of standard output at
// exit (see messages.h).
#include "kernel/messages.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvel::platform {

namespace {

// Characters shown of a long value before the ellipsis.
constexpr size_t kShownCharacters = 64;

// The length of the UTF-8 character at `text[at]` that a terminal prints as
// it is: 1 to 4, or 0 for a control character (C0, DEL, C1), a quote, a
// backslash or a byte that does not start a well-formed character.
size_t PrintableLength(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x20 || lead == 0x7f || lead == '\'' || lead == '\\') return 0;
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned long code = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xc0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3f);
    }
    // Overlong forms, surrogates, beyond Unicode, and the C1 controls.
    const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff ||
        (code >= 0x80 && code <= 0x9f)) {
        return 0;
    }
    return length;
}

// The escape for the byte `byte` that cannot be shown as it is.
std::string Escape(unsigned char byte) {
    switch (byte) {
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\r': return "\\r";
    case '\'': return "\\'";
    case '\\': return "\\\\";
    default: break;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
    return escaped;
}

}  // namespace

std::string Quoted(const std::string& text) {
    std::string result = "'";
    size_t shown = 0;
    for (size_t at = 0; at < text.size(); ++shown) {
        if (shown == kShownCharacters) {
            return result + "'\u2026";
        }
        const size_t length = PrintableLength(text, at);
        if (length == 0) {
            result += Escape(static_cast<unsigned char>(text[at]));
            ++at;
        } else {
            result.append(text, at, length);
            at += length;
        }
    }
    return result + "'";
}

int CloseStandardOutput(const char* program, int status) {
    // As coreutils do: a stream that failed before, or a close that fails
    // with output pending, is a write error; a standard output that was
    // closed from the start is one only when something was to be written.
    const bool failedBefore = std::ferror(stdout) != 0;
    const bool pending = __fpending(stdout) != 0;
    errno = 0;
    const bool closeFailed = std::fclose(stdout) != 0;
    const int error = errno;
    if (!failedBefore && !(closeFailed && (pending || error != EBADF))) {
        return status;
    }
    if (error != 0) {
        std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
    } else {
        std::fprintf(stderr, "%s: write error\n", program);
    }
    return 2;
}

}  // namespace quorvel::platform
