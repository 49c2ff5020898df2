// The interpreter API the program calls: the document's interpreter, the per-thread commander that
// nests and puts the machine back, variable access, registered expressions with their compiled code,
// and the target commander that runs one text on every item of a collection.
#pragma once

#include "vqcore/sync.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_parser.h"

#include <memory>
#include <mutex>
#include <string>

class qThread;

namespace kernel::script {
// Compiled code of a text in a mode, cached per namespace generation and shared by every thread.
std::shared_ptr<const Script_code> compile_cached(Script_namespace& ns, const std::string& text,
                                                  Parse_mode mode);
// Memory the compile cache holds now, texts and trees.
std::size_t compile_cache_bytes();
} // namespace kernel::script

// Evaluation flags: 0x10 runs statements, 0x20 reads a value. Without either, texts run as statements,
// whose last expression still gives the value.
enum : int { VM_EXECUTE = 0x10, VM_EVALUATE = 0x20 };

// Value kinds that parse_expression answers beyond the variant type codes (<256).
enum : int { VM_KIND_ITEM = 258, VM_KIND_ASSOCIATION = 259, VM_KIND_ANY_ITEM = 260 };

// The document's interpreter. It reports failures by result and keeps the last error for the reporter;
// it never lets a script error escape into the caller's message handling.
class Qvm_interpreter {
public:
    // Works on the machine of the thread that creates it (the document's UI thread).
    Qvm_interpreter();
    explicit Qvm_interpreter(kernel::script::Script_machine& machine);

    bool Evaluate(kernel::script::Value& result, const std::string& text, int mode = 0, int flag = 0);
    kernel::script::Value EvaluateCode(const std::string& text);
    bool EvaluateBool(const std::string& text);

    kernel::script::Value GetValue(const std::string& name) const;
    void SetValue(const kernel::script::Value& value, const std::string& name);
    void SetUserInputVal(const kernel::script::Value& value);
    kernel::script::Value GetUserInputVal() const;
    // Binds `element` for the texts that follow; answers the previous binding in `previous`.
    void SetElementRef(const kernel::script::Value& item, int kind = 0x130000,
                       kernel::script::Value* previous = nullptr);
    // An undo section outside the script: what the thread changes between opening and closing it is
    // one undo step of its own (changes made before the opening stay a step apart). Sections nest;
    // only the outermost close commits. A null thread does nothing.
    static void OpenExternalUndoSection(qThread* thread);
    static void CloseExternalUndoSection(qThread* thread);
    void SetChoiceRef(const kernel::script::Value& item);
    void SetSelfRef(const kernel::script::Value& item);
    kernel::script::Value GetSelfRef() const { return self_; }
    void SetSettingsRef(kernel::script::Ref<kernel::script::Script_object> settings);
    kernel::script::Script_object* GetSettingsRef() const;
    void SetDataRef(kernel::script::Ref<kernel::script::Script_object> data);
    kernel::script::Script_object* GetDataRef() const;

    bool IsEvalStackEmpty() const;
    bool IsDebugModeLocked() const;

    const basic_exeption* GetLastError() const { return last_error_.get(); }
    kernel::script::Script_machine& machine() const { return *machine_; }

private:
    bool guard(const std::string& text, kernel::script::Parse_mode mode, kernel::script::Value& out);
    kernel::script::Script_machine* machine_;
    kernel::script::Value self_;
    std::unique_ptr<basic_exeption> last_error_;
};

// The calling thread's machine for one nested use: everything the machine binds is saved at
// construction and put back at destruction, on every path.
class Qarta_vm_commander {
public:
    Qarta_vm_commander();
    explicit Qarta_vm_commander(kernel::script::Script_machine& machine);
    virtual ~Qarta_vm_commander();
    Qarta_vm_commander(const Qarta_vm_commander&) = delete;
    Qarta_vm_commander& operator=(const Qarta_vm_commander&) = delete;

    // Statement mode; script errors propagate as basic_exeption.
    void execute_ui(kernel::script::Value& result, const std::string& code, const kernel::script::Value& self,
                    int flags = 0, int reserved = 0);
    // Expression mode.
    kernel::script::Value evaluate_ui(const std::string& text, const kernel::script::Value& self,
                                      int flags = 0);
    // Mode by the flags (0x10 statements, 0x20 expression).
    kernel::script::Value evaluate(const std::string& text, const kernel::script::Value& context,
                                   int flags = 0x21, int reserved = 1);

    // The global's slot, created when missing; its address stays valid while the machine lives.
    // `access` is a type code << 16 (0x30000 long, 0x130000 item, 0 any): a new slot starts as that
    // type's empty value.
    kernel::script::Value* get_variable_ptr(const std::string& name, unsigned access = 0);
    void set_value(const std::string& name, const kernel::script::Value& value);
    void set_item(const std::string& name, kernel::script::Script_object* item);

    // Static reading of an expression for a type: the value kind (a variant type code, or 258 an item,
    // 259 an association, 260 an item of no known type) and the parsed tree. -1 on a syntax error.
    int parse_expression(const std::string& text, const kernel::script::Script_type* type,
                         std::shared_ptr<const kernel::script::Script_code>* root = nullptr,
                         const kernel::script::Script_type** result_type = nullptr, int options = 0x100);

