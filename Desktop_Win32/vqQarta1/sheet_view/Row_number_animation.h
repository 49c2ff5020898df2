// Row-number checks travel to their sheet's presenter as animation jobs of the user assistance: the
// animator waits until the data-set worker has counted, then the user-interface thread calls the
// presenter with the answer.
#pragma once

#include "assistance/Assistance_jobs.h"
#include "sheet_presenter/Row_number_job.h"

// The animation job of one row-number check (a worker job of the row-number kind, extra word 1): its own
// actor, which hands each step to the check's presenter and closes once the check is done.
class Row_number_animation_job : public User_assistance::Data_set_worker_actor_job,
                                 public User_assistance::User_assistance_actor_interface {
public:
    explicit Row_number_animation_job(const ipointer<Row_number_job>& job);
    void animation_step(User_assistance::Animation_job& job) override;
    Row_number_job* check() const noexcept { return m_check.get(); }

private:
    ipointer<Row_number_job> m_check;
};

// Hands the check to the assistance's animator; false when no assistance centre runs.
bool post_row_number_animation(const ipointer<Row_number_job>& job);
// Makes the presenters post their checks so; called at start-up.
void install_row_number_animation();
