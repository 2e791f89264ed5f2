// The project-text import: the session's progress and stop, the section readers and the command
// (see project_text_import.h).
#include "app/project_text_import.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/import_errors_dlg.h"
#include "app/project_paths.h"
#include "app/project_text_export.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "foundation/dialog_help.h"
#include "foundation/problem.h"
#include "platform/afx/afx_app.h"
#include "platform/afx/afx_dlgs.h"
#include "platform/afx/afx_exception.h"
#include "platform/core/codepage.h"
#include "publish/entries/viewer_entries.h"

namespace {

// Reads project text token by token and stores it in the link store and the document. The command
// picks a reader by the chosen file type, and the reader works through a session that holds the
// tokenizer, the message log, the stop flag and the mark that something was stored. Project files
// are dispatched on section start words; the replaceable sections are parsed to their end word
// before they are stored, while node lines are stored as they are read. After a bad section
// reading resumes at the next start word. Closing, marking the document, showing the log and the
// final status follow in that order.
constexpr char kProject[] = "__PROJECT__";
// Has to hold the start words that ReadProjectFile handles. ImportRecover stops at these words
// alone, so a section missing here would be skipped after an error in the one before it.
constexpr const char* kSectionStarts[] = {"SETTINGS_START",
                                          "FILES_START",
                                          "ACCESS_START",
                                          "DEFAULTFRAMES_START",
                                          "VIEWERFRAMES_START",
                                          "BROWSEPATH_START",
                                          "STRUCTUREMAPPINGS_START",
                                          "HYPERLINKMAPPINGS_START",
                                          "NODE_START",
                                          "LINK_START"};

BOOL IsSectionStart(LPCSTR word) {
    for (const char* start : kSectionStarts)
        if (AnsiEqualNoCase(word, start)) return TRUE;
    return FALSE;
}

// May be null, without an application or without a frame; the callers test for it.
CQvFrame* MainFrame() {
    CQvApp* app = QvGetApp();
    return app ? app->GetMainFrame() : nullptr;
}

// A store that cannot fail after a good parse but for memory.
void Must(BOOL ok) {
    // The exception leaves the readers and reaches ImportProjectText, which reports it; on the way
    // the session's destructor ends the long operation.
    if (!ok) throw CMemoryException();
}

// Clears first, as the new values would otherwise follow the old ones. An empty list leaves the
// key without entries.
void ReplaceList(QVLNKHANDLE h, LPCSTR key, const std::vector<std::string>& values) {
    Must(QVLNKCLEARENTRIES(h, kProject, key));
    for (const std::string& v : values) Must(QVLNKADDENTRY(h, kProject, key, v.c_str()));
}

// Declared ahead because Frames uses it and its definition follows the class.
short LeadingSize(const char* word);

// The readers of the sections a replace reads, each parsing to its end keyword first.
class SectionReader {
public:
    SectionReader(ImportSession& s, CQvDoc* doc) : m_s(s), m_doc(doc), m_h(s.Handle()) {}

    // A token that is neither a line start nor the end keyword; the end logs its own message.
    BOOL Unexpected(int result, LPCSTR end) {
        // Logs and returns FALSE in one step, so that a reader can return this call directly.
        if (result == kTokenWord)
            m_s.Log(std::string("Unexpected token ") + m_buf + " on line " + m_s.LineText() +
                    ". Expecting " + end + ".");
        else
            CutOff(result, end);
        return FALSE;
    }
    void CutOff(int result, LPCSTR end) {
        // A result other than the end of the text gets no message here; the reader's FALSE is all
        // that tells of it.
        if (result == kTokenEnd)
            m_s.Log(std::string("Expecting ") + end + " on line " + m_s.LineText());
    }
    BOOL IsWord(int result, LPCSTR word) const {
        return result == kTokenWord && AnsiEqualNoCase(m_buf, word);
    }

