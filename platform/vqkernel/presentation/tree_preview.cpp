#include "vqkernel/presentation/tree_preview.h"

#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

std::string_view view_of(const vq_string& s) {
    return {s.c_str(), static_cast<std::size_t>(s.GetLength())};
}

vq_string text_of(const std::string& s) {
    return vq_string(s.c_str());
}

std::int32_t direction_of(Collector_sort_direction d) {
    return static_cast<std::int32_t>(d);
}

Collector_sort_direction sort_direction_of(std::int32_t d) {
    return d < 0   ? Collector_sort_direction::descending
           : d > 0 ? Collector_sort_direction::ascending
                   : Collector_sort_direction::none;
}

// The association path the instructions' source reaches the rows by: an owner's collection by its name,
// any other source all instances of the row type.
std::string source_path(const Auto_collector_instructions& ins) {
    const Source_descriptor& d = ins.get_source_descriptor();
    if (ins.type_id == 4 && d.owner_flag) {
        if (const qType* owner = qEngine_resources::instance().get_qtype(d.type_id))
            if (const qMember* m = owner->get_member(d.attribute_index); m && m->kind == member_collection)
                return m->name;
    }
    return "allInstances";
}

// The one level of instructions without a tree of their own.
Tree_preview_item root_level(const Auto_collector_instructions& ins) {
    Tree_preview_item root;
    const std::uint32_t row_type =
        ins.get_row_type_id() ? ins.get_row_type_id() : ins.get_source_descriptor().type_id;
    root.item_type = qEngine_resources::instance().get_qtype(row_type);
    root.caption =
        text_of(source_path(ins) + " : " + (root.item_type ? root.item_type->GetName() : std::string()));
    if (!ins.get_sort_keys().empty()) {
        root.order_by = text_of(ins.get_sort_keys().front().expression);
        root.order_direction = direction_of(ins.get_sort_keys().front().direction);
    }
    if (!ins.get_group_levels().empty())
        root.group_by = text_of(ins.get_group_levels().front().group_expression);
    root.filter = text_of(ins.get_filter_expression());
    root.display_to_level = ins.get_expand_level();
    return root;
}

Tree_preview_item level_of(const Collector_tree_level& t) {
    Tree_preview_item item;
    item.reference = t.reference;
    item.depth = t.depth;
    item.caption = text_of(t.caption);
    item.item_type = t.type_id ? qEngine_resources::instance().get_qtype(t.type_id) : nullptr;
    item.expression_set = t.expression_set;
    item.order_by = text_of(t.order_by);
    item.group_by = text_of(t.group_by);
    item.filter = text_of(t.filter);
    item.order_direction = t.order_direction;
    item.display_to_level = t.display_to_level;
    item.flags = t.flags;
    item.user_tag = t.user_tag;
    return item;
}

Collector_tree_level stored_level(const Tree_preview_item& item) {
    Collector_tree_level t;
    t.reference = item.reference;
    t.depth = item.depth;
    t.caption = std::string(view_of(item.caption));
    t.type_id = item.item_type ? item.item_type->get_type_code() : 0;
    t.expression_set = item.expression_set;
    t.order_by = std::string(view_of(item.order_by));
    t.group_by = std::string(view_of(item.group_by));
    t.filter = std::string(view_of(item.filter));
    t.order_direction = item.order_direction;
    t.display_to_level = item.display_to_level;
    t.flags = item.flags;
    t.user_tag = item.user_tag;
    return t;
}

} // namespace

vq_string Tree_preview_item::get_assoc_path() const {
    const std::string_view text = view_of(caption);
    const std::size_t colon = text.find(" : ");
    return vq_string(std::string(text.substr(0, colon)).c_str());
}

void Tree_preview_builder::build_tree_preview(const Auto_collector_instructions& instructions,
                                              Tree_preview& out) {
    out.remove_all();
    if (instructions.get_tree_levels().empty())
        out.insert_at(root_level(instructions), -1);
    for (const Collector_tree_level& t : instructions.get_tree_levels())
        out.insert_at(level_of(t), -1);
    update_navigation_lines(out);
}

void Tree_preview_builder::update_navigation_lines(Tree_preview& levels) {
    for (int i = 0; i < levels.get_count(); ++i) {
        Tree_preview_item& level = levels[i];
        int parent = level.reference > 0 && level.reference - 1 < i ? level.reference - 1 : -1;
        for (int k = i - 1; parent < 0 && k >= 0; --k)
            if (levels[k].depth < level.depth)
                parent = k;
        std::string line = parent >= 0 ? std::string(view_of(levels[parent].navigation)) : std::string();
        const vq_string path = level.get_assoc_path();
        if (!line.empty() && !path.IsEmpty())
            line += '.';
        line += view_of(path);
        level.navigation = text_of(line);
    }
}

std::unique_ptr<Auto_collector_instructions>
Tree_preview_compiler::compile_tree_preview(const Auto_collector_instructions& current,
                                            const vq_string& options_item) const {
    if (!m_pLevels || m_pLevels->get_count() == 0)
        return nullptr;
    auto made = std::make_unique<Auto_collector_instructions>(current);
    made->tree_levels().clear();
    for (const Tree_preview_item& item : *m_pLevels)
        made->tree_levels().push_back(stored_level(item));
    made->set_options_item_name(std::string(view_of(options_item)));

    // The first level's options collect the rows. What the instructions hold beyond one option (further
    // sort keys, group levels) stays while the option is the one they had.
    const Tree_preview_item& root = (*m_pLevels)[0];
    const Tree_preview_item was = root_level(current);
    if (!(root.order_by == was.order_by) || root.order_direction != was.order_direction ||
        root.has_flag(Tree_preview_item::flag_descending)) {
        auto& keys = made->sort_keys();
        if (root.order_by.IsEmpty()) {
            if (!keys.empty())
                keys.erase(keys.begin());
        } else {
            const Collector_sort_key key{std::string(view_of(root.order_by)),
                                         root.has_flag(Tree_preview_item::flag_descending)
                                             ? Collector_sort_direction::descending
                                             : sort_direction_of(root.order_direction)};
            if (keys.empty())
                keys.push_back(key);
            else
                keys.front() = key;
        }
    }
    if (!(root.group_by == was.group_by)) {
        auto& groups = made->group_levels();
        if (root.group_by.IsEmpty()) {
            if (!groups.empty())
                groups.erase(groups.begin());
        } else if (groups.empty()) {
            groups.push_back(Collector_group_level{
                std::string(view_of(root.group_by)), Collector_sort_direction::ascending, {}});
        } else {
            groups.front().group_expression = std::string(view_of(root.group_by));
            groups.front().display_expression.clear();
        }
    }
    if (!(root.filter == was.filter))
        made->set_filter_expression(std::string(view_of(root.filter)));
    if (root.display_to_level != was.display_to_level)
        made->set_expand_level(static_cast<std::uint8_t>(std::min<int>(root.display_to_level, 255)));
    return made;
}

bool Tree_preview_compiler::compare_tree_definitions(const Tree_preview& a, const Tree_preview& b) {
    if (a.get_count() != b.get_count())
        return false;
    for (int i = 0; i < a.get_count(); ++i)
        if (!(stored_level(a[i]) == stored_level(b[i])))
            return false;
    return true;
}
