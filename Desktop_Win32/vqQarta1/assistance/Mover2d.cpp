#include "assistance/Mover2d.h"

#include <algorithm>
#include <cmath>

namespace physics {
namespace {

float mover_length(Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

Vector2 mover_clamped(Vector2 v, float m) {
    return {std::clamp(v.x, -m, m), std::clamp(v.y, -m, m)};
}

Vector2 mover_normalised(Vector2 v) {
    const float l = mover_length(v);
    return l > 0.0f ? Vector2{v.x / l, v.y / l} : Vector2{};
}

} // namespace

void Mover2d::step(float dt) {
    if (m_paused) {
        m_paused_time += dt;
        return;
    }
    // Only what was pushed is bounded; the spring's and the drag's forces come on top.
    m_force = mover_clamped(m_force, m_params.max_force);
    if (m_has_target) {
        const Vector2 d{m_target.x - m_position.x, m_target.y - m_position.y};
        if (mover_length(d) < m_params.rest_threshold && mover_length(m_velocity) < m_params.rest_threshold) {
            m_position = m_target;
            m_velocity = {};
            m_force = {};
        } else {
            const float damping =
                2.0f * m_params.damping_ratio * std::sqrt(m_params.stiffness * m_params.mass);
            m_force.x += d.x * m_params.stiffness - m_velocity.x * damping;
            m_force.y += d.y * m_params.stiffness - m_velocity.y * damping;
        }
    } else {
        const float drag = m_params.drag * m_params.mass * -9.81f;
        m_force.y += m_params.gravity * m_params.mass;
        m_force.x += m_velocity.x * drag;
        m_force.y += m_velocity.y * drag;
    }
    integrate(dt * 0.001f);
    if (mover_length(m_velocity) < m_params.rest_threshold &&
        mover_length(m_force) < m_params.rest_threshold) {
        // Spring and damping can cancel short of the target: a body with a target rests on it.
        if (m_has_target)
            m_position = m_target;
        m_velocity = {};
        m_force = {};
        pause();
    }
    m_force = {};
}

void Mover2d::integrate(float t) {
    m_velocity.x += m_force.x / m_params.mass * t;
    m_velocity.y += m_force.y / m_params.mass * t;
    m_velocity = mover_clamped(m_velocity, m_params.max_speed);
    m_position.x += m_velocity.x * t;
    m_position.y += m_velocity.y * t;

    Vector2 n = mover_normalised(m_velocity);
    bool bounced = false;
    if (m_params.bounce_low && m_position.y < 0.0f) {
        n.y = std::abs(n.y);
        bounced = true;
    } else if (m_params.bounce_high && m_position.y > m_params.height) {
        n.y = -std::abs(n.y);
        bounced = true;
    }
    if (m_params.bounce_low && m_position.x < 0.0f) {
        n.x = std::abs(n.x);
        bounced = true;
    } else if (m_params.bounce_high && m_position.x > m_params.width) {
        n.x = -std::abs(n.x);
        bounced = true;
    }
    if (!bounced)
        return;
    const float speed = mover_length(m_velocity) * m_params.restitution;
    m_velocity = {n.x * speed, n.y * speed};
    m_position.x = std::clamp(m_position.x, 0.0f, m_params.width);
    m_position.y = std::clamp(m_position.y, 0.0f, m_params.height);
}

void Mover2d::set_position(float x, float y) {
    m_position = {x, y};
    resume();
}

void Mover2d::set_target(float x, float y) {
    m_target = {x, y};
    m_has_target = true;
    resume();
}

void Mover2d::hold_position() {
    m_target = m_position;
    m_has_target = true;
    resume();
}

void Mover2d::release_target() {
    m_has_target = false;
    resume();
}

void Mover2d::push(float fx, float fy) {
    m_force.x += fx;
    m_force.y += fy;
    resume();
}

void Mover2d::set_bounds(float width, float height) {
    // An area cannot be smaller than a point.
    width = std::max(0.0f, width);
    height = std::max(0.0f, height);
    m_params.width = width;
    m_params.height = height;
    m_position = {std::clamp(m_position.x, 0.0f, width), std::clamp(m_position.y, 0.0f, height)};
    m_target = {std::clamp(m_target.x, 0.0f, width), std::clamp(m_target.y, 0.0f, height)};
    resume();
}

void Mover2d::halt() {
    m_position = m_target;
    m_velocity = {};
    m_force = {};
    resume();
}

void Mover2d::stop() {
    m_velocity = {};
    m_force = {};
    resume();
}

void Mover2d::reverse() {
    m_velocity = {-m_velocity.x, -m_velocity.y};
}

} // namespace physics
