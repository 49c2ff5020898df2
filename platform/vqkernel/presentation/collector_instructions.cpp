#include "vqkernel/presentation/collector_instructions.h"

#include "vqkernel/presentation/component_codec.h"

using namespace kernel::presentation_codec;

namespace {

// 2 adds the tree levels and the options item; blocks of format 1 have neither.
constexpr std::uint32_t payload_format = 2;

Collector_sort_direction read_direction(Byte_reader& r) {
    const auto v = static_cast<std::int8_t>(r.u8());
    if (v < -1 || v > 1)
        r.fail("sort direction " + std::to_string(v));
    return static_cast<Collector_sort_direction>(v);
}

} // namespace

Auto_collector_instructions::Auto_collector_instructions(std::uint16_t source_kind)
    : Presentation_component(source_kind) {}

std::uint32_t Auto_collector_instructions::get_size() const {
    Byte_writer w;
    write_payload(w);
    // The head: type id, flags and the preset name's length word and text.
    return static_cast<std::uint32_t>(w.data().size() + 2 + 2 + 4 + preset_name.GetLength());
}

std::unique_ptr<Auto_collector_instructions> Auto_collector_instructions::flat_copy() const {
    auto copy = std::make_unique<Auto_collector_instructions>(*this);
    copy->preset_name.Empty();
    return copy;
}

bool Auto_collector_instructions::same_instructions(const Auto_collector_instructions& o) const {
    return m_version == o.m_version && m_source == o.m_source &&
           m_source.owner_flag == o.m_source.owner_flag && m_code == o.m_code && m_options == o.m_options &&
           m_expand_level == o.m_expand_level && m_row_type == o.m_row_type && m_levels == o.m_levels &&
           m_sort_keys == o.m_sort_keys && m_filter == o.m_filter && m_tree == o.m_tree &&
           m_options_item == o.m_options_item;
}

std::unique_ptr<Presentation_component> Auto_collector_instructions::clone_component() const {
    return std::make_unique<Auto_collector_instructions>(*this);
}

void Auto_collector_instructions::write_payload(Byte_writer& w) const {
    w.u32(payload_format);
    write_u16(w, m_version);
    write_descriptor(w, m_source);
    w.u32(m_code);
    w.u8(m_options);
    w.u8(m_expand_level);
    w.u32(m_row_type);
    w.u32(static_cast<std::uint32_t>(m_levels.size()));
    for (const auto& l : m_levels) {
        w.str(l.group_expression);
        w.u8(static_cast<std::uint8_t>(l.sort_direction));
        w.str(l.display_expression);
    }
    w.u32(static_cast<std::uint32_t>(m_sort_keys.size()));
    for (const auto& k : m_sort_keys) {
        w.str(k.expression);
        w.u8(static_cast<std::uint8_t>(k.direction));
    }
    w.str(m_filter);
    w.u32(static_cast<std::uint32_t>(m_tree.size()));
    for (const auto& t : m_tree) {
        write_u16(w, t.reference);
        write_u16(w, t.depth);
        w.str(t.caption);
        w.u32(t.type_id);
        write_u16(w, t.expression_set);
        w.str(t.order_by);
        w.str(t.group_by);
        w.str(t.filter);
        w.u32(static_cast<std::uint32_t>(t.order_direction));
        write_u16(w, t.display_to_level);
        w.u32(t.flags);
        w.u8(t.user_tag);
    }
    w.str(m_options_item);
}

void Auto_collector_instructions::read_payload(Byte_reader& r) {
    const std::uint32_t format = r.u32();
    if (format == 0 || format > payload_format)
        r.fail("unknown payload format " + std::to_string(format));
    Auto_collector_instructions in(type_id);
    in.m_version = read_u16(r);
    in.m_source = read_descriptor(r);
    in.m_code = r.u32();
    in.m_options = r.u8();
    in.m_expand_level = r.u8();
    in.m_row_type = r.u32();
    const std::uint32_t levels = read_count(r, 9, max_levels);
    in.m_levels.resize(levels);
    for (auto& l : in.m_levels) {
        l.group_expression = read_text(r, max_expression_bytes);
        l.sort_direction = read_direction(r);
        l.display_expression = read_text(r, max_expression_bytes);
    }
    const std::uint32_t keys = read_count(r, 5, max_sort_keys);
    in.m_sort_keys.resize(keys);
    for (auto& k : in.m_sort_keys) {
        k.expression = read_text(r, max_expression_bytes);
        k.direction = read_direction(r);
    }
    in.m_filter = read_text(r, max_expression_bytes);
    if (format >= 2) {
        const std::uint32_t tree = read_count(r, 37, max_levels);
        in.m_tree.resize(tree);
        for (auto& t : in.m_tree) {
            t.reference = read_u16(r);
            t.depth = read_u16(r);
            t.caption = read_text(r, max_expression_bytes);
            t.type_id = r.u32();
            t.expression_set = read_u16(r);
            t.order_by = read_text(r, max_expression_bytes);
            t.group_by = read_text(r, max_expression_bytes);
            t.filter = read_text(r, max_expression_bytes);
            t.order_direction = static_cast<std::int32_t>(r.u32());
            t.display_to_level = read_u16(r);
            t.flags = r.u32();
            t.user_tag = r.u8();
        }
        in.m_options_item = read_text(r, max_expression_bytes);
    }
    m_version = in.m_version;
    m_source = in.m_source;
    m_code = in.m_code;
    m_options = in.m_options;
    m_expand_level = in.m_expand_level;
    m_row_type = in.m_row_type;
    m_levels = std::move(in.m_levels);
    m_sort_keys = std::move(in.m_sort_keys);
    m_filter = std::move(in.m_filter);
    m_tree = std::move(in.m_tree);
    m_options_item = std::move(in.m_options_item);
}
