// SPDX-License-Identifier: MIT
// Between the headless display and its controls (testing.h).
#pragma once

namespace quorvel::platform {

// Runs the test's idle handler, if one is set.
void RunIdleHandler();

}  // namespace quorvel::platform
