// The data sheet: a data set together with what a sheet keeps of it between refreshes, the cell values
// it shows (rows and columns counted from 1), the selected entry, the multiselection origin, the
// option and selection bits, the master copy of the sheet's layout block and the links to the objects
// that show and steer it.
#pragma once

#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/tIndex.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/variant.h"

#include <array>
#include <cstdint>
#include <vector>

class Column_preset_definition;

class iData_set_spreadsheet : public iData_set {
public:
    // Option bits (only bits 0 to 3 are kept).
    enum : std::uint8_t {
        option_keep_position_off = 0x1, // the sheet keeps no scroll position of its own
        options_mask = 0x0F,
    };
    // Selection flags.
    enum : std::uint32_t {
        selection_own = 0x1,   // the sheet keeps its own selection
        selection_multi = 0x2, // several rows may be selected
        selection_fixed = 0x4, // a sheet of fixed kind: tree text starts close to its node
        selection_8 = 0x8,
    };
    // The objects a sheet links to, by slot; each is held counted.
    enum Slot : int {
        slot_presenter,
        slot_viewer,
        slot_knob,
        slot_column_preset,
        slot_collector,
        slot_column_listener,
        slot_job_listener,
        slot_data_window,
        slot_sensors_matrix,
        slot_count
    };
    static constexpr int layout_words = 100;

    iData_set_spreadsheet() = default;
    ~iData_set_spreadsheet() override;

    // Sets the room the cell sheet starts with; cells stay empty.
    void init_data_sheet(int rows, int columns);
    int get_rows_count() const noexcept { return static_cast<int>(m_cells.size()); }
    int get_columns_count() const noexcept { return m_columns; }

    // Cells count from 1. Setting a cell beyond the sheet grows it; a column or row below 1, or beyond
    // the sheet's bounds, changes nothing and answers false.
    bool set_data_cell_value(int column, int row, const variant& value);
    // An empty value outside the sheet.
    const variant& get_data_cell_value(int column, int row) const noexcept;
    // Removes `count` rows from row `row` (from 1); rows outside the sheet are left alone.
    void remove_data_rows_at(int row, int count);
    // Makes room for `count` empty rows before row `row` (from 1; one past the last appends).
    void insert_data_rows_at(int row, int count);

    // The selected entry of the active set, the multiselection origin and the last entry an
    // incremental search stopped on: registered positions, so they follow their rows.
    const tIndex_entry& get_selected_index_entry() const noexcept { return m_selected; }
    void set_selected_index_entry(const tIndex_position& entry) { m_selected = entry; }
    void clear_selected_index_entry() { m_selected.clear(); }
    const tIndex_entry& get_multiselection_origin() const noexcept { return m_origin; }
    void set_multiselection_origin(const tIndex_position& entry) { m_origin = entry; }
    bool is_multiselection_origin_empty() const noexcept { return m_origin.is_empty(); }
    void clear_multiselection_origin() { m_origin.clear(); }
    // Set while the selection stands extended from its anchor: an Alt click then extends it again.
    std::uint8_t get_anchor_flag() const noexcept { return m_anchor_flag; }
    void set_anchor_flag(std::uint8_t flag) noexcept { m_anchor_flag = flag; }
    const tIndex_entry& get_last_search_entry() const noexcept { return m_search; }
    void set_last_search_entry(const tIndex_position& entry) { m_search = entry; }
    void clear_last_search_entry() { m_search.clear(); }

    std::uint8_t get_options() const noexcept { return m_options; }
    void set_options(std::uint8_t options) noexcept { m_options = options & options_mask; }
    std::uint32_t get_selection_flags() const noexcept { return m_selection; }
    void set_selection_flags(std::uint32_t flags) noexcept { m_selection = flags; }

    // The master copy of the layout block; it starts all zero.
    std::array<std::int32_t, layout_words>& get_layout() noexcept { return m_layout; }
    const std::array<std::int32_t, layout_words>& get_layout() const noexcept { return m_layout; }

    h_target* get_slot(Slot slot) const noexcept;
    // Null clears the slot; an unknown slot is ignored.
    void set_slot(Slot slot, h_target* object);
    h_target* get_viewer() const noexcept { return get_slot(slot_viewer); }
    h_target* get_presenter() const noexcept { return get_slot(slot_presenter); }

    // The column preset the sheet shows, owned by its presentation (or by the table sheet); null for
    // none.
    Column_preset_definition* get_column_preset() const noexcept { return m_column_preset; }
    void set_column_preset(Column_preset_definition* preset) noexcept { m_column_preset = preset; }

    // The sheet closes: positions, cells and links go, later collection results change nothing.
    void close_sheet();

    // How many Data_sheet_ref hold the sheet (besides its reference count).
    std::int32_t get_user_count() const noexcept { return m_users.get(); }

private:
    friend class Data_sheet_ref;
    std::vector<std::vector<variant>> m_cells; // by row, then column
    int m_columns = 0;
    tIndex_entry m_selected;
    tIndex_entry m_origin;
    tIndex_entry m_search;
    std::uint8_t m_options = 0;
    std::uint8_t m_anchor_flag = 0;
    std::uint32_t m_selection = 0;
    std::array<std::int32_t, layout_words> m_layout{};
    std::array<ipointer<h_target>, slot_count> m_slots;
    Column_preset_definition* m_column_preset = nullptr;
    Sync_long m_users;
};

// A knob's reference to a data sheet: one counted reference, and one use of the sheet counted in the
// sheet itself, both taken when it is made and both given back by release (or when it goes). The last
// counted reference given back destroys the sheet.
class Data_sheet_ref {
public:
    Data_sheet_ref() noexcept = default;
    explicit Data_sheet_ref(iData_set_spreadsheet* sheet);
    Data_sheet_ref(const Data_sheet_ref&) = delete;
    Data_sheet_ref& operator=(const Data_sheet_ref&) = delete;
    ~Data_sheet_ref() { release(); }

    iData_set_spreadsheet* get() const noexcept { return m_sheet.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(m_sheet); }
    // Lowers the sheet's user count, clears the reference and drops its counted reference; nothing
    // when it holds no sheet.
    void release();

private:
    ipointer<iData_set_spreadsheet> m_sheet;
};
