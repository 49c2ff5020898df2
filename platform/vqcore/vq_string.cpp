#include "vqcore/vq_string.h"

#include "vqcore/address_sanitizer.h"
#include "vqcore/text_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

constexpr const char* blanks = " \t\r\n\v\f";

int clamp_length(std::size_t n) {
    if (n > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2))
        throw std::length_error("vq_string - text too long");
    return static_cast<int>(n);
}

// A buffer with no spare room holds its header and text in one block of the text pool when it is short:
// most texts a project keeps are. Under the address sanitizer every buffer comes from the heap, where
// the sanitizer sees it.
constexpr std::size_t pooled_text_bytes(int length) noexcept {
    return sizeof(string_data) + static_cast<std::size_t>(length) + 1;
}
constexpr bool pooled_text(int length) noexcept {
    return VQ_ADDRESS_SANITIZED == 0 && pooled_text_bytes(length) <= vq_text_pool::largest_block;
}

} // namespace

string_data* string_data::create(const char* s, int length, int capacity) {
    if (length < 0)
        length = 0;
    if (capacity < length)
        capacity = length;
    const bool spare = capacity > length;
    const std::size_t header = spare ? room_bytes + sizeof(string_data) : sizeof(string_data);
    char* block = nullptr;
    if (!spare && pooled_text(length)) {
        block = static_cast<char*>(vq_text_pool::take(pooled_text_bytes(length)));
    } else {
        block = static_cast<char*>(std::malloc(header + static_cast<std::size_t>(capacity) + 1));
        if (!block)
            throw std::bad_alloc();
    }
    auto* d = reinterpret_cast<string_data*>(block + header - sizeof(string_data));
    if (spare)
        new (block) int(capacity);
    d->length = length;
    new (&d->count) std::atomic<int>(spare ? 1 | spare_room : 1);
    char* text = d->text();
    if (s)
        std::memcpy(text, s, static_cast<std::size_t>(length));
    else
        std::memset(text, 0, static_cast<std::size_t>(length));
    // The spare room is zeroed so a buffer handed out by GetBuffer never shows stale bytes.
    std::memset(text + length, 0, static_cast<std::size_t>(capacity - length) + 1);
    return d;
}

void string_data::disconnect() noexcept {
    const int before = count.fetch_sub(1, std::memory_order_acq_rel);
    if ((before & ~spare_room) == 1) {
        count.~atomic<int>();
        // A buffer without spare room never grows in place, so its length now is at most the one it
        // was made for: its block is at least as large as a block of its present length's class.
        if (!(before & spare_room) && pooled_text(length))
            vq_text_pool::give(this, pooled_text_bytes(length));
        else
            std::free(reinterpret_cast<char*>(this) - ((before & spare_room) ? room_bytes : 0));
    }
}

vq_string::vq_string(const char* s) {
    if (s)
        assign(s, clamp_length(std::strlen(s)));
}

vq_string::vq_string(const char* s, int length) {
    if (s && length > 0)
        assign(s, length);
}

vq_string::vq_string(std::string_view s) {
    assign(s.data(), clamp_length(s.size()));
}

vq_string::vq_string(int count, char c) {
    if (count > 0) {
        m_pData = string_data::create(nullptr, count);
        std::memset(m_pData->text(), c, static_cast<std::size_t>(count));
    }
}

vq_string::vq_string(const vq_string& other) noexcept : m_pData(other.m_pData) {
    if (m_pData)
        m_pData->connect();
}

vq_string::~vq_string() {
    if (m_pData)
        m_pData->disconnect();
}

vq_string& vq_string::operator=(const vq_string& other) noexcept {
    if (other.m_pData)
        other.m_pData->connect();
    if (m_pData)
        m_pData->disconnect();
    m_pData = other.m_pData;
    return *this;
}

vq_string& vq_string::operator=(vq_string&& other) noexcept {
    if (this != &other) {
        if (m_pData)
            m_pData->disconnect();
        m_pData = other.m_pData;
        other.m_pData = nullptr;
    }
    return *this;
}

vq_string& vq_string::operator=(const char* s) {
    // s may point into this text's own buffer.
    vq_string t(s);
    swap(*this, t);
    return *this;
}

vq_string& vq_string::operator=(std::string_view s) {
    vq_string t(s);
    swap(*this, t);
    return *this;
}

