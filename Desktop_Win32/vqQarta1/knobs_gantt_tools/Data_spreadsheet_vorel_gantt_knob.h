// The knob of a sheet whose presentation has the extension class "VorelGantt": the sheet's rows host
// the Gantt chart's bars, drawn by the graphics container of its Gantt column. The knob is the bridge
// between the rows the presenter loads, drops and selects and those bars: a row that shows gets its
// item's bar (made once, with a stamp), a row that leaves retires it, and a row that comes back places
// the same bar again. A row selected in the sheet marks its bar; the chart's selector asks the knob for
// the rows of the bars picked there.
#pragma once

#include "knobs_gantt_tools/Gantt_graphics_records.h"

#include "sheet_view/Group_attributes_cache.h"
#include "sheet_view/Sheet_graphics_cells.h"

#include "presentation/Spreadsheet_manipulator_knob.h"

#include "figura/Gantt_row_keeper.h"
#include "vqcore/h_ptr.h"
#include "vqcore/vq_string.h"
#include "vqkernel/presentation/source_descriptor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CGraphItemArea;
class Data_set_spreadsheet_presenter_with_sensors;
class Gantt_selector;
struct Gantt_summary_values;
class qItem;
class Tree_link_index;
struct Tree_data_item;

class Data_spreadsheet_vorel_gantt_knob final : public Spreadsheet_manipulator_knob,
                                                public Gantt_row_keeper,
                                                public Group_attributes_user,
                                                public Graphics_cells_user {
public:
    static constexpr const char* extension_class = "VorelGantt";
    // The script that gives the Gantt data object of the presented item when the factory names none.
    static constexpr const char* default_data_object_script = "self.GetGanttDAC()";

    Data_spreadsheet_vorel_gantt_knob(iData_set_spreadsheet* sheet, vq_string presentation_name,
                                      vq_string data_object_script);
    ~Data_spreadsheet_vorel_gantt_knob() override;
    // The factory's maker for the extension class.
    static Spreadsheet_manipulator_knob* make(Presentation_contract& contract, iData_set_spreadsheet* sheet);
    static void register_maker();

    vq_string get_text() override { return m_presentation_name; }
    // The columns the presented object's Gantt data object sets up (the kernel's Gantt columns set-up): the
    // header's active preset, activated from a kept default when it has none. Null with an empty
    // parameter text (no script runs) or when the data-object script gives no item.
    std::unique_ptr<Column_preset_definition>
    build_column_preset(qItem* presented, const vq_string& parameter_text,
                        const std::array<std::int32_t, 4>& view_rect,
                        Presentation_contract* contract) override;
    // Makes sure the presentation has columns: the presented item's Gantt data object sets them up
    // when the presentation has none (kept or default). Nothing without an item, a data object or
    // the presentation; always 0.
    std::int32_t prepare_presentation(std::int32_t word, qItem* presented, const vq_string& name) override;
    // The collector instructions for the source, from the presentation named by get_text: a default
    // kept by a base repository's copy of it or by itself, else a repository's active ones, else its
    // own active ones; instructions still to be brought to the stored form are kept as the default
    // under "AUTO <type> <attribute>". Without any, new ones for the source's type, kept so too. Null
    // without the presentation, or a source of no known type and nothing kept.
    std::unique_ptr<Auto_collector_instructions>
    build_collector_instructions(const variant& source, std::uint16_t source_kind,
                                 const Source_descriptor* descriptor, std::int32_t knob_parameter) override;
    // The last script error of a column setup; empty when it ran through.
    const std::string& last_error() const noexcept { return m_error; }
    // The table taking up the presentation: the knob keeps a handle to the contract (null once it is
    // gone), and the contract's data sheet is the one it works with.
    void attach_contract(Presentation_contract* contract) override;
    Presentation_contract* contract() const noexcept;
    // The source the knob was made for: cleared (a descriptor of 16 bytes, version 1).
    const Source_descriptor& source_descriptor() const noexcept { return m_source_descriptor; }

    // ---- the sheet's graphics containers ----
    // The table hands the knob its list of drawings when it takes up the presentation, and null when
    // it lets go. The row band belongs to the drawings it was made for: it goes with them.
    void set_graphics_cells(Sheet_graphics_cells* cells) noexcept override;
    // The container the knob works on: the first of the sheet's column drawings, else the first
    // drawing; null without a list, an empty one, or a record without a container.
    Graphics_container* current_container() const noexcept;
    const vq_string& data_object_script() const noexcept { return m_data_object_script; }

    // ---- rows of the presenter's data window ----
    // A group row whose attributes have a headline is at least as high as the headline's three
    // values (and the least height of a row); other rows at least the least height. While the knob
    // has no drawing to work on, every row is the least height, gets no records, and a row that goes
    // takes nothing with it.
    void set_group_attributes_source(Group_attributes_source* source) noexcept override {
        m_group_attributes = source;
    }
    std::int32_t row_added_on_top(const tIndex_position& entry, std::int32_t y,
                                  std::int32_t proposed) override;
    std::int32_t row_added_at_bottom(const tIndex_position& entry, std::int32_t y,
                                     std::int32_t proposed) override;
    std::int32_t row_inserted(const tIndex_position& entry, std::int32_t index, tIndex_data_window* window,
                              std::int32_t base_y, std::int32_t proposed) override;
    std::int32_t top_row_removed(const tIndex_position& entry) override;
    std::int32_t row_removed(const tIndex_position& entry, std::int32_t row, std::uint32_t flags) override;
    std::int32_t bottom_row_removed(const tIndex_position& entry) override;
    std::int32_t row_refilled(const tIndex_position& entry, std::int32_t row, std::int32_t y) override;
    std::int32_t row_refreshed(const tIndex_position& entry, std::int32_t row, std::int32_t delta) override;
    void row_shifted(std::int32_t row, std::int32_t delta) override;
    void begin_change_scan() override { m_shapes_changed = false; }
    // The chart of the current container is told the scan ended, and that the rows were refreshed.
    void end_change_scan() override;
    void rows_refreshed() override;
    // The sheet selects an entry through the chart's selector (none, or no drawing: false). Alone
    // (extend 0) the selection starts afresh; an open entry of
    // kind 0 or 1 is selected and its bar marked, or, already selected, leaves the selection; every
    // entry under it of those kinds is selected with it (a further entry of a range toggles them).
    // True once an entry was added.
    bool entry_selected(const tIndex_position& entry, std::int32_t extend) override;
    // The sheet marked the entry selected itself: its bar is marked, a group's row shows its summary
    // bar and a link's row its link; without either, a row alone leaves the chart unmarked. True for
    // a bar marked.
    bool entry_marked(const tIndex_position& entry, std::int32_t extend) override;
    // The entry's data changed: its bar, placed in a chart, takes the span the presentation's
    // accumulators hold for it (10613, redrawn at once): a group's row its own sums at level 0, any
    // other row those of the first entry from it on that keeps sums, before the rows after it end.
    // Always 0.
    std::int32_t entry_changed(const tIndex_position& entry, std::int32_t flag) override;
    // The summary values of the entry's row, as entry_changed sends them; false when the presentation
    // keeps no sums for the row's Gantt start and finish columns (nothing is sent then).
    bool summary_values_of(const tIndex_position& entry, Gantt_summary_values& out) const;
    // The rows under the entry changed: the bars of the entry and of every row under it are deleted,
    // so that they are made anew when their rows show again. Always 0.
    std::int32_t sub_rows_changed(const tIndex_position& entry, std::int32_t flag) override;
    // Bit 0 of the refresh locks: rows that go leave their links' sides shown.
    static constexpr std::uint32_t refresh_lock_keep_links = 0x1;
    void lock_refresh(std::uint32_t bits) override { m_refresh_locks |= bits; }
    void unlock_refresh(std::uint32_t bits) override { m_refresh_locks &= ~bits; }
    std::uint32_t refresh_locks() const noexcept { return m_refresh_locks; }
    // Set when rows made, placed again or retired bars since the last change scan began.
    bool shapes_changed() const noexcept { return m_shapes_changed; }

    // ---- the row band ----
    // The sensors of the band take the expressions of the template kept under this key.
    static constexpr std::uint32_t row_band_template_key = 0x196F0000;
    // The band behind the rows of the current container's chart (draw object 63): made there the
    // first time, bound to the container's item and told the sheet's line between rows; placed again
    // in the current chart after the chart it was in went or another became current. Null without a
    // container, or where no draw object 63 is registered.
    CShape* row_band();
    CShape* row_band_in(const CShapeManager& manager) const noexcept override;
    CShape* make_row_band_in(CShapeManager& manager) override;
    void shapes_clearing(CShapeManager& manager) noexcept override;

    // ---- the bars of the rows (Gantt_row_keeper) ----
    // A bar is made for the row's item when it has none: a row of kind 3, and a baseline's (kind 2)
    // while the chart hides baselines, get none. A new bar takes the template key of what it shows:
    // 0x0BC20007 a project (an item of type "tl_Project") or a summary row (kind 6), 0x0BC20004 a
    // baseline, 0x0BC20002 any other; the chart's template for the item where none is kept under it.
    CShape* place_row_shape(Graphics_container& container, CShapeManager& manager, std::uint32_t item,
                            std::uint32_t row_item) override;
    void rows_laid(CShapeManager& manager, const std::vector<std::uint32_t>& shown) override;
    void manager_going(CShapeManager& manager) noexcept override;
    // The line of a link whose rows show under both its tasks, made (draw object 62, template key
    // 0x07D60003, or the chart's template for the link where none is kept under it) and placed in the
    // current chart as its second side shows, told to follow its ends (10507) while it stays, put to
    // sleep and taken out (kept for the next time) once a side no longer shows.
    CShape* link_shape_in(const CShapeManager& manager, std::uint32_t link) const noexcept override;
    // A group row of the sheet (none while the presentation's settings suppress group bars): its
    // group's key (the group's number in the index, at its depth), the items of every activity under
    // it, folded away or not (filtered-out rows count not), and its headline with the row's height
    // when its attributes have one.
    bool group_row(std::int32_t row, Gantt_group_row& out) override;
    // The key of a group's entry (its depth and its number in the index), and the loaded row of the
    // group with that key (-1: none loaded).
    static std::uint64_t group_key(const Tree_data_item& entry) noexcept;
    // Whether group rows get a group bar: not when the attached presentation's settings suppress them.
    bool shows_group_bars() const;
    std::int32_t row_of_group(std::uint64_t key) const noexcept;

    // ---- for the Gantt tools and the selector ----
    // The stamps handed out count from 2 and only grow.
    std::uint32_t next_stamp() noexcept { return ++m_last_stamp; }
    // The graphics information on the memo of a row's entry, made with a new stamp when it has none (a
    // record the row's item had on the memo of an entry collected before moves to this one). Null for a
    // row without an item of its own, and a link's row.
    Tree_activity_graphics_info* ensure_graphics_records(const tIndex_position& entry);
    // The entry's records go before the entry leaves the index (true: it had a record).
    bool drop_graphics_records(const tIndex_position& entry) { return drop_memo(entry); }
    // The graphics information on the memo of a row's entry (null: none).
    const Tree_activity_graphics_info* graphics_info(const tIndex_position& entry) const noexcept;
    // The record of the item's row, and the item of a stamp (0: none; a link's stamp gives the link).
    const Tree_activity_graphics_info* graphics_info_of_item(std::uint32_t item) const noexcept;
    std::uint32_t item_of_stamp(std::uint32_t stamp) const noexcept;
    // The pair of a link whose rows showed (null: none).
    const Link_info_pair* find_link(std::uint32_t link) const noexcept;
    // The stamp of the row's records: a task's own, a link row's its link's (both rows of a link have
    // it); 0 for a row without.
    std::uint32_t stamp_of_entry(const tIndex_position& entry) const noexcept;
    // Counts for whoever measures the reuse: the rows' records, those with a bar (placed or retired),
    // those whose bar is placed, retired, bars made and bars placed again.
    std::size_t record_count() const noexcept { return m_info_of_item.size(); }
    std::size_t memo_count() const noexcept { return m_memos.size(); }
    std::size_t bar_count() const noexcept;
    std::size_t placed_count() const noexcept { return m_placed.size(); }
    std::size_t retired_count() const noexcept;
    std::size_t made_count() const noexcept { return m_made; }
    std::size_t reused_count() const noexcept { return m_reused; }
    // The loaded rows of a link: its row under its start task, then the one under its end task, each
    // found by the stamps of its pair (the task's row, then below it the link's).
    std::vector<std::int32_t> link_rows(std::uint32_t link) const;
    // The link index of the sheet's rows (null: no sheet, or no collection behind it).
    const Tree_link_index* link_index() const noexcept;
    // The item of the row a bar lies in (0: not one of the knob's bars).
    std::uint32_t row_item_of_shape(const CShape& shape) const noexcept;
    // The entry of the first filled row of the sheet whose records have `row_stamp` (a task's row);
    // when the record sought is another one (`stamp`: a bar or a link drawn in that row), the first
    // entry under that row that has it. Empty: none, or no sheet.
    tIndex_entry entry_of_stamps(std::uint32_t row_stamp, std::uint32_t stamp) const;
    // The record of one of the knob's bars placed in a chart (null: the shape is none of them).
    const Tree_activity_graphics_info* graphics_info_of_shape(const CShape& shape) const noexcept;
    // The chart's selector (custom tool 113 of the program's graphics), looked up the first time it
    // is asked for (null: none).
    Gantt_selector* gantt_selector();
    // The bar of the row's item, placed in a chart, is shown selected there; false without one.
    bool mark_row_bar(const tIndex_position& entry);
    // The mark goes from the row's bar when it is the one marked.
    void unmark_row_bar(const tIndex_position& entry);
    // The sheet's presenter (null once the sheet is gone).
    Data_set_spreadsheet_presenter_with_sensors* presenter() const noexcept;
    // The item of the sheet's current row (null: none, a group's row, or a deleted item).
    qItem* current_row_item() const noexcept;
    // The chart the knob's bars were last placed in (null: none yet, or it went).
    CShapeManager* chart() const noexcept { return m_chart; }

    // ---- a selection kept over a refresh ----
    // The update command that brings a kept selection back, queued for the sheet after its refresh.
    static constexpr std::uint32_t reselect_command = 0x20001BBE;
    // The rows follow the links between them when those changed; false when they did not.
    bool collect_changed_links();
    // Selects the rows of these items (kernel handles) and no others; items deleted or not listed are
    // passed over. False without a sheet or when none of them could be selected.
    bool select_rows_of(const std::vector<std::uint32_t>& items);
    // Selects the rows of these items again once the sheet has carried out its next update (a refresh
    // that would lose the selection); a later request replaces an earlier one.
    void reselect_after_refresh(std::vector<std::uint32_t> items) { m_reselect = std::move(items); }
    bool reselect_pending() const noexcept { return !m_reselect.empty(); }
    // A pending reselection queues itself behind the update the sheet is about to carry out, and runs
    // when that command comes. When the sheet's frame carries an update out (word non-zero) and the
    // current drawing waits to have its saved selection selected again, the chart's selector selects
    // it now. Always 0: the sheet goes on with its own handling.
    std::int32_t update_content(std::uint32_t code, Update_content_commands* commands,
                                User_assistance_interface* frame, std::int32_t word) override;
    // The spreadsheet frame's batch is carried out: as update_content with the frame's word.
    std::int32_t on_update_commands(std::uint32_t code, Update_content_commands* commands,
                                    User_assistance_interface* frame, bool source_reread) override;

    // A link was made between two activities: their rows open to show its rows; those that were
    // closed close again once the link is gone (its making undone, or it deleted).
    void show_new_link(qItem* link, qItem* from, qItem* to);
    // A link's row under one of its tasks (kind 100 under its start, 200 under its end).
    static bool is_link_row(const Tree_data_item& entry) noexcept;

private:
    // Runs the data-object script on the presented item and, when `needed` says so, has the kernel set
    // up the named presentation's Gantt columns on that object; a script's error is kept for
    // last_error. False when the script gave no data object. Not entered again while it runs.
    bool set_up_gantt_columns(qItem* presented, const vq_string& name, const std::function<bool()>& needed);
    // The item whose bar the row shows (0: none, or a link's row).
    static std::uint32_t item_of(const tIndex_position& entry) noexcept;
    // The record of the item, made on the entry of its loaded row when it has none (null: no such row).
    Tree_activity_graphics_info* record_of_item(std::uint32_t item);
    // The record no longer stands in the lookups; its bar, placed, is taken out and kept in m_dropped.
    void unlist(Tree_activity_graphics_info& info);
    // Drops the memo of the entry, and with it the row's records (true: it had a record).
    bool drop_memo(const tIndex_position& entry);
    // Takes the bar out of its chart (put to sleep first) and keeps it in its record.
    void retire(Tree_activity_graphics_info& info);
    // Retires the bar of the item and those lying in its row; answers how many went.
    std::size_t retire_row(std::uint32_t item);
    std::int32_t row_shown(const tIndex_position& entry, std::int32_t proposed);
    // The row's bar laid from y in the row's one lane (a lane `height` high, the bar in its middle
    // half) when it was just made, or with `always`; the chart keeps it where it was laid in the row.
    // Answers the row's height: the lanes' and at least `height`.
    std::int32_t lay_out_row_bars(const tIndex_position& entry, std::int32_t y, std::int32_t height,
                                  bool always);
    // The descriptions in a laid row (its entries of kinds 4 and 5 below it, met with a level stack):
    // each gets its records, naming the row's, and its shape is the chart's own; a shape the chart
    // makes now is bound to the shape of the entry above it (50000, -1 for none). Answers the shapes
    // of those standing in the row (kind 4), which the row's lists place as markers.
    std::vector<CShape*> bind_row_descriptions(const tIndex_position& entry, CShape* row_shape,
                                               CShapeManager& manager);
    std::int32_t row_gone(const tIndex_position& entry);
    // A refilled row's entries below it: marked ones are retired, waiting ones get their records.
    void refill_sub_entries(const tIndex_position& entry);
    // A link's row shows or goes: the side of its pair it stands for shows or not. A side collapsed
    // (`forget_side`, its row skipped) also leaves its task's memo, which no longer lists the pair.
    void link_row_shown(const Tree_data_item& entry, bool shown, bool forget_side = false);
    // The link index's records of the link rows under the task's row take the dates and the places
    // along the site its bar shows (nothing while it has no bar); when a link row shows, and each time
    // the chart has laid its rows out and its bars have read their data.
    void note_task_on_link_rows(const Tree_activity_graphics_info& task);
    // The pair's line after a side of it showed (`row` the link's row that did): told to follow, or
    // made and placed when both sides show; and taken out of its chart (10503, kept), its bit 3
    // cleared. Out of its chart a line leaves its tasks' connectors; the sides stay as the rows say.
    void show_link_shape(Link_info_pair& pair, const Tree_data_item& row);
    void take_out_link_shape(Link_info_pair& pair) noexcept;
    // The placed line of a link told to follow its ends (nothing when the link has none placed).
    static void follow_link(const Link_info_pair& pair);
    // A new bar of a project's row takes its sums (10613, no redraw of its own), found among the rows
    // of the presentation's active set.
    void send_summary_at_making(std::uint32_t item, CShape& bar) const;
    static std::uint32_t template_key(std::uint32_t item, std::uint8_t row_kind,
                                      const Gantt_row_chart* chart);
    // The chart of the rows: that of the current container, else the one the bars were last placed in.
    Gantt_row_chart* row_chart() const noexcept;
    // Moves the bars of the entry and of its sub-entries that carry graphics across the rows by delta.
    void shift_row_shapes(const tIndex_position& entry, std::int32_t delta);
    // A selection the sheet starts afresh: the program's selection empties and no bar stays marked.
    void clear_chart_selection(CGraphItemArea& area);
    // Takes the band back from the manager when it holds it, kept to be placed again.
    void take_back_row_band(CShapeManager& manager) noexcept;
    // Takes the band out of the chart that holds it and deletes it, with the current drawing held.
    void delete_row_band() noexcept;
    // Tells the row band of a row that came, went or moved (nothing without one).
    void row_band_event(long code, long a, long b);
    // The same for a row that came, with where it stands (and its index, for one inserted).
    void row_band_event(long code, std::int32_t y, std::int32_t height, long index);
    // The group row's attributes when they have a headline (null: none, or not a group row).
    const Group_attributes* headline_of(const tIndex_position& entry) const;

    h_ptr m_sheet; // the presentation's data sheet; not owned
    // The contract attached: a handle, not a count (the contract counts its sheet, which holds the
    // knob).
    h_ptr m_contract;
    Source_descriptor m_source_descriptor{};
    Sheet_graphics_cells* m_graphics = nullptr; // the table's drawings; not owned
    vq_string m_presentation_name;
    vq_string m_data_object_script;
    // The rows' memos, owning their graphics information; the lookups below point into them (and into
    // the link pairs) and lose a record as its memo goes.
    Tree_data_memos m_memos;
    // The handle each memo was given, to drop one whose record moved to another entry.
    std::unordered_map<const Tree_graphic_item_memo*, std::uint32_t> m_memo_handles;
    std::uint32_t m_last_stamp = 1;
    std::unordered_map<std::uint32_t, Tree_activity_graphics_info*> m_info_of_item;
    std::unordered_map<std::uint32_t, const Tree_activity_graphics_info*> m_info_of_stamp;
    std::unordered_map<std::uint32_t, std::unique_ptr<Link_info_pair>> m_links; // by link
    std::unordered_set<Tree_activity_graphics_info*> m_placed;                  // records whose bar is placed
    // Bars of records that went while their chart may still name them: deleted at their item's next
    // place, or once the chart laid its rows out.
    std::vector<std::pair<std::uint32_t, std::unique_ptr<CShape>>> m_dropped;
    std::size_t m_made = 0, m_reused = 0;
    bool m_shapes_changed = false;
    std::uint32_t m_refresh_locks = 0;
    CShapeManager* m_chart = nullptr; // the chart the last bar was placed in
    // The row band: held by the chart it is placed in, or kept here while it is in none.
    CShape* m_row_band = nullptr;
    CShapeManager* m_row_band_manager = nullptr;
    std::unique_ptr<CShape> m_row_band_kept;
    std::unordered_map<std::uint32_t, std::uint8_t> m_row_kinds; // the row kind of each item shown
    // The links made here, with the activities opened for them, and whether those were closed again
    // as the link went.
    struct Opened_for_link {
        std::uint32_t link = 0;
        std::vector<std::uint32_t> tasks;
        bool closed = false;
    };
    std::vector<Opened_for_link> m_opened_for_links;
    std::uint64_t m_links_stamp = 0;       // the kernel's change stamp at the last look at the links
    std::vector<std::uint32_t> m_reselect; // the rows to select again after the next update
    Group_attributes_source* m_group_attributes = nullptr; // the sheet's; not owned
    std::string m_error;
    bool m_building = false;                    // a setup script that asks for the columns again gets none
    Gantt_selector* m_gantt_selector = nullptr; // the graphics' tool; not owned
    bool m_gantt_selector_looked_up = false;
    std::uint32_t m_marked_item = 0;     // the item whose bar the knob marked last
    std::uint32_t m_mark_at_placing = 0; // a selected row's item whose bar was not placed yet
};
