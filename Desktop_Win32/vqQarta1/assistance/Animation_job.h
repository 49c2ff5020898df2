// Animation jobs: small shared work objects that the assistance threads drive over time for an owner.
// The animator thread calls `animate` while the job is open; a job that moves something is also
// stepped by the physics thread every 20 ms; whatever touches windows goes back to the user-interface
// thread as an update message. The last holder of a job deletes it.
#pragma once

#include "script_ide/Browse_poster.h"
#include "vqcore/asr_message_list.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class Browse_info_host;
class User_assistance_interface;

namespace User_assistance {

class Animation_job : public std::enable_shared_from_this<Animation_job> {
public:
    explicit Animation_job(bool uses_physics) noexcept : uses_physics(uses_physics) {}
    virtual ~Animation_job() = default;
    Animation_job(const Animation_job&) = delete;
    Animation_job& operator=(const Animation_job&) = delete;

    // Whether this pass should animate the job at all.
    virtual bool is_animation_reasonable() { return true; }
    // One look, on the animator thread.
    virtual void animate() = 0;
    // The animator has dropped the closed job.
    virtual void job_closed() {}
    // One physics step of `ms` simulated milliseconds, on the physics thread.
    virtual void step(float /*ms*/) {}

    void close() noexcept { closed.store(true, std::memory_order_release); }
    bool is_closed() const noexcept { return closed.load(std::memory_order_acquire); }

    // Set by an actor that runs several jobs to tell them apart.
    std::atomic<int> kind{0};
    const bool uses_physics;
    std::atomic<bool> closed{false};
    std::atomic<bool> unlinked{false};
    // Update messages in flight: the animator animates the job only while this is below 2. An actor
    // parks a job by setting a count of parked_from or more; the animator then sleeps over it until a
    // message wakes it.
    std::atomic<int> pending_updates{0};
    static constexpr int parked_from = 1000;
};

using Job_ptr = std::shared_ptr<Animation_job>;

// Hands a job to the animator (code 307) or to the physics thread (code 311).
class Asr_animation_job_message : public Asr_message {
public:
    Asr_animation_job_message(Job_ptr job, std::int32_t code, std::uint32_t mask)
        : Asr_message(code, mask), job(std::move(job)) {}
    Job_ptr job;
};

// Work the user-interface thread carries out for another thread: a member call (64), the second half of
// a two-phase item (130), a job's update (310, 312). Only typed calls travel, never raw addresses.
class Asr_call_message : public Asr_message {
public:
    Asr_call_message(std::int32_t code, std::uint32_t mask, std::function<void()> call, Job_ptr job = {})
        : Asr_message(code, mask), call(std::move(call)), job(std::move(job)) {}
    std::function<void()> call;
    // The job an update is for: dropped unless the job is still open.
    Job_ptr job;
};

// A job's update for the user-interface thread: the actor's operation (code 312) or a user-interface
// job's member call (code 310). The user-interface thread carries it out only while the job is open,
// counting one fewer update in flight first.
class Asr_animation_update_message : public Asr_call_message {
public:
    Asr_animation_update_message(std::int32_t code, Job_ptr job, std::function<void()> call)
        : Asr_call_message(code, 1, std::move(call), std::move(job)) {}
    // A member operation called on the target.
    int call_kind = 0;
};

// Two-phase work for an assistant thread (code 129): the first half runs there, the second on the
// user-interface thread (code 130).
class Asr_two_phase_message : public Asr_message {
public:
    Asr_two_phase_message(std::function<void()> first, std::function<void()> second)
        : Asr_message(asr::two_phase_first, 1), first(std::move(first)), second(std::move(second)) {}
    std::function<void()> first;
    std::function<void()> second;
};

// A script command for the user-interface thread (code 128), forwarded by an assistant thread after
// its delay, or a script for an extra assistant thread to run (code 514).
class Asr_script_message : public Asr_message {
public:
    Asr_script_message(std::int32_t code, std::string script, std::uint32_t delay = 0)
        : Asr_message(code, 1, std::move(script)) {
        delay_ms = delay;
    }
};

// The lesson's expected step (code 0x100000): the control to use and the window message of the action.
class Asr_target_and_action_message : public Asr_message {
public:
    Asr_target_and_action_message(unsigned target, unsigned action)
        : Asr_message(asr::lesson_target, 1), target(target), action(action) {}
    unsigned target;
    unsigned action;
};

// Lets one thread lock items exclusively (code 41): the thread's identifier (-1 keeps the one set
// before) and what it is doing.
class Asr_lock_items_message : public Asr_message {
public:
    Asr_lock_items_message(long thread_id, std::string comment)
        : Asr_message(asr::lock_items, asr::class_bits), thread_id(thread_id), comment(std::move(comment)) {}
    long thread_id;
    std::string comment;
};

// The browse-info panel's job: the centre's one job that ties a script editor to the panel it opened
// (select_browse_info_job makes it the current one). The editor asks for a refresh or the focus through
// the job's queue of commands, each raising its request counter; the animator serves them in its job
// pass, in order, and ends the panel once the job is done. An entry chosen in the panel comes back to the
// user-interface thread as code 336, where the job's callback hands it to the editor that asked.
class Browse_info_job : public Animation_job, public Browse_job_state {
public:
    using Callback = std::function<void(User_assistance_interface* requester, Asr_message& message)>;
    Browse_info_job() noexcept : Animation_job(false) {}
    bool is_done() const override { return is_closed(); }
    void mark_done() override { close(); }
    void clear_done() override { closed.store(false, std::memory_order_release); }
    // A refresh or focus the editor asked for and the panel has not served.
    bool is_animation_reasonable() override { return has_commands(); }
    // Serves it.
    void animate() override;
    // The panel ends.
    void job_closed() override;
    // Set and read on the user-interface thread only.
    User_assistance_interface* requester = nullptr;
    Callback callback;
    // The browser that shows the job; animator thread only.
    Browse_info_host* host = nullptr;
};

// Code 336: the entry chosen in the browse-info panel (the message's text), for its job's requester.
class Asr_browse_info_message : public Asr_message {
public:
    Asr_browse_info_message(std::int32_t code, std::shared_ptr<Browse_info_job> job, std::string text)
        : Asr_message(code, asr::class_bits, std::move(text)), job(std::move(job)) {}
    std::shared_ptr<Browse_info_job> job;
};

} // namespace User_assistance
