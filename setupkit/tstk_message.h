// The setup message dialog and TstkMessageBox, the toolkit's way of speaking to an installing
// user: one TSTKT_MSG text (the setup-toolkit script's RCDATA template of the key, its arguments
// put in by %s substitution) with Continue and, as the key asks, Back and Exit Setup. The dialog
// rearranges its buttons and fits itself to the text when it opens; Exit Setup asks to confirm.
// The message takes the current client's product name, setup title, contact and icon.
#pragma once

#include <string>

#include "platform/afx/afx_dialog.h"
#include "platform/core/wintypes.h"

// Button sets of the message dialog.
constexpr WORD TSTK_BUTTON_CONTINUE = 1;  // always there
constexpr WORD TSTK_BUTTON_BACK = 2;
constexpr WORD TSTK_BUTTON_EXIT = 4;
constexpr WORD TSTK_BUTTON_RESUME = 8;  // Continue reads "&Resume Setup"

// Results of TstkMessageBox.
constexpr int TSTK_ANSWER_CONTINUE = 0;
constexpr int TSTK_ANSWER_BACK = 1;
constexpr int TSTK_ANSWER_EXIT = 3;
constexpr int TSTK_ANSWER_FAILED = 255;

struct TstkMessageContext {
    HWND owner = nullptr;
    HICON icon = nullptr;
    std::string product;
    std::string title;
    std::string contact;
};

// Fills the record from the current client (empty texts and no icon without one); FALSE when
// memory runs out (ERR_TFXOUTOFMEMORY raised).
BOOL TstkMakeMessageContext(HWND owner, TstkMessageContext* context);
void TstkFreeMessageContext(TstkMessageContext* context);

// Shows the message of key: 0 for Continue (OK, "&Resume Setup"), 1 for Back, 3 for Exit Setup
// and Escape; 255, with TSTKT_ERRUNKNOWNMSG raised, for a key without a template, or when memory
// runs out.
int TstkMessageBox(LPCSTR key, LPCSTR arg1, LPCSTR arg2, const TstkMessageContext* context);

class CTstkMessageDlg : public CDialog {
public:
    CTstkMessageDlg(const std::string& caption, const std::string& text, WORD buttons, CWnd* parent,
                    BOOL confirmExit, UINT templateId);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap& GetMessageMap() const override;

private:
    void OnBack();
    void OnPaint();
    void OnDestroy();
    void ArrangeButtons();
    void FitToText();

    std::string m_text;
    WORD m_buttons;
    HICON m_icon;
    BOOL m_confirmExit;
    BOOL m_arrange = TRUE;
    std::string m_caption;
};
