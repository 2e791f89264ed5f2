// The 3-D control library: a dialog rendered before and after automatic subclassing (the face
// behind it and its statics and buttons, sunken frames around its edits and list boxes, sunken
// check and radio boxes), a child dialog left plain but for the control handed over, the colours
// following a colour change only after Ctl3dColorChange, and no subclassing after unregistering.
#include <gtest/gtest.h>

#include "platform/gdi/raster.h"
#include "platform/libs/ctl3d/ctl3d.h"
#include "platform/res/templates.h"
#include "platform/testing/sandbox.h"
#include "platform/user/dialog.h"

namespace {

constexpr WORD kEdit = 10, kCheck = 11, kRadio = 12, kList = 13, kText = 14, kChild = 20;

DialogItemTemplate Item(const char* cls, const char* text, WORD id, DWORD style, short x, short y,
                        short cx, short cy) {
    DialogItemTemplate i;
    i.className = cls;
    i.text = text;
    i.id = id;
    i.style = WS_CHILD | WS_VISIBLE | style;
    i.x = x;
    i.y = y;
    i.cx = cx;
    i.cy = cy;
    return i;
}

DialogTemplate Sample(DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME) {
    DialogTemplate t;
    t.style = style | WS_VISIBLE;
    t.cx = 160;
    t.cy = 80;
    t.caption = "Sample";
    t.items = {
        Item("STATIC", "Name:", kText, SS_LEFT, 4, 6, 30, 8),
        Item("EDIT", "", kEdit, WS_BORDER | WS_TABSTOP, 40, 4, 80, 12),
        Item("BUTTON", "Bold", kCheck, BS_AUTOCHECKBOX, 4, 22, 60, 10),
        Item("BUTTON", "One", kRadio, BS_AUTORADIOBUTTON, 4, 36, 60, 10),
        Item("LISTBOX", "", kList, WS_BORDER, 80, 22, 60, 40),
    };
    return t;
}

class Ctl3dTest : public ::testing::Test {
protected:
    void TearDown() override { Ctl3dUnregister(inst_); }
    static std::uint32_t Px(const Raster& r, int x, int y) { return r.At(x, y) & 0xFFFFFF; }
    // A pixel of the raster of window h at a point of control id's rectangle, offset by (dx, dy)
    // from its top-left (or its bottom-right with fromEnd).
    static std::uint32_t At(HWND h, const Raster& r, WORD id, int dx, int dy,
                            bool fromEnd = false) {
        RECT c;
        GetWindowRect(GetDlgItem(h, id), &c);
        RECT w;
        GetWindowRect(h, &w);
        int x = (fromEnd ? c.right - 1 : c.left) - w.left + dx;
        int y = (fromEnd ? c.bottom - 1 : c.top) - w.top + dy;
        return Px(r, x, y);
    }
    static Raster Render(HWND h) {
        Raster r;
        EXPECT_TRUE(RenderWindow(h, r));
        return r;
    }
    static constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0, kFace = 0xC0C0C0,
                                   kShadow = 0x808080;
    qvtest::Sandbox sandbox_;
    HINSTANCE inst_ = HandleFromWord<HINSTANCE>(1);
};

TEST_F(Ctl3dTest, AutomaticSubclassingGivesTopLevelDialogsTheLook) {
    DialogTemplate t = Sample();
    HWND plain = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
    Raster before = Render(plain);
    EXPECT_TRUE(Ctl3dRegister(inst_));
    EXPECT_TRUE(Ctl3dAutoSubclass(inst_));
    HWND look = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
    Raster after = Render(look);

    struct Probe {
        const char* what;
        WORD id;
        int dx, dy;
        bool fromEnd;
        std::uint32_t plainColour, lookColour;
    } probes[] = {
        {"behind the static", kText, 0, 0, false, kWhite, kFace},
        {"behind the check box's text", kCheck, 40, 1, false, kWhite, kFace},
        {"edit: outer ring, top left", kEdit, -1, -1, false, kWhite, kShadow},
        {"edit: outer ring, bottom right", kEdit, 1, 1, true, kWhite, kWhite},
        {"edit: inner ring, top left", kEdit, 0, 0, false, kBlack, kBlack},
        {"edit: inner ring, bottom right", kEdit, 0, 0, true, kBlack, kFace},
        {"list: outer ring, top left", kList, -1, 3, false, kWhite, kShadow},
        {"list: inner ring, bottom", kList, -5, 0, true, kBlack, kFace},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(At(plain, before, p.id, p.dx, p.dy, p.fromEnd), p.plainColour) << p.what;
        EXPECT_EQ(At(look, after, p.id, p.dx, p.dy, p.fromEnd), p.lookColour) << p.what;
    }
    // The check box's box: a black frame before, sunken (shadow outside, black inside) after.
    RECT box;
    GetClientRect(GetDlgItem(look, kCheck), &box);
    int top = (box.bottom - 12) / 2;
    EXPECT_EQ(At(plain, before, kCheck, 0, top), kBlack);
    EXPECT_EQ(At(look, after, kCheck, 0, top), kShadow);
    EXPECT_EQ(At(look, after, kCheck, 1, top + 1), kBlack);
    EXPECT_EQ(At(look, after, kCheck, 11, top + 11), kWhite);
    EXPECT_EQ(At(look, after, kCheck, 10, top + 10), kFace);
    // The radio box's circle: its upper left in the shadow, its lower right in the highlight.
    int shadowed = 0, lit = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            std::uint32_t p = At(look, after, kRadio, x, top + y);
            if (x + y < 11) shadowed += p == kShadow;
            if (x + y > 11) lit += p == kWhite && At(plain, before, kRadio, x, top + y) == kBlack;
        }
    EXPECT_GT(shadowed, 5);
    EXPECT_GT(lit, 5);
    DestroyWindow(plain);
    DestroyWindow(look);
}

