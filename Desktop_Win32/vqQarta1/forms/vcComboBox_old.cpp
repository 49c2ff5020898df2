#include "forms/vcComboBox_old.h"

#include "forms/vcButton.h"
#include "forms/vcFrame.h"

#include "controls/control_window.h"

#include "mfc/afx_gdi.h"
#include "vqcore/variant_compare.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

// ---- The dropped-down list

BEGIN_MESSAGE_MAP(vcComboBox_list, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

vcComboBox_list::~vcComboBox_list() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL vcComboBox_list::create(CWnd* host) {
    controls::register_control_class(class_name, CS_GLOBALCLASS, 0);
    return CWnd::Create(class_name, "ComboBox", WS_CHILD | WS_VSCROLL, RECT{0, 0, 0, 0}, host, 0);
}

void vcComboBox_list::set_current_row(int row) {
    m_current = std::clamp(row, 0, static_cast<int>(m_owner.get_count()));
    // The current row stays in sight.
    if (m_current != 0 && m_current < m_top)
        m_top = m_current;
    else if (m_current >= m_top + vcComboBox_old::shown_rows)
        m_top = m_current - vcComboBox_old::shown_rows + 1;
    if (m_hWnd != nullptr) {
        ::SetScrollPos(m_hWnd, SB_VERT, m_top - 1, TRUE);
        Invalidate(TRUE);
    }
}

int vcComboBox_list::row_at(POINT client) const {
    if (client.y < 0)
        return 0;
    const int row = m_top + client.y / row_height;
    return row >= 1 && row <= m_owner.get_count() ? row : 0;
}

BOOL vcComboBox_list::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void vcComboBox_list::OnPaint() {
    CPaintDC paint(this);
    const HDC dc = paint.m_hDC;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    controls::fill(dc, client, RGB(255, 255, 255));
    // A one-pixel border on the left, as the field's.
    controls::fill(dc, RECT{0, 0, 1, client.bottom}, 0xA0A0A0);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    for (int row = m_top, y = 0; row <= m_owner.get_count() && y < client.bottom; ++row, y += row_height) {
        RECT r{1, y, client.right, y + row_height};
        const bool current = row == m_current;
        if (current)
            controls::fill(dc, r, ::GetSysColor(COLOR_HIGHLIGHT));
        ::SetTextColor(dc, ::GetSysColor(current ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        r.left += 3;
        const vq_string text = m_owner.get_item_text(row);
        ::DrawText(dc, text.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    ::SetBkMode(dc, mode);
    ::SelectObject(dc, old);
}

void vcComboBox_list::OnLButtonDown(UINT, CPoint point) {
    const int row = row_at(POINT{point.x, point.y});
    if (row == 0)
        return;
    set_current_row(row);
    m_owner.take_grid_selection();
    m_owner.close();
    if (CWnd* host = GetParent())
        host->Invalidate(FALSE);
}

void vcComboBox_list::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    const int last_top = std::max(1, static_cast<int>(m_owner.get_count()) - vcComboBox_old::shown_rows + 1);
    int top = m_top;
    switch (nSBCode) {
    case SB_LINEUP:
        --top;
        break;
    case SB_LINEDOWN:
        ++top;
        break;
    case SB_PAGEUP:
        top -= vcComboBox_old::shown_rows;
        break;
    case SB_PAGEDOWN:
        top += vcComboBox_old::shown_rows;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        top = static_cast<int>(nPos) + 1;
        break;
    default:
        return;
    }
    m_top = std::clamp(top, 1, last_top);
    ::SetScrollPos(m_hWnd, SB_VERT, m_top - 1, TRUE);
    Invalidate(TRUE);
}

// ---- The combo

vcComboBox_old::vcComboBox_old(Common_wnd* host, LONG id, const RECT& bounds, unsigned long style)
    : Virtual_control(kind_combo, id, bounds, style | style_closed), m_list(*this), m_pHost(host) {
    build_parts();
    if (host != nullptr && host->GetSafeHwnd() != nullptr)
        m_list.create(host);
    set_rect(bounds);
}

vcComboBox_old::~vcComboBox_old() = default;

void vcComboBox_old::build_parts() {
    const RECT empty{0, 0, 0, 0};
    vcFrame* f = m_parts.add(new vcFrame(part_field, empty, 0x201));
    f->set_background(0xFFFFFF);
    f->set_left_color(0xA0A0A0);
    f->set_top_color(0xA0A0A0);
    f->set_right_color(0xFEFEFE);
    f->set_bottom_color(0xFEFEFE);
    m_parts.add(new vcLabel(part_text, vq_string(), empty, style_visible));
    m_parts.add(new vcButton(part_arrow, empty,
                             vcButton::type_drop_down | static_cast<unsigned long>(style_visible)));
}

vcFrame* vcComboBox_old::field() const {
    return static_cast<vcFrame*>(m_parts.find(part_field));
}

vcLabel* vcComboBox_old::text_part() const {
    return static_cast<vcLabel*>(m_parts.find(part_text));
}

vcButton* vcComboBox_old::arrow() const {
    return static_cast<vcButton*>(m_parts.find(part_arrow));
}

void vcComboBox_old::paint(CDC* dc) {
    m_parts.paint(dc);
}

bool vcComboBox_old::hit_test(LONG x, LONG y) const {
    if (is_closed())
        return arrow()->hit_test(x, y);
    return x > m_listRect.left && x < m_listRect.right && y > m_listRect.top && y < m_listRect.bottom;
}

RECT* vcComboBox_old::get_rect() {
    return is_closed() ? &m_bounds : &m_listRect;
}

void vcComboBox_old::set_rect(const RECT& r) {
    m_bounds = r;
    const LONG h = r.bottom - r.top;
    field()->set_rect(RECT{r.left, r.top, r.right - h - 1, r.bottom});
    text_part()->set_rect(RECT{r.left + 10, r.top, r.right - h - 1, r.bottom});
    // The arrow square at the right end, the field's height wide.
    arrow()->set_rect(RECT{r.right - h, r.top, r.right, r.bottom});
    layout_list(r);
}

void vcComboBox_old::layout_list(const RECT& field) {
    const int rows = static_cast<int>(std::min<long>(get_count(), shown_rows));
    m_listRect =
        RECT{field.left, field.top, field.right, field.bottom + 1 + rows * vcComboBox_list::row_height + 1};
    const HWND list = m_list.GetSafeHwnd();
    if (list == nullptr)
        return;
    const bool scrolls = get_count() > shown_rows;
    ::ShowScrollBar(list, SB_VERT, scrolls);
    if (scrolls) {
        SCROLLINFO si{sizeof si,
                      SIF_RANGE | SIF_PAGE | SIF_POS,
                      0,
                      static_cast<int>(get_count()) - 1,
                      static_cast<UINT>(shown_rows),
                      m_list.get_top_row() - 1,
                      0};
        ::SetScrollInfo(list, SB_VERT, &si, TRUE);
    }
    ::SetWindowPos(list, nullptr, field.left, field.bottom + 1, field.right - field.left,
                   rows * vcComboBox_list::row_height + 1, SWP_NOZORDER | SWP_NOACTIVATE);
}

void vcComboBox_old::set_highlighted(bool on) {
    Virtual_control::set_highlighted(on);
    arrow()->set_highlighted(on);
}

void vcComboBox_old::set_pressed(bool on) {
    Virtual_control::set_pressed(on);
    arrow()->set_pressed(on);
}

void vcComboBox_old::close() {
    set_closed(true);
    if (m_list.GetSafeHwnd() != nullptr)
        ::ShowWindow(m_list.GetSafeHwnd(), SW_HIDE);
}

void vcComboBox_old::open() {
    set_highlighted(false);
    set_closed(false);
    m_list.set_current_row(static_cast<int>(m_selected));
    if (m_list.GetSafeHwnd() != nullptr) {
        ::ShowWindow(m_list.GetSafeHwnd(), SW_SHOW);
        ::SetFocus(m_list.GetSafeHwnd());
    }
}

void vcComboBox_old::add_item(const variant& value) {
    m_items.push_back(value);
    layout_list(m_bounds);
}

void vcComboBox_old::select(long index) {
    m_selected = index >= 0 && index < get_count() ? index + 1 : 0;
    text_part()->set_text(get_item_text(m_selected));
}

vq_string vcComboBox_old::get_item_text(long row) const {
    if (row < 1 || row > get_count())
        return vq_string();
    return m_items[static_cast<std::size_t>(row - 1)].ToString();
}

vq_string vcComboBox_old::get_shown_text() const {
    return text_part()->get_text();
}

void vcComboBox_old::set_value(const variant& value) {
    for (long row = 1; row <= get_count(); ++row)
        if (variant_eq_variant(m_items[static_cast<std::size_t>(row - 1)], value)) {
            select(row - 1);
            return;
        }
}

void vcComboBox_old::delete_item(long index) {
    if (index < 0 || index >= get_count())
        return;
    m_items.erase(m_items.begin() + index);
    select(get_count() > 0 ? 0 : -1);
    layout_list(m_bounds);
}

void vcComboBox_old::clear() {
    m_items.clear();
    select(-1);
    layout_list(m_bounds);
}

long vcComboBox_old::find_item(const vq_string& text) const {
    const std::string wanted = text.c_str();
    for (long row = 1; row <= get_count(); ++row)
        if (std::string(get_item_text(row).c_str()) == wanted)
            return row;
    return 0;
}

void vcComboBox_old::take_grid_selection() {
    m_selected = m_list.get_current_row();
    text_part()->set_text(get_item_text(m_selected));
}
