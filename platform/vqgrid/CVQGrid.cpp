#include "vqgrid/CVQGrid.h"

#include "vqgrid/CVQItemFactory.h"
#include "vqgrid/CVQTextObject.h"
#include "vqgrid/grid_items.h"

#include "vqkernel/ports/CVQDocPort.h"

#include "figura/grid_item.h"
#include "mfc/afx_gdi.h"
#include "vqutil/CVQMenu.h"
#include "win32/ctl_common.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

constexpr int resize_zone = 3;
// A step past either end of any list (a port's window may stand for a longer one).
constexpr long grid_whole_list = std::numeric_limits<long>::max() / 4;
constexpr int min_col_width = 8;

void fill(HDC hdc, const RECT& r, COLORREF color) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    ::SetBkColor(hdc, color);
    ::ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

COLORREF sys(int index) {
    return ::GetSysColor(index) & 0xFFFFFF;
}

} // namespace

CVQGrid::CVQGrid() {
    const int line = win32::detail::font_line_height(win32::detail::default_font());
    m_nDefaultRowSize = line > 0 ? line + 6 : 20;
}

CVQGrid::~CVQGrid() {
    if (m_hWnd != nullptr)
        DestroyWindow();
    RemoveItems();
    ReleaseBackBuffer();
    if (m_pFactory != nullptr)
        m_pFactory->Init(nullptr);
}

BOOL CVQGrid::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), nullptr, nullptr);
    m_nBars = style & (WS_VSCROLL | WS_HSCROLL);
    return CWnd::Create(cls, "", style | WS_CLIPCHILDREN, rect, parent, id);
}

void CVQGrid::Init(CVQItemFactory* factory) {
    if (m_pFactory == factory && factory != nullptr) {
        RereadRows(-1, 1, 1);
        return;
    }
    RemoveItems();
    if (m_pFactory != nullptr)
        m_pFactory->Init(nullptr);
    m_pFactory = factory;
    m_nTop = 0;
    m_nFocusShown = -1;
    m_nFocusData = -1;
    m_nParkedFocusKey = 0;
    m_selected.clear();
    if (m_pFactory != nullptr) {
        m_pFactory->Init(this);
        if (m_pFactory->GetShownColsNumber() > 0 && m_pFactory->GetRowsTotal() > 0) {
            m_nFocusShown = 0;
            m_nFocusData = 0;
        }
    }
    RunPass(true);
}

