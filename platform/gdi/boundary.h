// SPDX-License-Identifier: MIT
// The Win32 calls never throw. The layer's own code uses the standard
// containers, which throw std::bad_alloc when memory runs out; each exported
// call that can get there runs its body through AtBoundary, which turns the
// exception into the call's failure value and ERROR_NOT_ENOUGH_MEMORY, as
// Windows answers a call it has no memory for. While the drawing reserve is
// held (gdi/deferred.cpp), a call that runs out of memory gets it: the
// reserve is given back and the call runs once more, so that a canvas that
// could be made does not lose a call of its picture (a brush, an emblem) to
// a few bytes. A call's body leaves nothing changed when it throws, so it
// can run again.
#pragma once

#include <new>
#include <stdexcept>

#include "win32.h"

namespace quorvel::platform {

namespace gdi {
// Gives the drawing reserve back: true when it was held.
bool ReleaseDrawingReserve() noexcept;
}  // namespace gdi

template <typename Result, typename Body>
Result AtBoundary(Result failure, Body&& body) noexcept {
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            return body();
        } catch (const std::bad_alloc&) {
            if (attempt == 0 && gdi::ReleaseDrawingReserve()) {
                continue;
            }
        } catch (const std::length_error&) {
            // A container asked to grow beyond what it can hold.
        }
        break;
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
}

}  // namespace quorvel::platform
