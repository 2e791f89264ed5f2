// The node-table reader of compiled text files (see text_file_node_reader.h).
#include "foundation/text_file_node_reader.h"

#include <cstring>

namespace {
constexpr DWORD kRecordSize = 9;
constexpr UINT kNameLimit = 255;  // the name and its NUL
}  // namespace

CTextFileNodeReader::~CTextFileNodeReader() {
    if (m_pStream) Close();
}

// Binary mode is forced whatever the caller asks, because text mode would translate line ends and
// the stored offsets would no longer fit.
BOOL CTextFileNodeReader::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
    return CStdioFile::Open(fileName, (openFlags & ~typeText) | typeBinary, error);
}

// Everything kept from the file is reset, so that the object can open another one and read its
// tables afresh.
void CTextFileNodeReader::Close() {
    m_count = -1;
    m_table = m_current = m_groupsAt = 0;
    m_groupCount = -1;
    m_groupCounter = 0;
    m_groups.clear();
    m_loaded = FALSE;
    CStdioFile::Close();
}

// A short read throws, so callers do not go on with a partly filled buffer.
void CTextFileNodeReader::ReadAt(DWORD offset, void* buffer, UINT count) {
    Seek(static_cast<LONG>(offset), begin);
    if (Read(buffer, count) != count) AfxThrowFileException(CFileException::endOfFile);
}

DWORD CTextFileNodeReader::ReadU32At(DWORD offset) {
    BYTE b[4];
    ReadAt(offset, b, 4);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<DWORD>(b[3]) << 24;
}

// The members are set only after the check, so a damaged file leaves the count at -1. A table at
// 100 with 3 records needs 100 + 4 + 27 = 131 bytes; the sum is made in 64 bits so that it cannot
// wrap.
LONG CTextFileNodeReader::GetCount() {
    if (m_count < 0) {
        const DWORD table = ReadU32At(0);
        const DWORD count = ReadU32At(table);
        // Every record must lie inside the file.
        if (count > 0x7FFFFFFF || static_cast<unsigned long long>(table) + 4 +
                                          static_cast<unsigned long long>(count) * kRecordSize >
                                      GetLength())
            AfxThrowFileException(CFileException::endOfFile);
        m_table = table;
        m_count = static_cast<LONG>(count);
    }
    return m_count;
}

void CTextFileNodeReader::ReadEntry(LONG i, std::string* name, DWORD* value, DWORD* second,
                                    LONG* groupIndex, std::string* groupName) {
    if (!m_loaded) {
        GetCount();
        m_groupsAt = ReadU32At(8);
        const DWORD groups = ReadU32At(m_groupsAt);
        if (static_cast<unsigned long long>(m_groupsAt) + 4 + 4ull * groups > GetLength())
            AfxThrowFileException(CFileException::endOfFile);
        // The offsets are read into a local array and swapped in at the end, so a failed read
        // leaves the groups unloaded and the next call tries again.
        std::vector<DWORD> offsets(groups);
        for (DWORD g = 0; g < groups; ++g) offsets[g] = ReadU32At(m_groupsAt + 4 + 4 * g);
        m_groups.swap(offsets);
        m_groupCount = static_cast<LONG>(groups);
        m_groupCounter = 0;
        m_loaded = TRUE;
        // This happens on the loading call only; after that the caller must hand back the same
        // variable for each node.
        if (groupIndex) *groupIndex = -1;
    }
    if (i < 0 || i >= m_count) AfxThrowFileException(CFileException::endOfFile);
    m_current = static_cast<DWORD>(i);
    const DWORD record = m_table + 4 + kRecordSize * m_current;
    const DWORD nameRecord = ReadU32At(record);
    const DWORD secondValue = ReadU32At(record + 4);

    char text[kNameLimit];
    // A name record is read from its offset; one at or past the end of the file is damage (and
    // would not fit the seek's signed offset).
    if (static_cast<unsigned long long>(nameRecord) + 2 >= GetLength())
        AfxThrowFileException(CFileException::endOfFile);
    Seek(static_cast<LONG>(nameRecord + 2), begin);
    const UINT got = Read(text, sizeof text);
    const void* nul = std::memchr(text, 0, got);
    if (!nul) {
        // A short read without a NUL means the file ended inside the name, a full buffer that the
        // name is too long.
        if (got < sizeof text) AfxThrowFileException(CFileException::endOfFile);
        AfxThrowFileException(CFileException::generic);
    }
    const std::string nodeName(text, static_cast<const char*>(nul) - text);
    BYTE tail[8];
    ReadAt(nameRecord + 2 + static_cast<DWORD>(nodeName.size()) + 1, tail, sizeof tail);
    const DWORD nodeValue =
        tail[1] | tail[3] << 8 | tail[5] << 16 | static_cast<DWORD>(tail[7]) << 24;

    // The results are written only once every read has succeeded.
    if (name) *name = nodeName;
    if (value) *value = nodeValue;
    if (second) *second = secondValue;
    LONG dummy = 0;
    LONG& group = groupIndex ? *groupIndex : dummy;
    // With group offsets 200 and 500, name records at 200, 350 and 510 fall into groups 0, 0 and
    // 1. A call moves on by one group at most, so nodes are expected in the order of their name
    // records.
    if (group == -1 ||
        (m_groupCounter < m_groups.size() && nameRecord >= m_groups[m_groupCounter])) {
        if (groupName) *groupName = nodeName;
        group = static_cast<LONG>(m_groupCounter++);
    }
}
