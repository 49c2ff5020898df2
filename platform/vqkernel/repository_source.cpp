#include "vqkernel/repository_source.h"

#include "vqkernel/kernel_internal.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_source.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/source_words.h"
#include "vqkernel/type_events.h"
#include "vqkernel/ui_storage.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <sstream>

namespace kernel::repository {

namespace {

struct Location {
    const std::string* file;
    int line;
};

struct Compile_error {
    std::string text;
};

[[noreturn]] void fail(const Location& at, const std::string& message) {
    throw Compile_error{*at.file + ":" + std::to_string(at.line) + ": " + message};
}

struct Line {
    Location at;
    std::vector<std::string> words; // the line split at blanks, quoted text kept whole
    std::string rest_after_equals;  // everything after the first " = " (operations and values)
};

// Splits a line into words; text in double quotes stays one word, quotes included.
std::vector<std::string> split_words(const std::string& s, const Location& at) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        if (!kernel::source_words::at_word(s, i))
            break;
        std::size_t j = i;
        if (s[i] == '"') {
            ++j;
            while (j < s.size() && s[j] != '"')
                j += s[j] == '\\' ? 2 : 1;
            if (j >= s.size())
                fail(at, "unterminated text");
            ++j;
        } else {
            while (j < s.size() && s[j] != ' ' && s[j] != '\t') {
                if (s[j] == '(') // date(2025-01-01 08:00) is one word
                    while (j < s.size() && s[j] != ')')
                        ++j;
                ++j;
            }
        }
        words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

struct Type_block {
    Line head;
    std::vector<Line> members;
};
struct Item_block {
    Line head;
    std::vector<Line> values;
    qItem* item = nullptr;
};
// A dialog definition, kept as its text: the storage reads it again when it is used.
struct Dialog_block {
    Location at;
    std::vector<std::string> lines;
};
struct Page_line {
    Location at;
    std::string text;
};
// A presentation with its nested blocks, kept as text until the types it names exist.
struct Presentation_block {
    std::vector<Presentation_source_line> lines;
    int depth = 0;
};

std::uint32_t parse_u32(const std::string& s, const Location& at, const char* what) {
    std::uint32_t v = 0;
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const char* first = s.data() + (hex ? 2 : 0);
    const auto r = std::from_chars(first, s.data() + s.size(), v, hex ? 16 : 10);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        fail(at, std::string("bad ") + what + " '" + s + "'");
    return v;
}

const std::map<std::string, std::uint32_t>& value_types() {
    static const std::map<std::string, std::uint32_t> types{
        {"any", 0},
        {"long", variant::vt_long},
        {"bool", variant::vt_bool},
        {"text", variant::vt_string},
        {"number", variant::vt_number},
        {"currency", variant::vt_currency},
        {"date", variant::vt_date},
        {"span", variant::vt_span},
        {"memory", variant::vt_memory},
        {"item", variant::vt_item},
        {"value32", variant::vt_value32},
        {"array", variant::vt_array},
    };
    return types;
}

qItem* find_item_ref(const std::string& ref, const Location& at) {
    const auto colon = ref.find(':');
    if (colon == std::string::npos)
        fail(at, "item reference '" + ref + "' needs Type:instance");
    qType* type = qEngine_resources::instance().get_qtype(ref.substr(0, colon));
    if (!type)
        fail(at, "unknown type in '" + ref + "'");
    qItem* item = qEngine_resources::instance().get_qitem(type->get_type_code(),
                                                          parse_u32(ref.substr(colon + 1), at, "instance"));
    if (!item)
        fail(at, "no item " + ref);
    return item;
}

// A decimal literal: an optional '-', digits, and optionally '.' and more digits; more than two
// decimals are rounded half away from zero, as vq_number reads text.
vq_number parse_decimal(const std::string& text, const std::string& literal, const Location& at) {
    std::string_view v(text);
    const bool negative = !v.empty() && v.front() == '-';
    if (negative)
        v.remove_prefix(1);
    const auto dot = v.find('.');
    const std::string_view whole = v.substr(0, dot);
    const std::string_view frac = dot == std::string_view::npos ? std::string_view() : v.substr(dot + 1);
    const auto all_digits = [](std::string_view d) {
        return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || !all_digits(whole) ||
        (dot != std::string_view::npos && (frac.empty() || !all_digits(frac))))
        fail(at, "bad number " + literal);
    std::int64_t units = 0;
    const auto r = std::from_chars(whole.data(), whole.data() + whole.size(), units);
    if (r.ec != std::errc() || r.ptr != whole.data() + whole.size() || units > vq_number::max_raw / 100)
        fail(at, "number out of range " + literal);
    int thousandths = 0;
    for (std::size_t i = 0; i < 3; ++i)
        thousandths = thousandths * 10 + (i < frac.size() ? frac[i] - '0' : 0);
    const std::int64_t hundredths = units * 100 + thousandths / 10 + (thousandths % 10 >= 5 ? 1 : 0);
    if (hundredths > vq_number::max_raw)
        fail(at, "number out of range " + literal);
    return vq_number::FromRaw(negative ? -hundredths : hundredths);
}

// YYYY-MM-DD or YYYY-MM-DD HH:MM, every field with exactly its digits; nothing when malformed.
std::optional<vq_date> parse_date(const std::string& text) {
    const bool with_time = text.size() == 16;
    if (text.size() != 10 && !with_time)
        return std::nullopt;
    const std::string_view pattern = "dddd-dd-dd dd:dd";
    for (std::size_t i = 0; i < text.size(); ++i)
        if (pattern[i] == 'd' ? text[i] < '0' || text[i] > '9' : text[i] != pattern[i])
            return std::nullopt;
    const auto field = [&](std::size_t from, std::size_t length) {
        int value = 0;
        std::from_chars(text.data() + from, text.data() + from + length, value);
        return value;
    };
    const int y = field(0, 4), mo = field(5, 2), d = field(8, 2);
    const int h = with_time ? field(11, 2) : 0, mi = with_time ? field(14, 2) : 0;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59)
        return std::nullopt;
    return vq_date(y, mo, d, h, mi);
}

variant parse_literal(const std::string& s, const Location& at) {
    if (s.empty())
        fail(at, "value missing");
    if (s.front() == '"') {
        if (s.size() < 2 || s.back() != '"')
            fail(at, "bad text " + s);
        std::string out;
        for (std::size_t i = 1; i + 1 < s.size(); ++i) {
            if (s[i] != '\\') {
                out += s[i];
                continue;
            }
            ++i;
            if (i + 1 >= s.size())
                fail(at, "bad escape in " + s);
            out += s[i] == 'n' ? '\n' : s[i];
        }
        return variant(vq_string(std::string_view(out)));
    }
    if (s == "true" || s == "false")
        return variant(s == "true");
    if (s == "null") {
        variant v;
        v.Reset(variant::vt_null);
        return v;
    }
    if (s.front() == '@')
        return variant(find_item_ref(s.substr(1), at));
    const auto call = [&](const char* name) -> std::string {
        const std::string prefix = std::string(name) + "(";
        if (s.rfind(prefix, 0) != 0 || s.back() != ')')
            return {};
        return s.substr(prefix.size(), s.size() - prefix.size() - 1);
    };
    if (const auto arg = call("date"); !arg.empty()) {
        const auto date = parse_date(arg);
        if (!date)
            fail(at, "bad date " + s + " (YYYY-MM-DD or YYYY-MM-DD HH:MM)");
        if (date->IsNull())
            fail(at, "date out of range " + s);
        return variant(*date);
    }
    if (const auto arg = call("span"); !arg.empty()) {
        std::int32_t minutes = 0;
        const auto r = std::from_chars(arg.data(), arg.data() + arg.size(), minutes);
        if (r.ec == std::errc::result_out_of_range)
            fail(at, "span out of range " + s);
        if (r.ec != std::errc() || r.ptr != arg.data() + arg.size())
            fail(at, "bad span " + s + " (whole minutes)");
        return variant(date_time_span(minutes));
    }
    if (const auto arg = call("currency"); !arg.empty())
        return variant(parse_decimal(arg, s, at), variant::vt_currency);
    // Numbers: whole (decimal or hexadecimal) or with decimals.
    if (s.find('.') != std::string::npos)
        return variant(parse_decimal(s, s, at));
    const bool negative = s.front() == '-';
    const std::uint32_t magnitude = parse_u32(negative ? s.substr(1) : s, at, "value");
    if (magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu) && !(s.size() > 2 && s[1] == 'x'))
        fail(at, "whole number out of range " + s);
    return variant(static_cast<long>(negative ? -static_cast<std::int64_t>(magnitude)
                                              : static_cast<std::int32_t>(magnitude)));
}

