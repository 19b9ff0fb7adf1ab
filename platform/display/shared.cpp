// SPDX-License-Identifier: MIT
// What the desktop displays share (shared.h).
#include "display/shared.h"

#include <cstdio>

#include "display/session.h"

namespace quorvel::platform {

// Tries the connection with stderr caught, then either passes the library's words on or folds them
// into one failure line.
void* ConnectCapturingStderr(const DisplaySession& session,
                             const std::function<void*(const char* name)>& connect,
                             WhyConnectFailed why) {
    std::string cause;
    {
        StderrCapture capture;
        if (void* connection = connect(session.shown.c_str())) {
            capture.Replay();
            return connection;
        }
        cause = why(session.shown, capture.Text());
    }
    // Printed only after the inner block has destroyed the capture, which would otherwise catch
    // this line too.
    std::fprintf(stderr, "quorvel: cannot open %s: %s\n", session.title.c_str(), cause.c_str());
    return nullptr;
}

}  // namespace quorvel::platform
