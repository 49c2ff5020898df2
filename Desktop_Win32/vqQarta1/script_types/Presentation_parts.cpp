// The parts of a presentation as scripts read and replace them through "Presentation": its tree
// definition (the collector instructions), its column set, its general settings and root item, its id
// filter, its grid-row attributes, the graphics column's width, and the removal of its current parts.
// Scripts get copies of the parts; a setter makes the copy's content the presentation's active part and
// asks the views to show it.
#include "script_types/Presentation_script_names.h"
#include "script_types/Presentation_script_type.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"
#include "sheet_view/Spreadsheet_frame.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/presentation/tree_preview.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"

#include "vqcore/update_request.h"

#include <memory>
#include <string>
#include <vector>

namespace script_types {

// Named rather than anonymous: the unity build puts this file beside the type's own.
namespace presentation_parts {

constexpr unsigned long result_none = 0x40001;
constexpr unsigned long result_integer = 0x40003;
constexpr std::uint32_t command_columns = 0x1008;
constexpr std::uint32_t command_tree = 0x1010;
// The cell type of a column that draws a chart.
constexpr std::uint8_t cell_type_graphics = 7;
// Levels a tree definition holds at most, as the collector takes them.
constexpr std::size_t max_group_levels = Auto_collector_instructions::max_levels;

// A tree definition handed to a script: the tree's levels as the presentation's collector instructions
// give them, and a copy of those instructions whose grouping levels the script may change before it
// gives the definition back.
class iTree_definition_container : public Script_item {
public:
    iTree_definition_container(Ref<Script_type> type, const Auto_collector_instructions& from)
        : Script_item(std::move(type)), instructions(from.flat_copy()) {
        Tree_preview_builder::build_tree_preview(from, preview_items);
    }
    // Two definitions of one source count as one when the results of a text run on several items
    // merge.
    bool is_tree_definition() const override { return true; }
    bool tree_definition_keys_differ(const kernel::script::Script_object& other) const override {
        const auto* tree = dynamic_cast<const iTree_definition_container*>(&other);
        return !tree || !instructions || !tree->instructions ||
               instructions->get_key() != tree->instructions->get_key();
    }
    std::unique_ptr<Auto_collector_instructions> instructions;
    Tree_preview preview_items;
};

class iGeneral_settings : public Script_item {
public:
    iGeneral_settings(Ref<Script_type> type, const General_spreadsheet_presentation_settings& from)
        : Script_item(std::move(type)), settings(clone_as(from)) {}
    std::unique_ptr<General_spreadsheet_presentation_settings> settings;
};

class iId_filter : public Script_item {
public:
    iId_filter(Ref<Script_type> type, const Id_presentation_filter& from)
        : Script_item(std::move(type)), filter(clone_as(from)) {}
    std::unique_ptr<Id_presentation_filter> filter;
};

// The grid-row attributes of the presentation the object stands for, read through it: nothing once
// its view closed.
class iGrid_row_attributes_set : public Script_item {
public:
    iGrid_row_attributes_set(Ref<Script_type> type, Ref<iPresentation> owner)
        : Script_item(std::move(type)), m_owner(std::move(owner)) {}
    const Grid_rows_attributes* attributes() const {
        Presentation_contract* c = m_owner ? m_owner->contract() : nullptr;
        return c ? Presentation_resolver(c).get_grid_rows_attributes(false) : nullptr;
    }

private:
    Ref<iPresentation> m_owner;
};

iPresentation& self_of(Script_item& item) {
    return static_cast<iPresentation&>(item);
}

template <class F> Value with_contract(Script_item& item, Value neutral, F&& f) {
    Presentation_contract* contract = self_of(item).contract();
    if (!contract)
        return neutral;
    return f(self_of(item), *contract);
}

template <class T> Value wrap(Script_machine& m, const char* type_name, auto&&... args) {
    Script_type* type = m.ns().find_type(type_name);
    if (!type)
        return Value();
    return Value::from_object(kernel::script::make_ref<T>(Ref<Script_type>(type), args...));
}

// Parts a header let go while open sheets may still hold them: kept for the run of the program.
std::vector<std::unique_ptr<Presentation_component>>& retired_parts() {
    static std::vector<std::unique_ptr<Presentation_component>> kept;
    return kept;
}

// The part takes the content of another of its class; it stays the same object in the same place, so
// every view and cache that holds it sees the new content.
template <class T> void take_content(T& into, const T& from) {
    const std::uint16_t type = into.type_id;
    const std::uint16_t flags = into.flags;
    const vq_string name = into.preset_name;
    into = from;
    into.type_id = type;
    into.flags = flags;
    into.preset_name = name;
}

// New instructions from the definition's levels over the presentation's current instructions (the
// definition's own without any), with the options item its settings name; the grouping levels are the
// definition's, which the script may have changed. Null when the definition has no level.
std::unique_ptr<Auto_collector_instructions> compile_definition(const iTree_definition_container& tree,
                                                                Presentation_resolver& r) {
    if (!tree.instructions)
        return nullptr;
    const Auto_collector_instructions* current = r.get_collector_instructions();
    Tree_preview_compiler compiler;
    compiler.set_preview_items(&tree.preview_items);
    std::unique_ptr<Auto_collector_instructions> made =
        compiler.compile_tree_preview(current ? *current : *tree.instructions, r.get_options_source_name());
    if (made)
        made->group_levels() = tree.instructions->get_group_levels();
    return made;
}

// The instructions become the active ones of the presentation (and of the named presentation a sheet
// opened afresh takes them from) for the source kind and descriptor; the contract takes them too.
Auto_collector_instructions* install_instructions(Presentation_resolver& r, const Auto_collector_instructions& from,
                                                  std::uint16_t kind, const Source_descriptor& key) {
    Auto_collector_instructions* installed = install_in_headers(r, from, kind, key);
    if (!installed)
        return nullptr;
    r.get_contract()->set_collector_instructions(installed);
    return installed;
}

// The key the presentation's instructions stand under: its source kind and descriptor.
bool instructions_key(Presentation_resolver& r, std::uint16_t& kind, Source_descriptor& key) {
    kind = r.get_source_kind();
    const Source_descriptor* d = kind != 0 && kind != contract_source_kind_none ? r.get_source_descriptor() : nullptr;
    if (!d)
        return false;
    key = *d;
    return true;
}

// A script's source for a presentation: an item, or a collection of items.
void take_source(Presentation_resolver& r, const Value& source) {
    if (qCollection* collection = kernel::binding::object_collection(source.object()))
        r.get_contract()->set_source_collection(collection);
}

Value tree_definition_of(Script_machine& m, Presentation_resolver& r) {
    const Auto_collector_instructions* instructions = r.get_collector_instructions();
    return instructions ? wrap<iTree_definition_container>(m, "TreeDefinitionContainer", *instructions) : Value();
}

const iTree_definition_container* tree_argument(const Value& v) {
    return dynamic_cast<const iTree_definition_container*>(v.object());
}

// "SetTreeDefinition" and its histogram form: 0 without a view to show it or without a definition.
// The definition is compiled for the descriptor of the presentation's instructions; a presentation
// without any, and every histogram, becomes a tree of its source type (kind 5) compiled for the
// tree's descriptor.
Value set_tree_definition(Script_item& item, const Value& definition, unsigned gates, bool as_tree) {
    const iTree_definition_container* tree = tree_argument(definition);
    return with_contract(item, Value::from_long(0), [&](iPresentation& p, Presentation_contract& c) {
        if (!p.has_holders() || !tree)
            return Value::from_long(0);
        Presentation_resolver r(&c);
        std::uint16_t kind = 0;
        Source_descriptor key;
        const Auto_collector_instructions* present = as_tree ? nullptr : r.get_collector_instructions();
        if (present) {
            kind = r.get_source_kind();
            key = present->get_source_descriptor();
        } else {
            qType* type = r.get_source_type();
            if (!type)
                return Value::from_long(0);
            const iTree_definition source(type);
            c.set_source_tree(source);
            kind = source.get_kind();
            key = source.get_source_descriptor();
        }
        const std::unique_ptr<Auto_collector_instructions> made = compile_definition(*tree, r);
        if (!made || !install_instructions(r, *made, kind, key))
            return Value::from_long(0);
        p.refresh_views(command_tree, gates);
        return Value::from_long(1);
    });
}

// A presentation over another source: a contract of the same presentation for that source.
Presentation_header* header_of(Presentation_contract& c) {
    return Presentation_resolver(&c).get_presentation_header();
}

void declare_tree_definition_members(Name_space_builder& b) {
    b.ioperation("GetTreeDefinition", 0, "TreeDefinitionContainer", [](Script_machine& m, Script_item& item, Args) {
        return with_contract(item, Value(), [&m](iPresentation&, Presentation_contract& c) {
            Presentation_resolver r(&c);
            return tree_definition_of(m, r);
        });
    });
    b.ioperation("SetTreeDefinition", 1, result_integer, [](Script_machine&, Script_item& item, Args a) {
        return set_tree_definition(item, a[0], iPresentation::gate_suppression, false);
    });
    b.arg("treeDefinition", "TreeDefinitionContainer", true);
    // A histogram's own callbacks hold the count up: its definition goes through whatever the count.
    b.ioperation("SetTreeDefinitionForHistogram", 1, result_integer,
                 [](Script_machine&, Script_item& item, Args a) {
                     return set_tree_definition(item, a[0], iPresentation::gate_none, true);
                 });
    b.arg("treeDefinition", "TreeDefinitionContainer", true);
    b.ioperation("GetTreeDefinitionForSource", 1, "TreeDefinitionContainer",
                 [](Script_machine& m, Script_item& item, Args a) {
                     const variant source = kernel::binding::to_variant(a[0]);
                     return with_contract(item, Value(), [&](iPresentation&, Presentation_contract& c) {
                         Presentation_header* header = header_of(c);
                         if (!header)
                             return Value();
                         Presentation_resolver r(source, header);
                         take_source(r, a[0]);
                         return tree_definition_of(m, r);
                     });
                 });
    b.arg("source", "variant", false);
    // Answers 1 when the definition was taken for the source, else 0.
    b.ioperation("SetTreeDefinitionForSource", 2, result_integer, [](Script_machine&, Script_item& item, Args a) {
        const iTree_definition_container* tree = tree_argument(a[0]);
        const variant source = kernel::binding::to_variant(a[1]);
        return with_contract(item, Value::from_long(0), [&](iPresentation& p, Presentation_contract& c) {
            Presentation_header* header = header_of(c);
            if (!header || !tree)
                return Value::from_long(0);
            Presentation_resolver r(source, header);
            take_source(r, a[1]);
            std::uint16_t kind = 0;
            Source_descriptor key;
            const std::unique_ptr<Auto_collector_instructions> made =
                instructions_key(r, kind, key) ? compile_definition(*tree, r) : nullptr;
            if (!made || !install_instructions(r, *made, kind, key))
                return Value::from_long(0);
            p.refresh_views(command_tree,
                            iPresentation::gate_no_refresh_flag | iPresentation::gate_suppression);
            return Value::from_long(1);
        });
    });
    b.arg("treeDefinition", "TreeDefinitionContainer", true);
    b.arg("source", "variant", false);
}

void declare_settings_members(Name_space_builder& b) {
    // The presentation starts at the item: its settings record the item's id and type.
    b.ioperation("SetRootItem", 1, result_none, [](Script_machine&, Script_item& item, Args a) {
        qItem* root = kernel::binding::object_item(a[0].object());
        return with_contract(item, Value(), [root](iPresentation&, Presentation_contract& c) {
            using S = General_spreadsheet_presentation_settings;
            c.set_root_item(root ? root->get_handle() : 0);
            c.forget_general_settings();
            if (S* settings = Presentation_resolver(&c).get_general_settings()) {
                settings->set_long(S::setting_root_item_id, root ? static_cast<std::int32_t>(root->get_id_lo()) : 0);
                settings->set_long(S::setting_root_item_type_id,
                                   root ? static_cast<std::int32_t>(root->get_type_code()) : 0);
            }
            return Value();
        });
    });
    b.arg("RootItem", "item", true);
    b.ioperation("GetGeneralSettings", 0, "GeneralSpreadsheetPresentationSettings",
                 [](Script_machine& m, Script_item& item, Args) {
                     return with_contract(item, Value(), [&m](iPresentation&, Presentation_contract& c) {
                         const auto* s = Presentation_resolver(&c).get_general_settings();
                         return s ? wrap<iGeneral_settings>(m, "GeneralSpreadsheetPresentationSettings", *s)
                                  : Value();
                     });
                 });
    b.ioperation("SetGeneralSettings", 1, result_integer, [](Script_machine&, Script_item& item, Args a) {
        const auto* given = dynamic_cast<const iGeneral_settings*>(a[0].object());
        return with_contract(item, Value::from_long(0), [given](iPresentation& p, Presentation_contract& c) {
            if (!p.has_holders() || !given)
                return Value::from_long(0);
            General_spreadsheet_presentation_settings* active = Presentation_resolver(&c).get_general_settings();
            if (!active)
                return Value::from_long(0);
            if (active != given->settings.get())
                take_content(*active, *given->settings);
            p.refresh_views(command_tree,
                            iPresentation::gate_no_refresh_flag | iPresentation::gate_suppression);
            return Value::from_long(1);
        });
    });
    b.arg("Settings", "GeneralSpreadsheetPresentationSettings", true);
    b.ioperation("GetIdPresentationFilter", 0, "IdPresentationFilter", [](Script_machine& m, Script_item& item, Args) {
        return with_contract(item, Value(), [&m](iPresentation&, Presentation_contract& c) {
            const Id_presentation_filter* f = Presentation_resolver(&c).get_id_presentation_filter();
            return f ? wrap<iId_filter>(m, "IdPresentationFilter", *f) : Value();
        });
    });
    b.ioperation("SetIdPresentationFilter", 1, result_integer, [](Script_machine&, Script_item& item, Args a) {
        const auto* given = dynamic_cast<const iId_filter*>(a[0].object());
        return with_contract(item, Value::from_long(0), [given](iPresentation& p, Presentation_contract& c) {
            if (!p.has_holders() || !given)
                return Value::from_long(0);
            Id_presentation_filter* active = Presentation_resolver(&c).get_id_presentation_filter();
            if (!active)
                return Value::from_long(0);
            take_content(*active, *given->filter);
            p.refresh_views(command_tree,
                            iPresentation::gate_no_refresh_flag | iPresentation::gate_suppression);
            return Value::from_long(1);
        });
    });
    b.arg("idFilter", "IdPresentationFilter", true);
    b.ioperation("GetGridRowAttributesSet", 0, "GridRowAttributesSet", [](Script_machine& m, Script_item& item, Args) {
        auto& p = self_of(item);
        if (Presentation_contract* c = p.contract())
            (void)Presentation_resolver(c).get_grid_rows_attributes(true);
        return wrap<iGrid_row_attributes_set>(m, "GridRowAttributesSet", Ref<iPresentation>(&p));
    });
}

void declare_column_members(Name_space_builder& b) {
    static const Value invalidate = Value::from_bool(true);
    b.ioperation("SetColumnsSet", 2, result_integer, [](Script_machine&, Script_item& item, Args a) {
        const auto* set = dynamic_cast<const iColumns_set*>(a[0].object());
        const bool refresh = kernel::script::to_bool(a[1]);
        return with_contract(item, Value::from_long(0), [&](iPresentation& p, Presentation_contract& c) {
            if (!p.has_holders() || !set)
                return Value::from_long(0);
            Column_preset_definition* active = Presentation_resolver(&c).get_column_preset();
            if (!active)
                return Value::from_long(0);
            if (active != &set->preset())
                active->copy_from(set->preset());
            active->reorder_columns(0);
            // Held back: the columns' accumulated values follow their columns at once.
            if (p.suppression() != 0 || !refresh)
                active->update_accumulator_display_infos_after_columns_changed(
                    Presentation_resolver(&c).get_data_collector());
            else
                p.refresh_views(command_columns, iPresentation::gate_suppression);
            return Value::from_long(1);
        });
    });
    b.arg("columnsSet", "ColumnsSet", true);
    b.arg("invalidatePresentation", "boolean", true, &invalidate);
    // The first shown chart column takes the width; without one nothing changes.
    b.ioperation("SetGraphicColumnWidth", 1, result_none, [](Script_machine&, Script_item& item, Args a) {
        const std::int32_t width = kernel::script::to_long(a[0]);
        return with_contract(item, Value(), [width](iPresentation&, Presentation_contract& c) {
            Presentation_resolver r(&c);
            Column_preset_definition* preset = r.get_column_preset();
            for (int i = 0; preset && i < preset->get_columns_count(); ++i) {
                const Column_definition* column = preset->get_column(i);
                if (!column->is_visible() || column->get_cell_type() != cell_type_graphics)
                    continue;
                // The sheet that shows the presentation lays its columns out anew; without one nothing
                // changes.
                if (c.get_data_sheet())
                    if (auto* presenter =
                            static_cast<Data_set_spreadsheet_presenter_with_sensors*>(r.get_presenter()))
                        presenter->set_column_width(i, width, true);
                break;
            }
            return Value();
        });
    });
    b.arg("width", "integer", true);
}

// The active column preset, the general settings and the collector instructions leave the header: a
// sheet opened afresh starts from the defaults. The open sheets keep what they show.
void remove_current_contents(Presentation_contract& c) {
    Presentation_resolver r(&c);
    Presentation_header* header = r.get_presentation_header();
    if (!header)
        return;
    const auto retire = [](Presentation_component* part) {
        if (part && !part->is_owned())
            retired_parts().emplace_back(part);
    };
    if (Column_preset_definition* preset = r.get_column_preset(); preset && header->remove_component(preset))
        retire(preset);
    using S = General_spreadsheet_presentation_settings;
    if (S* settings = header->get_component<S>(S::type, 0); settings && header->remove_component(settings))
        retire(settings);
    std::uint16_t kind = 0;
    Source_descriptor key;
    if (instructions_key(r, kind, key))
        if (auto* code = header->get_component<Auto_collector_instructions>(kind, key);
            code && header->remove_component(code))
            retire(code);
}

void declare_source_members(Name_space_builder& b) {
    b.ioperation("GetCollectionName", 0, 0x4000Dul, [](Script_machine&, Script_item& item, Args) {
        return with_contract(item, Value::from_text(""), [](iPresentation&, Presentation_contract& c) {
            Presentation_resolver r(&c);
            qCollection* collection = r.get_source_kind() == source_kind_owned_collection
                                          ? c.get_source_collection()
                                          : nullptr;
            qItem* owner = collection ? collection->get_owner() : nullptr;
            const qMember* member =
                owner && owner->get_type() ? owner->get_type()->get_member(collection->get_member_no()) : nullptr;
            return Value::from_text(member ? member->name : std::string());
        });
    });
    b.ioperation("RemoveCurrentContents", 0, result_none, [](Script_machine&, Script_item& item, Args) {
        return with_contract(item, Value(), [](iPresentation&, Presentation_contract& c) {
            remove_current_contents(c);
            return Value();
        });
    });
}

// "TreeDefinitionContainer": the grouping levels, top first, as expressions on each row's item.
void declare_tree_definition_type(Name_space_builder& b) {
    if (b.set_current_symbol("TreeDefinitionContainer") || !b.define_internal_type("TreeDefinitionContainer"))
        return;
    const auto levels = [](Script_item& item) -> std::vector<Collector_group_level>& {
        return static_cast<iTree_definition_container&>(item).instructions->group_levels();
    };
    b.ioperation("GetLevelCount", 0, result_integer, [levels](Script_machine&, Script_item& item, Args) {
        return Value::from_long(static_cast<std::int32_t>(levels(item).size()));
    });
    b.ioperation("GetLevelExpression", 1, 0x4000Dul, [levels](Script_machine&, Script_item& item, Args a) {
        const std::int32_t i = kernel::script::to_long(a[0]);
        const auto& all = levels(item);
        if (i < 0 || static_cast<std::size_t>(i) >= all.size())
            throw_basic_exeption(kernel::script::err_range,
                                 "TreeDefinitionContainer.GetLevelExpression: no level " + std::to_string(i));
        return Value::from_text(all[static_cast<std::size_t>(i)].group_expression);
    });
    b.arg("level", "integer", true);
    b.ioperation("AddLevel", 1, result_integer, [levels](Script_machine&, Script_item& item, Args a) {
        const std::string expression = kernel::script::to_text(a[0]);
        auto& all = levels(item);
        if (expression.empty())
            throw_basic_exeption(kernel::script::err_type, "TreeDefinitionContainer.AddLevel needs an expression");
        if (all.size() >= max_group_levels)
            throw_basic_exeption(kernel::script::err_range, "TreeDefinitionContainer.AddLevel: too many levels");
        all.push_back(Collector_group_level{expression, Collector_sort_direction::ascending, ""});
        return Value::from_long(static_cast<std::int32_t>(all.size()));
    });
    b.arg("expression", "string", false);
    b.ioperation("ClearLevels", 0, result_none, [levels](Script_machine&, Script_item& item, Args) {
        levels(item).clear();
        return Value();
    });
}

// "GeneralSpreadsheetPresentationSettings": the settings by their numbers, whole numbers or texts.
void declare_settings_type(Name_space_builder& b) {
    const char* name = "GeneralSpreadsheetPresentationSettings";
    if (b.set_current_symbol(name) || !b.define_internal_type(name))
        return;
    const auto settings = [](Script_item& item) -> General_spreadsheet_presentation_settings& {
        return *static_cast<iGeneral_settings&>(item).settings;
    };
    b.ioperation("GetValue", 1, "long", [settings](Script_machine&, Script_item& item, Args a) {
        return Value::from_long(settings(item).get_expression_long(0, kernel::script::to_long(a[0])));
    });
    b.arg("id", "integer", true);
    b.ioperation("GetText", 1, 0x4000Dul, [settings](Script_machine&, Script_item& item, Args a) {
        return Value::from_text(settings(item).get_expression_def(0, kernel::script::to_long(a[0])).str());
    });
    b.arg("id", "integer", true);
    b.ioperation("SetValue", 2, result_none, [settings](Script_machine&, Script_item& item, Args a) {
        const std::int32_t id = kernel::script::to_long(a[0]);
        if (a[1].type() == kernel::script::Vt::text) {
            settings(item).remove_expression_def(0, id);
            settings(item).add_expression_def(vq_string(kernel::script::to_text(a[1]).c_str()), 0, id);
        } else {
            settings(item).set_long(id, kernel::script::to_long(a[1]));
        }
        return Value();
    });
    b.arg("id", "integer", true);
    b.arg("value", "variant", false);
    b.ioperation("HasValue", 1, result_integer, [settings](Script_machine&, Script_item& item, Args a) {
        return Value::from_long(settings(item).has_expression_def(0, kernel::script::to_long(a[0])) ? 1 : 0);
    });
    b.arg("id", "integer", true);
}

Presented_item_id id_of(qItem* item) {
    return Presented_item_id{item->get_id_hi(), item->get_id_lo()};
}

qItem* filter_item(const Value& v, const char* operation) {
    qItem* item = kernel::binding::object_item(v.object());
    if (!item)
        throw_basic_exeption(kernel::script::err_type, std::string("IdPresentationFilter.") + operation +
                                                           " needs an item");
    return item;
}

// "IdPresentationFilter": the items a presentation shows; an empty filter shows them all.
void declare_id_filter_type(Name_space_builder& b) {
    if (b.set_current_symbol("IdPresentationFilter") || !b.define_internal_type("IdPresentationFilter"))
        return;
    const auto filter = [](Script_item& item) -> Id_presentation_filter& {
        return *static_cast<iId_filter&>(item).filter;
    };
    b.ioperation("Add", 1, result_integer, [filter](Script_machine&, Script_item& item, Args a) {
        Id_presentation_filter& f = filter(item);
        if (f.ids().size() >= Id_presentation_filter::max_ids)
            throw_basic_exeption(kernel::script::err_range, "IdPresentationFilter.Add: the filter is full");
        return Value::from_long(f.add(id_of(filter_item(a[0], "Add"))) ? 1 : 0);
    });
    b.arg("item", "item", true);
    b.ioperation("Remove", 1, result_integer, [filter](Script_machine&, Script_item& item, Args a) {
        return Value::from_long(filter(item).remove(id_of(filter_item(a[0], "Remove"))) ? 1 : 0);
    });
    b.arg("item", "item", true);
    b.ioperation("Contains", 1, result_integer, [filter](Script_machine&, Script_item& item, Args a) {
        return Value::from_long(filter(item).contains(id_of(filter_item(a[0], "Contains"))) ? 1 : 0);
    });
    b.arg("item", "item", true);
    b.ioperation("Clear", 0, result_none, [filter](Script_machine&, Script_item& item, Args) {
        filter(item).clear();
        return Value();
    });
    b.ioperation("GetCount", 0, result_integer, [filter](Script_machine&, Script_item& item, Args) {
        return Value::from_long(static_cast<std::int32_t>(filter(item).ids().size()));
    });
}

// "GridRowAttributesSet": the rows' attributes per level that the presentation keeps.
void declare_grid_rows_type(Name_space_builder& b) {
    if (b.set_current_symbol("GridRowAttributesSet") || !b.define_internal_type("GridRowAttributesSet"))
        return;
    b.ioperation("GetCount", 0, result_integer, [](Script_machine&, Script_item& item, Args) {
        const Grid_rows_attributes* a = static_cast<iGrid_row_attributes_set&>(item).attributes();
        return Value::from_long(a ? static_cast<std::int32_t>(a->attributes().size()) : 0);
    });
}

} // namespace presentation_parts

void declare_gui_tree_definition_members(Name_space_builder& b) {
    using namespace presentation_parts;
    b.ioperation("GetTreeDefinition", 2, "TreeDefinitionContainer", [](Script_machine& m, Script_item&, Args a) {
        const std::string name = kernel::script::to_text(a[1]);
        if (name.empty())
            return Value();
        Presentation_resolver r(vq_string(name.c_str()), kernel::binding::to_variant(a[0]));
        take_source(r, a[0]);
        return tree_definition_of(m, r);
    });
    b.arg("source", "variant", false);
    b.arg("presentationName", "string", false);
    // The presentation of that name takes the definition for the source; the view the user worked in
    // shows it anew when it shows that presentation.
    b.ioperation("SetTreeDefinition", 3, result_none, [](Script_machine&, Script_item&, Args a) {
        const iTree_definition_container* tree = tree_argument(a[0]);
        const std::string name = kernel::script::to_text(a[2]);
        if (!tree || name.empty())
            return Value();
        Presentation_resolver r(vq_string(name.c_str()), kernel::binding::to_variant(a[1]));
        take_source(r, a[1]);
        std::uint16_t kind = 0;
        Source_descriptor key;
        const std::unique_ptr<Auto_collector_instructions> made =
            instructions_key(r, kind, key) ? compile_definition(*tree, r) : nullptr;
        Auto_collector_instructions* installed = made ? install_instructions(r, *made, kind, key) : nullptr;
        User_assistance_interface* holder = installed ? active_view() : nullptr;
        Presentation_info_record record;
        if (holder == nullptr || holder->get_presentation_info(&record) != 1 || record.contract == nullptr)
            return Value();
        // A view over that presentation and source collects with the new definition at once.
        Presentation_contract* shown = record.contract;
        Presentation_resolver active(shown);
        const Source_descriptor* d = active.get_source_descriptor();
        if (active.get_presentation_header() == r.get_presentation_header() &&
            active.get_source_kind() == kind && d && *d == key)
            shown->set_collector_instructions(installed);
        request_content_update(holder, command_tree);
        return Value();
    });
    b.arg("treeDefinition", "TreeDefinitionContainer", true);
    b.arg("source", "variant", false);
    b.arg("presentationName", "string", false);
}

Auto_collector_instructions* install_in_headers(Presentation_resolver& r,
                                                const Auto_collector_instructions& from, std::uint16_t kind,
                                                const Source_descriptor& key) {
    Presentation_header* header = r.get_presentation_header();
    if (!header)
        return nullptr;
    Auto_collector_instructions* installed = nullptr;
    Presentation_header* named = r.get_named_presentation();
    for (Presentation_header* into : {header, named == header ? nullptr : named}) {
        if (!into)
            continue;
        std::unique_ptr<Auto_collector_instructions> copy = from.flat_copy();
        copy->type_id = kind;
        copy->set_source_descriptor(key);
        if (!installed)
            installed = copy.get();
        std::unique_ptr<Auto_collector_instructions> old;
        into->put_component(copy.release(), &old);
        if (old)
            presentation_parts::retired_parts().push_back(std::move(old));
    }
    return installed;
}

void register_presentation_part_types(Name_space_builder& b) {
    using namespace presentation_parts;
    declare_tree_definition_type(b);
    declare_settings_type(b);
    declare_id_filter_type(b);
    declare_grid_rows_type(b);
}

void declare_presentation_part_members(Name_space_builder& b) {
    using namespace presentation_parts;
    declare_source_members(b);
    declare_tree_definition_members(b);
    declare_settings_members(b);
    declare_column_members(b);
}

} // namespace script_types
