#include "vqkernel/script_parser.h"

#include "vqcore/lex_auto.h"
#include "vqcore/number_text.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_stack.h"

#include "vqcore/vq_date.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace kernel::script {

namespace lx = vqcore::lex;

namespace {

// A token as a place in the text: a long script has millions of them.
struct Tok {
    int code;
    std::uint32_t start;
    std::uint32_t length;
    int line;
    int column;
};

struct Syntax_error {
    int line;
    int column;
    std::string text;
};

struct Scope {
    std::unordered_map<int, int> slots;
    std::vector<std::string> names;
    bool module_level = false; // a module's own `dim` makes a global
    int declare(int id, const std::string& name) {
        auto it = slots.find(id);
        if (it != slots.end())
            return it->second;
        int slot = static_cast<int>(names.size());
        slots.emplace(id, slot);
        names.push_back(name);
        return slot;
    }
    int find(int id) const {
        auto it = slots.find(id);
        return it == slots.end() ? -1 : it->second;
    }
};

// Minutes of a date literal `yyyy-mm-dd [hh:mm[:ss]]` (any separators); false for anything that
// names no real date or time.
bool date_literal_minutes(std::string_view s, std::int64_t& out) {
    int fields[6] = {};
    int digits[6] = {};
    int count = 0;
    bool in_num = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            if (!in_num && ++count > 6)
                return false;
            in_num = true;
            if (++digits[count - 1] > 4)
                return false;
            fields[count - 1] = fields[count - 1] * 10 + (c - '0');
        } else {
            in_num = false;
        }
    }
    if (count != 3 && count != 5 && count != 6)
        return false;
    for (int i = 1; i < count; ++i)
        if (digits[i] > 2)
            return false;
    const int y = fields[0], mo = fields[1], d = fields[2], h = fields[3], mi = fields[4], sec = fields[5];
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > vq_date::DaysInMonth(y, mo - 1) || h > 23 || mi > 59 ||
        sec > 59)
        return false;
    out = date_minutes(y, mo, d, h, mi);
    return true;
}

// Deeper nesting than this is refused: no real script comes near it, and each level costs the parser
// and the evaluator a dozen stack frames.
constexpr int max_nesting = 200;

class Parser {
public:
    Parser(std::string_view text, Script_code& code, bool tolerant)
        : code_(code), module_(code.module), tolerant_(tolerant), source_(text) {
        Lex_auto lex(text);
        for (;;) {
            int c = lex.lexem_ex(false);
            if (c == lx::comment)
                continue;
            Tok t{c, static_cast<std::uint32_t>(lex.token_start()),
                  static_cast<std::uint32_t>(lex.token_end() - lex.token_start()), lex.token_line() + 1,
                  static_cast<int>(lex.token_start() - lex.line_start()) + 1};
            if (c == lx::line_end) {
                t.line = lex.token_line() + 1;
                t.column = 0;
            }
            toks_.push_back(t);
            if (c == lx::end_of_text)
                break;
        }
    }

    void parse_expression_text() {
        Scope scope;
        scope.declare(-2, "");
        Scope_use use(*this, scope);
        Node* seq = make(Nk::seq, line());
        skip_separators();
        while (!at(lx::end_of_text)) {
            guarded(seq, [&] { seq->kids.push_back(expr()); });
            if (!at(lx::end_of_text) && !at_separator())
                fail("';' or line end expected");
            skip_separators();
        }
        code_.root = seq;
        code_.local_count = static_cast<int>(scope.names.size());
        code_.local_names = scope.names;
    }

    void parse_statement_text() {
        Scope scope;
        scope.declare(-2, "");
        Scope_use use(*this, scope);
        code_.root = statements();
        if (!at(lx::end_of_text)) {
            guarded(code_.root, [&] { fail("unexpected '" + std::string(tx(cur())) + "'"); });
        }
        code_.local_count = static_cast<int>(scope.names.size());
        code_.local_names = scope.names;
    }

    void parse_module() {
        Scope scope;
        scope.module_level = true;
        scope.declare(-2, "");
        Scope_use use(*this, scope);
        Node* init = make(Nk::seq, 1);
        for (;;) {
            skip_separators();
            if (at(lx::end_of_text))
                break;
            guarded(init, [&] { module_item(init); });
        }
        code_.root = init;
        code_.local_count = static_cast<int>(scope.names.size());
        code_.local_names = scope.names;
    }

private:
    // The scope names resolve in, put back on every exit (a tolerant parse resumes after errors).
    struct Scope_use {
        Parser& p;
        Scope* outer;
        Scope_use(Parser& parser, Scope& inner) : p(parser), outer(parser.scope_) { p.scope_ = &inner; }
        ~Scope_use() { p.scope_ = outer; }
        Scope_use(const Scope_use&) = delete;
        Scope_use& operator=(const Scope_use&) = delete;
    };

