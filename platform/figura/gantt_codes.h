// The numbers through which the program's Gantt tools and knobs talk to the task and link shapes of
// the Gantt plug-in, which they never link: events sent to a shape's OnEvent (code, a, b) and the
// properties a shape answers through getProperty. Both sides name them from here, once.
#pragma once

#include "figura/CShape.h"
#include "figura/CTool.h"
#include "figura/Graphics_container.h"
#include "vqcore/vq_date.h"

#include <cstdint>
#include <string>
#include <string_view>

class qCollection;

namespace gantt_event {
enum : long {
    // To the draw manager, from a task: a task came (or was refreshed), went, was laid out again, its
    // progress changed. `a` is unused; the task is the sender.
    task_refreshed = 10000,
    task_removed = 10001,
    task_layer_invalidated = 10002,
    task_progress_changed = 10003,
    // To a task: make its steps again (the manager's task-step settings changed).
    rebuild_task_steps = 10008,
    // To the shapes of a chart: the bars' corner radius changed.
    bar_corner_changed = 10009,
    // To a task: set the bar's extent across the rows to a .. a + b (chart units of the rows).
    set_row_extent = 10500,
    // To a task: shift the bar across the rows by a.
    shift_across_rows = 10501,
    // To a task: wake its bound values and read everything again; put them to sleep.
    wake = 10502,
    sleep = 10503,
    // To a task: measure its span along time with its descriptions (a: an extent across, or 0).
    measure_span = 10504,
    // To a task: it also stands for the item of handle a.
    add_represented_item = 10505,
    // To a link: recompute the route (one of its tasks moved).
    link_follow = 10507,
    // To a task: tell its links to follow it (10507 to each).
    notify_links = 103,
    // To a task, from the link tool: a new link is drawn from its link handle a (257 the start, 258
    // the finish); the rubber line follows the point (a, b); the drawing ends.
    link_drag_begin = 10510,
    link_drag_to = 10511,
    link_drag_end = 10512,
    // To a link: its record, the `Link_info_pair` at address a (b unused), shared with the link
    // connectors of its two tasks.
    link_pair = 10506,
    // To a link: attach its record to the `Link_connector` at address a, as its start (b bit 0 set) or
    // its end; with a 0, detach it from its start connector (b bit 0) and its end connector (b bit 1).
    link_connector = 10509,
    // To a task: build its descriptions again.
    rebuild_descriptions = 10611,
    // To a description: the shape it is pinned to (a: its address; -1 none, 0 detached) and whether it
    // was bound again (b 1) or made or detached (b 0).
    description_owner = 50000,
    // To a description: stand at the point (a, b) of the drawing.
    description_move_to = 10612,
    // To a task: the position it is tracked at from now on, a `Gantt_summary_values` at address a
    // (start, end, start and end location; a group's summary bar, which has no activity, takes its
    // colour too); b non-zero redraws it at once.
    summary_values = 10613,
    // To the row band: the line between rows, a `Gantt_separator_style` at address a (null, or a record
    // without its valid bit: the defaults come back); b unused.
    row_separator_style = 10607,
    // To the row band, from the sheet's Gantt knob, as its rows come and go: a row added on top or at
    // the bottom (a: the address of a `Gantt_row_band_record`, b 0), inserted (a its index, b the
    // record), removed at the top or the bottom (0, 0) or inside (a the row, b the flags), refreshed
    // or shifted (a the row, b the distance), refilled with bars that came or went (a the row, b the
    // record). The band repaints from its manager's rows and needs none.
    row_added_on_top = 10600,
    row_added_at_bottom = 10601,
    top_row_removed = 10602,
    bottom_row_removed = 10603,
    row_refreshed = 10604,
    row_inserted = 10605,
    row_removed = 10606,
    row_shifted = 10608,
    row_refilled = 10610,
};
// The record an event carries at address a (null for 0): only shapes and tools of one process send
// these events to each other.
template <class T> T* record_of(long a) noexcept {
    return reinterpret_cast<T*>(a); // NOLINT(performance-no-int-to-ptr)
}
} // namespace gantt_event

