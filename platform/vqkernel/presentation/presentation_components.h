// The presentation components besides the collector instructions: column presets and templates, the
// general settings, grid-rows attributes, id filters, expand/collapse lookups and saved tree paths.
// Each class names its type id and its key: two components of one type compete for the active role
// when their keys are equal.
#pragma once

#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/presentation_component.h"
#include "vqkernel/presentation/source_descriptor.h"

#include "vqcore/dynamic_array.h"
#include "vqcore/vq_string.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class qItem;
class iTree_data_collector;

// The key of a component within its type (column presets): a number and a text, both cleared when
// made (texts compared by length and the collation).
struct Preset_key {
    std::int32_t id = 0;
    vq_string name;
};
using Column_preset_key = Preset_key;
// Equal numbers, and texts of the same length that the collation finds equal.
bool long_string_pair_equal(const Column_preset_key& a, const Column_preset_key& b);
inline bool key_equal(const Column_preset_key& a, const Column_preset_key& b) {
    return long_string_pair_equal(a, b);
}
inline bool key_equal(std::int32_t a, std::int32_t b) noexcept {
    return a == b;
}
inline bool key_equal(const Source_descriptor& a, const Source_descriptor& b) noexcept {
    return a == b;
}

// The key of lookups and tree paths: a source descriptor and the source type's id.
struct Component_signature {
    Source_descriptor descriptor;
    std::uint32_t number = 0;
};
inline bool key_equal(const Component_signature& a, const Component_signature& b) noexcept {
    return a.descriptor == b.descriptor && a.number == b.number;
}

class Column_preset_definition : public Presentation_component {
public:
    static constexpr std::uint16_t type = 1;
    using Key = Column_preset_key;
    static constexpr std::size_t max_columns = 4096;

    // The key of a presentation's own column presets: a header holds one presentation, so the number 0
    // and an empty text.
    static Key presentation_key() { return Key{}; }

    explicit Column_preset_definition(Key key = {}) : Presentation_component(type), m_key(std::move(key)) {}
    Column_preset_definition(const Column_preset_definition&) = default;
    Column_preset_definition& operator=(const Column_preset_definition&) = default;

    const Key& get_key() const noexcept { return m_key; }
    void set_key(Key key) { m_key = std::move(key); }

    dynamic_array<Column_definition>& columns() noexcept { return m_columns; }
    const dynamic_array<Column_definition>& columns() const noexcept { return m_columns; }
    int get_columns_count() const noexcept { return m_columns.get_count(); }
    // Null outside 0..count-1.
    Column_definition* get_column(int index) noexcept;
    const Column_definition* get_column(int index) const noexcept;
    // Index of the column with that id, -1 when none.
    int find_column(std::int32_t id) const noexcept;
    int add_column(const Column_definition& column) { return m_columns.insert_at(column, -1); }

    std::int32_t get_frozen_columns() const noexcept { return m_nFrozen; }
    void set_frozen_columns(std::int32_t n) noexcept { m_nFrozen = n; }
    std::int32_t get_right_margin_first() const noexcept { return m_nRightFirst; }
    std::int32_t get_right_margin_last() const noexcept { return m_nRightLast; }
    void set_right_margin_range(std::int32_t first, std::int32_t last) noexcept;
    std::int32_t get_orientation() const noexcept { return m_nOrientation; }
    void set_orientation(std::int32_t o) noexcept { m_nOrientation = o; }

    int get_visible_columns_count() const noexcept;
    // The first visible column at or after index; -1 when none.
    int get_next_visible_column_starting_from(int index) const noexcept;
    bool is_non_margin_column(int index) const noexcept;
    bool has_column_manually_ordered() const noexcept;
    // Sorts by the column's order direction: the given column gets it, every other column loses its own.
    void set_column_order_direction(int index, int direction) noexcept;
    // Moves the column at from so that it stands at to; false for indexes outside the preset.
    bool reorder_columns(int from, int to);
    // Puts the columns in the order the sheet shows them: the left-margin columns first, then the
    // others, then the right-margin columns, each group in its own order; the frozen count and the
    // right-margin range follow the margins when the columns carry them. The option word is kept for
    // the callers (0). True when a column moved.
    bool reorder_columns(int options);
    void invalidate_all_font_cache_indexes() noexcept;
    // After the columns moved: the collector's accumulated values (those it hands to the next collection
    // and those its data set's rows show now) go with their columns, by column id. A null collector
    // changes nothing. True when an accumulator shows in another column now.
    bool update_accumulator_display_infos_after_columns_changed(iTree_data_collector* collector) const;
    // Columns and layout from another preset; the head and key stay.
    void copy_from(const Column_preset_definition& other);
    // Equal columns and layout (head and key aside).
    bool operator==(const Column_preset_definition& other) const;

