// SPDX-License-Identifier: MIT
// Support for the in-process hardening tests; see headless_run.h.
#include "headless_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <tuple>

#include "run_command.h"

namespace hardening {

// Renders expected pictures by running quorvel-render as a separate program, and drives WinMain
// in-process on the headless display so the two can be compared. A test body normally runs inside
// RunIsolated, which forks and brings the failure lines back through a pipe. In the child,
// RunProgram feeds its steps to WinMain from the idle handler, and CheckAfterEnd then looks for
// leftovers. Failures collect as text in a caller's vector, and an empty result means success.
Image RenderReference(int width, int height, int depth, std::string* error) {
    Image image;
    const test_support::TempFolder dir("quorvel-reference");
    if (dir.path.empty()) {
        *error = "cannot make a temporary folder";
        return image;
    }
    const std::string file = dir / "reference.png";
    // The failure message below reads the size from args[0] and the depth from args[2], so keep
    // this order.
    const std::vector<std::string> args = {std::to_string(width) + "x" + std::to_string(height),
                                           "--depth", std::to_string(depth), "-o", file};
    const test_support::CommandResult run = test_support::RunRender(args);
    if (run.status != 0) {
        *error = "quorvel-render " + args[0] + " at " + args[2] + " bpp ended with status " +
                 std::to_string(run.status) + ": " + run.err;
    } else if (ReadPng(file, &image, error)) {
        // CachedReference takes a non-empty error as failure, so old text must not survive a
        // success.
        error->clear();
    }
    return image;
}

const Image& CachedReference(int width, int height, int depth) {
    // Map nodes stay put when others are added, so references handed out earlier remain valid.
    static std::map<std::tuple<int, int, int>, Image> cache;
    const auto key = std::make_tuple(width, height, depth);
    auto found = cache.find(key);
    if (found == cache.end()) {
        std::string error;
        Image image = RenderReference(width, height, depth, &error);
        if (!error.empty()) {
            // The empty picture then matches no screen.
            std::fprintf(stderr, "%dx%d at %d bpp: %s\n", width, height, depth, error.c_str());
        }
        // A failed render is stored too, so it is neither retried nor reported again.
        found = cache.emplace(key, std::move(image)).first;
    }
    return found->second;
}

// The three checks are independent, so one bad run can add up to three lines.
void CheckAfterEnd(int result, std::vector<std::string>* failures) {
    if (result != 0) failures->push_back("WinMain returned " + std::to_string(result));
    const auto left = quorvel::headless::Windows().size();
    if (left != 0) failures->push_back(std::to_string(left) + " windows left after WinMain");
    const int live = quorvel::testing::LiveGdiObjects();
    if (live != 0) failures->push_back(std::to_string(live) + " GDI objects alive after WinMain");
}

// The right and bottom edges are exclusive: left -640 and right 0 give a width of 640.
Image ScreenOf(const RECT& rect) {
    Image image;
    image.width = rect.right - rect.left;
    image.height = rect.bottom - rect.top;
    image.pixels = quorvel::headless::ReadScreen(rect);
    return image;
}

std::string FirstPixelNot(const Image& actual, uint32_t colour) {
    return FirstMismatch(actual, test_support::Filled(actual.width, actual.height, colour));
}

// The member folder is built before this body runs, so its path is ready; a forked child inherits
// the variable.
PrivateRuntimeDir::PrivateRuntimeDir() {
    setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
}

int RunProgram(const std::vector<std::function<void()>>& steps,
               std::vector<std::string>* failures) {
    size_t next = 0;
    quorvel::headless::SetIdleHandler([&] {
        if (next < steps.size()) {
            // The index moves on before the step runs. With three steps, a message is posted after
            // the first and second, but not after the third, which has to end the loop itself.
            steps[next++]();
            // The loop must find a message, or the headless display ends the
            // process; a thread message keeps it going to the next step.
            if (next < steps.size()) PostMessageA(nullptr, WM_NULL, 0, 0);
        } else {
            failures->push_back("the program still runs after its last step");
            PostQuitMessage(0);
        }
    });
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), 1);
    // The handler holds references to this call's locals, so it must be gone before they are.
    quorvel::headless::SetIdleHandler(nullptr);
    if (next < steps.size()) {
        failures->push_back("the program ended after " + std::to_string(next) + " of " +
                            std::to_string(steps.size()) + " idle steps");
    }
    return result;
}

std::string RunIsolated(const std::function<std::vector<std::string>()>& body) {
    // Output still buffered at the fork would be printed by both processes.
    std::fflush(nullptr);
    int channel[2];
    if (pipe(channel) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        close(channel[0]);
        std::string report;
        // An exception must not leave the child: the test framework would
        // catch it and go on running the parent's tests in the child.
        try {
            for (const std::string& failure : body()) report += failure + "\n";
        } catch (const std::exception& e) {
            report += std::string("an exception left the program: ") + e.what() + "\n";
        }
        // A pipe write may take only part of the report, so continue from what was accepted.
        for (size_t done = 0; done < report.size();) {
            const ssize_t n = write(channel[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        std::fflush(nullptr);
        // Skips the exit handlers and static destructors inherited from the parent, hence the
        // explicit flush before it.
        _exit(0);
    }
    // While the parent holds a write end, read never sees end of file and the loop below would
    // hang.
    close(channel[1]);
    std::string report;
    char buffer[4096];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0) report.append(buffer, n);
    close(channel[0]);
    int status = 0;
    // Wait only after draining the pipe: a child blocked on a full pipe could not exit.
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        report += "the program died of signal " + std::to_string(WTERMSIG(status));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        report +=
            "the program exited on its own with status " + std::to_string(WEXITSTATUS(status));
    }
    return report;
}

void RepaintAll() {
    for (const quorvel::headless::WindowInfo& window : quorvel::headless::Windows())
        InvalidateRect(window.hwnd, nullptr, TRUE);
}

}  // namespace hardening
