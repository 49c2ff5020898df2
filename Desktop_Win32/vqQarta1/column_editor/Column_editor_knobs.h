// The knobs of the column editor's three tables. Each makes its table and fills it: the columns of the
// edited preset (or the levels of the tree definition), the properties of what the user is on, and the
// column templates or the members of a level's type. A move of the current cell in the columns table
// posts commands to the other two tables' panes; the panes hand them to their knobs at idle time.
#pragma once

#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqcore/update_request.h"

#include <cstdint>
#include <string>
#include <vector>

class Auto_collector_instructions;
class Column_definition;
class Column_editor;
class Column_preset_definition;
class Column_templates_definition;
class Editor_sheet;
class General_spreadsheet_presentation_settings;
class iTable_spreadsheet;
class qType;
struct Tree_data_item;
struct Tree_preview_item;

namespace column_knobs {

enum : std::uint32_t {
    code_list_properties = 0x20001031,
    code_list_members = 0x20001032,
    code_refill_columns = 0x20001033,
};

// What the templates table shows (the editor's "templates table content" word).
enum Templates_content : int {
    content_nothing = 0,
    content_attributes = 1,
    content_associations = 2,
    content_templates = 3
};

// Refills the columns table. Flags bit 0: keep the scroll position and the current cell (and the columns
// are built already); 0x40 and 0x80 are build flags.
struct Refill_columns_command : Update_content_command {
    Refill_columns_command() noexcept : Update_content_command(code_refill_columns) {}
    Column_preset_definition* preset = nullptr;
    Auto_collector_instructions* instructions = nullptr; // given: the tree-definition layout
    bool tree_definition = false; // the tree-definition layout is filled
    std::uint32_t flags = 0;
    std::int32_t column_delta = 0;
    std::int32_t row_delta = 0;
};

// Lists the properties of a column (and one of its expression sets), a tree level or the settings.
// Refresh flags: bit 3 do not refill, bit 4 keep the position, bit 5 the kept row is one further down.
struct List_properties_command : Update_content_command {
    List_properties_command() noexcept : Update_content_command(code_list_properties) {}
    Column_definition* column = nullptr;
    std::int32_t expression_set = -1;
    Tree_preview_item* tree_level = nullptr; // a level of the editor's tree preview
    General_spreadsheet_presentation_settings* general_settings = nullptr;
    std::uint32_t refresh_flags = 0;
};

// Lists the templates, or a type's attributes (flags bit 1) or associations (bit 2). Bit 0 keeps the
// position.
struct List_members_command : Update_content_command {
    List_members_command() noexcept : Update_content_command(code_list_members) {}
    Column_templates_definition* templates = nullptr;
    qType* type = nullptr;
    std::uint32_t flags = 0;
};

// What the knobs ask of the editor's window.
class Owner {
public:
    virtual ~Owner() = default;
    virtual Column_editor& editor() = 0;
    virtual Editor_sheet& columns_pane() = 0;
    virtual Editor_sheet& properties_pane() = 0;
    virtual Editor_sheet& templates_pane() = 0;
    // The template indexes in the order of the templates table's rows.
    virtual std::vector<int>& sorted_templates() = 0;
    virtual int templates_content() const = 0;
    virtual void set_templates_content(int content) = 0;
    // The root type of the tree definition's source; null without one.
    virtual qType* root_type() { return nullptr; }
    // Whether the columns are built with build flag 0x80 (the first expression column and the type
    // column without their flag 0x20): the column editor says yes, the simple one a switch of its own.
    virtual bool sets_build_flag() { return true; }
    // Whether the columns table lists only the visible columns (the simple editor asks its list).
    virtual bool lists_visible_columns_only() { return false; }
};

// The resource strings of the columns table's captions.
enum : unsigned {
    string_number_sign = 39,
    string_caption = 63072,
    string_width = 63073,
    string_visible = 63074,
    string_show_icon = 63075
};
vq_string resource_text(unsigned id, const char* fallback);

// Posts a command to a pane: it is carried out when the user-interface thread is idle.
void post(Editor_sheet& pane, std::unique_ptr<Update_content_command> command);

} // namespace column_knobs

// The columns table: a row per column of the edited preset (layout 1) or a row per tree level under a
// row of captions (layout 2).
class Column_spreadsheet_knob : public Spreadsheet_manipulator_knob {
public:
    explicit Column_spreadsheet_knob(column_knobs::Owner& owner) noexcept : m_owner(owner) {}

    iData_set_spreadsheet* create_data_sheet() override;
    std::int32_t update_content(std::uint32_t code, Update_content_commands* commands,
                                User_assistance_interface* frame, std::int32_t word) override;
    // The editor's panes report their table row through `row` (they have no data window): -1 for none.
    std::int32_t current_cell_changed(const Data_window_row* slot, std::int32_t column,
                                      std::int32_t row) override;

