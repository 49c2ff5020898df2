// Paces the scrolling of a sheet while a tool drags near an edge of its rows. A run starts with a move
// into a band and arms for half a second; the pointer must move inside a band meanwhile (a pointer
// merely passing over the edge does not scroll). Then the sheet scrolls at 4000 sheet units a second
// in the direction of the band the run armed in: a first step of 50, then one step at most every
// 40 ms, each as long as the speed carries in the time the step before took, so that a slow repaint
// gives fewer, longer steps at the same speed. Leaving the bands, releasing the button (wherever it
// happens) or losing the capture ends the run.
//
// It is driven by the window's timer rather than a loop of its own, so that the window keeps
// painting and the input keeps flowing while it runs.
#pragma once

#include "sheet_view/Drawing_autoscroll.h"

#include <cstdint>
#include <functional>

class Autoscroll_tool : public Drawing_autoscroll {
public:
    static constexpr std::uint32_t arming_ms = 500;
    static constexpr std::uint32_t step_ms = 40;     // the shortest time between two steps
    static constexpr std::uint32_t at_point_ms = 50; // between two steps of a holder's own zone
    static constexpr std::int32_t speed = 4000;      // sheet units a second
    static constexpr std::int32_t first_step = 50;

    using Clock = std::function<std::uint32_t()>; // milliseconds, wrapping
    Autoscroll_tool(Spreadsheet_holder& holder, Clock clock);

    void mouse_move(POINT client) override;
    void stop() override;
    bool tick() override;
    bool running() const override { return m_phase != Phase::idle; }

    // The zone the run scrolls towards (0 while arming without a move in a band).
    int zone() const noexcept { return m_zone; }

private:
    enum class Phase { idle, arming, holder_scrolls, stepping };
    void step(std::int32_t amount);

    Spreadsheet_holder& m_holder;
    Clock m_clock;
    Phase m_phase = Phase::idle;
    int m_zone = 0;
    POINT m_point{0, 0};
    std::uint32_t m_start = 0;
    std::uint32_t m_t0 = 0, m_duration = step_ms;
    std::int32_t m_speed = 0;
};
