#include "vqkernel/script_interpreter.h"

#include "vqkernel/qThread.h"
#include "vqkernel/script_debugger.h"

#include <map>
#include <new>
#include <stdexcept>
#include <tuple>
#include <utility>

using namespace kernel::script;

namespace kernel::script {

namespace {

struct Cache_entry {
    std::uint64_t generation;
    std::shared_ptr<const Script_code> code;
    std::size_t bytes;
};

struct Code_cache {
    std::mutex mutex;
    std::map<std::tuple<const void*, int, std::string>, Cache_entry> entries;
    std::size_t bytes = 0;
};

Code_cache& code_cache() {
    static Code_cache c;
    return c;
}

// The cache serves the short texts that run again and again (sensors, conditions, menu actions). A long
// text is compiled for its one run and freed with it; the cache as a whole stays within a budget.
constexpr std::size_t cache_budget = std::size_t{32} << 20;
constexpr std::size_t cache_text_limit = std::size_t{64} << 10;

std::size_t cost(const std::string& text, const Script_code& code) {
    return 2 * text.size() + code.arena.bytes() + sizeof(Script_code);
}

} // namespace

std::shared_ptr<const Script_code> compile_cached(Script_namespace& ns, const std::string& text,
                                                  Parse_mode mode) {
    if (text.size() > cache_text_limit)
        return parse_script(text, mode);
    Code_cache& c = code_cache();
    const std::uint64_t gen = ns.generation();
    auto key = std::make_tuple(static_cast<const void*>(&ns), static_cast<int>(mode), text);
    {
        std::lock_guard lock(c.mutex);
        auto it = c.entries.find(key);
        if (it != c.entries.end() && it->second.generation == gen)
            return it->second.code;
    }
    // Syntax errors raise here and are not cached.
    std::shared_ptr<const Script_code> code = parse_script(text, mode);
    const std::size_t bytes = cost(text, *code);
    std::lock_guard lock(c.mutex);
    auto it = c.entries.find(key);
    if (it != c.entries.end()) {
        c.bytes -= it->second.bytes;
        c.entries.erase(it);
    }
    if (c.bytes + bytes > cache_budget) {
        c.entries.clear();
        c.bytes = 0;
    }
    c.entries[std::move(key)] = {gen, code, bytes};
    c.bytes += bytes;
    return code;
}

std::size_t compile_cache_bytes() {
    Code_cache& c = code_cache();
    std::lock_guard lock(c.mutex);
    return c.bytes;
}

} // namespace kernel::script

namespace {

Value empty_of(unsigned access) {
    switch (access >> 16) {
    case 3:
        return Value::from_long(0);
    case 19:
        return Value::from_object(static_cast<Script_object*>(nullptr));
    default:
        return Value();
    }
}

const char* const user_input_name = "UserInput";

} // namespace

// ---- Qvm_interpreter

Qvm_interpreter::Qvm_interpreter() : machine_(&Script_machine::current()) {}
Qvm_interpreter::Qvm_interpreter(Script_machine& machine) : machine_(&machine) {}

bool Qvm_interpreter::guard(const std::string& text, Parse_mode mode, Value& out) {
    try {
        auto code = compile_cached(machine_->ns(), text, mode);
        out = machine_->run(*code, self_);
        last_error_.reset();
        return true;
    } catch (const basic_exeption& e) {
        last_error_ = std::make_unique<basic_exeption>(e);
    } catch (const vq_exception& e) {
        last_error_ = std::make_unique<basic_exeption>(e.code(), e.what());
    } catch (const std::bad_alloc&) {
        last_error_ = std::make_unique<basic_exeption>(err_out_of_memory, "not enough memory for the script");
    } catch (const std::exception& e) {
        // Host code a script called failed in a way of its own; the caller still gets a script error.
        last_error_ = std::make_unique<basic_exeption>(err_generic, e.what());
    }
    out = Value::null();
    return false;
}