    virtual void fill_columns_table(iTable_spreadsheet& table, Column_preset_definition* preset,
                                    std::uint32_t flags);
    void fill_tree_table(iTable_spreadsheet& table, Column_preset_definition* preset, std::uint32_t flags);
    // The same under the names the column editor gives them: the rows of layout 1, and the current
    // cell's report.
    void fill_column_rows(iTable_spreadsheet& table, Column_preset_definition* preset, std::uint32_t flags) {
        fill_columns_table(table, preset, flags);
    }
    std::int32_t on_selection_changed(const Data_window_row* slot, std::int32_t column, std::int32_t row) {
        return current_cell_changed(slot, column, row);
    }
    iData_set_spreadsheet* data_sheet() const noexcept { return m_data_sheet; }
    // The column flags of the expression and type columns for the build flags: F (6, 38 with 0x40) and
    // F0 (F without 0x20 when 0x80 is set).
    static std::uint32_t expression_column_flags(std::uint32_t build_flags) noexcept;
    static std::uint32_t first_expression_column_flags(std::uint32_t build_flags) noexcept;
    // The property pane lists the presentation's general settings again (as for the header's cell), with
    // the refresh flags.
    void post_settings_listing(std::uint32_t refresh_flags);

protected:
    column_knobs::Owner& owner() noexcept { return m_owner; }
    static void build_preset_columns(iTable_spreadsheet& table, int sets, std::uint32_t flags);
    // A row of layout 1 for the column; with_mark: the type's name is marked "*" when its expression
    // sets mix cell types.
    static void write_column_row(iTable_spreadsheet& table, int row, const Column_definition& column,
                                 int sets, bool with_mark);
    void forget_reported() noexcept { m_reported = false; }

private:
    void refill(const column_knobs::Refill_columns_command& command, Editor_sheet& pane);

    column_knobs::Owner& m_owner;
    iData_set_spreadsheet* m_data_sheet = nullptr; // made by create_data_sheet, not owned
    // The cell reported last: the same non-check-box cell reported again posts nothing.
    const Tree_data_item* m_current_entry = nullptr;
    std::int32_t m_current_column = -1;
    std::int32_t m_current_row = -1;
    bool m_reported = false;
};

// The columns table of the simple column editor: layout 1 only, the visible columns only when its owner
// says so, no mark on mixed cell types, and no other table to tell of the current cell.
class Simple_column_spreadsheet_knob : public Column_spreadsheet_knob {
public:
    explicit Simple_column_spreadsheet_knob(column_knobs::Owner& owner) noexcept
        : Column_spreadsheet_knob(owner) {}

    std::int32_t current_cell_changed(const Data_window_row* slot, std::int32_t column,
                                      std::int32_t row) override;
    void fill_columns_table(iTable_spreadsheet& table, Column_preset_definition* preset,
                            std::uint32_t flags) override;
};

// The properties table: what is set on a column, a tree level or the settings, by display name.
class Property_spreadsheet_knob : public Spreadsheet_manipulator_knob {
public:
    Property_spreadsheet_knob() noexcept = default;

    iData_set_spreadsheet* create_data_sheet() override;
    std::int32_t update_content(std::uint32_t code, Update_content_commands* commands,
                                User_assistance_interface* frame, std::int32_t word) override;

    // The lists; a null column, level or settings gives an empty list with its two columns.
    void list_column_properties(iTable_spreadsheet& table, Column_definition* column, int expression_set);
    void fill_properties(iTable_spreadsheet& table, Column_definition* column, int expression_set) {
        list_column_properties(table, column, expression_set);
    }
    void list_tree_level_properties(iTable_spreadsheet& table, Tree_preview_item* level);
    void list_general_settings(iTable_spreadsheet& table,
                               General_spreadsheet_presentation_settings* settings);

    // What the table lists now, for writing edited values back.
    enum class Listing { nothing, column, level, settings };
    Listing listing() const noexcept { return m_listing; }
    Column_definition* listed_column() const noexcept { return m_column; }
    int listed_set() const noexcept { return m_set; }
    Tree_preview_item* listed_level() const noexcept { return m_level; }
    // The display names a property row may take: those of what is listed.
    std::vector<vq_string> names_to_add() const;
    iData_set_spreadsheet* data_sheet() const noexcept { return m_data_sheet; }

private:
    void refresh(const column_knobs::List_properties_command& command, Editor_sheet& pane);
    static void build_columns(iTable_spreadsheet& table);
    static void list_expression_set(iTable_spreadsheet& table, const Column_definition& column, int set);

    iData_set_spreadsheet* m_data_sheet = nullptr; // made by create_data_sheet, not owned
    Listing m_listing = Listing::nothing;
    Column_definition* m_column = nullptr;
    int m_set = -1;
    Tree_preview_item* m_level = nullptr;
};

// The templates table: the column templates by caption, or the members of a level's type.
class Template_spreadsheet_knob : public Spreadsheet_manipulator_knob {
public:
    explicit Template_spreadsheet_knob(column_knobs::Owner& owner) noexcept : m_owner(owner) {}

    iData_set_spreadsheet* create_data_sheet() override;
    std::int32_t update_content(std::uint32_t code, Update_content_commands* commands,
                                User_assistance_interface* frame, std::int32_t word) override;

    void fill_templates_table(iTable_spreadsheet& table, Column_templates_definition* templates,
                              std::uint32_t flags);
    void list_type_members(iTable_spreadsheet& table, qType* type, std::uint32_t flags);
    void fill_type_members(iTable_spreadsheet& table, qType* type, std::uint32_t flags) {
        list_type_members(table, type, flags);
    }
    // The name of a member's value type: its target type's for a reference ("item" when the type is
    // not registered), else the variant type's.
    static vq_string member_type_name(const qType* target, std::uint32_t value_type, bool reference);
    // Whether a property's values are items (of a type it names, or of any).
    static bool is_item_reference(std::uint32_t value_type) noexcept;
    iData_set_spreadsheet* data_sheet() const noexcept { return m_data_sheet; }

private:
    void refresh(const column_knobs::List_members_command& command, Editor_sheet& pane);

    column_knobs::Owner& m_owner;
    iData_set_spreadsheet* m_data_sheet = nullptr; // made by create_data_sheet, not owned
};
