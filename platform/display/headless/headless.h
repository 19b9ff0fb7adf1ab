// SPDX-License-Identifier: MIT
// Between the headless display and its controls (testing.h).
#pragma once

namespace quorvel::platform {

// Runs the test's idle handler, if one is set; true when messages wait in
// the window layer's queues afterwards.
bool RunIdleHandler();

}  // namespace quorvel::platform
