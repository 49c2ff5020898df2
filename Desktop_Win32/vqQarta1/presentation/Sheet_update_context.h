// The working state of one change of a sheet: a copy of the sheet's layout block, what the change did
// to the loaded rows, the new active row and what must be repainted. Every presenter operation that
// changes what a sheet shows builds one on its stack and ends it with one synchronize, which applies
// the row changes, recomputes the layout, writes it back and has the repaint planned and posted.
#pragma once

#include "vqkernel/dataset/tIndex.h"

#include <array>
#include <cstdint>
#include <memory>

struct Data_window_row;
struct Tree_data_item;
class Sensors_matrix;
class Spreadsheet_manipulator_knob;
class User_assistance_interface;
class iData_set_spreadsheet;
class tIndex_data_window;
class Sheet_update_context;
class Multiselection_container;
class tIndex_position;
class iData_accumulator;
class Column_preset_definition;
class Process_point;

// The sheet's layout block: one hundred 32-bit words. The data sheet keeps the master copy.
class Spreadsheet_layout {
public:
    enum Word : int {
        layout_kind = 0, // orientation code 2..5 in the low 16 bits; 4 and 5 are transposed
        scroll_origin = 1,
        gap_before = 2,
        visible_length = 3,
        gap_after = 4,
        hidden_length = 5,
        content_length = 6,
        header_size = 7,
        room_y = 8,
        footer_size = 9,
        client_y = 10,
        frozen_width = 11,
        room_x = 12,
        right_margin_width = 13,
        client_x = 14,
        floating_right_margin = 15,
        right_margin_position = 16,
        wanted_right_margin_width = 17,
        footer_percent = 18,
        footer_by_percent = 19,
        scroll_first_entry = 20,
        scroll_first_row = 21,
        scroll_second_row = 22,
        scroll_last_row = 23,
        scroll_last_row_2 = 24,
        scroll_total = 25,
        proportion_0 = 26, // four proportions in ten-thousandths
        measured_rows = 30,
        measured_height_sum = 31,
        first_row_number = 32,
        active_row_number = 33,
        active_row = 34,
        active_column = 35,
        active_cell_descriptor = 36,
        anchor_row = 37,
        anchor_column = 38,
        anchor_flag = 39,
        running_extent = 40,
        refresh_word_0 = 41, // four refresh words
        selection_changed = 45,
        refresh_word_after = 46,
        row_scroll_delta = 47,
        column_scroll_delta = 48,
        loaded_word_0 = 49, // three words cleared when the layout is loaded
        stop_loading = 52,
        // What the layout step takes from the contract's layout parameters and the column preset.
        drawing_mask = 53,      // the contract's twelve drawing switches (4095: all on)
        layout_option_bit = 54, // bit 0 of the contract's layout option
        layout_word = 55,
        layout_byte = 56,
        fixed_row_height = 57, // the presentation's custom row height; 0 or less: none
        layout_words_0 = 58,   // the contract's two layout words
        layout_words_1 = 59,
        column_offset = 60,        // how far the scrolled columns stand moved along the column axis
        hidden_column_length = 61, // the scrolled columns' length moved out of the room
        // What the sheet's table sets in its copy for the geometry and the painter.
        zoom = 62,            // ten-thousandths (10000: 100 %); below 1: 10000
        device_offset_x = 63, // where the sheet area lies in the window, device units
        device_offset_y = 64,
        edit_flag = 65,             // the numbering cells answer the numbering hot spot
        first_scrolled_column = 66, // the preset's marker columns: the leading band ends before this one
        first_trailing_column = 67, // and the trailing band starts at this one (-1: none)
        repaint_marked_rows = 68,   // repaint marked rows whose only change is their change mark
        band = 90,                  // five words; the fifth's first two bytes each ask for a whole repaint
        band_2 =
            95, // cell range to repaint: flags (bit 0 set), first column, first row, last column, last row
    };
    static constexpr int words = 100;
    static constexpr std::int32_t active_row_outside = -9999987;

    // The two five-word records that close the block.
    struct Layout_band {
        std::array<std::int32_t, 5> words{};
        // The first two bytes of the fifth word: each asks for a repaint of the whole sheet.
        bool requests_repaint() const noexcept { return (words[4] & 0xFFFF) != 0; }
    };
    struct Layout_band_2 {
        enum : std::int32_t { flag_set = 0x1 };
        // The cell range to repaint: flags, first column, first row, last column, last row.
        std::int32_t flags = 0, first_column = 0, first_row = 0, last_column = 0, last_row = 0;
        bool is_set() const noexcept { return (flags & flag_set) != 0; }
    };

