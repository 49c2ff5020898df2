// How the script machine reaches objects: items, collections, name tables and script types. The kernel
// implements Script_object for its items and collections; the machine never sees their classes.
#pragma once

#include "vqkernel/script_value.h"

#include "vqcore/vq_string.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kernel::script {

class Script_machine;
class Script_namespace;
struct Routine;

// Process-wide table of names. Names are case-insensitive: every spelling of one name has one id, so
// compiled code and objects compare numbers, not texts.
class Name_registry {
public:
    static int intern(std::string_view name);
    // Id of a name already known, or -1.
    static int find(std::string_view name);
    // Spelling first seen for an id.
    static std::string spelling(int id);
};

// A call site's memory, read as one word: another thread's machine may write it meanwhile. Inlined
// wherever it is read (a call of the library's atomic_ref load cost each member read more than the read).
[[gnu::always_inline]] inline std::uint64_t remembered(const std::uint64_t& cache) noexcept {
    return __atomic_load_n(&cache, __ATOMIC_RELAXED);
}

struct Member_name {
    int id;
    std::string_view text;
    // The call site's memory of where the name was last found (null: none), for the object to use.
    std::uint64_t* cache = nullptr;
};
Member_name member_name(std::string_view text);

using Args = std::span<const Value>;

// Grows whenever the members of an object that names its member set may have changed (a type gains
// or loses members, is renamed, or an operation is registered for it).
extern std::atomic<std::uint32_t> member_sets_changed;
// The number that names a member set for its whole life; never reused.
std::uint32_t new_member_set_id() noexcept;

class Script_object : public Counted {
public:
    // A stamp of the object's members: while it stays the same, has_member answers each name as it did
    // when the stamp was taken. 0 when the object gives none (ask it every time).
    std::uint64_t member_stamp() const noexcept {
        return member_set_ ? (std::uint64_t(member_set_) << 32) |
                                 member_sets_changed.load(std::memory_order_relaxed)
                           : 0;
    }

    virtual std::string type_name() const = 0;
    virtual std::string display_text() const { return type_name(); }

    // A property, a constant, or an operation that takes no arguments (scripts may call those without
    // parentheses). False when the object has no such member.
    virtual bool get_member(Script_machine& m, const Member_name& name, Value& out);
    virtual bool set_member(Script_machine& m, const Member_name& name, const Value& v);
    // A member the object keeps as a value (a stored property or field), read without doing anything
    // else: the value where the object keeps it, or in `scratch`, valid until the object changes;
    // null, with nothing done, for any other member or name (operations, computed properties...),
    // which get_member then answers. Arithmetic reads members here first.
    virtual const Value* peek_member(const Member_name& name, Value& scratch);
    // An operation called with parentheses. False when the object has no such member.
    virtual bool call_member(Script_machine& m, const Member_name& name, Args args, Value& out);
    // Whether the name is a member at all; name resolution asks this before choosing a global.
    virtual bool has_member(const Member_name& name) const;

    // Collections: elements in order, 0-based here (scripts index from 1).
    virtual bool is_collection() const { return false; }
    virtual std::size_t size() const { return 0; }
    virtual Value at(std::size_t) const { return Value(); }
    // Adds a new element and answers it (null when the collection cannot create).
    virtual Ref<Script_object> create_element(Script_machine&) { return {}; }
    // Replaces an element (index assignment); false when the collection is read-only.
    virtual bool set_at(std::size_t, const Value&) { return false; }

    // Tree definitions: two distinct ones whose key records match count as the same when merging the
    // results of a text run on several items.
    // Whether two objects stand for the same thing (scripts' `=`): the same object by default; two
    // handles of one kernel item are the same item.
    virtual bool same_as(const Script_object& other) const { return this == &other; }

    virtual bool is_tree_definition() const { return false; }
    virtual bool tree_definition_keys_differ(const Script_object&) const { return true; }

    std::uint32_t member_set() const noexcept { return member_set_; }

protected:
    // Objects whose members come from one shared set (its id) and change only with
    // `member_sets_changed` name it here.
    std::uint32_t member_set_ = 0;
};

using Native_function = std::function<Value(Script_machine&, Args)>;

// An object that is nothing but named values and functions: `system`, `settings`, test objects. Later
// code fills it.
class Name_table : public Script_object {
public:
    explicit Name_table(std::string type = "NameTable") : type_(std::move(type)) {}
    std::string type_name() const override { return type_; }

    void set_value(std::string_view name, Value v);
    void set_function(std::string_view name, Native_function f, int min_args = 0, int max_args = -1);
    bool remove(std::string_view name);

