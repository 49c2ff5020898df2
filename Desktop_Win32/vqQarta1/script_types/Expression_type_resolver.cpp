#include "script_types/Expression_type_resolver.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/ui_storage.h"

#include "script_ide/Ascii_editor.h"
#include "script_ide/Edit_caret.h"

#include "vqcore/lex_auto.h"

#include <algorithm>
#include <vector>

namespace script_types {

namespace lex = vqcore::lex;

namespace {

bool is_identifier(int code) {
    return code == lex::identifier || code > 1000;
}

bool skipped(int code) {
    return code == lex::no_token || code == lex::white_space || code == lex::comment;
}

bool same_word(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

bool is_operator(int code) {
    return (code >= 140 && code <= 145) || (code >= 150 && code <= 153) || code == 159 || code == 178 ||
           (code >= 2051 && code <= 2053) || (code >= 2055 && code <= 2059);
}

bool is_literal(int code) {
    switch (code) {
    case 100:
    case 101:
    case 102:
    case 105:
    case 106:
    case 107:
    case 180:
        return true;
    default:
        return false;
    }
}

bool is_statement(int code) {
    return code == lex::kw_type || code == lex::kw_function || code == lex::kw_sub ||
           code == lex::kw_property || (code >= 1016 && code <= 1021);
}

const char* control_expression_property(int kind) {
    switch (kind) {
    case Expression_type_resolver::source:
        return "SourceData";
    case Expression_type_resolver::destination:
        return "DestData";
    case Expression_type_resolver::state:
        return "StateExpr";
    default:
        return nullptr;
    }
}

void empty_member(std::string* member) {
    if (member != nullptr)
        member->clear();
}

} // namespace

int Expression_type_resolver::next_token(bool keep_blanks, bool keep_quotes) {
    previous_token_ = current_token_;
    int code;
    do
        code = lexem_ex(true);
    while (!keep_blanks ? skipped(code) : code == lex::no_token);
    current_token_ = code;
    lexeme_ = code == lex::string_literal && !keep_quotes ? string_value() : std::string(lexem_string());
    if (token_end() - token_start() > max_token_length)
        too_long_ = true;
    return previous_token_;
}

bool Expression_type_resolver::is_root(std::string_view upper) const {
    return current_token_ == lex::identifier && same_word(lexeme_, upper);
}

// A name the attached browse information types at the position, when it stands for no member.
std::int32_t Expression_type_resolver::browsed_type() const {
    if (browse_info_ == nullptr || !is_identifier(current_token_) || previous_token_ == lex::dot)
        return unresolved;
    std::string upper = lexeme_;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const std::string name = browse_info_->GetTypeName(upper, type_name_position_);
    return name.empty() ? unresolved : type_named(name, not_an_item);
}

bool Expression_type_resolver::type_known(std::int32_t id) {
    return id >= 0 && qEngine_resources::instance().get_qtype(static_cast<std::uint32_t>(id)) != nullptr;
}

std::int32_t Expression_type_resolver::type_named(std::string_view name, std::int32_t missing) {
    const qType* type = qEngine_resources::instance().get_qtype(name);
    return type != nullptr ? static_cast<std::int32_t>(type->get_type_code()) : missing;
}

std::int32_t Expression_type_resolver::data_type() const {
    Qvm_interpreter* vm = document_ != nullptr ? document_->GetBasicInterpreter() : nullptr;
    kernel::script::Script_object* data = vm != nullptr ? vm->GetDataRef() : nullptr;
    const qItem* item = data != nullptr ? kernel::binding::object_item(data) : nullptr;
    if (item == nullptr)
        return not_an_item;
    const auto id = static_cast<std::int32_t>(item->get_type_code());
    return type_known(id) ? id : not_an_item;
}

// After SYSTEM: ".ALLINSTANCES(" and a type name in quotes and ")" denote one item of that type once
// indexed; any other argument opens a level that its closing bracket ends.
std::int32_t Expression_type_resolver::all_instances(std::int32_t current) {
    next_token();
    if (current_token_ != lex::dot)
        return current;
    next_token();
    if (!is_root("ALLINSTANCES"))
        return current;
    next_token();
    if (current_token_ != lex::paren_open)
        return current;
    next_token();
    if (current_token_ == lex::string_literal) {
        const std::int32_t named = type_named(lexeme_, unresolved);
        next_token();
        if (current_token_ == lex::paren_close) {
            next_token();
            item_flag_ = false;
            return named;
        }
    }
    if (level_ + 1 >= max_levels) {
        overflow_ = true;
        return current;
    }
    const std::int32_t element =
        level_ >= 0 ? level_element_types_[static_cast<std::size_t>(level_)] : element_type_;
    ++level_;
    level_element_types_[static_cast<std::size_t>(level_)] = element;
    level_types_[static_cast<std::size_t>(level_)] = current;
    level_item_flags_[static_cast<std::size_t>(level_)] = false;
    return current;
}

std::int32_t Expression_type_resolver::resolve(std::string_view range, std::int32_t self_type,
                                               std::int32_t element_type) {
    lexeme_.clear();
    self_type_ = self_type == not_an_item ? unresolved : self_type;
    element_type_ = element_type == not_an_item ? unresolved : element_type;
    outer_type_ = unresolved;
    item_flag_ = true;
    level_ = -1;
    overflow_ = false;
    too_long_ = false;
    current_token_ = previous_token_ = 0;
    const auto current_type = [this]() -> std::int32_t& {
        return level_ >= 0 ? level_types_[static_cast<std::size_t>(level_)] : outer_type_;
    };

    set_source(range);
    next_token();
    while (current_token_ != lex::end_of_text && token_end() < range.size()) {
        item_flag_ = true;
        if (is_root("SYSTEM")) {
            const std::int32_t type = all_instances(current_type());
            current_type() = type;
        } else if (current_token_ == lex::paren_close) {
            if (level_ >= 0) {
                item_flag_ = level_item_flags_[static_cast<std::size_t>(level_)];
                --level_;
            }
        } else if (is_root("SELF")) {
            current_type() = self_type_;
        } else if (is_root("ELEMENT")) {
            current_type() =
                level_ >= 0 ? level_element_types_[static_cast<std::size_t>(level_)] : element_type_;
        } else if (is_root("DATA") && previous_token_ != lex::dot) {
            current_type() = data_type();
        } else if (is_root("SETTINGS") && previous_token_ != lex::dot) {
            current_type() = type_named("s_SystemSettings", not_an_item);
        } else if (const std::int32_t browsed = browsed_type(); browsed != unresolved) {
            current_type() = browsed;
        } else if (is_identifier(current_token_)) {
            current_type() = unresolved;
        }
        if (overflow_ || too_long_)
            return unresolved;
        if (current_type() == not_an_item)
            return not_an_item;
        if (!is_identifier(current_token_) && current_token_ != lex::dot &&
            current_token_ != lex::paren_close)
            item_flag_ = false;
        next_token();
        if (too_long_)
            return unresolved;
    }
    return item_flag_ ? current_type() : not_an_item;
}

std::string Expression_type_resolver::trailing_expression(std::string_view range) {
    if (range.size() < 2)
        return {};
    std::vector<Token> tokens;
    Lex_auto lexer(range);
    for (int code = lexer.lexem_ex(true); code != lex::end_of_text; code = lexer.lexem_ex(true))
        if (!skipped(code))
            tokens.push_back(Token{code, lexer.token_start(), lexer.token_end()});

    int depth = 0;
    bool bracket = false;
    std::size_t start = range.size() - 1;
    for (std::size_t i = tokens.size(); i-- > 0;) {
        const int code = tokens[i].code;
        if (code == lex::paren_close)
            ++depth;
        else if (code == lex::paren_open && depth > 0)
            --depth;
        else if (code == lex::op_bar)
            bracket = true;
        if (code == lex::dot && depth == 0)
            start = i > 0 ? tokens[i - 1].start : 0;
        bool goes_on = depth > 0 || is_identifier(code) || code == lex::paren_open ||
                       code == lex::paren_close || code == lex::dot || is_operator(code) ||
                       is_literal(code) || code == lex::string_literal;
        if (code == lex::separator && bracket) {
            bracket = false;
            goes_on = true;
        }
        if (!goes_on)
            break;
    }
    return std::string(range.substr(start));
}

bool Expression_type_resolver::has_no_statement_keyword(std::string_view text) {
    Lex_auto lexer(text);
    for (int code = lexer.lexem_ex(true); code != lex::end_of_text; code = lexer.lexem_ex(true))
        if (is_statement(code))
            return false;
    return true;
}

std::int32_t Expression_type_resolver::expression_type(std::string_view text, std::int32_t self_type,
                                                       std::int32_t element_type, std::string* member) {
    std::string copy(text);
    copy += '.';
    if (copy.size() == 1)
        return not_an_item;
    const std::string tail = trailing_expression(copy);
    const std::int32_t result = resolve(tail, self_type, element_type);
    if (result != 0 && type_known(result) && member != nullptr && !member->empty()) {
        const qType* type = qEngine_resources::instance().get_qtype(static_cast<std::uint32_t>(result));
        if (type->Lookup(*member) != member_property)
            member->clear();
    }
    return result;
}

std::int32_t Expression_type_resolver::control_expression_type(qItem* control, int kind,
                                                               std::int32_t self_type, std::string* member) {
    std::unordered_set<const qItem*> visited;
    overflow_ = false;
    return control_type(control, kind, self_type, member, visited);
}

// A control inside another control is typed in the context of what the outer one's expression
// denotes. A chain of parents that comes back to a control it passed has no type.
template <class Control, class Parent_of, class Text_of>
std::int32_t Expression_type_resolver::typed_in_context(const Control* control, std::int32_t self_type,
                                                        std::string* member,
                                                        std::unordered_set<const Control*>& visited,
                                                        const Parent_of& parent_of, const Text_of& text_of) {
    if (control == nullptr) {
        empty_member(member);
        return not_an_item;
    }
    if (!visited.insert(control).second || visited.size() > static_cast<std::size_t>(max_levels)) {
        overflow_ = true;
        return unresolved;
    }
    if (const Control* parent = parent_of(*control); parent != nullptr && parent != control) {
        const std::int32_t parent_type =
            typed_in_context(parent, self_type, nullptr, visited, parent_of, text_of);
        if (overflow_)
            return unresolved;
        if (!type_known(parent_type)) {
            empty_member(member);
            return not_an_item;
        }
        self_type = parent_type;
    }
    const std::string text = text_of(*control);
    if (text.empty()) {
        empty_member(member);
        return not_an_item;
    }
    return expression_type(text, self_type, not_an_item, member);
}

std::int32_t Expression_type_resolver::control_type(qItem* control, int kind, std::int32_t self_type,
                                                    std::string* member,
                                                    std::unordered_set<const qItem*>& visited) {
    const auto parent_of = [](const qItem& c) -> const qItem* {
        const int parent_no = c.get_type()->get_property_no("ParentCtrl");
        return parent_no >= 0 ? c.get_property_item(nullptr, parent_no) : nullptr;
    };
    const auto text_of = [kind](const qItem& c) {
        const char* property = control_expression_property(kind);
        return property != nullptr ? c.getQString(property).str() : std::string();
    };
    return typed_in_context<qItem>(control, self_type, member, visited, parent_of, text_of);
}

std::int32_t Expression_type_resolver::control_definition_expression_type(const CControlDef* control,
                                                                          const CDialogDef* dialog, int kind,
                                                                          std::int32_t self_type,
                                                                          std::string* member) {
    std::unordered_set<const CControlDef*> visited;
    overflow_ = false;
    return definition_type(control, dialog, kind, self_type, member, visited);
}

std::int32_t Expression_type_resolver::definition_type(const CControlDef* control, const CDialogDef* dialog,
                                                       int kind, std::int32_t self_type, std::string* member,
                                                       std::unordered_set<const CControlDef*>& visited) {
    const auto parent_of = [dialog](const CControlDef& c) -> const CControlDef* {
        return c.parent_id != 0 && c.parent_id != c.id && dialog != nullptr ? dialog->GetControl(c.parent_id)
                                                                            : nullptr;
    };
    const auto text_of = [kind](const CControlDef& c) {
        return kind == source        ? c.data_expression
               : kind == destination ? c.action_code
               : kind == state       ? c.state_expression
                                     : std::string();
    };
    return typed_in_context<CControlDef>(control, self_type, member, visited, parent_of, text_of);
}

std::int32_t Expression_type_resolver::expression_type_at_caret(Editor_line_iterator& line,
                                                                std::int32_t self_type,
                                                                std::int32_t element_type, std::string*) {
    const char* text = line.current_text();
    Ascii_editor* editor = line.get_editor();
    if (text == nullptr || editor == nullptr)
        return not_an_item;
    const std::string_view current(text, static_cast<std::size_t>(std::max(line.current_length(false), 0)));
    // The character in front of the caret, counted from the line's start.
    const int in_front = editor->get_caret().position - line.current_position() - 1;
    if (in_front <= 0 || static_cast<std::size_t>(in_front) >= current.size())
        return not_an_item;
    const std::string cut(current.substr(0, static_cast<std::size_t>(in_front) + 1));
    std::string walked = trailing_expression(cut);
    std::string joined = cut;
    for (;;) {
        const std::int32_t result = resolve(walked, self_type, element_type);
        if (result != unresolved)
            return result;
        const char* before = line.previous();
        if (before == nullptr)
            return not_an_item;
        std::string earlier(before, static_cast<std::size_t>(std::max(line.current_length(false), 0)));
        if (line.current_flags() & 2)
            earlier += '\n';
        joined.insert(0, earlier);
        if (!has_no_statement_keyword(joined))
            return not_an_item;
        walked = joined;
    }
}

} // namespace script_types
