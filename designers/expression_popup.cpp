// The pattern element and substitutions menus (see expression_popup.h).
#include "designers/expression_popup.h"

#include <cstring>

#include "designers/separated_list.h"
#include "designers/variables_page.h"

namespace {

// Builds the two insert menus for a rule field and turns the chosen item back into text in that
// field. The Show functions store the target edit in the shared CExpressionPopup and track a popup
// whose commands go to the owner; OnPopupCommand then routes the id to the matching insert
// function. The item text doubles as data: for pattern elements and expressions the part after the
// tab is inserted, while a variable item holds just the name. A Show call has to come first, since
// the insert functions do nothing without a target.
constexpr int kMenuTextMax = 256;  // 255 characters and the NUL

void TrackAtButton(CMenu* menu, HWND button, CWnd* owner) {
    RECT r{};
    ::GetWindowRect(button, &r);
    menu->TrackPopupMenu(TPM_LEFTBUTTON, r.right, r.top, owner);
}

// Appends an item, creating the popup with the first one.
void AppendItem(CMenu* menu, UINT id, const std::string& text) {
    if (!menu->m_hMenu) menu->CreatePopupMenu();
    menu->AppendMenu(MF_STRING, id, text.c_str());
}

// The text of item id of menu (in any submenu), at most 255 characters.
std::string ItemText(HMENU menu, UINT id) {
    char buffer[kMenuTextMax] = {};
    ::GetMenuString(menu, id, buffer, kMenuTextMax, MF_BYCOMMAND);
    return buffer;
}

void ReplaceTargetSelection(HWND target, const std::string& text) {
    ::SendMessage(target, EM_REPLACESEL, 0, text.c_str());
}

}  // namespace

void ShowPatternMenu(CWnd* owner, HWND target, HWND button, CExpressionPopup* state) {
    state->m_hTarget = target;
    // This menu may die with the function although its command arrives later: InsertPatternElement
    // loads the resource again to read the item's text.
    CMenu menu;
    if (!menu.LoadMenu(IDR_PATTERN_MENU)) return;
    if (CMenu* popup = menu.GetSubMenu(0)) TrackAtButton(popup, button, owner);
}

void ShowSubstitutionsMenu(CWnd* owner, HWND target, HWND button, CExpressionPopup* state) {
    state->m_hTarget = target;
    // The previous call's menu goes first, because CreatePopupMenu needs an object that holds no
    // menu.
    state->m_popupMenu.DestroyMenu();
    if (!state->m_popupMenu.CreatePopupMenu()) return;
    CMenu expressions;
    CMenu variables;
    const WORD expressionCount = state->FillExpressions(&expressions);
    const WORD variableCount = state->FillVariables(&variables);
    CMenu& menu = state->m_popupMenu;
    // A submenu handed to its parent belongs to it from then on.
    if (expressionCount > 0 && expressions.m_hMenu) {
        menu.AppendMenu(MF_POPUP, WordFromHandle(expressions.Detach()), "Expressions");
    } else {
        menu.AppendMenu(MF_STRING, 0, "Expressions");
        // Disabled by position, since both placeholder items have id 0 and an id could not tell
        // them apart.
        menu.EnableMenuItem(0, MF_BYPOSITION | MF_DISABLED | MF_GRAYED);
    }
    if (variableCount > 0 && variables.m_hMenu) {
        menu.AppendMenu(MF_POPUP, WordFromHandle(variables.Detach()), "Variables");
    } else {
        menu.AppendMenu(MF_STRING, 0, "Variables");
        menu.EnableMenuItem(1, MF_BYPOSITION | MF_DISABLED | MF_GRAYED);
    }
    TrackAtButton(&menu, button, owner);
}

BOOL OnPopupCommand(UINT message, UINT id, CExpressionPopup* state) {
    if (message != WM_COMMAND) return FALSE;
    if (id >= ID_PATTERN_FIRST && id <= ID_PATTERN_LAST) {
        InsertPatternElement(id, state);
    } else if (id > ID_EXPRESSION_BASE && id < ID_SUBSTITUTION_END) {
        InsertSubstitution(id, state);
    }
    return TRUE;
}

