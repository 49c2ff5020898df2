#include "vqkernel/kernel_script_binding.h"

#include "vqkernel/kernel_internal.h"
#include "vqkernel/kernel_script_binding_cells.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace kernel::binding {

using script::Args;
using script::Member_name;
using script::Ref;
using script::Script_machine;
using script::Script_object;
using script::Value;

namespace {

struct Native_operation {
    int arg_count;
    Item_operation fn;
};

class Native_operations {
public:
    void add(std::string_view type, int name_id, Native_operation op) {
        std::lock_guard lock(m_mutex);
        m_table[{std::string(type), name_id}] = std::move(op);
        m_version.fetch_add(1, std::memory_order_release);
        script::member_sets_changed.fetch_add(1, std::memory_order_release);
    }
    bool has_name(int name_id) const {
        std::lock_guard lock(m_mutex);
        return std::any_of(m_table.begin(), m_table.end(),
                           [&](const auto& e) { return e.first.second == name_id; });
    }
    // Grows with every operation added: a name found missing before may be there now.
    std::uint32_t version() const noexcept { return m_version.load(std::memory_order_acquire); }
    // The type's own operation of that name, else one every item answers (registered for no type).
    bool find(const std::string& type, int name_id, Native_operation& out) const {
        std::lock_guard lock(m_mutex);
        auto it = m_table.find({type, name_id});
        if (it == m_table.end())
            it = m_table.find({std::string(), name_id});
        if (it == m_table.end())
            return false;
        out = it->second;
        return true;
    }

private:
    mutable std::mutex m_mutex; // every thread's machine reads it
    std::map<std::pair<std::string, int>, Native_operation> m_table;
    std::atomic<std::uint32_t> m_version{0};
};

Native_operations& native_operations() {
    static auto* table = new Native_operations;
    return *table;
}

class Item_object : public Item_object_base {
public:
    // An item answers the members of its type and the operations registered for the type's name.
    explicit Item_object(qItem* item) : Item_object_base(item) {}

    std::string type_name() const override { return m_item->get_type()->GetName(); }
    std::string display_text() const override { return m_item->GetDisplayText().str(); }
    bool same_as(const Script_object& other) const override {
        const auto* o = dynamic_cast<const Item_object*>(&other);
        return o != nullptr && o->item() == item();
    }

    bool has_member(const Member_name& name) const override {
        return resolve(m_item->get_type(), name) != absent || is_delete(name) || is_display_text(name);
    }

    bool get_member(Script_machine&, const Member_name& name, Value& out) override {
        qType* type = m_item->get_type();
        const qMember* m = nullptr;
        const int no = resolve(type, name, &m);
        if (no == absent) {
            if (is_display_text(name)) {
                out = display_text_value();
                return true;
            }
            if (!is_delete(name))
                return false;
            out = delete_item();
            return true;
        }
        if (!m) {
            Native_operation op;
            if (!native(name, op) || op.arg_count != 0)
                return false;
            out = op.fn(m_item.get(), {});
            return true;
        }
        if (m->kind == member_operation) {
            out = evaluate_operation(*m);
            return true;
        }
        if (m->kind == member_collection) {
            kernel::record_read(m_item.get(), no);
            out = collection_member(*m, no);
            return true;
        }
        read_property(no, out);
        return true;
    }

