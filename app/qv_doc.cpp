// The project document's keys and life cycle (see qv_doc.h): the __PROJECT__ getters, New, Open,
// Save with the relocation of a moved project, Close, the defaults of every project and the three
// broadcasts. The file lists are qv_doc_files.cpp's, the companion INI qv_doc_ini.cpp's, the
// out-of-date tests, rule assignments, Word commands and editing qv_doc_state.cpp's.
#include "app/qv_doc.h"

#include <cstring>

#include "app/project_paths.h"
#include "app/qv_app.h"
#include "app/qv_frame.h"
#include "app/qv_helper32.h"
#include "app/qv_ids.h"
#include "app/qv_view.h"
#include "foundation/dialog_help.h"
#include "foundation/path_utils.h"
#include "foundation/problem.h"
#include "platform/afx/afx_dlgs.h"
#include "platform/core/codepage.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/memory.h"
#include "tfx/file_name.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_launch.h"
#include "tfx/tfx_string.h"

namespace {

// The one section of the link database that the getters, setters and save steps here work in; the
// __...__ names below are keys inside it, each holding a list of values.
constexpr char kProject[] = "__PROJECT__";
constexpr char kProjectDir[] = "__PROJECTDIR__";
constexpr char kOutputDir[] = "__OUTPUTDIR__";
constexpr char kSourceDir[] = "__SOURCEDIR__";
constexpr char kProjectId[] = "__PROJECTID__";
constexpr char kStyleList[] = "__GLOBALSTYLELIST__";
constexpr char kStyleMappings[] = "HTML Style Mappings";
constexpr char kPublishFiles[] = "Publish Files";
constexpr char kAuthorVersion[] = "4.00.01";
constexpr UINT IDS_PROJECT_MOVED = 3033;

CQvFrame* MainFrame() {
    CQvApp* app = QvGetApp();
    return app ? app->GetMainFrame() : nullptr;
}

// The result ends in a backslash unless it is empty, so callers can append a name directly, as
// OnSaveDocument does with dir + "OUTPUT".
std::string DirectoryOf(const std::string& path) {
    CTfxFileName name(path);
    std::string dir = name.GetDirPath();
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir;
}

// Takes copies because AddBackslash changes its argument. "C:\Books" and "c:\books\" count as the
// same directory, so a difference in case or in the final backslash is not taken for a move.
bool SameDirectory(std::string a, std::string b) {
    AddBackslash(a);
    AddBackslash(b);
    return AnsiEqualNoCase(a, b);
}

// Sends a registered message of the project's life to every top-level window, with the path in
// a zero-filled shared block; answers the block's text afterwards (null when it could not be
// made).
bool BroadcastPath(LPCSTR name, const std::string& path, std::string* after) {
    HGLOBAL block =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, kProjectMessageBlock);
    char* text = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!text) {
        if (block) GlobalFree(block);
        return false;
    }
    // Copies at most the block's size less one and ends the text with a zero; a longer path is
    // cut, not written past the block.
    lstrcpyn(text, path.c_str(), kProjectMessageBlock);
    // SendMessage returns only after the receivers have handled the message, which is why the
    // block can be read back, unlocked and freed right afterwards. Posting instead would leave
    // them with a freed handle.
    SendMessage(HWND_BROADCAST, ProjectMessage(name), 0, text);
    // The receivers may have rewritten the block, so the read is bounded by its size and does not
    // rely on a terminating zero.
    if (after) *after = std::string(text, strnlen(text, kProjectMessageBlock));
    GlobalUnlock(block);
    GlobalFree(block);
    return true;
}

void EnableMain(BOOL enable) {
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) main->EnableWindow(enable);
}

}  // namespace

// Windows gives the same number for the same name to each program of the session, which is how
// separate programs agree on it. The two messages that carry the path block are declared as such
// before the number is returned, hence before BroadcastPath sends them; the close notice carries
// no block and needs no declaration.
UINT ProjectMessage(LPCSTR name) {
    const UINT msg = RegisterWindowMessage(name);
    if (AnsiEqualNoCase(name, kQueryCloseMessage) || AnsiEqualNoCase(name, kNotifyOpenMessage))
        DeclareMessagePayload(msg, PayloadKind::InOutBuffer, kProjectMessageBlock);
    return msg;
}

