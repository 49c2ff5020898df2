#include "column_editor/Column_editor.h"

#include "vqkernel/presentation/presentation_names.h"

#include <algorithm>
#include <initializer_list>

namespace names = presentation_names;
using Settings = General_spreadsheet_presentation_settings;

namespace {

// Where a setting lives and how it reads. Every setting reads back in the form it is written in, so a
// value read into the editor and committed unchanged stays what it was.
enum class Storage : std::uint8_t {
    unhandled,
    text,             // the definition's text; missing: the empty text
    text_or_null,     // missing: null
    text_or_zero,     // missing: the whole number 0
    whole,            // the definition's whole number; missing: 0
    built_whole,      // the same, a missing definition added as a record built here
    built_whole_one,  // the same, missing: 1
    small,            // the definition's 16-bit value; missing: the empty text
    period,           // a period name kept as its index in the 16-bit value; missing: the empty text
    collector_thread, // a field where -1 reads (and is kept) as 0
    field,            // a whole-number field of the record
    signed_byte,      // a signed-byte field of the record
    server_option,    // bit 0x8 of the record's option byte
    accessor,         // the record's own reader and writer
    hide_empty_group, // read by the record's reader, written as whole definition 96
};

struct Setting {
    Storage storage = Storage::unhandled;
    int kind = Column_editor::value_plain;
    bool new_text_plain = false; // a new text definition takes the value's text, not Var2String
};

constexpr int true_false = Column_editor::value_true_false;

constexpr std::array<Setting, names::general_setting_names.size()> make_settings() {
    std::array<Setting, names::general_setting_names.size()> s{};
    const auto put = [&s](Storage storage, int kind, std::initializer_list<int> ids) {
        for (int id : ids)
            s[static_cast<std::size_t>(id)] = Setting{storage, kind};
    };
    put(Storage::text, 0, {0, 6, 7, 9, 11, 12, 53, 54, 59, 74, 75, 76, 92});
    put(Storage::text_or_null, 0, {30, 31, 36, 37, 38, 40, 41, 42});
    put(Storage::text_or_zero, 0, {51, 71, 109, 110, 111, 112, 113});
    s[51].new_text_plain = s[71].new_text_plain = true;
    put(Storage::whole, 0, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,  33,  34,  35,
                            39, 43, 44, 45, 46, 47, 48, 49, 50, 52, 55, 60, 61, 62,  63,  64,  65,
                            66, 68, 69, 72, 77, 78, 79, 82, 84, 90, 91, 93, 94, 101, 102, 114, 115});
    put(Storage::whole, true_false, {99, 100, 116, 117, 118});
    put(Storage::built_whole, 0, {14, 15});
    put(Storage::built_whole_one, 0, {56});
    put(Storage::small, 0, {1});
    put(Storage::period, 0, {8});
    put(Storage::collector_thread, 0, {2});
    put(Storage::field, 0, {3, 4});
    put(Storage::field, true_false, {5});
    put(Storage::signed_byte, true_false, {10, 13, 32, 80});
    put(Storage::server_option, 0, {73});
    put(Storage::accessor, 0, {58, 88});
    put(Storage::accessor, true_false, {57, 67, 81, 83, 85, 86, 87, 89, 97, 107, 108});
    put(Storage::hide_empty_group, true_false, {96});
    return s;
}

constexpr auto settings_table = make_settings();

// The settings the record reads and writes itself; a whole-number reader for the row height.
struct Accessor {
    int id;
    bool (Settings::*is)() const noexcept;
    void (Settings::*set)(bool);
    bool inverted; // the record keeps the opposite of what the name says
};

constexpr Accessor accessors[] = {
    {57, &Settings::is_copy_cut_paste_disabled, &Settings::set_disable_copy_cut_paste, false},
    {58, &Settings::floating_right_margin, &Settings::set_floating_right_margin, false},
    {67, &Settings::is_save_scroll_position_on, &Settings::set_save_scroll_position, true},
    {81, &Settings::translate_presentation, &Settings::set_translate_presentation, true},
    {83, &Settings::is_header_hidden, &Settings::set_hide_header, false},
    {85, &Settings::can_execute_callback_after_sort, &Settings::set_execute_callback_after_sort, false},
    {86, &Settings::is_f3_disabled, &Settings::set_disable_f3, false},
    {87, &Settings::is_delete_disabled, &Settings::set_disable_delete, false},
    {89, &Settings::is_force_refresh, &Settings::set_force_refresh, false},
    {97, &Settings::is_draw_not_editable_mark_disabled, &Settings::set_disable_draw_not_editable_mark, false},
    {107, &Settings::is_context_menu_locked, &Settings::lock_context_menu, false},
    {108, &Settings::are_summary_lines_bold, &Settings::set_summary_lines_bold, false},
};
constexpr int custom_row_height = Settings::setting_custom_row_height;

const Accessor* accessor_of(int id) {
    for (const Accessor& a : accessors)
        if (a.id == id)
            return &a;
    return nullptr;
}

std::int32_t whole(const variant& v) {
    return static_cast<std::int32_t>(v.ToLong());
}

variant text_of(const Settings& s, int id, variant missing) {
    Expression_definition def;
    return s.get_expression_def(0, id, def) ? variant(def.text) : missing;
}

