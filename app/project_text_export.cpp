// The project-text writer and the Export command (see project_text_export.h).
#include "app/project_text_export.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "app/project_paths.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "foundation/dialog_help.h"
#include "foundation/problem.h"
#include "platform/afx/afx_app.h"
#include "platform/afx/afx_dlgs.h"
#include "platform/afx/afx_file.h"
#include "platform/core/codepage.h"
#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "publish/entries/viewer_entries.h"

namespace {

// Turns a project's settings, lists, nodes and links into text sections and saves them as one
// file. The command runs a dialog and passes the chosen path to the file routine, which opens a
// work file, picks the writers by extension and replaces the target on success. The section
// writers fetch entries from the link store or the document, quote them and append them to a
// shared text buffer. That buffer keeps a failure flag which is not reset, so a writer may ignore
// single write results and return the flag at its end.
constexpr char kProject[] = "__PROJECT__";
// Collected text goes to the file once it reaches 65536 bytes, so the many short pieces do not
// become file writes of their own.
constexpr size_t kFlushSize = 1 << 16;

}  // namespace

// The import looks setting names up in this same table, so a changed name also changes what it
// accepts. Name and key may differ: "Title" is stored under "__LIBRARY_TITLE__". The size is
// fixed, so a row taken out without lowering it would leave null pointers at the end, which the
// loops over the table would then use.
const ProjectTextSetting kProjectTextSettings[22] = {
    {"AuthorVersion", "AuthorVersion"},
    {"Title", "__LIBRARY_TITLE__"},
    {"AboutText", "__LIBRARY_ABOUTTEXT__"},
    {"StartMacro", "__LIBRARY_STARTMACRO__"},
    {"EndMacro", "__LIBRARY_ENDMACRO__"},
    {"HeaderNode", "__LIBRARY_HEADERNODE__"},
    {"FooterNode", "__LIBRARY_FOOTERNODE__"},
    {"ViewerBars", "ViewerBars"},
    {"ViewerSizing", "ViewerSizing"},
    {"MasterIndex", "MasterIndex"},
    {"TitlePage", "TitlePage"},
    {"HomePage", "HomePage"},
    {"HomePageTargetFile", "HomePageTargetFile"},
    {"ServerDirectory", "ServerDirectory"},
    {"CGIBINDirectory", "CGIBINDirectory"},
    {"HTMLHeaderFile", "HTMLHeaderFile"},
    {"HTMLFooterFile", "HTMLFooterFile"},
    {"Version", "__LIBRARY_VERSION__"},
    {"ViewBackground", "ViewBackground"},
    {"WindowsOutput", "WindowsOutput"},
    {"MacOutput", "MacOutput"},
    {"WebOutput", "WebOutput"},
};