    const Value* peek_member(const Member_name& name, Value& scratch) override {
        // A whole number or a number the call site knows where to find, with no one recording reads,
        // into a scratch value that holds nothing counted: read here, without the slow path's frame.
        if (name.cache && !kernel::any_read_recorder()) {
            const std::uint64_t seen = script::remembered(*name.cache);
            const std::uint32_t low = std::uint32_t(seen);
            std::uint32_t word = 0;
            std::uint64_t payload = 0;
            if ((low & (absent_bit | property_bit)) == property_bit &&
                std::uint32_t(seen >> 32) == m_item->get_type()->member_set_id() &&
                m_item->peek_property(static_cast<int>(low & member_memory::number_mask) - 1, word,
                                      payload) &&
                !(word & variant::flags_mask) && !scratch.holds_counted()) {
                switch (word & variant::type_mask) {
                case variant::vt_long:
                    scratch.set_long(static_cast<std::int32_t>(static_cast<std::uint32_t>(payload)));
                    return &scratch;
                case variant::vt_number: {
                    const auto raw = static_cast<std::int64_t>(payload);
                    scratch.set_number(raw == INT64_MIN ? 0.0 : static_cast<double>(raw) / vq_number::scale);
                    return &scratch;
                }
                default:
                    break;
                }
            }
        }
        return peek_member_slow(name, scratch);
    }
    [[gnu::noinline]] const Value* peek_member_slow(const Member_name& name, Value& scratch) {
        const int no = property_no(m_item->get_type(), name);
        if (no < 0)
            return nullptr;
        read_property(no, scratch);
        return &scratch;
    }

    // A stored property's value (empty when unset), told to whoever records reads.
    [[gnu::always_inline]] void read_property(int no, Value& out) {
        if (kernel::any_read_recorder())
            kernel::record_read(m_item.get(), no);
        std::uint32_t word = 0;
        std::uint64_t payload = 0;
        if (!m_item->peek_property(no, word, payload))
            out = Value();
        else if (!plain_value(word, payload, out))
            out = to_value(m_item->get_property(no));
    }

    bool set_member(Script_machine&, const Member_name& name, const Value& v) override {
        if (name.cache && put_plain_number(*this, *name.cache, v))
            return true;
        std::uint32_t word = 0;
        std::uint64_t payload = 0;
        if (const int no = property_no(m_item->get_type(), name); no >= 0 && plain_word(v, word, payload)) {
            // The machine advances the change stamp when the statement is over (see
            // Deferred_change_stamp).
            const kernel::Deferred_change_stamp once_per_statement;
            return m_item->set_plain_property(nullptr, no, word, payload);
        }
        const qMember* m = nullptr;
        const int no = resolve(m_item->get_type(), name, &m);
        if (!m || (m->kind != member_property && m->kind != member_collection))
            return false;
        if (m->kind == member_property && plain_word(v, word, payload)) {
            // The machine advances the change stamp when the statement is over (see
            // Deferred_change_stamp).
            const kernel::Deferred_change_stamp once_per_statement;
            return m_item->set_plain_property(nullptr, no, word, payload);
        }
        return m_item->set_property(nullptr, no, to_variant(v));
    }

    bool call_member(Script_machine& machine, const Member_name& name, Args args, Value& out) override {
        // The model's own operations take no arguments: their text is evaluated on the item.
        if (const qMember* m = m_item->get_type()->get_member(m_item->get_type()->get_member_no(name.text));
            m && m->kind == member_operation) {
            if (!args.empty())
                throw basic_exeption(script::err_argument_count,
                                     "'" + std::string(name.text) + "' takes no arguments");
            out = evaluate_operation(*m);
            return true;
        }
        Native_operation op;
        if (!native(name, op)) {
            if (is_display_text(name)) {
                if (!args.empty())
                    throw basic_exeption(script::err_argument_count, "'getDisplayText' takes no arguments");
                out = display_text_value();
                return true;
            }
            if (!is_delete(name)) {
                // A method a script module defines for the item's type ("method Activity::Name(...)"),
                // the item as its self.
                const std::string type = m_item->get_type()->GetName();
                const int owner = script::Name_registry::find(type);
                const int method = name.id >= 0 ? name.id : script::Name_registry::find(name.text);
                const script::Routine* r =
                    owner < 0 || method < 0 ? nullptr : machine.ns().find_method(owner, method);
                if (r == nullptr)
                    return false;
                out = machine.call(*r, Value::from_object(this), args);
                return true;
            }
            if (!args.empty())
                throw basic_exeption(script::err_argument_count, "'delete' takes no arguments");
            out = delete_item();
            return true;
        }
        if (static_cast<int>(args.size()) != op.arg_count)
            throw basic_exeption(script::err_argument_count, "'" + std::string(name.text) + "' called with " +
                                                                 std::to_string(args.size()) + " arguments");
        out = op.fn(m_item.get(), args);
        return true;
    }

private:
    // A collection member, made or not: most items never get an element in most of their
    // collections, and a read alone must not leave an empty one behind on each of them.
    Value collection_member(const qMember& m, int no) const;

