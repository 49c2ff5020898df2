// Printing of grids: the rows-and-columns printing of every grid, and the XY factory's raster pages.

#include "vqgrid/CVQGrid.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqgrid/CVQTextObject.h"
#include "vqgrid/CVQXYEntityFactory.h"
#include "vqgrid/CVQXYItemFactory.h"
#include "vqgrid/grid_items.h"

#include "figura/grid_item.h"
#include "mfc/afx_gdi.h"
#include "print/CMFCPrintingDevice.h"
#include "print/Page_renderer.h"
#include "vqframe/CVQApp.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <numeric>

namespace {

void fill(HDC hdc, const RECT& r, COLORREF color) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    ::SetBkColor(hdc, color);
    ::ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// Splits `sizes` into runs that fit `room`, each run holding at least one: the first index of each run.
std::vector<std::size_t> page_breaks(const std::vector<int>& sizes, int room) {
    std::vector<std::size_t> starts;
    int used = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (starts.empty() || (used > 0 && used + sizes[i] > room)) {
            starts.push_back(i);
            used = 0;
        }
        used += sizes[i];
    }
    return starts;
}

} // namespace

int CVQGrid::PrintGrid(print::Page_renderer& pages) {
    if (m_pFactory == nullptr)
        return 0;
    // What an open edit holds is part of the data printed.
    if (CVQTextObject* edit = CVQTextObject::GetActiveEdit())
        if (m_hWnd != nullptr && edit->GetEditWindow() != nullptr &&
            ::GetParent(edit->GetEditWindow()) == m_hWnd)
            CVQTextObject::FlushEditedData();
    const int printed = m_pFactory->PrintPages(pages);
    if (printed >= 0)
        return printed;

    const SIZE area = pages.GetPrintableSize();
    const int shown = m_pFactory->GetShownColsNumber();
    if (shown == 0)
        return 0;
    std::vector<int> fixed, moving;
    std::vector<int> width(static_cast<std::size_t>(shown));
    int fixedWidth = 0;
    for (int s = 0; s < shown; ++s) {
        width[s] = std::max(min_print_col_width, m_pFactory->GetShownColumnWidth(s));
        if (m_pFactory->IsColumnFixed(m_pFactory->ColumnsShownToAll(s))) {
            fixed.push_back(s);
            fixedWidth += width[s];
        } else {
            moving.push_back(s);
        }
    }
    // Fixed columns are repeated on every strip of columns while they leave room for others.
    if (fixedWidth >= area.cx / 2 || moving.empty()) {
        moving.insert(moving.begin(), fixed.begin(), fixed.end());
        fixed.clear();
        fixedWidth = 0;
    }
    std::vector<int> movingWidths;
    for (int s : moving)
        movingWidths.push_back(width[s]);
    std::vector<std::vector<int>> strips;
    const auto columnStarts = page_breaks(movingWidths, area.cx - fixedWidth);
    for (std::size_t i = 0; i < columnStarts.size(); ++i) {
        std::vector<int> strip = fixed;
        const std::size_t end = i + 1 < columnStarts.size() ? columnStarts[i + 1] : moving.size();
        strip.insert(strip.end(), moving.begin() + static_cast<long>(columnStarts[i]),
                     moving.begin() + static_cast<long>(end));
        strips.push_back(std::move(strip));
    }

    const int upper = m_nHeaderRows - m_nFooterRows;
    const int headerH = upper * m_nDefaultRowSize;
    const int footerH = m_nFooterRows * m_nDefaultRowSize;
    const long total = m_pFactory->GetRowsTotal();
    std::vector<int> heights;
    for (long d = 0; d < total; ++d)
        heights.push_back(m_pFactory->IsPlaceholderRow(d) ? 0 : RowHeightOf(d));
    // Pages of rows under the header rows; the footers follow the last row, on a page of their own
    // when they do not fit under it.
    std::vector<std::pair<long, long>> rowPages;
    {
        long first = 0;
        int used = 0;
        for (long d = 0; d < total; ++d) {
            if (used > 0 && headerH + used + heights[d] > area.cy) {
                rowPages.emplace_back(first, d);
                first = d;
                used = 0;
            }
            used += heights[d];
        }
        rowPages.emplace_back(first, total);
        if (footerH > 0 && total > 0) {
            int last = 0;
            for (long d = first; d < total; ++d)
                last += heights[d];
            if (headerH + last + footerH > area.cy)
                rowPages.emplace_back(total, total);
        }
    }

    COLORREF lineColor = 0;
    const bool lines = GetPrintLineColor(lineColor);
    const COLORREF band = ::GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
    int made = 0;
    for (const auto& strip : strips) {
        int stripWidth = 0;
        for (int s : strip)
            stripWidth += width[s];
        for (std::size_t page = 0; page < rowPages.size(); ++page) {
            HDC hdc = pages.BeginPage();
            if (hdc == nullptr)
                return made;
            CDC* dc = CDC::FromHandle(hdc);
            HGDIOBJ oldFont = ::SelectObject(hdc, GetGridFont());
            auto drawRow = [&](int y, int h, bool special, auto&& make) {
                if (special)
                    fill(hdc, RECT{0, y, stripWidth, y + h}, band);
                int x = 0;
                for (int s : strip) {
                    if (CVQGridItem* item = make(s)) {
                        item->SetGrid(this);
                        item->SetRect(RECT{x, y, x + width[s], y + h});
                        item->SetSelected(false);
                        item->SetFocus(false);
                        if (!item->IsHidden())
                            item->Draw(dc);
                        m_pFactory->FreeItem(item);
                    }
                    if (lines)
                        fill(hdc, RECT{x + width[s] - 1, y, x + width[s], y + h}, lineColor);
                    x += width[s];
                }
                if (lines)
                    fill(hdc, RECT{0, y + h - 1, stripWidth, y + h}, lineColor);
            };
            int y = 0;
            for (int h = 0; h < upper; ++h, y += m_nDefaultRowSize)
                drawRow(y, m_nDefaultRowSize, true,
                        [&](int s) { return m_pFactory->CreateSpecialRowItem(s, h); });
            const auto [first, end] = rowPages[page];
            if (end > first)
                m_pFactory->PrepareRows(first, end - first);
            for (long d = first; d < end; ++d) {
                if (heights[d] == 0)
                    continue;
                drawRow(y, heights[d], false, [&](int s) { return m_pFactory->GetItem(s, d); });
                y += heights[d];
            }
            if (page + 1 == rowPages.size())
                for (int f = 0; f < m_nFooterRows; ++f, y += m_nDefaultRowSize)
                    drawRow(y, m_nDefaultRowSize, true,
                            [&](int s) { return m_pFactory->CreateSpecialRowItem(s, upper + f); });
            ::SelectObject(hdc, oldFont);
            if (pages.EndPage())
                ++made;
        }
    }
    // The rows in view are the ones the factory prepares for again.
    if (!m_rows.empty())
        m_pFactory->PrepareRows(m_nTop, static_cast<long>(m_rows.size()));
    return made;
}

