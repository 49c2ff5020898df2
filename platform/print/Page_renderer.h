// The pages of a printout, drawn as the program draws on screen: each page is painted as an image of
// the paper at the printer's resolution (what a preview shows, or a picture) and kept as vectors at
// the same time, which is what a PDF file (the printer) gets: text in embedded fonts, lines as lines.
// A printout of any length streams instead: each page goes into the PDF file as it ends and is not
// kept, so memory holds one page however many there are.
#pragma once

#include "win32/gdi_scoped.h"
#include "win32/win32_types.h"

#include <memory>
#include <string>
#include <vector>

class CMFCPrintingDevice;

namespace display {
class PdfDocument;
class Surface;
class Vector_page;
} // namespace display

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
    // The size of the area inside the margins in logical units (screen pixels at the scale).
    SIZE GetPrintableSize() const noexcept;

    // Pages printed at a scale, in per cent (10..400; others are refused and nothing changes): at 50 a
    // page holds twice as much across and down.
    bool SetScale(int percent) noexcept;
    int GetScale() const noexcept { return m_scale; }
    // The title and the date in the top margin of every page from now on, and "pagina N di M" in the
    // bottom margin, N counting the pages ended, M = `total` (0: the footer shows "pagina N").
    void SetDecoration(std::string title, std::string date, int total);
    // The footer's text of a page (0 the first) of `total`.
    static std::string PageFooter(int page, int total);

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
    // A kept page, 0 the first; null outside the range, for a streamed page and for a page kept
    // without its pixels.
    const display::Surface* GetPage(int page) const;
    // Pages kept from now on keep their vectors only, not their pixels: a preview of many pages holds
    // little. Their pixels are drawn again by DrawPage.
    void SetKeepPixels(bool keep) noexcept { m_keepPixels = keep; }
    // Draws a kept page into `target` (device pixels of the DC), the whole paper scaled to it; false
    // for no such page.
    bool DrawPage(HDC dc, int page, const RECT& target) const;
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

    void Decorate();

    std::string m_title, m_date;
    bool m_decorated = false;
    bool m_keepPixels = true;
    int m_total = 0;
    int m_scale = 100;
    SIZE m_paper{0, 0};
    RECT m_margins{0, 0, 0, 0};
    int m_dpi = 150;
    // The open page's picture; m_dc is its DC while a page is open.
    std::unique_ptr<win32::Memory_bitmap> m_page;
    HDC m_dc = nullptr;
    struct Kept_page {
        std::unique_ptr<display::Surface> pixels;
        std::shared_ptr<display::Vector_page> marks;
    };
    std::shared_ptr<display::Vector_page> m_recording; // of the open page
    std::vector<Kept_page> m_pages;
    std::unique_ptr<display::PdfDocument> m_pdf;
    int m_streamed = 0;
};

// Asked of the windows of a page before a printout copies what the page shows: a window that prints
// itself better than a copy of the screen adds its pages to the renderer that lParam points to and
// answers how many it added; any other window answers 0.
UINT print_pages_message();
// Its wParam: the pages added (print_pages), only counted and not drawn (print_count), or the width the
// window's content takes on paper, in screen pixels (print_width).
inline constexpr WPARAM print_pages = 0;
inline constexpr WPARAM print_count = 1;
inline constexpr WPARAM print_width = 2;

} // namespace print
