#include "column_editor/Column_editor.h"

#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_names.h"

#include "presentation/Presentation_resolver.h"
#include "vqkernel/dataset/collector.h"

#include <algorithm>
#include <cctype>
#include <string>

using Settings = General_spreadsheet_presentation_settings;

namespace {

constexpr std::uint16_t preset_type = Column_preset_definition::type;
constexpr std::uint16_t settings_type = Settings::type;
constexpr std::uint16_t templates_type = Column_templates_definition::type;

int expression_sets_of(const Column_preset_definition& preset) {
    int sets = 0;
    for (const Column_definition& c : preset.columns())
        sets = std::max(sets, c.get_max_expression_index() + 1);
    return sets;
}

template <class T> T* active_or_new(Presentation_header& header, std::uint16_t type, bool& made) {
    made = false;
    if (T* found = header.get_component<T>(type, typename T::Key{}))
        return found;
    made = true;
    T* c = std::make_unique<T>().release();
    header.put_component(c);
    return c;
}

} // namespace

Column_editor::Column_editor() {
    // 1000 x 500 centred on the screen, no larger than the screen.
    set_window_size(1000, 500);
}

// The presentation's active instructions for the source: by its descriptor, else the first of the kind.
static Auto_collector_instructions* active_instructions(Presentation_header& header, int kind,
                                                        const Source_descriptor* descriptor) {
    if (descriptor)
        return header.get_component<Auto_collector_instructions>(static_cast<std::uint16_t>(kind),
                                                                 *descriptor);
    header.fill_current_content_array_if_needed();
    const Component_content_array& current = *header.get_current_content_array();
    // A presentation shown over another source than those it files instructions for collects as its
    // sheets do: by the first instructions it has.
    for (const bool same_kind : {true, false})
        for (int i = 0; i < current.get_count(); ++i) {
            Presentation_component* c = current.get_at(i);
            if ((c->type_id == kind || !same_kind) && c->is_active())
                if (auto* found = dynamic_cast<Auto_collector_instructions*>(c))
                    return found;
        }
    return nullptr;
}

// The column preset of the header a view shows, for a presentation that has none: saved into the
// presentation as its default "AUTO " (put in use directly when it is kept in the current content only).
static Column_preset_definition* borrow_shown_preset(Presentation_header& header, Presentation_header& shown,
                                                     const Column_preset_key& key) {
    Column_preset_definition* found = shown.get_component<Column_preset_definition>(preset_type, key);
    if (!found)
        return nullptr;
    if (!header.save_as_default(*found, vq_string("AUTO "))) {
        std::unique_ptr<Column_preset_definition> copy = clone_as(*found);
        copy->flags = static_cast<std::uint16_t>(
            (copy->flags | Presentation_component::flag_active) &
            ~(Presentation_component::flag_default | Presentation_component::flag_owned));
        header.put_component(copy.release());
    }
    return header.get_component<Column_preset_definition>(preset_type, key);
}

int Column_editor::edit(Presentation_header* header, const Source_descriptor* descriptor, int source_kind,
                        Presentation_header* shown) {
    Column_editor editor(header, descriptor, source_kind, nullptr, shown);
    return editor.run();
}

Column_editor::Column_editor(Presentation_header* header, const Source_descriptor* descriptor,
                             int source_kind, Presentation_contract* source, Presentation_header* shown)
    : Column_editor() {
    m_pSource = source;
    m_pDescriptor = descriptor;
    if (!header)
        return;
    // A source that cannot be resolved (kind 0: a histogram's, whose rows the histogram collects itself)
    // is edited as a presentation without data source.
    if (source_kind == 0)
        source_kind = source_none;
    // A data source is collected by instructions: without any there is nothing the editor could show
    // its levels from, and it stays invalid.
    const bool needs_instructions = source_kind != source_none;
    Column_preset_definition* found = nullptr;
    Auto_collector_instructions* instructions = nullptr;
    const Column_preset_key key = Column_preset_definition::presentation_key();
    if (!source || Presentation_resolver(source).get_presentation_header() != header) {
        // Without a contract of the presentation (none given, or one presenting another presentation,
        // whose instructions and preset are not those "OK" writes into), the presentation itself is
        // read: its instructions for the source and its column preset.
        instructions = needs_instructions ? active_instructions(*header, source_kind, descriptor) : nullptr;
        if (needs_instructions && !instructions)
            return;
        found = header->get_component<Column_preset_definition>(preset_type, key);
        if (!found && shown && shown != header)
            found = borrow_shown_preset(*header, *shown, key);
        bind(header, source_kind, instructions, found);
        return;
    }
    Presentation_resolver resolver(source);
    if (needs_instructions) {
        instructions = shown ? resolver.get_source_instructions() : resolver.get_collector_instructions();
        if (!instructions)
            return;
    }
    found = resolver.get_column_preset();
    if (!found && shown && shown != header)
        found = borrow_shown_preset(*header, *shown, key);
    if (!bind(header, source_kind, instructions, found))
        return;
    if (source_kind == source_none)
        if (const Auto_data_collector* collector = resolver.get_data_collector())
            m_nExpressionSets = std::max(m_nExpressionSets, collector->get_expression_sets_count());
}

