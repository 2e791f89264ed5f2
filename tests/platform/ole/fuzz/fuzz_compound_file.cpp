// The compound-file reader's fuzz target (libFuzzer with AddressSanitizer, built by
// scripts/fuzz.sh with the project's other readers): each input is copied into a global memory
// block of exactly its size and opened as the system opens a hot-spot object, through lock bytes
// and the root storage; the streams a document or the tests' files hold are each read to the end
// in pieces with seeks between them, so that any read outside the block, endless chain or leak is
// found. The reader may refuse an input; it must not crash.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/kernel/memory.h"
#include "platform/ole/storage/storage.h"

namespace {

const char* const kNames[] = {
    "Contents", "WordDocument", "1Table", "\001CompObj", "\x05SummaryInformation",
    "Data",     "Big",          "Tiny",   "Other"};

void ReadAll(IStream* stream) {
    char buffer[700];
    ULONG piece = 1;
    for (int i = 0; i < 4096; ++i) {
        ULONG got = 0;
        if (FAILED(stream->Read(buffer, piece, &got)) || got == 0) break;
        ULARGE_INTEGER at = 0;
        stream->Seek(i % 3 == 0 ? -1 : 0, STREAM_SEEK_CUR, &at);
        piece = piece % 600 + 61;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 0x100000) return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size));
    if (!block) return 0;
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    ILockBytes* bytes = nullptr;
    IStorage* storage = nullptr;
    if (SUCCEEDED(CreateILockBytesOnHGlobal(block, TRUE, &bytes)) &&
        SUCCEEDED(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                                             nullptr, 0, &storage))) {
        for (const char* name : kNames) {
            IStream* stream = nullptr;
            if (FAILED(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                           &stream)))
                continue;
            ReadAll(stream);
            stream->Release();
        }
        storage->Release();
    }
    if (bytes) bytes->Release();
    return 0;
}
