// The standard controls driven as a person drives them (clicks, keys) and by their messages: the
// notifications each action sends to the parent, in order and before the action returns, and the
// list box's message set in each selection mode.
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/window_recorder.h"
#include "platform/user/dialog.h"

using namespace wtest;

namespace {

// One WM_COMMAND as the parent received it. The id is the whole wParam and the code is the high
// word of lParam, the 16-bit packing of this message.
struct Note {
    WORD id;
    WORD code;
    bool insideAction;  // the notification came while the action's call had not returned
};

// Gives each test a parent window that records notifications. A test makes controls with Control,
// drives them inside Act, and reads what the parent heard with Codes.
class ControlTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The control classes must exist before a test makes a window of one of them.
        RegisterStandardControls();
        parent_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {0, 0, 400, 300});
        // Records notifications and does nothing else. A test that needs to look at the control
        // during the notification sets its own handler, which takes the place of this one and so
        // has to add to notes_ itself.
        On(parent_, WM_COMMAND, [this](HWND, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
            notes_.push_back(Note{static_cast<WORD>(wp), HIWORD(static_cast<DWORD>(lp)), acting_});
            return 0;
        });
    }
    // The rectangle holds edges in the parent's coordinates and is turned into width and height,
    // so the default is 150 by 100. For a child window the menu argument carries the control id.
    HWND Control(LPCSTR cls, DWORD style, LPCSTR text = "", WORD id = 100,
                 RECT r = {10, 10, 160, 110}) {
        return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, parent_, HandleFromWord<HMENU>(id),
                            nullptr, nullptr);
    }
    // Runs one action as the call whose notifications are watched.
    template <typename F>
    void Act(F f) {
        // The flag is up only while f runs, so a notification that was posted and delivered later
        // would be recorded with insideAction false.
        acting_ = true;
        f();
        acting_ = false;
    }
    // Returns the recorded codes in order of arrival; an empty filter keeps them all. It also
    // checks that each returned code came during an action, so a test that compares codes checks
    // the timing as well. Codes left out by the filter are not checked.
    std::vector<WORD> Codes(std::vector<WORD> only = {}) const {
        std::vector<WORD> out;
        for (const Note& n : notes_) {
            bool keep = only.empty();
            for (WORD w : only) keep = keep || w == n.code;
            if (!keep) continue;
            EXPECT_TRUE(n.insideAction)
                << "notification " << n.code << " came after the call returned";
            out.push_back(n.code);
        }
        return out;
    }
    static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

    HWND parent_ = nullptr;
    // Grows until a test clears it; tests with several steps clear it between them so that each
    // comparison sees one action.
    std::vector<Note> notes_;
    bool acting_ = false;
};

// Press and release at the same point, in the control's own coordinates. Both are sent, not
// posted, so the control has handled the whole click on return. The release carries no MK_LBUTTON
// because the button is up by then.
void ClickAt(HWND h, int x, int y) {
    SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Plain check boxes and radio buttons leave their mark to the program and stay at 0; the automatic
// ones change it themselves. A three-state box goes 0, 1, 2, 0, so two clicks give 2 and three
// give 0.
TEST_F(ControlTest, ButtonClick_NotifiesParentAfterUpdatingCheck) {
    struct Case {
        DWORD style;
        int clicks;
        LRESULT checkAfter;
    } cases[] = {
        {BS_PUSHBUTTON, 1, 0},   {BS_CHECKBOX, 1, 0},        {BS_AUTOCHECKBOX, 1, 1},
        {BS_AUTOCHECKBOX, 2, 0}, {BS_AUTO3STATE, 2, 2},      {BS_AUTO3STATE, 3, 0},
        {BS_RADIOBUTTON, 1, 0},  {BS_AUTORADIOBUTTON, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", clicks " << c.clicks);
        notes_.clear();
        HWND b = Control("BUTTON", c.style, "Go");
        std::vector<LRESULT> seenChecks;
        On(parent_, WM_COMMAND, [&](HWND, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
            notes_.push_back(Note{static_cast<WORD>(wp), HIWORD(static_cast<DWORD>(lp)), acting_});
            // Asks the button from inside the notification. A button that notified first and
            // changed its mark afterwards would pass the final check but fail this one.
            seenChecks.push_back(SendMessage(b, BM_GETCHECK, 0, 0));
            return 0;
        });
        for (int i = 0; i < c.clicks; ++i) Act([&] { ClickAt(b, 2, 2); });
        // No filter is given, so one BN_CLICKED for each click must be the whole traffic, with no
        // other code beside it.
        EXPECT_EQ(Codes(), std::vector<WORD>(static_cast<std::size_t>(c.clicks), BN_CLICKED));
        ASSERT_FALSE(seenChecks.empty());
        EXPECT_EQ(seenChecks.back(), c.checkAfter) << "the parent sees the new check";
        EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), c.checkAfter);
        DestroyWindow(b);
    }
}

