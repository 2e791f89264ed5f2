// The automation object's table and its project, error, file, file-type, INI, table and author
// families, with the checks every family shares (see qv_ole_doc.h).
#include "app/qv_ole_doc.h"

#include <algorithm>

#include "app/about_dlg.h"
#include "app/qv_app.h"
#include "app/qv_doc.h"
#include "app/qv_frame.h"
#include "app/qv_view.h"
#include "foundation/problem.h"
#include "platform/core/codepage.h"
#include "platform/ole/dispatch/app_lock.h"
#include "platform/ole/ole_init.h"
#include "platform/user/remote_windows.h"
#include "tfx/file_name.h"
#include "tfx/tfx_filesys.h"

namespace {

constexpr char kProductName[] = "Quorvel Author";
// This attribute bit is what separates DirectoryExists from FileExists: both ask TfxGetFileInfo
// for the same status and differ only in how they test it.
constexpr DWORD kDirectoryAttribute = 0x10;

// A lone carriage return or a lone line feed counts as well as the pair, since either character
// found is enough.
bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// An INI section and key that write only their own line: neither empty, no line break, no "]"
// in the section and no "=" in the key.
bool IniNamesSafe(const std::string& section, const std::string& key) {
    // A "]" would end the section name early and a "=" the key: a key "a=b" written with value "c"
    // gives the line "a=b=c", which reads back as key "a" with value "b=c".
    return !section.empty() && !key.empty() && !HasLineBreak(section) && !HasLineBreak(key) &&
           section.find(']') == std::string::npos && key.find('=') == std::string::npos;
}

// A full DOS path: a drive and a root, or a UNC server and share.
bool IsFullPath(const std::string& path) {
    // The size is tested first so that the three indexes exist, and the cast keeps isalpha from
    // being handed a negative char. "C:\x" and the bare root "C:\" pass; "C:", "C:x" and "C:/x" do
    // not.
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        path[2] == '\\')
        return true;
    return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

bool HasWildcard(const std::string& path) {
    return path.find_first_of("*?") != std::string::npos;
}

// Answers false both for a missing path and for one that names a plain file.
bool DirectoryExists(const std::string& directory) {
    CFileStatus status;
    std::string d = directory;
    // One trailing backslash is dropped before the lookup, but the size test spares a root:
    // "C:\docs\" becomes "C:\docs", while "C:\" stays as it is, because "C:" alone means the
    // current directory of that drive.
    if (d.size() > 3 && d.back() == '\\') d.pop_back();
    return TfxGetFileInfo(d.c_str(), &status) && (status.m_attribute & kDirectoryAttribute);
}

bool FileExists(const std::string& path) {
    CFileStatus status;
    return TfxGetFileInfo(path.c_str(), &status) && !(status.m_attribute & kDirectoryAttribute);
}

// FileAdd compares documents by this name, so two paths in different directories can still
// collide.
std::string TitleOf(const std::string& path) {
    return CTfxFileName(path).GetName();
}

}  // namespace

// The document is borrowed: the destructor does not delete it, and m_pDoc stays null when there is
// no application object. The lock is taken even then, because the destructor unlocks without a
// condition and the two calls must stay paired.
CQvOleDoc::CQvOleDoc() {
    if (CQvApp* app = QvGetApp()) m_pDoc = app->GetProjectDocument();
    EnableAutomation();
    AfxOleLockApp();
}

CQvOleDoc::~CQvOleDoc() {
    AfxOleUnlockApp();
}

