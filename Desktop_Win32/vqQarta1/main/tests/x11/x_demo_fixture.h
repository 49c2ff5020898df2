// A subsystem's test program on a real X server of its own, with (parameter true) or without a window
// manager: a scratch home, the session, synthetic input, the program started with the environment
// its own suite runs under, waits for its windows, and screenshots kept per run.
#pragma once

#include "x_session.h"
#include "x_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace x11test {

class Demo_on_display : public ::testing::TestWithParam<bool> {
protected:
    // The program to start and the name its screenshots' folder starts with.
    Demo_on_display(std::filesystem::path demo, std::string shots)
        : m_demo_path(std::move(demo)), m_shots(std::move(shots)) {}

    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / ("vq-" + m_shots + "-XXXXXX")).string();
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
        m_input->set_ready_wait([this] { wait_ready(); });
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
        ASSERT_TRUE(m_demo.start({m_demo_path.string()}, env, m_scratch / "demo.log"));
    }
    // Waits until the demo has handled all input given so far and shows what it drew (see ask_ready):
    // every key, click and drag of m_input waits so first. False when it did not answer in time or
    // shows no window to ask.
    bool wait_ready(std::chrono::milliseconds limit = wait_limit) {
        if (!m_demo.running())
            return false;
        // Clicks the manager still holds reach the program only once it has handled them.
        if (GetParam())
            sync_window_manager(m_session->display(), limit);
        const std::vector<Top_window> shown = shown_windows(m_session->display(), m_demo.pid());
        return !shown.empty() && ask_ready(m_session->display(), shown.front().id, limit);
    }
    // The program's first shown window that matches, once it shows.
    std::optional<Top_window> wait_window(const std::function<bool(const Top_window&)>& match) const {
        std::optional<Top_window> found;
        wait_until([&] {
            for (const Top_window& w : shown_windows(m_session->display(), m_demo.pid()))
                if (match(w)) {
                    found = w;
                    return true;
                }
            return false;
        });
        return found;
    }
    std::optional<Top_window> wait_titled(const std::string& title) const {
        return wait_window([&](const Top_window& w) { return w.title == title; });
    }
    // The demo's window once its title starts so (and holds `also`).
    std::optional<Top_window> wait_title(const std::string& prefix, const std::string& also = "") const {
        return wait_window([&](const Top_window& w) {
            return w.title.rfind(prefix, 0) == 0 && w.title.find(also) != std::string::npos;
        });
    }
    // The screen point a demo's title gives after "| <what> ", (-1, -1) when it gives none.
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
    // The window has painted more than its background: over `colours` distinct colours.
    bool wait_painted(const Top_window& w, int colours = 3) const {
        return wait_until([&] { return distinct_colours(m_session->display(), w.client) > colours; });
    }
    void shot(const std::string& name) {
        const auto dir = std::filesystem::path(VQ_X11_SHOT_ROOT) / (m_shots + (GetParam() ? "-wm" : "-bare"));
        std::filesystem::create_directories(dir);
        save_screen_png(m_session->display(), dir / (name + ".png"));
    }

    std::filesystem::path m_demo_path;
    std::string m_shots;
    std::filesystem::path m_scratch;
    std::unique_ptr<X_session> m_session;
    std::unique_ptr<Input> m_input;
    Child_process m_demo;
};

} // namespace x11test