void vq_string::assign(const char* s, int length) {
    if (length <= 0) {
        Empty();
        return;
    }
    if (m_pData && m_pData->is_one() && m_pData->capacity() >= length && m_pData->text() != s) {
        std::memmove(m_pData->text(), s, static_cast<std::size_t>(length));
        m_pData->length = length;
        m_pData->text()[length] = '\0';
        return;
    }
    string_data* d = string_data::create(s, length);
    if (m_pData)
        m_pData->disconnect();
    m_pData = d;
}

void vq_string::Empty() noexcept {
    if (m_pData) {
        m_pData->disconnect();
        m_pData = nullptr;
    }
}

char* vq_string::make_unique(int capacity) {
    const int length = GetLength();
    if (capacity < length)
        capacity = length;
    if (m_pData && m_pData->is_one() && m_pData->capacity() >= capacity)
        return m_pData->text();
    // Grow geometrically so repeated appends stay linear.
    int want = capacity;
    if (m_pData && m_pData->is_one() && capacity > m_pData->capacity())
        want = std::max(capacity, m_pData->capacity() + m_pData->capacity() / 2);
    string_data* d = string_data::create(m_pData ? m_pData->text() : nullptr, length, want);
    if (m_pData)
        m_pData->disconnect();
    m_pData = d;
    return d->text();
}

char vq_string::GetAt(int index) const noexcept {
    if (index < 0 || index >= GetLength())
        return '\0';
    return m_pData->text()[index];
}

void vq_string::SetAt(int index, char c) {
    if (index < 0 || index >= GetLength())
        return;
    make_unique(GetLength())[index] = c;
}

char* vq_string::GetBuffer(int min_length) {
    if (min_length < 0)
        min_length = 0;
    if (!m_pData && min_length == 0)
        m_pData = string_data::create(nullptr, 0);
    return make_unique(min_length);
}

void vq_string::ReleaseBuffer(int new_length) {
    if (!m_pData)
        return;
    if (new_length < 0)
        new_length =
            static_cast<int>(strnlen(m_pData->text(), static_cast<std::size_t>(m_pData->capacity())));
    if (new_length > m_pData->capacity())
        new_length = m_pData->capacity();
    if (new_length == 0) {
        Empty();
        return;
    }
    make_unique(new_length);
    m_pData->length = new_length;
    m_pData->text()[new_length] = '\0';
}

void vq_string::Resize(int length, char fill) {
    if (length <= 0) {
        Empty();
        return;
    }
    const int old = GetLength();
    char* p = make_unique(length);
    if (length > old)
        std::memset(p + old, fill, static_cast<std::size_t>(length - old));
    m_pData->length = length;
    p[length] = '\0';
}

void vq_string::Append(const char* s, int length) {
    if (!s || length <= 0)
        return;
    const int old = GetLength();
    if (length > std::numeric_limits<int>::max() / 2 - old)
        throw std::length_error("vq_string::Append - text too long");
    // s may lie inside this text's buffer, which make_unique may free.
    if (m_pData && s >= m_pData->text() && s < m_pData->text() + m_pData->length) {
        vq_string keep(*this);
        char* p = make_unique(old + length);
        std::memcpy(p + old, s, static_cast<std::size_t>(length));
        m_pData->length = old + length;
        p[old + length] = '\0';
        return;
    }
    char* p = make_unique(old + length);
    std::memcpy(p + old, s, static_cast<std::size_t>(length));
    m_pData->length = old + length;
    p[old + length] = '\0';
}

vq_string& vq_string::operator+=(const vq_string& s) {
    if (!m_pData) {
        *this = s;
        return *this;
    }
    vq_string keep(s);
    Append(keep.c_str(), keep.GetLength());
    return *this;
}

vq_string& vq_string::operator+=(const char* s) {
    if (s)
        Append(s, clamp_length(std::strlen(s)));
    return *this;
}

vq_string& vq_string::operator+=(std::string_view s) {
    Append(s.data(), clamp_length(s.size()));
    return *this;
}

vq_string& vq_string::operator+=(char c) {
    Append(&c, 1);
    return *this;
}