bool CVQGrid::PrintToPrinter(bool askPrinter) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = m_hWnd;
    pd.Flags = askPrinter ? PD_ALLPAGES | PD_NOPAGENUMS | PD_NOSELECTION : PD_RETURNDEFAULT;
    if (!::PrintDlgA(&pd))
        return false;
    const win32::PrintSetup setup = win32::last_print_setup();
    CMFCPrintingDevice fallback;
    auto* app = dynamic_cast<CVQApp*>(AfxGetApp());
    CMFCPrintingDevice* device = app != nullptr ? app->GetPrintingDevice(nullptr) : nullptr;
    if (device == nullptr)
        device = &fallback;
    device->SetLandscape(setup.landscape);
    // Pages go into the file as they are drawn: a grid of any length holds one page in memory.
    print::Page_renderer pages(*device);
    if (!pages.StreamPdf(setup.pdf_path) || PrintGrid(pages) == 0)
        return false;
    return pages.FinishPdf();
}

bool CVQClassicGrid::GetPrintLineColor(COLORREF& color) const {
    color = m_lineColor;
    return m_bLines;
}

// ---- XY grids

int CVQXYItemFactory::PrintPages(print::Page_renderer& pages) {
    if (m_colWidths.empty() || m_rowHeights.empty())
        return 0;
    const int zoom = m_nZoom;
    m_nZoom = 100;
    std::vector<int> widths, heights;
    for (int w : m_colWidths)
        widths.push_back(std::max(1, ToPixels(w)));
    for (int h : m_rowHeights)
        heights.push_back(std::max(1, ToPixels(h)));
    m_nZoom = zoom;
    std::vector<int> x(widths.size() + 1, 0), y(heights.size() + 1, 0);
    std::partial_sum(widths.begin(), widths.end(), x.begin() + 1);
    std::partial_sum(heights.begin(), heights.end(), y.begin() + 1);
    const SIZE area = pages.GetPrintableSize();
    const auto colStarts = page_breaks(widths, area.cx);
    const auto rowStarts = page_breaks(heights, area.cy);

    // The items are printed where the raster puts them, then given back their places on screen.
    struct Saved {
        RECT rect;
        RECT grabbed;
        RECT raster;
    };
    std::vector<Saved> saved;
    for (const Placement& p : m_items) {
        auto* grabbed = dynamic_cast<CVQGrabedGridItem*>(p.item.get());
        saved.push_back({p.item->GetRect(), grabbed ? grabbed->get_grabbed_rect() : RECT{},
                         grabbed ? grabbed->GetRasterCell() : RECT{}});
    }
    SendGridMessage(msg_print_layout);
    int made = 0;
    for (std::size_t r = 0; r < rowStarts.size(); ++r) {
        const int top = y[rowStarts[r]];
        const int bottom = r + 1 < rowStarts.size() ? y[rowStarts[r + 1]] : y.back();
        for (std::size_t c = 0; c < colStarts.size(); ++c) {
            const int left = x[colStarts[c]];
            const int right = c + 1 < colStarts.size() ? x[colStarts[c + 1]] : x.back();
            HDC hdc = pages.BeginPage();
            if (hdc == nullptr)
                break;
            // What lies beyond the break belongs to the next page.
            ::IntersectClipRect(hdc, 0, 0, right - left, bottom - top);
            CDC* dc = CDC::FromHandle(hdc);
            HGDIOBJ oldFont = ::SelectObject(hdc, ::GetStockObject(DEFAULT_GUI_FONT));
            for (const Placement& p : m_items) {
                const RECT span{x[p.col] - left, y[p.row] - top, x[p.col + p.colSpan] - left,
                                y[p.row + p.rowSpan] - top};
                if (span.right <= 0 || span.bottom <= 0 || span.left >= right - left ||
                    span.top >= bottom - top)
                    continue;
                if (auto* grabbed = dynamic_cast<CVQGrabedGridItem*>(p.item.get())) {
                    const bool chart = dynamic_cast<CVQXYGridItem*>(grabbed) != nullptr;
                    const RECT raster{span.left, span.top, x[p.col + 1] - left, y[p.row + 1] - top};
                    grabbed->SetRasterCell(raster);
                    grabbed->SetGrabbedRect(span);
                    grabbed->SetRect(chart ? span : raster);
                } else {
                    p.item->SetRect(span);
                }
                if (!p.item->IsHidden())
                    p.item->Draw(dc);
            }
            ::SelectObject(hdc, oldFont);
            if (pages.EndPage())
                ++made;
        }
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (auto* grabbed = dynamic_cast<CVQGrabedGridItem*>(m_items[i].item.get())) {
            grabbed->SetRasterCell(saved[i].raster);
            grabbed->SetGrabbedRect(saved[i].grabbed);
        }
        m_items[i].item->SetRect(saved[i].rect);
    }
    SendGridMessage(msg_layout);
    return made;
}

bool CVQXYEntityFactory::Print(long mode) {
    return GetGrid() != nullptr && GetGrid()->PrintToPrinter(mode != 0);
}