    // One level of nested expression or block.
    struct Nest {
        Parser& p;
        explicit Nest(Parser& parser) : p(parser) {
            if (p.depth_ >= max_nesting || stack_exhausted(p.stack_floor_))
                p.fail("expressions or blocks nested more than " + std::to_string(max_nesting) +
                       " levels deep");
            ++p.depth_;
        }
        ~Nest() { --p.depth_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
    };

    // ---- tokens
    std::string_view tx(const Tok& t) const { return source_.substr(t.start, t.length); }
    const Tok& cur() const { return toks_[p_]; }
    const Tok& peek(std::size_t k = 1) const { return toks_[std::min(p_ + k, toks_.size() - 1)]; }
    bool at(int code) const { return cur().code == code; }
    bool at_separator() const { return at(lx::line_end) || at(lx::separator); }
    int line() const { return cur().line; }
    void advance() {
        if (p_ + 1 < toks_.size())
            ++p_;
    }
    bool accept(int code) {
        if (!at(code))
            return false;
        advance();
        return true;
    }
    [[noreturn]] void fail(const std::string& what) { throw Syntax_error{cur().line, cur().column, what}; }
    void expect(int code, const char* what) {
        if (!accept(code))
            fail(std::string(what) + " expected");
    }
    void skip_separators() {
        while (at_separator() || at(lx::no_token))
            advance();
    }
    void skip_line_ends() {
        while (at(lx::line_end))
            advance();
    }
    bool at_word() const { return cur().code == lx::identifier || cur().code > 1000; }
    std::string word() {
        if (!at_word())
            fail("name expected");
        std::string s(tx(cur()));
        advance();
        return s;
    }
    // A name that scripts will use bare: a keyword there could never be read back as the name.
    std::string declared_name(const char* what) {
        if (cur().code > 1000)
            fail("'" + std::string(tx(cur())) + "' is a keyword and cannot name " + what);
        return word();
    }
    void expect_end(int kw, const char* what) {
        // `end if`, `end function`... The word after `end` must be the block's own.
        if (!accept(lx::kw_end))
            fail(std::string("'end ") + what + "' expected");
        if (kw != 0 && !accept(kw))
            fail(std::string("'end ") + what + "' expected");
    }

    Node* make(Nk k, int ln) { return code_.arena.make(k, ln, module_); }