const DispatchMap& CQvOleDoc::GetDispatchMap() const {
    using D = CQvOleDoc;
    // Built once, on the first call, and shared by all objects. A method's place here is its
    // dispatch id, so a new one belongs at the end; inserting or reordering would make existing
    // clients call the wrong method. The order does not strictly follow the families: ProjectOpen
    // is 1, AuthorExit 39, but AuthorWindow 66, between CreateHotwordDisplay and
    // OpenProjectDisplay.
    static const DispatchMap map({
        DispMethod("ProjectOpen", &D::ProjectOpen),
        DispMethod("ProjectID", &D::ProjectID),
        DispMethod("ProjectFullName", &D::ProjectFullName),
        DispMethod("ProjectModified", &D::ProjectModified),
        DispMethod("ProjectSave", &D::ProjectSave),
        DispMethod("ProjectClose", &D::ProjectClose),
        DispMethod("ErrorLastCode", &D::ErrorLastCode),
        DispMethod("ErrorLastMsg", &D::ErrorLastMsg),
        DispMethod("ErrorSetLast", &D::ErrorSetLast),
        DispMethod("FileNum", &D::FileNum),
        DispMethod("FileFind", &D::FileFind),
        DispMethod("FileFullName", &D::FileFullName),
        DispMethod("FileTimeStamp", &D::FileTimeStamp),
        DispMethod("FileSize", &D::FileSize),
        DispMethod("FileAdd", &D::FileAdd),
        DispMethod("FileRemove", &D::FileRemove),
        DispMethod("FileNameFullPath", &D::FileNameFullPath),
        DispMethod("FileNameRelativePath", &D::FileNameRelativePath),
        DispMethod("FileNameFileName", &D::FileNameFileName),
        DispMethod("FileTypeNum", &D::FileTypeNum),
        DispMethod("FileTypeNew", &D::FileTypeNew),
        DispMethod("FileTypeNumExt", &D::FileTypeNumExt),
        DispMethod("FileTypeAddExt", &D::FileTypeAddExt),
        DispMethod("FileTypeGetExt", &D::FileTypeGetExt),
        DispMethod("FileTypeFindExt", &D::FileTypeFindExt),
        DispMethod("FileTypeFlags", &D::FileTypeFlags),
        DispMethod("IniFileSaveString", &D::IniFileSaveString),
        DispMethod("IniFileLoadString", &D::IniFileLoadString),
        DispMethod("IniFileLoadInt", &D::IniFileLoadInt),
        DispMethod("IniFileSaveInt", &D::IniFileSaveInt),
        DispMethod("IniFileRemoveEntry", &D::IniFileRemoveEntry),
        DispMethod("TableAddEntry", &D::TableAddEntry),
        DispMethod("TableGetEntry", &D::TableGetEntry),
        DispMethod("TableNumEntries", &D::TableNumEntries),
        DispMethod("TableClearEntries", &D::TableClearEntries),
        DispMethod("TableRemoveEntry", &D::TableRemoveEntry),
        DispMethod("AuthorVersionNumber", &D::AuthorVersionNumber),
        DispMethod("AuthorProductName", &D::AuthorProductName),
        DispMethod("AuthorExit", &D::AuthorExit),
        DispMethod("NodeNum", &D::NodeNum),
        DispMethod("NodeAdd", &D::NodeAdd),
        DispMethod("NodeRemove", &D::NodeRemove),
        DispMethod("NodeID", &D::NodeID),
        DispMethod("NodePublicName", &D::NodePublicName),
        DispMethod("NodeFlags", &D::NodeFlags),
        DispMethod("NodeFind", &D::NodeFind),
        DispMethod("NodeFindFile", &D::NodeFindFile),
        DispMethod("HotwordNum", &D::HotwordNum),
        DispMethod("HotwordAdd", &D::HotwordAdd),
        DispMethod("HotwordType", &D::HotwordType),
        DispMethod("HotwordInfo", &D::HotwordInfo),
        DispMethod("HotwordFlags", &D::HotwordFlags),
        DispMethod("HotwordRemove", &D::HotwordRemove),
        DispMethod("HotwordID", &D::HotwordID),
        DispMethod("HotwordFind", &D::HotwordFind),
        DispMethod("HotwordFindFileFirst", &D::HotwordFindFileFirst),
        DispMethod("HotwordFindFileFullName", &D::HotwordFindFileFullName),
        DispMethod("HotwordFindFileNext", &D::HotwordFindFileNext),
        DispMethod("HotwordFindFileEnd", &D::HotwordFindFileEnd),
        DispMethod("EditLinkDisplay", &D::EditLinkDisplay),
        DispMethod("LinkBrowserDisplay", &D::LinkBrowserDisplay),
        DispMethod("NodeBrowserDisplay", &D::NodeBrowserDisplay),
        DispMethod("CreateNodeDisplay", &D::CreateNodeDisplay),
        DispMethod("InsertViewDisplay", &D::InsertViewDisplay),
        DispMethod("CreateHotwordDisplay", &D::CreateHotwordDisplay),
        DispMethod("AuthorWindow", &D::AuthorWindow),
        DispMethod("OpenProjectDisplay", &D::OpenProjectDisplay),
        DispMethod("ScanDocument", &D::ScanDocument),
        DispMethod("FileOutOfDate", &D::FileOutOfDate),
        DispMethod("WebPictureDisplay", &D::WebPictureDisplay),
        DispMethod("RawHTMLDisplay", &D::RawHTMLDisplay),
        DispMethod("HorizontalRuleDisplay", &D::HorizontalRuleDisplay),
        DispMethod("BuildSetToMakeQVB", &D::BuildSetToMakeQVB),
        DispMethod("BuildPerform", &D::BuildPerform),
        DispMethod("BuildSetToScanChanges", &D::BuildSetToScanChanges),
        DispMethod("BuildLoadUserDefaults", &D::BuildLoadUserDefaults),
        DispMethod("BuildSaveUserDefaults", &D::BuildSaveUserDefaults),
        DispMethod("BuildSetToScanAll", &D::BuildSetToScanAll),
        DispMethod("BuildSetToValidate", &D::BuildSetToValidate),
        DispMethod("BuildSettingsOutOfDate", &D::BuildSettingsOutOfDate),
        DispMethod("BuildDBOutOfDate", &D::BuildDBOutOfDate),
        DispMethod("ReferenceNumCategories", &D::ReferenceNumCategories),
        DispMethod("ReferenceCategory", &D::ReferenceCategory),
        DispMethod("ReferenceNumNodes", &D::ReferenceNumNodes),
        DispMethod("ReferenceNode", &D::ReferenceNode),
        DispMethod("NetscapePreview", &D::NetscapePreview),
        DispMethod("TrapWord", &D::TrapWord),
    });
    return map;
}

