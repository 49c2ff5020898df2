// Host controls of grids: a data-bound child window ("GridCtrl") whose client area the hosted grid
// fills, the entity grid control that owns its grid and factory, and the split control of grid panes.
#pragma once

#include "entity_grids/CFitDlgControl.h"
#include "figura/Common_wnd.h"

#include <memory>
#include <vector>

class CDocument;
class CEntityItemFactory;
class CFitEntityGrid;
class CFitGrid;
class CVQCollectionDocPort;
class CVQGrid;
class CVQItemFactory;
class qCollection;
class qType;

class CVQGridControl : public Common_wnd, public CFitDlgControl {
public:
    using CFitDlgControl::Run;

    // Run code: the hosted grid reads its rows again.
    enum : long { run_redraw = 8 };

    CVQGridControl();
    ~CVQGridControl() override;

    BOOL Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Hosts `grid` over `factory`; a null grid makes a data-bound grid that the control owns.
    bool InitGrid(CVQItemFactory* factory, CVQGrid* grid = nullptr, int a = 0, int b = 0);
    // Hosts a grid the caller keeps; the control never deletes it.
    bool AttachGrid(CVQGrid* grid);
    // Lets the hosted grid go (an owned one is deleted); answers an attached one.
    CVQGrid* ReleaseGrid();
    CVQGrid* GetHostedGrid() const noexcept { return m_pGrid; }
    bool OwnsGrid() const noexcept { return m_bOwned; }
    // Window styles of the grid beyond WS_CHILD | WS_VISIBLE (WS_VSCROLL, WS_HSCROLL).
    void SetGridStyle(DWORD style);
    DWORD GetGridStyle() const noexcept { return m_nGridStyle; }
    void SetFocusOnCreate(bool on) noexcept { m_bFocusOnCreate = on; }
    void SetSunkenBorder(bool on);
    bool HasSunkenBorder() const noexcept { return m_bSunken; }
    virtual long Run(long code);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    RECT GetGridRect() const;
    void PlaceGrid();
    // Creates the control's window in a window class of its own name.
    BOOL CreateAs(const char* windowClass, const char* name, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id);

private:
    CVQGrid* m_pGrid = nullptr;
    bool m_bOwned = false;
    DWORD m_nGridStyle = WS_VSCROLL;
    bool m_bFocusOnCreate = false;
    bool m_bSunken = true;
};

// An entity grid over a collection, with the grid and factory it owns.
class CEntityGridControl : public CVQGridControl {
public:
    using CVQGridControl::Run;

    // `propertyFlagMask` goes to the factory: the properties that get default columns.
    CEntityGridControl(CDocument* document, qType* type, long id = 0, long propertyFlagMask = 1);
    ~CEntityGridControl() override;

    BOOL Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    CFitEntityGrid* GetGrid() const noexcept { return m_grid.get(); }
    CEntityItemFactory* GetFactory() const noexcept { return m_factory.get(); }
    // The rows: the collection's elements (its port is the control's).
    void SetCollection(qCollection* collection);
    // The next row synchronisation reports every row.
    void Activate() override;
    long Run(long code) override;

private:
    std::unique_ptr<CEntityItemFactory> m_factory;
    std::unique_ptr<CFitEntityGrid> m_grid;
    std::unique_ptr<CVQCollectionDocPort> m_port;
};

// Rows x columns of grid panes; the program uses one pane (1 x 1).
class CSplitGridControl : public Common_wnd {
public:
    // Scroll bar codes: vertical / horizontal base + row * 256 + column.
    enum : long { vbar_code = 0x100000, hbar_code = 0x200000 };

    CSplitGridControl(int rows = 1, int cols = 1);
    ~CSplitGridControl() override;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    CFitGrid* GetPaneGrid(int col, int row) const;
    int GetPaneRows() const noexcept { return m_nRows; }
    int GetPaneCols() const noexcept { return m_nCols; }
    // Every pane's bars back to the first position (range 0 .. 1, position 0).
    void ResetPaneScrollbars();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Makes the grid of a pane; the plain control makes data-bound grids.
    virtual std::unique_ptr<CFitGrid> CreatePaneGrid();

private:
    void PlacePanes();
    int m_nRows;
    int m_nCols;
    std::vector<std::unique_ptr<CFitGrid>> m_panes;
};
