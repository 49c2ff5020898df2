// The pages of a printout, drawn as the program draws on screen as images of the paper at the
// printer's resolution. Kept pages are what a preview shows; they go to a PDF file (the printer) or
// to pictures. A printout of any length streams instead: each page goes into the PDF file as it ends
// and is not kept, so memory holds one page however many there are.
#pragma once

#include "win32/win32_types.h"

#include <memory>
#include <string>
#include <vector>

class CMFCPrintingDevice;

namespace display {
class PdfDocument;
class Surface;
}

namespace print {

class Page_renderer {
public:
    // Screen pixels per inch: one logical unit of a page's DC is one screen pixel printed at its
    // physical size.
    static constexpr int screen_dpi = 96;

    // Paper and margins in HIMETRIC (0.01 mm). A paper with no area, margins that leave none, or a
    // resolution outside 24..1200 fall back to A4 portrait with 10 mm margins at 150 dots per inch.
    Page_renderer(SIZE paper, RECT margins, int dpi = 150);
    // The paper, orientation and margins the printing device is set to.
    explicit Page_renderer(const CMFCPrintingDevice& device, int dpi = 150);
    ~Page_renderer();
    Page_renderer(const Page_renderer&) = delete;
    Page_renderer& operator=(const Page_renderer&) = delete;

    int GetDpi() const noexcept { return m_dpi; }
    SIZE GetPaper() const noexcept { return m_paper; }
    // The size of the area inside the margins in logical units (screen pixels).
    SIZE GetPrintableSize() const noexcept;

    // Starts a white page and answers its DC: a printer DC at the renderer's resolution whose logical
    // unit is a screen pixel and whose origin is the top-left corner inside the margins; drawing is
    // clipped to that area. Null while another page is open.
    HDC BeginPage();
    // Keeps the open page, or adds it to the PDF file being streamed; false when none is open or the
    // file does not take it.
    bool EndPage();
    // Throws the open page away.
    void AbortPage();
    bool IsPageOpen() const noexcept { return m_dc != nullptr; }

    // The pages ended so far, kept or streamed.
    int GetPageCount() const noexcept { return static_cast<int>(m_pages.size()) + m_streamed; }
    // A kept page, 0 the first; null outside the range and for a streamed page.
    const display::Surface* GetPage(int page) const;
    bool SavePagePng(int page, const std::string& path) const;
    // Writes every kept page to a PDF file (beside, then renamed over); false with no page.
    bool SavePdf(const std::string& path) const;

    // From now on pages go into a PDF file at `path` as they end (the pages kept so far first, and no
    // longer kept); the file appears, beside then renamed over, at FinishPdf. False when the file
    // cannot be begun or a stream is already open.
    bool StreamPdf(const std::string& path);
    bool IsStreaming() const noexcept { return m_pdf != nullptr; }
    // Completes the streamed file; false with no page or when it could not be written, and the target
    // is then left as it was. Destroying the renderer before that throws the stream away.
    bool FinishPdf();

private:
    void Init(SIZE paper, RECT margins, int dpi);
    int ToDots(long himetric) const;

    SIZE m_paper{0, 0};
    RECT m_margins{0, 0, 0, 0};
    int m_dpi = 150;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    std::vector<std::unique_ptr<display::Surface>> m_pages;
    std::unique_ptr<display::PdfDocument> m_pdf;
    int m_streamed = 0;
};

// Asked of the windows of a page before a printout copies what the page shows: a window that prints
// itself better than a copy of the screen adds its pages to the renderer that lParam points to and
// answers how many it added; any other window answers 0.
UINT print_pages_message();

} // namespace print