    static bool pure_long(const Node* n) {
        return n->kind == Nk::local || (n->kind == Nk::literal && n->lit.type() == Vt::long_) ||
               (n->kind == Nk::name && n->special == Special::none && n->name >= 0) ||
               (n->kind == Nk::binary && (n->flags & nf_arith));
    }
    // A member read of something that is read without evaluating anything: a local, `self`,
    // `element` or a bare name.
    static bool plain_member(const Node* n) {
        if (n->kind != Nk::member || n->kids.size() != 1 || n->name < 0)
            return false;
        const Node* k = n->kids[0];
        return k->kind == Nk::local ||
               (k->kind == Nk::name &&
                (k->special == Special::self || k->special == Special::this_ ||
                 k->special == Special::element || (k->special == Special::none && k->name >= 0)));
    }
    static bool pure_number(const Node* n) {
        return pure_long(n) || (n->kind == Nk::literal && n->lit.type() == Vt::number) ||
               (n->kind == Nk::binary && (n->flags & nf_num)) || plain_member(n);
    }
    // Arithmetic without values whose operands are locals and literals (no names, no members).
    static bool locals_only(const Node* n) {
        if (n->kind != Nk::binary || !(n->flags & nf_num))
            return false;
        return std::all_of(n->long_program.begin(), n->long_program.end(), [](const Long_op& o) {
            return o.source == Long_op::none || o.source == Long_op::saved || o.source == Long_op::local ||
                   o.source == Long_op::literal || o.source == Long_op::number;
        });
    }
    static Long_op::Code long_code(int op) {
        switch (op) {
        case lx::op_plus:
            return Long_op::add;
        case lx::op_minus:
            return Long_op::sub;
        case lx::op_mul:
            return Long_op::mul;
        case lx::kw_mod:
            return Long_op::mod;
        case lx::kw_div:
            return Long_op::div;
        case lx::op_div:
            return Long_op::fdiv;
        case lx::op_eq:
            return Long_op::eq;
        case lx::op_ne:
            return Long_op::ne;
        case lx::op_lt:
            return Long_op::lt;
        case lx::op_gt:
            return Long_op::gt;
        case lx::op_le:
            return Long_op::le;
        default:
            return Long_op::ge;
        }
    }
    // A leaf of a flattened expression as the operand of `code`.
    static Long_op leaf_op(const Node* k, Long_op::Code code) {
        if (k->kind == Nk::local)
            return {.code = code, .source = Long_op::local, .arg = k->slot};
        if (k->kind == Nk::literal && k->lit.type() == Vt::long_)
            return {.code = code, .source = Long_op::literal, .arg = k->lit.raw_long()};
        if (k->kind == Nk::literal)
            return {.code = code, .source = Long_op::number, .name = k};
        if (k->kind == Nk::name)
            return {.code = code, .source = Long_op::global, .arg = k->name, .name = k};
        return {.code = code, .source = Long_op::member, .arg = k->name, .name = k};
    }
    // An operation whose operand is its left side: the order matters only to subtraction and the
    // divisions; a comparison turns round instead.
    static Long_op swapped(Long_op op) {
        switch (op.code) {
        case Long_op::sub:
        case Long_op::mod:
        case Long_op::div:
        case Long_op::fdiv:
            op.swapped = true;
            break;
        case Long_op::lt:
            op.code = Long_op::gt;
            break;
        case Long_op::gt:
            op.code = Long_op::lt;
            break;
        case Long_op::le:
            op.code = Long_op::ge;
            break;
        case Long_op::ge:
            op.code = Long_op::le;
            break;
        default:
            break;
        }
        return op;
    }
    // Marks arithmetic and comparisons whose operands can only be numbers or locals: whole-number
    // ones (nf_arith) and those with `/` or fractional literals (nf_num only).
    static Node* mark_arith(Node* n) {
        switch (n->op) {
        case lx::op_plus:
        case lx::op_minus:
        case lx::op_mul:
        case lx::op_div:
        case lx::kw_mod:
        case lx::kw_div:
        case lx::op_eq:
        case lx::op_ne:
        case lx::op_lt:
        case lx::op_gt:
        case lx::op_le:
        case lx::op_ge:
            if (pure_number(n->kids[0]) && pure_number(n->kids[1])) {
                std::vector<Long_op>& prog = n->long_program;
                const Node* a = n->kids[0];
                const Node* b = n->kids[1];
                const Long_op::Code code = long_code(n->op);
                // An operand's own program goes in without its end step.
                auto append = [&prog](const Node* k) {
                    if (k->kind == Nk::binary)
                        prog.insert(prog.end(), k->long_program.begin(), k->long_program.end() - 1);
                    else
                        prog.push_back(leaf_op(k, Long_op::load));
                };
                if (b->kind != Nk::binary) {
                    append(a);
                    prog.push_back(leaf_op(b, code));
                } else if (a->kind != Nk::binary) {
                    append(b);
                    prog.push_back(swapped(leaf_op(a, code)));
                } else {
                    append(a);
                    prog.push_back({.code = Long_op::push});
                    append(b);
                    prog.push_back(swapped({.code = code, .source = Long_op::saved}));
                }
                // The evaluator saves at most 16 numbers; longer chains take the general path.
                if (prog.size() <= 31) {
                    prog.push_back({.code = Long_op::end});
                    for (std::size_t i = 0; i + 1 < prog.size(); ++i)
                        if (Long_op& o = prog[i], &next = prog[i + 1];
                            o.code == Long_op::load && o.source == Long_op::member &&
                            o.name->kids[0]->kind == Nk::local && next.code == Long_op::mod &&
                            next.source == Long_op::literal && !next.swapped && next.arg != 0 &&
                            next.arg != INT32_MIN)
                            o.source = Long_op::member_mod;
                    for (Long_op& o : prog)
                        o.step = Long_op::step_of(o.code, o.source, o.swapped);
                    n->flags |= nf_num;
                    if (n->op != lx::op_div && pure_long(n->kids[0]) && pure_long(n->kids[1]))
                        n->flags |= nf_arith;
                } else {
                    prog.clear();
                }
            }
            break;
        default:
            break;
        }
        return n;
    }

    template <class F> void guarded(Node* seq, F&& f) {
        if (!tolerant_) {
            f();
            return;
        }
        try {
            f();
        } catch (const Syntax_error& e) {
            code_.errors.push_back({e.line, e.column, e.text});
            Node* err = make(Nk::error, e.line);
            err->text = e.text;
            seq->kids.push_back(err);
            // Resume at the next line.
            while (!at(lx::end_of_text) && !at(lx::line_end))
                advance();
        }
    }

    // ---- statements
    bool at_block_end() const {
        switch (cur().code) {
        case lx::end_of_text:
        case lx::kw_end:
        case lx::kw_else:
        case lx::kw_elseif:
        case lx::kw_wend:
        case lx::kw_next:
        case lx::kw_loop:
            return true;
        default:
            return false;
        }
    }

    Node* statements() {
        Node* seq = make(Nk::seq, line());
        for (;;) {
            skip_separators();
            if (at_block_end())
                return seq;
            const std::size_t before = p_;
            guarded(seq, [&] {
                seq->kids.push_back(statement());
                if (!at_separator() && !at_block_end())
                    fail("';' or line end expected before '" + std::string(tx(cur())) + "'");
            });
            if (p_ == before && !at_block_end())
                advance(); // never loop on a token nothing accepts
        }
    }