    bool get_member(Script_machine& m, const Member_name& name, Value& out) override;
    bool set_member(Script_machine& m, const Member_name& name, const Value& v) override;
    bool call_member(Script_machine& m, const Member_name& name, Args args, Value& out) override;
    bool has_member(const Member_name& name) const override;
    std::vector<std::string> member_names() const;

private:
    struct Entry {
        Value value;
        Native_function fn;
        int min_args = 0;
        int max_args = -1;
    };
    std::string type_;
    mutable std::mutex mutex_; // `system` is shared by every thread's machine
    std::unordered_map<int, Entry> entries_;
};

// A plain list of values; collection operations answer these.
class Script_list : public Script_object {
public:
    explicit Script_list(std::string type = "Collection") : type_(std::move(type)) {}
    std::string type_name() const override { return type_; }
    bool is_collection() const override { return true; }
    std::size_t size() const override { return items_.size(); }
    Value at(std::size_t i) const override { return i < items_.size() ? items_[i] : Value(); }
    bool set_at(std::size_t i, const Value& v) override;
    Ref<Script_object> create_element(Script_machine& m) override;
    bool get_member(Script_machine& m, const Member_name& name, Value& out) override;
    bool call_member(Script_machine& m, const Member_name& name, Args args, Value& out) override;

    void push_back(Value v) { items_.push_back(std::move(v)); }
    // Element maker for `CreateNewElement`; none means the list cannot create.
    std::function<Ref<Script_object>(Script_machine&)> element_factory;

private:
    std::string type_;
    std::vector<Value> items_;
};

// A type that scripts see: properties with getter and setter, operations with argument defaults,
// constants, events raised by index, and the methods that script modules define for it.
class Script_item;
class Script_type : public Counted {
public:
    explicit Script_type(std::string name);
    const std::string& name() const { return name_; }
    int name_id() const { return name_id_; }

    using Getter = std::function<Value(Script_item&)>;
    using Setter = std::function<void(Script_item&, const Value&)>;
    using Operation = std::function<Value(Script_machine&, Script_item&, Args)>;

    struct Argument {
        std::string name;
        std::string type;
        bool by_value = true;
        bool has_default = false;
        Value default_value;
    };
    struct Member {
        enum Kind { field, property, operation, constant, event } kind = field;
        std::string name;
        std::string type;
        int slot = -1; // field slot, or event id
        Value constant_value;
        Getter get;
        Setter set;
        Operation op;
        std::vector<Argument> args;
        unsigned flags = 0;
        const Routine* script = nullptr; // method defined by a script module
    };

    // Declaration (registration time, before machines use the type).
    Member& add_field(std::string name, std::string type = "variant", Value initial = {});
    Member& add_property(std::string name, std::string type, Getter g, Setter s);
    Member& add_operation(std::string name, std::string result_type, Operation op, unsigned flags = 0);
    Member& add_constant(std::string name, Value v);
    Member& add_event(int id, std::string name, std::string result_type);
    // Names the type's members as they stand: a new one whenever a member is declared. Drawn from the
    // ids of every member set, with Script_item::script_set_bit set: the kernel's types, whose ids
    // stay far below that bit, never name one of these.
    std::uint32_t member_set_id() const noexcept { return member_set_id_.load(std::memory_order_acquire); }

    const Member* find(int name_id) const {
        if (!direct_.empty()) {
            const auto i = static_cast<std::size_t>(name_id - direct_base_);
            return i < direct_.size() ? direct_[i] : nullptr;
        }
        return find_sorted(name_id);
    }
    Member* find_mutable(int name_id);
    const std::vector<std::unique_ptr<Member>>& members() const { return members_; }
    // Puts the named members first, in the order of the names; the others follow in their own order.
    // The member table's indexes change with it, lookups by name do not.
    void order_members(const std::vector<std::string_view>& names);
    int field_count() const { return fields_; }
    const std::vector<Value>& field_defaults() const { return defaults_; }
    // Event table: id -> script handler, null when the script defines none or the id is not below the
    // event count.
    const Routine* event_handler(int id) const;
    // One above the highest event id the type raises; -1 sets no bound.
    int event_count = -1;
    // A mark a type object gives its type for the kernel's own use (7: the members call an automation
    // server); 0 for none.
    void set_custom_type_info(int info) noexcept { custom_type_info_ = info; }
    int custom_type_info() const noexcept { return custom_type_info_; }
    void clear_script_methods();
    // Makes the items that `new` creates, for types whose items carry more than field slots; none
    // makes plain items. A maker that answers null makes `new` give null: scripts cannot create such
    // items, only the program hands them out.
    std::function<Ref<Script_item>(Ref<Script_type>)> item_maker;

private:
    Member& add(std::unique_ptr<Member> m);
    const Member* find_sorted(int name_id) const;
    std::string name_;
    int name_id_;
    int fields_ = 0;
    std::vector<Value> defaults_;
    std::vector<std::unique_ptr<Member>> members_;
    std::vector<std::pair<int, Member*>> by_name_; // sorted by name id
    // Member reads are the hottest lookup: a table indexed by name id from the smallest one, kept while
    // the ids of the type's members lie close together (they are interned as the type registers).
    std::vector<Member*> direct_;
    int direct_base_ = 0;
    static std::uint32_t new_script_set_id() noexcept;
    std::atomic<std::uint32_t> member_set_id_{new_script_set_id()};
    int custom_type_info_ = 0;
};