// --- Shared checks -------------------------------------------------------------------------------

CQvView* CQvOleDoc::View() const {
    // The view is looked up afresh on each call instead of being stored, and may be null, so
    // callers test it.
    CQvApp* app = QvGetApp();
    return app ? app->GetMainView() : nullptr;
}

CQvFrame* CQvOleDoc::Frame() const {
    CQvApp* app = QvGetApp();
    return app ? app->GetMainFrame() : nullptr;
}

// The null test covers an unbound object, so a method that passes this check may use m_pDoc
// freely. Most callers here pass FALSE for show: the client gets a plain failure value and can
// read 2022 through ErrorLastCode.
BOOL CQvOleDoc::HasProject(BOOL show) {
    if (m_pDoc && m_pDoc->IsProjectOpen()) return TRUE;
    SetProblem(2022);
    if (show) ShowProblem();
    return FALSE;
}

// Sets no problem, unlike the other checks; a caller that refuses because of it has to report that
// itself. No view or no build process counts as not running.
BOOL CQvOleDoc::BuildRunning() {
    CQvView* view = View();
    return view && view->GetBuildProcess() && view->GetBuildProcess()->m_bRunning;
}

BOOL CQvOleDoc::IsBusy() {
    // The frame's window handle is tested before its enabled state, so a frame without a window is
    // not taken for a disabled one.
    CQvFrame* frame = Frame();
    // Modal runs, message boxes and the long-operation mode all disable the main window.
    if (BuildRunning() || (frame && frame->m_hWnd && !frame->IsWindowEnabled())) {
        SetProblem(2021);
        return TRUE;
    }
    return FALSE;
}

