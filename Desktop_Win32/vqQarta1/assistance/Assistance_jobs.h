// The animation jobs of the assistance: an actor job whose mover the physics thread advances and
// whose actor the user-interface thread calls with each update, and the job that glides the mouse
// pointer to a point during a lesson.
#pragma once

#include "assistance/Animation_job.h"
#include "assistance/Mover2d.h"

#include "vqkernel/dataset/data_set_worker.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <mutex>

namespace User_assistance {

// Whoever a job animates: called on the user-interface thread with each update of its jobs.
class User_assistance_actor_interface {
public:
    virtual ~User_assistance_actor_interface() = default;
    virtual void animation_step(Animation_job& job) = 0;
};

// What a job does with its actor at each update; the owners of actor jobs pass call_animation_step.
using Actor_job_operation = void (*)(User_assistance_actor_interface* actor, Animation_job& job);
// Calls the actor's animation_step with the job (nothing without an actor).
void call_animation_step(User_assistance_actor_interface* actor, Animation_job& job);

// Posts one update for the job to the user-interface thread (at most one is in flight: the animator
// skips the job while two are counted).
bool post_job_update(const Job_ptr& job, std::int32_t code, std::function<void()> call);

class User_assistance_actor_job : public Animation_job {
public:
    User_assistance_actor_job(User_assistance_actor_interface* actor, Actor_job_operation operation,
                              const physics::Mover2d_params& params);

    // Asks the user-interface thread to run the operation on the actor (code 312).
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

private:
    User_assistance_actor_interface* m_actor;
    Actor_job_operation m_operation;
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

} // namespace User_assistance
