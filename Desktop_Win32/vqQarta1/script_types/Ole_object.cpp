#include "script_types/Ole_object.h"
#include "script_types/Ole_sessions.h"

#include "vqcore/informer.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace script_types {

using kernel::script::Args;
using kernel::script::Ref;
using kernel::script::Script_item;
using kernel::script::Script_machine;
using kernel::script::Script_type;
using kernel::script::Value;
using kernel::script::Vt;

namespace {

// Currency keeps ten-thousandths in a signed 64-bit number.
constexpr double currency_limit = 922337203685477.0; // safely inside the 64-bit range once scaled

bool less_object(const automation::Dispatch* a, const automation::Dispatch* b) {
    return std::less<const automation::Dispatch*>()(a, b);
}

} // namespace

// ---- conversions ---------------------------------------------------------------------------------------

bool variant_to_ole(const Value& v, automation::Value& out, std::string& why) {
    out = automation::Value();
    switch (v.type()) {
    case Vt::empty:
    case Vt::null:
        return true;
    case Vt::long_:
        out = automation::Value::of_long(kernel::script::to_long(v));
        return true;
    case Vt::boolean:
        out = automation::Value::of_bool(kernel::script::to_bool(v));
        return true;
    case Vt::text:
        out = automation::Value::of_text(automation::widen(v.raw_text()));
        return true;
    case Vt::number: {
        // Amounts go as currency, rounded to ten-thousandths; beyond its range they go as 0.
        const double d = v.raw_number();
        out.vt = automation::vt_cy;
        out.i = std::isfinite(d) && std::fabs(d) < currency_limit ? std::llround(d * 10000.0) : 0;
        return true;
    }
    case Vt::date:
        out.vt = automation::vt_date;
        if (!automation::minutes_to_days(v.raw_minutes(), out.d))
            out.d = 0.0;
        return true;
    case Vt::item:
        // Only automation items carry an object to pass (none once their session closed).
        if (auto* ole = dynamic_cast<iOle_object*>(v.object())) {
            out.vt = automation::vt_dispatch;
            out.object = ole->dispatch();
            return true;
        }
        break;
    default:
        break;
    }
    why = "a " + (v.object() ? v.object()->type_name() : std::string("value")) +
          " cannot be passed to an automation object";
    return false;
}

int script_arguments_to_ole(qThread*, kernel::script::Args raw, std::string& name,
                            std::vector<automation::Value>& out, std::string& why) {
    out.clear();
    if (raw.empty())
        return 0;
    name = kernel::script::to_text(raw[0]);
    const int count = static_cast<int>(raw.size()) - 1;
    out.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        if (!variant_to_ole(raw[static_cast<std::size_t>(i) + 1], out[static_cast<std::size_t>(i)], why))
            return -1;
    return count;
}

namespace {
bool scalar_from_automation(const automation::Value& a, std::uint16_t vt, Value& out, iOle_object& owner,
                            bool element);
} // namespace

bool ole_to_variant(const automation::Value& a, Value& out, iOle_object& owner, bool element) {
    using namespace automation;
    out = Value();
    if (a.vt & vt_byref)
        return a.ref && ole_to_variant(*a.ref, out, owner, element);
    if (a.vt & vt_array) {
        const std::uint16_t kind = static_cast<std::uint16_t>(a.vt & ~vt_array);
        std::size_t total = 1;
        for (const auto& d : a.dims) {
            if (d.second < 0)
                return false;
            total *= static_cast<std::size_t>(d.second);
        }
        if (a.dims.empty() || total != a.elements.size())
            return false;
        // The array's elements share its kind, unless they are variants with kinds of their own.
        const auto element_of = [&](const automation::Value& e, Value& to) {
            return kind == vt_variant ? ole_to_variant(e, to, owner, true)
                                      : scalar_from_automation(e, kind, to, owner, true);
        };
        // The elements run with the first dimension fastest. The list runs along the first dimension,
        // each of its elements holding the further dimensions: an array of rows of columns arrives whole,
        // not as its first column only.
        std::vector<std::size_t> strides(a.dims.size(), 1);
        for (std::size_t d = 1; d < a.dims.size(); ++d)
            strides[d] = strides[d - 1] * static_cast<std::size_t>(a.dims[d - 1].second);
        const std::function<bool(std::size_t, std::size_t, Value&)> along =
            [&](std::size_t dim, std::size_t offset, Value& to) {
                if (dim == a.dims.size())
                    return element_of(a.elements[offset], to);
                auto list = kernel::script::make_ref<kernel::script::Script_list>("Array");
                for (std::size_t k = 0; k < static_cast<std::size_t>(a.dims[dim].second); ++k) {
                    Value v;
                    if (!along(dim + 1, offset + k * strides[dim], v))
                        return false;
                    list->push_back(std::move(v));
                }
                to = Value::from_object(Ref<kernel::script::Script_object>(list.get()));
                return true;
            };
        return along(0, 0, out);
    }
    return scalar_from_automation(a, a.vt, out, owner, element);
}

