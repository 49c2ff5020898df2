#include "column_editor/Column_editor_knobs.h"

#include "column_editor/Column_editor.h"
#include "column_editor/Editor_sheet.h"
#include "presentation/Named_entry_list.h"

#include "mfc/afx_resource.h"
#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/presentation/presentation_names.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace names = presentation_names;
using namespace column_knobs;

namespace {

enum Cell : int {
    text_cell = 1,
    combo_cell = 2,
    check_cell = 3,
    tree_cell = 4,
    numbering_cell = 9,
    ribbon_cell = 19
};

vq_string text_of(const std::string& text) {
    return vq_string(text.c_str());
}

// A value counts as set when it is true, not 0 or a text that is not empty.
bool is_set(const variant& v) {
    if (v.IsEmpty())
        return false;
    if (v.GetType() == variant::vt_string)
        return !v.ToString().IsEmpty();
    return v.ToLong() != 0;
}

// Takes every command off the list, from the head, and hands those of the code to the action; the
// others are freed too.
template <class Command, class Action>
void take_commands(Update_content_commands* commands, std::uint32_t code, Action action) {
    while (commands) {
        std::unique_ptr<Update_content_command> c = commands->take_first();
        if (!c)
            break;
        if (c->code() == code)
            action(static_cast<const Command&>(*c));
    }
}

// The pane whose control the commands came to (or the pane itself while it has no control).
Editor_sheet* pane_of(User_assistance_interface* frame) {
    return Editor_sheet::of(frame);
}

iTable_spreadsheet* make_table(Spreadsheet_manipulator_knob* knob) {
    auto* table = new iTable_spreadsheet();
    table->set_slot(iData_set_spreadsheet::slot_knob, knob);
    return table;
}

// Hands each command of the code to `refresh` with the frame's pane; without a pane they are only freed.
template <class Command, class Refresh>
std::int32_t refresh_pane(Update_content_commands* commands, std::uint32_t code,
                          User_assistance_interface* frame, Refresh refresh) {
    Editor_sheet* pane = pane_of(frame);
    take_commands<Command>(commands, code, [&](const Command& c) {
        if (pane)
            refresh(c, *pane);
    });
    return 1;
}

// The icon of a level or an association: the display icon of the first item of the type's collection of
// all items; 121 when the collection is empty (or there is no type).
std::int32_t first_item_icon(qType* type) {
    constexpr std::int32_t no_item_icon = 121;
    qCollection* all = type ? type->GetQAllItemCollection() : nullptr;
    if (!all)
        return no_item_icon;
    QRead_context context;
    all->prepare_context(context);
    const qItem* first = all->read_first(context);
    return first ? first->get_display_icon(1) : no_item_icon;
}

// Where the user stood in a pane before a refill: the first shown row and the selected cell.
struct Pane_position {
    int first, column, row;
    explicit Pane_position(Editor_sheet& pane)
        : first(std::max(pane.first_row(), 0)), column(pane.data().get_selected_col_index()),
          row(std::max(pane.data().get_selected_row_index(), 0)) {}
    // Back after the refill: the first shown row clamped to the rows, the noted cell selected when the
    // table has rows.
    void keep(Editor_sheet& pane, int row_shift = 0) const {
        iTable_spreadsheet& t = pane.data();
        const int rows = t.get_table_rows_count();
        pane.set_first_row(std::clamp(first, 0, std::max(rows - 1, 0)));
        if (rows > 0)
            t.set_selected_cell(std::max(column, 0), std::clamp(row + row_shift, 0, rows - 1));
        else
            t.set_selected_cell(-1, -1);
    }
};

// Bit 1 of a fill's flags keeps the table's columns and lets only its rows go; without it the table is
// emptied whole, to be built again.
void empty_table(iTable_spreadsheet& t, std::uint32_t flags) {
    if (flags & 1)
        t.clear();
    else
        t.remove_all();
}

} // namespace

void column_knobs::post(Editor_sheet& pane, std::unique_ptr<Update_content_command> command) {
    Update_request_list* list = thread_update_requests();
    auto entry = std::make_unique<Update_content_commands>(&pane.target());
    entry->add_command(std::move(command));
    list->merge_into(std::move(entry));
    list->wake();
}

vq_string column_knobs::resource_text(unsigned id, const char* fallback) {
    static HINSTANCE const module = mfc::rc::module_handle("vq_column_editor");
    const char* text = module ? mfc::rc::find_string(id, module) : nullptr;
    return vq_string(text ? text : fallback);
}

// ---- the columns table ----------------------------------------------------------------------------------

iData_set_spreadsheet* Column_spreadsheet_knob::create_data_sheet() {
    m_data_sheet = make_table(this);
    return m_data_sheet;
}

std::int32_t Column_spreadsheet_knob::update_content(std::uint32_t, Update_content_commands* commands,
                                                     User_assistance_interface* frame, std::int32_t) {
    return refresh_pane<Refill_columns_command>(
        commands, code_refill_columns, frame,
        [this](const Refill_columns_command& c, Editor_sheet& pane) { refill(c, pane); });
}

