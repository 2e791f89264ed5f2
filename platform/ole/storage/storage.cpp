// The lock bytes over a global memory block and the storage and stream objects over a compound
// file (see storage.h). Each object counts its references; a stream holds its storage and a
// storage its lock bytes, so they may be released in any order.
#include "platform/ole/storage/storage.h"

#include <cstring>
#include <vector>

#include "platform/kernel/memory.h"
#include "platform/ole/storage/compound_file.h"

namespace {

// Any access but reading is refused.
bool ReadOnly(DWORD mode) {
    // STGM_READ is 0 and has no bit to test, so reading is taken as the absence of the bits that
    // write or create: 0x10 passes and 0x12 fails. Sharing bits and STGM_TRANSACTED pass too,
    // which leaves them to the callers.
    return (mode & (STGM_WRITE | STGM_READWRITE | STGM_CREATE)) == 0;
}

// Holds the handle, not a pointer, and asks for the block's size afresh in each call, so a block
// resized between calls is read at its present size.
class GlobalLockBytes final : public ILockBytes {
public:
    GlobalLockBytes(HGLOBAL block, bool deleteOnRelease)
        : block_(block), deleteOnRelease_(deleteOnRelease) {}

    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        if (--references_ > 0) return references_;
        if (deleteOnRelease_) GlobalFree(block_);
        delete this;
        return 0;
    }
    HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) override {
        if (read) *read = 0;
        if (!buffer && count) return STG_E_INVALIDPOINTER;
        const DWORD size = GlobalSize(block_);
        const char* p = static_cast<const char*>(GlobalLock(block_));
        // A null pointer has two meanings here. A valid block of size 0 simply has no bytes, so
        // the read succeeds with *read at 0; anything else is a read fault.
        if (!p)
            return size == 0 && (GlobalFlags(block_) & GMEM_INVALID_HANDLE) == 0 ? S_OK
                                                                                 : STG_E_READFAULT;
        ULONG n = 0;
        // The offset is compared first because size - offset is unsigned and would wrap past the
        // end. With a size of 1000, a read of 50 bytes at 990 gives 10, and one at 1000 gives 0
        // with S_OK.
        if (offset < size) n = static_cast<ULONG>(std::min<ULARGE_INTEGER>(count, size - offset));
        if (n) std::memcpy(buffer, p + offset, n);
        GlobalUnlock(block_);
        if (read) *read = n;
        return S_OK;
    }
    HRESULT GetSize(ULARGE_INTEGER* size) override {
        if (!size) return STG_E_INVALIDPOINTER;
        if (GlobalFlags(block_) & GMEM_INVALID_HANDLE) return STG_E_READFAULT;
        *size = GlobalSize(block_);
        return S_OK;
    }

private:
    HGLOBAL block_;
    bool deleteOnRelease_;
    ULONG references_ = 1;
};

class Storage;

class Stream final : public IStream {
public:
    Stream(IStorage* storage, ILockBytes* bytes, std::vector<cfb::Extent> extents,
           std::uint64_t size)
        : storage_(storage), bytes_(bytes), extents_(std::move(extents)), size_(size) {
        // The storage keeps its reference to the lock bytes until it is destroyed, so this one
        // reference also keeps bytes_ usable for the whole life of the stream.
        storage_->AddRef();
    }
    ~Stream() { storage_->Release(); }

    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        if (--references_ > 0) return references_;
        delete this;
        return 0;
    }
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        if (read) *read = 0;
        if (!buffer && count) return STG_E_INVALIDPOINTER;
        char* out = static_cast<char*>(buffer);
        ULONG done = 0;
        std::uint64_t start = 0;  // of the current extent within the stream
        // The walk starts at the first run on each call and finds the place by comparing position_
        // with the end of each run. With two runs of 512 bytes, position 500 and count 100, the
        // first gives 12 bytes and moves position_ to 512, and the second gives the other 88.
        for (const cfb::Extent& e : extents_) {
            if (done == count) break;
            const std::uint64_t end = start + e.length;
            if (position_ < end) {
                // This cannot wrap: an earlier run was either passed over because position_ was at
                // or beyond its end, or read right up to its end, so position_ is at least start.
                const std::uint64_t within = position_ - start;
                const ULONG n =
                    static_cast<ULONG>(std::min<std::uint64_t>(count - done, e.length - within));
                ULONG got = 0;
                HRESULT hr = bytes_->ReadAt(e.offset + within, out + done, n, &got);
                if (FAILED(hr)) return hr;
                // A short run is a failure, not the end of the stream. Runs copied before it stay
                // counted in *read and position_; the bytes of this one do not count.
                if (got != n) return STG_E_READFAULT;
                done += n;
                position_ += n;
                if (read) *read = done;
            }
            start = end;
        }
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER* position) override {
        std::int64_t base;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<std::int64_t>(position_);
                break;
            case STREAM_SEEK_END:
                base = static_cast<std::int64_t>(size_);
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        // Positions stay far below 2^62 (a stream is no larger than its block), so this cannot
        // overflow for any offset a caller can give except the extremes, which are refused.
        if (offset > (std::int64_t{1} << 62) || offset < -(std::int64_t{1} << 62))
            return STG_E_INVALIDFUNCTION;
        const std::int64_t target = base + offset;
        // The test comes before position_ changes, so a refused seek leaves the stream where it
        // was. In a stream of 100 bytes, -10 from the end gives 90 and -101 is refused.
        if (target < 0) return STG_E_INVALIDFUNCTION;
        position_ = static_cast<std::uint64_t>(target);
        if (position) *position = position_;
        return S_OK;
    }

