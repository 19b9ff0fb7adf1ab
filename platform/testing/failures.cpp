// SPDX-License-Identifier: MIT
// Pending failures armed by tests, one counter pair per failing call.
#include "testing/failures.h"

#include <array>

namespace {

struct PendingFailure {
    int skip = 0;
    int count = 0;
};

constexpr size_t kFailingCallCount =
    static_cast<size_t>(quorvel::testing::FailingCall::CreateWindowExA) + 1;

std::array<PendingFailure, kFailingCallCount> g_pending;

}  // namespace

namespace quorvel::testing {

// Arms `count` failures of `call` after `skip` successful calls.
void FailCall(FailingCall call, int count, int skip) {
    PendingFailure& pending = g_pending[static_cast<size_t>(call)];
    pending.skip = skip > 0 ? skip : 0;
    pending.count = count > 0 ? count : 0;
}

// Disarms every failure.
void ClearFailures() {
    g_pending.fill(PendingFailure{});
}

}  // namespace quorvel::testing

namespace quorvel::platform {

// Lets skipped calls through, then fails while failures are pending.
bool ShouldFail(quorvel::testing::FailingCall call) {
    PendingFailure& pending = g_pending[static_cast<size_t>(call)];
    if (pending.count == 0) {
        return false;
    }
    if (pending.skip > 0) {
        --pending.skip;
        return false;
    }
    --pending.count;
    return true;
}

}  // namespace quorvel::platform
