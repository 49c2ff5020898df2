#include "column_editor/Column_editor.h"

#include "vqkernel/presentation/presentation_names.h"

#include <array>
#include <string>

namespace names = presentation_names;

namespace {

enum class Storage {
    text,        // the text of definition (set, id)
    whole,       // the whole number of definition (set, id)
    column_flag, // a true/false accessor of the column
    caption,
    width,
    column_type,   // the column's cell type, for every expression set
    set_cell_type, // the cell type of one expression set
    placement,
    incremental_search,
    gantt_summary, // a coordinate kind kept in definition (set, 1)
    combo_force_none,
};

struct Column_property {
    const char* name;
    Storage storage;
    int id = 0;
    int kind = Column_editor::value_plain;
    bool (Column_definition::*is)() const noexcept = nullptr;
    void (Column_definition::*set)(bool) noexcept = nullptr;
};

constexpr int true_false = Column_editor::value_true_false;
constexpr int table_name = Column_editor::value_table_name;

// In the order of the editor's property table; "Numbering" and "Column id" are not properties one edits.
const Column_property column_properties[] = {
    {"Caption", Storage::caption},
    {"Source expression", Storage::text, 1},
    {"Destination expression", Storage::text, 2},
    {"Format expression", Storage::text, 3},
    {"Shape manager name", Storage::text, 4},
    {"Shape manager template name", Storage::text, 5},
    {"Width", Storage::width},
    {"Type", Storage::column_type, 0, table_name},
    {"Visible", Storage::column_flag, 0, true_false, &Column_definition::is_visible,
     &Column_definition::set_visibility},
    {"Show icon", Storage::column_flag, 0, true_false, &Column_definition::show_icon,
     &Column_definition::set_show_icon},
    {"Font name", Storage::text, 6},
    {"Font size", Storage::text, 7},
    {"Font bold", Storage::text, 8},
    {"Font italic", Storage::text, 9},
    {"Font underline", Storage::text, 10},
    {"Font align", Storage::text, 11},
    {"Font text color", Storage::text, 12},
    {"Font background color", Storage::text, 13},
    {"Cell type", Storage::set_cell_type, 1, table_name},
    {"Placement", Storage::placement},
    {"Accumulator expression", Storage::text, 14},
    {"iSearch", Storage::incremental_search},
    {"Visible expression", Storage::text, 18},
    {"State expression", Storage::text, 19},
    {"Icon expression", Storage::text, 20},
    {"Combo collection", Storage::text, 21},
    {"Combo select action", Storage::text, 22},
    {"Combo columns source", Storage::text, 23},
    {"Combo main column", Storage::text, 24},
    {"Combo context", Storage::text, 25},
    {"Combo focus item", Storage::text, 26},
    {"Combo allow none", Storage::text, 27},
    {"Combo new data action", Storage::text, 28},
    {"Combo filter", Storage::text, 44},
    {"Histogram value kind", Storage::whole, 32},
    {"Histogram is visible in chart", Storage::whole, 33},
    {"Histogram is visible in summary", Storage::whole, 34},
    {"Histogram fill space under line", Storage::whole, 35},
    {"Histogram value color", Storage::whole, 36},
    {"Histogram summary color", Storage::whole, 37},
    {"Histogram summary background color", Storage::whole, 38},
    {"Histogram bar pattern", Storage::whole, 39},
    {"Histogram line style", Storage::whole, 40},
    {"Histogram line width", Storage::whole, 41},
    {"Histogram group no", Storage::whole, 42},
    {"Histogram value label", Storage::text, 43},
    {"Histogram is summary value", Storage::whole, 46},
    {"Histogram bar pattern color", Storage::whole, 47},
    {"Histogram resource factor", Storage::whole, 48},
    {"Lock manual resizing", Storage::column_flag, 0, true_false, &Column_definition::is_resizing_locked,
     &Column_definition::lock_resizing},
    {"Histogram don't draw after report date", Storage::whole, 50},
    {"Combo order by", Storage::text, 51},
    {"Group font name", Storage::text, 52},
    {"Group font size", Storage::text, 53},
    {"Group bold", Storage::text, 54},
    {"Group italic", Storage::text, 55},
    {"Group underline", Storage::text, 56},
    {"Group align", Storage::text, 57},
    {"Group text color", Storage::text, 58},
    {"Group background color", Storage::text, 59},
    {"Gantt summary column", Storage::gantt_summary, 1, table_name},
    {"Gantt column context", Storage::text, 60},
    {"Display group name", Storage::column_flag, 0, true_false, &Column_definition::is_group_name_displayed,
     &Column_definition::set_display_group_name},
    {"Gantt group context", Storage::text, 62},
    {"Ribbon group level", Storage::whole, 63},
    {"Ribbon picture", Storage::whole, 64},
    {"Don't draw not editable mark", Storage::whole, 65, true_false},
    {"Ribbon labels rotated", Storage::whole, 66, true_false},
    {"Draw hash when text too long", Storage::whole, 67, true_false},
    {"Sort expression", Storage::text, 68},
    {"Combo force none", Storage::combo_force_none, 69, table_name},
    {"Ribbon picture space", Storage::whole, 70},
    {"Ribbon label space", Storage::whole, 71},
    {"Acc format expression", Storage::text, 72},
    {"Suppress zero", Storage::column_flag, 0, true_false, &Column_definition::is_suppress_zero,
     &Column_definition::set_suppress_zero},
    {"Hide on summary", Storage::column_flag, 0, true_false, &Column_definition::is_hidden_on_summary,
     &Column_definition::set_hidden_on_summary},
    {"Is row attribute column", Storage::whole, 74, true_false},
};

const Column_property* find_property(const vq_string& name) {
    for (const Column_property& p : column_properties)
        if (vq_string_eq_cstr(name, p.name))
            return &p;
    return nullptr;
}

std::int32_t whole(const variant& v) {
    return static_cast<std::int32_t>(v.ToLong());
}

const char* table_entry(const auto& table, int index) {
    return index >= 0 && index < static_cast<int>(table.size()) ? table[static_cast<std::size_t>(index)] : "";
}

void set_whole(Column_definition& c, int set, int id, std::int32_t value) {
    if (Expression_definition* e = c.find_expression_def(set, id))
        e->long_value = value;
    else
        c.add_expression_set_long(value, set, id, 0, 0);
}

void replace_flags(Column_definition& c, std::uint32_t clear, std::uint32_t set) {
    c.set_flags((c.get_flags() & ~clear) | set);
}

} // namespace