// The project is tested before the busy state, so with no project open during a build the client
// sees 2022 and not 2021. HasProject shows its own problem, whereas IsBusy only sets one, which is
// why ShowProblem is called here for the busy case alone.
BOOL CQvOleDoc::CanChange(BOOL show) {
    if (!HasProject(show)) return FALSE;
    if (!IsBusy()) return TRUE;
    if (show) ShowProblem();
    return FALSE;
}

BOOL CQvOleDoc::CallerWindow(SHORT window, BOOL allowZero, BOOL ownTopLevel, HWND* hwnd) {
    // Window handles travel as 16-bit words in a signed SHORT. The cast to WORD keeps the bits
    // without sign extension: -2 becomes 0xFFFE. The handle is stored in *hwnd even when the
    // window is then refused, so callers must test the result before using it.
    const HWND h = HwndFromWord(static_cast<WORD>(window));
    *hwnd = h;
    if (window == 0) {
        if (allowZero) return TRUE;
    } else if (::IsWindow(h)) {
        // A caller of 0 stands for a call from this program itself, which may name any of its own
        // windows. For another process the window must belong to that very process, or, with
        // ownTopLevel, be a top-level window here. GetParent also returns the owner of an owned
        // pop-up, so such a pop-up is not accepted under that last rule.
        const DWORD caller = AfxOleCallingProcess();
        const bool own = IsLocalWindow(h);
        if (caller == 0 && own) return TRUE;
        if (caller != 0 && GetWindowProcessId(h) == caller) return TRUE;
        if (caller != 0 && own && ownTopLevel && !::GetParent(h) &&
            !(::GetWindowLong(h, GWL_STYLE) & WS_CHILD))
            return TRUE;
    }
    // Reached by each refusal: a zero that is not allowed, a handle that is no window, and a
    // window of the wrong process or kind.
    SetProblem(2023);
    return FALSE;
}

bool CQvOleDoc::HasExtension(const std::string& path, const char* extension) {
    const std::string e(extension);
    // The size comparison must come first: for a path shorter than the extension the unsigned
    // subtraction would wrap round and substr would throw. "C:\A.QVJ" matches ".qvj".
    return path.size() >= e.size() && AnsiEqualNoCase(path.substr(path.size() - e.size()), e);
}

// The FALSE it returns doubles as the methods' failure answer 0, so they can return this call
// directly. The file-type methods use it too, with a name or an extension in place of a path.
BOOL CQvOleDoc::RefusePath(const std::string& path) {
    SetProblem(2024, path.c_str());
    return FALSE;
}

// Uses m_pDoc without a test, so it may only be called after HasProject or CanChange has
// succeeded. The fixed 0 lets Changed return it as its own answer; the reading methods ignore it
// and return "" or -1.
SHORT CQvOleDoc::LibraryFailed() {
    SetProblemFromLibrary(kProblemLinkDatabase, m_pDoc->GetLinkHandle());
    return 0;
}

// The library call is made while the argument is evaluated, so its outcome is already known here.
// A failed change leaves the out-of-date mark and the browsers alone.
SHORT CQvOleDoc::Changed(BOOL ok, BOOL refreshBrowsers) {
    if (!ok) return LibraryFailed();
    m_pDoc->SetDBOutOfDate(TRUE);
    if (refreshBrowsers) {
        if (CQvView* view = View()) view->RefreshBrowsers(TRUE, TRUE);
    }
    return 1;
}

// --- Project family ------------------------------------------------------------------------------

SHORT CQvOleDoc::ProjectOpen(const std::string& path) {
    // An unbound object answers 0 without setting a problem; only the busy case sets one.
    if (!m_pDoc || IsBusy()) return 0;
    if (m_pDoc->IsProjectOpen()) {
        // The old project must be closed completely first, and a modified one stops the opening
        // with 2020. If the new path then cannot be opened, the old project is not reopened here.
        if (ProjectClose() != 1) return 0;
    }
    return m_pDoc->OnOpenDocument(path.c_str()) ? 1 : 0;
}

