#include "vqkernel/presentation/presentation_components.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/presentation/component_codec.h"
#include "vqkernel/qEngine_resources.h"

#include "vqcore/string_collate.h"

#include <algorithm>
#include <map>
#include <mutex>

using namespace kernel::presentation_codec;

namespace {

constexpr std::uint32_t payload_format = 1;
constexpr std::size_t max_text_bytes = 64 * 1024;
// Bytes of a stored column besides its texts and expressions.
constexpr std::size_t column_min_bytes = 21;
constexpr std::size_t expression_min_bytes = 20;

void write_columns(Byte_writer& w, const dynamic_array<Column_definition>& columns) {
    w.u32(static_cast<std::uint32_t>(columns.get_count()));
    for (const auto& c : columns)
        c.write(w);
}

void read_columns(Byte_reader& r, dynamic_array<Column_definition>& out) {
    const std::uint32_t n = read_count(r, column_min_bytes, Column_preset_definition::max_columns);
    dynamic_array<Column_definition> columns(3);
    columns.set_size(0, static_cast<int>(n));
    for (std::uint32_t i = 0; i < n; ++i)
        columns.insert_at(Column_definition::read(r), -1);
    out = std::move(columns);
}

void write_lookup_key(Byte_writer& w, const CE_Lookup_key& k) {
    write_u16(w, k.level);
    w.u8(k.kind);
    w.u32(k.type_id);
    w.u32(k.value);
}

CE_Lookup_key read_lookup_key(Byte_reader& r) {
    CE_Lookup_key k;
    k.level = read_u16(r);
    k.kind = r.u8();
    if (k.kind != CE_Lookup_key::kind_item && k.kind != CE_Lookup_key::kind_group)
        r.fail("lookup entry kind " + std::to_string(k.kind));
    k.type_id = r.u32();
    k.value = r.u32();
    return k;
}

void write_signature(Byte_writer& w, const Component_signature& s) {
    write_descriptor(w, s.descriptor);
    w.u32(s.number);
}

Component_signature read_signature(Byte_reader& r) {
    Component_signature s;
    s.descriptor = read_descriptor(r);
    s.number = r.u32();
    return s;
}

} // namespace

bool long_string_pair_equal(const Column_preset_key& a, const Column_preset_key& b) {
    return a.id == b.id && vq_string_eq_vq_string(a.name, b.name);
}

// ---------------------------------------------------------------------------------------------------

Column_definition* Column_preset_definition::get_column(int index) noexcept {
    return index >= 0 && index < m_columns.get_count() ? &m_columns[index] : nullptr;
}

const Column_definition* Column_preset_definition::get_column(int index) const noexcept {
    return index >= 0 && index < m_columns.get_count() ? &m_columns[index] : nullptr;
}

int Column_preset_definition::find_column(std::int32_t id) const noexcept {
    for (int i = 0; i < m_columns.get_count(); ++i)
        if (m_columns[i].get_column_id() == id)
            return i;
    return -1;
}

void Column_preset_definition::set_right_margin_range(std::int32_t first, std::int32_t last) noexcept {
    m_nRightFirst = first;
    m_nRightLast = last;
}

int Column_preset_definition::get_visible_columns_count() const noexcept {
    return static_cast<int>(std::count_if(m_columns.begin(), m_columns.end(),
                                          [](const Column_definition& c) { return c.is_visible(); }));
}

int Column_preset_definition::get_next_visible_column_starting_from(int index) const noexcept {
    for (int i = std::max(index, 0); i < m_columns.get_count(); ++i)
        if (m_columns[i].is_visible())
            return i;
    return -1;
}

bool Column_preset_definition::is_non_margin_column(int index) const noexcept {
    const Column_definition* c = get_column(index);
    return c && !c->is_left_margin() && !c->is_right_margin();
}

bool Column_preset_definition::has_column_manually_ordered() const noexcept {
    return std::any_of(m_columns.begin(), m_columns.end(), [](const Column_definition& c) {
        return (c.get_flags() & Column_definition::flag_manually_ordered) != 0;
    });
}