std::uint32_t Column_spreadsheet_knob::expression_column_flags(std::uint32_t build_flags) noexcept {
    return (build_flags & 0x40) ? 38u : 6u;
}

std::uint32_t Column_spreadsheet_knob::first_expression_column_flags(std::uint32_t build_flags) noexcept {
    const std::uint32_t f = expression_column_flags(build_flags);
    return (build_flags & 0x80) ? (f & ~0x20u) : f;
}

void Column_spreadsheet_knob::build_preset_columns(iTable_spreadsheet& t, int sets, std::uint32_t flags) {
    const bool wide = (flags & 0x40) != 0;
    const std::uint32_t f = expression_column_flags(flags), f0 = first_expression_column_flags(flags);
    t.add_column("col_caption", resource_text(string_caption, "Caption"), wide ? 6200 : 2200, text_cell, 9);
    for (int i = 0; i < sets; ++i)
        t.add_column("col_expression", text_of("Expression (" + std::to_string(i) + ")"), 2500, text_cell,
                     i == 0 ? f0 : f);
    t.add_column("col_width", resource_text(string_width, "Width"), 1500, text_cell, 6);
    t.add_column("col_type", text_of("Type"), 2500, combo_cell, f0);
    t.add_column("col_visible", resource_text(string_visible, "Visible"), 1000, check_cell, 0);
    t.add_column("col_show_icon", resource_text(string_show_icon, "Show icon"), 1000, check_cell, 0);
}

void Column_spreadsheet_knob::write_column_row(iTable_spreadsheet& t, int r, const Column_definition& column,
                                               int n, bool with_mark) {
    t.set_value(0, r,
                variant(column.get_cell_type() == numbering_cell ? resource_text(string_number_sign, "#")
                                                                 : column.get_caption()));
    for (int set = 0; set < n; ++set)
        t.set_value(set + 1, r, variant(column.get_expression_def(set, 1)));
    t.set_value(n + 1, r, variant(static_cast<long>(column.get_width())));
    vq_string type = names::get_cell_type_name(column.get_cell_type());
    // The type differs in some expression set.
    if (with_mark && (column.get_flags() & Column_definition::flag_mixed_cell_types))
        type = text_of(std::string(type.c_str()) + "*");
    t.set_value(n + 2, r, variant(type));
    t.set_value(n + 3, r, variant(column.is_visible() ? 1L : 0L));
    t.set_value(n + 4, r, variant(column.show_icon() ? 1L : 0L));
}

void Column_spreadsheet_knob::fill_columns_table(iTable_spreadsheet& t, Column_preset_definition* preset,
                                                 std::uint32_t flags) {
    // A refilled table reports its current cell again, whatever was reported before.
    m_reported = false;
    empty_table(t, flags);
    if (!preset)
        return;
    Column_editor& editor = m_owner.editor();
    // The levels of the tree source, when the editor has not made them yet: a set per level.
    if (!editor.has_tree_preview() && editor.get_collector_instructions()) {
        editor.ensure_tree_preview();
        if (editor.has_tree_preview())
            editor.set_expression_set_count(editor.tree_levels().get_count());
    }
    const int n = editor.get_expression_set_count();
    if (!(flags & 1)) {
        if (m_owner.sets_build_flag())
            flags |= 0x80;
        build_preset_columns(t, n, flags);
    }
    for (int r = 0; r < preset->get_columns_count(); ++r) {
        t.insert_row();
        write_column_row(t, r, *preset->get_column(r), n, true);
    }
}