bool Column_editor::open(Presentation_header* header, int source_kind, const Source_descriptor* descriptor,
                         Presentation_header* shown) {
    m_pHeader = nullptr;
    m_pDescriptor = descriptor;
    if (!header)
        return false;
    // A presentation that files no instructions (a histogram's, whose rows its tool collects) is edited
    // all the same, without data levels.
    Auto_collector_instructions* instructions =
        source_kind != source_none ? active_instructions(*header, source_kind, descriptor) : nullptr;
    const Column_preset_key key = Column_preset_definition::presentation_key();
    Column_preset_definition* active = header->get_component<Column_preset_definition>(preset_type, key);
    if (!active && shown && shown != header)
        active = borrow_shown_preset(*header, *shown, key);
    return bind(header, source_kind, instructions, active);
}

bool Column_editor::bind(Presentation_header* header, int source_kind,
                         Auto_collector_instructions* instructions, Column_preset_definition* found) {
    m_pHeader = nullptr;
    m_pInstructions = nullptr;
    m_levels.remove_all();
    m_bHasTree = false;
    if (!header || !found)
        return false;
    m_presetKey = Column_preset_definition::presentation_key();
    // A preset the resolver found elsewhere (a second presentation, a repository, the knob) is what the
    // presentation uses from now on when it has none of its own: "OK" writes into it.
    Column_preset_definition* active =
        header->get_component<Column_preset_definition>(preset_type, m_presetKey);
    if (!active) {
        header->put_component(kernel::presentation_detail::as_active_copy(*found).release());
        active = header->get_component<Column_preset_definition>(preset_type, m_presetKey);
        if (!active)
            return false;
    }
    m_pHeader = header;
    m_nSourceKind = source_kind;
    m_pInstructions = instructions;
    m_preset.copy_from(*found);
    m_preset.set_key(m_presetKey);
    m_nLayout = source_kind == source_none || found->get_orientation() != 2 ? 1 : 2;
    m_nExpressionSets = expression_sets_of(m_preset);
    m_pSettings = active_or_new<Settings>(*header, settings_type, m_bMadeSettings);
    m_pTemplates = active_or_new<Column_templates_definition>(*header, templates_type, m_bMadeTemplates);
    m_startPreset = clone_as(*active);
    m_startInstructions = instructions ? clone_as(*instructions) : nullptr;
    m_startSettings = clone_as(*m_pSettings);
    m_startTemplates = clone_as(*m_pTemplates);
    m_bPresetReplaced = false;
    m_bDataChanged = false;
    return true;
}

Column_preset_definition* Column_editor::get_active_preset() {
    return m_pHeader ? m_pHeader->get_component<Column_preset_definition>(preset_type, m_presetKey) : nullptr;
}

std::vector<vq_string> Column_editor::fill_preset_list() {
    std::vector<vq_string> names;
    if (!m_pHeader)
        return names;
    Preset_iterator<Column_preset_definition> it(m_pHeader, preset_type, m_presetKey);
    while (it.next())
        names.push_back(it.get_preset_name());
    return names;
}

// The saved preset of that name: the presentation's own, else the first of its base repositories'.
template <class T>
static const T* find_saved(Presentation_header& header, std::uint16_t type, const typename T::Key& key,
                           const vq_string& name) {
    Preset_iterator<T> it(&header, type, key);
    while (it.next())
        if (it.get_preset_name() == name)
            return Component_array<T>(it.get_walked_header()->get_base_content_array()).get_at(it.get_index());
    return nullptr;
}