namespace {

// Lets the program repaint between items; Escape does not stop an export.
void Pump() {
    // The result of PumpMessages, which the import takes as a request to stop, is dropped here.
    // Without an application or a main frame nothing is pumped.
    CQvApp* app = QvGetApp();
    if (CQvFrame* frame = app ? app->GetMainFrame() : nullptr) frame->PumpMessages();
}

void Tell(const std::string& text) {
    AfxMessageBox(text.c_str(), MB_OK);
}

// WriteLine adds its own CR LF, so the one after "_END" leaves an empty line between sections.
BOOL Section(ProjectTextFile& file, const char* name, BOOL start) {
    return file.WriteLine(std::string(name) + (start ? "_START" : "_END\r\n"));
}

// The entries of a __PROJECT__ list, each read whole; a failed count or entry is told with the
// given messages and the entry skipped.
BOOL ReadList(QVLNKHANDLE h, const char* key, std::vector<std::string>& values,
              const std::string& countMessage, const std::string& entryMessage) {
    values.clear();
    const LONG n = QVLNKNUMENTRIES(h, kProject, key);
    if (n < 0) {
        // A key without values has no list; only a real failure is told.
        if (QVLNKLASTERRORCODE(h) == QVLNK_ERR_NOTFOUND) return TRUE;
        // The callers do not look at the result: after this message they go on with an empty list,
        // and the section gets its start and end lines with nothing between them.
        Tell(countMessage);
        return FALSE;
    }
    for (LONG i = 0; i < n; ++i) {
        Pump();
        std::string value;
        if (!QVLNKGETENTRY(h, kProject, key, i, value)) {
            Tell(entryMessage + std::to_string(i));
            // A skipped entry leaves no gap: when entry 1 of 0, 1 and 2 fails, entry 2 takes
            // position 1 in values.
            continue;
        }
        values.push_back(std::move(value));
    }
    return TRUE;
}

// Writes a line for a setting without a value too, with "" after the name. A replacing import then
// stores an empty value over whatever the target project had.
BOOL WriteSettings(ProjectTextFile& file, QVLNKHANDLE h) {
    for (const ProjectTextSetting& s : kProjectTextSettings) {
        Pump();
        std::string value;
        const LONG n = QVLNKNUMENTRIES(h, kProject, s.key);
        // A count of 0 and a key that is not found both fall through with value empty. Another
        // failure of the count, or a first entry that cannot be read, leaves the line out.
        if ((n < 0 && QVLNKLASTERRORCODE(h) != QVLNK_ERR_NOTFOUND) ||
            (n > 0 && !QVLNKGETENTRY(h, kProject, s.key, 0, value))) {
            Tell(std::string("Could not export setting ") + s.key + ".");
            continue;
        }
        file.Write(std::string(s.name) + " ");
        WriteQuotedString(file, value);
        file.WriteLine("");
    }
    return !file.Failed();
}

// Paths follow one another without a category heading, because the import finds the category again
// from the extension of the path.
BOOL WriteFiles(ProjectTextFile& file, CQvDoc* doc, QVLNKHANDLE h) {
    for (int c = 0; c < doc->GetCategoryCount(); ++c) {
        const DWORD flags = doc->GetCategoryFlags(c);
        LPCSTR key = doc->GetCategoryKey(c);
        // The key names the list to read, so a category without one has nothing to export. The
        // import passes the same two flags when it looks up a category.
        if ((flags & (kCategoryFilterGroup | kCategoryHidden)) || !key) continue;
        const LONG n = QVLNKNUMENTRIES(h, kProject, key);
        if (n < 0) {
            if (QVLNKLASTERRORCODE(h) != QVLNK_ERR_NOTFOUND)
                Tell(std::string("Could not export file list: ") + key);
            continue;
        }
        for (LONG i = 0; i < n; ++i) {
            Pump();
            std::string path;
            if (!QVLNKGETENTRY(h, kProject, key, i, path)) {
                Tell("Could not export file name " + std::to_string(i) + ".");
                continue;
            }
            // Stops at the first failed write; the caller then adds no end line and gives up the
            // remaining sections.
            if (!WriteQuotedString(file, path) || !file.WriteLine("")) return FALSE;
        }
    }
    return TRUE;
}

// Rebuilds a button line from its stored entry. The three known kinds share caption and status as
// first fields and then add their own, in the order in which the import's Access reads them back.
BOOL WriteAccess(ProjectTextFile& file, QVLNKHANDLE h) {
    std::vector<std::string> entries;
    ReadList(h, "__ACCESSNODES__", entries, "Could not export access bar button list.",
             "Could not export access bar button ");
    for (const std::string& entry : entries) {
        CAccessNode node;  // a fresh record for every entry
        CAccessNode::Parse(entry, node);
        std::string line;
        switch (node.m_kind) {
            case kAccessText:
                line = "Text," + QuoteProjectText(node.m_caption) + "," +
                       QuoteProjectText(node.m_status) + "," + QuoteProjectText(node.m_nodeId);
                break;
            case kAccessMacro:
                line = "Macro," + QuoteProjectText(node.m_caption) + "," +
                       QuoteProjectText(node.m_status) + "," + QuoteProjectText(node.m_macro);
                break;
            case kAccessIndex:
                line = "Index," + QuoteProjectText(node.m_caption) + "," +
                       QuoteProjectText(node.m_status) + "," + QuoteProjectText(node.m_index) +
                       "," + QuoteProjectText(node.m_indexName);
                break;
            default:
                break;
        }
        file.WriteLine(line);
    }
    return !file.Failed();
}

// A value outside the tables is written as the word the reader maps unknown words to.
const char* TargetWord(short t) {
    // 1 and 2 have words of their own; 0, 3 and other values give "Both", which the import stores
    // as 3.
    return t == 1 ? "Quorvel" : t == 2 ? "Web" : "Both";
}
const char* PositionWord(short p) {
    // 0, 1 and 3 have words of their own; 2 and values outside the table give "Top", which reads
    // back as 2.
    return p == 0 ? "Left" : p == 1 ? "Right" : p == 3 ? "Bottom" : "Top";
}
const char* SizingWord(short s) {
    // 0 and 2 have words of their own; 1 and values outside the table give "Resizable", which
    // reads back as 1.
    return s == 0 ? "Auto" : s == 2 ? "Fixed" : "Resizable";
}

// Serves both frame sections, which differ here by the key alone. A line holds the quoted name,
// three plain words and the size.
BOOL WriteFrames(ProjectTextFile& file, QVLNKHANDLE h, const char* key) {
    std::vector<std::string> entries;
    ReadList(h, key, entries, "Could not export frames.", "Could not export frame ");
    for (const std::string& entry : entries) {
        CViewerFrame frame;
        CViewerFrame::Parse(entry, frame);
        // A negative size becomes 0, since LeadingSize in the import reads digits and no sign.
        file.WriteLine(QuoteProjectText(frame.m_name) + "," + TargetWord(frame.m_target) + "," +
                       PositionWord(frame.m_position) + "," + SizingWord(frame.m_sizing) + "," +
                       std::to_string(frame.m_size < 0 ? 0 : frame.m_size));
    }
    return !file.Failed();
}

// An empty stored entry is a separator and needs a visible word in the text; the import turns
// "<separator>" back into an empty entry.
BOOL WriteBrowsePath(ProjectTextFile& file, QVLNKHANDLE h) {
    std::vector<std::string> entries;
    ReadList(h, "BrowsePath", entries, "Could not export browse path.",
             "Could not export browse entry ");
    for (const std::string& entry : entries)
        file.WriteLine(QuoteProjectText(entry.empty() ? "<separator>" : entry));
    return !file.Failed();
}

// Copies the names first, so the callers can pump messages and query the document in their loops
// without holding pointers into its list.
std::vector<std::string> DocumentsOf(CQvDoc* doc, int category) {
    std::vector<std::string> files;
    for (LONG n = doc->GetCategoryFileCount(category), i = 0; i < n; ++i)
        files.emplace_back(doc->GetCategoryFile(category, i));
    return files;
}

BOOL WriteStructureMappings(ProjectTextFile& file, CQvDoc* doc) {
    const int category = doc->FindFileCategory(".rtf", kCategoryFilterGroup, 0);
    for (const std::string& document : DocumentsOf(doc, category)) {
        Pump();
        std::string rule;
        doc->GetStructureRuleFile(document.c_str(), rule);
        if (rule.empty()) continue;
        file.WriteLine(QuoteProjectText(PathFileName(document)) + "=" +
                       QuoteProjectText(PathFileName(rule)));
    }
    return !file.Failed();
}

BOOL WriteHyperlinkMappings(ProjectTextFile& file, CQvDoc* doc) {
    const int category = doc->FindFileCategory(".rtf", kCategoryFilterGroup, 0);
    // The project's rule files are fetched once, as the rules of the documents below are checked
    // against this list.
    std::vector<std::string> ruleFiles;
    for (int i = 0, n = doc->GetHyperlinkRuleFileCount(); i < n; ++i)
        ruleFiles.emplace_back(doc->GetHyperlinkRuleFileEntry(i));
    for (const std::string& document : DocumentsOf(doc, category)) {
        Pump();
        std::string rules;
        for (int i = 0, n = doc->GetHyperlinkRuleCount(document.c_str()); i < n; ++i) {
            std::string rule;
            doc->GetHyperlinkRuleFile(document.c_str(), i, rule);
            BOOL found = FALSE;
            // The stored strings are compared whole, directory included and without case; the
            // directory is cut off afterwards, for the output.
            for (const std::string& known : ruleFiles) found |= AnsiEqualNoCase(known, rule);
            if (!found) continue;  // the rule file is no longer in the project
            rules += (rules.empty() ? "" : ",") + QuoteProjectText(PathFileName(rule));
        }
        // With no rule file left the line is dropped, since the import requires a string after the
        // equals sign.
        if (!rules.empty()) file.WriteLine(QuoteProjectText(PathFileName(document)) + "=" + rules);
    }
    return !file.Failed();
}

BOOL WriteCategoryList(ProjectTextFile& file, QVLNKHANDLE h, int kind, const std::string& source,
                       std::string& out) {
    // Appends to out a text such as: category "A" containing "n1","n2", category "B" containing
    // "n3", with a space in front. The callers pass an empty out, set the text between the head of
    // their statement and its period, and write no statement when the answer is FALSE.
    const LONG categories = QVLNKNUMREFERENCECATEGORIES(h, kind, source.c_str());
    if (categories < 0) {
        Tell("Could not export categories for reference link from " + source + ".");
        return FALSE;
    }
    for (LONG c = 0; c < categories; ++c) {
        std::string category;
        // Starting at -1 sends a category whose name cannot be read and one whose nodes cannot be
        // counted to the same message.
        LONG nodes = -1;
        if (QVLNKGETREFERENCECATEGORY(h, kind, source.c_str(), c, category))
            nodes = QVLNKNUMREFERENCENODES(h, kind, source.c_str(), category.c_str());
        if (nodes < 0) {
            Tell("Some categories for reference link from " + source + " could not be exported.");
            continue;
        }
        std::string list;
        for (LONG n = 0; n < nodes; ++n) {
            std::string node;
            if (!QVLNKGETREFERENCENODE(h, kind, source.c_str(), category.c_str(), n, node)) {
                Tell("Some nodes for reference link from " + source + " could not be exported.");
                continue;
            }
            list += (list.empty() ? "" : ",") + QuoteProjectText(node);
        }
        if (list.empty()) continue;  // a category without nodes would not read back
        out += (out.empty() ? " category " : ", category ") + QuoteProjectText(category) +
               " containing " + list;
    }
    (void)file;
    return !out.empty();
}

// Gives null for a type without a word, and WriteLinkStatements then skips the link. The reference
// type is handled there before this is called, as its statement has another form.
const char* TypeWord(LONG type) {
    switch (type) {
        case QVLNK_LINK_JUMP:
            return "jump";
        case QVLNK_LINK_FLIP:
            return "flip";
        case QVLNK_LINK_POPUP:
            return "popup";
        case QVLNK_LINK_MACRO:
            return "macro";
        case QVLNK_LINK_FLOATING:
            return "floating";
        case QVLNK_LINK_WEB:
            return "web";
        default:
            return nullptr;
    }
}

}  // namespace