// Keeps the final backslash. If the path has no backslash, npos + 1 wraps to 0 and the result is
// empty.
std::string GetProgramDirectory() {
    const std::string program = TfxGetProgramPath();
    return program.substr(0, program.find_last_of('\\') + 1);
}

CQvDoc::CQvDoc() = default;
CQvDoc::~CQvDoc() = default;

const MessageMap& CQvDoc::GetMessageMap() const {
    static const MessageMap map(CDocument::GetMessageMap(),
                                {
                                    OnCommand(ID_FILE_CLOSE, &CQvDoc::OnFileClose),
                                });
    return map;
}

// Null when there is no view yet or when the first one is of another class; callers test for it.
CQvView* CQvDoc::FirstView() const {
    return m_viewList.empty() ? nullptr : dynamic_cast<CQvView*>(m_viewList.front());
}

// --- Keys ----------------------------------------------------------------------------------------

BOOL CQvDoc::IsProjectOpen() {
    return m_bProjectOpen;
}

BOOL CQvDoc::IsOpeningProject() {
    return m_bOpening;
}

QVLNKHANDLE CQvDoc::GetLinkHandle() {
    return m_link.GetHandle();
}

// Records a failure as the current problem but does not show it; showing is left to the caller.
BOOL CQvDoc::ReadEntry(LPCSTR key, int index, std::string& out) {
    out.clear();
    if (QVLNKGETENTRY(m_link.GetHandle(), kProject, key, index, out)) return TRUE;
    SetProblemFromLibrary(kProblemLinkDatabase, m_link.GetHandle());
    return FALSE;
}

// Reading can write: an empty or missing first value of "WindowsOutput" or "MacOutput" is replaced
// by its default through SetProjectString, which also marks the project out of date.
// SetProjectDefaults depends on this side effect. Without an open project the answer is empty and
// nothing is stored.
std::string CQvDoc::GetProjectString(LPCSTR key, int index) {
    std::string value;
    if (!m_bProjectOpen || !key) return value;
    ReadEntry(key, index, value);
    if (value.empty() && index == 0) {
        const char* fallback = AnsiEqualNoCase(key, "WindowsOutput") ? "2"
                               : AnsiEqualNoCase(key, "MacOutput")   ? "0"
                                                                     : nullptr;
        if (fallback && SetProjectString(key, fallback)) value = fallback;
    }
    return value;
}

// Replaces the key's whole list by this one value, null being stored as empty text. A successful
// call marks the project out of date even if the value is the same as before, so code that only
// fills in defaults has to put the old state back itself.
BOOL CQvDoc::SetProjectString(LPCSTR key, LPCSTR value) {
    if (!m_bProjectOpen || !key) return FALSE;
    if (!m_link.SetEntries(kProject, key, {value ? value : ""})) return FALSE;
    SetOutOfDate(1);
    return TRUE;
}

// With no project open the text is empty, atoi gives 0 and the answer is FALSE.
BOOL CQvDoc::IsBasicViewerTarget() {
    return std::atoi(GetProjectString("WindowsOutput", 0).c_str()) == 1;
}

// The pointer leads into m_scratchA, which GetProjectId also uses, so the next call of either
// overwrites the text; copy it to keep it. It is not null: without a project the text is empty. A
// project whose directory cannot be read is marked as not open from then on.
LPCSTR CQvDoc::GetProjectDir(BOOL keepBackslash) {
    m_scratchA.clear();
    if (!m_bProjectOpen) return m_scratchA.c_str();
    if (!ReadEntry(kProjectDir, 0, m_scratchA)) {
        m_bProjectOpen = FALSE;
        return m_scratchA.c_str();
    }
    // The size test keeps a lone "\" from becoming empty text.
    if (!keepBackslash && m_scratchA.size() > 1 && m_scratchA.back() == '\\') m_scratchA.pop_back();
    return m_scratchA.c_str();
}