bool Qvm_interpreter::Evaluate(Value& result, const std::string& text, int, int flag) {
    return guard(text, (flag & VM_EVALUATE) ? Parse_mode::expression : Parse_mode::statements, result);
}

Value Qvm_interpreter::EvaluateCode(const std::string& text) {
    Value v;
    guard(text, Parse_mode::statements, v);
    return v;
}

bool Qvm_interpreter::EvaluateBool(const std::string& text) {
    Value v;
    return guard(text, Parse_mode::expression, v) && to_bool(v);
}

Value Qvm_interpreter::GetValue(const std::string& name) const {
    Value* v = machine_->global_slot(name, false);
    return v ? *v : Value();
}

void Qvm_interpreter::SetValue(const Value& value, const std::string& name) {
    *machine_->global_slot(name) = value;
}

void Qvm_interpreter::SetUserInputVal(const Value& value) {
    *machine_->global_slot(user_input_name) = value;
}

Value Qvm_interpreter::GetUserInputVal() const {
    return GetValue(user_input_name);
}

void Qvm_interpreter::SetElementRef(const Value& item, int, Value* previous) {
    if (previous)
        *previous = machine_->element;
    machine_->element = item;
}

namespace {
// The depth of the open external undo sections, per thread (the UI thread opens them).
thread_local int external_undo_depth = 0;
} // namespace

