// The edit box its owner fills: a new data server changes nothing, an edit changes only the shown text.
#include "controls/Edit_box_ctrl_sensorless.h"

#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

namespace {

class SensorlessEditTest : public Kernel_fixture {};

TEST_F(SensorlessEditTest, OnlyItsOwnerSetsTheText) {
    qItem* item = new_activity("Alpha", 3);
    thread->commit_transaction();
    CFitServer server;
    server.SetServerItem(item);
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "popup", WS_POPUP | WS_VISIBLE, 40, 40, 200, 80, nullptr, nullptr));
    {
        Edit_box_ctrl_sensorless box;
        ASSERT_TRUE(box.CreateEditWindow(0, RECT{5, 5, 100, 25}, &host, 3));
        char cls[64] = {};
        ::GetClassNameA(box.m_hWnd, cls, sizeof(cls));
        EXPECT_STREQ(cls, "EditControlSensorless");
        box.SetValue(kernel::script::Value::from_long(120));
        box.link(&server, 0, 0);
        EXPECT_EQ(box.GetShownText(), "120");
        box.RefreshContent(); // no data to refresh from: the text stays
        EXPECT_EQ(box.GetDisplayText(), "120");
        box.ActivateFromFocus();
        ASSERT_TRUE(box.IsEditing());
        CString text;
        box.GetInPlaceEdit()->GetWindowText(text);
        EXPECT_EQ(std::string(static_cast<const char*>(text)), "120");
        box.GetInPlaceEdit()->SetWindowText("Beta");
        box.CommitIfEditing();
        EXPECT_EQ(box.GetShownText(), "Beta");
        EXPECT_EQ(std::string(item->get_property(name).ToString().c_str()), "Alpha");

        // A box made after another takes its settings, not its text or window.
        box.SetActionCode("self.Name = UserInput");
        box.SetPasswordEdit(true);
        box.SetTextAlignment(CVQEditBoxCtrl::align_right);
        const Edit_box_ctrl_sensorless copy(static_cast<const CVQEditBoxCtrl&>(box));
        EXPECT_EQ(copy.GetActionCode(), "self.Name = UserInput");
        EXPECT_TRUE(copy.UsesUserInput());
        EXPECT_TRUE(copy.IsPasswordEdit());
        EXPECT_EQ(copy.GetTextAlignment(), CVQEditBoxCtrl::align_right);
        EXPECT_EQ(copy.GetShownText(), "");
        EXPECT_EQ(copy.GetSafeHwnd(), nullptr);
        box.DestroyWindow();
    }
    host.DestroyWindow();
    win32::pump_messages();
    server.SetServerItem(nullptr);
}

} // namespace
