#include "knobs_gantt_tools/Autoscroll_tool.h"

#include <algorithm>

Autoscroll_tool::Autoscroll_tool(Spreadsheet_holder& holder, Clock clock)
    : m_holder(holder), m_clock(std::move(clock)) {}

void Autoscroll_tool::mouse_move(POINT client) {
    const int zone = m_holder.get_autoscroll_zone(client);
    m_point = client;
    if (m_phase == Phase::idle) {
        if (zone == 0)
            return;
        // The move that reaches the band only arms: scrolling needs another move inside a band.
        m_phase = Phase::arming;
        m_start = m_clock();
        m_zone = 0;
        return;
    }
    if (zone == 0) {
        stop();
        return;
    }
    // The speed keeps the direction the run started with; only the zone handed on follows.
    m_zone = zone;
}

void Autoscroll_tool::stop() {
    m_phase = Phase::idle;
    m_zone = 0;
}

void Autoscroll_tool::step(std::int32_t amount) {
    m_t0 = m_clock();
    m_holder.autoscroll_by(m_zone, amount);
    // Read after the scroll, so that the next step covers the time this one took to show.
    m_duration = std::max<std::uint32_t>(m_clock() - m_t0, step_ms);
}

bool Autoscroll_tool::tick() {
    if (m_phase == Phase::idle)
        return false;
    if (!m_holder.button_held()) {
        stop();
        return false;
    }
    const std::uint32_t now = m_clock();
    switch (m_phase) {
    case Phase::arming:
        if (now - m_start < arming_ms)
            return true;
        if (m_zone < 1 || m_zone > 8) {
            stop();
            return false;
        }
        if (m_zone <= 4) {
            m_phase = Phase::holder_scrolls;
            m_t0 = now;
            m_holder.autoscroll_at(m_zone, m_holder.client_to_screen(m_point));
            return running();
        }
        m_phase = Phase::stepping;
        m_speed =
            m_zone == Spreadsheet_holder::zone_up || m_zone == Spreadsheet_holder::zone_left ? -speed : speed;
        step(m_speed < 0 ? -first_step : first_step);
        return running();
    case Phase::holder_scrolls:
        if (now - m_t0 >= at_point_ms) {
            m_t0 = now;
            m_holder.autoscroll_at(m_zone, m_holder.client_to_screen(m_point));
        }
        return running();
    case Phase::stepping:
        if (now - m_t0 <= step_ms)
            return true;
        step(static_cast<std::int32_t>(static_cast<std::int64_t>(m_speed) * m_duration / 1000));
        return running();
    case Phase::idle:
        break;
    }
    return false;
}