    // Collects the pairs up to the end word and stores them afterwards, so a bad line leaves the
    // old settings untouched. For a setting given twice the later value stays, since storing
    // clears the key again.
    BOOL Settings() {
        std::vector<std::pair<const char*, std::string>> values;
        char* value = m_value;
        for (;;) {
            const int r = m_s.Next(m_buf, sizeof m_buf);
            if (IsWord(r, "SETTINGS_END")) break;
            if (r != kTokenWord) {
                CutOff(r, "SETTINGS_END");
                return FALSE;
            }
            if (AnsiEqualNoCase(m_buf, "AuthorVersion")) {
                // The value still has to be taken off the text, or the loop would meet it as the
                // next setting name.
                m_s.Next(value, kImportSettingSize);  // written, never read back
                continue;
            }
            const ProjectTextSetting* setting = nullptr;
            for (const ProjectTextSetting& s : kProjectTextSettings)
                if (AnsiEqualNoCase(m_buf, s.name)) setting = &s;
            if (!setting) return Unexpected(r, "SETTINGS_END");
            if (!m_s.ExpectString(value, kImportSettingSize)) return FALSE;
            // The pair gets its own copy of the text, as the buffer is filled again by the next
            // setting.
            values.emplace_back(setting->key, value);
        }
        for (const auto& [key, v] : values) ReplaceList(m_h, key, {v});
        m_s.MarkApplied();
        return TRUE;
    }

    // Sorts the paths into categories by their final extension, then replaces the list of every
    // category met. A category without a path in the section keeps its old list.
    BOOL Files() {
        std::vector<std::pair<int, std::string>> files;  // by category, in file order
        std::vector<int> categories;
        for (;;) {
            // When the user stops here nothing of the section has been stored yet, and
            // ImportRecover sees the stop flag and does not read on.
            if (!m_s.ImportProgress()) return FALSE;
            const int r = m_s.Next(m_buf, sizeof m_buf);
            if (IsWord(r, "FILES_END")) break;
            if (r == kTokenWord) return Unexpected(r, "FILES_END");
            if (r != kTokenString) {
                CutOff(r, "FILES_END");
                return FALSE;
            }
            const std::string path = m_buf;
            const size_t dot = path.rfind('.'), slash = path.find_last_of("\\/:");
            // A dot in a directory does not count: c:\v1.0\readme has no extension and is passed
            // over without a message.
            if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) continue;
            const int c = m_doc->FindFileCategory(path.substr(dot).c_str(),
                                                  kCategoryFilterGroup | kCategoryHidden, 0);
            if (c < 0 || !m_doc->GetCategoryKey(c)) continue;  // no visible category
            bool met = false;
            // A category is noted once however many of its paths are met, so its list is cleared
            // and filled a single time below.
            for (int known : categories) met |= known == c;
            if (!met) categories.push_back(c);
            files.emplace_back(c, path);
        }
        for (int c : categories) {
            std::vector<std::string> values;
            for (const auto& [category, path] : files)
                if (category == c) values.push_back(path);
            ReplaceList(m_h, m_doc->GetCategoryKey(c), values);
        }
        // When no path found a category nothing was stored, and the document needs no mark.
        if (!categories.empty()) m_s.MarkApplied();
        return TRUE;
    }

    // The comma is read into m_buf and overwrites the word there, so a caller has to be done with
    // comparing that word before its first field.
    BOOL Field(char* buffer, int size) {
        return m_s.ExpectKeyword(m_buf, sizeof m_buf, ",") && m_s.ExpectString(buffer, size);
    }

    // Reads the button lines that WriteAccess writes and formats them into stored entries. The old
    // list is replaced after ACCESS_END, so a bad line loses none of it.
    BOOL Access() {
        std::vector<std::string> entries;
        for (;;) {
            const int r = m_s.Next(m_buf, sizeof m_buf);
            if (IsWord(r, "ACCESS_END")) break;
            if (r != kTokenWord) {
                CutOff(r, "ACCESS_END");
                return FALSE;
            }
            CAccessNode node;
            // a and b take caption and status for all three kinds and c the kind's own value; d is
            // filled and used for Index alone.
            char a[kImportNameSize], b[kImportNameSize], c[kImportNameSize], d[kImportNameSize];
            if (AnsiEqualNoCase(m_buf, "Text")) {
                if (!Field(a, sizeof a) || !Field(b, sizeof b) || !Field(c, sizeof c)) return FALSE;
                node.m_kind = kAccessText;
                node.m_nodeId = c;
            } else if (AnsiEqualNoCase(m_buf, "Macro")) {
                if (!Field(a, sizeof a) || !Field(b, sizeof b) || !Field(c, sizeof c)) return FALSE;
                node.m_kind = kAccessMacro;
                node.m_macro = c;
            } else if (AnsiEqualNoCase(m_buf, "Index")) {
                if (!Field(a, sizeof a) || !Field(b, sizeof b) || !Field(c, sizeof c) ||
                    !Field(d, sizeof d))
                    return FALSE;
                node.m_kind = kAccessIndex;
                node.m_index = c;
                node.m_indexName = d;
            } else {
                return Unexpected(r, "ACCESS_END");
            }
            node.m_caption = a;
            node.m_status = b;
            std::string entry;
            entries.push_back(CAccessNode::Format(entry, node));
        }
        ReplaceList(m_h, "__ACCESSNODES__", entries);
        m_s.MarkApplied();
        return TRUE;
    }

