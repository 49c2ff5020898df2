#include "vqcore/variant.h"

#include <cstring>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "vqcore/number_text.h"
#include "vqcore/vq_exception.h"

void (*variant::m_pOnItemRefsZero)(qItem*) = nullptr;
void (*variant::m_pOnItemRefsPositive)(qItem*) = nullptr;
void (*variant::m_pItemAddRef)(qItem*) = nullptr;
void (*variant::m_pItemRelease)(qItem*) = nullptr;

namespace vqcore::detail {
namespace {

// References to items held by variants, per item. The hooks run outside the lock: the kernel
// may free the item, or copy variants, from inside them.
std::mutex g_item_refs_lock;
std::unordered_map<const qItem*, long>& item_refs() {
    static std::unordered_map<const qItem*, long> refs;
    return refs;
}

// True when there is nothing to count here: no item, or a hook of the kernel's that counts it.
template <class Hook> bool counted_elsewhere(Hook hook, qItem* item) {
    if (!item)
        return true;
    if (!hook)
        return false;
    hook(item);
    return true;
}

void item_add_ref(qItem* item) {
    if (counted_elsewhere(variant::m_pItemAddRef, item))
        return;
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(g_item_refs_lock);
        first = ++item_refs()[item] == 1;
    }
    if (first && variant::m_pOnItemRefsPositive)
        variant::m_pOnItemRefsPositive(item);
}

void item_release(qItem* item) {
    if (counted_elsewhere(variant::m_pItemRelease, item))
        return;
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(g_item_refs_lock);
        auto& refs = item_refs();
        const auto it = refs.find(item);
        if (it == refs.end())
            return;
        if (--it->second == 0) {
            refs.erase(it);
            last = true;
        }
    }
    if (last && variant::m_pOnItemRefsZero)
        variant::m_pOnItemRefsZero(item);
}

bool holds_number(std::uint32_t t) {
    return t == variant::vt_number || t == variant::vt_currency;
}
bool is_integer_kind(std::uint32_t t) {
    return t == variant::vt_long || t == variant::vt_bool || t == variant::vt_value32 ||
           t == variant::vt_empty || t == variant::vt_null;
}

// Leading decimal digits of a text, as the C run time reads them (0 when none).
long leading_long(const char* s) {
    return std::strtol(s, nullptr, 10);
}

const char* type_name(std::uint32_t t) {
    switch (t) {
    case variant::vt_empty:
        return "empty";
    case variant::vt_null:
        return "null";
    case variant::vt_long:
        return "long";
    case variant::vt_bool:
        return "boolean";
    case variant::vt_string:
        return "string";
    case variant::vt_number:
    case variant::vt_currency:
        return "number";
    case variant::vt_date:
        return "date";
    case variant::vt_array:
        return "array";
    case variant::vt_item:
        return "item";
    case variant::vt_value32:
        return "value";
    case variant::vt_long_ref:
        return "long reference";
    case variant::vt_memory:
        return "memory";
    case variant::vt_span:
        return "timespan";
    default:
        return "unknown";
    }
}

const vq_string& empty_string() {
    static const vq_string s;
    return s;
}

bool fits_int32(std::int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

} // namespace
} // namespace vqcore::detail

using namespace vqcore::detail;

variant::variant(const variant& other) : variant() {
    copy_payload(other);
    m_nWord = other.m_nWord;
}

variant::variant(variant&& other) noexcept : variant() {
    take_payload(other);
}

variant::~variant() {
    release();
}

