// Compound files, read only: a global memory block seen as lock bytes, the root storage of the
// compound file it holds, and the streams of that storage. The reader follows the published
// compound-file format (512- and 4096-byte sectors, the allocation table with its lists in the
// header and extension sectors, the directory, the mini allocation table and mini stream for
// streams below 4096 bytes). The data comes from documents: every sector number, chain, size and
// directory link is checked when the storage or a stream is opened, and damage gives a failure
// code, never a read outside the block. Nothing writes a compound file; storages below the root
// are not opened.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/ole/dispatch/oleauto.h"

constexpr SCODE STG_E_INVALIDFUNCTION = static_cast<SCODE>(0x80030001);
constexpr SCODE STG_E_FILENOTFOUND = static_cast<SCODE>(0x80030002);
constexpr SCODE STG_E_ACCESSDENIED = static_cast<SCODE>(0x80030005);
constexpr SCODE STG_E_INVALIDPOINTER = static_cast<SCODE>(0x80030009);
constexpr SCODE STG_E_READFAULT = static_cast<SCODE>(0x8003001E);
constexpr SCODE STG_E_INVALIDHEADER = static_cast<SCODE>(0x800300FB);
constexpr SCODE STG_E_INVALIDNAME = static_cast<SCODE>(0x800300FC);
constexpr SCODE STG_E_INVALIDFLAG = static_cast<SCODE>(0x800300FF);
constexpr SCODE STG_E_INVALIDPARAMETER = static_cast<SCODE>(0x80030057);
constexpr SCODE STG_E_DOCFILECORRUPT = static_cast<SCODE>(0x80030109);

// Access and sharing of a storage or stream. Only read access is offered.
constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
constexpr DWORD STGM_CREATE = 0x00001000;
constexpr DWORD STGM_TRANSACTED = 0x00010000;

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

using LARGE_INTEGER = std::int64_t;
using ULARGE_INTEGER = std::uint64_t;
using SNB = char**;

// Bytes addressed by offset.
class ILockBytes {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Reads up to count bytes at offset; *read (may be null) gets how many were read (fewer at
    // the end of the bytes).
    virtual HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT GetSize(ULARGE_INTEGER* size) = 0;

protected:
    ~ILockBytes() = default;
};

class IStream {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Reads up to count bytes from the current position (fewer at the end of the stream).
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    // Moves the position from the start, the current position or the end; a position before the
    // start gives STG_E_INVALIDFUNCTION, one past the end is allowed (reads there give 0 bytes).
    virtual HRESULT Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER* position) = 0;

protected:
    ~IStream() = default;
};

class IStorage {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Opens a stream of this storage by name (compared as the format compares names: the same
    // length and the same letters without case). mode: STGM_READ | STGM_SHARE_EXCLUSIVE.
    // STG_E_FILENOTFOUND when there is no such stream, STG_E_DOCFILECORRUPT when its chain or
    // size is damaged.
    virtual HRESULT OpenStream(LPCSTR name, void* reserved1, DWORD mode, DWORD reserved2,
                               IStream** stream) = 0;

protected:
    ~IStorage() = default;
};

// Lock bytes over a global memory block (its current size); the block is freed on the last
// release when deleteOnRelease is TRUE.
HRESULT CreateILockBytesOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, ILockBytes** lockBytes);
// The root storage of the compound file in the lock bytes. mode: STGM_READ with any sharing;
// priority and exclude must be null and reserved 0. STG_E_INVALIDHEADER for data that is not a
// compound file, STG_E_DOCFILECORRUPT for a damaged one.
HRESULT StgOpenStorageOnILockBytes(ILockBytes* lockBytes, IStorage* priority, DWORD mode,
                                   SNB exclude, DWORD reserved, IStorage** storage);
