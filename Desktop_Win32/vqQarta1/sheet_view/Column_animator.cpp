#include "sheet_view/Column_animator.h"

#include "assistance/User_assistance_center.h"
#include "document/Drag_object.h"

#include "vqcore/asr_message_list.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace ua = User_assistance;

namespace {
constexpr int last_place = Column_animator::place_count - 1;

std::int32_t whole(float v) {
    return static_cast<std::int32_t>(v);
}
} // namespace

Column_animator_job::Column_animator_job(ua::User_assistance_actor_interface* actor,
                                         ua::Actor_job_operation operation,
                                         const physics::Mover2d_params& params)
    : User_assistance_actor_job(actor, operation, params) {}

Column_animator_job::~Column_animator_job() = default;

physics::Mover2d_params Column_animator::move_params() {
    physics::Mover2d_params p;
    p.bounce_low = false;
    p.bounce_high = false;
    return p;
}

Column_animator::Column_animator() : Mouse_manipulator(7), m_image(std::make_unique<Drag_object>()) {
    m_map.fill(0);
    m_sink = [](const std::shared_ptr<ua::Animation_job>& job) {
        ua::User_assistance_center* centre = ua::User_assistance_center::instance();
        return centre && centre->ensure_animator_thread() && centre->add_job(job);
    };
}

Column_animator::~Column_animator() {
    cancel_jobs();
    if (m_image && m_image->GetSafeHwnd())
        m_image->DestroyWindow();
    for (Job_ptr& p : m_places)
        p.reset();
    m_last.reset();
}

int Column_animator::begin_drag(Mouse_manipulator_data& data, const Column_drag_description& description,
                                HWND table, Sheet sheet, Swap swap,
                                User_assistance_interface* update_target) {
    m_description = description;
    m_table = table;
    m_sheet = std::move(sheet);
    m_swap = std::move(swap);
    m_target = update_target;
    m_started = false;
    m_place = description.column;
    m_header = description.header;
    m_grab = POINT{data.press.x - m_header.left, data.press.y - m_header.top};

    // The image: from the view's own surface when it has one, else from the table's window; the
    // header's spot is then filled white. One pixel more to the right takes its right border along.
    RECT rect = m_header;
    rect.right += 1;
    HDC surface = description.view ? description.view->get_capture_dc() : nullptr;
    bool captured = false;
    if (surface) {
        description.view->fill_rect(m_header, 0xFFFFFF);
        captured = m_image->CaptureImage(surface, rect);
    } else if (m_table && IsWindow(m_table)) {
        if (const HDC dc = GetDC(m_table)) {
            captured = m_image->CaptureImage(dc, rect);
            ReleaseDC(m_table, dc);
        }
        if (description.view)
            description.view->fill_rect(m_header, 0xFFFFFF);
    }
    if (captured) {
        POINT at{0, 0};
        GetCursorPos(&at);
        m_image->ShowAt(POINT{at.x - m_grab.x, at.y - m_grab.y});
    }

    const Sheet_geometry g = m_sheet ? m_sheet() : Sheet_geometry(blank_view_layout(), {}, {});
    const Sheet_rect body = g.sheet_device_rect();
    for (int p = 0; p < place_count; ++p) {
        m_map[static_cast<std::size_t>(p)] = p;
        RECT& r = m_rects[static_cast<std::size_t>(p)];
        r = RECT{0, 0, 0, 0};
        if (p < g.column_count()) {
            const Sheet_rect d = g.range_device_rect(p, -1, p, -1, Sheet_geometry::band_header);
            r = RECT{d.left, std::min(d.top, body.top), d.right, std::max(d.bottom, body.bottom)};
        }
    }
    set_message_hwnd(m_table);
    return enter_drag_state(data);
}

bool Column_animator::on_drag(Mouse_manipulator_data& data) {
    if (!m_started) {
        if (data.kind != 2)
            return false;
        m_started = true;
    }
    m_cursor = get_current_mouse_position();
    if (m_image->IsCreated())
        m_image->MoveTo(POINT{m_cursor.x - m_grab.x, m_cursor.y - m_grab.y});
    POINT client = m_cursor;
    if (m_table)
        ScreenToClient(m_table, &client);
    const std::int32_t width = m_header.right - m_header.left;
    const Sheet_point probe{client.x - m_grab.x + width / 2, client.y};
    if (!m_sheet)
        return false;
    const Sheet_geometry g = m_sheet();
    const Sheet_hit_result hit = g.hit_test(probe, 0);
    // Off the sheet there is no column to compare the probe with: nothing moves.
    if (hit.zone == 0 || hit.column < 0)
        return false;
    const Sheet_rect d = g.view_rect_to_device(hit.rect);
    const std::int32_t column = hit.column;
    const bool forward = probe.x >= (d.left + d.right) / 2;
    if (forward ? column <= m_place : column >= m_place)
        return false;
    // A header dragged from beyond the last place moves nothing.
    if (m_place > last_place)
        return false;
    if (forward) {
        while (column > m_place && m_place < last_place) {
            ++m_place;
            slide(m_place - 1, m_place);
        }
    } else {
        while (column < m_place) {
            --m_place;
            slide(m_place + 1, m_place);
        }
    }
    return false;
}

