#include "vqgrid/CVQGraphObject.h"

#include "figura/grid_item.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_wnd.h"
#include "win32/ctl_common.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <array>

CVQGraphObject::CVQGraphObject(CVQGridItem* pParent, int x, int y, int z, int cx, int cy)
    : m_pParent(pParent), m_rect{x, y, x + cx, y + cy}, m_nZ(z) {}

CVQGraphObject::~CVQGraphObject() = default;

std::unique_ptr<CVQGraphObject> CVQGraphObject::Clone() const {
    return std::unique_ptr<CVQGraphObject>(new CVQGraphObject(*this));
}

int CVQGraphObject::Compare(const CVQGraphObject& other) const {
    auto key = [](const CVQGraphObject& o) {
        return std::array<long, 3>{o.m_nZ, static_cast<long>(o.m_rect.top), static_cast<long>(o.m_rect.left)};
    };
    const auto a = key(*this);
    const auto b = key(other);
    return a < b ? -1 : (b < a ? 1 : 0);
}

void CVQGraphObject::SetXPos(int x) noexcept {
    SetPosition(x, m_rect.top);
}

void CVQGraphObject::SetYPos(int y) noexcept {
    SetPosition(m_rect.left, y);
}

bool CVQGraphObject::OnMouseMove(unsigned, POINT) {
    return false;
}

bool CVQGraphObject::OnLButtonDown(unsigned, POINT) {
    return false;
}

bool CVQGraphObject::OnLButtonUp(unsigned, POINT) {
    return false;
}

bool CVQGraphObject::OnRButtonDown(unsigned, POINT) {
    return false;
}

bool CVQGraphObject::OnRButtonUp(unsigned, POINT) {
    return false;
}

bool CVQGraphObject::OnLButtonDblClk(unsigned, POINT) {
    return false;
}

bool CVQGraphObject::OnRButtonDblClk(unsigned, POINT) {
    return false;
}

bool CVQGraphObject::SetCursor(POINT) {
    return false;
}

namespace {
HWND parent_window(const CVQGridItem* parent) {
    CWnd* grid = parent != nullptr ? parent->GetGrid() : nullptr;
    return grid != nullptr ? grid->m_hWnd : nullptr;
}
} // namespace

void CVQGraphObject::InvalidateObject() {
    if (HWND hwnd = parent_window(m_pParent)) {
        const RECT r = GetRectIn(m_pParent->GetRect());
        ::InvalidateRect(hwnd, &r, FALSE);
    }
}

void CVQGraphObject::RedrawObject() {
    InvalidateObject();
    if (HWND hwnd = parent_window(m_pParent))
        ::UpdateWindow(hwnd);
}

void CVQGraphObject::SetPosition(int x, int y) noexcept {
    const int cx = m_rect.right - m_rect.left;
    const int cy = m_rect.bottom - m_rect.top;
    m_rect = RECT{x, y, x + cx, y + cy};
}

void CVQGraphObject::SetSize(int cx, int cy) noexcept {
    m_rect.right = m_rect.left + cx;
    m_rect.bottom = m_rect.top + cy;
}

RECT CVQGraphObject::GetRectIn(const RECT& cell) const noexcept {
    return RECT{cell.left + m_rect.left, cell.top + m_rect.top, cell.left + m_rect.right,
                cell.top + m_rect.bottom};
}

bool CVQGraphObject::IsPointInside(POINT relative) const {
    return m_bVisible && relative.x >= m_rect.left && relative.x < m_rect.right && relative.y >= m_rect.top &&
           relative.y < m_rect.bottom;
}

void CVQGraphObject::Draw(CDC*, const RECT&) {}

void CVQGraphObject::SetDataValue(const variant& value) {
    m_value = value;
}

CVQComboBoxOb::CVQComboBoxOb(CVQGridItem* pParent, int width)
    : CVQGraphObject(pParent, 0, 0, 0, width, 16), m_nWidth(width) {}

std::unique_ptr<CVQGraphObject> CVQComboBoxOb::Clone() const {
    return std::unique_ptr<CVQGraphObject>(new CVQComboBoxOb(*this));
}

void CVQComboBoxOb::FitToCell(const RECT& cell) {
    const int cx = cell.right - cell.left;
    const int cy = cell.bottom - cell.top;
    const int w = cx < m_nWidth ? cx : m_nWidth;
    SetPosition(cx - w, 0);
    SetSize(w, cy);
}

void CVQComboBoxOb::Draw(CDC* pDC, const RECT& cell) {
    if (!IsVisible() || pDC == nullptr)
        return;
    RECT r = GetRectIn(cell);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HDC hdc = pDC->GetSafeHdc();
    win32::detail::draw_button_face(hdc, r, m_bDropped, false);
    win32::detail::draw_arrow(hdc, r, 1, true);
}