void Column_preset_definition::set_column_order_direction(int index, int direction) noexcept {
    for (int i = 0; i < m_columns.get_count(); ++i)
        m_columns[i].set_order_direction(i == index ? direction : 0);
}

bool Column_preset_definition::reorder_columns(int from, int to) {
    const int n = m_columns.get_count();
    if (from < 0 || from >= n || to < 0 || to >= n)
        return false;
    if (from == to)
        return true;
    Column_definition moved = m_columns[from];
    m_columns.remove_at(from, 1);
    m_columns.insert_at(moved, to);
    return true;
}

bool Column_preset_definition::reorder_columns(int) {
    const int n = m_columns.get_count();
    auto zone = [](const Column_definition& c) {
        return c.is_left_margin() ? 0 : c.is_right_margin() ? 2 : 1;
    };
    dynamic_array<Column_definition> ordered{3};
    bool moved = false;
    int left = 0, right = 0;
    for (int z = 0; z < 3; ++z)
        for (int i = 0; i < n; ++i)
            if (zone(m_columns[i]) == z) {
                moved = moved || i != ordered.get_count();
                ordered.insert_at(m_columns[i], -1);
                left += z == 0;
                right += z == 2;
            }
    if (moved)
        m_columns = std::move(ordered);
    // Margins marked on the columns decide the zones; without any the zones stay as they were set.
    if (left > 0)
        m_nFrozen = left;
    if (right > 0)
        set_right_margin_range(n - right, n - 1);
    return moved;
}

void Column_preset_definition::invalidate_all_font_cache_indexes() noexcept {
    for (auto& c : m_columns)
        c.invalidate_font_cache_index();
}

bool Column_preset_definition::update_accumulator_display_infos_after_columns_changed(
    iTree_data_collector* collector) const {
    if (!collector)
        return false;
    // Columns that share an id (presets built before ids were given) cannot be told apart: theirs stay.
    const auto column_of = [this](std::int32_t id) {
        int found = -1;
        for (int i = 0; i < m_columns.get_count(); ++i)
            if (m_columns[i].get_column_id() == id) {
                if (found >= 0)
                    return -2;
                found = i;
            }
        return found;
    };
    bool changed = false;
    if (iData_accumulator* own = collector->get_accumulator())
        changed = own->update_display_columns(column_of);
    if (const auto* auto_collector = dynamic_cast<const Auto_data_collector*>(collector))
        if (iData_set* set = auto_collector->get_data_set())
            if (Data_set_index* rows = set->get_active_index(); rows && rows->accumulated)
                changed = rows->accumulated->update_display_columns(column_of) || changed;
    return changed;
}

void Column_preset_definition::copy_from(const Column_preset_definition& other) {
    if (&other == this)
        return;
    m_columns = other.m_columns;
    m_nFrozen = other.m_nFrozen;
    m_nRightFirst = other.m_nRightFirst;
    m_nRightLast = other.m_nRightLast;
    m_nOrientation = other.m_nOrientation;
}

bool Column_preset_definition::operator==(const Column_preset_definition& o) const {
    if (m_columns.get_count() != o.m_columns.get_count() || m_nFrozen != o.m_nFrozen ||
        m_nRightFirst != o.m_nRightFirst || m_nRightLast != o.m_nRightLast ||
        m_nOrientation != o.m_nOrientation)
        return false;
    for (int i = 0; i < m_columns.get_count(); ++i)
        if (!(m_columns[i] == o.m_columns[i]))
            return false;
    return true;
}

std::unique_ptr<Presentation_component> Column_preset_definition::clone_component() const {
    return std::make_unique<Column_preset_definition>(*this);
}

void Column_preset_definition::write_payload(Byte_writer& w) const {
    w.u32(payload_format);
    w.i32(m_key.id);
    w.str(m_key.name.view());
    w.i32(m_nFrozen);
    w.i32(m_nRightFirst);
    w.i32(m_nRightLast);
    w.i32(m_nOrientation);
    write_columns(w, m_columns);
}

