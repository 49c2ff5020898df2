// The project's pages on a real X server: a person clicks the explorer's tree, types a name into the
// project page's edit box and into the activities sheet. With and without a window manager.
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

const std::filesystem::path demo_path = VQ_FORMS_DEMO;

class FormsOnDisplay : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "vq-forms-XXXXXX").string();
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
    // The demo's window once its title starts so.
    std::optional<Top_window> wait_title(const std::string& prefix, const std::string& also = "") const {
        std::optional<Top_window> found;
        wait_until([&] {
            for (const Top_window& w : shown_windows(m_session->display(), m_demo.pid()))
                if (w.title.rfind(prefix, 0) == 0 && w.title.find(also) != std::string::npos) {
                    found = w;
                    return true;
                }
            return false;
        });
        return found;
    }
    bool wait_painted(const Top_window& w) const {
        return wait_until([&] { return distinct_colours(m_session->display(), w.client) > 3; });
    }
    // The screen point the demo's title gives after "| <what> ".
    static std::pair<int, int> point_in_title(const Top_window& w, const std::string& what) {
        const auto at = w.title.find("| " + what + " ");
        if (at == std::string::npos)
            return {-1, -1};
        const std::string rest = w.title.substr(at + what.size() + 3);
        return {std::atoi(rest.c_str()), std::atoi(rest.substr(rest.find(',') + 1).c_str())};
    }
    void click_at(const Top_window& w, const std::string& what) {
        const auto [x, y] = point_in_title(w, what);
        ASSERT_GE(x, 0) << what << " is not in the title: " << w.title;
        m_input->click(x, y);
    }
    void shot(const std::string& name) {
        const auto dir =
            std::filesystem::path(VQ_X11_SHOT_ROOT) / (std::string("forms-") + (GetParam() ? "wm" : "bare"));
        std::filesystem::create_directories(dir);
        save_screen_png(m_session->display(), dir / (name + ".png"));
    }

    std::filesystem::path m_scratch;
    std::unique_ptr<X_session> m_session;
    std::unique_ptr<Input> m_input;
    Child_process m_demo;
};

TEST_P(FormsOnDisplay, TreeClicksShowPagesAndTypedValuesReachTheProject) {
    start_demo();
    auto w = wait_title("page Project | Site A | Dig");
    ASSERT_TRUE(w) << "the project page did not show";
    ASSERT_TRUE(wait_painted(*w));
    shot("01-project");

    // The project page's name box. A click opens it with its text selected; what is typed replaces it and
    // goes in when the focus leaves (a click on the tree's first entry, the page shown already).
    click_at(*w, "name");
    m_input->type("Site B");
    wait_until([] { return false; }, 300ms);
    shot("02-typing");
    click_at(*w, "tree");
    w = wait_title("page Project | Site B | Dig");
    shot("03-name-typed");
    ASSERT_TRUE(w) << "the typed name did not reach the project";

    // One down in the tree: the activities sheet.
    m_input->key("Down");
    w = wait_title("page Activities | Site B | Dig", "| cell ");
    ASSERT_TRUE(w) << "the activities page did not show";
    ASSERT_TRUE(wait_painted(*w));
    shot("04-activities");
    click_at(*w, "cell");
    m_input->key("F2");
    m_input->type("Excavate");
    m_input->key("Return");
    w = wait_title("page Activities | Site B | Excavate");
    shot("05-sheet-typed");
    EXPECT_TRUE(w) << "the typed activity name did not reach the project";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, FormsOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