void CVQGrid::FactoryGone(CVQItemFactory* factory) {
    if (factory != m_pFactory)
        return;
    // Items may belong to the factory's own classes: they go while it still exists.
    RemoveItems();
    m_pFactory = nullptr;
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CVQGrid::OnColumnsChanged() {
    RemoveItems();
    const int shown = m_pFactory ? m_pFactory->GetShownColsNumber() : 0;
    if (m_nFocusShown >= shown)
        m_nFocusShown = shown - 1;
    if (m_nLeftShown >= shown)
        m_nLeftShown = 0;
    RunPass(true);
}

// ---- Geometry

void CVQGrid::SetRowSize(int row, int size) {
    if (size <= 0)
        return;
    int px = size;
    if (size < 8) {
        const int line = win32::detail::font_line_height(GetGridFont());
        px = size * (line > 0 ? line : 16) + 4;
    }
    if (row < 0) {
        m_nDefaultRowSize = px;
        m_rowSizes.clear();
    } else {
        const long data = GridRowToDataRow(row);
        if (data >= 0)
            m_rowSizes[data] = px;
    }
    RunPass(false);
}

void CVQGrid::SetColSize(int col, int width) {
    if (m_pFactory == nullptr || width <= 0)
        return;
    if (col < 0) {
        for (int s = 0; s < m_pFactory->GetShownColsNumber(); ++s)
            m_pFactory->SetShownColumnWidth(s, width);
    } else {
        m_pFactory->SetShownColumnWidth(col - m_nHeaderCols, width);
    }
    RunPass(false);
}

void CVQGrid::SetHeaderRowsNo(int rows) {
    m_nHeaderRows = std::max(0, rows);
    if (m_nFooterRows > std::max(0, m_nHeaderRows - 1))
        m_nFooterRows = std::max(0, m_nHeaderRows - 1);
    for (Row& r : m_header)
        FreeRow(r);
    for (Row& r : m_footer)
        FreeRow(r);
    m_header.clear();
    m_footer.clear();
    RunPass(false);
}

void CVQGrid::SetFooterRowsNo(int rows) {
    // Row 0 is the title row: footers never take its place.
    m_nFooterRows = std::clamp(rows, 0, std::max(0, m_nHeaderRows - 1));
    SetHeaderRowsNo(m_nHeaderRows);
}

void CVQGrid::SetScrollBars(DWORD bars) {
    const DWORD old = m_nBars;
    m_nBars = bars & (WS_VSCROLL | WS_HSCROLL);
    if (m_hWnd != nullptr) {
        if ((old & WS_VSCROLL) && !(m_nBars & WS_VSCROLL))
            ::ShowScrollBar(m_hWnd, SB_VERT, FALSE);
        if ((old & WS_HSCROLL) && !(m_nBars & WS_HSCROLL))
            ::ShowScrollBar(m_hWnd, SB_HORZ, FALSE);
    }
    UpdateScrollBars();
}

void CVQGrid::SetHeaderColumnsNo(int cols) {
    m_nHeaderCols = std::max(0, cols);
    RunPass(false);
}

int CVQGrid::GetRowNo() const noexcept {
    return m_nHeaderRows + static_cast<int>(m_rows.size());
}

int CVQGrid::GetColNo() const noexcept {
    return m_nHeaderCols + (m_pFactory ? m_pFactory->GetShownColsNumber() : 0);
}

int CVQGrid::GetRowClass(int row) const {
    const int n = GetRowNo();
    if (row < 0 || row >= n)
        return row_none;
    if (row < m_nHeaderRows - m_nFooterRows)
        return row_header;
    if (row >= n - m_nFooterRows)
        return row_footer;
    const long data = GridRowToDataRow(row);
    if (data < 0 || m_pFactory == nullptr)
        return row_none;
    if (m_pFactory->IsPlaceholderRow(data))
        return row_placeholder;
    return row_item;
}

const CVQGrid::Row* CVQGrid::GridRow(int row) const {
    const int top = m_nHeaderRows - m_nFooterRows;
    if (row < 0)
        return nullptr;
    if (row < top)
        return row < static_cast<int>(m_header.size()) ? &m_header[row] : nullptr;
    row -= top;
    if (row < static_cast<int>(m_rows.size()))
        return &m_rows[row];
    row -= static_cast<int>(m_rows.size());
    return row < static_cast<int>(m_footer.size()) ? &m_footer[row] : nullptr;
}

int CVQGrid::RowToY(int row) const {
    const Row* r = GridRow(row);
    return r ? r->y : -1;
}

int CVQGrid::YToRow(int y) const {
    for (int i = 0; i < GetRowNo(); ++i) {
        const Row* r = GridRow(i);
        if (r && y >= r->y && y < r->y + r->height)
            return i;
    }
    return -1;
}

int CVQGrid::ColToX(int col) const {
    if (col < 0)
        return -1;
    if (col < m_nHeaderCols)
        return col * m_nHeaderColWidth;
    const int shown = col - m_nHeaderCols;
    return shown < static_cast<int>(m_colX.size()) ? m_colX[shown] : -1;
}

int CVQGrid::XToCol(int x) const {
    if (x < 0)
        return -1;
    if (x < m_nHeaderCols * m_nHeaderColWidth)
        return x / m_nHeaderColWidth;
    for (std::size_t s = 0; s < m_colX.size(); ++s)
        if (m_colX[s] >= 0 && x >= m_colX[s] && x < m_colX[s] + m_colW[s])
            return m_nHeaderCols + static_cast<int>(s);
    return -1;
}

int CVQGrid::GetRealRowSize(int row) const {
    const Row* r = GridRow(row);
    return r ? r->height : 0;
}

bool CVQGrid::IsInResizeZone(POINT point, int* col) const {
    if (m_header.empty() || point.y < 0 || point.y >= m_header[0].height)
        return false;
    for (std::size_t s = 0; s < m_colX.size(); ++s) {
        if (m_colX[s] < 0)
            continue;
        const int right = m_colX[s] + m_colW[s];
        if (point.x >= right - resize_zone && point.x <= right + resize_zone) {
            if (col != nullptr)
                *col = static_cast<int>(s);
            return true;
        }
    }
    return false;
}

long CVQGrid::GetRowsTotal() const {
    return m_pFactory ? m_pFactory->GetRowsTotal() : 0;
}

long CVQGrid::GridRowToDataRow(int row) const {
    const int first = m_nHeaderRows - m_nFooterRows;
    const int i = row - first;
    if (i < 0 || i >= static_cast<int>(m_rows.size()))
        return -1;
    return m_rows[i].data;
}

int CVQGrid::DataRowToGridRow(long data) const {
    if (m_rows.empty() || data < m_rows.front().data || data > m_rows.back().data)
        return -1;
    return m_nHeaderRows - m_nFooterRows + static_cast<int>(data - m_rows.front().data);
}

int CVQGrid::GetPageRows() const {
    if (m_hWnd == nullptr)
        return 1;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int bottom = client.bottom - FooterHeight();
    int n = 0;
    for (const Row& r : m_rows)
        if (r.y + r.height <= bottom)
            ++n;
    return std::max(1, n);
}

// ---- Items

CVQGridItem* CVQGrid::GetGridItem(int col, int row, int) const {
    const Row* r = GridRow(row);
    const int shown = col - m_nHeaderCols;
    if (r == nullptr || shown < 0 || shown >= static_cast<int>(r->items.size()))
        return nullptr;
    return r->items[shown];
}

bool CVQGrid::PosToItem(POINT point, int& col, int& row) const {
    row = YToRow(point.y);
    col = XToCol(point.x);
    return row >= 0 && col >= 0;
}

CVQGridItem* CVQGrid::PointToItem(POINT point) const {
    int col = -1;
    int row = -1;
    if (!PosToItem(point, col, row))
        return nullptr;
    return GetGridItem(col, row);
}

bool CVQGrid::ItemToPos(const CVQGridItem* item, int& col, int& row) const {
    if (item == nullptr)
        return false;
    for (int i = 0; i < GetRowNo(); ++i) {
        const Row* r = GridRow(i);
        if (r == nullptr)
            continue;
        for (std::size_t s = 0; s < r->items.size(); ++s)
            if (r->items[s] == item) {
                col = m_nHeaderCols + static_cast<int>(s);
                row = i;
                return true;
            }
    }
    return false;
}

CVQGridItem* CVQGrid::GetFocusItem() const {
    const int row = DataRowToGridRow(m_nFocusData);
    if (row < 0 || m_nFocusShown < 0)
        return nullptr;
    return GetGridItem(m_nHeaderCols + m_nFocusShown, row);
}

void CVQGrid::RememberFocusItem() {
    m_rememberedFocus = GetFocusItem();
}

CVQGridItem* CVQGrid::GetRememberedFocusItem() const {
    return dynamic_cast<CVQGridItem*>(m_rememberedFocus.get());
}

POINT CVQGrid::GetFocusPoint() const {
    if (m_nFocusData < 0 || m_nFocusShown < 0)
        return POINT{-1, -1};
    const int first = m_nHeaderRows - m_nFooterRows;
    return POINT{m_nHeaderCols + m_nFocusShown, static_cast<LONG>(first + (m_nFocusData - m_nTop))};
}

bool CVQGrid::SetFocusAt(int col, int row) {
    const long data = GridRowToDataRow(row);
    const int shown = col - m_nHeaderCols;
    if (data < 0 || m_pFactory == nullptr || shown < 0 || shown >= m_pFactory->GetShownColsNumber())
        return false;
    return SetFocusToData(shown, data);
}

bool CVQGrid::SetFocusFor(const CVQGridItem* item) {
    int col = -1;
    int row = -1;
    return ItemToPos(item, col, row) && SetFocusAt(col, row);
}

void CVQGrid::ClearFocus() {
    if (m_nFocusData < 0)
        return;
    const int oldShown = m_nFocusShown;
    const long oldData = m_nFocusData;
    if (CVQGridItem* old = GetFocusItem())
        old->SetFocus(false);
    m_nFocusData = -1;
    m_nParkedFocusKey = 0;
    OnFocusChanged(oldShown, oldData);
    InvalidateGrid();
}

void CVQGrid::UpdateItemsState(int row, int flags) {
    (void)row;
    (void)flags;
    InvalidateGrid(-1, 1);
}

bool CVQGrid::SetFocusToData(int shown, long data) {
    if (m_pFactory == nullptr)
        return false;
    const long total = m_pFactory->GetRowsTotal();
    if (data < 0 || data >= total || shown < 0 || shown >= m_pFactory->GetShownColsNumber())
        return false;
    const int oldShown = m_nFocusShown;
    const long oldData = m_nFocusData;
    if (CVQGridItem* old = GetFocusItem())
        old->SetFocus(false);
    // An edit open in the cell that loses the focus keeps what was typed.
    if (CVQTextObject* edit = CVQTextObject::GetActiveEdit())
        if (edit->GetEditWindow() != nullptr && ::GetParent(edit->GetEditWindow()) == m_hWnd)
            CVQTextObject::FlushEditedData();
    m_nFocusShown = shown;
    m_nFocusData = data;
    m_nParkedFocusKey = 0;
    EnsureVisible(data);
    if (CVQGridItem* now = GetFocusItem())
        now->SetFocus(true);
    if (oldShown != shown || oldData != data) {
        OnFocusChanged(oldShown, oldData);
        if (m_hWnd != nullptr)
            ::SetTimer(m_hWnd, focus_timer_id, focus_timer_delay, nullptr);
    }
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return true;
}

bool CVQGrid::EnsureVisible(long data) {
    if (m_pFactory == nullptr || m_hWnd == nullptr)
        return false;
    if (data < m_nTop)
        return ScrollTo(data);
    if (!m_rows.empty()) {
        const int page = GetPageRows();
        if (data < m_nTop + page)
            return true;
    }
    // Put the row at the bottom of the data area: walk up from it while the rows fit.
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int area = client.bottom - HeaderHeight() - FooterHeight();
    int used = RowHeightOf(data);
    long top = data;
    while (top > 0 && used + RowHeightOf(top - 1) <= area) {
        used += RowHeightOf(top - 1);
        --top;
    }
    return ScrollTo(top);
}

void CVQGrid::FreeRow(Row& row) {
    for (CVQGridItem*& item : row.items) {
        if (item == nullptr)
            continue;
        if (m_pFactory != nullptr)
            m_pFactory->FreeItem(item);
        else
            delete item;
        item = nullptr;
    }
    row.items.clear();
}

void CVQGrid::RemoveItems() {
    if (CVQTextObject* edit = CVQTextObject::GetActiveEdit())
        if (m_hWnd != nullptr && edit->GetEditWindow() != nullptr &&
            ::GetParent(edit->GetEditWindow()) == m_hWnd)
            CVQTextObject::FlushEditedData();
    for (auto* rows : {&m_header, &m_rows, &m_footer}) {
        for (Row& r : *rows)
            FreeRow(r);
        rows->clear();
    }
}

// ---- Refresh

void CVQGrid::InvalidateGrid(int row, int reread) {
    if (reread) {
        for (auto* rows : {&m_rows}) {
            for (Row& r : *rows) {
                if (row >= 0 && DataRowToGridRow(r.data) != row)
                    continue;
                for (CVQGridItem* item : r.items)
                    if (item)
                        item->Update();
            }
        }
    }
    if (m_hWnd == nullptr)
        return;
    if (row < 0) {
        Invalidate(FALSE);
        return;
    }
    const Row* r = GridRow(row);
    if (r == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    RECT band{0, r->y, client.right, r->y + r->height};
    InvalidateRect(&band, FALSE);
}

void CVQGrid::RereadRows(int, int reread, int keepFocus) {
    if (m_nLockReread > 0) {
        m_bRereadPending = true;
        return;
    }
    std::uint64_t focusKey = 0;
    if (keepFocus && m_pFactory != nullptr)
        focusKey = m_nFocusData >= 0 ? m_pFactory->GetRowKey(m_nFocusData) : m_nParkedFocusKey;
    const int oldShown = m_nFocusShown;
    const long oldData = m_nFocusData;
    OnValidatingGrid();
    RunPass(reread != 0);
    if (m_pFactory == nullptr)
        return;
    const long total = m_pFactory->GetRowsTotal();
    if (focusKey != 0) {
        const long row = m_pFactory->FindRowByKey(focusKey);
        if (row >= 0 && row != m_nFocusData) {
            if (CVQGridItem* old = GetFocusItem())
                old->SetFocus(false);
            m_nFocusData = row;
            m_nParkedFocusKey = 0;
            if (CVQGridItem* now = GetFocusItem())
                now->SetFocus(true);
        } else if (row < 0 && ListsWindow()) {
            // The focused row left the window a port lists: it keeps the focus, out of view, and takes
            // it back when the window comes round to it again.
            if (CVQGridItem* old = GetFocusItem())
                old->SetFocus(false);
            m_nFocusData = -1;
            m_nParkedFocusKey = focusKey;
            return;
        }
    }
    m_nParkedFocusKey = 0;
    if (m_nFocusData >= total)
        m_nFocusData = total - 1;
    if (m_nFocusData < 0 && total > 0 && m_pFactory->GetShownColsNumber() > 0) {
        m_nFocusData = 0;
        m_nFocusShown = std::max(0, m_nFocusShown);
    }
    if (CVQGridItem* now = GetFocusItem())
        now->SetFocus(true);
    // Rows that all went take the focus with them.
    if (oldData >= 0 && m_nFocusData < 0)
        OnFocusChanged(oldShown, oldData);
}

void CVQGrid::SetLockReread(bool on) {
    if (on) {
        ++m_nLockReread;
        return;
    }
    if (m_nLockReread > 0 && --m_nLockReread == 0 && m_bRereadPending) {
        m_bRereadPending = false;
        RereadRows(-1, 1, 1);
    }
}

bool CVQGrid::ScrollTo(long top) {
    if (m_pFactory == nullptr)
        return false;
    const long total = m_pFactory->GetRowsTotal();
    const long lastTop = (m_nScrollMode & scroll_over_last_item) != 0 ? total - 1 : total - GetPageRows();
    top = std::clamp(top, 0L, std::max(0L, lastTop));
    if (top == m_nTop && !m_rows.empty())
        return false;
    const long delta = top - m_nTop;
    if (delta == 1)
        OnBeginScrollDown();
    else if (delta == -1)
        OnBeginScrollUp();
    else if (delta > 1)
        OnBeginScrollPageDown();
    else if (delta < -1)
        OnBeginScrollPageUp();
    m_nTop = top;
    RunPass(false);
    return true;
}

bool CVQGrid::ScrollDown(int rows) {
    return ScrollTo(m_nTop + std::max(1, rows));
}

bool CVQGrid::ScrollUp(int rows) {
    return ScrollTo(m_nTop - std::max(1, rows));
}

bool CVQGrid::ScrollPage(bool down) {
    const int page = GetPageRows();
    return ScrollTo(down ? m_nTop + page : m_nTop - page);
}

int CVQGrid::RowHeightOf(long data) {
    const auto it = m_rowSizes.find(data);
    if (it != m_rowSizes.end())
        return it->second;
    const int size = m_pFactory ? m_pFactory->GetGridRowSize(data) : 0;
    return size > 0 ? size : m_nDefaultRowSize;
}

int CVQGrid::HeaderHeight() const {
    int h = 0;
    for (const Row& r : m_header)
        h += r.height;
    return h;
}

int CVQGrid::FooterHeight() const {
    int h = 0;
    for (const Row& r : m_footer)
        h += r.height;
    return h;
}

void CVQGrid::LayoutColumns() {
    const int shown = m_pFactory ? m_pFactory->GetShownColsNumber() : 0;
    m_colX.assign(shown, -1);
    m_colW.assign(shown, 0);
    int x = m_nHeaderCols * m_nHeaderColWidth;
    // Fixed columns first, always in view; the others from the first one scrolled to.
    for (int s = 0; s < shown; ++s) {
        m_colW[s] = std::max(min_col_width, m_pFactory->GetShownColumnWidth(s));
        if (m_pFactory->IsColumnFixed(m_pFactory->ColumnsShownToAll(s))) {
            m_colX[s] = x;
            x += m_colW[s];
        }
    }
    int skipped = 0;
    for (int s = 0; s < shown; ++s) {
        if (m_pFactory->IsColumnFixed(m_pFactory->ColumnsShownToAll(s)))
            continue;
        if (skipped++ < m_nLeftShown)
            continue;
        m_colX[s] = x;
        x += m_colW[s];
    }
}

void CVQGrid::BuildHeaderRows(bool reread) {
    const int top = m_nHeaderRows - m_nFooterRows;
    const int shown = m_pFactory ? m_pFactory->GetShownColsNumber() : 0;
    auto width_differs = [shown](const std::vector<Row>& rows) {
        return !rows.empty() && rows[0].items.size() != static_cast<std::size_t>(shown);
    };
    if (static_cast<int>(m_header.size()) != top || static_cast<int>(m_footer.size()) != m_nFooterRows ||
        width_differs(m_header) || width_differs(m_footer)) {
        for (Row& r : m_header)
            FreeRow(r);
        for (Row& r : m_footer)
            FreeRow(r);
        m_header.assign(top, Row{});
        m_footer.assign(m_nFooterRows, Row{});
        // Special rows are numbered from the title row down, the footers after the upper ones.
        if (m_pFactory != nullptr) {
            for (int h = 0; h < top; ++h) {
                m_header[h].items.resize(shown, nullptr);
                for (int s = 0; s < shown; ++s)
                    m_header[h].items[s] = m_pFactory->CreateSpecialRowItem(s, h);
            }
            for (int f = 0; f < m_nFooterRows; ++f) {
                m_footer[f].items.resize(shown, nullptr);
                for (int s = 0; s < shown; ++s)
                    m_footer[f].items[s] = m_pFactory->CreateSpecialRowItem(s, top + f);
            }
        }
    } else if (reread && m_pFactory != nullptr) {
        auto update = [this](Row& r, int special) {
            for (std::size_t s = 0; s < r.items.size(); ++s) {
                CVQGridItem*& item = r.items[s];
                const int col = static_cast<int>(s);
                if (item != nullptr && m_pFactory->UpdateSpecialRowItem(item, col, special))
                    continue;
                if (item != nullptr)
                    m_pFactory->FreeItem(item);
                item = m_pFactory->CreateSpecialRowItem(col, special);
            }
        };
        for (int h = 0; h < top; ++h)
            update(m_header[h], h);
        for (int f = 0; f < m_nFooterRows; ++f)
            update(m_footer[f], top + f);
    }
    for (Row& r : m_header)
        r.height = m_nDefaultRowSize;
    for (Row& r : m_footer)
        r.height = m_nDefaultRowSize;
}

bool CVQGrid::RunPass(bool reread) {
    if (m_bInPass)
        return false; // a trigger inside a pass starts none
    // An open edit in this grid is committed before its cell may go.
    if (CVQTextObject* edit = CVQTextObject::GetActiveEdit())
        if (m_hWnd != nullptr && edit->GetEditWindow() != nullptr &&
            ::GetParent(edit->GetEditWindow()) == m_hWnd)
            CVQTextObject::FlushEditedData();
    m_bInPass = true;
    m_bLookValid = false;
    OnStartSizesCalculating();
    LayoutColumns();
    BuildHeaderRows(reread);

    RECT client{0, 0, 0, 0};
    if (m_hWnd != nullptr)
        ::GetClientRect(m_hWnd, &client);
    const int headerH = HeaderHeight();
    const int area = std::max(0, static_cast<int>(client.bottom) - headerH - FooterHeight());
    const long total = m_pFactory ? m_pFactory->GetRowsTotal() : 0;
    m_nTop = std::clamp(m_nTop, 0L, std::max(0L, total - 1));
    const int shown = m_pFactory ? m_pFactory->GetShownColsNumber() : 0;

    // The new window of rows: whole rows while they fit, and one partial row.
    std::vector<Row> rows;
    if (m_pFactory != nullptr) {
        const long estimate = std::min<long>(total - m_nTop, area / std::max(1, m_nDefaultRowSize / 2) + 2);
        m_pFactory->PrepareRows(m_nTop, std::max(0L, estimate));
        int y = 0;
        for (long d = m_nTop; d < total && y < area; ++d) {
            Row r;
            r.data = d;
            r.height = RowHeightOf(d);
            r.y = headerH + y;
            y += r.height;
            rows.push_back(std::move(r));
        }
    }

    // Rows that stay keep their items; the items of rows that go serve the rows that come.
    std::unordered_map<long, std::size_t> keep;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        keep.emplace(m_rows[i].data, i);
    std::vector<bool> used(m_rows.size(), false);
    for (Row& r : rows) {
        const auto it = keep.find(r.data);
        if (it == keep.end())
            continue;
        Row& old = m_rows[it->second];
        if (old.items.size() != static_cast<std::size_t>(shown))
            continue;
        r.items = std::move(old.items);
        used[it->second] = true;
        if (reread)
            for (int s = 0; s < shown; ++s) {
                if (r.items[s] != nullptr && m_pFactory->UpdateItem(r.items[s], s, r.data))
                    continue;
                if (r.items[s] != nullptr)
                    m_pFactory->FreeItem(r.items[s]);
                // A cell left empty before may have an item now.
                r.items[s] = m_pFactory->GetItem(s, r.data);
            }
    }
    std::vector<std::vector<CVQGridItem*>> spare(shown);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (used[i])
            continue;
        Row& old = m_rows[i];
        if (old.items.size() == static_cast<std::size_t>(shown)) {
            for (int s = 0; s < shown; ++s)
                if (old.items[s] != nullptr) {
                    old.items[s]->SetFocus(false);
                    old.items[s]->SetSelected(false);
                    spare[s].push_back(old.items[s]);
                }
            old.items.clear();
        } else {
            FreeRow(old);
        }
    }
    for (Row& r : rows) {
        if (!r.items.empty() || m_pFactory == nullptr)
            continue;
        r.items.assign(shown, nullptr);
        for (int s = 0; s < shown; ++s) {
            CVQGridItem* item = nullptr;
            while (item == nullptr && !spare[s].empty()) {
                item = spare[s].back();
                spare[s].pop_back();
                if (!m_pFactory->UpdateItem(item, s, r.data)) {
                    m_pFactory->FreeItem(item);
                    item = nullptr;
                }
            }
            if (item == nullptr)
                item = m_pFactory->GetItem(s, r.data);
            r.items[s] = item;
        }
    }
    for (auto& column : spare)
        for (CVQGridItem* item : column)
            m_pFactory->FreeItem(item);
    m_rows = std::move(rows);

    // Footers sit at the bottom of the client area.
    int fy = static_cast<int>(client.bottom) - FooterHeight();
    for (Row& r : m_footer) {
        r.y = fy;
        fy += r.height;
    }
    int hy = 0;
    for (Row& r : m_header) {
        r.y = hy;
        hy += r.height;
    }
    PlaceItems();
    if (m_pFactory != nullptr)
        m_pFactory->OnLayoutDone();
    OnEndCalculating();
    m_bInPass = false;
    m_bLookValid = true;
    UpdateScrollBars();
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return true;
}

void CVQGrid::PlaceItems() {
    auto place = [this](Row& r, bool data) {
        for (std::size_t s = 0; s < r.items.size(); ++s) {
            CVQGridItem* item = r.items[s];
            if (item == nullptr)
                continue;
            // An item new to this grid is taken in once; the others only learn where they lie now.
            if (item->GetGrid() != this)
                item->Init(this);
            if (s < m_colX.size() && m_colX[s] >= 0)
                item->SetRect(RECT{m_colX[s], r.y, m_colX[s] + m_colW[s], r.y + r.height});
            else
                item->SetRect(RECT{-1, r.y, -1, r.y + r.height});
            if (data) {
                item->SetSelected(IsDataRowSelected(r.data));
                item->SetFocus(r.data == m_nFocusData && static_cast<int>(s) == m_nFocusShown);
            }
        }
    };
    for (Row& r : m_header)
        place(r, false);
    for (Row& r : m_rows)
        place(r, true);
    for (Row& r : m_footer)
        place(r, false);
}

void CVQGrid::UpdateScrollBars() {
    // Without a factory the bars are left to whoever set them.
    if (m_hWnd == nullptr || m_pFactory == nullptr)
        return;
    // The window loses its scroll styles while a bar is hidden; the grid remembers which it wants.
    const DWORD style = m_nBars;
    if (style & WS_VSCROLL) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = static_cast<int>(std::max(0L, GetRowsTotal() - 1));
        si.nPage = static_cast<UINT>(GetPageRows());
        si.nPos = static_cast<int>(m_nTop);
        ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
        m_pFactory->SetupScrollers();
    }
    if (style & WS_HSCROLL) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = std::max(0, (m_pFactory ? m_pFactory->GetShownColsNumber() : 1) - 1);
        si.nPage = 1;
        si.nPos = m_nLeftShown;
        ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
    }
}

