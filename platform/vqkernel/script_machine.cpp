#include "vqkernel/script_machine.h"
#include "vqkernel/script_frames.h"

#include "vqkernel/browse_symbols.h"

#include "vqcore/lex_auto.h"
#include "vqcore/vq_assert.h"
#include "vqkernel/kernel_internal.h"
#include "vqkernel/kernel_script_binding_cells.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_debugger.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_parser.h"
#include "vqkernel/script_stack.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>
#include <typeinfo>
#include <utility>

using namespace kernel::script;
namespace lx = vqcore::lex;

namespace {

// The object an item value holds, read in place (Value::object without the call).
[[gnu::always_inline]] inline Script_object* object_of(const Value& v) {
    return v.type() == Vt::item ? static_cast<Script_object*>(v.raw_counted()) : nullptr;
}

// `to = from` for the value an assignment just wrote. A plain number is copied by its kind and
// payload: the general copy reads the value's flag bytes in one load that straddles the two
// stores which have just written them, and the processor then waits for both to reach memory
// instead of passing their bytes on.
[[gnu::always_inline]] inline void copy_written(Value& to, const Value& from) {
    // Written in place: no value made and let go of on the way.
    if (!from.is_invalid()) {
        if (from.type() == Vt::number) {
            to.set_number(from.raw_number());
            return;
        }
        if (from.type() == Vt::long_) {
            to.set_long(from.raw_long());
            return;
        }
    }
    to = from;
}

// Remainder of two whole numbers that fit 32 bits, divided in 32 bits: several times faster than a
// 64-bit division on common processors. y is not 0.
inline std::int64_t remainder32(std::int64_t x, std::int64_t y) {
    return y == -1 ? 0 : static_cast<std::int32_t>(x) % static_cast<std::int32_t>(y);
}

// Sum, difference or product of two whole numbers of 32 bits, which 64 bits always hold. False for
// any other operator.
inline bool whole_sum_or_product(int op, std::int64_t x, std::int64_t y, std::int64_t& r) {
    switch (op) {
    case lx::op_plus:
        r = x + y;
        return true;
    case lx::op_minus:
        r = x - y;
        return true;
    case lx::op_mul:
        r = x * y;
        return true;
    default:
        return false;
    }
}

// Whole numbers: the common case of loops and counters, without the general rules. False when the
// operation needs them (overflow into a number, division by zero, any other operator).
inline bool long_binary(int op, std::int64_t x, std::int64_t y, Value& out) {
    std::int64_t r = 0;
    switch (op) {
    case lx::kw_mod:
        if (y == 0)
            return false;
        r = remainder32(x, y);
        break;
    case lx::op_eq:
        out = Value::from_bool(x == y);
        return true;
    case lx::op_ne:
        out = Value::from_bool(x != y);
        return true;
    case lx::op_lt:
        out = Value::from_bool(x < y);
        return true;
    case lx::op_gt:
        out = Value::from_bool(x > y);
        return true;
    case lx::op_le:
        out = Value::from_bool(x <= y);
        return true;
    case lx::op_ge:
        out = Value::from_bool(x >= y);
        return true;
    default:
        if (!whole_sum_or_product(op, x, y, r))
            return false;
        break;
    }
    if (r < INT32_MIN || r > INT32_MAX)
        return false;
    out.set_long(static_cast<std::int32_t>(r));
    return true;
}

// Arithmetic on two plain numbers (whole or not) without the general path's checks: the common case
// in loops. Gives the same values as `arith`; false for anything else, which then takes that path.
[[gnu::always_inline]] inline bool number_binary(int op, const Value& a, const Value& b, Value& out) {
    const Vt ta = a.type(), tb = b.type();
    if (ta == Vt::long_ && tb == Vt::long_) {
        if (long_binary(op, a.raw_long(), b.raw_long(), out))
            return true;
        if (op != lx::op_div)
            return false;
        const std::int64_t x = a.raw_long(), y = b.raw_long();
        if (y == 0)
            return false;
        // Whole exactly when the fraction is (see eval_num): one division, not two.
        const double q = static_cast<double>(x) / static_cast<double>(y);
        const auto whole = static_cast<std::int64_t>(q);
        if (static_cast<double>(whole) == q) {
            if (whole < INT32_MIN || whole > INT32_MAX)
                return false;
            out = Value::from_long(static_cast<std::int32_t>(whole));
        } else {
            out = Value::from_number(q);
        }
        return true;
    }
    if ((ta != Vt::number && ta != Vt::long_) || (tb != Vt::number && tb != Vt::long_))
        return false;
    const double x = ta == Vt::number ? a.raw_number() : static_cast<double>(a.raw_long());
    const double y = tb == Vt::number ? b.raw_number() : static_cast<double>(b.raw_long());
    switch (op) {
    case lx::op_plus:
        out = Value::from_number(x + y);
        return true;
    case lx::op_minus:
        out = Value::from_number(x - y);
        return true;
    case lx::op_mul:
        out = Value::from_number(x * y);
        return true;
    case lx::op_div:
        if (y == 0)
            return false;
        out = Value::from_number(x / y);
        return true;
    case lx::kw_mod:
        // As `arith` takes it: whole numbers that a double holds exactly by their integer remainder,
        // others by fmod; whole results become whole numbers.
        if (y == 0)
            return false;
        if (constexpr double exact = 9007199254740992.0;
            x == std::trunc(x) && y == std::trunc(y) && std::fabs(x) < exact && std::fabs(y) < exact) {
            const double r = static_cast<double>(static_cast<std::int64_t>(x) % static_cast<std::int64_t>(y));
            out = r >= INT32_MIN && r <= INT32_MAX ? Value::from_long(static_cast<std::int32_t>(r))
                                                   : Value::from_number(r);
            return true;
        }
        return false;
    default:
        return false;
    }
}

constexpr std::size_t stack_size = 1 << 16;
constexpr std::size_t max_frames = 512;
constexpr int max_depth = 400;

std::uint64_t method_key(int owner, int name) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(owner)) << 32) |
           static_cast<std::uint32_t>(name);
}

struct Ids {
    int first = Name_registry::intern("first");
    int get_first = Name_registry::intern("GetFirst");
    int last = Name_registry::intern("last");
    int count = Name_registry::intern("count");
    int size = Name_registry::intern("size");
    int is_empty = Name_registry::intern("isEmpty");
    int not_empty = Name_registry::intern("notEmpty");
    int select = Name_registry::intern("select");
    int reject = Name_registry::intern("reject");
    int for_all = Name_registry::intern("forAll");
    int exists = Name_registry::intern("exists");
    int collect = Name_registry::intern("collect");
    int sum = Name_registry::intern("sum");
    int avg = Name_registry::intern("avg");
    int min = Name_registry::intern("min");
    int max = Name_registry::intern("max");
    int one = Name_registry::intern("one");
    int any = Name_registry::intern("any");
    int sorted_by = Name_registry::intern("sortedBy");
    int is_unique = Name_registry::intern("isUnique");
    int create_new_element = Name_registry::intern("CreateNewElement");
    int at = Name_registry::intern("at");
    int item = Name_registry::intern("Item");
    int includes = Name_registry::intern("includes");
    int as_choice = Name_registry::intern("asChoice");
};

const Ids& ids() {
    static const Ids i;
    return i;
}

