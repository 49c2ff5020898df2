// The data-bound combo box window: its face follows the data, the drop-down (opened by a click or
// the incremental-search command) commits the choice, typed text runs the new-data action, and Tab
// passes the focus on over hidden controls.
#include "forms/Combo_box_ctrl.h"

#include "controls/tests/combo_fixtures.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A drop-down of the test: it answers with the element it is told to choose.
struct Choosing_popup : Open_combo_popup {
    explicit Choosing_popup(qItem** choose, int* runs) : choose(choose), runs(runs) {}
    bool create_popup(HWND, LONG, LONG) override { return true; }
    void refresh_content(Open_combo_request& r) override {
        r.content_width = 2000;
        r.content_height = 2000;
    }
    SIZE frame_size_for_content(SIZE content) override { return content; }
    int run_popup(HWND, const RECT&, Open_combo_request& r) override {
        ++*runs;
        shown_current = r.current_item;
        r.current_item = *choose;
        return *choose != nullptr ? 1 : 0;
    }
    qItem** choose;
    int* runs;
    qItem* shown_current = nullptr;
};

class ComboBoxCtrlTest : public Steps_holder_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        qCollection* c = make_holder("Getti");
        holder->set_property(thread, any, variant(c->GetAt(0)));
        thread->commit_transaction();
        server.SetServerItem(holder);
        Combo_box_ctrl::SetPopupFactory([this] { return std::make_unique<Choosing_popup>(&choose, &runs); });
        combo = std::make_unique<Combo_box_ctrl>();
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "form", WS_POPUP | WS_VISIBLE, 40, 40, 320, 160, nullptr, nullptr));
        combo->link(&server, 0, 0);
        ASSERT_TRUE(combo->Create(0x52011000, RECT{10, 10, 170, 31}, &host, 7));
        combo->SetExpressions("self.Anything.Name", "self.Anything");
        combo->Presenter().set_collection("self.Steps");
    }
    void TearDown() override {
        Combo_box_ctrl::SetPopupFactory(nullptr);
        combo.reset();
        host.DestroyWindow();
        win32::pump_messages();
        server.SetServerItem(nullptr);
        Kernel_fixture::TearDown();
    }
    static void idle() {
        while (CTimerManager::instance().OnIdle()) {
        }
    }
    std::string face() const { return combo->VirtualCombo().get_text().c_str(); }
    qItem* step_at(int i) { return holder->get_collection(steps)->GetAt(i); }

    CFitServer server;
    CWnd host;
    std::unique_ptr<Combo_box_ctrl> combo;
    qItem* choose = nullptr;
    int runs = 0;
};

TEST_F(ComboBoxCtrlTest, TheFaceShowsTheDataAndAChoiceChangesIt) {
    combo->UpdateWindow();
    EXPECT_EQ(face(), "Scavi");
    EXPECT_FALSE(combo->IsFirstPaintPending());
    EXPECT_EQ(combo->SendMessage(WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS);

    choose = step_at(2);
    combo->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 10));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(holder->get_property_item(thread, any), step_at(2));
    EXPECT_EQ(face(), "Finiture");
    EXPECT_EQ(::GetFocus(), combo->GetSafeHwnd()) << "a click takes the focus";

    choose = nullptr; // the user leaves the drop-down: nothing changes
    combo->SendMessage(WM_COMMAND, Combo_box_ctrl::command_incremental_search, 0);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(holder->get_property_item(thread, any), step_at(2));

    // A change of the data from elsewhere reaches the face through its sensor.
    holder->set_property(thread, any, variant(step_at(1)));
    thread->commit_transaction();
    idle();
    EXPECT_EQ(face(), "Getti");
}

// An item the data names shows its icon on the face; a text shows none.
TEST_F(ComboBoxCtrlTest, TheFaceShowsTheIconOfTheItemTheDataNames) {
    step->add_operation(qItem::display_icon_operation, "7");
    combo->SetExpressions("self.Anything", "self.Anything");
    combo->RefreshFace();
    EXPECT_EQ(combo->VirtualCombo().get_icon(), 7);
    combo->SetExpressions("self.Anything.Name", "self.Anything");
    combo->RefreshFace();
    EXPECT_EQ(combo->VirtualCombo().get_icon(), 0);
}

