// The common dialogs as framework classes. CFileDialog fills an OPENFILENAME (m_ofn) from its
// constructor, with the filter in the "a|b||" form, and runs the layer's open or save dialog. With
// a custom template (OFN_ENABLETEMPLATE in m_ofn.Flags) the dialog is a window of the template and
// the object receives its messages through its own map: OnInitDialog, OnOK and OnCancel (whose
// defaults hand the message to the common dialog), OnLBSelChangedNotify, OnFileNameOK and the
// template's own controls. m_nIDHelp gives the dialog a Help button and F1 help on
// 0x20000 + m_nIDHelp. CColorDialog and CFontDialog are the colour and font questions.
#pragma once

#include <string>

#include "platform/afx/afx_dialog.h"
#include "platform/commdlg/commdlg.h"

class CFileDialog : public CDialog {
public:
    CFileDialog(BOOL openFileDialog, LPCSTR defaultExt = nullptr, LPCSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                CWnd* parent = nullptr);

    OPENFILENAME m_ofn{};
    // IDOK when a file was chosen, IDCANCEL otherwise.
    int DoModal() override;

    std::string GetPathName() const { return m_szFileName; }
    std::string GetFileName() const;   // the name with its extension, no directory
    std::string GetFileExt() const;    // without the dot
    std::string GetFileTitle() const;  // the name without its extension
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

    // With a custom template. The defaults hand the message to the common dialog; OnInitDialog
    // then also exchanges the members into the template's controls.
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The selection of the directory or file list (lst1, lst2) changed.
    virtual void OnLBSelChangedNotify(UINT box, UINT currentSel, UINT code);
    // OK with a valid name: TRUE refuses it and keeps the dialog open.
    virtual BOOL OnFileNameOK();

protected:
    static UINT CALLBACK HookProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
    BOOL m_bOpenFileDialog;
    char m_szFileName[MAX_PATH + 1] = {};
    char m_szFileTitle[MAX_PATH + 1] = {};
    std::string m_strFilter;
};

class CColorDialog : public CDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    CHOOSECOLOR m_cc{};
    int DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }

private:
    COLORREF custom_[16] = {};
};

class CFontDialog : public CDialog {
public:
    explicit CFontDialog(const LOGFONT* initial = nullptr,
                         DWORD flags = CF_EFFECTS | CF_SCREENFONTS, HDC printer = nullptr,
                         CWnd* parent = nullptr);
    CHOOSEFONT m_cf{};
    LOGFONT m_lf{};
    int DoModal() override;
    void GetCurrentFont(LOGFONT* font) const { *font = m_lf; }
    std::string GetFaceName() const { return m_lf.lfFaceName; }
    int GetSize() const { return m_cf.iPointSize; }  // tenths of a point
    COLORREF GetColor() const { return m_cf.rgbColors; }
    int GetWeight() const { return m_lf.lfWeight; }
    BOOL IsBold() const { return m_lf.lfWeight >= FW_BOLD; }
    BOOL IsItalic() const { return m_lf.lfItalic != 0; }
    BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
    BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
};