// The text is appended before the size is tested, so the buffer can pass the limit by the length
// of the last piece. Without a file it keeps growing, which is what Text() relies on.
BOOL ProjectTextFile::Write(const std::string& text) {
    m_text += text;
    if (m_file && m_text.size() >= kFlushSize) return Flush();
    return !m_failed;
}

BOOL ProjectTextFile::Flush() {
    // After a failed write nothing more is sent, so the file does not go on after a gap.
    if (!m_file || m_failed) return !m_failed;
    try {
        m_file->Write(m_text.data(), static_cast<UINT>(m_text.size()));
    } catch (CFileException&) {
        // The exception ends here and lives on as the flag, so the writers need no handler of
        // their own.
        m_failed = TRUE;
    }
    m_text.clear();
    return !m_failed;
}

// For example a"b\c becomes "a""b\\c" with its enclosing quotes. An empty value gives "", so a
// field does not vanish from its line.
std::string QuoteProjectText(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (size_t i = 0; i < value.size(); ++i) {
        // Taken as unsigned, so that a byte above 127 does not count as negative and fall under
        // the test for bytes below 32; it is copied unchanged.
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '"') {
            out += "\"\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
            out += "\\n";
            // Passes over the LF that \n already covers. A CR or LF on its own goes to the next
            // case and becomes \x0D or \x0A.
            ++i;
        } else if (c < 32) {
            out += "\\x";
            // The upper four bits, then the lower four: byte 9 gives \x09 and byte 31 gives \x1F.
            // The fixed two digits keep a digit that follows in the value apart from the code.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

BOOL WriteQuotedString(ProjectTextFile& file, const std::string& text) {
    return file.Write(QuoteProjectText(text));
}

BOOL WriteNodeLines(ProjectTextFile& file, QVLNKHANDLE h) {
    const LONG n = QVLNKNUMNODES(h);
    if (n < 0) {
        Tell("Could not export nodes.");
        // A failed count is not a failed write, so the export still succeeds, without node lines.
        return !file.Failed();
    }
    for (LONG i = 0; i < n; ++i) {
        Pump();
        std::string id, name;
        WORD flags = 0;
        if (!QVLNKGETNODEID(h, i, id)) {
            Tell("Could not export details for node " + std::to_string(i) + ".");
            continue;
        }
        if (!QVLNKGETNODEINFO(h, id.c_str(), name, &flags)) {
            Tell("Could not export details for node " + id + ".");
            continue;
        }
        // The rule flag counts together with the isolated flag alone: both give "view", isolated
        // by itself gives "yes", the rule flag by itself gives "no". ReadNodeLines turns the three
        // words back into flag bits.
        const bool isolated = flags & QVLNK_NODE_ISOLATED;
        const char* word = isolated && (flags & QVLNK_NODE_RULE_ISOLATION) ? "view"
                           : isolated                                      ? "yes"
                                                                           : "no";
        file.WriteLine(QuoteProjectText(id) + "," + QuoteProjectText(name) + "," + word);
    }
    return !file.Failed();
}

// Runs twice over the link store, first by hotword and then by node, because reference links can
// start from either. Plain links come from the hotwords.
BOOL WriteLinkStatements(ProjectTextFile& file, QVLNKHANDLE h) {
    const LONG hotwords = QVLNKNUMHOTWORDS(h);
    // With a negative count the loop below does not run, and the node links still follow.
    if (hotwords < 0) Tell("Could not export hotword link-rules.");
    for (LONG i = 0; i < hotwords; ++i) {
        Pump();
        std::string hotword, target;
        if (!QVLNKGETHOTWORDID(h, i, hotword)) continue;
        const LONG type = QVLNKGETHOTWORDLINKTYPE(h, hotword.c_str());
        // A reference link has categories of nodes in place of a single target, so it is settled
        // before a type word is looked up.
        if (type == QVLNK_LINK_REFERENCE) {
            std::string list;
            if (WriteCategoryList(file, h, QVLNK_KIND_HOTWORD, hotword, list))
                file.WriteLine("link references " + QuoteProjectText(hotword) + " to" + list + ".");
            continue;
        }
        const char* word = TypeWord(type);
        WORD flags = 0;
        // A type without a word or a link whose details cannot be read is left out without a
        // message.
        if (!word || !QVLNKGETHOTWORDLINKINFO(h, hotword.c_str(), target, &flags)) continue;
        // Gives for example: link jump "word" to isolated "target". Any flag that is set adds
        // "isolated".
        file.WriteLine(std::string("link ") + word + " " + QuoteProjectText(hotword) + " to " +
                       (flags ? "isolated " : "") + QuoteProjectText(target) + ".");
    }
    const LONG nodes = QVLNKNUMNODES(h);
    if (nodes < 0) Tell("Could not export node links.");
    for (LONG i = 0; i < nodes; ++i) {
        Pump();
        std::string id;
        // Ends the whole export, unlike a hotword that cannot be read: the caller gets FALSE and
        // the target file is not replaced.
        if (!QVLNKGETNODEID(h, i, id)) return FALSE;
        // A count of 0 and a failed count both pass over the node without a message.
        if (QVLNKNUMREFERENCECATEGORIES(h, QVLNK_KIND_NODE, id.c_str()) <= 0) continue;
        std::string list;
        if (WriteCategoryList(file, h, QVLNK_KIND_NODE, id, list))
            file.WriteLine("link node " + QuoteProjectText(id) + " to" + list + ".");
    }
    return !file.Failed();
}

BOOL WriteProjectText(ProjectTextFile& file, CQvDoc* doc, BOOL settingsOnly) {
    const QVLNKHANDLE h = doc->GetLinkHandle();
    struct Step {
        const char* name;
        std::function<BOOL()> write;
    };
    // The order here is the order in the file. "NODE" has to stay behind the settings sections, as
    // the settings-only export stops on reaching it.
    const Step steps[] = {
        {"SETTINGS", [&] { return WriteSettings(file, h); }},
        {"FILES", [&] { return WriteFiles(file, doc, h); }},
        {"ACCESS", [&] { return WriteAccess(file, h); }},
        {"DEFAULTFRAMES", [&] { return WriteFrames(file, h, "DefaultViewFrames"); }},
        {"VIEWERFRAMES", [&] { return WriteFrames(file, h, "ViewerFrames"); }},
        {"BROWSEPATH", [&] { return WriteBrowsePath(file, h); }},
        {"STRUCTUREMAPPINGS", [&] { return WriteStructureMappings(file, doc); }},
        {"HYPERLINKMAPPINGS", [&] { return WriteHyperlinkMappings(file, doc); }},
        {"NODE", [&] { return WriteNodeLines(file, h); }},
        {"LINK", [&] { return WriteLinkStatements(file, h); }},
    };
    for (const Step& step : steps) {
        if (settingsOnly && std::string(step.name) == "NODE") break;
        // A failure in the start line or the content skips the end line and the sections after it.
        if (!Section(file, step.name, TRUE) || !step.write() || !Section(file, step.name, FALSE))
            return FALSE;
    }
    return !file.Failed();
}

ProjectTextKind ProjectTextKindOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/:");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory: c:\v1.lr\list has no extension and
    // is written as full project text.
    const std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                ? std::string()
                                : path.substr(dot + 1);
    if (AnsiEqualNoCase(ext, "lr")) return ProjectTextKind::LinkRules;
    if (AnsiEqualNoCase(ext, "nde")) return ProjectTextKind::NodeList;
    if (AnsiEqualNoCase(ext, "pjs")) return ProjectTextKind::Settings;
    return ProjectTextKind::Full;
}

BOOL ExportProjectTextFile(LPCSTR path, CQvDoc* doc) {
    std::string work;
    int handle = -1;
    if (CreateWorkFile(path, "QVEX", &work, &handle) != 0) {
        SetProblem(2132, path);
        return FALSE;
    }
    BOOL ok = FALSE;
    {
        // Writer and file object end with this block, before the handle is closed below. The close
        // in turn comes before the replacement, as an open file could stand in its way.
        CFile file(handle);
        ProjectTextFile out(&file);
        CQvApp* app = QvGetApp();
        CQvFrame* frame = app ? app->GetMainFrame() : nullptr;
        // No return stands between this and EndLongOperation, so the two stay paired whatever the
        // writers answer.
        if (frame) frame->BeginLongOperation();
        const QVLNKHANDLE h = doc->GetLinkHandle();
        switch (ProjectTextKindOf(path)) {
            case ProjectTextKind::LinkRules:
                ok = WriteLinkStatements(out, h);
                break;
            case ProjectTextKind::NodeList:
                ok = WriteNodeLines(out, h);
                break;
            case ProjectTextKind::Settings:
                ok = WriteProjectText(out, doc, TRUE);
                break;
            case ProjectTextKind::Full:
                ok = WriteProjectText(out, doc, FALSE);
                break;
        }
        if (frame) frame->EndLongOperation();
        // Flush stands first so that it runs whatever ok is. Up to the limit, text is still in
        // memory here; without this call a short export would be an empty file.
        ok = out.Flush() && ok;
    }
    _dos_close(handle);
    if (ok && ReplaceFile(work.c_str(), path) != 0) ok = FALSE;
    if (!ok) {
        // A failed write and a failed replacement both end here, so no work file is left beside
        // the target.
        _dos_unlink(work.c_str());
        SetProblem(2128, path);
    }
    return ok;
}

namespace {

// The Save-As dialog whose chosen type gives a name typed without extension its extension. The
// dialog has no default extension of its own: the hook, run when the user presses OK, adds the
// type's and asks before replacing an existing file of the name it makes.
class CExportDialog : public CFileDialog {
public:
    using CFileDialog::CFileDialog;
    // TRUE refuses the name and keeps the dialog open.
    BOOL OnFileNameOK() override { return !ExportTypeHook(TRUE); }
    // FALSE when the user would not replace the file the extension names.
    BOOL ExportTypeHook(BOOL ask) {
        // In the order of the types in the filter string of ExportProjectText; a type added there
        // needs its place here.
        static const char* const kExtensions[] = {"pjt", "pjs", "lr", "nde"};
        std::string path = m_szFileName;
        const size_t name = path.find_last_of("\\/:");
        // The search starts at the last separator, so the dot in c:\v1.0\list does not count as an
        // extension. A name that has one is accepted unchanged, which makes a second call
        // harmless.
        if (path.empty() ||
            path.find('.', name == std::string::npos ? 0 : name) != std::string::npos)
            return TRUE;
        const DWORD index = m_ofn.nFilterIndex;
        // The filter index starts at 1: 2 gives .pjs, and 0 or a value above 4 falls back to .pjt.
        path += std::string(".") + kExtensions[index >= 1 && index <= 4 ? index - 1 : 0];
        CFileStatus status;
        // The name is tested with the added extension: for "list" typed by the user, the question
        // concerns list.pjt.
        if (ask && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && CFile::GetStatus(path.c_str(), status) &&
            AfxMessageBox((path + " already exists.\nDo you want to replace it?").c_str(),
                          MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return FALSE;
        // Room for the closing null is counted, so the longest path taken is one shorter than the
        // buffer.
        if (path.size() >= sizeof m_szFileName) return FALSE;
        std::copy(path.begin(), path.end() + 1, m_szFileName);
        return TRUE;
    }
};

}  // namespace

int ExportProjectText(CWnd* parent, CQvDoc* document) {
    const std::string proposed = AnsiLowerString(std::string(document->GetProjectId()) + ".pjt");
    CExportDialog dialog(FALSE, nullptr, proposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         "Project Text File (*.pjt)|*.pjt|Project Settings File (*.pjs)|*.pjs|"
                         "Link Rule File (*.lr)|*.lr|Node List File (*.nde)|*.nde||",
                         parent);
    // Has to live until DoModal returns, as the dialog structure holds a pointer into it.
    const std::string directory = document->GetProjectDir(FALSE);
    dialog.m_ofn.lpstrTitle = "Export";
    dialog.m_ofn.lpstrInitialDir = directory.c_str();
    dialog.m_ofn.nFilterIndex = 1;
    dialog.m_nIDHelp = GetDialogHelpId("Export");
    if (dialog.DoModal() != IDOK) return IDCANCEL;
    dialog.ExportTypeHook(FALSE);  // where the dialog ran without its hook
    const std::string path = dialog.GetPathName();
    SetStatusText(("Exporting " + AnsiLowerString(PathFileName(path)) + "...").c_str());
    CWaitCursor wait;
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) main->UpdateWindow();
    const BOOL ok = ExportProjectTextFile(path.c_str(), document);
    if (!ok) ShowProblem();
    SetStatusText(ok ? "Export completed successfully" : "Export not completed");
    // IDOK says that the dialog was confirmed, not that the export succeeded; a failure has been
    // shown by then.
    return IDOK;
}
