// The state the archive's operations share while one runs: its input archive (whose path names
// the volumes and whose running count and owner the progress goes to), the output archive of an
// update or a split, and the names given so far to the output's members. One operation runs at
// a time.
#pragma once

#include "platform/user/lparam_ptr.h"
#include "setupkit/tstk_archive.h"
#include "setupkit/tstk_names.h"

struct TstkArchiveOperation {
    bool running = false;
    CTstkArchive* input = nullptr;
    CTstkArchive* output = nullptr;
    CTstkNameSet names;
};

TstkArchiveOperation& TstkOperation();

// Notifies with a pointer parameter, passed as a token held for the call.
inline DWORD TstkNotifyPointer(CTstkArchive& archive, DWORD event, const void* pointer) {
    LParamOf token(pointer);
    return archive.Notify(event, static_cast<DWORD>(static_cast<LPARAM>(token)));
}

// The size of a file by its handle, beyond the 32 bits of the file layer's positions; -1 when it
// cannot be had.
long long TstkHandleLength(int handle);
