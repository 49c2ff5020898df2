#include "column_editor/Column_editor.h"

#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_names.h"

#include <algorithm>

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

Column_editor::Column_editor() = default;
Column_editor::~Column_editor() = default;

bool Column_editor::open(Presentation_header* header, int source_kind) {
    m_pHeader = nullptr;
    if (!header)
        return false;
    // Presets are filed under the presentation's name, as the sheets that show them look them up.
    m_presetKey = Column_preset_key{0, header->get_signature().get_name()};
    Column_preset_definition* active =
        header->get_component<Column_preset_definition>(preset_type, m_presetKey);
    if (!active)
        return false;
    m_pHeader = header;
    m_nSourceKind = source_kind;
    m_preset.copy_from(*active);
    m_preset.set_key(m_presetKey);
    m_nLayout = source_kind == source_none || active->get_orientation() != 2 ? 1 : 2;
    m_nExpressionSets = expression_sets_of(m_preset);
    m_pSettings = active_or_new<Settings>(*header, settings_type, m_bMadeSettings);
    m_pTemplates = active_or_new<Column_templates_definition>(*header, templates_type, m_bMadeTemplates);
    m_startPreset = clone_as(*active);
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

// The components in use take the saved ones' values in place, so that no sheet showing the presentation
// is left with one that went.
bool Column_editor::select_preset(const vq_string& name) {
    Column_preset_definition* active = get_active_preset();
    const Column_preset_definition* saved =
        m_pHeader ? find_saved<Column_preset_definition>(*m_pHeader, preset_type, m_presetKey, name) : nullptr;
    if (!active || !saved)
        return false;
    active->copy_from(*saved);
    if (const Settings* settings = find_saved<Settings>(*m_pHeader, settings_type, 0, name))
        assign_keeping_head(*m_pSettings, *settings);
    const int sets_before = m_nExpressionSets;
    m_preset.copy_from(*saved);
    m_nExpressionSets = std::max(sets_before, expression_sets_of(m_preset));
    m_bPresetReplaced = true;
    return true;
}

void Column_editor::save_preset_under(const vq_string& name) {
    if (!m_pHeader)
        return;
    if (vq_string_eq_cstr(name, presentation_names::default_preset_name)) {
        m_pHeader->save_as_default(m_preset, name);
        m_pHeader->save_as_default(settings(), name);
    } else {
        m_pHeader->save_as_preset(m_preset, name);
        m_pHeader->save_as_preset(settings(), name);
    }
}

// Only the saved copy goes: the presentation keeps the preset it uses, so "Annulla" has nothing to undo.
bool Column_editor::delete_preset(const vq_string& name) {
    return m_pHeader && !name.IsEmpty() &&
           m_pHeader->delete_preset<Column_preset_definition>(preset_type, m_presetKey, name);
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

int Column_editor::apply() {
    if (!m_pHeader)
        return result_nothing;
    const Settings& now = *m_pSettings;
    const Settings& was = *m_startSettings;
    Expression_definition extension_now, extension_was;
    const bool has_now = now.get_expression_def(0, Settings::setting_extension_class, extension_now);
    const bool has_was = was.get_expression_def(0, Settings::setting_extension_class, extension_was);
    const bool data_changed =
        m_bDataChanged || (has_now ? extension_now.value16 : 0) != (has_was ? extension_was.value16 : 0) ||
        !vq_string_eq_vq_string(now.get_expression_def(0, 11), was.get_expression_def(0, 11));

    int result = result_nothing;
    Column_preset_definition* active = get_active_preset();
    if (data_changed)
        result = result_data;
    else if (m_bPresetReplaced)
        result = result_presentation;
    else if (!active || !(*active == m_preset) ||
             now.get_expression_long(0, Settings::setting_orientation) !=
                 was.get_expression_long(0, Settings::setting_orientation) ||
             display_settings_changed())
        result = result_presentation;

    if (active) {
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
    if (!m_pHeader)
        return;
    if (m_bPresetReplaced) {
        if (Column_preset_definition* active = get_active_preset())
            active->copy_from(*m_startPreset);
        m_bPresetReplaced = false;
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
