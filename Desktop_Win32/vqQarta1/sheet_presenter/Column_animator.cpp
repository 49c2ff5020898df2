#include "sheet_presenter/Column_animator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// The animator keeps 120 places, 0 to 119: a header beyond them never slides.
constexpr int place_count = Column_animator::place_count;
constexpr int last_place = place_count - 1;
} // namespace

void Column_animator::begin_drag(int column, std::vector<Header> headers, std::int32_t press_x, Swap swap,
                                 Repaint repaint) {
    cancel_jobs();
    m_jobs.clear();
    m_headers = std::move(headers);
    const std::size_t n = m_headers.size();
    m_map.resize(place_count);
    for (std::size_t i = 0; i < m_map.size(); ++i)
        m_map[i] = static_cast<int>(i);
    m_place_jobs.assign(place_count, nullptr);
    m_swap = std::move(swap);
    m_repaint = std::move(repaint);
    m_repaints = 0;
    if (column < 0 || static_cast<std::size_t>(column) >= n) {
        m_place = -1;
        return;
    }
    m_place = column;
    const Header& h = m_headers[static_cast<std::size_t>(column)];
    m_grab = press_x - h.left;
    m_image_x = h.left;
    m_image_width = h.width;
    if (m_image)
        m_image(m_image_x, true);
}

int Column_animator::header_at(int place) const noexcept {
    return place >= 0 && place < place_count ? m_map[static_cast<std::size_t>(place)] : place;
}

std::int32_t Column_animator::header_width(int place) const noexcept {
    const int h = header_at(place);
    return h >= 0 && static_cast<std::size_t>(h) < m_headers.size()
               ? m_headers[static_cast<std::size_t>(h)].width
               : 0;
}

int Column_animator::place_at(std::int32_t x) const noexcept {
    if (m_headers.empty())
        return -1;
    std::int32_t left = m_headers.front().left;
    for (std::size_t p = 0; p < m_headers.size(); ++p) {
        const std::int32_t width = header_width(static_cast<int>(p));
        if (x >= left && x < left + width)
            return static_cast<int>(p);
        left += width;
    }
    return -1;
}

std::int32_t Column_animator::place_left(int place) const noexcept {
    if (m_headers.empty())
        return 0;
    // The headers keep their widths as they change places.
    std::int32_t x = m_headers.front().left;
    for (int p = 0; p < place && p < static_cast<int>(m_headers.size()); ++p)
        x += header_width(p);
    return x;
}

bool Column_animator::on_drag(std::int32_t cursor_x, std::int32_t cursor_y) {
    if (m_place < 0)
        return false;
    m_image_x = cursor_x - m_grab;
    if (m_image)
        m_image(m_image_x, true);
    const std::int32_t probe = m_image_x + m_image_width / 2;
    // The probe lies half the image's width from its corner, at the cursor's height.
    int hit = -1;
    std::int32_t left = 0, width = 0;
    if (m_column_hit) {
        std::int32_t start = 0, end = 0;
        hit = m_column_hit(probe, cursor_y, start, end);
        left = std::min(start, end);
        width = std::abs(end - start);
    } else {
        hit = place_at(probe);
        left = place_left(hit);
        width = header_width(hit);
    }
    // Over no header there is nothing to compare the probe with.
    if (hit < 0)
        return false;
    const bool past_middle = probe >= left + width / 2;
    // A header dragged from beyond the last place moves nothing.
    if (m_place > last_place)
        return false;
    bool moved = false;
    if (past_middle) {
        while (hit > m_place && m_place < last_place) {
            slide(m_place, m_place + 1);
            ++m_place;
            moved = true;
        }
    } else {
        while (hit < m_place) {
            slide(m_place, m_place - 1);
            --m_place;
            moved = true;
        }
    }
    return moved;
}

void Column_animator::slide(int a, int b) {
    const auto ua = static_cast<std::size_t>(a);
    const auto ub = static_cast<std::size_t>(b);
    Job* job = m_place_jobs[ub];
    if (job && !job->done) {
        // The header at b is still on its way: it turns back.
        std::swap(job->from, job->to);
        std::swap(job->start_x, job->target_x);
        job->reversed = true;
    } else {
        m_jobs.push_back(std::make_unique<Job>());
        job = m_jobs.back().get();
        job->from = b;
        job->to = a;
        job->start_x = place_left(b);
        const int shown = header_at(b);
        if (shown >= 0 && static_cast<std::size_t>(shown) < m_headers.size()) {
            const Header& h = m_headers[static_cast<std::size_t>(shown)];
            const auto left = static_cast<std::int32_t>(job->start_x);
            job->header = {left, h.top, left + h.width, h.bottom};
        }
        job->target_x = a < b ? job->start_x - m_image_width : job->start_x + m_image_width;
        job->x = job->start_x;
    }
    job->distance = job->to - job->from;
    if (m_swap)
        m_swap(a, b);
    std::swap(m_map[ua], m_map[ub]);
    m_place_jobs[ub] = nullptr;
    m_place_jobs[static_cast<std::size_t>(job->to)] = job;
}

