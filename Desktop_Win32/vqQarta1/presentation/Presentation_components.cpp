// The components a view needs, found in the presentation header (current array, base default,
// repository defaults, repository actives) or made and filed when missing: column preset, grid rows
// attributes, expand/collapse lookup, saved tree path and id filter.
#include "presentation/Presentation_resolver.h"

#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/presentation/Data_columns_builder.h"
#include "vqkernel/qType.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using CPD = Column_preset_definition;

Component_signature signature_of(const Contract_component_key& key) {
    return Component_signature{key.descriptor, key.type_id};
}

template <class T> void take_out(Presentation_header* header, T* component) {
    if (header)
        header->remove_component(component);
    if (!component->is_owned())
        delete component;
}

} // namespace

Column_preset_key Presentation_resolver::column_preset_key(const Presentation_header*) const {
    return Column_preset_definition::presentation_key();
}

std::int32_t Presentation_resolver::get_combo_column_option() {
    std::int32_t option = 0;
    if (c().m_request.test(request_combo_preset_option))
        option += Data_columns_builder::combo_option_preset;
    if (get_source_kind() == source_kind_owned_collection)
        option += Data_columns_builder::combo_option_owned_collection;
    return option;
}

Column_preset_definition* Presentation_resolver::get_column_preset() {
    Presentation_contract& k = c();
    if (k.m_pColumnPreset)
        return k.m_pColumnPreset;
    // An open-combo list shows the columns its texts name, never a saved preset: built each time the
    // cache is empty, and kept by the contract rather than the presentation.
    if (k.is_fixed()) {
        const Data_columns_builder builder;
        k.m_comboPreset = builder.build_column_preset_for_combobox(k.m_comboTexts, get_combo_column_option(),
                                                                   get_row_type());
        k.m_pColumnPreset = k.m_comboPreset.get();
        return k.m_pColumnPreset;
    }
    Presentation_header* h = get_presentation_header();
    if (!h)
        return nullptr;
    const Column_preset_key key = column_preset_key(h);
    CPD* preset = nullptr;
    if (!k.m_request.test(request_rebuild_column_preset)) {
        if (!k.m_request.test(request_named_column_preset)) {
            preset = h->get_component<CPD>(CPD::type, key);
        } else {
            k.m_request.set(request_named_column_preset, false);
            if (Presentation_header* named = get_named_presentation()) {
                if (CPD* theirs = named->get_component<CPD>(CPD::type, key))
                    preset = file(h, clone_as(*theirs));
            } else {
                preset = h->activate_saved<CPD>(CPD::type, key);
            }
        }
    }
    k.m_request.set(request_named_column_preset, false);
    k.m_request.set(request_rebuild_column_preset, false);
    // Neither the header nor a named presentation gives one: the knob may build it.
    if (!preset && get_named_presentation())
        if (CPD* adopted = adopt_named_column_presets())
            preset = file(h, clone_as(*adopted));
    if (!preset)
        if (Spreadsheet_manipulator_knob* knob = get_knob())
            if (auto built =
                    knob->build_column_preset(presented_object(), k.m_strSignature, k.m_viewRect, &k)) {
                built->set_key(key);
                preset = file(h, std::move(built));
            }
    if (!preset) {
        // Built: from what the collector collects, else from the element type's properties.
        if (get_source_kind() != contract_source_kind_none)
            if (Auto_data_collector* collector = get_data_collector()) {
                collector->set_row_type(get_source_type());
                if (Data_columns_builder(key).build_columns_for_presentation(h, k.m_nColumnBuildOption,
                                                                             collector))
                    preset = h->find_current<CPD>(CPD::type, key);
            }
        if (!preset && Data_columns_builder(key).build_columns_from_type(h, get_element_type()))
            preset = h->find_current<CPD>(CPD::type, key);
    }
    k.m_pColumnPreset = preset;
    k.m_nRowAttributeColumn = -2; // looked for again in these columns
    // A tree column (TREE 4, LTREE 6) draws the rows' tree lines: the contract keeps their preview.
    constexpr std::uint8_t tree_cell = 4, ltree_cell = 6;
    bool tree = false;
    for (int i = 0; preset && !tree && i < preset->get_columns_count(); ++i) {
        const Column_definition* column = preset->get_column(i);
        tree = column->is_visible() &&
               (column->get_cell_type() == tree_cell || column->get_cell_type() == ltree_cell);
    }
    k.set_tree_preview(tree);
    return preset;
}

