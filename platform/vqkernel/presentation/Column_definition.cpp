#include "vqkernel/presentation/Column_definition.h"

#include "vqkernel/presentation/component_codec.h"

#include "vqcore/string_collate.h"

namespace kernel::presentation_codec {

void write_expression(Byte_writer& w, const Expression_definition& e) {
    w.u8(e.set);
    w.u8(e.id);
    w.u8(e.cell_type);
    w.u8(static_cast<std::uint8_t>(e.coordinate_kind));
    write_u16(w, e.value16);
    w.u8(e.gantt_role);
    w.u8(e.option);
    write_u16(w, e.none_display);
    w.u32(e.type_id);
    w.i32(e.long_value);
    w.str(e.text.view());
}

Expression_definition read_expression(Byte_reader& r, std::size_t max_text) {
    Expression_definition e;
    e.set = r.u8();
    e.id = r.u8();
    e.cell_type = r.u8();
    e.coordinate_kind = static_cast<std::int8_t>(r.u8());
    e.value16 = read_u16(r);
    e.gantt_role = r.u8();
    e.option = r.u8();
    e.none_display = read_u16(r);
    e.type_id = r.u32();
    e.long_value = r.i32();
    e.text = vq_string(read_text(r, max_text));
    return e;
}

} // namespace kernel::presentation_codec

using namespace kernel::presentation_codec;

namespace {
// Bytes of a stored expression besides its text.
constexpr std::size_t expression_min_bytes = 20;
} // namespace

int find_expression(const dynamic_array<Expression_definition>& list, int set, int id) noexcept {
    for (int i = 0; i < list.get_count(); ++i)
        if (list[i].set == set && list[i].id == id)
            return i;
    return -1;
}

void put_expression(dynamic_array<Expression_definition>& list, const Expression_definition& e) {
    const int i = find_expression(list, e.set, e.id);
    if (i < 0)
        list.insert_at(e, -1);
    else
        list[i] = e;
}

bool remove_expression(dynamic_array<Expression_definition>& list, int set, int id) {
    const int i = find_expression(list, set, id);
    if (i < 0)
        return false;
    list.remove_at(i, 1);
    return true;
}

int Column_definition::find(int set, int id) const noexcept {
    return find_expression(m_expressions, set, id);
}

vq_string Column_definition::get_expression_def(int set, int id) const {
    const int i = find(set, id);
    return i < 0 ? vq_string() : m_expressions[i].text;
}

vq_string Column_definition::get_row_expression_def(int row_kind, int id) const {
    const int own = find(row_kind, id);
    if (own >= 0 && m_expressions[own].has_text())
        return m_expressions[own].text;
    return row_kind != 0 ? get_expression_def(0, id) : vq_string();
}

bool Column_definition::get_expression_def(int set, int id, Expression_definition& out) const {
    const int i = find(set, id);
    if (i < 0)
        return false;
    out = m_expressions[i];
    return true;
}

const Expression_definition*
Column_definition::get_expression_def_by_type(std::uint32_t item_type) const noexcept {
    for (const auto& e : m_expressions)
        if (e.id == 1 && e.type_id == item_type)
            return &e;
    return nullptr;
}

std::int32_t Column_definition::get_expression_long(int set, int id) const noexcept {
    const int i = find(set, id);
    return i < 0 ? 0 : m_expressions[i].long_value;
}

void Column_definition::add_expression_set(const vq_string& text, int set, int id, std::uint8_t cell_type,
                                           std::int8_t coordinate_kind) {
    Expression_definition e;
    e.set = static_cast<std::uint8_t>(set);
    e.id = static_cast<std::uint8_t>(id);
    e.cell_type = cell_type;
    e.coordinate_kind = coordinate_kind;
    e.text = text;
    put_expression(m_expressions, e);
}

void Column_definition::add_expression_set_long(std::int32_t value, int set, int id, std::uint8_t b1,
                                                std::uint8_t b2) {
    Expression_definition e;
    e.set = static_cast<std::uint8_t>(set);
    e.id = static_cast<std::uint8_t>(id);
    e.cell_type = b1;
    e.option = b2;
    e.long_value = value;
    e.value16 = static_cast<std::uint16_t>(value);
    put_expression(m_expressions, e);
}

Expression_definition* Column_definition::find_expression_def(int set, int id) noexcept {
    const int i = find(set, id);
    return i < 0 ? nullptr : &m_expressions[i];
}

bool Column_definition::remove_expression_def(int set, int id) {
    return remove_expression(m_expressions, set, id);
}

int Column_definition::get_max_expression_index() const noexcept {
    int max = -1;
    for (const auto& e : m_expressions)
        if (e.set > max)
            max = e.set;
    return max;
}

void Column_definition::check_cell_types() noexcept {
    bool mixed = false;
    for (const auto& e : m_expressions)
        if (e.id == 1 && e.cell_type != 0 && e.cell_type != m_nCellType)
            mixed = true;
    set_flag(flag_mixed_cell_types, mixed);
}

void Column_definition::invalidate_font_cache_index() noexcept {
    for (auto& e : m_expressions)
        e.font_cache_index = -1;
}

int Column_definition::get_order_direction() const noexcept {
    if (m_nFlags & flag_sort_ascending)
        return 1;
    if (m_nFlags & flag_sort_descending)
        return -1;
    return 0;
}

void Column_definition::set_order_direction(int direction) noexcept {
    m_nFlags &= ~(flag_sort_ascending | flag_sort_descending);
    if (direction > 0)
        m_nFlags |= flag_sort_ascending;
    else if (direction < 0)
        m_nFlags |= flag_sort_descending;
}

bool Column_definition::operator==(const Column_definition& o) const {
    if (m_nId != o.m_nId || m_strCaption.view() != o.m_strCaption.view() || m_nWidth != o.m_nWidth ||
        m_nCellType != o.m_nCellType || m_nFlags != o.m_nFlags ||
        m_expressions.get_count() != o.m_expressions.get_count())
        return false;
    for (int i = 0; i < m_expressions.get_count(); ++i) {
        const auto& a = m_expressions[i];
        const auto& b = o.m_expressions[i];
        if (a.set != b.set || a.id != b.id || a.cell_type != b.cell_type ||
            a.coordinate_kind != b.coordinate_kind || a.value16 != b.value16 ||
            a.long_value != b.long_value || a.type_id != b.type_id || a.text.view() != b.text.view())
            return false;
    }
    return true;
}

void Column_definition::write(Byte_writer& w) const {
    w.i32(m_nId);
    w.str(m_strCaption.view());
    w.i32(m_nWidth);
    w.u8(m_nCellType);
    w.u32(m_nFlags);
    w.u32(static_cast<std::uint32_t>(m_expressions.get_count()));
    for (const auto& e : m_expressions)
        write_expression(w, e);
}

Column_definition Column_definition::read(Byte_reader& r) {
    Column_definition c;
    c.m_nId = r.i32();
    c.m_strCaption = vq_string(read_text(r, max_text_bytes));
    c.m_nWidth = r.i32();
    c.m_nCellType = r.u8();
    c.m_nFlags = r.u32();
    const std::uint32_t n = read_count(r, expression_min_bytes, max_expressions);
    c.m_expressions.set_size(0, static_cast<int>(n));
    for (std::uint32_t i = 0; i < n; ++i)
        c.m_expressions.insert_at(read_expression(r, max_text_bytes), -1);
    return c;
}
