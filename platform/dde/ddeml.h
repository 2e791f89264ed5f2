// The DDE management library: instances registered with a callback, string handles (global
// atoms), data handles, services named with DdeNameService, client conversations and synchronous
// client transactions (execute, request, poke) that keep dispatching messages while they wait.
// It speaks the raw WM_DDE_* messages (dde.h): a client here can talk to any raw server and a
// server here to any raw client. Time-outs run on the layer's clock; a wait on another process's
// window follows real time and its time-out passes through ScaleRemoteTimeout. Advise loops and
// asynchronous transactions are not provided.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/dde/dde.h"

QV_DECLARE_HANDLE(HCONV)
QV_DECLARE_HANDLE(HSZ)
QV_DECLARE_HANDLE(HDDEDATA)

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT fmt, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                 DWORD data1, DWORD data2);

struct CONVCONTEXT {
    UINT cb;
    UINT wFlags;
    UINT wCountryID;
    int iCodePage;
    DWORD dwLangID;
    DWORD dwSecurity;
};

// Transaction classes and types.
#define XTYPF_NOBLOCK 0x0002
#define XTYPF_NODATA 0x0004
#define XTYPF_ACKREQ 0x0008
#define XCLASS_MASK 0xFC00
#define XCLASS_BOOL 0x1000
#define XCLASS_DATA 0x2000
#define XCLASS_FLAGS 0x4000
#define XCLASS_NOTIFICATION 0x8000
#define XTYP_MASK 0x00F0
#define XTYP_ERROR (0x0000 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_EXECUTE (0x0050 | XCLASS_FLAGS)
#define XTYP_CONNECT (0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK)
#define XTYP_CONNECT_CONFIRM (0x0070 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_POKE (0x0090 | XCLASS_FLAGS)
#define XTYP_REQUEST (0x00B0 | XCLASS_DATA)
#define XTYP_DISCONNECT (0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)

// DdeInitialize flags.
#define APPCLASS_STANDARD 0x00000000L
#define APPCMD_CLIENTONLY 0x00000010L
#define APPCMD_FILTERINITS 0x00000020L
#define CBF_FAIL_SELFCONNECTIONS 0x00001000L
#define CBF_FAIL_CONNECTIONS 0x00002000L
#define CBF_FAIL_ADVISES 0x00004000L
#define CBF_FAIL_EXECUTES 0x00008000L
#define CBF_FAIL_POKES 0x00010000L
#define CBF_FAIL_REQUESTS 0x00020000L
#define CBF_FAIL_ALLSVRXACTIONS 0x0003F000L
#define CBF_SKIP_CONNECT_CONFIRMS 0x00040000L
#define CBF_SKIP_REGISTRATIONS 0x00080000L
#define CBF_SKIP_UNREGISTRATIONS 0x00100000L
#define CBF_SKIP_DISCONNECTS 0x00200000L
#define CBF_SKIP_ALLNOTIFICATIONS 0x003C0000L

// DdeNameService commands.
#define DNS_REGISTER 0x0001
#define DNS_UNREGISTER 0x0002
#define DNS_FILTERON 0x0004
#define DNS_FILTEROFF 0x0008

// DdeCreateDataHandle flags.
#define HDATA_APPOWNED 0x0001

#define CP_WINANSI 1004

// Error codes of DdeGetLastError and DdeInitialize.
#define DMLERR_NO_ERROR 0
#define DMLERR_FIRST 0x4000
#define DMLERR_ADVACKTIMEOUT 0x4000
#define DMLERR_BUSY 0x4001
#define DMLERR_DATAACKTIMEOUT 0x4002
#define DMLERR_DLL_NOT_INITIALIZED 0x4003
#define DMLERR_DLL_USAGE 0x4004
#define DMLERR_EXECACKTIMEOUT 0x4005
#define DMLERR_INVALIDPARAMETER 0x4006
#define DMLERR_LOW_MEMORY 0x4007
#define DMLERR_MEMORY_ERROR 0x4008
#define DMLERR_NOTPROCESSED 0x4009
#define DMLERR_NO_CONV_ESTABLISHED 0x400A
#define DMLERR_POKEACKTIMEOUT 0x400B
#define DMLERR_POSTMSG_FAILED 0x400C
#define DMLERR_REENTRANCY 0x400D
#define DMLERR_SERVER_DIED 0x400E
#define DMLERR_SYS_ERROR 0x400F
#define DMLERR_UNADVACKTIMEOUT 0x4010
#define DMLERR_UNFOUND_QUEUE_ID 0x4011
#define DMLERR_LAST 0x4011

// The message-filter code of the wait inside a transaction.
#define MSGF_DDEMGR 0x8001

UINT DdeInitialize(DWORD* idInst, PFNCALLBACK callback, DWORD afCmd, DWORD reserved);
BOOL DdeUninitialize(DWORD idInst);
UINT DdeGetLastError(DWORD idInst);  // and clears it

// String handles are global atoms: case-insensitive, counted, the same in every process.
HSZ DdeCreateStringHandle(DWORD idInst, LPCSTR text, int codePage);
BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz);
BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz);
DWORD DdeQueryString(DWORD idInst, HSZ hsz, LPSTR buffer, DWORD max, int codePage);
int DdeCmpStringHandles(HSZ a, HSZ b);

// Data handles. A handle given to DdeClientTransaction or returned from a callback passes to the
// library unless it was made HDATA_APPOWNED; the client frees what a request returns.
HDDEDATA DdeCreateDataHandle(DWORD idInst, LPCVOID source, DWORD bytes, DWORD offset, HSZ item,
                             UINT format, UINT flags);
HDDEDATA DdeAddData(HDDEDATA data, LPCVOID source, DWORD bytes, DWORD offset);
DWORD DdeGetData(HDDEDATA data, LPVOID dest, DWORD max, DWORD offset);  // null dest: the size
LPBYTE DdeAccessData(HDDEDATA data, DWORD* size);
BOOL DdeUnaccessData(HDDEDATA data);
BOOL DdeFreeDataHandle(HDDEDATA data);

// Registers (DNS_REGISTER) or withdraws (DNS_UNREGISTER; a null hsz withdraws every service) a
// service this instance serves. Non-zero on success.
HDDEDATA DdeNameService(DWORD idInst, HSZ service, HSZ reserved, UINT command);

// Opens a conversation with the first server that answers for service and topic (a null service
// asks every server for the topic); 0 with DMLERR_NO_CONV_ESTABLISHED when none does.
HCONV DdeConnect(DWORD idInst, HSZ service, HSZ topic, CONVCONTEXT* context);
BOOL DdeDisconnect(HCONV conv);

// One synchronous transaction. XTYP_EXECUTE sends data (bytes, or a data handle when bytes is
// 0xFFFFFFFF); XTYP_POKE sends it for item; XTYP_REQUEST asks for item in format. The result: a
// data handle for a request, non-zero for a completed execute or poke, 0 on failure with the
// reason in DdeGetLastError (DMLERR_NOTPROCESSED, DMLERR_BUSY, an ...ACKTIMEOUT after timeout ms).
// result, when given, receives the status word of the server's acknowledgement.
HDDEDATA DdeClientTransaction(LPBYTE data, DWORD bytes, HCONV conv, HSZ item, UINT format,
                              UINT type, DWORD timeout, DWORD* result);
