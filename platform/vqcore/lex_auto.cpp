#include "vqcore/lex_auto.h"

#include <array>
#include <cstring>

namespace vqcore::lex {

namespace {

struct Keyword {
    const char* word; // lower case
    int code;
};

// Several spellings may share one code (`method` and `context`).
constexpr Keyword keywords[] = {
    {"and", kw_and},
    {"as", as_colon},
    {"begin", kw_begin},
    {"const", kw_const},
    {"context", kw_method},
    {"declare", kw_declare},
    {"dim", kw_dim},
    {"div", kw_div},
    {"do", kw_do},
    {"each", kw_each},
    {"else", kw_else},
    {"elseif", kw_elseif},
    {"end", kw_end},
    {"exit", kw_exit},
    {"false", kw_false},
    {"for", kw_for},
    {"function", kw_function},
    {"if", kw_if},
    {"in", kw_in},
    {"inv", kw_inv},
    {"is", kw_is},
    {"like", kw_like},
    {"loop", kw_loop},
    {"method", kw_method},
    {"mod", kw_mod},
    {"new", kw_new},
    {"next", kw_next},
    {"not", kw_not},
    {"nothing", kw_nothing},
    {"null", kw_null},
    {"obsolete", kw_obsolete},
    {"or", kw_or},
    {"post", kw_post},
    {"pre", kw_pre},
    {"private", kw_private},
    {"property", kw_property},
    {"return", kw_return},
    {"shared", kw_shared},
    {"step", kw_step},
    {"sub", kw_sub},
    {"then", kw_then},
    {"to", kw_to},
    {"true", kw_true},
    {"type", kw_type},
    {"until", kw_until},
    {"wend", kw_wend},
    {"while", kw_while},
    {"xor", kw_xor},
};

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_ident_start(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 0x80 && c != 0xFF);
}
bool is_ident_char(unsigned char c) {
    return is_ident_start(c) || (c >= '0' && c <= '9');
}
bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool is_hex(unsigned char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::vector<Keyword_entry> keyword_list() {
    std::vector<Keyword_entry> out;
    out.reserve(std::size(keywords));
    for (const Keyword& k : keywords)
        out.push_back({k.word, k.code});
    return out;
}

int keyword_code(std::string_view word) {
    if (word.size() < 2 || word.size() > 8)
        return identifier;
    char buf[9];
    for (std::size_t i = 0; i < word.size(); ++i)
        buf[i] = lower(word[i]);
    std::string_view w(buf, word.size());
    std::size_t lo = 0, hi = std::size(keywords);
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        int c = w.compare(keywords[mid].word);
        if (c == 0)
            return keywords[mid].code;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return identifier;
}

} // namespace vqcore::lex

using namespace vqcore::lex;

void Lex_auto::set_source(std::string_view text) {
    text_ = text;
    pos_ = tok_start_ = tok_end_ = line_start_ = 0;
    lines_ = tok_line_ = 0;
    last_ = end_of_text;
    state[0] = 0;
}

void Lex_auto::set_string_state(bool on) {
    if (on)
        state[0] |= 1;
    else
        state[0] &= static_cast<std::uint8_t>(~1u);
}

int Lex_auto::lexem_ex(bool extended) {
    for (;;) {
        int code = scan();
        if (!extended && code == white_space)
            continue;
        last_ = code;
        return code;
    }
}

std::string Lex_auto::string_value() const {
    std::string_view s = lexem_string();
    if (s.empty())
        return {};
    if (s.front() == raw_quote) {
        s.remove_prefix(1);
        if (!s.empty() && s.back() == raw_quote)
            s.remove_suffix(1);
        return std::string(s);
    }
    if (s.front() == '"')
        s.remove_prefix(1);
    if (last_ == string_literal && !s.empty() && s.back() == '"')
        s.remove_suffix(1);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"')
            ++i;
    }
    return out;
}

int Lex_auto::scan_string_body() {
    const std::size_t n = text_.size();
    while (pos_ < n) {
        char c = text_[pos_];
        if (c == '"') {
            if (pos_ + 1 < n && text_[pos_ + 1] == '"') {
                pos_ += 2;
                continue;
            }
            ++pos_;
            set_string_state(false);
            return string_literal;
        }
        if (c == '\r' || c == '\n')
            return cut_string; // the line end stays for the next read
        ++pos_;
    }
    return cut_string;
}

