#include "knobs_gantt_tools/Gantt_column_preset_builder.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// Named: the unit is built with the knobs' other sources.
namespace gantt_preset_detail {

constexpr std::uint8_t text_cell = 1, tree_cell = 4, graphics_cell = 7;
constexpr int source_expression = 1, manager_expression = 4, manager_template_expression = 5;
// The parts of a column's text settings go to the font expressions, in order: face, size, bold,
// italic, underline, alignment, text colour.
constexpr int first_font_expression = 6, font_parts = 7;

kernel::script::Value value_of(qItem* item) {
    return kernel::script::Value::from_object(kernel::binding::item_object(item));
}

// The number of a property of the item's type, looked up by name; none when the name is no property's.
std::optional<int> property_no(const qType* type, const char* name) {
    if (!type || type->Lookup(name) != member_property)
        return std::nullopt;
    return type->get_property_no(name);
}

kernel::script::Value run(const char* script, qItem* self) {
    Qarta_vm_commander vm;
    return vm.evaluate(script, value_of(self), 0x21);
}

// What the build reads of the column items' type.
struct Column_fields {
    int name, alignment, frozen, hidden, tree, token, function;
};

std::optional<Column_fields> column_fields(const qType* type) {
    const auto n = property_no(type, "Name"), a = property_no(type, "AlignmentKey"),
               f = property_no(type, "IsFrozen"), h = property_no(type, "IsHidden"),
               t = property_no(type, "_displayMultiTreeStructure"), k = property_no(type, "Token"),
               fn = property_no(type, "FunctionName");
    if (!n || !a || !f || !h || !t || !k || !fn)
        return std::nullopt;
    return Column_fields{*n, *a, *f, *h, *t, *k, *fn};
}

Column_definition text_column(qThread* thread, qItem* item, const Column_fields& f, std::int32_t id) {
    const bool tree = item->get_property_i32(thread, f.tree) != 0;
    Column_definition c(id, item->get_property_str(thread, f.name),
                        kernel::script::to_long(run("self.GetHimetricWidth()", item)),
                        tree ? tree_cell : text_cell);
    c.set_visibility(item->get_property_i32(thread, f.hidden) == 0);
    const vq_string token = item->get_property_str(thread, f.token);
    if (!token.IsEmpty())
        c.add_expression_set(token, 0, source_expression);
    const std::string settings =
        kernel::script::to_text(run("self.GetTextSettingsStdSenorMultiValue()", item));
    for (int part = 0; part < font_parts; ++part) {
        const vq_string value = ExtractStrSubValue(settings.c_str(), part, ';');
        if (!value.IsEmpty())
            c.add_expression_set(value, 0, first_font_expression + part);
    }
    return c;
}

} // namespace gantt_preset_detail

Gantt_preset_build build_gantt_column_preset(qItem* gantt_item, const vq_string&, const RECT& view,
                                             Column_preset_definition* preset) {
    using namespace gantt_preset_detail;
    Gantt_preset_build out;
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (!gantt_item || gantt_item->is_deleted())
        return out;
    // Everything the build reads is looked up first: a missing property leaves the preset untouched.
    const auto info_no = property_no(gantt_item->get_type(), "GanttInfo");
    qItem* settings = info_no ? gantt_item->get_property_item(thread, *info_no) : nullptr;
    if (!settings)
        return out;
    const qType* settings_type = settings->get_type();
    const auto show_text = property_no(settings_type, "ShowTextPanel");
    const auto line_numbers = property_no(settings_type, "IsLineNumbersVisible");
    const auto line_number_column = property_no(settings_type, "LineNumberGanttColumn");
    const auto tree_size = property_no(settings_type, "TreeInsideSize");
    qCollection* columns = settings->get_collection("ColumnsNew");
    if (!show_text || !line_numbers || !line_number_column || !tree_size || !columns)
        return out;
    std::vector<qItem*> items;
    if (line_numbers && settings->get_property_i32(thread, *line_numbers) != 0)
        if (qItem* numbers = settings->get_property_item(thread, *line_number_column))
            items.push_back(numbers);
    const bool text_panel = settings->get_property_i32(thread, *show_text) != 0;
    if (text_panel)
        for (int i = 0; i < columns->GetElementsNo(); ++i)
            if (qItem* c = columns->GetAt(i); c && !c->is_deleted())
                items.push_back(c);
    // Each column item's type must have every field a column is made of.
    std::vector<Column_fields> fields;
    for (qItem* item : items) {
        const std::optional<Column_fields> f = column_fields(item->get_type());
        if (!f)
            return out;
        fields.push_back(*f);
    }
    const bool tree_first = kernel::script::to_double(run("self.TreeAtBegin", settings)) != 0.0;
    const std::int32_t tree = static_cast<std::int32_t>(
        std::clamp(settings->get_property_num(thread, *tree_size).GetDouble() * 1000.0, -2.0e9, 2.0e9));
    const std::int32_t default_width =
        std::max(view.right - view.left - tree, gantt_columns::min_gantt_width);
    const bool special = kernel::script::to_bool(run("self.IsSpecialControlMode()", settings));

    // The preset: a new one, or the one handed over, emptied after its Gantt column's width is noted.
    std::int32_t kept_width = 0;
    if (!preset) {
        out.made = std::make_unique<Column_preset_definition>(Column_preset_definition::presentation_key());
        preset = out.made.get();
    } else {
        auto& existing = preset->columns();
        for (int i = existing.get_count() - 1; i >= 0; --i)
            if (existing[i].get_cell_type() == graphics_cell) {
                kept_width = existing[i].get_width();
                break;
            }
        existing.remove_all();
    }
    std::int32_t id = 1;
    for (std::size_t i = 0; i < items.size(); ++i)
        preset->add_column(text_column(thread, items[i], fields[i], id++));

    Column_definition gantt(id, vq_string(gantt_columns::graphics_caption),
                            kept_width > 0 ? kept_width : default_width, graphics_cell);
    gantt.set_visibility(true);
    gantt.add_expression_set(
        vq_string(special ? "self.GetMainGanttCell().DrawAreaContent" : "self.DrawAreaContent"), 0,
        source_expression);
    gantt.add_expression_set(vq_string(gantt_columns::shape_manager), 0, manager_expression);
    gantt.add_expression_set(vq_string(gantt_columns::shape_manager_template), 0,
                             manager_template_expression);
    if (!text_panel) {
        preset->add_column(gantt);
    } else if (tree_first) {
        // After the tree: the sheet's right margin.
        gantt.set_flags(gantt.get_flags() | Column_definition::flag_right_margin);
        preset->add_column(gantt);
    } else {
        gantt.set_flags(gantt.get_flags() | Column_definition::flag_left_margin);
        preset->columns().insert_at(gantt, 0);
    }
    // The columns are numbered in their order.
    auto& all = preset->columns();
    for (int i = 0; i < all.get_count(); ++i)
        all[i].update_column_id(i + 1);
    out.preset = preset;
    return out;
}

int put_gantt_column_preset(qItem* gantt_item, const vq_string& presentation, const RECT& view) {
    Presentation_header* header =
        presentation_library.get_presentation(Presentation_signature_string(presentation));
    using CPD = Column_preset_definition;
    CPD* preset = header ? header->get_component<CPD>(CPD::type, CPD::presentation_key()) : nullptr;
    Gantt_preset_build build = build_gantt_column_preset(gantt_item, presentation, view, preset);
    if (build.made && header)
        header->put_component(build.made.release());
    return 0;
}
