// The Gantt chart drawn over a sheet's rows and the sheet's side of it. The chart lays its bars over
// the rows it is shown, but the bars belong to the rows: the sheet's keeper makes an item's bar the
// first time its row shows, takes it out of the chart (and keeps it) when the row leaves, and places
// the same bar again when the row comes back. A selection made in the chart goes to the sheet through
// the area's selector tool; one made in the sheet is shown in the chart.
#pragma once

#include "figura/CTool.h"
#include "figura/gantt_codes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGraphItemArea;
class CShape;
class CShapeManager;
class Graphics_container;

// A group row as the keeper knows it: a key the group keeps while the rows stand as they are, and the
// items of the activities under it at every depth, shown or folded away, in row order.
struct Gantt_group_row {
    std::uint64_t key = 0;
    std::vector<std::uint32_t> members;
    // The group's headline, when it has one: the room above its summary bar, the bar's thickness and
    // the room below, in the host's row units, and how high the row is in those units (0: no
    // headline; the bar keeps the place of an activity's).
    std::int32_t headline_top = 0, headline_height = 0, headline_bottom = 0;
    std::int32_t row_units = 0;
    // The group's own sums of the sheet's Gantt start and finish columns, where its presentation
    // accumulates them (has_sums): two dates are the bar's span, two numbers its values.
    bool has_sums = false;
    Gantt_summary_values sums;
};

class Gantt_row_keeper {
public:
    Gantt_row_keeper() = default;
    virtual ~Gantt_row_keeper() = default;
    Gantt_row_keeper(const Gantt_row_keeper&) = delete;
    Gantt_row_keeper& operator=(const Gantt_row_keeper&) = delete;

    // The bar of an item shown in a row (`row_item` the item whose row it lies in: itself for a row's
    // own bar), placed in the container's manager: made the first time, placed again after it was
    // retired. Null when the item can have none.
    virtual CShape* place_row_shape(Graphics_container& container, CShapeManager& manager, std::uint32_t item,
                                    std::uint32_t row_item) = 0;
    // The chart laid its rows out with these items' bars: the keeper retires the other bars it placed
    // in that manager (rows that left without the sheet telling).
    virtual void rows_laid(CShapeManager& manager, const std::vector<std::uint32_t>& shown) = 0;
    // The manager is about to go with its container: the keeper forgets the bars placed there, which
    // the manager deletes.
    virtual void manager_going(CShapeManager& manager) noexcept = 0;
    // The group a row stands for (`row` its offset among the host's rows, as the chart is given them):
    // false for a row of an activity, or a keeper without groups. The chart draws the group's summary
    // bar over its members' span.
    virtual bool group_row(std::int32_t row, Gantt_group_row& out) {
        (void)row;
        (void)out;
        return false;
    }
    // The keeper's shape that paints the rows behind the bars, while the manager holds it (null: none
    // there), and the same made or placed there first when the manager is the one the keeper works
    // on. A chart laying out its rows asks for it; a keeper without one answers null.
    virtual CShape* row_band_in(const CShapeManager& manager) const noexcept {
        (void)manager;
        return nullptr;
    }
    virtual CShape* make_row_band_in(CShapeManager& manager) {
        (void)manager;
        return nullptr;
    }
    // The manager is about to clear its shapes to make its chart anew: the keeper takes its row band
    // and its links' lines back from it, to place them again at the next lay-out.
    virtual void shapes_clearing(CShapeManager& manager) noexcept { (void)manager; }
    // The line of a link (its item) the keeper placed in the manager, because the sheet shows the
    // link's rows under both its tasks (null: none there). The chart routes it as its own link's line
    // and never deletes it; the keeper puts it to sleep (10503) before it takes it out.
    virtual CShape* link_shape_in(const CShapeManager& manager, std::uint32_t link) const noexcept {
        (void)manager;
        (void)link;
        return nullptr;
    }
};

