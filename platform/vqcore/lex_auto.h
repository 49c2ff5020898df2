// The script language's lexer: one hand-written automaton over bytes that the editor colouring, the
// outline, the word scans, the filter analyser and the script compiler all share, so the token codes
// they test can never drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vqcore::lex {

// Token codes. Callers compare raw numbers, so these values are fixed.
inline constexpr int end_of_text = -1;
inline constexpr int no_token = 0; // a byte that starts no token
inline constexpr int identifier = 50;
inline constexpr int hex_integer = 100;      // &H1F, 0x1F
inline constexpr int dec_integer = 101;      // up to 4294967295
inline constexpr int float_number = 102;     // 10.5, 1.5E3, and integers too large for 32 bits
inline constexpr int date_literal = 105;     // #2024-01-31#
inline constexpr int datetime_literal = 106; // #2024-01-31 12:30#
inline constexpr int op_eq = 140;
inline constexpr int op_ne = 141;
inline constexpr int op_lt = 142;
inline constexpr int op_gt = 143;
inline constexpr int op_le = 144;
inline constexpr int op_ge = 145;
inline constexpr int op_plus = 150;
inline constexpr int op_minus = 151;
inline constexpr int op_mul = 152;
inline constexpr int op_div = 153;
inline constexpr int op_bar = 159;
inline constexpr int paren_open = 162;
inline constexpr int paren_close = 163;
inline constexpr int comma = 170;
inline constexpr int dot = 171;
inline constexpr int op_concat = 178;
inline constexpr int as_colon = 180;  // `as` and `:`
inline constexpr int owner_sep = 181; // ::
inline constexpr int op_assign = 184; // :=
inline constexpr int line_end = 800;
inline constexpr int separator = 801; // ;
inline constexpr int white_space = 888;
inline constexpr int comment = 997;
inline constexpr int cut_string = 998;
inline constexpr int string_literal = 999;

// Keywords (codes above 1000).
inline constexpr int kw_type = 1008;
inline constexpr int kw_end = 1009;
inline constexpr int kw_function = 1010;
inline constexpr int kw_sub = 1011;
inline constexpr int kw_property = 1012;
inline constexpr int kw_inv = 1015;
inline constexpr int kw_method = 1016; // also `context`
inline constexpr int kw_private = 1017;
inline constexpr int kw_declare = 1018;
inline constexpr int kw_obsolete = 1019;
inline constexpr int kw_shared = 1020;
inline constexpr int kw_const = 1021;
inline constexpr int kw_if = 1040;
inline constexpr int kw_then = 1041;
inline constexpr int kw_else = 1042;
inline constexpr int kw_elseif = 1043;
inline constexpr int kw_while = 1044;
inline constexpr int kw_for = 1045;
inline constexpr int kw_each = 1046;
inline constexpr int kw_in = 1047;
inline constexpr int kw_to = 1048;
inline constexpr int kw_step = 1050;
inline constexpr int kw_new = 1052;
inline constexpr int kw_next = 1055;
inline constexpr int kw_do = 1056;
inline constexpr int kw_loop = 1057;
inline constexpr int kw_null = 1058;
inline constexpr int kw_true = 1059;
inline constexpr int kw_false = 1060;
inline constexpr int kw_nothing = 1061;
inline constexpr int kw_dim = 1071;
inline constexpr int kw_return = 1076;
inline constexpr int kw_until = 1077;
inline constexpr int kw_wend = 1078;
inline constexpr int kw_begin = 1080;
inline constexpr int kw_pre = 1081;
inline constexpr int kw_post = 1082;
inline constexpr int kw_exit = 2021;
inline constexpr int kw_xor = 2051;
inline constexpr int kw_or = 2052;
inline constexpr int kw_mod = 2053;
inline constexpr int kw_not = 2054;
inline constexpr int kw_is = 2055;
inline constexpr int kw_like = 2056;
inline constexpr int kw_and = 2057;
inline constexpr int kw_div = 2058;

// Code of a keyword spelled `word` (any letter case), or `identifier` when it is none.
int keyword_code(std::string_view word);
// Every keyword spelling with its code, sorted by spelling (lower case).
struct Keyword_entry {
    std::string_view word;
    int code;
};
std::vector<Keyword_entry> keyword_list();

// The byte that delimits raw strings on both sides; nothing inside is escaped.
inline constexpr char raw_quote = '\xFF';

} // namespace vqcore::lex

class Lex_auto {
public:
    Lex_auto() = default;
    explicit Lex_auto(std::string_view text) { set_source(text); }

    // Starts a new scan of `text` (not copied: it must outlive the scan).
    void set_source(std::string_view text);
    void set_source(const char* text, std::size_t length) { set_source(std::string_view(text, length)); }

    // The next token. The extended read delivers every token; the plain read skips white space only,
    // so line ends and comments still reach the outline.
    int lexem_ex(bool extended);
    int lexem() { return lexem_ex(false); }

    // Text of the last token as it stands in the source.
    std::string_view lexem_string() const { return text_.substr(tok_start_, tok_end_ - tok_start_); }
    // Content of the last string token (999/998) with doubled quotes made single and the delimiters gone.
    std::string string_value() const;

    int last_code() const { return last_; }
    std::size_t token_start() const { return tok_start_; }
    std::size_t token_end() const { return tok_end_; }
    std::size_t position() const { return pos_; }
    // Number of line ends read so far and the 0-based line of the last token's start.
    int line_count() const { return lines_; }
    int token_line() const { return tok_line_; }
    std::size_t line_start() const { return line_start_; }

    // State bytes kept for callers that lex line by line: state[0] bit 0 means the next read continues a
    // string opened on an earlier line (the viewer's own string rule); state[1] is the caller's.
    std::uint8_t state[2] = {0, 0};
    void set_string_state(bool on);
    bool in_string_state() const { return (state[0] & 1) != 0; }

private:
    int scan();
    int scan_string_body(); // after the opening quote, or at a resumed string
    int scan_number();

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t tok_start_ = 0;
    std::size_t tok_end_ = 0;
    std::size_t line_start_ = 0;
    int lines_ = 0;
    int tok_line_ = 0;
    int last_ = vqcore::lex::end_of_text;
};

// The user-input rule for cell and control scripts: a text that mentions the identifier UserInput (any
// letter case) or ends in a call stays as it is; any other non-empty text names a target and becomes an
// assignment from the user input. Blanks, comments and line ends at the end do not count as the last
// token, so "self.Refresh() " stays a call.
void rewrite_userinput_keyword(std::string& text);
