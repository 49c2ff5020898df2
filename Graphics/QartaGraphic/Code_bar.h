// Bar codes of the report: the module bits of an EAN-8, UPC-A, EAN-13 or Code 128 symbol made from a
// text, and their drawing with quiet zones and the text underneath.
#pragma once

#include "win32/win32_types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The modules of a symbol, one bit each (set: dark). Module i is bit (i mod 8) of byte i / 8. Plain
// size fields: no packed limits a long text could overflow.
class Code_bar_bits {
public:
    Code_bar_bits() : m_bytes(6, 0), m_count(48) {}

    std::size_t size() const noexcept { return m_count; }
    // Grows to `count` bits (never shrinks the buffer); every bit is cleared.
    void resize_cleared(std::size_t count);
    void clear() noexcept;
    bool get(std::size_t i) const noexcept { return i < m_count && (m_bytes[i / 8] >> (i % 8)) & 1; }
    void set(std::size_t i, bool dark) noexcept;
    // Writes `width` modules from the most significant bit of `pattern`, starting at `at`; answers the
    // module after them.
    std::size_t put(std::size_t at, std::uint32_t pattern, int width) noexcept;

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_count;
};

namespace code_bar {

enum : int { symbology_none = 0, symbology_ean_upc = 0x100, symbology_code128 = 0x200 };
enum : int { code128_start_b = 104, code128_start_c = 105 };
// Texts are cut to this many characters: a symbol longer than that no scanner takes in one read.
constexpr std::size_t max_text_length = 80;

// The EAN/UPC check digit of a digit string (the digits before the check digit).
int EanCheckDigit(std::string_view digits) noexcept;
// EAN-13 (13 digits), EAN-8 and UPC-A (8 or 12 digits); false for other lengths, a non-digit, or too
// few bits for the symbol.
bool EncodeEanUpc(std::string_view digits, Code_bar_bits& bits);
bool EncodeEan13(std::string_view digits, Code_bar_bits& bits);
bool EncodeEan8UpcA(std::string_view digits, Code_bar_bits& bits);
// Code 128 in set B (start 104: one symbol per character, byte - 32) or set C (start 105: one symbol
// per pair of digits). False when the bits are too few, a set-B character is outside 32..127, or a
// set-C text is not pairs of digits.
bool EncodeCode128(std::string_view text, int start, Code_bar_bits& bits);
// (start + sum of position x value) mod 103; never negative.
int Code128CheckValue(int start, const std::vector<int>& values) noexcept;
// The character set B takes for a letter of the text: Polish letters with diacritics (as Windows-1250
// bytes) become their base letters, other bytes stay.
unsigned char ToCode128Char(unsigned char c) noexcept;
// The text as set B encodes it: UTF-8 Polish letters and their Windows-1250 bytes become base
// letters; anything else outside 32..127 becomes '?'.
std::string ToCode128Text(std::string_view text);

// A text made into a symbol.
struct Symbol {
    Code_bar_bits bits;
    int modules = 0;
    int symbology = symbology_none;
    // What is printed under the bars.
    std::string shown;
    // Digits of an EAN/UPC symbol (its shown text), for the text layout.
    std::size_t digits() const noexcept { return shown.size(); }
};

// Chooses the symbology and encodes: 8, 12 or 13 digits with a right check digit give EAN-8, UPC-A
// or EAN-13; other digit strings longer than six give Code 128 set C (padded with leading zeros to
// an even length of at least 12); everything else Code 128 set B (padded with spaces to six).
void SetCodeText(Symbol& symbol, std::string_view text);

// Draws the symbol in `rect` (device units): five modules of quiet zone, room for one character,
// the bars, and the text under them when `show_text` (in the font selected in `dc`). Dark modules are
// painted in `colour`. Nothing when the symbol is empty; the text alone when the rectangle is too
// narrow for one device unit a module.
void DrawCodeBars(HDC dc, const RECT& rect, const Symbol& symbol, bool show_text, COLORREF colour);

} // namespace code_bar
