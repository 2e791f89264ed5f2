// The writer of project text (the format is written down in PROJECT_TEXT.md): the project's
// settings, file lists, access-bar buttons, view frames, browse path, rule assignments, nodes
// and links as an 8-bit text that an author can edit and import again (project_text_import.h).
// Four kinds share the format: .pjt (all ten sections), .pjs (the first eight), .lr (link
// statements only) and .nde (node lines only). The writers write into a ProjectTextFile, which
// collects the text and hands it on to a file in large pieces, remembering the first failed
// write. ExportProjectText is the command Project, Export: it writes a work file beside the
// target and puts it over the target only when every write succeeded.
#pragma once

#include <string>

#include "platform/core/wintypes.h"
#include "platform/libs/qvlnk/qvlnk.h"

class CFile;
class CQvDoc;
class CWnd;

// The 22 settings of section SETTINGS in their order: the name written and the __PROJECT__ key.
struct ProjectTextSetting {
    const char* name;
    const char* key;
};
extern const ProjectTextSetting kProjectTextSettings[22];

class ProjectTextFile {
public:
    // Without a file the text is only collected (Text()).
    explicit ProjectTextFile(CFile* file = nullptr) : m_file(file) {}
    ~ProjectTextFile() = default;
    ProjectTextFile(const ProjectTextFile&) = delete;
    ProjectTextFile& operator=(const ProjectTextFile&) = delete;

    BOOL Write(const std::string& text);
    BOOL WriteLine(const std::string& text) { return Write(text + "\r\n"); }
    // Hands the collected text to the file; FALSE once any write failed.
    BOOL Flush();
    BOOL Failed() const { return m_failed; }
    const std::string& Text() const { return m_text; }

private:
    CFile* m_file;
    std::string m_text;
    BOOL m_failed = FALSE;
};

// The value as a quoted string: '"' doubled, '\' doubled, CR LF as \n, every other byte below
// 32 as \x and two upper-case hex digits.
std::string QuoteProjectText(const std::string& value);
BOOL WriteQuotedString(ProjectTextFile& file, const std::string& text);

// TRUE when every section was written.
BOOL WriteProjectText(ProjectTextFile& file, CQvDoc* document, BOOL settingsOnly);
// FALSE only when a node id cannot be read (or a write failed).
BOOL WriteLinkStatements(ProjectTextFile& file, QVLNKHANDLE handle);
BOOL WriteNodeLines(ProjectTextFile& file, QVLNKHANDLE handle);

// What the final extension of path (without case) writes: "lr", "nde", "pjs", else "pjt".
enum class ProjectTextKind { Full, Settings, LinkRules, NodeList };
ProjectTextKind ProjectTextKindOf(const std::string& path);

// Writes the kind of path to path through a work file; on a failed write reports 2128 and
// leaves an earlier file as it was, when the file cannot be made reports 2132. TRUE on success.
BOOL ExportProjectTextFile(LPCSTR path, CQvDoc* document);
// The command: the Save-As dialog, then ExportProjectTextFile with status texts. IDOK or
// IDCANCEL.
int ExportProjectText(CWnd* parent, CQvDoc* document);