// What the keeper asks of the chart (its shape manager): the bar of an item, made for the manager but
// not yet in it (null when the item can have none), and a selection made in the sheet shown on the
// bar of that item (0: none).
class Gantt_row_chart {
public:
    virtual ~Gantt_row_chart() = default;
    virtual std::unique_ptr<CShape> make_row_shape(std::uint32_t item) = 0;
    virtual void show_selected(std::uint32_t item) = 0;
    // The bar of an item whose row the sheet had selected before the bar was placed is marked as it is
    // placed, without a repaint of its own: the paint that draws the new bar draws the mark. False when
    // the chart keeps another mark.
    virtual bool mark_placed_selected(std::uint32_t item) {
        (void)item;
        return false;
    }
    // A group row selected in the sheet shows its summary bar selected (the group's key with the
    // keeper; 0: none).
    virtual void show_group_selected(std::uint64_t key) { (void)key; }
    // A link's row selected in the sheet marks that link (its item; 0: none).
    virtual void show_link_selected(std::uint32_t link) { (void)link; }
    // The line of a link whose row the sheet has selected is marked as the chart takes it in, with no
    // repaint of its own; false when the chart keeps another mark.
    virtual bool mark_placed_link_selected(std::uint32_t link) {
        (void)link;
        return false;
    }
    // The keeper of the sheet the chart is drawn over (null: none).
    virtual Gantt_row_keeper* chart_row_keeper() const noexcept { return nullptr; }
    // Whether the chart shows baselines: a row of a baseline gets no bar while it does not.
    virtual bool are_baselines_visible() const noexcept { return true; }
    // The chart's own template for an item's bar, where the templates kept hold none under the key
    // the keeper chose (0: the bar's default look).
    virtual std::uint32_t item_template_id(std::uint32_t item) const noexcept {
        (void)item;
        return 0;
    }
    // The sheet ended a scan of its changed rows, and it refreshed its rows; a chart that lays its
    // bars out at its next paint has nothing to do.
    virtual void end_change_scan() {}
    virtual void rows_refreshed() {}
    // The chart's own shape of a description in a row (its item), which the chart keeps and draws
    // while the description lives: made now when the chart has none yet (`made` then true), as the
    // shape registered for the item, in the chart and bound to nothing. Null where the chart draws no
    // descriptions.
    virtual CShape* description_shape(std::uint32_t description, bool& made) {
        (void)description;
        made = false;
        return nullptr;
    }
};

// The selector of a Gantt chart's area (custom tool 113): a bar picked in the chart selects its row in
// the sheet; the chart's select-all and delete work on the sheet's rows. The first nine operations
// are those every chart selector answers, in this order; the chart's summary bars, its links and its
// refresh requests come after them.
class Gantt_shapes_selector : public Custom_tool {
public:
    static constexpr long tool_id = 113;
    // The request a chart's area takes to select its rows again after its next refresh.
    static constexpr long restore_selection_request = 3006;
    // flag_add: the row is added to those selected (Ctrl). flag_for_menu: the right button's pick, for
    // the menu that follows it: a row already among several selected keeps them all selected.
    enum : std::uint32_t { flag_add = 2, flag_for_menu = 4 };
    // True when a row was selected.
    virtual bool select_shape(CGraphItemArea& area, CShape& shape, std::uint32_t flags) = 0;
    // A bar alone, whatever else is selected: not every selector takes it (false, nothing done).
    virtual bool select_single_shape(CGraphItemArea& area, CShape& shape, std::uint32_t flags) {
        (void)area;
        (void)shape;
        (void)flags;
        return false;
    }
    // The bar's rows leave the selection; true when one did.
    virtual bool unselect_shape(CGraphItemArea& area, CShape& shape, std::uint32_t flags) = 0;
    virtual void select_all(CGraphItemArea& area, std::uint32_t flags) = 0;
    // Nothing stays selected; 1 when the selection was emptied, 0 when the area has no sheet behind it.
    virtual long unselect_all(CGraphItemArea& area, std::uint32_t flags) = 0;
    // With nothing selected, the chart's own item takes the focus; 1 when it did.
    virtual long focus_area_item(CGraphItemArea& area, std::uint32_t flags) = 0;
    // The selected rows lose the marks the chart's picks gave them; the selection itself stays.
    virtual void clear_marks(CGraphItemArea& area) = 0;
    // Deletes the items of the selected rows; true when the script ran.
    virtual bool delete_selected(CGraphItemArea& area) = 0;
    // While the area's sheet holds the selection, its rows get the marks (or lose them).
    virtual void mark_selection(CGraphItemArea& area, bool mark) = 0;

    // A group's summary bar picked in the chart selects the group's row (the key the keeper gave it).
    virtual bool select_group(CGraphItemArea& area, std::uint64_t key, std::uint32_t flags) {
        (void)area;
        (void)key;
        (void)flags;
        return false;
    }
    // A link picked in the chart selects its rows under its two tasks (the link's item).
    virtual bool select_link(CGraphItemArea& area, std::uint32_t link, std::uint32_t flags) {
        (void)area;
        (void)link;
        (void)flags;
        return false;
    }
    // The rows selected now are selected again once the chart's rows were made anew; false when the
    // selector cannot do it for the area.
    virtual bool restore_selection_after_refresh(CGraphItemArea& area) {
        (void)area;
        return false;
    }
};
