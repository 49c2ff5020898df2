#include "assistance/Grid_mover2d.h"
#include "assistance/Pendulum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr float body_step_ms = 20.0f;
constexpr float down = 3.0f * std::numbers::pi_v<float> / 2.0f;

physics::Mover2d_params wide_area() {
    physics::Mover2d_params p;
    p.width = p.height = 1000.0f;
    return p;
}

template <class Body> int run_to_rest(Body& body, int limit = 1000) {
    int steps = 0;
    while (!body.is_paused() && steps < limit) {
        body.step(body_step_ms);
        ++steps;
    }
    return steps;
}

TEST(Grid_mover2d, APlacedBodyGlidesToTheCentreOfItsCell) {
    physics::Grid_mover2d m(wide_area());
    m.place(45.0f, 5.0f);
    EXPECT_EQ(m.target_cell().i, 2);
    EXPECT_EQ(m.target_cell().j, 0);
    run_to_rest(m);
    ASSERT_TRUE(m.is_paused());
    EXPECT_EQ(m.get_position().x, 50.0f);
    EXPECT_EQ(m.get_position().y, 10.0f);

    m.set_target_cell(4, 3);
    EXPECT_FALSE(m.is_paused());
    EXPECT_EQ(m.get_target().x, 90.0f);
    EXPECT_EQ(m.get_target().y, 70.0f);
    run_to_rest(m);
    EXPECT_EQ(m.get_position().x, 90.0f);
    EXPECT_EQ(m.get_position().y, 70.0f);
}

TEST(Grid_mover2d, ANewCellSizeKeepsTheCellOfThePositionOrSnapsOntoTheTargetCell) {
    struct Case {
        const char* name;
        bool snap;
        int want_i, want_j;
        float want_x, want_y; // position right after the change
    };
    const Case cases[] = {
        // At (50, 10): cell (1, 0) of 40 x 40, position untouched.
        {"free", false, 1, 0, 50.0f, 10.0f},
        // The target cell (2, 0) stays; the body jumps onto its centre in the new grid.
        {"snapping", true, 2, 0, 100.0f, 20.0f},
    };
    for (const Case& c : cases) {
        physics::Grid_mover2d m(wide_area());
        m.place(45.0f, 5.0f);
        run_to_rest(m);
        m.set_snap(c.snap);
        m.set_cell_size(40.0f, 40.0f);
        EXPECT_FALSE(m.is_paused()) << c.name;
        EXPECT_EQ(m.target_cell().i, c.want_i) << c.name;
        EXPECT_EQ(m.target_cell().j, c.want_j) << c.name;
        EXPECT_EQ(m.get_position().x, c.want_x) << c.name;
        EXPECT_EQ(m.get_position().y, c.want_y) << c.name;
        run_to_rest(m);
        const physics::Vector2 centre = m.centre_of(m.target_cell());
        EXPECT_EQ(m.get_position().x, centre.x) << c.name;
        EXPECT_EQ(m.get_position().y, centre.y) << c.name;
    }
}

TEST(Grid_mover2d, CellsTruncateTowardsZeroAndSurviveADegenerateGrid) {
    physics::Grid_mover2d m(wide_area());
    EXPECT_EQ(m.cell_of(-5.0f, 39.9f).i, 0);
    EXPECT_EQ(m.cell_of(-25.0f, 39.9f).i, -1);
    EXPECT_EQ(m.cell_of(-5.0f, 39.9f).j, 1);
    m.set_cell_size(0.0f, 0.0f);
    // 0 / 0 and x / 0 give no finite index; the cell stays a number.
    EXPECT_EQ(m.cell_of(0.0f, 0.0f).i, 0);
    EXPECT_EQ(m.cell_of(5.0f, -5.0f).i, std::numeric_limits<int>::max());
    EXPECT_EQ(m.cell_of(5.0f, -5.0f).j, std::numeric_limits<int>::min());
}

TEST(Pendulum, HangsStillAtRestAndSwingsBackUnderGravity) {
    physics::Pendulum p;
    EXPECT_EQ(p.angle(), down);
    p.step(body_step_ms);
    EXPECT_TRUE(p.is_paused()) << "hanging straight down nothing moves it";
    p.step(body_step_ms);
    EXPECT_EQ(p.paused_time(), 20.0f);

    p.set_angle(down - 1.0f);
    EXPECT_EQ(p.paused_time(), 0.0f);
    p.step(body_step_ms);
    EXPECT_GT(p.angular_speed(), 0.0f) << "gravity turns it towards the bottom";
    const int steps = run_to_rest(p, 5000);
    ASSERT_TRUE(p.is_paused());
    EXPECT_GT(steps, 5);
    EXPECT_NEAR(p.angle(), down, 0.2f) << "friction leaves it near the bottom";
}

TEST(Pendulum, ATargetAngleIsReachedAndHeldInsideTheLimits) {
    physics::Pendulum p;
    p.set_target_angle(100.0f);
    EXPECT_EQ(p.target_angle(), p.params().max_angle) << "a target beyond the limit is brought to it";
    p.set_target_angle(down - 1.2f);
    const int steps = run_to_rest(p, 5000);
    ASSERT_TRUE(p.is_paused());
    EXPECT_GT(steps, 1);
    EXPECT_EQ(p.angle(), down - 1.2f) << "within the rest threshold it snaps onto the target";

    // A push against a target is replaced by the spring in the same step.
    p.add_torque(400.0f);
    p.step(body_step_ms);
    EXPECT_EQ(p.angle(), down - 1.2f);
    EXPECT_TRUE(p.is_paused());
}

TEST(Pendulum, ALimitStopsOrBouncesTheSwing) {
    struct Case {
        float bounce_factor;
        float want_speed_sign; // after the limit
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.5f, -1.0f}}) {
        SCOPED_TRACE(c.bounce_factor);
        physics::Pendulum_params params;
        params.bounce_factor = c.bounce_factor;
        params.gravity = 0.0f;
        params.friction = 0.0f;
        params.max_torque = 10000.0f;
        physics::Pendulum p(params);
        p.set_angle(params.max_angle - 0.01f);
        p.add_torque(5000.0f);
        p.step(body_step_ms);
        EXPECT_EQ(p.angle(), params.max_angle);
        if (c.want_speed_sign == 0.0f)
            EXPECT_EQ(p.angular_speed(), 0.0f);
        else
            EXPECT_LT(p.angular_speed(), 0.0f);
    }
}

TEST(Pendulum, LimitsThatCoincideAreRefusedAndReversedOnesStillBound) {
    physics::Pendulum p;
    p.set_limits(1.0f, 1.0f);
    EXPECT_EQ(p.params().min_angle, std::numbers::pi_v<float> / 2.0f);
    p.set_limits(2.0f, 1.0f);
    EXPECT_EQ(p.params().min_angle, 1.0f);
    EXPECT_EQ(p.params().max_angle, 2.0f);
    EXPECT_EQ(p.angle(), 2.0f) << "the angle is brought between the new limits";
    p.set_angle(-3.0f);
    EXPECT_EQ(p.angle(), 1.0f);
}

} // namespace
