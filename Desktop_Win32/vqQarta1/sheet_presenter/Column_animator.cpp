#include "sheet_presenter/Column_animator.h"

#include <algorithm>
#include <cmath>

void Column_animator::begin_drag(int column, std::vector<Header> headers, std::int32_t press_x, Swap swap,
                                 Repaint repaint) {
    cancel_jobs();
    m_jobs.clear();
    m_headers = std::move(headers);
    const std::size_t n = m_headers.size();
    m_map.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_map[i] = static_cast<int>(i);
    m_place_jobs.assign(n, nullptr);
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

int Column_animator::place_at(std::int32_t x) const noexcept {
    if (m_headers.empty())
        return -1;
    std::int32_t left = m_headers.front().left;
    for (std::size_t p = 0; p < m_map.size(); ++p) {
        const std::int32_t width = m_headers[static_cast<std::size_t>(m_map[p])].width;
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
    for (int p = 0; p < place && p < static_cast<int>(m_map.size()); ++p)
        x += m_headers[static_cast<std::size_t>(m_map[static_cast<std::size_t>(p)])].width;
    return x;
}

bool Column_animator::on_drag(std::int32_t cursor_x) {
    if (m_place < 0)
        return false;
    m_image_x = cursor_x - m_grab;
    if (m_image)
        m_image(m_image_x, true);
    const std::int32_t probe = m_image_x + m_image_width / 2;
    const int hit = place_at(probe);
    // Over no header there is nothing to compare the probe with.
    if (hit < 0)
        return false;
    const std::int32_t left = place_left(hit);
    const std::int32_t width =
        m_headers[static_cast<std::size_t>(m_map[static_cast<std::size_t>(hit)])].width;
    const bool past_middle = probe >= left + width / 2;
    bool moved = false;
    if (past_middle) {
        while (hit > m_place) {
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
