#include "vqkernel/script_value.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_object.h"

#include "vqcore/number_text.h"
#include "vqcore/vq_date.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace kernel::script {

namespace {

[[noreturn]] void mismatch(const char* op, const Value& a, const Value& b) {
    throw basic_exeption(err_type, std::string("variant::_Throw - no ") + op + " rule for " +
                                       type_name(a.type()) + " and " + type_name(b.type()));
}

bool is_long_like(Vt t) {
    return t == Vt::long_;
}

// Equality with a whole number n on the left; `for_ne` selects the inequality twin, which has no rule
// for dates.
bool long_equals(std::int32_t n, const Value& v, bool for_ne, const Value& lhs) {
    switch (v.type()) {
    case Vt::empty:
    case Vt::null:
        return n == 0;
    case Vt::long_:
        return v.raw_long() == n;
    case Vt::item:
        return v.object() == nullptr && n == 0;
    case Vt::boolean:
        return (v.raw_long() != 0) == (n != 0);
    case Vt::number:
        return v.raw_number() == static_cast<double>(n);
    case Vt::date:
        if (for_ne)
            mismatch("comparison", lhs, v);
        return false;
    default:
        mismatch("comparison", lhs, v);
    }
}

bool number_equals(double x, const Value& v, const Value& lhs) {
    switch (v.type()) {
    case Vt::empty:
    case Vt::null:
        return x == 0;
    case Vt::long_:
        return x == static_cast<double>(v.raw_long());
    case Vt::number:
        return x == v.raw_number();
    case Vt::boolean:
        return (x != 0) == (v.raw_long() != 0);
    default:
        mismatch("comparison", lhs, v);
    }
}

bool text_equals(const std::string& s, const Value& v, const Value& lhs) {
    switch (v.type()) {
    case Vt::empty:
    case Vt::null:
        return s.empty();
    case Vt::text:
        return s.size() == v.raw_text().size() && s == v.raw_text();
    default:
        mismatch("comparison", lhs, v);
    }
}

bool equal_impl(const Value& a, const Value& b, bool for_ne) {
    switch (a.type()) {
    case Vt::empty:
    case Vt::null:
        if (b.is_nullish())
            return true;
        if (b.type() == Vt::text)
            return b.raw_text().empty();
        if (b.type() == Vt::date) {
            if (for_ne)
                mismatch("comparison", a, b);
            return false;
        }
        return long_equals(0, b, for_ne, a);
    case Vt::long_:
        return long_equals(a.raw_long(), b, for_ne, a);
    case Vt::boolean:
        if (b.type() == Vt::text || b.type() == Vt::date || b.type() == Vt::item)
            mismatch("comparison", a, b);
        return (a.raw_long() != 0) == to_bool(b);
    case Vt::number:
        return number_equals(a.raw_number(), b, a);
    case Vt::text:
        return text_equals(a.raw_text(), b, a);
    case Vt::date:
        if (b.type() != Vt::date)
            mismatch("comparison", a, b);
        return a.raw_minutes() == b.raw_minutes();
    case Vt::item:
        if (b.type() == Vt::item)
            return a.object() == b.object() || (a.object() && b.object() && a.object()->same_as(*b.object()));
        if (b.is_nullish())
            return a.object() == nullptr;
        if (is_long_like(b.type()))
            return long_equals(b.raw_long(), a, for_ne, b);
        mismatch("comparison", a, b);
    }
    mismatch("comparison", a, b);
}

} // namespace

void Counted::destroy(const Counted* c) noexcept {
    // Deletions met while one runs wait in the outermost call's list, so that a deep structure is not
    // deleted by recursion. The list lives in that call's frame, not in thread storage: a thread's own
    // values (its machine's globals) are released at thread exit, when such storage may already be gone.
    thread_local std::vector<const Counted*>* pending = nullptr;
    if (pending) {
        try {
            pending->push_back(c);
            return;
        } catch (...) {
            // No room to defer: delete in place, as deep as it goes.
        }
        delete c;
        return;
    }
    std::vector<const Counted*> list;
    pending = &list;
    delete c;
    while (!list.empty()) {
        const Counted* next = list.back();
        list.pop_back();
        delete next;
    }
    pending = nullptr;
}

Value Value::from_text(std::string s) {
    return from_text(make_ref<Text_rep>(std::move(s)));
}

Value Value::from_text(Ref<Text_rep> t) {
    Value v;
    v.type_ = Vt::text;
    v.adopt(t.get());
    return v;
}

Value Value::from_object(Script_object* o) {
    Value v;
    v.type_ = Vt::item;
    v.adopt(o);
    return v;
}

Value Value::from_object(const Ref<Script_object>& o) {
    return from_object(o.get());
}

Script_object* Value::object() const {
    return type_ == Vt::item ? static_cast<Script_object*>(u_.p) : nullptr;
}

