// The animation jobs of the assistance: an actor job whose mover the physics thread advances and
// whose actor the user-interface thread calls with each update, and the job that glides the mouse
// pointer to a point during a lesson.
#pragma once

#include "assistance/Animation_job.h"
#include "assistance/Mover2d.h"

#include "presentation/User_assistance_actor_interface.h"

#include "vqkernel/dataset/data_set_worker.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <mutex>

namespace User_assistance {

// What a job does with its actor at each update; the owners of actor jobs pass call_animation_step.
using Actor_job_operation = void (*)(User_assistance_actor_interface* actor, Animation_job& job);
// Calls the actor's animation_step with the job (nothing without an actor).
void call_animation_step(User_assistance_actor_interface* actor, Animation_job& job);
// The follow callback: calls the actor's target_step with the job (nothing without an actor).
void call_target_step(User_assistance_actor_interface* actor, Animation_job& job);

// Posts one update for the job to the user-interface thread (at most one is in flight: the animator
// skips the job while two are counted).
bool post_job_update(const Job_ptr& job, std::int32_t code, std::function<void()> call);

// An actor's job without a mover: each pass asks the user-interface thread to run the operation on
// the actor (code 312). Offered to owners that want an update and no motion.
class User_assistance_actor_job_base : public Animation_job {
public:
    User_assistance_actor_job_base(User_assistance_actor_interface* actor, Actor_job_operation operation,
                                   bool uses_physics);

    void animate() override;
    User_assistance_actor_interface* actor() const noexcept { return m_actor; }
    Actor_job_operation operation() const noexcept { return m_operation; }

protected:
    // Posts one actor update (code 312); the operation runs on the user-interface thread while the job
    // is open.
    bool post_actor_update();
    // Runs the operation at once on the calling thread, unless the job is closed.
    void call_operation();

    User_assistance_actor_interface* m_actor;
    Actor_job_operation m_operation;
};

class User_assistance_actor_job : public User_assistance_actor_job_base {
public:
    // Without motion parameters the mover takes the defaults; it starts at (0, 0).
    User_assistance_actor_job(User_assistance_actor_interface* actor, Actor_job_operation operation,
                              const physics::Mover2d_params& params);
    User_assistance_actor_job(User_assistance_actor_interface* actor, Actor_job_operation operation,
                              const physics::Mover2d_params* params);
    User_assistance_actor_job(User_assistance_actor_interface* actor, const physics::Mover2d_params* params,
                              Actor_job_operation operation);

    // Direct: the operation runs at once on the animator thread; otherwise an update goes to the
    // user-interface thread (code 312).
    void animate() override;
    void step(float ms) override;

    // The mover is shared by the physics thread and the actor: every use goes through its lock.
    template <class F> auto with_mover(F&& f) {
        std::lock_guard<std::mutex> lock(m_moverLock);
        return f(m_mover);
    }
    physics::Vector2 position();
    bool at_rest();
    bool has_target();

    // The actor's own bookkeeping of the last step.
    std::uint32_t flags = 0;
    physics::Vector2 previous;
    physics::Vector2 current;
    // Set by an owner whose actor tolerates being called on the animator thread.
    std::atomic<bool> direct{false};

private:
    std::mutex m_moverLock;
    physics::Mover2d m_mover;
};

// A member call on a target that the user-interface thread makes at each pass (code 310), with a mover
// the physics thread advances. Offered to owners that want a call on an object of theirs.
class User_interface_job : public Animation_job {
public:
    using Member_call = std::function<void(User_interface_job&)>;

    template <class Target>
    User_interface_job(Target* target, void (Target::*operation)(User_interface_job&),
                       const physics::Mover2d_params* params = nullptr)
        : User_interface_job(bind(target, operation), params) {}
    User_interface_job(Member_call call, const physics::Mover2d_params* params);

    void animate() override;
    void step(float ms) override;

    template <class F> auto with_mover(F&& f) {
        std::lock_guard<std::mutex> lock(m_moverLock);
        return f(m_mover);
    }

private:
    template <class Target>
    static Member_call bind(Target* target, void (Target::*operation)(User_interface_job&)) {
        if (target == nullptr || operation == nullptr)
            return {};
        return [target, operation](User_interface_job& job) { (target->*operation)(job); };
    }

    Member_call m_call;
    std::mutex m_moverLock;
    physics::Mover2d m_mover;
};

// A data-set worker's job watched by the assistance threads while the worker runs it: the animator
// asks for an update of its actor whenever the worker has placed more rows than were last reported
// and the report interval has passed, and once more when the worker is done.
class Data_set_worker_actor_job : public Animation_job {
public:
    // Status bits as the actor reads them.
    enum : std::uint32_t { status_dropped = 0x1, status_finished = 0x2 };
    using Clock = std::function<std::uint32_t()>;

    explicit Data_set_worker_actor_job(Data_set_worker_job* job, long extra = 0);

    bool is_animation_reasonable() override;
    void animate() override;

    // Bit 0: the worker's result will not come (cancelled or failed); bit 1: the worker is done.
    std::uint32_t status() const;
    Data_set_worker_job* worker_job() const noexcept { return m_job.get(); }
    int rows_reported() const noexcept { return m_rowsReported.load(); }

    // Set by the owner before the job is handed over.
    User_assistance_actor_interface* actor = nullptr;
    Actor_job_operation operation = &call_animation_step;
    std::atomic<int> report_interval_ms{2000};
    std::atomic<long> extra{0};
    bool direct = false;
    // The animator's clock (tests set it).
    Clock now = [] { return static_cast<std::uint32_t>(GetTickCount()); };

    // Reporting starts over from now.
    void set_rows_reported(int rows) {
        m_rowsReported = rows;
        m_lastReport = now();
    }

private:
    ipointer<Data_set_worker_job> m_job;
    std::atomic<int> m_rowsReported{0};
    std::atomic<std::uint32_t> m_lastReport{0};
};

// Glides the pointer from where it is to a screen point: it waits first (so the user can follow), then
// moves with the mover; a pointer the user takes away pauses the glide and restarts it after the wait.
// On arrival `on_arrival` runs on the user-interface thread.
class Mouse_move_job : public Animation_job {
public:
    using clock = std::chrono::steady_clock;
    Mouse_move_job(POINT target, std::function<void()> on_arrival,
                   std::chrono::milliseconds wait = std::chrono::milliseconds(2000),
                   const physics::Mover2d_params& params = {});

    void animate() override;
    void step(float ms) override;
    POINT current_point() const;
    // Where the pointer was last put by the glide (the moves that causes are not the user's).
    POINT last_set_point() const;
    POINT target() const noexcept { return m_target; }
    bool arrived() const noexcept { return m_arrived.load(); }

private:
    void start_glide(clock::time_point now);

    POINT m_target;
    std::function<void()> m_onArrival;
    std::chrono::milliseconds m_wait;
    bool m_waiting = true;
    clock::time_point m_start;
    mutable std::mutex m_lock;
    physics::Mover2d m_mover;
    POINT m_current{0, 0};
    POINT m_lastSet{-100000, -100000};
    std::atomic<bool> m_arrived{false};
};

// Makes a mouse-move job the assistance centre's current lesson job (code 309), whose target the
// lesson-playback filter watches.
class Asr_mouse_move_job_message : public Asr_message {
public:
    explicit Asr_mouse_move_job_message(std::shared_ptr<Mouse_move_job> job)
        : Asr_message(asr::current_lesson_job, 0xFFFF), job(std::move(job)) {}
    std::shared_ptr<Mouse_move_job> job;
};

} // namespace User_assistance
