// Control bars: child windows of a frame that the frame lays out at its top or bottom edge
// (CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM) around the view. A bar's owner is its parent frame unless
// SetOwner says otherwise; WM_COMMAND and the owner-draw messages that reach a bar go to the owner
// instead of the bar's own map, and WM_IDLEUPDATECMDUI makes the bar update its items through the
// owner's route. Bars, their dialogs and the statics and buttons on them answer WM_CTLCOLOR with
// the button face.
//
// CToolBar draws buttons of 24 x 22 pixels holding 16 x 15 images from one bitmap strip, in the
// classic raised look (pressed, checked, disabled with a grayed image), with separators 8 pixels
// wide; a press captures the mouse and a release over the same button sends its command to the
// owner. CStatusBar shows its message pane recessed. CDialogBar is a child dialog made from a
// template, as large as the template makes it.
#pragma once

#include <string>
#include <vector>

#include "platform/afx/afx_cmdui.h"
#include "platform/afx/afx_frame.h"

#define CBRS_BORDER_LEFT 0x0100
#define CBRS_BORDER_TOP 0x0200
#define CBRS_BORDER_RIGHT 0x0400
#define CBRS_BORDER_BOTTOM 0x0800
#define CBRS_ALIGN_LEFT 0x1000
#define CBRS_ALIGN_TOP 0x2000
#define CBRS_ALIGN_RIGHT 0x4000
#define CBRS_ALIGN_BOTTOM 0x8000
#define CBRS_ALIGN_ANY 0xF000
#define CBRS_BORDER_ANY 0x0F00
#define CBRS_ALL 0xFF00
#define CBRS_NOALIGN 0x00000000L
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)     // 0x2800
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)  // 0x8200

// The button states of a tool bar.
#define TBBS_BUTTON 0x00
#define TBBS_SEPARATOR 0x01
#define TBBS_CHECKBOX 0x02
#define TBBS_PRESSED 0x0100
#define TBBS_CHECKED 0x0200
#define TBBS_INDETERMINATE 0x0400
#define TBBS_DISABLED 0x0800

// The message pane of a status bar.
#define ID_SEPARATOR 0

class CControlBar : public CWnd {
public:
    CControlBar() = default;
    ~CControlBar() override;

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style) { m_dwStyle = style & CBRS_ALL; }
    // The size the bar wants in a frame's layout (the height for a horizontal bar).
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);
    // Updates the bar's items through target's route.
    virtual void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const MessageMap& GetMessageMap() const override;

protected:
    // A bar window of the framework's class, as high as CalcFixedLayout asks, laid out by the
    // parent frame.
    BOOL CreateBar(CWnd* parent, DWORD style, UINT id);
    // Takes the CBRS_ bits of style into m_dwStyle and answers the window style without them.
    DWORD TakeBarStyle(DWORD style);
    // Registers the bar with its parent frame's layout.
    void JoinFrame();
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    LRESULT OnCtlColor(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    // The top and bottom border lines the style asks for.
    int BorderHeight() const;
    void DrawBorders(CDC* dc, const RECT& rc) const;

    DWORD m_dwStyle = 0;
    CFrameWnd* frame_ = nullptr;
};

class CToolBar : public CControlBar {
public:
    static constexpr int kButtonWidth = 24, kButtonHeight = 22;
    static constexpr int kImageWidth = 16, kImageHeight = 15;
    static constexpr int kSeparatorWidth = 8;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT id = AFX_IDW_TOOLBAR);
    // The strip of 16 x 15 images, one per button in slot order.
    BOOL LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(static_cast<WORD>(id))); }
    BOOL LoadBitmap(LPCSTR name);
    // The slots: command ids, 0 for a separator.
    BOOL SetButtons(const UINT* ids, int count);

    int GetCount() const { return static_cast<int>(buttons_.size()); }
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    void GetItemRect(int index, RECT* r) const;
    // The index of the button under a point of the client area; -1 for none or a separator.
    int HitTest(POINT p) const;
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) override;
    const MessageMap& GetMessageMap() const override;

    // The framework's mouse handling, for classes that handle these messages first.
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    void OnCancelMode();

protected:
    void OnPaint();
    void DrawButton(CDC* dc, int index);
    void InvalidateButton(int index);

    struct Button {
        UINT id;
        UINT style;  // TBBS_ bits
        int image;   // -1 for a separator
    };
    std::vector<Button> buttons_;
    CBitmap bitmap_;
    int captured_ = -1;  // the button pressed while the mouse is captured
};

class CStatusBar : public CControlBar {
public:
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT id = AFX_IDW_STATUS_BAR);
    // The panes (the system uses one: ID_SEPARATOR, the message pane).
    BOOL SetIndicators(const UINT* ids, int count);
    BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
    std::string GetPaneText(int index) const;
    // The message pane's rectangle in the client area.
    void GetItemRect(int index, RECT* r) const;

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    const MessageMap& GetMessageMap() const override;

protected:
    // The bar's painting, for classes that let it paint and then draw over it.
    void OnPaint();
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

    std::vector<UINT> ids_;
    std::vector<std::string> texts_;
};

class CDialogBar : public CControlBar {
public:
    // style: the CBRS_ bits, and WS_VISIBLE to show the bar (as its template's WS_VISIBLE does).
    BOOL Create(CWnd* parent, UINT templateId, DWORD style, UINT id) {
        return Create(parent, MAKEINTRESOURCE(static_cast<WORD>(templateId)), style, id);
    }
    BOOL Create(CWnd* parent, LPCSTR templateName, DWORD style, UINT id);
    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;

protected:
    CSize m_sizeDefault;
};
