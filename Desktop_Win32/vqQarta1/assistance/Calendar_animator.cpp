#include "assistance/Calendar_animator.h"

#include "assistance/User_assistance_center.h"

namespace User_assistance {

namespace {

POINT point_of(const physics::Vector2& v) {
    return POINT{static_cast<LONG>(v.x), static_cast<LONG>(v.y)}; // truncated
}

physics::Vector2 vector_of(POINT p) {
    return physics::Vector2{static_cast<float>(p.x), static_cast<float>(p.y)};
}

} // namespace

// Calls the calendar's step with the job's bookkeeping, on the user-interface thread; a calendar that
// went is never called.
class Calendar_animator_job::Actor : public User_assistance_actor_interface {
public:
    explicit Actor(Calendar_ctrl& calendar) : m_calendar(&calendar) {}
    void forget() noexcept { m_calendar = nullptr; }

    int animation_step(Animation_job& job) override {
        auto* own = dynamic_cast<Calendar_animator_job*>(&job);
        if (own == nullptr || m_calendar == nullptr) {
            job.close();
            return 0;
        }
        Calendar_animation_step step;
        step.done = own->is_closed();
        step.previous = point_of(own->previous);
        step.current = point_of(own->current);
        step.mover = point_of(own->position());
        step.arrived = own->at_rest();
        m_calendar->animation_step(step);
        own->previous = vector_of(step.previous);
        own->current = vector_of(step.current);
        if (step.done)
            own->close();
        return 0;
    }

private:
    Calendar_ctrl* m_calendar;
};

Calendar_animator_job::Calendar_animator_job(Calendar_ctrl& calendar, const physics::Mover2d_params& params)
    : Calendar_animator_job(std::make_unique<Actor>(calendar), params) {}

Calendar_animator_job::Calendar_animator_job(std::unique_ptr<Actor> actor,
                                             const physics::Mover2d_params& params)
    : User_assistance_actor_job(actor.get(), &call_animation_step, params), m_actor(std::move(actor)) {}

Calendar_animator_job::~Calendar_animator_job() = default;

void Calendar_animator_job::forget_calendar() noexcept {
    m_actor->forget();
    close();
}

physics::Mover2d_params Calendar_animator::mover_params() {
    physics::Mover2d_params p;
    p.width = static_cast<float>(::GetSystemMetrics(SM_CXVIRTUALSCREEN) + 4096);
    p.height = static_cast<float>(::GetSystemMetrics(SM_CYVIRTUALSCREEN) + 4096);
    p.bounce_low = false;
    p.bounce_high = false;
    return p;
}

bool Calendar_animator::start(Calendar_ctrl& calendar, POINT from, POINT to) {
    User_assistance_center* centre = User_assistance_center::instance();
    if (centre == nullptr || !centre->ensure_animator_thread())
        return false;
    std::shared_ptr<Calendar_animator_job>& slot = m_jobs[&calendar];
    if (slot)
        slot->close(); // an earlier opening still moving stops where it is
    auto job = std::make_shared<Calendar_animator_job>(calendar, mover_params());
    job->previous = vector_of(from);
    job->current = vector_of(from);
    job->with_mover([&](physics::Mover2d& m) {
        m.set_position(static_cast<float>(from.x), static_cast<float>(from.y));
        m.set_target(static_cast<float>(to.x), static_cast<float>(to.y));
    });
    slot = job;
    return centre->add_job(job);
}

void Calendar_animator::forget(Calendar_ctrl& calendar) {
    const auto it = m_jobs.find(&calendar);
    if (it == m_jobs.end())
        return;
    it->second->forget_calendar();
    m_jobs.erase(it);
}

std::shared_ptr<Calendar_animator_job> Calendar_animator::job_of(const Calendar_ctrl& calendar) const {
    const auto it = m_jobs.find(&calendar);
    return it == m_jobs.end() ? nullptr : it->second;
}

void install_calendar_animator() {
    // Never destroyed: a calendar that goes at the very end of the run still finds it.
    static Calendar_animator* const animator = new Calendar_animator;
    install_calendar_slide_in(animator);
}

} // namespace User_assistance