void InsertPatternElement(UINT id, CExpressionPopup* state) {
    if (!state->m_hTarget) return;
    CMenu menu;
    if (!menu.LoadMenu(IDR_PATTERN_MENU)) return;
    const std::string text = ItemText(menu.m_hMenu, id);
    const size_t tab = text.find('\t');
    const std::string element = tab == std::string::npos ? std::string() : text.substr(tab + 1);

    const HWND target = state->m_hTarget;
    // Read before the replacement, which moves the caret; the placeholder's position is counted
    // from here.
    const int start = LOWORD(::SendMessage(target, EM_GETSEL, 0, 0));
    ReplaceTargetSelection(target, element);
    ::SetFocus(target);

    const int length = static_cast<int>(element.size());
    int from = start + length;
    int to = from;
    // Selects the placeholder so that typing replaces it. With start 5, an element opening with
    // "(" selects 6 to 7, the one character after the parenthesis. A four-character element
    // opening with "[!" selects 7 to 8, and one opening with "{" selects 6 to 8, inside the
    // brackets. Other elements leave the caret at their end.
    if (length > 0 && element[0] == '(') {
        from = start + 1;
        to = from + 1;
    } else if (length > 1 && element[0] == '[') {
        from = start + (element[1] == '!' ? 2 : 1);
        to = start + length - 1;
    } else if (length > 1 && element[0] == '{') {
        from = start + 1;
        to = start + length - 1;
    }
    ::SendMessage(target, EM_SETSEL, 0, MAKELPARAM(static_cast<WORD>(from), static_cast<WORD>(to)));
}

void InsertSubstitution(UINT id, CExpressionPopup* state) {
    if (!state->m_hTarget || !state->m_popupMenu.m_hMenu) return;
    const std::string text = ItemText(state->m_popupMenu.m_hMenu, id);
    // Ids up to ID_VARIABLE_BASE are expressions: 59002 with the text "abc", tab, "\2" inserts \2.
    // Higher ids are variables: 59051 with the text "name" inserts {name}.
    if (id <= ID_VARIABLE_BASE) {
        const size_t tab = text.find('\t');
        if (tab == std::string::npos) return;
        ReplaceTargetSelection(state->m_hTarget, text.substr(tab + 1));
    } else {
        ReplaceTargetSelection(state->m_hTarget, "{" + text + "}");
    }
}

WORD AddExpressionItems(LPCSTR text, CMenu* menu, WORD count) {
    std::string rest = text ? text : "";
    while (count < kMaxExpressionItems) {
        const size_t open = rest.find('(');
        if (open == std::string::npos) return count;
        // An escaped parenthesis is cut off together with all before it, and the scan goes on
        // behind it. From "a(b)^(c(d)" the items are b as number 1 and d as number 2.
        if (open > 0 && rest[open - 1] == '^') {
            rest.erase(0, open + 1);
            continue;
        }
        const size_t close = FindUnescaped(rest, ')', open + 1);
        if (close == std::string::npos) return count;
        ++count;
        AppendItem(menu, ID_EXPRESSION_BASE + count,
                   rest.substr(open + 1, close - open - 1) + "\t\\" + std::to_string(count));
        rest.erase(0, close + 1);
    }
    return count;
}

WORD AddVariableItems(CVariablesPage* page, CMenu* menu) {
    WORD count = 0;
    // The walk ends at the first empty name or after 49 items, so the highest id is 59050 + 49 =
    // 59099, still below ID_SUBSTITUTION_END.
    for (std::string name = page->GetFirstVariable(nullptr);
         !name.empty() && count < kMaxVariableItems; name = page->GetNextVariable(nullptr)) {
        ++count;
        AppendItem(menu, ID_VARIABLE_BASE + count, name);
    }
    return count;
}
