// The rows a sheet shows of a data set's index: a window of loaded rows with a sensors container per
// row beside it, kept in step while the user moves, pages, expands and collapses rows and makes or
// deletes items. Lengths run along the row axis in logical units; the first row starts at the view's
// top and the last row may be cut by the view's end.
#pragma once

#include "presentation/Data_window.h"
#include "presentation/Sensors_matrix.h"

#include "vqkernel/dataset/Index_set.h"
#include "vqkernel/dataset/data_set_worker.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class Data_container;
class Sheet_graphics_array;
struct Graphics_lookup_result;
class Sheet_presenter_hooks;
class iData_set;
class iData_set_spreadsheet;
class iTree_data_collector;
class qCollection;
class qItem;
class qThread;
struct Tree_expansion_hooks;

class Sheet_row_presenter {
public:
    // Navigation command codes (bits 24-31 of the command word).
    enum : std::uint32_t {
        nav_first_row = 0x01,
        nav_last_row = 0x02,
        nav_first_column = 0x03,
        nav_last_column = 0x04,
        nav_next_column = 0x05,
        nav_previous_column = 0x06,
        nav_up = 0x07,
        nav_down = 0x08,
        nav_page_up = 0x09,
        nav_page_down = 0x0A,
        nav_parent_row = 0x0B,
        nav_select_all = 0x11,
    };
    enum : std::uint32_t { option_extend_selection = 0x200 };
    enum : std::uint32_t {
        command_insert_item = 0x41000000,
        command_insert_sub_item = 0x42000000,
        command_delete_item = 0x51000000,
    };
    // Update flags left by the last operation.
    enum : std::uint32_t { update_page = 0x400, update_focus_changed = 0x8000000 };
    enum : int { key_f3 = 0x72, key_f4 = 0x73, key_delete = 0x2E };
    static constexpr int source_kind_none = 1000;
    static constexpr std::int32_t default_row_height = 450;

    struct Settings {
        bool fixed = false;
        int control_state = -1; // -1 initial, 0 normal, 1 disabled, 2 hidden
        bool disable_f3 = false;
        bool disable_delete = false;
        bool multiselection = true;
        int source_kind = 0;
        std::int32_t row_height = 0; // 0: rows without a height get default_row_height
        std::string action_on_new_element;
        std::string action_on_f4;
        std::string action_on_delete_element;
        bool numbering_column = false; // a visible column numbers the rows
        bool collected_as_tree = false;
        bool synchronous_collection = false; // row numbers are counted at once, not as a job
        bool subdata_by_job = false;         // children never collected arrive from a worker job
        bool clipboard_disabled = false;     // copy and paste are off for this presentation
        bool own_selection = false;          // the sheet keeps its selection, not the kernel's set
    };

    Sheet_row_presenter(qThread* thread, Tree_data_index_set& index, std::int32_t view_extent);
    ~Sheet_row_presenter();
    Sheet_row_presenter(const Sheet_row_presenter&) = delete;
    Sheet_row_presenter& operator=(const Sheet_row_presenter&) = delete;

    Settings& settings() noexcept { return m_settings; }
    void set_data_container(Data_container* container) noexcept { m_container = container; }
    void set_source(qCollection* source) noexcept { m_source = source; }
    void set_target_item(qItem* item) noexcept { m_target = item; }
    void set_collector(iTree_data_collector* collector) noexcept { m_collector = collector; }
    void set_expansion_hooks(Tree_expansion_hooks* hooks) noexcept { m_hooks = hooks; }
    void set_view_extent(std::int32_t extent) noexcept { m_view_extent = extent > 0 ? extent : 0; }
    // The sheet the rows are shown in. Every move of the active row then runs one update of the sheet:
    // the row's entry becomes the sheet's focused entry and, through the kernel's focus activator, the
    // focus of the selection set (Shift adds to the set where the sheet allows several rows).
    void bind_sheet(iData_set_spreadsheet* sheet, Sheet_presenter_hooks* hooks) noexcept {
        m_sheet = sheet;
        m_hooks_of_sheet = hooks;
    }
    // Columns by visibility; the active column stays on a visible one.
    void set_columns(std::vector<bool> visible);

    tIndex_data_window& window() noexcept { return *m_window.get(); }
    Sensors_matrix& sensors() noexcept { return *m_sensors.get(); }
    std::int32_t row_count() const noexcept { return m_window->count(); }
    // -1 when the focused entry has no window row.
    std::int32_t active_offset() const noexcept { return m_active; }
    std::int32_t active_column() const noexcept { return m_column; }
    const tIndex_entry& focused_entry() const noexcept { return m_focus; }
    std::uint32_t update_flags() const noexcept { return m_flags; }
    // Index row of a window row, -1 outside the window.
    int row_number_of(std::int32_t offset) const;
    std::int32_t find_row_of_entry(const tIndex_position& entry) const;
    std::int32_t row_height(const Tree_data_item& entry) const noexcept;
    const std::deque<tIndex_entry>& selection() const noexcept { return m_selection; }
    const std::string& last_error() const noexcept { return m_error; }

