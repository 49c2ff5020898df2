// The components a view needs, found in the presentation header (current array, base default,
// repository defaults, repository actives) or made and filed when missing: column preset, grid rows
// attributes, expand/collapse lookup, saved tree path and id filter.
#include "presentation/Presentation_resolver.h"

#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/qType.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using CPD = Column_preset_definition;

Component_signature signature_of(const Contract_component_key& key) {
    return Component_signature{key.descriptor, key.type_id};
}

// One text column per property of the type, its value read straight from the row's item.
std::unique_ptr<CPD> build_columns_from_type(qType* type, const Column_preset_key& key) {
    if (!type)
        return nullptr;
    auto preset = std::make_unique<CPD>(key);
    for (int no = 0; no < type->get_members_count(); ++no) {
        const qMember* m = type->get_member(no);
        if (!m || m->kind != member_property)
            continue;
        Column_definition column(preset->get_columns_count() + 1, vq_string(m->name.c_str()), 2000, 1);
        column.add_expression_set(vq_string(("self." + m->name).c_str()), 0, 1);
        preset->add_column(column);
    }
    if (preset->get_columns_count() == 0)
        return nullptr;
    return preset;
}

// The columns a combo's list names in its columns source: entries split at ';' outside quotes, a
// leading "key:" marking the key column. A plain name is a property of the element.
std::vector<std::string> combo_column_expressions(const std::string& source) {
    std::vector<std::string> out;
    const auto add = [&](std::string text) {
        const auto trim = [](std::string& t) {
            const std::size_t a = t.find_first_not_of(" \t\r\n");
            const std::size_t b = t.find_last_not_of(" \t\r\n");
            t = a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
        };
        trim(text);
        if (text.size() > 3 && text.compare(0, 3, "key") == 0) {
            std::string rest = text.substr(3);
            trim(rest);
            if (!rest.empty() && rest[0] == ':') {
                text = rest.substr(1);
                trim(text);
            }
        }
        if (text.empty())
            return;
        const bool plain = std::all_of(text.begin(), text.end(),
                                       [](unsigned char ch) { return std::isalnum(ch) || ch == '_'; });
        out.push_back(plain ? "self." + text : text);
    };
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= source.size(); ++i) {
        if (i < source.size() && source[i] == '"')
            quoted = !quoted;
        if (i == source.size() || (source[i] == ';' && !quoted)) {
            add(source.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

std::string column_caption(const std::string& expression) {
    return expression.compare(0, 5, "self.") == 0 ? expression.substr(5) : expression;
}

// A text column for each expression of a combo's columns source.
std::unique_ptr<CPD> build_columns_from_source(const std::vector<std::string>& expressions,
                                               const Column_preset_key& key) {
    if (expressions.empty())
        return nullptr;
    auto preset = std::make_unique<CPD>(key);
    // A lone column takes most of the list's narrowest width, so that a long name shows whole.
    const std::int32_t width = expressions.size() == 1 ? 3800 : 2500;
    for (const std::string& e : expressions) {
        Column_definition column(preset->get_columns_count() + 1, vq_string(column_caption(e).c_str()), width,
                                 1);
        column.add_expression_set(vq_string(e.c_str()), 0, 1);
        preset->add_column(column);
    }
    return preset;
}

// Whether a preset shows just the expressions, in their order.
bool shows_just(const CPD& preset, const std::vector<std::string>& expressions) {
    if (preset.get_columns_count() != static_cast<int>(expressions.size()))
        return false;
    for (int i = 0; i < preset.get_columns_count(); ++i) {
        const Column_definition* column = preset.get_column(i);
        if (!column || std::string(column->get_expression_def(0, 1).c_str()) != expressions[i])
            return false;
    }
    return true;
}

template <class T> void take_out(Presentation_header* header, T* component) {
    if (header)
        header->remove_component(component);
    if (!component->is_owned())
        delete component;
}

} // namespace

Column_preset_key Presentation_resolver::column_preset_key(const Presentation_header* header) const {
    return Column_preset_key{0, header ? header->get_signature().get_name() : vq_string()};
}

Column_preset_definition* Presentation_resolver::get_column_preset() {
    Presentation_contract& k = c();
    if (k.m_pColumnPreset)
        return k.m_pColumnPreset;
    Presentation_header* h = get_presentation_header();
    if (!h)
        return nullptr;
    const Column_preset_key key = column_preset_key(h);
    // An open-combo list shows the columns its texts name, never a saved preset.
    if (k.is_fixed()) {
        k.m_pColumnPreset =
            file(h, build_columns_from_source(combo_column_expressions(k.get_combo_column_texts()[0].c_str()),
                                              key));
        return k.m_pColumnPreset;
    }
    // A combo's list that names its columns shows those, whatever the element's presentations show.
    if (const std::vector<std::string> named =
            combo_column_expressions(k.get_combo_column_texts()[0].c_str());
        !named.empty()) {
        CPD* kept = h->get_component<CPD>(CPD::type, key);
        k.m_pColumnPreset =
            kept && shows_just(*kept, named) ? kept : file(h, build_columns_from_source(named, key));
        return k.m_pColumnPreset;
    }
    CPD* preset = nullptr;
    if (!k.m_request.test(request_rebuild_column_preset)) {
        if (!k.m_request.test(request_named_column_preset)) {
            preset = h->get_component<CPD>(CPD::type, key);
        } else {
            k.m_request.set(request_named_column_preset, false);
            if (Presentation_header* named = get_named_presentation()) {
                if (CPD* theirs = named->get_component<CPD>(CPD::type, column_preset_key(named))) {
                    auto copy = clone_as(*theirs);
                    copy->set_key(key);
                    preset = file(h, std::move(copy));
                }
            } else {
                preset = h->activate_default<CPD>(CPD::type, key);
            }
        }
    }
    k.m_request.set(request_named_column_preset, false);
    k.m_request.set(request_rebuild_column_preset, false);
    if (!preset)
        if (auto built =
                get_knob()->build_column_preset(k.m_nKnobParameter, k.m_strSignature, k.m_viewRect, &k)) {
            built->set_key(key);
            preset = file(h, std::move(built));
        }
    if (!preset && get_named_presentation())
        if (CPD* adopted = adopt_named_column_presets()) {
            auto copy = clone_as(*adopted);
            preset = file(h, std::move(copy));
        }
    if (!preset)
        preset = file(h, build_columns_from_type(get_element_type(), key));
    k.m_pColumnPreset = preset;
    return preset;
}

Column_preset_definition* Presentation_resolver::adopt_named_column_presets() {
    Presentation_header* named = get_named_presentation();
    Presentation_header* h = get_presentation_header();
    if (!named || !h)
        return nullptr;
    const Column_preset_key key = column_preset_key(h);
    Column_preset_iterator it(named, CPD::type, column_preset_key(named));
    while (it.next()) {
        Presentation_header* walked = it.get_walked_header();
        const CPD* found = Component_array<CPD>(walked->get_base_content_array()).get_at(it.get_index());
        if (!found)
            continue;
        auto copy = clone_as(*found);
        copy->set_key(key);
        if (found->is_default())
            h->save_as_default(*copy, found->get_preset_name());
        else
            h->save_as_preset(*copy, found->get_preset_name());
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
