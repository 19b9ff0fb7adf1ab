// SPDX-License-Identifier: MIT
// A whole headless run for the leak checker: three monitors (one portrait,
// one left of the primary), every window painted, a repaint, then Esc. Exits
// 0 when WinMain returned 0, every window showed its pattern and no window and
// no GDI object is left; valgrind's own verdict comes on top.
//   leak_run [--fail-window | --display-change]
//     --fail-window: the last monitor's window cannot be created
//     --display-change: before Esc the monitors change twice (one goes, the
//       primary takes a new mode; then a new one comes at 8 bits per pixel)
#include <cstdio>
#include <cstring>

#include "headless_run.h"

namespace {

// True when the window shows a pattern: its white frame at the top-left pixel
// and something other than black and white somewhere.
bool ShowsPattern(const quorvel::headless::WindowInfo& window) {
    const hardening::Image screen = hardening::ScreenOf(window.rect);
    if (screen.pixels.empty() || screen.At(0, 0) != 0xFFFFFF) return false;
    for (uint32_t c : screen.pixels)
        if (c != 0 && c != 0xFFFFFF) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool failWindow = argc > 1 && std::strcmp(argv[1], "--fail-window") == 0;
    const bool displayChange = argc > 1 && std::strcmp(argv[1], "--display-change") == 0;
    const std::vector<quorvel::headless::Monitor> monitors = {
        {0, 0, 1024, 768}, {1024, 0, 600, 800}, {-640, 0, 640, 480}};
    size_t expectedWindows = failWindow ? 2 : 3;

    hardening::PrivateRuntimeDir lockDir;
    quorvel::headless::Start(monitors, 32);
    if (failWindow)
        quorvel::testing::FailCall(quorvel::testing::FailingCall::CreateWindowExA, 1, 2);

    std::vector<std::string> failures;
    auto checkWindows = [&](const char* when) {
        const auto windows = quorvel::headless::Windows();
        if (windows.size() != expectedWindows)
            failures.push_back(std::string(when) + ": " + std::to_string(windows.size()) +
                               " windows");
        for (const auto& window : windows)
            if (!ShowsPattern(window))
                failures.push_back(std::string(when) + ": a window shows no pattern");
    };
    std::vector<std::function<void()>> steps = {[&] {
        checkWindows("after start-up");
        hardening::RepaintAll();
    }};
    if (displayChange) {
        steps.push_back([&] {
            checkWindows("after the repaint");
            expectedWindows = 2;
            quorvel::headless::ChangeMonitors({{0, 0, 800, 600}, {800, 0, 600, 800}}, 32);
        });
        steps.push_back([&] {
            checkWindows("after the first change");
            expectedWindows = 3;
            quorvel::headless::ChangeMonitors(
                {{0, 0, 800, 600}, {800, 0, 600, 800}, {0, 600, 640, 480}}, 8);
        });
    }
    steps.push_back([&] {
        checkWindows(displayChange ? "after the second change" : "after the repaint");
        quorvel::headless::PushKey(VK_ESCAPE);
    });
    const int result = hardening::RunProgram(steps, &failures);

    if (result != 0) failures.push_back("WinMain returned " + std::to_string(result));
    if (!quorvel::headless::Windows().empty()) failures.push_back("windows left after WinMain");
    if (const int live = quorvel::testing::LiveGdiObjects())
        failures.push_back(std::to_string(live) + " GDI objects alive after WinMain");
    for (const std::string& failure : failures) std::fprintf(stderr, "FAIL: %s\n", failure.c_str());
    return failures.empty() ? 0 : 1;
}
