// The Link Properties dialog: shows and edits the link of one hotword (to a node, with how the
// viewer shows it; a macro; a reference list; a web address). Modeless ("Link Properties") it
// belongs to the main view, follows the hotword the Link Browser or the Word add-in asks for,
// and on destruction clears the view's pointer and deletes itself. Modal ("Create Hotword Link")
// the view runs it for a new hotword whose id the author types, and deletes it after. While open
// it is a Node Browser client: a node picked there becomes the link's target.
#pragma once

#include <string>

#include "app/qv_view.h"
#include "foundation/qv_dialog.h"
#include "platform/libs/qvlnk/qvlnk.h"

class CQvDoc;

class CLinkPropertiesDlg : public CQvDialog, public CNodeBrowserClient {
public:
    enum Kind { kNode, kMacro, kReference, kWeb };
    enum Behaviour { kJump, kFlip, kPopup, kFloating, kFullScreen, kSoundOnly };

    CLinkPropertiesDlg(CQvDoc* document, LPCSTR hotword, BOOL createMode, CWnd* parent);
    ~CLinkPropertiesDlg() override;

    // Modeless: the window, which from then on deletes itself when destroyed.
    BOOL Create() override;
    // Switches to another hotword, unless it is the current one or the save question is
    // cancelled.
    void SetHotword(LPCSTR hotword, BOOL createMode);
    // 2 when the save question was cancelled; otherwise the dialog is closed and 1 answered.
    int Close();
    const std::string& GetHotword() const { return m_strHotword; }

    std::string GetBrowserStatusText() override;
    std::string GetBrowserButtonText() override;
    void OnBrowserNode(LPCSTR nodeId) override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    const MessageMap& GetMessageMap() const override;

    // The link bitmap the frame shows.
    WORD GetBitmapId() const { return m_nBitmap; }

protected:
    void PostNcDestroy() override;

private:
    CQvView* View() const;
    // The link of the hotword into the controls; FALSE after the dialog ended with 3.
    BOOL LoadLink();
    // Writes the link; FALSE after the dialog ended with 3.
    BOOL StoreLink();
    // The save question when modified: its answer (IDYES, IDNO, IDCANCEL), or IDNO unmodified.
    int AskToSave();
    // The link database's error shown and the dialog ended with 3.
    void Fail();
    // Ends the dialog with result: the modal run ends, the modeless window goes (at once, or
    // once the current call has returned when later is set).
    void Finish(int result, BOOL later = FALSE);

    void ShowKind(int kind);
    void EvaluateTarget();
    void UpdateBehaviourControls();
    void SetEditText(int id, const std::string& text);

    void OnHotwordChange();
    void OnTargetChange();
    void OnKindNode() { ShowKind(kNode); }
    void OnKindMacro() { ShowKind(kMacro); }
    void OnKindReference() { ShowKind(kReference); }
    void OnKindWeb() { ShowKind(kWeb); }
    void OnBehaviour(UINT id);
    void OnIsolated();
    void OnEditTarget();
    void OnPaintDialog();
    LRESULT OnActivateDialog(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroyLater(WPARAM wParam, LPARAM lParam);

    CQvDoc* m_pDoc;
    QVLNKHANDLE m_hLink;
    std::string m_strHotword;
    BOOL m_bCreate;
    WORD m_wNodeFlags = 0;
    WORD m_nBitmap = 0;
    int m_nKind = kNode;
    int m_nBehaviour = kFlip;
    BOOL m_bIsolated = FALSE;
    std::string m_strTexts[4];  // node target, macro, reference text, web address
    BOOL m_bBehaviourFromNode = FALSE;
    BOOL m_bModified = FALSE;

    std::string m_strInitialHotword;
    BOOL m_bInitialCreate;
    BOOL m_bModeless = FALSE;
    BOOL m_bEnded = FALSE;  // the modeless window is going
    BOOL m_bClientPushed = FALSE;
    int m_nSetting = 0;  // edits set by the program, whose notifications are ignored
};
