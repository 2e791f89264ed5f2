// The program's own wizard: a modal pop-up with a bitmap panel on the left, the current page on the
// right, an etched line and the buttons "< Back", "Next >" (which reads "&Finish" on the last
// page) and "Cancel" below. Pages are child dialogs made from their templates when first shown; the
// first page's template size is every page's size. The wizard keeps the history of the pages shown
// so that Back retraces the path taken, while a derived wizard decides in GetNextPage which page
// follows which. It runs in the dialog base's modal loop, which tells the User of a run with
// template 0 and the caption, and keeps its screen position under its key in "Dialog Positions".
// The owner of the pages (the derived wizard) creates and deletes them around DoModal.
#pragma once

#include <string>
#include <vector>

#include "foundation/qv_dialog.h"
#include "platform/afx/afx_bars.h"
#include "platform/afx/afx_ctrl.h"
#include "platform/afx/afx_gdi.h"

class CWizard;

// A page of a wizard. The four hooks answer 1 by default; 0 keeps the wizard where it is. The
// commands of the page's own controls go to the page's message map first, then to the wizard.
class CWizardPage : public CDialogBar {
public:
    explicit CWizardPage(UINT templateId) : m_nTemplateId(static_cast<WORD>(templateId)) {}

    UINT GetTemplateId() const { return m_nTemplateId; }
    // The page's window, a hidden child of the wizard from the page's template.
    BOOL CreatePage(CWizard* wizard, UINT id);
    CWizard* GetWizard() const;

    // After creation: every child control gets the 3-D look.
    virtual void InitPage();
    // The page is about to be shown by Next.
    virtual BOOL OnSetActive();
    // The page is about to be shown again by Back.
    virtual BOOL OnBackActive();
    // The page is about to be left forwards.
    virtual BOOL OnWizardNext();
    // The page is about to be left backwards.
    virtual BOOL OnWizardBack();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Tab, the arrows and mnemonics move within the page as in a dialog.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    WORD m_nTemplateId;
};

class CWizard : public CWnd {
public:
    static constexpr int kCancelId = 2, kNextId = 256, kBackId = 254;

    CWizard(LPCSTR key, LPCSTR caption, UINT bitmapId, CWnd* parent);
    ~CWizard() override;

    void AddPage(CWizardPage* page);
    // Null before the first page is shown.
    CWizardPage* GetCurrentPage() const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetCurrentIndex() const { return m_nCurrent; }
    // The pages shown, in order, and the position of the current one in it.
    const std::vector<short>& GetHistory() const { return m_history; }
    int GetHistoryPosition() const { return m_nHistoryPos; }

    // 1 after Finish, 2 after Cancel, 3 when the window, its bitmap or its first page could not
    // be made.
    virtual int DoModal();
    virtual void OnCancel();
    virtual void OnNext();
    virtual void OnBack();
    // The index of the page that follows the current one (here the next index); answering the
    // current index stays on the page.
    virtual int GetNextPage();
    virtual void RestorePosition();

    const MessageMap& GetMessageMap() const override;

protected:
    struct BitmapRect {
        short left = 0, top = 0, width = 0, height = 0;
    };

    // The page's window (made when it has none); for page 0 also the page rectangle.
    BOOL CreatePage(int index);
    void ShowPage(int index);
    void LayOut();
    void OnPaint();
    LRESULT OnSize(WPARAM wParam, LPARAM lParam);
    void OnClose();

    CModalLoop m_loop;
    std::vector<CWizardPage*> m_pages;
    BitmapRect m_rcBitmap;
    CRect m_rcPage;
    short m_nMargin = 15;
    short m_nCurrent = -1;
    std::vector<short> m_history;
    short m_nHistoryPos = 0;
    CBitmap m_bitmap;
    std::string m_strCaption, m_strKey;
    WORD m_nBitmapId;
    CWnd* m_pParentWnd;
    CRect m_rcButton;
    CButton m_btnCancel, m_btnNext, m_btnBack;
};
