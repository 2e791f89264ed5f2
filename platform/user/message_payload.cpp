/*
 * Maps message numbers to payload kinds, with a byte count kept only for InOutBuffer; redeclaring
 * a message replaces its entry, and an undeclared one gets a default MessagePayload.
 */
#include <map>

#include "platform/user/window.h"

namespace {
std::map<UINT, MessagePayload>& Declarations() {
    static std::map<UINT, MessagePayload> table;
    return table;
}
}  // namespace

void DeclareMessagePayload(UINT msg, PayloadKind kind, WORD bytes) {
    Declarations()[msg] = MessagePayload{kind, kind == PayloadKind::InOutBuffer ? bytes : WORD(0)};
}

MessagePayload GetMessagePayload(UINT msg) {
    auto it = Declarations().find(msg);
    return it == Declarations().end() ? MessagePayload{} : it->second;
}
