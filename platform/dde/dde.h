// Raw DDE: the WM_DDE_* messages, their lParam layouts and the structures carried in their memory
// blocks, as in 16-bit Windows. A conversation is two windows posting these messages to each
// other; atoms are global atoms and blocks are GMEM_DDESHARE global memory. Over the desktop bus
// a block is copied into a new block of the receiving process, so across processes each process
// frees its own copy (IsWindowOfThisProcess decides which rule applies). The management library
// (ddeml.h) speaks the same messages, so either side may use either interface.
#pragma once

#include <cstddef>

#include "platform/core/wintypes.h"
#include "platform/kernel/atoms.h"
#include "platform/kernel/memory.h"
#include "platform/user/window.h"

#define WM_DDE_FIRST 0x03E0
#define WM_DDE_INITIATE (WM_DDE_FIRST)       // wParam client; lParam (aApp, aTopic)
#define WM_DDE_TERMINATE (WM_DDE_FIRST + 1)  // wParam sender; lParam 0
#define WM_DDE_ADVISE (WM_DDE_FIRST + 2)     // (hOptions, aItem)
#define WM_DDE_UNADVISE (WM_DDE_FIRST + 3)   // (cfFormat, aItem)
#define WM_DDE_ACK (WM_DDE_FIRST + 4)        // (wStatus, aItem or an execute's hCommands)
#define WM_DDE_DATA (WM_DDE_FIRST + 5)       // (hData, aItem)
#define WM_DDE_REQUEST (WM_DDE_FIRST + 6)    // (cfFormat, aItem)
#define WM_DDE_POKE (WM_DDE_FIRST + 7)       // (hData, aItem)
#define WM_DDE_EXECUTE (WM_DDE_FIRST + 8)    // (0, hCommands)
#define WM_DDE_LAST (WM_DDE_FIRST + 8)

#define CF_TEXT 1

// The status word of WM_DDE_ACK: fAck, fBusy and an application return code in the low byte.
#define DDE_FACK 0x8000
#define DDE_FBUSY 0x4000
#define DDE_FNOTPROCESSED 0x0000
#define DDE_FAPPSTATUS 0x00FF

// Flags of the first word of the DDEDATA, DDEPOKE and DDEADVISE blocks.
#define DDE_FACKREQ 0x8000
#define DDE_FDEFERUPD 0x4000
#define DDE_FRELEASE 0x2000
#define DDE_FREQUESTED 0x1000

struct DDEACK {
    WORD bAppReturnCode : 8, reserved : 6, fBusy : 1, fAck : 1;
};

// WM_DDE_DATA's block: the flags word, the clipboard format, then the data.
struct DDEDATA {
    WORD unused : 12, fResponse : 1, fRelease : 1, reserved : 1, fAckReq : 1;
    SHORT cfFormat;
    BYTE Value[1];
};

// WM_DDE_POKE's block.
struct DDEPOKE {
    WORD unused : 13, fRelease : 1, fReserved : 2;
    SHORT cfFormat;
    BYTE Value[1];
};

// WM_DDE_ADVISE's block.
struct DDEADVISE {
    WORD reserved : 14, fDeferUpd : 1, fAckReq : 1;
    SHORT cfFormat;
};

// Bytes before Value in DDEDATA and DDEPOKE.
constexpr DWORD kDdeDataHeader = 4;

static_assert(sizeof(DDEACK) == 2 && sizeof(DDEADVISE) == 4);
static_assert(offsetof(DDEDATA, Value) == kDdeDataHeader &&
              offsetof(DDEPOKE, Value) == kDdeDataHeader);

// Declares how the WM_DDE_* messages travel over the desktop bus. Idempotent; the DDE functions
// call it themselves, a raw-message program before its first conversation.
void DeclareDdeMessagePayloads();

// Whether hwnd belongs to this process. Then DDE's memory rules hold as in Windows (the receiver
// frees a block only where the protocol gives it over); with another process's window each side
// frees its own copy: the sender once its post succeeded (or, where Windows has it wait for an
// acknowledgement, when the acknowledgement came), the receiver once it has answered. False for
// another process's window and for no window at all.
bool IsWindowOfThisProcess(HWND hwnd);
