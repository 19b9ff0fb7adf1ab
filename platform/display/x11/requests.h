// SPDX-License-Identifier: MIT
// The X set-up's queries sent together. Xlib waits for the reply of each
// InternAtom or QueryExtension it sends (XInternAtoms batches atoms alone);
// a QueryBatch sends all of them at once and takes their replies as they
// come in, so they share the round trip of the next Xlib call that waits
// for the server. Kept apart from display.cpp: Xlib's protocol headers and
// the Win32 ones both name BOOL.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace quorvel::platform {

class QueryBatch {
public:
    // Sends InternAtom (only if it exists: false) for each of `atoms` and
    // QueryExtension for each of `extensions`, and watches for their
    // replies.
    QueryBatch(::Display* x, const std::vector<const char*>& atoms,
               const std::vector<const char*>& extensions);
    ~QueryBatch();
    QueryBatch(const QueryBatch&) = delete;
    QueryBatch& operator=(const QueryBatch&) = delete;

    // Waits for the replies that have not come yet (none, once another
    // call waited for a later reply) and stops watching.
    void Finish();
    // After Finish: the atom of atoms[i] (None if the server gave none),
    // and the major opcode of extensions[i] (0 when the server lacks it).
    Atom AtomAt(size_t i) const;
    int OpcodeAt(size_t i) const;

private:
    struct Reply;
    struct Watch;
    ::Display* x;
    size_t atomCount;
    std::vector<Reply> replies;
    Watch* watch = nullptr;
};

// Suspends (or resumes) the server's screen saver and display power
// management for as long as this client asks or stays connected, through
// MIT-SCREEN-SAVER's request of major opcode `opcode` (QueryBatch).
void SuspendScreenSaver(::Display* x, int opcode, bool suspend);

}  // namespace quorvel::platform
