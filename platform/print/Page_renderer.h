// The pages of a printout, drawn as the program draws on screen and kept as images of the paper at the
// printer's resolution. Kept pages are what a preview shows; they go to a PDF file (the printer) or
// to pictures.
#pragma once

#include "win32/win32_types.h"

#include <memory>
#include <string>
#include <vector>

class CMFCPrintingDevice;

namespace display {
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
    // Keeps the open page; false when none is open.
    bool EndPage();
    // Throws the open page away.
    void AbortPage();
    bool IsPageOpen() const noexcept { return m_dc != nullptr; }

    int GetPageCount() const noexcept { return static_cast<int>(m_pages.size()); }
    // A kept page, 0 the first; null outside the range.
    const display::Surface* GetPage(int page) const;
    bool SavePagePng(int page, const std::string& path) const;
    // Writes every kept page to a PDF file (beside, then renamed over); false with no page.
    bool SavePdf(const std::string& path) const;
    // Rows a window could not fit into the pages it may add (a printout has a page limit); the
    // printing command tells the planner.
    void NoteRowsLeftOut(long rows) noexcept { m_rowsLeftOut += rows > 0 ? rows : 0; }
    long GetRowsLeftOut() const noexcept { return m_rowsLeftOut; }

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
    long m_rowsLeftOut = 0;
};

// Asked of the windows of a page before a printout copies what the page shows: a window that prints
// itself better than a copy of the screen adds its pages to the renderer that lParam points to and
// answers how many it added; any other window answers 0.
UINT print_pages_message();

} // namespace print
