// The compound-file format as the storage objects read it: the header, the allocation table
// gathered from its lists, the directory and the mini allocation table, all checked once when the
// file is opened, and the runs of bytes that make up a stream of the root storage, checked when it
// is asked for. Never included outside platform/ole/storage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ole/storage/storage.h"

namespace cfb {

// A run of a stream's bytes in the lock bytes.
struct Extent {
    std::uint64_t offset;
    std::uint32_t length;
};

class CompoundFile {
public:
    // Reads and checks the header, the allocation tables and the directory.
    HRESULT Open(ILockBytes* bytes);
    // The stream of the root storage with that name (Windows-1252): its runs in order, whose
    // lengths add up to *size.
    HRESULT RootStream(const std::string& name, std::vector<Extent>* extents,
                       std::uint64_t* size) const;

private:
    struct Entry {
        std::vector<char16_t> name;  // empty when the entry's name is damaged
        std::uint8_t type;
        std::uint32_t left, right, child;
        std::uint32_t start;
        std::uint64_t size;
    };
    Entry EntryAt(std::uint32_t id) const;
    HRESULT Chain(std::uint32_t start, const std::vector<std::uint32_t>& table, std::uint32_t limit,
                  std::size_t needed, std::vector<std::uint32_t>* out) const;
    HRESULT ReadSector(std::uint32_t sector, char* out) const;

    ILockBytes* bytes_ = nullptr;
    std::uint64_t dataSize_ = 0;
    std::uint32_t sectorSize_ = 512;
    std::uint32_t sectorCount_ = 0;
    bool wideSizes_ = false;  // 4096-byte sectors: a stream size has 64 bits
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::string directory_;
};

}  // namespace cfb