int vq_string::Replace(const char* old_text, const char* new_text) {
    if (!old_text || !*old_text || IsEmpty())
        return 0;
    const std::string_view from(old_text);
    const std::string_view to(new_text ? new_text : "");
    const std::string_view src = view();
    std::string out;
    int n = 0;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = src.find(from, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(src.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
        ++n;
    }
    if (n == 0)
        return 0;
    out.append(src.substr(pos));
    *this = std::string_view(out);
    return n;
}

int vq_string::Replace(char old_c, char new_c) {
    int n = 0;
    for (int i = 0; i < GetLength(); ++i)
        if (m_pData->text()[i] == old_c)
            ++n;
    if (n == 0 || old_c == new_c)
        return n;
    char* p = make_unique(GetLength());
    for (int i = 0; i < m_pData->length; ++i)
        if (p[i] == old_c)
            p[i] = new_c;
    return n;
}

int vq_string::Remove(char c) {
    std::string out;
    for (char x : view())
        if (x != c)
            out.push_back(x);
    const int n = GetLength() - static_cast<int>(out.size());
    if (n)
        *this = std::string_view(out);
    return n;
}

int vq_string::Insert(int index, const char* s) {
    const int len = GetLength();
    if (index < 0)
        index = 0;
    if (index > len)
        index = len;
    if (s && *s) {
        std::string out(view());
        out.insert(static_cast<std::size_t>(index), s);
        *this = std::string_view(out);
    }
    return GetLength();
}

int vq_string::Delete(int index, int count) {
    const int len = GetLength();
    if (index < 0 || index >= len || count <= 0)
        return len;
    if (count > len - index)
        count = len - index;
    std::string out(view());
    out.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    *this = std::string_view(out);
    return GetLength();
}

vq_string& vq_string::Trim() {
    return Trim(blanks);
}
vq_string& vq_string::TrimLeft() {
    return TrimLeft(blanks);
}
vq_string& vq_string::TrimRight() {
    return TrimRight(blanks);
}

vq_string& vq_string::Trim(const char* chars) {
    TrimRight(chars);
    return TrimLeft(chars);
}

vq_string& vq_string::TrimLeft(const char* chars) {
    const std::string_view v = view();
    const std::size_t first = v.find_first_not_of(chars ? chars : "");
    if (first == std::string_view::npos)
        Empty();
    else if (first > 0)
        *this = vq_string(v.substr(first));
    return *this;
}

vq_string& vq_string::TrimRight(const char* chars) {
    const std::string_view v = view();
    const std::size_t last = v.find_last_not_of(chars ? chars : "");
    if (last == std::string_view::npos)
        Empty();
    else if (last + 1 < v.size()) {
        char* p = make_unique(GetLength());
        m_pData->length = static_cast<int>(last + 1);
        p[last + 1] = '\0';
    }
    return *this;
}

int vq_string::Find(char c, int start) const noexcept {
    if (start < 0)
        start = 0;
    const std::size_t hit = view().find(c, static_cast<std::size_t>(start));
    return hit == std::string_view::npos ? -1 : static_cast<int>(hit);
}

int vq_string::Find(const char* s, int start) const noexcept {
    if (!s || start < 0 || start > GetLength())
        return -1;
    const std::size_t hit = view().find(s, static_cast<std::size_t>(start));
    return hit == std::string_view::npos ? -1 : static_cast<int>(hit);
}

int vq_string::ReverseFind(char c) const noexcept {
    const std::size_t hit = view().rfind(c);
    return hit == std::string_view::npos ? -1 : static_cast<int>(hit);
}

int vq_string::FindOneOf(const char* chars) const noexcept {
    if (!chars)
        return -1;
    const std::size_t hit = view().find_first_of(chars);
    return hit == std::string_view::npos ? -1 : static_cast<int>(hit);
}

vq_string vq_string::Mid(int first, int count) const {
    const int len = GetLength();
    if (first < 0)
        first = 0;
    if (first >= len)
        return vq_string();
    if (count < 0 || count > len - first)
        count = len - first;
    if (first == 0 && count == len)
        return *this;
    return vq_string(m_pData->text() + first, count);
}

vq_string vq_string::Left(int count) const {
    return Mid(0, count < 0 ? 0 : count);
}

vq_string vq_string::Right(int count) const {
    const int len = GetLength();
    if (count <= 0)
        return vq_string();
    if (count >= len)
        return *this;
    return Mid(len - count, count);
}

void vq_string::MakeUpper() {
    *this = vq_string_to_upper(*this);
}
void vq_string::MakeLower() {
    *this = vq_string_to_lower(*this);
}

void vq_string::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void vq_string::FormatV(const char* format, va_list args) {
    if (!format) {
        Empty();
        return;
    }
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) {
        Empty();
        return;
    }
    vq_string out;
    char* p = out.GetBuffer(n);
    std::vsnprintf(p, static_cast<std::size_t>(n) + 1, format, args);
    out.ReleaseBuffer(n);
    swap(*this, out);
}

