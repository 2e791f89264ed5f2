// The DDE management library over raw DDE messages (see ddeml.h). Each instance that serves has
// a hidden top-level window answering WM_DDE_INITIATE for its registered services; each
// conversation, client or server, is a hidden top-level window of its own whose handle is the
// HCONV. A client transaction posts its message and runs a modal loop until the partner's answer
// arrives or the time-out timer fires; answers come in order, so a late answer to a transaction
// that timed out is recognised and cleaned up.
#include "platform/dde/ddeml.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"

namespace {

// EnsureClasses pairs this class with InstanceProc and the next one with ConversationProc, so the
// class name given to CreateHidden decides which role a window plays.
constexpr char kInstanceClass[] = "QvDdeInstance";
constexpr char kConversationClass[] = "QvDdeConversation";
// WaitForAnswer recognises its own timer by this id together with the conversation window; a
// WM_TIMER with another id is left to the modal loop.
constexpr UINT kTimeoutTimer = 0x0DDE;
constexpr DWORD kHandleBytes = 0xFFFFFFFF;  // DdeClientTransaction's "data is a data handle"
// Ids in the data table start at 2, so this handle never names a DataObject: FindData returns null
// for it, and Consume or FreeData on it does nothing.
const HDDEDATA kTrue = HandleFromWord<HDDEDATA>(1);

// One DdeInitialize client of the library. It sits in Library::instances under its id; since any
// callback may end the instance, code that goes on after a callback must look it up again instead
// of keeping a pointer.
struct Instance {
    PFNCALLBACK callback = nullptr;
    DWORD flags = 0;
    UINT lastError = DMLERR_NO_ERROR;
    HWND window = nullptr;       // answers WM_DDE_INITIATE while services are registered
    std::vector<ATOM> services;  // each holds one reference of its atom
};

// The bytes behind an HDDEDATA. The library frees an object handed to it through Consume unless
// appOwned is set; FreeData and DdeUninitialize free it whatever that flag says.
struct DataObject {
    DWORD inst;
    std::vector<BYTE> bytes;
    UINT format;
    ATOM item;  // one reference held
    bool appOwned;
    int accessed = 0;
};

// A client transaction waiting for its answer.
struct Pending {
    UINT type;
    ATOM item = 0;            // the atom the message carries (one reference, the message's)
    // Set for execute and poke only. As long as the entry is queued the block is this side's to
    // free, which DestroyConversation does if no answer ever comes.
    HGLOBAL block = nullptr;  // the block sent (execute, poke), this process's own handle
    // Ends the wait in WaitForAnswer. It is set by an answer, by the partner's WM_DDE_TERMINATE
    // and by DestroyConversation, so it means that waiting is over, not that the transaction
    // succeeded.
    bool done = false;
    bool abandoned = false;  // timed out: the answer, when it comes, is only cleaned up
    WORD status = 0;
    HDDEDATA data = nullptr;  // a request's answer
};

// One end of a conversation, keyed in the library by its window handle. When client and server
// live in the same process there are two of these, each with the other's window as partner.
struct Conversation {
    DWORD inst;
    bool client;
    HWND self = nullptr;
    HWND partner = nullptr;
    ATOM service = 0;  // one reference each
    ATOM topic = 0;
    bool connecting = false;   // a client between its WM_DDE_INITIATE and the end of it
    bool partnerGone = false;  // the partner sent WM_DDE_TERMINATE
    bool terminateSent = false;
    // Oldest first, in posting order. Entries are shared with the waiting DdeClientTransaction,
    // which can still read the result after the entry has left the queue or the conversation is
    // gone.
    std::deque<std::shared_ptr<Pending>> pending;
};

struct Library {
    std::map<DWORD, Instance> instances;
    DWORD nextInstance = 1;
    std::map<WORD, std::unique_ptr<Conversation>> conversations;  // by the window's handle
    std::map<WORD, DataObject> data;
    WORD nextData = 2;  // 1 is the "TRUE" of a completed execute or poke
};

// The one state shared by all instances of the process, built on first use.
Library& L() {
    static Library lib;
    return lib;
}

Instance* FindInstance(DWORD id) {
    auto it = L().instances.find(id);
    return it == L().instances.end() ? nullptr : &it->second;
}

Conversation* FindConversation(WORD h) {
    auto it = L().conversations.find(h);
    return it == L().conversations.end() ? nullptr : it->second.get();
}
Conversation* FindConversation(HCONV conv) {
    return FindConversation(WordFromHandle(conv));
}

// Does nothing when the instance is gone, so it can be called after a callback or a modal loop
// without checking.
void SetError(DWORD inst, UINT error) {
    if (Instance* i = FindInstance(inst)) i->lastError = error;
}

// Takes one more reference of an atom by adding its name again, which raises the count of the
// existing global atom. Returns 0 for atom 0 or when the name can't be read, and then there is
// nothing to release.
ATOM AddRef(ATOM a) {
    if (!a) return 0;
    char name[kMaxAtomName + 1];
    if (!GlobalGetAtomName(a, name, sizeof name)) return 0;
    return GlobalAddAtom(name);
}

void Release(ATOM a) {
    if (a) GlobalDeleteAtom(a);
}

// A string handle is the atom's number itself, so converting between the two changes no reference
// count.
HSZ Hsz(ATOM a) {
    return HandleFromWord<HSZ>(a);
}
ATOM AtomOf(HSZ h) {
    return WordFromHandle(h);
}

DataObject* FindData(HDDEDATA h) {
    auto it = L().data.find(WordFromHandle(h));
    return it == L().data.end() ? nullptr : &it->second;
}

// Copies the bytes into a new object and takes a reference of the item for it, so the caller keeps
// its own. Returns null only when no id is free.
HDDEDATA NewData(DWORD inst, const BYTE* bytes, DWORD size, ATOM item, UINT format, bool appOwned) {
    Library& lib = L();
    for (int tries = 0; tries < 0x10000; ++tries) {
        WORD id = lib.nextData++;
        // Ids run from 2 to 0xFFFE: after 0xFFFE is handed out the counter stands at 0xFFFF and
        // goes back to 2. Ids still in use are skipped, and 0x10000 tries are enough to pass every
        // one of them.
        if (lib.nextData == 0xFFFF) lib.nextData = 2;
        if (id < 2 || lib.data.count(id)) continue;
        DataObject d{inst, std::vector<BYTE>(bytes, bytes + size), format, AddRef(item), appOwned};
        lib.data.emplace(id, std::move(d));
        return HandleFromWord<HDDEDATA>(id);
    }
    return nullptr;
}

// Gives back the object's item reference and then drops it. Null, kTrue and handles already freed
// are not in the table and are ignored.
void FreeData(HDDEDATA h) {
    auto it = L().data.find(WordFromHandle(h));
    if (it == L().data.end()) return;
    Release(it->second.item);
    L().data.erase(it);
}

// A handle passed to the library is consumed unless the application owns it.
void Consume(HDDEDATA h) {
    if (DataObject* d = FindData(h); d && !d->appOwned) FreeData(h);
}

// A shareable block: flags word, format, then bytes (DDEDATA, DDEPOKE).
HGLOBAL MakeDataBlock(WORD flags, UINT format, const std::vector<BYTE>& bytes) {
    // The header is written byte by byte, low byte first. DDE_FRELEASE | DDE_FREQUESTED is 0x3000
    // and goes out as 00 30; CF_TEXT follows as 01 00, and the data starts at offset 4.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT,
                                kDdeDataHeader + static_cast<DWORD>(bytes.size()));
    if (!block) return nullptr;
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    p[0] = LOBYTE(flags);
    p[1] = HIBYTE(flags);
    p[2] = LOBYTE(format);
    p[3] = HIBYTE(format);
    if (!bytes.empty()) std::memcpy(p + kDdeDataHeader, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Reads a DDEDATA or DDEPOKE block: false when it is not one.
bool ReadDataBlock(HGLOBAL block, WORD& flags, UINT& format, std::vector<BYTE>& bytes) {
    // The block carries no length of its own, so everything GlobalSize reports past the header
    // counts as data: a block of 10 bytes gives 6. On failure the outputs are left alone, and
    // callers rely on flags staying 0.
    DWORD size = GlobalSize(block);
    if (size < kDdeDataHeader) return false;
    auto* p = static_cast<const BYTE*>(GlobalLock(block));
    if (!p) return false;
    flags = static_cast<WORD>(p[0] | (p[1] << 8));
    format = static_cast<UINT>(p[2] | (p[3] << 8));
    bytes.assign(p + kDdeDataHeader, p + size);
    GlobalUnlock(block);
    return true;
}

// Builds the command block of an execute. An empty payload becomes a single NUL byte, so the
// partner finds an empty string; otherwise the bytes go as given and no terminator is added.
HGLOBAL MakeTextBlock(const std::vector<BYTE>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, std::max<DWORD>(1, bytes.size()));
    if (!block) return nullptr;
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    if (!bytes.empty())
        std::memcpy(p, bytes.data(), bytes.size());
    else
        p[0] = 0;
    GlobalUnlock(block);
    return block;
}

// Copies out a whole command block, leaving the block with its owner. A block that can't be locked
// gives an empty vector.
std::vector<BYTE> BlockBytes(HGLOBAL block) {
    DWORD size = GlobalSize(block);
    auto* p = static_cast<const BYTE*>(GlobalLock(block));
    if (!p) return {};
    std::vector<BYTE> bytes(p, p + size);
    GlobalUnlock(block);
    return bytes;
}

// Runs the application's callback directly. The callback may re-enter the library, end the
// conversation or uninitialise the instance, so neither inst nor a Conversation pointer may be
// used afterwards without a new lookup.
HDDEDATA Call(Instance& inst, UINT type, UINT fmt, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
              DWORD d1, DWORD d2) {
    return inst.callback ? inst.callback(type, fmt, conv, hsz1, hsz2, data, d1, d2) : nullptr;
}

void EnsureClasses();

// A zero-sized popup without WS_VISIBLE and without a parent. It has to be top-level, because the
// WM_DDE_INITIATE broadcast goes to top-level windows.
HWND CreateHidden(const char* cls) {
    EnsureClasses();
    return CreateWindow(cls, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// Each side sends WM_DDE_TERMINATE at most once. The flag is set before posting, so answering the
// partner's terminate with our own can't start an endless exchange.
void PostTerminate(Conversation& c) {
    if (c.terminateSent) return;
    c.terminateSent = true;
    if (c.partner && IsWindow(c.partner))
        PostMessage(c.partner, WM_DDE_TERMINATE, WordFromHwnd(c.self), 0);
}

// --- The client side ---------------------------------------------------------------------------

// The transaction an answer belongs to: an execute's acknowledgement carries its commands, any
// other answer the item's atom. Answers come in order, so the first that fits is the one.
std::shared_ptr<Pending> TakePending(Conversation& c, UINT msg, WORD high) {
    // Say a request for an item timed out and the same item is requested again: the late answer to
    // the first fits the older, abandoned entry and takes it, so the second request isn't
    // completed with stale data. The entry leaves the queue, and its block and atom become the
    // caller's concern.
    for (auto it = c.pending.begin(); it != c.pending.end(); ++it) {
        const Pending& p = **it;
        bool fits = msg == WM_DDE_DATA       ? p.type == XTYP_REQUEST && p.item == high
                    : p.type == XTYP_EXECUTE ? WordFromHandle(p.block) == high
                                             : p.item == high;
        if (fits) {
            auto found = *it;
            c.pending.erase(it);
            return found;
        }
    }
    return nullptr;
}

// What a client does with an acknowledgement of one of its transactions.
void ClientAck(Conversation& c, WORD status, WORD high) {
    // Settles who frees what was sent. The item atom returns with the acknowledgement and is
    // released here; the block is freed according to the transaction type, the answer and where
    // the partner lives.
    const bool remote = !IsWindowOfThisProcess(c.partner);
    auto p = TakePending(c, WM_DDE_ACK, high);
    if (!p) {
        Release(high);  // unsolicited: an atom is all it can carry to us
        return;
    }
    if (p->type == XTYP_EXECUTE) {
        GlobalFree(p->block);  // the commands come back to their sender
    } else {
        Release(high);
        // Mirrors ServerPoke: a server in this process frees the block when it accepts it, so here
        // it is freed only after a refusal. A server in another process freed its own copy, which
        // leaves ours to us either way.
        if (p->type == XTYP_POKE && (remote || !(status & DDE_FACK))) GlobalFree(p->block);
    }
    p->status = status;
    p->done = true;
}

// Takes a WM_DDE_DATA answer. The bytes are copied into a data object only if a transaction still
// wants them; the block and the atom are settled in any case, so late answers leave nothing
// behind.
void ClientData(Conversation& c, HGLOBAL block, ATOM item) {
    const bool remote = !IsWindowOfThisProcess(c.partner);
    WORD flags = 0;
    UINT format = 0;
    std::vector<BYTE> bytes;
    bool ok = ReadDataBlock(block, flags, format, bytes);
    std::shared_ptr<Pending> p = TakePending(c, WM_DDE_DATA, item);
    const bool wanted = ok && p && !p->abandoned;
    // NewData takes its own reference of the item, so this must come before the message's
    // reference is released or sent away below.
    if (wanted)
        p->data =
            NewData(c.inst, bytes.data(), static_cast<DWORD>(bytes.size()), item, format, false);
    // With an acknowledgement asked for, the atom travels back in it and belongs to the receiver;
    // it is released here only if the post fails. An unreadable block leaves flags at 0 and takes
    // the other branch.
    if (flags & DDE_FACKREQ) {
        if (!PostMessage(c.partner, WM_DDE_ACK, WordFromHwnd(c.self),
                         MAKELPARAM(wanted ? DDE_FACK : 0, item)))
            Release(item);
    } else {
        Release(item);
    }
    if (ok && (remote || (flags & DDE_FRELEASE))) GlobalFree(block);
    if (p) {
        // A refused or unreadable answer still ends the wait; with no data stored,
        // DdeClientTransaction then reports DMLERR_NOTPROCESSED.
        p->status = wanted ? DDE_FACK : 0;
        p->done = true;
    }
}

// --- The server side ---------------------------------------------------------------------------

// The server's answers. The callback may end the conversation (or the instance), so after it
// only the values taken before are used.
void ServerExecute(Conversation& c, Instance& inst, HGLOBAL commands) {
    // Status stays 0, a negative acknowledgement, when the instance refuses executes. Otherwise
    // the low 16 bits of the callback's return value are the status word itself, so a return of
    // 0x8000 is DDE_FACK.
    const WORD self = WordFromHwnd(c.self);
    const HWND partner = c.partner;
    const bool remote = !IsWindowOfThisProcess(partner);
    WORD status = 0;
    if (!(inst.flags & CBF_FAIL_EXECUTES)) {
        std::vector<BYTE> bytes = BlockBytes(commands);
        HDDEDATA d =
            NewData(c.inst, bytes.data(), static_cast<DWORD>(bytes.size()), 0, CF_TEXT, false);
        HDDEDATA r = Call(inst, XTYP_EXECUTE, 0, HandleFromWord<HCONV>(self), Hsz(c.topic), nullptr,
                          d, 0, 0);
        // The command data lives only for the length of the callback; an application that wants it
        // later must copy it.
        FreeData(d);
        status = WordFromHandle(r);
    }
    // The command handle goes back in the high word because the client's TakePending matches an
    // execute by it. No acknowledgement is posted if the callback ended the conversation.
    if (FindConversation(self))
        PostMessage(partner, WM_DDE_ACK, self, MAKELPARAM(status, WordFromHandle(commands)));
    if (remote) GlobalFree(commands);  // the sender frees its own; this copy is ours
}

// Asks the callback for the item and answers with WM_DDE_DATA, or with a negative WM_DDE_ACK if it
// gives no data. The request's atom reference is passed on in the answer, or released when nothing
// can be posted.
void ServerRequest(Conversation& c, Instance& inst, UINT format, ATOM item) {
    const WORD self = WordFromHwnd(c.self);
    const HWND partner = c.partner;
    HDDEDATA r = nullptr;
    if (!(inst.flags & CBF_FAIL_REQUESTS))
        r = Call(inst, XTYP_REQUEST, format, HandleFromWord<HCONV>(self), Hsz(c.topic), Hsz(item),
                 nullptr, 0, 0);
    // The callback ended the conversation: nobody is left to answer, so the atom and the returned
    // data are disposed of here.
    if (!FindConversation(self)) {
        Release(item);
        Consume(r);
        return;
    }
    DataObject* d = FindData(r);
    // The flags tell the client to free the block and ask for no acknowledgement. The object's own
    // format wins over the requested one unless it is 0. The bytes are copied, so the object can
    // be consumed right after.
    HGLOBAL block =
        d ? MakeDataBlock(DDE_FRELEASE | DDE_FREQUESTED, d->format ? d->format : format, d->bytes)
          : nullptr;
    Consume(r);
    if (!block) {
        if (!PostMessage(partner, WM_DDE_ACK, self, MAKELPARAM(0, item))) Release(item);
        return;
    }
    if (!PostMessage(partner, WM_DDE_DATA, self, MAKELPARAM(WordFromHandle(block), item))) {
        GlobalFree(block);
        Release(item);
        return;
    }
    if (!IsWindowOfThisProcess(partner)) GlobalFree(block);  // the receiver frees its copy
}

// Hands the poked bytes to the callback as a temporary data object and returns its status word in
// the acknowledgement, together with the item atom.
void ServerPoke(Conversation& c, Instance& inst, HGLOBAL block, ATOM item) {
    const WORD self = WordFromHwnd(c.self);
    const HWND partner = c.partner;
    const bool remote = !IsWindowOfThisProcess(partner);
    WORD flags = 0;
    UINT format = 0;
    std::vector<BYTE> bytes;
    WORD status = 0;
    if (ReadDataBlock(block, flags, format, bytes) && !(inst.flags & CBF_FAIL_POKES)) {
        HDDEDATA d =
            NewData(c.inst, bytes.data(), static_cast<DWORD>(bytes.size()), item, format, false);
        HDDEDATA r = Call(inst, XTYP_POKE, format, HandleFromWord<HCONV>(self), Hsz(c.topic),
                          Hsz(item), d, 0, 0);
        FreeData(d);
        status = WordFromHandle(r);
    }
    // In one process exactly one side may free the block: the server does when it accepted and
    // DDE_FRELEASE is set, otherwise it stays with the client, whose ClientAck frees it on a
    // refusal. A copy from another process is freed here in every case.
    if (remote || ((status & DDE_FACK) && (flags & DDE_FRELEASE))) GlobalFree(block);
    // The atom leaves with the acknowledgement. If the conversation is gone, or the post fails,
    // the reference is still ours.
    if (!FindConversation(self) ||
        !PostMessage(partner, WM_DDE_ACK, self, MAKELPARAM(status, item)))
        Release(item);
}

void DestroyConversation(WORD h);

// Handles both ends of a conversation. The order of the tests matters: destruction first, then the
// connection handshake while no partner is settled, then messages from strangers, then the
// terminate, and only then the client or server work.
LRESULT ConversationProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Conversation* c = FindConversation(WordFromHwnd(hwnd));
    // Clearing self keeps DestroyConversation from destroying a window that is already going. When
    // DestroyConversation itself began the destruction, the entry has left the table and this
    // branch isn't reached.
    if (c && msg == WM_NCDESTROY) {
        // Destroyed from outside (a window manager reset): the conversation goes with it.
        c->self = nullptr;
        DestroyConversation(WordFromHwnd(hwnd));
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // Conversation windows are top-level and so receive other clients' WM_DDE_INITIATE broadcasts
    // too; those are for instance windows and are passed over here.
    if (!c || msg < WM_DDE_FIRST || msg > WM_DDE_LAST || msg == WM_DDE_INITIATE)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    const HWND from = HwndFromWord(wParam);
    const WORD lo = LOWORD(lParam), hi = HIWORD(lParam);
    // During the handshake both halves of lParam are atoms, each with a reference added by the
    // server for this message. Afterwards an acknowledgement carries a status word in the low
    // half, so connecting must be cleared before the first transaction.
    if (c->client && c->connecting && msg == WM_DDE_ACK) {
        // An answer to our WM_DDE_INITIATE: the first server wins, others are let go.
        Release(lo);
        Release(hi);
        if (!c->partner) {
            c->partner = from;
        } else if (from != c->partner) {
            PostMessage(from, WM_DDE_TERMINATE, WordFromHwnd(hwnd), 0);
        }
        return 0;
    }
    if (from != c->partner) {
        // Not our partner: a late server refused during connection, or a stray message.
        if (msg == WM_DDE_TERMINATE) return 0;
        // The message is dropped, but what it carries still has to be settled: the atom reference
        // came with it, and a block from another process is a copy nobody else would free.
        if (msg == WM_DDE_DATA || msg == WM_DDE_POKE) {
            if (!IsWindowOfThisProcess(from)) GlobalFree(HandleFromWord<HGLOBAL>(lo));
            Release(hi);
        } else if (msg == WM_DDE_ACK || msg == WM_DDE_REQUEST || msg == WM_DDE_UNADVISE) {
            Release(hi);
        }
        return 0;
    }
    Instance* inst = FindInstance(c->inst);
    if (msg == WM_DDE_TERMINATE) {
        c->partnerGone = true;
        PostTerminate(*c);
        // Wakes the waiting transactions but leaves the entries queued, so that
        // DestroyConversation can free their blocks and atoms. The waiter finds partnerGone set
        // and reports DMLERR_SERVER_DIED.
        for (auto& p : c->pending) p->done = true;
        // A server end closes itself here. A client end stays until the application calls
        // DdeDisconnect, since the application still holds its HCONV.
        if (!c->client) {
            WORD h = WordFromHwnd(hwnd);
            if (inst && !(inst->flags & CBF_SKIP_DISCONNECTS))
                Call(*inst, XTYP_DISCONNECT, 0, HandleFromWord<HCONV>(h), nullptr, nullptr, nullptr,
                     0, 0);
            // Goes by the saved handle because the callback may already have destroyed the
            // conversation; a second call finds nothing and returns.
            DestroyConversation(h);
        }
        return 0;
    }
    if (c->client) {
        if (msg == WM_DDE_ACK)
            ClientAck(*c, lo, hi);
        else if (msg == WM_DDE_DATA)
            ClientData(*c, HandleFromWord<HGLOBAL>(lo), hi);
        else if (msg == WM_DDE_REQUEST || msg == WM_DDE_UNADVISE || msg == WM_DDE_POKE ||
                 msg == WM_DDE_ADVISE || msg == WM_DDE_EXECUTE) {
            // A client serves nothing: refuse, handing back what the sender frees.
            if (msg == WM_DDE_EXECUTE) {
                // A sender in this process frees its block when the refusal reaches it, so the
                // block is freed here only if that refusal can't be posted or the block is our
                // copy from another process.
                if (!PostMessage(from, WM_DDE_ACK, WordFromHwnd(hwnd), MAKELPARAM(0, hi)) ||
                    !IsWindowOfThisProcess(from))
                    GlobalFree(HandleFromWord<HGLOBAL>(hi));
            } else {
                if ((msg == WM_DDE_POKE || msg == WM_DDE_ADVISE) && !IsWindowOfThisProcess(from))
                    GlobalFree(HandleFromWord<HGLOBAL>(lo));
                if (!PostMessage(from, WM_DDE_ACK, WordFromHwnd(hwnd), MAKELPARAM(0, hi)))
                    Release(hi);
            }
        }
        return 0;
    }
    if (!inst) return 0;
    switch (msg) {
        case WM_DDE_EXECUTE:
            ServerExecute(*c, *inst, HandleFromWord<HGLOBAL>(hi));
            break;
        case WM_DDE_REQUEST:
            ServerRequest(*c, *inst, lo, hi);
            break;
        case WM_DDE_POKE:
            ServerPoke(*c, *inst, HandleFromWord<HGLOBAL>(lo), hi);
            break;
        case WM_DDE_ADVISE:
        case WM_DDE_UNADVISE:
            // Advise loops are not served: a negative acknowledgement.
            if (msg == WM_DDE_ADVISE && !IsWindowOfThisProcess(from))
                GlobalFree(HandleFromWord<HGLOBAL>(lo));
            if (!PostMessage(from, WM_DDE_ACK, WordFromHwnd(hwnd), MAKELPARAM(0, hi))) Release(hi);
            break;
        case WM_DDE_ACK:
            Release(hi);
            break;  // nothing of ours waits for one
        case WM_DDE_DATA:
            if (!IsWindowOfThisProcess(from)) GlobalFree(HandleFromWord<HGLOBAL>(lo));
            Release(hi);
            break;
    }
    return 0;
}

// The instance window: a WM_DDE_INITIATE for one of the instance's services (a null service: any
// of them) opens a server conversation when the callback accepts the topic.
LRESULT InstanceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Instance ids start at 1, so 0 means that the window belongs to no instance.
    DWORD id = 0;
    for (auto& [k, inst] : L().instances) {
        if (inst.window == hwnd) id = k;
    }
    // Forgetting the window lets a later DNS_REGISTER create a new one.
    if (msg == WM_NCDESTROY && id) FindInstance(id)->window = nullptr;
    if (msg != WM_DDE_INITIATE) return DefWindowProc(hwnd, msg, wParam, lParam);
    Instance* inst = FindInstance(id);
    const ATOM service = LOWORD(lParam), topic = HIWORD(lParam);
    const HWND client = HwndFromWord(wParam);
    // Returning without an acknowledgement is how a server declines. A null service is accepted as
    // a wildcard, a null topic isn't.
    if (!inst || !topic || !client || (inst->flags & CBF_FAIL_CONNECTIONS)) return 0;
    bool self = false;
    // A client window found in this process's own table under the same instance id means the
    // application is connecting to itself; the callback is told so in its last argument.
    if (Conversation* cc = FindConversation(wParam)) self = cc->inst == id;
    if (self && (inst->flags & CBF_FAIL_SELFCONNECTIONS)) return 0;
    // Works on a copy, since the callback may register or unregister services while the loop runs.
    const std::vector<ATOM> services = inst->services;
    for (ATOM s : services) {
        if (service && service != s) continue;
        if (!FindInstance(id)) return 0;
        if (!Call(*FindInstance(id), XTYP_CONNECT, 0, nullptr, Hsz(topic), Hsz(s), nullptr, 0,
                  self))
            continue;
        // Each accepted service gets its own conversation. With a null service and two accepted
        // services, two windows answer; the client keeps the first and sends the second a
        // WM_DDE_TERMINATE.
        HWND w = CreateHidden(kConversationClass);
        if (!w) return 0;
        auto c = std::make_unique<Conversation>();
        c->inst = id;
        c->client = false;
        c->self = w;
        c->partner = client;
        c->service = AddRef(s);
        c->topic = AddRef(topic);
        L().conversations[WordFromHwnd(w)] = std::move(c);
        // Sent, not posted: the client takes this as a connection answer only while its broadcast
        // is still running. The two added references belong to the message and are released by the
        // client. The conversation is already in the table, so whatever the client does in reply
        // finds it.
        SendMessage(client, WM_DDE_ACK, WordFromHwnd(w), MAKELPARAM(AddRef(s), AddRef(topic)));
        Instance* now = FindInstance(id);
        if (now && FindConversation(WordFromHwnd(w)) && !(now->flags & CBF_SKIP_CONNECT_CONFIRMS))
            Call(*now, XTYP_CONNECT_CONFIRM, 0, HandleFromWord<HCONV>(WordFromHwnd(w)), Hsz(topic),
                 Hsz(s), nullptr, 0, self);
    }
    return 0;
}

// Asks the window manager each time instead of remembering an earlier registration, so it may be
// called before every window creation.
void EnsureClasses() {
    DeclareDdeMessagePayloads();
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, kInstanceClass, &wc)) {
        wc = WNDCLASS{};
        wc.lpfnWndProc = InstanceProc;
        wc.lpszClassName = kInstanceClass;
        RegisterClass(&wc);
    }
    if (!GetClassInfo(nullptr, kConversationClass, &wc)) {
        wc = WNDCLASS{};
        wc.lpfnWndProc = ConversationProc;
        wc.lpszClassName = kConversationClass;
        RegisterClass(&wc);
    }
}