    Node* statement() {
        Nest nest(*this);
        const int ln = line();
        switch (cur().code) {
        case lx::kw_if:
            return if_construct(true);
        case lx::kw_while: {
            advance();
            Node* n = make(Nk::while_, ln);
            n->kids.push_back(expr());
            n->kids.push_back(statements());
            if (!accept(lx::kw_wend))
                expect_end(lx::kw_while, "while");
            return n;
        }
        case lx::kw_do: {
            // do while c ... loop | do until c ... loop | do ... loop while c | do ... loop until c
            advance();
            Node* n = make(Nk::while_, ln);
            Node* cond = nullptr;
            bool until = false, post = false;
            if (at(lx::kw_while) || at(lx::kw_until)) {
                until = at(lx::kw_until);
                advance();
                cond = expr();
            }
            Node* body = statements();
            expect(lx::kw_loop, "'loop'");
            if (!cond && (at(lx::kw_while) || at(lx::kw_until))) {
                until = at(lx::kw_until);
                advance();
                cond = expr();
                post = true;
            }
            if (!cond) {
                cond = make(Nk::literal, ln);
                cond->lit = Value::from_bool(true);
            }
            if (until) {
                Node* neg = make(Nk::unary, cond->line);
                neg->op = lx::kw_not;
                neg->kids.push_back(cond);
                cond = neg;
            }
            n->kids.push_back(cond);
            n->kids.push_back(body);
            n->op = post ? 1 : 0; // 1: the body runs before the first test
            return n;
        }
        case lx::kw_for:
            return for_statement();
        case lx::kw_dim:
        case lx::kw_const: {
            advance();
            Node* seq = make(Nk::seq, ln);
            do {
                std::string name = declared_name("a variable");
                if (accept(lx::as_colon))
                    word();
                Node* n = make(Nk::dim, ln);
                n->text = name;
                n->name = Name_registry::intern(name);
                if (!scope_->module_level)
                    n->slot = scope_->declare(n->name, name);
                if (accept(lx::op_eq) || accept(lx::op_assign))
                    n->kids.push_back(expr());
                seq->kids.push_back(n);
            } while (accept(lx::comma));
            return seq->kids.size() == 1 ? seq->kids[0] : seq;
        }
        case lx::kw_return: {
            advance();
            Node* n = make(Nk::return_, ln);
            if (!at_separator() && !at_block_end())
                n->kids.push_back(expr());
            return n;
        }
        case lx::kw_exit: {
            advance();
            Node* n = make(Nk::exit_, ln);
            n->op = cur().code;
            if (n->op != lx::kw_function && n->op != lx::kw_sub && n->op != lx::kw_for &&
                n->op != lx::kw_while && n->op != lx::kw_do && n->op != lx::kw_method)
                fail("'exit function', 'exit sub', 'exit for', 'exit while' or 'exit do' expected");
            advance();
            return n;
        }
        default:
            break;
        }
        // Assignment or expression statement.
        const std::size_t start = p_;
        if (at_word() || at(lx::paren_open)) {
            Node* target = nullptr;
            bool ok = true;
            try {
                target = postfix();
            } catch (const Syntax_error&) {
                ok = false;
            }
            if (ok && (at(lx::op_eq) || at(lx::op_assign)) && assignable(target)) {
                advance();
                Node* n = make(Nk::assign, ln);
                n->kids.push_back(target);
                n->kids.push_back(expr());
                if (target->kind == Nk::local && locals_only(n->kids[1])) {
                    n->flags |= nf_local_num;
                    n->assign_path = assign_locals_only;
                } else if (n->kids[1]->flags & nf_num)
                    n->assign_path = target->kind == Nk::local    ? assign_num_to_local
                                     : target->kind == Nk::member ? assign_num_to_member
                                                                  : assign_general;
                if (n->assign_path == assign_num_to_member && member_step(target, n->kids[1]))
                    n->assign_path = assign_member_step;
                return n;
            }
            p_ = start;
        }
        return expr();
    }

    // `x.M = x.M + k` or `x.M = x.M - k`, x a local and k a whole literal.
    static bool member_step(const Node* target, const Node* rhs) {
        const Node* read = rhs->kind == Nk::binary ? rhs->kids[0] : nullptr;
        return read && (rhs->op == lx::op_plus || rhs->op == lx::op_minus) && read->kind == Nk::member &&
               read->kids.size() == 1 && target->kids.size() == 1 && read->name == target->name &&
               read->kids[0]->kind == Nk::local && target->kids[0]->kind == Nk::local &&
               read->kids[0]->slot == target->kids[0]->slot && rhs->kids[1]->kind == Nk::literal &&
               rhs->kids[1]->lit.type() == Vt::long_ && rhs->long_program.size() == 3;
    }

    static bool assignable(const Node* n) {
        return n->kind == Nk::name || n->kind == Nk::local || n->kind == Nk::member ||
               (n->kind == Nk::call && (n->flags & nf_parens));
    }

