// The tool-tip bubble: a small yellow pop-up with a command's short name that CToolBarEx shows
// just above a tool bar. One bubble serves every tool bar of the program (TheBubble); its window
// lives from the first extended tool bar's creation to the last one's destruction. A tip appears
// after a one-second delay (timer 2010) unless a tip has already been shown since tracking began
// (shown mode), and while it shows the command's prompt goes to the status bar of the owner
// window (WM_SETMESSAGESTRING); hiding it brings back the idle prompt.
#pragma once

#include "platform/afx/afx_wnd.h"

class CToolBar;

class CBubble : public CWnd {
public:
    static constexpr UINT kDelayTimer = 2010;
    static constexpr UINT kDelay = 1000;  // ms

    CBubble() = default;
    ~CBubble() override;

    // The window (an empty bordered pop-up without parent), and the first time its class, brush
    // and font. FALSE when the class cannot be registered or the window not made.
    BOOL Create();
    // Shows text for command id above m_pToolBar: x is the tip's left edge in screen coordinates
    // before the 20-pixel shift to the left, or, when negative, minus the point the tip centres
    // on. At once in shown mode, else after the delay.
    void ShowTip(int x, LPCSTR text, UINT id);
    // Hides the tip, stops the delay and brings back the owner's idle prompt.
    void Hide();
    // Hide, and the next tip waits for the delay again.
    void HideAndReset();

    // The height of a tip in pixels (known once the bubble has been created).
    static int GetTipHeight();

    BOOL m_bCreated = FALSE;
    SHORT m_nTimerState = -1;  // 1 while the delay timer runs
    BOOL m_bShownMode = FALSE;
    UINT m_nCommandId = 0;
    HBRUSH m_hBrush = nullptr;
    CToolBar* m_pToolBar = nullptr;    // the bar the tip belongs to
    HWND m_hWndPromptOwner = nullptr;  // where the prompts go: the tracked bar's owner

    const MessageMap& GetMessageMap() const override;

protected:
    void PostNcDestroy() override;

private:
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    // Shows the bubble without activating it and its prompt in the owner's status bar.
    void Reveal();
    void SendPrompt(UINT id);
};

// The program's one bubble.
CBubble& TheBubble();
