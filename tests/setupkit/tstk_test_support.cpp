// Helpers of the setup toolkit's tests (see the header).
#include "tests/setupkit/tstk_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/user/lparam_ptr.h"
#include "setupkit/crc16.h"
#include "setupkit/tstk_archive.h"
#include "setupkit/tstk_file_list.h"

namespace tstktest {

namespace fs = std::filesystem;

namespace {

// Reads n bytes with the lowest first by walking down from the highest, so the bytes 34 12 give
// 0x1234. Indexing is unchecked: the caller must know that at + n lies within b.
DWORD Le(const Bytes& b, std::size_t at, int n) {
    DWORD v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

}  // namespace

// The ASSERT leaves only this function, so a test goes on after a failed write unless it checks
// for fatal failures itself.
void Files::Write(const std::string& dos, const Bytes& data) const {
    const std::string host = Host(dos);
    fs::create_directories(fs::path(host).parent_path());
    ASSERT_TRUE(lzhtest::WriteFile(host, data)) << dos;
}

void Files::Write(const std::string& dos, const std::string& text) const {
    Write(dos, Bytes(text.begin(), text.end()));
}

// EXPECT is used because ASSERT needs a function returning void; a failed read marks the test
// failed, yet still returns to the caller.
Bytes Files::Read(const std::string& dos) const {
    Bytes b;
    EXPECT_TRUE(lzhtest::ReadFile(Host(dos), b)) << dos;
    return b;
}

bool Files::Exists(const std::string& dos) const {
    std::error_code ec;
    return fs::exists(Host(dos), ec);
}

std::vector<std::string> Files::List(const std::string& dos) const {
    std::vector<std::string> names;
    const fs::path root = Host(dos);
    std::error_code ec;
    // With the error code overloads a missing root does not throw: ec is set, the loop ends at
    // once and the list stays empty.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (it->is_regular_file()) names.push_back(fs::relative(it->path(), root).generic_string());
    // Directory order is unspecified, so sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

void Files::SetTime(const std::string& dos, long long time) const {
    struct utimbuf times {
        static_cast<time_t>(time), static_cast<time_t>(time)
    };
    ASSERT_EQ(::utime(Host(dos).c_str(), &times), 0) << dos;
}

// Static so that it can be passed as a plain function; data must be the Owner itself. The name or
// path is copied into the event, which keeps it readable after the call has returned.
DWORD Owner::Callback(void* data, DWORD event, DWORD parameter) {
    auto* owner = static_cast<Owner*>(data);
    Event e{event, parameter, {}};
    // The upper 16 bits choose what the parameter points to; the stored event keeps its lower 16
    // bits too.
    const DWORD kind = event & 0xFFFF0000;
    if (kind == TSTK_ARC_FILE || kind == TSTK_ARC_SPLITHEADER || kind == TSTK_ARC_NEXTVOLUME ||
        kind == 0x02020000)
        e.text = LParamToPtr<char>(static_cast<LPARAM>(parameter));
    if (kind == TSTK_ARC_NEWVOLUME)
        e.text = LParamToPtr<TstkVolumeRequest>(static_cast<LPARAM>(parameter))->path;
    if (kind == TSTK_ARC_MEMBER || kind == 0x02030000 || kind == 0x02040000)
        e.text = LParamToPtr<TstkFileRecord>(static_cast<LPARAM>(parameter))->path;
    // Recorded before answering, so an answer function already finds this event last in the list.
    // Such a function replaces both defaults, volumeSize included.
    owner->events.push_back(e);
    if (owner->answer) return owner->answer(event, parameter);
    if (kind == TSTK_ARC_NEWVOLUME) return owner->volumeSize;
    return 1;
}

// Compares the whole event, so one with extra lower bits is not counted under its bare kind.
int Owner::Count(DWORD event) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(),
                                          [&](const Event& e) { return e.event == event; }));
}

// Expects a 54-byte header followed by 8 bytes: volume number (2), first header offset (4) and
// flags (2). A file of exactly 62 bytes passes with an empty body.
bool ParseVolume(const Bytes& f, Volume& v, std::string& error) {
    if (f.size() < 62) {
        error = "shorter than 62 bytes";
        return false;
    }
    if (Le(f, 0, 4) != 0x93B5AD71 || Le(f, 4, 4) != 0x236F15EE || Le(f, 8, 2) != 54) {
        error = "no standard header";
        return false;
    }
    v.type = Le(f, 10, 4);
    v.version = Le(f, 14, 4);
    v.creator.assign(reinterpret_cast<const char*>(f.data() + 18), 32);
    // The creator field is 32 bytes wide and ends at its first NUL, or fills the field when it has
    // none.
    v.creator.resize(v.creator.find('\0') == std::string::npos ? 32 : v.creator.find('\0'));
    v.number = static_cast<WORD>(Le(f, 54, 2));
    v.firstHeader = Le(f, 56, 4);
    v.flags = static_cast<WORD>(Le(f, 60, 2));
    v.body.assign(f.begin() + 62, f.end());
    return true;
}

