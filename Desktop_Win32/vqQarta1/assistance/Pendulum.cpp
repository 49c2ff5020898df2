#include "assistance/Pendulum.h"

#include <algorithm>
#include <cmath>

namespace physics {

Pendulum::Pendulum(const Pendulum_params& params)
    : m_params(params), m_angle(params.max_angle), m_target_angle(params.max_angle) {}

float Pendulum::clamped(float angle) const noexcept {
    const float lo = std::min(m_params.min_angle, m_params.max_angle);
    const float hi = std::max(m_params.min_angle, m_params.max_angle);
    return std::clamp(angle, lo, hi);
}

void Pendulum::step(float dt) {
    if (m_paused) {
        m_paused_time += dt;
        return;
    }
    const Pendulum_params& p = m_params;
    m_torque = std::clamp(m_torque, -p.max_torque, p.max_torque);
    if (m_has_target) {
        const float d = m_target_angle - m_angle;
        if (std::abs(d) < p.rest_threshold) {
            m_angle = m_target_angle;
            m_angular_speed = 0.0f;
            m_torque = 0.0f;
        } else {
            m_torque =
                p.stiffness * d - 2.0f * p.damping_ratio * std::sqrt(p.stiffness * p.mass) * m_angular_speed;
        }
    } else {
        m_torque -= p.friction * m_angular_speed;
    }

    const float t = dt * 0.001f;
    if (!m_has_target)
        m_torque -= std::sin(m_angle - 3.0f * std::numbers::pi_v<float> / 2.0f) * p.gravity / p.length;
    m_angular_speed += m_torque / p.mass * t;
    m_angular_speed = std::clamp(m_angular_speed, -p.max_angular_speed, p.max_angular_speed);
    m_angle += m_angular_speed * t;
    if ((p.bounce_at_min && m_angle < p.min_angle) || (p.bounce_at_max && m_angle > p.max_angle)) {
        m_angular_speed = -p.bounce_factor * m_angular_speed;
        m_angle = clamped(m_angle);
    }

    if (std::abs(m_angular_speed) < p.rest_threshold && std::abs(m_torque) < p.rest_threshold) {
        m_angular_speed = 0.0f;
        m_torque = 0.0f;
        pause();
    }
    m_torque = 0.0f;
}

void Pendulum::add_torque(float torque) {
    m_torque += torque;
    resume();
}

void Pendulum::set_angle(float angle) {
    m_angle = clamped(angle);
    resume();
}

void Pendulum::set_limits(float min_angle, float max_angle) {
    if (min_angle == max_angle)
        return;
    // Limits given the wrong way round still bound the same range.
    m_params.min_angle = std::min(min_angle, max_angle);
    m_params.max_angle = std::max(min_angle, max_angle);
    m_angle = clamped(m_angle);
    resume();
}

void Pendulum::set_target_angle(float angle) {
    m_target_angle = clamped(angle);
    m_has_target = true;
    resume();
}

void Pendulum::release_target() {
    m_has_target = false;
    resume();
}

void Pendulum::stop() {
    m_angular_speed = 0.0f;
    m_torque = 0.0f;
    resume();
}

} // namespace physics
