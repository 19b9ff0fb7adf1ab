// SPDX-License-Identifier: MIT
/* Preloaded into quorvel-render by its output test: makes the in-place
 * write of a file fail half-way, as a disk that reports an error would.
 *   QUORVEL_TEST_TEAR_AFTER=N  the first pwrite() writes at most N bytes,
 *                              the next one fails with EIO
 *   QUORVEL_TEST_FAIL_FSYNC=1  the first fsync() fails with EIO
 * Every later call does its work. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

static int torn = 0;
static int fsyncFailed = 0;

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off_t) = NULL;
    if (!real) real = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
    const char* after = getenv("QUORVEL_TEST_TEAR_AFTER");
    if (after && torn < 2) {
        if (torn++ == 1) {
            errno = EIO;
            return -1;
        }
        const size_t most = (size_t)strtoul(after, NULL, 10);
        return real(fd, bytes, count < most ? count : most, offset);
    }
    return real(fd, bytes, count, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off_t offset) {
    return pwrite(fd, bytes, count, offset);
}

int fsync(int fd) {
    static int (*real)(int) = NULL;
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    if (getenv("QUORVEL_TEST_FAIL_FSYNC") && !fsyncFailed) {
        fsyncFailed = 1;
        errno = EIO;
        return -1;
    }
    return real(fd);
}