// The look of the lines between rows that a row_separator_style event carries.
struct Gantt_separator_style {
    enum : std::uint32_t { valid = 1 };
    std::uint32_t flags = 0; // valid: the record holds a style
    COLORREF colour = 0;
    std::int32_t width = 1;
    std::int32_t style = 0;  // a pen style (0 solid)
    std::int32_t hidden = 0; // non-zero: the plain lines between rows are not drawn
};

// The record for lines between rows in that pen, shown or not.
constexpr Gantt_separator_style gantt_row_separator_style(const Graphics_pen& pen, bool shown) noexcept {
    return Gantt_separator_style{Gantt_separator_style::valid, pen.colour, pen.width, pen.style,
                                 shown ? 0 : 1};
}

// Sends a row_separator_style event with that record (null: none) to a shape.
inline bool send_row_separator_style(CShape& shape, const Gantt_separator_style* record) {
    return shape.OnEvent(gantt_event::row_separator_style, reinterpret_cast<long>(record), 0);
}

// Where a row that came stands: its top along the rows, its height, and -1.
struct Gantt_row_band_record {
    std::int32_t y = 0, height = 0, reserved = -1;
};

// What a summary bar shows: the span of the activities it sums up (both null: none to show), two
// summed numbers, and the colour of its group (transparent: the bars' own).
struct Gantt_summary_values {
    vq_date start, finish;
    double first = 0.0, second = 0.0;
    COLORREF colour = 0x1000000;
};

// The draw objects of the Gantt column by number.
namespace gantt_draw_object {
enum : long {
    task = 8000,
    link = 62,
    // The rows' grounds and lines behind the bars.
    between_rows = 63,
};
} // namespace gantt_draw_object

namespace gantt_property {
enum : long {
    row_bottom = 20001, // the last row coordinate the bar covers (whole number)
    start_key = 20002,  // the order keys of the bar along time (32-bit)
    end_key = 20003,
    // Asked with a part's hit code (whole number): the script (text) that pins a description let go on
    // that part of the shape; a shape that gives none leaves the pin to the chart.
    pin_script = 20004,
    row_top = 20005,    // the first row coordinate the bar covers (whole number)
    start_date = 20006, // the bar's dates as it stands
    end_date = 20007,
    horizontal = 20013, // the bar runs along x
    is_gantt_task = 20019,
    // 1 when the shape stands for an item of its own: picked, that item takes the focus, not a row.
    selected_as_item = 20012,
    owner_key = 20020, // a stable 32-bit key of the item's owner, so that bars of one owner stay together
    task_start_date = 20021,
    task_end_date = 20022,
    start_location = 20023,
    end_location = 20024,
    // Which end of the bar lies nearer the point asked with: 17 the start end, 19 the finish end.
    nearer_end = 20030,
    // A link's activities at its two ends (items; empty for an end not resolved), whether the end
    // being dragged is its start (whole number), its type (a `gantt_link_type`) and the script target
    // a new type is given to (text).
    // A link answers 1 to link_shape; link_tracked is 1 while one of its ends is dragged (a link with
    // no task shown stays drawn meanwhile), else 0.
    link_shape = 425,
    link_tracked = 426,
    link_start_item = 429,
    link_end_item = 430,
    link_start_moved = 20008,
    link_type = 20010,
    link_type_target = 20011,
};
} // namespace gantt_property

// The parts of a task bar a link end is let go on, as the link tools and the bars name them: its
// start half and its finish half.
namespace gantt_hit {
enum : long {
    start_link_zone = 33,
    end_link_zone = 36,
};
// The zone of a bar's nearer end (17 its start, 19 its finish); 0 for anything else.
constexpr long link_zone_of_end(long nearer_end) noexcept {
    if (nearer_end == 17)
        return start_link_zone;
    return nearer_end == 19 ? long{end_link_zone} : 0L;
}
} // namespace gantt_hit

