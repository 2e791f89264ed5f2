// The virtual list control and CVListBox over a counting owner of 100,000 items: paging, End and
// the thumb land on the right items and only visible rows are asked for; a find; notifications
// for the user's selections only; owner drawing with the item number in itemData; a refill; the
// 3-D frame's pixels; PlaceUnder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "foundation/vlist_box.h"
#include "platform/afx/afx_dialog.h"
#include "platform/gdi/gdi.h"
#include "platform/testing/reference_image.h"
#include "platform/user/listbox.h"
#include "platform/user/scrollbar.h"
#include "tests/foundation/ui/test_ui_ids.h"
#include "tests/foundation/ui/ui_fixture.h"

using namespace uitest;

namespace {

// Answers from a count and "Item nnnnnn" texts, counting every item asked for.
class CountingList : public CVListBox {
public:
    // The placement is handed straight to CVListBox; ListDialog passes 0 for the plain list and 1
    // for the owner-drawn one.
    explicit CountingList(SHORT placement) : CVListBox(placement) {}
    LONG count = 100000;
    std::map<LONG, int> asked;
    std::vector<LONG> drawn;  // itemData of each WM_DRAWITEM, 0xFFFF items as -1
    int measured = 0;

protected:
    // RequestItem turns the request into an item number, and the answer is made up from that
    // number alone. Item 77777 gives "Item 077777"; item 100000 with the default count is outside
    // the range and gets VLB_NOITEM without text.
    LRESULT OnVlbGetItem(VLBREQUEST* rq) override {
        LONG item = RequestItem(rq);
        // Counted before the range check, so a request beyond the end also shows up in asked and
        // makes a comparison with Range fail.
        ++asked[item];
        if (item < 0 || item >= count) {
            rq->nStatus = VLB_NOITEM;
            return 0;
        }
        std::snprintf(text_, sizeof text_, "Item %06ld", static_cast<long>(item));
        // The request keeps only a pointer, so the text must outlive this call: it lies in a
        // member, and the next request overwrites it.
        rq->lpszText = text_;
        rq->lFirst = 0;
        return 0;
    }
    // The count is read afresh at each request. The tests change it and then call ResetContent to
    // bring the control in line.
    LRESULT OnVlbGetCount(VLBREQUEST* rq) override {
        rq->lSecond = count;
        return 0;
    }
    // The search works by arithmetic, not by walking the items: "Item 054321" has its
    // five-character prefix skipped and atol reads 54321 in decimal despite the leading zero.
    // "Item 100000" parses but equals the count, so it is not found; a text without the prefix
    // stays at -1. The start position plays no part.
    LRESULT OnVlbFindString(VLBREQUEST* rq) override {
        LONG found = -1;
        if (std::strncmp(rq->lpszFindString, "Item ", 5) == 0)
            found = std::atol(rq->lpszFindString + 5);
        rq->lSecond = found;
        rq->nStatus = found >= 0 && found < count ? VLB_OK : VLB_NOITEM;
        return 0;
    }
    // Only records the call and paints nothing. The empty position arrives with itemID 0xFFFF, and
    // storing it as -1 keeps it apart from real item numbers.
    void DrawItem(DRAWITEMSTRUCT* dis) override {
        drawn.push_back(dis->itemID == 0xFFFF ? -1 : static_cast<LONG>(dis->itemData));
    }
    // The height of 10 is relied on by the owner-drawn test, which divides the client height by
    // it; change both together.
    void MeasureItem(MEASUREITEMSTRUCT* mis) override {
        ++measured;
        mis->itemHeight = 10;
    }

private:
    char text_[32] = {};
};

class ListDialog : public CVListOwner<CDialog> {
public:
    ListDialog() : plain(0), owner(1) {}
    CountingList plain, owner;
    std::vector<std::pair<UINT, UINT>> notes;  // (control, code)

    // The notification code sits in the high word of lParam and the control's id in wParam. Only
    // the two selection codes are kept, so other notifications cannot upset the comparison of
    // notes, and each message still goes on to CDialog.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        UINT code = HIWORD(static_cast<DWORD>(lParam));
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK) notes.emplace_back(wParam, code);
        return CDialog::OnCommand(wParam, lParam);
    }
};

class VListTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The window class has to be registered before Create, because the dialog template holds
        // controls of that class.
        QvlibRegisterVirtualList();
        ASSERT_TRUE(dialog_.Create(IDD_VLIST, Frame()));
        ASSERT_TRUE(dialog_.plain.SubclassDlgItem(IDC_VLIST, &dialog_));
        ASSERT_TRUE(dialog_.owner.SubclassDlgItem(IDC_VLIST_OWNER, &dialog_));
        // Both lists start with the option off; the frame test switches it on for itself.
        dialog_.plain.SetOption(0);
        dialog_.owner.SetOption(0);
    }
    void TearDown() override {
        // The dialog goes first, since the base TearDown destroys the frame that is its parent.
        dialog_.DestroyWindow();
        UiTest::TearDown();
    }
    // Paints the plain list and answers the items it asked for, in order.
    std::vector<LONG> Paint(CountingList& list) {
        // Cleared so that the records hold this one paint and not the requests of earlier calls.
        list.asked.clear();
        list.drawn.clear();
        list.Invalidate();
        // UpdateWindow paints at once instead of waiting for the message loop, so asked and drawn
        // are complete when it returns.
        list.UpdateWindow();
        std::vector<LONG> items;
        // The map is sorted by item, so the answer is ascending whatever the order of the
        // requests. A count above 1 means that one paint asked for the same row twice.
        for (auto& [item, n] : list.asked) {
            EXPECT_EQ(n, 1) << "item " << item << " asked for " << n << " times in one paint";
            items.push_back(item);
        }
        return items;
    }
    // The n consecutive numbers starting at from: Range(70000, 3) is 70000, 70001, 70002; n of 0
    // gives an empty list.
    static std::vector<LONG> Range(LONG from, LONG n) {
        std::vector<LONG> out;
        for (LONG i = 0; i < n; ++i) out.push_back(from + i);
        return out;
    }

    ListDialog dialog_;
};