    Node* for_statement() {
        const int ln = line();
        advance();
        if (accept(lx::kw_each)) {
            Node* n = make(Nk::for_each, ln);
            bind_loop_variable(n, declared_name("a variable"));
            expect(lx::kw_in, "'in'");
            n->kids.push_back(expr());
            n->kids.push_back(statements());
            expect(lx::kw_next, "'next'");
            if (at_word() && !at_block_end())
                advance();
            return n;
        }
        Node* n = make(Nk::for_, ln);
        bind_loop_variable(n, declared_name("a variable"));
        if (!accept(lx::op_eq))
            expect(lx::op_assign, "'='");
        n->kids.push_back(expr());
        expect(lx::kw_to, "'to'");
        n->kids.push_back(expr());
        if (accept(lx::kw_step)) {
            n->flags |= nf_has_step;
            n->kids.push_back(expr());
        }
        n->kids.push_back(statements());
        expect(lx::kw_next, "'next'");
        if (at(lx::identifier))
            advance();
        return n;
    }

    void bind_loop_variable(Node* n, const std::string& name) {
        n->text = name;
        n->name = Name_registry::intern(name);
        n->slot = scope_->find(n->name);
        if (n->slot < 0 && !scope_->module_level)
            n->slot = scope_->declare(n->name, name);
    }

    // `if` as statement (branches are statement sequences) or as expression.
    Node* if_construct(bool as_statement) {
        Node* n = make(Nk::if_, line());
        if (as_statement)
            n->flags |= nf_stmt;
        advance();
        for (;;) {
            n->kids.push_back(expr());
            expect(lx::kw_then, "'then'");
            n->kids.push_back(as_statement ? statements() : branch_expr());
            if (accept(lx::kw_elseif))
                continue;
            break;
        }
        if (accept(lx::kw_else)) {
            n->flags |= nf_has_else;
            n->kids.push_back(as_statement ? statements() : branch_expr());
        }
        skip_line_ends();
        expect_end(lx::kw_if, "if");
        return n;
    }

    Node* branch_expr() {
        skip_line_ends();
        Node* e = expr();
        skip_line_ends();
        return e;
    }

    // ---- expressions
    Node* expr() {
        Nest nest(*this);
        return or_expr();
    }

    Node* or_expr() {
        Node* l = and_expr();
        while (at(lx::kw_or) || at(lx::kw_xor)) {
            const int op = cur().code;
            Node* n = make(op == lx::kw_or ? Nk::or_ : Nk::binary, line());
            n->op = op;
            advance();
            n->kids = {l, and_expr()};
            l = n;
        }
        return l;
    }

    Node* and_expr() {
        Node* l = not_expr();
        while (at(lx::kw_and)) {
            Node* n = make(Nk::and_, line());
            advance();
            n->kids = {l, not_expr()};
            l = n;
        }
        return l;
    }

    Node* not_expr() {
        if (at(lx::kw_not)) {
            Nest nest(*this);
            Node* n = make(Nk::unary, line());
            n->op = lx::kw_not;
            advance();
            n->kids.push_back(not_expr());
            return n;
        }
        return cmp_expr();
    }

    static bool is_comparison(int c) {
        return (c >= lx::op_eq && c <= lx::op_ge) || c == lx::kw_is || c == lx::kw_like;
    }

    Node* cmp_expr() {
        Node* l = cat_expr();
        while (is_comparison(cur().code)) {
            Node* n = make(Nk::binary, line());
            n->op = cur().code;
            advance();
            n->kids = {l, cat_expr()};
            l = mark_arith(n);
        }
        return l;
    }

    Node* cat_expr() {
        Node* l = add_expr();
        while (at(lx::op_concat)) {
            Node* n = make(Nk::binary, line());
            n->op = lx::op_concat;
            advance();
            n->kids = {l, add_expr()};
            l = n;
        }
        return l;
    }

    Node* add_expr() {
        Node* l = mul_expr();
        while (at(lx::op_plus) || at(lx::op_minus)) {
            Node* n = make(Nk::binary, line());
            n->op = cur().code;
            advance();
            n->kids = {l, mul_expr()};
            l = mark_arith(n);
        }
        return l;
    }

    Node* mul_expr() {
        Node* l = unary_expr();
        while (at(lx::op_mul) || at(lx::op_div) || at(lx::kw_div) || at(lx::kw_mod)) {
            Node* n = make(Nk::binary, line());
            n->op = cur().code;
            advance();
            n->kids = {l, unary_expr()};
            l = mark_arith(n);
        }
        return l;
    }

