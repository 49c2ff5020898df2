#include "Code_bar.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cctype>

void Code_bar_bits::resize_cleared(std::size_t count) {
    const std::size_t bytes = count / 8 + 1;
    if (bytes > m_bytes.size())
        m_bytes.resize(bytes);
    m_count = count;
    clear();
}

void Code_bar_bits::clear() noexcept {
    std::fill(m_bytes.begin(), m_bytes.end(), std::uint8_t{0});
}

void Code_bar_bits::set(std::size_t i, bool dark) noexcept {
    if (i >= m_count)
        return;
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (i % 8));
    if (dark)
        m_bytes[i / 8] |= mask;
    else
        m_bytes[i / 8] &= static_cast<std::uint8_t>(~mask);
}

std::size_t Code_bar_bits::put(std::size_t at, std::uint32_t pattern, int width) noexcept {
    for (int k = 0; k < width; ++k)
        set(at + static_cast<std::size_t>(k), (pattern >> (width - 1 - k)) & 1);
    return at + static_cast<std::size_t>(width);
}

namespace code_bar {

namespace {

// EAN/UPC left-hand odd-parity (L) codes, 7 modules each; R codes are their complements and G codes
// the R codes reversed.
constexpr std::uint32_t ean_l[10] = {0b0001101, 0b0011001, 0b0010011, 0b0111101, 0b0100011,
                                     0b0110001, 0b0101111, 0b0111011, 0b0110111, 0b0001011};
// EAN-13: which of digits 2 to 7 take G codes (bit 5 the first of them), by the first digit.
constexpr std::uint8_t ean13_parity[10] = {0b000000, 0b001011, 0b001101, 0b001110, 0b010011,
                                           0b011001, 0b011100, 0b010101, 0b010110, 0b011010};

std::uint32_t ean_r(int d) noexcept {
    return ~ean_l[d] & 0x7F;
}
std::uint32_t ean_g(int d) noexcept {
    const std::uint32_t r = ean_r(d);
    std::uint32_t g = 0;
    for (int k = 0; k < 7; ++k)
        if (r & (1u << k))
            g |= 1u << (6 - k);
    return g;
}

// Code 128 bar and space widths of values 0 to 105, six widths each (bar first), and the stop.
constexpr const char* code128_widths[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr const char* code128_stop = "2331112";

std::size_t put_widths(Code_bar_bits& bits, std::size_t at, const char* widths) {
    bool dark = true;
    for (const char* w = widths; *w != '\0'; ++w, dark = !dark)
        for (int k = 0; k < *w - '0'; ++k)
            bits.set(at++, dark);
    return at;
}

bool all_digits(std::string_view text) noexcept {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

int EanCheckDigit(std::string_view digits) noexcept {
    int even = 0, odd = 0;
    for (std::size_t i = 0; i < digits.size(); ++i)
        (i % 2 == 0 ? even : odd) += digits[i] - '0';
    const int total = digits.size() == 12 ? even + 3 * odd : 3 * even + odd;
    return (10 - total % 10) % 10;
}

bool EncodeEanUpc(std::string_view digits, Code_bar_bits& bits) {
    if (digits.size() == 13)
        return EncodeEan13(digits, bits);
    if (digits.size() == 8 || digits.size() == 12)
        return EncodeEan8UpcA(digits, bits);
    return false;
}

bool EncodeEan13(std::string_view digits, Code_bar_bits& bits) {
    bits.clear();
    // The first digit is carried by the parity of the next six, not by bars: 12 digits are encoded.
    if (digits.size() != 13 || bits.size() < 7 * 12 + 11 || !all_digits(digits))
        return false;
    const std::uint8_t parity = ean13_parity[digits[0] - '0'];
    std::size_t at = bits.put(0, 0b101, 3);
    for (int i = 1; i <= 6; ++i) {
        const int d = digits[static_cast<std::size_t>(i)] - '0';
        at = bits.put(at, (parity >> (6 - i)) & 1 ? ean_g(d) : ean_l[d], 7);
    }
    at = bits.put(at, 0b01010, 5);
    for (int i = 7; i <= 12; ++i)
        at = bits.put(at, ean_r(digits[static_cast<std::size_t>(i)] - '0'), 7);
    bits.put(at, 0b101, 3);
    return true;
}

bool EncodeEan8UpcA(std::string_view digits, Code_bar_bits& bits) {
    bits.clear();
    if ((digits.size() != 8 && digits.size() != 12) || bits.size() < 7 * digits.size() + 11 ||
        !all_digits(digits))
        return false;
    const std::size_t half = digits.size() / 2;
    std::size_t at = bits.put(0, 0b101, 3);
    for (std::size_t i = 0; i < half; ++i)
        at = bits.put(at, ean_l[digits[i] - '0'], 7);
    at = bits.put(at, 0b01010, 5);
    for (std::size_t i = half; i < digits.size(); ++i)
        at = bits.put(at, ean_r(digits[i] - '0'), 7);
    bits.put(at, 0b101, 3);
    return true;
}

int Code128CheckValue(int start, const std::vector<int>& values) noexcept {
    long sum = start;
    for (std::size_t i = 0; i < values.size(); ++i)
        sum += static_cast<long>(i + 1) * values[i];
    return static_cast<int>(((sum % 103) + 103) % 103);
}

bool EncodeCode128(std::string_view text, int start, Code_bar_bits& bits) {
    bits.clear();
    std::size_t symbols = 0;
    if (start == code128_start_b) {
        symbols = text.size();
        if (bits.size() < symbols * 11 + 35)
            return false;
        for (const char c : text)
            if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 127)
                return false;
    } else if (start == code128_start_c) {
        symbols = text.size() / 2;
        if (text.size() % 2 != 0 || bits.size() < symbols * 11 + 35 || !all_digits(text))
            return false;
    } else {
        return false;
    }
    // The check value is summed as the symbols are written; every term is positive.
    long sum = start;
    std::size_t at = put_widths(bits, 0, code128_widths[start]);
    for (std::size_t i = 0; i < symbols; ++i) {
        const int value = start == code128_start_b ? static_cast<unsigned char>(text[i]) - 32
                                                   : (text[2 * i] - '0') * 10 + (text[2 * i + 1] - '0');
        sum += static_cast<long>(i + 1) * value;
        at = put_widths(bits, at, code128_widths[value]);
    }
    at = put_widths(bits, at, code128_widths[sum % 103]);
    put_widths(bits, at, code128_stop);
    return true;
}

unsigned char ToCode128Char(unsigned char c) noexcept {
    switch (c) {
    case 0x8C:
        return 'S';
    case 0x8F:
        return 'Z';
    case 0x9C:
        return 's';
    case 0x9F:
        return 'z';
    case 0xA3:
        return 'L';
    case 0xA5:
        return 'A';
    case 0xAF:
        return 'Z';
    case 0xB3:
        return 'l';
    case 0xB9:
        return 'a';
    case 0xBF:
        return 'z';
    case 0xC6:
        return 'C';
    case 0xCA:
        return 'E';
    case 0xD1:
        return 'N';
    case 0xD3:
        return 'O';
    case 0xE6:
        return 'c';
    case 0xEA:
        return 'e';
    case 0xF1:
        return 'n';
    case 0xF3:
        return 'o';
    default:
        return c;
    }
}

namespace {

// The base letter of a Polish letter given as a Unicode code point; 0 for any other.
char polish_base(unsigned long cp) noexcept {
    switch (cp) {
    case 0x104:
        return 'A';
    case 0x105:
        return 'a';
    case 0x106:
        return 'C';
    case 0x107:
        return 'c';
    case 0x118:
        return 'E';
    case 0x119:
        return 'e';
    case 0x141:
        return 'L';
    case 0x142:
        return 'l';
    case 0x143:
        return 'N';
    case 0x144:
        return 'n';
    case 0xD3:
        return 'O';
    case 0xF3:
        return 'o';
    case 0x15A:
        return 'S';
    case 0x15B:
        return 's';
    case 0x179:
        return 'Z';
    case 0x17A:
        return 'z';
    case 0x17B:
        return 'Z';
    case 0x17C:
        return 'z';
    default:
        return 0;
    }
}

} // namespace

std::string ToCode128Text(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A two-byte UTF-8 sequence: the Polish letters all have one.
        if ((c & 0xE0) == 0xC0 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            const unsigned long cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            const char base = polish_base(cp);
            out.push_back(base != 0 ? base : '?');
            i += 2;
            continue;
        }
        if ((c & 0xF0) == 0xE0 || (c & 0xF8) == 0xF0) {
            // Longer UTF-8 sequences carry nothing set B can show.
            std::size_t n = (c & 0xF0) == 0xE0 ? 3 : 4;
            std::size_t k = 1;
            while (k < n && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80)
                ++k;
            if (k == n) {
                out.push_back('?');
                i += n;
                continue;
            }
        }
        const unsigned char b = ToCode128Char(c);
        out.push_back(b >= 32 && b <= 127 ? static_cast<char>(b) : '?');
        ++i;
    }
    return out;
}

void SetCodeText(Symbol& symbol, std::string_view text) {
    if (text.size() > max_text_length)
        text = text.substr(0, max_text_length);
    symbol.modules = 0;
    symbol.symbology = symbology_none;
    symbol.shown = std::string(text);
    if (text.size() > 6 && all_digits(text)) {
        if ((text.size() == 8 || text.size() == 12 || text.size() == 13) &&
            text.back() - '0' == EanCheckDigit(text.substr(0, text.size() - 1))) {
            // 8 and 12 digits are all drawn as bars; 13 digits carry the first in the parity.
            const std::size_t coded = text.size() == 13 ? 12 : text.size();
            symbol.modules = static_cast<int>(coded * 7 + 11);
            symbol.bits.resize_cleared(static_cast<std::size_t>(symbol.modules / 8 * 8 + 8));
            EncodeEanUpc(text, symbol.bits);
            symbol.symbology = symbology_ean_upc;
            return;
        }
        std::string padded(text);
        while (padded.size() < 12)
            padded.insert(padded.begin(), '0');
        if (padded.size() % 2 != 0)
            padded.insert(padded.begin(), '0');
        symbol.shown = padded;
        symbol.modules = static_cast<int>(padded.size() / 2 * 11 + 35);
        symbol.bits.resize_cleared(static_cast<std::size_t>(symbol.modules / 8 * 8 + 8));
        EncodeCode128(padded, code128_start_c, symbol.bits);
        symbol.symbology = symbology_code128;
        return;
    }
    std::string coded = ToCode128Text(text);
    while (coded.size() < 6)
        coded.push_back(' ');
    symbol.modules = static_cast<int>(coded.size() * 11 + 35);
    symbol.bits.resize_cleared(static_cast<std::size_t>(symbol.modules / 8 * 8 + 8));
    EncodeCode128(coded, code128_start_b, symbol.bits);
    symbol.symbology = symbology_code128;
}

void DrawCodeBars(HDC dc, const RECT& rect, const Symbol& symbol, bool show_text, COLORREF colour) {
    if (dc == nullptr || symbol.modules <= 0)
        return;
    SIZE x_size{0, 0};
    ::GetTextExtentPoint32(dc, "X", 1, &x_size);
    const long cx = x_size.cx;
    const long cy = show_text && !symbol.shown.empty() ? x_size.cy : 0;
    const long w = std::max(0L, (rect.right - rect.left - cx) / (symbol.modules + 10));
    const long x0 = rect.left + 5 * w + cx;
    const int n = symbol.modules;
    const bool ean13 = symbol.symbology == symbology_ean_upc && symbol.digits() == 13;
    auto is_guard = [&](int i) {
        if (symbol.symbology != symbology_ean_upc)
            return false;
        if (i <= 2 || i >= n - 3)
            return true;
        return ean13 ? (i >= 45 && i <= 49) : (i >= n / 2 - 2 && i <= n / 2 + 2);
    };
    if (w > 0) {
        const win32::Brush brush{::CreateSolidBrush(colour)};
        for (int i = 0; i < n;) {
            if (!symbol.bits.get(static_cast<std::size_t>(i))) {
                ++i;
                continue;
            }
            // One rectangle per run of dark modules of the same height.
            const bool guard = is_guard(i);
            int j = i + 1;
            while (j < n && symbol.bits.get(static_cast<std::size_t>(j)) && is_guard(j) == guard)
                ++j;
            const long bottom = rect.bottom - cy + (guard ? cy / 2 : 0);
            const RECT bar{static_cast<LONG>(x0 + i * w), rect.top, static_cast<LONG>(x0 + j * w),
                           static_cast<LONG>(bottom)};
            ::FillRect(dc, &bar, brush.get());
            i = j;
        }
    }
    if (cy == 0)
        return;
    const UINT old_align = ::SetTextAlign(dc, 0);
    const long y = rect.bottom - cy;
    auto text_at = [&](long x, std::size_t from, std::size_t count) {
        const std::string part = symbol.shown.substr(from, count);
        ::ExtTextOut(dc, static_cast<int>(x), static_cast<int>(y), ETO_OPAQUE, nullptr, part.c_str(),
                     static_cast<UINT>(part.size()), nullptr);
    };
    if (ean13) {
        text_at(rect.left + 5 * w, 0, 1);
        text_at(rect.left + 10 * w + cx, 1, 6);
        text_at(rect.left + 56 * w + cx, 7, 6);
    } else if (symbol.symbology == symbology_ean_upc) {
        const std::size_t half = symbol.digits() / 2;
        text_at(rect.left + 10 * w + cx, 0, half);
        text_at(rect.left + (n / 2 + 10) * w + cx, half, half);
    } else {
        text_at(rect.left + 10 * w + cx, 0, symbol.shown.size());
    }
    ::SetTextAlign(dc, old_align);
}

} // namespace code_bar
