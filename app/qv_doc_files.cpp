// The project document's file categories and file lists (see qv_doc.h): each category's files
// are the values of its __PROJECT__ key, read whole and rewritten in one step, kept in order
// without case and free of duplicates when added here.
#include "app/project_paths.h"
#include "app/qv_doc.h"
#include "foundation/problem.h"
#include "platform/core/codepage.h"
#include "tfx/file_name.h"

namespace {

// Turns a category index into its key and works on that key's values, while the named-list getters
// use fixed keys through NamedListCount and NamedListEntry. Searching and adding read the whole
// list into a vector; removing hands one value to the library. A successful add or removal ends in
// SetDBOutOfDate(1), so the library counts as out of date and the document as modified. Single
// entries come back in m_scratchA, so a caller copies one it still needs before asking for the
// next.
constexpr char kProject[] = "__PROJECT__";

}  // namespace

BOOL CQvDoc::ReadList(LPCSTR key, std::vector<std::string>& values) const {
    return m_link.GetEntries(kProject, key, values);
}

// A category without a key gives -1 with no problem recorded; a negative count from the library is
// recorded and passed on. Test for > 0, as HasCategoryFiles does, not for nonzero.
LONG CQvDoc::GetCategoryFileCount(int i) {
    LPCSTR key = m_categories.GetKey(i);
    if (!key) return -1;
    const LONG n = QVLNKNUMENTRIES(m_link.GetHandle(), kProject, key);
    if (n < 0) SetProblemFromLibrary(kProblemLinkDatabase, m_link.GetHandle());
    return n;
}

LPCSTR CQvDoc::GetCategoryFile(int i, LONG n) {
    m_scratchA.clear();
    LPCSTR key = m_categories.GetKey(i);
    if (key) QVLNKGETENTRY(m_link.GetHandle(), kProject, key, n, m_scratchA);
    return m_scratchA.c_str();
}

LONG CQvDoc::FindCategoryFile(int i, LPCSTR path) {
    LPCSTR key = m_categories.GetKey(i);
    std::vector<std::string> values;
    if (!key || !path || !ReadList(key, values)) return -1;
    // For a relative path the stored values are cut to name and extension, so "intro.doc" finds
    // "c:\docs\intro.doc"; when two directories hold that name, the first in list order wins.
    const bool relative = CTfxFileName(path).IsRelative();
    for (std::size_t n = 0; n < values.size(); ++n) {
        const std::string compared = relative ? PathFileName(values[n]) : values[n];
        if (AnsiEqualNoCase(compared, path)) return static_cast<LONG>(n);
    }
    return -1;
}

BOOL CQvDoc::HasCategoryFiles(int i) {
    return m_categories.GetKey(i) && GetCategoryFileCount(i) > 0;
}

BOOL CQvDoc::HasFilesOfExtension(LPCSTR extension) {
    const int i = m_categories.Find(extension, kCategoryFilterGroup, 0);
    return i >= 0 && HasCategoryFiles(i);
}

// The new list is built first and replaces the old one in one step.
BOOL CQvDoc::AddCategoryFile(int i, LPCSTR path) {
    LPCSTR key = m_categories.GetKey(i);
    if (!path || !*path || !key) return FALSE;
    std::vector<std::string> values;
    if (!ReadList(key, values)) return FALSE;
    bool present = false;
    for (const std::string& v : values) present = present || AnsiEqualNoCase(v, path);
    if (!present) {
        // Goes past the values that sort before or equal to path and inserts ahead of the first
        // greater one: "b.doc" put into "a.doc", "c.doc" lands at index 1.
        auto at = values.begin();
        while (at != values.end() && lstrcmpi(at->c_str(), path) <= 0) ++at;
        values.insert(at, path);
        if (!m_link.SetEntries(kProject, key, values)) return FALSE;
    }
    // Reached for a path already in the list too, so adding it again still marks the library out
    // of date.
    SetDBOutOfDate(1);
    return TRUE;
}

BOOL CQvDoc::RemoveCategoryFile(int i, LPCSTR path) {
    LPCSTR key = m_categories.GetKey(i);
    if (!key) return FALSE;
    if (!QVLNKREMOVEENTRY(m_link.GetHandle(), kProject, key, path)) {
        SetProblemFromLibrary(kProblemLinkDatabase, m_link.GetHandle());
        return FALSE;
    }
    // Assignments are cleared after the library has dropped the entry, so a failed removal leaves
    // them in place.
    if (i == GetDocumentCategory()) {
        ClearStructureRuleFile(path);
        ClearHyperlinkRuleFiles(path);
    }
    SetDBOutOfDate(1);
    return TRUE;
}

int CQvDoc::NamedListCount(LPCSTR key) {
    if (!m_bProjectOpen) return 0;
    const LONG n = QVLNKNUMENTRIES(m_link.GetHandle(), kProject, key);
    if (n < 0) SetProblemFromLibrary(kProblemLinkDatabase, m_link.GetHandle());
    return static_cast<int>(n);
}

// Gives null, not an empty string, when no project is open or the entry cannot be read, so callers
// check before use as CheckLibraryReady does.
LPCSTR CQvDoc::NamedListEntry(LPCSTR key, int n, BOOL lower) {
    if (!m_bProjectOpen || !ReadEntry(key, n, m_scratchA)) return nullptr;
    if (lower) m_scratchA = AnsiLowerString(m_scratchA);
    return m_scratchA.c_str();
}

int CQvDoc::GetTextFileCount() {
    return NamedListCount("__TEXTFILES__");
}

LPCSTR CQvDoc::GetTextFile(int n) {
    return NamedListEntry("__TEXTFILES__", n, TRUE);
}

int CQvDoc::GetIndexFileCount() {
    return NamedListCount("__INDEXFILES__");
}

LPCSTR CQvDoc::GetIndexFile(int n) {
    return NamedListEntry("__INDEXFILES__", n, FALSE);
}

int CQvDoc::GetStructureRuleFileCount() {
    return NamedListCount("__STRUCTFILES__");
}

LPCSTR CQvDoc::GetStructureRuleFileEntry(int n) {
    return NamedListEntry("__STRUCTFILES__", n, FALSE);
}

int CQvDoc::GetHyperlinkRuleFileCount() {
    return NamedListCount("__HYPERLINKFILES__");
}

LPCSTR CQvDoc::GetHyperlinkRuleFileEntry(int n) {
    return NamedListEntry("__HYPERLINKFILES__", n, FALSE);
}

BOOL CQvDoc::HasCommonWordFile() {
    return NamedListCount("__CWDFILE__") > 0;
}

LPCSTR CQvDoc::GetCommonWordFile() {
    return NamedListEntry("__CWDFILE__", 0, FALSE);
}

BOOL CQvDoc::HasSynonymFile() {
    return NamedListCount("__SYNFILE__") > 0;
}

LPCSTR CQvDoc::GetSynonymFile() {
    return NamedListEntry("__SYNFILE__", 0, FALSE);
}

// The list is the caller's own copy, so later getters that rewrite the scratch buffers do not
// disturb it.
std::vector<std::string> CQvDoc::DocumentFiles() {
    std::vector<std::string> files;
    if (LPCSTR key = m_categories.GetKey(GetDocumentCategory())) ReadList(key, files);
    return files;
}
