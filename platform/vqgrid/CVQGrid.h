// The grid window: rows and columns of grid items that a factory makes. The grid loads only the rows
// that fit its client area (a window over the factory's data rows), hands the items of rows that go
// to the rows that come, paints through a back buffer, and routes mouse and keys to the cells.
//
// Row numbers: the first H - F rows are header rows (row 0 the title row), then the loaded data rows,
// then F footer rows, numbered last (H header rows with the F footers counted among them).
#pragma once

#include "figura/Common_wnd.h"

#include "vqcore/h_ptr.h"

#include "win32/gdi_scoped.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CMenu;
class CVQGridItem;
class CVQMenu;
class CVQItemFactory;

namespace print {
class Page_renderer;
}

class CVQGrid : public Common_wnd {
public:
    // Row classes (GetRowClass).
    enum : int { row_none = 0, row_item = 1, row_placeholder = 2, row_header = 3, row_footer = 4 };

    CVQGrid();
    ~CVQGrid() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Takes a factory (not owned) and loads the rows; null empties the grid.
    virtual void Init(CVQItemFactory* factory);
    CVQItemFactory* GetFactory() const noexcept { return m_pFactory; }
    void SetMessageTarget(CWnd* target) noexcept { m_pMessageTarget = target; }
    CWnd* GetMessageTarget() const noexcept { return m_pMessageTarget; }
    // 1 normal, 2 works with the user-interface server, 3 read-only browsing.
    void SetUIMode(int mode) noexcept { m_nUIMode = mode; }
    int GetUIMode() const noexcept { return m_nUIMode; }
    // The window that shows the item of a row the user opens from this grid (a master-detail
    // viewer); none at first. A viewer whose window is gone counts as none.
    void SetNavigationViewer(HWND viewer) noexcept { m_hNavigationViewer = viewer; }
    HWND GetNavigationViewer() const;
    // Whether a click takes the keyboard focus.
    void EnableFocus(bool on) noexcept { m_bEnableFocus = on; }

    // ---- Geometry
    // A size below 8 counts lines of the grid's font, else pixels; row -1 sets the default.
    void SetRowSize(int row, int size);
    int GetDefaultRowSize() const noexcept { return m_nDefaultRowSize; }
    // Column width in pixels of a grid column; -1 sets every shown column.
    void SetColSize(int col, int width);
    void SetHeaderRowsNo(int rows);
    int GetHeaderRowsNo() const noexcept { return m_nHeaderRows; }
    void SetFooterRowsNo(int rows);
    int GetFooterRowsNo() const noexcept { return m_nFooterRows; }
    void SetHeaderColumnsNo(int cols);
    // WS_VSCROLL and/or WS_HSCROLL: the bars the grid keeps (shown while there is something to scroll).
    void SetScrollBars(DWORD bars);
    DWORD GetScrollBars() const noexcept { return m_nBars; }
    int GetHeaderColumnsNo() const noexcept { return m_nHeaderCols; }
    // Rows now: header rows, loaded data rows and footer rows.
    int GetRowNo() const noexcept;
    int GetColNo() const noexcept;
    int GetRowClass(int row) const;
    int RowToY(int row) const;
    int YToRow(int y) const;
    int ColToX(int col) const;
    int XToCol(int x) const;
    int GetRealRowSize(int row) const;
    // False while a layout pass runs.
    bool IsGridLookValid() const noexcept { return m_bLookValid; }
    // Whether a point of the title row lies on the right border of a column (a drag resizes it).
    bool IsInResizeZone(POINT point, int* col = nullptr) const;
    bool InDragging() const noexcept { return m_nResizeCol >= 0; }
    // ---- Moving columns: a press on a title cell that moves further than the no-drag radius drags
    // the column; released between two columns it takes that place, released above or below the
    // window it leaves the grid (the factory decides what that means). A press that does not move
    // is a click on the title.
    void SetColumnDragRadius(int radius) noexcept { m_nColDragRadius = radius < 0 ? 0 : radius; }
    int GetColumnDragRadius() const noexcept { return m_nColDragRadius; }
    // The shown column being dragged (-1 when none is).
    int GetDraggedColumn() const noexcept { return m_bColDragging ? m_nDragShown : -1; }
    // Where the dragged column would go: the shown column it would be put before (the shown count
    // for the end), or -1 while it is outside the window.
    int GetColumnDropSlot() const noexcept { return m_bColDragging ? m_nDropSlot : -1; }

