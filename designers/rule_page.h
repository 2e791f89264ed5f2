// What every page of the rule sheets shares. A page fills its controls from the rule model when
// its window is made and whenever the sheet is retargeted, under a loading guard, so that the
// notifications its own filling causes do not mark it modified; any later change does, which
// enables the sheet's Apply. A page the user never opened has no window: its getters answer the
// stored values and its storing changes nothing. A list field is one edit with the list's entries
// joined by the sheet's separator; its "..." button runs the List Editor on it, and storing it
// replaces the model's list by the edit's pieces in order.
#pragma once

#include <string>
#include <vector>

#include "foundation/qv_property_sheet.h"
#include "platform/core/wintypes.h"

class CExpressionPopup;
class CQvDoc;

// What the pages need of their sheet.
class CRulePageHost {
public:
    virtual ~CRulePageHost() = default;
    virtual char GetListSeparator() const = 0;
    // The header's menu state and window (null while the sheet has no header).
    virtual CExpressionPopup* GetPopupState() = 0;
    virtual CWnd* GetPopupOwner() = 0;
    virtual CQvDoc* GetDocument() = 0;
};

// The four operations of one string list of the model on its owner record.
template <typename Owner>
struct ModelList {
    int (*count)(const Owner*);
    LPCSTR (*get)(const Owner*, int);
    void (*insert)(Owner*, int, LPCSTR);
    void (*remove)(Owner*, int);
};

// The entries of a model list in order (none without an owner).
template <typename Owner>
std::vector<std::string> ReadModelList(const Owner* owner, const ModelList<Owner>& list) {
    std::vector<std::string> entries;
    if (!owner) return entries;
    const int count = list.count(owner);
    for (int i = 0; i < count; ++i) {
        LPCSTR text = list.get(owner, i);
        entries.emplace_back(text ? text : "");
    }
    return entries;
}

// Replaces the model list by the pieces, inserted at 0, 1, 2 and so on.
template <typename Owner>
void ReplaceModelList(Owner* owner, const ModelList<Owner>& list,
                      const std::vector<std::string>& pieces) {
    if (!owner) return;
    while (list.count(owner) > 0) list.remove(owner, 0);
    for (size_t i = 0; i < pieces.size(); ++i)
        list.insert(owner, static_cast<int>(i), pieces[i].c_str());
}

// A number of a rule field: blanks and tabs skipped, an optional sign, decimal digits; 0 for text
// that is no number. Values outside the 16-bit range are limited to it.
SHORT ParseRuleNumber(const std::string& text);

class CRulePage : public CQvPropertyPage {
public:
    CRulePage(LPCSTR key, UINT templateId, CRulePageHost* sheet);

    // Whether the page's window exists (the user opened the page).
    BOOL Exists() const;
    // Fills the controls from the sheet's current item under the guard and clears the modified
    // mark; nothing for a page without a window.
    void Reload();

    BOOL OnInitDialog() override;

protected:
    // Fills the controls; the guard is set meanwhile.
    virtual void Load() = 0;

    // A control notification: marks the page modified unless it is loading.
    void MarkModified();
    std::string GetText(int id) const;
    void SetText(int id, const std::string& text);
    BOOL IsChecked(int id) const;
    void SetCheck(int id, BOOL checked);
    // A list field: the entries shown joined, and the edit's pieces.
    void ShowList(int id, const std::vector<std::string>& entries);
    std::vector<std::string> ListPieces(int id) const;
    template <typename Owner>
    void ShowModelList(int id, const Owner* owner, const ModelList<Owner>& list) {
        ShowList(id, ReadModelList(owner, list));
    }
    template <typename Owner>
    void StoreModelList(int id, Owner* owner, const ModelList<Owner>& list) {
        ReplaceModelList(owner, list, ListPieces(id));
    }
    // The List Editor on list field id; on OK the field takes the result and the page is marked
    // modified. FALSE after ERR_TFXOUTOFMEMORY was raised.
    BOOL EditList(int id, WORD mode, LPCSTR title);
    // The pattern element menu for edit id at the button.
    void ShowPatterns(int id, int button);

    CRulePageHost* m_pRuleSheet;
    WORD m_bLoading = FALSE;
};
