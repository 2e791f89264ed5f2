// The reader of project text (format in PROJECT_TEXT.md): the command Project, Import and its
// three readers, a project text or settings file (sections), a node list and a link rule file.
// An ImportSession holds one import: the tokenizer, the error log shown at the end in the Import
// Errors dialog, the progress shown on the status line and the user's stop. Errors are logged with
// their line and never stop the import by themselves: a project text file resumes at the next
// section start keyword.
//
// Sections that replace a part of the project (SETTINGS, FILES, ACCESS, the frames, BROWSEPATH,
// the two mappings) are parsed whole, to their end keyword, before anything changes, and applied
// only when they parsed without an error, so a bad section leaves its part as it was. NODE and
// LINK, which only add or replace single records, apply line by line and statement by
// statement; what was stored before an error stays. Everything the link database would refuse
// (an empty id, hotword, category or source) is refused and logged by the parse.
#pragma once

#include <functional>
#include <string>

#include "app/import_tokenizer.h"
#include "platform/core/wintypes.h"
#include "platform/libs/qvlnk/qvlnk.h"

class CQvDoc;
class CWnd;

constexpr int kImportNameSize = 256;      // names: 255 characters
constexpr int kImportSettingSize = 4096;  // setting values: 4095 characters

class ImportSession {
public:
    explicit ImportSession(QVLNKHANDLE handle) : m_handle(handle) {}
    // Leaves the long-operation mode when an exception ended the import inside it.
    virtual ~ImportSession();

    // The file (problem 2132 when it cannot be opened) or text already in memory.
    BOOL Open(LPCSTR path);
    void OpenText(std::string text, std::string displayName);
    void Close() { m_tokens.ImportTokenizerClose(); }

    // FALSE when the user stopped at once.
    BOOL ImportBegin();
    // FALSE once the user chose to stop.
    BOOL ImportProgress();
    void ImportEnd(BOOL success);

    // The readers; TRUE on success.
    BOOL ReadNodeLines(BOOL section);
    BOOL ReadLinkStatements(BOOL section, BOOL addMode);
    // Every section of a project text file (replace: also those that only a replace reads).
    // TRUE when the file was read to its end with an empty log.
    BOOL ReadProjectFile(CQvDoc* document, BOOL replace);

    // The next token, which must be a quoted string (else "Expecting string" is logged); a cut
    // string logs the warning.
    BOOL ExpectString(char* buffer, int size);
    // The next token, a word or punctuation equal to word without case (else "Expecting " + word
    // is logged).
    BOOL ExpectKeyword(char* buffer, int size, LPCSTR word);
    BOOL ImportRecover(BOOL log);

    void Log(const std::string& message) { m_log += message + "\r\n"; }
    const std::string& ImportLog() const { return m_log; }
    std::string LineText() { return std::to_string(m_tokens.ImportTokenizerLine()); }
    // A token with the too-long warning logged when it was cut.
    int Next(char* buffer, int size);
    void PushBack() { m_tokens.ImportTokenizerPushBack(); }
    BOOL Cancelled() const { return m_cancelled; }
    // Set once anything was stored in the project.
    BOOL Applied() const { return m_applied; }
    void MarkApplied() { m_applied = TRUE; }
    QVLNKHANDLE Handle() const { return m_handle; }

    // The stop question while importing; the default asks the user, tests script it.
    virtual BOOL AskStop();
    // The status line; the default is SetStatusText.
    virtual void Status(const std::string& text);

private:
    QVLNKHANDLE m_handle;
    ImportTokenizer m_tokens;
    std::string m_log;
    std::string m_displayName;
    BOOL m_cancelled = FALSE;
    BOOL m_applied = FALSE;
    BOOL m_inLongOperation = FALSE;
};

// The readers of the command with their dialogs and status texts (parent: the owner of the
// Import Errors dialog). TRUE when the file was read to its end with an empty log.
BOOL ImportProjectFile(QVLNKHANDLE handle, LPCSTR path, CWnd* parent, CQvDoc* document);
BOOL ImportNodeList(QVLNKHANDLE handle, LPCSTR path, CWnd* parent, CQvDoc* document);
BOOL ImportLinkRuleFile(QVLNKHANDLE handle, LPCSTR path, CWnd* parent, BOOL addMode,
                        CQvDoc* document);
// The command: the Open dialog, the reader its type chooses. IDOK or IDCANCEL.
int ImportProjectText(CWnd* parent, CQvDoc* document);

// The word's code among the keywords of link statements, -1 when it is none.
int LinkKeywordCode(LPCSTR word);
