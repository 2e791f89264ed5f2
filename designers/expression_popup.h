// The popup menus that help an author type rule fields. The "Pattern >>" buttons show the pattern
// element menu (resource 237), whose items insert one element of the rule language into an edit
// and select its placeholder. The "Substitutions >>" buttons show a menu built on the spot with
// two submenus: "Expressions", one item per parenthesised expression of the rule's search text
// (inserting \n), and "Variables", one per variable of the rule (inserting {name}). A sheet
// header owns the menu state (CExpressionPopup, its second base): it receives the menus'
// commands, passes them to OnPopupCommand before its own map, and knows which edit they write
// into. Templates address captures \1 to \9 only, so at most nine expressions are listed; the
// variable ids leave room for 49 variables.
#pragma once

#include <string>

#include "platform/afx/afx_menu.h"
#include "platform/afx/afx_wnd.h"

class CVariablesPage;

// The pattern element menu and the commands of its items.
constexpr UINT IDR_PATTERN_MENU = 237;
constexpr UINT ID_PATTERN_FIRST = 32943;
constexpr UINT ID_PATTERN_LAST = 32980;
// Expression item n (from 1) is 59000 + n, variable item k (from 1) 59050 + k.
constexpr UINT ID_EXPRESSION_BASE = 59000;
constexpr UINT ID_VARIABLE_BASE = 59050;
constexpr UINT ID_SUBSTITUTION_END = 59100;  // ids below it
constexpr WORD kMaxExpressionItems = 9;
constexpr WORD kMaxVariableItems = 49;

class CExpressionPopup {
public:
    CExpressionPopup() = default;
    virtual ~CExpressionPopup() = default;
    CExpressionPopup(const CExpressionPopup&) = delete;
    CExpressionPopup& operator=(const CExpressionPopup&) = delete;

    // Append the expression (variable) items to menu, an empty object that the first item
    // creates as a popup; answer how many were added.
    virtual WORD FillExpressions(CMenu* menu) = 0;
    virtual WORD FillVariables(CMenu* menu) = 0;

    char m_chSeparator = ';';
    // The menu of the last ShowSubstitutionsMenu, kept for InsertSubstitution.
    CMenu m_popupMenu;
    // The edit the next popup command writes into.
    HWND m_hTarget = nullptr;
};

// The pattern element menu for target at the button's top-right corner; commands go to owner.
void ShowPatternMenu(CWnd* owner, HWND target, HWND button, CExpressionPopup* state);
// The substitutions menu for target, likewise; the menu stays in the state.
void ShowSubstitutionsMenu(CWnd* owner, HWND target, HWND button, CExpressionPopup* state);
// A header's first look at each message: TRUE for every WM_COMMAND, FALSE for the others. Acts
// on the pattern element ids and the substitution ids.
BOOL OnPopupCommand(UINT message, UINT id, CExpressionPopup* state);
// Inserts the element of pattern menu item id into the state's target, in place of its
// selection, and selects the element's placeholder.
void InsertPatternElement(UINT id, CExpressionPopup* state);
// Inserts \n for an expression item, {name} for a variable item, in place of the selection.
void InsertSubstitution(UINT id, CExpressionPopup* state);
// Appends an item per parenthesised expression of text, numbered on from count (at most nine in
// all); answers the new count. Parentheses do not nest: an expression ends at the first ")" not
// after a caret, and a "(" after a caret opens none. A "(" without such a ")" ends the scan.
WORD AddExpressionItems(LPCSTR text, CMenu* menu, WORD count);
// Appends an item per variable name the page walks (at most 49); answers their number.
WORD AddVariableItems(CVariablesPage* page, CMenu* menu);
