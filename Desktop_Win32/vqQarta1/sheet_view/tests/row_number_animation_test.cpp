#include "sheet_view/Row_number_animation.h"

#include "assistance/User_assistance_center.h"

#include "qvm_os/qvm_tss.h"
#include "vqkernel/qThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Takes every step of the animation that carries its check and is done with the check at the second.
class Counting_actor : public User_assistance::User_assistance_actor_interface {
public:
    int animation_step(User_assistance::Animation_job& animation) override {
        if (check != nullptr && check->animation == &animation && ++steps == 2)
            check->mark_done();
        return 0;
    }
    Row_number_job* check = nullptr;
    int steps = 0;
};

ipointer<Row_number_job> counted_job(Counting_actor* actor) {
    ipointer<Row_number_job> job(new Row_number_job());
    job->job = new Data_set_worker_job();
    job->job->finish(); // counted
    job->actor = actor;
    job->state = Row_number_job::state_posted;
    job->animation_settings[1] = Row_number_job::report_interval_ms;
    return job;
}

// Runs the centre's share of the idle pass until the job is done (five seconds at most).
bool idle_until_done(User_assistance::User_assistance_center& centre, const Row_number_job& job) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!job.is_done() && std::chrono::steady_clock::now() < until) {
        if (!centre.on_idle())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return job.is_done();
}

TEST(Row_number_animation, TheAnimatorStepsTheCountedJobUntilItsPresenterIsDone) {
    Counting_actor actor;
    EXPECT_FALSE(post_row_number_animation(counted_job(&actor))) << "no assistance runs";

    // The centre's idle share runs for a user-interface thread with a kernel thread.
    Qarta_data_record* record = qarta_data.get();
    void* previous = record->kernel_thread;
    qThread* thread = Qarta_server::instance().allocate_qthread("row numbers", 2, 0);
    record->kernel_thread = thread;
    ipointer<Row_number_job> carried;
    {
        User_assistance::User_assistance_center centre;
        EXPECT_FALSE(post_row_number_animation(counted_job(&actor))) << "no animator runs yet";
        ASSERT_TRUE(centre.ensure_animator_thread());

        const ipointer<Row_number_job> job = counted_job(&actor);
        actor.check = job.get();
        ASSERT_TRUE(post_row_number_animation(job));
        EXPECT_NE(job->animation.load(), nullptr) << "the presenter knows it by its carrier";
        carried = job;
        EXPECT_TRUE(idle_until_done(centre, *job.get()));
        EXPECT_EQ(actor.steps, 2) << "stepped until done, then no more";

        // A presenter that went: the job ends without a step.
        const ipointer<Row_number_job> orphan = counted_job(nullptr);
        ASSERT_TRUE(post_row_number_animation(orphan));
        EXPECT_TRUE(idle_until_done(centre, *orphan.get()));
        EXPECT_EQ(actor.steps, 2);
        EXPECT_TRUE(centre.stop_threads());
    }
    EXPECT_EQ(carried->animation.load(), nullptr) << "a carrier that went is no check's animation";
    record->kernel_thread = previous;
    Qarta_server::instance().free_qthread(thread);
}

} // namespace
