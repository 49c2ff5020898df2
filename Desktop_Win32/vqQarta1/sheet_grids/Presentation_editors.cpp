#include "sheet_grids/Presentation_editors.h"

#include "sheet_grids/Simple_column_editor.h"
#include "sheet_grids/safe_delete.h"

#include "vqkernel/presentation/Presentation_library.h"

#include <vector>

namespace {

using Settings = General_spreadsheet_presentation_settings;

// The names of the saved presets of a kind: the header's own, then its base repositories'.
template <class T>
std::vector<vq_string> saved_preset_names(Presentation_header& header, std::uint16_t type,
                                          const typename T::Key& key) {
    std::vector<vq_string> names;
    Preset_iterator<T> it(&header, type, key);
    while (it.next())
        names.push_back(it.get_preset_name());
    return names;
}

template <class T>
void remove_saved_presets(Presentation_header& header, std::uint16_t type, const typename T::Key& key) {
    for (const vq_string& name : saved_preset_names<T>(header, type, key))
        header.delete_preset<T>(type, key, name);
}

// The active component leaves the presentation; a saved default takes its place when next asked for.
template <class T>
void remove_active(Presentation_header& header, std::uint16_t type, const typename T::Key& key) {
    T* active = header.get_component<T>(type, key);
    if (!active)
        return;
    header.remove_component(active);
    if (!(active->flags & Presentation_component::flag_owned))
        safe_delete(active);
}

Column_preset_key column_key(const Presentation_header&) {
    return Column_preset_definition::presentation_key();
}

} // namespace

int edit_presentation_columns(Presentation_contract* contract, Presentation_header* header,
                              const Source_descriptor* descriptor, int source_kind,
                              Presentation_header* shown) {
    // The shown presentation lends its columns only to another.
    Column_editor editor(header, descriptor, source_kind, contract, shown != header ? shown : nullptr);
    return editor.run();
}

int edit_presentation_settings(Presentation_header* header, int source_kind) {
    Simple_column_editor editor(header, source_kind);
    return editor.run();
}

void remove_presentation_presets(Presentation_header* header, bool drop_active_columns) {
    if (!header)
        return;
    remove_saved_presets<Column_preset_definition>(*header, Column_preset_definition::type,
                                                   column_key(*header));
    if (drop_active_columns)
        remove_active<Column_preset_definition>(*header, Column_preset_definition::type, column_key(*header));
    remove_saved_presets<Settings>(*header, Settings::type, 0);
}

void reset_presentation_defaults(Presentation_header* header) {
    if (!header)
        return;
    remove_presentation_presets(header);
    remove_active<Column_preset_definition>(*header, Column_preset_definition::type, column_key(*header));
    remove_active<Settings>(*header, Settings::type, 0);
}
