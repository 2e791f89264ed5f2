// CNodeBrowser: the modeless tool window "Node Browser" (template 118, key NodeProperties). The
// author looks through the project's nodes in a virtual node list, edits a node's public name and
// its isolated and new flags (written back when the selection moves on, Find in Files runs, the
// window closes or an id is typed), finds the node in its source document, removes unused nodes,
// and hands a node to the main view's current node-browser client. The main view creates it once,
// shows and hides it and restores its visibility; Close and a failed write only hide it. A node
// that can no longer be read (removed meanwhile) is not written back: the list is refreshed. A
// pick reaches the client only while the client's status text says it takes a node.
#pragma once

#include <string>

#include "app/node_list_box.h"
#include "foundation/qv_dialog.h"

class CQvDoc;
class CQvView;
class CNodeBrowserClient;

constexpr UINT IDD_NODE_BROWSER = 118;
constexpr int IDC_NODE_ID = 233;
constexpr int IDC_NODE_LIST = 234;
constexpr int IDC_NODE_PUBLIC_NAME_LABEL = 330;
constexpr int IDC_NODE_PUBLIC_NAME = 1003;
constexpr int IDC_NODE_CLIENT_HINT = 367;
constexpr int IDC_NODE_ISOLATED = 1007;
constexpr int IDC_NODE_MARK_NEW = 1008;
constexpr int IDC_NODE_TRANSFER = 1006;
constexpr int IDC_NODE_FIND_IN_FILES = 106;
constexpr int IDC_NODE_CLEAN_UP = 241;

class CNodeBrowser : public CVListOwner<CQvDialog> {
public:
    CNodeBrowser(CQvDoc* document, CWnd* parent);

    // Makes the modeless window (hidden); a failure throws the framework's resource exception.
    BOOL Create() override;
    // After the link database changed: the same index selected again while it is in the list.
    void Refresh();
    // Selects the node (a missing one: the first node; null or empty: no selection).
    void SelectNode(LPCSTR id);
    void SetClient(CNodeBrowserClient* client);
    void SaveVisibility();
    void RestoreVisibility();

    const std::string& GetCurrentId() const { return m_strId; }
    CNodeListBox& List() { return m_list; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    const MessageMap& GetMessageMap() const override;

private:
    enum class Saved { Nothing, Written, Gone, Failed };
    // Writes the current node's edits back when they changed.
    Saved SaveEdits();
    // SaveEdits, then what its result needs: a refresh for a node that went, the window hidden
    // after a failed write (the controls then follow the selection again, so the edit that could
    // not be stored is not tried again). FALSE after either: the caller's own step is moot.
    BOOL SaveEditsAndGoOn();
    void UpdateControls();
    void UpdateTransferButton();
    void Hide();
    CQvView* View() const;

    void OnListSelChange();
    void OnListDblClk();
    void OnIdChange();
    void OnTransfer();
    void OnFindInFiles();
    void OnCleanUp();

    CQvDoc* m_pDoc;
    CNodeIdListBox m_list;
    std::string m_strId;      // the current node, empty when none
    std::string m_strButton;  // the client's button text, empty when none
    CNodeBrowserClient* m_pClient = nullptr;
    bool m_bUpdating = false;  // the program is setting edit 233
};
