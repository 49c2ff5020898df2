#include "assistance/Assistance_jobs.h"

#include "assistance/User_assistance_center.h"

#include <cmath>

namespace User_assistance {

bool post_job_update(const Job_ptr& job, std::int32_t code, std::function<void()> call) {
    ++job->pending_updates;
    const bool posted =
        post_from_this_thread(new Asr_animation_update_message(code, job, std::move(call)), asr::ui);
    if (User_assistance_center* centre = User_assistance_center::instance())
        centre->wake_ui_thread(User_assistance_center::wake_idle);
    return posted;
}

void call_animation_step(User_assistance_actor_interface* actor, Animation_job& job) {
    if (actor != nullptr)
        actor->animation_step(job);
}

void call_target_step(User_assistance_actor_interface* actor, Animation_job& job) {
    if (actor != nullptr)
        actor->target_step(job);
}

User_assistance_actor_job_base::User_assistance_actor_job_base(User_assistance_actor_interface* actor,
                                                               Actor_job_operation operation,
                                                               bool uses_physics)
    : Animation_job(uses_physics), m_actor(actor), m_operation(operation) {}

bool User_assistance_actor_job_base::post_actor_update() {
    // The actor is called only while the job is open: its owner closes the job before it goes.
    auto self = std::static_pointer_cast<User_assistance_actor_job_base>(shared_from_this());
    return post_job_update(self, asr::actor_update, [self] {
        if (!self->is_closed() && self->m_actor && self->m_operation)
            self->m_operation(self->m_actor, *self);
    });
}

void User_assistance_actor_job_base::call_operation() {
    if (!is_closed() && m_actor && m_operation)
        m_operation(m_actor, *this);
}

void User_assistance_actor_job_base::animate() {
    post_actor_update();
}

User_assistance_actor_job::User_assistance_actor_job(User_assistance_actor_interface* actor,
                                                     Actor_job_operation operation,
                                                     const physics::Mover2d_params& params)
    : User_assistance_actor_job_base(actor, operation, true), m_mover(params) {}

User_assistance_actor_job::User_assistance_actor_job(User_assistance_actor_interface* actor,
                                                     Actor_job_operation operation,
                                                     const physics::Mover2d_params* params)
    : User_assistance_actor_job(actor, operation, params ? *params : physics::Mover2d_params{}) {}

User_assistance_actor_job::User_assistance_actor_job(User_assistance_actor_interface* actor,
                                                     const physics::Mover2d_params* params,
                                                     Actor_job_operation operation)
    : User_assistance_actor_job(actor, operation, params) {}

void User_assistance_actor_job::animate() {
    if (direct)
        call_operation();
    else
        post_actor_update();
}

void User_assistance_actor_job::step(float ms) {
    std::lock_guard<std::mutex> lock(m_moverLock);
    m_mover.step(ms);
}

physics::Vector2 User_assistance_actor_job::position() {
    return with_mover([](physics::Mover2d& m) { return m.get_position(); });
}

bool User_assistance_actor_job::at_rest() {
    return with_mover([](physics::Mover2d& m) { return m.is_paused(); });
}

bool User_assistance_actor_job::has_target() {
    return with_mover([](physics::Mover2d& m) { return m.has_target(); });
}

User_interface_job::User_interface_job(Member_call call, const physics::Mover2d_params* params)
    : Animation_job(true), m_call(std::move(call)), m_mover(params ? *params : physics::Mover2d_params{}) {}

void User_interface_job::animate() {
    auto self = std::static_pointer_cast<User_interface_job>(shared_from_this());
    post_job_update(self, asr::ui_update, [self] {
        if (!self->is_closed() && self->m_call)
            self->m_call(*self);
    });
}

void User_interface_job::step(float ms) {
    std::lock_guard<std::mutex> lock(m_moverLock);
    m_mover.step(ms);
}

Data_set_worker_actor_job::Data_set_worker_actor_job(Data_set_worker_job* job, long extra_word)
    : Animation_job(false), extra(extra_word), m_job(job) {}

std::uint32_t Data_set_worker_actor_job::status() const {
    if (!m_job)
        return status_dropped | status_finished;
    const std::uint32_t s = m_job->get_status();
    std::uint32_t out = 0;
    if (m_job->is_cancelled() || (s & Data_set_worker_job::status_failed))
        out |= status_dropped;
    if (s & Data_set_worker_job::status_completed)
        out |= status_finished;
    return out;
}

bool Data_set_worker_actor_job::is_animation_reasonable() {
    const bool finished = (status() & (status_finished | status_dropped)) != 0;
    if (m_job && m_job->get_kind() == Data_set_worker_job::kind_row_numbers)
        return finished;
    const int collected = m_job ? m_job->get_rows_collected() : 0;
    const std::uint32_t t = now();
    if (collected > m_rowsReported.load() && t - m_lastReport > static_cast<std::uint32_t>(report_interval_ms)) {
        m_lastReport = t;
        m_rowsReported = collected;
        return true;
    }
    return finished;
}

void Data_set_worker_actor_job::animate() {
    auto self = std::static_pointer_cast<Data_set_worker_actor_job>(shared_from_this());
    if (direct) {
        ++pending_updates;
        if (is_closed())
            return;
        --pending_updates;
        if (actor && operation)
            operation(actor, *this);
        return;
    }
    post_job_update(self, asr::actor_update, [self] {
        if (!self->is_closed() && self->actor && self->operation)
            self->operation(self->actor, *self);
    });
}

Mouse_move_job::Mouse_move_job(POINT target, std::function<void()> on_arrival, std::chrono::milliseconds wait,
                               const physics::Mover2d_params& params)
    : Animation_job(true), m_target(target), m_onArrival(std::move(on_arrival)), m_wait(wait),
      m_start(clock::now()), m_mover(params) {
    POINT p{0, 0};
    GetCursorPos(&p);
    m_current = p;
    m_mover.set_bounds(static_cast<float>(std::max(1, GetSystemMetrics(SM_CXSCREEN))),
                       static_cast<float>(std::max(1, GetSystemMetrics(SM_CYSCREEN))));
    m_mover.set_position(static_cast<float>(p.x), static_cast<float>(p.y));
    m_mover.set_target(static_cast<float>(target.x), static_cast<float>(target.y));
    m_mover.pause();
}

POINT Mouse_move_job::current_point() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_current;
}

