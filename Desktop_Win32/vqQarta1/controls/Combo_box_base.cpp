#include "controls/Combo_box_base.h"

#include "controls/control_window.h"

#include "mfc/afx_gdi.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <cstring>
#include <utility>

using Combo_box_list = Combo_box_base::Combo_box_list;

namespace {

constexpr const char* combo_class = "ComboBoxControl";
constexpr const char* none_text = "<none>";
constexpr COLORREF white = 0xFFFFFF;

Combo_list_grid_maker& grid_maker() {
    static Combo_list_grid_maker maker;
    return maker;
}

HFONT face_font() {
    static HFONT font = [] {
        LOGFONTA lf{};
        lf.lfHeight = 10;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfPitchAndFamily = 1;
        std::strncpy(lf.lfFaceName, "Arial", sizeof lf.lfFaceName - 1);
        return ::CreateFontIndirect(&lf);
    }();
    return font;
}

} // namespace

// ---- the list ------------------------------------------------------------------------------------------

void Combo_box_list_base::SetGridMaker(Combo_list_grid_maker maker) {
    grid_maker() = std::move(maker);
}

bool Combo_box_list_base::HasGridMaker() {
    return static_cast<bool>(grid_maker());
}

Combo_box_list_base::Combo_box_list_base(CVQSuperDoc* document, Combo_box_base& owner)
    : m_pDocument(document), m_owner(owner),
      m_sheet(kernel::script::make_ref<iSpreadsheet>(sheet_columns, sheet_rows)) {
    // Plain selection: no headers, no cell is edited in place.
    m_sheet->SetHeadersVisible(false);
    m_sheet->SetReadOnly(true);
    m_sheet->SetActiveRange(0, 0, 0, 0);
    m_sheet->SetColumnWidth(1, first_column_width);
}

Combo_box_list_base::~Combo_box_list_base() = default;

std::uint8_t Combo_box_list_base::RowCellKind() const {
    switch (m_displayMode) {
    case 2:
        return iSpreadsheet_attr_data::kind_tree;
    case 3:
        return iSpreadsheet_attr_data::kind_icon;
    default:
        return iSpreadsheet_attr_data::kind_text;
    }
}

int Combo_box_list_base::RowOfIndex(int index) const {
    return index + 1 + (m_owner.HasNoneEntry() ? 1 : 0);
}

std::string Combo_box_list_base::GetItemText(int index) const {
    if (m_displayMode != display_text)
        return {};
    const int row = RowOfIndex(index);
    const iSpreadsheet_cell* cell = m_sheet->get_cell(0, row - 1);
    if (cell == nullptr || cell->attributes.GetCellKind() != iSpreadsheet_attr_data::kind_text)
        return {};
    return m_grid ? m_grid->GetListDisplayText(1, row) : m_sheet->GetCellText(0, row - 1);
}

bool Combo_box_list_base::Create(const RECT& rect, CWnd* parent, UINT id) {
    if (!m_grid && grid_maker()) {
        m_grid = grid_maker()(*this);
        if (m_grid)
            m_grid->SetListPainterOption(m_painterOption);
    }
    return m_grid && m_grid->CreateListWindow(rect, parent, id);
}

void Combo_box_list_base::ShowList() {
    // Each opening starts without a highlighted row.
    set_back(m_hover, white);
    m_hover = POINT{0, 0};
    FillRows();
    if (!m_grid || m_grid->GetListWindow() == nullptr)
        return;
    HWND window = m_grid->GetListWindow();
    ::ShowWindow(window, SW_SHOW);
    ::SetFocus(window);
    m_grid->SetListFocusCell(1, RowOfIndex(m_owner.GetCurSel()));
    m_grid->RecomputeScrollBars();
    ::InvalidateRect(window, nullptr, FALSE);
}

void Combo_box_list_base::HideList() {
    if (m_grid && m_grid->GetListWindow() != nullptr)
        ::ShowWindow(m_grid->GetListWindow(), SW_HIDE);
}

