// CWordIndexFile: the class through which the build, the validation and publishing use word
// indexes (tfx/wordidx.h). It owns one index record, remembers the file's path and turns every
// failing result into the program's current problem with that path (SetWordIndexProblem), so
// that callers only test TRUE or FALSE. A missing word or the end of a chain (result 5) is no
// failure: the result is handed back instead.
#pragma once

#include <string>

#include "platform/core/wintypes.h"
#include "tfx/wordidx.h"

class CWordIndexFile {
public:
    CWordIndexFile() = default;
    // Closes the index when it is open.
    ~CWordIndexFile();
    CWordIndexFile(const CWordIndexFile&) = delete;
    CWordIndexFile& operator=(const CWordIndexFile&) = delete;

    // The path is kept whatever the result.
    BOOL Create(LPCSTR path, LPCSTR creator, DWORD recordSize);
    BOOL Open(LPCSTR path, WORD flags);
    // The open flag is cleared even when closing failed; closing a closed index answers TRUE.
    BOOL Close();
    BOOL Add(LPCSTR word, const void* data, DWORD length);
    // With result 5 the entry is the insertion position.
    BOOL Find(LPCSTR word, DWORD* entry, WORD* result);
    BOOL ReadData(DWORD entry, LPBYTE* buffer, DWORD* length, WORD mode, WORD* result);
    BOOL FreeData(LPBYTE buffer);
    BOOL GetWord(DWORD entry, LPSTR buffer, DWORD size);
    BOOL FindOrAdd(LPCSTR word, DWORD* entry);
    BOOL Delete(LPCSTR word, WORD* result);
    DWORD GetCount() const;

    BOOL IsOpen() const { return m_open; }
    WORD GetLastResult() const { return m_lastResult; }
    const std::string& GetPath() const { return m_path; }

private:
    // Stores the result; a failure (anything but 0, and 5 when allowed) sets the problem.
    BOOL Check(WORD result, bool notFoundIsResult);

    TfxWordIndex m_index;
    std::string m_path;
    WORD m_open = FALSE;
    WORD m_lastResult = 0;
};
