// Smooth scrolling and the fading scroll-bar highlight of a frame with scroll bars. The wheel gives
// the scroll job's mover an impulse; the physics thread lets it coast against drag, and each update
// scrolls the frame by what the mover travelled. A mouse move over the frame lights the bar under the
// pointer; a second away from every bar fades it out again. While a data-set worker collects the
// frame's rows, the loading job has the frame's rows and vertical bar refreshed as the rows come in.
#pragma once

#include "assistance/Assistance_jobs.h"

#include "figura/Scrollbar.h"

#include "vqcore/update_request.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace User_assistance {

class Scroll_animator : public User_assistance_actor_interface {
public:
    // The scroll bar's highlight: lit by the pointer and the wheel, faded by its mover.
    class Hilight_scroll_job : public User_assistance_actor_job {
    public:
        using User_assistance_actor_job::User_assistance_actor_job;
        POINT last_pointer{0, 0};
        std::uint32_t last_move_time = 0;
    };

    // Bit 0 of the flags: a wheel turn against the running scroll ends it.
    enum : std::uint32_t { stop_on_reversal = 1 };
    static constexpr std::uint32_t reversal_guard_ms = 300;
    static constexpr std::uint32_t fade_after_ms = 999;
    static constexpr int parked = 7654321;
    static constexpr float highlight_full = 10000.0f;

    // `content`: whom the loading refreshes go to (the spreadsheet frame; none for a list).
    // `units_per_step`: mover hundredths per unit of the holder's relative scroll.
    Scroll_animator(IScrollbar_holder* holder, User_assistance_interface* content,
                    std::uint32_t flags = stop_on_reversal, int units_per_step = 1);
    ~Scroll_animator() override;
    Scroll_animator(const Scroll_animator&) = delete;
    Scroll_animator& operator=(const Scroll_animator&) = delete;

    void set_scroll_bar_ids(long horizontal, long vertical) noexcept {
        m_horizontalId = horizontal;
        m_verticalId = vertical;
    }
    // Direct: the jobs run their steps on the animator thread instead of through updates to the
    // user-interface thread. The frames keep it off: their steps scroll windows. Set before the jobs
    // start; a running job keeps how it started.
    void set_direct(bool direct) noexcept { m_direct = direct; }
    bool direct() const noexcept { return m_direct; }
    // Another receiver of the loading refreshes.
    void set_content(User_assistance_interface* content) noexcept { m_content = content; }
    // A collection job the frame waits for: its progress refreshes the frame every `interval_ms` and
    // once more when it is done. False when no animator took it: then nothing refreshes the frame.
    bool take_loading_job(const std::shared_ptr<Data_set_worker_actor_job>& job, int interval_ms);
    const std::shared_ptr<Data_set_worker_actor_job>& loading_job() const noexcept { return m_loading; }
    // Sees every message of the frame first; true when it consumed it.
    bool handle_message(UINT message, WPARAM wparam, LPARAM lparam, std::uint32_t time, POINT pointer);
    // An animated scroll of the vertical content by `amount` holder units the other way (kind 0 only;
    // the orientation and the flag are the caller's, unused). The target is counted from where this
    // scroll job started, so a second call while it runs replaces the first one's target. Result 0.
    long scroll_by(long kind, long orientation, long amount, long flag);
    bool is_scrolling();
    bool has_scroll_target();
    // The running scroll job's mover still moves; false without a job or once it has ended.
    bool is_mover_busy();
    int animation_step(Animation_job& job) override;

    // Where the jobs go: the animator thread (through the centre), or a test's own hand.
    using Job_sink = std::function<bool(Job_ptr)>;
    void set_job_sink(Job_sink sink) { m_sink = std::move(sink); }
    // The clock of the reversal guard and of the pointer, and the pointer itself (tests set them).
    std::function<std::uint32_t()> now = [] { return static_cast<std::uint32_t>(GetTickCount()); };
    std::function<POINT()> pointer = [] {
        POINT p{0, 0};
        GetCursorPos(&p);
        return p;
    };

    const std::shared_ptr<User_assistance_actor_job>& scroll_job() const noexcept { return m_scroll; }
    const std::shared_ptr<Hilight_scroll_job>& highlight_job() const noexcept { return m_highlight; }
    Scrollbar* highlighted_bar() const noexcept { return m_highlighted; }
    POINT last_push() const noexcept { return m_lastPush; }
    // 1 wanted and moving, 2 wanted and at rest, 3 fading, 4 faded and at rest; 0 without a job.
    int highlight_phase();
    // Lights a bar's highlight and holds it for `duration_ms` whatever the pointer does; it fades as
    // usual afterwards. Nothing for a null bar.
    void start_highlight(Scrollbar* target, int duration_ms);
    // Forgets the shared wheel direction and reversal time (a new test).
    static void reset_shared_state() noexcept;

    static physics::Mover2d_params scroll_params();
    static physics::Mover2d_params highlight_params();

private:
    bool scroll_running() const noexcept { return m_scroll && !m_scroll->is_closed(); }
    void start_scroll();
    void push_scroll(float dx, float dy);
    void start_highlight();
    void stop_highlight();
    void record_pointer(POINT p, std::uint32_t time);
    void report_level();
    void track_bar_under_pointer(bool redraw_on_change);
    bool hand_over(const Job_ptr& job);
    void wake_parked(Animation_job& job);

    IScrollbar_holder* m_holder;
    std::uint32_t m_flags;
    int m_unitsPerStep;
    std::shared_ptr<User_assistance_actor_job> m_scroll;
    std::shared_ptr<Hilight_scroll_job> m_highlight;
    std::shared_ptr<Data_set_worker_actor_job> m_loading;
    User_assistance_interface* m_content = nullptr;
    Scrollbar* m_highlighted = nullptr;
    bool m_direct = false;
    POINT m_lastPush{0, 0};
    long m_horizontalId = 0;
    long m_verticalId = 0;
    // Hundredths the holder did not take yet (a unit is many of them).
    long long m_carry = 0;
    // The last wheel turn taken, and whether one came since the highlight last began to fade.
    std::uint32_t m_lastWheel = 0;
    // A bar highlighted on request, and the tick until which it stays lit.
    Scrollbar* m_held = nullptr;
    std::uint32_t m_heldUntil = 0;
    bool m_wheelSinceFade = false;
    Job_sink m_sink;
};

} // namespace User_assistance
