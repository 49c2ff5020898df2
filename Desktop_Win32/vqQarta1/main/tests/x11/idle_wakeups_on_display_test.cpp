// The program at rest on a display sleeps: with a project open and nothing happening, none of its
// threads wakes (no timer, no sampler, no helper thread ticks), counted by the kernel's switches of
// every thread of the process.
#include "x_fixture.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace x11test {
namespace {

using namespace std::chrono_literals;

// The context switches of every thread of the process so far, from the kernel's accounts.
long long context_switches(long pid) {
    long long total = 0;
    std::error_code ec;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stoll(line.substr(line.find(':') + 1));
    }
    return total;
}

class AtRest : public OnDisplay {};

TEST_P(AtRest, AnIdleProgramWithAProjectOpenDoesNotWakeUp) {
    start_program({make_project("rest.qvp").string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    expect_keeps_geometry(main->id, 1500ms, "the main window");
    ASSERT_TRUE(wait_ready()) << "the program never said it was ready after start-up";
    // Start-up work done: the first three quiet seconds in which nothing woke, within a minute. A
    // program that ticks (a timer, a sampler, a helper thread) never has one.
    const auto quiet = [this] {
        const long long first = context_switches(program_pid());
        std::this_thread::sleep_for(3s);
        return context_switches(program_pid()) == first;
    };
    EXPECT_TRUE(wait_until(quiet, 60s)) << "some thread of the idle program woke in every three seconds";
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, AtRest, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