void Column_spreadsheet_knob::fill_tree_table(iTable_spreadsheet& t, Column_preset_definition* preset,
                                              std::uint32_t flags) {
    m_reported = false;
    empty_table(t, flags);
    Column_editor& editor = m_owner.editor();
    // The tree definition is the editor's collector instructions (or the levels it made of them).
    if (!preset || (!editor.get_collector_instructions() && editor.tree_levels().get_count() == 0))
        return;
    if (!(flags & 1)) {
        t.add_column("col_no", text_of("No"), 800, text_cell, 10);
        t.add_column("col_tree_def", text_of("Tree definition"), 6500, tree_cell, 9);
        t.add_column("col_expr_set_idx", text_of("Expr set index"), 2000, text_cell, 6);
        for (int k = 0; k < preset->get_columns_count(); ++k)
            t.add_column("", text_of(std::to_string(k + 1)), 2500, text_cell, 6);
    }
    t.insert_row();
    // The levels come from the collector instructions until the editor has its own.
    editor.ensure_tree_preview();
    const auto& levels = editor.tree_levels();
    const int L = levels.get_count();
    if (L != editor.get_expression_set_count())
        editor.set_expression_set_count(L);
    for (int i = 1; i <= L; ++i) {
        const Tree_preview_item& level = levels[i - 1];
        if (Tree_data_item* entry = t.insert_row()) {
            entry->level = std::max<std::uint16_t>(level.depth, 1);
            entry->item = level.item;
        }
        if (iData_row* row = t.get_row(i))
            row->set_icon(first_item_icon(level.item_type));
        std::string tree = level.caption.c_str();
        // The parent is named by its number in the first column.
        if (level.reference)
            tree += " --> " + std::to_string(level.reference);
        t.set_value(0, i, variant(static_cast<long>(i)));
        t.set_value(1, i, variant(text_of(tree)));
        t.set_value(2, i, variant(static_cast<long>(level.expression_set)));
    }
    for (int k = 0; k < preset->get_columns_count(); ++k) {
        Column_definition& column = *element_at(preset->columns(), k);
        t.set_value(3 + k, 0, variant(column.get_caption()));
        for (int j = 0; j < L; ++j) {
            Expression_definition* expression = column.find_expression_def(j, 1);
            if (!expression)
                continue;
            t.set_value(3 + k, j + 1, variant(expression->text));
            // An expression of a level lists that level's objects.
            if (expression->type_id == 0 && levels[j].item_type)
                expression->type_id = levels[j].item_type->get_type_code();
        }
    }
}

void Column_spreadsheet_knob::refill(const Refill_columns_command& c, Editor_sheet& pane) {
    iTable_spreadsheet& t = pane.data();
    Pane_position at(pane);
    const int rows_before = t.get_table_rows_count();
    if (c.tree_definition)
        fill_tree_table(t, c.preset, c.flags);
    else if (c.preset)
        fill_columns_table(t, c.preset, c.flags);
    else
        t.remove_all();
    at.column += c.column_delta;
    at.row += c.row_delta;
    const int rows = t.get_table_rows_count();
    if (c.flags & 1) {
        at.first = std::clamp(at.first, 0, std::max(rows - 1, 0));
        // A current row that fell outside the rows there were scrolls the first shown row with it.
        if (at.row < 0 || at.row >= rows_before) {
            at.first += c.row_delta;
            at.row -= c.row_delta;
            if (at.first < 0) {
                at.row += at.first;
                at.first = 0;
            }
        }
        pane.set_first_row(at.first);
    }
    if (rows > 0)
        t.set_selected_cell(std::max(at.column, 0), std::clamp(at.row, 0, rows - 1));
    else
        t.set_selected_cell(-1, -1);
    pane.reloaded();
}

void Column_spreadsheet_knob::post_settings_listing(std::uint32_t refresh_flags) {
    auto properties = std::make_unique<List_properties_command>();
    properties->general_settings = &m_owner.editor().settings();
    properties->refresh_flags = refresh_flags;
    post(m_owner.properties_pane(), std::move(properties));
}

std::int32_t Column_spreadsheet_knob::current_cell_changed(const Data_window_row*, std::int32_t column,
                                                           std::int32_t row) {
    iTable_spreadsheet& t = m_owner.columns_pane().data();
    const Tree_data_item* entry = t.get_row_entry(row);
    Column_definition* type_column = t.get_column_preset().get_column(column);
    const bool check_box = type_column && type_column->get_cell_type() == check_cell;
    // A check-box cell always reports again: its click changes the value.
    if (m_reported && column == m_current_column && entry == m_current_entry && !check_box)
        return 0;
    if (column < 0 || column >= t.get_table_columns_count())
        return 0;
    // Where the cell was: the panes report after the move, so the knob remembers it.
    const int previous_column = m_reported ? m_current_column : -1;
    const int previous_row = m_reported ? m_current_row : -1;
    m_current_entry = entry;
    m_current_column = column;
    m_current_row = row;
    m_reported = true;
    // A cell outside the rows lists nothing; one reported without a row lists what no row names.
    if (row >= t.get_table_rows_count())
        return 0;

    Column_editor& editor = m_owner.editor();
    Column_preset_definition& preset = editor.preset();
    auto properties = std::make_unique<List_properties_command>();
    auto members = std::make_unique<List_members_command>();
    const int layout = editor.get_layout();
    if (layout == 2 && column == 1 && row == 0) {
        // The header's tree-definition cell: the presentation's own settings and the root's associations.
        members->type = m_owner.root_type();
        members->flags |= 4;
        properties->general_settings = &editor.settings();
        post(m_owner.properties_pane(), std::move(properties));
        post(m_owner.templates_pane(), std::move(members));
        return 0;
    }
    int column_index = layout == 1 ? row : column - 3;
    int set = layout == 1 ? column - 1 : row - 1;
    column_index = std::max(column_index, -1);
    set = std::max(set, -1);
    int previous = (layout == 1 ? previous_column : previous_row) - 1;
    previous = std::max(previous, -1);
    if (layout == 2) {
        const auto& levels = editor.tree_levels();
        members->type = set >= 0 && set < levels.get_count() ? levels[set].item_type : nullptr;
        if (column_index >= 0) {
            properties->column = preset.get_column(column_index);
            properties->expression_set = set;
            if (members->type && !(m_owner.templates_content() == content_attributes && previous == set)) {
                members->flags |= 2;
                post(m_owner.templates_pane(), std::move(members));
            }
        } else {
            if (members->type) {
                if (column == 1) {
                    members->flags |= 4;
                    if (m_owner.templates_content() == content_associations &&
                        (previous == set || previous == -1))
                        members->flags |= 1;
                }
                properties->tree_level = &editor.tree_levels()[set];
            }
            post(m_owner.templates_pane(), std::move(members));
        }
    } else {
        properties->column = preset.get_column(column_index);
        properties->expression_set = set;
    }
    properties->refresh_flags = 16;
    post(m_owner.properties_pane(), std::move(properties));
    return 0;
}

