// Automation objects inside the program: classes registered under a class key, whose objects answer
// calls by member name or member number with typed values, as automation servers do. Only classes
// made in this process are reachable: nothing starts or talks to another program.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace automation {

// Value kinds, numbered as automation numbers them.
enum Kind : std::uint16_t {
    vt_empty = 0,
    vt_null = 1,
    vt_i2 = 2,
    vt_i4 = 3,
    vt_r4 = 4,
    vt_r8 = 5,
    vt_cy = 6,
    vt_date = 7,
    vt_bstr = 8,
    vt_dispatch = 9,
    vt_error = 10,
    vt_bool = 11,
    vt_variant = 12,
    vt_unknown = 13,
    vt_decimal = 14,
    vt_i1 = 16,
    vt_ui1 = 17,
    vt_ui2 = 18,
    vt_ui4 = 19,
    vt_array = 0x2000,
    vt_byref = 0x4000,
};

// Call kinds and the results of calls, with automation's numbers.
enum Call_kind : unsigned { call_method = 1, call_get = 2, call_put = 4 };
using Hresult = std::uint32_t;
inline constexpr Hresult s_ok = 0;
inline constexpr Hresult e_unknown_interface = 0x80020001, e_member_not_found = 0x80020003,
                         e_param_not_found = 0x80020004, e_type_mismatch = 0x80020005,
                         e_unknown_name = 0x80020006, e_no_named_args = 0x80020007,
                         e_bad_var_type = 0x80020008, e_exception = 0x80020009, e_overflow = 0x8002000A,
                         e_bad_index = 0x8002000B, e_unknown_lcid = 0x8002000C, e_array_locked = 0x8002000D,
                         e_bad_param_count = 0x8002000E, e_param_not_optional = 0x8002000F;

class Dispatch;

// One value of a call. Integers and booleans (-1 true) sit in `i`, currency in ten-thousandths in `i`,
// floating numbers and dates (days since 30 December 1899) in `d`, texts in `s`. An array holds its
// element kind in `vt` (with vt_array), its dimensions (lower bound, count; the first dimension
// first) and its elements with the first dimension running fastest. By reference, `ref` holds the value.
struct Value {
    std::uint16_t vt = vt_empty;
    std::int64_t i = 0;
    double d = 0;
    std::u16string s;
    std::shared_ptr<Dispatch> object;
    std::shared_ptr<Value> ref;
    std::vector<std::pair<std::int32_t, std::int32_t>> dims;
    std::vector<Value> elements;

    static Value of_long(std::int32_t n) { return with(vt_i4, n); }
    static Value of_bool(bool b) { return with(vt_bool, b ? -1 : 0); }
    static Value of_double(double v) {
        Value x;
        x.vt = vt_r8;
        x.d = v;
        return x;
    }
    static Value of_text(std::u16string t) {
        Value x;
        x.vt = vt_bstr;
        x.s = std::move(t);
        return x;
    }
    static Value with(std::uint16_t vt, std::int64_t i) {
        Value x;
        x.vt = vt;
        x.i = i;
        return x;
    }
};

struct Exception_info {
    std::uint16_t code = 0;
    std::u16string description;
};

// An object's automation interface. Arguments come last one first, as automation passes them.
class Dispatch {
public:
    virtual ~Dispatch() = default;
    virtual Hresult id_of_name(std::u16string_view name, std::int32_t& id) = 0;
    virtual Hresult invoke(std::int32_t id, unsigned kind, const std::vector<Value>& reversed_args,
                           Value* result, Exception_info* exception) = 0;
};

// Class key -> maker of a new object of the class.
class Registry {
public:
    using Maker = std::function<std::shared_ptr<Dispatch>()>;
    static Registry& instance();
    void add(std::string key, Maker maker);
    // A new object of the class; null for a key no class is registered under.
    std::shared_ptr<Dispatch> create(const std::string& key) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Maker> m_classes;
};

// The class every program has: "Qarta.Values". Its members hand back values of each kind and take them
// in: "Echo"(x) answers x; "Add"(a, b) a + b; "Concat"(a, b, ...) the texts joined in call order;
// "Value" a property read and written; "Child" the same child object each time; "Count" how many calls;
// "MaxUInt" 4294967295 as an unsigned 32-bit number; "Flags" a boolean array; "Grid" a 3 by 4 array;
// "Money" a currency amount; "Numbers"(n) an array of n numbers; "Fail"(text) raises an exception whose
// description is the text. Member number 5 is "Echo".
inline constexpr const char* values_class_key = "Qarta.Values";
void register_builtin_classes();

// The text of a failed call, as the script sees it.
std::string error_text(Hresult hr, const Exception_info& exception);

std::u16string widen(std::string_view utf8);
std::string narrow(std::u16string_view utf16);

// A date as days since 30 December 1899 (the time as the fraction of the day, away from that day for
// days before it) and back, in minutes since 1 January 1900. False for days before the year 100.
bool minutes_to_days(std::int64_t minutes, double& days);
bool days_to_minutes(double days, std::int64_t& minutes);

} // namespace automation