struct Ui_blocks {
    std::vector<Dialog_block> dialogs;
    std::vector<Page_line> pages;
    std::vector<Page_line> servers; // "pages of ..." lines: a type's extra data servers
};

void parse(const Source& src, std::vector<Type_block>& types, std::vector<Item_block>& items,
           std::vector<Presentation_block>& presentations, Ui_blocks& ui) {
    std::istringstream in(src.text);
    std::string text;
    int number = 0;
    Type_block* type = nullptr;
    Item_block* item = nullptr;
    Presentation_block* presentation = nullptr;
    Dialog_block* dialog = nullptr;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        Line line{{&src.name, number}, {}, {}};
        line.words = split_words(text, line.at);
        if (line.words.empty())
            continue;
        if (const auto eq = text.find(" = "); eq != std::string::npos) {
            line.rest_after_equals = text.substr(eq + 3);
            while (!line.rest_after_equals.empty() && line.rest_after_equals.back() == ' ')
                line.rest_after_equals.pop_back();
        }
        const std::string& first = line.words[0];
        if (dialog) {
            if (first == "end" && line.words.size() == 1)
                dialog = nullptr;
            else
                dialog->lines.push_back(text);
            continue;
        }
        if (presentation) {
            if (first == "end" && presentation->depth == 0) {
                presentation = nullptr;
                continue;
            }
            if (first == "end")
                --presentation->depth;
            else if (presentation_block_opens(first))
                ++presentation->depth;
            presentation->lines.push_back({&src.name, number, text});
            continue;
        }
        if (first == "end") {
            if (!type && !item)
                fail(line.at, "'end' without a block");
            type = nullptr;
            item = nullptr;
        } else if (type) {
            type->members.push_back(std::move(line));
        } else if (item) {
            item->values.push_back(std::move(line));
        } else if (first == "type") {
            types.push_back({std::move(line), {}});
            type = &types.back();
        } else if (first == "item") {
            items.push_back({std::move(line), {}, nullptr});
            item = &items.back();
        } else if (first == "dialog") {
            ui.dialogs.push_back({line.at, {text}});
            dialog = &ui.dialogs.back();
        } else if (first == "page") {
            ui.pages.push_back({line.at, text});
        } else if (first == "pages") {
            ui.servers.push_back({line.at, text});
        } else if (first == "presentation") {
            presentations.push_back({{{&src.name, number, text}}, 0});
            presentation = &presentations.back();
        } else {
            fail(line.at, "'type', 'item', 'presentation', 'dialog', 'page' or 'pages' expected, found '" +
                              first + "'");
        }
    }
    if (presentation)
        fail({&src.name, presentation->lines.front().line}, "'presentation' not closed with 'end'");
    if (dialog)
        fail(dialog->at, "'dialog' not closed with 'end'");
    if (type || item)
        fail({&src.name, number}, "block not closed with 'end'");
}

