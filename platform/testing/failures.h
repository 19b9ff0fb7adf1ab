// SPDX-License-Identifier: MIT
// The failure switch behind quorvel::testing::FailCall: the calls that can be
// made to fail ask here before doing their work.
#pragma once

#include "testing/testing.h"

namespace quorvel::platform {

// True when `call` should fail now; consumes one pending failure. Calls
// still within their skip count pass and use up one skip.
bool ShouldFail(quorvel::testing::FailingCall call);

}  // namespace quorvel::platform
