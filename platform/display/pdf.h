// PDF documents made of rendered pages, for printing and print-to-file.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace display {

class Surface;
struct Rect;

namespace detail {
struct PdfImpl;
struct VectorPageImpl;
} // namespace detail

// The marks painted on a surface while it recorded (Surface::set_recording), in the surface's pixels.
class Vector_page {
public:
    Vector_page();
    ~Vector_page();
    Vector_page(const Vector_page&) = delete;
    Vector_page& operator=(const Vector_page&) = delete;
    std::size_t marks() const;
    detail::VectorPageImpl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<detail::VectorPageImpl> impl_;
};

// One mark of a page drawn as vectors, in the document's pixels (`dpi` of them make an inch): a text
// run whose top-left corner is (x, y), a line from (x, y) to (x + w, y + h), or a filled box.
struct PdfMark {
    enum Kind { draw_text, draw_line, fill_box } kind = draw_text;
    double x = 0, y = 0, w = 0, h = 0;
    std::string text;    // UTF-8, cut at the right edge x + w when w is not 0
    double font_px = 12; // the text's height in the document's pixels
    bool bold = false;
    unsigned rgb = 0; // 0xRRGGBB
};

// Draws a recorded page on a surface, its pixel (0, 0) at (x, y) and `scale` surface pixels for each of
// the page's, smoothly, inside `clip`: a preview of exactly what the file gets.
void draw_vector_page(Surface& target, const Vector_page& page, double scale, int x, int y, const Rect& clip);

class PdfDocument {
public:
    PdfDocument();
    ~PdfDocument(); // an unfinished document is discarded; the target file is left as it was
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Pages of width_mm x height_mm; `dpi` tells how many surface pixels make an inch on paper.
    bool begin(const std::string& path, double width_mm, double height_mm, int dpi);
    // Adds one page showing `page` from the top-left corner at the document's resolution.
    bool add_page(const Surface& page);
    // Adds one page drawn from marks: its text stays text in the file (searchable, selectable).
    bool add_page(const std::vector<PdfMark>& marks);
    // Adds one page drawn from a surface's recording at the document's resolution: text in the page's
    // fonts (embedded, searchable), lines and boxes as vectors; only pictures stay pictures.
    bool add_page(const Vector_page& page);
    int pages() const;
    // Writes the file beside the target and renames it over, so a failure never leaves half a file.
    bool finish();

private:
    std::unique_ptr<detail::PdfImpl> impl_;
};

} // namespace display