int vq_string::Compare(const char* s) const {
    return string_collate_compare(c_str(), s ? s : "");
}

int vq_string::CompareNoCase(const char* s) const {
    const vq_string a = vq_string_to_lower(*this);
    const vq_string b = vq_string_to_lower(vq_string(s));
    return string_collate_compare(a.c_str(), b.c_str());
}

vq_string operator+(const vq_string& a, const vq_string& b) {
    vq_string r(a);
    r += b;
    return r;
}

vq_string operator+(const vq_string& a, const char* b) {
    vq_string r(a);
    r += b;
    return r;
}

vq_string operator+(const char* a, const vq_string& b) {
    vq_string r(a);
    r += b;
    return r;
}

vq_string operator+(const vq_string& a, char b) {
    vq_string r(a);
    r += b;
    return r;
}

bool operator==(const vq_string& a, const vq_string& b) {
    return vq_string_eq_vq_string(a, b);
}
bool operator==(const vq_string& a, const char* b) {
    return vq_string_eq_cstr(a, b);
}

bool operator<(const vq_string& a, const vq_string& b) {
    // Texts the collation orders equal but of different lengths are different keys.
    const int c = string_collate_compare(a.c_str(), b.c_str());
    if (c != 0)
        return c < 0;
    return a.GetLength() < b.GetLength();
}

string_builder& string_builder::append(const char* s, int length) {
    if (s && length > 0)
        m_buf.append(s, static_cast<std::size_t>(length));
    return *this;
}

string_builder& string_builder::append_long(long v) {
    char tmp[24];
    const int n = std::snprintf(tmp, sizeof tmp, "%ld", v);
    m_buf.append(tmp, static_cast<std::size_t>(n));
    return *this;
}

void string_array::SetSize(int size) {
    m_items.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
}

int string_array::Add(const vq_string& s) {
    m_items.push_back(s);
    return GetSize() - 1;
}

const vq_string& string_array::GetAt(int index) const {
    if (index < 0 || index >= GetSize())
        throw std::out_of_range("string_array::GetAt - index out of range");
    return m_items[static_cast<std::size_t>(index)];
}

vq_string& string_array::ElementAt(int index) {
    if (index < 0 || index >= GetSize())
        throw std::out_of_range("string_array::ElementAt - index out of range");
    return m_items[static_cast<std::size_t>(index)];
}

void string_array::SetAt(int index, const vq_string& s) {
    ElementAt(index) = s;
}

void string_array::InsertAt(int index, const vq_string& s) {
    if (index < 0)
        throw std::out_of_range("string_array::InsertAt - negative index");
    if (index >= GetSize())
        m_items.push_back(s);
    else
        m_items.insert(m_items.begin() + index, s);
}

void string_array::RemoveAt(int index, int count) {
    if (index < 0 || count < 0 || index > GetSize() - count)
        throw std::out_of_range("string_array::RemoveAt - index out of range");
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
}

int string_array::Find(const char* s) const {
    for (int i = 0; i < GetSize(); ++i)
        if (vq_string_eq_cstr(m_items[static_cast<std::size_t>(i)], s))
            return i;
    return -1;
}

namespace {

// The bounds of field index of text, false when it has fewer fields.
bool find_field(const char* text, int index, char separator, const char*& begin, const char*& end) {
    if (!text || index < 0)
        return false;
    const char* p = text;
    for (int i = 0; i < index; ++i) {
        p = std::strchr(p, separator);
        if (!p || separator == '\0')
            return false;
        ++p;
    }
    begin = p;
    end = std::strchr(p, separator);
    if (!end || separator == '\0')
        end = p + std::strlen(p);
    return true;
}

} // namespace

vq_string ExtractStrSubValue(const char* text, int index, char separator) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!find_field(text, index, separator, begin, end))
        return vq_string();
    return vq_string(begin, static_cast<int>(end - begin));
}

long ExtractLongSubValue(const char* text, int index, char separator) {
    const vq_string field = ExtractStrSubValue(text, index, separator);
    return std::strtol(field.c_str(), nullptr, 10);
}

std::uint32_t hex2int(const char* text) {
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    std::uint32_t v = 0;
    for (;; ++p) {
        int d;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        else
            break;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

std::uint32_t String_hash_32::get_hash_value(const char* text, int length) {
    if (!text || length <= 0)
        return 0;
    std::uint32_t h = 2166136261u;
    for (int i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(text[i]);
        h *= 16777619u;
    }
    return h ? h : 1;
}