    // A stored value that to_value would turn into a plain script value, made in place; false for
    // anything else (texts, items, flagged values...).
    [[gnu::always_inline]] static bool plain_value(std::uint32_t word, std::uint64_t payload, Value& out) {
        if (word & variant::flags_mask)
            return false;
        const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(payload));
        switch (word & variant::type_mask) {
        case variant::vt_long:
        case variant::vt_value32:
        case variant::vt_span:
            out.set_long(low);
            return true;
        case variant::vt_bool:
            out = Value::from_bool(low != 0);
            return true;
        case variant::vt_number:
        case variant::vt_currency: {
            // As variant::ToDouble: hundredths, the lowest raw value standing for a number not given.
            const auto raw = static_cast<std::int64_t>(payload);
            out.set_number(raw == INT64_MIN ? 0.0 : static_cast<double>(raw) / vq_number::scale);
            return true;
        }
        case variant::vt_date:
            out = Value::from_date(low);
            return true;
        default:
            return false;
        }
    }
    // The stored header word and payload to_variant's value would have, for a plain script value;
    // false for anything else.
    [[gnu::always_inline]] static bool plain_word(const Value& v, std::uint32_t& word,
                                                  std::uint64_t& payload) {
        if (v.is_invalid())
            return false;
        switch (v.type()) {
        case script::Vt::long_:
            word = variant::vt_long;
            payload = static_cast<std::uint32_t>(v.raw_long());
            return true;
        case script::Vt::boolean:
            word = variant::vt_bool;
            payload = v.raw_long() != 0 ? 1 : 0;
            return true;
        case script::Vt::number: {
            word = variant::vt_number;
            // A whole number of hundredths well inside the range is exact as it stands: the rounding
            // of vq_number(double) would give the same.
            // Told by converting the hundredths, cheaper than rounding them.
            const double d = v.raw_number();
            const double h = d * vq_number::scale;
            const bool inside = std::fabs(h) < 1099511627776.0;
            if (const auto whole = inside ? static_cast<std::int64_t>(h) : 0; inside && static_cast<double>(whole) == h)
                payload = static_cast<std::uint64_t>(whole);
            else
                payload = static_cast<std::uint64_t>(vq_number(d).GetRaw());
            return true;
        }
        default:
            return false;
        }
    }

    // Every item answers "delete" (unless its type has a member of that name): it leaves the collection
    // that owns it, else the kernel.
    bool is_delete(const Member_name& name) const {
        Native_operation op;
        // Names are the same whatever their case ("self.Delete"), as every member name is.
        static const int delete_name = script::Name_registry::intern("delete");
        return name.id == delete_name && m_item->get_type()->get_member_no(name.text) < 0 &&
               !native(name, op);
    }
    // Every item answers "getDisplayText" (unless its type has a member of that name): the text lists
    // show it by, its "Name", else its "Caption", else its type and number. A watcher of it follows both.
    bool is_display_text(const Member_name& name) const {
        Native_operation op;
        static const int display_text_name = script::Name_registry::intern("getDisplayText");
        return name.id == display_text_name && m_item->get_type()->get_member_no(name.text) < 0 &&
               !native(name, op);
    }
    Value display_text_value() const {
        for (const char* property : {"Name", "Caption"})
            if (const int no = m_item->get_type()->get_property_no(property); no >= 0)
                kernel::record_read(m_item.get(), no);
        return Value::from_text(m_item->GetDisplayText().str());
    }
    Value delete_item() const {
        if (!m_item->is_deleted()) {
            if (qCollection* owner = m_item->get_owner_collection())
                owner->DeleteElement(nullptr, m_item.get());
            else
                qEngine_resources::instance().delete_item(nullptr, m_item.get());
        }
        return Value::null();
    }