void set_column_expression_text(Column_definition& column, int set, int id, const variant& value) {
    if (Expression_definition* e = column.find_expression_def(set, id))
        e->text = value.ToString();
    else
        column.add_expression_set(value.ToString(), set, id, 0, 0);
}

variant Column_editor::get_column_property_by_name(const vq_string& name, int column, int set, int* kind) {
    if (const Column_definition* c = m_preset.get_column(column))
        return column_property_of(*c, name, set, kind);
    if (kind)
        *kind = value_plain;
    return variant();
}

variant Column_editor::column_property_of(const Column_definition& column, const vq_string& name, int set,
                                          int* kind) {
    if (kind)
        *kind = value_plain;
    const Column_property* p = find_property(name);
    const Column_definition* c = &column;
    if (!p)
        return variant();
    if (kind)
        *kind = p->kind;
    Expression_definition def;
    switch (p->storage) {
    case Storage::text:
        return variant(c->get_expression_def(set, p->id));
    case Storage::whole:
        return variant(static_cast<long>(c->get_expression_long(set, p->id)));
    case Storage::column_flag:
        return variant(static_cast<long>((c->*p->is)())); // 1 or 0, as check-box cells hold them
    case Storage::caption:
        return variant(c->get_caption());
    case Storage::width:
        return variant(static_cast<long>(c->get_width()));
    case Storage::column_type: {
        vq_string text = names::get_cell_type_name(c->get_cell_type());
        if (c->get_flags() & Column_definition::flag_mixed_cell_types)
            text = vq_string((std::string(text.c_str()) + "*").c_str());
        return variant(text);
    }
    case Storage::set_cell_type:
        return variant(c->get_expression_def(set, 1, def) ? names::get_cell_type_name(def.cell_type)
                                                          : vq_string());
    case Storage::placement:
        return variant(c->is_left_margin()    ? "Left margin"
                       : c->is_right_margin() ? "Right margin"
                                              : "Center");
    case Storage::incremental_search:
        if (c->is_fast_edit())
            return variant("0");
        if (c->is_auto_isearch())
            return variant("1");
        return variant(vq_string());
    case Storage::gantt_summary:
        return variant(table_entry(names::coordinate_kind_names,
                                   c->get_expression_def(set, 1, def) ? def.coordinate_kind : 0));
    case Storage::combo_force_none:
        return variant(table_entry(names::none_display_names,
                                   c->get_expression_def(set, p->id, def) ? def.long_value : 0));
    }
    return variant();
}

