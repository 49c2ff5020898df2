#include "vqkernel/script_object.h"
#include "vqkernel/script_type_object.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"

#include <algorithm>
#include <deque>

namespace kernel::script {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
    std::deque<std::string> spellings;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return u;
}

} // namespace

std::atomic<std::uint32_t> member_sets_changed{0};

namespace {
std::atomic<std::uint32_t> g_next_member_set{0};
} // namespace

std::uint32_t new_member_set_id() noexcept {
    return (g_next_member_set.fetch_add(1, std::memory_order_relaxed) + 1) & ~Script_item::script_set_bit;
}

std::uint32_t Script_type::new_script_set_id() noexcept {
    return (g_next_member_set.fetch_add(1, std::memory_order_relaxed) + 1) | Script_item::script_set_bit;
}

int Name_registry::intern(std::string_view name) {
    Registry& r = registry();
    std::string key = upper(name);
    std::lock_guard lock(r.mutex);
    auto it = r.ids.find(key);
    if (it != r.ids.end())
        return it->second;
    const int id = static_cast<int>(r.spellings.size());
    r.spellings.emplace_back(name);
    r.ids.emplace(std::move(key), id);
    return id;
}

int Name_registry::find(std::string_view name) {
    Registry& r = registry();
    std::string key = upper(name);
    std::lock_guard lock(r.mutex);
    auto it = r.ids.find(key);
    return it == r.ids.end() ? -1 : it->second;
}

std::string Name_registry::spelling(int id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return id >= 0 && static_cast<std::size_t>(id) < r.spellings.size()
               ? r.spellings[static_cast<std::size_t>(id)]
               : std::string();
}

Member_name member_name(std::string_view text) {
    return Member_name{Name_registry::intern(text), text};
}

// ---- Script_object defaults: no members.

bool Script_object::get_member(Script_machine&, const Member_name&, Value&) {
    return false;
}
bool Script_object::set_member(Script_machine&, const Member_name&, const Value&) {
    return false;
}
const Value* Script_object::peek_member(const Member_name&, Value&) {
    return nullptr;
}
bool Script_object::call_member(Script_machine&, const Member_name&, Args, Value&) {
    return false;
}
bool Script_object::has_member(const Member_name&) const {
    return false;
}

// ---- Name_table

void Name_table::set_value(std::string_view name, Value v) {
    std::lock_guard lock(mutex_);
    Entry& e = entries_[Name_registry::intern(name)];
    e.value = std::move(v);
    e.fn = nullptr;
}

void Name_table::set_function(std::string_view name, Native_function f, int min_args, int max_args) {
    std::lock_guard lock(mutex_);
    Entry& e = entries_[Name_registry::intern(name)];
    e.fn = std::move(f);
    e.min_args = min_args;
    e.max_args = max_args;
}

bool Name_table::remove(std::string_view name) {
    std::lock_guard lock(mutex_);
    return entries_.erase(Name_registry::intern(name)) > 0;
}

bool Name_table::get_member(Script_machine& m, const Member_name& name, Value& out) {
    Native_function fn;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(name.id);
        if (it == entries_.end())
            return false;
        if (!it->second.fn) {
            out = it->second.value;
            return true;
        }
        if (it->second.min_args > 0)
            throw basic_exeption(err_argument_count, "'" + std::string(name.text) + "' needs arguments");
        fn = it->second.fn;
    }
    out = fn(m, {});
    return true;
}

bool Name_table::set_member(Script_machine&, const Member_name& name, const Value& v) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(name.id);
    if (it == entries_.end() || it->second.fn)
        return false;
    it->second.value = v;
    return true;
}

bool Name_table::call_member(Script_machine& m, const Member_name& name, Args args, Value& out) {
    Native_function fn;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(name.id);
        if (it == entries_.end() || !it->second.fn)
            return false;
        const int n = static_cast<int>(args.size());
        if (n < it->second.min_args || (it->second.max_args >= 0 && n > it->second.max_args))
            throw basic_exeption(err_argument_count, "'" + std::string(name.text) + "' called with " +
                                                         std::to_string(n) + " arguments");
        fn = it->second.fn;
    }
    out = fn(m, args);
    return true;
}

bool Name_table::has_member(const Member_name& name) const {
    std::lock_guard lock(mutex_);
    return entries_.count(name.id) > 0;
}

