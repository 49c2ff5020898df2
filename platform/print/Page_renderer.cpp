#include "print/Page_renderer.h"

#include "print/CMFCPrintingDevice.h"

#include "display/paint.h"
#include "display/pdf.h"
#include "display/surface.h"
#include "win32/gdi_surface.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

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
    return SIZE{static_cast<LONG>(static_cast<long long>(w) * screen_dpi * 100 / (2540LL * m_scale)),
                static_cast<LONG>(static_cast<long long>(h) * screen_dpi * 100 / (2540LL * m_scale))};
}

bool Page_renderer::SetScale(int percent) noexcept {
    if (percent < 10 || percent > 400)
        return false;
    m_scale = percent;
    return true;
}

void Page_renderer::SetDecoration(std::string title, std::string date, int total) {
    m_title = std::move(title);
    m_date = std::move(date);
    m_total = std::max(total, 0);
    m_decorated = true;
}

std::string Page_renderer::PageFooter(int page, int total) {
    std::string text = "pagina " + std::to_string(page + 1);
    if (total > 0)
        text += " di " + std::to_string(total);
    return text;
}

// The title at the left and the date at the right of the top margin, the page's number in the middle of
// the bottom one, in device pixels of the paper.
void Page_renderer::Decorate() {
    const win32::Saved_dc saved(m_dc);
    ::SelectClipRgn(m_dc, nullptr);
    ::SetMapMode(m_dc, MM_TEXT);
    ::SetViewportOrgEx(m_dc, 0, 0, nullptr);
    ::SetWindowOrgEx(m_dc, 0, 0, nullptr);
    const int px = std::max(8, m_dpi * 9 / 72); // 9 points
    const win32::Font font(::CreateFont(-px, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    const win32::Selection font_selected(m_dc, font.get());
    ::SetBkMode(m_dc, TRANSPARENT);
    ::SetTextColor(m_dc, RGB(0, 0, 0));
    const int width = ToDots(m_paper.cx);
    const int left = ToDots(m_margins.left), right = width - ToDots(m_margins.right);
    const int top_band = ToDots(m_margins.top), bottom = ToDots(m_paper.cy);
    const int bottom_band = ToDots(m_margins.bottom);
    const int head_y = std::max(0, (top_band - px) / 2);
    const int foot_y = bottom - bottom_band + std::max(0, (bottom_band - px) / 2);
    const auto out = [&](const std::string& text, int x, int y, UINT align) {
        ::SetTextAlign(m_dc, align | TA_TOP);
        ::TextOut(m_dc, x, y, text.c_str(), static_cast<int>(text.size()));
    };
    if (!m_title.empty())
        out(m_title, left, head_y, TA_LEFT);
    if (!m_date.empty())
        out(m_date, right, head_y, TA_RIGHT);
    out(PageFooter(GetPageCount(), m_total), (left + right) / 2, foot_y, TA_CENTER);
    if (m_decorated && (top_band > px || bottom_band > px)) {
        const win32::Pen pen(::CreatePen(PS_SOLID, 1, RGB(128, 128, 128)));
        const win32::Selection pen_selected(m_dc, pen.get());
        ::MoveToEx(m_dc, left, head_y + px + px / 3, nullptr);
        ::LineTo(m_dc, right, head_y + px + px / 3);
    }
}

HDC Page_renderer::BeginPage() {
    if (m_dc != nullptr)
        return nullptr;
    const int width = ToDots(m_paper.cx);
    const int height = ToDots(m_paper.cy);
    {
        const win32::Window_dc screen(nullptr);
        m_page = std::make_unique<win32::Memory_bitmap>(screen.get(), width, height);
    }
    if (m_page->dc() == nullptr || m_page->bitmap() == nullptr) {
        AbortPage();
        return nullptr;
    }
    m_dc = m_page->dc();
    win32::detail::set_dc_device(m_dc, DT_RASPRINTER, m_dpi, m_dpi);
    // The page is painted as pixels (what a preview shows) and kept as vectors (what the file holds).
    if (display::Surface* surface = win32::detail::dc_surface(m_dc, nullptr)) {
        m_recording = std::make_shared<display::Vector_page>();
        surface->set_recording(m_recording);
    }
    const RECT paper{0, 0, width, height};
    ::FillRect(m_dc, &paper, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const RECT area{ToDots(m_margins.left), ToDots(m_margins.top), width - ToDots(m_margins.right),
                    height - ToDots(m_margins.bottom)};
    const win32::Region clip(::CreateRectRgn(area.left, area.top, area.right, area.bottom));
    ::SelectClipRgn(m_dc, clip.get());
    ::SetMapMode(m_dc, MM_ANISOTROPIC);
    ::SetWindowExtEx(m_dc, screen_dpi * 100, screen_dpi * 100, nullptr);
    ::SetViewportExtEx(m_dc, m_dpi * m_scale, m_dpi * m_scale, nullptr);
    ::SetViewportOrgEx(m_dc, area.left, area.top, nullptr);
    return m_dc;
}

bool Page_renderer::EndPage() {
    if (m_dc == nullptr)
        return false;
    if (m_decorated)
        Decorate();
    display::Surface* drawn = win32::detail::dc_surface(m_dc, nullptr);
    bool ended = drawn != nullptr && m_recording != nullptr;
    if (ended) {
        drawn->set_recording(nullptr);
        if (m_pdf != nullptr) {
            ended = m_pdf->add_page(*m_recording);
            if (ended)
                ++m_streamed;
        } else {
            m_pages.push_back(
                Kept_page{m_keepPixels ? std::make_unique<display::Surface>(*drawn) : nullptr, m_recording});
        }
    }
    AbortPage();
    return ended;
}

void Page_renderer::AbortPage() {
    if (m_dc != nullptr)
        if (display::Surface* surface = win32::detail::dc_surface(m_dc, nullptr))
            surface->set_recording(nullptr);
    m_page.reset();
    m_dc = nullptr;
    m_recording.reset();
}

const display::Surface* Page_renderer::GetPage(int page) const {
    return page >= 0 && static_cast<std::size_t>(page) < m_pages.size()
               ? m_pages[static_cast<std::size_t>(page)].pixels.get()
               : nullptr;
}

bool Page_renderer::DrawPage(HDC dc, int page, const RECT& target) const {
    if (page < 0 || static_cast<std::size_t>(page) >= m_pages.size() || target.right <= target.left)
        return false;
    POINT origin{0, 0};
    display::Surface* surface = win32::detail::dc_surface(dc, &origin);
    if (surface == nullptr)
        return false;
    const double scale = static_cast<double>(target.right - target.left) / ToDots(m_paper.cx);
    const int x = origin.x + target.left, y = origin.y + target.top;
    display::draw_vector_page(
        *surface, *m_pages[static_cast<std::size_t>(page)].marks, scale, x, y,
        display::Rect{x, y, x + (target.right - target.left), y + (target.bottom - target.top)});
    return true;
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
    for (const Kept_page& page : m_pages)
        if (!pdf.add_page(*page.marks))
            return false;
    return pdf.finish();
}

bool Page_renderer::StreamPdf(const std::string& path) {
    if (m_pdf != nullptr)
        return false;
    auto pdf = std::make_unique<display::PdfDocument>();
    if (!pdf->begin(path, m_paper.cx / 100.0, m_paper.cy / 100.0, m_dpi))
        return false;
    for (const Kept_page& page : m_pages)
        if (!pdf->add_page(*page.marks))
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