// Answers still queued for a conversation are cleaned up as late answers.
void DrainQueued(HWND self) {
    // Dispatching goes through ConversationProc, which needs the conversation in the table, so
    // this has to run before DestroyConversation.
    MSG m;
    while (PeekMessage(&m, self, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE)) DispatchMessage(&m);
}

// Removes the entry from the table first, so that WM_NCDESTROY from DestroyWindow and nested calls
// find nothing and can't free anything twice. An unknown handle is ignored. It doesn't tell the
// partner; callers that need that call PostTerminate before.
void DestroyConversation(WORD h) {
    auto it = L().conversations.find(h);
    if (it == L().conversations.end()) return;
    std::unique_ptr<Conversation> c = std::move(it->second);
    L().conversations.erase(it);
    for (auto& p : c->pending) {
        // Never answered: the partner had its chance, and the blocks and atoms are ours again.
        p->done = true;
        if (p->block) GlobalFree(p->block);
        Release(p->item);
    }
    Release(c->service);
    Release(c->topic);
    if (c->self && IsWindow(c->self)) DestroyWindow(c->self);
}

UINT TimeoutError(UINT type) {
    switch (type) {
        case XTYP_EXECUTE:
            return DMLERR_EXECACKTIMEOUT;
        case XTYP_POKE:
            return DMLERR_POKEACKTIMEOUT;
        default:
            return DMLERR_DATAACKTIMEOUT;
    }
}