std::vector<std::string> Name_table::member_names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [id, e] : entries_)
        out.push_back(Name_registry::spelling(id));
    return out;
}

// ---- Script_list

bool Script_list::set_at(std::size_t i, const Value& v) {
    if (i >= items_.size())
        return false;
    items_[i] = v;
    return true;
}

Ref<Script_object> Script_list::create_element(Script_machine& m) {
    if (!element_factory)
        return {};
    Ref<Script_object> e = element_factory(m);
    if (e)
        items_.push_back(Value::from_object(e));
    return e;
}

bool Script_list::get_member(Script_machine&, const Member_name&, Value&) {
    return false;
}

bool Script_list::call_member(Script_machine&, const Member_name& name, Args args, Value& out) {
    static const int add = Name_registry::intern("Add");
    if (name.id == add && args.size() == 1) {
        items_.push_back(args[0]);
        out = Value::from_long(static_cast<std::int32_t>(items_.size()));
        return true;
    }
    return false;
}

// ---- Script_type

Script_type::Script_type(std::string name) : name_(std::move(name)), name_id_(Name_registry::intern(name_)) {}

Script_type::Member& Script_type::add(std::unique_ptr<Member> m) {
    Member* raw = m.get();
    const int id = Name_registry::intern(raw->name);
    auto it = std::lower_bound(by_name_.begin(), by_name_.end(), id,
                               [](const std::pair<int, Member*>& e, int k) { return e.first < k; });
    if (it != by_name_.end() && it->first == id)
        it->second = raw;
    else
        by_name_.insert(it, {id, raw});
    const int lo = by_name_.front().first, hi = by_name_.back().first;
    direct_.clear();
    if (hi - lo < 4096) {
        direct_base_ = lo;
        direct_.assign(static_cast<std::size_t>(hi - lo + 1), nullptr);
        for (const auto& [k, mem] : by_name_)
            direct_[static_cast<std::size_t>(k - lo)] = mem;
    }
    members_.push_back(std::move(m));
    // What call sites and member stamps remember of this type's members no longer holds.
    member_set_id_.store(new_script_set_id(), std::memory_order_release);
    member_sets_changed.fetch_add(1, std::memory_order_release);
    return *raw;
}

void Script_type::order_members(const std::vector<std::string_view>& names) {
    const auto rank = [&names](const std::unique_ptr<Member>& m) {
        const auto at = std::find(names.begin(), names.end(), std::string_view(m->name));
        return static_cast<std::size_t>(at - names.begin());
    };
    std::stable_sort(members_.begin(), members_.end(),
                     [&rank](const std::unique_ptr<Member>& a, const std::unique_ptr<Member>& b) {
                         return rank(a) < rank(b);
                     });
    member_set_id_.store(new_script_set_id(), std::memory_order_release);
    member_sets_changed.fetch_add(1, std::memory_order_release);
}

Script_type::Member& Script_type::add_field(std::string name, std::string type, Value initial) {
    auto m = std::make_unique<Member>();
    m->kind = Member::field;
    m->name = std::move(name);
    m->type = std::move(type);
    m->slot = fields_++;
    defaults_.push_back(std::move(initial));
    return add(std::move(m));
}

Script_type::Member& Script_type::add_property(std::string name, std::string type, Getter g, Setter s) {
    auto m = std::make_unique<Member>();
    m->kind = Member::property;
    m->name = std::move(name);
    m->type = std::move(type);
    m->get = std::move(g);
    m->set = std::move(s);
    return add(std::move(m));
}

Script_type::Member& Script_type::add_operation(std::string name, std::string result_type, Operation op,
                                                unsigned flags) {
    auto m = std::make_unique<Member>();
    m->kind = Member::operation;
    m->name = std::move(name);
    m->type = std::move(result_type);
    m->op = std::move(op);
    m->flags = flags;
    return add(std::move(m));
}

Script_type::Member& Script_type::add_constant(std::string name, Value v) {
    auto m = std::make_unique<Member>();
    m->kind = Member::constant;
    m->name = std::move(name);
    m->constant_value = std::move(v);
    return add(std::move(m));
}

Script_type::Member& Script_type::add_event(int id, std::string name, std::string result_type) {
    auto m = std::make_unique<Member>();
    m->kind = Member::event;
    m->name = std::move(name);
    m->type = std::move(result_type);
    m->slot = id;
    return add(std::move(m));
}

