// The setup message dialog and TstkMessageBox (see tstk_message.h).
#include "setupkit/tstk_message.h"

#include <cstring>
#include <new>

#include "platform/afx/afx_ddx.h"
#include "platform/gdi/gdi.h"
#include "setupkit/tstk_background.h"
#include "setupkit/tstk_client.h"
#include "setupkit/tstk_ids.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_string.h"
#include "tfx/tfx_window.h"

namespace {

// One row of the table below. buttons is a sum of the TSTK_BUTTON bits: 5 is Continue and Exit
// Setup, 7 adds Back, 1 is Continue alone, and 13 is 5 with Continue renamed to Resume Setup.
struct KeyForm {
    const char* key;
    // Says what fills the template's places, in order: TitleProduct puts the title first and the
    // product second. Args12 and Arg1 use the caller's arguments; the rest use the context.
    enum Args { None, TitleProduct, Product, Args12, Arg1, Contact } args;
    WORD buttons;
};

// How each message is formatted and which buttons it has; any other key with a template is
// shown unformatted with Continue and Exit Setup.
const KeyForm kForms[] = {
    {"TSTKT_MSGHELLO", KeyForm::TitleProduct, 5},
    {"TSTKT_MSGNODISKSPACE", KeyForm::Product, 7},
    {"TSTKT_MSGOVERWRITE", KeyForm::Product, 7},
    {"TSTKT_MSGPROMPTDISK", KeyForm::Args12, 5},
    {"TSTKT_MSGNOSETUPFILE", KeyForm::Arg1, 5},
    {"TSTKT_MSGCOMPLETE", KeyForm::Product, 1},
    {"TSTKT_MSGRESTARTCOMPLETE", KeyForm::Product, 1},
    {"TSTKT_MSG_RESTARTSORRYCOMPLETE", KeyForm::Product, 1},
    {"TSTKT_MSGFATAL", KeyForm::Contact, 1},
    {"TSTKT_MSGNOTCOMPLETE", KeyForm::TitleProduct, 1},
    {"TSTKT_MSGCONFIRMEXIT", KeyForm::None, 13},
    {"TSTKT_MSGCONFIRMINTERRUPT", KeyForm::None, 13},
};

// These two already ask whether to leave. TstkMessageBox turns off the exit question for them, as
// otherwise each confirmation would ask for another.
bool IsConfirmation(const std::string& key) {
    return key == "TSTKT_MSGCONFIRMEXIT" || key == "TSTKT_MSGCONFIRMINTERRUPT";
}

}  // namespace

// The texts are copied into the context, and the copying is what can run out of memory.
BOOL TstkMakeMessageContext(HWND owner, TstkMessageContext* context) {
    try {
        context->owner = owner;
        const CTstkClient* client = TstkGetCurrentClient();
        context->icon = client ? client->GetIcon() : nullptr;
        context->product = client ? client->GetProduct() : "";
        context->title = client ? client->GetTitle() : "";
        context->contact = client ? client->GetContact() : "";
    } catch (const std::bad_alloc&) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return FALSE;
    }
    return TRUE;
}

// Empties the texts only; owner and icon are left as they are.
void TstkFreeMessageContext(TstkMessageContext* context) {
    context->product.clear();
    context->title.clear();
    context->contact.clear();
}

int TstkMessageBox(LPCSTR key, LPCSTR arg1, LPCSTR arg2, const TstkMessageContext* context) {
    std::string templ;
    // A null key is treated like an unknown one and is never passed to the lookup.
    if (!key || !TfxLoadResourceText(key, templ)) {
        TfxError("TSTKT_ERRUNKNOWNMSG");
        return TSTK_ANSWER_FAILED;
    }
    // A null context stands for one with no owner and empty texts.
    const TstkMessageContext none;
    const TstkMessageContext& c = context ? *context : none;
    // The form for a key that is not in the table: 5 is Continue and Exit Setup, with the text
    // unformatted.
    KeyForm form{key, KeyForm::None, 5};
    for (const KeyForm& f : kForms)
        if (std::strcmp(f.key, key) == 0) form = f;
    std::string text;
    try {
        switch (form.args) {
            case KeyForm::TitleProduct:
                text = TfxSubstitute(templ, c.title.c_str(), c.product.c_str());
                break;
            case KeyForm::Product:
                text = TfxSubstitute(templ, c.product.c_str());
                break;
            case KeyForm::Args12:
                // A missing argument is shown as an empty text.
                text = TfxSubstitute(templ, arg1 ? arg1 : "", arg2 ? arg2 : "");
                break;
            case KeyForm::Arg1:
                text = TfxSubstitute(templ, arg1 ? arg1 : "");
                break;
            case KeyForm::Contact:
                text = TfxSubstitute(templ, c.contact.c_str());
                break;
            case KeyForm::None:
                // The template is shown as it stands, so a percent sign in it needs no care.
                text = templ;
                break;
        }
        CTstkMessageDlg dialog(c.title + " Setup", text, form.buttons,
                               c.owner ? CWnd::FromHandle(c.owner) : nullptr,
                               IsConfirmation(key) ? FALSE : TRUE, IDD_TSTK_MESSAGE);
        const int result = dialog.DoModal();
        // The dialog's handlers end it with TSTK_ANSWER values, so its result is the answer. A
        // negative result means that it could not be run.
        return result < 0 ? TSTK_ANSWER_FAILED : result;
    } catch (const std::bad_alloc&) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return TSTK_ANSWER_FAILED;
    }
}

