// Bars of a Gantt row in lanes. A row of a Gantt chart may carry several bars (an activity and those
// drawn in its row); bars that overlap along time are put one under the other, each in the first lane
// free at its start, and the row grows to hold the lanes. The program gives the chart the engine that
// lays a row out and the arranger that lays it out again after a bar was dragged; the chart (the Gantt
// plug-in) answers them what its rows hold. Positions are in the units of the row axis the caller
// gives (the chart's pixels); events and properties are those of figura/gantt_codes.h.
#pragma once

#include "figura/CTool.h"

#include <cstdint>
#include <vector>

class CGraphItemArea;
class CShape;
class CShapeManager;
class vq_string;

// Where a bar stands inside one lane: the gap above it, its own thickness, the gap below it.
struct Gantt_bar_triple {
    std::int32_t top_gap = 0, height = 0, bottom_gap = 0;
    std::int32_t sum() const noexcept { return top_gap + height + bottom_gap; }
    // A bar in the middle half of a lane so thick (a quarter of it above and below, one unit at the
    // least), as a chart draws a row of one bar.
    static Gantt_bar_triple in_lane(std::int32_t lane) noexcept {
        const std::int32_t gap = lane / 4 > 1 ? lane / 4 : 1;
        return Gantt_bar_triple{gap, lane - 2 * gap, gap};
    }
};

// The chart's bar layout: the triples of bars, baselines and group rows, whether bars may overlap in
// one lane, and the least height of a row that is laid out.
struct Gantt_bar_layout {
    Gantt_bar_triple bars, baselines, groups;
    bool allow_overlapping = false;
    std::int32_t minimum_row = 450;
};

// The shapes of one row by what they are: group bars, bars, baselines, markers.
struct Gantt_row_lists {
    std::vector<CShape*> groups, bars, baselines, markers;
};

// The engine that lays out a row's shapes.
class Gantt_row_engine {
public:
    virtual ~Gantt_row_engine();
    // Lays one list from y in lanes of the triple; answers the y below the last lane (y when empty).
    virtual std::int32_t lay_out_lanes(std::vector<CShape*>& shapes, std::int32_t y,
                                       const Gantt_bar_triple& triple, bool allow_overlapping) = 0;
    // Lays the row's lists from y (group bars, then bars, then baselines; markers at mid height) and
    // answers the row's height: at least the triple's sum (the group triple's with a group bar) and
    // the layout's minimum.
    virtual std::int32_t lay_out_row(Gantt_row_lists& lists, std::int32_t y, const Gantt_bar_layout& layout,
                                     bool group_bar) = 0;
};
// The engine the program installed (null before, and in a process without one).
Gantt_row_engine* gantt_row_engine() noexcept;
void set_gantt_row_engine(Gantt_row_engine* engine) noexcept;

// One row of a chart as the arranger sees it: a key the chart knows it by, where it starts across the
// rows and how high it is, and its bars and baselines.
struct Gantt_lane_row {
    std::uint32_t key = 0;
    std::int32_t start = 0, height = 0;
    std::vector<CShape*> bars, baselines;
};

// What a chart whose bars lie in lanes answers the arranger (its shape manager implements it).
class Gantt_lane_host {
public:
    virtual ~Gantt_lane_host();
    virtual Gantt_bar_layout bar_layout() const = 0;
    // The same layout in the units of the rows a sheet lays out (HIMETRIC), where the chart's settings
    // give the bars' sizes; false when they give none and each bar takes the lane of its row.
    virtual bool sheet_bar_layout(Gantt_bar_layout& out) const {
        (void)out;
        return false;
    }
    // The bars selected now.
    virtual std::vector<CShape*> selected_bars() const = 0;
    // The row a bar lies in; false when the bar is in no row shown.
    virtual bool row_of(const CShape* bar, Gantt_lane_row& row) const = 0;
    // The row needs this height: the chart gives it (and lays its rows anew).
    virtual void set_row_height(const Gantt_lane_row& row, std::int32_t height) = 0;
    // Where the row a bar lies in starts and ends across the rows, the header's height, and how far
    // the chart's rows reach; false without a row.
    virtual bool row_top_bottom(const CShape* bar, std::int32_t& top, std::int32_t& bottom) const = 0;
    virtual std::int32_t header_height() const = 0;
    virtual std::int32_t rows_extent() const = 0;
    // Draws the chart again.
    virtual void update_area() = 0;
    // The caller placed these bars across the row of `row_item` (10500), laying the row from y as
    // `height` high, all in its own units: the chart keeps each bar where it stands in that row,
    // scaled to the row's extent, at every lay-out of its rows, until it lays the row's lanes itself.
    virtual void keep_row_places(std::uint32_t row_item, std::int32_t y, std::int32_t height,
                                 const std::vector<CShape*>& bars) {
        (void)row_item;
        (void)y;
        (void)height;
        (void)bars;
    }
    // The visible band of the chart's rows: how many rows it spans, and where it starts along the
    // rows (HIMETRIC).
    virtual std::int32_t visible_band_rows() const { return 0; }
    virtual std::int32_t visible_band_offset() const { return 0; }
};

// The observer of a chart's tracking tools (custom tool 111, the task arranger; the sheet a chart lies
// in): told where a drag begins and that it ended, asked where the dragged bar's row lies, and asked to
// close or show the tools' tooltip. An observer answers what it knows; the rest answer nothing.
class Tool_action_observer : public Custom_tool {
public:
    virtual void on_begin_tracking(long x, long y, CGraphItemArea* area) {
        (void)x;
        (void)y;
        (void)area;
    }
    virtual void on_end_tracking(CGraphItemArea* area) { (void)area; }
    // The tooltip of the window the tools draw in: closed, or shown after `delay_ms` at the point
    // (x, y) of that window with the text.
    virtual void close_tooltip() {}
    virtual void show_tooltip(int delay_ms, long x, long y, const vq_string& text) {
        (void)delay_ms;
        (void)x;
        (void)y;
        (void)text;
    }
    virtual bool get_row_top_bottom(const CShape* shape, long& top, long& bottom) {
        (void)shape;
        (void)top;
        (void)bottom;
        return false;
    }
    virtual long get_data_window_pos_range(CGraphItemArea* area) {
        (void)area;
        return 0;
    }
    virtual long get_header_height(CGraphItemArea* area) {
        (void)area;
        return 0;
    }
    // The numbers a chart's manager keeps for its links: the rows the visible band of the chart's
    // host spans, and the band's leading offset (HIMETRIC); 0 when the arranger cannot tell.
    // Where a task bar's row lies across the rows, its start and end in HIMETRIC; false when the bar
    // lies in no row.
    virtual bool get_task_row_band(const CShape* task, long& start, long& end) {
        (void)task;
        (void)start;
        (void)end;
        return false;
    }
    virtual long get_band_index_span(CShapeManager* manager) {
        (void)manager;
        return 0;
    }
    virtual long get_band_offset(CShapeManager* manager) {
        (void)manager;
        return 0;
    }
};