POINT Mouse_move_job::last_set_point() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastSet;
}

void Mouse_move_job::step(float ms) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_mover.step(ms);
}

void Mouse_move_job::start_glide(clock::time_point now) {
    POINT p{0, 0};
    GetCursorPos(&p);
    std::lock_guard<std::mutex> lock(m_lock);
    m_waiting = false;
    m_start = now;
    m_current = p;
    m_mover.set_position(static_cast<float>(p.x), static_cast<float>(p.y));
    m_mover.set_target(static_cast<float>(m_target.x), static_cast<float>(m_target.y));
    m_mover.resume();
}

void Mouse_move_job::animate() {
    const clock::time_point now = clock::now();
    if (m_waiting) {
        if (now - m_start <= m_wait)
            return;
        start_glide(now);
    }
    POINT at;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        at = m_current;
    }
    if (at.x == m_target.x && at.y == m_target.y) {
        // Arrived: the job is over before anyone hears of the arrival, and the user-interface thread
        // carries the arrival out (it presses the button).
        m_arrived = true;
        close();
        if (m_onArrival)
            post_from_this_thread(new Asr_call_message(asr::member_call, 1, m_onArrival), asr::ui);
        post_from_this_thread(new Asr_message(asr::mouse_arrived, 0xFFFF), asr::assistant);
        if (User_assistance_center* centre = User_assistance_center::instance())
            centre->wake_ui_thread(User_assistance_center::wake_idle);
        return;
    }
    // What the lesson filter noticed: the pointer taken away, or the target clicked by the user.
    if (Asr_queue_reader* reader = current_assistance_reader()) {
        Asr_message_ptr notice;
        // A short look: the lesson filter's notice may be on its way.
        if (reader->wait_take(notice, 10, asr::lesson_target, 0x0F000000) == asr::found) {
            if (notice->code == asr::pointer_left_hint) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_waiting = true;
                m_mover.pause();
                m_start = now;
                return;
            }
            if (notice->code == asr::right_target_clicked) {
                close();
                return;
            }
        }
    }
    POINT next;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const physics::Vector2 p = m_mover.get_position();
        next = POINT{static_cast<LONG>(p.x), static_cast<LONG>(p.y)};
        m_current = next;
    }
    // The pointer is the display's, moved on the user-interface thread.
    auto self = std::static_pointer_cast<Mouse_move_job>(shared_from_this());
    post_job_update(self, asr::ui_update, [self, next] {
        {
            std::lock_guard<std::mutex> lock(self->m_lock);
            self->m_lastSet = next;
        }
        SetCursorPos(next.x, next.y);
    });
}

} // namespace User_assistance