// The caption and text are copied, so temporaries may be passed, as TstkMessageBox does. The icon
// comes from the current client, not from a message context.
CTstkMessageDlg::CTstkMessageDlg(const std::string& caption, const std::string& text, WORD buttons,
                                 CWnd* parent, BOOL confirmExit, UINT templateId)
    : CDialog(templateId, parent),
      m_text(text),
      m_buttons(buttons),
      m_icon(TstkGetCurrentClient() ? TstkGetCurrentClient()->GetIcon() : nullptr),
      m_confirmExit(confirmExit),
      m_caption(caption) {}

// Built at the first call and shared by all dialogs of the class. Back needs an entry here, while
// Continue and Exit Setup end in the OnOK and OnCancel overrides.
const MessageMap& CTstkMessageDlg::GetMessageMap() const {
    static const MessageMap map(CDialog::GetMessageMap(),
                                {
                                    OnCommand(IDC_TSTK_BACK, &CTstkMessageDlg::OnBack),
                                    OnMessage(WM_PAINT, &CTstkMessageDlg::OnPaint),
                                    OnMessage(WM_DESTROY, &CTstkMessageDlg::OnDestroy),
                                });
    return map;
}

void CTstkMessageDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_TSTK_TEXT, m_text);
}

// Back hidden: Continue and Exit Setup go where Back was, centred on it four base units apart,
// or Continue alone as "OK" in Back's place.
void CTstkMessageDlg::ArrangeButtons() {
    CWnd* back = GetDlgItem(IDC_TSTK_BACK);
    CWnd* exit = GetDlgItem(IDCANCEL);
    CWnd* cont = GetDlgItem(IDOK);
    // The layout needs all three controls, so a template lacking one keeps its own arrangement.
    if (!back || !exit || !cont) return;
    if (!(m_buttons & TSTK_BUTTON_BACK)) back->ShowWindow(SW_HIDE);
    if (!(m_buttons & TSTK_BUTTON_EXIT)) exit->ShowWindow(SW_HIDE);
    if (!(m_buttons & TSTK_BUTTON_BACK)) {
        // A hidden button still has its rectangle, which serves as the reference for the other
        // two.
        RECT b;
        back->GetWindowRect(&b);
        ScreenToClient(&b);
        const int width = b.right - b.left;
        const int base = LOWORD(static_cast<DWORD>(GetDialogBaseUnits()));
        RECT c;
        cont->GetWindowRect(&c);
        ScreenToClient(&c);
        if (m_buttons & TSTK_BUTTON_EXIT) {
            // With Back at 100, 60 wide, and a base unit of 8, Continue goes to 100 - 30 - 16 = 54
            // and Exit Setup to 100 + 30 + 16 = 146. The gap of 32 has its middle at 130, the
            // middle of Back.
            cont->SetWindowPos(nullptr, b.left - width / 2 - 2 * base, c.top, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER);
            exit->SetWindowPos(nullptr, b.left + width / 2 + 2 * base, c.top, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER);
        } else {
            cont->SetWindowText("OK");
            cont->SetWindowPos(nullptr, b.left, b.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
    }
    // Set last, so this label wins over "OK".
    if (m_buttons & TSTK_BUTTON_RESUME) cont->SetWindowText("&Resume Setup");
}

// The text measured with its control's font at the control's width; the buttons half a vertical
// base unit below it, and the dialog's end half a unit below them and its frame.
void CTstkMessageDlg::FitToText() {
    CWnd* text = GetDlgItem(IDC_TSTK_TEXT);
    if (!text) return;
    RECT t;
    text->GetWindowRect(&t);
    ScreenToClient(&t);
    // The width is fixed and the height starts at 0; DT_CALCRECT draws nothing and fills in the
    // bottom for the wrapped text.
    RECT measured{0, 0, t.right - t.left, 0};
    HDC dc = ::GetDC(text->m_hWnd);
    const HFONT font = HandleFromWord<HFONT>(static_cast<WORD>(text->SendMessage(WM_GETFONT)));
    // Without a font of its own the control uses the system font, which the device context has
    // already. The former font must be selected again before the context is released.
    const HFONT previous = font ? SelectObject(dc, font) : nullptr;
    DrawText(dc, m_text.c_str(), static_cast<int>(m_text.size()), &measured,
             DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    if (previous) SelectObject(dc, previous);
    ::ReleaseDC(text->m_hWnd, dc);
    // The high word of the dialog base units is the vertical one.
    const int halfUnit = HIWORD(static_cast<DWORD>(GetDialogBaseUnits())) / 2;
    const int height = (measured.bottom - measured.top) + halfUnit;
    text->SetWindowPos(nullptr, 0, 0, t.right - t.left, height, SWP_NOMOVE | SWP_NOZORDER);
    // With the text at 10, 40 high, and half a unit of 8, the control becomes 48 high and the
    // buttons start at 10 + 48 + 8 = 66.
    const int buttonsTop = t.top + height + halfUnit;
    int buttonsBottom = buttonsTop;
    for (int id : {IDOK, IDC_TSTK_BACK, IDCANCEL}) {
        CWnd* button = GetDlgItem(id);
        if (!button) continue;
        RECT b;
        button->GetWindowRect(&b);
        ScreenToClient(&b);
        // Only the top changes, so the horizontal places set by ArrangeButtons remain. Hidden
        // buttons move along with the rest.
        button->SetWindowPos(nullptr, b.left, buttonsTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The last button found sets the bottom, which relies on the buttons having one height.
        buttonsBottom = buttonsTop + (b.bottom - b.top);
    }
    RECT window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    POINT origin{0, 0};
    ClientToScreen(&origin);
    const int clientTop = origin.y - window.top;  // the caption and the top frame
    // SetWindowPos wants the height of the whole window, while buttonsBottom is measured in the
    // client area, so the caption and the frames are added.
    const int newHeight = clientTop + buttonsBottom + halfUnit + GetSystemMetrics(SM_CYDLGFRAME);
    SetWindowPos(nullptr, 0, 0, window.right - window.left, newHeight, SWP_NOMOVE | SWP_NOZORDER);
}

BOOL CTstkMessageDlg::OnInitDialog() {
    // The base call comes first: it puts the text into its control through DoDataExchange, and the
    // steps below need the controls.
    CDialog::OnInitDialog();
    SetWindowText(m_caption.c_str());
    if (m_arrange) {
        ArrangeButtons();
        FitToText();
    }
    // Centring must follow FitToText, which changes the height.
    TfxCentreWindow(this);
    // The background stays enabled behind the message.
    const CTstkClient* client = TstkGetCurrentClient();
    CWnd* parent = GetParent();
    // A modal dialog disables its parent, and this undoes it when the parent is the client's
    // background. The handles are compared, as two CWnd objects can stand for one window.
    // Confirmations leave their parent disabled.
    if (parent && m_confirmExit && client && client->GetBackground() &&
        client->GetBackground()->m_hWnd == parent->m_hWnd)
        parent->EnableWindow(TRUE);
    return TRUE;
}

void CTstkMessageDlg::OnPaint() {
    // BeginPaint and EndPaint run even without an icon; otherwise the area would stay invalid and
    // WM_PAINT would keep coming.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    // The control only marks the place: the icon is drawn at its top left corner.
    CWnd* placeholder = GetDlgItem(IDC_TSTK_ICON);
    if (m_icon && placeholder) {
        RECT r;
        placeholder->GetWindowRect(&r);
        ScreenToClient(&r);
        DrawIcon(dc, r.left, r.top, m_icon);
    }
    EndPaint(m_hWnd, &ps);
}

void CTstkMessageDlg::OnDestroy() {
    // The parent paints its pending areas now instead of waiting for its next WM_PAINT.
    if (CWnd* parent = GetParent()) parent->UpdateWindow();
    Default();
}

void CTstkMessageDlg::OnOK() {
    UpdateData(TRUE);
    // The base OnOK is not called, because it would end the dialog with IDOK, which is 1 and would
    // read as Back.
    EndDialog(TSTK_ANSWER_CONTINUE);
}

void CTstkMessageDlg::OnBack() {
    EndDialog(TSTK_ANSWER_BACK);
}

void CTstkMessageDlg::OnCancel() {
    // Without an Exit Setup button, or in a confirmation, there is nothing to ask. Escape in a
    // message with Continue alone therefore also answers 3.
    if (!(m_buttons & TSTK_BUTTON_EXIT) || !m_confirmExit) {
        EndDialog(TSTK_ANSWER_EXIT);
        return;
    }
    TstkMessageContext context;
    // If the question cannot be prepared, the error is shown and the exit goes ahead.
    if (!TstkMakeMessageContext(m_hWnd, &context)) {
        TfxShowError();
        EndDialog(TSTK_ANSWER_EXIT);
        return;
    }
    // The question belongs to this dialog and does not confirm itself, so the nesting is one deep.
    // Any answer but Exit, a failure included, leaves this message open.
    const int answer = TstkMessageBox("TSTKT_MSGCONFIRMEXIT", nullptr, nullptr, &context);
    TstkFreeMessageContext(&context);
    if (answer == TSTK_ANSWER_EXIT) EndDialog(TSTK_ANSWER_EXIT);
}
