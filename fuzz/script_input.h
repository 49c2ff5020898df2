// Inputs the script targets take: small texts without deep nesting, so the fuzzer explores the language
// rather than finding the depth limits again and again.
#pragma once

#include "vqcore/lex_auto.h"

#include <cstddef>
#include <string_view>

namespace fuzz {

constexpr std::size_t max_script_size = 4096;
constexpr int max_script_nesting = 48;

// True when the text is small and its brackets and blocks nest shallowly.
inline bool script_input_ok(std::string_view text) {
    if (text.size() > max_script_size)
        return false;
    namespace lx = vqcore::lex;
    Lex_auto lex(text);
    int brackets = 0, blocks = 0;
    for (int code = lex.lexem(); code != lx::end_of_text; code = lex.lexem()) {
        switch (code) {
        case lx::paren_open:
            if (++brackets > max_script_nesting)
                return false;
            break;
        case lx::kw_if:
        case lx::kw_while:
        case lx::kw_for:
        case lx::kw_do:
        case lx::kw_function:
        case lx::kw_sub:
        case lx::kw_type:
        case lx::kw_not:
        case lx::op_minus:
            // Counted over the whole text: unary chains and blocks nest through these.
            if (++blocks > 4 * max_script_nesting)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace fuzz
