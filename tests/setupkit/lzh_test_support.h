// Helpers of the codec tests: deterministic inputs, memory sources and sinks, encoding and
// decoding in one call, liblhasa's decoder, level-1 LHA members for the outside tools, and a
// scratch directory.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "setupkit/lzh.h"
#include "setupkit/lzh_encoder.h"

namespace lzhtest {

using Bytes = std::vector<BYTE>;

// Deterministic generators.
Bytes RandomBytes(std::size_t size, unsigned seed);
Bytes Run(std::size_t size, BYTE value);
Bytes PseudoText(std::size_t size, unsigned seed);  // words and lines, compresses like prose

class MemorySource : public LzhSource {
public:
    explicit MemorySource(const Bytes& data, UINT maxPiece = 0xFFFF)
        : data_(data), maxPiece_(maxPiece) {}
    LONG Read(BYTE* destination, UINT maximum) override;
    std::vector<UINT> requests;  // maximum of every call

private:
    const Bytes& data_;
    std::size_t at_ = 0;
    UINT maxPiece_;
};

class MemorySink : public LzhSink {
public:
    BOOL Write(const BYTE* source, UINT count) override;
    Bytes data;
    std::vector<UINT> pieces;
};

// Encodes with our encoder; fails the current test when the encoding fails.
Bytes Encode(const Bytes& input, const LzhEncodeOptions& options = {});
// Decodes plainSize bytes with our decoder in pieces of the given sizes (cycled); answers
// false and the error when it fails.
bool Decode(const Bytes& stream, std::size_t plainSize, Bytes& out, LzhError& error,
            const std::vector<UINT>& pieces = {8192});
// Decodes with liblhasa's -lh5- decoder; answers false when it could not be created or gave
// fewer bytes. crc receives its CRC-16 of the output.
bool LhasaDecode(const Bytes& stream, std::size_t plainSize, Bytes& out, WORD& crc);

// A level-1 LHA archive holding one member with the given compressed data.
Bytes LevelOneArchive(const std::string& name, const std::string& method, const Bytes& data,
                      DWORD plainSize, WORD crc);

struct Member {
    std::string method;
    DWORD plainSize = 0;
    WORD crc = 0;
    int level = -1;
    Bytes data;  // compressed data without extension headers
};
// Parses the first member of a level-0/1 archive; false when it is malformed.
bool ParseFirstMember(const Bytes& archive, Member& member);

// A fresh directory under /tmp, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

bool WriteFile(const std::string& path, const Bytes& data);
bool ReadFile(const std::string& path, Bytes& data);
// Runs a command line through the shell; answers its exit status (-1 when it did not run).
int RunCommand(const std::string& command);
std::string Quote(const std::string& s);

}  // namespace lzhtest
