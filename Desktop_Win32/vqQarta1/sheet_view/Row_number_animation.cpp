#include "sheet_view/Row_number_animation.h"

#include "assistance/Assistance_jobs.h"
#include "assistance/User_assistance_center.h"

namespace {

class Row_number_animation_job : public User_assistance::Data_set_worker_actor_job,
                                 public User_assistance::User_assistance_actor_interface {
public:
    explicit Row_number_animation_job(const ipointer<Row_number_job>& job)
        : Data_set_worker_actor_job(job->job.get(), 1), m_check(job) {
        actor = this;
        report_interval_ms = static_cast<int>(job->animation_settings[1]);
    }
    ~Row_number_animation_job() override {
        // A check outliving its carrier is known by no animation any more.
        const User_assistance::Animation_job* self = this;
        m_check->animation.compare_exchange_strong(self, nullptr);
    }

    int animation_step(User_assistance::Animation_job&) override {
        if (!m_check->is_done()) {
            // The presenter that went leaves no one to tell.
            if (User_assistance::User_assistance_actor_interface* presenter = m_check->actor)
                presenter->animation_step(*this);
            else
                m_check->mark_done();
        }
        if (m_check->is_done())
            close();
        return 0;
    }

private:
    ipointer<Row_number_job> m_check;
};

} // namespace

bool post_row_number_animation(const ipointer<Row_number_job>& job) {
    User_assistance::User_assistance_center* centre = User_assistance::User_assistance_center::instance();
    if (!job || !job->job || centre == nullptr)
        return false;
    const auto animation = std::make_shared<Row_number_animation_job>(job);
    // The presenter knows its job by the animation that carries it.
    job->animation = animation.get();
    if (centre->add_job(animation))
        return true;
    job->animation = nullptr;
    return false;
}

void install_row_number_animation() {
    set_row_number_job_poster(&post_row_number_animation);
}