void Qvm_interpreter::OpenExternalUndoSection(qThread* thread) {
    if (thread == nullptr)
        return;
    if (external_undo_depth++ == 0 && thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
}

void Qvm_interpreter::CloseExternalUndoSection(qThread* thread) {
    if (thread == nullptr || external_undo_depth == 0)
        return;
    if (--external_undo_depth == 0 && thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
}

void Qvm_interpreter::SetChoiceRef(const Value& item) {
    *machine_->global_slot("choice") = item;
}

void Qvm_interpreter::SetSelfRef(const Value& item) {
    self_ = item;
}

void Qvm_interpreter::SetSettingsRef(Ref<Script_object> settings) {
    machine_->settings_root = std::move(settings);
}

Script_object* Qvm_interpreter::GetSettingsRef() const {
    return machine_->settings_root.get();
}

void Qvm_interpreter::SetDataRef(Ref<Script_object> data) {
    machine_->data_root = std::move(data);
}

Script_object* Qvm_interpreter::GetDataRef() const {
    return machine_->data_root.get();
}

bool Qvm_interpreter::IsEvalStackEmpty() const {
    return machine_->depth() == 0;
}

bool Qvm_interpreter::IsDebugModeLocked() const {
    return machine_->debugger && machine_->debugger->is_locked();
}

// ---- Qarta_vm_commander

Qarta_vm_commander::Qarta_vm_commander() : Qarta_vm_commander(Script_machine::current()) {}

Qarta_vm_commander::Qarta_vm_commander(Script_machine& machine) : machine_(&machine) {
    saved_element_ = machine.element;
    if (Value* v = machine.global_slot("choice", false))
        saved_choice_ = *v;
    if (Value* v = machine.global_slot(user_input_name, false))
        saved_user_input_ = *v;
    if (Value* v = machine.global_slot("Target", false))
        saved_target_ = *v;
}

Qarta_vm_commander::~Qarta_vm_commander() {
    if (modal_thread_)
        rollback_do_modal_loop();
    machine_->element = std::move(saved_element_);
    auto restore = [&](const char* name, Value& saved) {
        if (Value* v = machine_->global_slot(name, false))
            *v = std::move(saved);
    };
    restore("choice", saved_choice_);
    restore(user_input_name, saved_user_input_);
    restore("Target", saved_target_);
}

void Qarta_vm_commander::begin_do_modal_loop(int) {
    if (modal_thread_)
        return;
    modal_thread_ = Qarta_server::get_current_calling_thread();
    if (!modal_thread_)
        return;
    modal_had_open_ = modal_thread_->has_open_transaction();
    modal_mark_ = modal_thread_->open_changes();
}

void Qarta_vm_commander::commit_do_modal_loop(int) {
    qThread* thread = std::exchange(modal_thread_, nullptr);
    // Changes open before the loop belong to whoever opened them: they stay open with the loop's.
    if (thread && !modal_had_open_ && thread->has_open_transaction())
        thread->commit_transaction();
}

void Qarta_vm_commander::rollback_do_modal_loop(int) {
    if (qThread* thread = std::exchange(modal_thread_, nullptr))
        thread->rollback_to(modal_mark_);
}

void Qarta_vm_commander::execute_ui(Value& result, const std::string& code, const Value& self, int, int) {
    auto compiled = compile_cached(machine_->ns(), code, Parse_mode::statements);
    result = machine_->run(*compiled, self);
}

Value Qarta_vm_commander::evaluate_ui(const std::string& text, const Value& self, int) {
    auto compiled = compile_cached(machine_->ns(), text, Parse_mode::expression);
    return machine_->run(*compiled, self);
}

Value Qarta_vm_commander::evaluate(const std::string& text, const Value& context, int flags, int) {
    const Parse_mode mode =
        (flags & VM_EXECUTE) && !(flags & VM_EVALUATE) ? Parse_mode::statements : Parse_mode::expression;
    auto compiled = compile_cached(machine_->ns(), text, mode);
    return machine_->run(*compiled, context);
}

Value* Qarta_vm_commander::get_variable_ptr(const std::string& name, unsigned access) {
    if (Value* v = machine_->global_slot(name, false))
        return v;
    Value* v = machine_->global_slot(name, true);
    *v = empty_of(access);
    return v;
}

void Qarta_vm_commander::set_value(const std::string& name, const Value& value) {
    *machine_->global_slot(name) = value;
}

void Qarta_vm_commander::set_item(const std::string& name, Script_object* item) {
    *machine_->global_slot(name) = Value::from_object(item);
}

namespace {

int kind_of_type_name(const std::string& t, const Script_namespace& ns, const Script_type** result) {
    std::string low;
    for (char c : t)
        low += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    if (low == "long" || low == "integer")
        return 3;
    if (low == "boolean")
        return 9;
    if (low == "string" || low == "text")
        return 13;
    if (low == "number" || low == "currency" || low == "double")
        return 14;
    if (low == "date")
        return 15;
    if (low == "item")
        return VM_KIND_ANY_ITEM;
    if (low.rfind("collection", 0) == 0 || (low.size() > 2 && low.substr(low.size() - 2) == "[]"))
        return VM_KIND_ASSOCIATION;
    if (const Script_type* st = ns.find_type(t)) {
        if (result)
            *result = st;
        return VM_KIND_ITEM;
    }
    return 0;
}

} // namespace

int Qarta_vm_commander::parse_expression(const std::string& text, const Script_type* type,
                                         std::shared_ptr<const Script_code>* root,
                                         const Script_type** result_type, int) {
    std::shared_ptr<const Script_code> code;
    try {
        code = compile_cached(machine_->ns(), text, Parse_mode::expression);
    } catch (const basic_exeption&) {
        return -1;
    }
    if (root)
        *root = code;
    if (result_type)
        *result_type = nullptr;
    if (!code->root || code->root->kids.size() != 1)
        return 0;
    // Follow a chain of names from the type: self.A.B, A.B or element.A.
    std::vector<const Node*> chain;
    const Node* n = code->root->kids[0];
    while (n->kind == Nk::member || (n->kind == Nk::call && n->kids[0]->kind == Nk::member)) {
        if (n->kind == Nk::call)
            n = n->kids[0];
        chain.push_back(n);
        n = n->kids[0];
    }
    if (n->kind == Nk::literal)
        return chain.empty() ? n->lit.type_code() : 0;
    if (n->kind != Nk::name)
        return 0;
    if (n->special == Special::none)
        chain.push_back(n);
    else if (n->special != Special::self && n->special != Special::element)
        return 0;
    const Script_type* t = type;
    int kind = VM_KIND_ITEM;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!t)
            return 0;
        const Script_type::Member* m = t->find((*it)->name);
        if (!m)
            return 0;
        if (m->kind == Script_type::Member::constant)
            return m->constant_value.type_code();
        const Script_type* next = nullptr;
        kind = kind_of_type_name(m->type, machine_->ns(), &next);
        t = next;
    }
    if (result_type)
        *result_type = t;
    return kind;
}