Column_preset_definition* Presentation_resolver::adopt_named_column_presets() {
    Presentation_header* named = get_named_presentation();
    Presentation_header* h = get_presentation_header();
    if (!named || !h || named == h)
        return nullptr;
    const Column_preset_key key = column_preset_key(h);
    // Each saved preset of the named presentation (its own first, then its base repositories'): made
    // active there and copied here, as the default when it is the default.
    std::vector<std::pair<vq_string, bool>> walked;
    {
        Column_preset_iterator it(named, CPD::type, key);
        while (it.next()) {
            const CPD* found =
                Component_array<CPD>(it.get_walked_header()->get_base_content_array()).get_at(it.get_index());
            if (found)
                walked.emplace_back(found->get_preset_name(), found->is_default());
        }
    }
    for (const auto& [name, is_default] : walked) {
        CPD* active = activate_saved_column_preset(named, CPD::type, key, name);
        if (!active)
            continue;
        if (is_default)
            h->save_as_default(*active, name);
        else
            h->save_as_preset(*active, name);
    }
    // The column templates come along: the named presentation's are appended to this header's.
    using Templates = Column_templates_definition;
    if (Templates* theirs = named->get_component<Templates>(Templates::type, 0)) {
        Templates* mine = h->get_component<Templates>(Templates::type, 0);
        if (!mine)
            mine = file(h, std::make_unique<Templates>(0));
        if (mine && mine != theirs)
            for (const Column_definition& column : theirs->columns())
                mine->columns().insert_at(column);
    }
    CPD* result = nullptr;
    Component_array<CPD>(h->get_base_content_array()).find_default(CPD::type, key, &result);
    return result;
}

Grid_rows_attributes* Presentation_resolver::get_grid_rows_attributes(bool create) {
    Presentation_contract& k = c();
    if (k.m_pGridRows)
        return k.m_pGridRows;
    const std::uint16_t kind = get_source_kind();
    Presentation_header* h = get_presentation_header();
    if (kind == 0 || kind == contract_source_kind_none || !h)
        return nullptr;
    const Source_descriptor& key = k.m_descriptor;
    Grid_rows_attributes* found = h->get_component<Grid_rows_attributes>(Grid_rows_attributes::type, key);
    if (!found && create)
        found = file(h, std::make_unique<Grid_rows_attributes>(key));
    k.m_pGridRows = found;
    return found;
}

std::int32_t Presentation_resolver::get_row_attribute_column() {
    Presentation_contract& k = c();
    if (k.m_nRowAttributeColumn != -2)
        return k.m_nRowAttributeColumn;
    constexpr int is_row_attribute_column = 74;
    std::int32_t found = -1;
    if (Column_preset_definition* preset = get_column_preset()) {
        for (int i = 0; i < preset->get_columns_count() && found < 0; ++i) {
            const Column_definition* column = preset->get_column(i);
            Expression_definition e;
            if (!column || !column->get_expression_def(0, is_row_attribute_column, e))
                continue;
            // Written as a number, or kept as one.
            const std::int32_t value = e.has_text() ? std::atoi(e.text.c_str()) : e.long_value;
            if (value > 0)
                found = i;
        }
    }
    k.m_nRowAttributeColumn = found;
    return found;
}

CE_Lookup* Presentation_resolver::find_ce_lookup() {
    Presentation_contract& k = c();
    if (k.m_pCeLookup || k.m_state.test(state_ce_lookup_looked_up))
        return k.m_pCeLookup;
    k.m_state.set(state_ce_lookup_looked_up);
    Presentation_header* h = get_presentation_header();
    const std::uint16_t kind = get_source_kind();
    if (!h || kind == 0 || kind == contract_source_kind_none)
        return nullptr;
    k.m_pCeLookup = h->get_component<CE_Lookup>(CE_Lookup::type, signature_of(*get_ce_lookup_key()));
    return k.m_pCeLookup;
}

