// Payload marshalling of the desktop bus: a message as it travels between processes (its header
// fields and the payload its declared kind gives it), the sender's side that turns lParam (or a
// lent wParam block) into bytes and copies an in-out buffer back after the reply, and the
// receiver's side that makes its own copies for the window procedure. Memory blocks received are
// remembered with their origin, so that a DdeAck naming one goes back as the sender's own handle.
// Part of platform/bus; never included outside it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/bus/bus_internal.h"
#include "platform/core/wintypes.h"
#include "platform/user/lparam_ptr.h"
#include "platform/user/window.h"

namespace bus_internal {

// A message as it travels: the header fields and the marshalled payload.
struct Wire {
    WORD hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    PayloadKind kind = PayloadKind::Integers;
    std::string payload;
};

void WriteWire(Writer& w, const Wire& wire);
// False when the fields run short.
bool ReadWire(Reader& r, Wire* wire);

// What the sender of a send copies back after the reply.
struct Outbound {
    BYTE* buffer = nullptr;
    WORD bytes = 0;
    WORD block = 0;  // a lent block whose copy's bytes come back
};

// The receiver's copies, held while its window procedure runs; the token that stands for text or
// a buffer in lParam is held exactly as long.
struct Inbound {
    std::string text;
    std::string buffer;
    std::optional<LParamOf> token;
    bool hasBuffer = false;
    WORD lentCopy = 0;  // the receiver's copy of a lent block, freed after the call
};

class Payloads {
public:
    // The sender's side: the payload of wire's kind, taken from lParam (or wParam), into
    // wire.payload, and what comes back into out. False for a kind a post cannot carry.
    bool Marshal(pid_t target, bool post, Wire& wire, Outbound& out);
    // The receiver's side: copies made in in, wire.lParam (or wParam) pointed at them. False for
    // a payload that runs short.
    bool Unmarshal(pid_t from, Wire& wire, Inbound& in);
    // After the receiver's call: a lent block's copy is read into in.buffer and freed.
    static void FinishCall(Inbound& in);
    // The sender's side of a reply: the buffer or lent block gets the bytes that came back.
    static void CopyBack(const std::string& back, const Outbound& out);

private:
    static void WriteBlock(Writer& w, WORD handle);
    WORD ReadBlock(Reader& r, pid_t from, bool remember = true);

    struct Origin {
        pid_t from;
        WORD handle;
    };
    std::map<WORD, Origin> received_;  // memory blocks received: where each came from
};

}  // namespace bus_internal