    // ---- Data rows
    long GetTopRow() const noexcept { return m_nTop; }
    long GetRowsTotal() const;
    // The data row of a grid row (-1 for header and footer rows and rows not loaded), and back.
    long GridRowToDataRow(int row) const;
    int DataRowToGridRow(long data) const;
    // The first data row shown and how many are loaded.
    int GetLoadedRowsNo() const noexcept { return static_cast<int>(m_rows.size()); }
    // Rows that fit whole in the data area.
    int GetPageRows() const;

    // ---- Items
    CVQGridItem* GetGridItem(int col, int row, int reserved = 0) const;
    CVQGridItem* PointToItem(POINT point) const;
    bool PosToItem(POINT point, int& col, int& row) const;
    bool ItemToPos(const CVQGridItem* item, int& col, int& row) const;
    CVQGridItem* GetFocusItem() const;
    // The focused cell as a key or menu command found it: the commands that act on the focused row
    // read it, so they act on the row that had the focus when the command arrived. Null once the cell
    // is freed.
    void RememberFocusItem();
    CVQGridItem* GetRememberedFocusItem() const;
    // Grid column and grid row of the focus; (-1, -1) without one.
    POINT GetFocusPoint() const;
    long GetFocusDataRow() const noexcept { return m_nFocusData; }
    int GetFocusShownCol() const noexcept { return m_nFocusShown; }
    // Focus to a grid cell (header rows refuse it).
    bool SetFocusAt(int col, int row);
    // No cell has the focus afterwards; the focused column is kept for the next focus.
    void ClearFocus();
    bool SetFocusFor(const CVQGridItem* item);
    // Focus to a data row and shown column, scrolling it into view.
    bool SetFocusToData(int shown, long data);
    bool EnsureVisible(long data);
    // Frees every item (the next pass makes them again).
    void RemoveItems();

    // ---- Refresh
    // Repaints a grid row or all (-1); with `reread` the items read their data again.
    void InvalidateGrid(int row = -1, int reread = 0);
    // Loads the rows again; `reread` re-binds kept items, `keepFocus` keeps the focused row's item.
    void RereadRows(int row = -1, int reread = 1, int keepFocus = 1);
    // The loaded cells read their values and states again and the grid repaints (both arguments 0:
    // every row, nothing else asked).
    void UpdateItemsState(int row = 0, int flags = 0);
    void SetLockReread(bool on);
    // Scroll-mode bits. With scroll_over_last_item (the default) the last row may scroll up to the
    // top; without it the rows stop when the last one reaches the bottom.
    enum : DWORD { scroll_over_last_item = 8 };
    void SetScrollMode(DWORD mode) noexcept { m_nScrollMode = mode; }
    DWORD GetScrollMode() const noexcept { return m_nScrollMode; }
    bool ScrollTo(long top);
    bool ScrollDown(int rows = 1);
    bool ScrollUp(int rows = 1);
    bool ScrollPage(bool down);
    // Paints the whole grid into a DC (the back buffer when painting).
    virtual void DrawGrid(CDC* pDC);
    // Paints behind the cells, over the grid's background colour; nothing here.
    virtual void DrawGridBackground(HDC hdc, const RECT& client) {
        (void)hdc;
        (void)client;
    }
    CDC* get_back_buffer();
    // Paints now, without waiting for the message loop.
    void RepaintNow();

