// The data-bound colour control: the bars follow the data, and a colour composed on the bars goes back
// as a statement.
#include "controls/CFitColorControll.h"
#include "controls/hvs_color.h"

#include "controls/tests/served_item_fixture.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorOfValue, OnlyNumbersAndTextAreColours) {
    struct Case {
        const char* name;
        variant value;
        DWORD color;
    } const cases[] = {
        {"a whole number", variant(255L), 255},
        {"text in decimal", variant("65280"), 65280},
        {"nothing", variant(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(color_of_value(c.value), c.color) << c.name;
    std::int32_t bound = 0x00FF00;
    variant ref;
    ref.SetLongRef(&bound);
    EXPECT_EQ(color_of_value(ref), 0x00FF00u) << "a bound variable";
    variant invalid(77L);
    invalid.SetFlag(variant::flag_invalid);
    EXPECT_EQ(color_of_value(invalid), 0u);
}

class FitColorTest : public Served_item_fixture<> {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        colour = activity->add_property("Colour", variant::vt_long);
        item = new_activity("A", 1);
        item->set_property(thread, colour, variant(0x0000FFL));
        thread->commit_transaction();
        server.SetServerItem(item);
        ASSERT_TRUE(open_page("form", 30, 30, 400, 200));
        control.link(&server, 0, 0);
        ASSERT_TRUE(control.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 10, 310, 70}, &host, 40));
        control.SetDataExpression("self.Colour");
    }
    void TearDown() override {
        control.DestroyWindow();
        Served_item_fixture<>::TearDown();
    }
    void set_data(long value) {
        item->set_property(thread, colour, variant(value));
        thread->commit_transaction();
        idle();
    }
    long data() const { return item->get_property_i32(thread, colour); }

    int colour = -1;
    CFitColorControll control;
};

TEST_F(FitColorTest, BarsShowTheDataAndMovingOneWritesItBack) {
    EXPECT_EQ(control.HueBar().GetValue(), 0);
    EXPECT_EQ(control.ValBar().GetValue(), 120);
    EXPECT_EQ(control.SatBar().GetValue(), 240);
    EXPECT_EQ(control.WriteBackStatement(), "self.Colour= 255");
    control.HueBar().SetValue(80, true); // green
    EXPECT_EQ(static_cast<DWORD>(data()), RGB(0, 255, 0));
    EXPECT_EQ(control.GetColor(), RGB(0, 255, 0));
}

TEST_F(FitColorTest, SmallDifferencesFromTheDataLeaveTheBars) {
    control.HueBar().SetValue(100, false);
    control.ValBar().SetValue(100, false);
    control.SatBar().SetValue(100, false);
    const COLORREF composed = control.GetColorOfBars();
    control.HueBar().SetValue(100, true);      // writes the composed colour
    set_data(static_cast<long>(composed ^ 1)); // one step of red off
    EXPECT_EQ(control.HueBar().GetValue(), 100);
    EXPECT_EQ(control.SatBar().GetValue(), 100);
    set_data(RGB(255, 255, 0));
    EXPECT_EQ(control.HueBar().GetValue(), 40);
}

TEST_F(FitColorTest, NoColourShowsAPageAndADisabledControlNeverWrites) {
    set_data(-1);
    EXPECT_TRUE(control.IsColorUndefined());
    set_data(0x0000FF);
    EXPECT_FALSE(control.IsColorUndefined());
    control.EnableWindow(FALSE);
    control.HueBar().SetValue(80, true);
    EXPECT_EQ(data(), 0x0000FF);
}

TEST_F(FitColorTest, AFirstColourOfBlackReachesTheBars) {
    set_data(0);
    CFitColorControll second;
    second.link(&server, 0, 0);
    ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 80, 310, 140}, &host, 50));
    second.SetDataExpression("self.Colour");
    EXPECT_EQ(second.ValBar().GetValue(), 0);
    EXPECT_EQ(second.GetColorOfBars(), RGB(0, 0, 0));
    second.DestroyWindow();
}

TEST_F(FitColorTest, ADestinationTakingUserInputGetsTheColourAsAValue) {
    control.SetDestExpression("self.Colour = UserInput + 0");
    EXPECT_EQ(control.WriteBackStatement(), "self.Colour = UserInput + 0");
    control.HueBar().SetValue(160, true); // blue
    EXPECT_EQ(static_cast<DWORD>(data()), RGB(0, 0, 255));
}

} // namespace