    Node* unary_expr() {
        if (at(lx::op_minus)) {
            Nest nest(*this);
            const int ln = line();
            advance();
            Node* operand = unary_expr();
            if (operand->kind == Nk::literal && operand->lit.type() == Vt::long_ &&
                operand->lit.raw_long() != INT32_MIN) {
                operand->lit = Value::from_long(-operand->lit.raw_long());
                return operand;
            }
            if (operand->kind == Nk::literal && operand->lit.type() == Vt::number) {
                operand->lit = Value::from_number(-operand->lit.raw_number());
                return operand;
            }
            Node* n = make(Nk::unary, ln);
            n->op = lx::op_minus;
            n->kids.push_back(operand);
            return n;
        }
        if (accept(lx::op_plus)) {
            Nest nest(*this);
            return unary_expr();
        }
        return postfix();
    }

    Node* postfix() {
        Node* e = primary();
        for (;;) {
            if (at(lx::dot)) {
                advance();
                const int ln = line();
                std::string name = word();
                Node* m = make(Nk::member, ln);
                m->text = name;
                m->name = Name_registry::intern(name);
                m->kids.push_back(e);
                e = m;
                if (at(lx::paren_open))
                    e = call_of(e);
            } else if (at(lx::paren_open)) {
                e = call_of(e);
            } else {
                return e;
            }
        }
    }

    Node* call_of(Node* callee) {
        Node* c = make(Nk::call, line());
        c->flags |= nf_parens;
        if (callee->kind == Nk::member && is_lazy_collection_operation(callee->name))
            c->flags |= nf_lazy;
        c->kids.push_back(callee);
        expect(lx::paren_open, "'('");
        skip_line_ends();
        if (!at(lx::paren_close)) {
            for (;;) {
                skip_line_ends();
                c->kids.push_back(expr());
                skip_line_ends();
                if (!accept(lx::comma))
                    break;
            }
        }
        expect(lx::paren_close, "')'");
        return c;
    }

    Node* primary() {
        const Tok& t = cur();
        const int ln = t.line;
        switch (t.code) {
        case lx::dec_integer: {
            Node* n = make(Nk::literal, ln);
            const unsigned long long v = std::strtoull(std::string(tx(t)).c_str(), nullptr, 10);
            n->lit = v <= 2147483647ull ? Value::from_long(static_cast<std::int32_t>(v))
                                        : Value::from_number(static_cast<double>(v));
            advance();
            return n;
        }
        case lx::hex_integer: {
            Node* n = make(Nk::literal, ln);
            std::string digits(tx(t).substr(2));
            // Hex literals keep their 32 bits, as colour values need.
            n->lit = Value::from_long(static_cast<std::int32_t>(
                static_cast<std::uint32_t>(std::strtoull(digits.c_str(), nullptr, 16))));
            advance();
            return n;
        }
        case lx::float_number: {
            Node* n = make(Nk::literal, ln);
            n->lit = Value::from_number(number_text::leading_double(tx(t)));
            advance();
            return n;
        }
        case lx::date_literal:
        case lx::datetime_literal: {
            std::int64_t minutes = 0;
            if (!date_literal_minutes(tx(t), minutes))
                fail("no such date or time " + std::string(tx(t)));
            Node* n = make(Nk::literal, ln);
            n->lit = Value::from_date(minutes);
            advance();
            return n;
        }
        case lx::string_literal: {
            Node* n = make(Nk::literal, ln);
            Lex_auto one(tx(t));
            one.lexem();
            n->lit = Value::from_text(one.string_value());
            advance();
            return n;
        }
        case lx::cut_string:
            fail("string not closed before the line end");
        case lx::kw_null:
        case lx::kw_nothing: {
            Node* n = make(Nk::literal, ln);
            n->lit = Value::null();
            advance();
            return n;
        }
        case lx::kw_true:
        case lx::kw_false: {
            Node* n = make(Nk::literal, ln);
            n->lit = Value::from_bool(t.code == lx::kw_true);
            advance();
            return n;
        }
        case lx::paren_open: {
            advance();
            skip_line_ends();
            Node* e = expr();
            skip_line_ends();
            expect(lx::paren_close, "')'");
            return e;
        }
        case lx::kw_if:
            return if_construct(false);
        case lx::kw_new: {
            advance();
            Node* n = make(Nk::new_, ln);
            n->text = word();
            n->name = Name_registry::intern(n->text);
            return n;
        }
        default:
            break;
        }
        if (t.code == lx::identifier || (t.code > 1000 && !is_reserved(t.code))) {
            std::string name(tx(t));
            advance();
            const int id = Name_registry::intern(name);
            int slot = scope_->find(id);
            if (slot == 0 && at(lx::paren_open))
                slot = -1; // a routine naming itself with arguments calls itself
            if (slot >= 0) {
                Node* n = make(Nk::local, ln);
                n->slot = slot;
                n->name = id;
                n->text = name;
                return n;
            }
            Node* n = make(Nk::name, ln);
            n->name = id;
            n->text = name;
            n->special = special_of(name);
            return n;
        }
        if (t.code == lx::end_of_text)
            fail("expression expected at the end of the text");
        fail("unexpected '" + std::string(tx(t)) + "'");
    }

