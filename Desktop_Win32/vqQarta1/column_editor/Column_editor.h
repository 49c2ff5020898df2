// The column editor's working copy of one presentation: the edited column preset, the general
// settings and the levels of the tree preview, with every property read and written by the display
// name the editor shows for it. Values cross as variants; writing an expression only replaces its
// text, it never compiles it.
#pragma once

#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/presentation/tree_preview.h"

#include "vqcore/dynamic_array.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"

class Column_editor {
public:
    // How a read value is to be shown.
    enum Value_kind : int { value_plain = 0, value_true_false = 1, value_table_name = 2 };

    Column_preset_definition& preset() noexcept { return m_preset; }
    General_spreadsheet_presentation_settings& settings() noexcept { return m_settings; }
    dynamic_array<Tree_preview_item>& tree_levels() noexcept { return m_levels; }

    // A property of a column (and of one of its expression sets). An unknown name, or a column that
    // the preset does not have, reads as null with kind 0; writing it returns false and changes nothing.
    variant get_column_property_by_name(const vq_string& name, int column, int set, int* kind);
    bool set_column_property_by_name(const vq_string& name, const variant& value, int column, int set);

    // A general setting; an unknown name reads as null and is not written.
    variant get_general_setting_by_name(const vq_string& name, int* kind);
    void set_general_setting_by_name(const vq_string& name, const variant& value);

    // A data option of a tree-preview level; an unknown name or level reads as null and is not written.
    variant get_column_data_option_by_name(const vq_string& name, int level);
    void set_column_data_option_by_name(const vq_string& name, const variant& value, int level);

private:
    Column_preset_definition m_preset;
    General_spreadsheet_presentation_settings m_settings;
    dynamic_array<Tree_preview_item> m_levels{3};
};

// Replaces the text of the column's definition (set, id), or adds the definition with that text.
void set_column_expression_text(Column_definition& column, int set, int id, const variant& value);