std::shared_ptr<const Script_code>
Qarta_vm_commander::parse_statement_sequence_for_browse_info(const std::string& text) {
    return parse_script(text, Parse_mode::statements, 0, true);
}

// ---- Qarta_vm_access, Qarta_vm_ui

Qarta_vm_access::Qarta_vm_access() : machine_(&Script_machine::current()) {}

Value* Qarta_vm_access::get_variable_ptr(const std::string& name, unsigned) const {
    return machine_->global_slot(name, false);
}

bool Qarta_vm_ui::ucall_vm_iitem_operation(Script_machine& machine, Script_item& item, int index, Args args,
                                           Value* result) {
    // A type that declares events is raised by event id: the entry of its event table, whatever the
    // order in which the events were declared. An id it does not declare, or one without a handler in
    // the scripts, calls nothing.
    for (const auto& m : item.type().members())
        if (m->kind == Script_type::Member::event)
            return machine.raise_event(item, index, args, result);
    int i = 0;
    for (const auto& m : item.type().members()) {
        if (m->kind != Script_type::Member::operation && m->kind != Script_type::Member::event)
            continue;
        if (i++ != index)
            continue;
        if (!m->script && !m->op)
            return false;
        Value out;
        if (!item.call_member(machine, member_name(m->name), args, out))
            return false;
        if (result)
            *result = std::move(out);
        return true;
    }
    return false;
}

// ---- Qvm_expression

Registered_expressions& registered_expressions() {
    static Registered_expressions list;
    return list;
}

std::size_t Registered_expressions::count() {
    Sync_list_lock_guard guard(lock());
    std::size_t n = 0;
    for (Qvm_expression* e = head(); e; e = e->next)
        ++n;
    return n;
}

void Registered_expressions::drop_all_code() {
    Sync_list_lock_guard guard(lock());
    for (Qvm_expression* e = head(); e; e = e->next)
        e->drop_code();
}

// Listed as soon as it is made, so that it is never unlisted without having been listed.
Qvm_expression::Qvm_expression() {
    registered_expressions().push_front(this);
}

Qvm_expression::Qvm_expression(std::string text) : text_(std::move(text)) {
    registered_expressions().push_front(this);
}

// The compiled code goes first, then the record leaves the list; the text goes with the record.
Qvm_expression::~Qvm_expression() {
    code_.reset();
    registered_expressions().remove(this);
}

Qvm_expression::Qvm_expression(const Qvm_expression& other) : tag(other.tag), text_(other.text_) {
    {
        std::lock_guard g(other.mutex_);
        code_ = other.code_;
        mode_ = other.mode_;
        generation_ = other.generation_;
        ns_ = other.ns_;
    }
    registered_expressions().push_front(this);
}

Qvm_expression& Qvm_expression::operator=(const Qvm_expression& other) {
    if (this == &other)
        return *this;
    std::scoped_lock g(mutex_, other.mutex_);
    text_ = other.text_;
    tag = other.tag;
    code_ = other.code_;
    mode_ = other.mode_;
    generation_ = other.generation_;
    ns_ = other.ns_;
    return *this;
}