void Column_preset_definition::read_payload(Byte_reader& r) {
    read_format(r, payload_format);
    Key key;
    key.id = r.i32();
    key.name = vq_string(read_text(r, max_text_bytes));
    const std::int32_t frozen = r.i32(), first = r.i32(), last = r.i32(), orientation = r.i32();
    dynamic_array<Column_definition> columns(3);
    read_columns(r, columns);
    if (frozen < 0 || frozen > columns.get_count())
        r.fail("frozen column count " + std::to_string(frozen));
    m_key = std::move(key);
    m_nFrozen = frozen;
    m_nRightFirst = first;
    m_nRightLast = last;
    m_nOrientation = orientation;
    m_columns = std::move(columns);
}

// ---------------------------------------------------------------------------------------------------

std::unique_ptr<Presentation_component> Column_templates_definition::clone_component() const {
    return std::make_unique<Column_templates_definition>(*this);
}

void Column_templates_definition::write_payload(Byte_writer& w) const {
    w.u32(payload_format);
    w.i32(m_key);
    write_columns(w, m_columns);
}

void Column_templates_definition::read_payload(Byte_reader& r) {
    read_format(r, payload_format);
    const std::int32_t key = r.i32();
    dynamic_array<Column_definition> columns(3);
    read_columns(r, columns);
    m_key = key;
    m_columns = std::move(columns);
}

// ---------------------------------------------------------------------------------------------------

int General_spreadsheet_presentation_settings::find(int set, int id) const noexcept {
    return find_expression(m_expressions, set, id);
}

vq_string General_spreadsheet_presentation_settings::get_expression_def(int set, int id) const {
    const int i = find(set, id);
    return i < 0 ? vq_string() : m_expressions[i].text;
}

bool General_spreadsheet_presentation_settings::get_expression_def(int set, int id,
                                                                   Expression_definition& out) const {
    const int i = find(set, id);
    if (i < 0)
        return false;
    out = m_expressions[i];
    return true;
}

std::int32_t General_spreadsheet_presentation_settings::get_expression_long(int set, int id) const noexcept {
    const int i = find(set, id);
    return i < 0 ? 0 : m_expressions[i].long_value;
}

void General_spreadsheet_presentation_settings::add_expression_def(const vq_string& text, int set, int id) {
    Expression_definition e;
    e.set = static_cast<std::uint8_t>(set);
    e.id = static_cast<std::uint8_t>(id);
    e.text = text;
    put_expression(m_expressions, e);
}

void General_spreadsheet_presentation_settings::add_expression_def(const Expression_definition& definition) {
    put_expression(m_expressions, definition);
}

void General_spreadsheet_presentation_settings::add_expression_def_long(std::int32_t value, int set, int id) {
    Expression_definition e;
    e.set = static_cast<std::uint8_t>(set);
    e.id = static_cast<std::uint8_t>(id);
    e.long_value = value;
    e.value16 = static_cast<std::uint16_t>(value);
    put_expression(m_expressions, e);
}

Expression_definition* General_spreadsheet_presentation_settings::find_expression_def(int set,
                                                                                      int id) noexcept {
    const int i = find(set, id);
    return i < 0 ? nullptr : &m_expressions[i];
}

void General_spreadsheet_presentation_settings::set_long(int id, std::int32_t value) {
    if (Expression_definition* e = find_expression_def(0, id))
        e->long_value = value;
    else
        add_expression_def_long(value, 0, id);
}

bool General_spreadsheet_presentation_settings::remove_expression_def(int set, int id) {
    return remove_expression(m_expressions, set, id);
}

std::unique_ptr<Presentation_component> General_spreadsheet_presentation_settings::clone_component() const {
    return std::make_unique<General_spreadsheet_presentation_settings>(*this);
}

