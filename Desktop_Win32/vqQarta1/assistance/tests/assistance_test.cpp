// The assistance centre and its threads, the physics clock, the jobs' update protocol, the bubble's
// layout and the scroll animator on a holder of our own.
#include "assistance/Calendar_animator.h"
#include "assistance/Lesson_hint_frame.h"
#include "assistance/Physics_sim.h"
#include "assistance/Scroll_animator.h"
#include "assistance/Ui_script_request.h"
#include "assistance/User_assistance_center.h"
#include "assistance/User_assistant.h"
#include "assistance/tests/centre_fixture.h"
#include "controls/CBasicButton.h"
#include "controls/CPushButton.h"
#include "desktop/User_informer_win32.h"

#include "vqkernel/Qarta_services.h"
#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/item_move_message.h"
#include "vqkernel/http_commit.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_object.h"

#include "qvm_os/app_state.h"
#include "qvm_os/qvm_tss.h"
#include "vqcore/update_request.h"
#include "win32/tests/png_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace User_assistance;
using namespace std::chrono_literals;

class Centre : public Centre_fixture {
protected:
    Centre() : Centre_fixture("assistance test") {}
    // Idle passes until `done` holds (the threads answer in their own time).
    template <class F> bool idle_until(F done, std::chrono::milliseconds bound = 3000ms) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            if (!centre.on_idle())
                std::this_thread::sleep_for(2ms);
        }
        return true;
    }
};

// A host that records the commands it is asked to run.
class Recording_host : public Assistance_host {
public:
    HWND find_control(unsigned) override { return nullptr; }
    bool push_button(HWND) override { return false; }
    bool run_command(const std::string& script) override {
        runs.push_back("plain " + script);
        return true;
    }
    bool run_command_on(const std::string& script, const kernel::script::Value& self, bool unlock) override {
        runs.push_back(script + " on " + kernel::script::to_text(self) + (unlock ? " unlocked" : ""));
        return true;
    }
    void show_message(const std::string&) override {}
    void monitor_thread(int heap_index, int meter_slot) override {
        monitored = heap_index;
        slot = meter_slot;
    }
    std::vector<std::string> runs;
    std::atomic<int> monitored{-1};
    std::atomic<int> slot{-1};
};

TEST_F(Centre, AScriptsRequestRunsOnTheItemAtTheNextIdlePass) {
    Recording_host host;
    set_assistance_host(&host);
    // Without a main window nothing wakes: the answer is 0, and the request waits all the same.
    EXPECT_EQ(post_script_to_ui_thread("a = 1", kernel::script::Value::from_text("item"), 7, 9, true), 0);
    const HWND main = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    centre.set_main_window(main);
    EXPECT_NE(post_script_to_ui_thread("b = 2", kernel::script::Value(), 0, 0, false), 0)
        << "the kick was posted";
    centre.set_main_window(nullptr);
    ::DestroyWindow(main);
    EXPECT_TRUE(host.runs.empty()) << "nothing runs before the idle pass";
    EXPECT_TRUE(centre.on_idle());
    EXPECT_TRUE(centre.on_idle());
    EXPECT_EQ(host.runs, (std::vector<std::string>{"a = 1 on item unlocked", "b = 2 on "}));
    EXPECT_FALSE(centre.on_idle());
    set_assistance_host(nullptr);
    (void)post_script_to_ui_thread("c = 3", kernel::script::Value(), 0, 0, false);
    EXPECT_TRUE(centre.on_idle()) << "without a host the request is taken and dropped";
    EXPECT_EQ(host.runs.size(), 2u);
}

// A view of items that counts the move-message passes it is told of.
class Counting_container : public Tree_data_container {
public:
    void data_changed(Container_info*, Item_move_message*) override { ++calls; }
    int calls = 0;
};

