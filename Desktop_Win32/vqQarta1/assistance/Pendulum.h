// A pendulum swinging between two angle limits: a damped spring turns it towards a target angle, or,
// without a target, gravity swings it against friction. Angles are in radians; 3π/2 hangs straight down.
#pragma once

#include "assistance/Mover2d.h"

#include <numbers>

namespace physics {

struct Pendulum_params {
    float mass = 1.0f;
    float length = 1.0f;
    float friction = 0.3f;
    float max_angular_speed = 2000.0f;
    float max_torque = 500.0f;
    float bounce_factor = 0.0f; // share of the angular speed kept, reversed, at a limit
    float min_angle = std::numbers::pi_v<float> / 2.0f;
    float max_angle = 3.0f * std::numbers::pi_v<float> / 2.0f;
    bool bounce_at_min = true;
    bool bounce_at_max = true;
    float gravity = 9.81f;
    float stiffness = 5.0f;
    float rest_threshold = 1.0f;
    float damping_ratio = 0.9f;
};

// Every operation that changes the motion resumes the body, except setting the damping ratio.
class Pendulum : public Physical_object {
public:
    explicit Pendulum(const Pendulum_params& params = {});

    void step(float dt) override;

    float angle() const noexcept { return m_angle; }
    float angular_speed() const noexcept { return m_angular_speed; }
    float target_angle() const noexcept { return m_target_angle; }
    bool has_target() const noexcept { return m_has_target; }
    const Pendulum_params& params() const noexcept { return m_params; }

    // Acts for the next step only; a target's spring replaces it.
    void add_torque(float torque);
    void set_angle(float angle);
    // Limits that coincide are refused; the angle is brought between new ones.
    void set_limits(float min_angle, float max_angle);
    void set_target_angle(float angle);
    void release_target();
    void stop();
    void set_damping_ratio(float ratio) noexcept { m_params.damping_ratio = ratio; }

private:
    float clamped(float angle) const noexcept;

    Pendulum_params m_params;
    float m_torque = 0.0f;
    float m_angle;
    float m_angular_speed = 0.0f;
    float m_target_angle;
    bool m_has_target = false;
};

} // namespace physics