TEST_F(ControlTest, ButtonReleasedOutside_DoesNotClick) {
    // The rectangle makes the button 50 by 20, so (2, 2) is inside and (200, 200) well outside.
    HWND b = Control("BUTTON", BS_PUSHBUTTON, "Go", 100, {10, 10, 60, 30});
    Act([&] {
        SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, At(2, 2));
        EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
        // The button is still held down here. Leaving the rectangle takes away the pushed look,
        // and it is the release out there that must not count as a click.
        SendMessage(b, WM_MOUSEMOVE, MK_LBUTTON, At(200, 200));
        EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
        SendMessage(b, WM_LBUTTONUP, 0, At(200, 200));
    });
    EXPECT_TRUE(Codes().empty());
    // The capture taken for the press must be given up even when no click results, or later mouse
    // input would keep going to this button.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlTest, AutoRadioButton_ClearsTheOthersOfItsGroupOnly) {
    // Children are created on top of each other; put them in creation order.
    std::vector<HWND> r;
    // WS_GROUP opens a group that runs up to the next control with that style, so buttons 0 to 2
    // belong together and button 3 stands alone.
    DWORD styles[] = {BS_AUTORADIOBUTTON | WS_GROUP, BS_AUTORADIOBUTTON, BS_AUTORADIOBUTTON,
                      BS_AUTORADIOBUTTON | WS_GROUP};
    for (int i = 0; i < 4; ++i) {
        r.push_back(Control("BUTTON", styles[i], "R", static_cast<WORD>(200 + i),
                            {10, 10 + 20 * i, 100, 28 + 20 * i}));
        SetWindowPos(r.back(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    SendMessage(r[0], BM_SETCHECK, 1, 0);
    // Checks a button in the second group as well. The click on button 2 must clear button 0 and
    // leave this one, which gives 0, 0, 1, 1.
    SendMessage(r[3], BM_SETCHECK, 1, 0);
    Act([&] { ClickAt(r[2], 2, 2); });
    LRESULT expected[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(SendMessage(r[static_cast<std::size_t>(i)], BM_GETCHECK, 0, 0), expected[i]) << i;
}

TEST_F(ControlTest, Edit_EachChangeSendsUpdateThenChangeBeforeReturning) {
    HWND e = Control("EDIT", WS_BORDER | ES_AUTOHSCROLL, "");
    Act([&] {
        SendMessage(e, WM_CHAR, 'a', 1);
        SendMessage(e, WM_CHAR, 'b', 1);
    });
    // The filter leaves out other codes the edit may send while typing; two characters then give
    // the pair twice, update before change.
    EXPECT_EQ(Codes({EN_UPDATE, EN_CHANGE}),
              (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    notes_.clear();
    Act([&] {
        // Selects the "a" of "ab" and puts "XY" in its place: the text becomes "XYb" with the
        // caret behind the new text at 2. Removing and inserting count as one change, so just one
        // pair is sent.
        SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 1));
        SendMessage(e, EM_REPLACESEL, 0, "XY");
    });
    EXPECT_EQ(Codes(), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    char buf[16];
    GetWindowText(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "XYb");
    // The low word holds the start and the high word the end of the selection; equal values mean a
    // caret with nothing selected.
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(2, 2));
    EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
}

TEST_F(ControlTest, Edit_Messages) {
    // One edit control for each row: set the text, limit and selection, type, then compare.
    // Backspace with "el" selected in "hello" removes the selection and leaves "hlo". With a limit
    // of 4, "ab" takes "c" and "d", refuses the rest and sends EN_MAXTEXT.
    struct Case {
        DWORD style;
        const char* initial;
        int limit;  // 0: none
        WORD selStart, selEnd;
        const char* typed;  // characters sent as WM_CHAR ('\b' is Backspace, '\r' Enter)
        const char* expected;
        bool maxTextSent;
    } cases[] = {
        {0, "hello", 0, 5, 5, " you", "hello you", false},
        {0, "hello", 0, 0, 5, "J", "J", false},
        {0, "hello", 0, 1, 3, "\b", "hlo", false},
        {0, "hello", 0, 5, 5, "\b\b", "hel", false},
        {0, "ab", 4, 2, 2, "cdef", "abcd", true},
        {ES_READONLY, "fixed", 0, 0, 5, "x\b", "fixed", false},
        {ES_UPPERCASE, "", 0, 0, 0, "abc", "ABC", false},
        {0, "one", 0, 3, 3, "\rtwo", "onetwo", false},
        {ES_MULTILINE | ES_WANTRETURN, "one", 0, 3, 3, "\rtwo", "one\r\ntwo", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "initial \"" << c.initial << "\" typed \"" << c.typed << "\"");
        HWND e = Control("EDIT", c.style, c.initial);
        // Dropped after the control is made, so notes from its creation cannot be mistaken for
        // results of the typing.
        notes_.clear();
        if (c.limit) SendMessage(e, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        SendMessage(e, EM_SETSEL, 0, MAKELPARAM(c.selStart, c.selEnd));
        Act([&] {
            // Sends one WM_CHAR for each character. The cast to BYTE keeps a character above 0x7F
            // from turning into a negative value.
            for (const char* p = c.typed; *p; ++p)
                SendMessage(e, WM_CHAR, static_cast<BYTE>(*p), 1);
        });
        char buf[64];
        GetWindowText(e, buf, sizeof buf);
        EXPECT_STREQ(buf, c.expected);
        bool maxText = false;
        for (WORD code : Codes()) maxText = maxText || code == EN_MAXTEXT;
        EXPECT_EQ(maxText, c.maxTextSent);
        DestroyWindow(e);
    }
}

TEST_F(ControlTest, MultiLineEdit_CountsAndIndexesLines) {
    HWND e = Control("EDIT", ES_MULTILINE, "first\r\nsecond line\r\n\r\nlast");
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), 7);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 3, 0), 22);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 4, 0), -1);
    // EM_LINELENGTH takes a character position and not a line number: position 8 lies in "second
    // line", which has 11 characters.
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 8, 0), 11);
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 22, 0), 3);
    char line[32] = {};
    WORD size = sizeof line;
    // EM_GETLINE finds the size of the buffer in its first word, which the text then overwrites.
    // The returned count marks the end of the line, so the string below is built from that count.
    std::memcpy(line, &size, sizeof size);
    EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, line), 11);
    EXPECT_EQ(std::string(line, 11), "second line");
    HWND single = Control("EDIT", 0, "a\r\nb", 101);
    EXPECT_EQ(GetWindowTextLength(single), 1) << "a single-line edit keeps the first line only";
    EXPECT_EQ(SendMessage(single, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(ControlTest, Edit_SetTextClearsModifyAndSelectionAndUndoRestores) {
    HWND e = Control("EDIT", 0, "");
    SetWindowText(e, "abc");
    EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(0, 0));
    // An end beyond the text is cut to its length, so 0xFFFF selects up to position 3.
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(1, 0xFFFF));
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(1, 3));
    // Turns "abc" into "aZ". The undo has to bring back the removed "bc" as well as take out the
    // "Z".
    SendMessage(e, EM_REPLACESEL, 0, "Z");
    EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
    SendMessage(e, EM_UNDO, 0, 0);
    char buf[8];
    GetWindowText(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "abc");
}