TEST_F(Centre, ItemMovesWaitWhileItemsAreLockedExclusivelyAndAnUnlockingRequestRunsWithoutTheLock) {
    auto& engine = qEngine_resources::instance();
    Qarta_server::set_current_calling_thread(thread);
    qType* type = engine.create_type(0x40400230, "Moved");
    const int name = type->add_property("Name", variant::vt_string);
    qItem* item = engine.create_item(thread, type);
    Counting_container view;
    Container_info* info = view.register_type_container(type, {});
    item->set_property(thread, name, variant("a"));
    const std::uint16_t no = thread->get_thread_number();

    exclusive_item_locking = 1;
    centre.on_idle();
    EXPECT_EQ(view.calls, 0) << "no item moves while an import locks the items";
    EXPECT_EQ(Item_move_messages::pending_count(info, no), 1u) << "the messages wait, not lost";

    // A script's request that asks for it runs with the lock off; the switch comes back after.
    struct Seeing_host : Recording_host {
        bool run_command_on(const std::string& script, const kernel::script::Value& self,
                            bool unlock) override {
            seen.push_back(exclusive_item_locking);
            return Recording_host::run_command_on(script, self, unlock);
        }
        std::vector<int> seen;
    } host;
    set_assistance_host(&host);
    (void)post_script_to_ui_thread("a = 1", kernel::script::Value::from_text("x"), 0, 0, true);
    (void)post_script_to_ui_thread("b = 2", kernel::script::Value::from_text("x"), 0, 0, false);
    centre.on_idle();
    centre.on_idle();
    set_assistance_host(nullptr);
    EXPECT_EQ(host.seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(exclusive_item_locking, 1);
    EXPECT_EQ(view.calls, 0);

    exclusive_item_locking = 0;
    centre.on_idle();
    EXPECT_EQ(view.calls, 1);
    EXPECT_EQ(Item_move_messages::pending_count(info, no), 0u);
    view.unregister_container(info);
    engine.unload(0, true);
    Qarta_server::set_current_calling_thread(nullptr);
}

// Code 41: a thread asks to lock items exclusively. An edit of the user's still open is not committed
// behind their back: they are told, and the application's idle commits once no modal is left; with no
// edit open the commit happens at once and the waiting thread is let go.
TEST_F(Centre, LockingItemsForAThreadWaitsForTheUsersOpenEditAndCommitsOtherwise) {
    auto& engine = qEngine_resources::instance();
    Qarta_server::set_current_calling_thread(thread);
    qType* type = engine.create_type(0x40400231, "Locked");
    const int name = type->add_property("Name", variant::vt_string);
    qItem* item = engine.create_item(thread, type);
    item->set_property(thread, name, variant("a"));
    ASSERT_TRUE(thread->has_open_transaction());
    struct Telling_host : Recording_host {
        void show_message(const std::string& text) override { told.push_back(text); }
        std::vector<std::string> told;
    } host;
    set_assistance_host(&host);
    http_commit_tras_lock_state = 0;

    centre.post_message(new Asr_lock_items_message(77, "import"), asr::ui);
    EXPECT_TRUE(centre.on_idle());
    EXPECT_EQ(thread_id_that_is_allowed_to_lock_items_exclusive, 77);
    EXPECT_EQ(thread_id_that_is_allowed_to_lock_items_exclusive_comment, "import");
    EXPECT_EQ(host.told, (std::vector<std::string>{"Chiudere tutte le finestre modali per import/export."}));
    EXPECT_EQ(run_http_xml_import_export_after_modals_are_closed, 1) << "the application retries later";
    EXPECT_EQ(exclusive_item_locking, 0);
    EXPECT_EQ(http_commit_tras_lock_state, 0);
    EXPECT_TRUE(thread->has_open_transaction()) << "the user's edit is left alone";

    thread->commit_transaction();
    run_http_xml_import_export_after_modals_are_closed = 0;
    centre.post_message(new Asr_lock_items_message(-1, "other"), asr::ui);
    EXPECT_TRUE(centre.on_idle());
    EXPECT_EQ(thread_id_that_is_allowed_to_lock_items_exclusive, 77) << "-1 keeps the thread set before";
    EXPECT_EQ(thread_id_that_is_allowed_to_lock_items_exclusive_comment, "import");
    EXPECT_EQ(host.told.size(), 1u);
    EXPECT_EQ(exclusive_item_locking, 1);
    EXPECT_EQ(http_commit_tras_lock_state, 1) << "the waiting thread goes on";
    EXPECT_EQ(run_http_xml_import_export_after_modals_are_closed, 0);

    exclusive_item_locking = 0;
    http_commit_tras_lock_state = 0;
    thread_id_that_is_allowed_to_lock_items_exclusive = 0;
    thread_id_that_is_allowed_to_lock_items_exclusive_comment.clear();
    set_assistance_host(nullptr);
    engine.unload(0, true);
    Qarta_server::set_current_calling_thread(nullptr);
}

TEST_F(Centre, AnIdlePassCarriesOutOneMessageAndStartsAndStopsItsThreads) {
    int ran = 0;
    centre.post_ui_message([&] { ++ran; });
    centre.post_ui_message([&] { ++ran; });
    EXPECT_TRUE(centre.on_idle());
    EXPECT_EQ(ran, 1) << "one message a pass";
    centre.on_idle();
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(centre.on_idle());

    ASSERT_TRUE(centre.ensure_assistant_thread());
    ASSERT_TRUE(centre.ensure_animator_thread());
    EXPECT_TRUE(centre.physics_running());
    EXPECT_TRUE(qarta_services.is_registered("Physics_sim_thread::main_loop"));
    // A message queued before the stop survives it: the stop takes only the threads' answers.
    centre.post_ui_message([&] { ++ran; });
    EXPECT_TRUE(centre.stop_threads());
    EXPECT_FALSE(centre.animator_running());
    EXPECT_FALSE(qarta_services.is_registered("Animator_thread::Run"));
    EXPECT_TRUE(centre.on_idle());
    EXPECT_EQ(ran, 3);
    // New threads do not meet the old stop.
    ASSERT_TRUE(centre.ensure_assistant_thread());
    EXPECT_TRUE(centre.assistant_running());
}

TEST_F(Centre, TheAssistantForwardsADelayedCommandAndRunsBothHalvesOfATwoPhaseItem) {
    ASSERT_TRUE(centre.ensure_assistant_thread());
    std::atomic<bool> forwarded{false};
    const auto posted = std::chrono::steady_clock::now();
    auto* call = new Asr_call_message(asr::member_call, 1, [&] { forwarded = true; });
    call->delay_ms = 200;
    ASSERT_TRUE(centre.post_message(call, asr::assistant));
    ASSERT_TRUE(idle_until([&] { return forwarded.load(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - posted, 200ms);

    std::thread::id first_on, second_on;
    ASSERT_TRUE(
        centre.post_message(new Asr_two_phase_message([&] { first_on = std::this_thread::get_id(); },
                                                      [&] { second_on = std::this_thread::get_id(); }),
                            asr::assistant));
    ASSERT_TRUE(idle_until([&] { return second_on != std::thread::id(); }));
    EXPECT_NE(first_on, std::this_thread::get_id());
    EXPECT_EQ(second_on, std::this_thread::get_id());
}

// A delayed command that waited behind other work still waits its whole delay once taken.
TEST_F(Centre, ACommandsDelayRunsFromWhenTheAssistantTakesIt) {
    ASSERT_TRUE(centre.ensure_assistant_thread());
    std::atomic<bool> go{false};
    ASSERT_TRUE(centre.post_message(new Asr_two_phase_message(
                                        [&] {
                                            while (!go.load())
                                                std::this_thread::sleep_for(1ms);
                                        },
                                        [] {}),
                                    asr::assistant));
    std::atomic<bool> forwarded{false};
    std::chrono::steady_clock::time_point forwarded_at;
    auto* call = new Asr_call_message(asr::member_call, 1, [&] {
        forwarded_at = std::chrono::steady_clock::now();
        forwarded = true;
    });
    call->delay_ms = 200;
    ASSERT_TRUE(centre.post_message(call, asr::assistant));
    // The command ages in the queue for longer than its delay while the assistant is held.
    std::this_thread::sleep_for(300ms);
    const auto released = std::chrono::steady_clock::now();
    go = true;
    ASSERT_TRUE(idle_until([&] { return forwarded.load(); }));
    EXPECT_GE(forwarded_at - released, 200ms);
}

TEST_F(Centre, AThreadStartThatMeetsTheEndOfTheQueueSaysErrorAndFails) {
    struct Telling_host : Recording_host {
        void show_message(const std::string& text) override { told.push_back(text); }
        std::vector<std::string> told;
    } host;
    set_assistance_host(&host);
    assistance_messages().post_end();
    EXPECT_FALSE(centre.ensure_assistant_thread());
    EXPECT_EQ(host.told, (std::vector<std::string>{"Error"}));
    EXPECT_FALSE(centre.ensure_animator_thread());
    EXPECT_EQ(host.told, (std::vector<std::string>{"Error", "Error2"}));
    set_assistance_host(nullptr);
    EXPECT_TRUE(centre.stop_threads());
}

TEST_F(Centre, ExtraThreadsAreLimitedToTheReceiversThereAre) {
    EXPECT_EQ(centre.start_extra_threads(-1), -1);
    EXPECT_EQ(centre.start_extra_threads(3), -1);
    EXPECT_EQ(centre.start_extra_threads(2), 2);
    EXPECT_EQ(centre.start_extra_threads(1), -2) << "already running";
    EXPECT_EQ(assistance_messages().readers(asr::extra_first), 1);
    EXPECT_EQ(assistance_messages().readers(asr::extra_last), 1);
    // The ASR test leaves on the stop.
    ASSERT_TRUE(centre.post_message(new Asr_message(asr::asr_test, 1), asr::extra_first));
    EXPECT_TRUE(centre.stop_threads());
    EXPECT_EQ(assistance_messages().readers(asr::extra_first), 0);
}

TEST_F(Centre, AnUpdateForAClosedJobIsDroppedAndAnOpenJobCountsOneFewerInFlight) {
    struct Job : Animation_job {
        Job() : Animation_job(false) {}
        void animate() override {}
    };
    auto job = std::make_shared<Job>();
    int calls = 0;
    job->pending_updates = 1;
    centre.carry_out(*std::make_unique<Asr_call_message>(
        asr::actor_update, 1, [&] { ++calls; }, job));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(job->pending_updates, 0);
    job->pending_updates = 1;
    job->close();
    centre.carry_out(*std::make_unique<Asr_call_message>(
        asr::actor_update, 1, [&] { ++calls; }, job));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(job->pending_updates, 1);
}

// The graphics library reaches the living centre through its base: a post there is carried out by the
// next idle pass; a gone centre is no longer published.
TEST_F(Centre, TheCentreIsPublishedToTheGraphicsLibraryWhileItLives) {
    ASSERT_EQ(user_assistance_center_base.load(), &centre);
    int ran = 0;
    User_assistance_center_base* base = user_assistance_center_base.load();
    ASSERT_TRUE(base->post_message(new Asr_call_message(asr::member_call, 1, [&] { ++ran; }), asr::ui));
    EXPECT_TRUE(base->on_idle());
    EXPECT_EQ(ran, 1);
    {
        // A second centre is not the process's: it neither replaces nor clears the published one.
        User_assistance_center second;
        EXPECT_EQ(user_assistance_center_base.load(), &centre);
    }
    EXPECT_EQ(user_assistance_center_base.load(), &centre);
}

// Code 336 hands the entry chosen in the browse-info panel to the editor that opened it, through the
// panel's one job; a message without a job, or a job without a callback, does nothing.
TEST_F(Centre, TheBrowseInfoAnswerReachesTheRequesterThroughTheCurrentJob) {
    EXPECT_EQ(centre.current_job(), nullptr);
    const std::shared_ptr<Browse_info_job> job = centre.select_browse_info_job();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(centre.current_job(), job);
    EXPECT_EQ(centre.select_browse_info_job(), job) << "one job for the panel";
    struct Editor : User_assistance_interface {
    } editor;
    std::vector<std::string> inserted;
    job->requester = &editor;
    job->callback = [&](User_assistance_interface* requester, Asr_message& m) {
        EXPECT_EQ(requester, &editor);
        inserted.push_back(m.text);
    };
    ASSERT_TRUE(
        centre.post_message(new Asr_browse_info_message(asr::browse_info_callback, job, "Durata"), asr::ui));
    ASSERT_TRUE(centre.post_message(new Asr_browse_info_message(asr::browse_info_callback, nullptr, "Nulla"),
                                    asr::ui));
    ASSERT_TRUE(idle_until([&] { return centre.pending_ui_messages() == 0; }));
    EXPECT_EQ(inserted, (std::vector<std::string>{"Durata"}));
    job->callback = nullptr;
    ASSERT_TRUE(
        centre.post_message(new Asr_browse_info_message(asr::browse_info_callback, job, "Costo"), asr::ui));
    ASSERT_TRUE(idle_until([&] { return centre.pending_ui_messages() == 0; }));
    EXPECT_EQ(inserted.size(), 1u);
    job->requester = nullptr;
}

// The threads count themselves while they run, copy the lesson settings when they start, and the main
// assistant thread starts again under a name only once its last run has ended.
TEST_F(Centre, AssistantThreadsCountThemselvesCopyTheSettingsAndRestartOnlyWhenEnded) {
    centre.settings.pointer_wait_ms = 1234;
    ASSERT_TRUE(centre.ensure_assistant_thread());
    ASSERT_TRUE(centre.ensure_animator_thread());
    EXPECT_TRUE(centre.assistant_thread().is_active());
    EXPECT_EQ(centre.m_runningAssistantThreads.load(), 1);
    EXPECT_EQ(centre.m_runningAnimatorThreads.load(), 1);
    EXPECT_EQ(centre.m_runningThreads.load(), 2);
    EXPECT_EQ(centre.assistant_thread().settings().pointer_wait_ms, 1234);
    EXPECT_EQ(centre.animator_settings().pointer_wait_ms, 1234);
    EXPECT_TRUE(centre.animator_thread().is_active());
    EXPECT_NE(centre.animator_thread().kernel_thread(), nullptr) << "the animator's own kernel thread";
    centre.settings.pointer_wait_ms = 99;
    EXPECT_EQ(centre.assistant_thread().settings().pointer_wait_ms, 1234) << "copied at the start";
    EXPECT_TRUE(centre.assistant_thread().is_still_running());
    EXPECT_FALSE(centre.restart_assistant_thread("Lezione")) << "still running";
    EXPECT_EQ(centre.assistant_thread().name(), "");

    ASSERT_EQ(centre.start_extra_threads(1), 1);
    EXPECT_EQ(centre.m_runningAssistantThreads.load(), 2);
    ASSERT_NE(centre.extra_thread(0), nullptr);
    EXPECT_EQ(centre.extra_thread(0)->thread_bit(), 0x40000000u);
    EXPECT_EQ(centre.extra_thread(0)->sender_bit(), 0x400000u);
    EXPECT_EQ(centre.assistant_thread().thread_bit(), 0x2000000u);
    EXPECT_EQ(centre.assistant_thread().sender_bit(), 0x20000u);
    // The test's reports carry the thread's report number.
    ASSERT_TRUE(centre.post_message(new Asr_message(asr::asr_test, 1), asr::extra_first));
    ASSERT_TRUE(idle_until([&] { return !centre.last_reply().empty(); }));
    EXPECT_EQ(centre.last_reply(), "STARTING ASR TEST\n thread no:7");

    ASSERT_TRUE(centre.stop_threads());
    EXPECT_FALSE(centre.assistant_thread().is_active());
    EXPECT_FALSE(centre.assistant_thread().is_still_running());
    EXPECT_EQ(centre.m_runningAssistantThreads.load(), 0);
    EXPECT_EQ(centre.m_runningAnimatorThreads.load(), 0);
    EXPECT_EQ(centre.m_runningThreads.load(), 0);
    EXPECT_FALSE(centre.animator_thread().is_active());
    EXPECT_EQ(centre.animator_thread().kernel_thread(), nullptr) << "freed with the run";
    ASSERT_TRUE(centre.restart_assistant_thread("Lezione"));
    EXPECT_EQ(centre.assistant_thread().name(), "Lezione");
    EXPECT_TRUE(centre.assistant_thread().is_active());
    EXPECT_EQ(centre.assistant_thread().settings().pointer_wait_ms, 99);
    // The restarted thread serves as before.
    std::atomic<bool> forwarded{false};
    ASSERT_TRUE(centre.post_message(new Asr_call_message(asr::member_call, 1, [&] { forwarded = true; }),
                                    asr::assistant));
    EXPECT_TRUE(idle_until([&] { return forwarded.load(); }));
}

// An animator that ends while the application closes skips its exit routine: it still tells the
// user-interface thread it stopped, and the threads it counted stay counted.
TEST_F(Centre, AnAnimatorEndingWhileTheApplicationClosesSkipsItsExitRoutine) {
    ASSERT_TRUE(centre.ensure_animator_thread());
    ASSERT_EQ(centre.m_runningAnimatorThreads.load(), 1);
    global_app_state.set_state(Global_app_state::closing, true);
    const bool stopped = centre.stop_threads();
    global_app_state.set_state(Global_app_state::closing, false);
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(centre.animator_running());
    EXPECT_EQ(centre.animator_thread().kernel_thread(), nullptr);
    EXPECT_EQ(centre.m_runningAnimatorThreads.load(), 1) << "no exit routine: not counted out";
    EXPECT_TRUE(centre.animator_thread().is_active());
}

TEST_F(Centre, TheAnimatorKeepsOneUpdateOfAJobInFlightAndThePhysicsThreadStepsIt) {
    struct Counting_actor : User_assistance_actor_interface {
        int animation_step(Animation_job& job) override {
            ++steps;
            max_in_flight = std::max(max_in_flight, job.pending_updates.load() + 1);
            if (steps == 10)
                job.close();
            return 0;
        }
        int steps = 0;
        int max_in_flight = 0;
    } actor;
    ASSERT_TRUE(centre.ensure_animator_thread());
    auto job =
        std::make_shared<User_assistance_actor_job>(&actor, &call_animation_step, physics::Mover2d_params{});
    job->with_mover([](physics::Mover2d& m) { m.set_target(50.0f, 50.0f); });
    ASSERT_TRUE(centre.add_job(job));
    // The user-interface thread is slow: the animator must not pile updates up meanwhile.
    std::this_thread::sleep_for(200ms);
    EXPECT_LE(job->pending_updates, 2);
    ASSERT_TRUE(idle_until([&] { return job->is_closed(); }));
    EXPECT_EQ(actor.steps, 10);
    EXPECT_LE(actor.max_in_flight, 2);
    EXPECT_NE(job->position().x, 0.0f) << "the physics thread moved it";
}

TEST_F(Centre, AnAnimatedCalendarSlidesDownToItsPlaceAndStopsThere) {
    Calendar_animator animator;
    Calendar_ctrl cal;
    ASSERT_TRUE(cal.create(nullptr, 0, 2));
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the system's name for the topmost place
    ::SetWindowPos(cal.m_hWnd, HWND_TOPMOST, 200, 100, cal.get_width(), cal.get_height(),
                   SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ASSERT_TRUE(animator.start(cal, POINT{200, 100}, POINT{200, 200}));
    const std::shared_ptr<Calendar_animator_job> job = animator.job_of(cal);
    ASSERT_TRUE(job);
    // On its way the window only comes down, never leaves its column, and stops at its place.
    bool went_up = false, left_column = false;
    LONG last = 100;
    const auto top = [&] {
        RECT r{};
        ::GetWindowRect(cal.m_hWnd, &r);
        went_up = went_up || r.top < last;
        left_column = left_column || r.left != 200;
        last = r.top;
        return r.top;
    };
    ASSERT_TRUE(idle_until([&] { return top() > 100 && job->is_closed(); }, 10s));
    EXPECT_NEAR(top(), 200, 1);
    EXPECT_FALSE(went_up);
    EXPECT_FALSE(left_column);
    EXPECT_TRUE(::IsWindowVisible(cal.m_hWnd));
    // A calendar that goes while its job runs is never called again.
    ASSERT_TRUE(animator.start(cal, POINT{200, 100}, POINT{200, 300}));
    const std::shared_ptr<Calendar_animator_job> second = animator.job_of(cal);
    animator.forget(cal);
    EXPECT_TRUE(second->is_closed());
    EXPECT_FALSE(animator.job_of(cal));
    cal.DestroyWindow();
}

TEST_F(Centre, EachJobKindRunsItsOperationOnTheThreadItsOwnerChoseUntilTheOperationClosesIt) {
    struct Actor : User_assistance_actor_interface {
        int animation_step(Animation_job& job) override {
            record(job);
            return 0;
        }
        // The follow callback's step counts apart, so a job made with it shows which one ran.
        int target_step(Animation_job& job) override {
            ++target_steps;
            record(job);
            return 0;
        }
        void call(User_interface_job& job) { record(job); }
        void record(Animation_job& job) {
            on = std::this_thread::get_id();
            max_in_flight = std::max(max_in_flight, job.pending_updates.load() + 1);
            if (++steps == 3)
                job.close();
        }
        std::thread::id on;
        int steps = 0;
        int target_steps = 0;
        int max_in_flight = 0;
    };
    struct Case {
        const char* name;
        std::function<Job_ptr(Actor&)> make;
        bool on_ui_thread;
        bool follows = false;
    };
    const Case cases[] = {
        {"an actor job without a mover",
         [](Actor& a) {
             return std::make_shared<User_assistance_actor_job_base>(&a, &call_animation_step, false);
         },
         true},
        {"an actor job",
         [](Actor& a) {
             return std::make_shared<User_assistance_actor_job>(&a, nullptr, &call_animation_step);
         },
         true},
        {"a direct actor job",
         [](Actor& a) {
             auto job = std::make_shared<User_assistance_actor_job>(&a, &call_animation_step, nullptr);
             job->direct = true;
             return job;
         },
         false},
        {"a user-interface job",
         [](Actor& a) { return std::make_shared<User_interface_job>(&a, &Actor::call); }, true},
        {"an actor job made with the follow callback",
         [](Actor& a) { return std::make_shared<User_assistance_actor_job>(&a, nullptr, &call_target_step); },
         true, true},
    };
    ASSERT_TRUE(centre.ensure_animator_thread());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor actor;
        Job_ptr job = c.make(actor);
        ASSERT_TRUE(centre.add_job(job));
        ASSERT_TRUE(idle_until([&] { return job->is_closed(); }));
        // Closed by its third call: nothing calls the actor again.
        for (int i = 0; i < 5; ++i)
            centre.on_idle();
        std::this_thread::sleep_for(30ms);
        centre.on_idle();
        EXPECT_EQ(actor.steps, 3);
        EXPECT_EQ(actor.target_steps, c.follows ? 3 : 0);
        EXPECT_EQ(actor.on == std::this_thread::get_id(), c.on_ui_thread);
        if (c.on_ui_thread) {
            EXPECT_EQ(actor.max_in_flight, 1) << "one update in flight at a time";
        }
    }
}

// Recording push-button steps: only a click on a push button records a step, and a blocked or
// running recording cannot be started.
TEST_F(Centre, RecordingTakesAClickOnAPushButtonAsALessonStepAndNothingElse) {
    CWnd host;
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, "lesson", WS_POPUP | WS_VISIBLE, 20, 20, 320, 160, nullptr, nullptr));
    CPushButton button;
    ASSERT_TRUE(button.Create("OK", WS_VISIBLE, RECT{10, 10, 90, 34}, &host, 417));
    const auto click = [&](CWnd& w, int x, int y) {
        MSG msg{};
        msg.hwnd = w.GetSafeHwnd();
        msg.message = WM_LBUTTONDOWN;
        msg.lParam = MAKELPARAM(x, y);
        EXPECT_FALSE(centre.recording_filter(&msg));
    };

    EXPECT_TRUE(centre.start_recording(3));
    EXPECT_FALSE(centre.start_recording(3));
    click(host, 200, 100);
    EXPECT_EQ(centre.recorded_step(), "");
    click(button, 5, 5);
    EXPECT_EQ(centre.recorded_step(), "system.LessonStepPushButton(417, \"\", \"\")");
    click(host, 200, 100);
    EXPECT_EQ(centre.recorded_step(), "system.LessonStepPushButton(417, \"\", \"\")");

    centre.stop_recording();
    centre.block_recording(true);
    EXPECT_FALSE(centre.start_recording(3));
    centre.block_recording(false);
    EXPECT_TRUE(centre.start_recording(3));
    centre.stop_recording();
    button.DestroyWindow();
    host.DestroyWindow();
}

// Recording explorer clicks (mode 1): a click the host places on a tree item records the item's path
// from its outermost owner down; a click on no item, a right click or a push button leaves it.
TEST_F(Centre, RecordingExplorerClicksTakesThePathOfTheItemUnderTheClick) {
    struct Tree_host : Recording_host {
        std::vector<Item_id> explorer_item_path(HWND window, POINT screen) override {
            if (window != tree || screen.y > 200)
                return {};
            return {{3, 1}, {7, screen.y > 100 ? 42ul : 41ul}};
        }
        HWND tree = nullptr;
    } host;
    set_assistance_host(&host);
    CWnd tree;
    ASSERT_TRUE(tree.CreateEx(0, nullptr, "tree", WS_POPUP | WS_VISIBLE, 0, 0, 200, 300, nullptr, nullptr));
    CPushButton button;
    ASSERT_TRUE(button.Create("OK", WS_VISIBLE, RECT{150, 250, 190, 290}, &tree, 417));
    host.tree = tree.GetSafeHwnd();
    const auto press = [&](HWND w, UINT message, int x, int y) {
        MSG msg{};
        msg.hwnd = w;
        msg.message = message;
        msg.lParam = MAKELPARAM(x, y);
        EXPECT_FALSE(centre.recording_filter(&msg)) << "the click goes on to its window";
    };
    const struct Case {
        const char* what;
        HWND window;
        UINT message;
        int y;
        const char* path;
    } cases[] = {
        {"an item", host.tree, WM_LBUTTONDOWN, 50, "3:1/7:41/"},
        {"another item", host.tree, WM_LBUTTONDOWN, 150, "3:1/7:42/"},
        {"below the rows", host.tree, WM_LBUTTONDOWN, 220, "3:1/7:42/"},
        {"a right click", host.tree, WM_RBUTTONDOWN, 50, "3:1/7:42/"},
        {"a push button", button.GetSafeHwnd(), WM_LBUTTONDOWN, 5, "3:1/7:42/"},
    };
    EXPECT_TRUE(centre.start_recording(User_assistance_center::record_explorer_items));
    for (const Case& c : cases) {
        press(c.window, c.message, 10, c.y);
        EXPECT_EQ(centre.recorded_path(), c.path) << c.what;
    }
    EXPECT_EQ(centre.recorded_step(), "") << "mode 1 records no push-button step";
    centre.stop_recording();
    press(host.tree, WM_LBUTTONDOWN, 10, 50);
    EXPECT_EQ(centre.recorded_path(), "3:1/7:42/") << "nothing is recorded once recording stops";
    EXPECT_TRUE(centre.start_recording(2));
    press(host.tree, WM_LBUTTONDOWN, 10, 50);
    EXPECT_EQ(centre.recorded_path(), "") << "another mode records nothing, and a new start forgets";
    centre.stop_recording();
    button.DestroyWindow();
    tree.DestroyWindow();
    set_assistance_host(nullptr);
}

TEST_F(Centre, AMouseMoveJobMessageMakesItsJobTheCurrentLessonJob) {
    auto job = std::make_shared<Mouse_move_job>(POINT{10, 10}, std::function<void()>{});
    centre.carry_out(*std::make_unique<Asr_mouse_move_job_message>(job));
    EXPECT_EQ(centre.current_lesson_job(), job);
}

// A glide waits first, then carries the pointer to its target and reports the arrival on the
// user-interface thread; a target where the pointer already is arrives without moving it.
TEST_F(Centre, AMouseMoveJobWaitsThenGlidesThePointerToItsTargetAndReportsTheArrival) {
    struct Case {
        const char* name;
        POINT start;
        POINT target;
        bool moves;
    };
    const Case cases[] = {
        {"a target elsewhere", POINT{40, 30}, POINT{160, 90}, true},
        {"the pointer already there", POINT{70, 70}, POINT{70, 70}, false},
    };
    ASSERT_TRUE(centre.ensure_animator_thread());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetCursorPos(c.start.x, c.start.y));
        ASSERT_TRUE(idle_until([&] {
            POINT p{};
            GetCursorPos(&p);
            return p.x == c.start.x && p.y == c.start.y;
        }));
        int arrivals = 0;
        auto job = std::make_shared<Mouse_move_job>(
            c.target, [&] { ++arrivals; }, 100ms);
        const auto handed = std::chrono::steady_clock::now();
        ASSERT_TRUE(centre.add_job(job));
        ASSERT_TRUE(idle_until([&] { return arrivals == 1; }, 10s));
        EXPECT_GE(std::chrono::steady_clock::now() - handed, 100ms) << "the wait comes first";
        EXPECT_TRUE(job->is_closed());
        EXPECT_TRUE(job->arrived());
        POINT at{};
        GetCursorPos(&at);
        EXPECT_EQ(at.x, c.target.x);
        EXPECT_EQ(at.y, c.target.y);
        // The glide put the pointer somewhere only when it had a way to go.
        EXPECT_EQ(job->last_set_point().x != -100000, c.moves);
    }
}

