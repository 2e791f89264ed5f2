// Helpers of the setup toolkit's tests: files on the sandbox drives by their DOS paths, a
// recording owner for archives and layouts (every event kept, answers from a table), a parser of
// the archive and layout formats written from their tables (independent of the code under test),
// and the outside tools' paths.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "platform/testing/sandbox.h"
#include "tests/setupkit/lzh_test_support.h"
#include "tests/support/recording_handler.h"

namespace tstktest {

using lzhtest::Bytes;

// Files by DOS path on the sandbox's drives.
class Files {
public:
    explicit Files(qvtest::Sandbox& sandbox) : sandbox_(sandbox) {}
    std::string Host(const std::string& dos) const { return sandbox_.Drives().Host(dos.c_str()); }
    void Write(const std::string& dos, const Bytes& data) const;
    void Write(const std::string& dos, const std::string& text) const;
    Bytes Read(const std::string& dos) const;
    bool Exists(const std::string& dos) const;
    // Every regular file under the DOS directory, relative host paths with '/', sorted.
    std::vector<std::string> List(const std::string& dos) const;
    // Sets a file's modification time (seconds since 1970).
    void SetTime(const std::string& dos, long long time) const;

private:
    qvtest::Sandbox& sandbox_;
};

// An owner that records every event and answers from a function (default: 1, and for a new
// volume the size given).
struct Event {
    DWORD event;
    DWORD parameter;
    std::string text;  // the name or path the parameter points to, where it points to one
};
class Owner {
public:
    std::vector<Event> events;
    std::function<DWORD(DWORD event, DWORD parameter)> answer;
    DWORD volumeSize = 0;
    static DWORD Callback(void* data, DWORD event, DWORD parameter);
    int Count(DWORD event) const;
};

// The archive's format, parsed from the Part's tables.
struct Member {
    int headerSize = 0;  // S
    std::string method;
    DWORD packed = 0, plain = 0, time = 0;
    int attribute = 0, level = 0;
    std::string name;
    WORD crc = 0;
    int os = 0;
    Bytes data;
};
struct Volume {
    DWORD type = 0, version = 0;
    std::string creator;
    WORD number = 0;
    DWORD firstHeader = 0;
    WORD flags = 0;
    Bytes body;  // bytes 62 onwards
};
bool ParseVolume(const Bytes& file, Volume& volume, std::string& error);
// The members of one LHA stream of level-1 headers closed by a 0 byte (the body of an unsplit
// archive, or the bodies of a split set joined); false with the reason when it is malformed.
bool ParseMembers(const Bytes& stream, std::vector<Member>& members, std::string& error);
// Every header offset in a stream (the end byte's included).
std::vector<std::size_t> HeaderOffsets(const Bytes& stream);

struct LayoutEntry {
    int attribute = 0, pad = 0;
    DWORD time = 0, size = 0, versionHigh = 0, versionLow = 0;
    WORD volume = 0;
    DWORD destination = 0, nameOffset = 0;
    std::string name;
};
struct Layout {
    DWORD type = 0;
    WORD flags = 0;
    std::vector<LayoutEntry> entries;
    std::size_t size = 0;
};
bool ParseLayout(const Bytes& file, Layout& layout, std::string& error);

std::string LhasaTool();
std::string JlhaTool();

// A member for hand-made archives: stored data under any name, the sum and CRC right unless
// the test spoils them afterwards.
Bytes StoredMember(const std::string& name, const Bytes& data, DWORD time = 0);
// The 62-byte prefix of an unsplit archive (volume 0, first header at 0, flags 0).
Bytes ArchivePrefix(WORD volume = 0, DWORD firstHeader = 0, WORD flags = 0);
WORD Crc16(const Bytes& data);
// Recomputes the header sum of the member at offset at of a stream.
void FixSum(Bytes& stream, std::size_t at);

// A sandbox with its drives, the toolkit's texts, a recording error handler and a fixed time zone
// with summer time; files are made under C:\SRC and archives built from lists of their names.
class ToolkitTest : public ::testing::Test {
protected:
    ToolkitTest();
    ~ToolkitTest() override;
    // Writes every file under C:\SRC (names with backslashes) with an even, fixed time in
    // summer.
    void MakeSource(const std::vector<std::pair<std::string, Bytes>>& files);
    // Adds the names (relative to C:\SRC) to the archive at path; the owner gets the events.
    bool Add(const std::string& path, const std::vector<std::string>& names,
             Owner* owner = nullptr);
    // The key of the error last reported (a key without a text of its own is reported after the
    // missing text's ERR_TFXRESDATA), and the last raise with its arguments.
    std::string LastKey() const;
    const tfxtest::Raised* LastRaised() const;

    static constexpr long long kSummerTime = 1751371200;  // 1 July 2025, 12:00 UTC
    qvtest::Sandbox sandbox_;
    Files files_{sandbox_};
    tfxtest::PushedHandler errors_;

private:
    std::string oldTz_;
    bool hadTz_ = false;
};

}  // namespace tstktest