TEST_F(ControlTest, ListBoxClick_SelectsAndNotifiesBeforeReturning) {
    HWND lb = Control("LISTBOX", LBS_NOTIFY | WS_BORDER);
    for (const char* s : {"alpha", "beta", "gamma"}) SendMessage(lb, LB_ADDSTRING, 0, s);
    // The click point is taken from the rectangle of item 1, so the test does not depend on the
    // height of the font.
    RECT r{};
    ASSERT_EQ(SendMessage(lb, LB_GETITEMRECT, 1, &r), LB_OKAY);
    // -2 is neither an item index nor LB_ERR, so it stays recognizable if the handler never runs.
    LRESULT selSeen = -2;
    On(parent_, WM_COMMAND, [&](HWND, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
        notes_.push_back(Note{static_cast<WORD>(wp), HIWORD(static_cast<DWORD>(lp)), acting_});
        if (HIWORD(static_cast<DWORD>(lp)) == LBN_SELCHANGE)
            selSeen = SendMessage(lb, LB_GETCURSEL, 0, 0);
        return 0;
    });
    Act([&] { ClickAt(lb, r.left + 2, r.top + 1); });
    EXPECT_EQ(Codes({LBN_SELCHANGE, LBN_DBLCLK}), std::vector<WORD>{LBN_SELCHANGE});
    EXPECT_EQ(selSeen, 1);
    notes_.clear();
    // The item is already selected by the first click, so the double click must report LBN_DBLCLK
    // without another LBN_SELCHANGE.
    Act([&] { SendMessage(lb, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(r.left + 2, r.top + 1)); });
    EXPECT_EQ(Codes({LBN_SELCHANGE, LBN_DBLCLK}), std::vector<WORD>{LBN_DBLCLK});
    notes_.clear();
    // The arrow key moves the selection from item 1 to 2 and, being a user's action, is notified
    // like a click.
    Act([&] { SendMessage(lb, WM_KEYDOWN, VK_DOWN, 0); });
    EXPECT_EQ(Codes({LBN_SELCHANGE}), std::vector<WORD>{LBN_SELCHANGE});
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2);
    notes_.clear();
    Act([&] { SendMessage(lb, LB_SETCURSEL, 0, 0); });
    EXPECT_EQ(Codes({LBN_SELCHANGE}), std::vector<WORD>{})
        << "the program's own selection is not notified";
}

