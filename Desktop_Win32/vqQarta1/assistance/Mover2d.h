// Simulated bodies for the user assistance's animations: a point pulled towards a target by a damped
// spring, or coasting against drag inside a bounded area. The owner steps a body with a fixed time step
// and reads its position whenever it animates.
#pragma once

namespace physics {

// A body that comes to rest pauses itself; a paused body is not advanced until it is resumed.
class Physical_object {
public:
    virtual ~Physical_object() = default;
    // Advances the body by dt milliseconds of simulated time.
    virtual void step(float dt) = 0;
    virtual void pause() { m_paused = true; }
    virtual int resume() {
        m_paused = false;
        m_paused_time = 0.0f;
        return 0;
    }
    bool is_paused() const noexcept { return m_paused; }
    // Milliseconds stepped while paused, since the last resume.
    float paused_time() const noexcept { return m_paused_time; }

protected:
    bool m_paused = false;
    float m_paused_time = 0.0f;
};

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Mover2d_params {
    float mass = 0.4f;
    float drag = 0.05f;         // while no target is set
    float max_speed = 25000.0f; // per component
    float max_force = 25000.0f; // per component, of the pushes only
    float restitution = 1.0f;   // speed kept after a bounce
    float width = 100.0f;
    float height = 100.0f;
    bool bounce_low = true;      // off the edges at 0
    bool bounce_high = true;     // off the edges at width and height
    float stiffness = 13.0f;     // of the spring towards the target
    float gravity = 0.0f;        // along +y, while no target is set
    float damping_ratio = 1.0f;  // of the spring, relative to critical damping
    float rest_threshold = 0.5f; // speed, force and distance under which the body comes to rest
};

// Every operation that changes the motion resumes the body, except those that say otherwise.
class Mover2d : public Physical_object {
public:
    explicit Mover2d(const Mover2d_params& params = {}) : m_params(params) {}

    void step(float dt) override;

    // Does not resume.
    Vector2 get_position() const noexcept { return m_position; }
    Vector2 get_velocity() const noexcept { return m_velocity; }
    Vector2 get_target() const noexcept { return m_target; }
    bool has_target() const noexcept { return m_has_target; }
    const Mover2d_params& params() const noexcept { return m_params; }

    void set_position(float x, float y);
    void set_target(float x, float y);
    // The body holds where it is.
    void hold_position();
    // Without a target the body coasts against drag.
    void release_target();
    // Acts for the next step only.
    void push(float fx, float fy);
    // Sets the area and brings position and target into it.
    void set_bounds(float width, float height);
    // Jumps onto the target and stands still.
    void halt();
    // Stands still where it is.
    void stop();
    // Does not resume.
    void reverse();
    // Does not resume.
    void set_damping_ratio(float ratio) noexcept { m_params.damping_ratio = ratio; }

private:
    void integrate(float seconds);

    Mover2d_params m_params;
    Vector2 m_force;
    Vector2 m_position;
    Vector2 m_velocity;
    Vector2 m_target;
    bool m_has_target = false;
};

} // namespace physics
