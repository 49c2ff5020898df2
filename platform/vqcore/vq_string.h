#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text buffer shared by copies of a vq_string. One allocation holds the header and the
// zero-terminated UTF-8 text that follows it. Most texts are short and never grow (names, codes, the
// values of a file), so the header is two words: a buffer whose room is its text's length keeps no
// room count. One with spare room (made to grow, or by GetBuffer) keeps its room in a word before the
// header, and says so by a flag in its reference count.
struct string_data {
    int length;
    std::atomic<int> count; // references, plus spare_room when the room is kept before the header

    static constexpr int spare_room = 1 << 30;

    // A buffer referenced once, holding a copy of length bytes of s (s may be null: zero-filled).
    static string_data* create(const char* s, int length, int capacity = 0);

    char* text() noexcept { return reinterpret_cast<char*>(this + 1); }
    const char* text() const noexcept { return reinterpret_cast<const char*>(this + 1); }
    // Bytes available for text, the terminator not counted.
    int capacity() const noexcept {
        return (count.load(std::memory_order_relaxed) & spare_room) ? room_word()[0] : length;
    }
    int references() const noexcept { return count.load(std::memory_order_acquire) & ~spare_room; }

    void connect() noexcept { count.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one frees the buffer.
    void disconnect() noexcept;
    bool is_one() const noexcept { return references() == 1; }

private:
    const int* room_word() const noexcept {
        return reinterpret_cast<const int*>(reinterpret_cast<const char*>(this) - room_bytes);
    }
    // The room word before the header, padded so the header stays aligned as the heap aligns.
    static constexpr std::size_t room_bytes = 8;
};

// 8-bit text (UTF-8) with a shared buffer: copies share it, and the first change made through a
// copy whose buffer is shared gives that copy a buffer of its own. An empty text holds no buffer.
class vq_string {
public:
    vq_string() noexcept = default;
    vq_string(const char* s);
    vq_string(const char* s, int length);
    vq_string(std::string_view s);
    vq_string(const std::string& s) : vq_string(std::string_view(s)) {}
    vq_string(int count, char c);
    vq_string(const vq_string& other) noexcept;
    vq_string(vq_string&& other) noexcept : m_pData(other.m_pData) { other.m_pData = nullptr; }
    ~vq_string();

    vq_string& operator=(const vq_string& other) noexcept;
    vq_string& operator=(vq_string&& other) noexcept;
    vq_string& operator=(const char* s);
    vq_string& operator=(std::string_view s);

    // Never null: an empty text gives "".
    const char* c_str() const noexcept { return m_pData ? m_pData->text() : ""; }
    operator const char*() const noexcept { return c_str(); }
    std::string_view view() const noexcept {
        return m_pData ? std::string_view(m_pData->text(), m_pData->length) : std::string_view();
    }
    std::string str() const { return std::string(view()); }

    int GetLength() const noexcept { return m_pData ? m_pData->length : 0; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;
    // The shared buffer, null for an empty text.
    const string_data* GetData() const noexcept { return m_pData; }

    char GetAt(int index) const noexcept;
    char operator[](int index) const noexcept { return GetAt(index); }
    // Out-of-range indexes are ignored.
    void SetAt(int index, char c);

    // A writable buffer of at least min_length bytes (plus terminator) owned by this text alone.
    char* GetBuffer(int min_length);
    // Ends a GetBuffer: the text becomes new_length bytes long, or up to its first zero when -1.
    void ReleaseBuffer(int new_length = -1);
    // Truncates or extends (with the fill byte) to length bytes.
    void Resize(int length, char fill = ' ');

    vq_string& operator+=(const vq_string& s);
    vq_string& operator+=(const char* s);
    vq_string& operator+=(std::string_view s);
    vq_string& operator+=(char c);
    void Append(const char* s, int length);

    // Replaces every non-overlapping occurrence; answers the number replaced.
    int Replace(const char* old_text, const char* new_text);
    int Replace(char old_c, char new_c);
    int Remove(char c);
    int Insert(int index, const char* s);
    int Delete(int index, int count = 1);

    // Blanks (space, tab, CR, LF, VT, FF) or the given characters.
    vq_string& Trim();
    vq_string& TrimLeft();
    vq_string& TrimRight();
    vq_string& Trim(const char* chars);
    vq_string& TrimLeft(const char* chars);
    vq_string& TrimRight(const char* chars);

    // Byte positions; -1 when absent.
    int Find(char c, int start = 0) const noexcept;
    int Find(const char* s, int start = 0) const noexcept;
    int ReverseFind(char c) const noexcept;
    int FindOneOf(const char* chars) const noexcept;

    vq_string Mid(int first, int count = -1) const;
    vq_string Left(int count) const;
    vq_string Right(int count) const;

    void MakeUpper();
    void MakeLower();

    // printf-style formatting into this text.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);

    // By the process-wide collation: negative, zero or positive.
    int Compare(const char* s) const;
    int CompareNoCase(const char* s) const;

    friend void swap(vq_string& a, vq_string& b) noexcept {
        string_data* t = a.m_pData;
        a.m_pData = b.m_pData;
        b.m_pData = t;
    }

private:
    // Gives this text a buffer of its own with room for capacity bytes, keeping the text.
    char* make_unique(int capacity);
    void assign(const char* s, int length);

    string_data* m_pData = nullptr;
};

vq_string operator+(const vq_string& a, const vq_string& b);
vq_string operator+(const vq_string& a, const char* b);
vq_string operator+(const char* a, const vq_string& b);
vq_string operator+(const vq_string& a, char b);

// Equality is the collation's: equal lengths and a collation result of 0.
bool operator==(const vq_string& a, const vq_string& b);
bool operator==(const vq_string& a, const char* b);
bool operator<(const vq_string& a, const vq_string& b);

// Collects pieces of text into one buffer before making a vq_string of them.
class string_builder {
public:
    string_builder() = default;
    explicit string_builder(int reserve) { m_buf.reserve(reserve > 0 ? reserve : 0); }

