// SPDX-License-Identifier: MIT
// The X set-up's queries sent together (requests.h), through Xlib's own
// way of taking replies that no call waits for: an async handler.
#include "display/x11/requests.h"

#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <X11/extensions/saverproto.h>

#include <cstring>

namespace quorvel::platform {

// One request's 32-byte reply; `arrived` once taken (an error counts).
struct QueryBatch::Reply {
    xReply reply;
    bool arrived;
};

// What Xlib's handler list holds while the replies come in.
struct QueryBatch::Watch {
    _XAsyncHandler handler;
    std::vector<Reply>* replies;
    uint64_t first;  // sequence number of the batch's first request

    // Takes the reply (or error) of a request of the batch; leaves every
    // other one to Xlib.
    static Bool Take(::Display* x, xReply* reply, char* buffer, int length, XPointer data) {
        Watch* watch = reinterpret_cast<Watch*>(data);
        uint64_t sequence = X_DPY_GET_LAST_REQUEST_READ(x);
        if (sequence < watch->first || sequence - watch->first >= watch->replies->size()) {
            return False;
        }
        Reply& slot = (*watch->replies)[sequence - watch->first];
        slot.arrived = true;
        if (reply->generic.type == X_Error) {
            // InternAtom fails only without memory: the atom stays None.
            return True;
        }
        // Without extra data Xlib hands back the reply where it lies.
        const char* fixed = _XGetAsyncReply(x, reinterpret_cast<char*>(&slot.reply), reply, buffer,
                                            length, 0, True);
        std::memcpy(&slot.reply, fixed, sizeof(slot.reply));
        return True;
    }
};

namespace {

// Appends a request that carries `name` after its fixed part (InternAtom,
// QueryExtension: the same layout) and returns that fixed part; it stays
// valid until the name is appended (FinishNamed).
template <typename Request>
Request* StartNamed(::Display* x, unsigned char opcode, size_t requestSize, const char* name) {
    Request* request = reinterpret_cast<Request*>(_XGetRequest(x, opcode, requestSize));
    size_t length = std::strlen(name);
    request->nbytes = static_cast<CARD16>(length);
    request->length += static_cast<CARD16>((length + 3) >> 2);
    return request;
}

// Appends `name` to the request StartNamed began.
void FinishNamed(::Display* x, const char* name) {
    Data(x, name, static_cast<long>(std::strlen(name)));
}

}  // namespace

QueryBatch::QueryBatch(::Display* x, const std::vector<const char*>& atoms,
                       const std::vector<const char*>& extensions)
    : x(x), atomCount(atoms.size()), replies(atoms.size() + extensions.size(), Reply{}) {
    if (replies.empty()) {
        return;
    }
    watch = new Watch{};
    watch->replies = &replies;
    LockDisplay(x);
    watch->first = X_DPY_GET_REQUEST(x) + 1;
    for (const char* name : atoms) {
        StartNamed<xInternAtomReq>(x, X_InternAtom, sz_xInternAtomReq, name)->onlyIfExists = False;
        FinishNamed(x, name);
    }
    for (const char* name : extensions) {
        StartNamed<xQueryExtensionReq>(x, X_QueryExtension, sz_xQueryExtensionReq, name);
        FinishNamed(x, name);
    }
    watch->handler.next = x->async_handlers;
    watch->handler.handler = Watch::Take;
    watch->handler.data = reinterpret_cast<XPointer>(watch);
    x->async_handlers = &watch->handler;
    UnlockDisplay(x);
}

QueryBatch::~QueryBatch() {
    Finish();
}

void QueryBatch::Finish() {
    if (!watch) {
        return;
    }
    bool all = true;
    for (const Reply& reply : replies) {
        all = all && reply.arrived;
    }
    if (!all) {
        XSync(x, False);
    }
    LockDisplay(x);
    DeqAsyncHandler(x, &watch->handler);
    UnlockDisplay(x);
    delete watch;
    watch = nullptr;
}

Atom QueryBatch::AtomAt(size_t i) const {
    const Reply& reply = replies[i];
    return reply.arrived && reply.reply.generic.type == X_Reply ? reply.reply.atom.atom : None;
}

int QueryBatch::OpcodeAt(size_t i) const {
    const Reply& reply = replies[atomCount + i];
    if (!reply.arrived || reply.reply.generic.type != X_Reply || !reply.reply.extension.present) {
        return 0;
    }
    return reply.reply.extension.major_opcode;
}

void SuspendScreenSaver(::Display* x, int opcode, bool suspend) {
    LockDisplay(x);
    auto* request = reinterpret_cast<xScreenSaverSuspendReq*>(
        _XGetRequest(x, X_ScreenSaverSuspend, sz_xScreenSaverSuspendReq));
    request->reqType = static_cast<CARD8>(opcode);
    request->saverReqType = X_ScreenSaverSuspend;
    request->suspend = suspend ? 1 : 0;
    UnlockDisplay(x);
    // Xlib's SyncHandle(), for a display in synchronous mode.
    if (x->synchandler) {
        (*x->synchandler)(x);
    }
}

}  // namespace quorvel::platform