// One list-box message and the answer it must give.
struct LbStep {
    UINT msg;
    // Signed, so that a row can say -1 for "search from the start" or "no selection"; it is
    // converted when sent.
    int wParam;
    const char* text;  // the LPARAM when set
    LPARAM lParam;
    LRESULT expect;
};

// The steps run in order on one list box, and each expected answer depends on the steps before it.
// A step put in the middle can change the indices of those that follow.
struct LbCase {
    const char* name;
    DWORD style;
    std::vector<LbStep> steps;
};

TEST_F(ControlTest, ListBoxMessagesTable) {
    // The sorted case ends up as zz, Apple, apple, banana, pear, which explains its indices: a
    // search from -1 for "ap" gives 1, from 1 gives 2, and from 2 comes round to 1. Setting the
    // selection to -1 answers LB_ERR although it does clear it. An owner-drawn item without
    // strings has text length 4, the size of its DWORD, and is found by comparing that value.
    const LbCase cases[] = {
        {"sorted insert and find",
         LBS_SORT,
         {
             {LB_ADDSTRING, 0, "pear", 0, 0},
             {LB_ADDSTRING, 0, "Apple", 0, 0},
             {LB_ADDSTRING, 0, "banana", 0, 1},
             {LB_ADDSTRING, 0, "apple", 0, 1},  // after the equal item
             {LB_INSERTSTRING, 0, "zz", 0, 0},  // inserting ignores the sort
             {LB_GETCOUNT, 0, nullptr, 0, 5},
             {LB_FINDSTRING, -1, "BAN", 0, 3},
             {LB_FINDSTRING, -1, "ap", 0, 1},
             {LB_FINDSTRING, 1, "ap", 0, 2},  // starts after item 1
             {LB_FINDSTRING, 2, "ap", 0, 1},  // wraps round
             {LB_FINDSTRING, -1, "cherry", 0, LB_ERR},
             {LB_FINDSTRINGEXACT, -1, "PEAR", 0, 4},
             {LB_FINDSTRINGEXACT, -1, "pea", 0, LB_ERR},
             {LB_GETTEXTLEN, 3, nullptr, 0, 6},
             {LB_GETTEXTLEN, 9, nullptr, 0, LB_ERR},
             {LB_DELETESTRING, 0, nullptr, 0, 4},
             {LB_FINDSTRINGEXACT, -1, "zz", 0, LB_ERR},
         }},
        {"single selection",
         0,
         {
             {LB_ADDSTRING, 0, "a", 0, 0},
             {LB_ADDSTRING, 0, "b", 0, 1},
             {LB_ADDSTRING, 0, "c", 0, 2},
             {LB_GETCURSEL, 0, nullptr, 0, LB_ERR},
             {LB_SETCURSEL, 1, nullptr, 0, 1},
             {LB_GETSEL, 1, nullptr, 0, 1},
             {LB_GETSEL, 0, nullptr, 0, 0},
             {LB_SETSEL, 1, nullptr, 0, LB_ERR},  // only for multiple selection
             {LB_GETSELCOUNT, 0, nullptr, 0, LB_ERR},
             {LB_INSERTSTRING, 0, "first", 0, 0},
             {LB_GETCURSEL, 0, nullptr, 0, 2},  // the selection moves with its item
             {LB_DELETESTRING, 2, nullptr, 0, 3},
             {LB_GETCURSEL, 0, nullptr, 0, LB_ERR},
             {LB_SELECTSTRING, -1, "C", 0, 2},
             {LB_SETCURSEL, -1, nullptr, 0, LB_ERR},
             {LB_GETCURSEL, 0, nullptr, 0, LB_ERR},
         }},
        {"multiple selection",
         LBS_MULTIPLESEL,
         {
             {LB_ADDSTRING, 0, "a", 0, 0},
             {LB_ADDSTRING, 0, "b", 0, 1},
             {LB_ADDSTRING, 0, "c", 0, 2},
             {LB_SETCURSEL, 1, nullptr, 0, LB_ERR},
             {LB_SETSEL, 1, nullptr, 0, LB_OKAY},
             {LB_SETSEL, 1, nullptr, 2, LB_OKAY},
             {LB_GETSELCOUNT, 0, nullptr, 0, 2},
             {LB_SETSEL, 0, nullptr, 0, LB_OKAY},
             {LB_GETSEL, 0, nullptr, 0, 0},
             {LB_SETSEL, 1, nullptr, 0xFFFF, LB_OKAY},  // -1: every item
             {LB_GETSELCOUNT, 0, nullptr, 0, 3},
             {LB_SETSEL, 1, nullptr, 7, LB_ERR},
         }},
        {"extended selection",
         LBS_EXTENDEDSEL,
         {
             {LB_ADDSTRING, 0, "a", 0, 0},
             {LB_ADDSTRING, 0, "b", 0, 1},
             {LB_ADDSTRING, 0, "c", 0, 2},
             {LB_ADDSTRING, 0, "d", 0, 3},
             {LB_SELITEMRANGE, 1, nullptr, MAKELPARAM(1, 2), LB_OKAY},
             {LB_GETSELCOUNT, 0, nullptr, 0, 2},
             {LB_GETSEL, 3, nullptr, 0, 0},
             {LB_SELITEMRANGE, 0, nullptr, MAKELPARAM(0, 1), LB_OKAY},
             {LB_GETSELCOUNT, 0, nullptr, 0, 1},
         }},
        {"item data and top index",
         0,
         {
             {LB_ADDSTRING, 0, "a", 0, 0},
             {LB_ADDSTRING, 0, "b", 0, 1},
             {LB_SETITEMDATA, 1, nullptr, 0x12345678, LB_OKAY},
             {LB_GETITEMDATA, 1, nullptr, 0, 0x12345678},
             {LB_GETITEMDATA, 0, nullptr, 0, 0},
             {LB_SETITEMDATA, 5, nullptr, 1, LB_ERR},
             {LB_INSERTSTRING, 0, "new", 0, 0},
             {LB_GETITEMDATA, 2, nullptr, 0, 0x12345678},  // data stays with its item
             {LB_SETTOPINDEX, 2, nullptr, 0, LB_OKAY},
             {LB_GETTOPINDEX, 0, nullptr, 0, 2},
             {LB_SETTOPINDEX, 3, nullptr, 0, LB_ERR},
             {LB_RESETCONTENT, 0, nullptr, 0, 0},
             {LB_GETCOUNT, 0, nullptr, 0, 0},
         }},
        {"owner-drawn without strings keeps the data",
         LBS_OWNERDRAWFIXED,
         {
             {LB_ADDSTRING, 0, nullptr, 0x00C0FFEE, 0},
             {LB_ADDSTRING, 0, nullptr, 42, 1},
             {LB_GETITEMDATA, 0, nullptr, 0, 0x00C0FFEE},
             {LB_FINDSTRING, -1, nullptr, 42, 1},
             {LB_GETTEXTLEN, 1, nullptr, 0, 4},
         }},
    };
    for (const LbCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND lb = Control("LISTBOX", c.style);
        int n = 0;
        for (const LbStep& s : c.steps) {
            // A row with text sends the pointer; otherwise the number goes as lParam. The
            // owner-drawn rows therefore leave the text null to pass their item data.
            LRESULT got = s.text ? SendMessage(lb, s.msg, static_cast<WPARAM>(s.wParam), s.text)
                                 : SendMessage(lb, s.msg, static_cast<WPARAM>(s.wParam), s.lParam);
            EXPECT_EQ(got, s.expect)
                << "step " << n << " (message WM_USER+" << s.msg - WM_USER << ")";
            ++n;
        }
        DestroyWindow(lb);
    }
}

