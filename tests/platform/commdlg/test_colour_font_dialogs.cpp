// The colour and font dialogs as the layer's own windows, run by a scripted person who works the
// windows: the swatch clicked (or double-clicked) is the colour chosen, the initial colour is
// the one selected; the face, style, size and effects selected make the font, within the
// caller's size limits; Cancel chooses nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/commdlg/commdlg.h"
#include "platform/testing/sandbox.h"
#include "platform/user/dialog.h"

namespace {

// A scripted person who answers the colour and font questions with the layer's dialogs, as the
// display's user does.
class PersonWithDialogs : public qvtest::ScriptedUser {
public:
    bool WorksWindows() const override { return true; }
    BOOL AskColor(const CHOOSECOLOR& cc, DWORD& colour) override {
        return RunColorDialog(cc, colour);
    }
    BOOL AskFont(const CHOOSEFONT& cf, LOGFONT& font) override { return RunFontDialog(cf, font); }
};

constexpr int kBasicGrid = 720, kCustomGrid = 721, kCell = 18;

// A press of the left button on a swatch of a grid, as the mouse gives it.
void PressSwatch(HWND dialog, int grid, int index, UINT message = WM_LBUTTONDOWN) {
    int x = (index % 8) * kCell + kCell / 2, y = (index / 8) * kCell + kCell / 2;
    SendMessage(GetDlgItem(dialog, grid), message, MK_LBUTTON,
                MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

class ColourFontTest : public ::testing::Test {
protected:
    qvtest::Sandbox sandbox_;
    PersonWithDialogs person_;
    COLORREF custom_[16] = {};
};

TEST_F(ColourFontTest, ColourDialogGivesTheSwatchChosen) {
    custom_[3] = RGB(10, 20, 30);
    struct Case {
        const char* behaviour;
        DWORD flags;
        COLORREF initial;
        std::function<void(HWND)> script;
        BOOL chosen;
        COLORREF result;
    };
    const Case cases[] = {
        {"a basic swatch and OK", 0, 0,
         [](HWND d) {
             PressSwatch(d, kBasicGrid, 2 * 8 + 1);  // the pure red
             qvtest::ScriptedUser::Click(d, IDOK);
         },
         TRUE, RGB(255, 0, 0)},
        {"a custom swatch double-clicked", 0, 0,
         [](HWND d) {
             PressSwatch(d, kCustomGrid, 3);
             PressSwatch(d, kCustomGrid, 3, WM_LBUTTONDBLCLK);
             MSG m;
             while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
         },
         TRUE, RGB(10, 20, 30)},
        {"the initial colour kept", CC_RGBINIT, RGB(10, 20, 30),
         [](HWND d) { qvtest::ScriptedUser::Click(d, IDOK); }, TRUE, RGB(10, 20, 30)},
        {"cancelled", CC_RGBINIT, RGB(0, 0, 255),
         [](HWND d) {
             PressSwatch(d, kBasicGrid, 5);
             qvtest::ScriptedUser::Click(d, IDCANCEL);
         },
         FALSE, RGB(0, 0, 255)},
    };
    for (const Case& c : cases) {
        person_.WhenDialog("Color", c.script);
        CHOOSECOLOR cc{};
        cc.lStructSize = sizeof cc;
        cc.rgbResult = c.initial;
        cc.lpCustColors = custom_;
        cc.Flags = c.flags;
        EXPECT_EQ(ChooseColor(&cc), c.chosen) << c.behaviour;
        EXPECT_EQ(cc.rgbResult, c.result) << c.behaviour;
    }
    EXPECT_TRUE(person_.CommonDialogs().empty());  // nothing was a question
}

void SelectByText(HWND dialog, int id, const char* text) {
    HWND list = GetDlgItem(dialog, id);
    LRESULT i = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), text);
    ASSERT_NE(i, LB_ERR) << text;
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

std::vector<std::string> Items(HWND dialog, int id) {
    HWND list = GetDlgItem(dialog, id);
    std::vector<std::string> items;
    for (int i = 0; i < static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
        char text[64] = "";
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), text);
        items.push_back(text);
    }
    return items;
}

constexpr int kFaces = 1136, kStyles = 1137, kSizes = 1138, kUnderline = 1041;

TEST_F(ColourFontTest, FontDialogGivesTheFaceStyleSizeAndEffectsSelected) {
    std::vector<std::string> sizes;
    person_.WhenDialog("Font", [&](HWND d) {
        sizes = Items(d, kSizes);
        SelectByText(d, kFaces, "Times New Roman");
        SelectByText(d, kStyles, "Bold Italic");
        SelectByText(d, kSizes, "12");
        CheckDlgButton(d, kUnderline, BST_CHECKED);
        qvtest::ScriptedUser::Click(d, IDOK);
    });
    LOGFONT lf{};
    CHOOSEFONT cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_LIMITSIZE;
    cf.nSizeMin = 8;
    cf.nSizeMax = 12;
    ASSERT_TRUE(ChooseFont(&cf));
    EXPECT_EQ(sizes, (std::vector<std::string>{"8", "9", "10", "11", "12"}));
    EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(cf.iPointSize, 120);

    // The initial font comes back as it was when nothing is changed; Cancel leaves it.
    std::strcpy(lf.lfFaceName, "Courier New");
    lf.lfHeight = -13;
    lf.lfWeight = FW_NORMAL;
    lf.lfItalic = 0;
    lf.lfUnderline = 0;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    person_.WhenDialog("Font", [](HWND d) { qvtest::ScriptedUser::Click(d, IDOK); });
    ASSERT_TRUE(ChooseFont(&cf));
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    person_.WhenDialog("Font", [](HWND d) {
        SelectByText(d, kFaces, "Arial");
        qvtest::ScriptedUser::Click(d, IDCANCEL);
    });
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
}

}  // namespace
