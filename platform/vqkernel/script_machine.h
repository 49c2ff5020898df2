// The script machine: the compiled modules and types that every thread shares (Script_namespace), and
// one evaluator per thread (Script_machine) with its own globals, stack and bindings.
#pragma once

#include "vqkernel/script_ast.h"
#include "vqkernel/script_object.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kernel::binding {
struct Cell_seen;
} // namespace kernel::binding

namespace kernel::script {

class Script_debugger;

// Modules, routines, types and constants of one document, built once and then read by the machines of
// every thread. Adding a module or a type bumps the generation, which drops cached compilations.
class Script_namespace {
public:
    Script_namespace();

    // Compiles a module and links it in; raises basic_exeption on a syntax error. Replaces a module of
    // the same name. Answers the module id.
    int add_module(const std::string& name, const std::string& source);
    // Compiles modules in the order given and links them in once. A module that does not parse keeps
    // its earlier version (or stays out) and answers every error with its line and column; the others
    // are linked whatever one of them holds. Answers, for each module, its id and its errors.
    struct Module_source {
        std::string name;
        std::string source;
    };
    struct Module_result {
        int id = 0;
        std::vector<Parse_error> errors;
    };
    std::vector<Module_result> add_modules(const std::vector<Module_source>& modules);
    const std::string& module_name(int id) const;
    const std::string& module_source(int id) const;
    int find_module(const std::string& name) const;
    std::vector<int> module_ids() const;
    std::shared_ptr<const Script_code> module_code(int id) const;

    Script_type* add_type(Ref<Script_type> type);
    Script_type* find_type(int name_id) const;
    Script_type* find_type(std::string_view name) const;
    const Routine* find_routine(int name_id) const;
    const Routine* find_method(int owner_id, int name_id) const;
    std::vector<const Routine*> routines() const;
    bool find_constant(int name_id, Value& out) const;
    // Invariants of a type: expressions over `self`.
    std::vector<const Script_code::Invariant*> invariants(int owner_id) const;
    // Symbols that modules use and no one defines.
    std::vector<std::string> missing_symbols() const;

    // The `system` object: a name table that later code fills; shared by every machine.
    Name_table& system() const { return *system_; }
    Ref<Name_table> system_ref() const { return system_; }

    std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

    // The document's namespace, used by machines that are created without one.
    static std::shared_ptr<Script_namespace> default_namespace();

private:
    friend class Script_machine;
    void link();
    struct Module {
        std::string name;
        std::string source;
        std::shared_ptr<Script_code> code;
    };
    mutable std::shared_mutex mutex_;
    std::vector<Module> modules_; // index = module id - 1; an empty name is a removed slot
    std::unordered_map<int, Ref<Script_type>> types_;
    std::unordered_map<int, const Routine*> routines_;
    std::unordered_map<std::uint64_t, const Routine*> methods_;
    std::unordered_map<int, Value> constants_;
    Ref<Name_table> system_;
    std::atomic<std::uint64_t> generation_{1};
    std::atomic<std::thread::id> linking_thread_{};
};

// One call on the machine's stack, as the debugger shows it.
struct Frame {
    const Routine* routine = nullptr; // null for a text
    Value* locals = nullptr;
    int local_count = 0;
    const std::vector<std::string>* local_names = nullptr;
    Value self;
    Value element;
    int iteration = 0; // depth of collection operations: bare names try `element` first
    // In the order a node keeps them.
    int line = 0;
    int module = 0;
};

enum class Flow { normal, ret, exit_loop, exit_routine };

// Stopping a script that runs too long. The running script ends with the script error
// err_interrupted at its next statement or loop turn, whatever its nesting.
// Asks every machine running now to stop; any thread may ask. Scripts started later run.
void request_script_interrupt();
// A limit on each outermost run, in milliseconds (0: none); for unattended runs.
void set_script_time_limit(unsigned milliseconds);
unsigned script_time_limit();
// Asked now and then (about every 50 ms) while a script runs on the thread that set it: true stops
// the script. The program looks for Esc and Ctrl+Break there.
void set_script_interrupt_poll(bool (*poll)());

class Script_machine {
public:
    explicit Script_machine(std::shared_ptr<Script_namespace> ns = {});
    ~Script_machine();
    Script_machine(const Script_machine&) = delete;
    Script_machine& operator=(const Script_machine&) = delete;

    // The machine of the calling thread, created on first use over the default namespace.
    static Script_machine& current();