TEST_F(ControlTest, ListBoxSortedItems_ReadBackInOrder) {
    HWND lb = Control("LISTBOX", LBS_SORT);
    // Sorting ignores case. By plain character codes "Charlie" would come before "alpha", since
    // capitals are lower than small letters.
    for (const char* s : {"delta", "Charlie", "alpha", "bravo"})
        SendMessage(lb, LB_ADDSTRING, 0, s);
    std::vector<std::string> got;
    for (int i = 0; i < 4; ++i) {
        char buf[16];
        SendMessage(lb, LB_GETTEXT, static_cast<WPARAM>(i), buf);
        got.push_back(buf);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"alpha", "bravo", "Charlie", "delta"}));
}

TEST_F(ControlTest, ListBoxMouse_SelectsByMode) {
    // In multiple selection a click toggles its item, so 0, 2, 0 leaves 2. In extended selection a
    // plain click replaces what was selected, Shift extends from the item clicked before it, and
    // Control adds one item.
    struct Case {
        DWORD style;
        std::vector<std::pair<int, WPARAM>> clicks;  // item, key flags
        std::vector<int> selected;
    } cases[] = {
        {LBS_MULTIPLESEL, {{0, 0}, {2, 0}, {0, 0}}, {2}},
        {LBS_EXTENDEDSEL, {{0, 0}, {2, 0}}, {2}},
        {LBS_EXTENDEDSEL, {{1, 0}, {3, MK_SHIFT}}, {1, 2, 3}},
        {LBS_EXTENDEDSEL, {{0, 0}, {2, MK_CONTROL}}, {0, 2}},
    };
    for (const Case& c : cases) {
        HWND lb = Control("LISTBOX", c.style | LBS_NOTIFY);
        for (const char* s : {"a", "b", "c", "d"}) SendMessage(lb, LB_ADDSTRING, 0, s);
        for (auto [item, keys] : c.clicks) {
            // The rectangle is asked for again before each click, so the point follows the item's
            // present place in the box.
            RECT r{};
            SendMessage(lb, LB_GETITEMRECT, static_cast<WPARAM>(item), &r);
            SendMessage(lb, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(2, r.top + 1));
            SendMessage(lb, WM_LBUTTONUP, keys, MAKELPARAM(2, r.top + 1));
        }
        int items[8] = {};
        // The answer is the number of indices written, at most the 8 asked for, and marks the end
        // of the range compared below.
        LRESULT n = SendMessage(lb, LB_GETSELITEMS, 8, items);
        EXPECT_EQ(std::vector<int>(items, items + n), c.selected) << "style " << c.style;
        DestroyWindow(lb);
    }
}