// A link's type by its two sides: one more than twice bit 1 (it leaves its start task's finish) and
// bit 0 (it enters its end task's finish); type 5 joins the two starts too, its ends standing at the
// facing edges of their rows. The project keeps it as text ("SS", "SF", "FS", "FF") or as its number.
namespace gantt_link_type {
enum : long {
    start_start = 1,
    start_finish = 2,
    finish_start = 3,
    finish_finish = 4,
    start_start_at_rows = 5
};
// The type of a kind text in any case, or of its number ("1" to "5"); 0 for a text that names none.
constexpr long of_kind(std::string_view kind) noexcept {
    if (kind.size() == 1)
        return kind[0] >= '1' && kind[0] <= '5' ? long{kind[0] - '0'} : 0L;
    if (kind.size() != 2)
        return 0;
    const auto side = [](char c) { return c == 'S' || c == 's' ? 0 : c == 'F' || c == 'f' ? 1 : -1; };
    const int from = side(kind[0]), to = side(kind[1]);
    return from < 0 || to < 0 ? 0 : 1 + 2 * from + to;
}
// Whether a type leaves its start task from the start, and enters its end task at the start.
constexpr bool leaves_start(long type) noexcept {
    return type == start_start || type == start_finish || type == start_start_at_rows;
}
constexpr bool enters_start(long type) noexcept {
    return type == start_start || type == finish_start || type == start_start_at_rows;
}
// The kind text of a type; empty outside 1 to 4 (type 5 has its number only).
constexpr const char* kind_of(long type) noexcept {
    switch (type) {
    case start_start:
        return "SS";
    case start_finish:
        return "SF";
    case finish_start:
        return "FS";
    case finish_finish:
        return "FF";
    default:
        return "";
    }
}
} // namespace gantt_link_type

// The tools the program gives the Gantt plug-in, by number.
namespace gantt_tool {
enum : long {
    insert_activity = 60500,
    start_link = 60501,
    end_link = 60502,
    // Moving the start or the finish of a selected link to another bar.
    start_relink = 60503,
    end_relink = 60504,
    mover = 60505,
    description_insert = 60506,
    description_link = 60507,
    pointer = 60508,
    description_delayed_insert = 60509,
    sizer = 60510,
    // The custom tool that lays overlapping bars of a row in lanes.
    task_arranger = 111,
};
} // namespace gantt_tool

class Graphics_container_holder;

// A row of a Gantt column under a point, along the row axis in the chart's device units: its edges,
// the extent of its bars with the gaps around them (one bar line below its leading edge when it
// carries none) and where the point lies along that axis.
struct Gantt_ground_row {
    std::uint32_t item = 0; // the row's item (0: a row without one)
    std::int32_t start = 0, end = 0;
    std::int32_t bars_start = 0, bars_end = 0;
    std::int32_t position = 0;
    bool beyond_last = false; // the point lies past the last row, which is the row given
    // The row's own bar and the bars it carries for others, apart, each with its gaps (valid when
    // own_bar / hosted_bars): the bars extent above is the span of both.
    bool own_bar = false, hosted_bars = false;
    std::int32_t own_start = 0, own_end = 0;
    std::int32_t hosted_start = 0, hosted_end = 0;
};

// The ground of a Gantt column as the insert tool sees it: a press on it names this as its tracker.
// The chart says which day lies under a point, where new activities go, and shows the bar a drag is
// drawing.
class Gantt_chart_ground : public CTracker {
public:
    // The host of the container the chart draws in (the sheet whose rows it shows); null for none.
    virtual Graphics_container_holder* host() const noexcept { return nullptr; }
    // The row under a point or, past the last row, the last row; false without rows or on the header.
    virtual bool row_at(POINT, Gantt_ground_row&) const { return false; }
    // One bar line across the rows: the gap above a bar, the bar, the gap below it (device units).
    virtual void bar_line(std::int32_t& top_gap, std::int32_t& bar, std::int32_t& bottom_gap) const {
        top_gap = bar = bottom_gap = 0;
    }
    // An insertion's drag ended: the selected bars build their descriptions again (10611).
    virtual void end_insert_tracking() {}
    Gantt_chart_ground() noexcept = default;
    ~Gantt_chart_ground() override = default;
    Gantt_chart_ground(const Gantt_chart_ground&) = delete;
    Gantt_chart_ground& operator=(const Gantt_chart_ground&) = delete;