    // Keywords that cannot stand where a value is expected.
    static bool is_reserved(int code) {
        switch (code) {
        case lx::kw_then:
        case lx::kw_else:
        case lx::kw_elseif:
        case lx::kw_end:
        case lx::kw_and:
        case lx::kw_or:
        case lx::kw_xor:
        case lx::kw_not:
        case lx::kw_mod:
        case lx::kw_div:
        case lx::kw_is:
        case lx::kw_like:
        case lx::kw_to:
        case lx::kw_step:
        case lx::kw_next:
        case lx::kw_wend:
        case lx::kw_loop:
        case lx::kw_function:
        case lx::kw_sub:
        case lx::kw_method:
        case lx::kw_dim:
        case lx::kw_return:
        case lx::kw_exit:
        case lx::kw_while:
        case lx::kw_for:
        case lx::kw_do:
        case lx::kw_in:
        case lx::kw_each:
            return true;
        default:
            return false;
        }
    }

    static Special special_of(const std::string& name) {
        static const std::pair<const char*, Special> table[] = {
            {"SELF", Special::self},         {"ELEMENT", Special::element}, {"SYSTEM", Special::system},
            {"SETTINGS", Special::settings}, {"DATA", Special::data},       {"THIS", Special::this_},
        };
        std::string up;
        for (char c : name)
            up += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        for (const auto& [w, s] : table)
            if (up == w)
                return s;
        return Special::none;
    }

    // ---- modules
    void module_item(Node* init) {
        unsigned mods = 0;
        for (;;) {
            if (accept(lx::kw_private))
                mods |= 2;
            else if (accept(lx::kw_shared))
                mods |= 4;
            else if (accept(lx::kw_obsolete))
                mods |= 8;
            else
                break;
        }
        const bool declared = accept(lx::kw_declare);
        switch (cur().code) {
        case lx::kw_function:
        case lx::kw_sub:
            routine(mods, declared, "");
            return;
        case lx::kw_method:
            if (tx(cur()).size() == 7 || tx(cur()).size() == 6) {
                // `context` and `method` share a code; the spelling tells them apart.
                std::string w(tx(cur()));
                for (char& c : w)
                    c = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
                if (w == "context") {
                    context_clause();
                    return;
                }
            }
            routine(mods, declared, "");
            return;
        case lx::kw_type:
            type_block();
            return;
        case lx::kw_const: {
            advance();
            do {
                const int ln = line();
                std::string name = declared_name("a constant");
                if (accept(lx::as_colon))
                    word();
                expect(lx::op_eq, "'='");
                code_.constants.push_back({Name_registry::intern(name), name, current_type_, expr(), ln});
            } while (accept(lx::comma));
            return;
        }
        default:
            break;
        }
        if (mods || declared)
            fail("routine expected after the modifiers");
        init->kids.push_back(statement());
        if (!at_separator() && !at(lx::end_of_text))
            fail("';' or line end expected");
    }

    std::vector<std::string> params(Scope& scope, std::vector<int>* ids) {
        std::vector<std::string> names;
        if (!accept(lx::paren_open))
            return names;
        if (!at(lx::paren_close)) {
            do {
                std::string name = declared_name("a parameter");
                if (accept(lx::as_colon))
                    word();
                const int id = Name_registry::intern(name);
                scope.declare(id, name);
                if (ids)
                    ids->push_back(id);
                names.push_back(name);
            } while (accept(lx::comma));
        }
        expect(lx::paren_close, "')'");
        return names;
    }

    void routine(unsigned mods, bool declared, const std::string& owner_in_type) {
        auto r = std::make_unique<Routine>();
        r->line = line();
        r->module = module_;
        r->modifiers = mods;
        const int kw = cur().code;
        r->kind = kw == lx::kw_sub ? Routine::sub : kw == lx::kw_method ? Routine::method : Routine::function;
        advance();
        // Methods are called through their owner (`obj.Next()`); a global routine is called bare.
        if (owner_in_type.empty() && peek().code != lx::owner_sep && cur().code > 1000)
            fail("'" + std::string(tx(cur())) + "' is a keyword and cannot name a routine");
        std::string first = word();
        if (accept(lx::owner_sep)) {
            r->owner = first;
            r->name = word();
        } else {
            r->owner = owner_in_type;
            r->name = first;
        }
        if (r->kind == Routine::method && r->owner.empty())
            fail("'Type::Name' expected after 'method'");
        if (!r->owner.empty())
            r->owner_id = Name_registry::intern(r->owner);
        r->name_id = Name_registry::intern(r->name);
        Scope scope;
        scope.declare(r->name_id, r->name); // slot 0: the result, assignable by the routine's name
        r->param_names = params(scope, &r->params);
        if (accept(lx::as_colon))
            word();
        r->declared_only = declared;
        if (!declared) {
            Scope_use use(*this, scope);
            skip_line_ends();
            accept(lx::kw_begin);
            r->body = statements();
            r->end_line = line();
            expect(lx::kw_end, "'end'");
            if (!at_separator() && !at(lx::end_of_text))
                advance(); // function, sub, method
        }
        r->local_count = static_cast<int>(scope.names.size());
        r->local_names = scope.names;
        code_.routines.push_back(std::move(r));
    }