TEST_F(Centre, AHintJobLetGoOfWhileOpenHidesItsFrameUnlessAnotherJobTookTheFrameOver) {
    auto frame = std::make_shared<Lesson_hint_frame>();
    frame->reset(POINT{200, 200}, "Suggerimento", "", 0);
    auto first = std::make_shared<Lesson_hint_frame_job>(frame);
    first->frame_turn = frame->set_job(first);
    frame->show();
    auto second = std::make_shared<Lesson_hint_frame_job>(frame);
    second->frame_turn = frame->set_job(second);
    first.reset();
    while (centre.on_idle()) {
    }
    EXPECT_TRUE(frame->shown()) << "the second job shows it now";
    second.reset();
    EXPECT_TRUE(idle_until([&] { return !frame->shown(); }));
}

// The animator's frame stack: a frame twice is one entry, a seventeenth is refused, one taken from the
// middle leaves the others in order, and the top is the current frame, where the thread's window-update
// requests wake it.
TEST_F(Centre, TheAnimatorsFrameStackHoldsSixteenFramesInOrderWithTheTopCurrent) {
    Animator_thread stack(centre);
    Update_request_list* list = thread_update_requests();
    HWND__* const window_before = list->window();
    std::vector<HWND> frames;
    for (std::uintptr_t i = 1; i <= 17; ++i)
        // NOLINTNEXTLINE(performance-no-int-to-ptr): stand-in handles the stack only compares
        frames.push_back(reinterpret_cast<HWND>(i * 16));
    EXPECT_EQ(stack.top(), -1);
    EXPECT_EQ(stack.push_frame(nullptr), -1);
    for (int i = 0; i < Animator_thread::max_frames; ++i)
        ASSERT_EQ(stack.push_frame(frames[static_cast<std::size_t>(i)]), i);
    EXPECT_EQ(stack.push_frame(frames[3]), 15) << "already on the stack";
    EXPECT_EQ(stack.push_frame(frames[16]), -1) << "the stack holds sixteen";
    EXPECT_FALSE(stack.has_frame(frames[16]));
    EXPECT_EQ(stack.current_frame(), frames[15]);
    EXPECT_EQ(list->window(), frames[15]);

    EXPECT_EQ(stack.remove_frame(frames[16]), 15) << "not on the stack: nothing changes";
    EXPECT_EQ(stack.remove_frame(frames[5]), 14);
    EXPECT_EQ(stack.frame_index(frames[5]), -1);
    EXPECT_EQ(stack.frame_index(frames[4]), 4);
    EXPECT_EQ(stack.frame_index(frames[6]), 5) << "the frames above move down";
    EXPECT_EQ(stack.frame_at(14), frames[15]);
    EXPECT_EQ(stack.frame_at(15), nullptr);
    EXPECT_EQ(stack.remove_frame(frames[15]), 13);
    EXPECT_EQ(stack.current_frame(), frames[14]) << "the new top is current";
    for (HWND f : frames)
        stack.remove_frame(f);
    EXPECT_EQ(stack.top(), -1);
    EXPECT_EQ(stack.current_frame(), nullptr);
    EXPECT_EQ(list->window(), nullptr);
    list->set_window(window_before);
}