    // The day (at midnight) under a point of the time axis; false off the axis.
    virtual bool day_at(POINT point, vq_date& day) const = 0;
    // The collection the rows' activities belong to; null when the rows have none.
    virtual qCollection* activities() const = 0;
    // The new bar a drag draws, from one point to the other; without points, none.
    virtual void show_new_bar(const POINT* from, const POINT* to) = 0;
};

// The descriptions of a Gantt column as the description tools see them: a press that starts one of
// them names this as its tracker. Descriptions are items of their activity's "Descriptions"; the
// chart says which row, day, task or description lies under a point and shows a description that a
// drag carries.
class Gantt_description_ground : public CTracker {
public:
    Gantt_description_ground() noexcept = default;
    ~Gantt_description_ground() override = default;
    Gantt_description_ground(const Gantt_description_ground&) = delete;
    Gantt_description_ground& operator=(const Gantt_description_ground&) = delete;

    // The activity of the row under a point (by handle); 0 beyond the last row or on a row without one.
    virtual std::uint32_t row_activity(POINT point) const = 0;
    virtual bool day_at(POINT point, vq_date& day) const = 0;
    // The task under a point (its activity's handle) and the part hit: 1 its body, 17 its start end,
    // 19 its finish end; 0 none.
    virtual std::uint32_t task_at(POINT point, long& hit) const = 0;
    // The script the task under a point gives for pinning a description to the part hit
    // (gantt_property::pin_script); empty when it gives none.
    virtual std::string pin_script(POINT point, long hit) const {
        (void)point;
        (void)hit;
        return {};
    }
    // The row under a point as the insert tool's ground gives it (past the last row: the last one,
    // marked beyond_last); false without rows or off the rows' cells, which has_rows tells apart.
    virtual bool row_at(POINT point, Gantt_ground_row& row) const {
        (void)point;
        (void)row;
        return false;
    }
    virtual bool has_rows() const { return false; }
    // The host of the container the chart draws in (the sheet whose rows it shows); null for none.
    virtual Graphics_container_holder* host() const noexcept { return nullptr; }
    // The chart drops its selection (of bars and links) before a range makes a description.
    virtual void unselect_all() {}
    // The description under a point (by handle); 0 none.
    virtual std::uint32_t description_at(POINT point) const = 0;
    // The shape that draws a description (by handle), made when it has none; null when the chart draws
    // no descriptions.
    virtual CShape* description_shape(std::uint32_t description) {
        (void)description;
        return nullptr;
    }
    // The shape of a description carried over to another one that stands for it now (a move that made a
    // new description); nothing when the first has none or the other has one.
    virtual void move_description_shape(std::uint32_t from, std::uint32_t to) {
        (void)from;
        (void)to;
    }
    // The bar of a task (by its activity's handle); null for none.
    virtual CShape* task_shape(std::uint32_t task) const {
        (void)task;
        return nullptr;
    }
    // Whether y runs across the rows (the rows lie one under the other); false: x does.
    virtual bool y_across_rows() const { return true; }
    // The description a drag carries, drawn at a point; none (0) when the drag ends.
    virtual void show_dragged(std::uint32_t description, const POINT* at) = 0;
    // The range a drag spans on the rows, drawn while it is drawn; none without points.
    virtual void show_range(const POINT* from, const POINT* to) = 0;
};

// Where a point lies for the description tools: off the rows' cells, past the last row, on a row, in a
// chart without rows; with the row's leading edge and its span along the row axis.
struct Gantt_description_location {
    enum : int { off_cells = 1, past_last_row = 2, on_row = 3, no_rows = 5 };
    int code = no_rows;
    std::int32_t row_edge = 0, row_span = 0;
    std::uint32_t row = 0; // the row's item (0: none)

    static Gantt_description_location of(const Gantt_description_ground& ground, POINT point) {
        Gantt_description_location at;
        Gantt_ground_row row;
        if (!ground.row_at(point, row)) {
            at.code = ground.has_rows() ? off_cells : no_rows;
            return at;
        }
        at.code = row.beyond_last ? past_last_row : on_row;
        at.row_edge = row.start;
        at.row_span = row.end - row.start;
        at.row = row.item;
        return at;
    }
};