// ---- the simple editor's columns table ------------------------------------------------------------------

std::int32_t Simple_column_spreadsheet_knob::current_cell_changed(const Data_window_row*, std::int32_t,
                                                                  std::int32_t) {
    return 0;
}

void Simple_column_spreadsheet_knob::fill_columns_table(iTable_spreadsheet& t,
                                                        Column_preset_definition* preset,
                                                        std::uint32_t flags) {
    forget_reported();
    empty_table(t, flags);
    if (!preset)
        return;
    column_knobs::Owner& o = owner();
    const bool visible_only = o.lists_visible_columns_only();
    const int rows = visible_only ? preset->get_visible_columns_count() : preset->get_columns_count();
    const int n = o.editor().get_expression_set_count();
    if (!(flags & 1)) {
        if (o.sets_build_flag())
            flags |= 0x80;
        build_preset_columns(t, n, flags);
    }
    if (rows <= 0)
        return;
    int r = 0;
    for (int c = visible_only ? preset->get_next_visible_column_starting_from(0) : 0;
         c >= 0 && c < preset->get_columns_count();
         c = visible_only ? preset->get_next_visible_column_starting_from(c + 1) : c + 1) {
        t.insert_row();
        write_column_row(t, r++, *preset->get_column(c), n, false);
    }
}

// ---- the properties table -------------------------------------------------------------------------------

