// CTextFileNodeReader: reads the node table of a compiled text file (.qvt, written by the
// compiler QVCMP400; layout in platform/libs/qvcmp/QVT.md) so that publishing can list a
// document's nodes with their names and groups. A framework buffered file with reading
// operations; errors inside are framework file exceptions, turned into FALSE only by Open.
//
// What it reads: at offset 0 the node table's offset T, at 8 the group array's offset G; at T
// the node count and per node 9 bytes (its name record's offset, a second value, a byte not
// read); at G the group count and that many name-record offsets in increasing order. A name
// record: two bytes not read, the name and a NUL (at most 254 characters), eight bytes of which
// the second, fourth, sixth and eighth form a u32 (low byte first), one byte. Counts are checked
// against the file's length before anything is allocated or read.
#pragma once

#include <string>
#include <vector>

#include "platform/afx/afx_file.h"
#include "platform/core/wintypes.h"

class CTextFileNodeReader : public CStdioFile {
public:
    CTextFileNodeReader() = default;
    // Frees the group array and closes the file.
    ~CTextFileNodeReader() override;

    // Opens in binary mode; a file exception gives FALSE with its cause in the record.
    BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    // Closes the file and forgets everything read.
    void Close() override;

    // Reads T and the node count once and keeps it.
    LONG GetCount();
    // Node i: its name, the value of its name record and its second value. The first call reads
    // the group array and sets *groupIndex to -1; a node starts a new group when *groupIndex is
    // -1, or when the group array has an entry at the group counter and the node's name record
    // is not below it: the group name becomes the node's name and *groupIndex the counter, which
    // goes up by one. An i not below the count raises end-of-file, as does any short read; a name
    // without a NUL within 255 bytes raises a generic file exception.
    void ReadEntry(LONG i, std::string* name, DWORD* value, DWORD* second, LONG* groupIndex,
                   std::string* groupName);

private:
    DWORD ReadU32At(DWORD offset);
    void ReadAt(DWORD offset, void* buffer, UINT count);

    LONG m_count = -1;
    DWORD m_table = 0;
    DWORD m_current = 0;
    DWORD m_groupsAt = 0;
    LONG m_groupCount = -1;
    DWORD m_groupCounter = 0;
    std::vector<DWORD> m_groups;
    WORD m_loaded = FALSE;
};