const Script_type::Member* Script_type::find_sorted(int name_id) const {
    auto it = std::lower_bound(by_name_.begin(), by_name_.end(), name_id,
                               [](const std::pair<int, Member*>& e, int k) { return e.first < k; });
    return it != by_name_.end() && it->first == name_id ? it->second : nullptr;
}

Script_type::Member* Script_type::find_mutable(int name_id) {
    return const_cast<Member*>(static_cast<const Script_type*>(this)->find(name_id));
}

const Routine* Script_type::event_handler(int id) const {
    if (event_count >= 0 && (id < 0 || id >= event_count))
        return nullptr;
    for (const auto& m : members_)
        if (m->kind == Member::event && m->slot == id)
            return m->script;
    return nullptr;
}

void Script_type::clear_script_methods() {
    for (auto& m : members_)
        m->script = nullptr;
}

// ---- Script_item

Script_item::Script_item(Ref<Script_type> type) : type_(std::move(type)), fields_(type_->field_defaults()) {
    member_set_ = type_->member_set_id();
}

void Script_item::remember_field(const Member_name& name, int slot) const noexcept {
    // Only while the item holds the fields its type has now (see remembered_field).
    if (name.cache && slot >= 0 && member_set_ == type_->member_set_id() &&
        static_cast<std::size_t>(slot) < fields_.size())
        std::atomic_ref<std::uint64_t>(*name.cache)
            .store((std::uint64_t(member_set_) << 32) | static_cast<std::uint32_t>(slot),
                   std::memory_order_relaxed);
}

Value Script_item::field_by_name(std::string_view name) const {
    const int id = Name_registry::find(name);
    const Script_type::Member* m = id < 0 ? nullptr : type_->find(id);
    if (!m || m->kind != Script_type::Member::field || static_cast<std::size_t>(m->slot) >= fields_.size())
        return Value();
    return fields_[static_cast<std::size_t>(m->slot)];
}

namespace {

// Arguments completed with the declared defaults; too many or a missing one without default is an error.
std::vector<Value> complete_args(const Script_type::Member& m, Args args) {
    if (m.args.empty())
        return std::vector<Value>(args.begin(), args.end());
    if (args.size() > m.args.size())
        throw basic_exeption(err_argument_count, "'" + m.name + "' takes " + std::to_string(m.args.size()) +
                                                     " arguments, " + std::to_string(args.size()) + " given");
    std::vector<Value> out(args.begin(), args.end());
    for (std::size_t i = args.size(); i < m.args.size(); ++i) {
        if (!m.args[i].has_default)
            throw basic_exeption(err_argument_count,
                                 "'" + m.name + "' needs its argument '" + m.args[i].name + "'");
        out.push_back(m.args[i].default_value);
    }
    return out;
}

} // namespace

bool Script_item::get_member(Script_machine& mc, const Member_name& name, Value& out) {
    const Script_type::Member* m = type_->find(name.id);
    if (!m)
        return false;
    switch (m->kind) {
    case Script_type::Member::field:
        if (static_cast<std::size_t>(m->slot) >= fields_.size())
            fields_.resize(static_cast<std::size_t>(m->slot) + 1);
        out = fields_[static_cast<std::size_t>(m->slot)];
        remember_field(name, m->slot);
        return true;
    case Script_type::Member::property:
        out = m->get ? m->get(*this) : Value();
        return true;
    case Script_type::Member::constant:
        out = m->constant_value;
        return true;
    case Script_type::Member::operation:
    case Script_type::Member::event:
        return call_member(mc, name, {}, out);
    }
    return false;
}

const Value* Script_item::peek_member(const Member_name& name, Value& scratch) {
    const Script_type::Member* m = type_->find(name.id);
    if (!m || m->kind != Script_type::Member::field)
        return nullptr;
    if (const auto slot = static_cast<std::size_t>(m->slot); slot < fields_.size()) {
        remember_field(name, m->slot);
        return &fields_[slot];
    }
    scratch = Value();
    return &scratch;
}

bool Script_item::set_member(Script_machine&, const Member_name& name, const Value& v) {
    const Script_type::Member* m = type_->find(name.id);
    if (!m)
        return false;
    if (m->kind == Script_type::Member::field) {
        if (static_cast<std::size_t>(m->slot) >= fields_.size())
            fields_.resize(static_cast<std::size_t>(m->slot) + 1);
        fields_[static_cast<std::size_t>(m->slot)] = v;
        remember_field(name, m->slot);
        return true;
    }
    if (m->kind == Script_type::Member::property && m->set) {
        m->set(*this, v);
        return true;
    }
    return false;
}

