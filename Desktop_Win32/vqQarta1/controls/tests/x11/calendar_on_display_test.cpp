// The calendar on a real X server: a person clicks the date field, the popup drops down below it, and a
// click on a day of the popup picks that date. With and without a window manager.
#include "x_session.h"
#include "x_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using namespace x11test;

const std::filesystem::path demo_path = VQ_CALENDAR_DEMO;

class CalendarOnDisplay : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "vq-cal-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        m_scratch = templ;
        std::filesystem::create_directories(m_scratch / "run");
        std::filesystem::permissions(m_scratch / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        m_session = std::make_unique<X_session>(m_scratch, GetParam());
        if (m_session->missing())
            GTEST_SKIP() << m_session->error();
        ASSERT_TRUE(m_session->error().empty()) << m_session->error();
        m_input = std::make_unique<Input>(m_session->display());
    }
    void TearDown() override {
        m_demo.stop();
        m_input.reset();
        m_session.reset();
        std::error_code ec;
        if (!HasFailure() && !m_scratch.empty())
            std::filesystem::remove_all(m_scratch, ec);
    }
    void start_demo() {
        std::vector<std::string> env{"HOME=" + m_scratch.string(),
                                     "XDG_RUNTIME_DIR=" + (m_scratch / "run").string(),
                                     "DISPLAY=" + m_session->name(), "QT_QPA_PLATFORM=xcb"};
        for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* v = std::getenv(keep))
                env.push_back(child_environment_entry(std::string(keep) + "=" + v));
        ASSERT_TRUE(m_demo.start({demo_path.string()}, env, m_scratch / "demo.log"));
    }
    std::optional<Top_window> wait_titled(const std::string& title) const {
        std::optional<Top_window> found;
        wait_until([&] {
            for (const Top_window& w : shown_windows(m_session->display(), m_demo.pid()))
                if (w.title == title) {
                    found = w;
                    return true;
                }
            return false;
        });
        return found;
    }
    // The window has painted its content: the date field on the face.
    bool wait_painted(const Top_window& w) const {
        return wait_until([&] { return distinct_colours(m_session->display(), w.client) > 2; });
    }
    std::optional<Top_window> wait_popup() const {
        std::optional<Top_window> found;
        wait_until([&] {
            for (const Top_window& w : shown_windows(m_session->display(), m_demo.pid()))
                if (w.client.w == 280 && w.client.h == 230) {
                    found = w;
                    return true;
                }
            return false;
        });
        return found;
    }
    void shot(const std::string& name) {
        const auto dir = std::filesystem::path(VQ_X11_SHOT_ROOT) /
                         (std::string("calendar-") + (GetParam() ? "wm" : "bare"));
        std::filesystem::create_directories(dir);
        save_screen_png(m_session->display(), dir / (name + ".png"));
    }

    std::filesystem::path m_scratch;
    std::unique_ptr<X_session> m_session;
    std::unique_ptr<Input> m_input;
    Child_process m_demo;
};

TEST_P(CalendarOnDisplay, ClickOpensThePopupAndADayIsPicked) {
    start_demo();
    const auto host = wait_titled("calendar demo");
    ASSERT_TRUE(host) << "the demo window did not show";
    ASSERT_TRUE(wait_painted(*host));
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
    ASSERT_TRUE(wait_painted(*host));
    m_input->click(host->client.x + host->client.w / 2, host->client.y + host->client.h / 2);
    ASSERT_TRUE(wait_popup());
    m_input->key("Escape");
    EXPECT_TRUE(wait_titled("cancelled")) << "Escape did not reach the popup";
}

TEST_P(CalendarOnDisplay, ClickOnTheWindowBesideCancels) {
    start_demo();
    const auto host = wait_titled("calendar demo");
    ASSERT_TRUE(host);
    ASSERT_TRUE(wait_painted(*host));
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
