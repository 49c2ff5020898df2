#include "script_types/Automation.h"

#include "mfc/afx_olebase.h"

#include <cmath>

namespace automation {

Registry& Registry::instance() {
    static Registry registry;
    return registry;
}

void Registry::add(std::string key, Maker maker) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_classes[std::move(key)] = std::move(maker);
}

std::shared_ptr<Dispatch> Registry::create(const std::string& key) const {
    Maker maker;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_classes.find(key);
        if (it == m_classes.end())
            return nullptr;
        maker = it->second;
    }
    return maker ? maker() : nullptr;
}

std::u16string widen(std::string_view s) {
    return mfc::detail::utf8_to_utf16(std::string(s));
}

std::string narrow(std::u16string_view s) {
    return mfc::detail::utf16_to_utf8(std::u16string(s));
}

namespace {
// 1 January 1900 is day 2; 1 January 100 is day -657434.
constexpr double first_day = -657434.0;
constexpr std::int64_t day_of_1900 = 2;
} // namespace

bool minutes_to_days(std::int64_t minutes, double& days) {
    const std::int64_t whole = (minutes >= 0 ? minutes : minutes - 1439) / 1440;
    const double fraction = static_cast<double>(minutes - whole * 1440) / 1440.0;
    const std::int64_t day = whole + day_of_1900;
    days = day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
    return days >= first_day;
}

bool days_to_minutes(double days, std::int64_t& minutes) {
    if (!std::isfinite(days) || days < first_day || days > 2958466.0)
        return false;
    const double day = std::trunc(days);
    // Seconds are dropped; a hair below a whole minute is that minute.
    const double in_day = std::floor(std::fabs(days - day) * 1440.0 + 1e-6);
    minutes = (static_cast<std::int64_t>(day) - day_of_1900) * 1440 + static_cast<std::int64_t>(in_day);
    return true;
}

std::string error_text(Hresult hr, const Exception_info& exception) {
    switch (hr) {
    case e_unknown_interface:
        return "unknown OLE interface";
    case e_member_not_found:
        return "OLE member not found";
    case e_param_not_found:
        return "parameter not found";
    case e_type_mismatch:
        return "OLE type mismatch";
    case e_no_named_args:
        return "non-named argument(s)";
    case e_bad_var_type:
        return "wrong variant type";
    case e_exception:
        return narrow(exception.description);
    case e_overflow:
        return "OLE overflow";
    case e_unknown_lcid:
        return "unknown LCID (language ID)";
    case e_bad_param_count:
        return "bad parameter count";
    case e_param_not_optional:
        return "parameter isn't optional";
    default:
        return {};
    }
}

namespace {

// The built-in class. Member numbers start at 1; "Echo" is 5.
class Values_object : public Dispatch, public std::enable_shared_from_this<Values_object> {
public:
    Hresult id_of_name(std::u16string_view name, std::int32_t& id) override {
        static const std::u16string names[] = {u"Add",   u"Concat",  u"Value", u"Child", u"Echo",    u"Count",
                                               u"Flags", u"MaxUInt", u"Grid",  u"Money", u"Numbers", u"Fail"};
        for (std::size_t i = 0; i < std::size(names); ++i)
            if (same_name(names[i], name)) {
                id = static_cast<std::int32_t>(i) + 1;
                return s_ok;
            }
        return e_unknown_name;
    }

    Hresult invoke(std::int32_t id, unsigned kind, const std::vector<Value>& args, Value* result,
                   Exception_info* exception) override {
        ++m_calls;
        Value scratch;
        Value& out = result ? *result : scratch;
        const auto arg = [&](std::size_t k) -> const Value& { return args[args.size() - 1 - k]; };
        const bool get = (kind & call_get) != 0;
        switch (id) {
        case 1: // Add
            if (args.size() != 2)
                return e_bad_param_count;
            if (arg(0).vt != vt_i4 || arg(1).vt != vt_i4)
                return e_type_mismatch;
            out = Value::of_long(static_cast<std::int32_t>(arg(0).i + arg(1).i));
            return s_ok;
        case 2: { // Concat
            std::u16string joined;
            for (std::size_t k = 0; k < args.size(); ++k) {
                if (arg(k).vt != vt_bstr)
                    return e_type_mismatch;
                joined += arg(k).s;
            }
            out = Value::of_text(std::move(joined));
            return s_ok;
        }
        case 3: // Value: a property, which refuses to be called as a method
            if (kind & call_put) {
                if (args.size() != 1)
                    return e_bad_param_count;
                m_value = args[0].vt == (vt_byref | vt_variant) && args[0].ref ? *args[0].ref : args[0];
                return s_ok;
            }
            if (!get)
                return e_member_not_found;
            out = m_value;
            return s_ok;
        case 4: // Child
            if (!m_child)
                m_child = std::make_shared<Values_object>();
            out = Value();
            out.vt = vt_dispatch;
            out.object = m_child;
            return s_ok;
        case 5: // Echo
            if (args.size() != 1)
                return e_bad_param_count;
            out = args[0];
            return s_ok;
        case 6:
            out = Value::of_long(m_calls);
            return s_ok;
        case 7: { // Flags
            out = Value();
            out.vt = vt_array | vt_bool;
            out.dims = {{0, 3}};
            out.elements = {Value::of_bool(true), Value::of_bool(false), Value::of_bool(true)};
            return s_ok;
        }
        case 8:
            out = Value::with(vt_ui4, 0xFFFFFFFFLL);
            return s_ok;
        case 9: { // Grid: 3 rows by 4 columns, row r column c holding 10 r + c
            out = Value();
            out.vt = vt_array | vt_i4;
            out.dims = {{1, 3}, {1, 4}};
            for (int c = 1; c <= 4; ++c)
                for (int r = 1; r <= 3; ++r)
                    out.elements.push_back(Value::of_long(10 * r + c));
            return s_ok;
        }
        case 10: // Money: 1234.5678
            out = Value::with(vt_cy, 12345678);
            return s_ok;
        case 11: { // Numbers(n): 0, 1, ..., n - 1
            if (args.size() != 1 || args[0].vt != vt_i4)
                return e_bad_param_count;
            const std::int64_t n = args[0].i;
            if (n < 0 || n > 1000000)
                return e_overflow;
            out = Value();
            out.vt = vt_array | vt_variant;
            out.dims = {{0, static_cast<std::int32_t>(n)}};
            out.elements.reserve(static_cast<std::size_t>(n));
            for (std::int64_t k = 0; k < n; ++k)
                out.elements.push_back(Value::of_long(static_cast<std::int32_t>(k)));
            return s_ok;
        }
        case 12: // Fail(text)
            if (exception) {
                exception->code = 1001;
                exception->description = args.empty() ? std::u16string() : args[0].s;
            }
            return e_exception;
        default:
            return e_member_not_found;
        }
    }

private:
    static bool same_name(std::u16string_view a, std::u16string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto lower = [](char16_t c) {
                return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
            };
            if (lower(a[i]) != lower(b[i]))
                return false;
        }
        return true;
    }
    std::int32_t m_calls = 0;
    Value m_value;
    std::shared_ptr<Values_object> m_child;
};

} // namespace

void register_builtin_classes() {
    Registry::instance().add(values_class_key, [] { return std::make_shared<Values_object>(); });
}

} // namespace automation