namespace {
// Animated a few times, then closes itself.
class Counting_job : public Animation_job {
public:
    Counting_job() noexcept : Animation_job(false) {}
    void animate() override {
        if (++steps >= 3)
            close();
    }
    std::atomic<int> steps{0};
};
} // namespace

// A lesson message's hint frame is the animator's: its window is made on that thread and shown there,
// the thread then sleeps in the frame's window queue and a job handed over meanwhile wakes it; closing
// takes the frame off, and the thread's end destroys a frame still shown.
TEST_F(Centre, LessonMessagesShowAndCloseTheirHintFramesOnTheAnimatorThread) {
    ASSERT_TRUE(centre.ensure_animator_thread());
    const Animator_thread& animator = centre.animator_thread();
    auto frame = std::make_shared<Lesson_hint_frame>(300, 200, 10, 10, "Salva", "Salva il progetto.", 0);
    auto job = std::make_shared<Lesson_hint_frame_job>(frame);
    job->frame_turn = frame->set_job(job);
    ASSERT_TRUE(
        centre.post_message(new Asr_animation_job_message(job, asr::hint_show, 0xFFFF), asr::animator));
    ASSERT_TRUE(idle_until([&] { return frame->shown() && animator.current_frame() != nullptr; }));
    const HWND window = frame->hwnd();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(animator.current_frame(), window);
    ASSERT_NE(animator.m_pMainWnd, nullptr);
    EXPECT_EQ(animator.m_pMainWnd->GetSafeHwnd(), window) << "the thread's main window";
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), animator.m_nThreadID) << "the animator owns it";
    EXPECT_GT(animator.heap_index(), 0) << "a heap of its own";
    EXPECT_TRUE(IsWindowVisible(window));
    char name[64] = {};
    GetWindowTextA(window, name, sizeof name);
    EXPECT_STREQ(name, "Salva");

    auto counting = std::make_shared<Counting_job>();
    ASSERT_TRUE(centre.add_job(counting));
    EXPECT_TRUE(idle_until([&] { return counting->steps.load() >= 3; })) << "the frame's wait was woken";

    ASSERT_TRUE(
        centre.post_message(new Asr_animation_job_message(job, asr::hint_close, 0xFFFF), asr::animator));
    ASSERT_TRUE(idle_until([&] { return job->is_closed(); }));
    EXPECT_TRUE(idle_until([&] { return animator.current_frame() == nullptr; }));
    EXPECT_FALSE(frame->shown());
    EXPECT_TRUE(IsWindow(window)) << "hidden, kept for the next show";

    auto again = std::make_shared<Lesson_hint_frame_job>(frame);
    again->frame_turn = frame->set_job(again);
    ASSERT_TRUE(centre.post_message(new Asr_animation_job_message(again, asr::hint_show_again, 0xFFFF),
                                    asr::animator));
    ASSERT_TRUE(idle_until([&] { return frame->shown(); }));
    EXPECT_EQ(frame->hwnd(), window);
    ASSERT_TRUE(centre.stop_threads());
    EXPECT_FALSE(IsWindow(window)) << "the animator's end took its frames with it";
    EXPECT_EQ(frame->hwnd(), nullptr);
}

// The informer's progress and tray requests are the animator's: it makes the progress frame and the
// tray balloon on its thread at the first request of each, keeps them on its stack of shown frames
// while they show (the top one current), and takes them with it when it ends. The balloon's icon
// reports its clicks with the number of the animator's wake, naming the mouse message: they reach it.
TEST_F(Centre, TheInformersProgressAndTrayRequestsShowTheirFramesOnTheAnimatorsStack) {
    Recording_host host;
    set_assistance_host(&host);
    ASSERT_TRUE(centre.ensure_animator_thread());
    set_assistance_host(nullptr);
    const Animator_thread& animator = centre.animator_thread();
    EXPECT_EQ(host.monitored.load(), animator.heap_index()) << "the statistics watch the animator";
    EXPECT_EQ(host.slot.load(), Animator_thread::statistics_slot);
    User_informer_win32 screen(true);
    screen.set_frames_thread(&post_to_animator);
    auto shown = [](HWND w) { return w != nullptr && IsWindow(w) && IsWindowVisible(w); };

    vq_string title("Tracciato"), text("0 di 10"), body("Salvato."), none;
    screen.StartProgress(title, text, 0, 10, 0, 0xD77800, 100, 100);
    ASSERT_TRUE(idle_until([&] { return shown(animator.progress_window()); }));
    const HWND progress = animator.progress_window();
    EXPECT_EQ(GetWindowThreadProcessId(progress, nullptr), animator.m_nThreadID) << "the animator made it";
    char name[64] = {};
    GetWindowTextA(progress, name, sizeof name);
    EXPECT_STREQ(name, "progress_bar_frame");
    EXPECT_EQ(animator.current_frame(), progress);

    const long id = screen.add_tray_notification(title, body, none, 0, 30, -1);
    EXPECT_GT(id, 0) << "the id is answered at once";
    ASSERT_TRUE(idle_until([&] { return shown(animator.tray_window()); }));
    const HWND tray = animator.tray_window();
    EXPECT_EQ(GetWindowThreadProcessId(tray, nullptr), animator.m_nThreadID);
    EXPECT_EQ(animator.current_frame(), tray) << "shown last, on top";

    screen.StopProgress();
    ASSERT_TRUE(idle_until([&] { return !shown(progress); }));
    EXPECT_TRUE(IsWindow(progress)) << "a stop only hides the frame";
    EXPECT_EQ(animator.current_frame(), tray) << "the stop took the frame off the stack";

    // A click on the balloon's icon hides it; its message stays and so does its icon.
    PostMessageA(tray, Tray_message_frame::tray_callback, 1, WM_LBUTTONDOWN);
    ASSERT_TRUE(idle_until([&] { return !shown(tray); })) << "the icon's click reached the balloon";
    EXPECT_EQ(animator.current_frame(), tray) << "with a message left the balloon can show again";
    screen.show_tray_notifications(30);
    ASSERT_TRUE(idle_until([&] { return shown(tray); }));
    screen.remove_tray_notification(id);
    ASSERT_TRUE(idle_until([&] { return !shown(tray) && animator.current_frame() == nullptr; }))
        << "with no message left the balloon leaves the stack";

    screen.StartProgress(title, text, -1, -1, 0, 0xD77800, 100, 100);
    ASSERT_TRUE(idle_until([&] { return shown(progress); })) << "the same frame shows again";
    EXPECT_EQ(animator.progress_window(), progress);
    ASSERT_TRUE(centre.stop_threads());
    EXPECT_FALSE(IsWindow(progress)) << "the animator's end took the frame with it";
    EXPECT_FALSE(IsWindow(tray));
    EXPECT_EQ(animator.progress_window(), nullptr);
}

// The script editors' browser lives on the animator: code 37 makes it on first use (its first window
// on the animator's stack, the job among the running ones), shows the job's request there and serves
// the job's refresh; 38 closes it, 39 gives it the keyboard, and the animator's end takes it away.
TEST_F(Centre, TheBrowsersPanelIsTheAnimatorsFrameAndGoesWithTheThread) {
    ASSERT_TRUE(centre.ensure_animator_thread());
    const Animator_thread& animator = centre.animator_thread();
    EXPECT_EQ(animator.browse_info_window(), nullptr) << "made on first use";
    const std::shared_ptr<Browse_info_job> job = centre.select_browse_info_job();
    const auto request = [](std::vector<std::string> rows) {
        auto s = std::make_shared<Browse_snapshot>();
        s->rows = std::move(rows);
        s->anchor = RECT{100, 100, 150, 125};
        return s;
    };
    const auto rows_of = [](HWND w) {
        HWND list = GetWindow(w, GW_CHILD);
        return list ? static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)) : -1;
    };
    auto shown = [](HWND w) { return w != nullptr && IsWindow(w) && IsWindowVisible(w); };
    job->reset_counters();
    job->set_request(request({"Durata", "DurataEffettiva"}));
    job->clear_done();
    ASSERT_TRUE(
        centre.post_message(new Asr_browse_info_message(asr::browse_info_show, job, ""), asr::animator));
    ASSERT_TRUE(idle_until([&] { return shown(animator.browse_info_window()); }));
    const HWND panel = animator.browse_info_window();
    EXPECT_EQ(GetWindowThreadProcessId(panel, nullptr), animator.m_nThreadID) << "the animator made it";
    char name[64] = {};
    GetWindowTextA(panel, name, sizeof name);
    EXPECT_STREQ(name, "browse_info_frame");
    GetClassNameA(panel, name, sizeof name);
    EXPECT_STREQ(name, "BrowseInfoWndClass");
    EXPECT_EQ(animator.current_frame(), panel) << "on the animator's stack";
    EXPECT_EQ(job->panel.load(), panel);
    EXPECT_EQ(rows_of(panel), 2);
    EXPECT_EQ(job->best_name(), "Durata");

    // A refresh the editor asks for is served in the animator's job pass.
    job->ask_refresh(request({"Durata"}));
    ASSERT_TRUE(idle_until([&] { return job->shows_current(); }));
    EXPECT_EQ(rows_of(panel), 1);
    // 39: the keyboard; 38: the panel closes and the job with it.
    ASSERT_TRUE(centre.post_message(new Asr_message(asr::browse_info_focus, asr::class_bits), asr::animator));
    ASSERT_TRUE(idle_until([&] { return GetForegroundWindow() == panel; }));
    ASSERT_TRUE(centre.post_message(new Asr_message(asr::browse_info_close, asr::class_bits), asr::animator));
    ASSERT_TRUE(idle_until([&] { return !shown(panel) && job->is_done(); }));
    EXPECT_TRUE(IsWindow(panel)) << "kept for the next request";

    // A request that makes no rows shows nothing and ends its job.
    job->reset_counters();
    job->set_request(request({}));
    job->clear_done();
    ASSERT_TRUE(
        centre.post_message(new Asr_browse_info_message(asr::browse_info_show, job, ""), asr::animator));
    ASSERT_TRUE(idle_until([&] { return job->is_done(); }));
    EXPECT_FALSE(shown(panel));
    ASSERT_TRUE(centre.stop_threads());
    EXPECT_FALSE(IsWindow(panel)) << "the animator's end took the browser with it";
    EXPECT_EQ(animator.browse_info_window(), nullptr);
    EXPECT_EQ(job->panel.load(), nullptr) << "the job no longer names it";
}

