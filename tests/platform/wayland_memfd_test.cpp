// SPDX-License-Identifier: MIT
// The memory of the Wayland display's window pixels: its pages reserved
// when it is made, the fallback where a file system cannot reserve, and a
// shortage or a file-size limit as an error, never a SIGBUS at the first
// write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "display/wayland/memfd.h"

namespace {

using quorvel::platform::wayland::MakeReservedMemfd;
using quorvel::platform::wayland::ReserveFunction;

constexpr size_t kBytes = 1280 * 720 * 4;

struct MemfdCase {
    const char* what;
    ReserveFunction reserve;
    int expectedErrno;  // 0: made
    bool pagesHeld;     // made with every page reserved
};

TEST(WaylandMemfdTest, ReservesThePixelsOrSaysWhyNot) {
    const MemfdCase cases[] = {
        {"reserved", posix_fallocate, 0, true},
        {"cannot reserve here: sized only", [](int, off_t, off_t) { return EOPNOTSUPP; }, 0, false},
        {"reservation not taken: sized only", [](int, off_t, off_t) { return EINVAL; }, 0, false},
        {"memory short", [](int, off_t, off_t) { return ENOSPC; }, ENOMEM, false},
        {"no memory", [](int, off_t, off_t) { return ENOMEM; }, ENOMEM, false},
        {"interrupted", [](int, off_t, off_t) { return EINTR; }, EINTR, false},
    };
    for (const MemfdCase& c : cases) {
        errno = 0;
        const int fd = MakeReservedMemfd(kBytes, c.reserve);
        if (c.expectedErrno != 0) {
            EXPECT_EQ(fd, -1) << c.what;
            EXPECT_EQ(errno, c.expectedErrno) << c.what << ": " << std::strerror(errno);
            if (fd >= 0) {
                close(fd);
            }
            continue;
        }
        ASSERT_GE(fd, 0) << c.what << ": " << std::strerror(errno);
        struct stat status {};
        ASSERT_EQ(fstat(fd, &status), 0) << c.what;
        EXPECT_EQ(status.st_size, static_cast<off_t>(kBytes)) << c.what;
        const off_t held = status.st_blocks * 512;
        if (c.pagesHeld) {
            EXPECT_GE(held, static_cast<off_t>(kBytes)) << c.what;
        } else {
            EXPECT_EQ(held, 0) << c.what;
        }
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.what;
        EXPECT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK), 0) << c.what << ": not sealable";
        close(fd);
    }
}

// A file-size limit below the window's size (ulimit -f): EFBIG, with
// SIGXFSZ ignored as the display ignores it.
TEST(WaylandMemfdTest, AFileSizeLimitIsAnError) {
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    limit.rlim_cur = kBytes / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    errno = 0;
    const int fd = MakeReservedMemfd(kBytes);
    const int error = errno;
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(error, EFBIG) << std::strerror(error);
    if (fd >= 0) {
        close(fd);
    }
}

}  // namespace