    // The window shows the data from the given shown entry on (from the index's first shown entry
    // when empty), focused on its first row.
    void fill_from(const tIndex_position& entry);
    void fill_from_row(int row_number);
    // The rows follow their entries again after the index changed (items added, deleted, moved or
    // pasted): the window is rebuilt from its first entry and the focus found again.
    void refill_from_first_row();

    // Row numbers: the absolute number of the window's first row among the shown rows, found by a
    // kind-8 job of the data-set worker (or at once) after the window was rebuilt. A job that ends
    // after its presenter is gone changes nothing.
    void set_data_set(iData_set* set);
    int get_row_number_check_mode(int refresh_kind, int refresh_code) const noexcept;
    void verify_row_numbers(const tIndex_position& entry, int hint);
    void start_row_number_job(const tIndex_position& entry, int hint);
    bool verify_row_numbers_now(const tIndex_position& entry, int hint);
    // The completion of a job (on the UI thread, from the worker's hand-over); 0 while it still runs.
    int animation_step(Data_set_worker_job* job);
    std::int32_t window_start_row() const noexcept { return m_window_start; }
    std::int32_t total_rows() const noexcept { return m_total_rows; }
    std::size_t running_jobs() const noexcept { return m_jobs.size(); }

    // Answers true when the focused row moved.
    bool execute_navigation_command(std::uint32_t word);

    // The control's state (-1 initial, 0 normal, 1 disabled, 2 hidden): any but -1 and 0 makes the
    // sheet read-only.
    void set_control_state(int state) noexcept { m_settings.control_state = state; }
    // The selection goes (the kernel's too when the sheet is bound); the focus stays.
    void clear_selection();
    // No row is focused: navigation does nothing until an entry is focused again.
    void clear_focus();

    // Jumps to a proportional place among the index's rows (0 to 10000) when it lies outside the rows
    // loaded; the focus stays on its entry, which may leave the window. Answers the part of a lone row
    // taller than the view that stays hidden (0 here, rows start at the view's top).
    std::int32_t scroll_rows_to(std::int32_t proportion);

    // Printing: the window shows one page of rows after another. Every call moves on by at least one
    // row or reports that there is no further page, so a pagination always ends.
    struct Paging_record {
        std::uint32_t step_code = 0;
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        std::int32_t position_after = 0; // length of the rows the page shows whole
        std::int32_t position_before = 0;
        bool data_ends = false;       // room is left below the page's last row
        bool no_further_page = false; // the page holds the last shown row whole
    };
    void begin_paging(Paging_record& record);
    // The next page starts with the row the last page cut, else with the row after it.
    void show_next_page(Paging_record& record);
    // The next page starts after the last page's last row and leaves out a row it would cut.
    void show_following_page(Paging_record& record);
    void drop_last_page_row(Paging_record& record);
    // Length of the rows that the view shows whole (a lone row taller than the view: the view).
    std::int32_t view_row_position() const;

    // A row whose children were never collected shows as expanded at once; with subdata_by_job its
    // children are collected on the data-set worker and take their rows when the job hands them over.
    bool expand_row(std::int32_t offset);
    bool collapse_row(std::int32_t offset);
    void expand_whole_tree();
    void collapse_whole_tree();
    void expand_whole_tree_to_level(int levels);

    // The sheet's commands and keys for new items, new sub-items and deletion.
    void insert_row(std::uint32_t command);
    void delete_rows(std::uint32_t command);
    bool handle_key(int key);
    bool delete_item();

    // ---- clipboard and fill: each operation says what it did ----
    enum class Clipboard_result { done, disabled, read_only, nothing_to_copy, no_destination, failed };
    // Where a paste puts the clipboard's items (the table's part); it lists the items it made.
    class Paste_destination {
    public:
        virtual ~Paste_destination() = default;
        virtual bool paste(std::vector<qItem*>& pasted) = 0;
    };
    void set_paste_destination(Paste_destination* destination) noexcept { m_paste = destination; }
    bool is_clipboard_disabled() const noexcept { return m_settings.clipboard_disabled; }
    // Disabled or hidden: nothing may change the sheet's items.
    bool is_control_disabled() const noexcept {
        return m_settings.control_state != -1 && m_settings.control_state != 0;
    }
    qItem* get_focused_item() const;
    // The selected items (the kernel's selection set, or the sheet's own selection), else the focused
    // item, go to the clipboard; `copied` gets their number.
    Clipboard_result copy(int* copied = nullptr);
    Clipboard_result paste();
    int paste_counter() const noexcept { return m_paste_counter; }
    void increment_paste_counter() noexcept { ++m_paste_counter; }
    // The items the last paste made, still alive, for the sheet to select.
    std::vector<qItem*> items_to_select() const;

    // Fill: the focused row's values of the given properties go to every other selected row of the
    // same row kind. A value that cannot be read changes nothing; a read-only column is left alone.
    struct Fill_column {
        std::string member;
        bool editable = true;
    };
    struct Fill_result {
        Clipboard_result result = Clipboard_result::done;
        int cells_written = 0;
        int cells_refused = 0; // the item would not take the value
    };
    Fill_result fill_selected_rows(const std::vector<Fill_column>& columns);

