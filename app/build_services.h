// What the shell needs of the library build, testing and Web conversion: the build process of the
// open project, the Build sheet, the Build Results window, the URL-protocol server's preview and
// the two calls of the word-processor channel that start-up makes. Each class here is abstract
// (or only made elsewhere): the build subsystem derives the real ones and installs a BuildServices
// at program start that makes them, as the desktop bus installs RemoteWindows, so that the shell
// never depends on it. Until one is installed nothing can be made: every command that needs one of
// these is greyed by its update handler, the preview and the Word calls do nothing, and the library
// counts as out of date. The New... functions below answer null then, and also when the installed
// services run out of memory; the word-processor commands answer FALSE (Word not reached).
#pragma once

#include <memory>
#include <string>

#include "foundation/qv_dialog.h"
#include "foundation/qv_property_sheet.h"
#include "platform/afx/afx_cmdtarget.h"

class CQvDoc;
class CWnd;

// The build of the open project, owned by the main view. The fields are read and written
// directly by the shell and the project model.
class CBuildProcess {
public:
    virtual ~CBuildProcess() = default;

    BOOL m_bRunning = FALSE;          // non-zero while a build runs
    BOOL m_bApplyHyperLinks = FALSE;  // "ApplyHyperLinks" of the companion INI's "Build Defaults"
    BOOL m_bApplyStructure = FALSE;   // "ApplyStructure"
    std::string m_strWebBrowser;      // the program INI's "Build Defaults" key WebBrowser
    BOOL m_bIsNetscape = FALSE;       // its key IsNetscape

    // The build options from the companion INI and the program INI, and back.
    virtual void LoadDefaults() = 0;
    virtual void SaveDefaults() = 0;
    // "ApplyStructure" written into the open project's companion INI: 1, or 0 when no project is
    // open or the write failed.
    virtual int SetApplyStructureDefault(int value) = 0;

    // The mode of the next Perform; each loads the build defaults first.
    virtual void SetToScanChanges() = 0;
    virtual void SetToScanAll() = 0;
    virtual void SetToValidate() = 0;
    virtual void SetToScanDocument() = 0;
    virtual void SetToScanSelected() = 0;
    virtual void SetToMakeLibraryFile() = 0;
    virtual void SetToValidateForSearch(LPCSTR hotword) = 0;
    virtual void SetScanDocument(LPCSTR path) = 0;
    virtual void AddSelectedFile(LPCSTR path, BOOL first) = 0;
    virtual void ClearSelectedFiles() = 0;
    virtual BOOL IsScanAll() = 0;

    // One build in the current mode, its windows owned by owner: non-zero on success. Unless
    // silent, a run with nothing to do says "The library is up to date.".
    virtual SHORT Perform(CWnd* owner, BOOL silent) = 0;
    // Non-zero when something of kind (0 the library file and the scanned documents, 1 also the
    // link database, 2 the concordance, 3 all) is out of date.
    virtual SHORT EnsureUpToDate(int kind, BOOL askWord) = 0;
    virtual SHORT RemoveUnusedNodes(CWnd* owner) = 0;
    virtual SHORT RemoveUnusedHotwords(CWnd* owner) = 0;

    // The time-stamp file and the times recorded in it.
    virtual std::string GetProjectIniPath() = 0;
    virtual LONG GetSourceTimeStamp(LPCSTR path, BOOL sourceDocument) = 0;
    virtual void SetSourceTimeStamp(LPCSTR path, BOOL clear) = 0;
    virtual void TouchFullTextFiles() = 0;

    // Documents through Word for the compiler.
    virtual SHORT PrepareRtfForCompile(LPCSTR document, std::string& rtfPath, BOOL& temporary,
                                       BOOL skipSave, BOOL saveAfterConvert) = 0;
    virtual BOOL ConvertRtfBackToDoc(LPCSTR rtfPath, LPCSTR document) = 0;

    // The Test command: the viewer on the library, or the browser on its home page.
    virtual void TestLibrary(CWnd* owner) = 0;
    // The file that holds a node (empty when none, after raising "NONODE").
    virtual std::string LocateNode(CWnd* owner, LPCSTR nodeId, std::string& path) = 0;
    virtual BOOL FindTextFileNode(LPCSTR nodeId, std::string& file, std::string& anchor) = 0;
};

