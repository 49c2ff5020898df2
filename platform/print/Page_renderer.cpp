#include "print/Page_renderer.h"

#include "print/CMFCPrintingDevice.h"

#include "display/pdf.h"
#include "display/surface.h"
#include "win32/gdi_detail.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace print {

namespace {
constexpr long a4_width = CMFCPrintingDevice::a4_width;
constexpr long a4_height = CMFCPrintingDevice::a4_height;
constexpr long a4_margin = CMFCPrintingDevice::default_margin;
} // namespace

Page_renderer::Page_renderer(SIZE paper, RECT margins, int dpi) {
    Init(paper, margins, dpi);
}

Page_renderer::Page_renderer(const CMFCPrintingDevice& device, int dpi) {
    const CSize page = device.GetPageSize();
    const CRect& m = device.GetMargins();
    Init(SIZE{page.cx, page.cy}, RECT{m.left, m.top, m.right, m.bottom}, dpi);
}

Page_renderer::~Page_renderer() {
    AbortPage();
}

void Page_renderer::Init(SIZE paper, RECT margins, int dpi) {
    const bool usable = paper.cx > 0 && paper.cy > 0 && margins.left >= 0 && margins.top >= 0 &&
                        margins.right >= 0 && margins.bottom >= 0 &&
                        margins.left + margins.right < paper.cx && margins.top + margins.bottom < paper.cy &&
                        dpi >= 24 && dpi <= 1200;
    if (usable) {
        m_paper = paper;
        m_margins = margins;
        m_dpi = dpi;
    } else {
        m_paper = SIZE{a4_width, a4_height};
        m_margins = RECT{a4_margin, a4_margin, a4_margin, a4_margin};
        m_dpi = 150;
    }
}

int Page_renderer::ToDots(long himetric) const {
    return static_cast<int>((static_cast<long long>(himetric) * m_dpi + 1270) / 2540);
}

SIZE Page_renderer::GetPrintableSize() const noexcept {
    const long w = m_paper.cx - m_margins.left - m_margins.right;
    const long h = m_paper.cy - m_margins.top - m_margins.bottom;
    return SIZE{static_cast<LONG>(static_cast<long long>(w) * screen_dpi / 2540),
                static_cast<LONG>(static_cast<long long>(h) * screen_dpi / 2540)};
}

HDC Page_renderer::BeginPage() {
    if (m_dc != nullptr)
        return nullptr;
    const int width = ToDots(m_paper.cx);
    const int height = ToDots(m_paper.cy);
    HDC screen = ::GetDC(nullptr);
    m_dc = ::CreateCompatibleDC(screen);
    m_bitmap = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
    if (m_dc == nullptr || m_bitmap == nullptr) {
        AbortPage();
        return nullptr;
    }
    m_oldBitmap = ::SelectObject(m_dc, m_bitmap);
    win32::detail::set_dc_device(m_dc, DT_RASPRINTER, m_dpi, m_dpi);
    const RECT paper{0, 0, width, height};
    ::FillRect(m_dc, &paper, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const RECT area{ToDots(m_margins.left), ToDots(m_margins.top), width - ToDots(m_margins.right),
                    height - ToDots(m_margins.bottom)};
    HRGN clip = ::CreateRectRgn(area.left, area.top, area.right, area.bottom);
    ::SelectClipRgn(m_dc, clip);
    ::DeleteObject(clip);
    ::SetMapMode(m_dc, MM_ANISOTROPIC);
    ::SetWindowExtEx(m_dc, screen_dpi, screen_dpi, nullptr);
    ::SetViewportExtEx(m_dc, m_dpi, m_dpi, nullptr);
    ::SetViewportOrgEx(m_dc, area.left, area.top, nullptr);
    return m_dc;
}

bool Page_renderer::EndPage() {
    if (m_dc == nullptr)
        return false;
    const display::Surface* drawn = win32::detail::dc_surface(m_dc, nullptr);
    bool ended = drawn != nullptr;
    if (ended && m_pdf != nullptr) {
        ended = m_pdf->add_page(*drawn);
        if (ended)
            ++m_streamed;
    } else if (ended) {
        m_pages.push_back(std::make_unique<display::Surface>(*drawn));
    }
    AbortPage();
    return ended;
}

void Page_renderer::AbortPage() {
    if (m_dc != nullptr) {
        ::SelectObject(m_dc, m_oldBitmap);
        ::DeleteDC(m_dc);
    }
    if (m_bitmap != nullptr)
        ::DeleteObject(m_bitmap);
    m_dc = nullptr;
    m_bitmap = nullptr;
    m_oldBitmap = nullptr;
}

const display::Surface* Page_renderer::GetPage(int page) const {
    return page >= 0 && static_cast<std::size_t>(page) < m_pages.size() ? m_pages[static_cast<std::size_t>(page)].get()
                                                                       : nullptr;
}

bool Page_renderer::SavePagePng(int page, const std::string& path) const {
    const display::Surface* s = GetPage(page);
    return s != nullptr && s->save_png(path);
}

bool Page_renderer::SavePdf(const std::string& path) const {
    if (m_pages.empty())
        return false;
    display::PdfDocument pdf;
    if (!pdf.begin(path, m_paper.cx / 100.0, m_paper.cy / 100.0, m_dpi))
        return false;
    for (const auto& page : m_pages)
        if (!pdf.add_page(*page))
            return false;
    return pdf.finish();
}

bool Page_renderer::StreamPdf(const std::string& path) {
    if (m_pdf != nullptr)
        return false;
    auto pdf = std::make_unique<display::PdfDocument>();
    if (!pdf->begin(path, m_paper.cx / 100.0, m_paper.cy / 100.0, m_dpi))
        return false;
    for (const auto& page : m_pages)
        if (!pdf->add_page(*page))
            return false;
    m_streamed += static_cast<int>(m_pages.size());
    m_pages.clear();
    m_pdf = std::move(pdf);
    return true;
}

bool Page_renderer::FinishPdf() {
    if (m_pdf == nullptr)
        return false;
    const bool ok = m_pdf->pages() > 0 && m_pdf->finish();
    m_pdf.reset();
    return ok;
}

UINT print_pages_message() {
    static const UINT message = ::RegisterWindowMessageA("VqPrintPages");
    return message;
}

} // namespace print