bool Column_editor::set_column_property_by_name(const vq_string& name, const variant& value, int column,
                                                int set) {
    const Column_property* p = find_property(name);
    Column_definition* c = m_preset.get_column(column);
    if (!p || !c)
        return false;
    switch (p->storage) {
    case Storage::text:
        set_column_expression_text(*c, set, p->id, value);
        break;
    case Storage::whole:
        set_whole(*c, set, p->id, whole(value));
        break;
    case Storage::column_flag:
        (c->*p->set)(whole(value) != 0);
        break;
    case Storage::caption:
        c->set_caption(value.ToString());
        break;
    case Storage::width:
        c->set_width(whole(value));
        break;
    case Storage::column_type: {
        const auto type = static_cast<std::uint8_t>(names::find_cell_type(value.ToString()));
        c->set_cell_type(type);
        for (int i = 0, n = c->get_expressions_no(); i < n; ++i) {
            const Expression_definition& e = c->get_expressions()[i];
            if (e.id == 1)
                c->find_expression_def(e.set, 1)->cell_type = type;
        }
        replace_flags(*c, Column_definition::flag_mixed_cell_types, 0);
        break;
    }
    case Storage::set_cell_type: {
        const auto type = static_cast<std::uint8_t>(names::find_cell_type(value.ToString()));
        if (Expression_definition* e = c->find_expression_def(set, 1))
            e->cell_type = type;
        else
            c->add_expression_set(vq_string(), set, 1, type, 0);
        if (type != 0 && type != c->get_cell_type())
            replace_flags(*c, 0, Column_definition::flag_mixed_cell_types);
        else
            c->check_cell_types();
        break;
    }
    case Storage::placement: {
        const vq_string text = value.ToString();
        const std::uint32_t side =
            vq_string_eq_cstr(text, "Left margin")    ? Column_definition::flag_left_margin
            : vq_string_eq_cstr(text, "Right margin") ? Column_definition::flag_right_margin
                                                      : 0u;
        replace_flags(*c, Column_definition::flag_left_margin | Column_definition::flag_right_margin, side);
        break;
    }
    case Storage::incremental_search: {
        const vq_string text = value.ToString();
        const std::uint32_t mode = vq_string_eq_cstr(text, "1")   ? Column_definition::flag_auto_isearch
                                   : vq_string_eq_cstr(text, "0") ? Column_definition::flag_fast_edit
                                                                  : 0u;
        replace_flags(*c, Column_definition::flag_fast_edit | Column_definition::flag_auto_isearch, mode);
        break;
    }
    case Storage::gantt_summary: {
        const int coordinate = names::find_coordinate_kind(value.ToString());
        if (!c->find_expression_def(set, 1))
            c->add_expression_set(vq_string(), set, 1, 0, 0);
        c->find_expression_def(set, 1)->coordinate_kind = static_cast<std::int8_t>(coordinate);
        break;
    }
    case Storage::combo_force_none: {
        const int choice = names::find_none_display(Var2String(value));
        // A new definition also keeps the choice as its number, so reading it back gives the choice.
        if (!c->find_expression_def(set, p->id))
            c->add_expression_set(vq_string(std::to_string(choice).c_str()), set, p->id, 0, 0);
        c->find_expression_def(set, p->id)->long_value = choice;
        break;
    }
    }
    return true;
}