// Unlike GetProjectDir this answers null on failure. The text is lower-case, ends in a backslash
// and lives in m_scratchB, which GetOutputPath and GetDocumentOutputFile build upon and overwrite.
LPCSTR CQvDoc::GetOutputDir() {
    if (!m_bProjectOpen || !ReadEntry(kOutputDir, 0, m_scratchB)) return nullptr;
    AddBackslash(m_scratchB);
    m_scratchB = AnsiLowerString(m_scratchB);
    return m_scratchB.c_str();
}

// Extends the directory that GetOutputDir has just left in m_scratchB. With the directory
// "c:\books\output", the name "GUIDE" and ".ini" the result is "c:\books\output\GUIDE.ini"; only
// the directory part is lower-cased. A name from GetProjectId is fine, since that text is in
// m_scratchA, but one pointing into m_scratchB would be overwritten before it is used.
LPCSTR CQvDoc::GetOutputPath(LPCSTR name, LPCSTR extension) {
    if (!GetOutputDir()) return nullptr;
    m_scratchB += name ? name : "";
    m_scratchB += extension ? extension : "";
    return m_scratchB.c_str();
}

// The path must not be a result of the output getters: GetOutputDir refills m_scratchB before the
// path's title is taken. The whole result is lower-cased, name included.
LPCSTR CQvDoc::GetDocumentOutputFile(LPCSTR path) {
    if (!path || !*path || !GetOutputDir()) return nullptr;
    m_scratchB = AnsiLowerString(m_scratchB + PathTitle(path) + ".qvt");
    return m_scratchB.c_str();
}

// Two kinds of "no id": empty text when no project is open, null when the read failed, which has
// then been reported. GetOutputPath takes either as an empty name.
LPCSTR CQvDoc::GetProjectId() {
    m_scratchA.clear();
    if (!m_bProjectOpen) return m_scratchA.c_str();
    if (!QVLNKGETENTRY(m_link.GetHandle(), kProject, kProjectId, 0, m_scratchA)) {
        ReportLibraryProblem(kProblemLinkDatabase, m_link.GetHandle());
        return nullptr;
    }
    return m_scratchA.c_str();
}

// Adds to the key's list and does not replace it, so the caller clears the key first if one value
// is to remain. The directory is made on disk only after the entry is in.
BOOL CQvDoc::AddProjectDirectory(LPCSTR key, LPCSTR directory) {
    if (!QVLNKADDENTRY(m_link.GetHandle(), kProject, key, directory)) {
        SetProblemFromLibrary(kProblemLinkDatabase, m_link.GetHandle());
        return FALSE;
    }
    return MakeDirectory(directory);
}

std::string CQvDoc::GetRelativeDirectory(LPCSTR path) {
    const std::string dir = GetProjectDir(TRUE);
    return RelativeDirectory(path ? path : "", dir);
}

// --- New -----------------------------------------------------------------------------------------

BOOL CQvDoc::OnNewDocument() {
    CQvApp* app = QvGetApp();
    // The first, empty document at start-up is made without a dialog and stays without a project.
    if (app && app->m_bStarting) {
        m_bProjectOpen = FALSE;
        return TRUE;
    }
    CFileDialog dialog(FALSE, "QVJ", nullptr,
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                       "Project File (*.qvj)|*.qvj||", FirstView());
    dialog.m_ofn.lpstrTitle = "Create New Project";
    dialog.m_nIDHelp = GetDialogHelpId("CreateNewProject");
    if (dialog.DoModal() != IDOK) {
        // Nothing changes: the framework's default title goes again.
        if (!m_strPathName.empty()) SetTitle(PathTitle(m_strPathName).c_str());
        // TRUE although nothing was created: cancelling is no failure, and the project that was
        // open stays as it is.
        return TRUE;
    }
    const std::string path = dialog.GetPathName();
    m_bProjectOpen = FALSE;
    CDocument::OnNewDocument();
    SetProblemArgument("");
    const QVLNKHANDLE h = m_link.GetHandle();
    if (!QVLNKNEW(h) || !QVLNKCLEARENTRIES(h, kProject, "__TEXTFILES__") ||
        !QVLNKCLEARENTRIES(h, kProject, "__INDEXFILES__")) {
        ReportLibraryProblem(kProblemLinkDatabase, h);
        return FALSE;
    }
    // The INI path and the open flag have to be set before the defaults: SetProjectString refuses
    // to store anything while no project is open.
    m_strIniPath = CompanionIniPath(DirectoryOf(path), path);
    m_bProjectOpen = TRUE;
    if (!SetProjectDefaults()) {
        ShowProblem();
        CloseProject(FALSE);
        return FALSE;
    }
    SetModifiedFlag(TRUE);
    // Saving at once is what gives the new project its directories and its id; GetOutputPath and
    // GetProjectId below need both.
    if (!OnSaveDocument(path.c_str())) {
        // The save showed why; a project that has no file is no project.
        CloseProject(FALSE);
        return FALSE;
    }
    // Removes an .ini that an earlier project of the same id may have left in the output
    // directory.
    if (LPCSTR stamps = GetOutputPath(GetProjectId(), ".ini")) crt::remove(stamps);
    return TRUE;
}

