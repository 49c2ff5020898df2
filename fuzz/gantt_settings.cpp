// The Gantt chart's settings readers: the tree's style, a row presentation's font and pen and the
// header font, each a ";" list of parts. Any text gives a look that can be drawn: widths 1 to 20
// pixels, pen styles 0 to 4, weights 100 to 900, font sizes 4 to 72 points, colours no wider than
// 24 bits; parts that do not read as numbers leave what the look had.
#include "fuzz_support.h"

#include "VorelGantt/gantt_settings_text.h"

#include <string>

namespace {

void check_font(const vorel_gantt::Gantt_font& font) {
    if (font.points_100 < 400 || font.points_100 > 7200)
        fuzz::fail("a font size outside 4 to 72 points");
    if (font.weight < 100 || font.weight > 900)
        fuzz::fail("a font weight outside 100 to 900");
}

void check_line(long width, int style, COLORREF colour) {
    if (width < 1 || width > 20)
        fuzz::fail("a line width outside 1 to 20 pixels");
    if (style < 0 || style > 4)
        fuzz::fail("a pen style outside 0 to 4");
    if (colour > 0xFFFFFF)
        fuzz::fail("a colour wider than 24 bits");
}

// The face is the first part, trimmed of blanks and tabs, up to a null, as much of it as a font
// record's name holds (31 bytes) and never cut inside a character; an empty first part leaves the
// face as it was.
void check_face(const std::string& text, const std::string& face) {
    std::string part = text.substr(0, text.find(';'));
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!part.empty() && blank(part.back()))
        part.pop_back();
    std::size_t lead = 0;
    while (lead < part.size() && blank(part[lead]))
        ++lead;
    part = part.substr(lead);
    part = part.substr(0, part.find('\0'));
    if (part.empty())
        return;
    if (face.size() > 31 || face.find('\0') != std::string::npos || part.compare(0, face.size(), face) != 0)
        fuzz::fail("the font face is not the first part's beginning");
    if (part.size() <= 31 && face != part)
        fuzz::fail("a face that fits was cut");
    // Cut: at 31 bytes, or up to three bytes before where a character goes on.
    const bool goes_on =
        face.size() < part.size() && (static_cast<unsigned char>(part[face.size()]) & 0xC0) == 0x80;
    if (face.size() < part.size() && (face.size() < 28 || (goes_on && face.size() > 28)))
        fuzz::fail("a face was cut inside a character or shorter than it had to be");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    Gantt_row_look look;
    read_tree_style(text, look);
    check_line(look.separator_width, look.separator_style, look.separator_colour);
    if (look.header_colour > 0xFFFFFF)
        fuzz::fail("a colour wider than 24 bits");
    check_font(look.header_font);

    vorel_gantt::Gantt_row_presentation row;
    vorel_gantt::read_presentation_pen(text, row);
    check_line(row.pen_width, row.pen_style, row.pen_colour);
    vorel_gantt::read_presentation_font(text, row);
    check_font(row.font);
    if (row.text_colour > 0xFFFFFF)
        fuzz::fail("a colour wider than 24 bits");
    check_face(text, row.font.face);

    // A text read twice gives the look it gave once.
    Gantt_row_look again = look;
    read_tree_style(text, again);
    if (again.separator_width != look.separator_width || again.separator_colour != look.separator_colour ||
        again.header_colour != look.header_colour || again.separator_lines != look.separator_lines)
        fuzz::fail("a second reading changed the look");
    return 0;
}