namespace {

// The rows below are positions in the kernel's table of column property names, in the order the
// editor lists them.

// Column rows, in the order listed; "Visible" is listed when the column is hidden.
// Caption, Column id, Width, Type, Visible, Show icon, Display group name, Suppress zero, Hide on
// summary, Lock manual resizing.
constexpr auto column_rows = std::to_array<std::uint8_t>({0, 65, 6, 7, 8, 9, 63, 76, 77, 50});

// Rows of one expression set, in the order listed, each when it is set: the source, destination, sort
// and format expressions, the shape manager's two, the font's eight, the accumulator's two, the Gantt
// summary column, the cell type, the combo's none forcing, the two Gantt contexts, the placement, the
// incremental search, the visible, state and icon expressions, the combo's nine and its order, the
// editing mark, the row attribute, the hash mark, the histogram's sixteen and the group font's eight.
constexpr auto expression_rows = std::to_array<std::uint8_t>(
    {1,  2,  71, 3,  4,  5,  10, 11, 12, 13, 14, 15, 16, 17, 21, 75, 61, 18, 72, 62, 64,
     19, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 52, 68, 78, 70, 35, 36, 37,
     38, 39, 40, 41, 42, 43, 44, 45, 47, 48, 49, 51, 46, 53, 54, 55, 56, 57, 58, 59, 60});

// Rows only a ribbon column lists: group level, picture, labels rotated, picture space, label space.
constexpr auto ribbon_rows = std::to_array<std::uint8_t>({66, 67, 69, 73, 74});

constexpr bool names_a_property(std::uint8_t row) {
    return row < names::column_property_names.size();
}
static_assert(std::ranges::all_of(column_rows, names_a_property) &&
              std::ranges::all_of(expression_rows, names_a_property) &&
              std::ranges::all_of(ribbon_rows, names_a_property));

const char* property_name(std::uint8_t row) {
    return names::column_property_names[row];
}

// Settings, in the order listed, with what lists each besides a value that is set.
enum class Listed { when_set, always, with_definition };
struct Setting_row {
    const char* name;
    Listed listed;
};
const Setting_row settings_rows[] = {
    {"Hide grid lines", Listed::always},
    {"Hide navigation lines", Listed::always},
    {"Disable copy/cut/paste", Listed::always},
    {"Floating right margin", Listed::when_set},
    {"Do not save scroll position", Listed::when_set},
    {"Don't translate", Listed::when_set},
    {"Exclusive server", Listed::when_set},
    {"Disable sorting", Listed::always},
    {"Extension class", Listed::when_set},
    {"Auto expand level", Listed::when_set},
    {"Collector thread", Listed::when_set},
    {"Hide header", Listed::when_set},
    {"Execute callback after sort", Listed::when_set},
    {"Disable F3", Listed::when_set},
    {"Disable delete", Listed::when_set},
    {"Force refresh", Listed::when_set},
    {"Don't draw not editable mark", Listed::when_set},
    {"Lock context menu", Listed::when_set},
    {"Bold summary lines", Listed::when_set},
    {"Spreadsheet orientation", Listed::when_set},
    {"Time accumulator start date", Listed::always},
    {"Time accumulator end date", Listed::always},
    {"Time accumulator interval", Listed::always},
    {"Options item source", Listed::always},
    {"Do not use none group", Listed::when_set},
    {"None group name", Listed::when_set},
    {"Use others group", Listed::when_set},
    {"Others group name", Listed::when_set},
    {"Don't show summary tasks for group", Listed::when_set},
    {"Histogram stacking", Listed::when_set},
    {"Time accumulator multiplier", Listed::when_set},
    {"Histogram grouping", Listed::when_set},
    {"Histogram show group summary", Listed::when_set},
    {"Histogram format string", Listed::when_set},
    {"Histogram format string for legend", Listed::when_set},
    {"Histogram show currency", Listed::when_set},
    {"Histogram suppress zero values", Listed::when_set},
    {"Histogram divisor", Listed::when_set},
    {"Histogram bar width", Listed::when_set},
    {"Histogram grid lines number", Listed::when_set},
    {"Histogram background color", Listed::when_set},
    {"Histogram group summary color", Listed::when_set},
    {"Histogram custom Y axis on", Listed::when_set},
    {"Histogram custom Y axis min value", Listed::with_definition},
    {"Histogram custom Y axis max value", Listed::with_definition},
    {"Root item id", Listed::when_set},
    {"Root item type id", Listed::when_set},
    {"Histogram text rotate", Listed::when_set},
    {"Histogram kind", Listed::when_set},
    {"Location accumulator start location", Listed::with_definition},
    {"Location accumulator end location", Listed::with_definition},
    {"Location accumulator interval", Listed::with_definition},
    {"Histogram balance value color", Listed::when_set},
    {"Histogram balance legend color", Listed::when_set},
    {"Histogram show top legend", Listed::when_set},
    {"Histogram show bottom legend", Listed::when_set},
    {"Histogram legend outside", Listed::when_set},
    {"Histogram top legend width", Listed::when_set},
    {"Histogram bottom legend width", Listed::when_set},
    {"Histogram balance value kind", Listed::when_set},
    {"Histogram grid line style", Listed::when_set},
    {"Histogram grid line width", Listed::when_set},
    {"Histogram custom summary Y axis on", Listed::when_set},
    {"Histogram custom summary Y axis max value", Listed::with_definition},
    {"Histogram custom summary Y axis min value", Listed::with_definition},
    {"Histogram hide grid lines", Listed::when_set},
    {"Histogram right legend width", Listed::when_set},
    {"Histogram show maximum in every", Listed::when_set},
    {"Histogram left legend width", Listed::when_set},
    {"Histogram relative S curve value", Listed::when_set},
    {"Histogram show bars on top", Listed::when_set},
    {"Histogram calendar mode", Listed::when_set},
    {"Histogram bar text print start end", Listed::when_set},
    {"Histogram bar text format", Listed::with_definition},
    {"Histogram bar text placement", Listed::when_set},
    {"Histogram bar text alignment", Listed::when_set},
    {"Histogram currency symbol", Listed::with_definition},
    {"Histogram report date expression", Listed::with_definition},
    {"Histogram add group label", Listed::with_definition},
    {"Histogram substract group label", Listed::with_definition},
    {"Histogram name", Listed::with_definition},
    {"Default font name", Listed::with_definition},
    {"Default font size", Listed::with_definition},
    {"Default font bold", Listed::with_definition},
    {"Default font italic", Listed::with_definition},
    {"Default font underline", Listed::with_definition},
    {"Default font align", Listed::with_definition},
    {"Default font color", Listed::with_definition},
    {"Default font bkcolor", Listed::with_definition},
    {"Footer graphics content", Listed::with_definition},
    {"Footer graphics name", Listed::with_definition},
    {"Footer graphics template", Listed::with_definition},
    {"Footer graphics height", Listed::with_definition},
    {"Footer graphics height unit", Listed::with_definition},
    {"Custom row height", Listed::when_set},
    {"Hide empty group entries", Listed::with_definition},
    {"Show headlines", Listed::with_definition},
    {"Show tree on headlines", Listed::with_definition},
    {"Hide tree icons", Listed::with_definition},
    {"Run Undo/Redo Callback", Listed::with_definition},
    {"Force refresh for modal", Listed::with_definition},
    {"Summaries background mode", Listed::with_definition},
    {"Gantt grouping expressions amount", Listed::with_definition},
    {"Insert tool: Create first row expr", Listed::with_definition},
    {"Insert tool: Create next row expr", Listed::with_definition},
    {"Insert tool: Create subrow expr", Listed::with_definition},
    {"Insert tool: Create figure in row expr", Listed::with_definition},
    {"Insert tool: Is summary row expr", Listed::with_definition},
    {"Histogram has filter", Listed::when_set},
};

// The row kind: 1 shows a check box.
long row_kind(int value_kind) {
    return value_kind == Column_editor::value_true_false   ? 1
           : value_kind == Column_editor::value_table_name ? 2
                                                           : 0;
}

// The kind (0 text, 1 true or false, 2 a name of a table) is the row's kind byte: it chooses the
// expression set, and so the cell type, of the row's cells.
void add_row(iTable_spreadsheet& t, const char* name, const variant& value, long kind) {
    const int r = t.get_table_rows_count();
    if (Tree_data_item* entry = t.insert_row(r))
        entry->row_kind = static_cast<std::uint8_t>(kind);
    t.set_value(0, r, variant(vq_string(name)));
    t.set_value(1, r, value.IsEmpty() ? variant(vq_string()) : value);
}

// The setting's id: its place in the table of setting names; -1 for none.
int setting_id(const std::string& name) {
    const auto& all = names::general_setting_names;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (name == all[i])
            return static_cast<int>(i);
    return -1;
}

} // namespace

