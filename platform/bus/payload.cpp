// The desktop bus's payload marshalling by declared kind: text, in-out buffers, memory blocks
// (copied whole, with their handle), DDE handles in either half of lParam and DDE acknowledgements.
#include "platform/bus/payload.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/memory.h"

namespace bus_internal {

// ReadWire must read the same fields in the same order and widths. The message number travels as
// 16 bits and lParam as 32.
void WriteWire(Writer& w, const Wire& wire) {
    w.U16(wire.hwnd);
    w.U16(static_cast<WORD>(wire.msg));
    w.U16(wire.wParam);
    w.U32(static_cast<std::uint32_t>(wire.lParam));
    w.U8(static_cast<std::uint8_t>(wire.kind));
    w.Str(wire.payload);
}

// All fields are read before the one check at the end, so after a false the contents of wire must
// not be used. The kind byte is not checked here; Unmarshal returns false for a value it has no
// case for.
bool ReadWire(Reader& r, Wire* wire) {
    wire->hwnd = r.U16();
    wire->msg = r.U16();
    wire->wParam = r.U16();
    wire->lParam = static_cast<LPARAM>(r.U32());
    wire->kind = static_cast<PayloadKind>(r.U8());
    wire->payload = r.Str();
    return !r.Failed();
}

// A leading 0 stands for no block, written for a null or invalid handle. Otherwise come 1, the
// sender's handle and the bytes; the handle goes along so that the receiver can name the block in
// a later acknowledgement.
void Payloads::WriteBlock(Writer& w, WORD handle) {
    HGLOBAL mem = HandleFromWord<HGLOBAL>(handle);
    if (handle == 0 || (GlobalFlags(mem) & GMEM_INVALID_HANDLE)) {
        w.U8(0);
        return;
    }
    w.U8(1);
    w.U16(handle);
    DWORD size = GlobalSize(mem);
    const char* p = static_cast<const char*>(GlobalLock(mem));
    w.Str(p ? std::string(p, size) : std::string());
    if (p) GlobalUnlock(mem);
}

// Returns a new block of this process, or 0 when there is none or it cannot be made. Nothing in
// Payloads frees it, except a lent copy in FinishCall.
WORD Payloads::ReadBlock(Reader& r, pid_t from, bool remember) {
    if (!r.U8()) return 0;
    WORD original = r.U16();
    std::string data = r.Str();
    if (r.Failed()) return 0;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(data.size()));
    if (!mem) return 0;
    if (!data.empty()) {
        if (void* p = GlobalLock(mem)) {
            std::memcpy(p, data.data(), data.size());
            GlobalUnlock(mem);
        }
    }
    // Keyed by the local handle; if that value was used by an earlier block, the new origin
    // replaces the old. A lent copy is not remembered, since it is freed after the call.
    if (remember) received_[WordFromHandle(mem)] = Origin{from, original};
    return WordFromHandle(mem);
}

bool Payloads::Marshal(pid_t target, bool post, Wire& wire, Outbound& out) {
    Writer w;
    switch (wire.kind) {
        case PayloadKind::Integers:
        case PayloadKind::DdeAtoms:
            break;
        case PayloadKind::Text: {
            if (post) return false;
            const char* text = LParamToPtr<const char>(wire.lParam);
            w.U8(text ? 1 : 0);
            if (text) w.Str(text);
            break;
        }
        case PayloadKind::InOutBuffer: {
            // A post has no reply to bring the changed bytes back, so the in-out kinds are
            // refused.
            if (post) return false;
            BYTE* buffer = LParamToPtr<BYTE>(wire.lParam);
            // The size comes from the message's declaration, as the pointer says nothing about it;
            // the caller's buffer must be at least that long.
            WORD bytes = GetMessagePayload(wire.msg).bytes;
            w.U16(bytes);
            w.U8(buffer ? 1 : 0);
            if (buffer) {
                w.Str(std::string(reinterpret_cast<const char*>(buffer), bytes));
                out.buffer = buffer;
                out.bytes = bytes;
            }
            break;
        }
        case PayloadKind::MemoryBlock:
        case PayloadKind::DdeHandleLow:
            WriteBlock(w, LOWORD(wire.lParam));
            break;
        case PayloadKind::DdeHandleHigh:
            WriteBlock(w, HIWORD(wire.lParam));
            break;
        case PayloadKind::WParamBlockInOut:
            if (post) return false;
            WriteBlock(w, wire.wParam);
            out.block = wire.wParam;
            break;
        // If the target's block 0x0012 was stored here as 0x0050, an acknowledgement with 0x0050
        // in its high word leaves with 0x0012 there. The entry is then used up. A value with no
        // entry, or one from another process, goes out unchanged.
        case PayloadKind::DdeAck: {
            // A block this process received from the target goes back as the target's own.
            auto it = received_.find(HIWORD(wire.lParam));
            if (it != received_.end() &&
                (GlobalFlags(HandleFromWord<HGLOBAL>(it->first)) & GMEM_INVALID_HANDLE)) {
                received_.erase(it);  // freed since: the value is an atom now
                it = received_.end();
            }
            if (it != received_.end() && it->second.from == target) {
                wire.lParam = static_cast<LPARAM>(MAKELONG(LOWORD(wire.lParam), it->second.handle));
                received_.erase(it);
            }
            break;
        }
        default:
            return false;
    }
    wire.payload = std::move(w.Out());
    return true;
}