    Script_namespace& ns() const { return *ns_; }
    void set_namespace(std::shared_ptr<Script_namespace> ns);

    // Runs compiled text: an expression gives its value, a statement sequence the value of its last
    // statement. `self` is the text's own item; `element` the bound element unless given. A run or
    // call that is no part of another and ends in an error (a stop included) takes back the changes
    // it made to items on the calling kernel thread before the error leaves it.
    Value run(const Script_code& code, const Value& self);
    Value call(const Routine& r, const Value& self, Args args);
    Value call_global(std::string_view name, Args args);
    // Raises a type's event on an item: calls the script's handler when the type has one; false when
    // none is defined (nothing runs).
    bool raise_event(Script_item& item, int event_id, Args args, Value* result = nullptr);
    // Evaluates the invariants of the item's type; answers the lines that failed.
    std::vector<int> check_invariants(Script_object& item);

    // Globals: one slot per name, created on demand, never moved while the machine lives.
    Value* global_slot(int name_id, bool create = true);
    Value* global_slot(std::string_view name, bool create = true);
    bool is_global_defined(int name_id) const;
    std::vector<std::pair<std::string, Value>> defined_globals() const;

    // Bindings of the texts the host runs.
    Value element;
    Ref<Script_object> settings_root;
    Ref<Script_object> data_root;

    // Nesting of evaluations under way (0 when no script runs).
    int depth() const { return depth_; }
    const std::vector<Frame>& frames() const { return frames_; }

    Script_debugger* debugger = nullptr;

    // Longest text a script may build: a longer one is a script error before any memory is taken.
    std::size_t text_limit = std::size_t{1} << 28;

    // Evaluates one tree node in a frame of its own (constants, invariants, watch expressions).
    Value evaluate_node(const Node* n, const Value& self);
    Value eval(const Node* n);
    // Evaluates compiled text in the frame where the machine stands, its locals visible by name (the
    // debugger's conditions and watches).
    Value evaluate_here(const Script_code& code);

    // While an operation of the host runs: writes `v` into the caller's variable that the operation's
    // argument `i` (0-based) named, a local or a bare name the script could assign itself. False, and
    // nothing changed, when that argument was any other expression (a literal, a computation, a
    // member) or no host operation is running in the calling frame.
    bool set_caller_argument(std::size_t i, const Value& v);

private:
    friend class Script_debugger;
    // The tests' reach into the frame stack, to show its assertions stop a broken state.
    friend class Script_machine_frame_probe;
    struct Global {
        Value value;
        bool defined = false;
    };

