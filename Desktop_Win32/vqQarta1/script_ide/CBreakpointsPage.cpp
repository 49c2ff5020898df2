#include "script_ide/CBreakpointsPage.h"

#include "mfc/afx_dialog.h"
#include "mfc/afx_menu.h"
#include "vqgrid/grid_items.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "win32/win32_user.h"

#include <string_view>

namespace {
// The page's identifier (context 0).
constexpr std::uint64_t breakpoints_page_id = 0xFFFFFFDFull;

std::string text_of(const variant& value) {
    return std::string(value.ToString().view());
}
} // namespace

// ---- one row

Breakpoint_row_server::Breakpoint_row_server(CFitBasicModuleBreakpointsServer& list, int row)
    : CFitServer(1, -1, 0, 0, 0), m_list(list), m_nRow(row) {}

int Breakpoint_row_server::GetVData(variant& out, long index) {
    const CFitBasicModuleBreakpointsServer::Entry* e = m_list.entry(m_nRow);
    if (e == nullptr)
        return 0;
    switch (index) {
    case CFitBasicModuleBreakpointsServer::data_module:
        out = variant(vq_string(std::string_view(e->module_name)));
        return 1;
    case CFitBasicModuleBreakpointsServer::data_line:
        out = variant(static_cast<long>(e->line));
        return 1;
    case CFitBasicModuleBreakpointsServer::data_active:
        out = variant(e->active ? 1L : 0L);
        return 1;
    case CFitBasicModuleBreakpointsServer::data_condition:
        out = variant(vq_string(std::string_view(e->condition)));
        return 1;
    default:
        return 0;
    }
}

int Breakpoint_row_server::SetVData(const variant& value, long index) {
    if (m_list.entry(m_nRow) == nullptr)
        return 0;
    switch (index) {
    case CFitBasicModuleBreakpointsServer::data_line: {
        // The typed text is a whole number of a line, read without the locale.
        const std::string text = text_of(value);
        long line = 0;
        std::size_t used = 0;
        try {
            line = std::stol(text, &used, 10);
        } catch (const std::exception&) {
            return 0;
        }
        if (used != text.size() || line < 1 || line > 0x7FFFFFFF)
            return 0;
        return m_list.SetLine(m_nRow, static_cast<int>(line)) ? 1 : 0;
    }
    case CFitBasicModuleBreakpointsServer::data_active:
        return m_list.SetActive(m_nRow, !value.IsEmpty() && value.ToLong() != 0) ? 1 : 0;
    case CFitBasicModuleBreakpointsServer::data_condition:
        return m_list.SetCondition(m_nRow, text_of(value)) ? 1 : 0;
    default:
        return 0;
    }
}

int Breakpoint_row_server::GetDataInfo(CFitDataInfo& info, long index) {
    return m_list.GetDataInfo(info, index);
}

// ---- the factory

CBreakpointsFactory::CBreakpointsFactory() {
    InitCustomColumns(4, 0);
    SetDocPortMode(0);
    SetPlaceholderRow(false);
}

CBreakpointsFactory::~CBreakpointsFactory() = default;

void CBreakpointsFactory::Init(CVQGrid* grid) {
    CVQPortItemFactory::Init(grid);
    if (grid == nullptr)
        return;
    grid->SetHeaderColumnsNo(0);
    grid->SetHeaderRowsNo(1);
    grid->SetColSize(0, 100);
    static constexpr int widths[] = {150, 70, 30, 3000};
    for (int c = 0; c < 4; ++c)
        ShowColumn(c, widths[c], true);
}

std::string CBreakpointsFactory::GetColumnTitle(int column) const {
    return CBreakpointsGrid::GetColumnTitle(column);
}

long CBreakpointsFactory::GetColumnData(int column) {
    static constexpr long data[] = {
        CFitBasicModuleBreakpointsServer::data_module, CFitBasicModuleBreakpointsServer::data_line,
        CFitBasicModuleBreakpointsServer::data_active, CFitBasicModuleBreakpointsServer::data_condition};
    return column >= 0 && column < 4 ? data[column] : -1;
}

Breakpoint_row_server* CBreakpointsFactory::RowServer(long row) {
    if (m_pServer == nullptr || row < 0 || row >= m_pServer->GetPropertiesCount())
        return nullptr;
    while (static_cast<long>(m_rows.size()) <= row)
        m_rows.push_back(
            std::make_unique<Breakpoint_row_server>(*m_pServer, static_cast<int>(m_rows.size())));
    return m_rows[static_cast<std::size_t>(row)].get();
}

long CBreakpointsFactory::GetRowsTotal() {
    return m_pServer != nullptr ? m_pServer->GetPropertiesCount() : 0;
}

CVQGridItem* CBreakpointsFactory::GetItem(int shown, long row) {
    Breakpoint_row_server* server = RowServer(row);
    return server != nullptr ? CreateRowCell(ColumnsShownToAll(shown), server) : nullptr;
}

bool CBreakpointsFactory::UpdateItem(CVQGridItem* item, int shown, long row) {
    Breakpoint_row_server* server = RowServer(row);
    const int column = ColumnsShownToAll(shown);
    if (item == nullptr || server == nullptr || item->GetDataIndex() != GetColumnData(column))
        return false;
    item->link(server, 0, 0);
    item->Update();
    return true;
}

std::uint64_t CBreakpointsFactory::GetRowKey(long row) {
    return RowServer(row) != nullptr ? static_cast<std::uint64_t>(row) + 1 : 0;
}

long CBreakpointsFactory::FindRowByKey(std::uint64_t key) {
    return key >= 1 && static_cast<long>(key) <= GetRowsTotal() ? static_cast<long>(key) - 1 : -1;
}

