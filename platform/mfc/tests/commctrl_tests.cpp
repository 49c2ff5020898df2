// Image list, tab and tooltip wrappers over the real controls.
#include "testapp_fixture.h"

#include "mfc/afx_commctrl.h"
#include "mfc/afx_gdi.h"

#include <gtest/gtest.h>

namespace testapp {
namespace {

class CommonControlsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "parent", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr));
    }
    void TearDown() override {
        m_parent.DestroyWindow();
        AppTest::TearDown();
    }
    CWnd m_parent;
};

TEST(ImageListWrapper, OwnsItsListAndAddsWholeStrips) {
    CImageList images;
    ASSERT_TRUE(images.Create(16, 15, ILC_COLOR24 | ILC_MASK, 4, 4));
    EXPECT_FALSE(images.Create(16, 15, ILC_COLOR24, 1, 1)); // one list at a time
    CBitmap strip;
    ASSERT_TRUE(strip.Attach(::CreateBitmap(48, 15, 1, 32, nullptr)));
    EXPECT_EQ(images.Add(&strip, RGB(192, 192, 192)), 0);
    EXPECT_EQ(images.Add(&strip, nullptr), 3);
    EXPECT_EQ(images.Add(nullptr, RGB(0, 0, 0)), -1);
    EXPECT_EQ(images.GetImageCount(), 6);
    EXPECT_TRUE(images.Remove(0));
    EXPECT_EQ(images.GetImageCount(), 5);

    HIMAGELIST kept = images.Detach();
    EXPECT_EQ(images.GetImageCount(), 0);
    EXPECT_FALSE(images.DeleteImageList());
    EXPECT_EQ(::ImageList_GetImageCount(kept), 5); // detached: still alive
    EXPECT_TRUE(images.Attach(kept));
    EXPECT_TRUE(images.DeleteImageList());
    EXPECT_EQ(::ImageList_GetImageCount(kept), 0);
}

TEST_F(CommonControlsTest, TabsKeepTheirItemsAndSelection) {
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 280, 150), &m_parent, 20));
    EXPECT_EQ(tabs.InsertItem(0, "Generale"), 0);
    EXPECT_EQ(tabs.InsertItem(1, "Calendario"), 1);
    EXPECT_EQ(tabs.InsertItem(1, "Risorse"), 1);
    EXPECT_EQ(tabs.GetItemCount(), 3);
    tabs.SetCurSel(2);
    EXPECT_EQ(tabs.GetCurSel(), 2);

    const char* expected[] = {"Generale", "Risorse", "Calendario"};
    for (int i = 0; i < 3; ++i) {
        char buf[32] = {};
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = buf;
        item.cchTextMax = sizeof buf;
        ASSERT_TRUE(tabs.GetItem(i, &item));
        EXPECT_STREQ(buf, expected[i]);
    }
    // The display area lies inside the control, below the tabs.
    CRect area(0, 0, 280, 150);
    tabs.AdjustRect(FALSE, &area);
    CRect first;
    ASSERT_TRUE(tabs.GetItemRect(0, &first));
    EXPECT_GE(area.top, first.bottom);
    EXPECT_LT(area.Width(), 280);

    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24, 1, 1));
    EXPECT_EQ(tabs.SetImageList(&images), nullptr);
    EXPECT_EQ(tabs.GetImageList(), &images);
    EXPECT_TRUE(tabs.DeleteItem(0));
    EXPECT_TRUE(tabs.DeleteAllItems());
    EXPECT_EQ(tabs.GetItemCount(), 0);
}

TEST_F(CommonControlsTest, TooltipToolsByWindowOrRectangle) {
    CStatic label;
    ASSERT_TRUE(label.Create("Durata", WS_CHILD | WS_VISIBLE, CRect(10, 10, 80, 30), &m_parent, 30));
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&m_parent));
    struct tool {
        CWnd* wnd;
        UINT_PTR id;
        const char* text;
    } cases[] = {{&label, 0, "Giorni lavorativi"}, {&m_parent, 7, "Area del piano"}};
    for (const tool& c : cases) {
        SCOPED_TRACE(c.text);
        const CRect r(100, 100, 150, 150);
        ASSERT_TRUE(tips.AddTool(c.wnd, c.text, c.id != 0 ? &r : nullptr, c.id));
        CString got;
        tips.GetText(got, c.wnd, c.id);
        EXPECT_EQ(got, c.text);
        tips.UpdateTipText("nuovo", c.wnd, c.id);
        tips.GetText(got, c.wnd, c.id);
        EXPECT_EQ(got, "nuovo");
    }
    EXPECT_EQ(tips.GetToolCount(), 2);
    // A string resource as the text; an absent one adds nothing.
    EXPECT_TRUE(tips.AddTool(&m_parent, 201u, nullptr, 8));
    CString fromResource;
    tips.GetText(fromResource, &m_parent, 8);
    EXPECT_EQ(fromResource, "Test Planner");
    EXPECT_FALSE(tips.AddTool(&m_parent, 9999u, nullptr, 9));
    tips.DelTool(&label);
    tips.DelTool(&m_parent, 7);
    EXPECT_EQ(tips.GetToolCount(), 1);
    tips.DestroyWindow();
}

} // namespace
} // namespace testapp