void Combo_box_list_base::set_back(POINT cell, COLORREF colour) {
    if (cell.x < 1 || cell.y < 1)
        return;
    if (iSpreadsheet_attr_data* a = m_sheet->AccessCellAttribs(cell.x - 1, cell.y - 1, true))
        a->SetBackColor(colour);
}

void Combo_box_list_base::OnListMouseMove(POINT point) {
    if (!m_grid)
        return;
    HWND window = m_grid->GetListWindow();
    int column = 0;
    int row = 0;
    if (!m_grid->ListPointToCell(point, column, row))
        return;
    const Spreadsheet_area& range = m_sheet->GetActiveRange();
    if (!range.contains(column, row) || (column == m_hover.x && row == m_hover.y))
        return;
    set_back(m_hover, white);
    set_back(POINT{column, row}, hover_colour);
    m_hover = POINT{column, row};
    ::InvalidateRect(window, nullptr, FALSE);
}

void Combo_box_list_base::OnListLButtonDown(POINT point) {
    if (!m_grid)
        return;
    int column = 0;
    int row = 0;
    if (!m_grid->ListPointToCell(point, column, row))
        return;
    const int index = row - 1 - (m_owner.HasNoneEntry() ? 1 : 0);
    ::SendMessageA(m_owner.GetSafeHwnd(), Combo_box_base::message_close_up, 0, index);
}

// ---- the drop-down dialog ------------------------------------------------------------------------------

Combo_box_list::Combo_box_list(CWnd* parent, CVQSuperDoc* doc)
    : CVQDialog(Combo_box_base::list_dialog_id, parent), document(doc) {}

BOOL Combo_box_list::OnInitDialog() {
    CVQDialog::OnInitDialog();
    ::SetWindowPos(m_hWnd, HWND_BOTTOM, dropRect.left, dropRect.top, dropRect.right - dropRect.left,
                   dropRect.bottom - dropRect.top, SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    if (list != nullptr)
        list->ShowList();
    // A press outside the dialog ends it: the dialog holds the mouse and hands what happens over the
    // list to the list.
    ::SetCapture(m_hWnd);
    return TRUE;
}

void Combo_box_list::forward_to_list(UINT message, POINT point) {
    HWND grid = list->GetGrid()->GetListWindow();
    if (grid == nullptr)
        return;
    POINT at = point;
    ::MapWindowPoints(m_hWnd, grid, &at, 1);
    RECT grid_client{};
    ::GetClientRect(grid, &grid_client);
    if (::PtInRect(&grid_client, at)) {
        if (message == WM_LBUTTONDOWN)
            list->OnListLButtonDown(at);
        else
            list->OnListMouseMove(at);
        return;
    }
    if (message != WM_LBUTTONDOWN)
        return;
    // A press on the grid's scroll bar: the grid scrolls as usual, then the dialog holds the mouse
    // again.
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    const LRESULT hit = ::SendMessageA(grid, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    ::ReleaseCapture();
    ::SendMessageA(grid, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
    if (GetSafeHwnd() != nullptr && ::IsWindowVisible(m_hWnd))
        ::SetCapture(m_hWnd);
}

LRESULT Combo_box_list::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const LRESULT result = CVQDialog::WindowProc(message, wParam, lParam);
        if (result != -1 && list != nullptr) {
            RECT client{};
            ::GetClientRect(m_hWnd, &client);
            list->Create(RECT{0, 0, client.right, client.bottom}, this, Combo_box_base::list_control_id);
        }
        return result;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        const bool inside = ::PtInRect(&client, point) != FALSE;
        if (message == WM_LBUTTONDOWN && !inside) {
            EndDialog(IDCANCEL);
            return 0;
        }
        if (inside && list != nullptr && list->GetGrid() != nullptr)
            forward_to_list(message, point);
        break;
    }
    case WM_CAPTURECHANGED:
        return 0;
    default:
        break;
    }
    return CVQDialog::WindowProc(message, wParam, lParam);
}

