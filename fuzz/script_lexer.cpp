// The script lexer: every token lies inside the text and after the one before it, the scan always moves
// on and ends, and line counts and string values stay within the text. The user-input rewrite keeps or
// extends the text and is stable.
#include "fuzz_support.h"

#include "vqcore/lex_auto.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool extended : {true, false}) {
        Lex_auto lex(text);
        std::size_t last_end = 0;
        std::size_t tokens = 0;
        for (int code = lex.lexem_ex(extended); code != vqcore::lex::end_of_text;
             code = lex.lexem_ex(extended)) {
            if (lex.token_start() < last_end || lex.token_end() < lex.token_start() || lex.token_end() > size)
                fuzz::fail("a token outside the text or before the one before it");
            if (lex.token_end() == lex.token_start() && code != vqcore::lex::no_token)
                fuzz::fail("an empty token");
            if (lex.position() > size || lex.line_start() > size)
                fuzz::fail("the scan went past the text");
            if (lex.token_line() > lex.line_count() || static_cast<std::size_t>(lex.line_count()) > size)
                fuzz::fail("more lines than line ends");
            if (code == vqcore::lex::string_literal || code == vqcore::lex::cut_string) {
                if (lex.string_value().size() > lex.lexem_string().size())
                    fuzz::fail("a string value longer than its token");
            }
            if (++tokens > size + 1)
                fuzz::fail("the scan does not move on");
            last_end = lex.token_end();
        }
        // Line by line, as the viewer colours: a string opened before goes on.
        Lex_auto resumed(text);
        resumed.set_string_state(true);
        for (std::size_t n = 0; resumed.lexem_ex(true) != vqcore::lex::end_of_text; ++n)
            if (n > size + 1)
                fuzz::fail("the resumed scan does not move on");
    }
    vqcore::lex::keyword_code(text.substr(0, 64));
    std::string rewritten(text);
    rewrite_userinput_keyword(rewritten);
    if (rewritten.size() < size)
        fuzz::fail("the user-input rewrite lost text");
    // A rewritten text assigns the user input, so rewriting it again leaves it as it is. Texts with a
    // string left open are broken already and not asked.
    bool closed = true;
    Lex_auto check(text);
    for (int code = check.lexem_ex(true); code != vqcore::lex::end_of_text; code = check.lexem_ex(true))
        closed = closed && code != vqcore::lex::cut_string && code != vqcore::lex::no_token;
    std::string twice = rewritten;
    rewrite_userinput_keyword(twice);
    if (closed && twice != rewritten)
        fuzz::fail("the user-input rewrite of its own output changed it again");
    return 0;
}
