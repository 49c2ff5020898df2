#include "VorelGantt/gantt_settings_text.h"

#include "figura/CLogFont.h"
#include "vqcore/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The parts of a ";" list, empty ones included, so that each keeps its place.
std::vector<std::string> split_parts(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t semi = text.find(';', at);
        if (semi == std::string::npos)
            semi = text.size();
        parts.push_back(text.substr(at, semi - at));
        at = semi + 1;
    }
    return parts;
}

// The whole number a part starts with; one beyond the range of a long reads as the nearest end of it.
bool number_of(const std::string& part, long& out) {
    const char* s = part.c_str();
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s)
        return false;
    out = v;
    return true;
}

// The part at `index` as a number, when there is one.
bool part_number(const std::vector<std::string>& parts, std::size_t index, long& out) {
    return index < parts.size() && number_of(parts[index], out);
}

COLORREF colour_of(long v) noexcept {
    return static_cast<COLORREF>(v) & 0xFFFFFF;
}

} // namespace

namespace vorel_gantt {

void read_font(const std::string& text, Gantt_font& font) {
    // The library reads the text over the font as it stands; a chart's rows and tree take sizes of 4
    // to 72 points and weights of 100 to 900 of it, and keep their own otherwise.
    CLogFont f;
    const std::size_t n = std::min(font.face.size(), sizeof(f.lfFaceName) - 1);
    font.face.copy(f.lfFaceName, n);
    f.lfFaceName[n] = '\0';
    f.SetPointSize(font.points_100);
    f.lfWeight = font.weight;
    f.lfItalic = font.italic ? 1 : 0;
    f.InitFromMultiValueString(text);
    if (font.face.compare(0, n, f.lfFaceName) != 0 || n != std::char_traits<char>::length(f.lfFaceName))
        font.face = f.lfFaceName;
    if (f.GetPointSize() >= 400 && f.GetPointSize() <= 7200)
        font.points_100 = f.GetPointSize();
    if (f.lfWeight >= 100 && f.lfWeight <= 900)
        font.weight = static_cast<int>(f.lfWeight);
    font.italic = f.lfItalic != 0;
}

long line_width_pixels(long hundredths) noexcept {
    // Bounded before it is scaled, so that no number a setting holds can overflow: 20 pixels are
    // 1500 hundredths of a point.
    constexpr long widest = 20 * 7200 / 96;
    return std::clamp(std::clamp(hundredths, 0L, widest) * 96 / 7200, 1L, 20L);
}

void read_presentation_font(const std::string& text, Gantt_row_presentation& look) {
    read_font(text, look.font);
    long v = 0;
    if (part_number(split_parts(text), 4, v))
        look.text_colour = colour_of(v);
}

void read_presentation_pen(const std::string& text, Gantt_row_presentation& look) {
    if (text.empty())
        return;
    const std::vector<std::string> parts = split_parts(text);
    long v = 0;
    if (part_number(parts, 0, v) && v >= 0 && v <= 4) {
        look.has_pen = true;
        look.pen_style = static_cast<int>(v);
    }
    if (part_number(parts, 1, v))
        look.pen_width = line_width_pixels(v);
    if (part_number(parts, 2, v))
        look.pen_colour = colour_of(v);
}

void read_presentation_band(long colour, Gantt_row_presentation& look) {
    look.has_band = colour >= 0 && colour <= 0xFFFFFF;
    if (look.has_band)
        look.band_colour = static_cast<COLORREF>(colour);
}

} // namespace vorel_gantt

void read_tree_style(const std::string& text, Gantt_row_look& look) {
    const std::vector<std::string> parts = split_parts(text);
    long v = 0;
    if (part_number(parts, 0, v))
        look.header_colour = colour_of(v);
    if (part_number(parts, 1, v))
        look.separator_lines = v != 0;
    if (part_number(parts, 2, v) && v >= 0 && v <= 4)
        look.separator_style = static_cast<int>(v);
    if (part_number(parts, 3, v))
        look.separator_width = vorel_gantt::line_width_pixels(v);
    if (part_number(parts, 4, v))
        look.separator_colour = colour_of(v);
}