    // One unquoted field after its comma; a field that is no word logs its message.
    BOOL FrameWord(LPCSTR message) {
        if (!m_s.ExpectKeyword(m_buf, sizeof m_buf, ",")) return FALSE;
        const int r = m_s.Next(m_buf, sizeof m_buf);
        // Punctuation arrives as a word too, so a comma standing where a field is due has to be
        // told apart by its first character.
        if (r == kTokenWord && !IsProjectTextPunctuation(static_cast<unsigned char>(m_buf[0])))
            return TRUE;
        m_s.Log(std::string(message) + m_s.LineText());
        return FALSE;
    }

    // Serves both frame sections; key and end word come from the caller, and library fixes the
    // target.
    BOOL Frames(LPCSTR key, LPCSTR end, BOOL library) {
        std::vector<std::string> entries;
        for (;;) {
            const int r = m_s.Next(m_buf, sizeof m_buf);
            if (IsWord(r, end)) break;
            if (r != kTokenString) return Unexpected(r, end);
            CViewerFrame frame;
            frame.m_name = m_buf;
            if (!FrameWord("Expecting Quorvel, Web or Both in line ")) return FALSE;
            // With library set the target word must still be present, but 1 is stored whatever it
            // says. Otherwise a word that is not known counts as Both, 3.
            frame.m_target = library                             ? 1
                             : AnsiEqualNoCase(m_buf, "Quorvel") ? 1
                             : AnsiEqualNoCase(m_buf, "Web")     ? 2
                                                                 : 3;
            if (!FrameWord("Expecting Left, Right Top or Bottom in line ")) return FALSE;
            // Words that are not known become 2, the value that PositionWord writes as "Top".
            frame.m_position = AnsiEqualNoCase(m_buf, "Left")     ? 0
                               : AnsiEqualNoCase(m_buf, "Right")  ? 1
                               : AnsiEqualNoCase(m_buf, "Bottom") ? 3
                                                                  : 2;
            if (!FrameWord("Expecting Auto, Fixed or Resizable in line ")) return FALSE;
            // Words that are not known become 1, the value that SizingWord writes as "Resizable".
            frame.m_sizing = AnsiEqualNoCase(m_buf, "Auto")    ? 0
                             : AnsiEqualNoCase(m_buf, "Fixed") ? 2
                                                               : 1;
            if (!FrameWord("Expecting number at end of line ")) return FALSE;
            frame.m_size = LeadingSize(m_buf);
            std::string entry;
            entries.push_back(CViewerFrame::Format(entry, frame));
        }
        ReplaceList(m_h, key, entries);
        m_s.MarkApplied();
        return TRUE;
    }

    BOOL BrowsePath() {
        std::vector<std::string> entries;
        for (;;) {
            const int r = m_s.Next(m_buf, sizeof m_buf);
            if (IsWord(r, "BROWSEPATH_END")) break;
            if (r == kTokenWord) {
                m_s.Log("Expected node ID or \"<separator>\" on line " + m_s.LineText() + ": " +
                        m_buf);
                return FALSE;
            }
            if (r != kTokenString) {
                CutOff(r, "BROWSEPATH_END");
                return FALSE;
            }
            // The separator word becomes an empty entry, the form in which WriteBrowsePath expects
            // it.
            entries.push_back(AnsiEqualNoCase(m_buf, "<separator>") ? "" : m_buf);
        }
        ReplaceList(m_h, "BrowsePath", entries);
        m_s.MarkApplied();
        return TRUE;
    }

