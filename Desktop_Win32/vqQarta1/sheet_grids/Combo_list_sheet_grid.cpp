#include "sheet_grids/Combo_list_sheet_grid.h"

#include "win32/win32_user.h"

Combo_list_sheet_grid::Combo_list_sheet_grid(Combo_box_list_base& list)
    : CSpreadsheetGrid(nullptr, list.GetDocument()), m_list(list) {
    SetSpreadsheet(list.GetSheet());
    SetScrollOrigin(1, 1);
}

BOOL Combo_list_sheet_grid::Create(const char*, const char*, DWORD, const RECT& rect, CWnd* parent, UINT id) {
    if (!CSpreadsheetGrid::Create(window_class, list_window_name, list_style, rect, parent, id))
        return FALSE;
    ::SetScrollRange(m_hWnd, SB_VERT, 0, 100, TRUE);
    ::SetScrollRange(m_hWnd, SB_HORZ, 0, 100, TRUE);
    SetScrollOrigin(1, 1);
    return TRUE;
}

bool Combo_list_sheet_grid::CreateListWindow(const RECT& rect, CWnd* parent, UINT id) {
    return Create(window_class, list_window_name, list_style, rect, parent, id) != FALSE;
}

void Combo_list_sheet_grid::SetListFocusCell(int column, int row) {
    SetFocusCell(column, row);
    ScrollFocusIntoView();
}

void Combo_list_sheet_grid::OnGridKeyDown(UINT, UINT, UINT) {
    // The list takes no keys.
}

void Combo_list_sheet_grid::OnGridLButtonDown(UINT, POINT point) {
    m_list.OnListLButtonDown(point);
}

void Combo_list_sheet_grid::OnGridMouseMove(UINT, POINT point) {
    m_list.OnListMouseMove(point);
}

void install_combo_list_grid_maker() {
    Combo_box_list_base::SetGridMaker([](Combo_box_list_base& list) -> std::unique_ptr<Combo_list_grid> {
        return std::make_unique<Combo_list_sheet_grid>(list);
    });
}
