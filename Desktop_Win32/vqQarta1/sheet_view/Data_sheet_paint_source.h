// The painter's view of a sheet that a presenter keeps: the rows of its data window, the cell values it
// copied into the data sheet and the columns of its column preset.
#pragma once

#include "sheet_view/Spreadsheet_painter.h"

class Column_preset_definition;
class Data_set_index;
struct Data_set_group;
class Group_attributes_cache;
class iData_set;
class iData_set_spreadsheet;
class tIndex_data_window;
class tIndex_position;

class Data_sheet_paint_source : public Sheet_paint_source {
public:
    // All three stay the caller's and must outlive the source; any of them may be null (no rows,
    // values or columns).
    Data_sheet_paint_source(iData_set_spreadsheet* sheet, tIndex_data_window* window,
                            Column_preset_definition* preset) noexcept
        : m_sheet(sheet), m_window(window), m_preset(preset) {}

    // The columns of another preset from now on (null: none).
    void set_column_preset(Column_preset_definition* preset) noexcept { m_preset = preset; }
    std::int32_t column_count() const override;
    Column_definition* column(std::int32_t index) override;
    std::int32_t row_count() const override;
    const Tree_data_item* row_record(std::int32_t row) override;
    std::int32_t row_height(std::int32_t row) override;
    variant cell_value(std::int32_t column, std::int32_t row) override;
    // Evaluates in the user-interface context of the calling kernel thread, for the row's item when it
    // holds one that is not deleted (else, and for row -1, with no context).
    bool evaluate_ui(const std::string& expression, std::int32_t row, variant& out,
                     const variant* accumulator = nullptr) override;
    bool evaluate_ui_for(const std::string& expression, kernel::handle_t item, variant& out) override;
    // The items of the rows under the row in the index, past the window's end too.
    std::vector<kernel::handle_t> sub_entry_items(std::int32_t row) override;
    bool has_following_sibling(std::int32_t row) override;
    // The icon number the window keeps on the row.
    std::int32_t row_icon(std::int32_t row) override;
    // The data sheet's selection flags say so.
    bool is_fixed_kind() const override;
    // The group's attributes from the table's cache, which keeps them from one paint to the next; null
    // without the cache.
    const Group_attributes* group_attributes(std::int32_t row) override;
    // The same for an entry of the index, loaded in a row or about to be, as a knob measures its row:
    // none for a group of no level the handler hears of.
    const Group_attributes* group_attributes_of_entry(const tIndex_position& entry);
    // Found by walking back from the window's first row to the group row of the key.
    const Group_attributes* group_attributes_above(std::uint32_t group_key) override;
    // The table's cache has the presentation's handler.
    bool has_groups_attributes_handler() override;
    std::string group_text(std::int32_t row) override;
    // The accumulated value of the column for the first row of the index, as text.
    std::string summary_text(std::int32_t column) override;

    // The table's group attributes and the index whose groups name the group rows and whose
    // accumulator gives the summary band (either may be null).
    void set_groups(Group_attributes_cache* cache, const Data_set_index* index) noexcept {
        m_groups = cache;
        m_group_index = index;
        m_group_rows = nullptr;
    }
    // The same, over whatever index the data set holds at each paint: collecting the rows again
    // replaces it. The data set stays the caller's.
    void set_groups(Group_attributes_cache* cache, const iData_set* rows) noexcept {
        m_groups = cache;
        m_group_index = nullptr;
        m_group_rows = rows;
    }
    // The presentation's grouping criterions (the caller's; null for none).
    void set_grouping_criterions(const Gantt_grouping_criterions* criterions) noexcept {
        m_criterions = criterions;
    }
    const Gantt_grouping_criterions* grouping_criterions() override { return m_criterions; }
    // The index's entries beyond the data window that are shown: hidden ones and those inside a
    // collapsed branch are passed over.
    std::vector<Tree_data_item> rows_outside(int direction, const Row_test& is_last) override;

    // Expression ids of a column.
    enum : int {
        expression_format = Spreadsheet_painter::expression_format,
        expression_state = Spreadsheet_painter::expression_state,
        expression_no_not_editable_mark = Spreadsheet_painter::expression_no_not_editable_mark,
        expression_acc_format = Spreadsheet_painter::expression_acc_format,
    };

private:
    // none_without_levels: a group row of no level the handler hears of (the grouping depth) has none
    // while there is a handler, rather than a colour of its own.
    const Group_attributes* group_attributes_at(const Tree_data_item* rec, const tIndex_position& position,
                                                bool none_without_levels = false);
    iData_set_spreadsheet* m_sheet;
    tIndex_data_window* m_window;
    Column_preset_definition* m_preset;
    Group_attributes_cache* m_groups = nullptr;
    const Data_set_index* m_group_index = nullptr;
    const iData_set* m_group_rows = nullptr;
    const Data_set_index* group_index() const noexcept;
    const Data_set_group* group_of_row(const Tree_data_item& rec) const;
    const Gantt_grouping_criterions* m_criterions = nullptr;
};