void General_spreadsheet_presentation_settings::write_payload(Byte_writer& w) const {
    w.u32(payload_format);
    w.i32(m_key);
    w.u32(static_cast<std::uint32_t>(m_expressions.get_count()));
    for (const auto& e : m_expressions)
        write_expression(w, e);
}

void General_spreadsheet_presentation_settings::read_payload(Byte_reader& r) {
    read_format(r, payload_format);
    const std::int32_t key = r.i32();
    const std::uint32_t n = read_count(r, expression_min_bytes, max_settings);
    dynamic_array<Expression_definition> expressions(3);
    expressions.set_size(0, static_cast<int>(n));
    for (std::uint32_t i = 0; i < n; ++i)
        expressions.insert_at(read_expression(r, max_text_bytes), -1);
    m_key = key;
    m_expressions = std::move(expressions);
}

// ---------------------------------------------------------------------------------------------------

std::unique_ptr<Presentation_component> Grid_rows_attributes::clone_component() const {
    return std::make_unique<Grid_rows_attributes>(*this);
}

bool Grid_row_attribute_record::same_attribute(const Grid_row_attribute_record& o) const noexcept {
    return key == o.key && flags == o.flags && attribute == o.attribute && background == o.background &&
           background_param2 == o.background_param2 && background_param1 == o.background_param1 &&
           face == o.face && text_colour == o.text_colour && size == o.size && style == o.style;
}

void Grid_row_attributes::add(Grid_row_attribute_record record) {
    auto at = std::lower_bound(m_records.begin(), m_records.end(), record.key,
                               [](const Grid_row_attribute_record& r, std::uint16_t k) { return r.key < k; });
    if (at != m_records.end() && at->key == record.key)
        *at = std::move(record);
    else
        m_records.insert(at, std::move(record));
}

int Grid_row_attributes::find_key(std::uint16_t key) const noexcept {
    // Narrows until two candidates remain, then compares both.
    int lo = 0, hi = static_cast<int>(m_records.size()) - 1;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (m_records[static_cast<std::size_t>(mid)].key <= key)
            lo = mid;
        else
            hi = mid;
    }
    for (int i = lo; i <= hi && i >= 0; ++i)
        if (m_records[static_cast<std::size_t>(i)].key == key)
            return i;
    return -1;
}

bool Grid_row_attributes::same_attributes(const Grid_row_attributes& o) const noexcept {
    return std::equal(m_records.begin(), m_records.end(), o.m_records.begin(), o.m_records.end(),
                      [](const auto& a, const auto& b) { return a.same_attribute(b); });
}

namespace {

// Bytes of a stored attribute record besides its face name; a record of payload 1.
constexpr std::size_t grid_row_min_bytes = 27;
constexpr std::size_t old_grid_row_bytes = 18;
constexpr std::size_t max_face_bytes = 256;

// A row of payload 1: its level is the attribute number of the item rows it colours, its height
// (tenths of a point) the font size, its word the attribute word.
Grid_row_attribute_record read_old_grid_row(Byte_reader& r) {
    Grid_row_attribute_record a;
    const std::uint16_t level = read_u16(r);
    const std::int32_t height = r.i32();
    a.text_colour = r.u32();
    a.background = r.u32();
    a.attribute = r.u32();
    a.key = Grid_row_attributes::make_key(static_cast<std::uint8_t>(std::min<std::uint16_t>(level, 255)), 0);
    a.flags = Grid_row_attribute_record::background_given;
    if (height != 0 || a.text_colour != 0) {
        a.flags |= Grid_row_attribute_record::font_given;
        a.size = static_cast<std::int16_t>(std::clamp(height / 10, 0, 4096));
    }
    return a;
}

} // namespace

