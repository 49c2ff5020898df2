// The date edit box: reading typed dates of each kind, writing them (and the calendar's choice) as a
// date bound to UserInput, digits starting an edit, and the shared date formats left alone.
#include "controls/Calendar_ctrl.h"
#include "controls/Date_combo_ctrl.h"

#include "controls/tests/popup_input.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

class DateComboTest : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        saved_format = vq_date::GetCurrentFormatIndex();
        saved_entry = vq_date::GetFormatString(9).c_str();
        item = new_activity("A", 3);
        item->set_property(thread, start, variant(vq_date(2024, 9, 5, 14, 30)));
        thread->commit_transaction();
        server.SetServerItem(item);
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "form", WS_POPUP | WS_VISIBLE, 40, 40, 300, 120, nullptr, nullptr));
        box.link(&server, 0, 0);
        box.SetDataExpression("self.Start");
        ASSERT_TRUE(box.CreateEditWindow(0, RECT{10, 10, 160, 32}, &host, 50));
    }
    void TearDown() override {
        EXPECT_EQ(vq_date::GetCurrentFormatIndex(), saved_format);
        EXPECT_EQ(std::string(vq_date::GetFormatString(9).c_str()), saved_entry);
        box.DestroyWindow();
        host.DestroyWindow();
        win32::pump_messages();
        server.SetServerItem(nullptr);
        Kernel_fixture::TearDown();
    }
    vq_date start_date() const { return item->get_property(start).GetDate(); }

    int saved_format = 0;
    std::string saved_entry;
    qItem* item = nullptr;
    CFitServer server;
    CWnd host;
    Date_combo_ctrl box;
};

TEST_F(DateComboTest, TypedTextOfEachKind) {
    const vq_date current(2024, 9, 5, 14, 30);
    struct Case {
        const char* name;
        int kind;
        const char* text;
        bool ok;
        vq_date date;
    } const cases[] = {
        {"a date keeps the time of day", Date_combo_ctrl::kind_date, "03/04/2025", true,
         vq_date(2025, 4, 3, 14, 30)},
        {"an empty date is the null date", Date_combo_ctrl::kind_date, "", true, vq_date()},
        {"no date at all", Date_combo_ctrl::kind_date, "soon", false, vq_date()},
        {"date and time", Date_combo_ctrl::kind_date_time, "03/04/2025 07:45", true,
         vq_date(2025, 4, 3, 7, 45)},
        {"a time keeps the day", Date_combo_ctrl::kind_time, "08:15", true, vq_date(2024, 9, 5, 8, 15)},
    };
    for (const Case& c : cases) {
        box.SetKind(c.kind);
        vq_date out;
        EXPECT_EQ(box.ParseTyped(c.text, current, out), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(out, c.date) << c.name;
        }
    }
    box.SetKind(9); // no such kind: unchanged
    EXPECT_EQ(box.GetKind(), Date_combo_ctrl::kind_time);
    EXPECT_EQ(box.GetFormat(), "hh:nn");
}

TEST_F(DateComboTest, AKeypadDigitStartsAnEditAndTheCommitWritesADate) {
    box.SetFocus();
    box.SendMessage(WM_KEYDOWN, VK_NUMPAD0 + 7, 0);
    ASSERT_TRUE(box.IsEditing());
    CString text;
    box.GetInPlaceEdit()->GetWindowText(text);
    EXPECT_EQ(std::string(static_cast<const char*>(text)), "7");
    box.GetInPlaceEdit()->SetWindowText("01/02/2026");
    box.CommitIfEditing();
    EXPECT_EQ(start_date(), vq_date(2026, 2, 1, 14, 30));
    // Text that is no date writes nothing.
    ASSERT_TRUE(box.RequestEdit());
    box.GetInPlaceEdit()->SetWindowText("tomorrow");
    box.CommitIfEditing();
    EXPECT_EQ(start_date(), vq_date(2026, 2, 1, 14, 30));
}

TEST_F(DateComboTest, TheCalendarsChoiceIsWrittenAndACancelChangesNothing) {
    when_open([this] {
        box.GetCalendar()->set_date(vq_date(2024, 12, 24, 14, 30));
        box.GetCalendar()->end_popup(0);
    });
    box.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(start_date(), vq_date(2024, 12, 24, 14, 30));
    EXPECT_EQ(box.GetShownText(), "24/12/2024");
    // A choice the statement cannot take still shows until the value is read again.
    box.SetActionCode("self.NoSuchMember(UserInput)");
    when_open([this] {
        box.GetCalendar()->set_date(vq_date(2025, 1, 2, 14, 30));
        box.GetCalendar()->end_popup(0);
    });
    box.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(box.GetShownText(), "02/01/2025");
    EXPECT_EQ(start_date(), vq_date(2024, 12, 24, 14, 30));
    box.SetActionCode("");
    when_open([this] { box.GetCalendar()->end_popup(1); });
    const RECT b = box.GetDropButtonRect();
    box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    EXPECT_EQ(start_date(), vq_date(2024, 12, 24, 14, 30));
    forget_popup_input();
    // A disabled box writes nothing.
    box.SetStateExpression("1");
    box.UpdateState(true);
    EXPECT_FALSE(box.AssignDate(vq_date(2020, 1, 1)));
    EXPECT_EQ(start_date(), vq_date(2024, 12, 24, 14, 30));
}

// A destination that only names a target takes the date; one that ends in a call runs as written.
TEST_F(DateComboTest, TheDestinationFollowsTheUserInputRule) {
    box.SetActionCode("self.Start");
    EXPECT_TRUE(box.AssignDate(vq_date(2025, 3, 4, 8, 0)));
    EXPECT_EQ(start_date(), vq_date(2025, 3, 4, 8, 0));
    box.SetActionCode("self.Start = (self.Start)");
    EXPECT_TRUE(box.AssignDate(vq_date(2026, 1, 1, 8, 0)));
    EXPECT_EQ(start_date(), vq_date(2025, 3, 4, 8, 0)) << "ran as written, UserInput unused";
    // Without a destination the edit expression writes, before the data expression.
    box.SetActionCode("");
    box.SetDefaultAction("self.Anything");
    EXPECT_TRUE(box.AssignDate(vq_date(2025, 3, 9, 8, 0)));
    EXPECT_EQ(item->get_property(any).GetDate(), vq_date(2025, 3, 9, 8, 0));
    EXPECT_EQ(start_date(), vq_date(2025, 3, 4, 8, 0));
    box.SetDefaultAction("");
    EXPECT_TRUE(box.AssignDate(vq_date(2025, 3, 5, 8, 0)));
    EXPECT_EQ(start_date(), vq_date(2025, 3, 5, 8, 0));
}

TEST_F(DateComboTest, Picture) {
    box.UpdateWindow();
    win32::pump_messages();
    const std::string path = ctltest::png_out_path("date_combo.png");
    EXPECT_TRUE(win32::save_window_png(box.m_hWnd, path.c_str()));
    EXPECT_EQ(box.GetPaintedText(), "05/09/2024");
}

} // namespace