// A services reset (a project closes) closes every job of the animator, whose owners hear job_closed,
// and the assistance's threads answer it once they have dropped their work, so the close can go on.
TEST_F(Centre, AServicesResetClosesTheAnimatorsJobsAndIsAnswered) {
    ASSERT_TRUE(centre.ensure_assistant_thread());
    ASSERT_TRUE(centre.ensure_animator_thread());
    class Endless_job : public Animation_job {
    public:
        Endless_job() noexcept : Animation_job(false) {}
        void animate() override { ++steps; }
        void job_closed() override { heard = true; }
        std::atomic<int> steps{0};
        std::atomic<bool> heard{false};
    };
    auto job = std::make_shared<Endless_job>();
    ASSERT_TRUE(centre.add_job(job));
    ASSERT_TRUE(idle_until([&] { return job->steps.load() >= 1; }));
    qarta_services.request_services_reset();
    EXPECT_TRUE(qarta_services.wait_for_services_reset(std::chrono::seconds(5)));
    EXPECT_TRUE(job->heard.load()) << "the owner heard job_closed before the answer";
    EXPECT_TRUE(job->unlinked.load());
    EXPECT_TRUE(job->is_closed());
}

// A loop run from within the animator's own is nested: break_animator_loop ends the innermost one and
// nothing with one level running; off the animator thread no loop runs.
TEST_F(Centre, TheAnimatorsLoopNestsAndABreakEndsOnlyTheInnermost) {
    EXPECT_EQ(centre.run_animator_loop(0), 0) << "not the animator thread";
    ASSERT_TRUE(centre.ensure_animator_thread());
    centre.break_animator_loop();
    class Nesting_job : public Animation_job {
    public:
        explicit Nesting_job(User_assistance_center& c) noexcept : Animation_job(false), centre(c) {}
        void animate() override {
            if (runs++ != 0)
                return;
            entered = true;
            centre.run_animator_loop(0);
            left = true;
            close();
        }
        User_assistance_center& centre;
        int runs = 0;
        std::atomic<bool> entered{false}, left{false};
    };
    auto job = std::make_shared<Nesting_job>(centre);
    ASSERT_TRUE(centre.add_job(job));
    ASSERT_TRUE(idle_until([&] { return job->entered.load(); }));
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(job->left.load()) << "the break asked with one level running did nothing";
    centre.break_animator_loop();
    ASSERT_TRUE(idle_until([&] { return job->left.load(); }));
    auto counting = std::make_shared<Counting_job>();
    ASSERT_TRUE(centre.add_job(counting));
    EXPECT_TRUE(idle_until([&] { return counting->steps.load() >= 3; })) << "the thread's own loop goes on";
}

// A bubble whose window this thread made is shown and hidden by the animator, which never waits for
// this thread: the placement waits in this thread's queue until it next looks at it.
TEST_F(Centre, TheAnimatorShowsAndHidesABubbleOfThisThreadWithoutWaitingForIt) {
    ASSERT_TRUE(centre.ensure_animator_thread());
    auto frame = std::make_shared<Lesson_hint_frame>();
    frame->reset(POINT{300, 300}, "Suggerimento", "Un testo.", 0);
    const HWND window = frame->hwnd();
    ASSERT_NE(window, nullptr);
    const auto without_looking = [](auto done) {
        const auto until = std::chrono::steady_clock::now() + 3s;
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        return done();
    };
    const auto look_at_queue = [] {
        MSG msg;
        (void)PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    };
    auto job = show_hint(frame, POINT{300, 300}, "Suggerimento", "Un testo.", 0);
    ASSERT_TRUE(without_looking([&] { return frame->shown(); }));
    EXPECT_FALSE(IsWindowVisible(window));
    const win32::Region shape{CreateRectRgn(0, 0, 0, 0)};
    EXPECT_EQ(GetWindowRgn(window, shape.get()), ERROR) << "the shape is this thread's to give";
    look_at_queue();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetWindowRgn(window, shape.get()), COMPLEXREGION) << "taken as the window was placed";
    RECT placed{};
    GetWindowRect(window, &placed);
    EXPECT_EQ(placed.left, frame->layout().position.x);
    EXPECT_EQ(placed.right - placed.left, frame->layout().width);
    char name[64] = {};
    GetWindowTextA(window, name, sizeof name);
    EXPECT_STREQ(name, "Suggerimento") << "titled by this thread when placed";

    job->close();
    ASSERT_TRUE(without_looking([&] { return !frame->shown(); }));
    EXPECT_TRUE(IsWindowVisible(window));
    look_at_queue();
    EXPECT_FALSE(IsWindowVisible(window));
}

// The lesson settings by index: 1 and 2 whole numbers, 3 to 6 truth values; values of other kinds
// convert, anything unknown gives 0 or false, and an index outside 1 to 6 changes nothing.
TEST(Lesson_settings, AreReadAndWrittenByIndexAsValues) {
    using kernel::script::Value;
    Lesson_settings s;
    EXPECT_EQ(kernel::script::to_long(s.get(1)), 2000);
    EXPECT_EQ(kernel::script::to_long(s.get(2)), 1000);
    for (int i = 3; i <= 6; ++i) {
        EXPECT_EQ(s.get(i).type(), kernel::script::Vt::boolean) << i;
        EXPECT_TRUE(kernel::script::to_bool(s.get(i))) << i;
    }
    EXPECT_TRUE(s.get(0).is_nullish());
    EXPECT_TRUE(s.get(7).is_nullish());
    struct Case {
        int index;
        Value value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {1, Value::from_long(500), 500},
        {1, Value::from_bool(true), 1},
        {1, Value::from_number(2.9), 2},
        {1, Value::from_text("750"), 750},
        {1, Value::from_text(" -40"), -40},
        {1, Value::from_text("mille"), 0},
        {1, Value::from_date(90), 90},
        {1, Value{}, 0},
        {2, Value::from_text("1500"), 1500},
        {2, Value::null(), 0},
        {3, Value::from_long(0), 0},
        {4, Value::from_text("1"), 1},
        {5, Value{}, 0},
        {6, Value::from_number(0.5), 1},
        {6, Value::from_object(static_cast<kernel::script::Script_object*>(nullptr)), 0},
    };
    for (const Case& c : cases) {
        Lesson_settings t;
        ASSERT_TRUE(t.set(c.index, c.value)) << c.index;
        EXPECT_EQ(kernel::script::to_long(t.get(c.index)), c.expected)
            << c.index << " " << kernel::script::to_text(c.value);
    }
    EXPECT_FALSE(s.set(0, Value::from_long(1)));
    EXPECT_FALSE(s.set(7, Value::from_long(1)));
    EXPECT_EQ(kernel::script::to_long(s.get(1)), 2000);
}

// The script types' members, run as a script runs them.
class Assistant_scripts : public Centre {
protected:
    void SetUp() override {
        Centre::SetUp();
        register_assistance_script_types(*kernel::script::Script_namespace::default_namespace());
        set_assistance_host(&host);
    }
    void TearDown() override {
        centre.stop_threads();
        set_assistance_host(nullptr);
        Centre::TearDown();
    }
    std::int32_t run_long(const std::string& statements, const char* result) {
        kernel::script::Value ignored;
        vm.execute_ui(ignored, statements, kernel::script::Value());
        return kernel::script::to_long(*vm.get_variable_ptr(result));
    }
    struct Telling_host : Recording_host {
        HWND find_control(unsigned id) override { return id == control_id ? control : nullptr; }
        void show_message(const std::string& text) override {
            std::lock_guard<std::mutex> lock(m);
            told.push_back(text);
        }
        bool saw(const std::string& text) {
            std::lock_guard<std::mutex> lock(m);
            return std::find(told.begin(), told.end(), text) != told.end();
        }
        std::mutex m;
        std::vector<std::string> told;
        unsigned control_id = 0;
        HWND control = nullptr;
    } host;
    Qarta_vm_commander vm;
};

// A lesson author records through the script type: a start while recording runs is refused, the step
// of the last push button clicked is read back, and a stop answers whether recording was on.
TEST_F(Assistant_scripts, ALessonAuthorStartsRecordingAndReadsTheRecordedStepBack) {
    CWnd window;
    ASSERT_TRUE(
        window.CreateEx(0, nullptr, "lesson", WS_POPUP | WS_VISIBLE, 20, 20, 320, 160, nullptr, nullptr));
    CPushButton button;
    ASSERT_TRUE(button.Create("OK", WS_VISIBLE, RECT{10, 10, 90, 34}, &window, 418));
    EXPECT_EQ(run_long("a = new UserAssistant\nok = a.StartRecording(3)", "ok"), 1);
    EXPECT_EQ(run_long("again = a.StartRecording(1)", "again"), 0);
    MSG msg{};
    msg.hwnd = button.GetSafeHwnd();
    msg.message = WM_LBUTTONDOWN;
    msg.lParam = MAKELPARAM(5, 5);
    centre.recording_filter(&msg);
    kernel::script::Value ignored;
    vm.execute_ui(ignored, "s = a.GetRecordedStep()\np = a.GetRecordedPath()", kernel::script::Value());
    EXPECT_EQ(kernel::script::to_text(*vm.get_variable_ptr("s")),
              "system.LessonStepPushButton(418, \"\", \"\")");
    EXPECT_EQ(kernel::script::to_text(*vm.get_variable_ptr("p")), "");
    EXPECT_EQ(run_long("st = a.StopRecording()", "st"), 1);
    EXPECT_FALSE(centre.is_recording());
    EXPECT_EQ(run_long("st2 = a.StopRecording()", "st2"), 0);
    button.DestroyWindow();
    window.DestroyWindow();
}