    Spreadsheet_layout() noexcept {
        set_band(Layout_band{});
        set_band_2(Layout_band_2{});
        m_words.fill(0);
    }
    explicit Spreadsheet_layout(const std::array<std::int32_t, words>& w) noexcept : m_words(w) {}

    std::int32_t& operator[](Word w) noexcept { return m_words[static_cast<std::size_t>(w)]; }
    std::int32_t operator[](Word w) const noexcept { return m_words[static_cast<std::size_t>(w)]; }
    std::int32_t& at(int i) noexcept { return m_words[static_cast<std::size_t>(i)]; }
    const std::array<std::int32_t, words>& data() const noexcept { return m_words; }

    // Both bands cleared, then every word taken from the source (its bands with the rest).
    void copy_from(const std::array<std::int32_t, words>& source) noexcept;
    void copy_from(const Spreadsheet_layout& source) noexcept { copy_from(source.m_words); }

    // The orientation: the first word read as a signed 16-bit value.
    std::int16_t kind() const noexcept { return static_cast<std::int16_t>(m_words[layout_kind] & 0xFFFF); }
    bool is_transposed() const noexcept { return (m_words[layout_kind] & 0xFFFF & 4) != 0; }
    Layout_band get_band() const noexcept;
    void set_band(const Layout_band& b) noexcept;
    Layout_band_2 get_band_2() const noexcept;
    void set_band_2(const Layout_band_2& b) noexcept;
    bool band_requests_repaint() const noexcept { return get_band().requests_repaint(); }
    bool band_2_set() const noexcept { return get_band_2().is_set(); }
    void set_band_2_cell(std::int32_t column, std::int32_t row) noexcept;

    // The derived extents from the client extents, bands, scroll origin and content length. The
    // visible length is never negative: rows scrolled out of the room leave it empty.
    void compute_extents() noexcept;
    // The four scroll proportions from the six scroll entries.
    void compute_scroll_proportions() noexcept;
    // After a refresh (with `steps` the steps it ran): both bands and the scroll deltas cleared, and the
    // refresh words too when any step ran.
    void clear_refresh_state(std::uint32_t steps) noexcept;

private:
    std::array<std::int32_t, words> m_words;
};

// What a sheet's presenter and frame do for an update context. The defaults do nothing, so a context
// over a sheet without a presenter still keeps its rows and layout right.
class Sheet_presenter_hooks {
public:
    virtual ~Sheet_presenter_hooks();
    // Fills the layout's six scroll entries.
    virtual void get_scroll_info(Sheet_update_context& context);
    // Copies window rows first..last into the sheet's cells.
    virtual void copy_rows_to_sheet(Sheet_update_context& context, std::int32_t first, std::int32_t last);
    virtual std::int32_t get_active_cell_descriptor(std::int32_t column, std::int32_t row);
    // The window that repaints the sheet; null for none.
    virtual User_assistance_interface* get_frame();
    // The window told about a new active item; null for none.
    virtual User_assistance_interface* get_update_target();
    // The refresh steps due: by default the context's own choice (choose_refresh_steps); a frame that
    // plans its refreshes answers its planner's.
    virtual std::uint32_t get_refresh_steps(Sheet_update_context& context);
    // Carries out the chosen refresh steps (geometry and painting are the frame's).
    virtual void run_refresh_steps(Sheet_update_context& context, std::uint32_t steps);
    // Ends a refresh whose steps ran, once the update band is cleared and the layout written back: true
    // when the frame's planner ended it (at_once: its commands were handed over at once); false leaves
    // the ending to the context.
    virtual bool post_refresh(Sheet_update_context& context, bool& at_once);
    // Binds the sensors of a row that the context inserted inside the window (offset in the window as it
    // now stands) as row loading binds a loaded row.
    virtual void bind_inserted_row(Sheet_update_context& context, std::int32_t offset,
                                   const Tree_data_item& entry);
    // The sheet as a container of the kernel's selection set; null for none.
    virtual Multiselection_container* get_selection_container();
    // The presenter's window state, asked in every context preparation and kept by the context for the
    // presenter's operations; 0 for a presenter without a data window.
    virtual std::int32_t compute_window_state();
    // The column preset the sheet shows; without one nothing is planned for a refresh.
    virtual Column_preset_definition* get_column_preset();
};

