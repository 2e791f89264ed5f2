// Rule-file assignments of source documents (see rule_assignments.h).
#include "app/rule_assignments.h"

#include "app/project_paths.h"
#include "platform/core/codepage.h"

namespace {

// Stores and looks up rule files per document as string entries of the link database. The writing
// methods keep only a file name or title, without its directory; the getters match that text
// against the caller's list to recover the path. Lookups, additions and removals all build their
// key with Key, so they address the same entries. A structure assignment replaces the one before
// it, whereas hyperlink assignments accumulate.
constexpr char kStructureSection[] = "__STRUCTRULEMAP__";
constexpr char kHyperlinkSection[] = "HyperLinkRuleAssociations";

// Documents with equal titles share one key and therefore their assignments; a null document is
// treated as an empty path.
std::string Key(LPCSTR document) {
    return PathTitle(document ? document : "");
}

}  // namespace

std::string CRuleAssignments::GetStructureRuleFile(
    LPCSTR document, const std::vector<std::string>& structFiles) const {
    std::string value;
    // The empty test protects substr(1) below, which would throw on an empty string. A stored
    // "1RULES.STR" yields "RULES.STR".
    if (!QVLNKGETENTRY(m_handle, kStructureSection, Key(document).c_str(), 0, value) ||
        value.empty())
        return {};
    const std::string name = value.substr(1);  // after the "1"
    for (const std::string& file : structFiles)
        if (AnsiEqualNoCase(PathFileName(file), name)) return file;
    return name;
}

void CRuleAssignments::SetStructureRuleFile(LPCSTR document, LPCSTR ruleFile) const {
    const std::string key = Key(document);
    // Without this, the old value would stay beside the new one, and the getter reads only entry
    // 0.
    QVLNKCLEARENTRIES(m_handle, kStructureSection, key.c_str());
    if (ruleFile && *ruleFile)
        QVLNKADDENTRY(m_handle, kStructureSection, key.c_str(),
                      ("1" + PathFileName(ruleFile)).c_str());
}

void CRuleAssignments::ClearStructureRuleFile(LPCSTR document) const {
    QVLNKCLEARENTRIES(m_handle, kStructureSection, Key(document).c_str());
}

void CRuleAssignments::RemoveStructureRuleFile(LPCSTR ruleFile,
                                               const std::vector<std::string>& documents) const {
    // Must be built exactly as in SetStructureRuleFile, because the entry is removed by its whole
    // value, prefix included.
    const std::string value = "1" + PathFileName(ruleFile ? ruleFile : "");
    for (const std::string& document : documents)
        QVLNKREMOVEENTRY(m_handle, kStructureSection, Key(document.c_str()).c_str(), value.c_str());
}

int CRuleAssignments::GetHyperlinkRuleCount(LPCSTR document) const {
    const LONG n = QVLNKNUMENTRIES(m_handle, kHyperlinkSection, Key(document).c_str());
    // A negative count from the library is read as no assignments, so callers can loop up to the
    // result.
    return n < 0 ? 0 : static_cast<int>(n);
}

std::string CRuleAssignments::GetHyperlinkRuleFile(
    LPCSTR document, int n, const std::vector<std::string>& hyperlinkFiles) const {
    std::string title;
    // n counts from 0; a negative one is stopped before it reaches the library.
    if (n < 0 || !QVLNKGETENTRY(m_handle, kHyperlinkSection, Key(document).c_str(), n, title))
        return {};
    for (const std::string& file : hyperlinkFiles)
        if (AnsiEqualNoCase(PathTitle(file), title)) return file;
    return title;
}

void CRuleAssignments::AddHyperlinkRuleFile(LPCSTR document, LPCSTR ruleFile) const {
    QVLNKADDENTRY(m_handle, kHyperlinkSection, Key(document).c_str(),
                  PathTitle(ruleFile ? ruleFile : "").c_str());
}

void CRuleAssignments::ClearHyperlinkRuleFiles(LPCSTR document) const {
    QVLNKCLEARENTRIES(m_handle, kHyperlinkSection, Key(document).c_str());
}

// Each removal takes the first equal value; the count bounds the loop.
void CRuleAssignments::RemoveHyperlinkRuleFile(LPCSTR ruleFile,
                                               const std::vector<std::string>& documents) const {
    const std::string title = PathTitle(ruleFile ? ruleFile : "");
    for (const std::string& document : documents) {
        const std::string key = Key(document.c_str());
        // With three values at most three removals are tried, enough even if all of them equal the
        // title; a removal that reports failure ends the loop sooner.
        for (LONG n = QVLNKNUMENTRIES(m_handle, kHyperlinkSection, key.c_str()); n > 0; --n)
            if (!QVLNKREMOVEENTRY(m_handle, kHyperlinkSection, key.c_str(), title.c_str())) break;
    }
}
