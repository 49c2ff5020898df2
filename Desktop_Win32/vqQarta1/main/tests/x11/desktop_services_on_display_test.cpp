// The desktop services at the display: long work shows the progress frame, which paints on a thread of
// its own while the program is busy.
#include "x_fixture.h"

#include <chrono>
#include <string>

namespace x11test {
namespace {

using namespace std::chrono_literals;

class DesktopServicesOnDisplay : public OnDisplay {};

// Opening a large project takes longer than half a second: the frame comes, titled with the work and
// the project's name, and goes once the project is open.
TEST_P(DesktopServicesOnDisplay, OpeningALargeProjectShowsTheProgressFrameUntilItIsOpen) {
    const std::filesystem::path project =
        make_project("large.qvp", "dim i, a\n"
                                  "for i = 1 to 100000\n"
                                  "  a = self.Activities.CreateNewElement()\n"
                                  "  a.Name = \"Activity \" & i\n"
                                  "next\n");
    start_program({project.string()});
    const auto frame = wait_window([](const Top_window& w) { return w.title == "progress_bar_frame"; }, 60s);
    ASSERT_TRUE(frame) << "no progress frame while the large project opened";
    shot("progress-frame");
    EXPECT_EQ(frame->client.w, 400);
    EXPECT_EQ(frame->client.h, 52) << "the frame has a title line";
    EXPECT_TRUE(wait_gone(frame->id)) << "the frame stayed after the project opened";
    ASSERT_TRUE(wait_main_window());
    shot("opened");
}

INSTANTIATE_TEST_SUITE_P(X, DesktopServicesOnDisplay, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "openbox" : "bare");
                         });

} // namespace
} // namespace x11test