class Sheet_update_context {
public:
    enum : std::uint32_t {
        flag_no_load = 0x1,
        flag_no_refresh = 0x2,
        flag_repaint_all = 0x4,
        flag_selection_follows_focus = 0x10,
        flag_selection_refresh_off = 0x20,
        flag_rows_changed = 0x40,
        flag_at_once = 0x80,
        flag_force_cell_descriptor = 0x100,
        flag_knob_batch = 0x200,
        flag_shift_first_row_number = 0x400,
        // Passed by the paging queries (the next page, the view's row position); the context reads no
        // meaning of its own into it.
        flag_paging_query = 0x800,
        flag_keep_active_row = 0x20000,
        flag_no_active_row = 0x400000,
        // Selection-change kinds 2, 4, 8 and 16.
        flag_change_kind_2 = 0x1000000,
        flag_change_kind_4 = 0x2000000,
        flag_change_kind_8 = 0x4000000,
        flag_change_kind_16 = 0x8000000,
        flag_nothing = 0x80000000,
    };
    // The calling thread's profiling section while a context is open.
    static constexpr int process_point_section = 32;
    // Refresh steps, run in ascending order.
    enum : std::uint32_t {
        step_scroll_rows = 1,
        step_scroll_columns = 2,
        step_changed_rows = 4,
        step_cell_range = 8,
        step_resized_columns = 16,
        step_resized_rows = 32,
        step_whole_sheet = 64,
    };
    static constexpr std::uint32_t code_refresh_table = 0x1001;
    static constexpr std::uint32_t code_active_item = 0x4001;

    Sheet_update_context(Sheet_presenter_hooks* presenter, iData_set_spreadsheet* sheet,
                         Sensors_matrix* matrix, tIndex_data_window* window, void* caller_block,
                         std::uint32_t flags);
    ~Sheet_update_context();
    Sheet_update_context(const Sheet_update_context&) = delete;
    Sheet_update_context& operator=(const Sheet_update_context&) = delete;

    void load_layout();
    // Ends the context; once.
    void synchronize();
    // Which refresh steps a context with these flags and this layout runs.
    static std::uint32_t choose_refresh_steps(std::uint32_t flags, const Spreadsheet_layout& layout) noexcept;

    void set_active_row(std::int32_t offset, bool changed) noexcept;
    // What apply_active_row does besides placing the row: select its entry (1 or 0x10, which also
    // pushes the entry to the sheet and the knob when the selection did not change), and announce the
    // sheet's selected entry when the row lies outside the window (4).
    enum : std::uint32_t { apply_select = 0x1, apply_announce = 0x4, apply_select_pushed = 0x10 };
    // The active row after the steps: the pending active offset (new_active_row, -1: none) or the active
    // offset moved by the pending shift (active_row_shift). A filled row of the window becomes the
    // sheet's selected entry and the knob's active row; an unfilled one changes nothing more; outside
    // the window the active row is none and, when asked to select, the selection is cleared and the
    // update target told.
    void apply_active_row(std::uint32_t apply_flags);
    // Queues the active-item command for the update target when the entry's row names a kernel item
    // that can take the focus.
    void announce_active_row(const tIndex_position& entry);
    // The window told about a new active item, asked for once; null for none.
    User_assistance_interface* get_update_target();
    // The window the sheet's refreshes are queued for: the holder of the sheet's viewer (the frame of
    // the table that shows it); for a sheet without a viewer that has a holder, the presenter's frame.
    User_assistance_interface* get_frame() const;
    // Selection through the kernel's focus activator and selection set. The sheet's selection flags: 1
    // locks the selection, 2 allows several rows, 8 asks the focus to keep the selection.
    void select_entry(const tIndex_position& entry, bool multiselect, std::uint8_t flags, std::uint8_t keep);
    void read_selection(bool clear_origin);
    void clear_selection(bool clear_origin);
    void mark_rows();
    // For each window row from first to last that stands for a repository item (a filled row through
    // its index entry, unless that entry is a collector's group; an unfilled row through its own record),
    // the item's display icon becomes the row's icon.
    void update_row_icons(std::int32_t first, std::int32_t last);
    // A row of the given height inserted inside the window at an offset counted in the window as the
    // context found it: the changed range grows to take it when it adjoins (or starts it), the next
    // insertion point moves on when the row went there, and the counts and lengths follow.
    void note_row_inserted(std::int32_t offset, std::int32_t height) noexcept;
    // The length along the row direction from the top of the room to the end of window row n - 1: the
    // heights of rows 0 to n - 1 less the scroll origin. The last answer is kept; a row inserted right
    // at its end extends it, any other change of the rows drops it.
    std::int32_t length_before_row(std::int32_t n);
    // The room for scrolled rows along the row direction (room x when transposed).
    std::int32_t row_room() const noexcept;
    // Shows the entry in a new row at the window offset, pushing the rows from there down; the active
    // entry keeps its row. Answers the row's height (0 when nothing was inserted).
    std::int32_t insert_new_row(std::int32_t offset, const tIndex_position& entry, long = 0);
    // Takes the row at the offset out of the window, its sensors and the sheet's cells. With
    // move_active_row the cursor stays on a row: on the one that takes the removed row's place, or on
    // the row before when the last row goes.
    void remove_row(std::int32_t offset, bool move_active_row);
    // The active row as synchronize will place it, and a move of it by d rows.
    std::int32_t shifted_active_row() const noexcept;
    void shift_active_row(std::int32_t d) noexcept;
    // Rows changed behind length_before_row: its kept answer no longer holds.
    void forget_row_lengths() noexcept { m_length_rows = -1; }
    // The projected row count once synchronized.
    std::int32_t rows_out_of_view() const noexcept;
    // No rows measured or scrolled: the content length, the scroll origin, the first-row offset and
    // the measured-row statistics become 0, and the extents follow.
    void reset_extents() noexcept;
    // The client extent along the row axis holds exactly the margins and the rows; answers 0.
    int fit_to_content(long = 0) noexcept;