// --- Open ----------------------------------------------------------------------------------------

BOOL CQvDoc::OnOpenDocument(LPCSTR path) {
    // While the main window is disabled, OnDDECommand turns open commands away, so another program
    // cannot start a second open in the middle of this one. From here on each return has to go
    // through done, which enables the window again and clears m_bOpening.
    EnableMain(FALSE);
    m_bOpening = TRUE;
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) main->UpdateWindow();
    auto done = [this](BOOL ok) {
        EnableMain(TRUE);
        m_bOpening = FALSE;
        return ok;
    };
    if (!path || !*path) return done(FALSE);
    // Opening the project that is already open succeeds without reading the file again, so unsaved
    // changes survive.
    if (m_bProjectOpen && AnsiEqualNoCase(GetPathName(), path)) return done(TRUE);

    CWaitCursor wait;
    const QVLNKHANDLE h = m_link.GetHandle();
    SetProblemArgument(path);
    if (!QVLNKOPEN(h, path)) {
        ReportLibraryProblem(kProblemLinkDatabase, h);
        return done(FALSE);
    }
    std::string stored;
    // Read straight from the library because GetProjectDir answers empty text until m_bProjectOpen
    // is set.
    if (!QVLNKGETENTRY(h, kProject, kProjectDir, 0, stored)) {
        // The problem is taken before the close, whose calls reset the library's last error.
        SetProblemFromLibrary(kProblemLinkDatabase, h);
        const CProblem problem = theProblem;
        CloseProject(FALSE);
        theProblem = problem;
        ShowProblem();
        return done(FALSE);
    }
    // The file records the directory it was saved in. If it says "D:\OLD\" and is opened from
    // "E:\NEW\", the user is asked, and on OK the save moves the stored paths to the new place.
    if (!SameDirectory(stored, DirectoryOf(path))) {
        if (AfxMessageBox(IDS_PROJECT_MOVED, MB_OKCANCEL) != IDOK) {
            m_bOpening = FALSE;
            CloseProject(FALSE);
            return done(FALSE);
        }
        m_bOpening = FALSE;
        SetModifiedFlag(TRUE);
        // A moved project whose new places cannot be saved is not opened (the save showed why).
        if (!OnSaveDocument(path)) {
            CloseProject(FALSE);
            return done(FALSE);
        }
    }
    // GetProjectDir on the next line and the setters in SetProjectDefaults work only with this
    // flag set.
    m_bProjectOpen = TRUE;
    m_strIniPath = CompanionIniPath(GetProjectDir(TRUE), path);
    if (!SetProjectDefaults()) {
        ShowProblem();
        CloseProject(FALSE);
        return done(FALSE);
    }
    // Cleared after the defaults are written, so that merely opening a project does not leave it
    // modified.
    SetModifiedFlag(FALSE);
    SetPathName(AnsiUpperString(path).c_str(), TRUE);
    SetTitle(PathTitle(path).c_str());
    if (CQvFrame* frame = MainFrame()) frame->UpdateTitle(GetPathName().c_str());
    if (CQvView* view = FirstView()) view->ShowToolWindows(5);
    // A notice only: the text the receivers leave in the block is not looked at.
    BroadcastPath(kNotifyOpenMessage, GetPathName(), nullptr);
    return done(TRUE);
}