    // ---- Printing
    // Prints every row of the data, not only those in view, on as many pages as it takes: the upper
    // header rows on top of each page, the footer rows after the last data row, and columns too wide
    // for the paper on further pages, the fixed ones repeated. A factory that lays its items out
    // itself prints them its own way. Answers the pages made.
    int PrintGrid(print::Page_renderer& pages);
    // Prints to the printer the print set-up chose, on the program's paper; with `askPrinter` the
    // print dialog comes first. False when cancelled or when no page could be written.
    bool PrintToPrinter(bool askPrinter);

    // ---- Selection of whole rows, kept by the factory's row keys.
    void EnableMultiSelection(bool on) noexcept { m_bMulti = on; }
    bool IsMultiSelection() const noexcept { return m_bMulti; }
    bool SelectDataRow(long data, bool on);
    bool IsDataRowSelected(long data) const;
    void ClearSelection();
    void SelectAll();
    // The selected data rows in order.
    std::vector<long> GetSelectedRows() const;

    // ---- Clipboard: tab-separated rows of the shown columns.
    virtual bool CanUseClipboard() const { return true; }
    virtual bool IsReadOnly() const { return m_nUIMode == 3; }
    virtual bool CopyToClipboard();
    virtual bool PasteFromClipboard();
    // The text a copy would put on the clipboard.
    std::string GetCopyText();

    // ---- Context menu (right button, the menu key, Shift+F10)
    // Lock bits hold entries back: 1 the grid's own entries.
    enum : long { menu_lock_own = 1 };
    // The timer that tells the factory the focus has rested (milliseconds after the last move).
    enum : unsigned { focus_timer_id = 0x4654, focus_timer_delay = 300 };
    // With the mouse tracked, the focus follows the pointer over the data rows while no button is down.
    void TrackMouse(bool on) noexcept { m_bTrackMouse = on; }
    bool IsMouseTracked() const noexcept { return m_bTrackMouse; }
    void setMenuContext(long context) noexcept { m_nMenuContext = context; }
    long getMenuContext() const noexcept { return m_nMenuContext; }
    void setLockContextMenuFlags(long flags) noexcept { m_nMenuLock = flags; }
    long getContextMenuLockStatus() const noexcept { return m_nMenuLock; }
    bool isContextMenuLocked(long kind) const noexcept { return (m_nMenuLock & kind) != 0; }
    // Fills the popup opened at a client point; the plain grid adds an entry that edits the cell under
    // the point when the cell takes typing (see SetMenuEditStr), then what the menu registered for the
    // class of that cell adds (see register_grid_item_menu).
    virtual void BuildContextMenu(CMenu* menu, POINT point);
    // The context menu of one cell at a client point, for a cell that hears the mouse itself (an XY
    // cell shown by a window of its own over the grid); as ShowContextMenu otherwise.
    UINT ShowContextMenuFor(CVQGridItem* item, POINT point);
    // The client point the last context menu was built for (a cell's entries may depend on it).
    POINT GetMenuPoint() const noexcept { return m_menuPoint; }
    // The text of the context menu's entry that edits a cell (the program's word for it); empty, the
    // default, makes no such entry.
    static void SetMenuEditStr(const char* text);
    static const std::string& GetMenuEditStr() noexcept;
    // A command of the context menu or of WM_COMMAND; true when the grid used it.
    virtual bool OnCommand(UINT id);
    // Builds the menu at a client point, tracks it and carries out the command chosen; answers it
    // (0 for none or an empty menu).
    UINT ShowContextMenu(POINT point);
    // While a menu opened from the keyboard is built (its point is then the focused cell's).
    bool IsContextMenuFromKeyboard() const noexcept { return m_bMenuFromKeyboard; }