CVQGridItem* CBreakpointsFactory::CreateCellItem(int shown, long, Doc_item* item) {
    return CreateRowCell(ColumnsShownToAll(shown), dynamic_cast<CFitServer*>(item));
}

bool CBreakpointsFactory::UpdateCellItem(int, CVQGridItem* cell, Doc_item* item) {
    if (cell == nullptr)
        return false;
    cell->link(dynamic_cast<CFitServer*>(item), 0, 0);
    cell->Update();
    return true;
}

CVQGridItem* CBreakpointsFactory::CreateRowCell(int column, CFitServer* row_server) {
    CVQColorGridItem* cell = nullptr;
    if (column == 2)
        cell = new CFitCheckGridItem(GetGrid(), RECT{});
    else if (column >= 0 && column < 4)
        cell = new CFitTextGridItem(GetGrid(), RECT{});
    else
        return nullptr;
    cell->link(row_server, 0, 0);
    cell->SetLinkMode(link_mode);
    cell->SetDataIndex(GetColumnData(column));
    // The cells of the writable columns take edits.
    CFitDataInfo info;
    if (row_server != nullptr && row_server->GetDataInfo(info, GetColumnData(column)) != 0)
        cell->SetEditable(info.IsEnabled() && !info.IsReadOnly());
    cell->Update();
    return cell;
}

// ---- the grid

void (*CBreakpointsGrid::show_properties)() = nullptr;

CBreakpointsGrid::CBreakpointsGrid() = default;

CBreakpointsGrid::~CBreakpointsGrid() {
    Init(nullptr);
}

std::string CBreakpointsGrid::GetColumnTitle(int column) {
    static const char* const titles[] = {"Module", "Line", "Active", "Condition"};
    return column >= 0 && column < 4 ? titles[column] : "";
}

int CBreakpointsGrid::FocusedBreakpoint() const {
    CVQGridItem* item = GetFocusItem();
    if (item == nullptr)
        return -1;
    auto* row = dynamic_cast<Breakpoint_row_server*>(item->GetServer(0));
    return row != nullptr ? row->row() : -1;
}

std::vector<std::string> CBreakpointsGrid::row_texts(long row) const {
    std::vector<std::string> texts;
    const int grid_row = DataRowToGridRow(row);
    if (grid_row < 0)
        return texts;
    for (int col = 0; col < 4; ++col) {
        const CVQGridItem* cell = GetGridItem(col, grid_row);
        texts.push_back(cell != nullptr ? cell->GetItemText() : std::string());
    }
    return texts;
}

bool CBreakpointsGrid::OnKeyDown(UINT key, UINT flags) {
    if (key != VK_DELETE)
        return CBaseGrid::OnKeyDown(key, flags);
    const int row = FocusedBreakpoint();
    if (m_pServer != nullptr && row >= 0 && m_pServer->DeleteBreakpoint(row)) {
        RereadRows(-1, 1, 1);
        InvalidateGrid(-1, 1);
    }
    return true;
}

bool CBreakpointsGrid::DoLButtonDblClk(UINT flags, POINT point) {
    CBaseGrid::DoLButtonDblClk(flags, point);
    if (const int row = FocusedBreakpoint(); m_pServer != nullptr && row >= 0)
        m_pServer->ShowBreakpoint(row);
    return true;
}

bool CBreakpointsGrid::OnContextMenuBuild() {
    CBaseGrid::OnContextMenuBuild();
    return true;
}

void CBreakpointsGrid::OnContextMenuPropertiesClick() {
    if (show_properties != nullptr)
        show_properties();
}

// ---- the page

CBreakpointsPage::CBreakpointsPage(CVQSuperDoc* doc)
    : CVQPropertyPage(IDD_DBG_BREAKPOINTS),
      m_pServer(std::make_unique<CFitBasicModuleBreakpointsServer>(nullptr, nullptr)),
      m_pPort(std::make_unique<CSuperDocPort>(nullptr)), m_pFactory(std::make_unique<CBreakpointsFactory>()),
      m_pDocument(doc) {
    SetPageIdentifier(breakpoints_page_id);
    if (doc != nullptr)
        m_pServer->SetInterpreter(doc->GetBasicInterpreter());
    m_grid.SetServer(m_pServer.get());
    // The port lists no document; its rows are the server's.
    m_pPort->link(m_pServer.get(), 0, 0);
    m_pPort->SetViewNo(0, -1);
    m_pFactory->SetServer(m_pServer.get());
    m_pFactory->SetDocPort(m_pPort.get());
    link(&m_grid, 0, -10);
    SetDynCtrl(IDC_DBG_BREAKPOINTS_GRID, 0, 100, 0, 100, TRUE);
}

CBreakpointsPage::~CBreakpointsPage() {
    // The grid lets its cells go before the rows and the list they read.
    m_grid.Init(nullptr);
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.DestroyWindow();
    m_pPort.reset();
    m_pServer.reset();
}

void CBreakpointsPage::DoDataExchange(CDataExchange* pDX) {
    CVQPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DBG_BREAKPOINTS_GRID, m_wndGridCtrl);
}

BOOL CBreakpointsPage::OnInitDialog() {
    CVQPropertyPage::OnInitDialog();
    // The grid's window needs its host's: the host is the template's control, subclassed just now.
    m_wndGridCtrl.SetGridStyle(WS_VSCROLL | WS_HSCROLL);
    m_wndGridCtrl.InitGrid(m_pFactory.get(), &m_grid, 0, 0);
    return FALSE;
}

void CBreakpointsPage::Refresh() {
    m_pServer->MarkChanged();
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.RereadRows(-1, 1, 1);
    if (GetSafeHwnd() != nullptr)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    m_grid.InvalidateGrid(0, 1);
}