void build_type(const Type_block& b, int origin) {
    const auto& w = b.head.words;
    if (w.size() != 3 && !(w.size() == 5 && w[3] == "flags"))
        fail(b.head.at, "type <code> <Name> [flags <n>]");
    const std::uint32_t code = parse_u32(w[1], b.head.at, "type code");
    qType* type = qEngine_resources::instance().create_type(code, w[2], origin);
    if (!type)
        fail(b.head.at, "type code or name already defined: " + w[2]);
    kernel::clear_type_events(code);
    if (w.size() == 5)
        type->SetTypeFlag(parse_u32(w[4], b.head.at, "flags"));
}

void build_members(const Type_block& b) {
    qType* type = qEngine_resources::instance().get_qtype(b.head.words[2]);
    for (const auto& m : b.members) {
        const auto& w = m.words;
        int no = -1;
        const bool about_a_member = w[0] == "event" || w[0] == "choices" || w[0] == "attributes" ||
                                    w[0] == "key" || w[0] == "presentation";
        if (w.size() >= 2 && !about_a_member && type->get_member_no(w[1]) >= 0)
            fail(m.at, "member '" + w[1] + "' defined twice");
        if (w[0] == "property" && w.size() == 3) {
            const auto it = value_types().find(w[2]);
            if (it == value_types().end())
                fail(m.at, "unknown value type '" + w[2] + "'");
            no = type->add_property(w[1], it->second);
        } else if (w[0] == "property" && w.size() == 5 && w[2] == "item" && w[3] == "of") {
            // property <Name> item of <Type>: the items it holds are of that type.
            const qType* referenced = qEngine_resources::instance().get_qtype(w[4]);
            if (!referenced)
                fail(m.at, "unknown item type '" + w[4] + "'");
            no = type->add_property(w[1], variant::vt_item);
            type->set_referenced_type(no, referenced->get_type_code());
        } else if (w[0] == "collection" && w.size() == 4 && w[2] == "of") {
            qType* element = qEngine_resources::instance().get_qtype(w[3]);
            if (!element)
                fail(m.at, "unknown element type '" + w[3] + "'");
            no = type->add_collection(w[1], element->get_type_code());
        } else if (w[0] == "operation" && w.size() >= 4 && w[2] == "=" && !m.rest_after_equals.empty()) {
            no = type->add_operation(w[1], m.rest_after_equals);
        } else if (w[0] == "event" && w.size() == 5 && w[3] == "=") {
            // event <code> <Member> = <Operation>: the operation, defined above, runs for that event.
            const std::uint32_t code = parse_u32(w[1], m.at, "event code");
            const int member = type->get_member_no(w[2]);
            const int operation = type->get_member_no(w[4]);
            if (code > 0x7FFF || member < 0)
                fail(m.at, "event <code> <Member> = <Operation> needs a code below 32768 and a member");
            if (operation < 0 || type->get_member(operation)->kind != member_operation)
                fail(m.at, "'" + w[4] + "' is no operation of the type defined above the event");
            kernel::register_type_event(*type, kernel::event_key(static_cast<std::int32_t>(code), member),
                                        w[4]);
            continue;
        } else if ((w[0] == "choices" && w.size() >= 4 && w[2] == "=" && !m.rest_after_equals.empty()) ||
                   (w[0] == "attributes" && w.size() == 3) || (w[0] == "presentation" && w.size() == 3)) {
            // choices <Property> = <expression>: the collection its value is chosen from;
            // attributes <Property> <n>: its attribute word; presentation <Property> <n>: how forms
            // present it.
            const int property = type->get_member_no(w[1]);
            if (property < 0 || type->get_member(property)->kind != member_property)
                fail(m.at, "'" + w[1] + "' is no property of the type defined above");
            if (w[0] == "choices") {
                type->set_choice_source(property, m.rest_after_equals);
            } else if (w[0] == "presentation") {
                const std::uint32_t presentation = parse_u32(w[2], m.at, "presentation type");
                if (presentation > 0xFFFF)
                    fail(m.at, "a presentation type is below 65536");
                type->set_presentation_type(property, static_cast<std::uint16_t>(presentation));
            } else
                type->set_property_attributes(property, parse_u32(w[2], m.at, "attributes"));
            continue;
        } else if (w[0] == "key" && w.size() == 3) {
            // key <Operation> <n>: the operation's key in the type's table of operations.
            const int operation = type->get_member_no(w[1]);
            if (operation < 0 || type->get_member(operation)->kind != member_operation)
                fail(m.at, "'" + w[1] + "' is no operation of the type defined above");
            type->set_operation_key(operation, parse_u32(w[2], m.at, "operation key"));
            continue;
        } else {
            fail(m.at, "property <Name> <type>, property <Name> item of <Type>, collection <Name> of <Type>, "
                       "operation <Name> = <text>, event <code> <Member> = <Operation>, "
                       "choices <Property> = <expression>, attributes <Property> <n> or key <Operation> <n>");
        }
        if (no < 0)
            fail(m.at, "member '" + w[1] + "' defined twice");
    }
}