TEST_F(ControlTest, OwnerDrawListBox_MeasuresOnceAndDrawsEachVisibleItem) {
    int measured = 0;
    std::vector<std::pair<UINT, DWORD>> drawn;
    // Both handlers must be in place before the list box is made, because a fixed-height box asks
    // for its item height while it is being created. The answer goes back through the structure
    // that lParam points to.
    On(parent_, WM_MEASUREITEM, [&](HWND, UINT, WPARAM, LPARAM lp) -> LRESULT {
        ++measured;
        LParamToPtr<MEASUREITEMSTRUCT>(lp)->itemHeight = 20;
        return TRUE;
    });
    On(parent_, WM_DRAWITEM, [&](HWND, UINT, WPARAM, LPARAM lp) -> LRESULT {
        auto* d = LParamToPtr<DRAWITEMSTRUCT>(lp);
        EXPECT_EQ(d->CtlType, static_cast<UINT>(ODT_LISTBOX));
        EXPECT_EQ(d->rcItem.bottom - d->rcItem.top, 20);
        drawn.push_back({d->itemID, d->itemData});
        return TRUE;
    });
    // The box is 100 by 40 without a border, so exactly two items of 20 fit.
    HWND lb = Control("LISTBOX", LBS_OWNERDRAWFIXED, "", 100, {10, 10, 110, 50});
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0), 20);
    // Without LBS_HASSTRINGS the lParam is kept as the item's data and no text is read from it, so
    // plain numbers can be added.
    for (DWORD d : {7u, 8u, 9u}) SendMessage(lb, LB_ADDSTRING, 0, static_cast<LPARAM>(d));
    // Makes the painting happen now, so the drawn items are recorded before the comparison.
    UpdateWindow(lb);
    EXPECT_EQ(drawn, (std::vector<std::pair<UINT, DWORD>>{{0, 7}, {1, 8}}))
        << "two items fit in 40 pixels";
}