// ---- Painting

HFONT CVQGrid::GetGridFont() const {
    return win32::detail::default_font();
}

void CVQGrid::ReleaseBackBuffer() {
    if (m_backDC.GetSafeHdc() != nullptr) {
        ::SelectObject(m_backDC.GetSafeHdc(), m_hOldBmp);
        m_backDC.DeleteDC();
    }
    m_backBmp.reset();
    m_hOldBmp = nullptr;
    m_backSize = SIZE{0, 0};
}

CDC* CVQGrid::get_back_buffer() {
    if (m_hWnd == nullptr)
        return nullptr;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const SIZE want{std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom)};
    if (m_backDC.GetSafeHdc() != nullptr && want.cx == m_backSize.cx && want.cy == m_backSize.cy)
        return &m_backDC;
    ReleaseBackBuffer();
    // The buffer's DC is its own (made compatible with the screen), so releasing the buffer deletes it.
    if (m_backDC.CreateCompatibleDC(nullptr) == FALSE)
        return nullptr;
    const win32::Window_dc screen(m_hWnd);
    m_backBmp.reset(::CreateCompatibleBitmap(screen.get(), want.cx, want.cy));
    if (!m_backBmp) {
        m_backDC.DeleteDC();
        return nullptr;
    }
    m_hOldBmp = ::SelectObject(m_backDC.GetSafeHdc(), m_backBmp.get());
    m_backSize = want;
    return &m_backDC;
}