float Column_animator::place_start_x(int place) const {
    if (m_sheet) {
        const Sheet_geometry g = m_sheet();
        if (place >= 0 && place < g.column_count())
            return static_cast<float>(
                g.range_device_rect(place, -1, place, -1, Sheet_geometry::band_header).left);
    }
    return place >= 0 && place < place_count
               ? static_cast<float>(m_rects[static_cast<std::size_t>(place)].left)
               : 0.0f;
}

void Column_animator::slide(int a, int b) {
    const auto ua_ = static_cast<std::size_t>(a);
    const auto ub = static_cast<std::size_t>(b);
    const RECT shown = m_rects[static_cast<std::size_t>(m_map[ub])];
    Job_ptr job = m_places[ub];
    const bool turning = job && !job->is_closed();
    if (!turning) {
        job = std::make_shared<Job>(this, &ua::call_animation_step, move_params());
        job->from = b;
        job->to = a;
        const std::int32_t width = m_header.right - m_header.left;
        job->start_x = place_start_x(b);
        job->target_x =
            a < b ? job->start_x - static_cast<float>(width) : job->start_x + static_cast<float>(width);
        job->start_y = job->target_y = static_cast<float>(shown.top);
        job->header = RECT{whole(job->start_x), shown.top, whole(job->start_x) + (shown.right - shown.left),
                           shown.bottom};
        job->current = physics::Vector2{job->start_x, job->start_y};
        job->with_mover([&](physics::Mover2d& m) {
            m.set_position(job->start_x, job->start_y);
            m.set_target(job->target_x, job->target_y);
        });
        hand_over(job);
    } else {
        // The header at b is still on its way back there: it turns round.
        std::swap(job->from, job->to);
        std::swap(job->start_x, job->target_x);
        std::swap(job->start_y, job->target_y);
        job->reversed = true;
        job->with_mover([&](physics::Mover2d& m) { m.set_target(job->target_x, job->target_y); });
    }
    job->distance = job->to - job->from;
    if (m_swap)
        m_swap(a, b);
    std::swap(m_map[ua_], m_map[ub]);
    m_last = job;
    m_jobs.push_back(job);
    m_places[static_cast<std::size_t>(job->to)] = job;
    m_places[ub].reset();
}

void Column_animator::hand_over(const Job_ptr& job) {
    if (m_sink && m_sink(job))
        return;
    // No animator takes it: the job ends where it aims, and nothing waits for it.
    job->with_mover([&](physics::Mover2d& m) { m.halt(); });
    job->current = physics::Vector2{job->target_x, job->target_y};
    job->close();
    job->unlinked = true;
}

int Column_animator::animation_step(ua::Animation_job& base) {
    auto* job = dynamic_cast<Job*>(&base);
    if (!job || job->is_closed())
        return 0;
    const physics::Vector2 at = job->position();
    job->current = at;
    // A neighbour is the slide entered in the place this one comes from (or one distance further
    // back) and the one a distance beyond its target; only a slide of one place counts.
    const auto entered = [this](int place) -> Job* {
        if (place < 0 || place >= place_count)
            return nullptr;
        Job* j = m_places[static_cast<std::size_t>(place)].get();
        return j && !j->is_closed() && std::abs(j->distance) == 1 ? j : nullptr;
    };
    Job* a = entered(job->from);
    if (!a && job->from - job->distance >= 0)
        a = entered(job->from - job->distance);
    Job* b = job->to > 0 ? entered(job->to + job->distance) : nullptr;
    const auto width = [](const Job& j) { return static_cast<float>(j.header.right - j.header.left); };
    const float w = width(*job), x = at.x, s = job->start_x, t = job->target_x;
    const float ax = a ? a->position().x : 0.0f, bx = b ? b->position().x : 0.0f;
    float ahead_from = 0, ahead_to = 0, behind_from = 0, behind_to = 0;
    if (job->distance > 0) {
        ahead_from = x + w;
        ahead_to = b ? std::min(t + w, bx) : t + w;
        behind_from = a ? std::max(s, ax + width(*a)) : s;
        behind_to = x;
    } else {
        ahead_from = b ? std::max(t, bx + width(*b)) : t;
        ahead_to = x;
        behind_from = x + w;
        behind_to = a ? std::min(s + w, ax) : s + w;
    }
    auto command = std::make_unique<Column_band_move_command>();
    command->ahead = RECT{whole(ahead_from), job->header.top, whole(ahead_to), job->header.bottom};
    command->behind = RECT{whole(behind_from), job->header.top, whole(behind_to), job->header.bottom};
    command->header = job->header;
    command->position = POINT{whole(at.x), whole(at.y)};
    command->fill = 0xFFFFFF;
    command->moving = at.x != job->target_x || at.y != job->target_y;
    if (m_target) {
        Update_request_list* list = thread_update_requests();
        auto entry = std::make_unique<Update_content_commands>(m_target);
        entry->add_command(std::move(command));
        list->merge_into(std::move(entry));
        if (list->window())
            PostMessageA(list->window(), update_message, 0, 0);
        bool pending = false;
        {
            Sync_list_lock_guard lock(list->lock());
            if (Update_content_commands* entry_now = list->find_unlocked(m_target)) {
                pending = true;
                if (!entry_now->has_command(refresh_code))
                    entry_now->add_command(refresh_code);
            }
        }
        if (!pending)
            list->post(refresh_code, m_target);
        if (list->window())
            PostMessageA(list->window(), update_message, 0, 0);
        // The step is painted before this returns.
        if (std::unique_ptr<Update_content_commands> taken = list->take(m_target))
            m_target->update_content(0, taken.get());
    }
    job->reversed = false;
    if (at.x == job->target_x && at.y == job->target_y && job->at_rest()) {
        job->close();
        const auto to = static_cast<std::size_t>(job->to);
        if (job->to >= 0 && job->to < place_count && m_places[to].get() == job)
            m_places[to].reset();
        end_drag_state();
    }
    return 0;
}