// The modal Build property sheet: its OK saves the build options and runs the build.
class CBuildSheet : public CQvPropertySheet {
protected:
    CBuildSheet(LPCSTR key, LPCSTR caption, CWnd* parent)
        : CQvPropertySheet(key, caption, parent) {}
};

// The modeless Build Results window: made once by the main view, which then creates its window
// (CQvDialog::Create).
class CBuildResultsDlg : public CQvDialog {
public:
    // TRUE once the last run has ended.
    virtual BOOL IsFinished() = 0;

protected:
    CBuildResultsDlg(UINT templateId, CWnd* parent)
        : CQvDialog(templateId, parent, "BuildResults") {}
};

// The URL-protocol server as a local object: converts one source document to HTML and shows it in
// the Web browser.
class CQVProtocol : public CCmdTarget {
public:
    virtual void PreviewDocument(LPCSTR path) = 0;
};

class BuildServices {
public:
    virtual ~BuildServices() = default;
    virtual CBuildProcess* NewBuildProcess(CQvDoc* document) = 0;
    virtual CBuildSheet* NewBuildSheet(CQvDoc* document, CBuildProcess* build, CWnd* owner) = 0;
    virtual CBuildResultsDlg* NewBuildResultsDlg(CQvDoc* document, CWnd* owner) = 0;
    virtual CQVProtocol* NewProtocol() = 0;
    // The word-processor channel: "[qvTrapWord]" to Word's add-in (quiet: nothing is shown when
    // Word is not running), and the removal of its argument file.
    virtual BOOL WpTrapWord(BOOL quiet) = 0;
    virtual void WpResetArguments() = 0;
    // The channel's commands the project document gives (each TRUE when Word carried it out; a
    // channel that cannot reach Word answers FALSE, as these defaults do): open a document
    // (*reached set when the command got to Word), count the open documents, save a document as
    // RTF and convert one back, save and close, show a node, a hotword or a paragraph.
    virtual BOOL WpFileOpen(LPCSTR path, BOOL* reached);
    virtual BOOL WpDocsOpen(int* count1, int* count2, int* count3);
    virtual BOOL WpDocToRtf(LPCSTR document, LPCSTR rtfPath, BOOL flag);
    virtual BOOL WpDocFromRtf(LPCSTR rtfPath, LPCSTR document);
    virtual BOOL WpSaveAndClose(LPCSTR path, BOOL flag);
    virtual BOOL WpFindNode(LPCSTR document, LPCSTR nodeId);
    virtual BOOL WpFindHotword(LPCSTR document, LPCSTR hotword);
    virtual BOOL WpGotoPara(LPCSTR document, LONG paragraph);
};

// Installs the services (null: none); returns the previous ones.
BuildServices* SetBuildServices(BuildServices* services);
BuildServices* GetBuildServices();

// The shell's calls. Null (FALSE, nothing done) without services; a memory exception of the
// services' own is answered as null.
CBuildProcess* NewBuildProcess(CQvDoc* document);
CBuildSheet* NewBuildSheet(CQvDoc* document, CBuildProcess* build, CWnd* owner);
CBuildResultsDlg* NewBuildResultsDlg(CQvDoc* document, CWnd* owner);
std::unique_ptr<CQVProtocol> NewProtocol();
BOOL WpTrapWord(BOOL quiet);
void WpResetArguments();
BOOL WpFileOpen(LPCSTR path, BOOL* reached);
BOOL WpDocsOpen(int* count1, int* count2, int* count3);
BOOL WpDocToRtf(LPCSTR document, LPCSTR rtfPath, BOOL flag);
BOOL WpDocFromRtf(LPCSTR rtfPath, LPCSTR document);
BOOL WpSaveAndClose(LPCSTR path, BOOL flag);
BOOL WpFindNode(LPCSTR document, LPCSTR nodeId);
BOOL WpFindHotword(LPCSTR document, LPCSTR hotword);
BOOL WpGotoPara(LPCSTR document, LONG paragraph);