// --- Save and relocation -------------------------------------------------------------------------

BOOL CQvDoc::OnSaveDocument(LPCSTR path) {
    // What a failed save puts back.
    struct Saved {
        BOOL projectOpen;
        std::string iniPath;
        std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    } saved{m_bProjectOpen, m_strIniPath, {}};
    // The copy has to be taken before RelocateProject, which rewrites the file lists in the
    // database straight away. A key that cannot be read is left out and so is not put back later.
    std::vector<std::string> keys{kProjectDir, kOutputDir, kSourceDir, kProjectId};
    for (int i = 0; i < m_categories.GetCount(); ++i)
        if (LPCSTR key = m_categories.GetKey(i)) keys.emplace_back(key);
    for (const std::string& key : keys) {
        std::vector<std::string> values;
        if (m_link.GetEntries(kProject, key.c_str(), values))
            saved.lists.emplace_back(key, std::move(values));
    }

    SetStatusText("Saving...");
    BOOL ok = FALSE;
    {
        CWaitCursor wait;
        const std::string target = path ? path : "";
        const std::string dir = DirectoryOf(target);
        m_strIniPath = CompanionIniPath(dir, target);
        m_bProjectOpen = TRUE;
        const QVLNKHANDLE h = m_link.GetHandle();
        std::vector<IniWrite> iniWrites;
        std::string id;
        // Has to come before __PROJECTDIR__ is cleared below, since the relocation reads the
        // former directory from it.
        ok = RelocateProject(dir.c_str(), &iniWrites) && !target.empty();
        if (ok) {
            // Emptied first because the library's add appends; afterwards each of the three keys
            // holds exactly one directory.
            ok = QVLNKCLEARENTRIES(h, kProject, kProjectDir) &&
                 QVLNKCLEARENTRIES(h, kProject, kOutputDir) &&
                 QVLNKCLEARENTRIES(h, kProject, kSourceDir) &&
                 QVLNKADDENTRY(h, kProject, kProjectDir, dir.c_str());
            if (!ok) SetProblemFromLibrary(kProblemLinkDatabase, h);
        }
        // For a project file in "C:\BOOKS\" these are "C:\BOOKS\OUTPUT" and "C:\BOOKS\SOURCE",
        // whatever was stored before.
        ok = ok && AddProjectDirectory(kOutputDir, (dir + "OUTPUT").c_str()) &&
             AddProjectDirectory(kSourceDir, (dir + "SOURCE").c_str());
        // The id comes from the file's title only when the project has none. Saving under another
        // name keeps the old id, and output files named after it keep their names.
        if (ok && QVLNKNUMENTRIES(h, kProject, kProjectId) <= 0) {
            ok = QVLNKADDENTRY(h, kProject, kProjectId, PathTitle(target).c_str());
            if (!ok) SetProblemFromLibrary(kProblemLinkDatabase, h);
        }
        if (ok) {
            // Read back because it may be older than the present file name; it is the key of the
            // "Projects" entry below.
            ok = QVLNKGETENTRY(h, kProject, kProjectId, 0, id);
            if (ok) {
                SetProblemArgument(target.c_str());
                ok = QVLNKSAVE(h, target.c_str());
            }
            if (!ok) SetProblemFromLibrary(kProblemLinkDatabase, h);
        }
        if (ok) {
            // Written only now that the project is saved.
            for (const IniWrite& w : iniWrites)
                WriteProjectIniString(w.section.c_str(), w.key.c_str(), w.value.c_str(), FALSE);
            if (CWinApp* app = AfxGetApp())
                app->WriteProfileString("Projects", id.c_str(), target.c_str());
            SetModifiedFlag(FALSE);
            SetPathName(AnsiUpperString(target).c_str(), TRUE);
            SetTitle(PathTitle(target).c_str());
            if (CQvFrame* frame = MainFrame()) frame->UpdateTitle(GetPathName().c_str());
        } else {
            ShowProblem();
            // Puts back the database lists, the INI path and the open flag, so that the project in
            // memory is as it was before the save. Directories already made on disk stay.
            for (const auto& [key, values] : saved.lists)
                m_link.SetEntries(kProject, key.c_str(), values);
            m_strIniPath = saved.iniPath;
            m_bProjectOpen = saved.projectOpen;
        }
    }
    SetStatusText("For Help, press F1");
    return ok;
}