// The ASR test through the script: the test threads are counted up to 16 and none is started; the
// probes reach the extra thread, which reports the start, each further probe and the last probe.
TEST_F(Assistant_scripts, TheAsrTestReportsItsProbesFromTheExtraThread) {
    EXPECT_EQ(run_long("a = new UserAssistant\nn = a.StartupMultithreads(1)", "n"), 1);
    EXPECT_EQ(run_long("m = a.StartupAsrMultithreads(20)", "m"), 16);
    EXPECT_EQ(centre.extra_threads(), 1) << "the ASR count starts no thread";
    EXPECT_EQ(run_long("m = a.StartupAsrMultithreads(-3)", "m"), 3);
    EXPECT_TRUE(host.saw("There are already threads running"));
    EXPECT_EQ(run_long("z = a.AsrTest(0)", "z"), 0);
    EXPECT_EQ(run_long("g = a.AsrTestGo(1)", "g"), 0);
    EXPECT_EQ(run_long("k = a.AsrTest(2)", "k"), 2);
    ASSERT_TRUE(idle_until([&] { return host.saw("AMM_ASR_TEST_M1\n thread no:7"); }))
        << ::testing::PrintToString(host.told);
    EXPECT_TRUE(host.saw("STARTING ASR TEST\n thread no:7"));
    EXPECT_TRUE(host.saw("AMM_ASR_TEST\n thread no:7"));
}

// SaveAndExit saves the project while the threads still run, then stops them.
TEST_F(Assistant_scripts, SaveAndExitSavesBeforeItStopsTheThreads) {
    struct Saving_host : Telling_host {
        bool save_active_document() override {
            saved_while_running = User_assistance_center::instance()->assistant_running();
            ++saves;
            return true;
        }
        int saves = 0;
        bool saved_while_running = false;
    } saving;
    set_assistance_host(&saving);
    ASSERT_TRUE(centre.ensure_assistant_thread());
    ASSERT_TRUE(centre.ensure_animator_thread());
    EXPECT_EQ(run_long("a = new UserAssistant\nok = a.SaveAndExit()", "ok"), 1);
    EXPECT_EQ(saving.saves, 1);
    EXPECT_TRUE(saving.saved_while_running);
    EXPECT_FALSE(centre.assistant_running());
    EXPECT_FALSE(centre.animator_running());
    set_assistance_host(&host);
}