void build_item(Item_block& b, int origin) {
    const auto& w = b.head.words;
    if (w.size() != 3 && !(w.size() == 5 && w[3] == "in"))
        fail(b.head.at, "item <Type> <instance> [in <Type>:<instance>.<Collection>]");
    qType* type = qEngine_resources::instance().get_qtype(w[1]);
    if (!type)
        fail(b.head.at, "unknown type '" + w[1] + "'");
    const std::uint32_t lo = parse_u32(w[2], b.head.at, "instance");
    if (lo == 0) {
        b.item = type->GetTypeQItem();
        return;
    }
    b.item = qEngine_resources::instance().create_item(nullptr, type, lo, origin);
    if (!b.item)
        fail(b.head.at, "item " + w[1] + ":" + w[2] + " defined twice");
}

void place_item(const Item_block& b) {
    const auto& w = b.head.words;
    if (w.size() != 5)
        return;
    const auto dot = w[4].rfind('.');
    if (dot == std::string::npos)
        fail(b.head.at, "'in' needs <Type>:<instance>.<Collection>");
    qItem* owner = find_item_ref(w[4].substr(0, dot), b.head.at);
    qCollection* c = owner->get_collection(w[4].substr(dot + 1));
    if (!c)
        fail(b.head.at, "no collection " + w[4]);
    if (c->get_element_type() != b.item->get_type())
        fail(b.head.at, "collection " + w[4] + " holds other types");
    c->add_element(nullptr, b.item);
    b.item->set_owner_collection(c);
}

