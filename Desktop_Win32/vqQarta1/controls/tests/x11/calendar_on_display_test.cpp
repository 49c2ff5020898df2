// The calendar on a real X server: a person clicks the date field, the popup drops down below it, and a
// click on a day of the popup picks that date. With and without a window manager.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using namespace x11test;

class CalendarOnDisplay : public Demo_on_display {
protected:
    CalendarOnDisplay() : Demo_on_display(VQ_CALENDAR_DEMO, "calendar") {}

    std::optional<Top_window> wait_popup() const {
        return wait_window([](const Top_window& w) { return w.client.w == 280 && w.client.h == 230; });
    }
};

TEST_P(CalendarOnDisplay, ClickOpensThePopupAndADayIsPicked) {
    start_demo();
    const auto host = wait_titled("calendar demo");
    ASSERT_TRUE(host) << "the demo window did not show";
    ASSERT_TRUE(wait_painted(*host, 2));
    shot("01-host");
    m_input->click(host->client.x + host->client.w / 2, host->client.y + host->client.h / 2);
    const auto popup = wait_popup();
    ASSERT_TRUE(popup) << "no calendar popup";
    ASSERT_TRUE(wait_painted(*popup));
    shot("02-popup");
    // Below the field (20, 20)-(300, 44) of the face, right-aligned with it.
    EXPECT_GE(popup->client.y, host->client.y + 44);
    EXPECT_LE(popup->client.right(), host->client.x + 300 + 8);
    EXPECT_GE(popup->client.right(), host->client.x + 300);
    // September 2024 starts on a Sunday; the 17th is a Tuesday of the fourth row: cell (100, 151),
    // 18 x 15.
    m_input->click(popup->client.x + 100 + 9, popup->client.y + 151 + 7);
    const auto picked = wait_titled("picked 2024-09-17");
    shot("03-picked");
    ASSERT_TRUE(picked) << "the day was not taken";
    EXPECT_TRUE(wait_until([&] { return !look_again(m_session->display(), m_demo.pid(), popup->id); }))
        << "the popup stayed";
}

TEST_P(CalendarOnDisplay, EscapeCancels) {
    start_demo();
    const auto host = wait_titled("calendar demo");
    ASSERT_TRUE(host);
    ASSERT_TRUE(wait_painted(*host, 2));
    m_input->click(host->client.x + host->client.w / 2, host->client.y + host->client.h / 2);
    ASSERT_TRUE(wait_popup());
    m_input->key("Escape");
    EXPECT_TRUE(wait_titled("cancelled")) << "Escape did not reach the popup";
}

TEST_P(CalendarOnDisplay, ClickOnTheWindowBesideCancels) {
    start_demo();
    const auto host = wait_titled("calendar demo");
    ASSERT_TRUE(host);
    ASSERT_TRUE(wait_painted(*host, 2));
    m_input->click(host->client.x + host->client.w / 2, host->client.y + host->client.h / 2);
    const auto popup = wait_popup();
    ASSERT_TRUE(popup);
    // The host's right part, beside the popup.
    m_input->click(host->client.right() - 10, host->client.y + host->client.h / 2);
    EXPECT_TRUE(wait_titled("cancelled")) << "a click beside the popup did not close it";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, CalendarOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