    Spreadsheet_layout layout;
    iData_set_spreadsheet* sheet;
    Sheet_presenter_hooks* presenter;
    Spreadsheet_manipulator_knob* knob = nullptr;
    Sensors_matrix* matrix;
    tIndex_data_window* window;
    void* caller_block;
    std::uint32_t flags;
    std::int32_t row_count_at_start = 0;
    std::int32_t rows_prepended = 0;
    std::int32_t rows_appended = 0;
    std::int32_t changed_first = 0;
    std::int32_t changed_last = 0;
    std::int32_t rows_dropped_at_start = 0;
    std::int32_t rows_dropped_at_end = 0;
    std::int32_t removed_first = 0;
    std::int32_t removed_last = 0;
    std::int32_t first_window_row = 0;
    std::int32_t last_row = 0;
    std::int32_t added_active_row = -1;
    std::int32_t hidden_rows_prepended = 0;
    std::int32_t hidden_rows_dropped_at_start = 0;
    std::uint32_t selection_change = 0;
    // What a change scan found out about the active row, for the steps after it.
    enum : std::uint8_t {
        status_active_removed = 0x1, // the active entry's row left the window
        status_origin_found = 0x2,   // the multiselection origin came back in a new row (origin_row)
        status_active_met = 0x4,     // the scan met the active entry
        status_active_replaced = 0x8 // and put the active row on it
    };
    std::uint8_t status = 0;
    std::int32_t origin_row = -1;
    std::int32_t active_row_at_start = 0;
    std::int32_t active_column_at_start = 0;
    std::int32_t active_row_shift = 0;
    std::int32_t new_active_row = -1;
    std::int32_t rows_removed_inside = 0;
    std::int32_t front_removals = 0;
    std::int32_t rows_inserted_inside = 0;
    std::int32_t row_update_last = 0;
    std::int32_t inserted_rows_length = 0;
    iData_accumulator* accumulator = nullptr;
    std::int32_t next_insertion_point = -1;
    std::int32_t next_insertion_length = 0;
    // The sheet's selected index entry when the context was built.
    tIndex_entry selected_entry;
    // A never-registering position for the context's own walks.
    tIndex_entry entry_scratch{false};
    std::int32_t presenter_state = 0;
    std::int32_t spare_word = 0;
    // Entries a proportional jump passed without loading them (forward counts up, backward down).
    std::int32_t skipped_entries = 0;
    // The steps the last synchronize chose, and whether it handed them to the frame at once.
    std::uint32_t chosen_steps = 0;
    bool refreshed_at_once = false;

    // What a size change recorded: the column (and its width before) or the row (and its height
    // before) that changed.
    enum : std::uint8_t { size_change_none = 0, size_change_column = 1, size_change_row = 2 };
    std::uint8_t size_change = size_change_none;
    std::int32_t size_changed_index = -1;
    std::int32_t size_before = 0;
    void record_size_change(std::uint8_t kind, std::int32_t index, std::int32_t before) noexcept {
        size_change = kind;
        size_changed_index = index;
        size_before = before;
    }

    // The knob hears again of each filled row from first to last, moved by the inserted length.
    void update_rows(std::int32_t first, std::int32_t last, std::int32_t inserted_length);

private:
    void plan_refresh();
    // The active cell's descriptor from the presenter, when the cell lies in the window and the columns.
    void refresh_active_cell_descriptor();
    // Leaves the profiling section and releases the scratch position: the end of the context.
    void finish() noexcept;

    std::unique_ptr<Process_point> m_section;
    // length_before_row's last answer: the row count (-1: none) and the heights of those rows.
    std::int32_t m_length_rows = -1;
    std::int32_t m_length = 0;
    User_assistance_interface* m_pUpdateTarget = nullptr;
    bool m_bUpdateTargetAsked = false;
    bool m_bDone = false;
};
