// Property sheets and pages. The sheet is the framework's own window (a dialog made from a
// template in memory): a row of tabs the framework draws, one per page in the order added, under
// it the page area (as wide as the tab row, as high as the tallest page template), and for a
// modal sheet the buttons OK, Cancel, Apply Now (59904, disabled) and Help in a row below. All of
// it is made in the sheet's WM_CREATE, so a derived OnCreate that runs the base first can move
// and resize the children; a page made later takes the page area's place as it then is (the
// active page's left edge and width, below the tab row). A page's window is made when the page is
// first shown; pages never shown have none and keep their members as they were.
//
// Changing pages (a tab clicked, Ctrl+Tab, Ctrl+Shift+Tab, SetActivePage): the current page's
// OnKillActive (0 keeps it), the new page's window when it has none, its OnSetActive, then it is
// shown. OK: the active page's OnKillActive (0 stops), every page with a window gets OnOK, then
// the sheet ends with IDOK. Apply Now does the same without ending and clears the pages' modified
// marks; the sheet's child 59904 is enabled while any page is marked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/afx/afx_dialog.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);

    // The default exchanges the members out of the controls; 0 keeps the page current.
    virtual BOOL OnKillActive();
    // The default exchanges the members into the controls when the page was active before.
    virtual BOOL OnSetActive();
    // OK and Cancel of the sheet, for every page that has a window. The defaults do nothing
    // more (the members were exchanged when the page was left).
    void OnOK() override;
    void OnCancel() override;
    // Marks the page changed or not; the sheet's Apply Now follows.
    void SetModified(BOOL changed = TRUE);
    BOOL IsModified() const { return modified_; }
    // The tab's text: m_strCaption when the page set one, else its template's caption.
    std::string GetCaption() const;
    CPropertySheet* GetSheet() const { return m_pSheet; }

    BOOL PreTranslateMessage(MSG* msg) override;

    std::string m_strCaption;
    CPropertySheet* m_pSheet = nullptr;

private:
    friend class CPropertySheet;
    BOOL modified_ = FALSE;
    BOOL activated_ = FALSE;  // shown at least once
};

class CPropertySheet : public CWnd {
public:
    CPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const { return GetPage(active_); }
    int GetActiveIndex() const { return active_; }
    int GetPageIndex(const CPropertyPage* page) const;
    // FALSE when the current page refused to be left (or the page cannot be shown).
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

    // Modal: EndDialog's result, -1 when the sheet cannot be made.
    virtual int DoModal();
    // Modeless: a pop-up with caption and system menu, shown when style has WS_VISIBLE; no
    // buttons are made.
    virtual BOOL Create(CWnd* parent = nullptr,
                        DWORD style = WS_SYSMENU | WS_POPUP | WS_CAPTION | WS_VISIBLE);
    // Hides the sheet and enables its owner at once; a modal sheet's loop ends when the handler
    // that called it returns.
    void EndDialog(int result);

    // The buttons' size and the gap between them, for sheets that make their own buttons.
    static CSize GetButtonSize();
    static int GetButtonGap();

    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnApplyNow();

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    const MessageMap& GetMessageMap() const override;

    // The window's creation: the tab row, the first page and, for a modal sheet, the buttons;
    // the sheet sized around them and centred.
    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);

    std::string m_strCaption;
    CWnd* m_pParentWnd = nullptr;
    BOOL m_bModeless = TRUE;

    // For the pages.
    void PageModified();
    // The tab row's geometry, for its painting and hit test (client coordinates of the row).
    int TabCount() const { return GetPageCount(); }
    RECT TabRect(int index) const;

protected:
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    LRESULT OnCtlColor(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    LRESULT OnInitDialog(WPARAM wParam, LPARAM lParam);
    // The window of a page that has none, in the page area.
    BOOL MakePageWindow(CPropertyPage* page);
    // Tab and Shift+Tab over the active page's tab stops, then the sheet's own.
    void MoveFocus(bool backward);

private:
    std::vector<CPropertyPage*> pages_;
    int active_ = 0;
    int pageHeight_ = 0;  // the tallest page template, in pixels
    std::unique_ptr<CWnd> tabs_;
};

// The shared pens of the tab drawing (made on first use); the program frees them at exit.
void AfxFreePropertySheetPens();

// Messages of the sheet's tab row (child AFX_IDC_TAB_CONTROL): the rectangle of tab wParam in
// the row's client coordinates into the RECT lParam points to (a token); TRUE when it exists.
#define AFX_TCM_GETITEMRECT (WM_USER + 0x60)