bool like_match(const char* s, const char* p) {
    // `*` any run, `?` one character, letter case ignored.
    auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    const char* star = nullptr;
    const char* back = nullptr;
    while (*s) {
        if (*p == '*') {
            star = p++;
            back = s;
        } else if (*p == '?' || (*p && low(*p) == low(*s))) {
            ++p;
            ++s;
        } else if (star) {
            p = star + 1;
            s = ++back;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == 0;
}

[[noreturn]] void type_error(const char* op, const Value& a, const Value& b) {
    throw basic_exeption(err_type, std::string("variant::_Throw - no ") + op + " rule for " +
                                       type_name(a.type()) + " and " + type_name(b.type()));
}

bool arith_operand(const Value& v) {
    return v.is_numeric() || v.is_nullish();
}

Value number_or_long(double d) {
    if (d == std::trunc(d) && d >= INT32_MIN && d <= INT32_MAX)
        return Value::from_long(static_cast<std::int32_t>(d));
    return Value::from_number(d);
}

// Minutes to move a date by: whole minutes of a number, refused when no date could be that far away.
std::int64_t minutes_of(const Value& v) {
    if (v.is_nullish())
        return 0;
    if (v.type() != Vt::number)
        return v.raw_long();
    const double d = std::trunc(v.raw_number());
    if (!(std::fabs(d) < 1e13))
        throw basic_exeption(err_range, "date moved by " + to_text(v) + " minutes: out of range");
    return static_cast<std::int64_t>(d);
}

Value moved_date(std::int64_t minutes, std::int64_t by, bool back) {
    const std::int64_t r = back ? minutes - by : minutes + by;
    if (!date_in_range(r))
        throw basic_exeption(err_range, "date out of range: years 1 to 9999");
    return Value::from_date(r);
}

[[noreturn]] void text_too_long(std::size_t limit) {
    throw basic_exeption(err_out_of_memory,
                         "text longer than " + std::to_string(limit) + " bytes: not enough memory");
}

Value joined_text(const Value& a, const Value& b, std::size_t limit) {
    std::string x = to_text(a);
    const std::string y = to_text(b);
    if (y.size() > limit || x.size() > limit - y.size())
        text_too_long(limit);
    x += y;
    return Value::from_text(std::move(x));
}

Value arith(int op, const Value& a, const Value& b, std::size_t text_limit) {
    // Whole numbers stay whole until they overflow.
    const bool al = a.type() == Vt::long_ || a.type() == Vt::boolean || a.is_nullish();
    const bool bl = b.type() == Vt::long_ || b.type() == Vt::boolean || b.is_nullish();
    if (a.type() == Vt::date || b.type() == Vt::date) {
        if (op == lx::op_plus && a.type() == Vt::date && arith_operand(b))
            return moved_date(a.raw_minutes(), minutes_of(b), false);
        if (op == lx::op_plus && b.type() == Vt::date && arith_operand(a))
            return moved_date(b.raw_minutes(), minutes_of(a), false);
        if (op == lx::op_minus && a.type() == Vt::date && b.type() == Vt::date) {
            const std::int64_t d = a.raw_minutes() - b.raw_minutes();
            if (d >= INT32_MIN && d <= INT32_MAX)
                return Value::from_long(static_cast<std::int32_t>(d));
            return Value::from_number(static_cast<double>(d));
        }
        if (op == lx::op_minus && a.type() == Vt::date && arith_operand(b))
            return moved_date(a.raw_minutes(), minutes_of(b), true);
        type_error("arithmetic", a, b);
    }
    if (op == lx::op_plus && (a.type() == Vt::text || b.type() == Vt::text)) {
        if ((a.type() == Vt::text || a.is_nullish()) && (b.type() == Vt::text || b.is_nullish()))
            return joined_text(a, b, text_limit);
        type_error("arithmetic", a, b);
    }
    if (!arith_operand(a) || !arith_operand(b))
        type_error("arithmetic", a, b);
    if (al && bl) {
        const std::int64_t x = a.is_nullish() ? 0 : a.raw_long();
        const std::int64_t y = b.is_nullish() ? 0 : b.raw_long();
        std::int64_t r = 0;
        switch (op) {
        case lx::op_div:
            if (y == 0)
                throw basic_exeption(err_division_by_zero, "variant::_Throw - division by zero");
            if (x % y != 0)
                return Value::from_number(static_cast<double>(x) / static_cast<double>(y));
            // Whole, but not always within 32 bits: the lowest whole number divided by -1.
            r = x / y;
            break;
        case lx::kw_div:
        case lx::kw_mod:
            if (y == 0)
                throw basic_exeption(err_division_by_zero, "variant::_Throw - division by zero");
            r = op == lx::kw_div ? x / y : x % y;
            break;
        default:
            whole_sum_or_product(op, x, y, r);
            break;
        }
        if (r >= INT32_MIN && r <= INT32_MAX)
            return Value::from_long(static_cast<std::int32_t>(r));
        return Value::from_number(static_cast<double>(r));
    }
    const double x = to_double(a), y = to_double(b);
    switch (op) {
    case lx::op_plus:
        return Value::from_number(x + y);
    case lx::op_minus:
        return Value::from_number(x - y);
    case lx::op_mul:
        return Value::from_number(x * y);
    case lx::op_div:
        if (y == 0)
            throw basic_exeption(err_division_by_zero, "variant::_Throw - division by zero");
        return Value::from_number(x / y);
    case lx::kw_div:
        if (std::trunc(y) == 0)
            throw basic_exeption(err_division_by_zero, "variant::_Throw - division by zero");
        return number_or_long(std::trunc(std::trunc(x) / std::trunc(y)));
    case lx::kw_mod:
        if (y == 0)
            throw basic_exeption(err_division_by_zero, "variant::_Throw - division by zero");
        // Whole numbers that a double holds exactly: the integer remainder is fmod's, found at a
        // fraction of its cost.
        if (constexpr double exact = 9007199254740992.0;
            x == std::trunc(x) && y == std::trunc(y) && std::fabs(x) < exact && std::fabs(y) < exact)
            return number_or_long(
                static_cast<double>(static_cast<std::int64_t>(x) % static_cast<std::int64_t>(y)));
        return number_or_long(std::fmod(x, y));
    }
    type_error("arithmetic", a, b);
}

// An index as the number it names (fractions cut off); 0, which no element has, for anything that is
// no number or too large to be one. Unlike whole-number conversion it never wraps.
std::int64_t index_of(const Value& v) {
    switch (v.type()) {
    case Vt::long_:
    case Vt::boolean:
        return v.raw_long();
    case Vt::number: {
        const double d = std::trunc(v.raw_number());
        return std::fabs(d) < 9e15 ? static_cast<std::int64_t>(d) : 0;
    }
    case Vt::text: {
        const char* p = v.raw_text().c_str();
        while (*p == ' ')
            ++p;
        std::int64_t n = 0;
        while (*p >= '0' && *p <= '9' && n < (std::int64_t{1} << 40))
            n = n * 10 + (*p++ - '0');
        return n;
    }
    default:
        return 0;
    }
}

// Operators evaluated as one left-nested run. Whole-number programs stay out: they are short and have a
// faster path of their own.
inline bool in_chain(const Node* n) {
    return ((n->kind == Nk::binary && !(n->flags & nf_arith)) || n->kind == Nk::and_ || n->kind == Nk::or_) &&
           n->kids.size() == 2;
}

// Keeps `element` bound for one closure call and puts the outer binding back on any exit.
struct Element_scope {
    Frame& f;
    Value saved;
    Element_scope(Frame& fr) : f(fr), saved(fr.element) { ++f.iteration; }
    ~Element_scope() {
        f.element = std::move(saved);
        --f.iteration;
    }
};

} // namespace

namespace kernel::script {

namespace {

// Each request counts up; a machine stops when the count moved since its outermost run began.
std::atomic<std::uint64_t> g_interrupt_requests{0};
std::atomic<unsigned> g_time_limit_ms{0};
thread_local bool (*t_interrupt_poll)() = nullptr;
thread_local int t_frames_on_thread = 0;

std::uint64_t now_ms() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Script_namespace

Script_namespace::Script_namespace() : system_(make_ref<Name_table>("System")) {}

std::shared_ptr<Script_namespace> Script_namespace::default_namespace() {
    static std::shared_ptr<Script_namespace> ns = std::make_shared<Script_namespace>();
    return ns;
}

int Script_namespace::add_module(const std::string& name, const std::string& source) {
    std::unique_lock lock(mutex_);
    int id = 0;
    for (std::size_t i = 0; i < modules_.size(); ++i)
        if (modules_[i].name == name)
            id = static_cast<int>(i) + 1;
    if (id == 0) {
        modules_.push_back({});
        id = static_cast<int>(modules_.size());
    }
    // Parse before replacing, so a module with a syntax error leaves the old one working.
    auto code = parse_script(source, Parse_mode::module, id);
    Module& m = modules_[static_cast<std::size_t>(id - 1)];
    m.name = name;
    m.source = source;
    m.code = std::move(code);
    link();
    return id;
}

std::vector<Script_namespace::Module_result>
Script_namespace::add_modules(const std::vector<Module_source>& modules) {
    std::unique_lock lock(mutex_);
    std::vector<Module_result> out;
    out.reserve(modules.size());
    std::unordered_map<std::string, int> ids;
    for (std::size_t i = 0; i < modules_.size(); ++i)
        if (!modules_[i].name.empty())
            ids.emplace(modules_[i].name, static_cast<int>(i) + 1);
    for (const Module_source& source : modules) {
        Module_result r;
        auto [it, added] = ids.emplace(source.name, 0);
        if (added) {
            modules_.push_back({});
            it->second = static_cast<int>(modules_.size());
        }
        r.id = it->second;
        Module& m = modules_[static_cast<std::size_t>(r.id - 1)];
        m.name = source.name;
        try {
            m.code = parse_script(source.source, Parse_mode::module, r.id);
            m.source = source.source;
        } catch (const basic_exeption& e) {
            // A module that does not parse keeps what it had; tolerant parsing lists every error with
            // its column.
            r.errors = parse_script(source.source, Parse_mode::module, r.id, true)->errors;
            if (r.errors.empty())
                r.errors.push_back({e.line(), 0, e.text()});
        }
        out.push_back(std::move(r));
    }
    link();
    return out;
}

const std::string& Script_namespace::module_name(int id) const {
    static const std::string none;
    std::shared_lock lock(mutex_);
    return id >= 1 && static_cast<std::size_t>(id) <= modules_.size() ? modules_[id - 1].name : none;
}

const std::string& Script_namespace::module_source(int id) const {
    static const std::string none;
    std::shared_lock lock(mutex_);
    return id >= 1 && static_cast<std::size_t>(id) <= modules_.size() ? modules_[id - 1].source : none;
}

int Script_namespace::find_module(const std::string& name) const {
    std::shared_lock lock(mutex_);
    for (std::size_t i = 0; i < modules_.size(); ++i)
        if (modules_[i].name == name)
            return static_cast<int>(i) + 1;
    return 0;
}

std::vector<int> Script_namespace::module_ids() const {
    std::shared_lock lock(mutex_);
    std::vector<int> out;
    for (std::size_t i = 0; i < modules_.size(); ++i)
        if (modules_[i].code)
            out.push_back(static_cast<int>(i) + 1);
    return out;
}

std::shared_ptr<const Script_code> Script_namespace::module_code(int id) const {
    std::shared_lock lock(mutex_);
    return id >= 1 && static_cast<std::size_t>(id) <= modules_.size() ? modules_[id - 1].code : nullptr;
}

Script_type* Script_namespace::add_type(Ref<Script_type> type) {
    std::unique_lock lock(mutex_);
    Script_type* t = type.get();
    types_[t->name_id()] = std::move(type);
    link();
    return t;
}

Script_type* Script_namespace::find_type(int name_id) const {
    // Constants evaluated while linking may create items: the linking thread holds the lock already.
    std::shared_lock lock(mutex_, std::defer_lock);
    if (linking_thread_ != std::this_thread::get_id())
        lock.lock();
    auto it = types_.find(name_id);
    return it == types_.end() ? nullptr : it->second.get();
}

Script_type* Script_namespace::find_type(std::string_view name) const {
    const int id = Name_registry::find(name);
    return id < 0 ? nullptr : find_type(id);
}

const Routine* Script_namespace::find_routine(int name_id) const {
    auto it = routines_.find(name_id);
    return it == routines_.end() ? nullptr : it->second;
}

const Routine* Script_namespace::find_method(int owner_id, int name_id) const {
    auto it = methods_.find(method_key(owner_id, name_id));
    return it == methods_.end() ? nullptr : it->second;
}

std::vector<const Routine*> Script_namespace::routines() const {
    std::shared_lock lock(mutex_);
    std::vector<const Routine*> out;
    for (const auto& m : modules_)
        if (m.code)
            for (const auto& r : m.code->routines)
                out.push_back(r.get());
    return out;
}

bool Script_namespace::find_constant(int name_id, Value& out) const {
    auto it = constants_.find(name_id);
    if (it == constants_.end())
        return false;
    out = it->second;
    return true;
}

std::vector<const Script_code::Invariant*> Script_namespace::invariants(int owner_id) const {
    std::shared_lock lock(mutex_);
    std::vector<const Script_code::Invariant*> out;
    for (const auto& m : modules_)
        if (m.code)
            for (const auto& inv : m.code->invariants)
                if (Name_registry::find(inv.owner) == owner_id)
                    out.push_back(&inv);
    return out;
}

void Script_namespace::link() {
    // Called under the write lock.
    routines_.clear();
    methods_.clear();
    constants_.clear();
    for (auto& [id, t] : types_)
        t->clear_script_methods();
    // Types that modules declare.
    for (auto& m : modules_) {
        if (!m.code)
            continue;
        for (const auto& decl : m.code->types) {
            const int id = Name_registry::intern(decl.name);
            auto it = types_.find(id);
            if (it == types_.end())
                it = types_.emplace(id, make_ref<Script_type>(decl.name)).first;
            for (const auto& [field, type] : decl.fields)
                if (!it->second->find(Name_registry::intern(field)))
                    it->second->add_field(field, type);
        }
    }
    for (auto& m : modules_) {
        if (!m.code)
            continue;
        for (auto& r : m.code->routines) {
            if (r->declared_only)
                continue;
            if (r->owner_id < 0) {
                routines_[r->name_id] = r.get();
                continue;
            }
            methods_[method_key(r->owner_id, r->name_id)] = r.get();
            auto it = types_.find(r->owner_id);
            if (it == types_.end())
                it = types_.emplace(r->owner_id, make_ref<Script_type>(r->owner)).first;
            Script_type::Member* mem = it->second->find_mutable(r->name_id);
            if (!mem) {
                mem = &it->second->add_operation(r->name, "variant", {});
            }
            mem->script = r.get();
        }
    }
    // Contracts join their method by owner and name.
    for (auto& m : modules_) {
        if (!m.code)
            continue;
        for (auto& c : m.code->contracts) {
            auto it =
                methods_.find(method_key(Name_registry::intern(c.owner), Name_registry::intern(c.name)));
            if (it == methods_.end())
                continue;
            auto* r = const_cast<Routine*>(it->second);
            r->pre = c.pre;
            r->post = c.post;
        }
    }
    // Constants are literal expressions or expressions over earlier constants, evaluated over this
    // namespace (not owned here: the aliasing pointer shares nothing).
    // The machine that evaluates them, with its whole stack, is made only for modules that have any.
    linking_thread_ = std::this_thread::get_id();
    std::unique_ptr<Script_machine> scratch;
    // A constant over a constant of a module listed later is evaluated on a later pass; one that
    // never evaluates (an unknown name, a cycle) is null.
    std::vector<const Script_code::Constant*> pending;
    for (auto& m : modules_)
        if (m.code)
            for (const auto& c : m.code->constants)
                pending.push_back(&c);
    auto define = [&](const Script_code::Constant& c, const Value& v) {
        if (c.owner.empty()) {
            constants_[c.name_id] = v;
        } else {
            auto it = types_.find(Name_registry::intern(c.owner));
            if (it != types_.end() && !it->second->find(c.name_id))
                it->second->add_constant(c.name, v);
        }
    };
    for (bool progress = true; progress && !pending.empty();) {
        progress = false;
        std::vector<const Script_code::Constant*> failed;
        for (const Script_code::Constant* c : pending) {
            if (!scratch)
                scratch = std::make_unique<Script_machine>(
                    std::shared_ptr<Script_namespace>(std::shared_ptr<void>(), this));
            try {
                define(*c, scratch->evaluate_node(c->value, Value()));
                progress = true;
            } catch (const basic_exeption&) {
                failed.push_back(c);
            }
        }
        pending = std::move(failed);
    }
    for (const Script_code::Constant* c : pending)
        define(*c, Value::null());
    linking_thread_ = std::thread::id();
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

std::vector<std::string> Script_namespace::missing_symbols() const {
    std::shared_lock lock(mutex_);
    std::vector<std::string> out;
    for (const auto& m : modules_) {
        if (!m.code)
            continue;
        for (const auto& r : m.code->routines)
            if (r->declared_only && r->owner_id < 0 && !routines_.count(r->name_id))
                out.push_back(r->name);
            else if (r->declared_only && r->owner_id >= 0 &&
                     !methods_.count(method_key(r->owner_id, r->name_id)))
                out.push_back(r->owner + "::" + r->name);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Script_machine

Script_machine::Script_machine(std::shared_ptr<Script_namespace> ns)
    : ns_(ns ? std::move(ns) : Script_namespace::default_namespace()), stack_(stack_size) {
    frames_.reserve(max_frames);
}

Script_machine::Value_stack::Value_stack(std::size_t capacity)
    : slots_(static_cast<Value*>(::operator new(capacity * sizeof(Value)))) {}

Script_machine::Value_stack::~Value_stack() {
    std::destroy_n(slots_, built_);
    ::operator delete(slots_);
}

void Script_machine::Value_stack::build(std::size_t end) {
    std::uninitialized_value_construct(slots_ + built_, slots_ + end);
    built_ = end;
}

Script_machine::~Script_machine() = default;

int script_frames_on_this_thread() noexcept {
    return t_frames_on_thread;
}

Script_machine& Script_machine::current() {
    thread_local std::unique_ptr<Script_machine> machine;
    if (!machine)
        machine = std::make_unique<Script_machine>();
    return *machine;
}

void Script_machine::set_namespace(std::shared_ptr<Script_namespace> ns) {
    ns_ = ns ? std::move(ns) : Script_namespace::default_namespace();
    initialised_generation_ = 0;
}

void Script_machine::ensure_initialised() {
    const std::uint64_t gen = ns_->generation();
    if (gen == initialised_generation_ || depth_ > 0)
        return;
    initialised_generation_ = gen;
    // Each module's own statements (its `dim` globals and set-up) run once per machine and build.
    for (int id : ns_->module_ids()) {
        auto code = ns_->module_code(id);
        if (!code || !code->root || code->root->kids.empty())
            continue;
        run(*code, Value());
    }
}

Value* Script_machine::global_slot(int id, bool create) {
    if (id < 0)
        return nullptr;
    const std::size_t c = static_cast<std::size_t>(id) / global_chunk;
    if (c >= globals_.size()) {
        if (!create)
            return nullptr;
        globals_.resize(c + 1);
    }
    if (!globals_[c]) {
        if (!create)
            return nullptr;
        globals_[c] = std::make_unique<Global[]>(global_chunk);
    }
    Global& g = globals_[c][static_cast<std::size_t>(id) % global_chunk];
    if (!g.defined && !create)
        return nullptr;
    g.defined = true;
    return &g.value;
}

Value* Script_machine::global_slot(std::string_view name, bool create) {
    return global_slot(create ? Name_registry::intern(name) : Name_registry::find(name), create);
}

bool Script_machine::is_global_defined(int id) const {
    if (id < 0)
        return false;
    const std::size_t c = static_cast<std::size_t>(id) / global_chunk;
    return c < globals_.size() && globals_[c] &&
           globals_[c][static_cast<std::size_t>(id) % global_chunk].defined;
}

std::vector<std::pair<std::string, Value>> Script_machine::defined_globals() const {
    std::vector<std::pair<std::string, Value>> out;
    for (std::size_t c = 0; c < globals_.size(); ++c)
        if (globals_[c])
            for (std::size_t i = 0; i < global_chunk; ++i)
                if (globals_[c][i].defined)
                    out.emplace_back(Name_registry::spelling(static_cast<int>(c * global_chunk + i)),
                                     globals_[c][i].value);
    return out;
}

void Script_machine::push_frame(const Routine* r, int locals, const std::vector<std::string>* names,
                                const Value& self, int module, int line) {
    if (depth_ == 0) {
        stack_floor_ = stack_floor();
        // Requests made before this run are not for it.
        interrupts_seen_ = g_interrupt_requests.load(std::memory_order_relaxed);
        run_started_ms_ = last_poll_ms_ = now_ms();
        ticks_ = 0;
    }
    if (frames_.size() >= max_frames || depth_ >= max_depth ||
        stack_top_ + static_cast<std::size_t>(locals) > stack_size || stack_exhausted(stack_floor_))
        throw basic_exeption(err_recursion, "Script_machine::call - calls nested too deeply", "", module,
                             line);
    frames_.emplace_back();
    top_ = &frames_.back();
    top_->routine = r;
    top_->locals = stack_.reach(stack_top_ + static_cast<std::size_t>(locals)) + stack_top_;
    top_->local_count = locals;
    top_->local_names = names;
    top_->self = self;
    top_->module = module;
    top_->line = line;
    stack_top_ += static_cast<std::size_t>(locals);
    ++depth_;
    ++t_frames_on_thread;
}

void Script_machine::pop_frame() {
    VQ_ASSERT(top_ != nullptr && depth_ > 0 && !frames_.empty(), "a frame popped that was never pushed");
    VQ_ASSERT(stack_top_ >= static_cast<std::size_t>(top_->local_count), "a frame's locals past the stack");
    kernel::settle_change_stamp();
    for (int i = 0; i < top_->local_count; ++i)
        top_->locals[i] = Value();
    stack_top_ -= static_cast<std::size_t>(top_->local_count);
    frames_.pop_back();
    top_ = frames_.empty() ? nullptr : &frames_.back();
    --depth_;
    --t_frames_on_thread;
}

template <class Body> void Script_machine::run_in_pushed_frame(Body&& body) {
    try {
        body();
    } catch (basic_exeption& e) {
        e.set_position(top_->module, top_->line);
        if (debugger)
            debugger->on_error(*this, e);
        pop_frame();
        throw;
    } catch (const std::bad_alloc&) {
        out_of_memory();
    } catch (const std::length_error&) {
        out_of_memory();
    } catch (...) {
        pop_frame();
        throw;
    }
    pop_frame();
}

namespace {

// A script that fails or is stopped takes back what it changed in the items, so the project is left
// as it was before it, not half done. What runs nested inside it is part of it; the whole of a run
// that ends well stays for the caller to commit as one step.
template <class Body> Value all_or_nothing(int depth, Body&& body) {
    qThread* thread = depth == 0 ? Qarta_server::get_current_calling_thread() : nullptr;
    if (thread == nullptr)
        return body();
    const qThread::Change_mark mark = thread->mark_changes();
    const kernel::handle_t handle = thread->get_handle();
    try {
        return body();
    } catch (...) {
        // Looked up again: the script may have ended its kernel thread.
        if (qThread* still = Qarta_server::instance().find_qthread(handle); still == thread)
            thread->rollback_to(mark);
        throw;
    }
}

} // namespace

Value Script_machine::run(const Script_code& code, const Value& self) {
    return all_or_nothing(depth_, [&] { return run_frame(code, self); });
}

Value Script_machine::run_frame(const Script_code& code, const Value& self) {
    if (depth_ == 0)
        ensure_initialised();
    push_frame(nullptr, std::max(code.local_count, 1), &code.local_names, self, code.module,
               code.root ? code.root->line : 0);
    top_->element = element;
    Value last;
    run_in_pushed_frame([&] {
        if (code.root)
            exec(code.root, last);
    });
    return last;
}

Value Script_machine::call(const Routine& r, const Value& self, Args args) {
    return all_or_nothing(depth_, [&] {
        if (depth_ == 0)
            ensure_initialised();
        return call_routine(r, self, args);
    });
}

Value Script_machine::call_global(std::string_view name, Args args) {
    const int id = Name_registry::find(name);
    const Routine* r = id < 0 ? nullptr : ns_->find_routine(id);
    if (!r)
        throw basic_exeption(err_unknown_name,
                             "Script_machine::call - no routine '" + std::string(name) + "'");
    return call(*r, Value(), args);
}

Value Script_machine::call_routine(const Routine& r, const Value& self, Args args) {
    if (r.declared_only || !r.body)
        throw basic_exeption(err_unknown_name, "routine '" + r.name + "' is declared but not defined");
    if (args.size() > r.params.size())
        throw basic_exeption(err_argument_count, "'" + r.name + "' takes " + std::to_string(r.params.size()) +
                                                     " arguments, " + std::to_string(args.size()) + " given");
    push_frame(&r, r.local_count, &r.local_names, self, r.module, r.line);
    for (std::size_t i = 0; i < args.size(); ++i)
        top_->locals[i + 1] = args[i];
    // The time of each run goes to the routine's measured time, however the run ends.
    struct Timed {
        const Routine* routine;
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        ~Timed() {
            record_routine_timing(routine, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count());
        }
    } timed{&r};
    Value result;
    run_in_pushed_frame([&] {
        // Assignments do not check for a stop (see exec_assign): calls that nest without a loop,
        // however many, are stopped here.
        check_interrupt(r.body);
        for (const Node* pre : r.pre)
            if (!to_bool(eval(pre)))
                throw basic_exeption(err_contract, "precondition of " + r.owner + "::" + r.name + " failed",
                                     "", pre->module, pre->line);
        Value last;
        exec(r.body, last);
        result = top_->locals[0];
        for (const Node* post : r.post)
            if (!to_bool(eval(post)))
                throw basic_exeption(err_contract, "postcondition of " + r.owner + "::" + r.name + " failed",
                                     "", post->module, post->line);
    });
    return result;
}

bool Script_machine::raise_event(Script_item& item, int event_id, Args args, Value* result) {
    const Routine* handler = item.type().event_handler(event_id);
    if (!handler)
        return false;
    Value r = call(*handler, Value::from_object(&item), args);
    if (result)
        *result = std::move(r);
    return true;
}

std::vector<int> Script_machine::check_invariants(Script_object& item) {
    std::vector<int> failed;
    const int owner = Name_registry::find(item.type_name());
    if (owner < 0)
        return failed;
    const Value self = Value::from_object(&item);
    for (const auto* inv : ns_->invariants(owner)) {
        bool ok = false;
        try {
            ok = to_bool(evaluate_node(inv->expr, self));
        } catch (const basic_exeption&) {
            ok = false;
        }
        if (!ok)
            failed.push_back(inv->line);
    }
    return failed;
}

Value Script_machine::evaluate_node(const Node* n, const Value& self) {
    push_frame(nullptr, 1, nullptr, self, n->module, n->line);
    try {
        Value v = eval(n);
        pop_frame();
        return v;
    } catch (...) {
        pop_frame();
        throw;
    }
}

Value Script_machine::evaluate_here(const Script_code& code) {
    if (!top_ || !code.root)
        return Value();
    const int line = top_->line, module = top_->module;
    const bool saved = names_see_locals_;
    names_see_locals_ = true;
    Value v;
    try {
        v = eval(code.root);
    } catch (...) {
        names_see_locals_ = saved;
        top_->line = line;
        top_->module = module;
        throw;
    }
    names_see_locals_ = saved;
    top_->line = line;
    top_->module = module;
    return v;
}

void Script_machine::error(const Node* at, int code, const std::string& text) {
    throw basic_exeption(code, text, "", at ? at->module : 0, at ? at->line : 0);
}

void Script_machine::out_of_memory() {
    // The frame's values go first: they are what filled the heap, and the error's text needs room.
    const int module = top_->module, line = top_->line;
    pop_frame();
    throw basic_exeption(err_out_of_memory, "not enough memory for the script", "", module, line);
}

void Script_machine::too_deep(const Node* at) {
    error(at, err_recursion, "expressions or calls nested too deeply");
}

void request_script_interrupt() {
    g_interrupt_requests.fetch_add(1, std::memory_order_relaxed);
}

void set_script_time_limit(unsigned milliseconds) {
    g_time_limit_ms.store(milliseconds, std::memory_order_relaxed);
}

unsigned script_time_limit() {
    return g_time_limit_ms.load(std::memory_order_relaxed);
}

void set_script_interrupt_poll(bool (*poll)()) {
    t_interrupt_poll = poll;
}

void Script_machine::slow_interrupt_check(const Node* n) {
    ticks_ = 0;
    kernel::settle_change_stamp();
    bool stop = g_interrupt_requests.load(std::memory_order_relaxed) != interrupts_seen_;
    const std::uint64_t now = now_ms();
    const unsigned limit = g_time_limit_ms.load(std::memory_order_relaxed);
    if (!stop && limit != 0 && now - run_started_ms_ >= limit)
        stop = true;
    if (!stop && t_interrupt_poll != nullptr && now - last_poll_ms_ >= 50) {
        last_poll_ms_ = now;
        stop = t_interrupt_poll();
    }
    if (!stop)
        return;
    interrupts_seen_ = g_interrupt_requests.load(std::memory_order_relaxed);
    // Ends the outermost run too: a time limit stays passed, a request is asked again.
    run_started_ms_ = limit != 0 ? now - limit : now;
    error(n, err_interrupted, "the script was interrupted");
}

[[gnu::always_inline]] inline void Script_machine::statement_hook(const Node* n) {
    // The change stamp that the writes made so far owe is advanced before anything that may reach
    // outside the machine (a call, a read through the host, a wait): see exec_assign.
    kernel::settle_change_stamp();
    check_interrupt(n);
    stand_at(n);
    if (debugger)
        debugger->on_statement(*this, n);
}

// ---- statements

// Made in place where a loop runs its body: a call of its own for every turn cost more than the body
// of a few assignments.
[[gnu::always_inline]] inline Flow Script_machine::exec_seq(const Node* n, Value& last) {
    for (const Node* s : n->kids) {
        if (s->kind == Nk::assign) {
            run_assign(s, last);
            continue;
        }
        Flow f = exec(s, last);
        if (f != Flow::normal)
            return f;
    }
    return Flow::normal;
}

Flow Script_machine::exec(const Node* n, Value& last) {
    if (stack_exhausted(stack_floor_)) [[unlikely]]
        too_deep(n);
    switch (n->kind) {
    case Nk::seq:
        return exec_seq(n, last);
    case Nk::assign:
        run_assign(n, last);
        return Flow::normal;
    case Nk::dim: {
        statement_hook(n);
        Value v = n->kids.empty() ? Value() : eval(n->kids[0]);
        if (n->slot >= 0)
            top_->locals[n->slot] = v;
        else
            *global_slot(n->name) = v;
        return Flow::normal;
    }
    case Nk::if_:
        if (n->flags & nf_stmt) {
            statement_hook(n);
            const std::size_t pairs = (n->kids.size() - ((n->flags & nf_has_else) ? 1 : 0)) / 2;
            for (std::size_t i = 0; i < pairs; ++i) {
                if (to_bool(eval(n->kids[2 * i])))
                    return exec(n->kids[2 * i + 1], last);
            }
            if (n->flags & nf_has_else)
                return exec(n->kids.back(), last);
            last = Value::null();
            return Flow::normal;
        }
        break;
    case Nk::while_: {
        statement_hook(n);
        bool first = n->op == 1;
        const Node* cond = n->kids[0];
        for (;;) {
            if (!first) {
                // A whole-number condition, the usual one, straight to its evaluation.
                Value holds;
                if (!((cond->flags & nf_arith) && run_whole(cond, holds)))
                    holds = eval(cond);
                if (!to_bool(holds))
                    break;
            }
            first = false;
            Flow f = exec_body(n->kids[1], last);
            if (f == Flow::exit_loop)
                break;
            if (f != Flow::normal)
                return f;
            if (debugger)
                statement_hook(n);
            else
                check_interrupt(n);
        }
        return Flow::normal;
    }
    case Nk::for_: {
        statement_hook(n);
        const bool has_step = n->flags & nf_has_step;
        Value from = eval(n->kids[0]);
        Value to = eval(n->kids[1]);
        Value step = has_step ? eval(n->kids[2]) : Value::from_long(1);
        const Node* body = n->kids[has_step ? 3 : 2];
        Value* var = n->slot >= 0 ? &top_->locals[n->slot] : global_slot(n->name);
        const bool whole = from.type() == Vt::long_ && to.type() == Vt::long_ && step.type() == Vt::long_;
        if (whole) {
            const std::int32_t s = step.raw_long();
            if (s == 0)
                error(n, err_generic, "'for' with a step of 0");
            return s > 0 ? for_whole<true>(n, *var, from.raw_long(), to.raw_long(), s, body, last)
                         : for_whole<false>(n, *var, from.raw_long(), to.raw_long(), s, body, last);
        } else {
            const double s = to_double(step), end = to_double(to);
            if (s == 0)
                error(n, err_generic, "'for' with a step of 0");
            for (double i = to_double(from); s > 0 ? i <= end : i >= end; i += s) {
                *var = number_or_long(i);
                Flow f = exec_body(body, last);
                if (f == Flow::exit_loop)
                    break;
                if (f != Flow::normal)
                    return f;
                check_interrupt(n);
                i = to_double(*var);
            }
        }
        return Flow::normal;
    }
    case Nk::for_each: {
        statement_hook(n);
        Value coll = eval(n->kids[0]);
        Script_object* c = object_of(coll);
        if (!c || !c->is_collection())
            error(n, err_not_collection, "'for each' needs a collection");
        Value* var = n->slot >= 0 ? &top_->locals[n->slot] : global_slot(n->name);
        for (std::size_t i = 0; i < c->size(); ++i) {
            *var = c->at(i);
            Flow f = exec_body(n->kids[1], last);
            if (f == Flow::exit_loop)
                break;
            if (f != Flow::normal)
                return f;
            check_interrupt(n);
        }
        return Flow::normal;
    }
    case Nk::return_:
        statement_hook(n);
        if (!n->kids.empty()) {
            top_->locals[0] = eval(n->kids[0]);
            last = top_->locals[0];
        }
        return Flow::ret;
    case Nk::exit_:
        statement_hook(n);
        if (n->op == lx::kw_for || n->op == lx::kw_while || n->op == lx::kw_do)
            return Flow::exit_loop;
        return Flow::exit_routine;
    case Nk::error:
        error(n, err_syntax, "syntax error: " + n->text);
    default:
        break;
    }
    statement_hook(n);
    last = eval(n);
    return Flow::normal;
}

void Script_machine::assign(const Node* target, const Value& v) {
    switch (target->kind) {
    case Nk::local:
        top_->locals[target->slot] = v;
        return;
    case Nk::name: {
        // A bare name may reach a member that does something when set: the check for a stop
        // keeps its old place before it.
        check_interrupt(target);
        if (target->special != Special::none)
            error(target, err_read_only, "'" + target->text + "' cannot be assigned");
        // The call site remembers where the name was found, or that self has no such member: a
        // global assigned in a loop is then not looked up by its text each time.
        const Member_name mn{target->name, target->text, &target->member_cache};
        if (top_->iteration > 0) {
            if (Script_object* e = object_of(top_->element);
                e && e->has_member(mn) && e->set_member(*this, mn, v))
                return;
        }
        if (Script_object* s = object_of(top_->self); s && self_has(*s, target)) {
            if (!s->set_member(*this, mn, v))
                error(target, err_read_only, "member '" + target->text + "' cannot be assigned");
            return;
        }
        copy_written(*global_slot(target->name), v);
        return;
    }
    case Nk::member: {
        Value tmp;
        const Value& obj = operand(target->kids[0], tmp);
        Script_object* o = object_of(obj);
        if (!o)
            error(target, err_unknown_name, "member '" + target->text + "' of a null value");
        if (Value* f = remembered_field(*o, target->member_cache)) {
            copy_written(*f, v);
            return;
        }
        if (!o->set_member(*this, Member_name{target->name, target->text, &target->member_cache}, v))
            error(target, o->has_member({target->name, target->text}) ? err_read_only : err_unknown_name,
                  "cannot assign '" + target->text + "' of " + o->type_name());
        return;
    }
    case Nk::call: {
        // a(n) = v: an element of a collection.
        Value coll = eval(target->kids[0]);
        Script_object* c = object_of(coll);
        if (!c || !c->is_collection() || target->kids.size() != 2)
            error(target, err_not_collection, "only a collection element can be assigned with '(n)'");
        const Value index = eval(target->kids[1]);
        const std::int64_t i = index_of(index);
        if (i < 1 || static_cast<std::uint64_t>(i) > c->size() ||
            !c->set_at(static_cast<std::size_t>(i - 1), v))
            error(target, err_index, "index " + to_text(index) + " out of range");
        return;
    }
    default:
        error(target, err_syntax, "this expression cannot be assigned");
    }
}

// ---- expressions

Value Script_machine::special_value(Special s) {
    switch (s) {
    case Special::self:
    case Special::this_:
        return top_->self;
    case Special::element:
        return top_->element;
    case Special::system:
        return Value::from_object(ns_->system_ref().get());
    case Special::settings:
        return settings_root ? Value::from_object(settings_root) : Value::null();
    case Special::data:
        return data_root ? Value::from_object(data_root) : Value::null();
    case Special::none:
        break;
    }
    return Value();
}

Value Script_machine::eval(const Node* n) {
    if (stack_exhausted(stack_floor_)) [[unlikely]]
        too_deep(n);
    kernel::settle_change_stamp();
    switch (n->kind) {
    case Nk::literal:
        return n->lit;
    case Nk::local:
        return top_->locals[n->slot];
    case Nk::name:
        return eval_name(n);
    case Nk::member:
        return eval_member(n);
    case Nk::call:
        return eval_call(n);
    case Nk::binary: {
        if (n->flags & nf_num) {
            Value out;
            if ((n->flags & nf_arith) && run_whole(n, out))
                return out;
            if (eval_num(n, out))
                return out;
        }
        return eval_binary(n);
    }
    case Nk::and_:
        if (in_chain(n->kids[0]))
            return eval_chain(n);
        return Value::from_bool(to_bool(eval(n->kids[0])) && to_bool(eval(n->kids[1])));
    case Nk::or_:
        if (in_chain(n->kids[0]))
            return eval_chain(n);
        return Value::from_bool(to_bool(eval(n->kids[0])) || to_bool(eval(n->kids[1])));
    case Nk::unary: {
        Value v = eval(n->kids[0]);
        if (n->op == lx::kw_not)
            return Value::from_bool(!to_bool(v));
        switch (v.type()) {
        case Vt::long_:
        case Vt::boolean:
            if (v.raw_long() == INT32_MIN)
                return Value::from_number(2147483648.0);
            return Value::from_long(-v.raw_long());
        case Vt::number:
            return Value::from_number(-v.raw_number());
        case Vt::empty:
        case Vt::null:
            return Value::from_long(0);
        default:
            type_error("negation", v, v);
        }
    }
    case Nk::if_:
        return eval_if(n);
    case Nk::seq: {
        Value last;
        exec_seq(n, last);
        return last;
    }
    case Nk::new_: {
        Script_type* t = ns_->find_type(n->name);
        if (!t)
            error(n, err_unknown_name, "no type '" + n->text + "'");
        // A type with its own maker makes its items there; one that makes none for scripts gives null.
        if (t->item_maker) {
            Ref<Script_item> made = t->item_maker(Ref<Script_type>(t));
            return made ? Value::from_object(Ref<Script_object>(made.get())) : Value();
        }
        return Value::from_object(make_ref<Script_item>(Ref<Script_type>(t)));
    }
    case Nk::error:
        error(n, err_syntax, "syntax error: " + n->text);
    default: {
        // A statement used where a value is wanted (an `if` block inside an expression sequence).
        Value last;
        exec(n, last);
        return last;
    }
    }
}

Value Script_machine::eval_chain(const Node* n) {
    // The operators from the innermost up; the innermost left operand starts the value.
    // Short runs, the usual ones, are kept without a heap block.
    const Node* few[16];
    std::vector<const Node*> many;
    std::size_t count = 0;
    const Node* p = n;
    do {
        if (count < 16) {
            few[count] = p;
        } else {
            if (count == 16)
                many.assign(few, few + 16);
            many.push_back(p);
        }
        ++count;
        p = p->kids[0];
    } while (in_chain(p));
    const Node* const* ops = count <= 16 ? few : many.data();
    Value acc = eval(p);
    // Runs of `&` build one text in place instead of copying it at every step.
    std::string text;
    bool joining = false;
    for (std::size_t k = count; k-- > 0;) {
        const Node* op = ops[k];
        if (op->kind == Nk::binary && op->op == lx::op_concat) {
            if (!joining) {
                text = to_text(acc);
                joining = true;
            }
            Value tb;
            const std::string add = to_text(operand(op->kids[1], tb));
            if (add.size() > text_limit || text.size() > text_limit - add.size())
                text_too_long(text_limit);
            text += add;
            continue;
        }
        if (joining) {
            acc = Value::from_text(std::move(text));
            text.clear();
            joining = false;
        }
        switch (op->kind) {
        case Nk::and_:
            acc = Value::from_bool(to_bool(acc) && to_bool(eval(op->kids[1])));
            break;
        case Nk::or_:
            acc = Value::from_bool(to_bool(acc) || to_bool(eval(op->kids[1])));
            break;
        default: {
            Value tb;
            const Value& b = operand(op->kids[1], tb);
            Value out;
            if (number_binary(op->op, acc, b, out))
                acc = std::move(out);
            else
                acc = binary_values(op, acc, b);
            break;
        }
        }
    }
    if (joining)
        acc = Value::from_text(std::move(text));
    return acc;
}

Value Script_machine::eval_if(const Node* n) {
    const std::size_t pairs = (n->kids.size() - ((n->flags & nf_has_else) ? 1 : 0)) / 2;
    for (std::size_t i = 0; i < pairs; ++i)
        if (to_bool(eval(n->kids[2 * i])))
            return eval(n->kids[2 * i + 1]);
    if (n->flags & nf_has_else)
        return eval(n->kids.back());
    return Value::null();
}

Value Script_machine::eval_name(const Node* n) {
    if (n->special != Special::none)
        return special_value(n->special);
    if (const Value* g = plain_global(n))
        return *g;
    const Member_name mn{n->name, n->text, &n->member_cache};
    Value out;
    if (names_see_locals_ && top_->local_names) {
        const auto& names = *top_->local_names;
        for (std::size_t i = 0; i < names.size() && i < static_cast<std::size_t>(top_->local_count); ++i)
            if (!names[i].empty() && Name_registry::find(names[i]) == n->name)
                return top_->locals[i];
    }
    if (top_->iteration > 0)
        if (Script_object* e = object_of(top_->element); e && e->get_member(*this, mn, out))
            return out;
    if (Script_object* s = object_of(top_->self); s && s->get_member(*this, mn, out))
        return out;
    if (is_global_defined(n->name))
        return *global_slot(n->name, false);
    if (const Routine* r = ns_->find_routine(n->name))
        return call_routine(*r, Value(), {});
    if (ns_->find_constant(n->name, out))
        return out;
    if (ns_->system().get_member(*this, mn, out))
        return out;
    error(n, err_unknown_name, "unknown name '" + n->text + "'");
}

Value Script_machine::eval_member(const Node* n) {
    Value tmp;
    const Value& obj = operand(n->kids[0], tmp);
    Script_object* o = object_of(obj);
    if (!o)
        error(n, err_unknown_name, "member '" + n->text + "' of a " + type_name(obj.type()) + " value");
    if (const Value* f = remembered_field(*o, n->member_cache))
        return *f;
    Value out;
    if (o->get_member(*this, Member_name{n->name, n->text, &n->member_cache}, out))
        return out;
    if (o->is_collection()) {
        bool handled = false;
        out = collection_member(*o, n->name, handled);
        if (handled)
            return out;
    }
    error(n, err_unknown_name, o->type_name() + " has no member '" + n->text + "'");
}

Value Script_machine::collection_member(Script_object& c, int id, bool& handled) {
    const Ids& k = ids();
    handled = true;
    const std::size_t size = c.size();
    if (id == k.first || id == k.get_first)
        return size ? c.at(0) : Value::null();
    if (id == k.last)
        return size ? c.at(size - 1) : Value::null();
    if (id == k.count || id == k.size)
        return Value::from_long(static_cast<std::int32_t>(size));
    if (id == k.is_empty)
        return Value::from_bool(size == 0);
    // The collection offered as the list a choice is made from: the collection itself.
    if (id == k.as_choice)
        return Value::from_object(&c);
    if (id == k.not_empty)
        return Value::from_bool(size != 0);
    if (id == k.sum) {
        Value acc = Value::from_long(0);
        for (std::size_t i = 0; i < size; ++i)
            acc = arith(lx::op_plus, acc, c.at(i), text_limit);
        return acc;
    }
    handled = false;
    return Value();
}

Value Script_machine::collection_operation(Script_object& c, const Node* call, const Node* member,
                                           bool& handled) {
    const Ids& k = ids();
    const int id = member->name;
    handled = true;
    const std::size_t size = c.size();
    const Node* arg = call->kids.size() > 1 ? call->kids[1] : nullptr;
    if (!arg) {
        return collection_member(c, id, handled);
    }
    Frame& f = *top_;
    Element_scope scope(f);
    auto value_at = [&](std::size_t i) {
        f.element = c.at(i);
        return eval(arg);
    };
    if (id == k.select || id == k.reject) {
        auto out = make_ref<Script_list>(c.type_name());
        for (std::size_t i = 0; i < size; ++i)
            if (to_bool(value_at(i)) == (id == k.select))
                out->push_back(c.at(i));
        return Value::from_object(out);
    }
    if (id == k.for_all) {
        // Every element runs, even after a false answer: the argument may act on each one.
        bool all = true;
        for (std::size_t i = 0; i < size; ++i)
            if (!to_bool(value_at(i)))
                all = false;
        return Value::from_bool(all);
    }
    if (id == k.exists) {
        for (std::size_t i = 0; i < size; ++i)
            if (to_bool(value_at(i)))
                return Value::from_bool(true);
        return Value::from_bool(false);
    }
    if (id == k.one) {
        int hits = 0;
        for (std::size_t i = 0; i < size && hits < 2; ++i)
            hits += to_bool(value_at(i));
        return Value::from_bool(hits == 1);
    }
    if (id == k.count) {
        std::int32_t hits = 0;
        for (std::size_t i = 0; i < size; ++i)
            hits += to_bool(value_at(i));
        return Value::from_long(hits);
    }
    if (id == k.first || id == k.any) {
        for (std::size_t i = 0; i < size; ++i)
            if (to_bool(value_at(i)))
                return c.at(i);
        return Value::null();
    }
    if (id == k.collect) {
        auto out = make_ref<Script_list>();
        for (std::size_t i = 0; i < size; ++i)
            out->push_back(value_at(i));
        return Value::from_object(out);
    }
    if (id == k.sum || id == k.avg) {
        Value acc = Value::from_long(0);
        for (std::size_t i = 0; i < size; ++i)
            acc = arith(lx::op_plus, acc, value_at(i), text_limit);
        if (id == k.avg)
            return size ? Value::from_number(to_double(acc) / static_cast<double>(size)) : Value::null();
        return acc;
    }
    if (id == k.min || id == k.max) {
        Value best = Value::null();
        for (std::size_t i = 0; i < size; ++i) {
            Value v = value_at(i);
            if (i == 0 || (id == k.min ? values_order(v, best) < 0 : values_order(v, best) > 0))
                best = std::move(v);
        }
        return best;
    }
    if (id == k.is_unique) {
        std::vector<Value> seen;
        for (std::size_t i = 0; i < size; ++i) {
            Value v = value_at(i);
            for (const Value& s : seen)
                if (values_equal(s, v))
                    return Value::from_bool(false);
            seen.push_back(std::move(v));
        }
        return Value::from_bool(true);
    }
    if (id == k.sorted_by) {
        std::vector<std::pair<Value, Value>> keyed;
        for (std::size_t i = 0; i < size; ++i)
            keyed.emplace_back(value_at(i), c.at(i));
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return values_order(a.first, b.first) < 0; });
        auto out = make_ref<Script_list>(c.type_name());
        for (auto& [key, v] : keyed)
            out->push_back(std::move(v));
        return Value::from_object(out);
    }
    handled = false;
    return Value();
}

Value Script_machine::index_value(const Value& target, Args args, const Node* at) {
    Script_object* c = object_of(target);
    if (!c || !c->is_collection())
        error(at, err_not_collection,
              std::string("a ") + type_name(target.type()) + " value cannot be indexed");
    if (args.size() != 1)
        error(at, err_argument_count, "an index takes one argument");
    const std::int64_t i = index_of(args[0]);
    if (i < 1 || static_cast<std::uint64_t>(i) > c->size())
        error(at, err_index, "index " + to_text(args[0]) + " out of range 1.." + std::to_string(c->size()));
    return c->at(static_cast<std::size_t>(i - 1));
}

Value Script_machine::create_new_element(Script_object& c, Args args) {
    Ref<Script_object> e = c.create_element(*this);
    if (!e)
        throw basic_exeption(err_not_collection, c.type_name() + " cannot create elements");
    if (!args.empty() && args[0].type() == Vt::text && !args[0].raw_text().empty()) {
        // The initialisation text runs as statements with the new element bound.
        auto code = parse_script(args[0].raw_text(), Parse_mode::statements, top_ ? top_->module : 0);
        Value saved = element;
        element = Value::from_object(e);
        try {
            run(*code, top_ ? top_->self : Value());
        } catch (...) {
            element = saved;
            throw;
        }
        element = saved;
    }
    return Value::from_object(e);
}

bool Script_machine::set_caller_argument(std::size_t i, const Value& v) {
    const Node* call = host_call_.call;
    // Only the operation itself, in the frame that called it: a script it runs in turn has frames of
    // its own and no say over its caller's variables.
    if (call == nullptr || host_call_.frames != frames_.size() || i + 1 >= call->kids.size())
        return false;
    const Node* argument = call->kids[i + 1];
    if (argument->kind == Nk::local) {
        top_->locals[argument->slot] = v;
        return true;
    }
    if (argument->kind != Nk::name || argument->special != Special::none)
        return false;
    assign(argument, v);
    return true;
}

Value Script_machine::eval_call(const Node* n) {
    const Node* callee = n->kids[0];
    const std::size_t argc = n->kids.size() - 1;
    // Arguments live on the stack of this call only, and only as many as it has are made: a call
    // in a loop does not make and end six values each time.
    struct Small_args {
        alignas(Value) unsigned char room[6 * sizeof(Value)];
        std::size_t made = 0;
        Value* at() noexcept { return std::launder(reinterpret_cast<Value*>(room)); }
        ~Small_args() {
            for (std::size_t i = made; i-- > 0;)
                at()[i].~Value();
        }
    } argv_small;
    std::unique_ptr<Value[]> argv_big;
    Value* argv;
    if (argc > 6) {
        argv_big = std::make_unique<Value[]>(argc);
        argv = argv_big.get();
    } else {
        argv = argv_small.at();
        for (; argv_small.made < argc; ++argv_small.made)
            ::new (static_cast<void*>(argv + argv_small.made)) Value();
    }
    // Locals and literals are copied in place, without an evaluation step.
    auto eval_args = [&]() __attribute__((always_inline)) {
        for (std::size_t i = 0; i < argc; ++i)
            if (const Value& v = operand(n->kids[i + 1], argv[i]); &v != &argv[i])
                argv[i] = v;
    };
    const Args args(argv, argc);

    if (callee->kind == Nk::member) {
        Value tmp;
        const Value& obj = operand(callee->kids[0], tmp);
        Script_object* o = object_of(obj);
        if (!o)
            error(callee, err_unknown_name,
                  "'" + callee->text + "' called on a " + type_name(obj.type()) + " value");
        if ((n->flags & nf_lazy) && o->is_collection()) {
            bool handled = false;
            Value r = collection_operation(*o, n, callee, handled);
            if (handled)
                return r;
        }
        eval_args();
        if (argc == 1 && typeid(*o) == typeid(Script_list)) {
            // A plain list answers no call by these names itself: its element is read here.
            const Ids& k = ids();
            if ((callee->name == k.at || callee->name == k.item) && argv[0].type() == Vt::long_) {
                const auto& list = static_cast<const Script_list&>(*o);
                if (const std::int32_t i = argv[0].raw_long();
                    i >= 1 && static_cast<std::size_t>(i) <= list.Script_list::size())
                    return list.Script_list::at(static_cast<std::size_t>(i) - 1);
            }
        }
        Value out;
        {
            const Host_call_scope host(*this, n);
            if (o->call_member(*this, Member_name{callee->name, callee->text}, args, out))
                return out;
        }
        if (o->is_collection()) {
            const Ids& k = ids();
            if (callee->name == k.create_new_element)
                return create_new_element(*o, args);
            if (callee->name == k.at || callee->name == k.item)
                return index_value(obj, args, n);
            if (callee->name == k.includes && argc == 1) {
                for (std::size_t i = 0; i < o->size(); ++i)
                    if (o->at(i).type() == argv[0].type() && values_equal(o->at(i), argv[0]))
                        return Value::from_bool(true);
                return Value::from_bool(false);
            }
            if (argc == 0) {
                bool handled = false;
                out = collection_member(*o, callee->name, handled);
                if (handled)
                    return out;
            }
        }
        // A property holding a collection, indexed: self.Rows(2).
        if (o->get_member(*this, Member_name{callee->name, callee->text}, out) && argc == 1 &&
            object_of(out) && object_of(out)->is_collection())
            return index_value(out, args, n);
        error(callee, err_unknown_name, o->type_name() + " has no operation '" + callee->text + "'");
    }

    if (callee->kind == Nk::name && callee->special == Special::none) {
        eval_args();
        const Member_name mn{callee->name, callee->text};
        Value out;
        const Host_call_scope host(*this, n);
        if (top_->iteration > 0)
            if (Script_object* e = object_of(top_->element); e && e->call_member(*this, mn, args, out))
                return out;
        if (Script_object* s = object_of(top_->self); s && s->call_member(*this, mn, args, out))
            return out;
        if (is_global_defined(callee->name))
            return index_value(*global_slot(callee->name, false), args, n);
        if (const Routine* r = ns_->find_routine(callee->name))
            return call_routine(*r, Value(), args);
        if (ns_->system().call_member(*this, mn, args, out))
            return out;
        error(callee, err_unknown_name, "unknown routine '" + callee->text + "'");
    }

    // Any other value followed by (n) is indexed.
    Value target = eval(callee);
    eval_args();
    return index_value(target, args, n);
}

namespace {

// A plain number as the arithmetic without values holds it: whole (a 32-bit value in 64 bits) or
// fractional (the bits of the double). False for any other value.
[[gnu::always_inline]] inline bool plain_number(const Value& v, std::int64_t& bits, bool& fractional) {
    if (v.type() == Vt::long_) {
        bits = v.raw_long();
        fractional = false;
        return true;
    }
    if (v.type() == Vt::number) {
        bits = std::bit_cast<std::int64_t>(v.raw_number());
        fractional = true;
        return true;
    }
    return false;
}

// A number as a fraction, chosen without a branch: whether a quotient came out whole changes with
// the numbers, too irregularly to be foreseen, and is known only after the division's long latency.
[[gnu::always_inline]] inline double as_double(std::int64_t bits, bool fractional) {
    const std::int64_t keep = -static_cast<std::int64_t>(fractional);
    return std::bit_cast<double>((bits & keep) |
                                 (std::bit_cast<std::int64_t>(static_cast<double>(bits)) & ~keep));
}

// The sum, difference or product of two fractions; a swapped step has its operands the other way round.
template <int Code, bool Swapped> [[gnu::always_inline]] inline double fractional_step(double l, double r) {
    return Code == Long_op::add ? l + r : Code == Long_op::mul ? l * r : Swapped ? r - l : l - r;
}

// The dividend and divisor of a step in fractions, in the step's order; false for a zero divisor.
template <bool Swapped>
[[gnu::always_inline]] inline bool fractional_operands(std::int64_t x, bool xf, std::int64_t y, bool yf,
                                                       double& p, double& q) {
    const double l = as_double(x, xf), r = as_double(y, yf);
    p = Swapped ? r : l;
    q = Swapped ? l : r;
    return q != 0;
}

} // namespace

[[gnu::always_inline]] inline const Value* Script_machine::peek_member(const Node* n, Value& scratch) {
    // A field of a local's item, the usual case, where the call site remembers it; any other object of
    // a local (a kernel item) asked at once, since the slow path would only find the same object
    // again; anything else out of line, so that the arithmetic around it keeps its state in registers.
    if (const Node* r = n->kids[0]; r->kind == Nk::local)
        if (Script_object* o = object_of(top_->locals[r->slot])) {
            if (Value* f = remembered_field(*o, n->member_cache))
                return f;
            return o->peek_member(Member_name{n->name, n->text, &n->member_cache}, scratch);
        }
    return peek_member_slow(n, scratch);
}

[[gnu::noinline]] const Value* Script_machine::peek_member_slow(const Node* n, Value& scratch) {
    // Only what is read without evaluating anything: a name that needs more than a look at its
    // slot, or a member that is not simply kept, goes down the general path, which then does it once.
    const Node* r = n->kids[0];
    const Value* obj;
    if (r->kind == Nk::local)
        obj = &top_->locals[r->slot];
    else if (r->special == Special::self || r->special == Special::this_)
        obj = &top_->self;
    else if (r->special == Special::element)
        obj = &top_->element;
    else if (!(obj = plain_global(r)))
        return nullptr;
    Script_object* o = object_of(*obj);
    if (!o)
        return nullptr;
    if (Value* f = remembered_field(*o, n->member_cache))
        return f;
    return o->peek_member(Member_name{n->name, n->text, &n->member_cache}, scratch);
}

// Arithmetic without values. Each number is whole or fractional, as the general path's values would
// be; anything it would treat otherwise (a zero divisor, a remainder of fractions, a comparison with
// a fraction, an overflow it wraps) goes back to that path. A number is one word, whole or the bits
// of a fraction, and a flag: the accumulator stays in registers, and only what a `push` saves goes to
// memory.
struct Script_machine::Num_acc {
    std::int64_t x = 0;
    bool xf = false;
    // The step before was a `/` of whole numbers: its result is `quotient`, and x and xf are not made
    // yet. An operation with a fraction that follows takes the quotient as it is; only a step that
    // needs its kind makes it (settle). The test of the kind waits for the division's long latency,
    // and made at once it held the sum of `s + i / 7` back, and the next turn of the loop with it.
    bool divided = false;
    double quotient = 0;
    // x and xf of the quotient: whole exactly when it comes out whole (see the `/` step). False for
    // the one quotient that leaves 32 bits (INT32_MIN / -1), which the general path takes.
    [[gnu::always_inline]] bool settle() {
        divided = false;
        const auto whole = static_cast<std::int64_t>(quotient);
        const bool fraction = static_cast<double>(whole) != quotient;
        x = fraction ? std::bit_cast<std::int64_t>(quotient) : whole;
        xf = fraction;
        return fraction || whole != std::int64_t{INT32_MAX} + 1;
    }
    int sp = 0;
    std::uint32_t saved_fractional = 0; // bit k: saved entry k is fractional
    // A program has at most 31 steps (see the parser), so it never saves more than 16 numbers. The
    // room is the caller's: apart from it, the state above stays in registers.
    std::int64_t* saved;
    // The frame's locals, read once: nothing a step does moves them.
    const Value* locals;
    // Where the last member read in place found its value.
    kernel::binding::Cell_seen cell;
};

template <int Code, int Source, bool Swapped, bool Note_cell>
[[gnu::always_inline]] inline bool Script_machine::num_step(const Long_op& op, Num_acc& a) {
    std::int64_t y;
    bool yf;
    if constexpr (Source == Long_op::none) { // push
        if (a.divided && !a.settle())
            return false;
        a.saved[a.sp] = a.x;
        a.saved_fractional = (a.saved_fractional & ~(1u << a.sp)) | (std::uint32_t{a.xf} << a.sp);
        ++a.sp;
        return true;
    } else if constexpr (Source == Long_op::saved) {
        --a.sp;
        y = a.saved[a.sp];
        yf = (a.saved_fractional >> a.sp) & 1u;
    } else if constexpr (Source == Long_op::local) {
        if (!plain_number(a.locals[op.arg], y, yf))
            return false;
    } else if constexpr (Source == Long_op::literal) {
        y = op.arg;
        yf = false;
    } else if constexpr (Source == Long_op::number) {
        y = std::bit_cast<std::int64_t>(op.name->lit.raw_number());
        yf = true;
    } else if constexpr (Source == Long_op::global) {
        const Value* g = plain_global(op.name);
        if (!g || !plain_number(*g, y, yf))
            return false;
    } else {
        static_assert(Source == Long_op::member);
        // A kernel item's member of a local, the usual operand, read from the item's cell where it
        // stands, first where the object remembers the item keeps it; anything else through the object.
        // Where the value was found is kept only for a write that follows (Note_cell).
        kernel::binding::Cell_seen unnoted;
        kernel::binding::Cell_seen& seen = Note_cell ? a.cell : unnoted;
        const Node* r = op.name->kids[0];
        Script_object* o = r->kind == Nk::local ? object_of(a.locals[r->slot]) : nullptr;
        if (!o || !kernel::binding::peek_remembered_number(*o, op.name->member_cache, y, yf, seen)) {
            const Value* v = o ? remembered_field(*o, op.name->member_cache) : nullptr;
            kernel::binding::Item_object_base* item = o && !v ? kernel::binding::as_item_object(*o) : nullptr;
            if (!item || !kernel::binding::peek_plain_number(*item, op.name->member_cache, y, yf, seen)) {
                if (!v && !(v = peek_member(op.name, peek_scratch_)))
                    return false;
                if (!plain_number(*v, y, yf)) {
                    peek_scratch_ = Value(); // keeps nothing alive
                    return false;
                }
            }
        }
    }
    std::int64_t& x = a.x;
    bool& xf = a.xf;
    if constexpr (Code == Long_op::load) {
        a.divided = false;
        x = y;
        xf = yf;
        return true;
    }
    if constexpr (Code == Long_op::add || Code == Long_op::sub || Code == Long_op::mul) {
        // A quotient and a fraction give a fraction, whichever kind the quotient is.
        if (a.divided && yf) {
            a.divided = false;
            x = std::bit_cast<std::int64_t>(
                fractional_step<Code, Swapped>(a.quotient, std::bit_cast<double>(y)));
            xf = true;
            return true;
        }
    }
    if (a.divided && !a.settle())
        return false;
    if constexpr (Code == Long_op::add || Code == Long_op::sub || Code == Long_op::mul) {
        if (xf | yf) {
            x = std::bit_cast<std::int64_t>(
                fractional_step<Code, Swapped>(as_double(x, xf), as_double(y, yf)));
            xf = true;
            return true;
        }
        x = Code == Long_op::add ? x + y : Code == Long_op::mul ? x * y : Swapped ? y - x : x - y;
        if (x < INT32_MIN || x > INT32_MAX) {
            // Whole numbers that leave 32 bits become fractional ones.
            x = std::bit_cast<std::int64_t>(static_cast<double>(x));
            xf = true;
        }
        return true;
    } else if constexpr (Code == Long_op::div) {
        if (xf | yf)
            return false;
        const std::int64_t p = Swapped ? y : x, q = Swapped ? x : y;
        if (q == 0)
            return false;
        x = q == -1 ? -p : static_cast<std::int32_t>(p) / static_cast<std::int32_t>(q);
        return x >= INT32_MIN && x <= INT32_MAX;
    } else if constexpr (Code == Long_op::fdiv) {
        if (!(xf | yf)) {
            const std::int64_t p = Swapped ? y : x, q = Swapped ? x : y;
            if (q == 0)
                return false;
            // One division in fractions, no integer division: with both numbers within 32 bits the
            // quotient is whole exactly when the fraction comes out whole (a remainder leaves it at
            // least 1/|q| away from a whole number, far more than its rounding). Its kind is made
            // when a step needs it (see Num_acc).
            a.quotient = static_cast<double>(p) / static_cast<double>(q);
            a.divided = true;
            return true;
        }
        double p, q;
        if (!fractional_operands<Swapped>(x, xf, y, yf, p, q))
            return false;
        x = std::bit_cast<std::int64_t>(p / q);
        xf = true;
        return true;
    } else if constexpr (Code == Long_op::mod) {
        if (!(xf | yf)) {
            const std::int64_t p = Swapped ? y : x, q = Swapped ? x : y;
            if (q == 0)
                return false;
            x = remainder32(p, q);
            return true;
        }
        if constexpr (!Swapped) {
            // A number by a whole number (`a.Progress mod 5`): a number whole within 32 bits gives the
            // remainder below without the tests of the whole number.
            if (!yf && y != 0 && y > INT32_MIN) {
                const double p = std::bit_cast<double>(x);
                if (std::fabs(p) < 2147483648.0) {
                    if (const auto pw = static_cast<std::int64_t>(p); static_cast<double>(pw) == p) {
                        x = remainder32(pw, y);
                        xf = false;
                        return true;
                    }
                }
            }
        }
        double p, q;
        if (!fractional_operands<Swapped>(x, xf, y, yf, p, q))
            return false;
        // Whole numbers within 32 bits (the usual counters and amounts) divide in 32 bits, several
        // times faster than in 64; the remainder is the same.
        constexpr double exact = 9007199254740992.0, bits32 = 2147483648.0;
        // Whole numbers within 32 bits are told by converting them, cheaper than rounding them: the
        // remainder is then whole too.
        if (std::fabs(p) < bits32 && std::fabs(q) < bits32) {
            const auto pw = static_cast<std::int64_t>(p), qw = static_cast<std::int64_t>(q);
            if (static_cast<double>(pw) == p && static_cast<double>(qw) == q) {
                x = remainder32(pw, qw);
                xf = false;
                return true;
            }
        }
        const bool whole = p == std::trunc(p) && q == std::trunc(q);
        const double v =
            whole && std::fabs(p) < bits32 && std::fabs(q) < bits32
                ? static_cast<double>(remainder32(static_cast<std::int64_t>(p), static_cast<std::int64_t>(q)))
            : whole && std::fabs(p) < exact && std::fabs(q) < exact
                ? static_cast<double>(static_cast<std::int64_t>(p) % static_cast<std::int64_t>(q))
                : std::fmod(p, q);
        if (v == std::trunc(v) && v >= INT32_MIN && v <= INT32_MAX) {
            x = static_cast<std::int32_t>(v);
            xf = false;
        } else {
            x = std::bit_cast<std::int64_t>(v);
            xf = true;
        }
        return true;
    } else {
        // The comparisons: whole numbers only.
        if (xf | yf)
            return false;
        x = Code == Long_op::eq   ? x == y
            : Code == Long_op::ne ? x != y
            : Code == Long_op::lt ? x < y
            : Code == Long_op::gt ? x > y
            : Code == Long_op::le ? x <= y
                                  : x >= y;
        return true;
    }
}

// `x.M mod k` at once, x a local and k a whole literal (Long_op::member_mod and the `mod` after it): a
// kernel item's whole number or hundredths of a whole number, or a script type's whole-number field,
// give the remainder of whole numbers, as the two steps do; hundredths of anything else are loaded as
// the fraction for the `mod` step, and anything else as the `load` step reads it. `op` goes on past
// the steps taken.
template <bool Note_cell>
[[gnu::always_inline]] inline bool Script_machine::load_member_mod(const Long_op*& op, Num_acc& a) {
    kernel::binding::Cell_seen unnoted;
    kernel::binding::Cell_seen& seen = Note_cell ? a.cell : unnoted;
    std::int64_t v = 0;
    bool hundredths = false;
    bool found = false;
    if (Script_object* o = object_of(a.locals[op->name->kids[0]->slot])) {
        if (kernel::binding::peek_remembered_value(*o, op->name->member_cache, v, hundredths, seen)) {
            found = true;
        } else if (const Value* f = remembered_field(*o, op->name->member_cache);
                   f && f->type() == Vt::long_) {
            // A script type's whole-number field.
            v = f->raw_long();
            found = true;
        }
    }
    if (found) {
        a.divided = false;
        if (hundredths) {
            const std::int64_t whole = v / vq_number::scale;
            if (whole * vq_number::scale != v || whole < INT32_MIN || whole > INT32_MAX) {
                a.x = std::bit_cast<std::int64_t>(static_cast<double>(v) / vq_number::scale);
                a.xf = true;
                ++op;
                return true;
            }
            v = whole;
        }
        a.x = remainder32(v, op[1].arg);
        a.xf = false;
        op += 2;
        return true;
    }
    if (!num_step<Long_op::load, Long_op::member, false, Note_cell>(*op, a))
        return false;
    ++op;
    return true;
}

template <int Code, int Source, bool Swapped>
[[gnu::always_inline]] inline bool Script_machine::whole_step(const Long_op& op, Whole_acc& a) {
    if constexpr (Source == Long_op::none) { // push
        a.saved[a.sp++] = a.x;
        return true;
    } else {
        return whole_operation<Code, Swapped>(whole_operand<Source>(op, a), a);
    }
}

template <int Source>
[[gnu::always_inline]] inline std::optional<std::int64_t> Script_machine::whole_operand(const Long_op& op,
                                                                                        Whole_acc& a) {
    std::int64_t y;
    if constexpr (Source == Long_op::saved) {
        y = a.saved[--a.sp];
    } else if constexpr (Source == Long_op::local) {
        const Value& v = a.locals[op.arg];
        if (v.type() != Vt::long_)
            return std::nullopt;
        y = v.raw_long();
    } else if constexpr (Source == Long_op::literal) {
        y = op.arg;
    } else {
        static_assert(Source == Long_op::global);
        const Value* g = plain_global(op.name);
        if (!g || g->type() != Vt::long_)
            return std::nullopt;
        y = g->raw_long();
    }
    return y;
}

template <int Code, bool Swapped>
[[gnu::always_inline]] inline bool Script_machine::whole_operation(std::optional<std::int64_t> operand,
                                                                   Whole_acc& a) {
    if (!operand)
        return false;
    const std::int64_t y = *operand;
    std::int64_t& x = a.x;
    if constexpr (Code == Long_op::load) {
        x = y;
        return true;
    } else if constexpr (Code == Long_op::add || Code == Long_op::sub || Code == Long_op::mul) {
        x = Code == Long_op::add ? x + y : Code == Long_op::mul ? x * y : Swapped ? y - x : x - y;
        // Whole numbers that leave 32 bits become fractional ones: the general path's answer.
        return x >= INT32_MIN && x <= INT32_MAX;
    } else if constexpr (Code == Long_op::mod || Code == Long_op::div) {
        const std::int64_t p = Swapped ? y : x, q = Swapped ? x : y;
        if (q == 0)
            return false;
        if constexpr (Code == Long_op::mod)
            x = remainder32(p, q);
        else
            x = q == -1 ? -p : static_cast<std::int32_t>(p) / static_cast<std::int32_t>(q);
        return x >= INT32_MIN && x <= INT32_MAX;
    } else {
        static_assert(Code >= Long_op::eq && Code <= Long_op::ge);
        x = Code == Long_op::eq   ? x == y
            : Code == Long_op::ne ? x != y
            : Code == Long_op::lt ? x < y
            : Code == Long_op::gt ? x > y
            : Code == Long_op::le ? x <= y
                                  : x >= y;
        return true;
    }
}

// The operators both evaluators of a number program take, each with the sources its evaluator knows
// (VQ_SOURCES); only subtraction and the divisions are ever swapped (see the parser).
#define VQ_COMMON_STEPS                                                                                      \
    VQ_SOURCES(load, false)                                                                                  \
    VQ_SOURCES(add, false)                                                                                   \
    VQ_SOURCES(mul, false)                                                                                   \
    VQ_SOURCES(sub, false)                                                                                   \
    VQ_SOURCES(sub, true)                                                                                    \
    VQ_SOURCES(mod, false)                                                                                   \
    VQ_SOURCES(mod, true)                                                                                    \
    VQ_SOURCES(div, false)                                                                                   \
    VQ_SOURCES(div, true)                                                                                    \
    VQ_SOURCES(eq, false)                                                                                    \
    VQ_SOURCES(ne, false)                                                                                    \
    VQ_SOURCES(lt, false)                                                                                    \
    VQ_SOURCES(gt, false)                                                                                    \
    VQ_SOURCES(le, false)                                                                                    \
    VQ_SOURCES(ge, false)

bool Script_machine::run_whole(const Node* n, Value& out) {
    std::int64_t saved[16];
    Whole_acc a;
    a.saved = saved;
    a.locals = top_->locals;
    const Long_op* op = n->long_program.data();
#define VQ_STEP(C, S, W)                                                                                     \
    case Long_op::step_of(Long_op::C, Long_op::S, W):                                                        \
        if (!whole_step<Long_op::C, Long_op::S, W>(*op, a))                                                  \
            return false;                                                                                    \
        break;
#define VQ_SOURCES(C, W)                                                                                     \
    VQ_STEP(C, saved, W) VQ_STEP(C, local, W) VQ_STEP(C, literal, W) VQ_STEP(C, global, W)
    // Up to the program's end step.
    for (;; ++op) {
        switch (op->step) {
        case Long_op::step_of(Long_op::end, Long_op::none, false):
            goto done;
            VQ_STEP(push, none, false)
            VQ_COMMON_STEPS
        default:
            return false;
        }
    }
#undef VQ_SOURCES
#undef VQ_STEP
done:
    if (n->op >= lx::op_eq && n->op <= lx::op_ge)
        out = Value::from_bool(a.x != 0);
    else
        out.set_long(static_cast<std::int32_t>(a.x));
    return true;
}

template <bool Locals_only>
[[gnu::always_inline]] inline bool Script_machine::run_num(const Node* n, Value& out) {
    return put_num(run_num_result<Locals_only>(n), out);
}

[[gnu::always_inline]] inline bool Script_machine::put_num(Num_result r, Value& out) {
    switch (r.kind) {
    case Num_result::whole:
        out.set_long(static_cast<std::int32_t>(r.x));
        return true;
    case Num_result::fraction:
        out.set_number(std::bit_cast<double>(r.x));
        return true;
    case Num_result::truth:
        out = Value::from_bool(r.x != 0);
        return true;
    case Num_result::failed:
        break;
    }
    return false;
}

template <bool Locals_only>
[[gnu::always_inline]] inline Script_machine::Num_result
Script_machine::run_num_result(const Node* n, kernel::binding::Cell_seen* found) {
    std::int64_t saved[16];
    Num_acc a;
    a.saved = saved;
    a.locals = top_->locals;
    const Long_op* op = n->long_program.data();
    // One jump per step, to the step made for its operator, operand and side.
#define VQ_STEP(C, S, W)                                                                                     \
    case Long_op::step_of(Long_op::C, Long_op::S, W):                                                        \
        if (!num_step<Long_op::C, Long_op::S, W>(*op, a))                                                    \
            return {};                                                                                       \
        break;
    // Without the steps that read names and members, nothing of the machine but the frame's locals
    // is needed, and the state stays in registers.
#define VQ_SOURCES(C, W)                                                                                     \
    VQ_STEP(C, saved, W)                                                                                     \
    VQ_STEP(C, local, W)                                                                                     \
    VQ_STEP(C, literal, W) VQ_STEP(C, number, W) VQ_NAMES(C, W)
#define VQ_NAMES(C, W)                                                                                       \
    case Long_op::step_of(Long_op::C, Long_op::global, W):                                                   \
        if (Locals_only || !num_step<Long_op::C, Long_op::global, W>(*op, a))                                \
            return {};                                                                                       \
        break;                                                                                               \
    case Long_op::step_of(Long_op::C, Long_op::member, W):                                                   \
        if (Locals_only || !num_step<Long_op::C, Long_op::member, W>(*op, a))                                \
            return {};                                                                                       \
        break;
    // Up to the program's end step; a program has at least one step before it.
    do {
        switch (op->step) {
            VQ_STEP(push, none, false)
            VQ_COMMON_STEPS
            VQ_SOURCES(fdiv, false)
            VQ_SOURCES(fdiv, true)
        case Long_op::step_of(Long_op::load, Long_op::member_mod, false):
            if (Locals_only || !num_step<Long_op::load, Long_op::member, false>(*op, a))
                return {};
            break;
        default:
            // The parser makes no other step (see mark_arith): no test of the range on each step.
            __builtin_unreachable();
        }
    } while ((++op)->code != Long_op::end);
#undef VQ_NAMES
#undef VQ_SOURCES
#undef VQ_STEP
    if (a.divided && !a.settle())
        return {};
    if (found)
        *found = a.cell;
    if (a.xf)
        return {a.x, Num_result::fraction};
    if (n->op >= lx::op_eq && n->op <= lx::op_ge)
        return {a.x, Num_result::truth};
    return {a.x, Num_result::whole};
}

[[gnu::noinline]] bool Script_machine::eval_num(const Node* n, Value& out) {
    return run_num(n, out);
}

// An assignment, the usual statement of a loop's body: run here without the general step through
// exec (what it evaluates checks the stack itself). Arithmetic goes straight to its evaluation.
[[gnu::noinline]] void Script_machine::exec_assign(const Node* n, Value& last, bool placed) {
    // Assignments run one after another leave the change stamp owed (see Deferred_change_stamp):
    // what they evaluate in place (arithmetic, plain members, locals) reaches nothing outside the
    // machine, and whatever else they evaluate goes through eval, which advances the stamp first,
    // as do the next other statement, the periodic check and the end of the run. A loop of member
    // writes then advances it once per check, not once per write. Otherwise as statement_hook, but
    // for the check for a stop: loops, routine calls and a bare name's assignment check (see assign).
    stand_at(n);
    if (debugger && !placed)
        debugger->on_statement(*this, n);
    const Node* target = n->kids[0];
    const Node* rhs = n->kids[1];
    if (target->kind == Nk::local) {
        Value& slot = top_->locals[target->slot];
        if (!(rhs->flags & nf_num))
            // An operator straight to its evaluation: what its operands evaluate checks the stack.
            slot = rhs->kind == Nk::binary ? eval_binary(rhs) : eval(rhs);
        else if (!((rhs->flags & nf_arith) && run_whole(rhs, slot)) && !run_num(rhs, slot))
            slot = eval_binary(rhs);
        // Inside routines the result is slot 0; only texts give the value of their last statement.
        if (!top_->routine)
            copy_written(last, slot);
        return;
    }
    // (The path of arithmetic to a member has tried the cell already when it comes here: placed.)
    if (!placed && target->kind == Nk::member && (rhs->flags & nf_num) &&
        assign_item_number(target, rhs, last))
        return;
    Value v;
    if (!(rhs->flags & nf_num) || !(((rhs->flags & nf_arith) && run_whole(rhs, v)) || run_num(rhs, v)))
        v = eval(rhs);
    // A member of a local or of self, the usual target, is set here; anything else, and any refusal,
    // goes through assign (which evaluates nothing a second time: the receiver is a leaf).
    const Node* receiver = target->kind == Nk::member ? target->kids[0] : nullptr;
    Script_object* o = !receiver                            ? nullptr
                       : receiver->kind == Nk::local        ? object_of(top_->locals[receiver->slot])
                       : receiver->special == Special::self ? object_of(top_->self)
                                                            : nullptr;
    if (Value* f = o ? remembered_field(*o, target->member_cache) : nullptr)
        copy_written(*f, v);
    else if (!o || !o->set_member(*this, Member_name{target->name, target->text, &target->member_cache}, v))
        assign(target, v);
    if (!top_->routine)
        last = std::move(v);
}

// Arithmetic assigned to a kernel item's member of a local or of self, the usual write of a loop: the
// number goes from the arithmetic straight into the item's cell, without a value made on the way.
// False, with nothing done, for anything else (the arithmetic refused, a value or member the cell
// write does not take): exec_assign then evaluates and assigns as it does otherwise. The arithmetic
// reads stored members in place and calls nothing, so running it again there changes nothing.
[[gnu::noinline]] bool Script_machine::assign_item_number(const Node* target, const Node* rhs, Value& last) {
    const Node* receiver = target->kids[0];
    Script_object* o = receiver->kind == Nk::local          ? object_of(top_->locals[receiver->slot])
                       : receiver->special == Special::self ? object_of(top_->self)
                                                            : nullptr;
    kernel::binding::Item_object_base* item = o ? kernel::binding::as_item_object(*o) : nullptr;
    if (!item)
        return false;
    const Num_result r = run_num_result<false>(rhs);
    if ((r.kind != Num_result::whole && r.kind != Num_result::fraction) ||
        !kernel::binding::put_plain_bits(*item, target->member_cache, r.x, std::bit_cast<double>(r.x),
                                         r.kind == Num_result::fraction))
        return false;
    // Inside routines the result is slot 0; only texts give the value of their last statement.
    if (!top_->routine)
        put_num(r, last);
    return true;
}

// Arithmetic that may read members assigned to a local (assign_num_to_local), or assigned to a kernel
// item's member or a script type's field of a local or of self (assign_num_to_member), the usual
// statements of a loop over items. The arithmetic runs here with its state in registers, each step
// jumping straight to the one made for the next step's operator, operand and side, the program's end
// step to the assignment; anything refused goes on as exec_assign does.
template <Assign_path Path>
[[gnu::noinline]] void Script_machine::exec_assign_num(const Node* n, Value& last) {
    static_assert(Path == assign_num_to_local || Path == assign_num_to_member);
    stand_at(n);
    if (debugger)
        debugger->on_statement(*this, n);
    const Node* target = n->kids[0];
    const Node* rhs = n->kids[1];
    Value* slot = nullptr;
    Value* field = nullptr;
    kernel::binding::Item_object_base* item = nullptr;
    if constexpr (Path == assign_num_to_local) {
        if (target->kind != Nk::local) {
            exec_assign(n, last, true);
            return;
        }
        slot = &top_->locals[target->slot];
        if ((rhs->flags & nf_arith) && run_whole(rhs, *slot)) {
            // Inside routines the result is slot 0; only texts give the value of their last statement.
            if (!top_->routine)
                copy_written(last, *slot);
            return;
        }
    } else {
        const Node* receiver = target->kind == Nk::member ? target->kids[0] : nullptr;
        Script_object* o = !receiver                            ? nullptr
                           : receiver->kind == Nk::local        ? object_of(top_->locals[receiver->slot])
                           : receiver->special == Special::self ? object_of(top_->self)
                                                                : nullptr;
        // A kernel item's cell, or a script type's field the call site remembers, takes the number;
        // the arithmetic runs once for either.
        item = o ? kernel::binding::as_item_object(*o) : nullptr;
        field = o && !item ? remembered_field(*o, target->member_cache) : nullptr;
        if (!item && !field) {
            exec_assign(n, last, true);
            return;
        }
    }
    std::int64_t saved[16];
    Num_acc a;
    a.saved = saved;
    a.locals = top_->locals;
    const Long_op* op = rhs->long_program.data();
#define VQ_LABEL(C, S, W) &&step_##C##_##S##_##W
#define VQ_ROW(C)                                                                                            \
    &&refused, &&refused, VQ_LABEL(C, saved, false), &&refused, VQ_LABEL(C, local, false), &&refused,        \
        VQ_LABEL(C, literal, false), &&refused, VQ_LABEL(C, number, false), &&refused,                       \
        VQ_LABEL(C, global, false), &&refused, VQ_LABEL(C, member, false), &&refused, &&refused, &&refused
#define VQ_ROW_SWAPPED(C)                                                                                    \
    &&refused, &&refused, VQ_LABEL(C, saved, false), VQ_LABEL(C, saved, true), VQ_LABEL(C, local, false),    \
        VQ_LABEL(C, local, true), VQ_LABEL(C, literal, false), VQ_LABEL(C, literal, true),                   \
        VQ_LABEL(C, number, false), VQ_LABEL(C, number, true), VQ_LABEL(C, global, false),                   \
        VQ_LABEL(C, global, true), VQ_LABEL(C, member, false), VQ_LABEL(C, member, true), &&refused,         \
        &&refused
#define VQ_ROW_OF(L)                                                                                         \
    L, &&refused, &&refused, &&refused, &&refused, &&refused, &&refused, &&refused, &&refused, &&refused,    \
        &&refused, &&refused, &&refused, &&refused, &&refused, &&refused
    // By step number (Long_op::step_of): a row of 16 for each operator in its order, sources and sides
    // within it; what the parser never makes takes the general path.
    // clang-format off
    static const void* const steps[] = {
        &&refused, &&refused, VQ_LABEL(load, saved, false), &&refused, VQ_LABEL(load, local, false), &&refused,
        VQ_LABEL(load, literal, false), &&refused, VQ_LABEL(load, number, false), &&refused,
        VQ_LABEL(load, global, false), &&refused, VQ_LABEL(load, member, false), &&refused,
        &&step_load_member_mod, &&refused,
        VQ_ROW_OF(VQ_LABEL(push, none, false)),
        VQ_ROW(add),
        VQ_ROW_SWAPPED(sub),
        VQ_ROW(mul),
        VQ_ROW_SWAPPED(mod),
        VQ_ROW_SWAPPED(div),
        VQ_ROW_SWAPPED(fdiv),
        VQ_ROW(eq),
        VQ_ROW(ne),
        VQ_ROW(lt),
        VQ_ROW(gt),
        VQ_ROW(le),
        VQ_ROW(ge),
        VQ_ROW_OF(&&done),
    };
    // clang-format on
#undef VQ_ROW_OF
#undef VQ_ROW_SWAPPED
#undef VQ_ROW
#undef VQ_LABEL
    static_assert(std::size(steps) == Long_op::step_of(Long_op::end, Long_op::none, false) + 16);
    static_assert(Long_op::step_of(Long_op::sub, Long_op::member, true) == Long_op::sub * 16 + 13);
    goto* steps[op->step];
#define VQ_STEP(C, S, W)                                                                                     \
    step_##C##_##S##_##W                                                                                     \
        : if (!num_step<Long_op::C, Long_op::S, W, Path == assign_num_to_member>(*op, a)) goto refused;      \
    ++op;                                                                                                    \
    goto* steps[op->step];
#define VQ_SOURCES(C, W)                                                                                     \
    VQ_STEP(C, saved, W)                                                                                     \
    VQ_STEP(C, local, W)                                                                                     \
    VQ_STEP(C, literal, W) VQ_STEP(C, number, W) VQ_STEP(C, global, W) VQ_STEP(C, member, W)
    VQ_STEP(push, none, false)
    VQ_COMMON_STEPS
    VQ_SOURCES(fdiv, false)
    VQ_SOURCES(fdiv, true)
#undef VQ_SOURCES
#undef VQ_STEP
step_load_member_mod:
    if (!load_member_mod<Path == assign_num_to_member>(op, a))
        goto refused;
    goto* steps[op->step];
done:
    if (!a.divided || a.settle()) {
        const Num_result r = a.xf ? Num_result{a.x, Num_result::fraction}
                             : rhs->op >= lx::op_eq && rhs->op <= lx::op_ge
                                 ? Num_result{a.x, Num_result::truth}
                                 : Num_result{a.x, Num_result::whole};
        if constexpr (Path == assign_num_to_local) {
            put_num(r, *slot);
            // The text's result takes the number from the registers, as the slot did.
            if (!top_->routine)
                put_num(r, last);
            return;
        } else {
            if (field) {
                Value v;
                put_num(r, v);
                // The arithmetic reads in place and calls nothing: the field is where it was.
                copy_written(*field, v);
                if (!top_->routine)
                    last = std::move(v);
                return;
            }
            if (r.kind != Num_result::truth &&
                kernel::binding::put_plain_bits(*item, target->member_cache, r.x, std::bit_cast<double>(r.x),
                                                r.kind == Num_result::fraction, &a.cell)) {
                if (!top_->routine)
                    put_num(r, last);
                return;
            }
        }
    }
refused:
    if constexpr (Path == assign_num_to_local) {
        *slot = eval_binary(rhs);
        if (!top_->routine)
            copy_written(last, *slot);
    } else {
        exec_assign(n, last, true);
    }
}
#undef VQ_COMMON_STEPS

template void Script_machine::exec_assign_num<assign_num_to_local>(const Node*, Value&);
template void Script_machine::exec_assign_num<assign_num_to_member>(const Node*, Value&);

// `x.M = x.M + k` or `x.M = x.M - k`, the counter of a loop over an item: the member found once for
// the read and the write, the literal added without the arithmetic's steps, and the sum written where
// the value stands. Under a debugger, and for anything the step does not take (another kind of value
// or object, a sum that leaves 32 bits or the cell, a write that needs an undo record), the statement
// runs as any other arithmetic assigned to a member, whose answers these are.
[[gnu::noinline]] void Script_machine::exec_member_step(const Node* n, Value& last) {
    const Node* target = n->kids[0];
    const Node* rhs = n->kids[1];
    // A debugger that may stop here stops before anything is read, on the general way; one that only
    // forgets the last error forgets it (once more on the general way changes nothing).
    if (!debugger || !debugger->watching()) {
        if (Script_object* o = object_of(top_->locals[target->kids[0]->slot])) {
            stand_at(n);
            if (debugger)
                debugger->on_statement(*this, n);
            const Long_op& step = rhs->long_program[1];
            const std::int64_t k = step.code == Long_op::sub ? -std::int64_t{step.arg} : step.arg;
            if (kernel::binding::Item_object_base* item = kernel::binding::as_item_object(*o)) {
                std::int64_t bits;
                bool fractional;
                if (kernel::binding::add_in_place(*item, rhs->kids[0]->member_cache, target->member_cache, k,
                                                  bits, fractional)) {
                    // Inside routines the result is slot 0; only texts give the value of their last
                    // statement.
                    if (!top_->routine) {
                        if (fractional)
                            last.set_number(std::bit_cast<double>(bits));
                        else
                            last.set_long(static_cast<std::int32_t>(bits));
                    }
                    return;
                }
            } else if (Value* f = remembered_field(*o, target->member_cache);
                       f && f == remembered_field(*o, rhs->kids[0]->member_cache) && !f->is_invalid()) {
                // A script type's field: a whole number stays one within 32 bits, a number takes k as
                // the arithmetic adds it.
                if (f->type() == Vt::long_) {
                    if (const std::int64_t sum = f->raw_long() + k; sum >= INT32_MIN && sum <= INT32_MAX) {
                        f->set_long(static_cast<std::int32_t>(sum));
                        if (!top_->routine)
                            last.set_long(static_cast<std::int32_t>(sum));
                        return;
                    }
                } else if (f->type() == Vt::number) {
                    const double sum = f->raw_number() + static_cast<double>(k);
                    f->set_number(sum);
                    if (!top_->routine)
                        last.set_number(sum);
                    return;
                }
            }
        }
    }
    exec_assign_num<assign_num_to_member>(n, last);
}

// An assignment of arithmetic over locals and literals to a local: as exec_assign, on a path that
// reads nothing else of the machine.
[[gnu::noinline]] void Script_machine::exec_assign_local_num(const Node* n, Value& last) {
    assign_local_num(n, last);
}

[[gnu::always_inline]] inline void Script_machine::assign_local_num(const Node* n, Value& last) {
    stand_at(n);
    if (debugger)
        debugger->on_statement(*this, n);
    const Node* rhs = n->kids[1];
    // The target is found again after the arithmetic: only the node and the machine live through it.
    if (!((rhs->flags & nf_arith) && run_whole(rhs, top_->locals[n->kids[0]->slot]))) {
        const Num_result r = run_num_result<true>(rhs);
        if (Value& slot = top_->locals[n->kids[0]->slot]; !put_num(r, slot)) {
            slot = eval_binary(rhs);
        } else {
            // The text's result takes the number as the slot did, from the registers: the slot is
            // not found and read again.
            if (!top_->routine)
                put_num(r, last);
            return;
        }
    }
    if (!top_->routine)
        copy_written(last, top_->locals[n->kids[0]->slot]);
}

template <bool Up>
[[gnu::noinline]] Flow Script_machine::for_whole(const Node* n, Value& var, std::int32_t from,
                                                 std::int32_t end, std::int32_t step, const Node* body,
                                                 Value& last) {
    // A body of one statement, the usual one, runs as that statement; arithmetic over locals
    // assigned to a local runs here, without a call.
    if (body->kind == Nk::seq && body->kids.size() == 1)
        body = body->kids[0];
    const bool local_num = body->kind == Nk::assign && (body->flags & nf_local_num);
    // A body of assignments only, as exec_seq runs it, without the step through it.
    const bool assignments = body->kind == Nk::seq && !body->kids.empty() &&
                             std::all_of(body->kids.begin(), body->kids.end(),
                                         [](const Node* s) { return s->kind == Nk::assign; });
    for (std::int64_t i = from; Up ? i <= end : i >= end; i += step) {
        var.set_long(static_cast<std::int32_t>(i));
        Flow f;
        if (local_num) {
            assign_local_num(body, last);
            f = Flow::normal;
        } else if (body->kind == Nk::assign) {
            run_assign(body, last);
            f = Flow::normal;
        } else if (assignments) {
            for (const Node* s : body->kids)
                run_assign(s, last);
            f = Flow::normal;
        } else {
            f = exec_body(body, last);
        }
        if (f == Flow::exit_loop)
            break;
        if (f != Flow::normal)
            return f;
        check_interrupt(n);
        // The body may move the counter.
        i = var.type() == Vt::long_ ? var.raw_long() : to_long(var);
    }
    return Flow::normal;
}

Value Script_machine::eval_binary(const Node* n) {
    if (in_chain(n->kids[0]))
        return eval_chain(n);
    Value ta, tb;
    // A member read goes straight to its reader.
    const Value& a =
        n->kids[0]->kind == Nk::member ? (ta = eval_member(n->kids[0])) : operand(n->kids[0], ta);
    const Value& b =
        n->kids[1]->kind == Nk::member ? (tb = eval_member(n->kids[1])) : operand(n->kids[1], tb);
    Value out;
    if (number_binary(n->op, a, b, out))
        return out;
    return binary_values(n, a, b);
}

Value Script_machine::binary_values(const Node* n, const Value& a, const Value& b) {
    switch (n->op) {
    case lx::op_plus:
    case lx::op_minus:
    case lx::op_mul:
        if (a.type() == Vt::long_ && b.type() == Vt::long_) {
            const std::int64_t x = a.raw_long(), y = b.raw_long();
            const std::int64_t r = n->op == lx::op_plus ? x + y : n->op == lx::op_minus ? x - y : x * y;
            if (r >= INT32_MIN && r <= INT32_MAX)
                return Value::from_long(static_cast<std::int32_t>(r));
            return Value::from_number(static_cast<double>(r));
        }
        return arith(n->op, a, b, text_limit);
    case lx::op_div:
    case lx::kw_div:
    case lx::kw_mod:
        return arith(n->op, a, b, text_limit);
    case lx::op_concat:
        return joined_text(a, b, text_limit);
    case lx::op_eq:
        return Value::from_bool(values_equal(a, b));
    case lx::op_ne:
        return Value::from_bool(values_not_equal(a, b));
    case lx::op_lt:
        return Value::from_bool(values_order(a, b) < 0);
    case lx::op_gt:
        return Value::from_bool(values_order(a, b) > 0);
    case lx::op_le:
        return Value::from_bool(values_order(a, b) <= 0);
    case lx::op_ge:
        return Value::from_bool(values_order(a, b) >= 0);
    case lx::kw_is:
        if (a.is_nullish() || b.is_nullish())
            return Value::from_bool((a.is_nullish() || (a.type() == Vt::item && !object_of(a))) &&
                                    (b.is_nullish() || (b.type() == Vt::item && !object_of(b))));
        return Value::from_bool(a.type() == Vt::item && b.type() == Vt::item && object_of(a) == object_of(b));
    case lx::kw_like:
        return Value::from_bool(like_match(to_text(a).c_str(), to_text(b).c_str()));
    case lx::kw_xor:
        return Value::from_bool(to_bool(a) != to_bool(b));
    default:
        error(n, err_syntax, "unknown operator");
    }
}

} // namespace kernel::script
