#include "column_editor/Column_editor.h"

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

// The new level evaluates its own new expression set, right after its parent's, filled with the
// columns' expressions written for its type.
void Column_editor::add_navigation_level(int parent, const vq_string& association,
                                         const vq_string& type_name) {
    if (parent >= m_levels.get_count())
        return;
    const int at = parent >= 0 ? parent + 1 : m_levels.get_count();
    const int set = parent >= 0 ? m_levels[parent].expression_set + 1 : m_nExpressionSets;
    for (Column_definition& c : m_preset.columns())
        c.remap_expression_sets([set](int s) { return s >= set ? s + 1 : s; });
    for (Tree_preview_item& t : m_levels) {
        if (t.expression_set >= set)
            ++t.expression_set;
        if (t.reference > at)
            ++t.reference;
    }
    ++m_nExpressionSets;

    Tree_preview_item level;
    level.caption =
        vq_string((std::string(view_of(association)) + " : " + std::string(view_of(type_name))).c_str());
    level.item_type = type_named(type_name);
    level.depth = static_cast<std::uint16_t>(parent >= 0 ? m_levels[parent].depth + 1 : 1);
    level.expression_set = static_cast<std::uint16_t>(set);
    if (level.item_type)
        copy_level_expressions(level.item_type->get_type_code(), set);
    m_levels.insert_at(level, at);
}

void Column_editor::retarget_level(int level, const vq_string& association, const vq_string& type_name) {
    if (level < 0 || level >= m_levels.get_count())
        return;
    Tree_preview_item& t = m_levels[level];
    t.item_type = type_named(type_name);
    t.caption = caption_for(t.get_assoc_path(), association, type_name);
}
