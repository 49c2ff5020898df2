// The data-bound combo box: text mode with free text, index mode, and a list the server supplies and
// re-reads on every refresh.
#include "controls/CFitComboBox.h"

#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

namespace {

class List_server : public CFitServer, public Combo_data_source {
public:
    int GetDataInfo(CFitDataInfo& info, long) override {
        info = CFitDataInfo{};
        return 1;
    }
    bool GetComboData(long, std::vector<Combo_data_item>& out) override {
        ++reads;
        out = items;
        return true;
    }
    std::vector<Combo_data_item> items;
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
    std::vector<Combo_data_item> items = server.items;
    select_combo_data(items, 2);
    EXPECT_TRUE(items[1].selected);
    EXPECT_FALSE(items[0].selected);
}

} // namespace