// The component takes another's values and keeps its own flags and name: the sheets showing the
// presentation hold on to it.
static void assign_keeping_head(Settings& to, const Settings& from) {
    const std::uint16_t flags = to.flags;
    const vq_string name = to.preset_name;
    to = from;
    to.flags = flags;
    to.preset_name = name;
}

static void put_instructions(Auto_collector_instructions& in_use, const Auto_collector_instructions& made);

// The components in use take the saved ones' values in place, so that no sheet showing the presentation
// is left with one that went.
Column_preset_definition* Column_editor::activate_saved_preset(const vq_string& name) {
    Column_preset_definition* active = get_active_preset();
    const Column_preset_definition* saved =
        m_pHeader ? find_saved<Column_preset_definition>(*m_pHeader, preset_type, m_presetKey, name) : nullptr;
    if (!active || !saved)
        return nullptr;
    active->copy_from(*saved);
    return active;
}

bool Column_editor::select_preset(const vq_string& name) {
    const Column_preset_definition* active = activate_saved_preset(name);
    if (!active)
        return false;
    const Column_preset_definition* saved = active;
    if (const Settings* settings = find_saved<Settings>(*m_pHeader, settings_type, 0, name))
        assign_keeping_head(*m_pSettings, *settings);
    const int sets_before = m_nExpressionSets;
    m_preset.copy_from(*saved);
    // The instructions saved under the name: usable ones are collected by from now on; others (of an
    // older kind) give way to those in force, which are saved under the name in their place. Either way
    // the levels are built again when next needed.
    if (m_pInstructions)
        if (const Auto_collector_instructions* ins = find_saved<Auto_collector_instructions>(
                *m_pHeader, m_pInstructions->type_id, m_pInstructions->get_key(), name)) {
            if (ins->is_usable())
                put_instructions(*m_pInstructions, *ins);
            else
                m_pHeader->save_as_preset(*m_pInstructions, name);
            m_levels.remove_all();
            m_bHasTree = false;
            m_bDataChanged = true;
        }
    m_nExpressionSets = std::max(sets_before, expression_sets_of(m_preset));
    m_bPresetReplaced = true;
    return true;
}

void Column_editor::save_preset_under(const vq_string& name) {
    if (!m_pHeader)
        return;
    // The levels as edited go with the preset: instructions compiled from them.
    std::unique_ptr<Auto_collector_instructions> compiled;
    if (m_pInstructions) {
        ensure_tree_preview();
        compiled = compile_collector_instructions(nullptr);
    }
    if (vq_string_eq_cstr(name, presentation_names::default_preset_name)) {
        m_pHeader->save_as_default(m_preset, name);
        m_pHeader->save_as_default(settings(), name);
        if (compiled)
            m_pHeader->save_as_default(*compiled, name);
    } else {
        m_pHeader->save_as_preset(m_preset, name);
        m_pHeader->save_as_preset(settings(), name);
        if (compiled)
            m_pHeader->save_as_preset(*compiled, name);
    }
}

// The preset becomes the presentation's active one, then its saved copy goes: the presentation goes on
// showing it. The settings and instructions saved under the name stay.
bool Column_editor::delete_preset(const vq_string& name) {
    if (!m_pHeader || name.IsEmpty())
        return false;
    activate_saved_preset(name);
    return m_pHeader->delete_preset<Column_preset_definition>(preset_type, m_presetKey, name);
}

bool Column_editor::display_settings_changed() const {
    const Settings& now = *m_pSettings;
    const Settings& was = *m_startSettings;
    return now.get_expression_long(0, Settings::setting_hide_grid_lines) !=
               was.get_expression_long(0, Settings::setting_hide_grid_lines) ||
           now.get_expression_long(0, Settings::setting_disable_sorting) !=
               was.get_expression_long(0, Settings::setting_disable_sorting) ||
           now.is_header_hidden() != was.is_header_hidden() ||
           now.get_custom_row_height() != was.get_custom_row_height() ||
           now.is_draw_not_editable_mark_disabled() != was.is_draw_not_editable_mark_disabled();
}

std::unique_ptr<Auto_collector_instructions>
Column_editor::compile_collector_instructions(const iTable_spreadsheet* table) {
    if (m_nLayout == 2 && table)
        read_tree_from_table(*table);
    if (!m_bHasTree || !m_pInstructions)
        return nullptr;
    Tree_preview_compiler compiler;
    compiler.set_preview_items(&m_levels);
    vq_string options_name;
    split_options_item_source(m_pSettings->get_expression_def(0, 11), options_name);
    auto made = compiler.compile_tree_preview(*m_pInstructions, options_name);
    if (made)
        made->type_id = m_pInstructions->type_id;
    return made;
}

