// The messages the bus tests and their peer program exchange, declared alike on both sides.
#pragma once

#include "platform/user/window.h"

namespace bustest {

constexpr UINT kDouble = WM_USER + 1;  // answers wParam * 2 + lParam
constexpr UINT kCallBack =
    WM_USER + 2;  // sends kCalledBack(lParam) to the window in wParam, answers that + 1
constexpr UINT kCalledBack = WM_USER + 3;
constexpr UINT kSharedMessage = WM_USER + 4;  // answers RegisterWindowMessage(kSharedName)
constexpr UINT kPeerAtom = WM_USER + 5;       // answers the atom the peer added for kPeerAtomName
constexpr UINT kEcho = WM_USER + 6;  // posted: posts kEchoed(0, lParam * 3) to the window in wParam
constexpr UINT kEchoed = WM_USER + 7;
constexpr UINT kShowHidden = WM_USER + 8;  // shows and enables the peer's hidden window
constexpr UINT kChild = WM_USER + 9;       // answers the handle of the main window's child
constexpr const char* kChildText = "Child Button";
// Subclassing across processes. kSendSelf: the peer sends kSelfProbe(1) and (2) to its own main
// window, posts kSelfProbe(3) and sets its timer kProbeTimer; its own procedure reports each of
// them, and the timer's WM_TIMER, with kOwnSaw(message, wParam) to the window in wParam.
constexpr UINT kSendSelf = WM_USER + 10;
constexpr UINT kSelfProbe = WM_USER + 11;
constexpr UINT kOwnSaw = WM_USER + 12;
constexpr UINT kProbeTimer = 77;
// The peer subclasses the window in wParam (answers whether SetWindowLong did), so that kDouble
// answers 1000 more; kUnsubclassThis puts the window's own procedure back (answers whether the
// value given back was the peer's procedure).
constexpr UINT kSubclassThis = WM_USER + 13;
constexpr UINT kUnsubclassThis = WM_USER + 14;
constexpr UINT kActive = WM_USER + 15;  // answers the peer's active window

constexpr const char* kSharedName = "QvBusTestShared";
constexpr const char* kPeerAtomName = "QvBusPeerAtom";
constexpr const char* kPeerClass = "QvBusPeer";
constexpr const char* kPeerTitle = "Bus Peer";
constexpr const char* kHiddenTitle = "Bus Peer Hidden";
constexpr WORD kBufferBytes = 16;

struct Registered {
    UINT text;      // Text: the peer takes the text as its title, answers its length
    UINT buffer;    // InOutBuffer of kBufferBytes: the peer empties a buffer that starts "full"
    UINT block;     // DdeHandleLow, posted: the peer posts `ack` back to the window in wParam
    UINT ack;       // DdeAck: LOWORD the bytes the peer read, HIWORD the block it received;
                    // wParam the handle of the peer's copy
    UINT sizeOf;    // MemoryBlock, sent: answers the copy's size when it is a shared block
    UINT highByte;  // DdeHandleHigh, sent: answers LOWORD(lParam) + the block's first byte
    UINT inUse;     // WParamBlockInOut: the peer empties a block that holds kShownId
};
constexpr const char* kShownId = "PROJ-7";

inline Registered RegisterTestMessages() {
    Registered r{
        RegisterWindowMessage("QvBusTestText"),   RegisterWindowMessage("QvBusTestBuffer"),
        RegisterWindowMessage("QvBusTestBlock"),  RegisterWindowMessage("QvBusTestAck"),
        RegisterWindowMessage("QvBusTestSizeOf"), RegisterWindowMessage("QvBusTestHighByte"),
        RegisterWindowMessage("QvBusTestInUse")};
    DeclareMessagePayload(r.text, PayloadKind::Text);
    DeclareMessagePayload(r.buffer, PayloadKind::InOutBuffer, kBufferBytes);
    DeclareMessagePayload(r.block, PayloadKind::DdeHandleLow);
    DeclareMessagePayload(r.ack, PayloadKind::DdeAck);
    DeclareMessagePayload(r.sizeOf, PayloadKind::MemoryBlock);
    DeclareMessagePayload(r.highByte, PayloadKind::DdeHandleHigh);
    DeclareMessagePayload(r.inUse, PayloadKind::WParamBlockInOut);
    return r;
}

}  // namespace bustest
