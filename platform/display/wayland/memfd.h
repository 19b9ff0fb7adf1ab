// SPDX-License-Identifier: MIT
// The memory of a window's pixels that the compositor maps: a memfd whose
// pages are reserved when it is made, so that a shortage is an error here
// and never a SIGBUS at the first write. Apart from any connection, and
// tested without a compositor.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace quorvel::platform::wayland {

// Reserves `length` bytes of `fd` from `offset`: 0, or an error number
// (posix_fallocate's contract).
using ReserveFunction = int (*)(int fd, off_t offset, off_t length);

// A memfd of `bytes` (close-on-exec, sealable) whose pages `reserve` holds;
// where the file system cannot reserve (EOPNOTSUPP, EINVAL), only sized.
// -1 with errno set when it cannot be made: ENOMEM when memory is short,
// EFBIG above the process's file-size limit (SIGXFSZ must be ignored).
int MakeReservedMemfd(size_t bytes, ReserveFunction reserve);
int MakeReservedMemfd(size_t bytes);

}  // namespace quorvel::platform::wayland