TEST_F(ControlTest, ListBoxSetRedrawOff_PaintsNothingUntilTurnedOn) {
    HWND lb = Control("LISTBOX", 0);
    // Paints what is left over from creating the window. Otherwise there would be an update area
    // already, and the check with redraw off would not show anything about the added item.
    UpdateWindow(lb);
    SendMessage(lb, WM_SETREDRAW, FALSE, 0);
    SendMessage(lb, LB_ADDSTRING, 0, "x");
    RECT r;
    EXPECT_FALSE(GetUpdateRect(lb, &r, FALSE));
    // Turning redraw on must mark the box for painting, or the item added meanwhile would stay
    // unseen.
    SendMessage(lb, WM_SETREDRAW, TRUE, 0);
    EXPECT_TRUE(GetUpdateRect(lb, &r, FALSE));
}

TEST_F(ControlTest, StaticAndGroupBox_AreTransparentToTheMouseAndSkipTab) {
    for (auto [cls, style] :
         {std::pair<LPCSTR, DWORD>{"STATIC", SS_LEFT}, {"BUTTON", BS_GROUPBOX}}) {
        HWND c = Control(cls, style, "&Name");
        // HTTRANSPARENT hands the mouse to the window underneath, so a group box does not take
        // clicks meant for the controls it surrounds.
        EXPECT_EQ(SendMessage(c, WM_NCHITTEST, 0, 0), HTTRANSPARENT) << cls;
        EXPECT_TRUE(SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) << cls;
        DestroyWindow(c);
    }
}