Column_animator::Band_move Column_animator::animation_step(const Job& job) const {
    // A neighbour is the slide that came into this one's place (or the one a place further back) and
    // the one a place beyond its target; only a slide of one place counts.
    const auto entered = [this](int place) -> const Job* {
        const Job* j = job_at(place);
        return j && std::abs(j->distance) == 1 ? j : nullptr;
    };
    const Job* a = entered(job.from);
    if (!a && job.from - job.distance >= 0)
        a = entered(job.from - job.distance);
    const Job* b = job.to > 0 ? entered(job.to + job.distance) : nullptr;
    const auto width = [](const Job& j) { return static_cast<double>(j.header.right - j.header.left); };
    const double w = width(job), x = job.x, s = job.start_x, t = job.target_x;
    double ahead_from = 0, ahead_to = 0, behind_from = 0, behind_to = 0;
    if (job.distance > 0) {
        ahead_from = x + w;
        ahead_to = b ? std::min(t + w, b->x) : t + w;
        behind_from = a ? std::max(s, a->x + width(*a)) : s;
        behind_to = x;
    } else {
        ahead_from = b ? std::max(t, b->x + width(*b)) : t;
        ahead_to = x;
        behind_from = x + w;
        behind_to = a ? std::min(s + w, a->x) : s + w;
    }
    const auto at = [](double v) { return static_cast<std::int32_t>(v); };
    Band_move m;
    m.ahead = {at(ahead_from), job.header.top, at(ahead_to), job.header.bottom};
    m.behind = {at(behind_from), job.header.top, at(behind_to), job.header.bottom};
    m.header = job.header;
    m.x = at(x);
    m.y = job.header.top;
    m.moving = job.x != job.target_x;
    return m;
}

int Column_animator::step(double distance) {
    int running = 0;
    for (auto& j : m_jobs) {
        Job& job = *j;
        if (job.done)
            continue;
        const double left = job.target_x - job.x;
        job.x = std::fabs(left) <= distance ? job.target_x : job.x + std::copysign(distance, left);
        job.reversed = false;
        if (job.final_flight) {
            m_image_x = static_cast<std::int32_t>(job.x);
            if (m_image)
                m_image(m_image_x, true);
        } else {
            job.band_move = animation_step(job);
        }
        if (m_repaint)
            m_repaint(&job);
        if (job.x == job.target_x) {
            job.done = true;
            if (!job.final_flight && job.to >= 0 && static_cast<std::size_t>(job.to) < m_place_jobs.size() &&
                m_place_jobs[static_cast<std::size_t>(job.to)] == &job)
                m_place_jobs[static_cast<std::size_t>(job.to)] = nullptr;
        } else {
            ++running;
        }
    }
    return running;
}

bool Column_animator::finish_drag(double step_distance) {
    if (m_place >= 0) {
        m_jobs.push_back(std::make_unique<Job>());
        Job& flight = *m_jobs.back();
        flight.final_flight = true;
        flight.from = flight.to = m_place;
        flight.start_x = flight.x = m_image_x;
        flight.target_x = place_left(m_place);
    }
    // Every job ends before the drop is over; a step that moves nothing cannot end them.
    if (step_distance > 0)
        while (step(step_distance) > 0) {
        }
    else
        cancel_jobs();
    ++m_repaints;
    if (m_repaint)
        m_repaint(nullptr);
    if (m_image && m_place >= 0)
        m_image(m_image_x, false);
    m_place = -1;
    return false;
}

void Column_animator::cancel_jobs() {
    for (auto& j : m_jobs)
        j->done = true;
    std::fill(m_place_jobs.begin(), m_place_jobs.end(), nullptr);
}

const Column_animator::Job* Column_animator::job_at(int place) const noexcept {
    return place >= 0 && static_cast<std::size_t>(place) < m_place_jobs.size()
               ? m_place_jobs[static_cast<std::size_t>(place)]
               : nullptr;
}

int Column_animator::running_jobs() const noexcept {
    return static_cast<int>(
        std::count_if(m_jobs.begin(), m_jobs.end(), [](const auto& j) { return !j->done; }));
}