CE_Lookup* Presentation_resolver::get_ce_lookup() {
    Presentation_contract& k = c();
    if (k.m_pCeLookup)
        return k.m_pCeLookup;
    const std::uint16_t kind = get_source_kind();
    Presentation_header* h = get_presentation_header();
    if (!h || kind == 0 || kind == contract_source_kind_none)
        return nullptr;
    const Component_signature key = signature_of(*get_ce_lookup_key());
    CE_Lookup* found = h->get_component<CE_Lookup>(CE_Lookup::type, key);
    if (!found)
        found = file(h, std::make_unique<CE_Lookup>(key));
    k.m_state.set(state_ce_lookup_looked_up);
    k.m_pCeLookup = found;
    return found;
}

void Presentation_resolver::remove_ce_lookup() {
    Presentation_contract& k = c();
    if (!k.m_pCeLookup)
        return;
    take_out(k.m_pHeader, k.m_pCeLookup);
    k.m_pCeLookup = nullptr;
    k.m_state.set(state_ce_lookup_looked_up, false);
}

Tree_path_component* Presentation_resolver::get_saved_tree_path() {
    Presentation_contract& k = c();
    if (k.get_refresh_request() != request_refresh_tree_path)
        return nullptr;
    if (k.m_pTreePath || k.m_state.test(state_tree_path_looked_up))
        return k.m_pTreePath;
    k.m_state.set(state_tree_path_looked_up);
    Presentation_header* h = get_presentation_header();
    const std::uint16_t kind = get_source_kind();
    if (!h || kind == 0 || kind == contract_source_kind_none)
        return nullptr;
    k.m_pTreePath =
        h->get_component<Tree_path_component>(Tree_path_component::type, signature_of(*get_tree_path_key()));
    return k.m_pTreePath;
}

Tree_path_component* Presentation_resolver::get_or_create_tree_path() {
    Presentation_contract& k = c();
    if (k.get_refresh_request() != request_refresh_tree_path)
        return nullptr;
    const std::uint16_t kind = get_source_kind();
    Presentation_header* h = get_presentation_header();
    if (!h || kind == 0 || kind == contract_source_kind_none)
        return nullptr;
    if (k.m_pTreePath)
        return k.m_pTreePath;
    const Component_signature key = signature_of(*get_tree_path_key());
    Tree_path_component* found = h->get_component<Tree_path_component>(Tree_path_component::type, key);
    // A path of another format is not read: it goes, and a fresh one takes its place.
    if (found && found->get_format_mark() != Tree_path_component::format_mark) {
        take_out(h, found);
        found = nullptr;
    }
    if (!found)
        found = file(h, std::make_unique<Tree_path_component>(key));
    k.m_state.set(state_tree_path_looked_up);
    k.m_pTreePath = found;
    return found;
}

void Presentation_resolver::remove_tree_path() {
    Presentation_contract& k = c();
    if (!k.m_pTreePath)
        return;
    take_out(k.m_pHeader, k.m_pTreePath);
    k.m_pTreePath = nullptr;
    k.m_state.set(state_tree_path_looked_up, false);
}

Id_presentation_filter* Presentation_resolver::get_id_presentation_filter() {
    Presentation_contract& k = c();
    if (k.m_pIdFilter)
        return k.m_pIdFilter;
    Presentation_header* h = get_presentation_header();
    if (!h)
        return nullptr;
    using F = Id_presentation_filter;
    F* found = h->get_component<F>(F::type, 0);
    if (!found) {
        Presentation_header* named = get_named_presentation();
        F* theirs = named ? named->get_component<F>(F::type, 0) : nullptr;
        found = file(h, theirs ? clone_as(*theirs) : std::make_unique<F>(0));
    }
    k.m_pIdFilter = found;
    return found;
}