namespace {

bool scalar_from_automation(const automation::Value& a, std::uint16_t vt, Value& out, iOle_object& owner,
                            bool element) {
    using namespace automation;
    switch (vt) {
    case vt_empty:
    case vt_null:
        return true;
    case vt_i1:
        out = Value::from_long(static_cast<std::int8_t>(a.i));
        return true;
    case vt_i2:
        out = Value::from_long(static_cast<std::int16_t>(a.i));
        return true;
    case vt_i4:
    case vt_ui4: // the same 32 bits: 4294967295 is -1
        out = Value::from_long(static_cast<std::int32_t>(static_cast<std::uint32_t>(a.i)));
        return true;
    case vt_ui1:
        out = Value::from_long(static_cast<std::uint8_t>(a.i));
        return true;
    case vt_ui2:
        out = Value::from_long(static_cast<std::uint16_t>(a.i));
        return true;
    case vt_r4:
    case vt_r8:
        out = Value::from_number(a.d);
        return true;
    case vt_cy:
        out = Value::from_number(static_cast<double>(a.i) / 10000.0);
        return true;
    case vt_date: {
        std::int64_t minutes = 0;
        if (!days_to_minutes(a.d, minutes) || !kernel::script::date_in_range(minutes))
            return false;
        out = Value::from_date(minutes);
        return true;
    }
    case vt_bstr: {
        const std::size_t end = a.s.find(u'\0');
        out = Value::from_text(narrow(std::u16string_view(a.s).substr(0, end)));
        return true;
    }
    case vt_bool:
        // An element of an array reads as the number 1 or 0.
        out = element ? Value::from_long(a.i != 0 ? 1 : 0) : Value::from_bool(a.i != 0);
        return true;
    case vt_variant:
        // The value the variant points to, by these same rules.
        return a.ref && ole_to_variant(*a.ref, out, owner, element);
    case vt_dispatch: {
        // Every object that comes back is a child item of the item that called.
        Ref<iOle_object> child = owner.get_child(a.object);
        out = child ? Value::from_object(Ref<kernel::script::Script_object>(child.get())) : Value();
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// ---- items ---------------------------------------------------------------------------------------------

iOle_object::iOle_object(Ref<Script_type> type) : Script_item(std::move(type)) {}

iOle_object::~iOle_object() {
    for (const Ref<iOle_object>& child : m_children)
        child->m_parent = nullptr;
}

iOle_object& iOle_object::root() noexcept {
    iOle_object* at = this;
    while (at->m_parent)
        at = at->m_parent;
    return *at;
}

std::int32_t iOle_object::number() noexcept {
    static std::int32_t last = 0;
    if (m_number == 0) {
        last = last == INT32_MAX ? 1 : last + 1;
        m_number = last;
    }
    return m_number;
}

void iOle_object::connect(std::shared_ptr<automation::Dispatch> object, const std::string& key) {
    if (m_parent) {
        // Closing the tree it came from must not close the session it now roots. (The caller holds the
        // item: the parent's hold is not its last.)
        std::vector<Ref<iOle_object>>& siblings = m_parent->m_children;
        std::erase_if(siblings, [this](const Ref<iOle_object>& c) { return c.get() == this; });
    }
    m_dispatch = std::move(object);
    m_open = true;
    m_class_key = key;
    m_parent = nullptr;
    m_flags = 0;
}

void iOle_object::close_tree() {
    if (m_open) {
        m_dispatch.reset();
        m_open = false;
    }
    release_children();
    m_dispatch.reset();
    m_class_key.clear();
    m_parent = nullptr;
    m_flags = 0;
}

void iOle_object::release_children() {
    std::vector<Ref<iOle_object>> children;
    children.swap(m_children);
    for (const Ref<iOle_object>& child : children)
        child->close_tree();
}

Ref<iOle_object> iOle_object::get_child(const std::shared_ptr<automation::Dispatch>& object,
                                        const std::string&) {
    const automation::Dispatch* p = object.get();
    auto at = std::lower_bound(m_children.begin(), m_children.end(), p,
                               [](const Ref<iOle_object>& c, const automation::Dispatch* q) {
                                   return less_object(c->m_dispatch.get(), q);
                               });
    if (at != m_children.end() && (*at)->m_dispatch.get() == p && p != nullptr)
        return *at;
    Ref<iOle_object> child = kernel::script::make_ref<iOle_object>(Ref<Script_type>(&type()));
    child->m_dispatch = object;
    child->m_open = true;
    child->m_parent = this;
    m_children.insert(at, child);
    return child;
}

int iOle_object::member_id(const std::string& name, std::int32_t& id) const {
    if (!is_open())
        return no_session;
    std::string shown = name;
    if (name.size() > max_name_length)
        return unknown_name;
    if (!name.empty() && name[0] == ':') {
        shown = name.substr(1);
        id = static_cast<std::int32_t>(std::atoi(shown.c_str()));
        if (id != 0)
            return ok;
    }
    return m_dispatch->id_of_name(automation::widen(shown), id) == automation::s_ok ? ok : unknown_name;
}

int iOle_object::invoke(const std::string& name, const std::vector<automation::Value>& args, unsigned flags,
                        Value& target, std::string& error) {
    error.clear();
    target = Value();
    std::int32_t id = 0;
    if (const int code = member_id(name, id); code != ok)
        return code;
    if (args.size() > max_arguments) {
        error = automation::error_text(automation::e_bad_param_count, {});
        return call_failed;
    }
    // Automation takes the arguments last one first.
    const std::vector<automation::Value> reversed(args.rbegin(), args.rend());
    // The call keeps the object alive even if the script closes the session meanwhile.
    const std::shared_ptr<automation::Dispatch> object = m_dispatch;
    automation::Value result;
    automation::Exception_info exception;
    automation::Hresult hr = object->invoke(id, automation::call_method, reversed, &result, &exception);
    if (hr != automation::s_ok && (flags & 2)) {
        exception = {};
        hr =
            object->invoke(id, automation::call_method | automation::call_get, reversed, &result, &exception);
    }
    if (hr != automation::s_ok) {
        error = error_text(hr, exception);
        return (m_flags & 1) ? failed_quietly : call_failed;
    }
    return take_result(result, target);
}

int iOle_object::take_result(const automation::Value& result, Value& target) {
    if (!ole_to_variant(result, target, *this)) {
        target = Value();
        return not_convertible;
    }
    return ok;
}

int iOle_object::get_member_value(const std::string& name, Value& target, unsigned read_flags,
                                  std::string& error) {
    error.clear();
    target = Value();
    std::int32_t id = 0;
    if (const int code = member_id(name, id); code != ok)
        return code;
    const std::shared_ptr<automation::Dispatch> object = m_dispatch;
    automation::Value result;
    automation::Exception_info method_exception;
    automation::Hresult method = automation::e_member_not_found;
    if (read_flags & 1) {
        method = object->invoke(id, automation::call_method, {}, &result, &method_exception);
        if (method == automation::s_ok)
            return take_result(result, target);
    }
    automation::Exception_info exception;
    const automation::Hresult hr = object->invoke(id, automation::call_get, {}, &result, &exception);
    if (hr != automation::s_ok) {
        // The method's own exception tells more than the property's refusal.
        error = (read_flags & 1) && method == automation::e_exception ? error_text(method, method_exception)
                                                                      : error_text(hr, exception);
        return (m_flags & 1) ? failed_quietly : read_failed;
    }
    return take_result(result, target);
}

std::string iOle_object::error_text(automation::Hresult hr, const automation::Exception_info& exception) {
    if (hr == automation::e_exception)
        if (std::string kept = ole_sessions_manager::instance().exception_text(exception.code); !kept.empty())
            return kept;
    return automation::error_text(hr, exception);
}

int iOle_object::put_property(const std::string& name, const Value& value, std::string& error) {
    error.clear();
    std::int32_t id = 0;
    if (const int code = member_id(name, id); code != ok)
        return code;
    std::vector<automation::Value> one(1);
    std::string why;
    if (!variant_to_ole(value, one[0], why)) {
        error = why;
        return put_failed;
    }
    const std::shared_ptr<automation::Dispatch> object = m_dispatch;
    automation::Exception_info exception;
    const automation::Hresult hr = object->invoke(id, automation::call_put, one, nullptr, &exception);
    if (hr != automation::s_ok) {
        error = error_text(hr, exception);
        return (m_flags & 1) ? failed_quietly : put_failed;
    }
    return ok;
}

void iOle_object::report_error(int code, const std::string& error, const std::string& name) {
    const std::string shown = !name.empty() && name[0] == ':' ? name.substr(1) : name;
    const std::string message = error + " (" + shown + ")";
    if (informer != nullptr)
        informer->MessageBoxA(message.c_str(), 0);
    throw_basic_exeption(code, message);
}

// ---- the script type -----------------------------------------------------------------------------------

namespace {

iOle_object& ole_of(Script_item& item) {
    return static_cast<iOle_object&>(item);
}

Value ole_call(Script_item& item, const std::string& name, const std::vector<automation::Value>& args,
               unsigned flags) {
    Value result;
    std::string error;
    if (const int code = ole_of(item).invoke(name, args, flags, result, error); code != iOle_object::ok)
        iOle_object::report_error(code, error, name);
    return result;
}

void ole_put(Script_item& item, const std::string& name, const Value& value) {
    std::string error;
    if (const int code = ole_of(item).put_property(name, value, error); code != iOle_object::ok)
        iOle_object::report_error(code, error, name);
}

} // namespace

itOle_object it_ole_object;

// Its type is marked as the one whose members call an automation server.
void itOle_object::register_type(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    if (Script_type* type = b.define_internal_type(name(), this))
        type->set_custom_type_info(7);
}

// Whatever type it is asked for, the item is of the type this object declared in the namespace.
Ref<Script_item> itOle_object::new_item(Ref<Script_type> type) {
    if (!type)
        return {};
    return Ref<Script_item>(kernel::script::make_ref<iOle_object>(std::move(type)).get());
}

void register_ole_object_type(kernel::script::Script_namespace& ns) {
    it_ole_object.register_into(ns);
}

void itOle_object::register_type_members(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    if (!b.set_current_symbol("OleObject", 0x3D) ||
        ns.find_type("OleObject")->find(kernel::script::member_name("OpenSession").id))
        return;
    b.ioperation(
        "OpenSession", 1, "long",
        [](Script_machine&, Script_item& item, Args a) {
            iOle_object& self = ole_of(item);
            // A key open already answers success too, the item staying unconnected.
            return Value::from_long(
                ole_sessions_manager::instance().open_session(Qarta_server::get_current_calling_thread(),
                                                              kernel::script::to_text(a[0]), &self)
                    ? self.number()
                    : 0);
        },
        0x800);
    b.arg("class_key", "string", true);
    b.ioperation(
        "CloseSession", 0, "",
        [](Script_machine&, Script_item& item, Args) {
            ole_sessions_manager::instance().close_session_of(Qarta_server::get_current_calling_thread(),
                                                              &ole_of(item));
            return Value();
        },
        0x800);
    b.ioperation(
        "OleObjectEmpty", 0, "boolean",
        [](Script_machine&, Script_item& item, Args) { return Value::from_bool(!ole_of(item).is_open()); },
        0x800);
    b.ioperation(
        "OleProperty", 1, "variant",
        [](Script_machine&, Script_item& item, Args a) {
            return ole_call(item, kernel::script::to_text(a[0]), {}, 2);
        },
        0x800);
    b.arg("property_name", "string", true);
    b.ioperation(
        "OlePropertySet", 2, "",
        [](Script_machine&, Script_item& item, Args a) {
            ole_put(item, kernel::script::to_text(a[0]), a[1]);
            return Value();
        },
        0x800);
    b.arg("property_name", "string", true);
    b.arg("value", "variant", true);
    b.ioperation(
        "VQSetOleFlag", 2, "",
        [](Script_machine&, Script_item& item, Args a) {
            ole_of(item).set_flags(static_cast<std::uint32_t>(kernel::script::to_long(a[0])),
                                   kernel::script::to_bool(a[1]));
            return Value();
        },
        0x800);
    b.arg("flag", "long", true);
    b.arg("set", "boolean", true);
    b.ioperation(
        "VQIsOleFlagSet", 1, "boolean",
        [](Script_machine&, Script_item& item, Args a) {
            return Value::from_bool(
                (ole_of(item).flags() & static_cast<std::uint32_t>(kernel::script::to_long(a[0]))) != 0);
        },
        0x800);
    b.arg("flag", "long", true);
    // The member's name, then its arguments: any number of them.
    b.ioperation(
        "get_property", -1, "variant",
        [](Script_machine&, Script_item& item, Args a) {
            if (a.size() < 1)
                throw_basic_exeption(kernel::script::err_argument_count, "get_property needs a member name");
            std::string name, why;
            std::vector<automation::Value> args;
            if (script_arguments_to_ole(Qarta_server::get_current_calling_thread(), a, name, args, why) < 0)
                iOle_object::report_error(iOle_object::call_failed, why, name);
            return ole_call(item, name, args, 3);
        },
        0xC00);
    b.ioperation(
        "SetProperty", 2, 0x40001ul,
        [](Script_machine&, Script_item& item, Args a) {
            ole_put(item, kernel::script::to_text(a[0]), a[1]);
            return Value();
        },
        0x800);
    b.arg("propertyName", "string", false);
    b.arg("Value", "variant", false);
}

} // namespace script_types