// How often a wait on another process looks whether its partner window still exists, so that a
// partner that died does not hold the caller for the whole time-out.
constexpr DWORD kRemoteCheckMs = 1000;

// Waits for a transaction's answer: DMLERR_NO_ERROR when it came (or the partner terminated),
// the type's time-out error after timeout ms, DMLERR_SERVER_DIED when the partner window went.
UINT WaitForAnswer(WORD conv, const std::shared_ptr<Pending>& p, DWORD timeout) {
    // Runs messages while waiting, so callbacks, other transactions and even the end of this
    // conversation can happen meanwhile. Values needed afterwards are copied out, and p is kept
    // alive by the caller's shared pointer.
    Conversation* c = FindConversation(conv);
    if (!c) return DMLERR_SERVER_DIED;
    const bool remote = !IsWindowOfThisProcess(c->partner);
    const DWORD limit = remote ? ScaleRemoteTimeout(timeout) : timeout;
    // SetTimer takes a 16-bit interval, so longer waits are made of several timers: a local wait
    // of 100000 ms is armed for 65535 ms and then for the rest.
    const DWORD step = remote ? kRemoteCheckMs : 0xFFFF;
    std::optional<OwedReplyScope> owed;
    if (remote) owed.emplace();
    const HWND self = c->self, partner = c->partner;
    const DWORD start = GetTickCount();
    UINT error = DMLERR_NO_ERROR;
    auto arm = [&] {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms. Taking the smaller of limit and elapsed keeps left from going below 0, and the
        // clamp below then asks for at least 1 ms.
        DWORD left = limit - std::min(limit, GetTickCount() - start);
        SetTimer(self, kTimeoutTimer, static_cast<UINT>(std::clamp<DWORD>(left, 1, step)), nullptr);
    };
    arm();
    RunModalLoop(
        nullptr, nullptr, MSGF_DDEMGR, [&] { return p->done || error || !FindConversation(conv); },
        [&](MSG& m) {
            if (m.hwnd != self || m.message != WM_TIMER || m.wParam != kTimeoutTimer) return false;
            // For a remote limit of 2500 ms the timer is armed for about 1000, 1000 and 500 ms;
            // the first two look whether the partner window still exists, the last reports the
            // time-out.
            if (GetTickCount() - start >= limit)
                error = TimeoutError(p->type);
            else if (!IsWindow(partner))
                error = DMLERR_SERVER_DIED;
            else
                arm();
            return true;
        });
    // The conversation may have been destroyed inside the loop, and its window with it.
    if (IsWindow(self)) KillTimer(self, kTimeoutTimer);
    // An answer counts even if an error was noted as well. If the loop ended with neither, the
    // result is the time-out error, so the caller still marks the transaction abandoned.
    if (p->done) return DMLERR_NO_ERROR;
    return error ? error : TimeoutError(p->type);
}

}  // namespace

