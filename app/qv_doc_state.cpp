// The project document's tests of state and its commands (see qv_doc.h): whether a source document
// or the library must be built again, the rule files assigned to source documents, the wrappers of
// the word-processor channel, and opening a project file in its editor.
#include "app/edit_command.h"
#include "app/out_of_date.h"
#include "app/project_paths.h"
#include "app/qv_doc.h"
#include "app/qv_view.h"
#include "foundation/path_utils.h"
#include "platform/afx/afx_app.h"
#include "platform/core/codepage.h"
#include "platform/shell/registry.h"
#include "tfx/file_name.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_launch.h"

namespace {

// Compares file time stamps to decide what must be built again, and routes rule assignments,
// word-processor commands and editing to their helpers. A source document is tested together with
// its rule files against the stamp held by the first view's build process; the library is tested
// against the source documents themselves. Rule assignments go through a temporary object over the
// link handle, so no copy of them is kept here. EditFile tries the word processor for source
// documents, then either the product's registered command or the shell.
constexpr UINT IDS_LIBRARY_OUT_OF_DATE = 3021;
constexpr UINT IDS_LIBRARY_MISSING = 3032;

// Reads a registry value of at most 256 bytes; empty when the key is missing.
std::string ClassValue(const std::string& key) {
    // One byte larger than the size given to the registry call and zeroed, so the text stays
    // terminated. A longer value makes the call fail and reads as empty.
    char value[257] = {};
    LONG size = 256;
    if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS) return "";
    return value;
}

std::string ExtensionOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory: "c:\my.dir\readme" has no extension,
    // while "c:\my.dir\readme.doc" gives ".doc", dot included.
    const std::size_t slash = path.find_last_of("\\:");
    return dot == std::string::npos || (slash != std::string::npos && dot < slash)
               ? std::string()
               : path.substr(dot);
}

}  // namespace

// --- Out-of-date tests ---------------------------------------------------------------------------

std::vector<std::string> CQvDoc::RuleFilesOf(LPCSTR document) {
    std::vector<std::string> files;
    std::string file;
    GetStructureRuleFile(document, file);
    if (!file.empty()) files.push_back(file);
    // Asks for entries 0, 1, 2 and so on until an empty name marks the end of the document's
    // hyperlink rule files.
    for (int n = 0;; ++n) {
        GetHyperlinkRuleFile(document, n, file);
        if (file.empty()) break;
        files.push_back(file);
    }
    return files;
}

BOOL CQvDoc::IsOutOfDate(LPCSTR path, int category, BOOL useScanAll) {
    const bool source = category == -1 || category == GetDocumentCategory();
    CQvView* view = FirstView();
    CBuildProcess* build = view ? view->GetBuildProcess() : nullptr;
    // Stays 0 when there is no build process, or when a full scan is running and the caller takes
    // it into account; the files are then compared with 0 instead of a recorded stamp.
    LONG reference = 0;
    if (build && !(useScanAll && build->IsScanAll()))
        reference = build->GetSourceTimeStamp(path, source);
    std::vector<std::string> files{path ? path : ""};
    if (source) {
        for (std::string& rule : RuleFilesOf(path)) files.push_back(std::move(rule));
    }
    return IsAnyFileLater(files, reference);
}

BOOL CQvDoc::IsDocumentOutOfDate(LPCSTR path, int category) {
    if (m_bForceAll) return TRUE;
    return IsOutOfDate(path, category, TRUE);
}

// Ignores both m_bForceAll and a full scan, so it still compares with the recorded stamp while
// IsDocumentOutOfDate is being forced.
BOOL CQvDoc::IsDocumentChangedSinceScan(LPCSTR path, int category) {
    return IsOutOfDate(path, category, FALSE);
}