iData_set_spreadsheet* Property_spreadsheet_knob::create_data_sheet() {
    m_data_sheet = make_table(this);
    return m_data_sheet;
}

void Property_spreadsheet_knob::build_columns(iTable_spreadsheet& t) {
    if (t.get_table_columns_count() > 0)
        return;
    t.add_column("col_prop_name", text_of("Property name"), 7000, combo_cell, 9);
    t.add_column("col_prop_value", text_of("Property value"), 8000, text_cell, 6);
    // A row's kind chooses the expression set its cells use: 0 text, 1 a check box, 2 a choice.
    auto& columns = t.get_column_preset().columns();
    columns[0].add_expression_set(vq_string(), 1, 1, combo_cell, 0);
    columns[0].add_expression_set(vq_string(), 2, 1, combo_cell, 0);
    columns[1].add_expression_set(vq_string(), 1, 1, check_cell, 0);
    columns[1].add_expression_set(vq_string(), 2, 1, combo_cell, 0);
    columns[0].check_cell_types();
    columns[1].check_cell_types();
}

std::int32_t Property_spreadsheet_knob::update_content(std::uint32_t, Update_content_commands* commands,
                                                       User_assistance_interface* frame, std::int32_t) {
    return refresh_pane<List_properties_command>(
        commands, code_list_properties, frame,
        [this](const List_properties_command& c, Editor_sheet& pane) { refresh(c, pane); });
}

void Property_spreadsheet_knob::refresh(const List_properties_command& c, Editor_sheet& pane) {
    iTable_spreadsheet& t = pane.data();
    const Pane_position at(pane);
    if (!(c.refresh_flags & 8)) {
        if (c.general_settings)
            list_general_settings(t, c.general_settings);
        else if (c.tree_level)
            list_tree_level_properties(t, c.tree_level);
        else
            list_column_properties(t, c.column, c.expression_set);
    }
    if (c.refresh_flags & 16)
        at.keep(pane, (c.refresh_flags & 32) ? 1 : 0);
    pane.reloaded();
}

void Property_spreadsheet_knob::list_column_properties(iTable_spreadsheet& t, Column_definition* column,
                                                       int set) {
    t.clear();
    build_columns(t);
    const Column_definition* c = column;
    m_listing = c ? Listing::column : Listing::nothing;
    m_column = column;
    m_set = c ? set : -1;
    m_level = nullptr;
    if (!c)
        return;
    for (const std::uint8_t listed_row : column_rows) {
        const char* name = property_name(listed_row);
        const std::string n = name;
        int kind = 0;
        variant value;
        if (n == "Column id")
            value = variant(static_cast<long>(c->get_column_id()));
        else
            value = Column_editor::column_property_of(*c, vq_string(name), set, &kind);
        bool shown = is_set(value);
        if (n == "Caption" || n == "Column id" || n == "Width")
            shown = true;
        else if (n == "Type")
            shown = c->get_cell_type() != text_cell;
        else if (n == "Visible")
            shown = !c->is_visible();
        if (shown)
            add_row(t, name, value, row_kind(kind));
    }
    if (set >= 0)
        list_expression_set(t, *c, set);
}

