// Raster drawing on a Surface in device pixels. The caller (the GDI) has already turned logical
// coordinates into pixels; this layer applies clipping, pens, brushes, raster operations and fonts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace display {

class Surface;

// Half-open rectangle: right and bottom are outside it.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Point {
    int x = 0;
    int y = 0;
};

// Binary raster operations, numbered as the Windows R2_* codes (1..16).
enum class Rop2 : std::uint8_t {
    black = 1,
    not_merge_pen,
    mask_not_pen,
    not_copy_pen,
    mask_pen_not,
    not_dest,
    xor_pen,
    not_mask_pen,
    mask_pen,
    not_xor_pen,
    nop,
    merge_not_pen,
    copy_pen,
    merge_pen_not,
    merge_pen,
    white,
};

enum class PenStyle : std::uint8_t { solid, dash, dot, dash_dot, dash_dot_dot, null, inside_frame };

struct Pen {
    PenStyle style = PenStyle::solid;
    int width = 1; // pixels; 0 counts as 1
    std::uint32_t rgb = 0;
};

enum class BrushKind : std::uint8_t { null, solid, hatch, pattern };

struct Brush {
    BrushKind kind = BrushKind::solid;
    std::uint32_t rgb = 0xFFFFFF;
    int hatch =
        0; // 0 horizontal, 1 vertical, 2 forward diagonal, 3 backward diagonal, 4 cross, 5 diagonal cross
    std::shared_ptr<const Surface> pattern; // tiled from the brush origin
};

struct Font {
    std::string face = "Arial";
    int height = -13; // pixels: negative is the character height, positive the cell height, 0 default
    int width = 0;    // average character width; 0 keeps the face's proportions
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    int escapement = 0; // tenths of a degree, counter-clockwise
    bool operator==(const Font&) const = default;
};

struct FontMetrics {
    int height = 0; // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internal_leading = 0;
    int external_leading = 0;
    int ave_char_width = 0;
    int max_char_width = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    bool fixed_pitch = false;
    std::string face; // the face actually used
};

// Everything that decides how a primitive lands on the surface.
struct PaintState {
    // Pixels outside these rectangles are never touched. `clipped == false` means the whole surface.
    bool clipped = false;
    std::vector<Rect> clip;
    Rop2 rop = Rop2::copy_pen;
    Pen pen;
    Brush brush;
    bool opaque_background = true; // hatch gaps, dashed-pen gaps and text cells
    std::uint32_t background = 0xFFFFFF;
    std::uint32_t text_color = 0;
    bool winding_fill = false; // polygon fill rule: false = alternate (even-odd)
    Point brush_origin;
    bool antialias = false; // edges of lines and shapes blended into what lies under them
};

// Outlines use the pen, interiors the brush; coordinates are surface pixels. Rectangle-like
// shapes cover [left, right) x [top, bottom) as the GDI does; lines leave out their last pixel.
void draw_polyline(Surface& s, const PaintState& st, const Point* pts, int n);
void draw_polygon(Surface& s, const PaintState& st, const Point* pts, int n);
void draw_poly_polygon(Surface& s, const PaintState& st, const Point* pts, const int* counts, int polys);
void draw_rectangle(Surface& s, const PaintState& st, const Rect& r);
void draw_round_rect(Surface& s, const PaintState& st, const Rect& r, int ellipse_w, int ellipse_h);
void draw_ellipse(Surface& s, const PaintState& st, const Rect& r);
enum class ArcKind : std::uint8_t { arc, chord, pie };
// The arc runs counter-clockwise from the ray towards `start` to the ray towards `end`.
void draw_arc(Surface& s, const PaintState& st, const Rect& r, Point start, Point end, ArcKind kind);
// Fills a set of rectangles (a region) with the brush, through the raster operation.
void fill_rects(Surface& s, const PaintState& st, const std::vector<Rect>& rects);

// Ternary raster operations (the ROP3 index, bits 16-23 of the Windows codes) over pattern = the
// brush of `st`, source, destination. The source rectangle is stretched onto the destination one
// (nearest pixel); a source with right < left or bottom < top is read mirrored, from [right, left)
// backwards. Source pixels outside the source read as white. A null source is allowed when the
// operation does not read it.
void blit(Surface& dst, const PaintState& st, const Rect& dst_rect, const Surface* src, const Rect& src_rect,
          std::uint8_t rop3);

// Fonts: "Arial", "MS Sans Serif", "Tahoma" and similar map to Liberation Sans, "Courier New" to
// Liberation Mono, "Times New Roman" to Liberation Serif; other faces go through fontconfig.
FontMetrics font_metrics(const Font& f);
// Advance width of a UTF-8 string in pixels, without drawing.
int text_width(const Font& f, std::string_view utf8);
// The advance width when it is at most `limit` pixels; otherwise a width greater than `limit`, that of a
// start of the string: a long text is measured only as far as it takes to pass the limit.
int text_width_within(const Font& f, std::string_view utf8, int limit);
// The length in bytes of a start of the string, whole characters, whose advance passes `limit` pixels;
// the whole string's when it does not pass it. No start that fits within the limit is longer.
std::size_t text_start_past(const Font& f, std::string_view utf8, int limit);
// Pixel offsets where each character ends (one entry per UTF-16 unit), for caret placement and fitting.
std::vector<int> text_char_ends(const Font& f, std::string_view utf8);
// Draws one line with the top-left of its cell at (x, y) (rotated about that point by the escapement),
// in st.text_color; when st.opaque_background the cell is filled with st.background first. Only as much
// of a long line is laid out and drawn as can show on the surface within the clip.
void draw_text(Surface& s, const PaintState& st, const Font& f, int x, int y, std::string_view utf8);
// Lines drawn are kept shaped (their glyphs and places) while they are drawn often, so that repainting the
// same texts does not lay them out again; the pixels are the same either way. Each thread keeps the lines
// it drew (a font serves one thread), within at most about `bytes` (512 KB at start), the least recently
// drawn going first; 0 keeps none.
void set_shaped_text_limit(std::size_t bytes);
// About how many bytes the calling thread's kept lines take now.
std::size_t shaped_text_bytes();
// How many characters (UTF-16 units) this process has handed to text layout so far, to measure, draw or
// place them: the work a text costs, which tests hold to what a text can show.
std::uint64_t shaped_characters();
// Families the font system knows, sorted.
std::vector<std::string> font_families();

} // namespace display