int CQvDoc::CheckLibraryReady(LPCSTR libraryPath, BOOL missingIsFatal, BOOL ask) {
    // A time stamp of 0 stands for a file that does not exist; a null path counts as missing too.
    const bool exists = libraryPath && GetFileTimeStamp(libraryPath) != 0;
    if (exists) {
        bool newer = false;
        const int count = GetTextFileCount();
        for (int i = 0; i < count && !newer; ++i) {
            // GetTextFile may give null, and its text lies in a shared scratch buffer, hence the
            // test and the copy.
            const std::string document = GetTextFile(i) ? GetTextFile(i) : "";
            newer = IsFileNewer(document.c_str(), libraryPath);
        }
        if (!newer) return 1;
    } else if (missingIsFatal) {
        if (ask) AfxMessageBox(IDS_LIBRARY_MISSING, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // Shared by a library older than some source document and a missing one that is not fatal.
    // Without asking, both stop with 0; after Yes the old library is used (1) and the missing one
    // is done without (2).
    if (!ask) return 0;
    if (AfxMessageBox(IDS_LIBRARY_OUT_OF_DATE, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return 0;
    return exists ? 1 : 2;
}

// --- Rule assignments ----------------------------------------------------------------------------

void CQvDoc::GetStructureRuleFile(LPCSTR document, std::string& out) {
    std::vector<std::string> rules;
    ReadList("__STRUCTFILES__", rules);
    out = Assignments().GetStructureRuleFile(document, rules);
}

void CQvDoc::SetStructureRuleFile(LPCSTR document, LPCSTR ruleFile) {
    Assignments().SetStructureRuleFile(document, ruleFile);
    SetModifiedFlag(TRUE);
}

// Leaves the modified flag to the caller; RemoveCategoryFile sets it through SetDBOutOfDate(1).
void CQvDoc::ClearStructureRuleFile(LPCSTR document) {
    Assignments().ClearStructureRuleFile(document);
}

void CQvDoc::RemoveStructureRuleFile(LPCSTR ruleFile) {
    Assignments().RemoveStructureRuleFile(ruleFile, DocumentFiles());
    SetModifiedFlag(TRUE);
}

int CQvDoc::GetHyperlinkRuleCount(LPCSTR document) {
    return Assignments().GetHyperlinkRuleCount(document);
}

void CQvDoc::GetHyperlinkRuleFile(LPCSTR document, int n, std::string& out) {
    std::vector<std::string> rules;
    ReadList("__HYPERLINKFILES__", rules);
    out = Assignments().GetHyperlinkRuleFile(document, n, rules);
}

void CQvDoc::AddHyperlinkRuleFile(LPCSTR document, LPCSTR ruleFile) {
    Assignments().AddHyperlinkRuleFile(document, ruleFile);
    SetModifiedFlag(TRUE);
}

void CQvDoc::ClearHyperlinkRuleFiles(LPCSTR document) {
    Assignments().ClearHyperlinkRuleFiles(document);
}

void CQvDoc::RemoveHyperlinkRuleFile(LPCSTR ruleFile) {
    Assignments().RemoveHyperlinkRuleFile(ruleFile, DocumentFiles());
    SetModifiedFlag(TRUE);
}

// --- Word commands -------------------------------------------------------------------------------

namespace {

template <typename Command>
BOOL ThenReset(Command command) {
    // The result is kept first so that the arguments are reset after a failed command as well as a
    // successful one.
    const BOOL result = command();
    WpResetArguments();
    return result;
}

}  // namespace

BOOL CQvDoc::WordDocToRtf(LPCSTR document, LPCSTR rtfPath, BOOL flag) {
    return ThenReset([&] { return WpDocToRtf(document, rtfPath, flag); });
}

BOOL CQvDoc::WordDocFromRtf(LPCSTR rtfPath, LPCSTR document) {
    return ThenReset([&] { return WpDocFromRtf(rtfPath, document); });
}

BOOL CQvDoc::WordFileOpen(LPCSTR path, BOOL* reached) {
    return ThenReset([&] { return WpFileOpen(path, reached); });
}

BOOL CQvDoc::WordDocsOpen(int* count1, int* count2, int* count3) {
    return ThenReset([&] { return WpDocsOpen(count1, count2, count3); });
}

BOOL CQvDoc::WordSaveAndClose(LPCSTR path, BOOL flag) {
    return ThenReset([&] { return WpSaveAndClose(path, flag); });
}

BOOL CQvDoc::WordFindHotword(LPCSTR document, LPCSTR hotword) {
    return ThenReset([&] { return WpFindHotword(document, hotword); });
}

BOOL CQvDoc::WordFindNode(LPCSTR document, LPCSTR node) {
    return ThenReset([&] { return WpFindNode(document, node); });
}

BOOL CQvDoc::WordGotoPara(LPCSTR document, LONG paragraph) {
    return ThenReset([&] { return WpGotoPara(document, paragraph); });
}

// --- Editing -------------------------------------------------------------------------------------

std::string CQvDoc::GetProductOpenCommand(LPCSTR extension) {
    // Two lookups: the extension's default value names the file class, and the command is read
    // below that class. If ".doc" gives "Word.Document.8", the key is
    // "Word.Document.8\quorvel\open\command". "%1" is left for EditFile to fill.
    if (!extension || !*extension) return "";
    const std::string fileClass = ClassValue(extension);
    if (fileClass.empty()) return "";
    std::string command = ClassValue(fileClass + "\\quorvel\\open\\command");
    if (command.empty()) return "";
    if (!FillCommandPlaceholder(command, "%2", GetProjectDir(FALSE))) return "";
    return command;
}

BOOL CQvDoc::EditFile(LPCSTR path, BOOL useProductCommand) {
    // Copied because path may point into a scratch buffer that GetProjectDir rewrites further
    // down.
    const std::string file = path ? path : "";
    const std::string extension = ExtensionOf(file);
    if (FindFileCategory(extension.c_str(), kCategoryFilterGroup, kCategoryCompiled) ==
        GetDocumentCategory()) {
        BOOL reached = FALSE;
        if (WordFileOpen(file.c_str(), &reached)) return TRUE;
        // Once the word processor was reached, its failure is final; the other ways of opening are
        // tried when it was not reached.
        if (reached) return FALSE;
    }
    // Still 0 when the file name could not be put into the command, so that case ends in the error
    // display below like a failed start.
    UINT started = 0;
    std::string command = useProductCommand ? GetProductOpenCommand(extension.c_str()) : "";
    if (!command.empty()) {
        if (!FillCommandPlaceholder(command, "%1", file)) {
            TfxError("ERR_TFXFILEBADPATH", file.c_str());  // no quoting keeps it one word
        } else {
            started = TfxRunProgram(command.c_str(), SW_RESTORE);
        }
    } else {
        CWnd* main = AfxGetMainWnd();
        std::string dir = CTfxFileName(file).GetDirPath();
        started =
            TfxOpenDocument(file.c_str(), dir.c_str(), SW_RESTORE, main ? main->m_hWnd : nullptr);
    }
    if (started) return TRUE;
    TfxShowError();
    return FALSE;
}
