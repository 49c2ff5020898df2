#include "assistance/Mover2d.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr float mover_step_ms = 20.0f;

physics::Mover2d_params mover_without_drag() {
    physics::Mover2d_params p;
    p.drag = 0.0f;
    p.width = 1000.0f;
    p.height = 1000.0f;
    return p;
}

TEST(Mover2d, ASpringPullsTheBodyOntoItsTargetWithoutOvershootAndItComesToRest) {
    physics::Mover2d m(mover_without_drag());
    m.set_position(10.0f, 50.0f);
    m.set_target(110.0f, 50.0f);
    float furthest = 0.0f;
    int steps = 0;
    for (; steps < 500 && !m.is_paused(); ++steps) {
        m.step(mover_step_ms);
        furthest = std::max(furthest, m.get_position().x);
    }
    ASSERT_TRUE(m.is_paused()) << "the body never came to rest";
    EXPECT_GT(steps, 5) << "critically damped, the body takes its time";
    EXPECT_LE(furthest, 110.0f) << "critical damping never overshoots";
    EXPECT_EQ(m.get_position().x, 110.0f) << "the body snaps onto the target";
    EXPECT_EQ(m.get_position().y, 50.0f);
    EXPECT_EQ(m.get_velocity().x, 0.0f);

    // At rest, steps only count the time; any change of motion wakes the body.
    m.step(mover_step_ms);
    m.step(mover_step_ms);
    EXPECT_EQ(m.paused_time(), 40.0f);
    m.set_target(200.0f, 50.0f);
    EXPECT_FALSE(m.is_paused());
    EXPECT_EQ(m.paused_time(), 0.0f);
    m.step(mover_step_ms);
    EXPECT_GT(m.get_position().x, 110.0f);
}

// However stiff the spring and however short the way, a body with a target comes to rest on it.
TEST(Mover2d, ABodyWithATargetRestsOnItWhateverTheSpringAndTheWay) {
    for (const float stiffness : {1.0f, 13.0f, 20.0f, 60.0f})
        for (const float way : {0.3f, 1.0f, 3.0f, -10.0f, 250.0f}) {
            physics::Mover2d_params p = mover_without_drag();
            p.bounce_low = p.bounce_high = false;
            p.stiffness = stiffness;
            physics::Mover2d m(p);
            m.set_position(0.0f, 500.0f);
            m.set_target(0.0f, 500.0f + way);
            for (int steps = 0; steps < 2000 && !m.is_paused(); ++steps)
                m.step(mover_step_ms);
            ASSERT_TRUE(m.is_paused()) << stiffness << " " << way;
            EXPECT_EQ(m.get_position().y, 500.0f + way) << "stiffness " << stiffness << ", way " << way;
        }
}

TEST(Mover2d, APushActsForOneStepAndIsBoundedByTheLargestForce) {
    physics::Mover2d_params p = mover_without_drag();
    p.max_force = 100.0f;
    physics::Mover2d m(p);
    m.set_position(100.0f, 100.0f);
    m.push(1e6f, 0.0f);
    m.step(mover_step_ms);
    // v = F / m * t = 100 / 0.4 * 0.02
    EXPECT_FLOAT_EQ(m.get_velocity().x, 5.0f);
    m.step(mover_step_ms);
    EXPECT_FLOAT_EQ(m.get_velocity().x, 5.0f) << "without drag the body coasts on at the same speed";
    EXPECT_FLOAT_EQ(m.get_position().x, 100.0f + 2 * 5.0f * 0.02f);
}

TEST(Mover2d, ASlowBodyWithoutTargetComesToRestOnTheNextStep) {
    physics::Mover2d m;
    m.set_position(50.0f, 50.0f);
    m.push(0.1f, 0.0f);
    m.step(mover_step_ms);
    EXPECT_TRUE(m.is_paused());
    EXPECT_EQ(m.get_velocity().x, 0.0f);
}

TEST(Mover2d, DragSlowsACoastingBody) {
    physics::Mover2d_params p;
    p.width = p.height = 10000.0f;
    physics::Mover2d m(p);
    m.set_position(100.0f, 100.0f);
    m.push(4000.0f, 0.0f);
    m.step(mover_step_ms);
    const float first = m.get_velocity().x;
    for (int i = 0; i < 10; ++i)
        m.step(mover_step_ms);
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(m.get_velocity().x, first);
    EXPECT_GT(m.get_velocity().x, 0.0f);
}

TEST(Mover2d, ABodyBouncesOffTheEdgesWithItsSpeedAndStaysInTheArea) {
    struct Case {
        const char* name;
        float x, y, fx, fy;
        float restitution;
        float want_x, want_y, want_vx, want_vy;
    };
    // One step of a push of 1000 gives a speed of 50 (1000 / 0.4 * 0.02), a move of 1 unit.
    const Case cases[] = {
        {"left edge", 0.5f, 50.0f, -1000.0f, 0.0f, 1.0f, 0.0f, 50.0f, 50.0f, 0.0f},
        {"top edge", 50.0f, 0.5f, 0.0f, -1000.0f, 1.0f, 50.0f, 0.0f, 0.0f, 50.0f},
        {"right edge", 99.5f, 50.0f, 1000.0f, 0.0f, 1.0f, 100.0f, 50.0f, -50.0f, 0.0f},
        {"bottom edge, half the speed kept", 50.0f, 99.5f, 0.0f, 1000.0f, 0.5f, 50.0f, 100.0f, 0.0f, -25.0f},
    };
    for (const Case& c : cases) {
        physics::Mover2d_params p;
        p.drag = 0.0f;
        p.restitution = c.restitution;
        physics::Mover2d m(p);
        m.set_position(c.x, c.y);
        m.push(c.fx, c.fy);
        m.step(mover_step_ms);
        EXPECT_FLOAT_EQ(m.get_position().x, c.want_x) << c.name;
        EXPECT_FLOAT_EQ(m.get_position().y, c.want_y) << c.name;
        EXPECT_FLOAT_EQ(m.get_velocity().x, c.want_vx) << c.name;
        EXPECT_FLOAT_EQ(m.get_velocity().y, c.want_vy) << c.name;
    }
}

TEST(Mover2d, MotionCommandsPlaceTheBodyAndItsTarget) {
    physics::Mover2d m(mover_without_drag());
    m.set_position(10.0f, 10.0f);
    m.set_target(300.0f, 400.0f);
    m.step(mover_step_ms);
    ASSERT_GT(m.get_velocity().x, 0.0f);

    m.reverse();
    EXPECT_LT(m.get_velocity().x, 0.0f);
    m.stop();
    EXPECT_EQ(m.get_velocity().x, 0.0f);
    EXPECT_LT(m.get_position().x, 300.0f) << "stop leaves the body where it is";

    m.set_bounds(200.0f, 250.0f);
    EXPECT_EQ(m.get_target().x, 200.0f);
    EXPECT_EQ(m.get_target().y, 250.0f);
    m.halt();
    EXPECT_EQ(m.get_position().x, 200.0f);
    EXPECT_EQ(m.get_position().y, 250.0f);

    m.set_position(20.0f, 30.0f);
    m.hold_position();
    EXPECT_TRUE(m.has_target());
    EXPECT_EQ(m.get_target().x, 20.0f);
    m.release_target();
    EXPECT_FALSE(m.has_target());

    m.set_bounds(-5.0f, 10.0f);
    EXPECT_EQ(m.get_position().x, 0.0f) << "a negative area is a point";
}

} // namespace