    // Parses text being typed, never failing: what could be read, with the errors found (browsing and
    // completion work on partial text).
    static std::shared_ptr<const kernel::script::Script_code>
    parse_statement_sequence_for_browse_info(const std::string& text);

    kernel::script::Script_machine& machine() const { return *machine_; }

    // A modal loop of the calling thread (a modal window's): the changes the thread makes while it
    // runs are committed when it ends well and taken back otherwise; the changes open before it began
    // stay open. A loop begun and neither committed nor rolled back is rolled back when the commander
    // goes. The flags are kept for the callers; the loop does not depend on them.
    void begin_do_modal_loop(int flags = 0);
    void commit_do_modal_loop(int flags = 0);
    void rollback_do_modal_loop(int flags = 0);
    bool in_do_modal_loop() const noexcept { return modal_thread_ != nullptr; }

protected:
    kernel::script::Script_machine* machine_;

private:
    qThread* modal_thread_ = nullptr;
    std::size_t modal_mark_ = 0;
    bool modal_had_open_ = false;
    kernel::script::Value saved_element_;
    kernel::script::Value saved_choice_;
    kernel::script::Value saved_user_input_;
    kernel::script::Value saved_target_;
};

// Variable access of the calling thread's machine without nesting.
class Qarta_vm_access {
public:
    Qarta_vm_access();
    explicit Qarta_vm_access(kernel::script::Script_machine& machine) : machine_(&machine) {}
    // Null when the variable is absent; never creates.
    kernel::script::Value* get_variable_ptr(const std::string& name, unsigned access = 0) const;

private:
    kernel::script::Script_machine* machine_;
};

class Qarta_vm_ui {
public:
    // Calls the item's handler of the event with id `index` when its type declares events, else the
    // operation at `index` in the type's member table (in declaration order). False when there is none
    // or the script defines no handler for it.
    static bool ucall_vm_iitem_operation(kernel::script::Script_machine& machine,
                                         kernel::script::Script_item& item, int index,
                                         kernel::script::Args args, kernel::script::Value* result = nullptr);
};

// A script text that keeps its compiled code; every expression is listed in `registered_expressions`
// so that a build can drop all compilations at once.
class Qvm_expression {
public:
    Qvm_expression();
    explicit Qvm_expression(std::string text);
    ~Qvm_expression();
    Qvm_expression(const Qvm_expression& other);
    Qvm_expression& operator=(const Qvm_expression& other);

    const std::string& text() const { return text_; }
    void set_text(std::string text);
    // Compiled code for the mode, compiling on first use (and again after a build or set_text).
    std::shared_ptr<const kernel::script::Script_code> code(kernel::script::Script_namespace& ns,
                                                            kernel::script::Parse_mode mode);
    bool is_compiled() const;
    void drop_code();

    kernel::script::Value evaluate(kernel::script::Script_machine& m, const kernel::script::Value& self);
    kernel::script::Value execute(kernel::script::Script_machine& m, const kernel::script::Value& self);

    int tag = -1;
    // The links of the list of expressions; a record is made with none.
    Qvm_expression* next = nullptr;
    Qvm_expression* prev = nullptr;

private:
    std::string text_;
    mutable std::mutex mutex_;
    std::shared_ptr<const kernel::script::Script_code> code_;
    kernel::script::Parse_mode mode_ = kernel::script::Parse_mode::expression;
    std::uint64_t generation_ = 0;
    const void* ns_ = nullptr;
};

// The process-wide list of expressions, newest first: every record is on it from its making to its end.
struct Registered_expressions : Sync_list<Qvm_expression> {
    std::size_t count();
    void drop_all_code();
};
Registered_expressions& registered_expressions();

// Runs one text on one item (mode 1) or on every item of a collection (mode 2), merging the results:
// equal results of one type stay, any difference makes the merged result null.
class Target_vm_commander : public Qarta_vm_commander {
public:
    Target_vm_commander() = default;
    explicit Target_vm_commander(kernel::script::Script_machine& machine) : Qarta_vm_commander(machine) {}

    void set_first_item(kernel::script::Script_object& collection);
    void set_item(const kernel::script::Value& item);
    void set_collection(kernel::script::Ref<kernel::script::Script_object> collection);
    int mode() const { return mode_; }

    void execute_on_target(kernel::script::Value& out, const std::string& statement, int flags = 0);
    void evaluate_on_target(kernel::script::Value& out, const std::string& expression, int flags = 0);
    // Evaluates the text through `evaluate` (its flags choose the mode) on the item, or on every item
    // of the collection: their common value, null once two differ; nothing without a target.
    void evaluate_text_on_target(kernel::script::Value& out, const std::string& text, int flags,
                                 int reserved);

private:
    // Runs `one` on the item, or on every item of the collection, merging the results into `out`: equal
    // results of one type stay (tree definitions by their keys when asked), a difference makes it null;
    // after a difference the other items run only when `every_item` is set.
    template <class One>
    void merge_on_target(kernel::script::Value& out, One one, bool tree_definitions, bool every_item);

    kernel::script::Ref<kernel::script::Script_object> collection_;
    kernel::script::Value item_;
    int mode_ = 0;
};