    std::unique_ptr<Presentation_component> clone_component() const override;
    void write_payload(kernel::storage::Byte_writer& w) const override;
    void read_payload(kernel::storage::Byte_reader& r) override;

private:
    Key m_key;
    dynamic_array<Column_definition> m_columns{3};
    std::int32_t m_nFrozen = 0;
    std::int32_t m_nRightFirst = -1;
    std::int32_t m_nRightLast = -1;
    std::int32_t m_nOrientation = 2;
};

class Column_templates_definition : public Presentation_component {
public:
    static constexpr std::uint16_t type = 2;
    using Key = std::int32_t;

    explicit Column_templates_definition(Key key = 0) : Presentation_component(type), m_key(key) {}
    Column_templates_definition(const Column_templates_definition&) = default;

    Key get_key() const noexcept { return m_key; }
    dynamic_array<Column_definition>& columns() noexcept { return m_columns; }
    const dynamic_array<Column_definition>& columns() const noexcept { return m_columns; }

    std::unique_ptr<Presentation_component> clone_component() const override;
    void write_payload(kernel::storage::Byte_writer& w) const override;
    void read_payload(kernel::storage::Byte_reader& r) override;

private:
    Key m_key;
    dynamic_array<Column_definition> m_columns{3};
};

// Settings by setting id (the position of the setting's name in the presentation-setting table),
// each an expression definition of set 0.
class General_spreadsheet_presentation_settings : public Presentation_component {
public:
    static constexpr std::uint16_t type = 9;
    using Key = std::int32_t;
    static constexpr std::size_t max_settings = 1024;

    // Setting ids (positions in the presentation-setting name table) with a named test here.
    enum : int {
        setting_extension_class = 0,
        setting_auto_expand_level = 1,
        setting_none_group_name = 9,
        setting_no_none_group = 10,
        setting_others_group_name = 12,
        setting_use_others_group = 13,
        setting_root_item_id = 14,
        setting_root_item_type_id = 15,
        setting_hide_header = 83,
        setting_callback_after_sort = 85,
        setting_disable_f3 = 86,
        setting_disable_delete = 87,
        setting_custom_row_height = 88,
        setting_force_refresh = 89,
        setting_hide_empty_group_entries = 96,
        setting_collector_thread = 2,
        setting_orientation = 3,
        setting_hide_grid_lines = 4,
        setting_disable_sorting = 5,
        setting_hide_navigation_lines = 32,
        setting_disable_copy_cut_paste = 57,
        setting_floating_right_margin = 58,
        setting_footer_graphics_content = 74,
        setting_footer_graphics_name = 75,
        setting_footer_graphics_template = 76,
        setting_footer_graphics_height = 77,
        setting_footer_graphics_height_unit = 78,
        setting_no_save_scroll_position = 67,
        setting_exclusive_server = 73,
        setting_no_summary_tasks_for_group = 80,
        setting_no_translate = 81,
        setting_no_not_editable_mark = 97,
        setting_lock_context_menu = 107,
        setting_bold_summary_lines = 108,
    };
    // Fields of the record beyond the named settings, kept as whole numbers of set 0 under these ids.
    enum : int {
        field_popup_layout = 119,     // an open combo's remembered width and display column
        field_first_option = 120,     // option byte; bit 3: the sheet is mirrored
        field_second_option = 121,    // option byte
        field_cell_style_flags = 122, // bits 0, 1: style groups A, B given; 2, 3: their switches; 4: value C
        field_style_a_long = 123,     // style group A: a long and two shorts
        field_style_a_first_short = 124,
        field_style_a_second_short = 125,
        field_style_b_long = 126, // style group B, the same
        field_style_b_first_short = 127,
        field_style_b_second_short = 128,
        field_style_value_c = 129,
        field_server_option = 130, // option byte; bit 3: the presentation has an exclusive server
    };

