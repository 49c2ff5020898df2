#pragma once

#include <cstdint>
#include <vector>

#include "vqcore/date_time_span.h"
#include "vqcore/vq_date.h"
#include "vqcore/vq_memory.h"
#include "vqcore/vq_number.h"
#include "vqcore/vq_string.h"

class qItem; // the kernel's item; only its address travels in a variant
class variant_array;

// A tagged value. The header word holds the type code in bits 16 to 20 (bits 21 to 23 refine an
// item's type) and flags in bits 28 to 30; the payload follows.
class variant {
public:
    enum : std::uint32_t {
        vt_empty = 0,
        vt_null = 0x10000,
        vt_long = 0x30000,
        vt_bool = 0x90000,
        vt_string = 0xD0000,
        vt_number = 0xE0000,
        vt_date = 0xF0000,
        vt_array = 0x120000,
        vt_item = 0x130000,
        vt_value32 = 0x150000,
        vt_currency = 0x160000,
        // A pointer to a 32-bit integer of this process (a binding to a live variable). It is never
        // made from a number read from a script, a file or another process.
        vt_long_ref = 0x170000,
        vt_memory = 0x180000,
        vt_span = 0x190000,
    };
    static constexpr std::uint32_t type_mask = 0x1F0000;
    static constexpr std::uint32_t full_type_mask = 0xFF0000;
    enum : std::uint32_t {
        // The value counts as none: it is neither equal nor unequal to anything.
        flag_invalid = 0x10000000,
        // Bound controls show the value read-only.
        flag_readonly = 0x20000000,
        flag_user_input = 0x40000000,
    };
    static constexpr std::uint32_t flags_mask = 0x70000000;

    variant() noexcept : m_nWord(vt_empty), m_pMemory(nullptr) {}
    variant(const variant& other);
    variant(variant&& other) noexcept;
    ~variant();
    variant& operator=(const variant& other);
    variant& operator=(variant&& other) noexcept;

    explicit variant(int v) noexcept : variant() {
        m_nWord = vt_long;
        m_nLong = v;
    }
    // A value beyond 32 bits becomes a number rather than losing its high bits.
    explicit variant(long v) : variant() { SetLong(v); }
    explicit variant(bool v) noexcept : variant() {
        m_nWord = vt_bool;
        m_nLong = v ? 1 : 0;
    }
    explicit variant(const char* s);
    explicit variant(const vq_string& s);
    explicit variant(const vq_number& n, std::uint32_t type = vt_number);
    explicit variant(const vq_date& d) noexcept : variant() {
        m_nWord = vt_date;
        m_nLong = d.GetData();
    }
    explicit variant(const date_time_span& s) noexcept : variant() {
        m_nWord = vt_span;
        m_nLong = s.GetData();
    }
    explicit variant(const vq_memory& m);
    explicit variant(const variant_array& a);
    // Holds one reference to the item (see the hooks below). full_type keeps bits 16 to 23.
    explicit variant(qItem* item, std::uint32_t full_type = vt_item);

    // The type code in place (bits 16 to 20); a null variant pointer counts as vt_null.
    std::uint32_t GetType() const noexcept { return m_nWord & type_mask; }
    static std::uint32_t GetType(const variant* v) noexcept { return v ? v->GetType() : vt_null; }
    std::uint32_t GetItemFullType() const noexcept { return m_nWord & full_type_mask; }
    std::uint32_t GetWord() const noexcept { return m_nWord; }
    bool IsEmpty() const noexcept { return GetType() == vt_empty || GetType() == vt_null; }
    bool IsFlagOn(std::uint32_t flag) const noexcept { return (m_nWord & flag) != 0; }
    void SetFlag(std::uint32_t flag, bool on = true) noexcept;
    std::uint32_t GetFlags() const noexcept { return m_nWord & flags_mask; }

    // Drops the value and takes the type with no payload yet (a number or memory type holds none,
    // a text the empty text, an array no elements, the others 0). Flags are cleared.
    void Reset(std::uint32_t type = vt_empty);

    // Fixed-type assignments: the variant takes the type and value given; flags are cleared.
    // SetLong makes a number of a value beyond 32 bits.
    void SetLong(long v);
    void SetBool(bool v);
    void SetValue32(std::int32_t v);
    void SetString(const vq_string& s);
    void SetNumber(const vq_number& n, std::uint32_t type = vt_number);
    void SetDate(const vq_date& d);
    void SetSpan(const date_time_span& s);
    void SetMemory(const vq_memory& m);
    void SetArray(const variant_array& a);
    void SetItem(qItem* item, std::uint32_t full_type = vt_item);
    void SetLongRef(std::int32_t* p);

    // Assigns keeping this variant's type where it has one (long, boolean, number, date, span,
    // text, memory); an empty variant takes the source as it is. Raises error 50 when the source
    // cannot be converted to the type, and vq_exception 6 when it does not fit a 32-bit type.
    void AssignKeepType(const variant& src);