// Changes the database lists at once but only collects the INI changes in iniWrites, so that the
// caller can write them after a successful save. On FALSE some lists may already be changed; the
// caller restores them.
BOOL CQvDoc::RelocateProject(LPCSTR newDirectory, std::vector<IniWrite>* iniWrites) {
    const std::string to = AnsiLowerString(newDirectory ? newDirectory : "");
    std::string from;
    // No former directory, as in a new project, or an unchanged one means there is nothing to
    // move, and that counts as success.
    if (!QVLNKGETENTRY(m_link.GetHandle(), kProject, kProjectDir, 0, from) || from.empty() ||
        SameDirectory(from, to))
        return TRUE;
    from = AnsiLowerString(from);
    for (int i = 0; i < m_categories.GetCount(); ++i) {
        LPCSTR key = m_categories.GetKey(i);
        if (!key) continue;
        std::vector<std::string> values;
        if (!m_link.GetEntries(kProject, key, values)) return FALSE;
        bool moved = false;
        for (std::string& value : values) {
            std::string relocated;
            // A path that RelocateProjectPath does not take stays as it is; the list is stored
            // again only if at least one value changed.
            if (!RelocateProjectPath(value, from, to, &relocated)) continue;
            value = relocated;
            moved = true;
        }
        if (moved && !m_link.SetEntries(kProject, key, values)) return FALSE;
    }
    // The publish paths, read as their getters give them (with their defaults) from the
    // companion INI now in force.
    auto move = [&](LPCSTR key, LPCSTR current) {
        std::string relocated;
        // The new path is in a string of its own, so the getter's pointer need not last beyond
        // this call.
        if (current && iniWrites && RelocateProjectPath(current, from, to, &relocated))
            iniWrites->push_back(IniWrite{kPublishFiles, key, relocated});
    };
    move("PublishDirectory", GetPublishDirectory());
    move("MacDirectory", GetMacDirectory());
    move("WebDirectory", GetWebDirectory());
    for (LPCSTR key : {"OtherFilesDir", "IconFile", "SecondaryExe"})
        move(key, GetProjectIniString(kPublishFiles, key, "", FALSE));
    return TRUE;
}

// --- Defaults ------------------------------------------------------------------------------------

BOOL CQvDoc::SetProjectDefaults() {
    // WindowsOutput first, so that an empty one leaves the library out of date; the rest of the
    // defaults do not.
    GetProjectString("WindowsOutput", 0);
    // Remembered because storing "AuthorVersion" below marks the project out of date. If the state
    // is 0 here, that store makes it 1 and the last write puts 0 back; if an empty "WindowsOutput"
    // has just made it 1, it stays 1.
    const int outOfDate = GetOutOfDate();
    CQvView* view = FirstView();
    if (CBuildProcess* build = view ? view->GetBuildProcess() : nullptr) {
        build->LoadDefaults();
        // Looked up only when no browser is stored, so a chosen one is kept. When the 32-bit
        // utility is there, its answer for the found program is used instead of the found name.
        if (build->m_strWebBrowser.empty()) {
            std::string browser;
            if (TfxFindExecutable("dummy.htm", &browser)) {
                CQvApp* app = QvGetApp();
                if (app && app->m_pHelper32) browser = app->m_pHelper32->Call(browser.c_str());
                build->m_strWebBrowser = AnsiLowerString(browser);
                // The lower-case search text matches because the stored path has just been
                // lower-cased.
                if (build->m_strWebBrowser.find("netscape.exe") != std::string::npos)
                    build->m_bIsNetscape = TRUE;
            }
        }
        build->SaveDefaults();
    }
    const QVLNKHANDLE h = m_link.GetHandle();
    // Only an empty list is filled, with "Heading 1" to "Heading 9" and then "Normal", ten
    // entries; a list that has entries is left alone.
    if (QVLNKNUMENTRIES(h, kProject, kStyleList) <= 0) {
        for (int digit = 1; digit <= 9; ++digit) {
            const std::string name = "Heading " + TfxFormatNumber(digit, 1);
            if (!QVLNKADDENTRY(h, kProject, kStyleList, name.c_str())) {
                SetProblemFromLibrary(kProblemLinkDatabase, h);
                return FALSE;
            }
        }
        if (!QVLNKADDENTRY(h, kProject, kStyleList, "Normal")) {
            SetProblemFromLibrary(kProblemLinkDatabase, h);
            return FALSE;
        }
    }
    // The "Normal" entry stands for the whole section: once it has a value, missing heading
    // mappings are not added. Six headings are mapped because HTML has just six heading levels.
    if (!*GetProjectIniString(kStyleMappings, "Normal", "", FALSE)) {
        for (int digit = 1; digit <= 6; ++digit) {
            const std::string name = "Heading " + TfxFormatNumber(digit, 1);
            WriteProjectIniString(kStyleMappings, name.c_str(), name.c_str(), FALSE);
        }
        WriteProjectIniString(kStyleMappings, "Normal", "Normal", FALSE);
    }
    if (!SetProjectString("AuthorVersion", kAuthorVersion)) return FALSE;
    WriteProjectIniInt("Build Defaults", "OutOfDate", outOfDate);
    return TRUE;
}