int Lex_auto::scan_number() {
    const std::size_t n = text_.size();
    const std::size_t start = pos_;
    if (text_[pos_] == '0' && pos_ + 2 < n + 0 && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X') &&
        is_hex(static_cast<unsigned char>(text_[pos_ + 2]))) {
        pos_ += 2;
        while (pos_ < n && is_hex(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        return hex_integer;
    }
    while (pos_ < n && is_digit(static_cast<unsigned char>(text_[pos_])))
        ++pos_;
    bool is_float = false;
    if (pos_ + 1 < n && text_[pos_] == '.' && is_digit(static_cast<unsigned char>(text_[pos_ + 1]))) {
        is_float = true;
        ++pos_;
        while (pos_ < n && is_digit(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }
    if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        std::size_t p = pos_ + 1;
        if (p < n && (text_[p] == '+' || text_[p] == '-'))
            ++p;
        if (p < n && is_digit(static_cast<unsigned char>(text_[p]))) {
            is_float = true;
            pos_ = p;
            while (pos_ < n && is_digit(static_cast<unsigned char>(text_[pos_])))
                ++pos_;
        }
    }
    if (is_float)
        return float_number;
    // Integers past 32 bits stay numbers rather than wrapping.
    std::string_view digits = text_.substr(start, pos_ - start);
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits.size() > 10 || (digits.size() == 10 && digits > "4294967295"))
        return float_number;
    return dec_integer;
}

int Lex_auto::scan() {
    const std::size_t n = text_.size();
    tok_start_ = pos_;
    tok_line_ = lines_;
    auto done = [&](int code) {
        tok_end_ = pos_;
        return code;
    };
    if (in_string_state() && pos_ < n && text_[pos_] != '\r' && text_[pos_] != '\n')
        return done(scan_string_body());
    if (pos_ >= n) {
        tok_end_ = pos_;
        return end_of_text;
    }
    const unsigned char c = static_cast<unsigned char>(text_[pos_]);
    auto peek = [&](std::size_t k) -> char { return pos_ + k < n ? text_[pos_ + k] : '\0'; };
    switch (c) {
    case ' ':
    case '\t':
    case '\f':
    case '\v':
        while (pos_ < n &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\f' || text_[pos_] == '\v'))
            ++pos_;
        return done(white_space);
    case '\r':
        pos_ += peek(1) == '\n' ? 2 : 1;
        ++lines_;
        line_start_ = pos_;
        return done(line_end);
    case '\n':
        ++pos_;
        ++lines_;
        line_start_ = pos_;
        return done(line_end);
    case '\'':
        while (pos_ < n && text_[pos_] != '\r' && text_[pos_] != '\n')
            ++pos_;
        return done(comment);
    case '"':
        ++pos_;
        return done(scan_string_body());
    case 0xFF: {
        // Raw strings may span lines; their line ends still count.
        ++pos_;
        while (pos_ < n && static_cast<unsigned char>(text_[pos_]) != 0xFF) {
            if (text_[pos_] == '\n' || (text_[pos_] == '\r' && peek(1) != '\n')) {
                ++lines_;
                line_start_ = pos_ + 1;
            }
            ++pos_;
        }
        if (pos_ >= n)
            return done(cut_string);
        ++pos_;
        return done(string_literal);
    }
    case '=':
        ++pos_;
        return done(op_eq);
    case '<':
        ++pos_;
        if (peek(0) == '>') {
            ++pos_;
            return done(op_ne);
        }
        if (peek(0) == '=') {
            ++pos_;
            return done(op_le);
        }
        return done(op_lt);
    case '>':
        ++pos_;
        if (peek(0) == '=') {
            ++pos_;
            return done(op_ge);
        }
        return done(op_gt);
    case '+':
        ++pos_;
        return done(op_plus);
    case '-':
        ++pos_;
        return done(op_minus);
    case '*':
        ++pos_;
        return done(op_mul);
    case '/':
        ++pos_;
        return done(op_div);
    case '|':
        ++pos_;
        return done(op_bar);
    case '(':
        ++pos_;
        return done(paren_open);
    case ')':
        ++pos_;
        return done(paren_close);
    case ',':
        ++pos_;
        return done(comma);
    case ';':
        ++pos_;
        return done(separator);
    case '.':
        if (is_digit(static_cast<unsigned char>(peek(1))))
            return done(scan_number());
        ++pos_;
        return done(dot);
    case ':':
        ++pos_;
        if (peek(0) == ':') {
            ++pos_;
            return done(owner_sep);
        }
        if (peek(0) == '=') {
            ++pos_;
            return done(op_assign);
        }
        return done(as_colon);
    case '&':
        ++pos_;
        if ((peek(0) == 'H' || peek(0) == 'h') && is_hex(static_cast<unsigned char>(peek(1)))) {
            ++pos_;
            while (pos_ < n && is_hex(static_cast<unsigned char>(text_[pos_])))
                ++pos_;
            return done(hex_integer);
        }
        return done(op_concat);
    case '#': {
        // #yyyy-mm-dd# or #yyyy-mm-dd hh:mm[:ss]#; anything else is a stray byte.
        std::size_t p = pos_ + 1;
        bool has_time = false;
        while (p < n && (is_digit(static_cast<unsigned char>(text_[p])) || text_[p] == '-' ||
                         text_[p] == '/' || text_[p] == ':' || text_[p] == ' ')) {
            if (text_[p] == ':')
                has_time = true;
            ++p;
        }
        if (p < n && text_[p] == '#' && p > pos_ + 1 &&
            is_digit(static_cast<unsigned char>(text_[pos_ + 1]))) {
            pos_ = p + 1;
            return done(has_time ? datetime_literal : date_literal);
        }
        ++pos_;
        return done(no_token);
    }
    default:
        break;
    }
    if (is_digit(c))
        return done(scan_number());
    if (is_ident_start(c)) {
        while (pos_ < n && is_ident_char(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        return done(keyword_code(text_.substr(tok_start_, pos_ - tok_start_)));
    }
    ++pos_;
    return done(no_token);
}

void rewrite_userinput_keyword(std::string& text) {
    if (text.empty())
        return;
    Lex_auto lx(text);
    int last = end_of_text;
    // The assignment goes right after the last token that is code, so a trailing comment or line end
    // cannot swallow it.
    std::size_t insert_at = 0;
    for (int code = lx.lexem_ex(true); code != end_of_text; code = lx.lexem_ex(true)) {
        if (code == identifier) {
            std::string_view w = lx.lexem_string();
            if (w.size() == 9) {
                bool match = true;
                for (std::size_t i = 0; i < 9 && match; ++i) {
                    char c = w[i];
                    if (c >= 'a' && c <= 'z')
                        c = static_cast<char>(c - 'a' + 'A');
                    match = c == "USERINPUT"[i];
                }
                if (match)
                    return;
            }
        }
        if (code != white_space && code != comment && code != line_end) {
            last = code;
            insert_at = lx.token_end();
        }
    }
    if (last == paren_close || last == end_of_text)
        return;
    text.insert(insert_at, " = UserInput");
}