const char* type_name(Vt t) {
    switch (t) {
    case Vt::empty:
        return "Empty";
    case Vt::null:
        return "Null";
    case Vt::long_:
        return "Long";
    case Vt::boolean:
        return "Boolean";
    case Vt::text:
        return "Text";
    case Vt::number:
        return "Number";
    case Vt::date:
        return "Date";
    case Vt::item:
        return "Item";
    }
    return "?";
}

std::string to_text(const Value& v) {
    switch (v.type()) {
    case Vt::empty:
    case Vt::null:
        return {};
    case Vt::long_:
        return std::to_string(v.raw_long());
    case Vt::date: {
        // As the rest of the program shows dates: the user's format, the null date as no text.
        const std::int64_t m = v.raw_minutes();
        if (m >= INT32_MIN && m <= INT32_MAX && vq_date::FromData(static_cast<std::int32_t>(m)).IsNull())
            return {};
        return vq_date::FormatMinutes(m).str();
    }
    case Vt::boolean:
        return v.raw_long() ? "True" : "False";
    case Vt::number: {
        double d = v.raw_number();
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return std::to_string(static_cast<long long>(d));
        return number_text::format_general(d, 15);
    }
    case Vt::text:
        return v.raw_text();
    case Vt::item:
        return v.object() ? v.object()->display_text() : std::string();
    }
    return {};
}

double to_double(const Value& v) {
    switch (v.type()) {
    case Vt::long_:
    case Vt::boolean:
        return v.raw_long();
    case Vt::date:
        return static_cast<double>(v.raw_minutes());
    case Vt::number:
        return v.raw_number();
    case Vt::text:
        return number_text::leading_double(v.raw_text());
    default:
        return 0;
    }
}

std::int32_t to_long(const Value& v) {
    switch (v.type()) {
    case Vt::long_:
    case Vt::boolean:
        return v.raw_long();
    case Vt::date:
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v.raw_minutes()));
    case Vt::number: {
        double d = std::trunc(v.raw_number());
        if (!std::isfinite(d))
            return 0;
        // Wraps modulo 2^32 so that unsigned colour values keep their bits.
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<std::int64_t>(std::fmod(d, 4294967296.0))));
    }
    case Vt::text: {
        const char* s = v.raw_text().c_str();
        while (*s == ' ')
            ++s;
        bool neg = *s == '-';
        if (*s == '-' || *s == '+')
            ++s;
        std::int64_t n = 0;
        while (*s >= '0' && *s <= '9' && n < 4294967296LL)
            n = n * 10 + (*s++ - '0');
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(neg ? -n : n));
    }
    default:
        return 0;
    }
}

bool to_bool(const Value& v) {
    switch (v.type()) {
    case Vt::long_:
    case Vt::boolean:
        return v.raw_long() != 0;
    case Vt::date:
        return v.raw_minutes() != 0;
    case Vt::number:
        return v.raw_number() != 0;
    case Vt::text:
        return !v.raw_text().empty();
    case Vt::item:
        return v.object() != nullptr;
    default:
        return false;
    }
}

namespace {

constexpr std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

constexpr std::int64_t minutes_of(int y, int mo, int d, int h, int mi) {
    return (days_from_civil(y, mo, d) - days_from_civil(vq_date::first_year, 1, 1)) * 1440 + h * 60 + mi;
}

constexpr std::int64_t first_minute = minutes_of(1, 1, 1, 0, 0);
constexpr std::int64_t last_minute = minutes_of(9999, 12, 31, 23, 59);

} // namespace

std::int64_t date_minutes(int year, int month, int day, int hour, int minute) {
    return minutes_of(year, month, day, hour, minute);
}

bool date_in_range(std::int64_t minutes) {
    return minutes >= first_minute && minutes <= last_minute;
}

bool values_equal(const Value& a, const Value& b) {
    if (a.is_invalid() || b.is_invalid())
        return false;
    return equal_impl(a, b, false);
}

bool values_not_equal(const Value& a, const Value& b) {
    if (a.is_invalid() || b.is_invalid())
        return false;
    return !equal_impl(a, b, true);
}

int values_order(const Value& a, const Value& b) {
    auto numeric = [](const Value& v) { return v.is_numeric() || v.is_nullish(); };
    if (a.type() == Vt::text || b.type() == Vt::text) {
        if ((a.type() == Vt::text || a.is_nullish()) && (b.type() == Vt::text || b.is_nullish())) {
            int c = to_text(a).compare(to_text(b));
            return (c > 0) - (c < 0);
        }
        mismatch("order", a, b);
    }
    if (a.type() == Vt::date || b.type() == Vt::date) {
        if (a.type() != b.type())
            mismatch("order", a, b);
        return (a.raw_minutes() > b.raw_minutes()) - (a.raw_minutes() < b.raw_minutes());
    }
    if (numeric(a) && numeric(b)) {
        if (a.type() == Vt::long_ && b.type() == Vt::long_)
            return (a.raw_long() > b.raw_long()) - (a.raw_long() < b.raw_long());
        double x = to_double(a), y = to_double(b);
        return (x > y) - (x < y);
    }
    mismatch("order", a, b);
}

} // namespace kernel::script
