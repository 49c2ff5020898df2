// The list box: rows made for the elements that fit from the first one (and, as scrolling reaches
// them, for the elements that follow), the template's row and header expressions, keys, a refill on
// the server's notice, and an icon painted in its place.
#include "forms_fixture.h"

#include "forms/CVQListBox.h"

#include "figura/icon_manager.h"
#include "win32/tests/pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace formstest;

class List_box : public Planning_forms {
public:
    // Row templates: one with icons, heights and a header, one with the text alone.
    std::vector<kernel::repository::Source> extra_sources() override {
        return {
            {"10_system.qvrs", read_text(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs")},
            {"rows.qvrs", R"(
item SensorTemplate 1
  Name = "ActivityRows"
end
item TemplateField 1 in SensorTemplate:1.Fields
  Key = "ItemText"
  Expression = "self.Code"
end
item TemplateField 2 in SensorTemplate:1.Fields
  Key = "ItemIcon"
  Expression = "7"
end
item TemplateField 3 in SensorTemplate:1.Fields
  Key = "ItemHeight"
  Expression = "24"
end
item TemplateField 4 in SensorTemplate:1.Fields
  Key = "HeaderText"
  Expression = "self.Name"
end
item TemplateField 5 in SensorTemplate:1.Fields
  Key = "HeaderHeight"
  Expression = "36"
end
item SensorTemplate 2
  Name = "PlainRows"
end
item TemplateField 6 in SensorTemplate:2.Fields
  Key = "ItemText"
  Expression = "self.Name"
end
)"}};
    }
    void SetUp() override {
        Planning_forms::SetUp();
        make_host_wnd(400, 300);
        // Forty activities: far more than the box shows.
        for (int i = 3; i < 40; ++i)
            activities->CreateNewElement(thread)->SetProperty(
                thread, "Name", variant(("Activity " + std::to_string(i)).c_str()));
        thread->commit_transaction();
        server.SetServerItem(project);
        ASSERT_TRUE(box.Create(CWnd::FromHandle(host), RECT{0, 0, 200, 200}, 7));
    }
    void TearDown() override {
        box.DestroyWindow();
        server.SetServerItem(nullptr);
        Planning_forms::TearDown();
    }
    std::string text_of(int row) const { return box.GetRow(row)->GetText().c_str(); }
    int client_height() const {
        RECT client{};
        ::GetClientRect(box.GetSafeHwnd(), &client);
        return client.bottom;
    }

    CFitServer server;
    CVQListBox box;
};

TEST_F(List_box, RowsAreMadeForTheElementsThatFitAndScrollingReachesTheRest) {
    box.Bind(&server, "PlainRows", "Activities");
    // As many rows as fit, plus the one the bottom edge crosses.
    const int visible = client_height();
    ASSERT_GT(box.GetRowCount(), 1);
    ASSERT_LT(box.GetRowCount(), 40);
    const CVQListBoxItem* last = box.GetRow(box.GetRowCount() - 1);
    EXPECT_LE(box.GetRow(box.GetRowCount() - 2)->GetTop() + 20, visible) << "the rows before the last fit";
    EXPECT_LT(last->GetTop(), visible);
    EXPECT_GT(last->GetTop() + last->GetHeight(), visible) << "the last one crosses the bottom edge";
    EXPECT_EQ(box.GetRowsHeight(), box.GetRowCount() * 20);

    // The first key selects the first row; the keys then move the selection.
    ::SendMessageA(box.GetSafeHwnd(), WM_KEYDOWN, VK_END, 0);
    EXPECT_TRUE(box.GetRow(0)->IsSelected());
    EXPECT_EQ(box.GetScrollPos(), 0);
    EXPECT_EQ(text_of(0), "Clearing");
    EXPECT_EQ(box.GetHeader(), nullptr);

    // Scrolled to the end, the last elements have rows of their own.
    ::SendMessageA(box.GetSafeHwnd(), WM_KEYDOWN, VK_END, 0);
    ASSERT_EQ(box.GetRowCount(), 40);
    EXPECT_EQ(box.GetScrollPos(), 40 * 20 - visible);
    EXPECT_TRUE(box.GetRow(39)->IsSelected());
    EXPECT_EQ(text_of(39), "Activity 39");
    ::SendMessageA(box.GetSafeHwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(box.GetScrollPos(), 40 * 20 - visible) << "never past the end";

    // Keys walk the rows.
    struct Case {
        UINT key;
        int selected;
        int scroll;
    } const keys[] = {{VK_HOME, 0, 0}, {VK_DOWN, 1, 0}, {VK_UP, 0, 0}, {VK_NEXT, -1, visible}};
    for (const Case& k : keys) {
        ::SendMessageA(box.GetSafeHwnd(), WM_KEYDOWN, k.key, 0);
        if (k.selected >= 0) {
            EXPECT_TRUE(box.GetRow(k.selected)->IsSelected()) << k.key;
        }
        EXPECT_EQ(box.GetScrollPos(), k.scroll) << k.key;
    }
    EXPECT_TRUE(win32::save_window_png(box.GetSafeHwnd(), png_path("forms_list_box.png").c_str()));
}

TEST_F(List_box, TheNamedTemplateGivesTheRowsAndTheHeaderTheirExpressions) {
    struct Case {
        const char* what;
        const char* name;
        const char* collection;
        const char* header; // null: no header row
        int header_height;
        const char* first_text; // null: no rows
        int row_height;
    } const cases[] = {
        {"icons, heights and a header on the bound item", "ActivityRows", "self.Activities", "Ring road", 36,
         "A10", 24},
        {"the text alone; a member's name for the collection", "PlainRows", "Activities", nullptr, 0,
         "Clearing", 20},
        {"no such template: rows without text", "NoRows", "Activities", nullptr, 0, "", 20},
        {"an expression that gives no collection", "PlainRows", "self.Name", nullptr, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        box.Bind(&server, c.name, c.collection);
        ASSERT_EQ(box.GetHeader() != nullptr, c.header != nullptr) << c.what;
        EXPECT_EQ(box.GetHeaderBottom(), c.header_height) << c.what;
        if (c.header != nullptr) {
            EXPECT_EQ(std::string(box.GetHeader()->GetText().c_str()), c.header) << c.what;
        }
        if (c.first_text == nullptr) {
            EXPECT_EQ(box.GetRowCount(), 0) << c.what;
            continue;
        }
        ASSERT_GT(box.GetRowCount(), 0) << c.what;
        EXPECT_EQ(text_of(0), c.first_text) << c.what;
        EXPECT_EQ(box.GetRow(0)->GetHeight(), c.row_height) << c.what;
        // The rows end with the one that crosses the bottom edge of the row area.
        const CVQListBoxItem* last = box.GetRow(box.GetRowCount() - 1);
        EXPECT_LT(last->GetTop(), box.GetVisibleHeight()) << c.what;
        EXPECT_GT(last->GetTop() + c.row_height, box.GetVisibleHeight()) << c.what;
    }

    // The icon's picture stands 3 pixels in and 2 down in its row, under the header.
    ASSERT_TRUE(icon_manager.AddIconImage(7, wtest::solid_icon(RGB(0, 160, 0))));
    box.Bind(&server, "ActivityRows", "self.Activities");
    ASSERT_EQ(box.GetRow(0)->GetIconId(), 7);
    ::ShowWindow(host, SW_SHOW);
    ::RedrawWindow(box.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = ::GetDC(box.GetSafeHwnd());
    EXPECT_EQ(::GetPixel(dc, 3 + 10, 36 + 2 + 8), RGB(0, 160, 0));
    EXPECT_NE(::GetPixel(dc, 3 + 10, 36 + 24 + 2 + 17), RGB(0, 160, 0)) << "below the second row's icon";
    ::ReleaseDC(box.GetSafeHwnd(), dc);
    EXPECT_TRUE(win32::save_window_png(box.GetSafeHwnd(), png_path("forms_list_box_template.png").c_str()));
    icon_manager.RemoveAll();
}

TEST_F(List_box, TheServersNoticeRefillsFromTheFirstElement) {
    box.Bind(&server, "PlainRows", "Activities");
    ::SendMessageA(box.GetSafeHwnd(), WM_KEYDOWN, VK_HOME, 0);
    ::SendMessageA(box.GetSafeHwnd(), WM_KEYDOWN, VK_END, 0);
    ASSERT_EQ(box.GetRowCount(), 40);
    activities->CreateNewElement(thread)->SetProperty(thread, "Name", variant("Late"));
    thread->commit_transaction();
    box.Run(CVQListBox::run_changed, 0, nullptr, 0);
    EXPECT_LT(box.GetRowCount(), 40) << "the rows that fit, again from the first element";
    EXPECT_EQ(text_of(0), "Clearing");
    ::SendMessageA(box.GetSafeHwnd(), WM_KEYDOWN, VK_HOME, 0); // the new rows have no selection
    ::SendMessageA(box.GetSafeHwnd(), WM_KEYDOWN, VK_END, 0);
    ASSERT_EQ(box.GetRowCount(), 41);
    EXPECT_EQ(text_of(40), "Late");
}

} // namespace
