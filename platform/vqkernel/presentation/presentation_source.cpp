#include "vqkernel/presentation/presentation_source.h"

#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/presentation/presentation_names.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"
#include "vqkernel/source_words.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>
#include <strings.h>

namespace kernel::repository {

namespace {

struct Parsed {
    const Presentation_source_line* at;
    std::vector<std::string> words; // before " = "; quoted texts are one word, unquoted
    std::vector<bool> quoted;
    std::optional<std::string> value; // after " = "
};

[[noreturn]] void fail(const Presentation_source_line& at, const std::string& message) {
    throw Presentation_source_error(*at.file + ":" + std::to_string(at.line) + ": " + message);
}

Parsed parse_line(const Presentation_source_line& line) {
    Parsed p{&line, {}, {}, std::nullopt};
    const std::string& s = line.text;
    std::size_t i = 0;
    while (i < s.size()) {
        if (!kernel::source_words::at_word(s, i))
            break;
        if (s[i] == '=' && (i + 1 == s.size() || s[i + 1] == ' ' || s[i + 1] == '\t')) {
            std::string v = s.substr(std::min(i + 1, s.size()));
            const auto first = v.find_first_not_of(" \t");
            v = first == std::string::npos ? std::string() : v.substr(first);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
                v.pop_back();
            p.value = v;
            break;
        }
        if (s[i] == '"') {
            std::string text;
            std::size_t j = i + 1;
            for (;; ++j) {
                if (j >= s.size())
                    fail(line, "unterminated text");
                if (s[j] == '"')
                    break;
                if (s[j] == '\\' && j + 1 < s.size()) {
                    ++j;
                    text += s[j] == 'n' ? '\n' : s[j];
                } else {
                    text += s[j];
                }
            }
            p.words.push_back(text);
            p.quoted.push_back(true);
            i = j + 1;
            continue;
        }
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t')
            ++j;
        p.words.push_back(s.substr(i, j - i));
        p.quoted.push_back(false);
        i = j;
    }
    return p;
}

long long parse_number(const Parsed& p, const std::string& s, long long lo, long long hi, const char* what) {
    long long v = 0;
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const char* first = s.data() + (hex ? 2 : 0);
    const auto r = std::from_chars(first, s.data() + s.size(), v, hex ? 16 : 10);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        fail(*p.at, std::string("bad ") + what + " '" + s + "'");
    if (v < lo || v > hi)
        fail(*p.at,
             std::string(what) + " " + s + " out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

const std::string& value_of(const Parsed& p, const char* what) {
    if (!p.value || p.value->empty())
        fail(*p.at, std::string(what) + " needs '= text'");
    return *p.value;
}

void no_value(const Parsed& p) {
    if (p.value)
        fail(*p.at, "'" + p.words[0] + "' takes no '= text'");
}

qType* type_named(const Parsed& p, const std::string& name) {
    qType* t = qEngine_resources::instance().get_qtype(name.c_str());
    if (!t)
        fail(*p.at, "unknown type '" + name + "'");
    return t;
}

Collector_sort_direction direction(const Parsed& p, const std::string& word) {
    if (word == "asc")
        return Collector_sort_direction::ascending;
    if (word == "desc")
        return Collector_sort_direction::descending;
    if (word == "none")
        return Collector_sort_direction::none;
    fail(*p.at, "'asc', 'desc' or 'none' expected, found '" + word + "'");
}

std::uint8_t cell_type(const Parsed& p, const std::string& word) {
    if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])))
        return static_cast<std::uint8_t>(parse_number(p, word, 0, 21, "cell type"));
    const auto& names = presentation_names::cell_type_names;
    for (std::size_t i = 1; i < names.size(); ++i)
        if (strcasecmp(word.c_str(), names[i]) == 0)
            return static_cast<std::uint8_t>(i);
    fail(*p.at, "unknown cell type '" + word + "'");
}

// The roles a saved component takes: a default, a saved preset, the one in use; any together.
struct Roles {
    bool is_default = false;
    bool is_active = false;
    std::string preset_name;
};

