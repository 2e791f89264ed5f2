// The automation object "Quorvel.Project": what the Word add-in and other programs create to
// drive the open project. It holds no project of its own; every object is bound to the one
// project document of the main view and works on whatever project is open at the time. The
// template server makes one per client creation; each locks the application while it lives.
//
// Its 87 methods are served by position (dispatch id = position from 1). Beyond the plain
// readers, the object guards the project against its callers: while the program is busy (a
// build runs, or a modal run or long operation has the main window disabled) the methods that
// change the project refuse with problem 2021; window arguments must belong to the calling
// process (2023); paths and INI arguments that the operation cannot take are refused (2024, or
// the default answer). The methods live in three files: qv_ole_doc.cpp (the table, the project,
// error, file, INI, table and author families and the checks), qv_ole_doc_links.cpp (nodes,
// hotwords and references) and qv_ole_doc_display.cpp (the windows, the build, Word and the
// browser).
#pragma once

#include <string>

#include "platform/afx/afx_doc.h"

class CQvDoc;
class CQvFrame;
class CQvView;
class CWnd;

class CQvOleDoc : public CDocument {
public:
    // Bound to the project document of the main view (null when there is none: every method
    // then answers as with no project).
    CQvOleDoc();
    ~CQvOleDoc() override;

    const DispatchMap& GetDispatchMap() const override;
    // Whether there was a project document to bind to.
    BOOL IsBound() const { return m_pDoc != nullptr; }

