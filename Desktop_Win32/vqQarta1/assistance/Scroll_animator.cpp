#include "assistance/Scroll_animator.h"

#include "assistance/User_assistance_center.h"

#include <algorithm>
#include <cmath>

namespace User_assistance {

namespace {
// Shared by every scroll animator of the process; the user-interface thread alone uses them.
std::uint32_t last_reversal_time = 0;
bool reversal_seen = false;
int wheel_direction = 0;

enum : int { kind_scroll = 1, kind_loading = 2, kind_highlight = 3 };
} // namespace

void Scroll_animator::reset_shared_state() noexcept {
    last_reversal_time = 0;
    reversal_seen = false;
    wheel_direction = 0;
}

physics::Mover2d_params Scroll_animator::scroll_params() {
    physics::Mover2d_params p;
    p.drag = 0.1f;
    p.bounce_low = false;
    p.bounce_high = false;
    p.stiffness = 20.0f;
    return p;
}

physics::Mover2d_params Scroll_animator::highlight_params() {
    physics::Mover2d_params p;
    p.mass = 1.0f;
    p.drag = 0.0f;
    p.width = highlight_full;
    p.height = 0.0f;
    p.bounce_low = true;
    p.bounce_high = true;
    p.stiffness = 1.0f;
    p.rest_threshold = 1.0f;
    return p;
}

Scroll_animator::Scroll_animator(IScrollbar_holder* holder, User_assistance_interface* content,
                                 std::uint32_t flags, int units_per_step)
    : m_holder(holder), m_flags(flags), m_unitsPerStep(units_per_step > 0 ? units_per_step : 1),
      m_content(content) {
    m_sink = [](Job_ptr job) {
        User_assistance_center* centre = User_assistance_center::instance();
        return centre && centre->add_job(std::move(job));
    };
}

Scroll_animator::~Scroll_animator() {
    // Updates still in flight find their jobs closed and leave this animator alone.
    if (m_scroll)
        m_scroll->close();
    if (m_highlight)
        m_highlight->close();
    if (m_loading)
        m_loading->close();
}

bool Scroll_animator::take_loading_job(const std::shared_ptr<Data_set_worker_actor_job>& job,
                                       int interval_ms) {
    if (m_loading && m_loading != job)
        m_loading->close();
    m_loading = job;
    if (!job)
        return false;
    job->actor = this;
    job->operation = &call_animation_step;
    job->kind = kind_loading;
    job->direct = m_direct;
    job->set_rows_reported(1);
    job->report_interval_ms = interval_ms;
    return hand_over(job);
}

bool Scroll_animator::hand_over(const Job_ptr& job) {
    return m_sink && m_sink(job);
}

void Scroll_animator::start_scroll() {
    m_lastPush = POINT{0, 0};
    m_carry = 0;
    if (m_scroll)
        m_scroll->close();
    m_scroll = std::make_shared<User_assistance_actor_job>(this, &call_animation_step, scroll_params());
    m_scroll->kind = kind_scroll;
    m_scroll->direct = m_direct;
    hand_over(m_scroll);
}

void Scroll_animator::push_scroll(float dx, float dy) {
    if (!scroll_running())
        start_scroll();
    m_scroll->with_mover([](physics::Mover2d& m) {
        if (m.has_target())
            m.release_target();
    });
    const POINT push{static_cast<LONG>(dx), static_cast<LONG>(dy)};
    const bool against = (static_cast<long long>(m_lastPush.x) * push.x < 0) ||
                         (static_cast<long long>(m_lastPush.y) * push.y < 0);
    m_lastPush = push;
    if ((m_flags & stop_on_reversal) && against) {
        m_scroll->close();
        return;
    }
    m_scroll->with_mover([dx, dy](physics::Mover2d& m) { m.push(dx, dy); });
}

void Scroll_animator::start_highlight() {
    if (!m_highlight) {
        m_highlight = std::make_shared<Hilight_scroll_job>(this, &call_animation_step, highlight_params());
        m_highlight->kind = kind_highlight;
        m_highlight->direct = m_direct;
        hand_over(m_highlight);
    }
    m_highlight->flags |= 1u;
    m_highlight->with_mover([](physics::Mover2d& m) { m.set_target(highlight_full, 0.0f); });
    wake_parked(*m_highlight);
}

void Scroll_animator::wake_parked(Animation_job& job) {
    const bool parked_before = job.pending_updates.exchange(0) >= Animation_job::parked_from;
    // The animator sleeps while all its jobs are set aside: tell it this one wants looks again.
    if (parked_before && m_sink)
        if (User_assistance_center* centre = User_assistance_center::instance())
            centre->post_message(new Asr_message(asr::animator_wake, 1), asr::animator);
}

void Scroll_animator::stop_highlight() {
    if (!m_highlight)
        return;
    m_highlight->with_mover([](physics::Mover2d& m) { m.set_target(0.0f, 0.0f); });
    m_highlight->flags &= ~1u;
    m_wheelSinceFade = false;
    wake_parked(*m_highlight);
}

int Scroll_animator::highlight_phase() {
    if (!m_highlight)
        return 0;
    const bool wanted = (m_highlight->flags & 1u) != 0;
    const bool rest = m_highlight->at_rest();
    return wanted ? (rest ? 2 : 1) : (rest ? 4 : 3);
}

bool Scroll_animator::is_scrolling() {
    const int phase = highlight_phase();
    return phase >= 1 && phase <= 3;
}

bool Scroll_animator::is_mover_busy() {
    return scroll_running() &&
           m_scroll->with_mover([](const physics::Mover2d& mover) { return !mover.is_paused(); });
}

bool Scroll_animator::has_scroll_target() {
    return scroll_running() && m_scroll->has_target();
}

void Scroll_animator::record_pointer(POINT p, std::uint32_t time) {
    if (!m_highlight)
        return;
    if (p.x != m_highlight->last_pointer.x || p.y != m_highlight->last_pointer.y) {
        m_highlight->last_pointer = p;
        m_highlight->last_move_time = time;
    }
}

long Scroll_animator::scroll_by(long kind, long orientation, long amount, long flag) {
    (void)orientation;
    (void)flag;
    if (kind != 0)
        return 0;
    if (!scroll_running())
        start_scroll();
    const float y = -static_cast<float>(amount) * static_cast<float>(m_unitsPerStep) * 0.01f;
    m_scroll->with_mover([y](physics::Mover2d& m) { m.set_target(0.0f, y); });
    return 0;
}

bool Scroll_animator::handle_message(UINT message, WPARAM wparam, LPARAM lparam, std::uint32_t time,
                                     POINT pointer_at) {
    (void)lparam;
    switch (message) {
    case WM_MOUSEWHEEL: {
        if (LOWORD(wparam) & MK_SHIFT)
            return false;
        int delta = static_cast<short>(HIWORD(wparam));
        if (LOWORD(wparam) & MK_CONTROL)
            delta = static_cast<short>(delta * 10);
        const std::uint32_t t = now();
        if (reversal_seen && t - last_reversal_time < reversal_guard_ms)
            return true;
        const int direction = delta >= 0 ? 1 : -1;
        if (wheel_direction == 0)
            wheel_direction = direction;
        if (scroll_running() && direction != wheel_direction) {
            last_reversal_time = t;
            reversal_seen = true;
            const bool target = m_scroll->has_target();
            if (target)
                m_scroll->with_mover([](physics::Mover2d& m) { m.halt(); });
            else
                m_scroll->close();
            return true;
        }
        wheel_direction = direction;
        if (!scroll_running())
            start_scroll();
        push_scroll(0.0f, -5.0f * static_cast<float>(delta));
        // The hand on the wheel keeps the light on as a moving pointer does.
        m_lastWheel = t;
        m_wheelSinceFade = true;
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
        if (scroll_running() && wparam != VK_CONTROL) {
            if (m_scroll->has_target())
                m_scroll->with_mover([](physics::Mover2d& m) { m.halt(); });
            else
                m_scroll->close();
        }
        return false;
    case WM_MOUSEMOVE: {
        const int phase = highlight_phase();
        if (phase != 1 && phase != 2)
            start_highlight();
        record_pointer(pointer_at, time);
        return false;
    }
    default:
        return false;
    }
}

void Scroll_animator::report_level() {
    if (!m_highlight || !m_holder)
        return;
    const float x = m_highlight->position().x;
    int level = std::clamp(static_cast<int>(127.0f - x * 0.0127f), 0, 127);
    // Faded out and at rest is the normal look, wherever within the rest threshold the mover stopped.
    if (highlight_phase() == 4)
        level = 127;
    m_holder->SetScrollbarsState(static_cast<std::uint8_t>(level), !scroll_running());
}

void Scroll_animator::start_highlight(Scrollbar* target, int duration_ms) {
    if (!target)
        return;
    if (m_highlighted && m_highlighted != target)
        m_highlighted->set_drawing_with_outline(false);
    target->set_drawing_with_outline(true);
    m_highlighted = target;
    m_held = target;
    m_heldUntil = now() + static_cast<std::uint32_t>(std::max(duration_ms, 0));
    start_highlight();
    if (m_holder)
        m_holder->InvalidateScrollbars();
}

void Scroll_animator::track_bar_under_pointer(bool redraw_on_change) {
    // A bar highlighted on request stays as it is until its time is up.
    if (m_held) {
        if (static_cast<std::int32_t>(m_heldUntil - now()) > 0)
            return;
        m_held = nullptr;
    }
    const POINT p = pointer();
    Scrollbar* bar = m_holder ? m_holder->ScrollbarAtScreenPoint(p) : nullptr;
    if (bar != m_highlighted) {
        if (m_highlighted)
            m_highlighted->set_drawing_with_outline(false);
        if (bar)
            bar->set_drawing_with_outline(true);
        m_highlighted = bar;
        if (m_holder && redraw_on_change)
            m_holder->InvalidateScrollbars();
    }
    if (bar || !m_highlight)
        return;
    const std::uint32_t t = now();
    if (std::min(t - m_highlight->last_move_time, t - m_lastWheel) > fade_after_ms)
        stop_highlight();
}

int Scroll_animator::animation_step(Animation_job& job) {
    if (job.is_closed())
        return 0;
    switch (job.kind.load()) {
    case kind_scroll: {
        auto& scroll = static_cast<User_assistance_actor_job&>(job);
        scroll.current = scroll.position();
        // The change between the two points each rounded, not the change cut short: those telescope,
        // so the steps add up to all the mover travelled and a glide ends on its target.
        const long long units = std::llround(static_cast<double>(scroll.current.y) * 100.0) -
                                std::llround(static_cast<double>(scroll.previous.y) * 100.0) + m_carry;
        scroll.previous = scroll.current;
        const long long steps = units / m_unitsPerStep;
        m_carry = units - steps * m_unitsPerStep;
        if (steps == 0) {
            if (scroll.at_rest())
                scroll.close();
            return 0;
        }
        const long r =
            m_holder ? m_holder->Scroll(m_verticalId, scroll_mode::relative, static_cast<long>(steps)) : 0;
        if (r != 0) {
            // The content ended short of the mover: the mover stands for where the content is, and
            // heads there, so the scroll settles at the end instead of backing away from it.
            const float y =
                scroll.current.y - static_cast<float>(r) * static_cast<float>(m_unitsPerStep) * 0.01f;
            scroll.previous.y = y;
            m_carry = 0;
            // It stops there: coasting on against the end would only bounce the content back.
            if (!scroll.has_target() && !scroll.is_closed())
                scroll.with_mover([y](physics::Mover2d& m) {
                    m.set_target(0.0f, y);
                    m.halt();
                });
        }
        const POINT p = pointer();
        const std::uint32_t t = now();
        // A highlight that timed out fades however long the content coasts on: lit again by every
        // step, it would be pulled to and fro between lit and faded and linger for seconds. A new
        // wheel turn (or a pointer move, through its message) lights it again.
        const int phase = highlight_phase();
        if (phase == 0 || (phase >= 3 && m_wheelSinceFade))
            start_highlight();
        record_pointer(p, t);
        break;
    }
    case kind_loading: {
        auto& loading = static_cast<Data_set_worker_actor_job&>(job);
        const std::uint32_t status = loading.status();
        if (status & Data_set_worker_actor_job::status_dropped) {
            loading.close();
            return 0;
        }
        // Done: closed now, and the frame refreshed one last time below.
        if (status & Data_set_worker_actor_job::status_finished)
            loading.close();
        const long extra = loading.extra.load();
        if (extra != 0 && m_content)
            m_content->update_content(0, extra, 0, loading.worker_job(), 0);
        else if (m_holder)
            m_holder->InvalidateScrollbar(m_verticalId);
        break;
    }
    case kind_highlight:
        switch (highlight_phase()) {
        case 1:
            track_bar_under_pointer(false);
            report_level();
            break;
        case 2:
            track_bar_under_pointer(true);
            break;
        case 3:
            report_level();
            break;
        case 4:
            // Parked: the animator leaves it alone until the highlight is wanted again.
            report_level();
            job.pending_updates = parked;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return 0;
}

} // namespace User_assistance
