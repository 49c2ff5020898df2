// Lines of text kept shaped between paints; seen only by this folder's sources.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRawFont>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace display::detail {

// A text in a font named by its never-reused serial: the key of the tables kept per text.
struct Font_text {
    std::uint64_t font = 0;
    std::string text;
    bool operator==(const Font_text&) const = default;
};
struct Font_text_hash {
    std::size_t operator()(const Font_text& k) const noexcept {
        return std::hash<std::string>()(k.text) ^
               (std::hash<std::uint64_t>()(k.font) * 0x9e3779b97f4a7c15ULL);
    }
};

// A line as the glyphs of its fonts, each placed along the baseline in 1/64 pixels from the line's start.
struct Shaped_run {
    QRawFont font;
    std::vector<quint32> glyphs;
    std::vector<std::int32_t> x64;
};

struct Shaped_line {
    // The glyphs, or an underline or strike-out along them, would not land where the painter's own layout
    // puts them (right-to-left or invisible characters, marks): the line is laid out as it is drawn.
    bool direct = false;
    std::vector<Shaped_run> runs;
};

// The line of `utf8` in `font` (named by its never-reused `serial`), shaped at its first use and kept until
// lines drawn more recently fill the table; null when the line is too long to keep.
std::shared_ptr<const Shaped_line> shaped_line(std::uint64_t serial, const QFont& font,
                                               std::string_view utf8);

// Counts the characters (UTF-16 units) handed to the shaper: laid out, measured or drawn.
void count_shaped(std::size_t units) noexcept;

// Draws a shaped line with its baseline's start at `baseline` in the painter's pen colour.
void draw_shaped_line(QPainter& p, const Shaped_line& line, const QFont& font, QPointF baseline);

} // namespace display::detail