    explicit General_spreadsheet_presentation_settings(Key key = 0)
        : Presentation_component(type), m_key(key) {}
    General_spreadsheet_presentation_settings(const General_spreadsheet_presentation_settings&) = default;
    General_spreadsheet_presentation_settings&
    operator=(const General_spreadsheet_presentation_settings&) = default;

    Key get_key() const noexcept { return m_key; }

    vq_string get_expression_def(int set, int id) const;
    bool get_expression_def(int set, int id, Expression_definition& out) const;
    std::int32_t get_expression_long(int set, int id) const noexcept;
    bool has_expression_def(int set, int id) const noexcept { return find(set, id) >= 0; }
    void add_expression_def(const vq_string& text, int set, int id);
    void add_expression_def_long(std::int32_t value, int set, int id);
    // Adds a whole definition, replacing one of the same set and id.
    void add_expression_def(const Expression_definition& definition);
    bool remove_expression_def(int set, int id);
    const dynamic_array<Expression_definition>& get_expressions() const noexcept { return m_expressions; }
    // The definition itself, to change in place; null when there is none.
    Expression_definition* find_expression_def(int set, int id) noexcept;
    // A whole-number setting: the definition's value, or a new definition holding it.
    void set_long(int id, std::int32_t value);

    // Switches, each the whole number of its setting's definition (0 when there is none).
    bool is_copy_cut_paste_disabled() const noexcept { return flag(setting_disable_copy_cut_paste); }
    void set_disable_copy_cut_paste(bool on) { set_long(setting_disable_copy_cut_paste, on); }
    bool floating_right_margin() const noexcept { return flag(setting_floating_right_margin); }
    void set_floating_right_margin(bool on) { set_long(setting_floating_right_margin, on); }
    bool is_save_scroll_position_on() const noexcept { return !flag(setting_no_save_scroll_position); }
    void set_save_scroll_position(bool on) { set_long(setting_no_save_scroll_position, !on); }
    bool translate_presentation() const noexcept { return !flag(setting_no_translate); }
    void set_translate_presentation(bool on) { set_long(setting_no_translate, !on); }
    void set_hide_header(bool on) { set_long(setting_hide_header, on); }
    void set_execute_callback_after_sort(bool on) { set_long(setting_callback_after_sort, on); }
    void set_disable_f3(bool on) { set_long(setting_disable_f3, on); }
    void set_disable_delete(bool on) { set_long(setting_disable_delete, on); }
    void set_force_refresh(bool on) { set_long(setting_force_refresh, on); }
    bool is_draw_not_editable_mark_disabled() const noexcept { return flag(setting_no_not_editable_mark); }
    void set_disable_draw_not_editable_mark(bool on) { set_long(setting_no_not_editable_mark, on); }
    bool is_context_menu_locked() const noexcept { return flag(setting_lock_context_menu); }
    void lock_context_menu(bool on) { set_long(setting_lock_context_menu, on); }
    bool are_summary_lines_bold() const noexcept { return flag(setting_bold_summary_lines); }
    void set_summary_lines_bold(bool on) { set_long(setting_bold_summary_lines, on); }
    void set_custom_row_height(std::int32_t height) { set_long(setting_custom_row_height, height); }
    bool should_hide_empty_group_entries() const noexcept { return hides_empty_group_entries(); }