void CVQGrid::DrawGrid(CDC* pDC) {
    if (pDC == nullptr || m_hWnd == nullptr)
        return;
    HDC hdc = pDC->GetSafeHdc();
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    fill(hdc, client, sys(COLOR_WINDOW));
    DrawGridBackground(hdc, client);
    HGDIOBJ oldFont = ::SelectObject(hdc, GetGridFont());
    // Header columns on a button face.
    if (m_nHeaderCols > 0) {
        RECT band{0, 0, m_nHeaderCols * m_nHeaderColWidth, client.bottom};
        fill(hdc, band, sys(COLOR_BTNFACE));
    }
    for (const Row& r : m_header) {
        RECT band{0, r.y, client.right, r.y + r.height};
        fill(hdc, band, sys(COLOR_BTNFACE));
    }
    for (const Row& r : m_footer) {
        RECT band{0, r.y, client.right, r.y + r.height};
        fill(hdc, band, sys(COLOR_BTNFACE));
    }
    auto draw = [&](const std::vector<Row>& rows) {
        for (const Row& r : rows)
            for (std::size_t s = 0; s < r.items.size(); ++s)
                if (r.items[s] != nullptr && s < m_colX.size() && m_colX[s] >= 0 && !r.items[s]->IsHidden())
                    r.items[s]->Draw(pDC);
    };
    // Data rows under the header and footer rows.
    draw(m_rows);
    for (const Row& r : m_footer) {
        RECT band{0, r.y, client.right, r.y + r.height};
        fill(hdc, band, sys(COLOR_BTNFACE));
    }
    draw(m_header);
    draw(m_footer);
    DrawGridLines(hdc);
    if (m_pFactory != nullptr)
        m_pFactory->OnGridDrawn();
    DrawColumnDrag(hdc);
    // The focus frame.
    if (CVQGridItem* focus = GetFocusItem()) {
        RECT f = focus->GetRect();
        if (f.right > f.left) {
            const bool active = ::GetFocus() == m_hWnd;
            for (int i = 0; i < 2; ++i) {
                win32::frame_solid(hdc, f, active ? sys(COLOR_HIGHLIGHT) : sys(COLOR_BTNSHADOW));
                ::InflateRect(&f, -1, -1);
            }
        }
    }
    ::SelectObject(hdc, oldFont);
}

