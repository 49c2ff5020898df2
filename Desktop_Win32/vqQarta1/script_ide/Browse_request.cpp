#include "script_ide/Browse_request.h"

#include "vqcore/lex_auto.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace lx = vqcore::lex;

namespace {

struct Token {
    int code;
    int start; // text position
    int end;
};

// The procedure state fed token by token (tokens only: blanks, comments and line ends are left out).
struct Procedure_state {
    Browse_request& r;
    const std::string& text;
    bool header_met = false;
    bool end_met = false;

    void feed(const std::vector<Token>& tokens) {
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const Token& t = tokens[i];
            auto next_is = [&](std::size_t k, int code) {
                return i + k < tokens.size() && tokens[i + k].code == code;
            };
            auto spelling = [&](std::size_t k) {
                const Token& n = tokens[i + k];
                return text.substr(static_cast<std::size_t>(n.start),
                                   static_cast<std::size_t>(n.end - n.start));
            };
            std::size_t used = 0;
            switch (t.code) {
            case lx::kw_function:
            case lx::kw_sub:
                r.keyword_position = t.start;
                if (next_is(1, lx::identifier)) {
                    header_met = true;
                    r.owner_name.clear();
                    r.procedure_name = spelling(1);
                    used = 1;
                    if (next_is(2, lx::paren_open)) {
                        r.in_header = true;
                        r.header_depth = 1;
                        used = 2;
                    }
                }
                break;
            case lx::kw_method:
                r.keyword_position = t.start;
                if (next_is(1, lx::identifier)) {
                    header_met = true;
                    r.owner_name = spelling(1);
                    r.procedure_name.clear();
                    used = 1;
                    if (next_is(2, lx::owner_sep) && next_is(3, lx::identifier)) {
                        r.procedure_name = spelling(3);
                        used = 3;
                        if (next_is(4, lx::paren_open)) {
                            r.in_header = true;
                            r.header_depth = 1;
                            used = 4;
                        }
                    }
                }
                break;
            case lx::kw_pre:
                used = std::min<std::size_t>(2, tokens.size() - i - 1);
                end_met = true;
                r.in_header = false;
                break;
            case lx::kw_end:
                // The word after `end` is no routine start.
                used = i + 1 < tokens.size() ? 1 : 0;
                break;
            case lx::paren_open:
                if (r.in_header)
                    ++r.header_depth;
                break;
            case lx::paren_close:
                if (r.in_header && --r.header_depth == 0)
                    r.in_header = false;
                break;
            default:
                break;
            }
            const Token& last = tokens[i + used];
            r.previous_token = used ? tokens[i + used - 1].code : r.last_token;
            r.last_token = last.code;
            r.last_token_position = last.start;
            i += used;
        }
    }
};

std::size_t prefix_length(const std::string& line, bool console) {
    std::size_t p = 0;
    if (console)
        while (p < line.size() && (line[p] == '?' || line[p] == '!'))
            ++p;
    return p;
}

std::vector<Token> tokens_of(const std::string& line, std::size_t from, int base, int stop_before) {
    std::vector<Token> out;
    Lex_auto lexer(std::string_view(line).substr(from));
    for (int t = lexer.lexem(); t != lx::end_of_text; t = lexer.lexem()) {
        if (t == lx::white_space || t == lx::comment || t == lx::line_end)
            continue;
        const int start = base + static_cast<int>(from + lexer.token_start());
        if (stop_before >= 0 && start >= stop_before)
            break;
        out.push_back({t, start, base + static_cast<int>(from + lexer.token_end())});
    }
    return out;
}

} // namespace

bool scan_to_caret(const std::string& text, int caret, Browse_request& r, unsigned flags) {
    const int mode = r.mode;
    r = Browse_request();
    r.mode = mode;
    r.caret_position = caret;
    if (caret < 0 || caret > static_cast<int>(text.size()))
        return false;
    const bool console = (flags & Browse_request::console) != 0;
    Procedure_state state{r, text};
    int line_start = 0, index = 0;
    std::vector<int> starts;
    for (;;) {
        const std::size_t nl = text.find('\n', static_cast<std::size_t>(line_start));
        const int line_end = nl == std::string::npos ? static_cast<int>(text.size()) : static_cast<int>(nl);
        const std::string line = text.substr(static_cast<std::size_t>(line_start),
                                             static_cast<std::size_t>(line_end - line_start));
        starts.push_back(line_start);
        const std::size_t skip = prefix_length(line, console);
        const bool caret_line = line_end >= caret;
        state.header_met = state.end_met = false;
        state.feed(tokens_of(line, skip, line_start, caret_line ? caret : -1));
        if (state.header_met) {
            r.header_seen = true;
            r.header_line = index;
        }
        if (state.end_met) {
            r.end_seen = true;
            r.end_line = index;
        }
        if (caret_line) {
            r.caret_line_index = index;
            r.line_start = line_start;
            r.caret_column = caret - line_start;
            break;
        }
        if (nl == std::string::npos)
            return false;
        line_start = line_end + 1;
        ++index;
    }
    if ((flags & Browse_request::token_end) && r.last_token_position >= 0) {
        // One token from the last token's start: a string runs to its closing quote on this line.
        const std::size_t nl = text.find('\n', static_cast<std::size_t>(r.last_token_position));
        const std::string rest =
            text.substr(static_cast<std::size_t>(r.last_token_position),
                        nl == std::string::npos ? std::string::npos
                                                : nl - static_cast<std::size_t>(r.last_token_position));
        Lex_auto lexer(rest);
        if (lexer.lexem() != lx::end_of_text)
            r.token_end_position = r.last_token_position + static_cast<int>(lexer.token_end());
    }
    if ((flags & Browse_request::scan) &&
        (flags & (Browse_request::copy_for_completion | Browse_request::copy_for_symbol))) {
        const int first_line = r.header_seen ? r.header_line : r.caret_line_index;
        std::string copy;
        for (int i = first_line; i <= r.caret_line_index; ++i) {
            const int s = starts[static_cast<std::size_t>(i)];
            const std::size_t nl = text.find('\n', static_cast<std::size_t>(s));
            int e = nl == std::string::npos ? static_cast<int>(text.size()) : static_cast<int>(nl);
            if (i == r.caret_line_index)
                e = caret;
            std::string line = text.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
            const std::size_t skip = prefix_length(line, console);
            if (i == r.caret_line_index && r.last_token_position >= s)
                r.word = static_cast<int>(copy.size()) + r.last_token_position - s - static_cast<int>(skip);
            if (!copy.empty() || i > first_line)
                copy += '\n';
            copy += line.substr(skip);
        }
        r.text = std::move(copy);
    }
    // The name path before the caret and the part of a name typed so far.
    const std::string line =
        text.substr(static_cast<std::size_t>(r.line_start), static_cast<std::size_t>(caret - r.line_start));
    std::size_t end = line.size();
    std::size_t word_start = end;
    auto is_name = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (word_start > 0 && is_name(line[word_start - 1]))
        --word_start;
    r.prefix = line.substr(word_start);
    if (word_start > 0 && line[word_start - 1] == '.') {
        std::size_t p = word_start - 1;
        while (p > 0 && (is_name(line[p - 1]) || line[p - 1] == '.'))
            --p;
        r.path = line.substr(p, word_start - 1 - p);
    }
    return true;
}