    bool is_force_refresh() const noexcept { return flag(setting_force_refresh); }
    bool is_header_hidden() const noexcept { return flag(setting_hide_header); }
    bool is_delete_disabled() const noexcept { return flag(setting_disable_delete); }
    bool is_f3_disabled() const noexcept { return flag(setting_disable_f3); }
    bool can_execute_callback_after_sort() const noexcept { return flag(setting_callback_after_sort); }
    bool hides_empty_group_entries() const noexcept { return flag(setting_hide_empty_group_entries); }
    // 0 when not set.
    std::int32_t get_custom_row_height() const noexcept {
        return get_expression_long(0, setting_custom_row_height);
    }
    std::int32_t get_root_item_id() const noexcept { return get_expression_long(0, setting_root_item_id); }
    std::int32_t get_root_item_type_id() const noexcept {
        return get_expression_long(0, setting_root_item_type_id);
    }

    std::unique_ptr<Presentation_component> clone_component() const override;
    void write_payload(kernel::storage::Byte_writer& w) const override;
    void read_payload(kernel::storage::Byte_reader& r) override;

private:
    int find(int set, int id) const noexcept;
    bool flag(int id) const noexcept { return get_expression_long(0, id) != 0; }

    Key m_key;
    dynamic_array<Expression_definition> m_expressions{3};
};

// One grid-row attribute: the font, text colour and background of the rows whose attribute number and
// row kind make its key. Whoever builds a font from it keeps the font's position in its own array and
// the save ticket it was built under in the first two fields; they are never stored.
struct Grid_row_attribute_record {
    enum : std::uint16_t { background_given = 0x1, font_given = 0x2 };
    enum : std::uint8_t { style_bold = 1, style_italic = 2, style_underline = 4 };
    static constexpr std::uint32_t no_ticket = 0xFFFFFFFFu;
    std::int32_t cache_index = -1;
    std::uint32_t ticket = no_ticket;
    std::uint16_t key = 0; // attribute number << 8 | row kind
    std::uint16_t flags = 0;
    std::uint32_t attribute = 0;
    std::uint32_t background = 0xFFFFFF;
    std::int16_t background_param2 = 0, background_param1 = 0;
    std::string face;
    std::uint32_t text_colour = 0;
    std::int16_t size = 0; // points
    std::uint8_t style = 0;

    // Equal in everything stored (the cache fields take no part).
    bool same_attribute(const Grid_row_attribute_record& o) const noexcept;
};

// Grid-row attribute records sorted by key.
class Grid_row_attributes {
public:
    static std::uint16_t make_key(std::uint8_t attribute_number, std::uint8_t row_kind) noexcept {
        return static_cast<std::uint16_t>(attribute_number << 8 | row_kind);
    }
    // Keeps the records sorted by key; a record with a key already held replaces it.
    void add(Grid_row_attribute_record record);
    // Index of the record with the key, -1 when there is none.
    int find_key(std::uint16_t key) const noexcept;
    std::vector<Grid_row_attribute_record>& records() noexcept { return m_records; }
    const std::vector<Grid_row_attribute_record>& records() const noexcept { return m_records; }
    std::size_t size() const noexcept { return m_records.size(); }
    bool same_attributes(const Grid_row_attributes& o) const noexcept;

private:
    std::vector<Grid_row_attribute_record> m_records;
};

// The search record of a key: every field zero, no save ticket.
inline Grid_row_attribute_record Grid_row_attribute_key(std::uint8_t attribute_number,
                                                        std::uint8_t row_kind) noexcept {
    Grid_row_attribute_record r;
    r.cache_index = 0;
    r.background = 0;
    r.key = Grid_row_attributes::make_key(attribute_number, row_kind);
    return r;
}

class Grid_rows_attributes : public Presentation_component {
public:
    static constexpr std::uint16_t type = 12;
    using Key = Source_descriptor;
    static constexpr std::size_t max_rows = 4096;
    // Payload 1 kept a level, a height and two colours a row; 2 keeps the records.
    static constexpr std::uint32_t payload_format = 2;

    explicit Grid_rows_attributes(Key key = {}) : Presentation_component(type), m_key(key) {}
    Grid_rows_attributes(const Grid_rows_attributes&) = default;

    const Key& get_key() const noexcept { return m_key; }
    Grid_row_attributes& attributes() noexcept { return m_attributes; }
    const Grid_row_attributes& attributes() const noexcept { return m_attributes; }