private:
    IStorage* storage_;
    ILockBytes* bytes_;  // held through the storage
    std::vector<cfb::Extent> extents_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    ULONG references_ = 1;
};

class Storage final : public IStorage {
public:
    explicit Storage(ILockBytes* bytes) : bytes_(bytes) { bytes_->AddRef(); }
    ~Storage() { bytes_->Release(); }
    HRESULT Open() { return file_.Open(bytes_); }

    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        if (--references_ > 0) return references_;
        delete this;
        return 0;
    }
    HRESULT OpenStream(LPCSTR name, void* reserved1, DWORD mode, DWORD reserved2,
                       IStream** stream) override {
        if (!stream) return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        if (!name) return STG_E_INVALIDNAME;
        if (reserved1 || reserved2) return STG_E_INVALIDPARAMETER;
        // Write access gets its own code before sharing is looked at: 0x12 gives
        // STG_E_ACCESSDENIED, 0x20 gives STG_E_INVALIDFLAG, and only 0x10 gets past both tests.
        if (!ReadOnly(mode)) return STG_E_ACCESSDENIED;
        // A stream is always opened for itself alone.
        if ((mode & ~static_cast<DWORD>(STGM_SHARE_EXCLUSIVE)) != 0 ||
            !(mode & STGM_SHARE_EXCLUSIVE))
            return STG_E_INVALIDFLAG;
        std::vector<cfb::Extent> extents;
        std::uint64_t size = 0;
        HRESULT hr = file_.RootStream(name, &extents, &size);
        if (FAILED(hr)) return hr;
        *stream = new Stream(this, bytes_, std::move(extents), size);
        return S_OK;
    }

private:
    ILockBytes* bytes_;
    cfb::CompoundFile file_;
    ULONG references_ = 1;
};

}  // namespace

HRESULT CreateILockBytesOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, ILockBytes** lockBytes) {
    if (!lockBytes) return E_INVALIDARG;
    *lockBytes = nullptr;
    // Making a block of its own (a null block) serves writing only, which is not offered.
    if (!block || (GlobalFlags(block) & GMEM_INVALID_HANDLE)) return E_INVALIDARG;
    *lockBytes = new GlobalLockBytes(block, deleteOnRelease != FALSE);
    return S_OK;
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* lockBytes, IStorage* priority, DWORD mode,
                                   SNB exclude, DWORD reserved, IStorage** storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!lockBytes) return STG_E_INVALIDPOINTER;
    if (priority || exclude || reserved) return STG_E_INVALIDPARAMETER;
    if (!ReadOnly(mode)) return STG_E_ACCESSDENIED;
    if (mode & STGM_TRANSACTED) return STG_E_INVALIDFLAG;
    auto* opened = new Storage(lockBytes);
    HRESULT hr = opened->Open();
    if (FAILED(hr)) {
        // This drops the only reference, which destroys the storage and gives back its hold on the
        // lock bytes.
        opened->Release();
        return hr;
    }
    *storage = opened;
    return S_OK;
}
