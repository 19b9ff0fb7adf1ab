// SPDX-License-Identifier: MIT
// The Win32 calls never throw. The layer's own code uses the standard
// containers, which throw std::bad_alloc when memory runs out; each exported
// call that can get there runs its body through AtBoundary, which turns the
// exception into the call's failure value and ERROR_NOT_ENOUGH_MEMORY, as
// Windows answers a call it has no memory for.
#pragma once

#include <new>
#include <stdexcept>

#include "win32.h"

namespace quorvel::platform {

template <typename Result, typename Body>
Result AtBoundary(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
        // A container asked to grow beyond what it can hold.
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
}

}  // namespace quorvel::platform
