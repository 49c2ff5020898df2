// Values the script machine computes with. The type codes are the variant's, so results convert one to
// one at the interpreter's edge; the representation is compact (16 bytes, no allocation for numbers)
// because the evaluator copies values on every step.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kernel::script {

// Intrusively counted heap objects: texts, items, collections. Counting is atomic because compiled code
// (holding literal texts) is shared by the machines of several threads.
class Counted {
public:
    Counted() = default;
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    virtual ~Counted() = default;

    void add_ref() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy(this);
    }
    int ref_count() const noexcept { return refs_.load(std::memory_order_relaxed); }

private:
    // Deletes one object; objects that its deletion frees are deleted in a loop after it, so a list
    // nested a million deep goes without a million nested destructor calls.
    static void destroy(const Counted* c) noexcept;
    mutable std::atomic<int> refs_{0};
};

template <class T> class Ref {
public:
    Ref() = default;
    Ref(T* p) : p_(p) { // NOLINT: implicit by design, like a raw pointer
        if (p_)
            p_->add_ref();
    }
    Ref(const Ref& o) : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U> Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}
    ~Ref() {
        if (p_)
            p_->release();
    }
    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const Ref& o) const { return p_ == o.p_; }

private:
    T* p_ = nullptr;
};

template <class T, class... A> Ref<T> make_ref(A&&... a) {
    return Ref<T>(new T(std::forward<A>(a)...));
}

class Script_object;

struct Text_rep : Counted {
    explicit Text_rep(std::string t) : text(std::move(t)) {}
    std::string text;
};

// Type codes shared with the variant.
enum class Vt : std::uint8_t {
    empty = 0,
    null = 1,
    long_ = 3,
    boolean = 9,
    text = 13,
    number = 14,
    date = 15,
    item = 19,
};

class Value {
public:
    Value() = default;
    Value(const Value& o) : type_(o.type_), invalid_(o.invalid_), counted_(o.counted_), u_(o.u_) {
        if (counted_ && u_.p)
            u_.p->add_ref();
    }
    Value(Value&& o) noexcept : type_(o.type_), invalid_(o.invalid_), counted_(o.counted_), u_(o.u_) {
        o.type_ = Vt::empty;
        o.counted_ = false;
    }
    [[gnu::always_inline]] Value& operator=(const Value& o) {
        if (this == &o)
            return *this;
        if (o.counted_ && o.u_.p)
            o.u_.p->add_ref();
        drop();
        type_ = o.type_;
        invalid_ = o.invalid_;
        counted_ = o.counted_;
        u_ = o.u_;
        return *this;
    }
    [[gnu::always_inline]] Value& operator=(Value&& o) noexcept {
        if (this != &o) {
            drop();
            type_ = o.type_;
            invalid_ = o.invalid_;
            counted_ = o.counted_;
            u_ = o.u_;
            o.type_ = Vt::empty;
            o.counted_ = false;
        }
        return *this;
    }
    ~Value() {
        if (counted_ && u_.p)
            u_.p->release();
    }

    static Value null() {
        Value v;
        v.type_ = Vt::null;
        return v;
    }
    static Value from_long(std::int32_t n) {
        Value v;
        v.type_ = Vt::long_;
        v.u_.m = n; // the whole word: a copy that reads it soon after finds it in one store
        return v;
    }
    static Value from_bool(bool b) {
        Value v;
        v.type_ = Vt::boolean;
        v.u_.m = b ? 1 : 0;
        return v;
    }
    static Value from_number(double d) {
        Value v;
        v.type_ = Vt::number;
        v.u_.d = d;
        return v;
    }
    // A date counted in minutes from 1 January 1900, as the kernel's dates are (see date_minutes).
    static Value from_date(std::int64_t minutes) {
        Value v;
        v.type_ = Vt::date;
        v.u_.m = minutes;
        return v;
    }
    static Value from_text(std::string s);
    static Value from_text(Ref<Text_rep> t);
    static Value from_object(Script_object* o);
    static Value from_object(const Ref<Script_object>& o);
    // A value that counts as nothing: neither equal nor unequal to anything.
    static Value invalid() {
        Value v;
        v.invalid_ = true;
        return v;
    }

    Vt type() const { return type_; }
    int type_code() const { return static_cast<int>(type_); }
    bool is_invalid() const { return invalid_; }
    bool is_nullish() const { return type_ == Vt::empty || type_ == Vt::null; }
    bool is_numeric() const { return type_ == Vt::long_ || type_ == Vt::number || type_ == Vt::boolean; }

    std::int32_t raw_long() const { return u_.l; }
    std::int64_t raw_minutes() const { return u_.m; } // dates only
    double raw_number() const { return u_.d; }
    const std::string& raw_text() const { return static_cast<Text_rep*>(u_.p)->text; }
    Script_object* object() const;
    // The counted object an item or text value holds, whatever its kind (the evaluator's own reads
    // of an item, in place).
    Counted* raw_counted() const { return u_.p; }
    // Whether the value keeps a counted block alive (a text, an item): overwriting it lets go of one.
    bool holds_counted() const { return counted_ && u_.p; }

    // Overwrites a whole number in place (loop counters).
    [[gnu::always_inline]] void set_long(std::int32_t n) {
        drop();
        type_ = Vt::long_;
        invalid_ = false;
        u_.m = n;
    }
    // Overwrites a fractional number in place.
    [[gnu::always_inline]] void set_number(double d) {
        drop();
        type_ = Vt::number;
        invalid_ = false;
        u_.d = d;
    }

private:
    [[gnu::always_inline]] void drop() {
        if (counted_ && u_.p) {
            counted_ = false;
            u_.p->release();
        }
        type_ = Vt::empty;
    }
    void adopt(Counted* p) {
        u_.p = p;
        counted_ = p != nullptr;
        if (p)
            p->add_ref();
    }

    Vt type_ = Vt::empty;
    bool invalid_ = false;
    bool counted_ = false; // holds a reference to a counted object
    // A whole number or truth value is written as the whole word `m` and read through `l`, its low
    // half on this little-endian target: a copy soon after reads the word from one store.
    static_assert(std::endian::native == std::endian::little);
    union U {
        std::int32_t l;
        std::int64_t m;
        double d;
        Counted* p;
    } u_{};
};

// Dates count minutes from 1 January 1900 00:00, the kernel's origin, and reach from year 1 to year
// 9999; the kernel's items hold those that fit 32 bits.
std::int64_t date_minutes(int year, int month, int day, int hour = 0, int minute = 0);
bool date_in_range(std::int64_t minutes);

// Conversions shared by every operation, so scripts see one rule.
std::string to_text(const Value& v);
double to_double(const Value& v);
// Whole number: numbers truncate, texts count by their leading digits, anything undefined is 0.
std::int32_t to_long(const Value& v);
bool to_bool(const Value& v);
// Name of a type code as error texts show it.
const char* type_name(Vt t);

// Equality and order by the typed comparison rules: a text compares only with a text (or nothing, as
// the empty text), a date only with a date, numbers with numbers; other pairs raise error 50. An invalid
// value makes both equal and unequal answer false.
bool values_equal(const Value& a, const Value& b);
bool values_not_equal(const Value& a, const Value& b);
// Sign of a compared with b for < > <= >=.
int values_order(const Value& a, const Value& b);

} // namespace kernel::script