// Members are appended to the caller's vector, and those read before an error stay in it. Success
// needs a 0 where the next header would start, and that byte must be the last of the stream.
bool ParseMembers(const Bytes& s, std::vector<Member>& members, std::string& error) {
    std::size_t at = 0;
    for (;;) {
        if (at >= s.size()) {
            error = "no end byte";
            return false;
        }
        const int size = s[at];
        if (size == 0) {
            if (at + 1 != s.size()) {
                error = "bytes after the end byte";
                return false;
            }
            return true;
        }
        // The size byte counts neither itself nor the sum byte, hence the 2 added for the whole
        // header.
        if (at + 2 + static_cast<std::size_t>(size) > s.size()) {
            error = "header cut short";
            return false;
        }
        int sum = 0;
        for (int i = 0; i < size; ++i) sum += s[at + 2 + static_cast<std::size_t>(i)];
        if ((sum & 0xFF) != s[at + 1]) {
            error = "header sum";
            return false;
        }
        Member m;
        m.headerSize = size;
        m.method.assign(reinterpret_cast<const char*>(s.data() + at + 2), 5);
        m.packed = Le(s, at + 7, 4);
        m.plain = Le(s, at + 11, 4);
        m.time = Le(s, at + 15, 4);
        m.attribute = s[at + 19];
        m.level = s[at + 20];
        const std::size_t n = s[at + 21];
        m.name.assign(reinterpret_cast<const char*>(s.data() + at + 22), n);
        m.crc = static_cast<WORD>(Le(s, at + 22 + n, 2));
        m.os = s[at + 24 + n];
        // The fixed fields take 25 bytes besides the name: 20 before it, then CRC (2), system (1)
        // and next header size (2). The name A.TXT gives size 30, and its data starts 32 bytes
        // after the header's start. A nonzero next header size is refused because extension
        // headers are not parsed.
        if (static_cast<std::size_t>(size) != 25 + n || Le(s, at + 25 + n, 2) != 0) {
            error = "header size or extension header";
            return false;
        }
        const std::size_t data = at + 27 + n;
        if (data + m.packed > s.size()) {
            error = "data cut short";
            return false;
        }
        m.data.assign(s.begin() + static_cast<std::ptrdiff_t>(data),
                      s.begin() + static_cast<std::ptrdiff_t>(data + m.packed));
        members.push_back(m);
        at = data + m.packed;
    }
}

// Walks by the stored sizes without checking them, so the stream must be well formed. A member
// with a 5-character name and 10 data bytes spans 2 + 30 + 10, giving offsets 0 and 42.
std::vector<std::size_t> HeaderOffsets(const Bytes& s) {
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at < s.size();) {
        offsets.push_back(at);
        if (s[at] == 0) break;
        at += 2 + s[at] + static_cast<std::size_t>(Le(s, at + 7, 4));
    }
    return offsets;
}

bool ParseLayout(const Bytes& f, Layout& l, std::string& error) {
    if (f.size() < 60 || Le(f, 0, 4) != 0x93B5AD71) {
        error = "no standard header";
        return false;
    }
    l.type = Le(f, 10, 4);
    l.flags = static_cast<WORD>(Le(f, 54, 2));
    const DWORD count = Le(f, 56, 4);
    l.size = f.size();
    // The 28ull makes the product 64 bits wide, so a huge count cannot wrap round and pass the
    // check.
    if (60 + 28ull * count > f.size()) {
        error = "entries past the end";
        return false;
    }
    for (DWORD i = 0; i < count; ++i) {
        const std::size_t at = 60 + 28 * static_cast<std::size_t>(i);
        LayoutEntry e;
        e.attribute = f[at];
        e.pad = f[at + 1];
        e.time = Le(f, at + 2, 4);
        e.size = Le(f, at + 6, 4);
        e.versionHigh = Le(f, at + 10, 4);
        e.versionLow = Le(f, at + 14, 4);
        e.volume = static_cast<WORD>(Le(f, at + 18, 2));
        e.destination = Le(f, at + 20, 4);
        e.nameOffset = Le(f, at + 24, 4);
        // Name offsets count from the end of the 54-byte header, not from the file's start: a
        // record at byte 88, right after a single entry, has offset 34.
        const std::size_t record = 54 + static_cast<std::size_t>(e.nameOffset);
        if (record + 2 > f.size()) {
            error = "name record past the end";
            return false;
        }
        const std::size_t length = Le(f, record, 2);
        // The length includes the closing NUL: A.TXT is stored with 6 and its NUL lies at record +
        // 7. The bounds test must come before the read of that byte.
        if (length == 0 || record + 2 + length > f.size() || f[record + 1 + length] != 0) {
            error = "name record";
            return false;
        }
        e.name.assign(reinterpret_cast<const char*>(f.data() + record + 2), length - 1);
        l.entries.push_back(e);
    }
    return true;
}

