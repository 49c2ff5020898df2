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

    // ---- data levels: the tree preview, one expression set per level ----

    int get_expression_set_count() const noexcept { return m_nExpressionSets; }
    void set_expression_set_count(int count) noexcept { m_nExpressionSets = count; }
    // Removes a level with its sub-levels, their expression sets and every expression of those sets;
    // the other levels and sets close the gap.
    void remove_level(int level);
    // Swaps the level's block (it and its sub-levels) with the previous or next sibling's block; the
    // number of rows the level travelled, 0 when nothing moved. Level 0 and levels without item type
    // stay where they are.
    int move_level_up(int level);
    int move_level_down(int level);
    // Exchanges two adjacent ranges of expression sets (first..last each, a before b) in every column,
    // and the matching expression-set indexes and parent links of the levels.
    void swap_expression_set_ranges(int a_first, int a_last, int b_first, int b_last);
    void swap_level_links(int a_first, int a_last, int b_first, int b_last);
    // Copies, into set, every column's expression written for the type; the set of the first level
    // that lists the type, 0 when none does.
    int copy_level_expressions(std::uint32_t type_id, int set);
    // A new level reached from a parent level through an association (parent -1: a top level at the
    // end), listing the named type.
    void add_navigation_level(int parent, const vq_string& association, const vq_string& type_name);
    // The level lists another type, reached through the association.
    void retarget_level(int level, const vq_string& association, const vq_string& type_name);

private:
    int level_block_end(int level) const noexcept;
    void swap_blocks(int a_first, int a_last, int b_first, int b_last);

    Column_preset_definition m_preset;
    General_spreadsheet_presentation_settings m_settings;
    dynamic_array<Tree_preview_item> m_levels{3};
    int m_nExpressionSets = 0;
};

// A level's tree-definition text: the caption, then optionally "-->" and the parent link.
void parse_tree_definition_text(const vq_string& text, vq_string& caption, int& parent_link);

// Replaces the text of the column's definition (set, id), or adds the definition with that text.
void set_column_expression_text(Column_definition& column, int set, int id, const variant& value);