    // The lines of a mapping section: document = rule file (several when many).
    BOOL Mappings(LPCSTR end, LPCSTR message, BOOL many,
                  std::vector<std::pair<std::string, std::vector<std::string>>>& lines) {
        for (;;) {
            // Reads a whole line into a local pair before it joins lines. The caller acts when
            // this returns TRUE, so after a bad line the rule files in the document are as before.
            const int r = m_s.Next(m_buf, sizeof m_buf);
            if (IsWord(r, end)) return TRUE;
            BOOL ok = r == kTokenString;
            std::pair<std::string, std::vector<std::string>> line;
            // Copied now, because the equals sign is read into the same buffer.
            line.first = m_buf;
            char rule[kImportNameSize];
            if (ok) ok = m_s.ExpectKeyword(m_buf, sizeof m_buf, "=");
            while (ok) {
                ok = m_s.ExpectString(rule, sizeof rule);
                if (!ok) break;
                line.second.emplace_back(rule);
                // With a single rule file allowed nothing is read ahead, and the next token starts
                // a new line.
                if (!many) break;
                const int after = m_s.Next(m_buf, sizeof m_buf);
                if (after == kTokenWord && !std::string(m_buf).compare(",")) continue;
                // The token after the last rule file belongs to the next line or is the end word,
                // so it goes back for the outer loop. In "a"="x","y" the comma after "x" continues
                // the list, and the token after "y" is returned.
                m_s.PushBack();
                break;
            }
            if (!ok) {
                // r is still the result of the line's first token. A text that ends between two
                // lines is told as a missing end word, one that ends within a line with the
                // general message.
                if (r == kTokenEnd) {
                    CutOff(r, end);
                } else {
                    m_s.Log(std::string(message) + m_s.LineText() + ": " + m_buf);
                }
                return FALSE;
            }
            lines.push_back(std::move(line));
        }
    }

    BOOL StructureMappings() {
        std::vector<std::pair<std::string, std::vector<std::string>>> lines;
        if (!Mappings("STRUCTUREMAPPINGS_END", "Expected <filename>=<rulefile> on line ", FALSE,
                      lines))
            return FALSE;
        // The names are copied before the first removal, as removing entries while walking them by
        // index could shift those still to come.
        std::vector<std::string> rules;
        for (int i = 0, n = m_doc->GetStructureRuleFileCount(); i < n; ++i)
            rules.emplace_back(m_doc->GetStructureRuleFileEntry(i));
        for (const std::string& rule : rules) m_doc->RemoveStructureRuleFile(rule.c_str());
        // files[0] exists, because Mappings returns no line without at least one rule file. The
        // old rule files have to be gone first, or the loop above would remove the new ones.
        for (const auto& [document, files] : lines)
            m_doc->SetStructureRuleFile(document.c_str(), files[0].c_str());
        m_s.MarkApplied();
        return TRUE;
    }

    BOOL HyperlinkMappings() {
        std::vector<std::pair<std::string, std::vector<std::string>>> lines;
        if (!Mappings("HYPERLINKMAPPINGS_END",
                      "Expected <filename>=<rulefile>[,<rulefile>...] on line ", TRUE, lines))
            return FALSE;
        // Copied for the same reason as in StructureMappings: the removal below changes the list
        // that is being read.
        std::vector<std::string> rules;
        for (int i = 0, n = m_doc->GetHyperlinkRuleFileCount(); i < n; ++i)
            rules.emplace_back(m_doc->GetHyperlinkRuleFileEntry(i));
        for (const std::string& rule : rules) m_doc->RemoveHyperlinkRuleFile(rule.c_str());
        for (const auto& [document, files] : lines) {
            for (const std::string& file : files) {
                // Documents of one title share their rule files: each title once.
                BOOL held = FALSE;
                // The count is taken again for every file, so one added just before is seen. With
                // "x.hl","X.txt" on a line the second is not added, as the titles match without
                // case.
                for (int i = 0, n = m_doc->GetHyperlinkRuleCount(document.c_str()); i < n; ++i) {
                    std::string existing;
                    m_doc->GetHyperlinkRuleFile(document.c_str(), i, existing);
                    held |= AnsiEqualNoCase(PathTitle(existing), PathTitle(file));
                }
                if (!held) m_doc->AddHyperlinkRuleFile(document.c_str(), file.c_str());
            }
        }
        m_s.MarkApplied();
        return TRUE;
    }

private:
    ImportSession& m_s;
    CQvDoc* m_doc;
    QVLNKHANDLE m_h;
    // Holds the last token and is shared by the helpers above; what is needed after the next read
    // has to be copied first.
    char m_buf[kImportNameSize] = {};
    char m_value[kImportSettingSize] = {};
};

