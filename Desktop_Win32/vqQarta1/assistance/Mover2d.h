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

// A mover that heads for the centre of a cell of a grid.
class Grid_mover2d : public Mover2d {
public:
    explicit Grid_mover2d(const Mover2d_params& params = {});
    void step(float dt) override;
    // Without snapping the target cell becomes the cell of the position; with it the body jumps onto
    // the centre of the target cell.
    void set_cell_size(float width, float height);
    // Places the body and takes its cell as the target cell.
    void place(float x, float y);
    void set_target_cell(int i, int j);
    void set_snap(bool snap) noexcept { m_snap = snap; }
    int target_cell_x() const noexcept { return m_cell_i; }
    int target_cell_y() const noexcept { return m_cell_j; }

private:
    Vector2 cell_centre() const noexcept;

    float m_cell_w = 20.0f, m_cell_h = 20.0f;
    int m_cell_i = 0, m_cell_j = 0;
    bool m_dirty = true;
    bool m_snap = false;
};

struct Pendulum_params {
    float mass = 1.0f;
    float length = 1.0f;
    float friction = 0.3f;
    float max_angular_speed = 2000.0f;
    float max_torque = 500.0f;
    float bounce = 0.0f;
    float min_angle = 1.5707963f;
    float max_angle = 4.712389f;
    bool bounce_min = true;
    bool bounce_max = true;
    float gravity = 9.81f;
    float stiffness = 5.0f;
    float rest_threshold = 1.0f;
    float damping_ratio = 0.9f;
};

// A swinging body between two angles, pulled towards a target angle or swinging under gravity.
class Pendulum : public Physical_object {
public:
    explicit Pendulum(const Pendulum_params& params = {});
    void step(float dt) override;
    void add_torque(float torque) noexcept { m_torque += torque; }
    void set_angle(float angle);
    void set_limits(float min_angle, float max_angle);
    void set_target_angle(float angle);
    void release_target() noexcept { m_has_target = false; }
    void stop() noexcept { m_speed = 0.0f, m_torque = 0.0f; }
    void set_damping_ratio(float ratio) noexcept { m_params.damping_ratio = ratio; }
    float angle() const noexcept { return m_angle; }
    float angular_speed() const noexcept { return m_speed; }

private:
    Pendulum_params m_params;
    float m_torque = 0.0f;
    float m_angle;
    float m_speed = 0.0f;
    float m_target;
    bool m_has_target = false;
};

} // namespace physics
