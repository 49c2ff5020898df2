// The data-bound combo box: text mode with free text, index mode, and a list the server supplies and
// re-reads on every refresh.
#include "controls/CFitComboBox.h"

#include "controls/tests/served_item_fixture.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class List_server : public CFitServer, public CFitComboBox::Combo_data_source {
public:
    int GetDataInfo(CFitDataInfo& info, long) override {
        info = CFitDataInfo{};
        return 1;
    }
    bool GetComboData(long, std::vector<CFitComboBox::Combo_data_item>& out) override {
        ++reads;
        out = items;
        return true;
    }
    std::vector<CFitComboBox::Combo_data_item> items;
    int reads = 0;
};

class FitComboTest : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        item = new_activity("Beta", 3);
        thread->commit_transaction();
        server.SetServerItem(item);
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "page", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, RECT{5, 5, 150, 120}, &host, 20));
        combo.link(&server, 0, 0);
    }
    void TearDown() override {
        combo.DestroyWindow();
        host.DestroyWindow();
        win32::pump_messages();
        server.SetServerItem(nullptr);
        Kernel_fixture::TearDown();
    }
    std::string window_text() const {
        CString t;
        combo.GetWindowText(t);
        return static_cast<const char*>(t);
    }

    qItem* item = nullptr;
    List_server server;
    CWnd host;
    CFitComboBox combo;
};

TEST_F(FitComboTest, TextModeSelectsTheMatchOrShowsFreeText) {
    for (const char* s : {"Alpha", "Beta", "Gamma"})
        combo.AddString(s);
    const Fit_ctrl_info info{name, CFitComboBox::write_on_select, 0};
    combo.SetControlInfo(&info);
    EXPECT_EQ(combo.GetCurSel(), 1);
    item->set_property(thread, name, variant("Delta"));
    thread->commit_transaction();
    combo.Run(2, 0, nullptr, 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(window_text(), "Delta");
    combo.SetCurSel(2);
    combo.CommitSelection();
    EXPECT_EQ(std::string(item->get_property(name).ToString().c_str()), "Gamma");
}

TEST_F(FitComboTest, IndexModeSelectsAndWritesThePosition) {
    for (const char* s : {"a", "b", "c", "d"})
        combo.AddString(s);
    const Fit_ctrl_info info{duration, CFitComboBox::item_data_mode | CFitComboBox::value_is_index, 0};
    combo.SetControlInfo(&info);
    EXPECT_EQ(combo.GetCurSel(), 3);
    combo.SetCurSel(1);
    combo.CommitSelection();
    EXPECT_EQ(item->get_property_i32(thread, duration), 1);
}

TEST_F(FitComboTest, AServerListIsRereadOnEveryRefreshAndSelectedByValue) {
    server.items = {{"one", 1, false}, {"two", 2, true}, {"three", 3, false}};
    const Fit_ctrl_info info{duration,
                             CFitComboBox::item_data_mode | CFitComboBox::list_from_server |
                                 CFitComboBox::reread_list | CFitComboBox::reselect_after_reread,
                             0};
    Fit_ctrl_info shared = info;
    combo.SetControlInfo(&shared);
    EXPECT_EQ(shared.flags, info.flags); // the page's record is left as it was
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), 2); // the value 3
    server.items.push_back({"four", 4, false});
    const int reads = server.reads;
    item->set_property(thread, duration, variant(4L));
    thread->commit_transaction();
    combo.Run(2, 0, nullptr, 0);
    EXPECT_EQ(server.reads, reads + 1);
    EXPECT_EQ(combo.GetCount(), 4);
    EXPECT_EQ(combo.GetCurSel(), 3);
    combo.SetCurSel(0);
    combo.CommitSelection();
    EXPECT_EQ(item->get_property_i32(thread, duration), 1);
    std::vector<CFitComboBox::Combo_data_item> items = server.items;
    CFitComboBox::select_combo_data(items, 2);
    EXPECT_TRUE(items[1].selected);
    EXPECT_FALSE(items[0].selected);
}

TEST_F(FitComboTest, AComboTakenOverByItsPageShowsItsRecordAndWritesAChoice) {
    Record_page page;
    page.server = &server;
    page.records[30] = Fit_ctrl_info{name, CFitComboBox::write_on_select, 8};
    ASSERT_TRUE(page.CreateEx(0, nullptr, "page", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
    for (int id : {30, 31}) {
        // NOLINTBEGIN(performance-no-int-to-ptr): a child window's id goes in as its menu
        HWND box = ::CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 5,
                                     5 + 30 * (id - 30), 120, 100, page.m_hWnd,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        // NOLINTEND(performance-no-int-to-ptr)
        ASSERT_NE(box, nullptr);
        for (const char* s : {"Alpha", "Beta", "Gamma"})
            ::SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    CFitComboBox bound, unknown;
    ASSERT_TRUE(bound.SubclassDlgItem(30, &page));
    ASSERT_TRUE(unknown.SubclassDlgItem(31, &page));
    EXPECT_EQ(bound.GetServer(), &server);
    EXPECT_EQ(bound.GetCurSel(), 1);         // the item's name, "Beta"
    EXPECT_EQ(unknown.GetServer(), nullptr); // no record: shows and writes nothing
    EXPECT_EQ(unknown.GetCurSel(), CB_ERR);
    // The user picks the third entry: the selection change is reflected back and written.
    bound.SetCurSel(2);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(30, CBN_SELCHANGE), reinterpret_cast<LPARAM>(bound.m_hWnd));
    EXPECT_EQ(std::string(item->get_property(name).ToString().c_str()), "Gamma");
    unknown.SetCurSel(0);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(31, CBN_SELCHANGE), reinterpret_cast<LPARAM>(unknown.m_hWnd));
    EXPECT_EQ(std::string(item->get_property(name).ToString().c_str()), "Gamma");
    bound.UnsubclassWindow();
    unknown.UnsubclassWindow();
    page.DestroyWindow();
}

} // namespace
