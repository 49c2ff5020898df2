// Script event handlers in the running program: a handler a script registers runs while the program
// sits idle on screen, once per interval, and no more once a script removes it.
#include "x_fixture.h"

#include <algorithm>
#include <thread>

namespace x11test {

namespace {

// The files a handler wrote, oldest first.
std::vector<std::filesystem::path> written_ticks(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    if (!std::filesystem::exists(folder))
        return found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".txt")
            found.push_back(entry.path());
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
    });
    return found;
}

} // namespace

TEST_P(OnDisplay, AHandlerRegisteredByAScriptRunsAtItsIntervalUntilRemoved) {
    const std::filesystem::path project = make_project("ticking.qvp", "self.Name = \"T\"");
    const std::filesystem::path ticks = m_scratch / "ticks";
    std::filesystem::create_directories(ticks);
    // Each run lengthens the project's name and writes the activities under it; a second handler
    // removes the first by name once it has run three times (however slowly a loaded machine starts
    // the program), and writes where the test sees that it did.
    const std::filesystem::path removed = m_scratch / "removed.lst";
    const std::string tick = "self.Name = self.Name & \"\"x\"\"; "
                             "system.ExportPresentationToText(self.Activities, \"\"Activities\"\", \"\"" +
                             ticks.string() + "/\"\" & self.Name & \"\".txt\"\")";
    const std::string script =
        "system.RegisterItemEventHandler(\"tick\", self, \"" + tick +
        "\", -1, 1)\n"
        "system.RegisterItemEventHandler(\"stop\", self, "
        "\"if self.Name >= \"\"Txxx\"\" then system.UnregisterEventHandler(\"\"tick\"\"); "
        "system.ExportPresentationToText(self.Activities, \"\"Activities\"\", \"\"" +
        removed.string() + "\"\") end if\", -1, 1)";
    start_program({project.string(), "-e", script});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    shot("handler-registered");
    ASSERT_TRUE(wait_until([&] { return written_ticks(ticks).size() >= 3; }))
        << "the handler did not run three times";
    // Once the remover has run, watch for three intervals: nothing more is written.
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(removed); })) << "the remover did not run";
    const std::vector<std::filesystem::path> after_stop = written_ticks(ticks);
    std::this_thread::sleep_for(3s);
    const std::vector<std::filesystem::path> later = written_ticks(ticks);
    EXPECT_EQ(later.size(), after_stop.size()) << "the handler still runs after its removal";
    EXPECT_GE(later.size(), 3u);
    EXPECT_LE(later.size(), 5u) << "the handler ran more often than once a second";
    // One run per interval: the runs are spread over the seconds, not bunched.
    ASSERT_GE(later.size(), 3u);
    EXPECT_GE(std::filesystem::last_write_time(later[2]) - std::filesystem::last_write_time(later[0]),
              1500ms);
    EXPECT_TRUE(std::filesystem::exists(ticks / "Txx.txt")) << "the runs did not build on each other";
    shot("handler-removed");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
