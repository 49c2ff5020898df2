#include "sheet_grids/vcComboBox_old.h"

#include "forms/vcButton.h"
#include "forms/vcFrame.h"

#include "controls/control_window.h"

#include "mfc/afx_gdi.h"
#include "vqcore/variant_compare.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

// ---- The dropped-down list

using vcComboBox_list = vcComboBox_old::vcComboBox_list;

BOOL vcComboBox_list::create(CWnd* host) {
    controls::register_control_class(class_name, CS_GLOBALCLASS, 0);
    if (!Create(class_name, "ComboBox", WS_CHILD | WS_VSCROLL, RECT{0, 0, 0, 0}, host, 0))
        return FALSE;
    SetSpreadsheet(m_owner.get_sheet());
    return TRUE;
}

int vcComboBox_list::get_current_row() const {
    return m_owner.get_count() > 0 ? GetFocusCell().y : 0;
}

void vcComboBox_list::set_current_row(int row) {
    if (row < 1 || row > m_owner.get_count())
        return;
    SetFocusCell(1, row);
    SelectArea(1, row, 1, row);
}

void vcComboBox_list::choose() {
    m_owner.take_grid_selection();
    m_owner.close();
    if (CWnd* host = GetHost())
        host->Invalidate(FALSE);
}

void vcComboBox_list::OnGridLButtonDown(UINT flags, POINT point) {
    int column = 0, row = 0;
    if (!PointToCell(point, column, row) || row < 1 || row > m_owner.get_count())
        return;
    Grid::OnGridLButtonDown(flags, point);
    set_current_row(row);
    choose();
}

void vcComboBox_list::OnGridKeyDown(UINT key, UINT repeat, UINT flags) {
    if (key == VK_RETURN)
        choose();
    else if (key == VK_ESCAPE)
        m_owner.close();
    else
        Grid::OnGridKeyDown(key, repeat, flags);
}

// ---- The combo

vcComboBox_old::vcComboBox_old(Common_wnd* host, LONG id, const RECT& bounds, unsigned long style)
    : Virtual_control(kind_combo, id, bounds, style | style_closed), m_sheet(new iSpreadsheet(1, 1)),
      m_list(*this, host), m_pHost(host) {
    m_sheet->SetHeadersVisible(false);
    m_sheet->SetGridLinesVisible(false);
    m_sheet->SetHScrollVisible(false);
    m_sheet->SetReadOnly(true);
    m_sheet->SetDefaultRowHeight(vcComboBox_list::row_height);
    build_parts();
    if (m_pHost != nullptr && m_pHost->GetSafeHwnd() != nullptr)
        m_list.create(m_pHost);
    set_rect(bounds);
}

vcComboBox_old::~vcComboBox_old() {
    if (m_list.GetSafeHwnd() != nullptr)
        m_list.DestroyWindow();
}

void vcComboBox_old::build_parts() {
    const RECT empty{0, 0, 0, 0};
    m_parts.add(vcFrame::make_sunken_field(part_field, 0x201));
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
    m_sheet->SetColumnWidth(1, std::max<int>(field.right - field.left - 20, 10));
    m_sheet->SetActiveRange(1, 1, 1, std::max<int>(static_cast<int>(get_count()), 1));
    const HWND list = m_list.GetSafeHwnd();
    if (list == nullptr)
        return;
    ::SetWindowPos(list, nullptr, field.left, field.bottom + 1, field.right - field.left,
                   rows * vcComboBox_list::row_height + 1, SWP_NOZORDER | SWP_NOACTIVATE);
    // The bar goes with more rows than are shown; the grid then sets its range.
    ::ShowScrollBar(list, SB_VERT, get_count() > shown_rows);
    m_list.UpdateScrollBars(true);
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
    const int row = static_cast<int>(m_count);
    m_sheet->InsertRows(row, 1);
    m_sheet->SetCellValue(0, row, value);
    ++m_count;
    layout_list(m_bounds);
}

void vcComboBox_old::select(long index) {
    m_selected = index >= 0 && index < get_count() ? index + 1 : 0;
    text_part()->set_text(get_item_text(m_selected));
}

vq_string vcComboBox_old::get_item_text(long row) const {
    if (row < 1 || row > get_count())
        return vq_string();
    return vq_string(m_sheet->GetCellText(0, static_cast<int>(row - 1)));
}

vq_string vcComboBox_old::get_shown_text() const {
    return text_part()->get_text();
}

void vcComboBox_old::set_value(const variant& value) {
    for (long row = 1; row <= get_count(); ++row)
        if (variant_eq_variant(m_sheet->GetCellValue(0, static_cast<int>(row - 1)), value)) {
            select(row - 1);
            return;
        }
}

void vcComboBox_old::delete_item(long index) {
    if (index < 0 || index >= get_count())
        return;
    m_sheet->RemoveRows(static_cast<int>(index), 1);
    --m_count;
    select(get_count() > 0 ? 0 : -1);
    layout_list(m_bounds);
}

void vcComboBox_old::clear() {
    m_sheet->RemoveRows(0, static_cast<int>(m_count));
    m_count = 0;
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