bool Script_item::call_member(Script_machine& mc, const Member_name& name, Args args, Value& out) {
    const Script_type::Member* m = type_->find(name.id);
    if (!m)
        return false;
    if (m->script) {
        out = mc.call(*m->script, Value::from_object(this), args);
        return true;
    }
    if (m->kind == Script_type::Member::operation && m->op) {
        std::vector<Value> full = complete_args(*m, args);
        out = m->op(mc, *this, full);
        return true;
    }
    if (m->kind == Script_type::Member::event) {
        out = Value(); // no handler defined: nothing runs
        return true;
    }
    if (args.empty())
        return get_member(mc, name, out);
    return false;
}

bool Script_item::has_member(const Member_name& name) const {
    return type_->find(name.id) != nullptr;
}

} // namespace kernel::script

// ---- Name_space_builder

using namespace kernel::script;

Script_type* Name_space_builder::define_internal_type(const std::string& name, Ref<Script_type> type) {
    if (!type)
        type = make_ref<Script_type>(name);
    current_ = ns_.add_type(std::move(type));
    return current_;
}

Script_type* Name_space_builder::define_internal_type(const vq_string& name, cType* type_object) {
    if (type_object == nullptr)
        return nullptr;
    const std::string text(name.c_str());
    current_ = ns_.find_type(text);
    if (current_ == nullptr)
        current_ = ns_.add_type(make_ref<Script_type>(text));
    last_ = nullptr;
    if (current_ != nullptr) {
        current_->item_maker = [type_object](Ref<Script_type> t) {
            return type_object->new_item(std::move(t));
        };
        current_->event_count = type_object->count();
    }
    return current_;
}

bool Name_space_builder::set_current_symbol(const std::string& name, int) {
    current_ = ns_.find_type(name);
    last_ = nullptr;
    return current_ != nullptr;
}

Script_type::Member* Name_space_builder::ioperation(const std::string& name, int, const std::string& result,
                                                    Script_type::Operation op, unsigned flags) {
    if (!current_)
        return nullptr;
    last_ = current_->find_mutable(Name_registry::intern(name));
    if (last_) {
        last_->op = std::move(op);
        last_->type = result;
        last_->flags = flags;
        last_->args.clear();
    } else {
        last_ = &current_->add_operation(name, result, std::move(op), flags);
    }
    return last_;
}

Script_type::Member* Name_space_builder::ioperation(const std::string& name, int arg_count,
                                                    unsigned long result, Script_type::Operation op,
                                                    unsigned flags) {
    const char* type = result == 0x40003   ? "long"
                       : result == 0x4000D ? "string"
                       : result == 0x40001 ? ""
                                           : "variant";
    return ioperation(name, arg_count, std::string(type), std::move(op), flags);
}

void Name_space_builder::arg(const std::string& name, const std::string& type, bool by_value,
                             const Value* default_value) {
    if (!last_)
        return;
    Script_type::Argument a;
    a.name = name;
    a.type = type;
    a.by_value = by_value;
    if (default_value) {
        a.has_default = true;
        a.default_value = *default_value;
    }
    last_->args.push_back(std::move(a));
}

Script_type::Member* Name_space_builder::ocl_callback(int id, const std::string& name, int,
                                                      const std::string& result_type) {
    if (!current_)
        return nullptr;
    last_ = &current_->add_event(id, name, result_type);
    return last_;
}

Script_type::Member* Name_space_builder::iproperty(const std::string& name, const std::string& type,
                                                   Script_type::Getter getter, Script_type::Setter setter) {
    if (!current_)
        return nullptr;
    last_ = &current_->add_property(name, type, std::move(getter), std::move(setter));
    return last_;
}

Script_type::Member* Name_space_builder::ifield(const std::string& name, const std::string& type,
                                                Value initial) {
    if (!current_)
        return nullptr;
    last_ = &current_->add_field(name, type, std::move(initial));
    return last_;
}

Script_type::Member* Name_space_builder::iconstant(const std::string& name, Value v) {
    if (!current_)
        return nullptr;
    last_ = &current_->add_constant(name, std::move(v));
    return last_;
}
