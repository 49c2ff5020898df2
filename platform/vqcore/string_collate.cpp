#include "vqcore/string_collate.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <wctype.h>

#include "vqcore/vq_string.h"

namespace vqcore::detail {
namespace {

// One UTF-8 aware character classification for the whole process, independent of the locale the
// program was started with.
locale_t utf8_ctype() {
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

// Decodes one character at p (end e). Bytes that are not valid UTF-8 decode one by one as
// 0xDC80 + byte (never a real character), so every input round-trips.
char32_t decode(const unsigned char*& p, const unsigned char* e) {
    const unsigned char b = *p;
    int n = 0;
    char32_t c = 0;
    if (b < 0x80) {
        ++p;
        return b;
    } else if ((b & 0xE0) == 0xC0 && b >= 0xC2) {
        n = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0 && b <= 0xF4) {
        n = 3;
        c = b & 0x07;
    } else {
        ++p;
        return 0xDC00 + b;
    }
    if (e - p <= n) {
        ++p;
        return 0xDC00 + b;
    }
    for (int i = 1; i <= n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return 0xDC00 + b;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid.
    const bool overlong = (n == 2 && c < 0x800) || (n == 3 && c < 0x10000);
    if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ++p;
        return 0xDC00 + b;
    }
    p += n + 1;
    return c;
}

int encoded_length(char32_t c) {
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c < 0x10000)
        return 3;
    return 4;
}

void encode(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
    } else if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out[0] = static_cast<char>(0xF0 | (c >> 18));
        out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t to_lower(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xDC80 && c <= 0xDCFF)
        return c;
    const locale_t l = utf8_ctype();
    return l ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), l)) : c;
}

char32_t to_upper(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    if (c >= 0xDC80 && c <= 0xDCFF)
        return c;
    const locale_t l = utf8_ctype();
    return l ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), l)) : c;
}

// The base letter of the accented Latin letters U+00C0 to U+00FF, so that accented words sort
// beside their plain forms.
char32_t base_letter(char32_t c) {
    static const char latin1[] = "aaaaaaaceeeeiiii"  // C0-CF
                                 "dnooooo*ouuuuyts"  // D0-DF
                                 "aaaaaaaceeeeiiii"  // E0-EF
                                 "dnooooo/ouuuuyty"; // F0-FF
    if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7 && c != 0xDE && c != 0xDF && c != 0xFE &&
        c != 0xC6 && c != 0xE6)
        return static_cast<unsigned char>(latin1[c - 0xC0]);
    return to_lower(c);
}

template <typename Key> int compare_by(const char* a, const char* b, Key key) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    const auto* ea = pa + std::strlen(a);
    const auto* eb = pb + std::strlen(b);
    while (pa < ea && pb < eb) {
        const char32_t ka = key(decode(pa, ea));
        const char32_t kb = key(decode(pb, eb));
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

vq_string convert_case(const vq_string& s, char32_t (*conv)(char32_t)) {
    const int length = s.GetLength();
    if (length == 0)
        return vq_string();
    vq_string out(s.c_str(), length);
    char* w = out.GetBuffer(length);
    const auto* p = reinterpret_cast<const unsigned char*>(w);
    const auto* e = p + length;
    while (p < e) {
        const auto* start = p;
        const char32_t c = decode(p, e);
        if (c >= 0xDC80 && c <= 0xDCFF)
            continue;
        const char32_t d = conv(c);
        if (d != c && encoded_length(d) == p - start)
            encode(d, w + (start - reinterpret_cast<const unsigned char*>(w)));
    }
    out.ReleaseBuffer(length);
    return out;
}

bool equal_texts(const char* a, int la, const char* b, int lb) {
    if (la != lb)
        return false;
    if (a && b)
        return string_collate_fun(a, b) == 0;
    // An absent text is the empty text.
    return la == 0;
}

} // namespace
} // namespace vqcore::detail

int string_collate_utf8(const char* a, const char* b) {
    using namespace vqcore::detail;
    if (int c = compare_by(a, b, base_letter))
        return c;
    if (int c = compare_by(a, b, to_lower))
        return c;
    const int c = std::strcmp(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

string_collate_function string_collate_fun = &string_collate_utf8;

int string_collate_compare(const char* a, const char* b) {
    if (a && b) {
        const int c = string_collate_fun(a, b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a)
        return 1;
    if (b)
        return -1;
    return 0;
}

bool vq_string_eq_cstr(const vq_string& s, const char* c) {
    // A C string that is not there equals nothing, not even the empty text.
    if (c == nullptr)
        return false;
    const int lc = static_cast<int>(std::strlen(c));
    return vqcore::detail::equal_texts(s.GetData() ? s.c_str() : nullptr, s.GetLength(), c, lc);
}

bool vq_string_ne_cstr(const vq_string& s, const char* c) {
    return !vq_string_eq_cstr(s, c);
}

bool vq_string_eq_vq_string(const vq_string& a, const vq_string& b) {
    return vqcore::detail::equal_texts(a.GetData() ? a.c_str() : nullptr, a.GetLength(),
                                       b.GetData() ? b.c_str() : nullptr, b.GetLength());
}

bool vq_string_ne_vq_string(const vq_string& a, const vq_string& b) {
    return !vq_string_eq_vq_string(a, b);
}

vq_string vq_string_to_upper(const vq_string& s) {
    return vqcore::detail::convert_case(s, vqcore::detail::to_upper);
}

vq_string vq_string_to_lower(const vq_string& s) {
    return vqcore::detail::convert_case(s, vqcore::detail::to_lower);
}

std::string printable_text(std::string_view text, std::size_t max_bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(std::min(text.size(), max_bytes) + 8);
    for (std::size_t i = 0; i < text.size();) {
        if (out.size() >= max_bytes) {
            out += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n != 0 && i + n <= text.size() && (c >= 0x20 || c == '\n' || c == '\t') && c != 0x7F;
        for (std::size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // Overlong forms and surrogates are no text either.
        if (ok && n == 2)
            ok = c >= 0xC2;
        if (ok && n == 3) {
            const unsigned char d = static_cast<unsigned char>(text[i + 1]);
            ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);
        }
        if (ok && n == 4) {
            const unsigned char d = static_cast<unsigned char>(text[i + 1]);
            ok = c <= 0xF4 && !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
        }
        if (!ok) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
            ++i;
            continue;
        }
        out.append(text.data() + i, n);
        i += n;
    }
    return out;
}