TEST_F(ComboBoxCtrlTest, WithoutAChoiceListNothingOpens) {
    combo->Presenter().set_collection("self.Duration");
    choose = step_at(2);
    combo->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 10));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(holder->get_property_item(thread, any), step_at(0));
}

TEST_F(ComboBoxCtrlTest, TypedTextRunsTheNewDataActionWithTheTextBound) {
    combo->SetExpressions("self.Name", "");
    combo->Presenter().set_new_data_action("self.Name = UserInput");
    combo->execute(vq_string("Nuovo\" & self.Crash() & \""));
    EXPECT_EQ(std::string(holder->get_property_str(thread, name).c_str()), "Nuovo\" & self.Crash() & \"");
}

TEST_F(ComboBoxCtrlTest, ParametersComeFromThePresentationVariables) {
    Qarta_vm_commander vm;
    vm.set_value("_ppType", kernel::script::Value::from_long(vcCombo_box::mode_line));
    vm.set_value("_ppCollection", kernel::script::Value::from_text("self"));
    vm.set_value("_ppNewDataAction", kernel::script::Value::from_text("self.Name = UserInput"));
    vm.set_value("_ppAllowNone", kernel::script::Value::from_long(Combo_box_presenter::none_offered));
    combo->ReadPresentationData();
    EXPECT_EQ(combo->VirtualCombo().get_mode(), vcCombo_box::mode_line);
    EXPECT_EQ(combo->Presenter().new_data_action(), "self.Name = UserInput");
    Open_combo_request r;
    LONG extra[2] = {0, 0};
    ASSERT_TRUE(combo->Presenter().prepare(r, extra));
    EXPECT_NE(r.options & Combo_box_presenter::option_offer_none, 0u);
    EXPECT_NE(r.options & Combo_box_presenter::option_single_item, 0u);
    for (const char* name : {"_ppType", "_ppCollection", "_ppNewDataAction", "_ppAllowNone"})
        vm.set_value(name, kernel::script::Value());
}

TEST_F(ComboBoxCtrlTest, TabPassesTheFocusOverHiddenControls) {
    CWnd hidden, next;
    ASSERT_TRUE(
        hidden.CreateEx(0, "BUTTON", "hidden", WS_CHILD | WS_TABSTOP, 10, 40, 60, 20, host.m_hWnd, nullptr));
    ASSERT_TRUE(next.CreateEx(0, "BUTTON", "next", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 80, 40, 60, 20,
                              host.m_hWnd, nullptr));
    combo->SetFocus();
    combo->SendMessage(WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(::GetFocus(), next.GetSafeHwnd());
    next.DestroyWindow();
    hidden.DestroyWindow();
}

TEST_F(ComboBoxCtrlTest, ThePageActivatedAgainRefreshesTheFaceAtTheFirstPaint) {
    combo->UpdateWindow();
    combo->VirtualCombo().set_text(vq_string("stale"));
    combo->Activate();
    EXPECT_TRUE(combo->IsFirstPaintPending());
    combo->Invalidate(TRUE);
    combo->UpdateWindow();
    EXPECT_EQ(face(), "Scavi");
}

TEST_F(ComboBoxCtrlTest, PictureOfTheFace) {
    combo->UpdateWindow();
    win32::pump_messages();
    const char* out = std::getenv("VQ_PNG_OUT");
    const std::string path =
        ((out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) / "combo_box_ctrl.png")
            .string();
    ASSERT_TRUE(win32::save_window_png(host.m_hWnd, path.c_str()));
    ctltest::Picture pic(path);
    ASSERT_TRUE(pic.ok());
    EXPECT_EQ(pic.at(10 + 100, 10 + 15), RGB(255, 255, 255)) << "the white field right of the text";
    EXPECT_NE(pic.at(10 + 150, 10 + 10), RGB(255, 255, 255)) << "the arrow button";
}

} // namespace
