// The data-bound standard edit and button controls: values shown and written through the server's
// data index, the bit-mask check box, a refused click, three-state actions, and typed text reaching
// script only as UserInput.
#include "controls/CFitTextEdit.h"

#include "controls/tests/served_item_fixture.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

class FitControlsTest : public Served_item_fixture<> {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        ASSERT_TRUE(serve_on_page("page", 10, 10, 300, 200));
    }
    std::string name_of() const { return item->get_property(name).ToString().c_str(); }
    long days() const { return item->get_property_i32(thread, duration); }
};

TEST_F(FitControlsTest, APageEditShowsAndWritesItsDataIndex) {
    CFitTextEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{5, 5, 150, 25}, &host, 10));
    edit.link(&server, 0, 0);
    const Fit_ctrl_info info{name, Fit_ctrl_info::write_on_focus_loss, 20};
    edit.SetControlInfo(&info);
    EXPECT_EQ(edit.GetText(), "A");
    edit.SetWindowText("Beta");
    edit.CommitText();
    EXPECT_EQ(name_of(), "Beta");
    edit.Run(2, 0, nullptr, 0); // the refresh that follows changes nothing
    EXPECT_EQ(edit.GetText(), "Beta");
}

TEST_F(FitControlsTest, ControlsTakenOverByTheirPageBindToItsRecords) {
    Record_page page;
    page.server = &server;
    page.records[20] = Fit_ctrl_info{name, Fit_ctrl_info::write_on_focus_loss, 12};
    page.records[22] = Fit_ctrl_info{duration, 0, 0};
    ASSERT_TRUE(page.CreateEx(0, nullptr, "page", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
    // NOLINTBEGIN(performance-no-int-to-ptr): a child window's id goes in as its menu
    for (int id : {20, 21, 22})
        ASSERT_NE(::CreateWindowExA(0, id == 22 ? "BUTTON" : "EDIT", "", WS_CHILD | WS_VISIBLE, 5, 5 + id,
                                    100, 20, page.m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                    nullptr, nullptr),
                  nullptr);
    // NOLINTEND(performance-no-int-to-ptr)
    CFitTextEdit edit, unknown;
    ASSERT_TRUE(edit.SubclassDlgItem(20, &page));
    ASSERT_TRUE(unknown.SubclassDlgItem(21, &page));
    EXPECT_EQ(edit.GetLimitText(), 12u);
    EXPECT_EQ(edit.GetText(), ""); // the value comes with the page's refresh
    server.refresh_clients(name, nullptr);
    EXPECT_EQ(edit.GetText(), "A");
    EXPECT_EQ(edit.GetServer(), &server);
    EXPECT_EQ(unknown.GetServer(), nullptr); // no record: shows and writes nothing
    EXPECT_EQ(unknown.GetControlInfo(), nullptr);
    CFitServer own;
    own.SetServerItem(item);
    CFitButton button;
    button.link(&own, 0, 0); // a button with a server keeps it
    ASSERT_TRUE(button.SubclassDlgItem(22, &page));
    EXPECT_EQ(button.GetServer(), &own);
    EXPECT_EQ(button.GetDataIndex(), duration);
    CBasicFitTextEdit basic; // bound by its own sensor: the page is not asked
    ASSERT_TRUE(basic.Create(WS_CHILD | WS_VISIBLE, RECT{5, 60, 100, 80}, &page, 20));
    EXPECT_EQ(basic.GetServer(), nullptr);
    page.DestroyWindow();
    own.SetServerItem(nullptr);
}

TEST(FitSensorClasses, AreKnownByNameFromTheStart) {
    const iSensor_class* edit = iSensor_class::find("CBasicFitTextEdit");
    const iSensor_class* button = iSensor_class::find("CBasicFitButton");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(edit, &CBasicFitTextEdit::sensor_class());
    EXPECT_EQ(button, &CBasicFitButton::sensor_class());
}

TEST_F(FitControlsTest, ABasicEditWritesAnyTextAsUserInput) {
    CBasicFitTextEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{5, 5, 150, 25}, &host, 11));
    edit.link(&server, 0, 0);
    edit.SetDisplayExpression("self.Name");
    edit.SetTargetExpression("self.Name");
    idle();
    EXPECT_EQ(edit.GetText(), "A");
    const std::string odd = "x\xC3\xBF\"; self.Duration = 99; '\xFF";
    edit.SetWindowText(odd.c_str());
    edit.CommitText();
    EXPECT_EQ(name_of(), odd);
    EXPECT_EQ(days(), 3);
    // An unchanged text is not written again.
    item->set_property(thread, name, variant("Z"));
    thread->commit_transaction();
    edit.CommitText();
    EXPECT_EQ(name_of(), "Z");
}

// A server that notes the key calls its edits make.
class Key_server : public CFitServer {
public:
    int CallServer(long code, long id, void* arg, void**, long key, long repeat, long flags) override {
        if (code != CFitTextEdit::key_call)
            return 0;
        const auto* source = static_cast<const CFitTextEdit::Key_source*>(arg);
        calls.push_back({id, source->control, source->data_index, key, repeat, flags});
        return 1;
    }
    struct Call {
        long id;
        CFitTextEdit* control;
        long data_index, key, repeat, flags;
    };
    std::vector<Call> calls;
};