// A posted command runs on its context item once the time-out has passed.
TEST_F(Assistant_scripts, APostedCommandRunsOnItsContextItem) {
    const auto posted = std::chrono::steady_clock::now();
    EXPECT_EQ(
        run_long("a = new UserAssistant\nc = new UserGuide\nok = a.PostCommand(c, \"Rinomina\", 150, 3)",
                 "ok"),
        1);
    ASSERT_TRUE(idle_until([&] { return !host.runs.empty(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - posted, 150ms);
    ASSERT_EQ(host.runs.size(), 1u);
    EXPECT_EQ(host.runs[0].rfind("Rinomina on ", 0), 0u) << host.runs[0];
}

// The time of the last system signal: signal 1 is the last change of what was drawn; another signal
// answers its tick only while it is the last one told.
TEST_F(Assistant_scripts, TheLastSystemSignalTickFollowsTheSignalsAndTheDrawing) {
    EXPECT_EQ(run_long("a = new UserAssistant\nt = a.GetLastSystemSignalTick(7)", "t"),
              iUser_assistant::last_system_signal() == 7
                  ? static_cast<std::int32_t>(iUser_assistant::last_system_signal_tick())
                  : 0);
    iUser_assistant::notify_system_signal(7);
    EXPECT_EQ(iUser_assistant::last_system_signal(), 7u);
    EXPECT_EQ(run_long("t = a.GetLastSystemSignalTick(7)", "t"),
              static_cast<std::int32_t>(iUser_assistant::last_system_signal_tick()));
    iUser_assistant::notify_system_signal(8);
    EXPECT_EQ(run_long("t = a.GetLastSystemSignalTick(7)", "t"), 0);

    ASSERT_EQ(draw_stats.load(), &assistant_draw_stats()) << "installed at start-up";
    Assistant_draw_stats& stats = assistant_draw_stats();
    stats.reset();
    stats.last_change_tick = 0;
    count_drawing();
    const std::uint32_t first = stats.last_change_tick.load();
    EXPECT_NE(first, 0u) << "a drawing after the reset is a change";
    EXPECT_EQ(run_long("t = a.GetLastSystemSignalTick(1)", "t"), static_cast<std::int32_t>(first));
    EXPECT_EQ(stats.reset(), 1u);
    stats.drawing_counter = 1; // as many as at the reset: no change
    stats.last_change_tick = 0;
    stats.drawn();
    EXPECT_EQ(stats.last_change_tick.load(), 0u);
    count_drawing();
    EXPECT_NE(stats.last_change_tick.load(), 0u);
}

// PushButton pushes only a button of the program: another control throws after the step was told to
// the user-interface thread; a button starts the glide.
TEST_F(Assistant_scripts, PushButtonRefusesAControlThatIsNotAButton) {
    CWnd window;
    ASSERT_TRUE(
        window.CreateEx(0, nullptr, "lesson", WS_POPUP | WS_VISIBLE, 20, 20, 320, 160, nullptr, nullptr));
    CPushButton plain;
    ASSERT_TRUE(plain.Create("No", WS_VISIBLE, RECT{10, 10, 90, 34}, &window, 417));
    CBasicButton button;
    ASSERT_TRUE(button.Create("OK", WS_VISIBLE, RECT{100, 10, 180, 34}, &window, 418));
    kernel::script::Value ignored;
    host.control_id = 417;
    host.control = plain.GetSafeHwnd();
    EXPECT_ANY_THROW(
        vm.execute_ui(ignored, "g = new UserGuide\ng.PushButton(417, \"\", \"\")", kernel::script::Value()));
    ASSERT_TRUE(idle_until([&] { return centre.lesson_target() == 417; }));
    EXPECT_EQ(centre.lesson_action(), static_cast<unsigned>(WM_LBUTTONUP));
    EXPECT_EQ(centre.current_lesson_job(), nullptr) << "no glide for a control that is not a button";

    host.control_id = 418;
    host.control = button.GetSafeHwnd();
    EXPECT_EQ(run_long("ok = g.PushButton(418, \"\", \"\")", "ok"), 1);
    ASSERT_TRUE(idle_until([&] { return centre.current_lesson_job() != nullptr; }));
    EXPECT_EQ(centre.lesson_target(), 418u);
    centre.current_lesson_job()->close();
    EXPECT_STREQ(it_user_guide.name().c_str(), "UserGuide");
    EXPECT_EQ(it_user_guide.argument(), 0);
    EXPECT_EQ(it_user_guide.option(), 1);

    iUser_guide guide;
    guide.set_target_control_id(418);
    RECT area{};
    ASSERT_TRUE(guide.get_target_control_area(area));
    EXPECT_EQ(guide.get_target_control(), button.GetSafeHwnd());
    button.DestroyWindow();
    host.control = nullptr;
    EXPECT_FALSE(guide.get_target_control_area(area)) << "a control that has gone is not used";
}

TEST(Physics_sim, StepsTwentyMillisecondsForEveryTwentyOfTheClockAndCatchesUpOnlyAFew) {
    auto t = Physics_sim::clock::time_point{} + 1h;
    Physics_sim sim([&] { return t; });
    struct Job : Animation_job {
        Job() : Animation_job(true) {}
        void animate() override {}
        void step(float ms) override { simulated += ms; }
        float simulated = 0;
    };
    auto job = std::make_shared<Job>();
    sim.add(job);
    EXPECT_EQ(sim.run_due(), 1);
    t += 10ms;
    EXPECT_EQ(sim.run_due(), 0);
    t += 10ms;
    EXPECT_EQ(sim.run_due(), 1);
    t += 100ms;
    EXPECT_EQ(sim.run_due(), 5);
    EXPECT_FLOAT_EQ(job->simulated, 7 * 20.0f);
    t += 10s; // a stall: no burst of 500 steps
    EXPECT_EQ(sim.run_due(), Physics_sim::max_catch_up);
    EXPECT_GT(sim.next_due(), t);
    job->close();
    sim.tick();
    EXPECT_EQ(sim.jobs(), 0u);
}

TEST(Lesson_hint_layout, PlacementTailAndTextRectangles) {
    struct Case {
        POINT target;
        unsigned flags;
        unsigned placement;
        POINT position;
    };
    const SIZE caption{100, 18}, description{200, 30};
    // w = 245, t = 48, H = 100.
    const Case cases[] = {
        {{0, 0}, 0, hint_below_right, {-15, 0}},
        {{500, 500}, 0, hint_above_left, {500 - 245 + 15, 400}},
        {{100, 500}, 0, hint_above_right, {85, 400}},
        {{500, 50}, 0, hint_below_left, {500 - 245 + 15, 50}},
        {{500, 500}, hint_below_right, hint_below_right, {485, 500}},
    };
    for (const Case& c : cases) {
        const Lesson_hint_frame::Layout l =
            Lesson_hint_frame::lay_out(caption, description, c.target, c.flags);
        EXPECT_EQ(l.width, 245);
        EXPECT_EQ(l.height, 100);
        EXPECT_EQ(l.placement, c.placement) << c.target.x << "," << c.target.y;
        EXPECT_EQ(l.position.x, c.position.x);
        EXPECT_EQ(l.position.y, c.position.y);
        // The tail's tip is the target.
        EXPECT_EQ(l.position.x + l.tip.x, c.target.x);
        EXPECT_EQ(l.position.y + l.tip.y, c.target.y);
        EXPECT_EQ(l.caption.top, l.tail_at_bottom() ? 10 : 40);
        EXPECT_EQ(l.description.top, l.caption.top + 20);
    }
    // An empty description: the caption alone; the icon and the close glyph narrow the text.
    const Lesson_hint_frame::Layout alone =
        Lesson_hint_frame::lay_out(SIZE{100, 18}, SIZE{0, 0}, POINT{400, 400}, hint_icon | hint_close_glyph);
    EXPECT_EQ(alone.width, 145);
    EXPECT_EQ(alone.caption.left, 24);
    EXPECT_EQ(alone.caption.right, 145 - 12 - 16);
}

// The bubble as a planner sees it in each placement: a shaded body, the tail reaching the point, a dark
// caption over the wrapped description, and no bubble where the window is cut away (the window's pale
// ground, or nothing where the display cuts the window to its shape).
TEST(Lesson_hint_frame, EachPlacementShowsItsBodyTailAndTexts) {
    const auto cut_away = [](COLORREF c) { return GetRValue(c) >= 250 && GetGValue(c) >= 250; };
    const auto dark_pixels_in = [](const ctltest::Picture& picture, const RECT& r) {
        int dark = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                dark += GetRValue(picture.at(x, y)) < 120 ? 1 : 0;
        return dark;
    };
    const unsigned placements[] = {hint_above_left, hint_above_right, hint_below_right, hint_below_left};
    for (const unsigned placement : placements) {
        SCOPED_TRACE(placement);
        Lesson_hint_frame frame;
        frame.reset(
            POINT{400, 300}, "Aggiungi attivit\xc3\xa0",
            "Questo pulsante aggiunge un'attivit\xc3\xa0 al progetto. Guarda: il puntatore ci va e lo "
            "preme per te.",
            placement);
        frame.show();
        ASSERT_NE(frame.hwnd(), nullptr);
        const Lesson_hint_frame::Layout& l = frame.layout();
        EXPECT_EQ(l.placement, placement);
        const std::string produced =
            ::testing::TempDir() + "lesson_hint_" + std::to_string(placement) + ".png";
        ASSERT_TRUE(win32::save_window_png(frame.hwnd(), produced.c_str()));
        const ctltest::Picture picture(produced);
        ASSERT_TRUE(picture.ok());
        EXPECT_EQ(picture.size().cx, l.width);
        EXPECT_EQ(picture.size().cy, l.height);

        const bool tail_below = l.tail_at_bottom();
        const int body_top = tail_below ? 0 : Lesson_hint_frame::tail;
        const int body_bottom = tail_below ? l.height - Lesson_hint_frame::tail : l.height;
        // The tail: bubble a few pixels from its tip towards the body (inside the white inner outline
        // along its straight side), the window's colour beside it.
        const int towards_body = tail_below ? -6 : 6;
        EXPECT_FALSE(
            cut_away(picture.at(l.tip.x + (l.tip.x < l.width / 2 ? 2 : -2), l.tip.y + towards_body)));
        const int tail_row = tail_below ? l.height - 3 : 2;
        const int far_side = l.tip.x < l.width / 2 ? l.width - 3 : 2;
        EXPECT_TRUE(cut_away(picture.at(far_side, tail_row))) << "the tail is on the tip's side only";
        // The body: shaded grey inside, cut round at its corners.
        const COLORREF middle = picture.at(l.width / 2, (body_top + body_bottom) / 2);
        EXPECT_GE(GetRValue(middle), 216);
        EXPECT_LT(GetRValue(middle), 250);
        EXPECT_TRUE(cut_away(picture.at(0, body_top))) << "a rounded corner";
        // The texts: ink in the caption's band and in the description's.
        EXPECT_GT(dark_pixels_in(picture, l.caption), 20);
        EXPECT_GT(dark_pixels_in(picture, l.description), 2 * dark_pixels_in(picture, l.caption) / 3)
            << "the description wraps over more than one line";
        EXPECT_GE(l.caption.top, body_top);
        EXPECT_LE(l.description.bottom, body_bottom);
        frame.hide();
    }
}

// The bubble's window as the flags make it: a tool window named for the frame, all client area, fonts of
// the screen's resolution, translucent only while asked; an icon left of the caption, the close glyph and
// the highlighted panel drawn; and clicks on the body or the glyph close it, on the tail not.
TEST(Lesson_hint_frame, TheFlagsMakeItsWindowIconGlyphPanelAndClicks) {
    const auto picture_of = [](HWND hwnd, const char* name) {
        const std::string produced = ::testing::TempDir() + name;
        EXPECT_TRUE(win32::save_window_png(hwnd, produced.c_str()));
        return ctltest::Picture(produced);
    };
    const auto ink_in = [](const ctltest::Picture& picture, const RECT& r) {
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF c = picture.at(x, y);
                ink += std::abs(GetRValue(c) - GetBValue(c)) > 12 || GetRValue(c) < 150 ? 1 : 0;
            }
        return ink;
    };
    const unsigned all = hint_close_glyph | hint_icon | hint_translucent | hint_highlighted | hint_buffered;
    Lesson_hint_frame frame(400, 300, 10, 10, "Salva", "Salva il progetto nel suo file.",
                            all | hint_above_left);
    const auto title = [&] {
        char name[64] = {};
        GetWindowTextA(frame.hwnd(), name, sizeof name);
        return std::string(name);
    };
    frame.reset(POINT{400, 300}, "Salva", "Salva il progetto nel suo file.", all | hint_above_left);
    ASSERT_NE(frame.hwnd(), nullptr);
    EXPECT_EQ(title(), "lesson_hint_frame") << "made hidden";
    frame.show();
    const HWND hwnd = frame.hwnd();
    EXPECT_EQ(title(), "Salva") << "shown, titled by its caption";
    EXPECT_TRUE(GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    const Lesson_hint_frame::Layout l = frame.layout();
    RECT client{}, outer{};
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &outer);
    EXPECT_EQ(client.right, outer.right - outer.left) << "no frame around the bubble";
    EXPECT_EQ(client.bottom, l.height);
    {
        const win32::Window_dc dc(hwnd);
        const int dpi = GetDeviceCaps(dc.get(), LOGPIXELSY);
        EXPECT_EQ(frame.caption_font().lfHeight, -MulDiv(9, dpi, 72));
        EXPECT_EQ(frame.caption_font().lfWeight, 800);
        EXPECT_EQ(frame.description_font().lfHeight, -MulDiv(8, dpi, 72));
        EXPECT_EQ(frame.description_font().lfWeight, 500);
        EXPECT_STREQ(frame.caption_font().lfFaceName, "Arial");
    }
    BYTE alpha = 0;
    DWORD how = 0;
    EXPECT_TRUE(GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    ASSERT_TRUE(GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &how));
    EXPECT_EQ(alpha, 200);
    EXPECT_EQ(how, static_cast<DWORD>(LWA_ALPHA));

    const ctltest::Picture lit = picture_of(hwnd, "lesson_hint_flags.png");
    ASSERT_TRUE(lit.ok());
    EXPECT_GT(ink_in(lit, RECT{4, l.caption.top, 20, l.caption.top + 16}), 10) << "the icon";
    EXPECT_GT(ink_in(lit, l.close_glyph()), 10) << "the close glyph";
    // Below the description, inside the body: the pale yellow panel.
    const COLORREF panel = lit.at(l.width / 2, l.text_height + 17);
    EXPECT_GT(GetRValue(panel), GetBValue(panel) + 10);

    // Reused plain: opaque, no icon, glyph or panel.
    frame.reset(POINT{400, 300}, "Salva", "Salva il progetto nel suo file.", hint_above_left);
    frame.show();
    EXPECT_FALSE(GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    const ctltest::Picture plain = picture_of(hwnd, "lesson_hint_plain.png");
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(ink_in(plain, l.close_glyph()), 0);
    EXPECT_EQ(ink_in(plain, RECT{4, l.caption.top, 8, l.caption.top + 16}), 0);
    const COLORREF grey = plain.at(l.width / 2, l.text_height + 17);
    EXPECT_LE(std::abs(GetRValue(grey) - GetBValue(grey)), 4);

    // Clicks: the tail leaves the bubble, the close glyph closes it; hidden once, shown again after a reset.
    const struct Case {
        const char* what;
        POINT at;
        bool closes;
    } cases[] = {
        {"the tail", POINT{l.tip.x - 1, l.tip.y - 4}, false},
        {"the close glyph", POINT{l.close_glyph().left + 8, l.close_glyph().top + 8}, true},
        {"the body", POINT{l.width / 2, l.text_height + 17}, true},
    };
    for (const Case& c : cases) {
        frame.reset(POINT{400, 300}, "Salva", "Salva il progetto nel suo file.", all | hint_above_left);
        frame.show();
        ASSERT_TRUE(frame.shown());
        SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.at.x, c.at.y));
        EXPECT_EQ(frame.shown(), !c.closes) << c.what;
        EXPECT_EQ(IsWindowVisible(hwnd) != FALSE, !c.closes) << c.what;
    }
}

// A holder that scrolls a content of a given length and says what it could not scroll.
class Fake_holder : public IScrollbar_holder {
public:
    long GetScrollPosition(long) override { return position; }
    long GetScrollPage(long) override { return 1000; }
    long Scroll(long, long mode, long amount) override {
        EXPECT_EQ(mode, scroll_mode::relative);
        const long to = std::clamp(position + amount, 0L, length);
        const long left = position + amount - to;
        position = to;
        scrolls.push_back(amount);
        return left;
    }
    void RedrawScrollbar(long, bool) override {}
    void GetScrollbarFrame(RECT& r, long) override { r = RECT{0, 0, 100, 100}; }
    void InvalidateScrollbar(long id) override { refreshed.push_back(id); }
    Scrollbar* ScrollbarAtScreenPoint(POINT p) override { return p.x >= 90 ? &bar : nullptr; }
    void SetScrollbarsState(std::uint8_t level, bool) override { levels.push_back(level); }
    void InvalidateScrollbars() override { ++redraws; }

    long position = 0;
    long length = 1000000;
    std::vector<long> scrolls;
    std::vector<int> levels;
    std::vector<long> refreshed;
    int redraws = 0;
    Scrollbar bar{this, 101010, Scrollbar::vertical};
};

class Scroll_animation : public ::testing::Test {
protected:
    void SetUp() override {
        Scroll_animator::reset_shared_state();
        animator.set_scroll_bar_ids(202020, 101010);
        animator.set_job_sink([this](Job_ptr job) {
            jobs.push_back(job);
            return true;
        });
        animator.now = [this] { return tick; };
        animator.pointer = [this] { return pointer; };
    }
    bool wheel(int delta, WORD keys = 0) {
        return animator.handle_message(WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(delta)), 0, tick,
                                       pointer);
    }
    // What the threads do: physics steps, then the actor's update.
    void run(int steps) {
        for (int i = 0; i < steps; ++i)
            for (const Job_ptr& job : std::vector<Job_ptr>(jobs))
                if (!job->is_closed()) {
                    job->step(20.0f);
                    if (job->pending_updates < 2)
                        animator.animation_step(*job);
                }
    }
    Fake_holder holder;
    Scroll_animator animator{&holder, nullptr, Scroll_animator::stop_on_reversal, 1};
    std::vector<Job_ptr> jobs;
    std::uint32_t tick = 100000;
    POINT pointer{10, 10};
};

TEST_F(Scroll_animation, ANotchPushesSixHundredAndTheContentScrollsSmoothlyToRest) {
    EXPECT_FALSE(wheel(120, MK_SHIFT)) << "Shift wheel is the frame's";
    EXPECT_FALSE(animator.is_mover_busy()) << "no scroll job yet";
    ASSERT_TRUE(wheel(-120));
    EXPECT_EQ(animator.last_push().y, 600);
    ASSERT_NE(animator.scroll_job(), nullptr);
    run(2);
    EXPECT_TRUE(animator.is_mover_busy()) << "coasting";
    run(400);
    EXPECT_TRUE(animator.scroll_job()->is_closed()) << "at rest, the scroll job ends";
    EXPECT_FALSE(animator.is_mover_busy());
    EXPECT_GT(holder.scrolls.size(), 10u) << "many small steps, not one jump";
    EXPECT_GT(holder.position, 2000);
    EXPECT_LT(holder.scrolls.back(), holder.scrolls.front()) << "slowing down";
    // The highlight was armed by the scrolling and reported its level.
    ASSERT_NE(animator.highlight_job(), nullptr);
    EXPECT_FALSE(holder.levels.empty());
    EXPECT_LT(*std::min_element(holder.levels.begin(), holder.levels.end()), 127);
}

TEST_F(Scroll_animation, CtrlMultipliesAndAReversalStopsAndIsGuardedFor300Ms) {
    holder.position = 500000; // room both ways
    ASSERT_TRUE(wheel(12, MK_CONTROL));
    EXPECT_EQ(animator.last_push().y, -600);
    run(3);
    ASSERT_TRUE(wheel(-120));
    EXPECT_TRUE(animator.scroll_job()->is_closed()) << "the other way stops the scroll";
    tick += 299;
    const auto job = animator.scroll_job();
    EXPECT_TRUE(wheel(-120));
    EXPECT_EQ(animator.scroll_job(), job) << "swallowed within 300 ms";
    tick += 2;
    EXPECT_TRUE(wheel(-120));
    EXPECT_NE(animator.scroll_job(), job);
    EXPECT_EQ(animator.last_push().y, 600);
}