std::string CQvOleDoc::ProjectID() {
    if (!HasProject(FALSE)) return "";
    return m_pDoc->GetProjectId();
}

std::string CQvOleDoc::ProjectFullName() {
    if (!HasProject(FALSE)) return "";
    return m_pDoc->GetPathName();
}

// Needs no open project and sets no problem: an unbound object simply answers 0.
SHORT CQvOleDoc::ProjectModified() {
    return m_pDoc && m_pDoc->IsModified() ? 1 : 0;
}

SHORT CQvOleDoc::ProjectSave(const std::string& path) {
    if (!CanChange()) return 0;
    // The tests below run from left to right, so the disk is consulted only for a full path
    // without wildcards that ends in ".qvj". With C:\a\one.qvj open, saving to C:\A\ONE.QVJ is
    // accepted although the file exists, while C:\a\two.qvj is accepted only if no such file is
    // there.
    const CTfxFileName name(path);
    // Another existing file (another project among them) is never written over.
    if (!IsFullPath(path) || HasWildcard(path) || !HasExtension(path, ".qvj") ||
        !DirectoryExists(name.GetDirPath()) ||
        (!AnsiEqualNoCase(path, m_pDoc->GetPathName()) && FileExists(path)))
        return RefusePath(path);
    return m_pDoc->OnSaveDocument(path.c_str()) ? 1 : 0;
}

// As the Close command: a modified project is not discarded, and a tool window whose save
// question is cancelled or a peer's veto keeps the project open.
SHORT CQvOleDoc::ProjectClose() {
    // Nothing to close counts as success, so a client may call this without asking first.
    if (!m_pDoc || !m_pDoc->IsProjectOpen()) return 1;
    if (IsBusy()) return 0;
    // No question is put to the author: the client has to save the project itself and call again.
    if (m_pDoc->IsModified()) {
        SetProblem(2020);
        return 0;
    }
    // The tool windows are asked before the document is touched, so a cancelled question leaves
    // the project as it was.
    CQvView* view = View();
    if (view && view->CanCloseToolWindows() == 2) {
        SetProblem(2021);
        return 0;
    }
    // Success is judged by asking afterwards whether the project is still open. The document
    // object is used again right after this call, so it must outlive its own OnCloseDocument; only
    // the project in it goes.
    m_pDoc->OnCloseDocument();
    if (m_pDoc->IsProjectOpen()) {
        SetProblem(2021);
        return 0;
    }
    return 1;
}

// --- Error family --------------------------------------------------------------------------------

LONG CQvOleDoc::ErrorLastCode() {
    // The last problem is kept outside this object, so a client reads whatever was set last, not
    // only what its own calls caused.
    return GetProblemCode();
}

std::string CQvOleDoc::ErrorLastMsg() {
    return GetProblemText();
}

// Lets a client record its own code and text, with no project needed and no busy check;
// ErrorLastCode and ErrorLastMsg read from the same place.
SHORT CQvOleDoc::ErrorSetLast(SHORT code, const std::string& text) {
    SetProblemText(code, text.c_str(), TRUE);
    return 1;
}

// --- File family ---------------------------------------------------------------------------------

LONG CQvOleDoc::FileNum(SHORT category) {
    // -1 means no project, which keeps it apart from a category with 0 files.
    if (!HasProject(FALSE)) return -1;
    return m_pDoc->GetCategoryFileCount(category);
}

// A negative answer can mean no project or a file that is not listed; in the first case problem
// 2022 has been set.
LONG CQvOleDoc::FileFind(SHORT category, const std::string& path) {
    if (!HasProject(FALSE)) return -1;
    return m_pDoc->FindCategoryFile(category, path.c_str());
}

