// Global memory: blocks named by 16-bit HGLOBAL handles that the system allocates, locks to a
// pointer, resizes and passes around (to the clipboard-like exchanges of DDE and the desktop bus,
// to the framework's memory files). Fixed and moveable blocks both live behind a handle table;
// GlobalLock gives the block's address. Nothing is ever discarded or moved behind the caller's
// back: a block moves only in GlobalReAlloc, and a locked or fixed block only when the caller
// passes GMEM_MOVEABLE (otherwise it can only shrink or grow in place), so a pointer the caller
// still holds never goes stale silently.
#pragma once

#include "platform/core/wintypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_NOT_BANKED = 0x1000;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_NOTIFY = 0x4000;
constexpr UINT GMEM_LOWER = GMEM_NOT_BANKED;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// GlobalFlags results besides GMEM_DISCARDABLE and GMEM_DDESHARE.
constexpr UINT GMEM_DISCARDED = 0x4000;
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

// The largest block, as on the 386: 16 MB less 64 KB.
constexpr DWORD kGlobalMaxBlock = 0x00FF0000;

// A new block, or null. A size of 0 gives a moveable block marked discarded (no memory until
// GlobalReAlloc gives it some); a fixed block of size 0 is refused.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// Resizes the block and returns its handle (unchanged), or null with the block as it was.
// GMEM_MODIFY changes only GMEM_DISCARDABLE; size 0 discards an unlocked moveable block;
// GMEM_ZEROINIT clears the bytes a block grows by.
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);
// Null when freed; the handle itself when it was not a valid block.
HGLOBAL GlobalFree(HGLOBAL mem);
// The block's address (null for an invalid handle or a discarded block); counts a lock on a
// moveable block.
LPVOID GlobalLock(HGLOBAL mem);
// Takes away one lock; nonzero while the block stays locked.
BOOL GlobalUnlock(HGLOBAL mem);
// The size asked for (0 for an invalid handle or a discarded block).
DWORD GlobalSize(HGLOBAL mem);
// Lock count (low byte), GMEM_DISCARDABLE, GMEM_DISCARDED and GMEM_DDESHARE; GMEM_INVALID_HANDLE
// for a handle that names no block.
UINT GlobalFlags(HGLOBAL mem);
// The block that contains the address (any byte of it), or null.
HGLOBAL GlobalHandle(LPCVOID address);
// The blocks allocated and not yet freed: a test compares them before and after, to see that
// nothing was left behind.
DWORD GlobalBlockCount();
