// The word-index wrapper (see word_index_file.h).
#include "foundation/word_index_file.h"

#include "foundation/problem.h"

// Wraps one word-index record and the flag that says whether it is open, which decides whether
// closing has anything to do. The operations pass the library's result through Check, which
// records it and reports failures under the remembered path; GetCount alone bypasses it. Create or
// Open must succeed before the word operations are used.
CWordIndexFile::~CWordIndexFile() {
    if (m_open) TfxWordIndexClose(&m_index);
}

BOOL CWordIndexFile::Check(WORD result, bool notFoundIsResult) {
    m_lastResult = result;
    if (result == TFX_WORDIDX_OK || (notFoundIsResult && result == TFX_WORDIDX_NOTFOUND))
        return TRUE;
    SetWordIndexProblem(result, m_path.c_str());
    return FALSE;
}

BOOL CWordIndexFile::Create(LPCSTR path, LPCSTR creator, DWORD recordSize) {
    // There is a single index record, so an open index is closed before the record is filled anew.
    if (m_open) Close();
    // Stored before the call, because Check reports a failure under this path.
    m_path = path ? path : "";
    const BOOL ok = Check(TfxWordIndexCreate(path, &m_index, creator, recordSize), false);
    m_open = ok;
    return ok;
}

BOOL CWordIndexFile::Open(LPCSTR path, WORD flags) {
    if (m_open) Close();
    m_path = path ? path : "";
    const BOOL ok = Check(TfxWordIndexOpen(path, &m_index, flags), false);
    m_open = ok;
    return ok;
}

BOOL CWordIndexFile::Close() {
    if (!m_open) return TRUE;
    // Cleared first, so that neither a second Close nor the destructor closes the record again.
    m_open = FALSE;
    return Check(TfxWordIndexClose(&m_index), false);
}

BOOL CWordIndexFile::Add(LPCSTR word, const void* data, DWORD length) {
    return Check(TfxWordIndexAdd(&m_index, word, data, length), false);
}

BOOL CWordIndexFile::Find(LPCSTR word, DWORD* entry, WORD* result) {
    DWORD position = 0;
    const WORD r = TfxWordIndexFind(&m_index, word, &position);
    if (entry) *entry = position;
    if (result) *result = r;
    // TRUE covers a missing word too, so callers must look at the result before they use the
    // entry.
    return Check(r, true);
}

BOOL CWordIndexFile::ReadData(DWORD entry, LPBYTE* buffer, DWORD* length, WORD mode, WORD* result) {
    const WORD r = TfxWordIndexRead(&m_index, entry, buffer, length, mode);
    if (result) *result = r;
    return Check(r, true);
}

BOOL CWordIndexFile::FreeData(LPBYTE buffer) {
    return Check(TfxWordIndexFreeData(&m_index, buffer), false);
}

BOOL CWordIndexFile::GetWord(DWORD entry, LPSTR buffer, DWORD size) {
    return Check(TfxWordIndexGetWord(&m_index, entry, buffer, size), false);
}

BOOL CWordIndexFile::FindOrAdd(LPCSTR word, DWORD* entry) {
    return Check(TfxWordIndexFindOrAdd(&m_index, word, entry), false);
}

BOOL CWordIndexFile::Delete(LPCSTR word, WORD* result) {
    const WORD r = TfxWordIndexDelete(&m_index, word);
    if (result) *result = r;
    return Check(r, true);
}

DWORD CWordIndexFile::GetCount() const {
    return TfxWordIndexGetCount(&m_index);
}