    std::unique_ptr<Presentation_component> clone_component() const override;
    void write_payload(kernel::storage::Byte_writer& w) const override;
    void read_payload(kernel::storage::Byte_reader& r) override;

private:
    Key m_key;
    Grid_row_attributes m_attributes;
};

// The ids of items a presentation shows (or leaves out): item ids, never addresses.
struct Presented_item_id {
    std::uint32_t hi = 0;
    std::uint32_t lo = 0;
    auto operator<=>(const Presented_item_id&) const = default;
};

// The item an id names, found through the kernel's item table; null when no such item lives.
qItem* resolve_presented_item(Presented_item_id id) noexcept;

class Id_presentation_filter : public Presentation_component {
public:
    static constexpr std::uint16_t type = 13;
    using Key = std::int32_t;
    static constexpr std::size_t max_ids = 1u << 20;

    explicit Id_presentation_filter(Key key = 0) : Presentation_component(type), m_key(key) {}
    Id_presentation_filter(const Id_presentation_filter&) = default;
    Id_presentation_filter& operator=(const Id_presentation_filter&) = default;

    Key get_key() const noexcept { return m_key; }
    bool is_empty() const noexcept { return m_ids.empty(); }
    bool contains(Presented_item_id id) const;
    // False when the id was there already.
    bool add(Presented_item_id id);
    bool remove(Presented_item_id id);
    void clear() noexcept { m_ids.clear(); }
    // Ascending.
    const std::vector<Presented_item_id>& ids() const noexcept { return m_ids; }

    std::unique_ptr<Presentation_component> clone_component() const override;
    void write_payload(kernel::storage::Byte_writer& w) const override;
    void read_payload(kernel::storage::Byte_reader& r) override;

private:
    Key m_key;
    std::vector<Presented_item_id> m_ids;
};

// One entry of a lookup or a tree path: an item by (level, type id, item id), or a group row by
// (level, hash of the group value's text), with the flag byte a lookup records for it. Both survive a
// restart, because they are saved. Keys compare and order without their flags.
struct CE_Lookup_key {
    enum : std::uint8_t { kind_item = 1, kind_group = 2 };
    std::uint16_t level = 0;
    std::uint8_t kind = kind_item;
    std::uint32_t type_id = 0;
    std::uint32_t value = 0; // item id (instance number) or group hash
    std::uint8_t flags = 0;

    static CE_Lookup_key for_item(std::uint16_t level, std::uint32_t type_id,
                                  std::uint32_t item_id) noexcept {
        return {level, kind_item, type_id, item_id};
    }
    static CE_Lookup_key for_group(std::uint16_t level, const vq_string& group_text) noexcept;
    friend bool operator==(const CE_Lookup_key& a, const CE_Lookup_key& b) noexcept {
        return a.level == b.level && a.kind == b.kind && a.type_id == b.type_id && a.value == b.value;
    }
    friend auto operator<=>(const CE_Lookup_key& a, const CE_Lookup_key& b) noexcept {
        if (a.level != b.level)
            return a.level <=> b.level;
        if (a.kind != b.kind)
            return a.kind <=> b.kind;
        if (a.type_id != b.type_id)
            return a.type_id <=> b.type_id;
        return a.value <=> b.value;
    }
};

// The rows a user expanded or collapsed away from the automatic expand level. Each recorded row keeps a
// flag byte: bit 0 expanded, bit 7 its summary hidden.
class CE_Lookup : public Presentation_component {
public:
    static constexpr std::uint16_t type = 0x4007;
    using Signature = Component_signature;
    using Key = Signature;
    static constexpr std::size_t max_elements = 1u << 20;
    enum State : int { not_recorded = -1, collapsed = 0, expanded = 1 };
    enum : std::uint8_t { flag_expanded = 0x01, flag_summary_hidden = 0x80 };

    explicit CE_Lookup(Signature signature = {}) : Presentation_component(type), m_signature(signature) {}
    CE_Lookup(const CE_Lookup&) = default;