std::string CQvOleDoc::FileFullName(SHORT category, LONG index) {
    if (!HasProject(FALSE)) return "";
    return m_pDoc->GetCategoryFile(category, index);
}

LONG CQvOleDoc::FileTimeStamp(const std::string& path) {
    CFileStatus status;
    // Works on any path without a project, so these failures answer -1 and set no problem.
    // FileSize follows the same rules.
    if (path.empty() || HasWildcard(path) || !TfxGetFileInfo(path.c_str(), &status)) return -1;
    return static_cast<LONG>(status.m_mtime.GetTime());
}

LONG CQvOleDoc::FileSize(const std::string& path) {
    CFileStatus status;
    if (path.empty() || HasWildcard(path) || !TfxGetFileInfo(path.c_str(), &status)) return -1;
    return status.m_size;
}

SHORT CQvOleDoc::FileAdd(SHORT category, const std::string& path) {
    if (!CanChange()) return 0;
    // An empty path fails without setting a problem, unlike the malformed paths refused on the
    // next line with 2024.
    if (path.empty()) return 0;
    if (!IsFullPath(path) || HasWildcard(path) || path.size() > 255) return RefusePath(path);
    // As the Project Files dialog: one file of a single-file category, and no second document
    // of a title a listed document has.
    const LONG count = m_pDoc->GetCategoryFileCount(category);
    // A file already listed skips both rules below and goes straight to AddCategoryFile. In a
    // single-file category that holds one file, adding that same file again is let through, while
    // a different one is refused with 3053.
    const BOOL listed = m_pDoc->FindCategoryFile(category, path.c_str()) >= 0;
    if (!listed && count > 0 && (m_pDoc->GetCategoryFlags(category) & kCategorySingleFile)) {
        SetProblem(3053);
        return 0;
    }
    if (!listed && category == m_pDoc->GetDocumentCategory()) {
        for (LONG n = 0; n < count; ++n) {
            // Titles are compared without case, so a document in another directory is refused with
            // 3050 if its title matches one already listed.
            if (AnsiEqualNoCase(TitleOf(m_pDoc->GetCategoryFile(category, n)), TitleOf(path))) {
                SetProblem(3050);
                return 0;
            }
        }
    }
    return m_pDoc->AddCategoryFile(category, path.c_str()) ? 1 : 0;
}

SHORT CQvOleDoc::FileRemove(SHORT category, const std::string& path) {
    if (!CanChange()) return 0;
    return m_pDoc->RemoveCategoryFile(category, path.c_str()) ? 1 : 0;
}

std::string CQvOleDoc::FileNameFullPath(const std::string& path) {
    return CTfxFileName(path).GetDirPath();
}

std::string CQvOleDoc::FileNameRelativePath(const std::string& path) {
    // The only one of the three FileName methods that needs an open project, because the document
    // works out the answer.
    if (!HasProject(FALSE)) return "";
    return m_pDoc->GetRelativeDirectory(path.c_str());
}

std::string CQvOleDoc::FileNameFileName(const std::string& path) {
    return CTfxFileName(path).GetFileName();
}

// --- File-type family ----------------------------------------------------------------------------

SHORT CQvOleDoc::FileTypeNum() {
    // The file types are read from the document and not from an open project, so this family asks
    // only for m_pDoc, and its changing methods add the busy check.
    return m_pDoc ? static_cast<SHORT>(m_pDoc->GetCategoryCount()) : 0;
}

// The Project Files dialog builds its file filter from the names and extensions: "|" would end a
// filter field.
SHORT CQvOleDoc::FileTypeNew(const std::string& name, LONG flags) {
    if (!m_pDoc || IsBusy()) return 0;
    if (name.empty() || name.find('|') != std::string::npos || HasLineBreak(name))
        return RefusePath(name);
    // The answer is only 1 or 0, not the number of the new category.
    return m_pDoc->AddUserCategory(name.c_str(), static_cast<DWORD>(flags)) ? 1 : 0;
}