// ---- the combo -----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(Combo_box_base, Common_wnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(Combo_box_base::message_close_up, OnCloseUpMessage)
END_MESSAGE_MAP()

Combo_box_base::Combo_box_base(CVQSuperDoc* document) {
    SetDocument(document);
}

Combo_box_base::~Combo_box_base() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL Combo_box_base::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    controls::register_control_class(combo_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS, COLOR_WINDOW + 1);
    m_createRect = rect;
    m_createRect.bottom = m_createRect.top + face_height;
    if (m_createRect.right - m_createRect.left < min_face_width)
        m_createRect.right = m_createRect.left + min_face_width;
    if (!CreateEx(WS_EX_CLIENTEDGE, combo_class, nullptr, style | 0x50011000, m_createRect.left,
                  m_createRect.top, m_createRect.right - m_createRect.left,
                  m_createRect.bottom - m_createRect.top, parent != nullptr ? parent->GetSafeHwnd() : nullptr,
                  // NOLINTNEXTLINE(performance-no-int-to-ptr): a child window's id travels as its menu
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return FALSE;
    m_pListDialog = std::make_unique<Combo_box_list>(parent, GetDocument());
    m_pList = CreateList();
    m_pListDialog->list = m_pList.get();
    m_pParent = parent;
    return TRUE;
}

void Combo_box_base::SetNoneEntry(bool on) {
    m_bHasNoneEntry = on;
    if (!on && m_nCurSel == -1) {
        m_nCurSel = 0;
        if (GetSafeHwnd() != nullptr)
            Invalidate(TRUE);
    }
}

void Combo_box_base::SetCurSel(int index) {
    if (index == -2)
        return;
    m_nCurSel = index;
    if (m_pList)
        m_pList->FillRows();
    NotifySelChange(m_nCurSel);
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
}

variant Combo_box_base::GetCurSelValue() const {
    return GetItemValue(m_nCurSel);
}

std::string Combo_box_base::GetItemText(int index) const {
    return m_pList ? m_pList->GetItemText(index) : std::string();
}

variant Combo_box_base::GetItemValue(int index) const {
    return m_pList ? m_pList->GetItemValue(index) : variant();
}

int Combo_box_base::GetItemCount() const {
    return m_pList ? m_pList->GetItemCount() : 0;
}

bool Combo_box_base::BlocksDropDown() const {
    return !m_pList || m_pList->BlocksDropDown();
}

void Combo_box_base::NotifySelChange(int index) {
    if (CWnd* parent = GetParent())
        ::PostMessageA(parent->GetSafeHwnd(), message_sel_change, 0, index);
}

INT_PTR Combo_box_base::DropDown() {
    if (!m_pListDialog)
        return IDCANCEL;
    RECT face{};
    ::GetWindowRect(m_hWnd, &face);
    m_pListDialog->dropRect = RECT{face.left, face.bottom, face.left + list_width, face.bottom + list_height};
    m_bDroppedDown = true;
    Invalidate(FALSE);
    const INT_PTR result = m_pListDialog->DoModal();
    // However the dialog ended (a pick closed it up, a press outside or Escape cancelled it), the combo
    // is closed again.
    if (m_bDroppedDown) {
        m_bDroppedDown = false;
        if (GetSafeHwnd() != nullptr)
            Invalidate(TRUE);
    }
    return result;
}

LRESULT Combo_box_base::OnCloseUpMessage(WPARAM, LPARAM lParam) {
    OnCloseUp(static_cast<int>(lParam));
    return 0;
}

void Combo_box_base::OnCloseUp(int index) {
    m_bDroppedDown = false;
    if (index != -2)
        m_nCurSel = index;
    if (m_pListDialog && m_pListDialog->GetSafeHwnd() != nullptr)
        m_pListDialog->EndDialog(0);
    if (GetSafeHwnd() != nullptr) {
        SetFocus();
        Invalidate(TRUE);
    }
    NotifySelChange(m_nCurSel);
}

void Combo_box_base::OnLButtonDown(UINT, CPoint) {
    if (::GetFocus() != m_hWnd)
        SetFocus();
    if (BlocksDropDown())
        return;
    m_bDroppedDown = !m_bDroppedDown;
    if (m_bDroppedDown)
        DropDown();
    else
        OnCloseUp(-2);
}

void Combo_box_base::DrawFace(CDC* dc, const RECT& rect) {
    if (m_pList && m_pList->GetDisplayMode() == Combo_box_list_base::display_text)
        DrawCurText(dc, rect);
}

void Combo_box_base::DrawCurText(CDC* dc, const RECT& rect) {
    const std::string text = GetItemText(m_nCurSel);
    HGDIOBJ old_font = ::SelectObject(dc->m_hDC, face_font());
    ::SetBkMode(dc->m_hDC, TRANSPARENT);
    ::TextOut(dc->m_hDC, rect.left + 2, rect.top + 1, text.c_str(), static_cast<int>(text.size()));
    ::SelectObject(dc->m_hDC, old_font);
}

void Combo_box_base::OnPaint() {
    CPaintDC paint(this);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    controls::fill(paint.m_hDC, client, white);
    DrawFace(&paint, client);
    RECT button{client.right - button_width, client.top, client.right, client.bottom};
    ::DrawFrameControl(paint.m_hDC, &button, DFC_SCROLL,
                       DFCS_SCROLLCOMBOBOX | (m_bDroppedDown ? DFCS_FLAT : 0));
    paint.Draw3dRect(&button, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
}

// ---- the combo over plain values -----------------------------------------------------------------------

Combo_box_list_sys::Combo_box_list_sys(CVQSuperDoc* document, Combo_box_base& owner)
    : Combo_box_list_base(document, owner) {
    SetPainterOption(1);
}

void Combo_box_list_sys::InsertItem(const variant& value, int position) {
    if (position < 0 || position > GetItemCount())
        position = GetItemCount();
    m_entries.insert(m_entries.begin() + position, value);
}

void Combo_box_list_sys::RemoveItem(int index) {
    if (index >= 0 && index < GetItemCount())
        m_entries.erase(m_entries.begin() + index);
}

variant Combo_box_list_sys::GetItemValue(int index) const {
    if (index < 0 || index >= GetItemCount())
        return variant();
    return m_entries[static_cast<std::size_t>(index)];
}

void Combo_box_list_sys::FillRows() {
    iSpreadsheet* sheet = GetSheet();
    const int start = GetOwner().HasNoneEntry() ? 1 : 0;
    const int n = GetItemCount();
    sheet->SetActiveRange(1, 1, 1, n + start);
    const auto put = [&](int row, const variant& value) {
        if (variant* cell = sheet->AccessCellValue(0, row, true))
            *cell = value;
        if (iSpreadsheet_attr_data* a = sheet->AccessCellAttribs(0, row, true)) {
            a->SetReadOnly(true);
            a->SetCellKind(RowCellKind());
        }
    };
    if (start == 1)
        put(0, variant(none_text));
    for (int i = 0; i < n; ++i)
        put(start + i, m_entries[static_cast<std::size_t>(i)]);
}

std::unique_ptr<Combo_box_list_base> Combo_box_sys::CreateList() {
    auto list = std::make_unique<Combo_box_list_sys>(GetDocument(), *this);
    return list;
}

void Combo_box_sys::InsertItem(const variant& value, int position) {
    if (Combo_box_list_base* list = GetList()) {
        list->InsertItem(value, position);
        list->FillRows();
        if (GetSafeHwnd() != nullptr)
            Invalidate(TRUE);
    }
}

bool Combo_box_sys::RemoveItem(int index) {
    Combo_box_list_base* list = GetList();
    if (list == nullptr || index < 0 || index >= list->GetItemCount())
        return false;
    list->RemoveItem(index);
    list->FillRows();
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
    return true;
}

int Combo_box_sys::Clear() {
    if (GetItemCount() == 0)
        return -1;
    while (GetItemCount() > 0)
        RemoveItem(0);
    return 0;
}