// The instructions in use take the new ones' values in place: the sheets that collect by them hold on
// to them, and the header's base content holds the same component unless it is kept in the current
// content only.
static void put_instructions(Auto_collector_instructions& in_use, const Auto_collector_instructions& made) {
    const std::uint16_t flags = in_use.flags;
    const vq_string name = in_use.preset_name;
    in_use = made;
    in_use.flags = flags;
    in_use.preset_name = name;
}

bool Column_editor::apply_data_collection_changes(const iTable_spreadsheet* table) {
    const Settings& now = *m_pSettings;
    const Settings& was = *m_startSettings;
    Expression_definition extension_now, extension_was;
    const bool has_now = now.get_expression_def(0, Settings::setting_extension_class, extension_now);
    const bool has_was = was.get_expression_def(0, Settings::setting_extension_class, extension_was);
    const bool changed =
        m_bDataChanged || (has_now ? extension_now.value16 : 0) != (has_was ? extension_was.value16 : 0) ||
        !vq_string_eq_vq_string(now.get_expression_def(0, 11), was.get_expression_def(0, 11));
    if (!changed) {
        if (!m_bHasTree || !m_pInstructions)
            return false;
        Tree_preview fresh{3};
        Tree_preview_builder::build_tree_preview(*m_pInstructions, fresh);
        if (m_nLayout == 2 && table)
            read_tree_from_table(*table);
        if (Tree_preview_compiler::compare_tree_definitions(fresh, m_levels))
            return false;
    } else {
        ensure_tree_preview();
    }
    // Without new instructions the ones in force stay.
    if (std::unique_ptr<Auto_collector_instructions> made = compile_collector_instructions(table))
        put_instructions(*m_pInstructions, *made);
    return true;
}

int Column_editor::apply(const iTable_spreadsheet* table) {
    if (!m_pHeader)
        return result_nothing;
    if (table)
        commit_table_edits(*table, m_preset);
    m_preset.reorder_columns(0);
    const Settings& now = *m_pSettings;
    const Settings& was = *m_startSettings;

    int result = result_nothing;
    if (apply_data_collection_changes(table))
        result = result_data;
    else if (m_bPresetReplaced)
        result = result_presentation;
    else {
        Column_preset_definition* active = get_active_preset();
        if (!active || !(*active == m_preset) ||
            now.get_expression_long(0, Settings::setting_orientation) !=
                was.get_expression_long(0, Settings::setting_orientation) ||
            display_settings_changed())
            result = result_presentation;
    }

    if (Column_preset_definition* active = get_active_preset()) {
        if (result != result_nothing) {
            active->copy_from(m_preset);
            active->set_column_order_direction(-1, 0);
            active->invalidate_all_font_cache_indexes();
        }
        active->set_orientation(m_nLayout);
    }
    return result;
}

// A component the editor made on opening leaves the presentation again.
template <class T> static void remove_made(Presentation_header& header, T* made) {
    header.remove_component(made);
    if (!(made->flags & Presentation_component::flag_owned))
        delete made;
}

// Everything goes back in place: the sheets showing the presentation keep the components they hold.
void Column_editor::cancel() {
    m_result = result_nothing;
    m_ended = true;
    if (m_hWnd)
        EndModalLoop(1);
    if (!m_pHeader)
        return;
    if (m_bPresetReplaced) {
        if (Column_preset_definition* active = get_active_preset())
            active->copy_from(*m_startPreset);
        if (m_bDataChanged && m_pInstructions && m_startInstructions)
            put_instructions(*m_pInstructions, *m_startInstructions);
        m_bPresetReplaced = false;
        m_bDataChanged = false;
    }
    if (m_bMadeSettings) {
        remove_made(*m_pHeader, m_pSettings);
        m_pSettings = &m_ownSettings;
    } else {
        assign_keeping_head(*m_pSettings, *m_startSettings);
    }
    if (m_bMadeTemplates) {
        remove_made(*m_pHeader, m_pTemplates);
        m_pTemplates = &m_ownTemplates;
    } else {
        m_pTemplates->columns() = m_startTemplates->columns();
    }
    m_bMadeSettings = m_bMadeTemplates = false;
}