TEST_F(FitControlsTest, AnEditPassesEnterAndFunctionKeysToItsServerOnlyWhenAsked) {
    Key_server keys;
    keys.SetServerItem(item);
    struct Case {
        unsigned long flags;
        UINT key;
        bool passed;
        LRESULT dialog_code_all_keys;
    } const cases[] = {
        {0, VK_RETURN, false, 0},
        {Fit_ctrl_info::pass_keys, VK_RETURN, true, 0},
        {Fit_ctrl_info::pass_keys, VK_F1, true, 0},
        {Fit_ctrl_info::pass_keys, 'A', false, 0},
        {Fit_ctrl_info::want_all_keys, VK_F12, true, DLGC_WANTALLKEYS},
        {Fit_ctrl_info::want_all_keys, VK_F12 + 1, false, DLGC_WANTALLKEYS},
    };
    for (const Case& c : cases) {
        CFitTextEdit edit;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{5, 5, 150, 25}, &host, 15));
        edit.link(&keys, 0, 0);
        const Fit_ctrl_info info{name, c.flags, 0};
        edit.SetControlInfo(&info);
        keys.calls.clear();
        edit.SendMessage(WM_KEYDOWN, c.key, 0x1C0001);
        ASSERT_EQ(keys.calls.size(), c.passed ? 1u : 0u) << c.key;
        if (c.passed) {
            const Key_server::Call& call = keys.calls.front();
            EXPECT_EQ(call.id, static_cast<long>(c.key));
            EXPECT_EQ(call.control, &edit);
            EXPECT_EQ(call.data_index, name);
            EXPECT_EQ(call.key, static_cast<long>(c.key));
            EXPECT_EQ(call.repeat, 1);
            EXPECT_EQ(call.flags, 0x1C);
        }
        EXPECT_EQ(edit.SendMessage(WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, c.dialog_code_all_keys)
            << c.flags;
        edit.link(nullptr, 0, 0);
        edit.DestroyWindow();
    }
    keys.SetServerItem(nullptr);
}

class Refusing_server : public CFitServer {
public:
    int GetDataInfo(CFitDataInfo& info, long) override {
        info = CFitDataInfo{};
        return 1;
    }
    int CallServer(long code, long, void*, void** out, long, long, long) override {
        if (code != CFitButton::call_may_change || out == nullptr || *out == nullptr)
            return 0;
        *static_cast<long*>(*out) = refuse ? 1 : 0;
        return 1;
    }
    bool refuse = false;
};

TEST_F(FitControlsTest, ABitMaskCheckBoxShowsAndSetsOnlyItsBits) {
    Refusing_server page;
    page.SetServerItem(item);
    CFitButton box;
    ASSERT_TRUE(
        box.Create("Flags", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RECT{5, 30, 150, 50}, &host, 12));
    box.link(&page, 0, 0);
    box.SetOptions(CFitButton::option_bit_mask);
    box.SetBitMask(6);
    const Fit_ctrl_info info{duration, 0, 0};
    struct Case {
        long value;
        int check;
    } const cases[] = {{6, BST_CHECKED}, {7, BST_CHECKED}, {2, BST_UNCHECKED}, {4, BST_UNCHECKED}};
    for (const Case& c : cases) {
        item->set_property(thread, duration, variant(c.value));
        thread->commit_transaction();
        box.SetControlInfo(&info);
        EXPECT_EQ(box.GetCheck(), c.check) << c.value;
    }
    item->set_property(thread, duration, variant(7L));
    box.SetControlInfo(&info);
    box.SetCheck(BST_UNCHECKED); // the user turns it off
    box.OnClicked();
    EXPECT_EQ(days(), 1);
    // A refused click puts the previous state back and writes nothing.
    page.refuse = true;
    box.SetCheck(BST_CHECKED);
    box.OnClicked();
    EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(days(), 1);
    box.link(nullptr, 0, 0);
    page.SetServerItem(nullptr);
}

TEST_F(FitControlsTest, AThreeStateBoxRunsTheActionOfItsState) {
    CBasicFitButton box;
    ASSERT_TRUE(box.Create("Mixed", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, RECT{5, 55, 150, 75}, &host, 13));
    box.link(&server, 0, 0);
    box.SetDataExpression("self.Duration - 3");
    box.SetActions("self.Duration = 3\nself.Duration = 4\nself.Duration = 5");
    struct Case {
        const char* name;
        int check;
        long days;
    } const cases[] = {
        {"clear", BST_UNCHECKED, 3},
        {"checked", BST_CHECKED, 4},
        {"mixed", BST_INDETERMINATE, 5},
    };
    for (const Case& c : cases) {
        box.SetCheck(c.check);
        box.OnClicked();
        EXPECT_EQ(days(), c.days) << c.name;
    }
    EXPECT_EQ(box.GetCheck(), BST_CHECKED); // the data (2) shows as checked
    box.SetActions("self.Duration = 3");
    box.SetCheck(BST_INDETERMINATE);
    box.OnClicked();
    EXPECT_EQ(days(), 3);
    EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
}

TEST_F(FitControlsTest, ValueMarksDisableOrBlankTheBox) {
    CBasicFitButton box;
    ASSERT_TRUE(
        box.Create("Marks", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RECT{5, 80, 150, 100}, &host, 14));
    box.link(&server, 0, 0);
    box.SetDataExpression("self.Anything");
    variant read_only(1L);
    read_only.SetFlag(variant::flag_readonly);
    item->set_property(thread, any, read_only);
    thread->commit_transaction();
    box.OnValueChanged();
    EXPECT_TRUE(box.IsDisabledByValue());
    EXPECT_FALSE(box.IsWindowEnabled());
    EXPECT_EQ(box.GetCheck(), BST_CHECKED);
    item->set_property(thread, any, variant(0L));
    thread->commit_transaction();
    box.OnValueChanged();
    EXPECT_TRUE(box.IsWindowEnabled());
    EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(box.GetAction(0), "");
}

} // namespace
