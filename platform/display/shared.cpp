// SPDX-License-Identifier: MIT
// What the desktop displays share (shared.h).
#include "display/shared.h"

#include <algorithm>
#include <cstdio>

#include "display/session.h"

namespace quorvel::platform {

bool SameMonitors(const std::vector<MonitorArea>& a, const std::vector<MonitorArea>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const MonitorArea& m, const MonitorArea& n) {
                          return m.primary == n.primary && SameRect(m.rect, n.rect) &&
                                 m.scale == n.scale && m.nativeWidth == n.nativeWidth &&
                                 m.nativeHeight == n.nativeHeight;
                      });
}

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
    std::fprintf(stderr, "quorvel: cannot open %s: %s\n", session.title.c_str(), cause.c_str());
    return nullptr;
}

}  // namespace quorvel::platform