    string_builder& append(std::string_view s) {
        m_buf.append(s);
        return *this;
    }
    string_builder& append(const char* s, int length);
    string_builder& append(char c) {
        m_buf.push_back(c);
        return *this;
    }
    string_builder& append_long(long v);
    string_builder& operator<<(std::string_view s) { return append(s); }
    string_builder& operator<<(const char* s) { return append(std::string_view(s ? s : "")); }
    string_builder& operator<<(const vq_string& s) { return append(s.view()); }
    string_builder& operator<<(char c) { return append(c); }
    string_builder& operator<<(int v) { return append_long(v); }
    string_builder& operator<<(long v) { return append_long(v); }

    int GetLength() const noexcept { return static_cast<int>(m_buf.size()); }
    std::string_view view() const noexcept { return m_buf; }
    void Reset() noexcept { m_buf.clear(); }
    vq_string str() const { return vq_string(std::string_view(m_buf)); }

private:
    std::string m_buf;
};

// An indexed list of texts.
class string_array {
public:
    int GetSize() const noexcept { return static_cast<int>(m_items.size()); }
    int GetCount() const noexcept { return GetSize(); }
    bool IsEmpty() const noexcept { return m_items.empty(); }
    // Grows with empty texts or truncates.
    void SetSize(int size);
    // Answers the index of the new element.
    int Add(const vq_string& s);
    // Throws std::out_of_range for a bad index.
    const vq_string& GetAt(int index) const;
    vq_string& ElementAt(int index);
    void SetAt(int index, const vq_string& s);
    const vq_string& operator[](int index) const { return GetAt(index); }
    vq_string& operator[](int index) { return ElementAt(index); }
    // An index past the end appends.
    void InsertAt(int index, const vq_string& s);
    void RemoveAt(int index, int count = 1);
    void RemoveAll() noexcept { m_items.clear(); }
    // Index of the first element equal by collation, -1 when none.
    int Find(const char* s) const;

    std::vector<vq_string>::const_iterator begin() const noexcept { return m_items.begin(); }
    std::vector<vq_string>::const_iterator end() const noexcept { return m_items.end(); }

private:
    std::vector<vq_string> m_items;
};

// Settings texts hold fields separated by one character ("1;255;x"). Fields count from 0; a
// missing field is the empty text, and reads as 0 when a number is asked for (leading digits, as
// the C run time reads them).
vq_string ExtractStrSubValue(const char* text, int index, char separator);
long ExtractLongSubValue(const char* text, int index, char separator);

// Hexadecimal digits (an optional 0x first) up to the first other character; 0 when there are none
// or the text is null. Values wider than 32 bits keep their low 32 bits.
std::uint32_t hex2int(const char* text);

// A 32-bit hash of a text that never changes between runs or builds, because hashes are saved
// (FNV-1a over the bytes). A non-empty text never hashes to 0, so 0 can mean "no value".
struct String_hash_32 {
    static std::uint32_t get_hash_value(const char* text, int length);
    static std::uint32_t get_hash_value(const vq_string& s) {
        return get_hash_value(s.c_str(), s.GetLength());
    }
};

#include "vqcore/string_collate.h"