    // The member number of a name; `not_member` when the type has no such member (a native operation
    // may still answer to it) and `absent` when neither has it. The call site's memory is used when
    // it names this type's member set: the member number found last time (a set only grows; a type
    // that loses members takes a new set), or the absence found last time, while the type's members
    // and the operations are as they were.
    static constexpr int not_member = -1, absent = -2;
    static constexpr std::uint32_t absent_bit = member_memory::absent_bit;
    static constexpr std::uint32_t property_bit = member_memory::property_bit;
    static std::uint32_t absence_key(qType* type) noexcept {
        return absent_bit | ((native_operations().version() & 0xFFFFu) << 15) |
               (static_cast<std::uint32_t>(type->get_members_count()) & 0x7FFFu);
    }
    // `member`, when given, is set to the member of that number (null when there is none).
    [[gnu::always_inline]] static int resolve(qType* type, const Member_name& name,
                                              const qMember** member = nullptr) {
        if (name.cache) {
            const std::uint64_t seen = script::remembered(*name.cache);
            const std::uint32_t low = std::uint32_t(seen);
            if (seen && std::uint32_t(seen >> 32) == type->member_set_id() && !(low & absent_bit)) {
                const int no = static_cast<int>(low & member_memory::number_mask) - 1;
                if (member)
                    *member = type->get_member(no);
                return no;
            }
        }
        return resolve_again(type, name, member);
    }
    [[gnu::noinline]] static int resolve_again(qType* type, const Member_name& name, const qMember** member) {
        const std::uint32_t code = type->member_set_id();
        if (name.cache) {
            const std::uint64_t seen = script::remembered(*name.cache);
            if (std::uint32_t(seen >> 32) == code && std::uint32_t(seen) == absence_key(type))
                return absent;
        }
        int no = type->get_member_no(name.text);
        std::uint32_t low = std::uint32_t(no + 1);
        if (no < 0) {
            Native_operation op;
            const std::uint32_t key = absence_key(type);
            if (native_operations().find(type->GetName(), name.id, op))
                return not_member;
            no = absent;
            low = key;
        }
        const qMember* found = no >= 0 ? type->get_member(no) : nullptr;
        if (found && found->kind == member_property) {
            low |= property_bit;
            // What set_plain_property takes as it stands (no conversion).
            if (found->value_type == 0 || found->value_type == variant::vt_long)
                low |= member_memory::takes_long_bit;
            if (found->value_type == 0 || found->value_type == variant::vt_number)
                low |= member_memory::takes_number_bit;
        }
        if (name.cache)
            std::atomic_ref<std::uint64_t>(*name.cache)
                .store((std::uint64_t(code) << 32) | low, std::memory_order_relaxed);
        if (member)
            *member = found;
        return no;
    }
    // The member number of a stored property of that name; -1 for any other member or name.
    [[gnu::always_inline]] static int property_no(qType* type, const Member_name& name) {
        if (name.cache) {
            const std::uint64_t seen = script::remembered(*name.cache);
            const std::uint32_t low = std::uint32_t(seen);
            if ((low & (absent_bit | property_bit)) == property_bit &&
                std::uint32_t(seen >> 32) == type->member_set_id())
                return static_cast<int>(low & member_memory::number_mask) - 1;
        }
        const qMember* m = nullptr;
        const int no = resolve(type, name, &m);
        return m && m->kind == member_property ? no : -1;
    }
    // An operation the model declares ("operation Duration = self.End - self.Start") is read like a
    // property: its text is evaluated with `self` bound to the item.
    Value evaluate_operation(const qMember& m) const {
        Qvm_expression code{m.text};
        return code.evaluate(Script_machine::current(), Value::from_object(item_object(m_item.get())));
    }

    bool native(const Member_name& name, Native_operation& op) const {
        return native_operations().find(m_item->get_type()->GetName(), name.id, op);
    }
};

class Collection_object : public Script_object {
public:
    explicit Collection_object(qCollection* c) : m_collection(c), m_keep(c->get_owner()) {}
    // The owner's collection member `no`, not made yet: it reads as empty until someone makes it,
    // and the first write through this object makes it.
    Collection_object(qItem* owner, int no) : m_keep(owner), m_member_no(no) {}