// --- Instances ---------------------------------------------------------------------------------

UINT DdeInitialize(DWORD* idInst, PFNCALLBACK callback, DWORD afCmd, DWORD) {
    DeclareDdeMessagePayloads();
    // The id must be 0 on entry: calling again with the id of a live instance is refused.
    if (!idInst || *idInst != 0 || !callback) return DMLERR_INVALIDPARAMETER;
    Library& lib = L();
    DWORD id = lib.nextInstance++;
    Instance inst;
    inst.callback = callback;
    inst.flags = afCmd;
    lib.instances.emplace(id, std::move(inst));
    *idInst = id;
    return DMLERR_NO_ERROR;
}

// Ends everything the instance holds: conversations with a terminate to each partner, then
// services, the instance window and data objects. The instance entry goes last because the steps
// before look it up by id.
BOOL DdeUninitialize(DWORD idInst) {
    Instance* inst = FindInstance(idInst);
    if (!inst) return FALSE;
    // Handles are collected first because destroying conversations changes the map being walked,
    // and each is looked up again in case an earlier step already removed it.
    std::vector<WORD> mine;
    for (auto& [h, c] : L().conversations) {
        if (c->inst == idInst) mine.push_back(h);
    }
    for (WORD h : mine) {
        if (Conversation* c = FindConversation(h)) {
            PostTerminate(*c);
            DestroyConversation(h);
        }
    }
    DdeNameService(idInst, nullptr, nullptr, DNS_UNREGISTER);
    inst = FindInstance(idInst);
    if (inst && inst->window && IsWindow(inst->window)) DestroyWindow(inst->window);
    std::vector<WORD> data;
    for (auto& [h, d] : L().data) {
        if (d.inst == idInst) data.push_back(h);
    }
    for (WORD h : data) FreeData(HandleFromWord<HDDEDATA>(h));
    L().instances.erase(idInst);
    return TRUE;
}

