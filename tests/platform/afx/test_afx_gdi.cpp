// The framework's GDI, menu and exception classes: objects that own their handle delete it,
// temporary objects wrap a handle without owning it and go at idle time, a bitmap loads from the
// program's resources, and a failed allocation is the framework's memory exception.
#include <gtest/gtest.h>

#include <vector>

#include "platform/afx/afx_exception.h"
#include "platform/afx/afx_gdi.h"
#include "platform/afx/afx_menu.h"
#include "platform/testing/sandbox.h"
#include "platform/testing/testapp_ids.h"

namespace {

class GdiClassesTest : public ::testing::Test {
protected:
    qvtest::Sandbox sandbox_;
};

TEST_F(GdiClassesTest, OwnersDeleteTheirObjectsAndTemporariesDoNot) {
    HPEN kept = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brushHandle;
    {
        CBrush brush(RGB(9, 9, 9));
        brushHandle = brush;
        EXPECT_EQ(CBrush::FromHandle(brushHandle), &brush);  // the owner, not a temporary
        CPen* temp = CPen::FromHandle(kept);
        EXPECT_EQ(CPen::FromHandle(kept), temp);  // the same temporary until idle
        EXPECT_NE(GetObjectType(ToGdiObj(brushHandle)), 0u);
    }
    EXPECT_EQ(GetObjectType(ToGdiObj(brushHandle)), 0u);  // deleted with its owner
    CGdiObject::DeleteTempMap();
    EXPECT_EQ(GetObjectType(ToGdiObj(kept)), static_cast<DWORD>(OBJ_PEN));  // only wrapped
    CPen owner;
    EXPECT_TRUE(owner.Attach(ToGdiObj(kept)));
    EXPECT_FALSE(owner.Attach(ToGdiObj(kept)));
    HGDIOBJ back = owner.Detach();
    EXPECT_EQ(back, ToGdiObj(kept));
    DeleteObject(kept);

    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_TESTAPP));
    HMENU file = GetSubMenu(menu, 0);
    CMenu* sub = menu.GetSubMenu(0);
    EXPECT_EQ(sub->m_hMenu, file);
    CMenu::DeleteTempMap();
    EXPECT_TRUE(IsMenu(file));  // a temporary does not destroy what it wrapped
    HMENU whole = menu.m_hMenu;
    menu.DestroyMenu();
    EXPECT_FALSE(IsMenu(whole));
}

TEST_F(GdiClassesTest, ABitmapLoadsFromTheProgramsResourcesAndDrawsThroughADC) {
    CBitmap strip;
    ASSERT_TRUE(strip.LoadBitmap(IDB_TESTTOOLBAR));
    BITMAP bm{};
    strip.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 64);
    EXPECT_EQ(bm.bmHeight, 15);
    CDC screen;
    screen.Attach(GetDC(nullptr));
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    CBitmap* old = mem.SelectObject(&strip);
    EXPECT_EQ(mem.GetPixel(0, 0), RGB(192, 192, 192));   // the strip's background
    EXPECT_EQ(mem.GetPixel(5, 5), RGB(0, 0, 128));       // the first image's square
    EXPECT_EQ(mem.GetPixel(16 + 8, 8), RGB(128, 0, 0));  // the second image's triangle
    mem.SelectObject(old);
    ReleaseDC(nullptr, screen.Detach());
    CBitmap none;
    EXPECT_FALSE(none.LoadBitmap(999));
}

TEST_F(GdiClassesTest, AFailedAllocationIsTheFrameworksMemoryException) {
    // operator new calls the new-handler when memory runs out: the framework's throws its memory
    // exception, which a standard container's caller may also catch as std::bad_alloc.
    std::new_handler previous = std::get_new_handler();
    AfxInstallNewHandler();
    std::new_handler framework = std::get_new_handler();
    std::set_new_handler(previous);
    ASSERT_NE(framework, nullptr);
    EXPECT_THROW(framework(), CMemoryException);
    bool asBadAlloc = false;
    try {
        framework();
    } catch (const std::bad_alloc&) {
        asBadAlloc = true;
    }
    EXPECT_TRUE(asBadAlloc);
    try {
        AfxThrowResourceException();
    } catch (const CException& e) {
        EXPECT_NE(dynamic_cast<const CResourceException*>(&e), nullptr);
    }
    EXPECT_THROW(AfxThrowUserException(), CUserException);
}

}  // namespace