// Source values must be written in the property's own form; only widening of numbers is implied.
bool fits(std::uint32_t want, const variant& value) {
    const std::uint32_t have = value.GetType();
    if (!want || have == want || value.IsEmpty())
        return true;
    if (have == variant::vt_long)
        return want == variant::vt_number || want == variant::vt_currency || want == variant::vt_value32;
    if (have == variant::vt_number)
        return want == variant::vt_currency;
    return false;
}

void fill_item(const Item_block& b) {
    qType* type = b.item->get_type();
    for (const auto& v : b.values) {
        const auto& w = v.words;
        if (w.size() == 3 && w[1] == "+=") {
            qCollection* c = b.item->get_collection(w[0]);
            if (!c)
                fail(v.at, "no collection '" + w[0] + "' in " + type->GetName());
            qItem* element = find_item_ref(w[2], v.at);
            if (!c->add_element(nullptr, element))
                fail(v.at, w[2] + " cannot be listed in " + w[0]);
            continue;
        }
        if (w.size() < 3 || w[1] != "=")
            fail(v.at, "<Property> = <value> or <Collection> += <Type>:<instance>");
        const int no = type->get_property_no(w[0]);
        if (no < 0 || type->get_member(no)->kind != member_property)
            fail(v.at, "no property '" + w[0] + "' in " + type->GetName());
        if (w.size() != 3)
            fail(v.at, "one value expected after '='");
        const variant value = parse_literal(w[2], v.at);
        if (!fits(type->get_member(no)->value_type, value))
            fail(v.at, "value does not fit " + w[0]);
        try {
            b.item->set_property(nullptr, no, value);
        } catch (const Compile_error&) {
            throw;
        } catch (const std::exception& e) {
            fail(v.at, "value does not fit " + w[0] + ": " + e.what());
        }
    }
}

