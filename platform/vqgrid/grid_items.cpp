#include "vqgrid/grid_items.h"

#include "vqgrid/CVQItemFactory.h"
#include "vqgrid/Graphic_item_area.h"
#include "vqgrid/cell_binding.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_wnd.h"
#include "vqkernel/qItem.h"
#include "win32/ctl_common.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <string_view>

namespace vqgrid {

HWND grid_window(const CVQGridItem& item) {
    CWnd* grid = item.GetGrid();
    return grid != nullptr ? grid->m_hWnd : nullptr;
}

void fill(HDC hdc, const RECT& r, COLORREF color) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    ::SetBkColor(hdc, color);
    ::ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

} // namespace vqgrid

using vqgrid::fill;
using vqgrid::grid_window;

namespace {

void line(HDC hdc, int x1, int y1, int x2, int y2, COLORREF color) {
    const win32::Pen pen{::CreatePen(PS_SOLID, 1, color)};
    const win32::Selection selected(hdc, pen.get());
    ::MoveToEx(hdc, x1, y1, nullptr);
    ::LineTo(hdc, x2, y2);
}

} // namespace

namespace vqgrid {

char number_conversion(const std::string& format) {
    const std::size_t pct = format.find('%');
    if (pct == std::string::npos)
        return 0;
    std::size_t i = pct + 1;
    while (i < format.size() && std::string_view("-+ 0#").find(format[i]) != std::string_view::npos)
        ++i;
    std::size_t digits = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9' && ++digits <= 2)
        ++i;
    if (i < format.size() && format[i] == '.') {
        ++i;
        digits = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9' && ++digits <= 2)
            ++i;
    }
    if (i >= format.size() || format.find('%', i + 1) != std::string::npos)
        return 0;
    switch (format[i]) {
    case 'd':
    case 'i':
        return 'd';
    case 'f':
    case 'e':
    case 'g':
        return 'f';
    default:
        return 0;
    }
}

} // namespace vqgrid

// ---- CVQColorGridItem

CVQColorGridItem::CVQColorGridItem(CWnd* pGrid, const RECT& rect, COLORREF color, int edgeStyle)
    : CVQGridItem(pGrid, rect), m_color(color), m_nEdge(edgeStyle) {}

void CVQColorGridItem::InvalidateItem() {
    if (HWND hwnd = grid_window(*this))
        ::InvalidateRect(hwnd, &GetRect(), FALSE);
}

COLORREF CVQColorGridItem::GetFillColor() const {
    if (m_uniColor != transparent)
        return m_uniColor;
    if (IsSelected())
        return ::GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF;
    return m_color;
}

void CVQColorGridItem::Draw(CDC* pDC) {
    if (pDC == nullptr)
        return;
    HDC hdc = pDC->GetSafeHdc();
    const RECT& r = GetRect();
    const COLORREF back = GetFillColor();
    if (back != transparent)
        fill(hdc, r, back);
    const COLORREF edge = ::GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF;
    if (m_nEdge & edge_right)
        line(hdc, r.right - 1, r.top, r.right - 1, r.bottom, edge);
    if (m_nEdge & edge_bottom)
        line(hdc, r.left, r.bottom - 1, r.right, r.bottom - 1, edge);
    if (m_nEdge & edge_sunken) {
        RECT f = r;
        ::DrawEdge(hdc, &f, EDGE_SUNKEN, BF_RECT);
    }
}

// ---- CVQTextGridItem

CVQTextGridItem::CVQTextGridItem(CWnd* pGrid, const RECT& rect, const std::string& text)
    : CVQColorGridItem(pGrid, rect) {
    m_text.SetText(text);
}

void CVQTextGridItem::SetText(const std::string& text) {
    m_text.SetText(text);
}

void CVQTextGridItem::SetEditable(bool on) {
    CVQColorGridItem::SetEditable(on);
    m_text.SetEditable(on);
}

void CVQTextGridItem::SetRect(const RECT& rect) {
    CVQColorGridItem::SetRect(rect);
    if (m_text.IsEditing()) {
        const RECT t = GetTextRect();
        ::MoveWindow(m_text.GetEditWindow(), t.left, t.top, t.right - t.left, t.bottom - t.top, TRUE);
    }
}

