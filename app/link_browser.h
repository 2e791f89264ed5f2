// The Link Browser: the main view's modeless tool sheet in which the author inspects and edits the
// project's links without opening the documents. The Hotwords page lists every hotword; Links to
// Nodes lists, for the node selected, the hotwords that lead to it and the sources whose
// reference links name it; Node References edits the reference links of nodes. Every list is a
// virtual list over a source that reads the link database only for the rows shown, so that a
// node may have more links than a list box could hold. Close hides the sheet; the view destroys
// it with itself.
#pragma once

#include <string>

#include "app/list_source.h"
#include "app/node_list_box.h"
#include "foundation/qv_property_sheet.h"
#include "platform/afx/afx_ctrl.h"
#include "platform/libs/qvlnk/qvlnk.h"

class CQvDoc;
class CQvView;

// The lines of the Links to Nodes page for one node, read by position: "<Hotwords>", the
// hotwords whose links lead to the node, the hotwords with a reference link to it, "<Nodes>" and
// the nodes with a reference link to it. The counts are read when the list is filled.
class CLinksListSource : public CListSource {
public:
    enum Kind { kHotwordLink = 0, kHotwordReference = 1, kNodeReference = 2, kHeader = 3 };

    void Bind(CQvDoc* document) { m_pDoc = document; }
    void SetNode(const std::string& node) { m_strNode = node; }
    const std::string& GetNode() const { return m_strNode; }

    LPCSTR GetItemText(LONG index) override;
    WORD GetItemBitmap(LONG index) override;
    LONG GetCount() override;
    LONG FindItem(LPCSTR) override { return -1; }
    int GetKind(LONG index) const;

private:
    QVLNKHANDLE Handle() const;
    CQvDoc* m_pDoc = nullptr;
    std::string m_strNode;
    LONG m_nHotwords = 0, m_nHotwordReferences = 0, m_nNodeReferences = 0;
    std::string m_strText;
};

// What the three pages share: the document, the view, the requests of their virtual lists.
class CLinkBrowserPage : public CVListOwner<CQvPropertyPage> {
public:
    CLinkBrowserPage(CQvDoc* document, LPCSTR key, UINT templateId);
    virtual void Refresh() = 0;

protected:
    CQvView* View() const;
    // The sheet's parent, the owner of what the pages open.
    CWnd* Owner() const;
    void Enable(int id, BOOL enable);
    // The program sets an edit: its notifications are not the user's typing.
    void SetEditText(int id, const std::string& text);
    // The typed text looked up in the list and selected there; the item, LB_ERR when none (or
    // when the program set the edit).
    LONG SelectTyped(int edit, CVListBox& list);
    // The list control id made a node (or hotword) list of the document, placed under the edit.
    void BindList(CNodeListBox& list, int id, BOOL hotwords, int edit);

    CQvDoc* m_pDoc;
    int m_nSetting = 0;
};

class CHotwordsPage : public CLinkBrowserPage {
public:
    explicit CHotwordsPage(CQvDoc* document);
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void Refresh() override;
    void SelectHotword(const std::string& hotword);
    const MessageMap& GetMessageMap() const override;
    CHotwordListBox m_list;

private:
    void UpdateButtons();
    void OnTyped();
    void OnSelChange();
    void OnEdit();
    void OnDelete();
    void OnFindInFiles();
    void OnCleanUp();
    std::string m_strHotword;
};

class CLinksToNodesPage : public CLinkBrowserPage {
public:
    explicit CLinksToNodesPage(CQvDoc* document);
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void Refresh() override;
    void SelectNode(const std::string& node);
    const MessageMap& GetMessageMap() const override;
    CNodeIdListBox m_nodes;
    CNodeListBox m_links;
    CLinksListSource m_source;

private:
    // The links list for the selected node, its line selected (or the last one when it has
    // fewer lines).
    void BuildLinks(LONG select = 1);
    void UpdateButtons();
    void OnTyped();
    void OnNodeChange();
    void OnLinkChange() { UpdateButtons(); }
    void OnEdit();
    void OnDelete();
    std::string m_strNode;
};

class CNodeReferencesPage : public CLinkBrowserPage {
public:
    explicit CNodeReferencesPage(CQvDoc* document);
    BOOL OnInitDialog() override;
    void Refresh() override;
    const MessageMap& GetMessageMap() const override;
    CNodeIdListBox m_nodes;

private:
    void UpdateButtons();
    void OnTyped();
    void OnSelChange();
    void OnEdit();
    void OnDelete();
};

class CLinkBrowser : public CQvPropertySheet {
public:
    // The sheet is created hidden with the main frame as parent; a failure raises the framework's
    // resource exception.
    CLinkBrowser(CQvDoc* document, CWnd* parent);
    ~CLinkBrowser() override;

    // Re-reads every page that has a window, keeping each list's selection.
    void Refresh();
    // The position, and whether the sheet is visible, into the program INI.
    void SaveState();
    // The position back; shown when it was visible; then Refresh.
    void RestoreState();
    // page 0: the Hotwords page with name selected; 1: Links to Nodes with the node selected;
    // any other page changes nothing.
    void ShowItem(LPCSTR name, int page);

    const MessageMap& GetMessageMap() const override;
    CHotwordsPage m_hotwords;
    CLinksToNodesPage m_linksToNodes;
    CNodeReferencesPage m_nodeReferences;

private:
    LRESULT OnCreateSheet(WPARAM wParam, LPARAM lParam);
    void OnHide();
    LRESULT OnCloseSheet(WPARAM wParam, LPARAM lParam);
    CButton m_close, m_help;
};
