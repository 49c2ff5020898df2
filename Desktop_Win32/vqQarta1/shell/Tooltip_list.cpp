#include "shell/Tooltip_list.h"

#include "assistance/User_assistance_center.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

using User_assistance::Lesson_hint_frame;
using User_assistance::Lesson_hint_frame_job;
using User_assistance::User_assistance_center;

Tooltip_list& Tooltip_list::instance() {
    static Tooltip_list list;
    return list;
}

Tooltip_list::~Tooltip_list() {
    hide_all();
    if (m_wake_timer != 0)
        KillTimer(nullptr, m_wake_timer);
}

void Tooltip_list::keep_awake() {
    // The idle pass shows a tooltip once it is due, and the loop idles only after a message: with none
    // coming, a thread timer brings one when the soonest tooltip not shown yet is due.
    const std::uint32_t now = m_clock ? m_clock() : GetTickCount();
    bool waiting = false;
    std::int32_t soonest = 0;
    for (const Tooltip_record& r : m_records) {
        if (r.shown)
            continue;
        const auto left = static_cast<std::int32_t>(r.due_tick - now);
        soonest = waiting ? std::min(soonest, left) : left;
        waiting = true;
    }
    if (waiting) {
        const auto delay = static_cast<UINT>(std::max<std::int32_t>(soonest, 0) + 1);
        m_wake_timer = SetTimer(nullptr, m_wake_timer, delay, nullptr);
    } else if (m_wake_timer != 0) {
        KillTimer(nullptr, m_wake_timer);
        m_wake_timer = 0;
    }
}

std::uint32_t Tooltip_list::show(std::int32_t id, std::int32_t delay_ms, std::int32_t x, std::int32_t y,
                                 const vq_string& text) {
    const std::uint32_t now = m_clock ? m_clock() : GetTickCount();
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        if (it->id == id) {
            it->due_tick = now + static_cast<std::uint32_t>(delay_ms);
            if (!it->window)
                it->window = track_pointer_window(POINT{it->x, it->y});
            const std::uint32_t due = it->due_tick;
            keep_awake();
            return due;
        }
    Tooltip_record r;
    r.id = id;
    r.delay_ms = delay_ms;
    r.x = x;
    r.y = y;
    r.text = text;
    r.due_tick = now + static_cast<std::uint32_t>(delay_ms);
    r.window = track_pointer_window(POINT{x, y});
    m_records.push_back(std::move(r));
    const std::uint32_t due = m_records.back().due_tick;
    keep_awake();
    return due;
}

std::size_t Tooltip_list::shown_count() const noexcept {
    std::size_t n = 0;
    for (const Tooltip_record& r : m_records)
        n += r.shown ? 1 : 0;
    return n;
}

void Tooltip_list::process() {
    if (m_records.empty())
        return;
    const std::uint32_t now = m_clock ? m_clock() : GetTickCount();
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        // Due when no more than half the tick range lies ahead: right across the counter's wrap.
        if (it->shown || static_cast<std::int32_t>(now - it->due_tick) < 0)
            continue;
        show_record(*it);
        it->shown = true;
    }
    keep_awake();
}

void Tooltip_list::show_record(Tooltip_record& r) {
    // One bubble for every tooltip, made on the first; each shown tooltip retargets it.
    if (!m_host)
        m_host = std::make_shared<Lesson_hint_frame>();
    m_host->reset(POINT{r.x, r.y}, r.text.str(), std::string(), 0);
    // The new job takes the bubble over from the one before; without an animator it stays unshown.
    auto job = std::make_shared<Lesson_hint_frame_job>(m_host);
    job->frame_turn = m_host->set_job(job);
    r.job = job;
    if (User_assistance_center* centre = User_assistance_center::instance())
        centre->add_job(std::move(job));
}

void Tooltip_list::close_job(Tooltip_record& r) {
    // The animator drops the closed job and hides the bubble through it.
    if (r.job)
        r.job->close();
    r.job.reset();
}

void Tooltip_list::close(std::int32_t id) {
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        if (it->id == id) {
            close_job(*it);
            m_records.erase(std::next(it).base());
            keep_awake();
            return;
        }
}

HWND Tooltip_list::track_pointer_window(POINT screen_position) const {
    POINT cursor{};
    if (!m_hPointerWindow || !::IsWindow(m_hPointerWindow) || !::GetCursorPos(&cursor))
        return nullptr;
    // Only a tooltip asked for where the pointer is follows it; one shown for a key stays put.
    constexpr int slack = 3;
    if (std::abs(cursor.x - screen_position.x) > slack || std::abs(cursor.y - screen_position.y) > slack)
        return nullptr;
    TRACKMOUSEEVENT leave{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hPointerWindow, 0};
    return ::TrackMouseEvent(&leave) ? m_hPointerWindow : nullptr;
}

void Tooltip_list::pointer_left(HWND window) {
    if (!window)
        return;
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (it->window != window) {
            ++it;
            continue;
        }
        close_job(*it);
        it = m_records.erase(it);
    }
    keep_awake();
}

void Tooltip_list::hide_all() {
    if (m_records.empty())
        return;
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        close_job(*it);
    std::vector<Tooltip_record>().swap(m_records);
    ++m_nHides;
    keep_awake();
}
