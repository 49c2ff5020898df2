// The spreadsheet grid a combo's drop-down list shows its sheet in: plain selection, no keys, the
// mouse handed to the list (hover highlight, pick).
#pragma once

#include "sheet_grids/CSpreadsheetGrid.h"

#include "controls/Combo_box_base.h"

class Combo_list_sheet_grid : public CSpreadsheetGrid, public Combo_list_grid {
public:
    static constexpr DWORD list_style = 0x50201000; // WS_CHILD | WS_VISIBLE | WS_VSCROLL | 0x1000
    static constexpr const char* list_window_name = "ComboList";

    explicit Combo_list_sheet_grid(Combo_box_list_base& list);

    // Whatever it is given, the window is a "VQSheetView" named "ComboList" in the list's style.
    BOOL Create(const char* class_name, const char* name, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;

    bool CreateListWindow(const RECT& rect, CWnd* parent, UINT id) override;
    HWND GetListWindow() const override { return m_hWnd; }
    void SetListFocusCell(int column, int row) override;
    void RecomputeScrollBars() override { UpdateScrollBars(true); }
    bool ListPointToCell(POINT client, int& column, int& row) const override {
        return PointToCell(client, column, row);
    }
    std::string GetListDisplayText(int column, int row) const override { return GetDisplayText(column, row); }
    void SetListPainterOption(std::uint8_t option) override { SetPainterOption(option); }

    void OnGridKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnGridLButtonDown(UINT flags, POINT point) override;
    void OnGridMouseMove(UINT flags, POINT point) override;

private:
    Combo_box_list_base& m_list;
};

// Gives the combos their list grid (at start-up, with the other spreadsheet grids).
void install_combo_list_grid_maker();
