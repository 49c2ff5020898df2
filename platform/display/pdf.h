// PDF documents made of rendered pages, for printing and print-to-file.
#pragma once

#include <memory>
#include <string>

namespace display {

class Surface;

namespace detail {
struct PdfImpl;
}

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
    int pages() const;
    // Writes the file beside the target and renames it over, so a failure never leaves half a file.
    bool finish();

private:
    std::unique_ptr<detail::PdfImpl> impl_;
};

} // namespace display
