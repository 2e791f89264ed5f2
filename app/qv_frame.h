// The program's main window: a small bar window with a caption, the main menu, the tool bar with
// tips and the status bar, and no visible client area (the view inside stays hidden). It sits at
// the bottom right of the screen unless the program INI's "Main Window Pos" says otherwise, can
// be moved but not resized, and can be kept on top of other windows (item 32770 of its system
// menu). It carries the long-operation mode (the frame disabled, Escape aborts, the worker pumps
// the messages), the title, the answers to DDE data requests, the DDE conversation that tells the
// Index Editor a project is closing, and a deferred DDE request that starts its server when none
// answers. It is the problem record's frame while it exists.
#pragma once

#include <string>
#include <vector>

#include "app/raised_bars.h"
#include "foundation/frame_ex.h"
#include "foundation/problem.h"

// The deferred DDE request's message (wParam and lParam 0).
#define WM_POSTED_DDE_REQUEST (WM_USER + 17)

class CQvFrame : public CFrameWndEx, public IProblemFrame {
public:
    CQvFrame() = default;
    ~CQvFrame() override;

    // The frame (caption, system menu, minimise box: no sizing border), the "Always On Top" item
    // of its system menu, the tool bar and the status bar. FALSE when any fails.
    BOOL LoadFrame(UINT id, DWORD style = 0, CWnd* parent = nullptr,
                   CCreateContext* context = nullptr) override;

    // "Quorvel Author", or "Quorvel Author - [name]" for the project path's base name.
    void UpdateTitle(LPCSTR projectPath);
    BOOL IsAlwaysOnTop() override;
    // Topmost or not without moving, sizing or activating; item 32770 checked to match; the last
    // active pop-up activated.
    void SetAlwaysOnTop(BOOL on) override;
    void MakeTopmost() override;
    using CWnd::GetLastActivePopup;
    HWND GetLastActivePopup() override;
    // Timer 1: after an automation call showed another program, brings this one to the front.
    void StartActivateTimer();

    // The long-operation mode, entered and left in pairs; PumpMessages also serves as a plain
    // message pump. PumpMessages answers FALSE once Escape was pressed (and clears that).
    void BeginLongOperation();
    BOOL PumpMessages();
    void EndLongOperation();

    // Tells a running Index Editor that the project closes.
    void NotifyIndexEditorClosing();
    // Remembers the request and posts WM_POSTED_DDE_REQUEST to the frame.
    void PostDdeRequest(LPCSTR service, LPCSTR topic, LPCSTR item, LPCSTR commandLine);

    // A window holding exactly caption, menu and the two bars (200 while a bar has no height).
    int GetWantedHeight();
    // Set when the frame starts to close; cleared again when the close is stopped.
    BOOL IsClosing() const { return m_bClosing; }

    CRaisedStatBar m_wndStatusBar;
    CRaisedToolBar m_wndToolBar;

    const MessageMap& GetMessageMap() const override;

protected:
    LRESULT OnCreateFrame(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowWindowFrame(WPARAM wParam, LPARAM lParam);
    void OnCloseFrame();
    LRESULT OnQueryEndSession(WPARAM wParam, LPARAM lParam);
    LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnSysColorChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    void OnDestroyFrame();
    LRESULT OnDdeRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnDdeAck(WPARAM wParam, LPARAM lParam);
    LRESULT OnDdeTerminate(WPARAM wParam, LPARAM lParam);
    LRESULT OnPostedDdeRequest(WPARAM wParam, LPARAM lParam);

private:
    // The close of WM_CLOSE and WM_QUERYENDSESSION: TRUE when the frame went on to close, FALSE
    // when a tool window, the save question or the document stopped it.
    BOOL Close();
    // Pumps messages for ms of real time (another process answers meanwhile), or until done();
    // false when the frame went meanwhile (and this object with it).
    template <typename Done>
    bool PumpFor(DWORD ms, Done done);
    void EndIndexEditorConversation();

    BOOL m_bClosing = FALSE;
    BOOL m_bSavedEnable = TRUE;
    // The deferred DDE request.
    std::string m_strDdeService, m_strDdeTopic, m_strDdeItem, m_strDdeCommandLine;
    // The Index Editor conversation.
    HWND m_hWndIndexEditor = nullptr;
    BOOL m_bTerminatePending = FALSE;
    ATOM m_atomService = 0;
    BOOL m_bInitiating = FALSE;
    HGLOBAL m_hCommands = nullptr;     // the execute's block until it is answered
    std::vector<HWND> m_extraServers;  // further answers to the initiate, terminated
    IProblemFrame* m_pPreviousProblemFrame = nullptr;
    BOOL m_bProblemFrame = FALSE;
};

// Runs the tool bar's update pass against the main frame, disabling the buttons of commands that
// have no handler.
void UpdateToolBarButtons(CToolBar* toolBar);