void Property_spreadsheet_knob::list_expression_set(iTable_spreadsheet& t, const Column_definition& c,
                                                    int set) {
    const vq_string column_type = names::get_cell_type_name(c.get_cell_type());
    for (const std::uint8_t listed_row : expression_rows) {
        const char* name = property_name(listed_row);
        int kind = 0;
        const variant value = Column_editor::column_property_of(c, vq_string(name), set, &kind);
        // Names that stand for "nothing set": the first of their tables, the centre, the column's type.
        const std::string n = name;
        const vq_string text = value.ToString();
        const bool unset =
            (n == "Gantt summary column" && vq_string_eq_cstr(text, names::coordinate_kind_names[0])) ||
            (n == "Combo force none" && vq_string_eq_cstr(text, names::none_display_names[0])) ||
            (n == "Placement" && vq_string_eq_cstr(text, "Center")) ||
            (n == "Cell type" && vq_string_eq_vq_string(text, column_type));
        if (is_set(value) && !unset)
            add_row(t, name, value, row_kind(kind));
    }
    if (c.get_cell_type() == ribbon_cell)
        for (const std::uint8_t listed_row : ribbon_rows) {
            const char* name = property_name(listed_row);
            int kind = 0;
            const variant value = Column_editor::column_property_of(c, vq_string(name), set, &kind);
            if (is_set(value))
                add_row(t, name, value, row_kind(kind));
        }
}

void Property_spreadsheet_knob::list_tree_level_properties(iTable_spreadsheet& t, Tree_preview_item* level) {
    t.clear();
    build_columns(t);
    m_listing = level ? Listing::level : Listing::nothing;
    m_level = level;
    m_column = nullptr;
    m_set = -1;
    if (!level)
        return;
    for (const char* name : names::column_data_option_names) {
        const std::string n = name;
        const variant value = Column_editor::data_option_of(*level, vq_string(name));
        // The set index, the three texts and the summary switch are always listed, the rest when set.
        const bool always = n == "Expression set index" || n == "Order by" || n == "Group by" ||
                            n == "Filter" || n == "Show summary lines";
        if (always || is_set(value))
            add_row(t, name, value, n == "Show summary lines" ? 1 : 0);
    }
}

void Property_spreadsheet_knob::list_general_settings(iTable_spreadsheet& t,
                                                      General_spreadsheet_presentation_settings* settings) {
    t.clear();
    build_columns(t);
    m_listing = settings ? Listing::settings : Listing::nothing;
    m_column = nullptr;
    m_set = -1;
    m_level = nullptr;
    if (!settings)
        return;
    General_spreadsheet_presentation_settings& g = *settings;
    for (const auto& [name, listed] : settings_rows) {
        const std::string n = name;
        int kind = 0;
        // The by-name read keeps -1 (no collector thread) as 0: that one is read as it stands below.
        variant value = n == "Collector thread"
                            ? variant()
                            : Column_editor::general_setting_of(g, vq_string(name), &kind);
        bool shown = is_set(value) || listed == Listed::always;
        if (n == "Collector thread") {
            const long thread = static_cast<long>(g.get_expression_long(
                0, General_spreadsheet_presentation_settings::setting_collector_thread));
            value = variant(thread);
            shown = thread != -1;
        }
        // These two read as their opposite: listed, as true, when the setting is off.
        if (n == "Do not save scroll position" || n == "Don't translate") {
            shown = n == "Don't translate" ? !g.translate_presentation() : !g.is_save_scroll_position_on();
            value = variant(1L);
            kind = Column_editor::value_true_false;
        }
        const int id = setting_id(n);
        Expression_definition definition;
        const bool defined = id >= 0 && g.get_expression_def(0, id, definition);
        if (listed == Listed::with_definition && defined)
            shown = true;
        // The period's name when the interval has a definition, else the number 0.
        if (n == "Time accumulator interval" && !defined)
            value = variant(0L);
        if (shown)
            add_row(t, name, value, row_kind(kind));
    }
}

std::vector<vq_string> Property_spreadsheet_knob::names_to_add() const {
    std::vector<vq_string> out;
    switch (m_listing) {
    case Listing::column:
        for (const std::uint8_t listed_row : column_rows)
            out.emplace_back(property_name(listed_row));
        if (m_set >= 0)
            for (const std::uint8_t listed_row : expression_rows)
                out.emplace_back(property_name(listed_row));
        break;
    case Listing::level:
        for (const char* n : names::column_data_option_names)
            out.emplace_back(n);
        break;
    case Listing::settings:
        for (const Setting_row& row : settings_rows)
            out.emplace_back(row.name);
        break;
    case Listing::nothing:
        break;
    }
    return out;
}

// ---- the templates table --------------------------------------------------------------------------------

iData_set_spreadsheet* Template_spreadsheet_knob::create_data_sheet() {
    m_data_sheet = make_table(this);
    return m_data_sheet;
}

std::int32_t Template_spreadsheet_knob::update_content(std::uint32_t, Update_content_commands* commands,
                                                       User_assistance_interface* frame, std::int32_t) {
    return refresh_pane<List_members_command>(
        commands, code_list_members, frame,
        [this](const List_members_command& c, Editor_sheet& pane) { refresh(c, pane); });
}