    void ensure_initialised();
    Value run_frame(const Script_code& code, const Value& self);
    Flow exec(const Node* n, Value& last);
    Flow exec_seq(const Node* n, Value& last);
    // A `for` over whole numbers, counting up or down. It starts a cache line: where it fell after the
    // code before it, a loop of one statement took up to a tenth longer or shorter with each change
    // of that code, its own instructions the same.
    template <bool Up>
    [[gnu::aligned(64)]] Flow for_whole(const Node* n, Value& var, std::int32_t from, std::int32_t end,
                                        std::int32_t step, const Node* body, Value& last);
    // With `placed`, the statement's place and the debugger were seen already (see run_assign).
    void exec_assign(const Node* n, Value& last, bool placed = false);
    // A loop's body: its statements run one after another without a step through exec for the block.
    Flow exec_body(const Node* body, Value& last) {
        return body->kind == Nk::seq ? exec_seq(body, last) : exec(body, last);
    }
    void statement_hook(const Node* n);
    // The frame's place becomes the node's.
    [[gnu::always_inline]] void stand_at(const Node* n) {
        top_->line = n->line;
        top_->module = n->module;
    }
    // Cheap enough for every statement and loop turn: the clock and the poll are seen now and then.
    void check_interrupt(const Node* n) {
        if (++ticks_ >= ticks_between_checks) [[unlikely]]
            slow_interrupt_check(n);
    }
    void slow_interrupt_check(const Node* n);
    Value eval_name(const Node* n);
    // A leaf read in place (no copy, no dispatch); anything else evaluated into `tmp`.
    [[gnu::always_inline]] const Value& operand(const Node* n, Value& tmp) {
        if (n->kind == Nk::local)
            return top_->locals[n->slot];
        if (n->kind == Nk::literal)
            return n->lit;
        if (n->kind == Nk::name) {
            if (n->special == Special::self)
                return top_->self;
            // A copy: the other operand may still change the global.
            if (const Value* g = plain_global(n)) {
                tmp = *g;
                return tmp;
            }
        }
        tmp = eval(n);
        return tmp;
    }
    // The global a bare name reads when nothing nearer has that name; null to resolve it in full.
    const Value* plain_global(const Node* n) {
        if (n->special != Special::none || names_see_locals_ || top_->iteration > 0 || n->name < 0)
            return nullptr;
        const std::size_t c = static_cast<std::size_t>(n->name) / global_chunk;
        if (c >= globals_.size() || !globals_[c])
            return nullptr;
        const Global& g = globals_[c][static_cast<std::size_t>(n->name) % global_chunk];
        if (!g.defined)
            return nullptr;
        if (Script_object* s = top_->self.object(); s && self_has(*s, n))
            return nullptr;
        return &g.value;
    }
    // Whether `self` has a member of the bare name `n`. The answer "no" is kept at the call site with
    // self's member stamp, and holds without asking while self shows the same stamp.
    bool self_has(Script_object& self, const Node* n) {
        const std::uint64_t stamp = self.member_stamp();
        std::atomic_ref<std::uint64_t> lacks(n->self_lacks);
        if (stamp && lacks.load(std::memory_order_relaxed) == stamp)
            return false;
        if (self.has_member(Member_name{n->name, n->text, &n->member_cache}))
            return true;
        if (stamp)
            lacks.store(stamp, std::memory_order_relaxed);
        return false;
    }
    Value eval_member(const Node* n);
    Value eval_call(const Node* n);
    // A binary operator by the general rules (its fast paths passed by or refused).
    Value eval_binary(const Node* n);
    // A left-nested run of operators (a + b - c & d ...) evaluated in a loop, however long.
    Value eval_chain(const Node* n);
    [[noreturn]] void too_deep(const Node* at);
    [[noreturn]] void out_of_memory();
    // Arithmetic over plain numbers, whole or fractional, without the general path's values; false
    // (`out` untouched) sends the node down that path.
    bool eval_num(const Node* n, Value& out);
    // eval_num in place, for the assignments that a loop's body usually holds. Locals_only: a program
    // whose operands are locals and literals only (see nf_local_num).
    template <bool Locals_only = false> bool run_num(const Node* n, Value& out);
    // run_num's answer before it becomes a value: a whole number, a fraction's bits or a truth value.
    struct Num_result {
        std::int64_t x = 0;
        enum Kind : std::uint8_t { failed, whole, fraction, truth } kind = failed;
    };
    // With `found`, where the last member read in place found its value (see the cell write).
    template <bool Locals_only>
    Num_result run_num_result(const Node* n, kernel::binding::Cell_seen* found = nullptr);
    static bool put_num(Num_result r, Value& out);
    // Arithmetic assigned to a kernel item's member in the item's cell; false, nothing done, otherwise.
    bool assign_item_number(const Node* target, const Node* rhs, Value& last);
    // An assignment marked nf_local_num.
    void exec_assign_local_num(const Node* n, Value& last);
    void assign_local_num(const Node* n, Value& last);
    // Arithmetic that may read members, assigned to a local, and arithmetic assigned to a member of a
    // local or of self (Node::assign_path): each on a path of its own, whose arithmetic keeps its state
    // in registers; anything they do not take goes on as exec_assign does.
    // (Hidden: the machine's own, and its table of steps is then reached without the symbol table.)
    template <Assign_path Path>
    [[gnu::visibility("hidden")]] void exec_assign_num(const Node* n, Value& last);
    // `x.M = x.M +/- k` (assign_member_step): a kernel item's number read, added to and written in its
    // cell in one step, or a script type's field in its place; otherwise as assign_num_to_member.
    [[gnu::visibility("hidden")]] void exec_member_step(const Node* n, Value& last);
    // The general way is told first, at one test: it is also the path that does the most work.
    void run_assign(const Node* n, Value& last) {
        const std::uint8_t path = n->assign_path;
        if (path == assign_general)
            exec_assign(n, last);
        else if (path == assign_member_step)
            exec_member_step(n, last);
        else if (path == assign_num_to_local)
            exec_assign_num<assign_num_to_local>(n, last);
        else if (path == assign_num_to_member)
            exec_assign_num<assign_num_to_member>(n, last);
        else
            exec_assign_local_num(n, last);
    }
    // The state of arithmetic without values, and one step of it made for one operator, operand
    // source and side: false when the step needs the general path.
    struct Num_acc;
    // Note_cell: a member read notes where it found the value (Num_acc::cell).
    template <int Code, int Source, bool Swapped, bool Note_cell = true>
    bool num_step(const Long_op& op, Num_acc& a);
    // A Long_op::member_mod step with the `mod` after it; `op` goes on past what it took.
    template <bool Note_cell> bool load_member_mod(const Long_op*& op, Num_acc& a);
    // Whole-number arithmetic and comparisons (nf_arith nodes) without values: every operand and
    // every step's result a 32-bit whole number, else false (`out` untouched) for the paths above.
    bool run_whole(const Node* n, Value& out);
    struct Whole_acc {
        std::int64_t x = 0;
        int sp = 0;
        std::int64_t* saved; // the caller's room: the accumulator stays in a register
        const Value* locals;
    };
    template <int Code, int Source, bool Swapped> bool whole_step(const Long_op& op, Whole_acc& a);
    template <int Source> std::optional<std::int64_t> whole_operand(const Long_op& op, Whole_acc& a);
    template <int Code, bool Swapped> bool whole_operation(std::optional<std::int64_t> operand, Whole_acc& a);
    // A plain-number operand `x.Name` read where the object keeps it (see Script_object::peek_member);
    // null to take the general path.
    const Value* peek_member(const Node* n, Value& scratch);
    const Value* peek_member_slow(const Node* n, Value& scratch);
    Value binary_values(const Node* n, const Value& a, const Value& b);
    Value eval_if(const Node* n);
    void assign(const Node* target, const Value& v);
    Value call_routine(const Routine& r, const Value& self, Args args);
    Value collection_operation(Script_object& c, const Node* call, const Node* member, bool& handled);
    Value collection_member(Script_object& c, int name_id, bool& handled);
    Value index_value(const Value& target, Args args, const Node* at);
    Value create_new_element(Script_object& c, Args args);
    Value special_value(Special s);
    [[noreturn]] void error(const Node* at, int code, const std::string& text);
    void push_frame(const Routine* r, int locals, const std::vector<std::string>* names, const Value& self,
                    int module, int line);
    void pop_frame();
    // Runs the body in the frame just pushed and pops it however the body ends: a script error takes
    // the frame's place and goes to the debugger first; memory running out frees the frame first.
    template <class Body> void run_in_pushed_frame(Body&& body);

