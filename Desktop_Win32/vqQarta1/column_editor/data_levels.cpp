#include "column_editor/Column_editor.h"

#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string_view view_of(const vq_string& s) {
    return {s.c_str(), static_cast<std::size_t>(s.GetLength())};
}

vq_string caption_for(const vq_string& path, const vq_string& association, const vq_string& type_name) {
    std::string text(view_of(path));
    if (text == "allInstances")
        return vq_string(("allInstances : " + std::string(view_of(type_name))).c_str());
    if (!text.empty())
        text += '.';
    text += view_of(association);
    text += " : ";
    text += view_of(type_name);
    return vq_string(text.c_str());
}

qType* type_named(const vq_string& name) {
    return qEngine_resources::instance().get_qtype(view_of(name));
}

} // namespace

void parse_tree_definition_text(const vq_string& text, vq_string& caption, int& parent_link) {
    const std::string_view all = view_of(text);
    const std::size_t arrow = all.find("-->");
    parent_link = 0;
    caption = vq_string(std::string(trimmed(all.substr(0, arrow))).c_str());
    if (arrow == std::string_view::npos)
        return;
    const std::string_view number = trimmed(all.substr(arrow + 3));
    int link = 0;
    if (std::from_chars(number.data(), number.data() + number.size(), link).ec == std::errc())
        parent_link = std::max(link, 0);
}

int Column_editor::level_block_end(int level) const noexcept {
    int last = level;
    while (last + 1 < m_levels.get_count() && m_levels[last + 1].depth > m_levels[level].depth)
        ++last;
    return last;
}

void Column_editor::remove_level(int level) {
    if (level < 0 || level >= m_levels.get_count())
        return;
    const int first = level;
    const int last = level_block_end(level);
    const int r = last - first + 1;
    const auto shifted = [&](int index) { return index > last ? index - r : (index >= first ? -1 : index); };
    for (int k = 0; k < m_levels.get_count(); ++k) {
        if (k >= first && k <= last)
            continue;
        Tree_preview_item& t = m_levels[k];
        t.expression_set = static_cast<std::uint16_t>(std::max(shifted(t.expression_set), 0));
        if (t.reference > 0)
            t.reference = static_cast<std::uint16_t>(std::max(shifted(t.reference - 1) + 1, 0));
    }
    m_levels.remove_at(first, r);
    m_nExpressionSets = std::max(m_nExpressionSets - r, 0);
    for (Column_definition& c : m_preset.columns()) {
        c.remap_expression_sets(shifted);
        c.check_cell_types();
    }
}

void Column_editor::swap_expression_set_ranges(int a_first, int a_last, int b_first, int b_last) {
    const int a_size = a_last - a_first + 1;
    const int b_size = b_last - b_first + 1;
    const auto swapped = [=](int set) {
        if (set >= a_first && set <= a_last)
            return set + b_size;
        if (set >= b_first && set <= b_last)
            return set - a_size;
        return set;
    };
    for (Column_definition& c : m_preset.columns())
        c.remap_expression_sets(swapped);
}

void Column_editor::swap_level_links(int a_first, int a_last, int b_first, int b_last) {
    const int a_size = a_last - a_first + 1;
    const int b_size = b_last - b_first + 1;
    const auto swapped = [=](int index) {
        if (index >= a_first && index <= a_last)
            return index + b_size;
        if (index >= b_first && index <= b_last)
            return index - a_size;
        return index;
    };
    for (Tree_preview_item& t : m_levels) {
        t.expression_set = static_cast<std::uint16_t>(swapped(t.expression_set));
        if (t.reference > 0)
            t.reference = static_cast<std::uint16_t>(swapped(t.reference - 1) + 1);
    }
}

// Exchanges two adjacent blocks of levels (a before b) and everything that names their positions.
void Column_editor::swap_blocks(int a_first, int a_last, int b_first, int b_last) {
    swap_expression_set_ranges(a_first, a_last, b_first, b_last);
    swap_level_links(a_first, a_last, b_first, b_last);
    std::vector<Tree_preview_item> moved;
    for (int k = b_first; k <= b_last; ++k)
        moved.push_back(m_levels[k]);
    for (int k = a_first; k <= a_last; ++k)
        moved.push_back(m_levels[k]);
    for (int k = a_first; k <= b_last; ++k)
        m_levels[k] = moved[static_cast<std::size_t>(k - a_first)];
    Tree_preview_builder::update_navigation_lines(m_levels);
}

int Column_editor::move_level_up(int level) {
    if (level <= 0 || level >= m_levels.get_count() || !m_levels[level].item_type)
        return 0;
    const int depth = m_levels[level].depth;
    int sibling = level - 1;
    while (sibling >= 0 && m_levels[sibling].depth > depth)
        --sibling;
    if (sibling < 0 || m_levels[sibling].depth < depth)
        return 0;
    swap_blocks(sibling, level - 1, level, level_block_end(level));
    return level - sibling;
}

