// The mark-up dialogs the Word add-in asks for, run modally by the main view over Word's window:
// Mark Node (a node id), Raw HTML (HTML as typed), Web Picture (an img tag) and Horizontal Rule
// (an hr tag). Each keeps one result text, empty until OK; the two tags begin with an HTML comment
// naming the mark-up. The tags are built by the two functions below, which the dialogs call with
// their controls' texts.
#pragma once

#include <string>

#include "foundation/qv_dialog.h"

class CQvDoc;

struct PictureFields {
    std::string file, alt, lowsrc, width, height, vspace, hspace, alignment, border;
    bool showBorder = true;
};
// "<!--Web Picture--><img src=..." with src, alt and lowsrc quoted (a double quote inside them
// written &quot;), and the other fields as typed, each only when it is set.
std::string BuildPictureTag(const PictureFields& fields);

struct RuleFields {
    std::string thickness, width, alignment;
    bool noShade = false;
};
// "<!--Horizontal Rule--><hr ...>": the size when its number is not 0, the width as the number
// read (a percentage when it has a percent sign, at most 100), the alignment only for a
// percentage below 100.
std::string BuildRuleTag(const RuleFields& fields);

// The common part: the help context of the key, OK enabled only while one edit is not empty, the
// result read by the view after the run.
class CMarkupDlg : public CQvDialog {
public:
    const std::string& GetResult() const { return m_strResult; }
    BOOL OnInitDialog() override;
    const MessageMap& GetMessageMap() const override;

protected:
    CMarkupDlg(UINT templateId, CWnd* parent, LPCSTR key, int requiredEdit);
    void OnRequiredChange();
    void EndWith(const std::string& result);

    std::string m_strResult;
    int m_nRequired;
};

class CCreateNodeDlg : public CMarkupDlg {
public:
    explicit CCreateNodeDlg(CWnd* parent);
    void OnOK() override;
};

class CRawHtmlDlg : public CMarkupDlg {
public:
    CRawHtmlDlg(CQvDoc* document, CWnd* parent);
    void OnOK() override;
};

class CIncludePictureDlg : public CMarkupDlg {
public:
    CIncludePictureDlg(CQvDoc* document, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    const MessageMap& GetMessageMap() const override;

private:
    void ChooseInto(int edit);
    void OnChoosePicture() { ChooseInto(467); }
    void OnChooseLowsrc() { ChooseInto(415); }
    void OnShowBorder();

    CQvDoc* m_pDoc;
};

class CHorizontalRuleDlg : public CMarkupDlg {
public:
    explicit CHorizontalRuleDlg(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
};