// An item of a script type: field slots plus the type's members.
class Script_item : public Script_object {
public:
    explicit Script_item(Ref<Script_type> type);
    std::string type_name() const override { return type_->name(); }
    Script_type& type() const { return *type_; }
    Value& field(int slot) { return fields_[static_cast<std::size_t>(slot)]; }
    Value field_by_name(std::string_view name) const;

    bool get_member(Script_machine& m, const Member_name& name, Value& out) override;
    bool set_member(Script_machine& m, const Member_name& name, const Value& v) override;
    const Value* peek_member(const Member_name& name, Value& scratch) override;
    bool call_member(Script_machine& m, const Member_name& name, Args args, Value& out) override;
    bool has_member(const Member_name& name) const override;

    // A call site's memory of a field: the member set id of the type that had it (high half) and its
    // slot (low half). A script type's set ids bear script_set_bit, which no other member set's id
    // reaches (see Script_type::member_set_id).
    static constexpr std::uint32_t script_set_bit = 0x80000000u;
    // The field that memory names, when this item's type still has its members as they were then;
    // null otherwise. While the type keeps the set id this item was made with, its fields are those
    // the type had then, and the item holds a value for each of them.
    [[gnu::always_inline]] Value* remembered_field(std::uint64_t seen) noexcept {
        if (std::uint32_t(seen >> 32) != type_->member_set_id())
            return nullptr;
        return &fields_[std::uint32_t(seen)];
    }

private:
    // Notes at the call site where a field was found (see remembered_field).
    void remember_field(const Member_name& name, int slot) const noexcept;
    Ref<Script_type> type_;
    std::vector<Value> fields_;
};

// The field of an item of a script type that the call site's memory names, found without a call; null
// when the object is no such item or the memory is not of its type as it stands. Only an item of a
// script type names a script type's member set, and only a field is remembered under one.
[[gnu::always_inline]] inline Value* remembered_field(Script_object& o, std::uint64_t& cache) noexcept {
    const std::uint64_t seen = remembered(cache);
    const auto set = std::uint32_t(seen >> 32);
    if (set != o.member_set() || !(set & Script_item::script_set_bit))
        return nullptr;
    return static_cast<Script_item&>(o).remembered_field(seen);
}

} // namespace kernel::script

// Declares script types and their members, one builder per registration, in the order of a type's
// member table: the member call, then one `arg` per argument.
class cType;
class Name_space_builder {
public:
    explicit Name_space_builder(kernel::script::Script_namespace& ns) : ns_(ns) {}

    kernel::script::Script_type*
    define_internal_type(const std::string& name, kernel::script::Ref<kernel::script::Script_type> type = {});
    // The type of a type object: its items are made by the object's `new_item`, and it raises events
    // below the object's count. A type the namespace has already is kept and made the current one.
    kernel::script::Script_type* define_internal_type(const vq_string& name, cType* type_object);
    // Makes `name` the type the following member calls declare; false when no such type.
    bool set_current_symbol(const std::string& name, int kind = 0x3D);

    // Result: a type name ("long", "string", "variant", a script type, or "" for none) or a kernel code
    // (0x40001 none, 0x40003 long, 0x4000D string).
    kernel::script::Script_type::Member* ioperation(const std::string& name, int arg_count,
                                                    const std::string& result,
                                                    kernel::script::Script_type::Operation op,
                                                    unsigned flags = 0);
    kernel::script::Script_type::Member* ioperation(const std::string& name, int arg_count,
                                                    unsigned long result,
                                                    kernel::script::Script_type::Operation op,
                                                    unsigned flags = 0);
    void arg(const std::string& name, const std::string& type, bool by_value,
             const kernel::script::Value* default_value = nullptr);
    kernel::script::Script_type::Member* ocl_callback(int id, const std::string& name, int arg_count,
                                                      const std::string& result_type);
    kernel::script::Script_type::Member* iproperty(const std::string& name, const std::string& type,
                                                   kernel::script::Script_type::Getter getter,
                                                   kernel::script::Script_type::Setter setter);
    kernel::script::Script_type::Member* ifield(const std::string& name, const std::string& type,
                                                kernel::script::Value initial = {});
    kernel::script::Script_type::Member* iconstant(const std::string& name, kernel::script::Value v);

private:
    kernel::script::Script_namespace& ns_;
    kernel::script::Script_type* current_ = nullptr;
    kernel::script::Script_type::Member* last_ = nullptr;
};