RECT CVQTextGridItem::GetTextRect() const {
    const RECT& r = GetRect();
    return RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

void CVQTextGridItem::Draw(CDC* pDC) {
    CVQColorGridItem::Draw(pDC);
    if (pDC == nullptr)
        return;
    const COLORREF saved = m_text.GetFontColor();
    if (IsSelected())
        m_text.SetFontColor(::GetSysColor(COLOR_HIGHLIGHTTEXT) & 0xFFFFFF);
    else if (IsDisabled())
        m_text.SetFontColor(::GetSysColor(COLOR_GRAYTEXT) & 0xFFFFFF);
    m_text.Draw(pDC->GetSafeHdc(), GetTextRect());
    m_text.SetFontColor(saved);
}

bool CVQTextGridItem::BeginEdit(const std::string* initial) {
    if (!IsEditable())
        return false;
    m_text.SetEditable(true);
    return m_text.BeginEdit(grid_window(*this), GetTextRect(), this, initial);
}

bool CVQTextGridItem::OnKeyDown(unsigned key, unsigned) {
    if (key == VK_F2 || key == VK_RETURN)
        return BeginEdit();
    return false;
}

bool CVQTextGridItem::OnChar(unsigned ch) {
    if (ch < 0x20 || ch == 0x7F || !IsEditable())
        return false;
    std::string first;
    if (ch < 0x80) {
        first.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        first.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        first.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        first.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        first.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        first.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
    return BeginEdit(&first);
}

bool CVQTextGridItem::OnLButtonDblClk(unsigned, POINT) {
    return BeginEdit();
}

std::string CVQTextGridItem::GetItemText() const {
    // A password never leaves its cell.
    if (m_text.IsPasswordMode())
        return {};
    return m_text.GetText();
}

bool CVQTextGridItem::SetItemText(const std::string& text) {
    if (!IsEditable())
        return false;
    return CommitText(text);
}

bool CVQTextGridItem::CommitText(const std::string& text) {
    m_text.SetText(text);
    InvalidateItem();
    return true;
}

void CVQTextGridItem::OnTextEdited(CVQTextObject&, const std::string& value) {
    if (!CommitText(value))
        Update(); // the old value shows again
    InvalidateItem();
}

// ---- CFitTextGridItem

CFitTextGridItem::CFitTextGridItem(CWnd* pGrid, const RECT& rect) : CVQTextGridItem(pGrid, rect) {}

void CFitTextGridItem::SetExpressions(const std::string& value, const std::string& destination) {
    m_value = value;
    m_dest = destination.empty() ? vqgrid::default_destination(value) : destination;
}

void CFitTextGridItem::SetRowItem(qItem* item) {
    SetServerItem(item);
}

std::string CFitTextGridItem::FormatValue(const variant& value) const {
    return vqgrid::format_value(value, GetFormatStr());
}

namespace {
// The data server a bound cell reads by its data index, when it has no row item of its own.
CFitServer* index_server(const CVQGridItem& cell, qItem* row_item) {
    return row_item == nullptr && cell.GetDataIndex() >= 0 ? cell.GetServer(0) : nullptr;
}

bool index_editable(CFitServer& server, long index) {
    CFitDataInfo info;
    if (server.GetDataInfo(info, index) == 0)
        return true;
    return info.IsEnabled() && !info.IsReadOnly();
}
} // namespace

void CFitTextGridItem::Update() {
    qItem* item = GetRowItem();
    if (CFitServer* server = index_server(*this, item)) {
        variant value;
        m_text.SetText(server->GetVData(value, GetDataIndex()) != 0 ? FormatValue(value) : std::string());
        return;
    }
    if (item == nullptr || m_value.empty()) {
        m_text.SetText({});
        return;
    }
    // A read error joins a refused write's; the next write starts clean.
    std::string error;
    m_text.SetText(FormatValue(vqgrid::evaluate_on(item, m_value, &error)));
    if (!error.empty())
        m_error = error;
}

bool CFitTextGridItem::CommitText(const std::string& text) {
    m_error.clear();
    qItem* item = GetRowItem();
    if (CFitServer* server = index_server(*this, item)) {
        if (!index_editable(*server, GetDataIndex()) ||
            server->SetVData(variant(vq_string(std::string_view(text))), GetDataIndex()) == 0) {
            m_error = "the value was refused";
            return false;
        }
        Update();
        InvalidateItem();
        return true;
    }
    if (item == nullptr || m_dest.empty()) {
        m_error = "the cell has no destination";
        return false;
    }
    if (!vqgrid::write_with_user_input(item, m_dest, variant(text.c_str()), &m_error))
        return false;
    Update();
    InvalidateItem();
    return true;
}

// ---- CVQHeaderRowGridItem

CVQHeaderRowGridItem::CVQHeaderRowGridItem(CWnd* pGrid, const RECT& rect, const std::string& text)
    : CVQTextGridItem(pGrid, rect, text) {
    SetEditable(false);
    SetAlignment(DT_CENTER);
}

void CVQHeaderRowGridItem::Draw(CDC* pDC) {
    if (pDC == nullptr)
        return;
    HDC hdc = pDC->GetSafeHdc();
    RECT r = GetRect();
    win32::detail::draw_button_face(hdc, r, false, false);
    m_text.SetFontColor(::GetSysColor(COLOR_BTNTEXT) & 0xFFFFFF);
    m_text.Draw(hdc, GetTextRect());
}

bool CVQHeaderRowGridItem::OnLButtonDown(unsigned, POINT) {
    if (m_pFactory == nullptr)
        return false;
    m_pFactory->OnHeaderClick(m_nCol);
    return true;
}

// ---- CFitCheckGridItem

CFitCheckGridItem::CFitCheckGridItem(CWnd* pGrid, const RECT& rect) : CVQColorGridItem(pGrid, rect) {}

RECT CFitCheckGridItem::GetBoxRect() const {
    const RECT& r = GetRect();
    const int left = r.left + std::max(0, static_cast<int>(r.right - r.left - box_size) / 2);
    const int top = r.top + std::max(0, static_cast<int>(r.bottom - r.top - box_size) / 2);
    return RECT{left, top, left + box_size, top + box_size};
}

void CFitCheckGridItem::Update() {
    CFitServer* server = GetDataIndex() >= 0 ? GetServer(0) : nullptr;
    variant value;
    m_bChecked = server != nullptr && server->GetVData(value, GetDataIndex()) != 0 && !value.IsEmpty() &&
                 value.ToLong() != 0;
}

void CFitCheckGridItem::Draw(CDC* pDC) {
    CVQColorGridItem::Draw(pDC);
    if (pDC == nullptr)
        return;
    HDC hdc = pDC->GetSafeHdc();
    const RECT box = GetBoxRect();
    fill(hdc, box, ::GetSysColor(IsDisabled() ? COLOR_BTNFACE : COLOR_WINDOW) & 0xFFFFFF);
    RECT frame = box;
    ::DrawEdge(hdc, &frame, EDGE_SUNKEN, BF_RECT);
    if (!m_bChecked)
        return;
    // The tick: two strokes from the lower middle of the box.
    const COLORREF ink = ::GetSysColor(COLOR_WINDOWTEXT) & 0xFFFFFF;
    for (int d = 0; d < 3; ++d) {
        line(hdc, box.left + 3, box.top + 5 + d, box.left + 5, box.top + 7 + d, ink);
        line(hdc, box.left + 5, box.top + 7 + d, box.left + 10, box.top + 2 + d, ink);
    }
}

bool CFitCheckGridItem::SetChecked(bool on) {
    CFitServer* server = GetDataIndex() >= 0 ? GetServer(0) : nullptr;
    if (server == nullptr || !index_editable(*server, GetDataIndex()) ||
        server->SetVData(variant(on ? 1L : 0L), GetDataIndex()) == 0)
        return false;
    Update();
    InvalidateItem();
    return true;
}

bool CFitCheckGridItem::OnLButtonDown(unsigned, POINT point) {
    const RECT box = GetBoxRect();
    if (!::PtInRect(&box, point))
        return false;
    SetChecked(!m_bChecked);
    return true;
}

bool CFitCheckGridItem::OnKeyDown(unsigned key, unsigned) {
    if (key != VK_SPACE)
        return false;
    SetChecked(!m_bChecked);
    return true;
}

bool CFitCheckGridItem::SetItemText(const std::string& text) {
    return SetChecked(!text.empty() && text != "0");
}

// ---- CVQEmptyRowGridItem

CVQEmptyRowGridItem::CVQEmptyRowGridItem(CWnd* pGrid, const RECT& rect) : CVQTextGridItem(pGrid, rect) {
    GetFactoryData()[3] = 1;
    SetEditable(false);
}

void CVQEmptyRowGridItem::SetEntry(CVQItemFactory* factory, int shown) {
    m_pEntryFactory = factory;
    m_nEntryCol = shown;
    SetEditable(factory != nullptr && factory->CanTypeNewElement(shown));
}

bool CVQEmptyRowGridItem::CommitText(const std::string& text) {
    // The row stays empty: what was typed lives on in the new element's row, or nowhere.
    m_text.SetText({});
    if (text.empty() || m_pEntryFactory == nullptr)
        return true;
    return m_pEntryFactory->NewElementFromText(m_nEntryCol, text);
}

// ---- CVQGrabedGridItem

CVQGrabedGridItem::CVQGrabedGridItem(CWnd* pGrid, const RECT& rect, COLORREF color)
    : CVQColorGridItem(pGrid, rect, color), m_grabbed(rect) {}

void CVQGrabedGridItem::Draw(CDC* pDC) {
    if (pDC == nullptr)
        return;
    const COLORREF back = GetFillColor();
    if (back != transparent)
        fill(pDC->GetSafeHdc(), m_grabbed, back);
}

void CVQGrabedGridItem::OnGridMessage(long code) {
    ++m_nMessages;
    m_nLastMessage = code;
}

CVQXYGridItem::CVQXYGridItem(CWnd* pGrid, const RECT& rect, int nFirst, int nSecond)
    : CVQGrabedGridItem(pGrid, rect), m_nFirst(nFirst), m_nSecond(nSecond) {}

Spreadsheet_xy_cell::Spreadsheet_xy_cell(CWnd* pGrid, const RECT& rect, int nFirst, int nSecond)
    : CVQXYGridItem(pGrid, rect, nFirst, nSecond) {}

// ---- CGraphicItem

CGraphicItem::CGraphicItem(CWnd* pGrid, const RECT& rect) : CVQGrabedGridItem(pGrid, rect) {}

CGraphicItem::~CGraphicItem() = default;

CDrawArea* CGraphicItem::SetShapeManager(std::unique_ptr<CShapeManager> manager) {
    m_area.reset();
    m_manager = std::move(manager);
    if (!m_manager)
        return nullptr;
    m_area = std::make_unique<Graphic_item_area>(*this);
    m_area->SetShapeManager(m_manager.get(), true);
    PlaceArea();
    return m_area.get();
}

std::unique_ptr<CShapeManager> CGraphicItem::CreateShapeManager(CGraphicsManager*) {
    return nullptr;
}

CDrawArea* CGraphicItem::InitShapeManager() {
    if (m_manager)
        return m_area.get();
    std::unique_ptr<CShapeManager> manager =
        CreateShapeManager(Graph_resources::get_instance()->m_pGraphicsManager);
    return manager ? SetShapeManager(std::move(manager)) : nullptr;
}

CDrawArea* CGraphicItem::GetDrawArea() const noexcept {
    return m_area.get();
}

RECT CGraphicItem::GetCellRect() const {
    const RECT& grabbed = get_grabbed_rect();
    return grabbed.right > grabbed.left && grabbed.bottom > grabbed.top ? grabbed : GetRect();
}

void CGraphicItem::PlaceArea() {
    if (!m_area)
        return;
    m_area->SetWindowHandle(grid_window(*this));
    const RECT cell = GetCellRect();
    m_area->SetPhysicalRect(cell, false);
    m_area->SetPhysicalVisibleRect(cell, false);
    m_area->SetLogicalRect(RECT{0, 0, cell.right - cell.left, cell.bottom - cell.top});
}

void CGraphicItem::SetRect(const RECT& rect) {
    CVQGrabedGridItem::SetRect(rect);
    PlaceArea();
}

void CGraphicItem::OnGridMessage(long code) {
    CVQGrabedGridItem::OnGridMessage(code);
    PlaceArea();
}

CVQGraphObject* CGraphicItem::AddObject(std::unique_ptr<CVQGraphObject> object) {
    if (!object)
        return nullptr;
    auto it = m_objects.begin();
    while (it != m_objects.end() && (*it)->GetZ() <= object->GetZ())
        ++it;
    return m_objects.insert(it, std::move(object))->get();
}

void CGraphicItem::Draw(CDC* pDC) {
    CVQGrabedGridItem::Draw(pDC);
    for (const auto& o : m_objects)
        o->Draw(pDC, get_grabbed_rect());
    if (m_area && pDC != nullptr) {
        PlaceArea();
        m_area->SetOutputDC(pDC->GetSafeHdc());
        m_area->Draw(0);
        m_area->SetOutputDC(nullptr);
    }
}

CVQGraphObject* CGraphicItem::ObjectAt(POINT point) const {
    const RECT& cell = get_grabbed_rect();
    const POINT rel{point.x - cell.left, point.y - cell.top};
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
        if ((*it)->IsPointInside(rel))
            return it->get();
    return nullptr;
}

bool CGraphicItem::OnLButtonDown(unsigned, POINT point) {
    return ObjectAt(point) != nullptr;
}
