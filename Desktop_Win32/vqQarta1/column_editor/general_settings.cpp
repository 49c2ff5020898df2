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
    whole_or_one,     // missing: 1
    small,            // the definition's 16-bit value; missing: the empty text
    period,           // a period name kept as its index in the 16-bit value; missing: the empty text
    collector_thread, // a whole number where -1 reads (and is kept) as 0
    low_byte,         // a signed byte
    switch_,          // a true/false switch, kept as the name says ("Do not ..." ones too)
};

struct Setting {
    Storage storage = Storage::unhandled;
    int kind = Column_editor::value_plain;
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
    put(Storage::whole, 0, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,  29,  33,  34,
                            35, 39, 43, 44, 45, 46, 47, 48, 49, 50, 52, 55, 60, 61, 62,  63,  64,  65,
                            66, 68, 69, 72, 77, 78, 79, 82, 84, 88, 90, 91, 93, 94, 101, 102, 114, 115});
    put(Storage::whole, true_false, {96, 99, 100, 116, 117, 118});
    put(Storage::whole_or_one, 0, {56});
    put(Storage::small, 0, {1});
    put(Storage::period, 0, {8});
    put(Storage::collector_thread, 0, {2});
    put(Storage::whole, 0, {3, 4});
    put(Storage::whole, true_false, {5});
    put(Storage::low_byte, true_false, {10, 13, 32, 80});
    put(Storage::switch_, 0, {73, 58});
    put(Storage::switch_, true_false, {57, 67, 81, 83, 85, 86, 87, 89, 97, 107, 108});
    return s;
}

constexpr auto settings_table = make_settings();

std::int32_t whole(const variant& v) {
    return static_cast<std::int32_t>(v.ToLong());
}

variant text_of(const Settings& s, int id, variant missing) {
    Expression_definition def;
    return s.get_expression_def(0, id, def) ? variant(def.text) : missing;
}

void set_text(Settings& s, int id, const variant& value) {
    if (Expression_definition* e = s.find_expression_def(0, id))
        e->text = value.ToString();
    else
        s.add_expression_def(Var2String(value), 0, id);
}

void set_small(Settings& s, int id, std::uint16_t value) {
    if (Expression_definition* e = s.find_expression_def(0, id)) {
        e->value16 = value;
    } else {
        s.add_expression_def_long(0, 0, id);
        s.find_expression_def(0, id)->value16 = value;
    }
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
    case Storage::low_byte:
        return variant(static_cast<long>(s.get_expression_long(0, id)));
    case Storage::whole_or_one:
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
    case Storage::switch_:
        return variant(static_cast<long>(s.get_expression_long(0, id) != 0));
    }
    return variant();
}

void Column_editor::set_general_setting_by_name(const vq_string& name, const variant& value) {
    const int id = names::index_of(names::general_setting_names, name);
    if (id < 0)
        return;
    Settings& s = settings();
    switch (settings_table[static_cast<std::size_t>(id)].storage) {
    case Storage::unhandled:
        break;
    case Storage::text:
    case Storage::text_or_null:
    case Storage::text_or_zero:
        set_text(s, id, value);
        break;
    case Storage::whole:
    case Storage::whole_or_one:
    case Storage::collector_thread:
        s.set_long(id, whole(value));
        break;
    case Storage::low_byte:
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
    case Storage::switch_:
        s.set_long(id, whole(value) != 0);
        break;
    }
}
