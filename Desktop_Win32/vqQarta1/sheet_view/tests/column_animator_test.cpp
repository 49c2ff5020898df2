// A header dragged along the header row: the drag's own mouse loop, the slides of the headers it
// passes as animator jobs, their band-move steps, the 120 places and the drop's flight.
#include "sheet_view/Column_animator.h"

#include "assistance/User_assistance_center.h"
#include "document/Drag_object.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

namespace {

using SL = Spreadsheet_layout;
constexpr std::int32_t ten_a_pixel = 100000;
constexpr int window_x = 100, window_y = 50;

// What the table is told of each step and of the drop: one entry's command codes, and the band move
// when it carries one.
struct Band_move {
    RECT ahead, behind, header;
    POINT position;
    std::uint32_t fill;
    bool moving;
};
struct Recording_target final : User_assistance_interface {
    using User_assistance_interface::update_content;
    long update_content(long, Update_content_commands* commands) override {
        std::vector<std::uint32_t> codes;
        for (const Update_content_command* c = commands->first_command(); c; c = c->next) {
            codes.push_back(c->code());
            if (const auto* m = dynamic_cast<const Column_band_move_command*>(c))
                moves.push_back({m->ahead, m->behind, m->header, m->position, m->fill, m->moving});
        }
        entries.push_back(std::move(codes));
        return 1;
    }
    std::vector<std::vector<std::uint32_t>> entries;
    std::vector<Band_move> moves;
};

// Posted between the moves, so that a test sees the drag as it stands after each: one look a message.
std::deque<std::function<void()>> g_looks;
LRESULT CALLBACK probe_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP && !g_looks.empty()) {
        const std::function<void()> look = std::move(g_looks.front());
        g_looks.pop_front();
        look();
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// A sheet whose columns change order with the animator's swaps, shown in a window at (100, 50): ten
// sheet units a pixel, a header row 50 pixels deep.
struct Column_drag : ::testing::Test {
    std::vector<std::int32_t> widths{1000, 1500, 1000, 1000, 1000}; // by place, sheet units
    std::vector<std::pair<int, int>> swaps;
    Recording_target target;
    HWND window = nullptr;
    HWND probe = nullptr;
    Column_animator animator;
    Mouse_manipulator_data data;

    void SetUp() override {
        window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, window_x, window_y, 1800, 400,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = probe_proc;
        wc.lpszClassName = "Column_drag_probe";
        RegisterClassA(&wc);
        probe = CreateWindowExA(0, "Column_drag_probe", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(probe, nullptr);
    }
    void TearDown() override {
        g_looks.clear();
        DestroyWindow(probe);
        DestroyWindow(window);
    }

    Sheet_geometry sheet() const {
        SL l = blank_view_layout();
        l[SL::client_x] = std::accumulate(widths.begin(), widths.end(), 0);
        l[SL::client_y] = 3000;
        l[SL::header_size] = 500;
        std::vector<Sheet_view_column> columns;
        for (const std::int32_t w : widths)
            columns.push_back({w, true, 1});
        return Sheet_geometry(l, columns, std::vector<Sheet_view_row>(4, Sheet_view_row{450}), ten_a_pixel,
                              ten_a_pixel);
    }
    void move(int x, int y = 20) { PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
    void look(std::function<void()> at) {
        g_looks.push_back(std::move(at));
        PostMessageA(probe, WM_APP, 0, 0);
    }
    // Presses the column's header at x (table pixels) and runs the drag over the moves posted before,
    // until the release at release_x.
    int drag_then_release(int column, int press_x, int release_x) {
        PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(release_x, 20));
        const Sheet_rect h = sheet().range_device_rect(column, -1, column, -1, Sheet_geometry::band_header);
        data = Mouse_manipulator_data{};
        data.press = POINT{press_x, 20};
        data.column = column;
        return animator.begin_drag(
            data, Column_drag_description{{h.left, h.top, h.right, h.bottom}, column, nullptr}, window,
            [this] { return sheet(); },
            [this](int a, int b) {
                swaps.emplace_back(a, b);
                std::swap(widths[static_cast<std::size_t>(a)], widths[static_cast<std::size_t>(b)]);
                return true;
            },
            &target);
    }
    std::vector<int> first_places(int n) const {
        return {animator.place_map().begin(), animator.place_map().begin() + n};
    }
    static RECT image_rect(const Column_animator& a) {
        RECT r{};
        GetWindowRect(a.image()->GetSafeHwnd(), &r);
        return r;
    }
    RECT image_rect() const { return image_rect(animator); }
    // The jobs a test keeps open and steps by hand, as the animator thread would.
    std::vector<std::shared_ptr<Column_animator_job>> kept;
    void keep_jobs() {
        animator.set_job_sink([this](const std::shared_ptr<User_assistance::Animation_job>& job) {
            kept.push_back(std::dynamic_pointer_cast<Column_animator_job>(job));
            return true;
        });
    }
};

// With the assistance running, each header the image passes slides as a job of the animator thread;
// the drop flies the image into the column's place, waits for every job and repaints once.
TEST_F(Column_drag, TheSlidesAndTheDropsFlightRunOnTheAnimatorAndTheDropWaitsForThem) {
    User_assistance::User_assistance_center centre;
    ASSERT_TRUE(centre.ensure_animator_thread());
    struct Case {
        const char* name;
        std::vector<int> moves;
        std::vector<std::pair<int, int>> swaps;
        std::vector<int> places;
        int lands_at; // the image's left edge at the end of its flight, table pixels
    };
    const Case cases[] = {
        {"past the middles of the next two headers", {190, 310}, {{0, 1}, {1, 2}}, {1, 2, 0, 3, 4}, 250},
        {"dropped where it started, it still flies home", {70, 50}, {}, {0, 1, 2, 3, 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        widths = {1000, 1500, 1000, 1000, 1000};
        swaps.clear();
        target = Recording_target{};
        Column_animator fresh;
        for (const int x : c.moves)
            move(x);
        PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(c.moves.back(), 20));
        const Sheet_rect h = sheet().range_device_rect(0, -1, 0, -1, Sheet_geometry::band_header);
        Mouse_manipulator_data d;
        d.press = POINT{50, 20};
        d.column = 0;
        EXPECT_EQ(fresh.begin_drag(
                      d, Column_drag_description{{h.left, h.top, h.right, h.bottom}, 0, nullptr}, window,
                      [this] { return sheet(); },
                      [this](int a, int b) {
                          swaps.emplace_back(a, b);
                          std::swap(widths[static_cast<std::size_t>(a)], widths[static_cast<std::size_t>(b)]);
                          return true;
                      },
                      &target),
                  1)
            << "the release ends the drag's loop";
        EXPECT_EQ(swaps, c.swaps);
        EXPECT_EQ((std::vector<int>{fresh.place_map().begin(), fresh.place_map().begin() + 5}), c.places);
        EXPECT_FALSE(fresh.finish_drag(d));
        ASSERT_NE(fresh.last_job(), nullptr) << "the flight";
        EXPECT_TRUE(fresh.last_job()->is_closed() && fresh.last_job()->unlinked.load())
            << "the drop returns once the animator retired its jobs";
        EXPECT_EQ(fresh.listed_jobs(), 0u);
        ASSERT_FALSE(target.entries.empty());
        EXPECT_EQ(target.entries.back(), std::vector<std::uint32_t>{Column_animator::refresh_code})
            << "one refresh of the table at the end";
        for (std::size_t i = 0; i + 1 < target.entries.size(); ++i)
            EXPECT_EQ(target.entries[i], (std::vector<std::uint32_t>{Column_band_move_command::command_code,
                                                                     Column_animator::refresh_code}))
                << "each step paints its band move and refreshes, entry " << i;
        EXPECT_EQ(target.entries.size() > 1, !c.swaps.empty()) << "steps are painted only for slides";
        if (!target.moves.empty()) {
            EXPECT_FALSE(target.moves.back().moving) << "the last step shows the header at its target";
            EXPECT_EQ(target.moves.back().fill, 0xFFFFFFu);
        }
        RECT r{};
        GetWindowRect(fresh.image()->GetSafeHwnd(), &r);
        EXPECT_EQ(r.left, window_x + c.lands_at);
        EXPECT_EQ(r.top, window_y);
        EXPECT_FALSE(IsWindowVisible(fresh.image()->GetSafeHwnd())) << "the image goes with the drop";
    }
    EXPECT_TRUE(centre.stop_threads());
}

// Moving back over a header that is still sliding turns its job round instead of starting another;
// the image keeps the grab offset; over no column of the sheet nothing moves.
TEST_F(Column_drag, MovingBackOverASlidingHeaderTurnsItsJobRound) {
    keep_jobs();
    std::vector<LONG> image_left;
    int running_after_first = 0;
    move(190);
    look([&] {
        image_left.push_back(image_rect().left);
        running_after_first = animator.running_jobs();
    });
    move(310, -40); // above the sheet: on the header row this would pass the next middle
    look([&] { image_left.push_back(image_rect().left); });
    move(60);
    EXPECT_EQ(drag_then_release(0, 50, 60), 1);
    EXPECT_EQ(running_after_first, 1);
    ASSERT_EQ(image_left.size(), 2u);
    EXPECT_EQ(image_left[0], window_x + 190 - 50) << "the cursor less the grab offset";
    EXPECT_EQ(image_left[1], window_x + 310 - 50) << "the image follows off the sheet too";
    EXPECT_EQ(swaps, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));
    EXPECT_EQ(first_places(3), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(kept.size(), 1u) << "no second job for the header that turns back";
    EXPECT_EQ(animator.running_jobs(), 2) << "the turned job is listed once more";
    const Column_animator_job& job = *kept.front();
    EXPECT_TRUE(job.reversed);
    EXPECT_EQ(job.from, 0);
    EXPECT_EQ(job.to, 1);
    EXPECT_EQ(job.distance, 1);
    EXPECT_EQ(job.target_x, 100.0f) << "back to where it started";
    EXPECT_EQ(animator.job_at(1), &job);
    EXPECT_EQ(animator.job_at(0), nullptr);
    animator.finish_drag(data);
}

// A step paints the band the header moves into and the one it leaves, each up to the neighbouring
// header that slides along, on the UI thread and before the step returns.
TEST_F(Column_drag, EachStepPaintsTheBandsUpToTheHeadersThatSlideAlong) {
    widths = {1000, 1000, 1000, 1000, 1000};
    keep_jobs();
    move(260); // past the middle of the third header: two slides at once
    ASSERT_EQ(drag_then_release(0, 50, 260), 1);
    ASSERT_EQ(kept.size(), 2u);
    Column_animator_job& second = *kept[0]; // from place 1 to 0
    Column_animator_job& third = *kept[1];  // from place 2 to 1
    EXPECT_EQ(second.start_x, 100.0f);
    EXPECT_EQ(second.target_x, 0.0f);
    EXPECT_EQ(third.start_x, 200.0f);
    EXPECT_EQ(third.target_x, 100.0f);
    const RECT column = animator.column_rect(1);
    second.with_mover([](physics::Mover2d& m) { m.set_position(90, 0); });
    animator.animation_step(second);
    third.with_mover([](physics::Mover2d& m) { m.set_position(190, 0); });
    animator.animation_step(third);
    ASSERT_EQ(target.moves.size(), 2u);
    EXPECT_EQ(target.entries[0], (std::vector<std::uint32_t>{0x10201020u, 4097u}));
    const auto band = [&](const RECT& r) { return std::vector<LONG>{r.left, r.top, r.right, r.bottom}; };
    const LONG top = column.top, bottom = column.bottom;
    EXPECT_EQ(band(target.moves[0].ahead), (std::vector<LONG>{0, top, 90, bottom}));
    EXPECT_EQ(band(target.moves[0].behind), (std::vector<LONG>{190, top, 200, bottom}))
        << "up to the header sliding after it";
    EXPECT_EQ(band(target.moves[1].ahead), (std::vector<LONG>{190, top, 190, bottom}))
        << "up to the header sliding before it";
    EXPECT_EQ(band(target.moves[1].behind), (std::vector<LONG>{290, top, 300, bottom}));
    EXPECT_EQ(band(target.moves[1].header), (std::vector<LONG>{200, top, 300, bottom}));
    EXPECT_EQ(target.moves[1].position.x, 190);
    EXPECT_TRUE(target.moves[1].moving);

    // At its target and at rest the job is done and leaves its place.
    second.with_mover([](physics::Mover2d& m) {
        m.set_position(0, 0);
        m.set_target(0, 0);
        m.step(20);
    });
    animator.animation_step(second);
    EXPECT_FALSE(target.moves.back().moving);
    EXPECT_TRUE(second.is_closed());
    EXPECT_EQ(animator.job_at(0), nullptr);
    const std::size_t painted = target.moves.size();
    animator.animation_step(second);
    EXPECT_EQ(target.moves.size(), painted) << "a job done paints no more";
    animator.finish_drag(data);
}

// The animator has 120 places: no header slides past place 119, and a header dragged from beyond it
// moves nothing, while the image follows the mouse all the same.
TEST_F(Column_drag, NoHeaderSlidesPastTheLastOfTheHundredAndTwentyPlaces) {
    widths.assign(150, 100); // ten pixels each
    animator.set_job_sink(nullptr);
    LONG image_left = 0;
    move(1495);
    look([&] { image_left = image_rect().left; });
    EXPECT_EQ(drag_then_release(0, 5, 1495), 1);
    EXPECT_EQ(swaps.size(), 119u);
    EXPECT_EQ(animator.current_place(), 119);
    EXPECT_EQ(image_left, window_x + 1490);
    animator.finish_drag(data);

    swaps.clear();
    Column_animator beyond;
    move(1000);
    look([&] { image_left = image_rect(beyond).left; });
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(1000, 20));
    const Sheet_rect h = sheet().range_device_rect(130, -1, 130, -1, Sheet_geometry::band_header);
    Mouse_manipulator_data d;
    d.press = POINT{1305, 20};
    d.column = 130;
    beyond.set_job_sink(nullptr);
    beyond.begin_drag(
        d, Column_drag_description{{h.left, h.top, h.right, h.bottom}, 130, nullptr}, window,
        [this] { return sheet(); },
        [this](int a, int b) {
            swaps.emplace_back(a, b);
            return true;
        },
        &target);
    EXPECT_TRUE(swaps.empty());
    EXPECT_EQ(beyond.current_place(), 130);
    EXPECT_EQ(image_left, window_x + 1000 - 5);
    beyond.finish_drag(d);
}

} // namespace