variant& variant::operator=(const variant& other) {
    if (this != &other) {
        variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

variant& variant::operator=(variant&& other) noexcept {
    if (this != &other) {
        release();
        take_payload(other);
    }
    return *this;
}

variant::variant(const char* s) : variant() {
    SetString(vq_string(s));
}

variant::variant(const vq_string& s) : variant() {
    SetString(s);
}

variant::variant(const vq_number& n, std::uint32_t type) : variant() {
    SetNumber(n, type);
}

variant::variant(const vq_memory& m) : variant() {
    SetMemory(m);
}

variant::variant(const variant_array& a) : variant() {
    SetArray(a);
}

variant::variant(qItem* item, std::uint32_t full_type) : variant() {
    SetItem(item, full_type);
}

void variant::release() noexcept {
    switch (GetType()) {
    case vt_string:
        m_sText.~vq_string();
        break;
    case vt_memory:
        delete m_pMemory;
        break;
    case vt_array:
        delete m_pArray;
        break;
    case vt_item:
        item_release(m_pItem);
        break;
    default:
        break;
    }
    m_nWord = vt_empty;
    m_pMemory = nullptr;
}

// Both called on a variant without payload.
void variant::take_payload(variant& other) noexcept {
    const std::uint32_t word = other.m_nWord;
    switch (other.GetType()) {
    case vt_string:
        new (&m_sText) vq_string(std::move(other.m_sText));
        other.m_sText.~vq_string();
        break;
    case vt_number:
    case vt_currency:
        new (&m_number) vq_number(other.m_number);
        break;
    case vt_memory:
        m_pMemory = other.m_pMemory;
        break;
    case vt_array:
        m_pArray = other.m_pArray;
        break;
    case vt_item:
        m_pItem = other.m_pItem;
        break;
    case vt_long_ref:
        m_pLongRef = other.m_pLongRef;
        break;
    default:
        m_nLong = other.m_nLong;
        break;
    }
    other.m_nWord = vt_empty;
    other.m_pMemory = nullptr;
    m_nWord = word;
}

// Leaves the header word to the caller.
void variant::copy_payload(const variant& other) {
    switch (other.GetType()) {
    case vt_string:
        new (&m_sText) vq_string(other.m_sText);
        break;
    case vt_number:
    case vt_currency:
        new (&m_number) vq_number(other.m_number);
        break;
    case vt_memory:
        m_pMemory = other.m_pMemory ? new vq_memory(*other.m_pMemory) : nullptr;
        break;
    case vt_array:
        m_pArray = other.m_pArray ? new variant_array(*other.m_pArray) : nullptr;
        break;
    case vt_item:
        m_pItem = other.m_pItem;
        item_add_ref(m_pItem);
        break;
    case vt_long_ref:
        m_pLongRef = other.m_pLongRef;
        break;
    default:
        m_nLong = other.m_nLong;
        break;
    }
}

std::uint64_t variant::raw_take(std::uint32_t& word) noexcept {
    static_assert(sizeof(m_pMemory) == sizeof(std::uint64_t) && sizeof(vq_string) == sizeof(std::uint64_t) &&
                  sizeof(vq_number) == sizeof(std::uint64_t));
    word = m_nWord;
    std::uint64_t payload = 0;
    if (GetType() == vt_long || GetType() == vt_bool || GetType() == vt_value32 || GetType() == vt_date ||
        GetType() == vt_span)
        payload = static_cast<std::uint32_t>(m_nLong);
    else
        std::memcpy(&payload, static_cast<const void*>(&m_pMemory), sizeof payload);
    // The payload now belongs to the caller.
    m_nWord = vt_empty;
    m_pMemory = nullptr;
    return payload;
}

variant variant::from_raw(std::uint32_t word, std::uint64_t payload) noexcept {
    variant v;
    std::memcpy(static_cast<void*>(&v.m_pMemory), &payload, sizeof payload);
    v.m_nWord = word;
    return v;
}

variant variant::copy_raw(std::uint32_t word, std::uint64_t payload) {
    variant view = from_raw(word, payload);
    variant out;
    try {
        out.copy_payload(view);
    } catch (...) {
        view.m_nWord = vt_empty;
        view.m_pMemory = nullptr;
        throw;
    }
    out.m_nWord = word;
    // The view only borrowed the payload.
    view.m_nWord = vt_empty;
    view.m_pMemory = nullptr;
    return out;
}

void variant::SetFlag(std::uint32_t flag, bool on) noexcept {
    flag &= flags_mask;
    if (on)
        m_nWord |= flag;
    else
        m_nWord &= ~flag;
}

void variant::Reset(std::uint32_t type) {
    release();
    m_nWord = type & full_type_mask;
    if (holds_number(GetType())) {
        new (&m_number) vq_number();
        m_number.m_nValue = no_number;
    }
}

void variant::SetLong(long v) {
    if (!fits_int32(v)) {
        SetNumber(vq_number(v));
        return;
    }
    release();
    m_nWord = vt_long;
    m_nLong = static_cast<std::int32_t>(v);
}

void variant::SetBool(bool v) {
    release();
    m_nWord = vt_bool;
    m_nLong = v ? 1 : 0;
}

void variant::SetValue32(std::int32_t v) {
    release();
    m_nWord = vt_value32;
    m_nLong = v;
}

void variant::SetString(const vq_string& s) {
    vq_string copy(s); // s may be this variant's own text
    release();
    new (&m_sText) vq_string(std::move(copy));
    m_nWord = vt_string;
}

void variant::SetNumber(const vq_number& n, std::uint32_t type) {
    const vq_number value = n; // n may be this variant's own number
    release();
    m_nWord = type == vt_currency ? vt_currency : vt_number;
    new (&m_number) vq_number(value);
}

void variant::SetDate(const vq_date& d) {
    release();
    m_nWord = vt_date;
    m_nLong = d.GetData();
}

void variant::SetSpan(const date_time_span& s) {
    release();
    m_nWord = vt_span;
    m_nLong = s.GetData();
}

void variant::SetMemory(const vq_memory& m) {
    auto* p = new vq_memory(m);
    release();
    m_nWord = vt_memory;
    m_pMemory = p;
}

void variant::SetArray(const variant_array& a) {
    auto* p = new variant_array(a);
    release();
    m_nWord = vt_array;
    m_pArray = p;
}

void variant::SetItem(qItem* item, std::uint32_t full_type) {
    item_add_ref(item);
    release();
    m_nWord = (full_type & full_type_mask & ~type_mask) | vt_item;
    m_pItem = item;
}

void variant::SetLongRef(std::int32_t* p) {
    release();
    m_nWord = vt_long_ref;
    m_pLongRef = p;
}

void variant::AssignKeepType(const variant& src) {
    const std::uint32_t t = GetType();
    const std::uint32_t keep = m_nWord & (flags_mask & ~flag_invalid);
    const std::uint32_t st = src.GetType();
    switch (t) {
    case vt_empty:
    case vt_null:
        *this = src;
        return;
    case vt_long:
    case vt_bool:
    case vt_value32: {
        if (!(is_integer_kind(st) || holds_number(st) || st == vt_span || st == vt_string ||
              st == vt_long_ref))
            src._Throw(variant_error::type_mismatch);
        const long v = src.ToLong();
        if (t != vt_bool && !fits_int32(v))
            throw vq_exception(6, "variant::AssignKeepType - value does not fit 32 bits");
        if (t == vt_bool)
            SetBool(v != 0);
        else if (t == vt_long)
            SetLong(v);
        else
            SetValue32(static_cast<std::int32_t>(v));
        break;
    }
    case vt_number:
    case vt_currency: {
        if (!(is_integer_kind(st) || holds_number(st) || st == vt_span || st == vt_string ||
              st == vt_long_ref))
            src._Throw(variant_error::type_mismatch);
        SetNumber(src.ToNumber(), t);
        break;
    }
    case vt_date:
        if (st == vt_date) {
            SetDate(src.GetDate());
        } else if (st == vt_string) {
            vq_date d;
            if (!d.ScanByFormat(src.GetString().c_str()))
                src._Throw(variant_error::type_mismatch);
            SetDate(d);
        } else {
            src._Throw(variant_error::type_mismatch);
        }
        break;
    case vt_span:
        if (st == vt_string) {
            date_time_span s;
            if (!s.SetFromString(src.GetString().c_str()))
                src._Throw(variant_error::type_mismatch);
            SetSpan(s);
        } else if (is_integer_kind(st) || holds_number(st) || st == vt_span || st == vt_long_ref) {
            const long v = src.ToLong();
            if (!fits_int32(v))
                throw vq_exception(6, "variant::AssignKeepType - value does not fit 32 bits");
            SetSpan(date_time_span(static_cast<std::int32_t>(v)));
        } else {
            src._Throw(variant_error::type_mismatch);
        }
        break;
    case vt_string:
        if (st != vt_string)
            src._Throw(variant_error::type_mismatch);
        SetString(src.GetString());
        break;
    case vt_memory:
        if (st == vt_memory) {
            SetMemory(src.GetMemory() ? *src.GetMemory() : vq_memory());
        } else if (st == vt_string) {
            const vq_string& s = src.GetString();
            SetMemory(vq_memory(s.c_str(), static_cast<std::size_t>(s.GetLength()), vq_memory::type_text));
        } else {
            src._Throw(variant_error::type_mismatch);
        }
        break;
    case vt_item:
        if (st != vt_item)
            src._Throw(variant_error::type_mismatch);
        SetItem(src.GetItem(), src.GetItemFullType());
        break;
    default:
        _Throw(variant_error::type_mismatch);
    }
    m_nWord |= keep;
}

std::int32_t variant::GetLong() const noexcept {
    switch (GetType()) {
    case vt_long:
    case vt_bool:
    case vt_value32:
    case vt_date:
    case vt_span:
        return m_nLong;
    default:
        return 0;
    }
}

const vq_string& variant::GetString() const noexcept {
    return GetType() == vt_string ? m_sText : empty_string();
}

const vq_number* variant::GetNumber() const noexcept {
    return holds_number(GetType()) && has_number() ? &m_number : nullptr;
}
vq_date variant::GetDate() const noexcept {
    return GetType() == vt_date ? vq_date::FromData(m_nLong) : vq_date();
}
date_time_span variant::GetSpan() const noexcept {
    return GetType() == vt_span ? date_time_span(m_nLong) : date_time_span();
}
const vq_memory* variant::GetMemory() const noexcept {
    return GetType() == vt_memory ? m_pMemory : nullptr;
}
vq_memory* variant::GetMemory() noexcept {
    return GetType() == vt_memory ? m_pMemory : nullptr;
}
const variant_array* variant::GetArray() const noexcept {
    return GetType() == vt_array ? m_pArray : nullptr;
}
variant_array* variant::GetArray() noexcept {
    return GetType() == vt_array ? m_pArray : nullptr;
}
qItem* variant::GetItem() const noexcept {
    return GetType() == vt_item ? m_pItem : nullptr;
}
std::int32_t* variant::GetLongRef() const noexcept {
    return GetType() == vt_long_ref ? m_pLongRef : nullptr;
}

namespace {

// The integer a long reference points to; 0 when it is null or not 4-byte aligned.
std::int32_t deref(const std::int32_t* p) {
    if (!p || reinterpret_cast<std::uintptr_t>(p) % alignof(std::int32_t) != 0)
        return 0;
    return *p;
}

} // namespace

long variant::ToLong() const {
    if (IsFlagOn(flag_invalid))
        return 0;
    switch (GetType()) {
    case vt_long:
    case vt_bool:
    case vt_value32:
    case vt_span:
        return m_nLong;
    case vt_string:
        return leading_long(m_sText.c_str());
    case vt_number:
    case vt_currency:
        return has_number() ? m_number.GetLong() : 0;
    case vt_item:
        return static_cast<long>(reinterpret_cast<std::intptr_t>(m_pItem));
    case vt_long_ref:
        return deref(m_pLongRef);
    default:
        return 0;
    }
}

vq_number variant::ToNumber() const {
    if (IsFlagOn(flag_invalid))
        return vq_number();
    switch (GetType()) {
    case vt_number:
    case vt_currency:
        return has_number() ? m_number : vq_number();
    case vt_string: {
        vq_number n;
        n.SetFromString(m_sText.c_str());
        return n;
    }
    case vt_long:
    case vt_bool:
    case vt_value32:
    case vt_span:
        return vq_number(static_cast<long>(m_nLong));
    case vt_long_ref:
        return vq_number(static_cast<long>(deref(m_pLongRef)));
    default:
        return vq_number();
    }
}

double variant::ToDouble() const {
    if (IsFlagOn(flag_invalid))
        return 0.0;
    switch (GetType()) {
    case vt_number:
    case vt_currency:
        return has_number() ? m_number.GetDouble() : 0.0;
    case vt_string: {
        // Accept the locale's decimal separator as well as the point.
        std::string s(m_sText.view());
        const char dec = Number_formats::current().number_decimal;
        for (char& c : s)
            if (c == dec)
                c = '.';
        return number_text::leading_double(s);
    }
    default:
        return static_cast<double>(ToLong());
    }
}

vq_date variant::ToDate() const {
    if (IsFlagOn(flag_invalid))
        return vq_date();
    switch (GetType()) {
    case vt_date:
        return vq_date::FromData(m_nLong);
    case vt_long:
    case vt_value32:
        return vq_date::FromData(m_nLong);
    case vt_number:
    case vt_currency:
        return has_number() ? vq_date::FromData(static_cast<std::int32_t>(m_number.GetLong())) : vq_date();
    case vt_string: {
        vq_date d;
        if (!d.ScanByFormat(m_sText.c_str()))
            d.SetNull();
        return d;
    }
    default:
        return vq_date();
    }
}

vq_string variant::ToString() const {
    if (IsFlagOn(flag_invalid))
        return vq_string();
    switch (GetType()) {
    case vt_string:
        return GetString();
    case vt_long:
    case vt_value32: {
        char tmp[16];
        std::snprintf(tmp, sizeof tmp, "%d", m_nLong);
        return vq_string(tmp);
    }
    case vt_bool:
        return vq_string(m_nLong ? "True" : "False");
    case vt_number:
    case vt_currency:
        return has_number() ? m_number.GetFormattedNumber(nullptr, nullptr, -2, false) : vq_string();
    case vt_date:
        return vq_date::FromData(m_nLong).GetFormattedDate();
    case vt_span:
        return date_time_span(m_nLong).GetFormattedSpan();
    case vt_long_ref: {
        char tmp[16];
        std::snprintf(tmp, sizeof tmp, "%d", deref(m_pLongRef));
        return vq_string(tmp);
    }
    case vt_memory:
        if (m_pMemory && m_pMemory->GetType() == vq_memory::type_text && m_pMemory->GetSize())
            return vq_string(reinterpret_cast<const char*>(m_pMemory->GetData()),
                             static_cast<int>(m_pMemory->GetSize()));
        return vq_string();
    default:
        return vq_string();
    }
}

vq_string variant::get_formatted_variant(const char* format) const {
    if (!format || !*format || IsFlagOn(flag_invalid))
        return ToString();
    switch (GetType()) {
    case vt_number:
    case vt_currency:
        return has_number() ? m_number.GetFormattedNumber(format, nullptr, 2, true) : vq_string();
    case vt_long:
    case vt_value32:
    case vt_long_ref:
        return vq_number(ToLong()).GetFormattedNumber(format, nullptr, 0, true);
    case vt_date:
        return vq_date::FromData(m_nLong).GetFormattedDate(format);
    default:
        return ToString();
    }
}

void variant::_Throw(int code) const {
    char text[128];
    if (code == variant_error::division_by_zero)
        std::snprintf(text, sizeof text, "variant::_Throw - division by zero");
    else
        std::snprintf(text, sizeof text, "variant::_Throw - type mismatch (%s, 0x%X)", type_name(GetType()),
                      static_cast<unsigned>(GetType()));
    throw variant_error(code, text);
}

long variant::item_references(const qItem* item) {
    std::lock_guard<std::mutex> guard(g_item_refs_lock);
    const auto& refs = item_refs();
    const auto it = refs.find(item);
    return it == refs.end() ? 0 : it->second;
}

namespace {

enum op_code { arith_add, arith_sub, arith_mul, arith_div };

vq_number number_of(const variant& v) {
    const std::uint32_t t = v.GetType();
    if (holds_number(t)) {
        if (!v.GetNumber())
            v._Throw(variant_error::type_mismatch);
        return *v.GetNumber();
    }
    return vq_number(static_cast<long>(v.GetLong()));
}

vq_number apply(vq_number a, const vq_number& b, int op) {
    switch (op) {
    case arith_add:
        return a + b;
    case arith_sub:
        return a - b;
    case arith_mul:
        return a * b;
    default:
        return a / b;
    }
}

} // namespace

void variant::binary(const variant& b, int op) {
    const std::uint32_t ta = GetType();
    const std::uint32_t tb = b.GetType();
    const std::uint32_t flags = (m_nWord | b.m_nWord) & flags_mask;
    variant result;

    const bool a_int = is_integer_kind(ta);
    const bool b_int = is_integer_kind(tb);
    if (a_int && b_int) {
        const std::int64_t x = GetLong();
        const std::int64_t y = b.GetLong();
        std::int64_t r = 0;
        switch (op) {
        case arith_add:
            r = x + y;
            break;
        case arith_sub:
            r = x - y;
            break;
        case arith_mul:
            r = x * y;
            break;
        default:
            if (y == 0)
                b._Throw(variant_error::division_by_zero);
            if (x % y != 0) {
                result.SetNumber(vq_number(static_cast<long>(x)) / vq_number(static_cast<long>(y)));
                r = 0;
            } else {
                r = x / y;
            }
            break;
        }
        if (result.GetType() == vt_empty) {
            if (fits_int32(r))
                result.SetLong(static_cast<long>(r));
            else
                result.SetNumber(vq_number(static_cast<long>(r)));
        }
    } else if ((holds_number(ta) || a_int) && (holds_number(tb) || b_int)) {
        const vq_number x = number_of(*this);
        const vq_number y = number_of(b);
        if (op == arith_div && y.IsZero())
            b._Throw(variant_error::division_by_zero);
        result.SetNumber(apply(x, y, op), holds_number(ta) ? ta : tb);
    } else if (ta == vt_string || tb == vt_string) {
        const bool a_text = ta == vt_string || ta == vt_empty || ta == vt_null;
        const bool b_text = tb == vt_string || tb == vt_empty || tb == vt_null;
        if (op != arith_add || !a_text || !b_text)
            (ta == vt_string ? b : *this)._Throw(variant_error::type_mismatch);
        result.SetString(GetString() + b.GetString());
    } else if (ta == vt_date) {
        if (tb == vt_date && op == arith_sub) {
            result.SetLong(static_cast<long>(GetDate() - b.GetDate()));
        } else if ((b_int || tb == vt_span || holds_number(tb)) && (op == arith_add || op == arith_sub)) {
            const std::int64_t minutes =
                tb == vt_span ? b.GetLong() : (holds_number(tb) ? number_of(b).GetLong() : b.GetLong());
            const std::int64_t raw =
                static_cast<std::int64_t>(GetDate().GetData()) + (op == arith_add ? minutes : -minutes);
            if (!fits_int32(raw))
                b._Throw(variant_error::type_mismatch);
            result.SetDate(vq_date::FromData(static_cast<std::int32_t>(raw)));
        } else {
            b._Throw(variant_error::type_mismatch);
        }
    } else if (ta == vt_span || tb == vt_span) {
        const bool a_ok = ta == vt_span || a_int;
        const bool b_ok = tb == vt_span || b_int || tb == vt_date;
        if (!a_ok || !b_ok || (op != arith_add && op != arith_sub))
            (ta == vt_span ? b : *this)._Throw(variant_error::type_mismatch);
        if (tb == vt_date) {
            // span + date is the date moved by the span.
            if (op != arith_add)
                b._Throw(variant_error::type_mismatch);
            const std::int64_t raw = static_cast<std::int64_t>(b.GetDate().GetData()) + GetLong();
            if (!fits_int32(raw))
                _Throw(variant_error::type_mismatch);
            result.SetDate(vq_date::FromData(static_cast<std::int32_t>(raw)));
        } else {
            const std::int64_t r = op == arith_add ? static_cast<std::int64_t>(GetLong()) + b.GetLong()
                                                   : static_cast<std::int64_t>(GetLong()) - b.GetLong();
            if (!fits_int32(r))
                b._Throw(variant_error::type_mismatch);
            result.SetSpan(date_time_span(static_cast<std::int32_t>(r)));
        }
    } else {
        (holds_number(ta) || a_int ? b : *this)._Throw(variant_error::type_mismatch);
    }
    result.m_nWord |= flags;
    *this = std::move(result);
}

variant& variant::operator+=(const variant& b) {
    binary(b, arith_add);
    return *this;
}

variant& variant::operator-=(const variant& b) {
    binary(b, arith_sub);
    return *this;
}

variant& variant::operator*=(const variant& b) {
    binary(b, arith_mul);
    return *this;
}

variant& variant::operator/=(const variant& b) {
    binary(b, arith_div);
    return *this;
}

variant variant::Abs() const {
    variant r;
    switch (GetType()) {
    case vt_long:
        if (m_nLong == INT32_MIN)
            r.SetNumber(vq_number(-static_cast<long>(m_nLong)));
        else
            r.SetLong(m_nLong < 0 ? -m_nLong : m_nLong);
        break;
    case vt_number:
    case vt_currency:
        if (!has_number())
            _Throw(variant_error::type_mismatch);
        r.SetNumber(m_number.Abs(), GetType());
        break;
    case vt_span:
        r.SetSpan(date_time_span(m_nLong < 0 && m_nLong != INT32_MIN ? -m_nLong : m_nLong));
        break;
    default:
        _Throw(variant_error::type_mismatch);
    }
    r.m_nWord |= GetFlags();
    return r;
}

void variant_array::SetElementsNo(int count) {
    m_elements.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
}

variant& variant_array::GetAt(int index) {
    if (index < 0 || index >= GetElementsNo())
        throw std::out_of_range("variant_array::GetAt - index out of range");
    return m_elements[static_cast<std::size_t>(index)];
}

const variant& variant_array::GetAt(int index) const {
    if (index < 0 || index >= GetElementsNo())
        throw std::out_of_range("variant_array::GetAt - index out of range");
    return m_elements[static_cast<std::size_t>(index)];
}

vq_string Var2String(const variant& v) {
    return v.ToString();
}
vq_date Var2Date(const variant& v) {
    return v.ToDate();
}
vq_number Var2Number(const variant& v) {
    return v.ToNumber();
}
double Var2Double(const variant& v) {
    return v.ToDouble();
}
long Var2Long(const variant& v) {
    return v.ToLong();
}
long to_long_or_zero(const variant& v) noexcept {
    if (v.IsEmpty())
        return 0;
    try {
        return v.ToLong();
    } catch (...) {
        return 0;
    }
}