void Grid_rows_attributes::write_payload(Byte_writer& w) const {
    w.u32(payload_format);
    write_descriptor(w, m_key);
    w.u32(static_cast<std::uint32_t>(m_attributes.size()));
    for (const auto& a : m_attributes.records()) {
        write_u16(w, a.key);
        write_u16(w, a.flags);
        w.u32(a.attribute);
        w.u32(a.background);
        write_u16(w, static_cast<std::uint16_t>(a.background_param2));
        write_u16(w, static_cast<std::uint16_t>(a.background_param1));
        w.str(a.face);
        w.u32(a.text_colour);
        write_u16(w, static_cast<std::uint16_t>(a.size));
        w.u8(a.style);
    }
}

void Grid_rows_attributes::read_payload(Byte_reader& r) {
    const std::uint32_t format = r.u32();
    if (format == 0 || format > payload_format)
        r.fail("unknown payload format " + std::to_string(format));
    const Source_descriptor key = read_descriptor(r);
    const std::uint32_t n = read_count(r, format == 1 ? old_grid_row_bytes : grid_row_min_bytes, max_rows);
    Grid_row_attributes attributes;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (format == 1) {
            attributes.add(read_old_grid_row(r));
            continue;
        }
        Grid_row_attribute_record a;
        a.key = read_u16(r);
        a.flags = read_u16(r);
        a.attribute = r.u32();
        a.background = r.u32();
        a.background_param2 = static_cast<std::int16_t>(read_u16(r));
        a.background_param1 = static_cast<std::int16_t>(read_u16(r));
        a.face = read_text(r, max_face_bytes);
        a.text_colour = r.u32();
        a.size = static_cast<std::int16_t>(read_u16(r));
        a.style = r.u8();
        attributes.add(std::move(a));
    }
    m_key = key;
    m_attributes = std::move(attributes);
}

// ---------------------------------------------------------------------------------------------------

qItem* resolve_presented_item(Presented_item_id id) noexcept {
    return qEngine_resources::instance().get_qitem(id.hi, id.lo);
}

bool Id_presentation_filter::contains(Presented_item_id id) const {
    return std::binary_search(m_ids.begin(), m_ids.end(), id);
}

bool Id_presentation_filter::add(Presented_item_id id) {
    auto at = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    if (at != m_ids.end() && *at == id)
        return false;
    m_ids.insert(at, id);
    return true;
}

bool Id_presentation_filter::remove(Presented_item_id id) {
    auto at = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    if (at == m_ids.end() || !(*at == id))
        return false;
    m_ids.erase(at);
    return true;
}

std::unique_ptr<Presentation_component> Id_presentation_filter::clone_component() const {
    return std::make_unique<Id_presentation_filter>(*this);
}

void Id_presentation_filter::write_payload(Byte_writer& w) const {
    w.u32(payload_format);
    w.i32(m_key);
    w.u32(static_cast<std::uint32_t>(m_ids.size()));
    for (const auto& id : m_ids) {
        w.u32(id.hi);
        w.u32(id.lo);
    }
}

void Id_presentation_filter::read_payload(Byte_reader& r) {
    read_format(r, payload_format);
    const std::int32_t key = r.i32();
    const std::uint32_t n = read_count(r, 8, max_ids);
    std::vector<Presented_item_id> ids;
    ids.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        Presented_item_id id{r.u32(), r.u32()};
        // Kept ascending and unique, so contains() may search.
        if (!ids.empty() && !(ids.back() < id))
            r.fail("item ids out of order");
        ids.push_back(id);
    }
    m_key = key;
    m_ids = std::move(ids);
}

// ---------------------------------------------------------------------------------------------------

CE_Lookup_key CE_Lookup_key::for_group(std::uint16_t level, const vq_string& group_text) noexcept {
    return {level, kind_group, 0, String_hash_32::get_hash_value(group_text)};
}

int CE_Lookup::find(const CE_Lookup_key& key) const noexcept {
    const CE_Lookup_key* first = m_keys.begin();
    const CE_Lookup_key* last = m_keys.end();
    const CE_Lookup_key* at = std::lower_bound(first, last, key);
    return at != last && *at == key ? static_cast<int>(at - first) : -1;
}