bool Payloads::Unmarshal(pid_t from, Wire& wire, Inbound& in) {
    Reader r(wire.payload);
    switch (wire.kind) {
        case PayloadKind::Integers:
        case PayloadKind::DdeAtoms:
        case PayloadKind::DdeAck:
            return true;
        case PayloadKind::Text:
            // The sender's address means nothing in this process. It is cleared first, so a null
            // text arrives as 0.
            wire.lParam = 0;
            if (r.U8()) {
                in.text = r.Str();
                if (r.Failed()) return false;
                wire.lParam = in.token.emplace(in.text.c_str());
            }
            return true;
        case PayloadKind::InOutBuffer: {
            WORD bytes = r.U16();
            wire.lParam = 0;
            if (r.U8()) {
                in.buffer = r.Str();
                if (r.Failed()) return false;
                // Brings the buffer to the declared size before its address is taken, as resizing
                // may move it. With 10 declared and 4 received, 6 zero bytes follow, and the
                // window procedure can write to all 10.
                in.buffer.resize(bytes);
                in.hasBuffer = true;
                wire.lParam = in.token.emplace(in.buffer.data());
            }
            return true;
        }
        case PayloadKind::MemoryBlock:
        case PayloadKind::DdeHandleLow:
            // Only the half that held the handle is replaced. With lParam 0x00340012 and a local
            // copy 0x0050 the result is 0x00340050.
            wire.lParam = static_cast<LPARAM>(MAKELONG(ReadBlock(r, from), HIWORD(wire.lParam)));
            return true;
        case PayloadKind::DdeHandleHigh:
            wire.lParam = static_cast<LPARAM>(MAKELONG(LOWORD(wire.lParam), ReadBlock(r, from)));
            return true;
        case PayloadKind::WParamBlockInOut:
            in.lentCopy = ReadBlock(r, from, false);
            wire.wParam = in.lentCopy;
            return true;
    }
    return false;
}

void Payloads::FinishCall(Inbound& in) {
    if (!in.lentCopy) return;
    HGLOBAL copy = HandleFromWord<HGLOBAL>(in.lentCopy);
    if (const char* p = static_cast<const char*>(GlobalLock(copy))) {
        in.buffer.assign(p, GlobalSize(copy));
        in.hasBuffer = true;
        GlobalUnlock(copy);
    }
    GlobalFree(copy);
    in.lentCopy = 0;
}

// Copies no more than the smaller of the reply and the destination: 4 bytes returned for a 10-byte
// buffer change the first 4 and leave the rest. A lent block that can no longer be locked is
// skipped.
void Payloads::CopyBack(const std::string& back, const Outbound& out) {
    if (out.buffer)
        std::memcpy(out.buffer, back.data(), std::min<std::size_t>(back.size(), out.bytes));
    if (!out.block) return;
    HGLOBAL block = HandleFromWord<HGLOBAL>(out.block);
    if (void* p = GlobalLock(block)) {
        std::memcpy(p, back.data(), std::min<std::size_t>(back.size(), GlobalSize(block)));
        GlobalUnlock(block);
    }
}

}  // namespace bus_internal