// Puts the component as the text asks: the default and the active one are separate components.
template <class T> void file_component(Presentation_header* h, std::unique_ptr<T> c, const Roles& roles) {
    if (roles.is_active) {
        std::unique_ptr<Presentation_component> active = c->clone_component();
        active->flags = Presentation_component::flag_active;
        active->preset_name.Empty();
        h->adopt_base_component(std::move(active));
    }
    if (roles.is_default || !roles.is_active) {
        c->flags = roles.is_default ? Presentation_component::flag_default : 0;
        c->preset_name = vq_string(roles.preset_name);
        h->adopt_base_component(std::move(c));
    }
}

class Block_builder {
public:
    Block_builder(const std::vector<Presentation_source_line>& lines, int origin) : m_origin(origin) {
        for (const auto& l : lines) {
            Parsed p = parse_line(l);
            if (!p.words.empty() || p.value)
                m_lines.push_back(std::move(p));
        }
    }

    void build() {
        const Parsed& head = m_lines.at(0);
        if (head.words.size() != 2 || head.words[0] != "presentation" || head.value)
            fail(*head.at, "'presentation \"name\"' or 'presentation <number>' expected");
        Presentation_signature signature;
        if (head.quoted[1]) {
            if (head.words[1].empty())
                fail(*head.at, "a presentation name may not be empty");
            signature = Presentation_signature_string(vq_string(head.words[1]));
        } else {
            signature = Presentation_signature_id(static_cast<std::int32_t>(
                parse_number(head, head.words[1], 1, INT32_MAX, "presentation number")));
        }
        if (presentation_library.find_presentation(signature, m_origin))
            fail(*head.at, signature.describe() + " is defined twice");
        m_signature_text = head.quoted[1] ? head.words[1] : std::string();
        m_pHeader = presentation_library.create_presentation(signature, m_origin);
        std::unique_ptr<General_spreadsheet_presentation_settings> settings;
        for (m_next = 1; m_next < m_lines.size();) {
            const Parsed& p = m_lines[m_next++];
            const std::string& w = p.words.empty() ? std::string() : p.words[0];
            if (w == "setting") {
                if (!settings)
                    settings = std::make_unique<General_spreadsheet_presentation_settings>(0);
                setting(p, *settings);
            } else if (w == "preset") {
                preset(p);
            } else if (w == "collector") {
                collector(p);
            } else if (w == "rows") {
                rows(p);
            } else {
                fail(*p.at, "'setting', 'preset', 'collector' or 'rows' expected, found '" + w + "'");
            }
        }
        if (settings) {
            settings->flags = Presentation_component::flag_active;
            m_pHeader->adopt_base_component(std::move(settings));
        }
    }

private:
    void setting(const Parsed& p, General_spreadsheet_presentation_settings& settings) {
        if (p.words.size() != 2)
            fail(*p.at, "'setting <id> = value' expected");
        const int id = static_cast<int>(parse_number(p, p.words[1], 0, 255, "setting id"));
        if (settings.has_expression_def(0, id))
            fail(*p.at, "setting " + p.words[1] + " is given twice");
        const std::string& v = value_of(p, "a setting");
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
            settings.add_expression_def(vq_string(v.substr(1, v.size() - 2)), 0, id);
        } else {
            settings.add_expression_def_long(
                static_cast<std::int32_t>(parse_number(p, v, INT32_MIN, INT32_MAX, "setting value")), 0, id);
        }
    }

    Roles roles(const Parsed& p, std::size_t from, std::vector<std::string>* rest = nullptr) {
        Roles r;
        for (std::size_t i = from; i < p.words.size(); ++i) {
            const std::string& w = p.words[i];
            if (w == "default" && !p.quoted[i])
                r.is_default = true;
            else if (w == "active" && !p.quoted[i])
                r.is_active = true;
            else if (rest)
                rest->push_back(w);
            else
                fail(*p.at, "unexpected '" + w + "'");
        }
        return r;
    }

    // Lines of the nested block that starts after the current line, up to its "end".
    template <class F> void nested(const Parsed& opener, F each) {
        for (;;) {
            if (m_next >= m_lines.size())
                fail(*opener.at, "'" + opener.words[0] + "' not closed with 'end'");
            const Parsed& p = m_lines[m_next++];
            if (!p.words.empty() && p.words[0] == "end") {
                if (p.words.size() != 1 || p.value)
                    fail(*p.at, "'end' stands alone");
                return;
            }
            each(p);
        }
    }

    void preset(const Parsed& head) {
        no_value(head);
        if (head.words.size() < 2 || !head.quoted[1] || head.words[1].empty())
            fail(*head.at, "'preset \"name\" [default] [active]' expected");
        Roles r = roles(head, 2);
        r.preset_name = head.words[1];
        auto preset =
            std::make_unique<Column_preset_definition>(Column_preset_definition::presentation_key());
        nested(head, [&](const Parsed& p) {
            const std::string& w = p.words.empty() ? std::string() : p.words[0];
            if (w == "frozen" && p.words.size() == 2) {
                no_value(p);
                preset->set_frozen_columns(
                    static_cast<std::int32_t>(parse_number(p, p.words[1], 0, 4096, "frozen count")));
            } else if (w == "margins" && p.words.size() == 3) {
                no_value(p);
                preset->set_right_margin_range(
                    static_cast<std::int32_t>(parse_number(p, p.words[1], -1, 4095, "margin")),
                    static_cast<std::int32_t>(parse_number(p, p.words[2], -1, 4095, "margin")));
            } else if (w == "column") {
                column(p, *preset);
            } else {
                fail(*p.at, "'column', 'frozen <n>' or 'margins <first> <last>' expected, found '" + w + "'");
            }
        });
        if (preset->get_frozen_columns() > preset->get_columns_count())
            fail(*head.at, "more frozen columns than columns");
        file_component(m_pHeader, std::move(preset), r);
    }

    void column(const Parsed& head, Column_preset_definition& preset) {
        no_value(head);
        if (head.words.size() < 3 || !head.quoted[2])
            fail(*head.at, "'column <id> \"caption\" [options]' expected");
        const auto id =
            static_cast<std::int32_t>(parse_number(head, head.words[1], 0, INT32_MAX, "column id"));
        if (preset.find_column(id) >= 0)
            fail(*head.at, "column id " + head.words[1] + " is used twice in the preset");
        Column_definition c(id, vq_string(head.words[2]), 1000, 1);
        std::uint32_t flags = 0;
        for (std::size_t i = 3; i < head.words.size(); ++i) {
            const std::string& w = head.words[i];
            const auto argument = [&]() -> const std::string& {
                if (i + 1 >= head.words.size())
                    fail(*head.at, "'" + w + "' needs a value");
                return head.words[++i];
            };
            if (w == "width")
                c.set_width(static_cast<std::int32_t>(parse_number(head, argument(), 0, 1000000, "width")));
            else if (w == "cell")
                c.set_cell_type(cell_type(head, argument()));
            else if (w == "sort")
                c.set_order_direction(static_cast<int>(direction(head, argument())));
            else if (w == "hidden")
                flags |= Column_definition::flag_hidden;
            else if (w == "icon")
                flags |= Column_definition::flag_show_icon;
            else if (w == "group_name")
                flags |= Column_definition::flag_display_group_name;
            else if (w == "locked")
                flags |= Column_definition::flag_resizing_locked;
            else if (w == "left_margin")
                flags |= Column_definition::flag_left_margin;
            else if (w == "right_margin")
                flags |= Column_definition::flag_right_margin;
            else if (w == "suppress_zero")
                flags |= Column_definition::flag_suppress_zero;
            else if (w == "isearch")
                flags |= Column_definition::flag_auto_isearch;
            else
                fail(*head.at, "unknown column option '" + w + "'");
        }
        c.set_flags(c.get_flags() | flags);
        // "expression" gives a definition's text; "value" a whole number (a column's setting, such as
        // a RIBBON column's group level).
        nested(head, [&](const Parsed& p) {
            const bool number = !p.words.empty() && p.words[0] == "value";
            if (p.words.empty() || (p.words[0] != "expression" && !number) ||
                (p.words.size() != 2 && p.words.size() != 4) || (p.words.size() == 4 && p.words[2] != "set"))
                fail(*p.at, "'expression <id> [set <n>] = text' or 'value <id> [set <n>] = number' expected");
            const int expression = static_cast<int>(parse_number(p, p.words[1], 1, 255, "expression id"));
            const int set = p.words.size() == 4
                                ? static_cast<int>(parse_number(p, p.words[3], 0, 255, "expression set"))
                                : 0;
            if (Expression_definition existing; c.get_expression_def(set, expression, existing))
                fail(*p.at, "expression " + p.words[1] + " is given twice");
            if (number)
                c.add_expression_set_long(static_cast<std::int32_t>(parse_number(
                                              p, value_of(p, "a value"), INT32_MIN, INT32_MAX, "value")),
                                          set, expression);
            else
                c.add_expression_set(vq_string(value_of(p, "an expression")), set, expression);
        });
        c.check_cell_types();
        preset.add_column(c);
    }

    // The source a view of the type resolves to, from the options "kind <k>", "attribute <n>" and
    // "in <owner>.<collection>" (and "preset <name>" where a preset name is taken).
    Source_descriptor source(const Parsed& head, qType* type, const std::vector<std::string>& rest,
                             std::uint16_t& kind, std::string* preset_name) {
        Source_descriptor d;
        d.type_id = type->get_type_code();
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const std::string& w = rest[i];
            if (i + 1 >= rest.size())
                fail(*head.at, "unknown " + head.words[0] + " option '" + w + "'");
            const std::string& v = rest[++i];
            if (w == "kind") {
                kind = static_cast<std::uint16_t>(parse_number(head, v, 3, 1000, "source kind"));
                if (kind > 6 && kind != 1000)
                    fail(*head.at, "source kind " + v + " is not 3, 4, 5, 6 or 1000");
            } else if (w == "attribute") {
                d.attribute_index =
                    static_cast<std::uint16_t>(parse_number(head, v, 0, 0xFFFF, "attribute index"));
            } else if (w == "preset" && preset_name) {
                *preset_name = v;
            } else if (w == "in") {
                // An owner type's collection of these items: "in tl_Project.Activities" names the source a
                // view of a project's activities resolves to.
                const std::size_t dot = v.find('.');
                qType* owner = dot == std::string::npos ? nullptr : type_named(head, v.substr(0, dot));
                const int member = owner ? owner->get_member_no(std::string_view(v).substr(dot + 1)) : -1;
                if (member < 0 || owner->Lookup(std::string_view(v).substr(dot + 1)) != member_collection)
                    fail(*head.at, "'in' names no collection: '" + v + "'");
                kind = 4;
                d.type_id = owner->get_type_code();
                d.attribute_index = static_cast<std::uint16_t>(member);
            } else {
                fail(*head.at, "unknown " + head.words[0] + " option '" + w + "'");
            }
        }
        if (kind == 3 || kind == 4)
            d.owner_flag = 1;
        // A type's collection of all items: the descriptor a view of that collection resolves to.
        if (kind == 3)
            d.flags |= Source_descriptor::flag_plain_collection;
        if (kind == 6)
            d.flags |= Source_descriptor::flag_recursive_tree;
        return d;
    }

    // "rows <type> [kind <k>] [attribute <n>] [in <owner>.<collection>]": the fonts and backgrounds of
    // the rows of that source, one "attribute" line each:
    //   attribute <number> [kind <row kind>] [background <colour> [line <width> <pen style>]]
    //             [font "face"] [size <points>] [bold] [italic] [underline] [colour <colour>] [word <n>]
    void rows(const Parsed& head) {
        no_value(head);
        if (head.words.size() < 2)
            fail(*head.at, "'rows <type> [kind <k>] [attribute <n>] [in <owner>.<collection>]' expected");
        qType* type = type_named(head, head.words[1]);
        std::uint16_t kind = 3;
        const std::vector<std::string> rest(head.words.begin() + 2, head.words.end());
        const Source_descriptor d = source(head, type, rest, kind, nullptr);
        if (Component_array<Grid_rows_attributes>(m_pHeader->get_base_content_array())
                .find_active(Grid_rows_attributes::type, d) >= 0)
            fail(*head.at, "the rows of type '" + head.words[1] + "' are given twice");
        auto attributes = std::make_unique<Grid_rows_attributes>(d);
        nested(head, [&](const Parsed& p) {
            no_value(p);
            if (p.words.size() < 2 || p.words[0] != "attribute")
                fail(*p.at, "'attribute <number> [kind <k>] [background <colour>] ...' expected");
            using A = Grid_row_attribute_record;
            A a;
            std::uint8_t row_kind = 0;
            const auto number =
                static_cast<std::uint8_t>(parse_number(p, p.words[1], 0, 255, "attribute number"));
            for (std::size_t i = 2; i < p.words.size(); ++i) {
                const std::string& w = p.words[i];
                const auto next = [&](const char* what) -> const std::string& {
                    if (i + 1 >= p.words.size())
                        fail(*p.at, std::string("'") + w + "' needs " + what);
                    return p.words[++i];
                };
                if (w == "kind") {
                    row_kind =
                        static_cast<std::uint8_t>(parse_number(p, next("a row kind"), 0, 255, "row kind"));
                } else if (w == "background") {
                    a.background = static_cast<std::uint32_t>(
                        parse_number(p, next("a colour"), 0, 0xFFFFFF, "background colour"));
                    a.flags |= A::background_given;
                } else if (w == "line") {
                    a.background_param2 =
                        static_cast<std::int16_t>(parse_number(p, next("a width"), 0, 100, "line width"));
                    a.background_param1 =
                        static_cast<std::int16_t>(parse_number(p, next("a pen style"), 0, 6, "pen style"));
                } else if (w == "font") {
                    a.face = next("a face name");
                    a.flags |= A::font_given;
                } else if (w == "size") {
                    a.size = static_cast<std::int16_t>(parse_number(p, next("a size"), 1, 400, "font size"));
                    a.flags |= A::font_given;
                } else if (w == "bold" || w == "italic" || w == "underline") {
                    a.style |= w == "bold"     ? A::style_bold
                               : w == "italic" ? A::style_italic
                                               : A::style_underline;
                    a.flags |= A::font_given;
                } else if (w == "colour") {
                    a.text_colour = static_cast<std::uint32_t>(
                        parse_number(p, next("a colour"), 0, 0xFFFFFF, "text colour"));
                    a.flags |= A::font_given;
                } else if (w == "word") {
                    a.attribute = static_cast<std::uint32_t>(
                        parse_number(p, next("a number"), 0, UINT32_MAX, "attribute word"));
                } else {
                    fail(*p.at, "unknown attribute option '" + w + "'");
                }
            }
            if ((a.flags & A::font_given) && a.size == 0)
                a.size = 8;
            a.key = Grid_row_attributes::make_key(number, row_kind);
            if (attributes->attributes().find_key(a.key) >= 0)
                fail(*p.at, "attribute " + p.words[1] + " of that row kind is given twice");
            attributes->attributes().add(std::move(a));
        });
        Roles r;
        r.is_active = true;
        file_component(m_pHeader, std::move(attributes), r);
    }

    void collector(const Parsed& head) {
        no_value(head);
        if (head.words.size() < 2)
            fail(*head.at, "'collector <type> [kind <k>] [attribute <n>] [in <owner>.<collection>] [default] "
                           "[active] [preset \"name\"]' expected");
        qType* type = type_named(head, head.words[1]);
        std::vector<std::string> rest;
        Roles r = roles(head, 2, &rest);
        std::uint16_t kind = 3;
        const Source_descriptor d = source(head, type, rest, kind, &r.preset_name);
        if (r.is_default && r.preset_name.empty())
            r.preset_name = "AUTO " + std::to_string(d.type_id) + " " + std::to_string(d.attribute_index);
        if (!r.is_default && !r.is_active && r.preset_name.empty())
            fail(*head.at, "a saved collector needs 'preset \"name\"'");
        auto instructions = std::make_unique<Auto_collector_instructions>(kind);
        instructions->set_source_descriptor(d);
        instructions->set_code_number(Auto_collector_instructions::code_used_as_stored);
        instructions->set_row_type_id(type->get_type_code());
        nested(head, [&](const Parsed& p) {
            const std::string& w = p.words.empty() ? std::string() : p.words[0];
            if (w == "tree" || w == "none_group" || w == "others_group") {
                no_value(p);
                if (p.words.size() != 1)
                    fail(*p.at, "'" + w + "' stands alone");
                if (w == "tree")
                    instructions->set_tree(true);
                else if (w == "none_group")
                    instructions->set_none_group(true);
                else
                    instructions->set_others_group(true);
            } else if (w == "expand" && p.words.size() == 2) {
                no_value(p);
                instructions->set_expand_level(
                    static_cast<std::uint8_t>(parse_number(p, p.words[1], 0, 63, "expand level")));
            } else if (w == "row_type" && p.words.size() == 2) {
                no_value(p);
                instructions->set_row_type_id(type_named(p, p.words[1])->get_type_code());
            } else if (w == "code" && p.words.size() == 2) {
                no_value(p);
                instructions->set_code_number(
                    static_cast<std::uint32_t>(parse_number(p, p.words[1], 0, UINT32_MAX, "code number")));
            } else if (w == "group" && p.words.size() <= 2) {
                if (instructions->get_group_levels().size() >= Auto_collector_instructions::max_levels)
                    fail(*p.at, "too many group levels");
                instructions->group_levels().push_back(
                    {value_of(p, "a group"),
                     p.words.size() == 2 ? direction(p, p.words[1]) : Collector_sort_direction::ascending,
                     ""});
            } else if (w == "display" && p.words.size() == 1) {
                if (instructions->get_group_levels().empty())
                    fail(*p.at, "'display' follows the 'group' it names");
                instructions->group_levels().back().display_expression = value_of(p, "a display");
            } else if (w == "sort" && p.words.size() <= 2) {
                if (instructions->get_sort_keys().size() >= Auto_collector_instructions::max_sort_keys)
                    fail(*p.at, "too many sort keys");
                instructions->sort_keys().push_back(
                    {value_of(p, "a sort key"),
                     p.words.size() == 2 ? direction(p, p.words[1]) : Collector_sort_direction::ascending});
            } else if (w == "filter" && p.words.size() == 1) {
                if (!instructions->get_filter_expression().empty())
                    fail(*p.at, "one 'filter' per collector");
                instructions->set_filter_expression(value_of(p, "a filter"));
            } else {
                fail(*p.at, "'group', 'display', 'sort', 'filter', 'expand', 'tree', 'row_type', 'code', "
                            "'none_group' or 'others_group' expected, found '" +
                                w + "'");
            }
        });
        Component_array<Auto_collector_instructions> base(m_pHeader->get_base_content_array());
        if ((r.is_active && base.find_active(kind, d) >= 0) ||
            (r.is_default && base.find_default(kind, d) >= 0))
            fail(*head.at, "a second collector for type '" + head.words[1] + "' in the same role");
        file_component(m_pHeader, std::move(instructions), r);
    }

    std::vector<Parsed> m_lines;
    std::size_t m_next = 0;
    int m_origin;
    std::string m_signature_text;
    Presentation_header* m_pHeader = nullptr;
};

} // namespace

bool presentation_block_opens(const std::string& first_word) {
    return first_word == "preset" || first_word == "column" || first_word == "collector" ||
           first_word == "rows";
}

void build_presentation(const std::vector<Presentation_source_line>& lines, int origin) {
    if (lines.empty())
        return;
    Block_builder(lines, origin).build();
}

} // namespace kernel::repository
