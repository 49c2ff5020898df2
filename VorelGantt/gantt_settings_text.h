// The settings texts that give a Gantt chart's rows and tree their look: fonts, pens and the tree's
// style, each a ";" list of parts that the repository's expressions yield. The readers take any text:
// parts left out, empty or not numbers keep what the look had, and numbers of any size give a look
// that can be drawn.
#pragma once

#include "win32/win32_types.h"

#include <string>

namespace vorel_gantt {

struct Gantt_font {
    std::string face = "Sans";
    long points_100 = 900; // hundredths of a point
    int weight = 400;
    bool italic = false;
    bool operator==(const Gantt_font&) const = default;
};
// A font: "face;size in points;weight;italic", e.g. "Sans;9;700;0". Parts left out keep the font's.
// The size is written with a point before its decimals ("8.5") whatever the locale.
void read_font(const std::string& text, Gantt_font& font);
// A line width as settings give it, in hundredths of a point, in pixels at 96 dots an inch: 1 to 20.
// Any number is a width: below one pixel draws one pixel, beyond 15 points draws 15 points.
long line_width_pixels(long hundredths) noexcept;

// How some rows look: their font and text colour, the band behind them and the line along them (a
// row presentation reads them from a row style, see CGanttRowPresentation).
struct Gantt_row_presentation {
    Gantt_font font;
    COLORREF text_colour = RGB(20, 20, 20);
    bool has_band = false;
    COLORREF band_colour = RGB(255, 255, 255);
    bool has_pen = false;
    int pen_style = 0;
    long pen_width = 1;
    COLORREF pen_colour = RGB(160, 160, 160);
};
// A presentation's font text ("face;size;weight;italic;text colour") and pen text ("style;width in
// hundredths of a point;colour") into the look.
void read_presentation_font(const std::string& text, Gantt_row_presentation& look);
void read_presentation_pen(const std::string& text, Gantt_row_presentation& look);
// A band colour as the band value gives it: none for a negative number or one past white.
void read_presentation_band(long colour, Gantt_row_presentation& look);

} // namespace vorel_gantt

// How rows look: the band of a group row, the header and the separator lines
// between rows (a one-pixel line in the button-shadow colour unless the settings say otherwise).
struct Gantt_row_look {
    COLORREF text_colour = RGB(20, 20, 20);
    COLORREF group_band_colour = RGB(232, 236, 244);
    COLORREF header_colour = RGB(236, 236, 236);
    COLORREF separator_colour = RGB(160, 160, 160);
    bool separator_lines = true;
    int separator_style = 0;  // a pen style: 0 solid, 1 dashed, 2 dotted
    long separator_width = 1; // pixels
    vorel_gantt::Gantt_font header_font;
};
// The tree's style: "background;lines;pen style;pen width in hundredths of a point;pen colour" (colours
// as numbers, red in the low byte). Parts left out or not numbers keep what the look had.
void read_tree_style(const std::string& text, Gantt_row_look& look);