TEST_F(Scroll_animation, TheEndOfTheContentBecomesTheTargetAndAClickStopsTheScroll) {
    holder.length = 500;
    ASSERT_TRUE(wheel(-120));
    run(400);
    EXPECT_EQ(holder.position, 500);
    EXPECT_TRUE(animator.scroll_job()->is_closed());
    ASSERT_TRUE(wheel(-120));
    run(2);
    EXPECT_FALSE(animator.handle_message(WM_LBUTTONDOWN, MK_LBUTTON, 0, tick, pointer));
    EXPECT_TRUE(animator.scroll_job()->is_closed());
}

// An animated scroll glides the content by the amount the other way and stops there; a second call
// while it runs replaces the target; a click jumps the rest of the way; only kind 0 scrolls.
TEST_F(Scroll_animation, AnAnimatedScrollGlidesToItsTargetAndAClickJumpsThere) {
    holder.position = 500000;
    EXPECT_EQ(animator.scroll_by(1, 1, -300, 0), 0);
    EXPECT_EQ(animator.scroll_job(), nullptr) << "another kind starts nothing";

    EXPECT_EQ(animator.scroll_by(0, 1, -300, 0), 0);
    ASSERT_TRUE(animator.has_scroll_target());
    run(400);
    EXPECT_EQ(holder.position, 500300);
    EXPECT_GT(holder.scrolls.size(), 3u) << "a glide, not one jump";
    EXPECT_TRUE(animator.scroll_job()->is_closed()) << "at its target, the job ends";

    // A new glide: replaced before it ends, it stops where the second call says, counted from its start.
    holder.scrolls.clear();
    animator.scroll_by(0, 1, 200, 0);
    run(2);
    animator.scroll_by(0, 1, 100, 0);
    run(400);
    EXPECT_EQ(holder.position, 500200);

    // A click during a glide scrolls the rest at once.
    animator.scroll_by(0, 1, -1000, 0);
    run(1);
    EXPECT_FALSE(animator.handle_message(WM_LBUTTONDOWN, MK_LBUTTON, 0, tick, pointer));
    run(2);
    EXPECT_EQ(holder.position, 501200);
}

TEST_F(Scroll_animation, TheHighlightLightsTheBarUnderThePointerFadesAfterASecondAndParks) {
    pointer = POINT{95, 10};
    animator.handle_message(WM_MOUSEMOVE, 0, 0, tick, pointer);
    ASSERT_NE(animator.highlight_job(), nullptr);
    EXPECT_EQ(animator.highlight_phase(), 1);
    run(10);
    EXPECT_EQ(animator.highlighted_bar(), &holder.bar);
    EXPECT_TRUE(holder.bar.is_drawing_with_outline());
    const int lit = holder.levels.back();
    EXPECT_LT(lit, 127);
    // Away from the bar for more than a second: the outline goes and the level fades back.
    pointer = POINT{10, 10};
    animator.handle_message(WM_MOUSEMOVE, 0, 0, tick, pointer);
    run(1);
    EXPECT_FALSE(holder.bar.is_drawing_with_outline());
    tick += 1000;
    run(1);
    EXPECT_EQ(animator.highlight_phase(), 3);
    run(2000);
    EXPECT_EQ(holder.levels.back(), 127);
    EXPECT_EQ(animator.highlight_phase(), 4);
    EXPECT_EQ(animator.highlight_job()->pending_updates, Scroll_animator::parked);
    // The level follows 127 - x * 0.0127, truncated.
    animator.handle_message(WM_MOUSEMOVE, 0, 0, tick, POINT{11, 10});
    EXPECT_EQ(animator.highlight_job()->pending_updates, 0) << "re-armed";
}

// Five quick notches and a still pointer: the content coasts for seconds, but the light fades a
// second after the last notch and never brightens again while it fades; a new notch lights it again.
TEST_F(Scroll_animation, TheHighlightFadesASecondAfterTheWheelWhileTheContentCoastsOn) {
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(wheel(-120));
    const auto frames = [this](int n) {
        for (int i = 0; i < n; ++i) {
            tick += 20;
            run(1);
        }
    };
    frames(45); // 0.9 s
    EXPECT_EQ(animator.highlight_phase(), 1) << "lit while the hand is on the wheel";
    frames(10);
    ASSERT_EQ(animator.highlight_phase(), 3) << "a second after the last notch it fades";
    ASSERT_FALSE(animator.scroll_job()->is_closed()) << "the content still coasts";
    // Fading: past the swing its momentum gives it, the level only rises towards 127.
    const std::size_t from = holder.levels.size();
    frames(300);
    const auto brightest =
        std::min_element(holder.levels.begin() + static_cast<long>(from), holder.levels.end());
    EXPECT_LT(brightest - holder.levels.begin(), static_cast<long>(from) + 40)
        << "it brightened while fading";
    EXPECT_TRUE(std::is_sorted(brightest, holder.levels.end())) << "the light flickered back while fading";
    EXPECT_NE(animator.highlight_phase(), 1);
    // A new notch lights it again.
    ASSERT_TRUE(wheel(-120));
    frames(2);
    EXPECT_EQ(animator.highlight_phase(), 1);
}

// A worker job whose progress the test sets.
class Collecting_job : public Data_set_worker_job {
public:
    void collected(int rows) { m_rows_collected = rows; }
};

// The frame's side of the loading refresh: what it was asked to refresh, with which job.
class Loading_content : public User_assistance_interface {
public:
    long update_content(long code, long value1, long value2, h_target* target, int flag) override {
        calls.push_back({code, value1, value2, target, flag});
        return 1;
    }
    struct Call {
        long code, value1, value2;
        h_target* target;
        int flag;
    };
    std::vector<Call> calls;
};

// A direct animator's jobs take their steps in the animator's own call, with no update to the
// user-interface thread between; the frames' animators stay indirect.
TEST_F(Scroll_animation, ADirectAnimatorsJobsStepInTheAnimatorsOwnCall) {
    ASSERT_TRUE(wheel(-120));
    EXPECT_FALSE(animator.direct());
    EXPECT_FALSE(animator.scroll_job()->direct) << "indirect by default";
    animator.scroll_job()->close();

    animator.set_direct(true);
    ASSERT_TRUE(wheel(-120));
    const std::shared_ptr<User_assistance_actor_job> scroll = animator.scroll_job();
    ASSERT_TRUE(scroll && !scroll->is_closed());
    EXPECT_TRUE(scroll->direct.load());
    scroll->step(20.0f);
    scroll->animate();
    ASSERT_FALSE(holder.scrolls.empty()) << "the animator's call scrolled the content";
    EXPECT_GT(holder.scrolls.front(), 0);
    ASSERT_NE(animator.highlight_job(), nullptr) << "and armed the highlight";
    EXPECT_TRUE(animator.highlight_job()->direct.load());

    ipointer<Collecting_job> worker(new Collecting_job());
    auto loading = std::make_shared<Data_set_worker_actor_job>(worker.get(), 0);
    ASSERT_TRUE(animator.take_loading_job(loading, 2000));
    EXPECT_TRUE(loading->direct);
    worker->mark(Data_set_worker_job::status_completed);
    loading->animate();
    EXPECT_TRUE(loading->is_closed()) << "done, in the animator's call";
    EXPECT_EQ(holder.refreshed, std::vector<long>{101010});
}

TEST_F(Scroll_animation, TheLoadingJobReportsProgressEveryIntervalAndOnceMoreWhenTheWorkerIsDone) {
    Loading_content content;
    animator.set_content(&content);
    ipointer<Collecting_job> worker(new Collecting_job());
    auto loading = std::make_shared<Data_set_worker_actor_job>(worker.get(), 1);
    loading->now = [this] { return tick; };
    ASSERT_TRUE(animator.take_loading_job(loading, 2000));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], loading) << "handed to the animator";
    EXPECT_EQ(loading->kind.load(), 2);
    EXPECT_EQ(loading->rows_reported(), 1);

    // The animator's looks: an update only when more rows came and the interval has passed.
    struct Look {
        std::uint32_t after_ms;
        int collected;
        bool update;
    };
    const Look looks[] = {
        {100, 0, false},   // nothing yet
        {100, 500, false}, // rows, but within the interval
        {1900, 500, true}, // 2.1 s since the start
        {10, 900, false},  // just reported
        {2001, 900, true}, // the next interval
        {3000, 900, false} // no new rows
    };
    int reported = 0;
    for (const Look& look : looks) {
        tick += look.after_ms;
        worker->collected(look.collected);
        const bool reasonable = loading->is_animation_reasonable();
        EXPECT_EQ(reasonable, look.update) << "at " << look.collected << " rows";
        if (reasonable) {
            animator.animation_step(*loading);
            ++reported;
            EXPECT_EQ(loading->rows_reported(), look.collected);
        }
    }
    ASSERT_EQ(content.calls.size(), static_cast<std::size_t>(reported));
    EXPECT_EQ(content.calls[0].value1, 1) << "the job's extra word";
    EXPECT_EQ(content.calls[0].target, worker.get());
    EXPECT_FALSE(loading->is_closed()) << "refreshed while the worker runs";

    // Done: one look more, the last refresh, and the job ends.
    worker->mark(Data_set_worker_job::status_completed);
    EXPECT_TRUE(loading->is_animation_reasonable());
    animator.animation_step(*loading);
    EXPECT_TRUE(loading->is_closed());
    EXPECT_EQ(content.calls.size(), static_cast<std::size_t>(reported + 1));
}

TEST_F(Scroll_animation, ALoadingJobWithoutAFrameRefreshesTheBarAndADroppedOneEndsSilently) {
    ipointer<Collecting_job> worker(new Collecting_job());
    auto plain = std::make_shared<Data_set_worker_actor_job>(worker.get(), 0);
    ASSERT_TRUE(animator.take_loading_job(plain, 2000));
    worker->mark(Data_set_worker_job::status_completed);
    animator.animation_step(*plain);
    EXPECT_EQ(holder.refreshed, std::vector<long>{101010}) << "no content: the vertical bar is refreshed";
    EXPECT_TRUE(plain->is_closed());

    Loading_content content;
    animator.set_content(&content);
    ipointer<Collecting_job> cancelled(new Collecting_job());
    auto dropped = std::make_shared<Data_set_worker_actor_job>(cancelled.get(), 1);
    ASSERT_TRUE(animator.take_loading_job(dropped, 2000));
    cancelled->cancel();
    EXPECT_TRUE(dropped->is_animation_reasonable());
    animator.animation_step(*dropped);
    EXPECT_TRUE(dropped->is_closed());
    EXPECT_TRUE(content.calls.empty()) << "a collection that will not come refreshes nothing";

    // A new loading job ends the previous one; without an animator it is not taken.
    ipointer<Collecting_job> third(new Collecting_job());
    auto next = std::make_shared<Data_set_worker_actor_job>(third.get(), 1);
    animator.set_job_sink([](Job_ptr) { return false; });
    EXPECT_FALSE(animator.take_loading_job(next, 2000));
}

} // namespace