    // Project family.
    SHORT ProjectOpen(const std::string& path);
    std::string ProjectID();
    std::string ProjectFullName();
    SHORT ProjectModified();
    SHORT ProjectSave(const std::string& path);
    SHORT ProjectClose();
    // Error family.
    LONG ErrorLastCode();
    std::string ErrorLastMsg();
    SHORT ErrorSetLast(SHORT code, const std::string& text);
    // File family.
    LONG FileNum(SHORT category);
    LONG FileFind(SHORT category, const std::string& path);
    std::string FileFullName(SHORT category, LONG index);
    LONG FileTimeStamp(const std::string& path);
    LONG FileSize(const std::string& path);
    SHORT FileAdd(SHORT category, const std::string& path);
    SHORT FileRemove(SHORT category, const std::string& path);
    std::string FileNameFullPath(const std::string& path);
    std::string FileNameRelativePath(const std::string& path);
    std::string FileNameFileName(const std::string& path);
    // File-type family.
    SHORT FileTypeNum();
    SHORT FileTypeNew(const std::string& name, LONG flags);
    SHORT FileTypeNumExt(SHORT category);
    SHORT FileTypeAddExt(SHORT category, const std::string& extension);
    std::string FileTypeGetExt(SHORT category, SHORT index);
    SHORT FileTypeFindExt(const std::string& extension, SHORT excludeMask);
    LONG FileTypeFlags(SHORT category);
    // INI family.
    SHORT IniFileSaveString(SHORT which, const std::string& section, const std::string& key,
                            const std::string& value);
    std::string IniFileLoadString(SHORT which, const std::string& section, const std::string& key,
                                  const std::string& defaultValue);
    LONG IniFileLoadInt(SHORT which, const std::string& section, const std::string& key,
                        LONG defaultValue);
    SHORT IniFileSaveInt(SHORT which, const std::string& section, const std::string& key,
                         LONG value);
    SHORT IniFileRemoveEntry(SHORT which, const std::string& section, const std::string& key);
    // Table family.
    SHORT TableAddEntry(const std::string& section, const std::string& key,
                        const std::string& value);
    std::string TableGetEntry(const std::string& section, const std::string& key, LONG index);
    LONG TableNumEntries(const std::string& section, const std::string& key);
    SHORT TableClearEntries(const std::string& section, const std::string& key);
    SHORT TableRemoveEntry(const std::string& section, const std::string& key,
                           const std::string& value);
    // Author family.
    std::string AuthorVersionNumber();
    std::string AuthorProductName();
    SHORT AuthorExit();
    SHORT AuthorWindow();
    // Node family.
    LONG NodeNum();
    SHORT NodeAdd(const std::string& id, const std::string& publicName, SHORT flags);
    SHORT NodeRemove(const std::string& id);
    std::string NodeID(LONG index);
    std::string NodePublicName(const std::string& id);
    SHORT NodeFlags(const std::string& id);
    LONG NodeFind(const std::string& id);
    std::string NodeFindFile(SHORT window, const std::string& id);
    // Hotword family.
    LONG HotwordNum();
    SHORT HotwordAdd(const std::string& hotword, SHORT type, const std::string& target,
                     SHORT flags);
    SHORT HotwordType(const std::string& hotword);
    std::string HotwordInfo(const std::string& hotword);
    SHORT HotwordFlags(const std::string& hotword);
    SHORT HotwordRemove(const std::string& hotword);
    std::string HotwordID(LONG index);
    LONG HotwordFind(const std::string& hotword);
    LONG HotwordFindFileFirst(const std::string& hotword);
    std::string HotwordFindFileFullName(LONG handle);
    LONG HotwordFindFileNext(LONG handle);
    void HotwordFindFileEnd(LONG handle);
    // Display family.
    SHORT EditLinkDisplay(SHORT kind, const std::string& id, SHORT window);
    SHORT LinkBrowserDisplay(SHORT page, const std::string& item, SHORT window);
    SHORT NodeBrowserDisplay(const std::string& id, SHORT window);
    std::string CreateNodeDisplay(SHORT window);
    std::string InsertViewDisplay(SHORT window);
    std::string CreateHotwordDisplay(const std::string& text, SHORT window);
    SHORT OpenProjectDisplay();
    SHORT ScanDocument(const std::string& path);
    SHORT FileOutOfDate(const std::string& path, SHORT flag);
    std::string WebPictureDisplay(SHORT window);
    std::string RawHTMLDisplay(SHORT window);
    std::string HorizontalRuleDisplay(SHORT window);
    // Build family.
    SHORT BuildSetToMakeQVB();
    SHORT BuildPerform(SHORT window);
    SHORT BuildSetToScanChanges();
    SHORT BuildLoadUserDefaults();
    SHORT BuildSaveUserDefaults();
    SHORT BuildSetToScanAll();
    SHORT BuildSetToValidate();
    SHORT BuildSettingsOutOfDate();
    SHORT BuildDBOutOfDate();
    // Reference family.
    SHORT ReferenceNumCategories(SHORT kind, const std::string& name);
    std::string ReferenceCategory(SHORT kind, const std::string& name, SHORT index);
    SHORT ReferenceNumNodes(SHORT kind, const std::string& name, const std::string& category);
    std::string ReferenceNode(SHORT kind, const std::string& name, const std::string& category,
                              SHORT index);
    // Word and browser.
    SHORT NetscapePreview(const std::string& path);
    SHORT TrapWord(SHORT window, SHORT on);

protected:
    // Whether a project is open; when not, problem 2022 is set (and shown when show is set).
    BOOL HasProject(BOOL show);
    // Whether the program is busy: a build runs, or the main window is disabled (a modal run of
    // the program, or its long-operation mode). When busy, problem 2021 is set.
    BOOL IsBusy();
    // A project is open and the program is not busy; else the problem says which.
    BOOL CanChange(BOOL show = FALSE);
    BOOL BuildRunning();
    // The window argument of the calling program as an owner: 0 only when allowZero; otherwise
    // a window of the calling process (any window of this program for a call from itself), or,
    // when ownTopLevel is set, a top-level window of this program. Anything else sets problem
    // 2023 and answers FALSE.
    BOOL CallerWindow(SHORT window, BOOL allowZero, BOOL ownTopLevel, HWND* hwnd);
    // Whether the path ends in the extension (its dot included), without case.
    static bool HasExtension(const std::string& path, const char* extension);
    // The link windows are refused while a build runs (2021 shown), and need a project when
    // asked (2022 shown).
    BOOL CanShowLinkWindow(BOOL needsProject);
    // A mark-up dialog of the view run for the caller's window: its text, empty when refused.
    std::string RunMarkup(SHORT window, std::string (CQvView::*run)(CWnd*));
    // Sets problem 2024 for the path and answers FALSE.
    static BOOL RefusePath(const std::string& path);
    // Marks the link database out of date after a change and refreshes the browsers; the
    // library's error otherwise. 1 or 0.
    SHORT Changed(BOOL ok, BOOL refreshBrowsers);
    SHORT LibraryFailed();
    CQvView* View() const;
    CQvFrame* Frame() const;

    CQvDoc* m_pDoc = nullptr;
};
