// The kernel type an expression of the script language denotes, found without running it: the type of
// a control's source, destination or state expression, or of a member path written in a type's
// context. It reads the tokens of the language's own lexer and follows the roots SELF, ELEMENT, DATA,
// SETTINGS and SYSTEM.ALLINSTANCES("Type")(n); a member access after a root leaves the type unresolved.
#pragma once

#include "vqcore/lex_auto.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

class CVQSuperDoc;
class Editor_line_iterator;
class qItem;
struct CControlDef;
struct CDialogDef;

namespace script_types {

// What a script module's browse information knows of a name at a place in the module: the type name
// of the variable it declares there. An identifier it knows is a root of its own for the resolver.
class CModuleBrowseInfo {
public:
    virtual ~CModuleBrowseInfo() = default;
    // The type name `upper_name` (an identifier in upper case) has at `position`; empty for none.
    virtual std::string GetTypeName(std::string_view upper_name, std::int32_t position) const = 0;
};

// A resolver is built on the caller's stack for one query and reads its text with the language's own
// lexer, whose state is its base.
class Expression_type_resolver : private Lex_auto {
public:
    // Answers besides a type id.
    static constexpr std::int32_t not_an_item = -1; // the expression ends on no item, or a root unknown
    static constexpr std::int32_t unresolved = -3;  // no root, a member access, or too deep to follow
    static constexpr int max_levels = 100;
    static constexpr std::size_t max_token_length = 4095;
    // Expression kinds of a control.
    enum Control_expression : int { source = 1, destination = 2, state = 3 };

    static constexpr std::int32_t no_type_name_position = 0x7FFFFFFF;

    // Types are looked up in the kernel; `document` (may be null) gives the type DATA denotes.
    explicit Expression_type_resolver(CVQSuperDoc* document)
        : Lex_auto(std::string_view()), document_(document) {}

    // The type of `text`, SELF denoting `self_type` and ELEMENT `element_type`. When `member` holds a
    // name and the answer is a type that has no property of that name, `member` is emptied.
    std::int32_t expression_type(std::string_view text, std::int32_t self_type, std::int32_t element_type,
                                 std::string* member = nullptr);
    // The type of the control item's expression of `kind`, SELF being `self_type` or, for a control with
    // a parent control ("ParentCtrl"), the type the parent's expression of the same kind denotes.
    std::int32_t control_expression_type(qItem* control, int kind, std::int32_t self_type,
                                         std::string* member = nullptr);
    // The same over a dialog definition's control record: its parent is the control whose id the
    // record names (none for 0 or its own id); its texts are the data expression, the action code and
    // the state expression.
    std::int32_t control_definition_expression_type(const CControlDef* control, const CDialogDef* dialog,
                                                    int kind, std::int32_t self_type,
                                                    std::string* member = nullptr);
    // The type of the expression in front of an editor's caret, `line` standing at the caret's line.
    // When the line alone leaves it unresolved, earlier lines are taken in front of it, one at a time,
    // while they hold no statement keyword. The member is not tested here.
    std::int32_t expression_type_at_caret(Editor_line_iterator& line, std::int32_t self_type,
                                          std::int32_t element_type, std::string* member = nullptr);

    // The walk over `range`, whose last token is never read as part of the expression (callers end
    // the range with a ".").
    std::int32_t resolve(std::string_view range, std::int32_t self_type, std::int32_t element_type);
    // The member chain that ends `range`: from the leftmost dot reached at bracket depth 0 back from the
    // end, with bracketed arguments.
    static std::string trailing_expression(std::string_view range);
    // True when none of the text's tokens starts a declaration or a routine.
    static bool has_no_statement_keyword(std::string_view text);

    // Steps to the next token of the text the lexer reads, blanks and comments left out unless
    // `keep_blanks`; the lexeme is a string literal's text without its quotes unless `keep_quotes`.
    // Answers the token it stepped from.
    int next_token(bool keep_blanks = false, bool keep_quotes = false);
    int current_token() const noexcept { return current_token_; }
    int previous_token() const noexcept { return previous_token_; }
    const std::string& lexeme() const noexcept { return lexeme_; }

    // With a module's browse information attached, a name it gives a type name at the position is a
    // root denoting that type.
    void set_module_browse_info(const CModuleBrowseInfo* info) noexcept { browse_info_ = info; }
    void set_type_name_position(std::int32_t position) noexcept { type_name_position_ = position; }

private:
    struct Token {
        int code = 0;
        std::size_t start = 0;
        std::size_t end = 0;
    };
    std::int32_t control_type(qItem* control, int kind, std::int32_t self_type, std::string* member,
                              std::unordered_set<const qItem*>& visited);
    template <class Control, class Parent_of, class Text_of>
    std::int32_t typed_in_context(const Control* control, std::int32_t self_type, std::string* member,
                                  std::unordered_set<const Control*>& visited, const Parent_of& parent_of,
                                  const Text_of& text_of);
    std::int32_t definition_type(const CControlDef* control, const CDialogDef* dialog, int kind,
                                 std::int32_t self_type, std::string* member,
                                 std::unordered_set<const CControlDef*>& visited);
    std::int32_t all_instances(std::int32_t current);
    bool is_root(std::string_view upper) const;
    std::int32_t browsed_type() const;
    std::int32_t data_type() const;
    static std::int32_t type_named(std::string_view name, std::int32_t missing);
    static bool type_known(std::int32_t id);

    CVQSuperDoc* document_;
    const CModuleBrowseInfo* browse_info_ = nullptr;
    int current_token_ = 0;
    int previous_token_ = 0;
    std::string lexeme_;
    bool too_long_ = false;
    // The walk's state: the level stack and what the outer expression denotes.
    std::int32_t self_type_ = unresolved;
    std::int32_t element_type_ = unresolved;
    std::int32_t outer_type_ = unresolved;
    bool item_flag_ = true;
    int level_ = -1;
    bool overflow_ = false;
    std::array<std::int32_t, max_levels> level_element_types_{};
    std::array<std::int32_t, max_levels> level_types_{};
    std::array<bool, max_levels> level_item_flags_{};
    std::int32_t type_name_position_ = no_type_name_position;
};

} // namespace script_types