    std::shared_ptr<Script_namespace> ns_;
    std::uint64_t initialised_generation_ = 0;
    static constexpr std::size_t global_chunk = 256;
    std::vector<std::unique_ptr<Global[]>> globals_; // chunks of global_chunk
    // Locals of every frame. Its slots are made as the deepest call first reaches them: the whole
    // stack made up front is a megabyte of pages touched by every program start.
    class Value_stack {
    public:
        explicit Value_stack(std::size_t capacity);
        ~Value_stack();
        Value_stack(const Value_stack&) = delete;
        Value_stack& operator=(const Value_stack&) = delete;
        // Slots [0, end) made; end is at most the capacity.
        Value* reach(std::size_t end) {
            if (end > built_)
                build(end);
            return slots_;
        }

    private:
        void build(std::size_t end);
        Value* slots_;
        std::size_t built_ = 0;
    };
    Value_stack stack_;
    std::size_t stack_top_ = 0;
    std::vector<Frame> frames_; // reserved up front: frames never move
    // The call of a host operation under way: its node and the number of frames it was made in.
    struct Host_call {
        const Node* call = nullptr;
        std::size_t frames = 0;
    };
    Host_call host_call_;
    // Names the call for the host operation it reaches, and restores the outer one afterwards.
    struct Host_call_scope {
        Script_machine& m;
        Host_call saved;
        Host_call_scope(Script_machine& machine, const Node* call) noexcept
            : m(machine), saved(machine.host_call_) {
            m.host_call_ = {call, m.frames_.size()};
        }
        ~Host_call_scope() { m.host_call_ = saved; }
        Host_call_scope(const Host_call_scope&) = delete;
        Host_call_scope& operator=(const Host_call_scope&) = delete;
    };
    Frame* top_ = nullptr;
    int depth_ = 0;
    static constexpr unsigned ticks_between_checks = 256;
    unsigned ticks_ = 0;
    std::uint64_t run_started_ms_ = 0, last_poll_ms_ = 0, interrupts_seen_ = 0;
    bool names_see_locals_ = false;
    // Where a member that its object does not keep as a value is read for arithmetic.
    Value peek_scratch_;
    const char* stack_floor_ = nullptr; // of the thread running the outermost evaluation
};

} // namespace kernel::script
