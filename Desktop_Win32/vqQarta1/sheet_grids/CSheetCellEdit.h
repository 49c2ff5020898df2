// The window over a grid cell in which the script editor edits the cell's text. It paints the editor's
// viewer, blinks its caret, and hands keys, characters and the mouse to the editor; Enter (on a
// single-line cell) and Escape end the edit through the grid.
#pragma once

#include "script_ide/CEditViewer.h"
#include "script_ide/Window_edit_glue.h"

#include "mfc/afx_wnd.h"

class CSpreadsheetGrid;
class CSpreadsheetEditor;

class CSheetCellEdit : public CWnd, public Window_edit_glue<CSheetCellEdit> {
public:
    static constexpr const char* window_class = "VQSheetCellEdit";
    static constexpr UINT caret_timer = 1201;
    static constexpr UINT caret_period = 500;

    CSheetCellEdit(CSpreadsheetGrid& grid, int column, int row) : m_grid(grid), m_column(column), m_row(row) {}
    ~CSheetCellEdit() override;

    BOOL Create(const RECT& rect);
    // The edited cell, in grid coordinates.
    int GetCellX() const noexcept { return m_column; }
    int GetCellY() const noexcept { return m_row; }
    // Moves the window down (negative: up) within the grid.
    void MoveBy(int dy);
    // Whether ending the edit writes the text into the cell; on when the edit starts.
    void SetWriteBack(bool on) noexcept { m_bWriteBack = on; }
    bool IsWriteBack() const noexcept { return m_bWriteBack; }
    using CTextEditMsgInterface::SetEditor;
    void SetEditor(CEditViewer* viewer, CSpreadsheetEditor* editor);

    // The window glue of the viewer: the window's client rectangle and device contexts.
    using Window_edit_glue::CreateDC;
    using Window_edit_glue::GetClientRect;
    using Window_edit_glue::ReleaseDC;
    void Invalidate(bool erase) override;
    HWND GetGlueWindow() const override { return m_hWnd; }

    // A key of the edit: true when it was used.
    bool HandleKey(UINT key, UINT repeat, UINT flags);
    void HandleChar(UINT ch, UINT repeat, UINT flags);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}

private:
    CSpreadsheetGrid& m_grid;
    CSpreadsheetEditor* m_pCellEditor = nullptr;
    int m_column;
    int m_row;
    bool m_bWriteBack = true;
};