// Reading the error also clears it, so a second call returns DMLERR_NO_ERROR unless something
// failed in between.
UINT DdeGetLastError(DWORD idInst) {
    Instance* inst = FindInstance(idInst);
    if (!inst) return DMLERR_DLL_NOT_INITIALIZED;
    UINT e = inst->lastError;
    inst->lastError = DMLERR_NO_ERROR;
    return e;
}

// --- String handles ----------------------------------------------------------------------------

HSZ DdeCreateStringHandle(DWORD idInst, LPCSTR text, int) {
    // Empty or missing text gives the null handle without setting an error. Each successful call
    // takes one reference of the atom, which DdeFreeStringHandle gives back.
    if (!FindInstance(idInst)) return nullptr;
    if (!text || !*text) return nullptr;
    if (std::strlen(text) > kMaxAtomName) {
        SetError(idInst, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    ATOM a = GlobalAddAtom(text);
    if (!a) SetError(idInst, DMLERR_SYS_ERROR);
    return Hsz(a);
}

BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
    if (!FindInstance(idInst) || !hsz) return FALSE;
    // GlobalDeleteAtom returns 0 on success, hence the comparison.
    return GlobalDeleteAtom(AtomOf(hsz)) == 0;
}

BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz) {
    if (!FindInstance(idInst) || !hsz) return FALSE;
    return AddRef(AtomOf(hsz)) != 0;
}