    void context_clause() {
        const int ln = line();
        advance();
        std::string owner = word();
        if (accept(lx::owner_sep)) {
            Script_code::Contract c;
            c.line = ln;
            c.owner = owner;
            c.name = word();
            Scope scope;
            scope.declare(Name_registry::intern("result"), "result");
            c.param_count = static_cast<int>(params(scope, nullptr).size());
            if (accept(lx::as_colon))
                word();
            Scope_use use(*this, scope);
            for (;;) {
                skip_line_ends();
                if (accept(lx::kw_pre)) {
                    expect(lx::as_colon, "':'");
                    c.pre.push_back(expr());
                } else if (accept(lx::kw_post)) {
                    expect(lx::as_colon, "':'");
                    c.post.push_back(expr());
                } else {
                    break;
                }
            }
            c.local_count = static_cast<int>(scope.names.size());
            code_.contracts.push_back(std::move(c));
            return;
        }
        for (;;) {
            skip_line_ends();
            if (!accept(lx::kw_inv))
                break;
            expect(lx::as_colon, "':'");
            const int l2 = line();
            code_.invariants.push_back({owner, expr(), l2});
        }
    }

    void type_block() {
        const int ln = line();
        advance();
        Script_code::Type_decl decl;
        decl.name = word();
        decl.line = ln;
        current_type_ = decl.name;
        for (;;) {
            skip_separators();
            if (at(lx::kw_end) || at(lx::end_of_text))
                break;
            if (accept(lx::kw_dim)) {
                do {
                    std::string name = word();
                    std::string type = "variant";
                    if (accept(lx::as_colon))
                        type = word();
                    decl.fields.emplace_back(name, type);
                } while (accept(lx::comma));
                continue;
            }
            if (at(lx::kw_const)) {
                Node dummy;
                module_item(&dummy);
                continue;
            }
            unsigned mods = 0;
            while (at(lx::kw_private) || at(lx::kw_shared) || at(lx::kw_obsolete)) {
                mods |= at(lx::kw_private) ? 2u : at(lx::kw_shared) ? 4u : 8u;
                advance();
            }
            if (at(lx::kw_function) || at(lx::kw_sub) || at(lx::kw_method)) {
                const bool is_fn = !at(lx::kw_method);
                routine(mods, false, decl.name);
                if (is_fn)
                    code_.routines.back()->kind = Routine::method;
                continue;
            }
            fail("'dim', 'const' or a routine expected in a type");
        }
        current_type_.clear();
        expect_end(lx::kw_type, "type");
        code_.types.push_back(std::move(decl));
    }

    Script_code& code_;
    int module_;
    bool tolerant_;
    std::string_view source_;
    std::vector<Tok> toks_;
    std::size_t p_ = 0;
    Scope* scope_ = nullptr;
    std::string current_type_;
    int depth_ = 0;
    const char* stack_floor_ = stack_floor();
};

} // namespace

bool is_lazy_collection_operation(int name_id) {
    static const int ids[] = {
        Name_registry::intern("select"), Name_registry::intern("reject"),   Name_registry::intern("forAll"),
        Name_registry::intern("exists"), Name_registry::intern("collect"),  Name_registry::intern("sum"),
        Name_registry::intern("avg"),    Name_registry::intern("min"),      Name_registry::intern("max"),
        Name_registry::intern("count"),  Name_registry::intern("one"),      Name_registry::intern("any"),
        Name_registry::intern("first"),  Name_registry::intern("sortedBy"), Name_registry::intern("isUnique"),
    };
    for (int id : ids)
        if (id == name_id)
            return true;
    return false;
}

std::shared_ptr<Script_code> parse_script(std::string_view text, Parse_mode mode, int module, bool tolerant) {
    auto code = std::make_shared<Script_code>();
    code->module = module;
    if (text.size() >= UINT32_MAX) {
        if (!tolerant)
            throw basic_exeption(err_syntax, "syntax error: script text longer than 4 GB", "", module, 1);
        code->errors.push_back({1, 1, "script text longer than 4 GB"});
        return code;
    }
    Parser parser(text, *code, tolerant);
    try {
        switch (mode) {
        case Parse_mode::expression:
            parser.parse_expression_text();
            break;
        case Parse_mode::statements:
            parser.parse_statement_text();
            break;
        case Parse_mode::module:
            parser.parse_module();
            break;
        }
    } catch (const Syntax_error& e) {
        if (!tolerant)
            throw basic_exeption(err_syntax, "syntax error: " + e.text, "column " + std::to_string(e.column),
                                 module, e.line);
        code->errors.push_back({e.line, e.column, e.text});
    }
    return code;
}

} // namespace kernel::script