SHORT CQvOleDoc::FileTypeNumExt(SHORT category) {
    return m_pDoc ? static_cast<SHORT>(m_pDoc->GetCategoryExtensionCount(category)) : 0;
}

SHORT CQvOleDoc::FileTypeAddExt(SHORT category, const std::string& extension) {
    if (!m_pDoc || IsBusy()) return 0;
    // A dot and at least one more character are needed: ".htm" passes, while "htm", "." and
    // ".tar.gz" are refused, the last for its second dot.
    const bool wellFormed = extension.size() > 1 && extension[0] == '.' &&
                            std::all_of(extension.begin() + 1, extension.end(), [](char c) {
                                // The cast matters for characters above 127: as a signed char they
                                // would be negative, compare below the space and be refused like
                                // control characters.
                                return static_cast<unsigned char>(c) > ' ' &&
                                       std::string("*?;|.\\/:\"<>").find(c) == std::string::npos;
                            });
    if (!wellFormed) return RefusePath(extension);
    return m_pDoc->AddCategoryExtension(category, extension.c_str()) ? 1 : 0;
}

std::string CQvOleDoc::FileTypeGetExt(SHORT category, SHORT index) {
    // The document may answer null, which is turned into "" because a std::string must not be
    // built from a null pointer.
    LPCSTR extension = m_pDoc ? m_pDoc->GetCategoryExtension(category, index) : nullptr;
    return extension ? extension : "";
}

SHORT CQvOleDoc::FileTypeFindExt(const std::string& extension, SHORT excludeMask) {
    // -1 is used for an unbound object because 0 could be a category number.
    if (!m_pDoc) return -1;
    return static_cast<SHORT>(
        m_pDoc->FindFileCategory(extension.c_str(), static_cast<WORD>(excludeMask), 0));
}

LONG CQvOleDoc::FileTypeFlags(SHORT category) {
    return m_pDoc ? static_cast<LONG>(m_pDoc->GetCategoryFlags(category)) : 0;
}

// --- INI family ----------------------------------------------------------------------------------

SHORT CQvOleDoc::IniFileSaveString(SHORT which, const std::string& section, const std::string& key,
                                   const std::string& value) {
    // A which of 0 selects the settings that belong to the project, so writing them needs an open
    // project and an idle program. Any other value needs only the document and is allowed even
    // during a build.
    if (!m_pDoc || (which == 0 && !CanChange())) return 0;
    // Refusals here set no problem. The value is tested for line breaks only when which is not 0;
    // for the project's settings it is passed on as given.
    if (!IniNamesSafe(section, key) || (which != 0 && HasLineBreak(value))) return 0;
    return m_pDoc->WriteSettingString(which != 0, section.c_str(), key.c_str(), value.c_str()) ? 1
                                                                                               : 0;
}

std::string CQvOleDoc::IniFileLoadString(SHORT which, const std::string& section,
                                         const std::string& key, const std::string& defaultValue) {
    // IsProjectOpen is asked directly instead of HasProject, so a read without a project returns
    // the default and leaves the last problem unchanged. The client cannot tell a refused name
    // from a missing entry.
    if (!m_pDoc || (which == 0 && !m_pDoc->IsProjectOpen()) || !IniNamesSafe(section, key))
        return defaultValue;
    return m_pDoc->GetSettingString(which != 0, section.c_str(), key.c_str(), defaultValue.c_str());
}

LONG CQvOleDoc::IniFileLoadInt(SHORT which, const std::string& section, const std::string& key,
                               LONG defaultValue) {
    // Only the low 16 bits of the default survive, read as signed: 70000 becomes 4464 and 40000
    // becomes -25536. The reduced value is used on both paths, so a refused read and a missing
    // entry are given the same default.
    const SHORT fallback = static_cast<SHORT>(defaultValue & 0xFFFF);
    if (!m_pDoc || (which == 0 && !m_pDoc->IsProjectOpen()) || !IniNamesSafe(section, key))
        return fallback;
    return m_pDoc->GetSettingInt(which != 0, section.c_str(), key.c_str(), fallback);
}