void Template_spreadsheet_knob::refresh(const List_members_command& c, Editor_sheet& pane) {
    iTable_spreadsheet& t = pane.data();
    const Pane_position at(pane);
    if (c.templates)
        fill_templates_table(t, c.templates, c.flags);
    else if (c.flags & 6)
        list_type_members(t, c.type, c.flags);
    else
        t.remove_all();
    if (c.flags & 1)
        at.keep(pane);
    pane.reloaded();
}

void Template_spreadsheet_knob::fill_templates_table(iTable_spreadsheet& t,
                                                     Column_templates_definition* templates,
                                                     std::uint32_t flags) {
    // Kept when asked to keep the position: the rows go, the column stays.
    if (flags & 1) {
        t.clear();
    } else {
        t.remove_all();
        t.add_column("col_caption", text_of("Caption"), 4000, text_cell);
    }
    std::vector<int>& sorted = m_owner.sorted_templates();
    sorted.clear();
    if (!templates)
        return;
    // Each template at its place by caption, as the platform collates names; an empty caption first.
    const auto& columns = templates->columns();
    const int count = columns.get_count();
    std::vector<int> indexes(static_cast<std::size_t>(count));
    std::vector<Named_entry> records(indexes.size());
    Named_entry_list list;
    for (int i = 0; i < count; ++i) {
        indexes[static_cast<std::size_t>(i)] = i;
        records[static_cast<std::size_t>(i)] =
            Named_entry{&indexes[static_cast<std::size_t>(i)], &columns[i].get_caption()};
        list.insert_sorted(&records[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < list.get_count(); ++i) {
        const int index = *static_cast<const int*>(list.get_at(i)->data);
        sorted.push_back(index);
        t.insert_row();
        t.set_value(0, i, variant(columns[index].get_caption()));
    }
    if (count > 0)
        m_owner.set_templates_content(content_templates);
}

vq_string Template_spreadsheet_knob::member_type_name(const qType* target, std::uint32_t value_type,
                                                      bool reference) {
    if (target)
        return text_of(target->GetName());
    if (reference)
        return text_of("item");
    switch (value_type & variant::type_mask) {
    case variant::vt_long:
        return text_of("long");
    case variant::vt_string:
        return text_of("string");
    case variant::vt_currency:
        return text_of("currency");
    case variant::vt_date:
        return text_of("date");
    case variant::vt_bool:
        return text_of("boolean");
    case variant::vt_span:
        return text_of("timespan");
    case variant::vt_item:
        return text_of("item");
    default:
        return text_of("variant");
    }
}

bool Template_spreadsheet_knob::is_item_reference(std::uint32_t value_type) noexcept {
    // The variant types are codes of the form 0x00NN0000; anything else names a type of items.
    return value_type == variant::vt_item || (value_type & 0xFF00FFFFu) != 0;
}

void Template_spreadsheet_knob::list_type_members(iTable_spreadsheet& t, qType* type, std::uint32_t flags) {
    const bool attributes = (flags & 2) != 0;
    // The attribute columns are always made again; the association columns only when asked to, or when
    // the table has none yet.
    if (attributes || (flags & 4) || t.get_table_columns_count() == 0) {
        t.remove_all();
        if (attributes) {
            t.add_column("col_attr_name", text_of("Attribute"), 3000, text_cell);
            t.add_column("col_attr_type", text_of("Type"), 3000, text_cell);
        } else {
            t.add_column("col_assoc_name", text_of("Association"), 3000, tree_cell);
            t.add_column("col_assoc_type", text_of("Type"), 3000, text_cell);
        }
        // A letter typed into either column searches it.
        auto& columns = t.get_column_preset().columns();
        for (int c = 0; c < columns.get_count(); ++c)
            columns[c].set_flags(columns[c].get_flags() | Column_definition::flag_auto_isearch);
    } else {
        t.clear();
    }
    int rows = 0;
    // The kernel's types in code order, each member's type found by bisection.
    const std::vector<qType*> types =
        type ? qEngine_resources::instance().get_types() : std::vector<qType*>();
    for (int i = 0; type && i < type->get_members_count(); ++i) {
        const qMember* m = type->get_member(i);
        if (!m || m->kind == member_operation || m->kind == member_none)
            continue;
        const bool collection = m->kind == member_collection;
        // A collection, or a property whose values are items: an association. Attributes are the
        // plain properties and the single references.
        const bool association = collection || is_item_reference(m->value_type);
        if (attributes ? collection : !association)
            continue;
        const qType* target =
            association ? find_sorted_type(types, m->value_type & ~kernel::type_collection_bit) : nullptr;
        t.insert_row();
        t.set_value(0, rows, variant(text_of(m->name)));
        t.set_value(1, rows, variant(member_type_name(target, m->value_type, association)));
        ++rows;
    }
    if (rows > 0) {
        t.set_selected_cell(0, 0);
        m_owner.set_templates_content(attributes ? content_attributes : content_associations);
    } else {
        m_owner.set_templates_content(content_nothing);
    }
}