    std::string type_name() const override { return "Collection"; }
    bool is_collection() const override { return true; }
    std::size_t size() const override {
        const qCollection* c = found();
        return c ? static_cast<std::size_t>(c->GetElementsNo()) : 0;
    }
    Value at(std::size_t i) const override {
        const qCollection* c = found();
        return c ? Value::from_object(item_object(c->GetAt(static_cast<int>(i)))) : Value();
    }
    Ref<Script_object> create_element(Script_machine&) override {
        qCollection* c = made();
        return c ? item_object(c->CreateNewElement(nullptr)) : Ref<Script_object>();
    }
    // The kernel collection, made now when it was not yet.
    qCollection* made() {
        if (!m_collection)
            m_collection = m_keep->get_collection(m_member_no);
        return m_collection;
    }
    // The kernel collection when it has been made (here or elsewhere since this object was).
    qCollection* found() const noexcept {
        if (!m_collection)
            m_collection = m_keep->find_collection(m_member_no);
        return m_collection;
    }

private:
    // Once made, a member collection lives as long as its owner, which this object keeps.
    mutable qCollection* m_collection = nullptr;
    qItemPtr m_keep; // the owner keeps its collection alive
    int m_member_no = -1;
};

Value Item_object::collection_member(const qMember& m, int no) const {
    if (qCollection* c = m_item->find_collection(no))
        return Value::from_object(collection_object(c));
    // As get_collection would: no collection where its elements' type is unknown.
    if (!qEngine_resources::instance().get_qtype(m.value_type))
        return Value();
    return Value::from_object(Ref<Script_object>(new Collection_object(m_item.get(), no)));
}