CE_Lookup_key& CE_Lookup::record(const CE_Lookup_key& key) {
    const CE_Lookup_key* at = std::lower_bound(m_keys.begin(), m_keys.end(), key);
    const int i = static_cast<int>(at - m_keys.begin());
    if (at == m_keys.end() || !(*at == key)) {
        CE_Lookup_key fresh = key;
        fresh.flags = 0;
        m_keys.insert_at(fresh, i);
    }
    return m_keys[i];
}

bool CE_Lookup::forget(const CE_Lookup_key& key) {
    const int i = find(key);
    if (i < 0)
        return false;
    m_keys.remove_at(i);
    return true;
}

CE_Lookup::State CE_Lookup::get_element(const CE_Lookup_key& key) const {
    const int i = find(key);
    if (i < 0)
        return not_recorded;
    return (m_keys[i].flags & flag_expanded) ? expanded : collapsed;
}

template <class F> void CE_Lookup::for_item(std::uint32_t type_id, std::uint32_t item_id, F&& f) const {
    // Keys order by level first: one look per level that holds records.
    const CE_Lookup_key* end = m_keys.end();
    for (const CE_Lookup_key* it = m_keys.begin(); it != end;) {
        const std::uint16_t level = it->level;
        if (const int found = find(CE_Lookup_key::for_item(level, type_id, item_id)); found >= 0) {
            CE_Lookup_key record;
            f(m_keys.get_at(record, found));
        }
        if (level == 0xFFFF)
            break;
        it = std::lower_bound(it, end, CE_Lookup_key{static_cast<std::uint16_t>(level + 1), 0, 0, 0});
    }
}

CE_Lookup::State CE_Lookup::get_item_state(std::uint32_t type_id, std::uint32_t item_id) const {
    State state = not_recorded;
    for_item(type_id, item_id, [&](const CE_Lookup_key& k) {
        if (state == not_recorded)
            state = (k.flags & flag_expanded) ? expanded : collapsed;
    });
    return state;
}

void CE_Lookup::set_item_expanded(std::uint32_t type_id, std::uint32_t item_id, bool on) {
    std::vector<CE_Lookup_key> keys;
    for_item(type_id, item_id, [&](const CE_Lookup_key& k) { keys.push_back(k); });
    if (keys.empty())
        keys.push_back(CE_Lookup_key::for_item(0, type_id, item_id));
    for (const CE_Lookup_key& k : keys)
        on ? expand(k) : collapse(k);
}

bool CE_Lookup::set_summary_hidden(std::uint32_t type_id, std::uint32_t item_id, bool hidden) {
    std::vector<CE_Lookup_key> keys;
    for_item(type_id, item_id, [&](const CE_Lookup_key& k) { keys.push_back(k); });
    for (const CE_Lookup_key& k : keys) {
        std::uint8_t& flags = record(k).flags;
        flags = hidden ? (flags | flag_summary_hidden)
                       : (flags & static_cast<std::uint8_t>(~flag_summary_hidden));
    }
    return !keys.empty();
}

bool CE_Lookup::is_summary_hidden(std::uint32_t type_id, std::uint32_t item_id) const {
    bool hidden = false;
    bool first = true;
    for_item(type_id, item_id, [&](const CE_Lookup_key& k) {
        if (first)
            hidden = (k.flags & flag_summary_hidden) != 0;
        first = false;
    });
    return hidden;
}

// Resized to the other's count by the array's rules, then the keys are copied one by one.
void CE_Lookup::copy_elements_from(const CE_Lookup& other) {
    if (&other != this)
        m_keys = other.m_keys;
}

std::unique_ptr<CE_Lookup> CE_Lookup::clone() const {
    auto copy = std::make_unique<CE_Lookup>(*this);
    copy->m_signature = Signature{};
    return copy;
}

std::unique_ptr<Presentation_component> CE_Lookup::clone_component() const {
    return std::make_unique<CE_Lookup>(*this);
}