void set_text(Settings& s, int id, const variant& value, bool new_text_plain) {
    if (Expression_definition* e = s.find_expression_def(0, id))
        e->text = value.ToString();
    else
        s.add_expression_def(new_text_plain ? value.ToString() : Var2String(value), 0, id);
}

// A new definition of set 0: every field zero but the id, the -1 of the font cache and the value.
Expression_definition new_definition(int id) {
    Expression_definition d;
    d.set = 0;
    d.id = static_cast<std::uint8_t>(id);
    d.font_cache_index = -1;
    return d;
}

void set_built_whole(Settings& s, int id, std::int32_t value) {
    if (Expression_definition* e = s.find_expression_def(0, id)) {
        e->long_value = value;
        return;
    }
    Expression_definition d = new_definition(id);
    d.long_value = value;
    s.add_expression_def(d);
}

void set_small(Settings& s, int id, std::uint16_t value) {
    if (Expression_definition* e = s.find_expression_def(0, id)) {
        e->value16 = value;
        return;
    }
    Expression_definition d = new_definition(id);
    d.value16 = value;
    s.add_expression_def(d);
}

} // namespace

variant Column_editor::get_general_setting_by_name(const vq_string& name, int* kind) {
    return general_setting_of(settings(), name, kind);
}

variant Column_editor::general_setting_of(General_spreadsheet_presentation_settings& s, const vq_string& name,
                                          int* kind) {
    if (kind)
        *kind = value_plain;
    const int id = names::index_of(names::general_setting_names, name);
    if (id < 0)
        return variant();
    const Setting& setting = settings_table[static_cast<std::size_t>(id)];
    if (setting.storage == Storage::unhandled)
        return variant();
    if (kind)
        *kind = setting.kind;
    const Expression_definition* def = s.find_expression_def(0, id);
    switch (setting.storage) {
    case Storage::unhandled:
        break;
    case Storage::text:
        return variant(s.get_expression_def(0, id));
    case Storage::text_or_null:
        return text_of(s, id, variant());
    case Storage::text_or_zero:
        return text_of(s, id, variant(0));
    case Storage::whole:
    case Storage::built_whole:
    case Storage::field:
    case Storage::signed_byte:
        return variant(static_cast<long>(s.get_expression_long(0, id)));
    case Storage::built_whole_one:
        return variant(static_cast<long>(def ? def->long_value : 1));
    case Storage::small:
        return def ? variant(static_cast<long>(def->value16)) : variant(vq_string());
    case Storage::period:
        if (!def)
            return variant(vq_string());
        return def->value16 < names::numbering_period_names.size()
                   ? variant(names::numbering_period_names[def->value16])
                   : variant(static_cast<long>(def->value16));
    case Storage::collector_thread:
        if (def && def->long_value == -1)
            s.find_expression_def(0, id)->long_value = 0;
        return variant(static_cast<long>(s.get_expression_long(0, id)));
    case Storage::server_option:
        return variant(
            static_cast<long>((s.get_expression_long(0, Settings::field_server_option) & 0x8) != 0));
    case Storage::accessor:
        if (id == custom_row_height)
            return variant(static_cast<long>(s.get_custom_row_height()));
        if (const Accessor* a = accessor_of(id))
            return variant(static_cast<long>((s.*a->is)() != a->inverted));
        break;
    case Storage::hide_empty_group:
        return variant(static_cast<long>(s.should_hide_empty_group_entries()));
    }
    return variant();
}

void Column_editor::set_general_setting_by_name(const vq_string& name, const variant& value) {
    const int id = names::index_of(names::general_setting_names, name);
    if (id < 0)
        return;
    Settings& s = settings();
    const Setting& setting = settings_table[static_cast<std::size_t>(id)];
    switch (setting.storage) {
    case Storage::unhandled:
        break;
    case Storage::text:
    case Storage::text_or_null:
    case Storage::text_or_zero:
        set_text(s, id, value, setting.new_text_plain);
        break;
    case Storage::whole:
    case Storage::collector_thread:
    case Storage::field:
    case Storage::hide_empty_group:
        s.set_long(id, whole(value));
        break;
    case Storage::built_whole:
    case Storage::built_whole_one:
        set_built_whole(s, id, whole(value));
        break;
    case Storage::signed_byte:
        s.set_long(id, static_cast<std::int8_t>(whole(value) & 0xFF));
        break;
    case Storage::small:
        set_small(s, id, static_cast<std::uint16_t>(whole(value)));
        break;
    case Storage::period:
        set_small(s, id,
                  static_cast<std::uint16_t>(
                      std::max(names::index_of(names::numbering_period_names, value.ToString()), 0)));
        break;
    case Storage::server_option: {
        const auto byte = static_cast<std::uint32_t>(s.get_expression_long(0, Settings::field_server_option));
        s.set_long(Settings::field_server_option,
                   static_cast<std::int32_t>(whole(value) != 0 ? (byte | 0x8u) : (byte & ~0x8u)) & 0xFF);
        break;
    }
    case Storage::accessor:
        if (id == custom_row_height)
            s.set_custom_row_height(whole(value));
        else if (const Accessor* a = accessor_of(id))
            (s.*a->set)((whole(value) != 0) != a->inverted);
        break;
    }
}
