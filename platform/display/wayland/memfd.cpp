// SPDX-License-Identifier: MIT
// The pixels' reserved memfd (memfd.h).
#include "display/wayland/memfd.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace quorvel::platform::wayland {

int MakeReservedMemfd(size_t bytes, ReserveFunction reserve) {
    if (bytes > static_cast<size_t>(std::numeric_limits<off_t>::max())) {
        errno = ENOMEM;
        return -1;
    }
    const off_t length = static_cast<off_t>(bytes);
    int fd = memfd_create("quorvel-window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        return -1;
    }
    int error = reserve(fd, 0, length);
    if (error == EOPNOTSUPP || error == EINVAL) {
        error = ftruncate(fd, length) == 0 ? 0 : errno;
    }
    if (error != 0) {
        close(fd);
        // A memfd lives in memory: its "disk" running full is memory
        // running short.
        errno = error == ENOSPC ? ENOMEM : error;
        return -1;
    }
    return fd;
}

int MakeReservedMemfd(size_t bytes) {
    return MakeReservedMemfd(bytes, posix_fallocate);
}

}  // namespace quorvel::platform::wayland