void CVQGrid::DrawGridLines(HDC) {}

void CVQGrid::OnPaint() {
    PAINTSTRUCT ps{};
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    if (CDC* back = get_back_buffer()) {
        DrawGrid(back);
        ::BitBlt(hdc, 0, 0, m_backSize.cx, m_backSize.cy, back->GetSafeHdc(), 0, 0, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &ps);
}

void CVQGrid::RepaintNow() {
    if (m_hWnd == nullptr)
        return;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
}

void CVQGrid::OnSize() {
    RunPass(false);
}

// ---- Selection

bool CVQGrid::SelectDataRow(long data, bool on) {
    if (m_pFactory == nullptr || data < 0 || data >= m_pFactory->GetRowsTotal() ||
        m_pFactory->IsPlaceholderRow(data))
        return false;
    const std::uint64_t key = m_pFactory->GetRowKey(data);
    const bool changed = on ? m_selected.insert(key).second : m_selected.erase(key) != 0;
    const int row = DataRowToGridRow(data);
    if (const Row* r = GridRow(row))
        for (CVQGridItem* item : r->items)
            if (item)
                item->SetSelected(on);
    InvalidateGrid(row);
    if (changed)
        OnRowSelected(data, on);
    return true;
}

bool CVQGrid::IsDataRowSelected(long data) const {
    if (m_pFactory == nullptr || m_selected.empty())
        return false;
    return m_selected.count(m_pFactory->GetRowKey(data)) != 0;
}

void CVQGrid::ClearSelection() {
    const bool had = !m_selected.empty();
    m_selected.clear();
    for (Row& r : m_rows)
        for (CVQGridItem* item : r.items)
            if (item)
                item->SetSelected(false);
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    if (had)
        OnSelectionCleared();
}

void CVQGrid::SelectAll() {
    if (m_pFactory == nullptr || !m_bMulti)
        return;
    const long total = m_pFactory->GetRowsTotal();
    for (long d = 0; d < total; ++d)
        if (!m_pFactory->IsPlaceholderRow(d) && m_selected.insert(m_pFactory->GetRowKey(d)).second)
            OnRowSelected(d, true);
    PlaceItems();
    // Placing resets the items' rectangles; the factory sets its spans again.
    m_pFactory->OnLayoutDone();
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

std::vector<long> CVQGrid::GetSelectedRows() const {
    std::vector<long> rows;
    if (m_pFactory == nullptr)
        return rows;
    for (std::uint64_t key : m_selected) {
        const long row = m_pFactory->FindRowByKey(key);
        if (row >= 0)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// ---- Clipboard

std::string CVQGrid::CellText(int shown, long data) {
    const int row = DataRowToGridRow(data);
    if (CVQGridItem* item = GetGridItem(m_nHeaderCols + shown, row))
        return item->GetItemText();
    // A row out of view: a passing item reads it.
    CVQGridItem* item = m_pFactory->GetItem(shown, data);
    if (item == nullptr)
        return {};
    item->SetGrid(this);
    item->Update();
    std::string text = item->GetItemText();
    m_pFactory->FreeItem(item);
    return text;
}

std::string CVQGrid::GetCopyText() {
    if (m_pFactory == nullptr)
        return {};
    std::vector<long> rows = GetSelectedRows();
    if (rows.empty()) {
        if (m_nFocusData < 0 || m_nFocusShown < 0)
            return {};
        return CellText(m_nFocusShown, m_nFocusData);
    }
    std::string text;
    const int shown = m_pFactory->GetShownColsNumber();
    for (long data : rows) {
        for (int s = 0; s < shown; ++s) {
            if (s > 0)
                text += '\t';
            // Cells hold no tabs or line ends in a copy: they would move the other cells.
            std::string cell = CellText(s, data);
            std::replace_if(
                cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
            text += cell;
        }
        text += "\r\n";
    }
    return text;
}

bool CVQGrid::CopyToClipboard() {
    if (!CanUseClipboard())
        return false;
    const std::string text = GetCopyText();
    if (text.empty())
        return false;
    win32::detail::clipboard_set_text(text);
    return true;
}

bool CVQGrid::PasteCell(int shown, long data, const std::string& text) {
    if (m_pFactory->IsPlaceholderRow(data))
        return false;
    const int row = DataRowToGridRow(data);
    if (CVQGridItem* item = GetGridItem(m_nHeaderCols + shown, row))
        return item->SetItemText(text);
    CVQGridItem* item = m_pFactory->GetItem(shown, data);
    if (item == nullptr)
        return false;
    item->SetGrid(this);
    const bool ok = item->SetItemText(text);
    m_pFactory->FreeItem(item);
    return ok;
}

bool CVQGrid::PasteFromClipboard() {
    if (!CanUseClipboard() || IsReadOnly() || m_pFactory == nullptr || m_nFocusData < 0 || m_nFocusShown < 0)
        return false;
    const std::string text = win32::detail::clipboard_text();
    if (text.empty())
        return false;
    const long total = m_pFactory->GetRowsTotal();
    const int shown = m_pFactory->GetShownColsNumber();
    bool any = false;
    long data = m_nFocusData;
    std::size_t start = 0;
    while (start <= text.size() && data < total) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (end == std::string::npos && line.empty())
            break;
        int s = m_nFocusShown;
        std::size_t field = 0;
        while (s < shown) {
            const std::size_t tab = line.find('\t', field);
            any = PasteCell(s, data,
                            line.substr(field, tab == std::string::npos ? std::string::npos : tab - field)) ||
                  any;
            if (tab == std::string::npos)
                break;
            field = tab + 1;
            ++s;
        }
        ++data;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (any)
        RereadRows(-1, 1, 1);
    return any;
}

// ---- Input

bool CVQGrid::IsControlDown() const {
    return (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

bool CVQGrid::IsShiftDown() const {
    return (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

void CVQGrid::OnFocusChanged(int, long) {}

bool CVQGrid::OnISearchChar(unsigned) {
    return false;
}

void CVQGrid::OnColSizeChanged(int shown, int width) {
    if (m_pFactory != nullptr)
        m_pFactory->OnColSizeChanged(shown, width);
}

HWND CVQGrid::GetNavigationViewer() const {
    return m_hNavigationViewer != nullptr && ::IsWindow(m_hNavigationViewer) ? m_hNavigationViewer : nullptr;
}

bool CVQGrid::DoLButtonDblClk(UINT, POINT) {
    return false;
}

void CVQGrid::MoveFocus(int dShown, long dData, bool extend) {
    if (m_pFactory == nullptr)
        return;
    const long total = m_pFactory->GetRowsTotal();
    const int shown = m_pFactory->GetShownColsNumber();
    if (total <= 0 || shown <= 0)
        return;
    const long from = std::max(0L, m_nFocusData);
    int want = std::max(0, m_nFocusShown) + dShown;
    // Past the first or last column the focus goes on in the row before or after, unless it stops.
    if (dData == 0 && (want < 0 || want >= shown) && !m_pFactory->IsStopColumn()) {
        const long next = from + (want < 0 ? -1 : 1);
        if (next >= 0 && next < total) {
            dData = next - from;
            want = want < 0 ? shown - 1 : 0;
        }
    }
    const int col = std::clamp(want, 0, shown - 1);
    if ((from + dData < 0 || from + dData >= total) && MoveFocusPastWindow(col, from, dData))
        return;
    const long data = std::clamp(from + dData, 0L, total - 1);
    if (extend && m_bMulti) {
        if (m_nAnchorData < 0)
            m_nAnchorData = from;
        ClearSelection();
        for (long d = std::min(m_nAnchorData, data); d <= std::max(m_nAnchorData, data); ++d)
            SelectDataRow(d, true);
    } else if (dData != 0) {
        m_nAnchorData = data;
    }
    SetFocusToData(col, data);
}

void CVQGrid::ParkFocus() {
    if (m_pFactory == nullptr || m_nFocusData < 0)
        return;
    if (CVQGridItem* old = GetFocusItem())
        old->SetFocus(false);
    m_nParkedFocusKey = m_pFactory->GetRowKey(m_nFocusData);
    m_nFocusData = -1;
}

bool CVQGrid::ListsWindow() const {
    CVQDocPort* port = m_pFactory != nullptr ? m_pFactory->GetDocPort() : nullptr;
    long first = 0;
    long last = -1;
    return port != nullptr && port->GetScrollRange(0, first, last);
}

bool CVQGrid::MoveFocusPastWindow(int col, long from, long dData) {
    CVQDocPort* port = m_pFactory->GetDocPort();
    Doc_item* now = m_pFactory->GetRowDocItem(from);
    long first = 0;
    long last = -1;
    if (port == nullptr || now == nullptr || !port->GetScrollRange(0, first, last))
        return false;
    Doc_item* target = port->GetItemByDelta(now, dData);
    if (target == nullptr || target == now)
        return false;
    // Going down, the window moves so that the row comes in at the bottom of the page.
    Doc_item* top = dData > 0 ? port->GetItemByDelta(target, 1 - std::max(1, GetPageRows())) : target;
    if (top == nullptr || !port->MoveWindowTo(top))
        return false;
    m_nTop = 0;
    RereadRows(-1, 1, 0);
    const long row = m_pFactory->FindRow(target);
    return row >= 0 && SetFocusToData(col, row);
}

bool CVQGrid::OnKeyDown(UINT key, UINT flags) {
    if (CVQGridItem* item = GetFocusItem())
        if (item->OnKeyDown(key, flags))
            return true;
    const bool ctrl = IsControlDown();
    const bool shift = IsShiftDown();
    switch (key) {
    case VK_UP:
        MoveFocus(0, -1, shift);
        return true;
    case VK_DOWN:
        MoveFocus(0, 1, shift);
        return true;
    case VK_LEFT:
        MoveFocus(-1, 0, false);
        return true;
    case VK_RIGHT:
    case VK_TAB:
        MoveFocus(key == VK_TAB && shift ? -1 : 1, 0, false);
        return true;
    case VK_PRIOR:
        MoveFocus(0, -GetPageRows(), shift);
        return true;
    case VK_NEXT:
        MoveFocus(0, GetPageRows(), shift);
        return true;
    case VK_HOME:
        if (ctrl)
            MoveFocus(0, -grid_whole_list, shift);
        else
            MoveFocus(-GetColNo(), 0, false);
        return true;
    case VK_END:
        if (ctrl)
            MoveFocus(0, grid_whole_list, shift);
        else
            MoveFocus(GetColNo(), 0, false);
        return true;
    case VK_INSERT:
        if (ctrl)
            return CopyToClipboard();
        if (shift)
            return PasteFromClipboard();
        return false;
    case 'C':
        return ctrl && CopyToClipboard();
    case 'V':
        return ctrl && PasteFromClipboard();
    case 'A':
        if (ctrl && m_bMulti) {
            SelectAll();
            return true;
        }
        return false;
    case VK_SPACE:
        if (ctrl && m_bMulti && m_nFocusData >= 0) {
            SelectDataRow(m_nFocusData, !IsDataRowSelected(m_nFocusData));
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CVQGrid::OnChar(unsigned ch) {
    CVQGridItem* item = GetFocusItem();
    // With a search on, typing searches; the cell is edited with F2 or a double click. The empty row
    // under the rows is the exception: what is typed there makes a new element.
    auto* empty = dynamic_cast<CVQEmptyRowGridItem*>(item);
    if ((empty == nullptr || !empty->IsEditable()) && IsISearchOn() && OnISearchChar(ch))
        return;
    if (item != nullptr && item->OnChar(ch))
        return;
    OnISearchChar(ch);
}

void CVQGrid::OnLButtonDown(UINT flags, POINT point) {
    if (m_bEnableFocus && ::GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
    int resize = -1;
    if (IsInResizeZone(point, &resize)) {
        m_nResizeCol = resize;
        m_nResizeStartX = m_colX[resize];
        ::SetCapture(m_hWnd);
        return;
    }
    int col = -1;
    int row = -1;
    if (!PosToItem(point, col, row))
        return;
    const int cls = GetRowClass(row);
    // A column title: the click goes to it on release unless the press turns into a column drag.
    if (row == 0 && cls == row_header && m_pFactory != nullptr &&
        dynamic_cast<CVQHeaderRowGridItem*>(GetGridItem(col, row)) != nullptr) {
        m_nDragShown = col - m_nHeaderCols;
        m_dragStart = point;
        m_dragNow = point;
        m_bColDragging = false;
        m_nDropSlot = -1;
        ::SetCapture(m_hWnd);
        return;
    }
    if (cls == row_header || cls == row_footer) {
        if (CVQGridItem* item = GetGridItem(col, row))
            item->OnLButtonDown(flags, point);
        return;
    }
    const long data = GridRowToDataRow(row);
    if (data < 0)
        return;
    if (m_bMulti && (flags & MK_CONTROL)) {
        SelectDataRow(data, !IsDataRowSelected(data));
        m_nAnchorData = data;
    } else if (m_bMulti && (flags & MK_SHIFT)) {
        const long anchor = m_nAnchorData >= 0 ? m_nAnchorData : std::max(0L, m_nFocusData);
        ClearSelection();
        for (long d = std::min(anchor, data); d <= std::max(anchor, data); ++d)
            SelectDataRow(d, true);
    } else {
        if (!m_selected.empty())
            ClearSelection();
        m_nAnchorData = data;
    }
    SetFocusAt(col, row);
    // The click may have changed the rows (a cell that scrolled into view); the item is asked again.
    // An item that takes the press hears the moves and the release that follow it.
    m_nPressedCol = m_nPressedRow = -1;
    if (CVQGridItem* item = PointToItem(point))
        if (item->OnLButtonDown(flags, point) && PosToItem(point, col, row)) {
            m_nPressedCol = col;
            m_nPressedRow = row;
        }
}

CVQGridItem* CVQGrid::PressedItem() const {
    return m_nPressedCol >= 0 ? GetGridItem(m_nPressedCol, m_nPressedRow) : nullptr;
}

void CVQGrid::OnMouseMove(UINT flags, POINT point) {
    if (!m_bMouseOver && m_hWnd != nullptr) {
        m_bMouseOver = true;
        TRACKMOUSEEVENT leave{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, HOVER_DEFAULT};
        ::TrackMouseEvent(&leave);
        OnMouseIn();
    }
    if (m_bTrackMouse && (flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && m_nDragShown < 0 &&
        m_nResizeCol < 0) {
        int col = -1;
        int row = -1;
        if (PosToItem(point, col, row) && GetRowClass(row) != row_header && GetRowClass(row) != row_footer) {
            const long data = GridRowToDataRow(row);
            if (data >= 0 && data != m_nFocusData)
                SetFocusAt(col, row);
        }
    }
    if ((flags & MK_LBUTTON) != 0)
        if (CVQGridItem* item = PressedItem()) {
            item->OnMouseMove(flags, point);
            return;
        }
    if (m_nDragShown >= 0) {
        m_dragNow = point;
        if (!m_bColDragging) {
            const int dx = static_cast<int>(point.x - m_dragStart.x);
            const int dy = static_cast<int>(point.y - m_dragStart.y);
            if (std::max(std::abs(dx), std::abs(dy)) <= m_nColDragRadius)
                return;
            // A fixed column keeps its place: pressing it stays a click.
            if (m_pFactory == nullptr ||
                m_pFactory->IsColumnFixed(m_pFactory->ColumnsShownToAll(m_nDragShown)))
                return;
            m_bColDragging = true;
        }
        m_nDropSlot = ColumnDropSlotAt(point);
        RepaintNow();
        return;
    }
    if (m_nResizeCol < 0)
        return;
    const int width = std::max(min_col_width, static_cast<int>(point.x) - m_nResizeStartX);
    if (m_pFactory != nullptr && m_nResizeCol < m_pFactory->GetShownColsNumber()) {
        m_pFactory->SetShownColumnWidth(m_nResizeCol, width);
        RunPass(false);
    }
}

void CVQGrid::OnLButtonUp(UINT flags, POINT point) {
    if (CVQGridItem* item = PressedItem()) {
        m_nPressedCol = m_nPressedRow = -1;
        item->OnLButtonUp(flags, point);
        return;
    }
    m_nPressedCol = m_nPressedRow = -1;
    if (m_nDragShown >= 0) {
        const bool dragged = m_bColDragging;
        const int shown = m_nDragShown;
        EndColumnDrag(point, true);
        // Not dragged: the press was a click on the title.
        if (!dragged && m_pFactory != nullptr)
            if (CVQGridItem* item = GetGridItem(m_nHeaderCols + shown, 0))
                item->OnLButtonDown(flags, point);
        return;
    }
    if (m_nResizeCol < 0)
        return;
    const int col = m_nResizeCol;
    m_nResizeCol = -1;
    ::ReleaseCapture();
    if (m_pFactory != nullptr)
        OnColSizeChanged(col, m_pFactory->GetShownColumnWidth(col));
}

int CVQGrid::ColumnDropSlotAt(POINT point) const {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (point.y < client.top || point.y >= client.bottom)
        return -1;
    const int count = static_cast<int>(m_colX.size());
    int slot = count;
    int lastShown = -1;
    for (int s = 0; s < count; ++s) {
        if (m_colX[s] < 0)
            continue;
        lastShown = s;
        if (point.x < m_colX[s] + m_colW[s] / 2) {
            slot = s;
            break;
        }
    }
    // Right of the last column in view while more lie beyond: the slot after it.
    if (slot == count && lastShown >= 0 && lastShown + 1 < count)
        slot = lastShown + 1;
    // Fixed columns lead and keep their places.
    int fixed = 0;
    while (fixed < count && m_pFactory != nullptr &&
           m_pFactory->IsColumnFixed(m_pFactory->ColumnsShownToAll(fixed)))
        ++fixed;
    return std::max(slot, fixed);
}

void CVQGrid::EndColumnDrag(POINT point, bool drop) {
    const int shown = m_nDragShown;
    const bool dragged = m_bColDragging;
    m_nDragShown = -1;
    m_bColDragging = false;
    m_nDropSlot = -1;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (!dragged)
        return;
    RepaintNow();
    if (!drop || m_pFactory == nullptr || shown >= m_pFactory->GetShownColsNumber())
        return;
    const int slot = ColumnDropSlotAt(point);
    if (slot < 0) {
        m_pFactory->ColumnDragOut(shown);
        return;
    }
    // Taking the column out first shifts the slots after it by one.
    const int target = slot > shown ? slot - 1 : slot;
    if (target != shown && m_pFactory->MoveColToPosition(shown, target))
        m_pFactory->ColumnMovedOnPlaceOf(shown, target);
}

void CVQGrid::DrawColumnDrag(HDC hdc) {
    if (!m_bColDragging || m_pFactory == nullptr || m_header.empty())
        return;
    const int shown = m_nDragShown;
    if (shown < 0 || shown >= static_cast<int>(m_colW.size()))
        return;
    const int height = m_header[0].height;
    // The dragged title follows the pointer.
    const int grab = m_colX[shown] >= 0 ? static_cast<int>(m_dragStart.x) - m_colX[shown] : m_colW[shown] / 2;
    const int left = static_cast<int>(m_dragNow.x) - grab;
    RECT image{left, 0, left + m_colW[shown], height};
    win32::detail::draw_button_face(hdc, image, true, false);
    const std::string title = m_pFactory->GetColumnTitle(m_pFactory->ColumnsShownToAll(shown));
    RECT text = image;
    ::InflateRect(&text, -4, 0);
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, sys(COLOR_BTNTEXT));
    ::DrawText(hdc, title.c_str(), static_cast<int>(title.size()), &text,
               DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    win32::frame_solid(hdc, image, sys(COLOR_HIGHLIGHT));
    // The insertion mark between two columns, over the image.
    if (m_nDropSlot >= 0) {
        int x = 0;
        if (m_nDropSlot < static_cast<int>(m_colX.size()) && m_colX[m_nDropSlot] >= 0) {
            x = m_colX[m_nDropSlot];
        } else {
            for (std::size_t s = 0; s < m_colX.size(); ++s)
                if (m_colX[s] >= 0)
                    x = m_colX[s] + m_colW[s];
        }
        RECT mark{x - 1, 0, x + 2, height};
        fill(hdc, mark, sys(COLOR_HIGHLIGHT));
    }
}

void CVQGrid::OnLButtonDblClk(UINT flags, POINT point) {
    if (CVQGridItem* item = PointToItem(point))
        if (const int cls = GetRowClass(YToRow(point.y));
            (cls == row_item || cls == row_header || cls == row_footer) &&
            item->OnLButtonDblClk(flags, point))
            return;
    if (m_pFactory != nullptr && m_pFactory->OnLButtonDblClk(flags, point.x, point.y) != 0)
        return;
    DoLButtonDblClk(flags, point);
}

bool CVQGrid::ScrollByFactory(int code) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (m_pFactory == nullptr || m_hWnd == nullptr || !::GetScrollInfo(m_hWnd, SB_VERT, &si))
        return false;
    const long page = std::max<long>(1, static_cast<long>(si.nPage));
    long to = si.nPos;
    switch (code) {
    case SB_LINEUP:
        --to;
        break;
    case SB_LINEDOWN:
        ++to;
        break;
    case SB_PAGEUP:
        to -= page;
        break;
    case SB_PAGEDOWN:
        to += page;
        break;
    case SB_TOP:
        to = si.nMin;
        break;
    case SB_BOTTOM:
        to = si.nMax;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        to = si.nTrackPos;
        break;
    default:
        return false;
    }
    to = std::clamp<long>(to, si.nMin, std::max<long>(si.nMin, si.nMax - page + 1));
    return m_pFactory->ScrollVTo(to, SB_VERT);
}

void CVQGrid::OnVScroll(int code) {
    if (ScrollByFactory(code))
        return;
    switch (code) {
    case SB_LINEUP:
        ScrollUp(1);
        break;
    case SB_LINEDOWN:
        ScrollDown(1);
        break;
    case SB_PAGEUP:
        ScrollPage(false);
        break;
    case SB_PAGEDOWN:
        ScrollPage(true);
        break;
    case SB_TOP:
        ScrollTo(0);
        break;
    case SB_BOTTOM:
        ScrollTo(GetRowsTotal());
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        if (::GetScrollInfo(m_hWnd, SB_VERT, &si))
            ScrollTo(si.nTrackPos);
        break;
    }
    default:
        break;
    }
}

void CVQGrid::OnHScroll(int code) {
    const int shown = m_pFactory ? m_pFactory->GetShownColsNumber() : 0;
    int left = m_nLeftShown;
    if (code == SB_LINELEFT || code == SB_PAGELEFT)
        --left;
    else if (code == SB_LINERIGHT || code == SB_PAGERIGHT)
        ++left;
    left = std::clamp(left, 0, std::max(0, shown - 1));
    if (left != m_nLeftShown) {
        if (left < m_nLeftShown)
            OnBeginScrollLeft();
        else
            OnBeginScrollRight();
        m_nLeftShown = left;
        RunPass(false);
    }
}

// ---- Context menu

namespace {

std::map<std::string, Grid_item_menu>& grid_item_menus() {
    static std::map<std::string, Grid_item_menu> menus;
    return menus;
}

const Grid_item_menu* grid_item_menu_of(const CVQGridItem* item) {
    if (item == nullptr)
        return nullptr;
    const auto& menus = grid_item_menus();
    const auto it = menus.find(item->GetClassName());
    return it == menus.end() ? nullptr : &it->second;
}

} // namespace

void register_grid_item_menu(const char* class_name, Grid_item_menu menu) {
    if (class_name != nullptr)
        grid_item_menus()[class_name] = menu;
}

namespace {

std::string& menu_edit_text() {
    static std::string text;
    return text;
}

} // namespace

void CVQGrid::SetMenuEditStr(const char* text) {
    menu_edit_text() = text != nullptr ? text : "";
}

const std::string& CVQGrid::GetMenuEditStr() noexcept {
    return menu_edit_text();
}

void CVQGrid::BuildContextMenu(CMenu* menu, POINT point) {
    m_pMenuItem = nullptr;
    m_menuPoint = point;
    int col = -1, row = -1;
    if (menu == nullptr || (m_pMenuFor == nullptr && !PosToItem(point, col, row)))
        return;
    CVQGridItem* item = m_pMenuFor != nullptr ? m_pMenuFor : GetGridItem(col, row);
    m_pMenuItem = item;
    if (const auto* text = dynamic_cast<const CVQTextGridItem*>(item);
        text != nullptr && text->IsEditable() && !IsReadOnly() && !GetMenuEditStr().empty())
        menu->AppendMenu(MF_STRING, grid_menu_edit_id, GetMenuEditStr().c_str());
    if (const Grid_item_menu* m = grid_item_menu_of(item); m != nullptr && m->build != nullptr)
        m->build(*item, *menu);
}

bool CVQGrid::OnCommand(UINT id) {
    CVQGridItem* item = std::exchange(m_pMenuItem, nullptr);
    if (id == grid_menu_edit_id) {
        auto* text = dynamic_cast<CVQTextGridItem*>(item);
        return text != nullptr && text->BeginEdit();
    }
    // The cell's class gave the entries of the cell's menu, whatever their ids.
    const Grid_item_menu* m = grid_item_menu_of(item);
    return m != nullptr && m->run != nullptr && m->run(*item, id);
}

UINT CVQGrid::ShowContextMenuFor(CVQGridItem* item, POINT point) {
    CVQGridItem* const outer = std::exchange(m_pMenuFor, item);
    const UINT id = ShowContextMenu(point);
    m_pMenuFor = outer;
    return id;
}

UINT CVQGrid::ShowContextMenu(POINT point) {
    if (m_hWnd == nullptr)
        return 0;
    CVQMenu menu(this);
    if (!menu.CreatePopupMenu())
        return 0;
    // The menu's entries are drawn by the menu itself while it is open.
    CVQMenu* const outer = m_pTrackedMenu;
    m_pTrackedMenu = &menu;
    struct Tracked_reset {
        CVQMenu*& tracked;
        CVQMenu* outer;
        ~Tracked_reset() { tracked = outer; }
    } reset{m_pTrackedMenu, outer};
    if (m_pFactory != nullptr)
        m_pFactory->ResetContextMenu();
    BuildContextMenu(&menu, point);
    if (menu.GetMenuItemCount() <= 0)
        return 0;
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    const UINT id = static_cast<UINT>(
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, this));
    if (id != 0)
        OnCommand(id);
    return id;
}

LRESULT CVQGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const CVQItemFactory::User_input_scope input(CVQItemFactory::User_input_scope::is_input_message(message));
    const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        OnSize();
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(GetGridFont());
    case WM_MEASUREITEM:
        if (auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            mi != nullptr && mi->CtlType == ODT_MENU && m_pTrackedMenu != nullptr) {
            m_pTrackedMenu->MeasureItem(mi);
            return TRUE;
        }
        break;
    case WM_DRAWITEM:
        if (auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            di != nullptr && di->CtlType == ODT_MENU && m_pTrackedMenu != nullptr) {
            m_pTrackedMenu->DrawItem(di);
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
        if (m_nDragShown >= 0 && wParam == VK_ESCAPE) {
            EndColumnDrag(POINT{0, 0}, false);
            return 0;
        }
        if (OnKeyDown(static_cast<UINT>(wParam), static_cast<UINT>(HIWORD(lParam))))
            return 0;
        break;
    case WM_KEYUP:
        if (CVQGridItem* item = GetFocusItem())
            if (item->OnKeyUp(static_cast<UINT>(wParam), static_cast<UINT>(HIWORD(lParam))))
                return 0;
        break;
    case WM_SYSKEYDOWN:
        if (CVQGridItem* item = GetFocusItem())
            if (item->OnSysKeyDown(static_cast<UINT>(wParam), static_cast<UINT>(HIWORD(lParam))))
                return 0;
        break;
    case WM_CHAR:
        OnChar(static_cast<unsigned>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), pt);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), pt);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), pt);
        return 0;
    case WM_MOUSELEAVE:
        if (m_bMouseOver)
            OnMouseOut();
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wParam), pt);
        return 0;
    case WM_CAPTURECHANGED:
        m_nResizeCol = -1;
        if (m_nDragShown >= 0 && reinterpret_cast<HWND>(lParam) != m_hWnd)
            EndColumnDrag(POINT{0, 0}, false);
        break;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / 120;
        if (notches > 0)
            ScrollUp(3 * notches);
        else if (notches < 0)
            ScrollDown(-3 * notches);
        return 0;
    }
    case WM_CONTEXTMENU: {
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const bool fromKeyboard = at.x == -1 && at.y == -1;
        if (fromKeyboard) {
            // At the focused cell.
            const CVQGridItem* focus = GetFocusItem();
            at = focus ? POINT{focus->GetRect().left + 4, focus->GetRect().bottom} : POINT{0, 0};
        } else {
            ::ScreenToClient(m_hWnd, &at);
        }
        m_bMenuFromKeyboard = fromKeyboard;
        ShowContextMenu(at);
        m_bMenuFromKeyboard = false;
        return 0;
    }
    case WM_COMMAND:
        if (lParam == 0 && OnCommand(LOWORD(wParam)))
            return 0;
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (m_hWnd != nullptr)
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        if (message == WM_SETFOCUS)
            OnGridSetFocus(reinterpret_cast<HWND>(wParam));
        else
            OnGridKillFocus(reinterpret_cast<HWND>(wParam));
        break;
    case WM_TIMER:
        if (wParam == focus_timer_id) {
            ::KillTimer(m_hWnd, focus_timer_id);
            if (m_pFactory != nullptr && m_nFocusData >= 0)
                m_pFactory->OnSomeTimeAfterFocus(m_nFocusShown, m_nFocusData);
            return 0;
        }
        break;
    case WM_DESTROY:
        ::KillTimer(m_hWnd, focus_timer_id);
        RemoveItems();
        ReleaseBackBuffer();
        break;
    default:
        break;
    }
    return Common_wnd::WindowProc(message, wParam, lParam);
}

// ---- CVQClassicGrid

CVQClassicGrid::CVQClassicGrid() : m_lineColor(RGB(0xD4, 0xD0, 0xC8)) {}

void CVQClassicGrid::DrawGridLines(HDC hdc) {
    if (m_hWnd == nullptr || !m_bLines)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // One-pixel lines as fills: no pen, no path, the same pixels.
    int bottom = 0;
    for (int row = 0; row < GetRowNo(); ++row) {
        const int y = RowToY(row) + GetRealRowSize(row) - 1;
        if (y < 0)
            continue;
        fill(hdc, RECT{0, y, client.right, y + 1}, m_lineColor);
        bottom = std::max(bottom, y + 1);
    }
    for (int col = GetHeaderColumnsNo(); col < GetColNo(); ++col) {
        const int x = ColToX(col);
        if (x < 0)
            continue;
        const int right =
            x + (GetFactory() ? GetFactory()->GetShownColumnWidth(col - GetHeaderColumnsNo()) : 0) - 1;
        fill(hdc, RECT{right, 0, right + 1, bottom}, m_lineColor);
    }
}