void CE_Lookup::write_payload(Byte_writer& w) const {
    w.u32(payload_format);
    write_signature(w, m_signature);
    w.u32(static_cast<std::uint32_t>(m_keys.get_count()));
    for (const CE_Lookup_key& k : m_keys) {
        write_lookup_key(w, k);
        w.u8(k.flags);
    }
}

void CE_Lookup::read_payload(Byte_reader& r) {
    read_format(r, payload_format);
    const Signature signature = read_signature(r);
    const std::uint32_t n = read_count(r, 12, max_elements);
    CE_Lookup read;
    for (std::uint32_t i = 0; i < n; ++i) {
        const CE_Lookup_key k = read_lookup_key(r);
        const std::uint8_t flags = r.u8();
        if (flags & ~(flag_expanded | flag_summary_hidden))
            r.fail("lookup state " + std::to_string(flags));
        // Saved in order, each key appends; a key met again takes its last flags.
        read.record(k).flags = flags;
    }
    m_signature = signature;
    m_keys = std::move(read.m_keys);
}

// ---------------------------------------------------------------------------------------------------

std::unique_ptr<Tree_path_component> Tree_path_component::clone() const {
    auto copy = std::make_unique<Tree_path_component>(*this);
    copy->m_signature = Signature{};
    return copy;
}

std::unique_ptr<Presentation_component> Tree_path_component::clone_component() const {
    return std::make_unique<Tree_path_component>(*this);
}

void Tree_path_component::write_payload(Byte_writer& w) const {
    w.u32(payload_format);
    w.u32(format_mark);
    write_signature(w, m_signature);
    w.i32(remembered[0]);
    w.i32(remembered[1]);
    w.u32(static_cast<std::uint32_t>(m_path.size()));
    for (const auto& k : m_path)
        write_lookup_key(w, k);
}

void Tree_path_component::read_payload(Byte_reader& r) {
    read_format(r, payload_format);
    if (r.u32() != format_mark)
        r.fail("tree path format mark");
    const Signature signature = read_signature(r);
    const std::int32_t a = r.i32(), b = r.i32();
    const std::uint32_t n = read_count(r, 11, max_path);
    std::vector<CE_Lookup_key> path(n);
    for (auto& k : path)
        k = read_lookup_key(r);
    m_signature = signature;
    remembered[0] = a;
    remembered[1] = b;
    m_path = std::move(path);
}

// ---------------------------------------------------------------------------------------------------

namespace {

std::map<std::uint16_t, Presentation_component_maker>& registered_makers() {
    static std::map<std::uint16_t, Presentation_component_maker> makers;
    return makers;
}

std::mutex& registered_makers_mutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::unique_ptr<Presentation_component> make_presentation_component(std::uint16_t type_id) {
    switch (type_id) {
    case Column_preset_definition::type:
        return std::make_unique<Column_preset_definition>();
    case Column_templates_definition::type:
        return std::make_unique<Column_templates_definition>();
    case General_spreadsheet_presentation_settings::type:
        return std::make_unique<General_spreadsheet_presentation_settings>();
    case Grid_rows_attributes::type:
        return std::make_unique<Grid_rows_attributes>();
    case Id_presentation_filter::type:
        return std::make_unique<Id_presentation_filter>();
    case CE_Lookup::type:
        return std::make_unique<CE_Lookup>();
    case Tree_path_component::type:
        return std::make_unique<Tree_path_component>();
    case 3:
    case 4:
    case 5:
    case 6:
    case 1000:
        return std::make_unique<Auto_collector_instructions>(type_id);
    default: {
        std::lock_guard<std::mutex> lock(registered_makers_mutex());
        const auto it = registered_makers().find(type_id);
        return it != registered_makers().end() ? it->second() : nullptr;
    }
    }
}

void register_presentation_component_type(std::uint16_t type_id, Presentation_component_maker maker) {
    if (maker == nullptr)
        return;
    std::lock_guard<std::mutex> lock(registered_makers_mutex());
    registered_makers()[type_id] = maker;
}