void Qvm_expression::set_text(std::string text) {
    std::lock_guard g(mutex_);
    code_.reset();
    text_ = std::move(text);
}

bool Qvm_expression::is_compiled() const {
    std::lock_guard g(mutex_);
    return code_ != nullptr;
}

void Qvm_expression::drop_code() {
    std::lock_guard g(mutex_);
    code_.reset();
}

std::shared_ptr<const Script_code> Qvm_expression::code(Script_namespace& ns, Parse_mode mode) {
    std::lock_guard g(mutex_);
    if (code_ && mode_ == mode && ns_ == &ns && generation_ == ns.generation())
        return code_;
    // Through the shared cache: an expression made for one evaluation (a bound value read afresh) finds
    // the code another made of the same text.
    code_ = compile_cached(ns, text_, mode);
    mode_ = mode;
    ns_ = &ns;
    generation_ = ns.generation();
    return code_;
}

Value Qvm_expression::evaluate(Script_machine& m, const Value& self) {
    auto c = code(m.ns(), Parse_mode::expression);
    return m.run(*c, self);
}

Value Qvm_expression::execute(Script_machine& m, const Value& self) {
    auto c = code(m.ns(), Parse_mode::statements);
    return m.run(*c, self);
}

// ---- Target_vm_commander

void Target_vm_commander::set_first_item(Script_object& collection) {
    item_ = Value::null();
    for (std::size_t i = 0; i < collection.size(); ++i) {
        Value v = collection.at(i);
        if (v.object()) {
            item_ = std::move(v);
            break;
        }
    }
    collection_ = {};
    mode_ = 1;
}

void Target_vm_commander::set_item(const Value& item) {
    item_ = item;
    collection_ = {};
    mode_ = 1;
}

void Target_vm_commander::set_collection(Ref<Script_object> collection) {
    collection_ = std::move(collection);
    item_ = Value();
    mode_ = collection_ ? 2 : 0;
}

namespace {

bool same_result(const Value& merged, const Value& next, bool tree_definitions) {
    if (merged.type() != next.type())
        return false;
    if (values_equal(merged, next))
        return true;
    if (tree_definitions && merged.object() && next.object() && merged.object()->is_tree_definition() &&
        next.object()->is_tree_definition())
        return !merged.object()->tree_definition_keys_differ(*next.object());
    return false;
}

} // namespace

template <class One>
void Target_vm_commander::merge_on_target(Value& out, One one, bool tree_definitions, bool every_item) {
    if (mode_ == 1) {
        if (item_.object())
            out = one(item_);
        return;
    }
    if (mode_ != 2)
        return;
    bool first = true;
    bool differed = false;
    for (std::size_t i = 0; i < collection_->size(); ++i) {
        Value item = collection_->at(i);
        if (!item.object())
            continue;
        Value r = one(item);
        if (first) {
            out = std::move(r);
            first = false;
        } else if (!differed && !same_result(out, r, tree_definitions)) {
            out = Value::null();
            differed = true;
            // Once the results differ, the rest cannot change the answer: they run only when asked to.
            if (!every_item)
                return;
        }
    }
}

void Target_vm_commander::execute_on_target(Value& out, const std::string& statement, int flags) {
    out = Value::null();
    // Every item runs, whatever the merged result has become.
    merge_on_target(
        out,
        [&](const Value& item) {
            Value r;
            execute_ui(r, statement, item, flags);
            return r;
        },
        false, true);
}

void Target_vm_commander::evaluate_text_on_target(Value& out, const std::string& text, int flags,
                                                  int reserved) {
    out = Value();
    merge_on_target(
        out, [&](const Value& item) { return evaluate(text, item, flags, reserved); }, false, false);
}

void Target_vm_commander::evaluate_on_target(Value& out, const std::string& expression, int flags) {
    out = Value::null();
    merge_on_target(
        out, [&](const Value& item) { return evaluate_ui(expression, item, flags); }, true, false);
}