bool run_creation_text(qThread*, qItem* element, std::string_view text, std::string& error) {
    try {
        Qvm_expression code{std::string(text)};
        code.execute(Script_machine::current(), Value::from_object(item_object(element)));
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool evaluate_sensor(qItem* self, std::string_view text, variant& out, std::string& error) {
    try {
        Qvm_expression code{std::string(text)};
        out = to_variant(code.evaluate(Script_machine::current(), Value::from_object(item_object(self))));
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

struct Install_hooks {
    Install_hooks() {
        qCollection::set_element_evaluator(&run_creation_text);
        kernel::set_sensor_expression_evaluator(&evaluate_sensor);
        // Every item shows as its display text (its name or caption, else its type and number): what the
        // sheets order item columns by, what their searches compare and what the desktop buttons show.
        native_operations().add("", script::Name_registry::intern("GetDisplayExpr"),
                                {0, [](qItem* self, kernel::script::Args) {
                                     return Value::from_text(self->GetDisplayText().str());
                                 }});
    }
} install_hooks;

} // namespace

void register_item_operation(std::string_view type_name, std::string_view name, int arg_count,
                             Item_operation fn) {
    native_operations().add(type_name, script::Name_registry::intern(name), {arg_count, std::move(fn)});
}

bool is_item_operation_name(std::string_view name) {
    const int id = script::Name_registry::find(name);
    return id >= 0 && native_operations().has_name(id);
}

Ref<Script_object> item_object(qItem* item) {
    return item ? Ref<Script_object>(new Item_object(item)) : Ref<Script_object>();
}

Ref<Script_object> collection_object(qCollection* collection) {
    return collection ? Ref<Script_object>(new Collection_object(collection)) : Ref<Script_object>();
}

qItem* object_item(Script_object* object) {
    auto* o = dynamic_cast<Item_object*>(object);
    return o ? o->item() : nullptr;
}

qItem* argument_item(const kernel::script::Args& args, std::size_t at) {
    Script_object* object = args.size() > at ? args[at].object() : nullptr;
    return object != nullptr ? object_item(object) : nullptr;
}

kernel::script::Value item_value(qItem* item) {
    return item ? kernel::script::Value::from_object(item_object(item)) : kernel::script::Value();
}

qItem* answered_item(const kernel::script::Value& value) {
    qItem* item = nullptr;
    if (value.is_numeric())
        item = qItem::from_handle(static_cast<kernel::handle_t>(kernel::script::to_long(value)));
    else if (Script_object* object = value.object())
        item = object_item(object);
    return item && !item->is_deleted() ? item : nullptr;
}

qCollection* object_collection(Script_object* object) {
    auto* o = dynamic_cast<Collection_object*>(object);
    return o ? o->made() : nullptr;
}

qCollection* find_object_collection(Script_object* object) {
    const auto* o = dynamic_cast<const Collection_object*>(object);
    return o ? o->found() : nullptr;
}

namespace {

class Memory_object final : public Script_object {
public:
    explicit Memory_object(vq_memory block) : m_block(std::move(block)) {}
    std::string type_name() const override { return "Memory"; }
    bool get_member(Script_machine&, const Member_name& name, Value& out) override {
        if (same_name(name.text, "Size")) {
            out = Value::from_long(
                static_cast<std::int32_t>(std::min<std::size_t>(m_block.GetSize(), INT32_MAX)));
            return true;
        }
        if (same_name(name.text, "Type")) {
            out = Value::from_long(m_block.GetType());
            return true;
        }
        return false;
    }
    bool has_member(const Member_name& name) const override {
        return same_name(name.text, "Size") || same_name(name.text, "Type");
    }
    const vq_memory& block() const noexcept { return m_block; }

private:
    static bool same_name(std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    }
    vq_memory m_block;
};

} // namespace

Ref<Script_object> memory_object(vq_memory block) {
    return Ref<Script_object>(new Memory_object(std::move(block)));
}

const vq_memory* value_memory(const Value& v) {
    const auto* held =
        v.type() == script::Vt::item ? dynamic_cast<const Memory_object*>(v.object()) : nullptr;
    return held != nullptr ? &held->block() : nullptr;
}

Value to_value(const variant& v) {
    if (v.IsFlagOn(variant::flag_invalid))
        return Value::invalid();
    switch (v.GetType()) {
    case variant::vt_null:
        return Value::null();
    case variant::vt_long:
    case variant::vt_value32:
        return Value::from_long(v.GetLong());
    case variant::vt_bool:
        return Value::from_bool(v.GetLong() != 0);
    case variant::vt_string:
        return Value::from_text(v.GetString().str());
    case variant::vt_number:
    case variant::vt_currency:
        return Value::from_number(v.ToDouble());
    case variant::vt_date:
        return Value::from_date(static_cast<std::int64_t>(v.GetDate().GetData()));
    case variant::vt_span:
        return Value::from_long(v.GetSpan().GetData());
    case variant::vt_item:
        return Value::from_object(item_object(v.GetItem()));
    case variant::vt_memory:
        return v.GetMemory() != nullptr ? Value::from_object(memory_object(*v.GetMemory())) : Value();
    default:
        return Value();
    }
}

variant to_variant(const Value& v) {
    if (v.is_invalid()) {
        variant out;
        out.SetFlag(variant::flag_invalid);
        return out;
    }
    switch (v.type()) {
    case script::Vt::null: {
        variant out;
        out.Reset(variant::vt_null);
        return out;
    }
    case script::Vt::long_:
        return variant(static_cast<long>(v.raw_long()));
    case script::Vt::boolean:
        return variant(v.raw_long() != 0);
    case script::Vt::text:
        return variant(vq_string(std::string_view(v.raw_text())));
    case script::Vt::number:
        return variant(vq_number(v.raw_number()));
    case script::Vt::date:
        // Items keep dates in 32 bits; scripts reach further.
        if (v.raw_minutes() < INT32_MIN || v.raw_minutes() > INT32_MAX)
            throw basic_exeption(script::err_range, "date out of the range an item holds");
        return variant(vq_date::FromData(static_cast<std::int32_t>(v.raw_minutes())));
    case script::Vt::item:
        if (qItem* item = object_item(v.object()))
            return variant(item);
        if (const vq_memory* block = value_memory(v))
            return variant(*block);
        return variant();
    default:
        return variant();
    }
}

} // namespace kernel::binding