TEST_F(VListTest, PagingEndAndTheThumbLandOnTheRightItemsAndAskOnlyForVisibleRows) {
    CountingList& list = dialog_.plain;
    ASSERT_EQ(list.GetCount(), 100000);
    std::vector<LONG> first = Paint(list);
    // No selection: a page from the top, a page being the whole rows less one.
    list.SendMessage(WM_KEYDOWN, VK_NEXT);
    // The first page down selects the last whole row, so the row count comes from the control and
    // not from the font. With 8 whole rows the selection is item 7 and rows is 8.
    LONG rows = list.GetCurSel() + 1;
    ASSERT_GE(rows, 3);
    EXPECT_TRUE(first == Range(0, rows) || first == Range(0, rows + 1))
        << "the whole rows and at most one partly shown";
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.SendMessage(WM_KEYDOWN, VK_NEXT);
    // A page is rows - 1 items, so with 8 rows the selection goes from 7 to 14. It becomes the
    // last whole row, which puts item 14 - 8 + 1 = 7 at the top.
    EXPECT_EQ(list.GetCurSel(), 2 * (rows - 1));
    EXPECT_EQ(list.GetTopIndex(), 2 * (rows - 1) - rows + 1);

    list.SendMessage(WM_KEYDOWN, VK_END);
    EXPECT_EQ(list.GetCurSel(), 99999);
    EXPECT_EQ(list.GetTopIndex(), 100000 - rows);
    // The last page holds exactly the whole rows: below item 99999 there is nothing for a partly
    // shown row to ask for.
    EXPECT_EQ(Paint(list), Range(100000 - rows, rows));

    // Past 32,767 positions the thumb's range is scaled: its ends reach the first and last page.
    int lo = -1, hi = -1;
    GetScrollRange(list.m_hWnd, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 32767);
    EXPECT_EQ(GetScrollPos(list.m_hWnd, SB_VERT), 32767);
    LONG maxTop = 100000 - rows;
    list.SendMessage(WM_VSCROLL, SB_THUMBTRACK, MAKELONG(16384, 0));
    // The position is scaled onto the top index and the fraction dropped. With 8 rows maxTop is
    // 99992, and 16384 * 99992 / 32767 gives 49997.
    LONG top = static_cast<LONG>(16384LL * maxTop / 32767);
    EXPECT_EQ(list.GetTopIndex(), top);
    // In the middle of the list a partly shown row has an item again, so as many are asked for as
    // in the first paint.
    EXPECT_EQ(Paint(list), Range(top, static_cast<LONG>(first.size())));
    list.SendMessage(WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(0, 0));
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.SendMessage(WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(32767, 0));
    EXPECT_EQ(list.GetTopIndex(), maxTop);
    list.SendMessage(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(list.GetTopIndex(), maxTop - 1);
    // A negative delta rolls towards the end. The list stands one line short of it, so the top
    // must stop at maxTop however many lines a notch scrolls.
    list.SendMessage(WM_MOUSEWHEEL, static_cast<WPARAM>(-120));
    EXPECT_EQ(list.GetTopIndex(), maxTop);

    // Scrolling an item into view and the program's own selection.
    EXPECT_EQ(list.SetCurSel(54321), 54321);
    // The item has to be among the whole rows, top <= 54321 < top + rows; which row it takes is
    // left open.
    EXPECT_LE(list.GetTopIndex(), 54321);
    EXPECT_GT(list.GetTopIndex() + rows, 54321);
    // 100000 is the first number past the end. The failed call also removes the selection that was
    // on 54321.
    EXPECT_EQ(list.SetCurSel(100000), LB_ERR);
    EXPECT_EQ(list.GetCurSel(), -1);
}

TEST_F(VListTest, FindTextAndRefill) {
    CountingList& list = dialog_.plain;
    EXPECT_EQ(list.FindString(-1, "Item 054321"), 54321);
    EXPECT_EQ(list.FindString(-1, "Item 100000"), LB_ERR);
    EXPECT_EQ(list.FindString(-1, "nothing"), LB_ERR);
    char text[VLB_TEXTSIZE];
    // The result is the length without the terminating null: 5 characters of "Item " and 6 digits.
    EXPECT_EQ(list.GetText(77777, text), 11);
    EXPECT_STREQ(text, "Item 077777");
    EXPECT_EQ(list.GetText(100000, text), LB_ERR);
    // A failed call must leave an empty string in the buffer, not the text of the call before.
    EXPECT_STREQ(text, "");

    // Selection and top are moved away from their starting values, so that the checks after the
    // refill prove a reset.
    list.SetCurSel(500);
    list.SetTopIndex(400);
    list.count = 5;
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(list.GetTopIndex(), 0);
    // Painting stops at the new count; rows below item 4 are not asked for.
    EXPECT_EQ(Paint(list), Range(0, 5));
}

TEST_F(VListTest, OnlyTheUsersClicksAndKeysNotify) {
    CountingList& list = dialog_.plain;
    // Selecting and clearing from the program must leave notes empty, which is checked before any
    // input is sent.
    list.SetCurSel(3);
    list.ClearSelection();
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_TRUE(dialog_.notes.empty());

    Paint(list);
    // The point (5, 1) lies in the first row, so the click selects item 0 while the top is 0.
    list.SendMessage(WM_LBUTTONDOWN, 0, MAKELONG(5, 1));
    EXPECT_EQ(list.GetCurSel(), 0);
    list.SendMessage(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(list.GetCurSel(), 1);
    // The double click returns to item 0 from item 1, yet only LBN_DBLCLK is expected for it, with
    // no third LBN_SELCHANGE.
    list.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELONG(5, 1));
    using Note = std::pair<UINT, UINT>;
    EXPECT_EQ(dialog_.notes, (std::vector<Note>{{IDC_VLIST, LBN_SELCHANGE},
                                                {IDC_VLIST, LBN_SELCHANGE},
                                                {IDC_VLIST, LBN_DBLCLK}}));
}

TEST_F(VListTest, OwnerDrawnRowsCarryTheItemNumberAndTheEmptyPositionIsMarked) {
    CountingList& list = dialog_.owner;
    // The one measuring has happened by the end of SetUp. The check at the end shows that
    // scrolling, painting and the refill bring no further one.
    EXPECT_EQ(list.measured, 1);
    RECT rc;
    list.GetClientRect(&rc);
    LONG rows = rc.bottom / 10;  // the height MeasureItem gave
    list.SetTopIndex(70000);
    Paint(list);
    // A remainder in the height means one more row that is partly shown: a client height of 95
    // gives 9 whole rows and 10 items drawn.
    EXPECT_EQ(list.drawn, Range(70000, rows + (rc.bottom % 10 ? 1 : 0)));
    EXPECT_TRUE(list.asked.empty()) << "an owner-drawn list asks for no text itself";

    list.count = 0;
    list.ResetContent();
    Paint(list);
    // An empty list still sends one WM_DRAWITEM, for the position without an item, which DrawItem
    // records as -1.
    EXPECT_EQ(list.drawn, std::vector<LONG>{-1});
    EXPECT_EQ(list.measured, 1);
}

TEST_F(VListTest, TheFrameIsDrawnAroundTheControlOnlyWithTheFlag) {
    CountingList& list = dialog_.plain;
    RECT r;
    list.GetWindowRect(&r);
    dialog_.ScreenToClient(&r);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    int R = GetRValue(face), G = GetGValue(face), B = GetBValue(face);
    // The light edge mixes four parts of the face colour with five parts of white (5 * 255 =
    // 1275), the dark edge five parts of face with four of black. A face value of 192 gives 227
    // and 106.
    COLORREF light = RGB((4 * R + 1275) / 9, (4 * G + 1275) / 9, (4 * B + 1275) / 9);
    COLORREF dark = RGB(5 * R / 9, 5 * G / 9, 5 * B / 9);
    int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    POINT client{0, 0};
    dialog_.ClientToScreen(&client);
    RECT window;
    dialog_.GetWindowRect(&window);
    // The rectangle r is in client coordinates while the picture starts at the window's corner, so
    // each pixel is shifted by the width of the border and caption.
    int dx = client.x - window.left, dy = client.y - window.top;

    Raster plain = qvtest::Render(dialog_.m_hWnd);
    // Without the flag the control looks like a plain control: beside it, the dialog's own colour.
    EXPECT_EQ(qvtest::PixelColour(plain, dx + r.left - 1, dy + midY),
              qvtest::PixelColour(plain, dx + r.left - 4, dy + midY));
    // Right and bottom of a rectangle are exclusive, so r.right is already the first pixel outside
    // the control, while on the left that is r.left - 1.
    EXPECT_EQ(qvtest::PixelColour(plain, dx + r.right, dy + midY),
              qvtest::PixelColour(plain, dx + r.right + 3, dy + midY));

    list.SetOption(1);
    list.Invalidate();
    Raster framed = qvtest::Render(dialog_.m_hWnd);
    EXPECT_EQ(qvtest::PixelColour(framed, dx + r.left - 1, dy + midY), dark) << "left";
    EXPECT_EQ(qvtest::PixelColour(framed, dx + midX, dy + r.top - 1), dark) << "top";
    EXPECT_EQ(qvtest::PixelColour(framed, dx + r.right, dy + midY), light) << "right";
    EXPECT_EQ(qvtest::PixelColour(framed, dx + midX, dy + r.bottom), light) << "bottom";
}

TEST_F(VListTest, PlaceUnderKeepsTheBottomAndAlignsWithTheSibling) {
    CWnd* above = dialog_.GetDlgItem(IDC_VLIST_ABOVE);
    RECT before, s, after;
    dialog_.plain.GetWindowRect(&before);
    dialog_.ScreenToClient(&before);
    above->GetWindowRect(&s);
    dialog_.ScreenToClient(&s);
    // The list keeps its bottom edge, so moving the top changes its height. The expected gaps are
    // 10 to the right of the sibling's left edge and 3 below its bottom.
    CVListBox::PlaceUnder(&dialog_.plain, above);
    dialog_.plain.GetWindowRect(&after);
    dialog_.ScreenToClient(&after);
    EXPECT_EQ(after.left, s.left + 10);
    EXPECT_EQ(after.top, s.bottom + 3);
    EXPECT_EQ(after.right, s.right);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(VListTest, TheDefaultHooksAnswerNothing) {
    // The fixture's CountingList has to let go of the control before another object can take it
    // over.
    dialog_.plain.UnsubclassWindow();
    CVListBox bare;
    ASSERT_TRUE(bare.SubclassDlgItem(IDC_VLIST, &dialog_));
    // The control counted its items through CountingList before; the refill makes it ask the new
    // object.
    bare.ResetContent();
    EXPECT_EQ(bare.GetCount(), 0);
    char text[VLB_TEXTSIZE];
    EXPECT_EQ(bare.GetText(0, text), LB_ERR);
    // The object is local and the control lives until TearDown, so they are parted before the
    // object is destroyed.
    bare.UnsubclassWindow();
}

}  // namespace
