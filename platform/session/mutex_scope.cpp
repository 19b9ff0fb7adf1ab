// SPDX-License-Identifier: MIT
// The scope of the named mutexes (mutex_scope.h).
#include "session/mutex_scope.h"

namespace quorvel::platform {

namespace {

MutexScopeSource g_scopeSource = nullptr;

}  // namespace

void SetMutexScopeSource(MutexScopeSource source) {
    g_scopeSource = source;
}

MutexScope CurrentMutexScope() {
    return g_scopeSource ? g_scopeSource() : MutexScope();
}

}  // namespace quorvel::platform