SHORT CQvOleDoc::IniFileSaveInt(SHORT which, const std::string& section, const std::string& key,
                                LONG value) {
    if (!m_pDoc || (which == 0 && !CanChange())) return 0;
    // The value is cut to 16 bits below, as the default is when loading: saving 65537 stores 1.
    if (!IniNamesSafe(section, key)) return 0;
    return m_pDoc->WriteSettingInt(which != 0, section.c_str(), key.c_str(),
                                   static_cast<SHORT>(value & 0xFFFF))
               ? 1
               : 0;
}

SHORT CQvOleDoc::IniFileRemoveEntry(SHORT which, const std::string& section,
                                    const std::string& key) {
    if (!m_pDoc || (which == 0 && !CanChange())) return 0;
    if (!IniNamesSafe(section, key)) return 0;
    return m_pDoc->RemoveSetting(which != 0, section.c_str(), key.c_str()) ? 1 : 0;
}

// --- Table family --------------------------------------------------------------------------------

SHORT CQvOleDoc::TableAddEntry(const std::string& section, const std::string& key,
                               const std::string& value) {
    // Section and key are not put through IniNamesSafe, since they go to the link database and not
    // to a line of an INI file. The Table methods that change entries pass FALSE to Changed, so
    // the browsers are not refreshed.
    if (!CanChange()) return 0;
    return Changed(
        QVLNKADDENTRY(m_pDoc->GetLinkHandle(), section.c_str(), key.c_str(), value.c_str()), FALSE);
}

std::string CQvOleDoc::TableGetEntry(const std::string& section, const std::string& key,
                                     LONG index) {
    if (!HasProject(FALSE)) return "";
    std::string value;
    if (!QVLNKGETENTRY(m_pDoc->GetLinkHandle(), section.c_str(), key.c_str(), index, value)) {
        // Sets the problem from the library; its return value is not needed. An empty answer may
        // also be a stored empty value, and only a failure sets a problem.
        LibraryFailed();
        return "";
    }
    return value;
}

LONG CQvOleDoc::TableNumEntries(const std::string& section, const std::string& key) {
    if (!HasProject(FALSE)) return -1;
    const LONG n = QVLNKNUMENTRIES(m_pDoc->GetLinkHandle(), section.c_str(), key.c_str());
    if (n < 0) LibraryFailed();
    // Whatever negative value the library gives, the client sees -1, the same answer as for no
    // project; 0 is a valid count.
    return n < 0 ? -1 : n;
}

SHORT CQvOleDoc::TableClearEntries(const std::string& section, const std::string& key) {
    if (!CanChange()) return 0;
    return Changed(QVLNKCLEARENTRIES(m_pDoc->GetLinkHandle(), section.c_str(), key.c_str()), FALSE);
}

SHORT CQvOleDoc::TableRemoveEntry(const std::string& section, const std::string& key,
                                  const std::string& value) {
    if (!CanChange()) return 0;
    return Changed(
        QVLNKREMOVEENTRY(m_pDoc->GetLinkHandle(), section.c_str(), key.c_str(), value.c_str()),
        FALSE);
}

// --- Author family -------------------------------------------------------------------------------

std::string CQvOleDoc::AuthorVersionNumber() {
    return kAuthorVersion;
}

std::string CQvOleDoc::AuthorProductName() {
    return kProductName;
}

SHORT CQvOleDoc::AuthorExit() {
    return 0;
}

SHORT CQvOleDoc::AuthorWindow() {
    CQvFrame* frame = Frame();
    // The handle goes out as a 16-bit word in a SHORT, so one from 0x8000 up looks negative to the
    // client. CallerWindow reverses this, so a client can pass the value back as a window
    // argument. 0 means there is no frame.
    return frame ? static_cast<SHORT>(WordFromHwnd(frame->m_hWnd)) : 0;
}
