// The script tree: what the parser builds and the evaluator walks. Trees are immutable once built and
// shared by the machines of every thread.
#pragma once

#include "vqkernel/script_value.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kernel::script {

enum class Nk : std::uint8_t {
    error,    // what the tolerant parser could not read
    literal,  // lit
    name,     // a name resolved at run time (name, special)
    local,    // a local or parameter (slot)
    member,   // kids[0].name, read or called without arguments
    call,     // kids[0] callee (name, member or any value to index), kids[1..] arguments
    unary,    // op (151 minus, 2054 not), kids[0]
    binary,   // op (operator token code), kids[0], kids[1]
    and_,     // short-circuit
    or_,      // short-circuit
    if_,      // kids: cond, branch, {cond, branch}, [else branch] (flag has_else)
    new_,     // name: type to create
    seq,      // statements, value of the last
    assign,   // kids[0] target, kids[1] value
    dim,      // slot, kids[0] initial value (optional)
    while_,   // kids[0] cond, kids[1] body
    for_,     // slot or name, kids: from, to, [step], body (flag has_step)
    for_each, // slot or name, kids: collection, body
    return_,  // kids[0] value (optional)
    exit_,    // op: the keyword exited (function, sub, for, while)
};

// Roots that name resolution answers before anything else.
enum class Special : std::uint8_t { none, self, element, system, settings, data, this_ };

enum Node_flags : std::uint8_t {
    nf_has_else = 1,
    nf_has_step = 2,
    nf_parens = 4, // a call written with parentheses
    nf_lazy = 8,   // a collection operation: arguments are closures over `element`
    nf_stmt = 16,  // an `if` with statement branches
    nf_arith = 32, // whole-number arithmetic over locals, literals and bare names only: evaluated
                   // without values while every name reads a whole-number global
    nf_num = 64,   // arithmetic over locals, literals, bare names and stored members of those, `/`
                   // and fractional literals included: evaluated on plain numbers while every
                   // operand is a whole or fractional number (every nf_arith node is also nf_num)
    // An assignment to a local of nf_num arithmetic whose operands are locals and literals only: run
    // on a path that reads nothing else of the machine.
    nf_local_num = 128,
};

// Step of an arithmetic expression flattened for evaluation without values (nf_num nodes). The program
// works on one accumulator: `load` sets it, an operator combines it with its operand, which a leaf of
// the expression (a local, a literal, a name, a stored member) gives in place; only where both sides
// are themselves operations does `push` save the accumulator for an operator to take back.
struct Node;
struct Long_op {
    enum Code : std::uint8_t {
        load, // accumulator = operand
        push, // save the accumulator (no operand)
        add,
        sub,
        mul,
        mod,
        div,  // `div`: whole-number division
        fdiv, // `/`: whole when it comes out even, else fractional
        eq,
        ne,
        lt,
        gt,
        le,
        ge,
        end // the program's last step: the evaluators stop there
    };
    // Where the operand comes from.
    enum Source : std::uint8_t {
        none,
        saved,   // the value the last `push` saved
        local,   // `arg` is the slot
        literal, // a whole literal: `arg` is its value
        number,  // a fractional literal: `name` is its node
        global,  // a bare name: `name` is its node
        member,  // a stored member of a local, `self`, `element` or a bare name: `name` is the member node
        // A `load` of a stored member of a local whose remainder by a whole literal other than 0 is the
        // next step: read as `member`, or with that step at once where the evaluator can.
        member_mod
    };
    Code code;
    Source source = none;
    // The operand is the left side and the accumulator the right (a leaf on the left of an operation,
    // or a saved value).
    bool swapped = false;
    // Operator, operand source and side in one number: the evaluator goes straight to the step made
    // for that combination (see step_of), instead of asking for each in turn.
    std::uint8_t step = 0;
    std::int32_t arg = 0;       // slot or literal value
    const Node* name = nullptr; // number, global, member
    static constexpr std::uint8_t step_of(Code c, Source s, bool swapped) {
        return static_cast<std::uint8_t>((c * 8 + s) * 2 + (swapped ? 1 : 0));
    }
};

static_assert(sizeof(Long_op) == 16, "a step is walked by shifts, not by multiplications");

// How an assignment runs, told once by the parser: arithmetic (nf_num) assigned to a local or to a
// member has a path of its own; anything else the general one.
// (assign_locals_only: an assignment marked nf_local_num; assign_member_step: one of those to a member,
// whose member is read and written in one step.)
enum Assign_path : std::uint8_t {
    assign_general = 0,
    assign_num_to_local = 1,
    assign_num_to_member = 2,
    assign_locals_only = 3,
    // `x.M = x.M + k` or `x.M = x.M - k`: a local's member, the same member of the same local read,
    // and a whole literal (kids[1]->long_program: load the member, add or subtract the literal, end).
    assign_member_step = 4
};

