// The slide-in of animated calendars: a job whose mover carries the calendar's window from above its
// place down to it, the calendar's own step moving the window with each update on the user-interface
// thread.
#pragma once

#include "assistance/Assistance_jobs.h"

#include "controls/Calendar_ctrl.h"

#include <map>
#include <memory>

namespace User_assistance {

// The job of one opening: an actor job with one word of its own. It keeps the actor it calls, so an
// update still in flight when its calendar goes finds an actor that calls no one.
class Calendar_animator_job : public User_assistance_actor_job {
public:
    class Actor;
    Calendar_animator_job(Calendar_ctrl& calendar, const physics::Mover2d_params& params);
    ~Calendar_animator_job() override;
    // The calendar goes: the job stops and calls it no more.
    void forget_calendar() noexcept;

    std::uint32_t word = 0;

private:
    Calendar_animator_job(std::unique_ptr<Actor> actor, const physics::Mover2d_params& params);
    std::unique_ptr<Actor> m_actor;
};

// The calendars' animator: it keeps, for each calendar that slides, the job of its last opening.
class Calendar_animator : public Calendar_slide_in {
public:
    // The mover's settings: a screen-wide body that never bounces off the edges.
    static physics::Mover2d_params mover_params();

    bool start(Calendar_ctrl& calendar, POINT from, POINT to) override;
    void forget(Calendar_ctrl& calendar) override;
    // The job of the calendar's last opening; null when it has none.
    std::shared_ptr<Calendar_animator_job> job_of(const Calendar_ctrl& calendar) const;

private:
    std::map<const Calendar_ctrl*, std::shared_ptr<Calendar_animator_job>> m_jobs;
};

// The program's one calendar animator, installed for every calendar.
void install_calendar_animator();

} // namespace User_assistance
