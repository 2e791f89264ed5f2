// The program's property sheet and page bases. A sheet keeps its position (never its size)
// under its key in "Dialog Positions", saved by OK; its Help button asks the main window for
// help on the current context. A page names its help context by its key, read again each time
// the page becomes active. Both use the variable-pitch ANSI font on every control.
#pragma once

#include <string>

#include "platform/afx/afx_sheet.h"

class CQvPropertySheet : public CPropertySheet {
public:
    CQvPropertySheet(LPCSTR key, LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CQvPropertySheet() override;

    // The position saved, then the framework's OK.
    void OnOK() override;
    BOOL RestorePosition();
    BOOL SavePosition();

    const std::string& GetKey() const { return m_strKey; }
    const MessageMap& GetMessageMap() const override;

protected:
    // WM_CREATE: the framework's creation (-1 on failure), the saved position, the font.
    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);
    // The Help button (ID_HELP): the help command sent to the program's main window.
    void OnHelp();

    std::string m_strKey;
};

class CQvPropertyPage : public CPropertyPage {
public:
    CQvPropertyPage(LPCSTR key, UINT templateId);
    ~CQvPropertyPage() override;

    // The help context from the key, then the framework's activation.
    BOOL OnSetActive() override;
    // The framework's initialisation, then the font.
    BOOL OnInitDialog() override;

    const std::string& GetKey() const { return m_strKey; }
    const MessageMap& GetMessageMap() const override;

protected:
    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);

    std::string m_strKey;
};