TEST_F(Ctl3dTest, AChildDialogIsLeftPlainButForTheControlHandedOver) {
    Ctl3dRegister(inst_);
    Ctl3dAutoSubclass(inst_);
    DialogTemplate outer = Sample();
    outer.items.clear();
    HWND top = CreateDialogIndirectParam(nullptr, &outer, nullptr, nullptr, 0);
    DialogTemplate inner;
    inner.style = WS_CHILD | WS_VISIBLE;
    inner.cx = 150;
    inner.cy = 40;
    inner.items = {Item("EDIT", "", kEdit, WS_BORDER, 4, 4, 60, 12),
                   Item("EDIT", "", kChild, WS_BORDER, 80, 4, 60, 12)};
    HWND child = CreateDialogIndirectParam(nullptr, &inner, top, nullptr, 0);
    EXPECT_TRUE(Ctl3dSubclassCtl(GetDlgItem(child, kChild)));
    Raster r = Render(child);
    EXPECT_EQ(Px(r, 1, 1), kWhite);                      // the child dialog's own background
    EXPECT_EQ(At(child, r, kEdit, 0, 0, true), kBlack);  // plain: the black border
    EXPECT_EQ(At(child, r, kChild, 0, 0, true), kFace);  // handed over: sunken
    EXPECT_EQ(At(child, r, kChild, -1, -1), kShadow);
    DestroyWindow(top);
}

TEST_F(Ctl3dTest, ColoursFollowAChangeOnlyAfterCtl3dColorChange) {
    Ctl3dRegister(inst_);
    Ctl3dAutoSubclass(inst_);
    DialogTemplate t = Sample();
    HWND look = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
    int index = COLOR_BTNFACE;
    COLORREF pink = RGB(255, 128, 192);
    SetSysColors(1, &index, &pink);
    EXPECT_EQ(At(look, Render(look), kText, 0, 0), kFace);  // the look's colours as registered
    EXPECT_TRUE(Ctl3dColorChange());
    InvalidateRect(look, nullptr, TRUE);
    EXPECT_EQ(At(look, Render(look), kText, 0, 0), 0xFF80C0u);
    DestroyWindow(look);
}

TEST_F(Ctl3dTest, NoSubclassingAfterUnregistering) {
    Ctl3dRegister(inst_);
    Ctl3dAutoSubclass(inst_);
    EXPECT_TRUE(Ctl3dUnregister(inst_));
    DialogTemplate t = Sample();
    HWND plain = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
    Raster r = Render(plain);
    EXPECT_EQ(At(plain, r, kText, 0, 0), kWhite);
    EXPECT_EQ(At(plain, r, kEdit, 0, 0, true), kBlack);
    DestroyWindow(plain);
}

}  // namespace
