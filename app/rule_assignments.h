// The rule files assigned to the project's source documents, kept in two sections of the link
// database and keyed by the document's title: "__STRUCTRULEMAP__" holds one value, "1" followed by
// the structure-rule file's name and extension; "HyperLinkRuleAssociations" holds the titles of
// the hyperlink-rule files in the order of assignment. The files are found again through the
// project's lists of rule files, given by the caller. Failures of the link database are not
// reported: a missing assignment reads as none. Values are read whole.
#pragma once

#include <string>
#include <vector>

#include "platform/libs/qvlnk/qvlnk.h"

class CRuleAssignments {
public:
    explicit CRuleAssignments(QVLNKHANDLE handle) : m_handle(handle) {}

    // The full path of the entry of structFiles whose name and extension equal the stored name;
    // the stored name alone when none does; empty when none is assigned.
    std::string GetStructureRuleFile(LPCSTR document,
                                     const std::vector<std::string>& structFiles) const;
    // Clears the document's assignment and, for a non-empty rule file, assigns it.
    void SetStructureRuleFile(LPCSTR document, LPCSTR ruleFile) const;
    void ClearStructureRuleFile(LPCSTR document) const;
    // Removes the rule file's assignment from each of the documents.
    void RemoveStructureRuleFile(LPCSTR ruleFile, const std::vector<std::string>& documents) const;

    int GetHyperlinkRuleCount(LPCSTR document) const;
    // Value n as the full path of the entry of hyperlinkFiles with the same title; the title
    // alone when none has it; empty past the last value.
    std::string GetHyperlinkRuleFile(LPCSTR document, int n,
                                     const std::vector<std::string>& hyperlinkFiles) const;
    // Appends the rule file's title (a duplicate too).
    void AddHyperlinkRuleFile(LPCSTR document, LPCSTR ruleFile) const;
    void ClearHyperlinkRuleFiles(LPCSTR document) const;
    // Removes every value equal to the rule file's title from each of the documents.
    void RemoveHyperlinkRuleFile(LPCSTR ruleFile, const std::vector<std::string>& documents) const;

private:
    QVLNKHANDLE m_handle;
};
