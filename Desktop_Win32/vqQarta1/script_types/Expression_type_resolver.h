// The kernel type an expression of the script language denotes, found without running it: the type of
// a control's source, destination or state expression, or of a member path written in a type's
// context. It reads the tokens of the language's own lexer and follows the roots SELF, ELEMENT, DATA,
// SETTINGS and SYSTEM.ALLINSTANCES("Type")(n); a member access after a root leaves the type unresolved.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

class CVQSuperDoc;
class qItem;

namespace script_types {

class Expression_type_resolver {
public:
    // Answers besides a type id.
    static constexpr std::int32_t not_an_item = -1; // the expression ends on no item, or a root unknown
    static constexpr std::int32_t unresolved = -3;  // no root, a member access, or too deep to follow
    static constexpr int max_levels = 100;
    static constexpr std::size_t max_token_length = 4095;
    // Expression kinds of a control.
    enum Control_expression : int { source = 1, destination = 2, state = 3 };

    // Types are looked up in the kernel; `document` (may be null) gives the type DATA denotes.
    explicit Expression_type_resolver(CVQSuperDoc* document) noexcept : document_(document) {}

    // The type of `text`, SELF denoting `self_type` and ELEMENT `element_type`. When `member` holds a
    // name and the answer is a type that has no property of that name, `member` is emptied.
    std::int32_t expression_type(std::string_view text, std::int32_t self_type, std::int32_t element_type,
                                 std::string* member = nullptr);
    // The type of the control item's expression of `kind`, SELF being `self_type` or, for a control with
    // a parent control ("ParentCtrl"), the type the parent's expression of the same kind denotes.
    std::int32_t control_expression_type(qItem* control, int kind, std::int32_t self_type,
                                         std::string* member = nullptr);

    // The walk over `range`, whose last token is never read as part of the expression (callers end
    // the range with a ".").
    std::int32_t resolve(std::string_view range, std::int32_t self_type, std::int32_t element_type);
    // The member chain that ends `range`: from the leftmost dot reached at bracket depth 0 back from the
    // end, with bracketed arguments.
    static std::string trailing_expression(std::string_view range);
    // True when none of the text's tokens starts a declaration or a routine.
    static bool has_no_statement_keyword(std::string_view text);

private:
    struct Token {
        int code = 0;
        std::size_t start = 0;
        std::size_t end = 0;
    };
    class Reader;

    std::int32_t control_type(qItem* control, int kind, std::int32_t self_type, std::string* member,
                              std::unordered_set<const qItem*>& visited);
    std::int32_t all_instances(Reader& reader, std::int32_t current);
    std::int32_t data_type() const;
    static std::int32_t type_named(std::string_view name, std::int32_t missing);
    static bool type_known(std::int32_t id);

    CVQSuperDoc* document_;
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
};

} // namespace script_types