    // Payload readers: the raw payload when the type holds one of that kind, else 0, null or empty.
    std::int32_t GetLong() const noexcept;
    const vq_string& GetString() const noexcept;
    const vq_number* GetNumber() const noexcept;
    vq_date GetDate() const noexcept;
    date_time_span GetSpan() const noexcept;
    const vq_memory* GetMemory() const noexcept;
    vq_memory* GetMemory() noexcept;
    const variant_array* GetArray() const noexcept;
    variant_array* GetArray() noexcept;
    qItem* GetItem() const noexcept;
    std::int32_t* GetLongRef() const noexcept;

    // Conversions. Invalid values and types with no rule give 0, the null date or the empty text.
    // Whole number: integers as they are, texts by their leading digits, numbers and spans
    // truncated, a pointer by the integer it points to (0 when null or misaligned).
    long ToLong() const;
    vq_number ToNumber() const;
    double ToDouble() const;
    vq_date ToDate() const;
    vq_string ToString() const;
    bool ToBool() const { return ToLong() != 0; }

    // The value as text in a pattern (number or date pattern by the value's type); an empty
    // pattern formats as ToString.
    vq_string get_formatted_variant(const char* format) const;

    // Arithmetic. Integers stay integers while the result fits, otherwise and with numbers the
    // result is a number; date +/- minutes is a date, date - date the minutes between; texts
    // concatenate with +. Flags of the operands carry into the result. Types with no rule raise
    // error 50; a division by zero raises 52.
    variant& operator+=(const variant& b);
    variant& operator-=(const variant& b);
    variant& operator*=(const variant& b);
    variant& operator/=(const variant& b);
    variant& operator+=(const vq_number& b) { return *this += variant(b); }
    variant& operator-=(const vq_number& b) { return *this -= variant(b); }
    variant& operator*=(const vq_number& b) { return *this *= variant(b); }
    variant& operator/=(const vq_number& b) { return *this /= variant(b); }
    friend variant operator+(variant a, const variant& b) { return a += b; }
    friend variant operator-(variant a, const variant& b) { return a -= b; }
    friend variant operator*(variant a, const variant& b) { return a *= b; }
    friend variant operator/(variant a, const variant& b) { return a /= b; }
    // The absolute value of a long, number or span; raises error 50 for other types.
    variant Abs() const;

    // Raises the variant error code (50 type, 52 division by zero) naming this value's type.
    [[noreturn]] void _Throw(int code) const;

    // For compact stores of many values (the kernel's items keep the header word and the 8-byte
    // payload apart). The header word's low 16 bits are always 0. raw_take hands the word and the
    // payload over and leaves this variant empty; from_raw makes a variant that takes them over;
    // copy_raw makes a copy of the value they stand for (counted or deep, as copying the variant is)
    // and leaves them as they are.
    std::uint64_t raw_take(std::uint32_t& word) noexcept;
    static variant from_raw(std::uint32_t word, std::uint64_t payload) noexcept;
    static variant copy_raw(std::uint32_t word, std::uint64_t payload);

    // Item references held by variants are counted per item. m_pOnItemRefsPositive is called when
    // an item's count rises from 0 and m_pOnItemRefsZero when it falls back to 0; the kernel sets
    // both at start-up (null: not called).
    static void (*m_pOnItemRefsZero)(qItem*);
    static void (*m_pOnItemRefsPositive)(qItem*);
    static long item_references(const qItem* item);
    // When the kernel sets these, every item reference a variant takes or drops goes straight to the
    // item's own count instead: no shared table, no lock (the two hooks above are then not called).
    static void (*m_pItemAddRef)(qItem*);
    static void (*m_pItemRelease)(qItem*);

private:
    void release() noexcept;
    void copy_payload(const variant& other);
    void take_payload(variant& other) noexcept;
    void binary(const variant& b, int op);
    // A number or currency made by Reset has no value yet: it shows as blank, not as 0.
    static constexpr std::int64_t no_number = INT64_MIN;
    bool has_number() const noexcept { return m_number.m_nValue != no_number; }

    std::uint32_t m_nWord;
    union {
        std::int32_t m_nLong; // long, boolean, 32-bit value, date, span
        vq_string m_sText;
        vq_number m_number; // in place: numbers are the commonest values and cost no allocation
        vq_memory* m_pMemory;
        variant_array* m_pArray;
        qItem* m_pItem;
        std::int32_t* m_pLongRef;
    };
};

// The elements of an array variant, counted from 0.
class variant_array {
public:
    int GetElementsNo() const noexcept { return static_cast<int>(m_elements.size()); }
    // New elements are empty.
    void SetElementsNo(int count);
    // Throws std::out_of_range for a bad index.
    variant& GetAt(int index);
    const variant& GetAt(int index) const;
    variant& operator[](int index) { return GetAt(index); }
    const variant& operator[](int index) const { return GetAt(index); }
    void Add(const variant& v) { m_elements.push_back(v); }

private:
    std::vector<variant> m_elements;
};

vq_string Var2String(const variant& v);
vq_date Var2Date(const variant& v);
vq_number Var2Number(const variant& v);
double Var2Double(const variant& v);
long Var2Long(const variant& v);
// The value as a whole number; 0 when it is empty or holds nothing a whole number can be read from.
long to_long_or_zero(const variant& v) noexcept;

#include "vqcore/variant_compare.h"