WORD Crc16(const Bytes& data) {
    return UpdateCrc16(0, data.data(), static_cast<DWORD>(data.size()));
}

// The header is built without its first two bytes, as its size is known only at the end. That size
// must fit one byte, which limits the name to 230 characters. No end byte is added; the caller
// closes the stream with a 0.
Bytes StoredMember(const std::string& name, const Bytes& data, DWORD time) {
    Bytes h{'-', 'l', 'h', '0', '-'};
    auto put = [&](DWORD v, int n) {
        for (int i = 0; i < n; ++i) h.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    put(static_cast<DWORD>(data.size()), 4);
    put(static_cast<DWORD>(data.size()), 4);
    put(time, 4);
    h.push_back(0x20);
    h.push_back(1);
    h.push_back(static_cast<BYTE>(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    // This CRC covers only the data; the header has its own sum.
    put(Crc16(data), 2);
    h.push_back(0x20);
    put(0, 2);
    Bytes m{static_cast<BYTE>(h.size()), 0};
    m.insert(m.end(), h.begin(), h.end());
    m.insert(m.end(), data.begin(), data.end());
    FixSum(m, 0);
    return m;
}

// Call it after changing header bytes, so that a test gets past the sum check to the field it
// altered. The size byte must be right first, since it sets how many bytes are summed.
void FixSum(Bytes& stream, std::size_t at) {
    BYTE sum = 0;
    for (std::size_t i = 0; i < stream[at]; ++i) sum = static_cast<BYTE>(sum + stream[at + 2 + i]);
    stream[at + 1] = sum;
}

Bytes ArchivePrefix(WORD volume, DWORD firstHeader, WORD flags) {
    Bytes p;
    auto put = [&](DWORD v, int n) {
        for (int i = 0; i < n; ++i) p.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    put(0x93B5AD71, 4);
    put(0x236F15EE, 4);
    put(54, 2);
    put(0x432587BA, 4);
    put(0x00010000, 4);
    const std::string creator = "TOLVANE Setup Toolkit";
    p.insert(p.end(), creator.begin(), creator.end());
    // Pads the 21-character creator, which starts at 18, to its full 32 bytes; the fields after it
    // would otherwise shift.
    p.resize(50, 0);
    put(0, 4);
    put(volume, 2);
    put(firstHeader, 4);
    put(flags, 2);
    return p;
}

ToolkitTest::ToolkitTest() {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    // Copied before setenv, which may invalidate the pointer getenv gave. The separate flag tells
    // an unset TZ from an empty one.
    if (tz) oldTz_ = tz;
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
}

// Calls tzset after restoring the variable, so later tests in the process do not keep this zone.
ToolkitTest::~ToolkitTest() {
    if (hadTz_)
        ::setenv("TZ", oldTz_.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

void ToolkitTest::MakeSource(const std::vector<std::pair<std::string, Bytes>>& files) {
    for (const auto& [name, data] : files) {
        const std::string dos = "C:\\SRC\\" + name;
        files_.Write(dos, data);
        // Set after writing, because a write would stamp the current time. In the fixture's zone
        // this is 14:00 local summer time.
        files_.SetTime(dos, kSummerTime);
    }
}

// The path needs a backslash, as the part before the last one is created as the directory:
// C:\OUT\A.ARC makes C:\OUT. The archive object ends with the call, so adding again builds a new
// one on the same path.
bool ToolkitTest::Add(const std::string& path, const std::vector<std::string>& names,
                      Owner* owner) {
    std::filesystem::create_directories(files_.Host(path.substr(0, path.rfind('\\'))));
    CTstkFileList list;
    list.SetBase("C:\\SRC");
    for (const std::string& name : names) list.Add(name);
    CTstkArchive archive(path.c_str(), owner ? Owner::Callback : nullptr, owner, FALSE);
    return archive.AddFiles(&list) != FALSE;
}

std::string ToolkitTest::LastKey() const {
    return errors_.handler.reported.empty() ? std::string() : errors_.handler.reported.back().key;
}

// Null when nothing was raised; otherwise it points into the handler's own list, so use it before
// further errors are raised.
const tfxtest::Raised* ToolkitTest::LastRaised() const {
    return errors_.handler.raised.empty() ? nullptr : &errors_.handler.raised.back();
}

std::string LhasaTool() {
    return QV_LHASA_TOOL;
}

std::string JlhaTool() {
    return QV_JLHA_TOOL;
}

}  // namespace tstktest
