// SPDX-License-Identifier: MIT
// Why a display could not be opened, found by trying its socket ourselves;
// the capture of what libraries print meanwhile; the deadline for a display
// that never answers.
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "display/session.h"

namespace quorvel::platform {

namespace {

// Where stderr really goes: another descriptor while a capture holds fd 2.
// Read by the deadline's signal handler.
volatile sig_atomic_t g_stderr = STDERR_FILENO;

// The deadline's whole line, written by its signal handler.
char g_deadlineLine[512];
struct sigaction g_previousAlarm;

// 0 when a stream socket connects to `path` (in the abstract namespace
// when `abstract`), else the errno of the failure.
int TryUnixSocket(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof(address.sun_path)) {
        return ENAMETOOLONG;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return errno;
    }
    socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    int result = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 ? 0 : errno;
    close(fd);
    return result;
}

// 0 when a TCP connection to `host` at `port` opens, else the errno of the
// failure; -1 when the host has no address.
int TryTcp(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0) {
        return -1;
    }
    int result = ECONNREFUSED;
    for (addrinfo* a = addresses; a; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            result = errno;
            continue;
        }
        result = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        close(fd);
        if (result == 0) {
            break;
        }
    }
    freeaddrinfo(addresses);
    return result;
}

// The cause for a socket that failed with `error`; `where` names it and
// `server` what should have listened there.
std::string WhySocketFailed(int error, const std::string& where, const std::string& server) {
    switch (error) {
    case ENOENT: return "no " + server + " is running on it (nothing at " + where + ")";
    case ECONNREFUSED:
        return "the connection was refused (no " + server + " listens at " + where + ")";
    case EMFILE:
    case ENFILE: return "too many open files";
    default: return std::string(std::strerror(error)) + " (" + where + ")";
    }
}

// Ends the process once the deadline passes: only async-signal-safe calls.
void DeadlinePassed(int) {
    size_t length = std::strlen(g_deadlineLine);
    ssize_t written = write(g_stderr, g_deadlineLine, length);
    (void)written;
    _exit(1);
}

}  // namespace

// Local displays: the abstract socket that Xlib tries first, then the file
// in /tmp/.X11-unix.
std::string WhyX11Failed(const std::string& name, const std::string& said) {
    XDisplayName display = ParseXDisplayName(name);
    if (!display.valid) {
        return "not an X display name (DISPLAY should look like :0 or host:0)";
    }
    int error = 0;
    std::string where;
    if (display.local) {
        where = "/tmp/.X11-unix/X" + std::to_string(display.number);
        if (TryUnixSocket(where, true) != 0) {
            error = TryUnixSocket(where, false);
        }
    } else {
        int port = 6000 + display.number;
        where = display.host + " port " + std::to_string(port);
        error = TryTcp(display.host, port);
        if (error < 0) {
            return "no such host: " + display.host;
        }
    }
    if (error != 0) {
        return WhySocketFailed(error, where, "X server");
    }
    if (!said.empty()) {
        return "the X server refused the connection: " + said;
    }
    if (display.screen > 0) {
        return "the X server has no screen " + std::to_string(display.screen);
    }
    return "the X server did not take the connection";
}

std::string WhyWaylandFailed(const std::string& name, const std::string& said) {
    std::string path = WaylandSocketPath(name);
    int error = TryUnixSocket(path, false);
    if (error != 0) {
        return WhySocketFailed(error, path, "Wayland compositor");
    }
    return said.empty() ? "the compositor did not take the connection" : said;
}

// KMSDRM draws on a graphics card's device in /dev/dri.
std::string WhyConsoleFailed(const std::string& said) {
    DIR* folder = opendir("/dev/dri");
    bool card = false;
    if (folder) {
        while (dirent* entry = readdir(folder)) {
            card = card || std::strncmp(entry->d_name, "card", 4) == 0;
        }
        closedir(folder);
    }
    if (!card) {
        return "there is no graphics card to draw on (nothing in /dev/dri)";
    }
    return said.empty() ? "SDL's console driver did not start" : said;
}

StderrCapture::StderrCapture() {
    std::fflush(stderr);
    saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0) {
        return;
    }
    file = memfd_create("quorvel-stderr", MFD_CLOEXEC);
    if (file < 0 || dup2(file, STDERR_FILENO) < 0) {
        End();
        return;
    }
    g_stderr = saved;
}

StderrCapture::~StderrCapture() {
    End();
}

// Everything printed so far.
std::string StderrCapture::Contents() const {
    std::string text;
    char buffer[1024];
    off_t offset = 0;
    ssize_t got;
    while (file >= 0 && (got = pread(file, buffer, sizeof(buffer), offset)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
    return text;
}

// The lines printed, trimmed and joined with "; ".
std::string StderrCapture::Text() const {
    std::string text = Contents();
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string part = text.substr(start, end - start);
        size_t first = part.find_first_not_of(" \t");
        if (first != std::string::npos) {
            size_t last = part.find_last_not_of(" \t");
            line += (line.empty() ? "" : "; ") + part.substr(first, last - first + 1);
        }
        start = end + 1;
    }
    return line;
}

void StderrCapture::Replay() {
    std::string text = Contents();
    End();
    std::fputs(text.c_str(), stderr);
}

void StderrCapture::End() {
    if (saved >= 0) {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        g_stderr = STDERR_FILENO;
        close(saved);
        saved = -1;
    }
    if (file >= 0) {
        close(file);
        file = -1;
    }
}

AnswerDeadline::AnswerDeadline(const DisplaySession& session, unsigned seconds) {
    std::snprintf(g_deadlineLine, sizeof(g_deadlineLine),
                  "quorvel: %s did not answer within %u s\n", session.title.c_str(), seconds);
    struct sigaction action {};
    action.sa_handler = DeadlinePassed;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &g_previousAlarm);
    alarm(seconds);
}

AnswerDeadline::~AnswerDeadline() {
    alarm(0);
    sigaction(SIGALRM, &g_previousAlarm, nullptr);
}

}  // namespace quorvel::platform