TEST_F(ControlTest, ComboBox_SelectionAndEditNotifyThroughTheBox) {
    struct Case {
        DWORD style;
        bool hasEdit;
    } cases[] = {{CBS_SIMPLE, true}, {CBS_DROPDOWN, true}, {CBS_DROPDOWNLIST, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        notes_.clear();
        // CBS_SORT gives the order apple, fig, pear, whatever the order of adding. That is why
        // "FIG" is found at 1 and selecting item 2 shows "pear".
        HWND cb = Control("COMBOBOX", c.style | CBS_SORT, "", 100, {10, 10, 160, 110});
        ASSERT_NE(cb, nullptr);
        for (const char* s : {"pear", "apple", "fig"}) SendMessage(cb, CB_ADDSTRING, 0, s);
        EXPECT_EQ(SendMessage(cb, CB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(SendMessage(cb, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "FIG"), 1);
        EXPECT_EQ(SendMessage(cb, CB_SETCURSEL, 2, 0), 2);
        char buf[16];
        GetWindowText(cb, buf, sizeof buf);
        EXPECT_STREQ(buf, "pear");
        EXPECT_TRUE(Codes({CBN_SELCHANGE}).empty())
            << "the program's own selection is not notified";
        // The user picks "apple" in the list.
        if (c.style != CBS_SIMPLE) SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
        // The simple style shows its list permanently and never counts as dropped; the other two
        // do after the message above.
        EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0), c.style != CBS_SIMPLE);
        // The list is a child of the combo box with id 1000, and the edit field, where the style
        // has one, is child 1001. The test reaches them by these ids to act as the user would.
        HWND list = GetDlgItem(cb, 1000);
        ASSERT_NE(list, nullptr);
        RECT r{};
        SendMessage(list, LB_GETITEMRECT, 0, &r);
        LRESULT selSeen = -2;
        On(parent_, WM_COMMAND, [&](HWND, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
            notes_.push_back(Note{static_cast<WORD>(wp), HIWORD(static_cast<DWORD>(lp)), acting_});
            if (HIWORD(static_cast<DWORD>(lp)) == CBN_SELCHANGE)
                selSeen = SendMessage(cb, CB_GETCURSEL, 0, 0);
            return 0;
        });
        // The click goes to the inner list, but the parent must hear a combo box code from it, and
        // CB_GETCURSEL must already give the new item at that moment.
        Act([&] { ClickAt(list, 2, r.top + 1); });
        EXPECT_EQ(Codes({CBN_SELCHANGE}), std::vector<WORD>{CBN_SELCHANGE});
        EXPECT_EQ(selSeen, 0);
        GetWindowText(cb, buf, sizeof buf);
        EXPECT_STREQ(buf, "apple");
        notes_.clear();
        HWND edit = GetDlgItem(cb, 1001);
        EXPECT_EQ(edit != nullptr, c.hasEdit);
        if (edit) {
            // Typing in the inner edit field must reach the parent as the combo box's own pair,
            // update before change.
            Act([&] { SendMessage(edit, WM_CHAR, 'x', 1); });
            EXPECT_EQ(Codes({CBN_EDITUPDATE, CBN_EDITCHANGE}),
                      (std::vector<WORD>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
        }
        DestroyWindow(cb);
        // The handler set above refers to cb and selSeen, which end with this pass of the loop, so
        // the plain recorder is put back before they go.
        On(parent_, WM_COMMAND, [this](HWND, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
            notes_.push_back(Note{static_cast<WORD>(wp), HIWORD(static_cast<DWORD>(lp)), acting_});
            return 0;
        });
    }
}

TEST_F(ControlTest, ScrollBar_ClicksSendScrollCodesAndTheRangeClampsThePosition) {
    // A vertical bar 16 wide and 100 high: arrows of 16, a thumb of 16 on a track of 68.
    HWND sb = Control("SCROLLBAR", SBS_VERT, "", 100, {10, 10, 26, 110});
    SetScrollRange(sb, SB_CTL, 0, 10, FALSE);
    // SetScrollPos answers the previous position, so the first call gives 0 and the second 4,
    // while 40 itself is cut to the upper end of the range, 10.
    EXPECT_EQ(SetScrollPos(sb, SB_CTL, 4, FALSE), 0);
    EXPECT_EQ(SetScrollPos(sb, SB_CTL, 40, FALSE), 4);
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), 10) << "clamped to the range";
    SetScrollPos(sb, SB_CTL, 0, FALSE);
    int lo = -1, hi = -1;
    GetScrollRange(sb, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 10);
    std::vector<std::pair<WPARAM, int>> got;
    On(parent_, WM_VSCROLL, [&](HWND, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
        // The high word of lParam names the bar that sent the message, the low word carries the
        // position, and wParam holds the scroll code.
        EXPECT_EQ(HIWORD(static_cast<DWORD>(lp)), WordFromHwnd(sb));
        got.push_back({wp, static_cast<SHORT>(LOWORD(static_cast<DWORD>(lp)))});
        return 0;
    });
    // With the thumb at the top, y 0 to 15 is the upper arrow, 16 to 31 the thumb and 84 to 99 the
    // lower arrow. So 5 and 95 hit the arrows, and 60 lies on the track below the thumb. The
    // handler does not move the thumb, which keeps the rows independent.
    struct Case {
        int y;
        WPARAM code;
    } cases[] = {{5, SB_LINEUP}, {95, SB_LINEDOWN}, {60, SB_PAGEDOWN}};
    for (const Case& c : cases) {
        got.clear();
        ClickAt(sb, 8, c.y);
        EXPECT_EQ(got, (std::vector<std::pair<WPARAM, int>>{{c.code, 0}, {SB_ENDSCROLL, 0}}))
            << "y " << c.y;
    }
    got.clear();
    SendMessage(sb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 20));  // on the thumb at the top
    // Drags far below the bar. The position is held at the end of the range, so tracking and the
    // final report both give 10.
    SendMessage(sb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 200));
    SendMessage(sb, WM_LBUTTONUP, 0, MAKELPARAM(8, 200));
    EXPECT_EQ(got, (std::vector<std::pair<WPARAM, int>>{
                       {SB_THUMBTRACK, 10}, {SB_THUMBPOSITION, 10}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), 0) << "the parent moves the thumb, not the bar";
}

}  // namespace