// Any other failure while a block is built is still reported at the block.
template <typename F> void at_block(const Location& at, F build) {
    try {
        build();
    } catch (const Compile_error&) {
        throw;
    } catch (const std::exception& e) {
        fail(at, e.what());
    }
}

// The storage's item type, made under the origin unless a repository already brought it.
qType* ui_type(std::uint32_t code, const char* name, int origin,
               std::initializer_list<std::pair<const char*, std::uint32_t>> properties) {
    auto& engine = qEngine_resources::instance();
    qType* type = engine.get_qtype(code);
    if (type == nullptr) {
        type = engine.create_type(code, name, origin);
        if (type == nullptr)
            throw Compile_error{std::string("type name ") + name + " is taken by another type"};
        for (const auto& [property, value_type] : properties)
            type->add_property(property, value_type);
    }
    return type;
}

void build_ui(const Ui_blocks& ui, int origin) {
    namespace us = kernel::ui_source;
    if (ui.dialogs.empty() && ui.pages.empty() && ui.servers.empty())
        return;
    qType* dialog_type = ui_type(us::dialog_type_code, us::dialog_type_name, origin,
                                 {{"Id", variant::vt_long},
                                  {"Name", variant::vt_string},
                                  {"Line", variant::vt_long},
                                  {"Source", variant::vt_string}});
    qType* page_type = ui_type(us::page_type_code, us::page_type_name, origin,
                               {{"Name", variant::vt_string},
                                {"Dialog", variant::vt_long},
                                {"Type", variant::vt_string},
                                {"Order", variant::vt_long},
                                {"Maximize", variant::vt_bool}});
    auto& engine = qEngine_resources::instance();
    std::map<std::int32_t, Location> seen;
    for (const Dialog_block& d : ui.dialogs) {
        CDialogDef def;
        std::vector<std::string> errors;
        // The repository refuses what the storage would leave out, so a built file reads back whole.
        if (!us::parse_dialog(d.lines, d.at.line, def, errors) || !errors.empty())
            throw Compile_error{*d.at.file + ":" + errors.front().substr(5)};
        if (seen.count(def.id))
            fail(d.at, "dialog " + std::to_string(def.id) + " defined twice");
        seen.emplace(def.id, d.at);
        std::string source;
        for (const std::string& l : d.lines)
            source += l + "\n";
        qItem* item = engine.create_item(nullptr, dialog_type, static_cast<std::uint32_t>(def.id), origin);
        if (item == nullptr)
            fail(d.at, "dialog " + std::to_string(def.id) + " is defined by another repository");
        item->SetProperty(nullptr, "Id", variant(static_cast<long>(def.id)), false);
        item->SetProperty(nullptr, "Name", variant(vq_string(std::string_view(def.name))), false);
        item->SetProperty(nullptr, "Line", variant(static_cast<long>(d.at.line)), false);
        item->SetProperty(nullptr, "Source", variant(vq_string(std::string_view(source))), false);
    }
    for (const Page_line& p : ui.pages) {
        CPageTemplate page;
        std::string error;
        if (!us::parse_page(p.text, page, error))
            fail(p.at, error);
        if (!seen.count(page.dialog_id))
            fail(p.at, "page \"" + page.name + "\" names dialog " + std::to_string(page.dialog_id) +
                           ", which no source defines");
        if (!page.type_name.empty() && engine.get_qtype(page.type_name) == nullptr)
            fail(p.at, "page \"" + page.name + "\" is for unknown type '" + page.type_name + "'");
        qItem* item = engine.create_item(nullptr, page_type, 0, origin);
        if (item == nullptr)
            fail(p.at, "page \"" + page.name + "\" could not be made");
        item->SetProperty(nullptr, "Name", variant(vq_string(std::string_view(page.name))), false);
        item->SetProperty(nullptr, "Dialog", variant(static_cast<long>(page.dialog_id)), false);
        item->SetProperty(nullptr, "Type", variant(vq_string(std::string_view(page.type_name))), false);
        item->SetProperty(nullptr, "Order", variant(static_cast<long>(page.order)), false);
        item->SetProperty(nullptr, "Maximize", variant(page.maximize), false);
    }
    if (ui.servers.empty())
        return;
    qType* server_type = ui_type(us::page_server_type_code, us::page_server_type_name, origin,
                                 {{"Type", variant::vt_string},
                                  {"Server", variant::vt_string},
                                  {"Visible", variant::vt_string},
                                  {"Caption", variant::vt_string},
                                  {"Order", variant::vt_long},
                                  {"AsIs", variant::vt_bool},
                                  {"Enabled", variant::vt_bool}});
    const auto text = [](const std::string& s) { return variant(vq_string(std::string_view(s))); };
    for (const Page_line& p : ui.servers) {
        CPageServerTemplate server;
        std::string error;
        if (!us::parse_page_server(p.text, server, error))
            fail(p.at, error);
        if (engine.get_qtype(server.type_name) == nullptr)
            fail(p.at, "pages of \"" + server.server_expression + "\" are for unknown type '" +
                           server.type_name + "'");
        qItem* item = engine.create_item(nullptr, server_type, 0, origin);
        if (item == nullptr)
            fail(p.at, "pages of \"" + server.server_expression + "\" could not be made");
        item->SetProperty(nullptr, "Type", text(server.type_name), false);
        item->SetProperty(nullptr, "Server", text(server.server_expression), false);
        item->SetProperty(nullptr, "Visible", text(server.visibility_expression), false);
        item->SetProperty(nullptr, "Caption", text(server.caption_expression), false);
        item->SetProperty(nullptr, "Order", variant(static_cast<long>(server.order)), false);
        item->SetProperty(nullptr, "AsIs", variant(server.item_as_is), false);
        item->SetProperty(nullptr, "Enabled", variant(server.enabled), false);
    }
}