// The leading decimal number of a word, 0 when it has none, at most the largest size.
short LeadingSize(const char* word) {
    // Stops at the first character that is no digit: "12pt" gives 12 and "abc" gives 0. The limit
    // applies after every digit, so 40000 becomes 32767, and a long row of digits cannot overflow,
    // the largest step being 32767 * 10 + 9.
    long value = 0;
    for (; *word >= '0' && *word <= '9'; ++word)
        value = std::min(value * 10 + (*word - '0'), 32767L);
    return static_cast<short>(value);
}

}  // namespace

// Matters when an exception leaves a reader before ImportEnd. After ImportEnd the flag is clear,
// so the long operation is not ended twice.
ImportSession::~ImportSession() {
    if (m_inLongOperation)
        if (CQvFrame* frame = MainFrame()) frame->EndLongOperation();
}

BOOL ImportSession::Open(LPCSTR path) {
    // Set before the file is opened; it is the name without its directory that the progress text
    // shows.
    m_displayName = AnsiLowerString(PathFileName(path));
    return m_tokens.ImportTokenizerOpen(path, IsProjectTextPunctuation);
}

// Reads from memory with the same punctuation rule as Open, so the section readers work alike on
// both. The text is moved into the byte source, which the tokenizer then owns.
void ImportSession::OpenText(std::string text, std::string displayName) {
    m_displayName = std::move(displayName);
    m_tokens.ImportTokenizerOpen(std::make_unique<MemoryByteSource>(std::move(text)),
                                 IsProjectTextPunctuation);
}