struct Node {
    Nk kind = Nk::error;
    std::uint8_t flags = 0;
    Special special = Special::none;
    std::uint8_t assign_path = assign_general; // an assignment's (Assign_path)
    int op = 0;
    int line = 0;   // 1-based
    int module = 0; // module id
    int name = -1;  // name id
    int slot = -1;  // local slot
    Value lit;
    std::string text; // spelling of the name, or the error text
    std::vector<Node*> kids;
    std::vector<Long_op> long_program; // nf_num: accumulator program over plain numbers
    // Member access: where the receiver's type last had this name (read through std::atomic_ref, as
    // compiled texts are shared between threads).
    mutable std::uint64_t member_cache = 0;
    // A bare name: the member stamp of the `self` that was last found to have no member of this name.
    mutable std::uint64_t self_lacks = 0;
};

// Owner of the nodes of one text, allocated in blocks that grow with the text: a short expression
// takes one small block, a long module few large ones.
class Node_arena {
public:
    Node* make(Nk kind, int line, int module) {
        if (used_ == capacity_) {
            capacity_ = capacity_ ? std::min<std::size_t>(capacity_ * 2, max_block) : 8;
            blocks_.push_back({std::make_unique<Node[]>(capacity_), capacity_});
            used_ = 0;
        }
        Node* n = &blocks_.back().nodes[used_++];
        ++count_;
        n->kind = kind;
        n->line = line;
        n->module = module;
        return n;
    }
    std::size_t size() const { return count_; }
    // Memory the nodes hold, their lists and texts included.
    std::size_t bytes() const {
        std::size_t b = blocks_.capacity() * sizeof(Block);
        for (const Block& blk : blocks_) {
            b += blk.capacity * sizeof(Node);
            const std::size_t n = &blk == &blocks_.back() ? used_ : blk.capacity;
            for (std::size_t i = 0; i < n; ++i) {
                const Node& node = blk.nodes[i];
                b += node.kids.capacity() * sizeof(Node*) + node.long_program.capacity() * sizeof(Long_op);
                if (node.text.capacity() > 15)
                    b += node.text.capacity() + 1;
            }
        }
        return b;
    }

private:
    static constexpr std::size_t max_block = 4096;
    struct Block {
        std::unique_ptr<Node[]> nodes;
        std::size_t capacity;
    };
    std::vector<Block> blocks_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::size_t count_ = 0;
};

class Script_type;

struct Routine {
    enum Kind { function, sub, method, property } kind = function;
    std::string name;
    int name_id = -1;
    std::string owner; // type of a method, empty for a global routine
    int owner_id = -1;
    std::vector<int> params; // name ids, locals 1..n (slot 0 holds the result)
    std::vector<std::string> param_names;
    std::vector<std::string> local_names; // every slot, for the debugger's watches
    int local_count = 1;
    Node* body = nullptr;
    int module = 0;
    int line = 0;
    int end_line = 0;
    unsigned modifiers = 0; // 2 private, 4 shared, 8 obsolete
    bool declared_only = false;
    // Contracts: expressions over the parameters; `result` in a post-condition is slot 0.
    std::vector<Node*> pre;
    std::vector<Node*> post;
};

struct Parse_error {
    int line = 0;
    int column = 0;
    std::string text;
};

// One compiled text: an expression, a statement sequence, or a whole module.
struct Script_code {
    int module = 0;
    Node_arena arena;
    Node* root = nullptr; // expression or statement sequence; a module's start-up statements
    int local_count = 1;
    std::vector<std::string> local_names;
    std::vector<std::unique_ptr<Routine>> routines;
    struct Constant {
        int name_id;
        std::string name;
        std::string owner; // type constant when set
        Node* value;
        int line;
    };
    std::vector<Constant> constants;
    struct Type_decl {
        std::string name;
        int line;
        std::vector<std::pair<std::string, std::string>> fields; // name, type
    };
    std::vector<Type_decl> types;
    struct Invariant {
        std::string owner;
        Node* expr;
        int line;
    };
    std::vector<Invariant> invariants;
    // `context T::O(a, b)` clauses, joined to the method when the modules are linked.
    struct Contract {
        std::string owner;
        std::string name;
        int param_count = 0;
        int local_count = 1;
        std::vector<Node*> pre;
        std::vector<Node*> post;
        int line = 0;
    };
    std::vector<Contract> contracts;
    std::vector<Parse_error> errors;
};

} // namespace kernel::script