struct Journal_off {
    qThread* t = Qarta_server::get_current_calling_thread();
    bool was = t && t->is_journaling();
    Journal_off() {
        if (t)
            t->set_journaling(false);
    }
    ~Journal_off() {
        if (t)
            t->set_journaling(was);
    }
};

} // namespace

bool compile(const std::vector<Source>& sources, int origin, std::vector<std::string>& errors) {
    Journal_off journal_off;
    std::vector<Type_block> types;
    std::vector<Item_block> items;
    std::vector<Presentation_block> presentations;
    Ui_blocks ui;
    try {
        for (const auto& s : sources)
            parse(s, types, items, presentations, ui);
        for (const auto& t : types)
            at_block(t.head.at, [&] { build_type(t, origin); });
        for (const auto& t : types)
            at_block(t.head.at, [&] { build_members(t); });
        for (auto& i : items)
            at_block(i.head.at, [&] { build_item(i, origin); });
        for (const auto& i : items)
            at_block(i.head.at, [&] { place_item(i); });
        for (const auto& i : items)
            at_block(i.head.at, [&] { fill_item(i); });
        for (const auto& p : presentations)
            build_presentation(p.lines, origin);
        build_ui(ui, origin);
    } catch (const Compile_error& e) {
        errors.push_back(e.text);
        qEngine_resources::instance().unload(origin);
        presentation_library.unload(origin);
        return false;
    } catch (const Presentation_source_error& e) {
        errors.push_back(e.what());
        qEngine_resources::instance().unload(origin);
        presentation_library.unload(origin);
        return false;
    }
    return true;
}

} // namespace kernel::repository