// --- Close ---------------------------------------------------------------------------------------

void CQvDoc::OnCloseDocument() {
    // Lets other programs refuse the close. The framework's own close runs only from CloseProject
    // and only when the frame is closing; otherwise the document object lives on, emptied, for the
    // next project.
    CloseProject(TRUE);
}

// With mayRefuse the other top-level windows are asked first, and FALSE means that nothing was
// closed. Without it the close goes through, as the failure paths of New and Open need. A document
// without a path asks nobody.
BOOL CQvDoc::CloseProject(BOOL mayRefuse) {
    EnableMain(FALSE);
    if (mayRefuse && !GetPathName().empty()) {
        std::string after;
        if (!BroadcastPath(kQueryCloseMessage, GetPathName(), &after)) {
            ReportProblem(2001);
            EnableMain(TRUE);
            return FALSE;
        }
        // A receiver refuses by emptying the text in the block, so an empty answer means that the
        // project stays open.
        if (after.empty()) {
            EnableMain(TRUE);
            return FALSE;
        }
    }
    CQvFrame* frame = MainFrame();
    // Told before the library closes the database, while the project's entries can still be read.
    if (m_bProjectOpen && frame) frame->NotifyIndexEditorClosing();
    // A failure here is reported but does not stop the close; the document is emptied all the
    // same.
    if (!QVLNKCLOSE(m_link.GetHandle()))
        ReportLibraryProblem(kProblemLinkDatabase, m_link.GetHandle());
    DeleteContents();
    m_bProjectOpen = FALSE;
    SetModifiedFlag(FALSE);
    m_strTitle.clear();
    m_strPathName.clear();
    m_strIniPath.clear();
    if (frame) frame->UpdateTitle(nullptr);
    // Fetched ahead of the framework's close, which may delete this document; after that call only
    // local values are used.
    const UINT notifyClose = ProjectMessage(kNotifyCloseMessage);
    if (frame && frame->IsClosing()) {
        // The program ends: the framework's close takes the frame (and this document) with it.
        CDocument::OnCloseDocument();
        SendMessage(HWND_BROADCAST, notifyClose, 0, 0);
        return TRUE;
    }
    if (CQvView* view = FirstView()) view->ShowToolWindows(0);
    SendMessage(HWND_BROADCAST, notifyClose, 0, 0);
    EnableMain(TRUE);
    return TRUE;
}

// Asks the tool windows first; the answer 2 cancels the command before the framework's close
// begins.
void CQvDoc::OnFileClose() {
    CQvView* view = FirstView();
    if (view && view->CanCloseToolWindows() == 2) return;
    CDocument::OnFileClose();
}
