// The column model of a presentation: a column with its expression definitions, one definition per
// (expression set, expression id). Expression sets are row levels; expression ids are the kernel's
// expression kinds (1 source expression, 14 accumulator expression, ...).
#pragma once

#include "vqcore/dynamic_array.h"
#include "vqcore/vq_string.h"

#include <cstdint>

namespace kernel::storage {
class Byte_writer;
class Byte_reader;
} // namespace kernel::storage

// One expression of a column or a setting; 48 bytes, kept in dynamic arrays.
struct Expression_definition {
    std::uint8_t set = 0;
    std::uint8_t id = 0;
    std::uint8_t cell_type = 0;      // meaningful for id 1: the set's own cell type, 0 = the column's
    std::int8_t coordinate_kind = 0; // meaningful for id 1: 1 start, 2 end coordinate
    std::uint16_t value16 = 0;       // small numbers (auto expand level, intervals)
    std::uint8_t gantt_role = 0;
    std::uint8_t option = 0;
    std::uint16_t none_display = 0;
    std::uint16_t reserved = 0;
    std::uint32_t type_id = 0;          // the type of the level's objects, 0 = not yet known
    std::int32_t font_cache_index = -1; // -1: no cached font
    std::int32_t long_value = 0;
    std::uint32_t ticket = 0; // save ticket the cached font belongs to
    std::uint32_t spare = 0;
    vq_string text;
    std::uint32_t spare2[2] = {0, 0};

    bool has_text() const noexcept { return !text.IsEmpty(); }
};

static_assert(sizeof(Expression_definition) == 48, "Expression_definition is a 48-byte record");

class Column_definition {
public:
    // Bits of the flag word; the bits in 0x70000000 are kept for the program and otherwise unused.
    enum : std::uint32_t {
        flag_hidden = 0x1,
        flag_show_icon = 0x2,
        flag_display_group_name = 0x4,
        flag_left_margin = 0x8,
        flag_right_margin = 0x10,
        flag_fast_edit = 0x20,
        flag_auto_isearch = 0x40, // neither this nor flag_fast_edit: the default incremental search
        flag_suppress_zero = 0x80,
        flag_hidden_on_summary = 0x100,
        flag_resizing_locked = 0x200,
        flag_frozen = 0x400,
        flag_sort_ascending = 0x1000,
        flag_sort_descending = 0x2000,
        flag_mixed_cell_types = 0x4000, // some expression set overrides the cell type
        flag_manually_ordered = 0x8000,
        flags_program = 0x70000000,
    };
    static constexpr std::size_t max_expressions = 4096;
    static constexpr std::size_t max_text_bytes = 64 * 1024;

    Column_definition() = default;
    Column_definition(std::int32_t id, vq_string caption, std::int32_t width, std::uint8_t cell_type)
        : m_nId(id), m_strCaption(std::move(caption)), m_nWidth(width), m_nCellType(cell_type) {}

    std::int32_t get_column_id() const noexcept { return m_nId; }
    void update_column_id(std::int32_t id) noexcept { m_nId = id; }
    const vq_string& get_caption() const noexcept { return m_strCaption; }
    void set_caption(const vq_string& caption) { m_strCaption = caption; }
    std::int32_t get_width() const noexcept { return m_nWidth; }
    void set_width(std::int32_t width) noexcept { m_nWidth = width; }
    std::uint8_t get_cell_type() const noexcept { return m_nCellType; }
    void set_cell_type(std::uint8_t type) noexcept { m_nCellType = type; }
    std::uint32_t get_flags() const noexcept { return m_nFlags; }
    void set_flags(std::uint32_t flags) noexcept { m_nFlags = flags; }

