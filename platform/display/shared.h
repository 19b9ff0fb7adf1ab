// SPDX-License-Identifier: MIT
// What the desktop displays (X11, Wayland) share: the event they report,
// the comparison that tells a real monitor change from a repeat, and the
// connection made while what the client library prints is caught.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "display/display.h"

namespace quorvel::platform {

struct DisplaySession;

// An event of `kind` for `window` with every other field empty.
inline DisplayEvent MakeEvent(DisplayEvent::Kind kind, HWND window) {
    return DisplayEvent{kind, window, 0, {0, 0}, {0, 0, 0, 0}};
}

// True when `a` and `b` are the same rectangle.
inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// True when both lists hold the same monitors in the same order: the same
// rectangles, primary, scale and preferred mode. A display that reads its
// monitors again reports a change when this is false, so that a new
// preferred mode or scale alone reaches the help too.
inline bool SameMonitors(const std::vector<MonitorArea>& a, const std::vector<MonitorArea>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const MonitorArea& m, const MonitorArea& n) {
                          return m.primary == n.primary && SameRect(m.rect, n.rect) &&
                                 m.scale == n.scale && m.nativeWidth == n.nativeWidth &&
                                 m.nativeHeight == n.nativeHeight;
                      });
}

// Why connecting to the display `name` failed, from `said`, what the client
// library printed meanwhile (WhyX11Failed, WhyWaylandFailed).
using WhyConnectFailed = std::string (*)(const std::string& name, const std::string& said);

// Connects to `session` with `connect` (XOpenDisplay, wl_display_connect)
// while a StderrCapture catches what the library prints. On success prints
// what was caught after all and returns the connection; on failure prints
// one line, "quorvel: cannot open TITLE: CAUSE", with the cause from `why`
// (asked while the capture still holds its descriptors, as the library
// was), and returns null.
void* ConnectCapturingStderr(const DisplaySession& session,
                             const std::function<void*(const char* name)>& connect,
                             WhyConnectFailed why);

// The same for a library's own connection type.
template <typename T>
T* ConnectCapturingStderr(const DisplaySession& session, T* (*connect)(const char* name),
                          WhyConnectFailed why) {
    return static_cast<T*>(ConnectCapturingStderr(
        session, [connect](const char* name) -> void* { return connect(name); }, why));
}

}  // namespace quorvel::platform