    // ---- Hooks of the layout pass and input; the defaults do nothing.
    virtual void OnValidatingGrid() {}
    // The pointer came over the grid's window (the window then hears when it leaves), and left it.
    virtual void OnMouseIn() {}
    virtual void OnMouseOut() { m_bMouseOver = false; }
    bool IsMouseOver() const noexcept { return m_bMouseOver; }
    void ClearMouseOver() noexcept { m_bMouseOver = false; }
    virtual void OnBeginScrollUp() {}
    virtual void OnBeginScrollDown() {}
    virtual void OnBeginScrollPageUp() {}
    virtual void OnBeginScrollPageDown() {}
    virtual void OnBeginScrollLeft() {}
    virtual void OnBeginScrollRight() {}
    virtual void OnStartSizesCalculating() {}
    virtual void OnEndCalculating() {}
    virtual bool CanScrollDC() const { return false; }
    virtual bool DoLButtonDblClk(UINT flags, POINT point);
    // Another cell got the focus.
    virtual void OnFocusChanged(int oldShown, long oldData);
    // The grid window got the keyboard focus from `lost`, or is losing it to `gaining`.
    virtual void OnGridSetFocus(HWND lost) { (void)lost; }
    virtual void OnGridKillFocus(HWND gaining) { (void)gaining; }
    // A typed character no cell took; true when used (incremental search).
    virtual bool OnISearchChar(unsigned ch);
    virtual bool IsISearchOn() const { return false; }
    virtual bool OnKeyDown(UINT key, UINT flags);
    virtual void OnColSizeChanged(int shown, int width);

    // Called by the factory.
    void FactoryGone(CVQItemFactory* factory);
    void OnColumnsChanged();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // The user's selection changed: a data row was taken into it or out of it (only when that changed
    // its state), or it was emptied. The grids over items tell the document's selection.
    virtual void OnRowSelected(long data, bool on) {
        (void)data;
        (void)on;
    }
    virtual void OnSelectionCleared() {}
    // Grid lines between the cells; none in the plain grid.
    virtual void DrawGridLines(HDC hdc);
    // The colour of the lines printed between the cells; false prints none.
    virtual bool GetPrintLineColor(COLORREF& color) const {
        (void)color;
        return false;
    }
    // Before a port's window moves: the focused row is known by its key, and the next reread that
    // keeps the focus gives it back to that row, or keeps it out of view while the row is not listed.
    void ParkFocus();
    // Runs one layout pass (see the hooks); answers false when another pass is under way.
    bool RunPass(bool reread);
    void UpdateScrollBars();
    HFONT GetGridFont() const;
    bool IsControlDown() const;
    bool IsShiftDown() const;

private:
    static constexpr int min_print_col_width = 8;
    struct Row {
        long data = -1;
        int height = 0;
        int y = 0;
        std::vector<CVQGridItem*> items; // per shown column
    };

    void OnPaint();
    void OnSize();
    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void OnMouseMove(UINT flags, POINT point);
    CVQGridItem* PressedItem() const;
    void OnLButtonDblClk(UINT flags, POINT point);
    // The insertion slot of a client x, kept behind the fixed columns.
    int ColumnDropSlotAt(POINT point) const;
    void EndColumnDrag(POINT point, bool drop);
    void DrawColumnDrag(HDC hdc);
    void OnChar(unsigned ch);
    void OnVScroll(int code);
    // The factory's turn at a scroll-bar action; true when it scrolled.
    bool ScrollByFactory(int code);
    void OnHScroll(int code);
    void FreeRow(Row& row);
    void BuildHeaderRows(bool reread);
    void LayoutColumns();
    void PlaceItems();
    int RowHeightOf(long data);
    int HeaderHeight() const;
    int FooterHeight() const;
    const Row* GridRow(int row) const;
    void ReleaseBackBuffer();
    void MoveFocus(int dShown, long dData, bool extend);
    // A port listing a window onto a longer list moves the window when the focus goes past its edge.
    bool MoveFocusPastWindow(int col, long from, long dData);
    // Whether the factory's port lists a window onto a longer list.
    bool ListsWindow() const;
    // Paste into one cell, loaded or not.
    bool PasteCell(int shown, long data, const std::string& text);
    std::string CellText(int shown, long data);