// Without a buffer it returns the name's length, not counting the NUL. Otherwise it cuts to fit
// and always terminates: "System" with max 4 gives "Sys" and returns 3.
DWORD DdeQueryString(DWORD idInst, HSZ hsz, LPSTR buffer, DWORD max, int) {
    if (!FindInstance(idInst) || !hsz) return 0;
    char name[kMaxAtomName + 1];
    UINT n = GlobalGetAtomName(AtomOf(hsz), name, sizeof name);
    if (!n) return 0;
    if (!buffer) return n;
    if (max == 0) return 0;
    DWORD copy = std::min<DWORD>(n, max - 1);
    std::memcpy(buffer, name, copy);
    buffer[copy] = '\0';
    return copy;
}

// Orders by atom number, which is good for equality and for a stable order, but not alphabetical.
int DdeCmpStringHandles(HSZ a, HSZ b) {
    ATOM x = AtomOf(a), y = AtomOf(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// --- Data handles ------------------------------------------------------------------------------

HDDEDATA DdeCreateDataHandle(DWORD idInst, LPCVOID source, DWORD bytes, DWORD offset, HSZ item,
                             UINT format, UINT flags) {
    if (!FindInstance(idInst)) return nullptr;
    // The data starts at offset and the bytes before it are 0: 3 bytes at offset 2 make a 5-byte
    // object. Without a source the whole object is zeros.
    std::vector<BYTE> all(offset + bytes, 0);
    if (source && bytes) std::memcpy(all.data() + offset, source, bytes);
    HDDEDATA h = NewData(idInst, all.data(), static_cast<DWORD>(all.size()), AtomOf(item), format,
                         (flags & HDATA_APPOWNED) != 0);
    if (!h) SetError(idInst, DMLERR_MEMORY_ERROR);
    return h;
}

// Overwrites in place and grows the object when needed, never shrinking it: 2 bytes at offset 6 of
// a 4-byte object make it 8 long, with bytes 4 and 5 zero. Growing may move the storage, so a
// pointer from DdeAccessData must be fetched again.
HDDEDATA DdeAddData(HDDEDATA data, LPCVOID source, DWORD bytes, DWORD offset) {
    DataObject* d = FindData(data);
    if (!d) return nullptr;
    if (d->bytes.size() < offset + bytes) d->bytes.resize(offset + bytes, 0);
    if (source && bytes) std::memcpy(d->bytes.data() + offset, source, bytes);
    return data;
}

// Without a destination it returns how much is left after offset: 6 for a 10-byte object at offset
// 4. With one it copies at most max bytes and returns the number copied; an offset past the end
// gives 0.
DWORD DdeGetData(HDDEDATA data, LPVOID dest, DWORD max, DWORD offset) {
    DataObject* d = FindData(data);
    if (!d || offset > d->bytes.size()) return 0;
    DWORD left = static_cast<DWORD>(d->bytes.size()) - offset;
    if (!dest) return left;
    DWORD n = std::min(left, max);
    if (n) std::memcpy(dest, d->bytes.data() + offset, n);
    return n;
}

LPBYTE DdeAccessData(HDDEDATA data, DWORD* size) {
    DataObject* d = FindData(data);
    if (!d) return nullptr;
    if (size) *size = static_cast<DWORD>(d->bytes.size());
    ++d->accessed;
    // An empty vector may have no storage; reserving a byte gives a non-null pointer, so null
    // means an unknown handle and not empty data.
    if (d->bytes.empty()) d->bytes.reserve(1);
    return d->bytes.data();
}

BOOL DdeUnaccessData(HDDEDATA data) {
    DataObject* d = FindData(data);
    if (!d || d->accessed == 0) return FALSE;
    --d->accessed;
    return TRUE;
}

BOOL DdeFreeDataHandle(HDDEDATA data) {
    if (!FindData(data)) return FALSE;
    FreeData(data);
    return TRUE;
}

// --- Services ----------------------------------------------------------------------------------

HDDEDATA DdeNameService(DWORD idInst, HSZ service, HSZ, UINT command) {
    Instance* inst = FindInstance(idInst);
    if (!inst) return nullptr;
    if (command & DNS_REGISTER) {
        if (!service || (inst->flags & APPCMD_CLIENTONLY)) {
            inst->lastError = service ? DMLERR_DLL_USAGE : DMLERR_INVALIDPARAMETER;
            return nullptr;
        }
        // The instance window is made at the first registration, so a pure client never has one
        // and never answers WM_DDE_INITIATE.
        if (!inst->window || !IsWindow(inst->window)) {
            HWND w = CreateHidden(kInstanceClass);
            inst = FindInstance(idInst);
            if (!w || !inst) return nullptr;
            inst->window = w;
        }
        // Registering the same service twice keeps one entry and one reference, so a single
        // unregister removes it.
        if (std::find(inst->services.begin(), inst->services.end(), AtomOf(service)) ==
            inst->services.end())
            inst->services.push_back(AddRef(AtomOf(service)));
        return kTrue;
    }
    if (command & DNS_UNREGISTER) {
        auto& s = inst->services;
        for (auto it = s.begin(); it != s.end();) {
            // A null service unregisters all of them, which DdeUninitialize relies on.
            if (!service || *it == AtomOf(service)) {
                Release(*it);
                it = s.erase(it);
            } else {
                ++it;
            }
        }
        return kTrue;
    }
    return (command & (DNS_FILTERON | DNS_FILTEROFF)) ? kTrue : nullptr;
}

// --- Client conversations and transactions ----------------------------------------------------

HCONV DdeConnect(DWORD idInst, HSZ service, HSZ topic, CONVCONTEXT*) {
    if (!FindInstance(idInst)) return nullptr;
    HWND w = CreateHidden(kConversationClass);
    if (!w) {
        SetError(idInst, DMLERR_SYS_ERROR);
        return nullptr;
    }
    const WORD h = WordFromHwnd(w);
    auto owned = std::make_unique<Conversation>();
    owned->inst = idInst;
    owned->client = true;
    owned->self = w;
    owned->service = AddRef(AtomOf(service));
    owned->topic = AddRef(AtomOf(topic));
    owned->connecting = true;
    // The entry must be in the table with connecting set before the broadcast, because servers
    // answer while SendMessage is still running and ConversationProc has to find it.
    L().conversations[h] = std::move(owned);
    // The atoms are only lent for the length of the call; a server takes its own references for
    // its conversation and for its answer.
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, h, MAKELPARAM(AtomOf(service), AtomOf(topic)));
    // Looked up again, since messages handled during the broadcast may have destroyed the
    // conversation.
    Conversation* c = FindConversation(h);
    if (!c) {
        SetError(idInst, DMLERR_NO_CONV_ESTABLISHED);
        return nullptr;
    }
    c->connecting = false;
    if (!c->partner || !IsWindow(c->partner)) {
        DestroyConversation(h);
        SetError(idInst, DMLERR_NO_CONV_ESTABLISHED);
        return nullptr;
    }
    return HandleFromWord<HCONV>(h);
}

// The order counts: tell the partner, then let queued answers settle their blocks and atoms while
// the conversation can still be found, then free what was never answered.
BOOL DdeDisconnect(HCONV conv) {
    Conversation* c = FindConversation(conv);
    if (!c) return FALSE;
    PostTerminate(*c);
    DrainQueued(c->self);
    DestroyConversation(WordFromHandle(conv));
    return TRUE;
}

// Checks the conversation, copies the data, queues a Pending, posts the message and waits. A data
// handle passed in is consumed on the failing paths too, unless the application owns it.
HDDEDATA DdeClientTransaction(LPBYTE data, DWORD bytes, HCONV conv, HSZ item, UINT format,
                              UINT type, DWORD timeout, DWORD* result) {
    if (result) *result = 0;
    HDDEDATA given = bytes == kHandleBytes ? reinterpret_cast<HDDEDATA>(data) : nullptr;
    Conversation* c = FindConversation(conv);
    if (!c || !c->client) {
        if (c) SetError(c->inst, DMLERR_INVALIDPARAMETER);  // a server's side of a conversation
        Consume(given);
        return nullptr;
    }
    const DWORD inst = c->inst;
    const WORD h = WordFromHandle(conv);
    if (c->partnerGone || c->terminateSent || !IsWindow(c->partner)) {
        Consume(given);
        SetError(inst, DMLERR_NO_CONV_ESTABLISHED);
        return nullptr;
    }
    std::vector<BYTE> payload;
    if (given) {
        DataObject* d = FindData(given);
        if (!d) {
            SetError(inst, DMLERR_INVALIDPARAMETER);
            return nullptr;
        }
        // Copied before Consume, which may free the object.
        payload = d->bytes;
        Consume(given);
    } else if (data && bytes) {
        payload.assign(data, data + bytes);
    }
    // An all-ones time-out asks for an asynchronous transaction, which isn't offered here. An
    // execute needs no item, whereas requests and pokes are matched to their answers by it.
    if (timeout == 0xFFFFFFFF ||
        (type != XTYP_REQUEST && type != XTYP_EXECUTE && type != XTYP_POKE) ||
        (type != XTYP_EXECUTE && !item)) {
        SetError(inst, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<Pending>();
    p->type = type;
    BOOL posted = FALSE;
    const HWND partner = c->partner;
    const WORD self = WordFromHwnd(c->self);
    if (type == XTYP_EXECUTE) {
        p->block = MakeTextBlock(payload);
        if (!p->block) {
            SetError(inst, DMLERR_MEMORY_ERROR);
            return nullptr;
        }
        c->pending.push_back(p);
        posted =
            PostMessage(partner, WM_DDE_EXECUTE, self, MAKELPARAM(0, WordFromHandle(p->block)));
        if (!posted) GlobalFree(p->block);
    } else {
        // This reference travels with the message and comes back in the answer, where ClientAck or
        // ClientData settles it. It is released here only if nothing was sent.
        p->item = AddRef(AtomOf(item));
        if (type == XTYP_POKE) {
            p->block = MakeDataBlock(DDE_FRELEASE, format, payload);
            if (!p->block) {
                Release(p->item);
                SetError(inst, DMLERR_MEMORY_ERROR);
                return nullptr;
            }
        }
        c->pending.push_back(p);
        posted = type == XTYP_POKE
                     ? PostMessage(partner, WM_DDE_POKE, self,
                                   MAKELPARAM(WordFromHandle(p->block), p->item))
                     : PostMessage(partner, WM_DDE_REQUEST, self, MAKELPARAM(format, p->item));
        if (!posted) {
            Release(p->item);
            if (p->block) GlobalFree(p->block);
        }
    }
    if (!posted) {
        // The failed entry is the last one pushed. Its block and atom were already given back
        // above, so it must leave the queue or DestroyConversation would free them again.
        if (Conversation* now = FindConversation(h)) now->pending.pop_back();
        SetError(inst, DMLERR_POSTMSG_FAILED);
        return nullptr;
    }
    if (const UINT error = WaitForAnswer(h, p, timeout)) {
        // The entry stays queued: a late answer still finds it and settles the block and atom, but
        // ClientData makes no data object for it.
        p->abandoned = true;
        SetError(inst, error);
        return nullptr;
    }
    Conversation* now = FindConversation(h);
    // The answer may have come just before the partner ended the conversation; its data is
    // dropped, as the call reports failure.
    if (!now || now->partnerGone) {
        if (p->data) FreeData(p->data);
        SetError(inst, DMLERR_SERVER_DIED);
        return nullptr;
    }
    if (result) *result = p->status;
    if (type == XTYP_REQUEST) {
        // The caller now owns this handle and frees it with DdeFreeDataHandle.
        if (p->data) return p->data;
        SetError(inst, DMLERR_NOTPROCESSED);
        return nullptr;
    }
    if (p->status & DDE_FACK) return kTrue;
    SetError(inst, (p->status & DDE_FBUSY) ? DMLERR_BUSY : DMLERR_NOTPROCESSED);
    return nullptr;
}