    // The nearest shown entry of a lower level before the entry; false at the index's start.
    bool find_visible_parent(const tIndex_position& entry, tIndex_entry& parent) const;
    // Graphics of the table's records for a row (answers: Graphics_lookup_answer). A row of an item
    // takes the record of its row type; a row without one, the record whose entry has the identifier.
    void set_graphics_array(const Sheet_graphics_array* array) noexcept { m_graphics = array; }
    int find_graphics_for_entry(std::uint32_t id, const tIndex_position& entry,
                                Graphics_lookup_result& result) const;
    int find_graphics_for_row(std::uint32_t id, std::int32_t offset, Graphics_lookup_result& result) const;
    int find_graphics_for_focused_row(std::uint32_t id, Graphics_lookup_result& result) const;
    int find_graphics_for_focused_item(std::uint32_t id, Graphics_lookup_result& result) const;

    // Makes the window row of the entry the active one; false when the entry has no window row.
    bool activate_row_of_entry(const tIndex_position& entry);

    // Shown entries (no collapsed ancestor, not filtered out) next to an entry; false at the end.
    bool next_shown(const tIndex_position& from, tIndex_entry& out) const;
    bool prev_shown(const tIndex_position& from, tIndex_entry& out) const;
    bool first_shown(tIndex_entry& out) const;
    bool last_shown(tIndex_entry& out) const;
    bool is_shown(const tIndex_position& entry) const;
    int count_visible_descendants(const tIndex_position& entry) const;

private:
    Tree_data_item* entry_of(std::int32_t offset) const;
    void clear_window();
    void append_entry(const tIndex_position& entry);
    void prepend_entry(const tIndex_position& entry);
    void insert_entry(std::int32_t offset, const tIndex_position& entry);
    void remove_rows(std::int32_t offset, std::int32_t n);
    void drop_first_rows(std::int32_t n);
    void drop_last_rows(std::int32_t n);
    std::int64_t rows_length(std::int32_t n) const;
    bool has_room_below() const { return rows_length(row_count()) < m_view_extent; }
    void fill_below();
    void drop_rows_below_view();
    void make_row_fully_visible(std::int32_t offset);
    void set_active(std::int32_t offset, bool extend);
    void rebuild_around(const tIndex_position& entry, bool at_bottom);
    bool page(bool down, bool extend);
    bool move_vertically(bool down, bool extend);
    bool move_to_parent();
    void select_all();
    void move_column(int step, bool to_end);
    bool create_item_for_command(bool first, tIndex_entry& out);
    bool create_sub_item(tIndex_entry& out);
    bool show_new_entry(const tIndex_position& entry, int after_rows);

    struct Job_record {
        ipointer<Data_set_worker_job> job;
        tIndex_entry entry;
        bool done = false;
        bool collapsed_meanwhile = false; // the user closed the row while its children were on the way
    };
    void forget_dropped_jobs();
    bool start_subdata_job(const tIndex_position& entry);
    std::int32_t whole_rows() const;
    bool window_holds_last_row() const;
    void report_page(Paging_record& record);
    void set_page_size(const Paging_record& record);
    void on_subdata_arrived(Job_record& record);
    void show_children_below(std::int32_t offset);
    class Liveness;
    class Job_listener;
    void apply_row_number(const Data_set_worker_job& job, const tIndex_position& entry);
    std::int32_t window_row_number_of(int job_row, const tIndex_position& job_entry) const;
    void start_row_number_job_for_window();

    qThread* m_thread;
    Tree_data_index_set& m_index;
    std::int32_t m_view_extent;
    Settings m_settings;
    Data_container* m_container = nullptr;
    qCollection* m_source = nullptr;
    qItem* m_target = nullptr;
    iTree_data_collector* m_collector = nullptr;
    Tree_expansion_hooks* m_hooks = nullptr;
    ipointer<tIndex_data_window> m_window;
    ipointer<Sensors_matrix> m_sensors;
    std::vector<bool> m_columns;
    std::int32_t m_column = 0;
    std::int32_t m_active = -1;
    tIndex_entry m_focus;
    std::deque<tIndex_entry> m_selection;
    std::uint32_t m_flags = 0;
    std::string m_error;
    iData_set* m_set = nullptr;
    std::deque<Job_record> m_jobs;
    std::unique_ptr<Liveness> m_liveness;
    std::int32_t m_window_start = 0;
    std::int32_t m_total_rows = 0;
    iData_set_spreadsheet* m_sheet = nullptr;
    Sheet_presenter_hooks* m_hooks_of_sheet = nullptr;
    std::uint32_t m_focus_item = 0; // handle of the focused row's item, to find it after a move
    void update_sheet_selection(std::int32_t offset, bool extend);
    const Sheet_graphics_array* m_graphics = nullptr;
    Paste_destination* m_paste = nullptr;
    int m_paste_counter = 0;
    std::vector<std::uint32_t> m_items_to_select; // item handles
    std::vector<tIndex_entry> selected_entries() const;
};
