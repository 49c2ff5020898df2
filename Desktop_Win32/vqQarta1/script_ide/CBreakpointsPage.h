// The debugger window's breakpoints list: a page whose grid host control holds the breakpoints grid,
// its columns made by the breakpoints factory and its rows read from the breakpoints server, one row
// server per breakpoint.
#pragma once

#include "script_ide/debugger_pages.h"

#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/CVQGridControl.h"
#include "vqframe/CVQPropertyPage.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqkernel/fit_binding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSuperDocPort;
class CVQSuperDoc;

// One row of the list: the cells of a breakpoint read and write its module, line, active flag and
// condition through the breakpoints server by their data index.
class Breakpoint_row_server : public CFitServer {
public:
    Breakpoint_row_server(CFitBasicModuleBreakpointsServer& list, int row);
    int row() const noexcept { return m_nRow; }
    long GetClassId() override { return 0xF005F; }
    long GetObjectId() override { return m_nRow + 1; }
    // A row past the list's breakpoints answers no value.
    int GetVData(variant& out, long index) override;
    // A value the breakpoint cannot take (a line in use, a condition that does not parse) answers 0
    // and leaves the breakpoint as it was.
    int SetVData(const variant& value, long index) override;
    int GetDataInfo(CFitDataInfo& info, long index) override;

private:
    CFitBasicModuleBreakpointsServer& m_list;
    int m_nRow;
};

// The columns of the breakpoints list: "Module" (read-only), "Line", "Active" (a check box) and
// "Condition", each cell bound to its row's server.
class CBreakpointsFactory : public CVQPortItemFactory {
public:
    static constexpr int link_mode = 4;
    CBreakpointsFactory();
    ~CBreakpointsFactory() override;
    // One title row, no header columns; the four columns 150, 70, 30 and 3000 wide.
    void Init(CVQGrid* grid) override;
    static const char* GetProfileKeyName() { return "Breakpoints"; }
    std::string GetColumnTitle(int column) const override;
    int GetDocPortMode() const override { return 0; }
    long QueryColumnOption(long) const override { return 0; }
    // The dialog of the factory's columns.
    static long GetColumnsDialogId() { return 5023; }
    // The data index a column's cells are bound to; -1 past the four columns.
    static long GetColumnData(int column);

    // The list the rows come from (the port over no document lists none).
    void SetServer(CFitBasicModuleBreakpointsServer* server) noexcept { m_pServer = server; }
    long GetRowsTotal() override;
    CVQGridItem* GetItem(int shown, long row) override;
    bool UpdateItem(CVQGridItem* item, int shown, long row) override;
    bool IsPlaceholderRow(long) override { return false; }
    Doc_item* GetRowDocItem(long) override { return nullptr; }
    std::uint64_t GetRowKey(long row) override;
    long FindRowByKey(std::uint64_t key) override;
    // A cell of a column over a row server: text items for the module, the line and the condition, a
    // check item for "Active"; null for any other column.
    CVQGridItem* CreateCellItem(int shown, long row, Doc_item* item) override;
    bool UpdateCellItem(int shown, CVQGridItem* cell, Doc_item* item) override;
    CVQGridItem* CreateRowCell(int column, CFitServer* row_server);
    // The server of a data row, made when the list first reaches it.
    Breakpoint_row_server* RowServer(long row);

private:
    CFitBasicModuleBreakpointsServer* m_pServer = nullptr;
    // Kept as long as the factory: a cell never outlives the row server it reads.
    std::vector<std::unique_ptr<Breakpoint_row_server>> m_rows;
};

// The grid of the list: Delete removes the focused row's breakpoint, a double click shows its line, and
// "Proprietà" of its menu shows the application's property panel.
class CBreakpointsGrid : public CBaseGrid {
public:
    // What "Proprietà" does; the application installs it (nothing happens without one).
    static void (*show_properties)();

    CBreakpointsGrid();
    ~CBreakpointsGrid() override;
    void SetServer(CFitBasicModuleBreakpointsServer* server) noexcept { m_pServer = server; }
    CFitBasicModuleBreakpointsServer* GetServer() const noexcept { return m_pServer; }
    static std::string GetColumnTitle(int column);
    // The row of the focused cell's breakpoint; -1 without a focused cell.
    int FocusedBreakpoint() const;
    // The texts a data row shows now ("Active" as "1" or "0"); empty past the rows.
    std::vector<std::string> row_texts(long row) const;

    bool OnKeyDown(UINT key, UINT flags) override;
    bool DoLButtonDblClk(UINT flags, POINT point) override;
    bool OnContextMenuBuild() override;
    void OnContextMenuPropertiesClick() override;

private:
    CFitBasicModuleBreakpointsServer* m_pServer = nullptr;
};

class CBreakpointsPage : public CVQPropertyPage {
public:
    explicit CBreakpointsPage(CVQSuperDoc* doc);
    ~CBreakpointsPage() override;

    CFitBasicModuleBreakpointsServer* GetServer() const noexcept { return m_pServer.get(); }
    CBreakpointsGrid& GetGrid() noexcept { return m_grid; }
    CVQGridControl& GetGridControl() noexcept { return m_wndGridCtrl; }
    CSuperDocPort* GetDocPort() const noexcept { return m_pPort.get(); }
    CBreakpointsFactory* GetFactory() const noexcept { return m_pFactory.get(); }
    // The list reads the machine's breakpoints again and repaints.
    void Refresh();

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    CVQGridControl m_wndGridCtrl;
    CBreakpointsGrid m_grid;
    std::unique_ptr<CFitBasicModuleBreakpointsServer> m_pServer;
    std::unique_ptr<CSuperDocPort> m_pPort;
    std::unique_ptr<CBreakpointsFactory> m_pFactory;
    CVQSuperDoc* m_pDocument;
};