    const Key& get_key() const noexcept { return m_signature; }
    Signature& signature() noexcept { return m_signature; }
    // Both keep the row's summary-hidden bit.
    void expand(const CE_Lookup_key& key) { record(key).flags |= flag_expanded; }
    void collapse(const CE_Lookup_key& key) {
        record(key).flags &= static_cast<std::uint8_t>(~flag_expanded);
    }
    bool forget(const CE_Lookup_key& key);
    State get_element(const CE_Lookup_key& key) const;
    bool is_empty() const noexcept { return m_keys.get_count() == 0; }
    std::size_t size() const noexcept { return static_cast<std::size_t>(m_keys.get_count()); }
    // The recorded rows in key order, each with its flags.
    const dynamic_array<CE_Lookup_key>& keys() const noexcept { return m_keys; }

    // An item wherever it is shown: the record of its shallowest level; level 0 records the item for
    // every level that has no record of its own.
    State get_item_state(std::uint32_t type_id, std::uint32_t item_id) const;
    // Records the item expanded or collapsed at every level it is recorded on, else for every level.
    void set_item_expanded(std::uint32_t type_id, std::uint32_t item_id, bool expanded);
    // Only a recorded item takes the mark; answers whether it was recorded.
    bool set_summary_hidden(std::uint32_t type_id, std::uint32_t item_id, bool hidden);
    bool is_summary_hidden(std::uint32_t type_id, std::uint32_t item_id) const;
    // The other lookup's rows replace these (the signature stays).
    void copy_elements_from(const CE_Lookup& other);

    // A copy of the recorded rows and head, without the signature.
    std::unique_ptr<CE_Lookup> clone() const;

    std::unique_ptr<Presentation_component> clone_component() const override;
    void write_payload(kernel::storage::Byte_writer& w) const override;
    void read_payload(kernel::storage::Byte_reader& r) override;

private:
    // The index of the key's record; -1 when the key is not recorded.
    int find(const CE_Lookup_key& key) const noexcept;
    // The key's record, made (with no flags) where the order puts it when there is none.
    CE_Lookup_key& record(const CE_Lookup_key& key);
    // The item's records in level order.
    template <class F> void for_item(std::uint32_t type_id, std::uint32_t item_id, F&& f) const;

    Signature m_signature;
    dynamic_array<CE_Lookup_key> m_keys{3}; // ascending, each key once
};

// The saved path to the top row of a tree view: the entries from the root down, plus two remembered
// words (the scroll offset and the row kind the path ended on).
class Tree_path_component : public Presentation_component {
public:
    static constexpr std::uint16_t type = 0x4008;
    using Signature = Component_signature;
    using Key = Signature;
    static constexpr std::uint32_t format_mark = 1;
    static constexpr std::size_t max_path = 64;

    // Made in the current format (the mark in the flags as well as in the payload).
    explicit Tree_path_component(Signature signature = {})
        : Presentation_component(type), m_signature(signature) {
        set_format_mark(static_cast<std::uint8_t>(format_mark));
    }
    Tree_path_component(const Tree_path_component&) = default;

    const Key& get_key() const noexcept { return m_signature; }
    Signature& signature() noexcept { return m_signature; }
    std::vector<CE_Lookup_key>& path() noexcept { return m_path; }
    const std::vector<CE_Lookup_key>& path() const noexcept { return m_path; }
    std::int32_t remembered[2] = {0, 0};
    std::unique_ptr<Tree_path_component> clone() const;

    std::unique_ptr<Presentation_component> clone_component() const override;
    void write_payload(kernel::storage::Byte_writer& w) const override;
    void read_payload(kernel::storage::Byte_reader& r) override;

private:
    Signature m_signature;
    std::vector<CE_Lookup_key> m_path;
};

// A component of the stored type id with an empty payload, or null for a type id no class has.
// Type ids 3 to 6 and 1000 are collector instructions (their type id is the source kind).
// Libraries above the kernel add their own classes here; a later maker of a type id replaces the
// earlier one, and the kernel's own type ids cannot be taken over.
std::unique_ptr<Presentation_component> make_presentation_component(std::uint16_t type_id);
using Presentation_component_maker = std::unique_ptr<Presentation_component> (*)();
void register_presentation_component_type(std::uint16_t type_id, Presentation_component_maker maker);
