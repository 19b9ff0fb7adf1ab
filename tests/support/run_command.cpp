// SPDX-License-Identifier: MIT
// Programs run by the tests; see run_command.h.
#include "run_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "temp_folder.h"

namespace test_support {

namespace {

// Runs a program in a forked child and gathers its status and output. RunCommand prepares paths
// and arguments before the fork; the child enters Exec and never returns, while the parent polls
// until it ends or its time is up. Output goes through files in a temporary folder, so the child
// cannot block on a full pipe, and ReadAll fetches them before the folder's destructor removes
// them.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// In the child between fork and exec: only async-signal-safe calls, since
// the test may have other threads.
[[noreturn]] void Exec(char* const* argv, const char* folder, const char* out, const char* err,
                       size_t memoryLimit) {
    // Set after the fork, the limit binds only the child, and it stays in force across execv.
    if (memoryLimit != 0) {
        const rlimit limit{memoryLimit, memoryLimit};
        setrlimit(RLIMIT_AS, &limit);
    }
    // The folder changes before execv, so a relative argv[0] is looked up from the new folder.
    if (*folder != '\0' && chdir(folder) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int outFile = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFile = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || outFile < 0 || errFile < 0 || dup2(in, 0) < 0 || dup2(outFile, 1) < 0 ||
        dup2(errFile, 2) < 0)
        _exit(127);
    execv(argv[0], argv);
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test; the parent sees status 127.
    _exit(127);
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const CommandOptions& options) {
    CommandResult result;
    const TempFolder capture("quorvel-run");
    if (capture.path.empty() || argv.empty()) {
        result.err = "cannot run a program: no temporary folder or no program";
        return result;
    }
    const std::string outPath = capture / "out";
    const std::string errPath = capture / "err";
    std::vector<std::string> words = argv;
    std::vector<char*> pointers;
    // The pointers refer into `words`, which must stay unchanged until the fork. Building them in
    // the child would allocate memory, which is not async-signal-safe.
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) {
        result.err = "fork failed";
        return result;
    }
    if (child == 0) {
        Exec(pointers.data(), options.folder.c_str(), outPath.c_str(), errPath.c_str(),
             options.memoryLimit);
    }
    // A program that never ends is a hang: end it and say so.
    int status = 0;
    bool hung = false;
    // waitpid gives 0 while the child runs. `waited` adds up the 10 ms sleeps, not clock time, so
    // the real limit is slightly longer.
    for (long waited = 0; waitpid(child, &status, WNOHANG) == 0; waited += 10) {
        if (waited >= options.hangSeconds * 1000L) {
            kill(child, SIGKILL);
            // This wait blocks until the killed child is reaped and fills `status`; SIGKILL,
            // signal 9, then gives 137.
            waitpid(child, &status, 0);
            hung = true;
            break;
        }
        usleep(10 * 1000);
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (hung) {
        result.err =
            argv[0] + " still running after " + std::to_string(options.hangSeconds) + " s: hung\n";
    }
    result.out = ReadAll(outPath);
    // Appending keeps the hang message ahead of the program's own output.
    result.err += ReadAll(errPath);
    return result;
}

CommandResult RunRender(const std::vector<std::string>& args, const CommandOptions& options) {
    std::vector<std::string> argv = {QUORVEL_RENDER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, options);
}

}  // namespace test_support