    // The text of a definition, empty when there is none.
    vq_string get_expression_def(int set, int id) const;
    // The text a row of the kind shows: the kind's own definition, else the first set's. Painting,
    // sensors and export all choose a row's cells this way, so each shows the same values.
    vq_string get_row_expression_def(int row_kind, int id) const;
    // Whether the definition exists; when it does, a copy goes to out.
    bool get_expression_def(int set, int id, Expression_definition& out) const;
    // The first value expression (id 1) written for objects of the item type, in any set.
    const Expression_definition* get_expression_def_by_type(std::uint32_t item_type) const noexcept;
    std::int32_t get_expression_long(int set, int id) const noexcept;
    // Adds a definition, replacing one of the same set and id.
    void add_expression_set(const vq_string& text, int set, int id, std::uint8_t cell_type = 0,
                            std::int8_t coordinate_kind = 0);
    void add_expression_set_long(std::int32_t value, int set, int id, std::uint8_t b1 = 0,
                                 std::uint8_t b2 = 0);
    bool remove_expression_def(int set, int id);
    // The definition itself, to change in place; null when there is none.
    Expression_definition* find_expression_def(int set, int id) noexcept;
    int get_expressions_no() const noexcept { return m_expressions.get_count(); }
    // The highest expression set used, -1 without definitions.
    int get_max_expression_index() const noexcept;
    const dynamic_array<Expression_definition>& get_expressions() const noexcept { return m_expressions; }
    dynamic_array<Expression_definition>& expressions() noexcept { return m_expressions; }
    // Gives every definition the set that map returns for its set, last to first; a negative answer
    // removes the definition.
    template <class Map> void remap_expression_sets(Map&& map) {
        for (int i = m_expressions.get_count() - 1; i >= 0; --i) {
            const int set = map(static_cast<int>(m_expressions[i].set));
            if (set < 0)
                m_expressions.remove_at(i, 1);
            else
                m_expressions[i].set = static_cast<std::uint8_t>(set);
        }
    }
    // Recomputes flag_mixed_cell_types from the definitions of id 1.
    void check_cell_types() noexcept;
    void invalidate_font_cache_index() noexcept;

    bool is_visible() const noexcept { return !(m_nFlags & flag_hidden); }
    void set_visibility(bool visible) noexcept { set_flag(flag_hidden, !visible); }
    bool show_icon() const noexcept { return m_nFlags & flag_show_icon; }
    void set_show_icon(bool on) noexcept { set_flag(flag_show_icon, on); }
    bool is_group_name_displayed() const noexcept { return m_nFlags & flag_display_group_name; }
    void set_display_group_name(bool on) noexcept { set_flag(flag_display_group_name, on); }
    bool is_suppress_zero() const noexcept { return m_nFlags & flag_suppress_zero; }
    void set_suppress_zero(bool on) noexcept { set_flag(flag_suppress_zero, on); }
    bool is_hidden_on_summary() const noexcept { return m_nFlags & flag_hidden_on_summary; }
    void set_hidden_on_summary(bool on) noexcept { set_flag(flag_hidden_on_summary, on); }
    bool is_resizing_locked() const noexcept { return m_nFlags & flag_resizing_locked; }
    void lock_resizing(bool on) noexcept { set_flag(flag_resizing_locked, on); }
    bool is_left_margin() const noexcept { return m_nFlags & flag_left_margin; }
    bool is_right_margin() const noexcept { return m_nFlags & flag_right_margin; }
    bool is_fast_edit() const noexcept { return m_nFlags & flag_fast_edit; }
    bool is_auto_isearch() const noexcept { return m_nFlags & flag_auto_isearch; }
    // Neither fast edit nor automatic search: the default incremental search.
    bool is_default_isearch() const noexcept { return !(m_nFlags & (flag_fast_edit | flag_auto_isearch)); }
    // 1 ascending, -1 descending, 0 unsorted.
    int get_order_direction() const noexcept;
    void set_order_direction(int direction) noexcept;

    bool operator==(const Column_definition& other) const;

    void write(kernel::storage::Byte_writer& w) const;
    static Column_definition read(kernel::storage::Byte_reader& r);

private:
    void set_flag(std::uint32_t bit, bool on) noexcept {
        m_nFlags = on ? (m_nFlags | bit) : (m_nFlags & ~bit);
    }
    int find(int set, int id) const noexcept;

    std::int32_t m_nId = 0;
    vq_string m_strCaption;
    std::int32_t m_nWidth = 0;
    std::uint8_t m_nCellType = 0;
    std::uint32_t m_nFlags = 0;
    dynamic_array<Expression_definition> m_expressions{3};
};

// An expression list holds one definition per (set, id): the index of it, -1 when there is none.
int find_expression(const dynamic_array<Expression_definition>& list, int set, int id) noexcept;
// Replaces the definition with the same set and id, else appends it.
void put_expression(dynamic_array<Expression_definition>& list, const Expression_definition& e);
// False when there was none.
bool remove_expression(dynamic_array<Expression_definition>& list, int set, int id);

namespace kernel::presentation_codec {
void write_expression(kernel::storage::Byte_writer& w, const Expression_definition& e);
Expression_definition read_expression(kernel::storage::Byte_reader& r, std::size_t max_text);
} // namespace kernel::presentation_codec