int Column_editor::move_level_down(int level) {
    if (level <= 0 || level >= m_levels.get_count() || !m_levels[level].item_type)
        return 0;
    const int last = level_block_end(level);
    const int sibling = last + 1;
    if (sibling >= m_levels.get_count() || m_levels[sibling].depth != m_levels[level].depth)
        return 0;
    const int sibling_last = level_block_end(sibling);
    swap_blocks(level, last, sibling, sibling_last);
    return sibling_last - last;
}

int Column_editor::copy_level_expressions(std::uint32_t type_id, int set) {
    for (Column_definition& c : m_preset.columns()) {
        const Expression_definition* own = c.get_expression_def_by_type(type_id);
        if (!own)
            continue;
        Expression_definition copy = *own;
        copy.set = static_cast<std::uint8_t>(set);
        put_expression(c.expressions(), copy);
    }
    for (const Tree_preview_item& t : m_levels)
        if (t.item_type && t.item_type->get_type_code() == type_id)
            return t.expression_set;
    return 0;
}

// The new level comes right after its parent; the sets and links behind the parent make room for it.
bool Column_editor::add_navigation_level(int parent, const vq_string& association,
                                         const vq_string& type_name) {
    if (parent >= m_levels.get_count() || parent < -1)
        return false;
    const int count = m_levels.get_count();
    // Without a parent the level goes to the end: nothing is behind it.
    const int after = parent >= 0 ? parent : count - 1;
    const int at = std::min(after + 1, count);
    ++m_nExpressionSets;
    for (Column_definition& c : m_preset.columns())
        c.remap_expression_sets([after](int s) { return s > after ? s + 1 : s; });

    Tree_preview_item level;
    level.caption =
        vq_string((std::string(view_of(association)) + " : " + std::string(view_of(type_name))).c_str());
    level.item_type = type_named(type_name);
    level.depth = static_cast<std::uint16_t>(parent >= 0 ? m_levels[parent].depth + 1 : 1);
    level.reference = 0;
    level.expression_set = static_cast<std::uint16_t>(
        level.item_type ? copy_level_expressions(level.item_type->get_type_code(), at) : 0);
    m_levels.insert_at(level, at);
    Tree_preview_builder::update_navigation_lines(m_levels);
    for (Tree_preview_item& t : m_levels) {
        if (t.expression_set > after)
            ++t.expression_set;
        if (t.reference != 0 && t.reference > at)
            ++t.reference;
    }
    return true;
}

void Column_editor::retarget_level(int level, const vq_string& association, const vq_string& type_name) {
    if (level < 0 || level >= m_levels.get_count())
        return;
    Tree_preview_item& t = m_levels[level];
    t.item_type = type_named(type_name);
    t.caption = caption_for(t.get_assoc_path(), association, type_name);
    Tree_preview_builder::update_navigation_lines(m_levels);
}

int Column_editor::move_level(const iTable_spreadsheet& table, int direction) {
    const int level = table.get_selected_row_index() - 1;
    const int moved = direction == 1 ? -move_level_up(level) : direction == 2 ? move_level_down(level) : 0;
    return moved;
}

bool Column_editor::delete_level(int level) {
    if (level <= 0 || level >= m_levels.get_count() || !m_levels[level].item_type)
        return false;
    remove_level(level);
    Tree_preview_builder::update_navigation_lines(m_levels);
    return true;
}

void Column_editor::build_tree_preview(const Auto_collector_instructions* instructions) {
    m_levels.remove_all();
    if (instructions)
        Tree_preview_builder::build_tree_preview(*instructions, m_levels);
    m_bHasTree = true;
}

void Column_editor::ensure_tree_preview() {
    if (!m_bHasTree && m_pInstructions)
        build_tree_preview(m_pInstructions);
}

qType* Column_editor::get_source_item_type() const {
    if (m_nSourceKind < 4 || m_nSourceKind > 6 || !m_pInstructions)
        return nullptr;
    const Source_descriptor& d = m_pInstructions->get_source_descriptor();
    // The descriptor's first word: its size, version and flags; bit 25 is the flag of untyped rows.
    const std::uint32_t first =
        d.size | (static_cast<std::uint32_t>(d.version) << 16) | (static_cast<std::uint32_t>(d.flags) << 24);
    if (first & (1u << 25))
        return nullptr;
    std::uint32_t id = d.type_id;
    const std::uint32_t type_class = (id >> 18) & 0xF;
    if (type_class == 2)
        id &= 0x7FC1FFFF;
    else if (type_class != 0)
        id = 0;
    if (id == 0)
        return nullptr;
    const auto& engine = qEngine_resources::instance();
    // Our repository types keep their class bits in their own code: the descriptor's id as it stands.
    qType* type = engine.get_qtype(id);
    return type ? type : engine.get_qtype(d.type_id);
}