void Column_animator::follow_mover(ua::Animation_job& base) {
    auto* job = dynamic_cast<Job*>(&base);
    if (!job || job->is_closed())
        return;
    const physics::Vector2 at = job->position();
    if (m_image->IsCreated())
        m_image->MoveTo(POINT{whole(at.x), whole(at.y)});
    job->current = at;
    if (at.x == job->target_x && at.y == job->target_y && job->at_rest())
        job->close();
}

bool Column_animator::finish_drag(Mouse_manipulator_data&) {
    if (m_place >= 0) {
        POINT target{whole(place_start_x(m_place)), m_header.top};
        if (m_table)
            ClientToScreen(m_table, &target);
        RECT shown{target.x, target.y, target.x, target.y};
        if (m_image->GetSafeHwnd())
            GetWindowRect(m_image->GetSafeHwnd(), &shown);
        auto job = std::make_shared<Job>(this, &ua::call_target_step, move_params());
        job->from = job->to = m_place;
        job->start_x = static_cast<float>(shown.left);
        job->start_y = static_cast<float>(shown.top);
        job->target_x = static_cast<float>(target.x);
        job->target_y = static_cast<float>(target.y);
        job->current = physics::Vector2{job->start_x, job->start_y};
        job->with_mover([&](physics::Mover2d& m) {
            m.set_position(job->start_x, job->start_y);
            m.set_target(job->target_x, job->target_y);
        });
        hand_over(job);
        if (job->is_closed() && m_image->IsCreated())
            m_image->MoveTo(target);
        m_last = job;
        m_jobs.push_back(job);
    }
    // Until the animator has retired every job; an animator that stopped retires none.
    const auto waiting = [this] {
        return std::any_of(m_jobs.begin(), m_jobs.end(), [](const Job_ptr& j) { return !j->unlinked; });
    };
    while (waiting()) {
        const ua::User_assistance_center* centre = ua::User_assistance_center::instance();
        if (!centre || !centre->animator_running())
            break;
        const bool busy = check_message_queue();
        mid_msg_loop_handler();
        if (!busy)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    cancel_jobs();
    send_update_command(m_target, refresh_code);
    clear_drag_dc();
    return false;
}

void Column_animator::mid_msg_loop_handler() {
    ua::User_assistance_center* centre = ua::User_assistance_center::instance();
    if (!centre)
        return;
    Asr_message_ptr message;
    if (centre->reader().take(message) == asr::found)
        centre->carry_out(*message);
}

void Column_animator::end_drag_state() {
    Mouse_manipulator::clear_drag_dc();
}

void Column_animator::clear_drag_dc() {
    end_drag_state();
    if (m_image->IsCreated())
        m_image->Hide();
}

void Column_animator::cancel_jobs() {
    for (const Job_ptr& j : m_jobs)
        j->close();
    m_jobs.clear();
}

const Column_animator::Job* Column_animator::job_at(int place) const noexcept {
    if (place < 0 || place >= place_count)
        return nullptr;
    const Job* j = m_places[static_cast<std::size_t>(place)].get();
    return j && !j->is_closed() ? j : nullptr;
}

int Column_animator::running_jobs() const noexcept {
    return static_cast<int>(
        std::count_if(m_jobs.begin(), m_jobs.end(), [](const Job_ptr& j) { return !j->is_closed(); }));
}