BOOL ImportSession::AskStop() {
    return AfxMessageBox("Do you really want to stop importing?", MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

void ImportSession::Status(const std::string& text) {
    SetStatusText(text.c_str());
}

// Clears an earlier stop and takes the first progress step, so the answer can already be FALSE.
// The flag is set when a frame really began the long operation, which keeps begin and end paired.
BOOL ImportSession::ImportBegin() {
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) main->UpdateWindow();
    m_cancelled = FALSE;
    if (CQvFrame* frame = MainFrame()) {
        frame->BeginLongOperation();
        m_inLongOperation = TRUE;
    }
    return ImportProgress();
}

BOOL ImportSession::ImportProgress() {
    // Once stopped the session stays stopped, and the user is not asked again.
    if (m_cancelled) return FALSE;
    const uint64_t size = m_tokens.ImportTokenizerSize();
    // Multiplied in 64 bits, as the position times 100 can pass 32 bits: 50,000,000 * 100 is
    // 5,000,000,000. An empty source gives 0 and avoids a division by zero.
    const uint64_t percent = size ? uint64_t(m_tokens.ImportTokenizerPosition()) * 100 / size : 0;
    Status("Importing " + m_displayName + " (Esc interrupts): " + std::to_string(percent) +
           "% complete...");
    CQvFrame* frame = MainFrame();
    if (frame && !frame->PumpMessages()) {
        // The long operation is suspended around the question and begun again whatever the answer,
        // so that the later EndLongOperation still has its beginning.
        if (m_inLongOperation) frame->EndLongOperation();
        if (AskStop()) m_cancelled = TRUE;
        if (m_inLongOperation) frame->BeginLongOperation();
    }
    return !m_cancelled;
}

void ImportSession::ImportEnd(BOOL success) {
    if (m_inLongOperation) {
        if (CQvFrame* frame = MainFrame()) frame->EndLongOperation();
        // Cleared so that the destructor does not end the long operation a second time.
        m_inLongOperation = FALSE;
    }
    Status(success ? "Import completed successfully" : "Import not completed");
}

// A token that is too long is handed on in its shortened form and reading continues. The warning
// stays in the log, though, and that is enough for the import to be reported as not completed.
int ImportSession::Next(char* buffer, int size) {
    BOOL truncated = FALSE;
    const int r = m_tokens.ImportTokenizerNext(buffer, size, &truncated);
    if (truncated) Log("Warning: string too long on line " + LineText() + ": " + buffer);
    return r;
}

BOOL ImportSession::ExpectString(char* buffer, int size) {
    if (Next(buffer, size) == kTokenString) return TRUE;
    Log("Expecting string on line " + LineText());
    return FALSE;
}

// Serves for punctuation as well as for words, and overwrites buffer with what was read.
BOOL ImportSession::ExpectKeyword(char* buffer, int size, LPCSTR word) {
    if (Next(buffer, size) == kTokenWord && AnsiEqualNoCase(buffer, word)) return TRUE;
    Log(std::string("Expecting ") + word + " on line " + LineText());
    return FALSE;
}

// Skips ahead to the next section start after an error, or past a section that is not wanted.
// FALSE means that there is nothing to go on with: the user stopped or no further section follows.
BOOL ImportSession::ImportRecover(BOOL log) {
    if (m_cancelled) return FALSE;
    char buffer[kImportNameSize];
    for (;;) {
        BOOL truncated = FALSE;  // skipped text is not warned about
        const int r = m_tokens.ImportTokenizerNext(buffer, sizeof buffer, &truncated);
        // Quoted text is passed over, so a string "NODE_START" within a section is not taken for
        // the start of one.
        if (r == kTokenString) continue;
        if (r != kTokenWord) return FALSE;
        if (IsSectionStart(buffer)) {
            if (log) Log("Recovering from line " + LineText());
            // Put back so that the loop of ReadProjectFile reads the start word again and
            // dispatches on it.
            PushBack();
            return TRUE;
        }
    }
}

// Reads id, name and isolation word, up to NODE_END in a section or to the end of the text in a
// node list file. Nodes are stored line by line, so those before an error or a stop remain.
BOOL ImportSession::ReadNodeLines(BOOL section) {
    char id[kImportNameSize], name[kImportNameSize], word[kImportNameSize];
    for (;;) {
        if (!ImportProgress()) return FALSE;
        const int r = Next(id, sizeof id);
        if (section) {
            if (r == kTokenWord && AnsiEqualNoCase(id, "NODE_END")) return TRUE;
            if (r == kTokenWord) {
                Log(std::string("Unexpected token ") + id + " on line " + LineText() +
                    ". Expecting NODE_END.");
                return FALSE;
            }
            if (r != kTokenString) {
                Log("Expecting NODE_END on line " + LineText());
                return FALSE;
            }
        } else {
            // The end of the text is the regular finish of a node list; another negative result
            // that is no word is a failure.
            if (r == kTokenEnd || (r < 0 && r != kTokenWord)) return r == kTokenEnd;
            if (r == kTokenWord) {
                Log("Expecting string on line " + LineText());
                return FALSE;
            }
        }
        if (!ExpectKeyword(word, sizeof word, ",") || !ExpectString(name, sizeof name) ||
            !ExpectKeyword(word, sizeof word, ","))
            return FALSE;
        WORD bits = 0;
        // These words are compared with case, unlike the keywords: "Yes" is refused.
        if (Next(word, sizeof word) != kTokenWord ||
            (std::string(word) != "yes" && std::string(word) != "no" &&
             std::string(word) != "view")) {
            Log("Expecting yes, no or view at end of line " + LineText());
            return FALSE;
        }
        // Tested after the whole line has been read, and before anything is stored for it.
        if (!*id) {
            Log("Empty node ID on line " + LineText());
            return FALSE;
        }
        // yes gives 1, view 3 and no 0; the result takes the place of the two isolation flags
        // cleared below.
        bits = std::string(word) == "yes" ? 1 : std::string(word) == "view" ? 3 : 0;
        // An existing node keeps its other flags (new, media kinds).
        WORD flags = 0;
        // A node that is new or whose details cannot be read starts from 0, whatever the call may
        // have left in flags.
        if (QVLNKNODEPOS(Handle(), id) < 0 || !QVLNKGETNODEINFO(Handle(), id, nullptr, 0, &flags))
            flags = 0;
        flags =
            static_cast<WORD>((flags & ~(QVLNK_NODE_ISOLATED | QVLNK_NODE_RULE_ISOLATION)) | bits);
        Must(QVLNKADDNODE(Handle(), id, name, flags));
        // Marked for every node, since an error on a later line does not take the stored ones
        // back.
        MarkApplied();
    }
}

// Reads sections until something other than a word comes. Without replace it takes nodes, links
// and files and skips the other known sections; a section that fails is logged and the following
// ones are still read.
BOOL ImportSession::ReadProjectFile(CQvDoc* document, BOOL replace) {
    SectionReader sections(*this, document);
    char buffer[kImportNameSize];
    int r = kTokenWord;
    for (;;) {
        if (m_cancelled) return FALSE;
        r = Next(buffer, sizeof buffer);
        if (r != kTokenWord) break;
        const std::string word = buffer;
        auto is = [&](LPCSTR start) { return AnsiEqualNoCase(word, start); };
        BOOL ok = TRUE;
        BOOL recoverQuietly = FALSE;
        // This and the next two sections are tested before the replace check, so they are read in
        // both modes. Moved below it, they would be skipped when settings are to be kept.
        if (is("NODE_START")) {
            ok = ReadNodeLines(TRUE);
        } else if (is("LINK_START")) {
            ok = ReadLinkStatements(TRUE, FALSE);
        } else if (is("FILES_START")) {
            ok = sections.Files();
        } else if (IsSectionStart(buffer) && !replace) {
            recoverQuietly = TRUE;
        } else if (is("SETTINGS_START")) {
            ok = sections.Settings();
        } else if (is("ACCESS_START")) {
            ok = sections.Access();
        } else if (is("DEFAULTFRAMES_START")) {
            ok = sections.Frames("DefaultViewFrames", "DEFAULTFRAMES_END", FALSE);
        } else if (is("VIEWERFRAMES_START")) {
            ok = sections.Frames("ViewerFrames", "VIEWERFRAMES_END", TRUE);
        } else if (is("BROWSEPATH_START")) {
            ok = sections.BrowsePath();
        } else if (is("STRUCTUREMAPPINGS_START")) {
            ok = sections.StructureMappings();
        } else if (is("HYPERLINKMAPPINGS_START")) {
            ok = sections.HyperlinkMappings();
        } else {
            Log("Unknown token on line " + LineText());
            ok = FALSE;
        }
        if (recoverQuietly) {
            if (!ImportRecover(FALSE)) {
                // No section follows the one skipped on purpose, which is a regular finish and
                // must not look like one inside the file.
                r = kTokenEnd;
                break;
            }
        } else if (!ok && !ImportRecover(TRUE)) {
            // Leaves r at the word value, so that the result below is FALSE.
            r = kTokenWord;  // ended inside the file
            break;
        }
    }
    // Success also needs an empty log: a single warning about a shortened string makes the answer
    // FALSE, even when all sections were stored.
    return r != kTokenWord && !m_cancelled && m_log.empty();
}

namespace {

void ShowLog(const ImportSession& s, CWnd* parent) {
    if (s.ImportLog().empty()) return;
    CImportErrorsDlg dialog(s.ImportLog(), parent);
    dialog.DoModal();
}

// Opens and starts a session; FALSE (with the status set) when it cannot start.
BOOL Start(ImportSession& s, LPCSTR path) {
    if (!s.Open(path)) {
        ShowProblem();
        s.Status("Import not completed");
        return FALSE;
    }
    // The first progress step may already have been stopped by the user. The long operation has
    // begun by then, so ImportEnd is needed besides Close.
    if (!s.ImportBegin()) {
        s.Close();
        s.ImportEnd(FALSE);
        return FALSE;
    }
    return TRUE;
}

void MarkOutOfDate(const ImportSession& s, CQvDoc* document) {
    // Depends on what was stored and not on success, because an import that failed halfway may
    // have changed the project.
    if (s.Applied() && document) document->SetDBOutOfDate(1);
}

}  // namespace

// The answer is the reader's own result, while the status text also asks for an empty log: a node
// name that was cut short gives TRUE and the status "Import not completed".
BOOL ImportNodeList(QVLNKHANDLE handle, LPCSTR path, CWnd* parent, CQvDoc* document) {
    ImportSession s(handle);
    if (!Start(s, path)) return FALSE;
    const BOOL ok = s.ReadNodeLines(FALSE);
    s.Close();
    MarkOutOfDate(s, document);
    ShowLog(s, parent);
    s.ImportEnd(ok && s.ImportLog().empty());
    return ok;
}

// Result and status differ in the same way as in ImportNodeList. addMode goes to the statement
// reader, which gets FALSE for the same argument when it runs within a project file.
BOOL ImportLinkRuleFile(QVLNKHANDLE handle, LPCSTR path, CWnd* parent, BOOL addMode,
                        CQvDoc* document) {
    ImportSession s(handle);
    if (!Start(s, path)) return FALSE;
    const BOOL ok = s.ReadLinkStatements(FALSE, addMode);
    s.Close();
    MarkOutOfDate(s, document);
    ShowLog(s, parent);
    s.ImportEnd(ok && s.ImportLog().empty());
    return ok;
}

BOOL ImportProjectFile(QVLNKHANDLE handle, LPCSTR path, CWnd* parent, CQvDoc* document) {
    const int answer =
        AfxMessageBox("Replace any existing target settings?", MB_YESNOCANCEL | MB_ICONQUESTION);
    // Leaves before a session exists, so nothing has to be closed and the status line stays as it
    // is.
    if (answer == IDCANCEL) return FALSE;
    const std::string name = path;
    // The last letter of the path decides: one ending in t, such as .pjt, brings up the question
    // when the project already has hotwords, one ending in .pjs does not.
    if (QVLNKNUMHOTWORDS(handle) > 0 && !name.empty() &&
        (name.back() == 't' || name.back() == 'T') && AfxMessageBox(3124, MB_YESNO) != IDYES) {
        SetStatusText("Import not completed");
        return FALSE;
    }
    ImportSession s(handle);
    if (!Start(s, path)) return FALSE;
    const BOOL ok = s.ReadProjectFile(document, answer == IDYES);
    s.Close();
    MarkOutOfDate(s, document);
    ShowLog(s, parent);
    // ok already includes the test for an empty log, so it is passed on alone.
    s.ImportEnd(ok);
    return ok;
}

int ImportProjectText(CWnd* parent, CQvDoc* document) {
    CFileDialog dialog(TRUE, nullptr, nullptr,
                       OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                       "Project Text File (*.pjt)|*.pjt|Project Settings File (*.pjs)|*.pjs|"
                       "Link Rule File (*.lr)|*.lr|Node List File (*.nde)|*.nde|"
                       "V2.0 Link Rule File (*.lr)|*.lr||",
                       parent);
    // Kept in a variable because the dialog structure holds a pointer into it until DoModal
    // returns.
    const std::string directory = document->GetProjectDir(FALSE);
    dialog.m_ofn.lpstrTitle = "Import";
    dialog.m_ofn.lpstrInitialDir = directory.c_str();
    dialog.m_ofn.nFilterIndex = 1;
    dialog.m_nIDHelp = GetDialogHelpId("Import");
    if (dialog.DoModal() != IDOK) return IDCANCEL;
    const std::string path = dialog.GetPathName();
    const QVLNKHANDLE h = document->GetLinkHandle();
    try {
        // The type chosen in the dialog decides, not the extension of the file. Types 1 and 2 both
        // go to the project reader; 3 and 5 share the extension .lr and differ in the add mode.
        switch (dialog.m_ofn.nFilterIndex) {
            case 3:
                ImportLinkRuleFile(h, path.c_str(), parent, FALSE, document);
                break;
            case 4:
                ImportNodeList(h, path.c_str(), parent, document);
                break;
            case 5:
                ImportLinkRuleFile(h, path.c_str(), parent, TRUE, document);
                break;
            default:
                ImportProjectFile(h, path.c_str(), parent, document);
                break;
        }
    } catch (CMemoryException&) {
        // The session is already destroyed here and its ImportEnd was skipped, so the final status
        // has to be set by hand.
        ReportProblem(2001);
        SetStatusText("Import not completed");
    }
    // Says that a file was chosen; whether its import succeeded shows in the status line and the
    // log.
    return IDOK;
}
