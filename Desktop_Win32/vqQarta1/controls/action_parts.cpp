#include "controls/action_parts.h"

#include "vqcore/lex_auto.h"

namespace controls {

std::array<std::string, 3> split_action_parts(std::string_view text) {
    std::array<std::string, 3> parts;
    Lex_auto lex(text);
    std::size_t part = 0;
    std::size_t begin = std::string_view::npos, end = 0;
    auto close = [&] {
        if (part < parts.size() && begin != std::string_view::npos)
            parts[part] = std::string(text.substr(begin, end - begin));
        begin = std::string_view::npos;
        ++part;
    };
    for (;;) {
        const int code = lex.lexem_ex(false);
        if (code == vqcore::lex::end_of_text)
            break;
        if (code == vqcore::lex::line_end || code == vqcore::lex::separator) {
            close();
            if (part >= parts.size())
                return parts;
            continue;
        }
        if (begin == std::string_view::npos)
            begin = lex.token_start();
        end = lex.token_end();
    }
    close();
    return parts;
}

} // namespace controls