    CVQItemFactory* m_pFactory = nullptr;
    h_ptr m_rememberedFocus;
    CWnd* m_pMessageTarget = nullptr;
    int m_nUIMode = 1;
    HWND m_hNavigationViewer = nullptr;
    bool m_bEnableFocus = true;
    int m_nDefaultRowSize = 20;
    int m_nHeaderRows = 1;
    int m_nFooterRows = 0;
    int m_nHeaderCols = 0;
    int m_nHeaderColWidth = 16;
    std::map<long, int> m_rowSizes; // data row -> pixels
    std::vector<Row> m_header;      // H - F rows at the top
    std::vector<Row> m_rows;        // loaded data rows
    std::vector<Row> m_footer;      // F rows at the bottom
    std::vector<int> m_colX;        // per shown column; -1 when scrolled out of view
    std::vector<int> m_colW;
    long m_nTop = 0;
    DWORD m_nScrollMode = scroll_over_last_item;
    int m_nLeftShown = 0; // first non-fixed shown column in view
    int m_nFocusShown = -1;
    long m_nFocusData = -1;
    long m_nAnchorData = -1;
    // The row key of a focused row that left a port's window (0 for none).
    std::uint64_t m_nParkedFocusKey = 0;
    bool m_bMulti = false;
    std::set<std::uint64_t> m_selected;
    bool m_bInPass = false;
    bool m_bLookValid = false;
    int m_nLockReread = 0;
    bool m_bRereadPending = false;
    int m_nResizeCol = -1;
    bool m_bTrackMouse = false;
    bool m_bMouseOver = false;
    int m_nResizeStartX = 0;
    // The cell whose item took the last press: it hears the moves and the release (-1: none).
    int m_nPressedCol = -1;
    int m_nPressedRow = -1;
    int m_nDragShown = -1; // a title cell pressed, a drag maybe to come
    POINT m_dragStart{0, 0};
    POINT m_dragNow{0, 0};
    bool m_bColDragging = false;
    int m_nDropSlot = -1;
    int m_nColDragRadius = 4;
    DWORD m_nBars = 0;
    long m_nMenuContext = 0;
    long m_nMenuLock = 0;
    bool m_bMenuFromKeyboard = false;
    // The context menu open now; it draws its own entries.
    CVQMenu* m_pTrackedMenu = nullptr;
    CVQGridItem* m_pMenuItem = nullptr; // the cell whose registered entries the open menu holds
    POINT m_menuPoint{0, 0};            // where that menu was asked for, client pixels
    CVQGridItem* m_pMenuFor = nullptr;  // the cell a menu is shown for, whatever lies under the point
    CDC m_backDC;
    win32::Bitmap m_backBmp;
    HGDIOBJ m_hOldBmp = nullptr;
    SIZE m_backSize{0, 0};
};

// The grid with lines between its cells and a title row on a button face.
class CVQClassicGrid : public CVQGrid {
public:
    CVQClassicGrid();
    void SetLineColor(COLORREF color) noexcept { m_lineColor = color; }
    // Without lines (XY layouts, whose cells span the raster) nothing is drawn between the cells.
    void ShowGridLines(bool on) noexcept { m_bLines = on; }
    bool HasGridLines() const noexcept { return m_bLines; }

protected:
    void DrawGridLines(HDC hdc) override;
    bool GetPrintLineColor(COLORREF& color) const override;

private:
    COLORREF m_lineColor;
    bool m_bLines = true;
};

// Context-menu entries a class of grid cells adds when the menu opens over one of its cells, and how
// it carries out the commands chosen in that menu (its own ids, or ids from `grid_item_menu_first_id`,
// which the grid keeps for such entries; `run` answers false for a command it does not know). Folders
// above the grid register them for their own cell classes at start-up.
struct Grid_item_menu {
    void (*build)(CVQGridItem& item, CMenu& menu) = nullptr;
    bool (*run)(CVQGridItem& item, UINT id) = nullptr;
};
inline constexpr UINT grid_item_menu_first_id = 0x7A00;
// The command of the context menu's entry that edits the cell under the pointer.
inline constexpr UINT grid_menu_edit_id = grid_item_menu_first_id - 1;
void register_grid_item_menu(const char* class_name, Grid_item_menu menu);
