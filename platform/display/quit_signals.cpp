// SPDX-License-Identifier: MIT
// The quit signals' self-pipe (quit_signals.h).
#include "display/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace quorvel::platform {

namespace {

// Write end of the self-pipe; the signal handler needs it as a plain global.
int g_wakeWrite = -1;

const int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Wakes the display's wait, which turns the byte into Quit.
void WakeForQuit(int) {
    int saved = errno;
    if (g_wakeWrite >= 0) {
        char byte = 1;
        ssize_t written = write(g_wakeWrite, &byte, 1);
        (void)written;
    }
    errno = saved;
}

}  // namespace

int CatchQuitSignals() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    g_wakeWrite = fds[1];
    struct sigaction action {};
    action.sa_handler = WakeForQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kQuitSignals) {
        sigaction(signal, &action, nullptr);
    }
    return fds[0];
}

bool QuitSignalled(int readEnd) {
    bool woken = false;
    char bytes[16];
    while (read(readEnd, bytes, sizeof(bytes)) > 0) {
        woken = true;
    }
    return woken;
}

void ReleaseQuitSignals(int readEnd) {
    for (int signal : kQuitSignals) {
        std::signal(signal, SIG_DFL);
    }
    if (g_wakeWrite >= 0) {
        close(g_wakeWrite);
        g_wakeWrite = -1;
    }
    if (readEnd >= 0) {
        close(readEnd);
    }
}

}  // namespace quorvel::platform
