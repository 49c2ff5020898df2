#include "script_ide/Watch_frame.h"

#include "script_ide/CDebuggerWnd.h"
#include "script_ide/Watch_list.h"

#include "mfc/afx_menu.h"
#include "mfc/afx_resource.h"
#include "mfc/afx_window_number.h"
#include "vqgrid/grid_items.h"
#include "vqkernel/script_machine.h"
#include "win32/win32_user.h"

namespace {

constexpr UINT icon_resource_type = 3;

// A cell of the watch list: the expression (column 0, typed in place) or the value (column 1) of one
// row, linked to that row's watch and read through the list.
class Watch_cell : public CVQTextGridItem {
public:
    Watch_cell(CWnd* grid, CWatchGrid& owner, int column) : CVQTextGridItem(grid, RECT{}), m_owner(owner) {
        m_nColumn = column;
        SetLinkMode(CCallStackFactory::link_mode);
        SetDataIndex(column == 0 ? CFitBasicWatchSetServer::data_expression
                                 : CFitBasicWatchSetServer::data_value);
        SetEditable(column == 0);
    }
    const char* GetClassName() const noexcept override { return "Watch_cell"; }
    int column() const { return m_nColumn; }

    void Bind(long row) {
        m_nRow = row;
        CFitBasicWatchSetServer* set = m_owner.GetServer();
        link(set ? set->watch(static_cast<int>(row)) : nullptr, 0, 0);
        Update();
    }
    void Update() override {
        CFitBasicWatchSetServer* set = m_owner.GetServer();
        if (!set)
            return;
        variant text{vq_string()};
        if (!set->GetVData(text, GetDataIndex(), m_nRow))
            text = variant(vq_string());
        SetText(std::string(text.ToString().view()));
        variant colour{0};
        if (m_nColumn == 1 && set->GetVData(colour, CFitBasicWatchSetServer::data_colour, m_nRow))
            SetFontColor(static_cast<COLORREF>(colour.ToLong()));
        else
            SetFontColor(0);
    }

protected:
    bool CommitText(const std::string& text) override {
        CFitBasicWatchSetServer* set = m_owner.GetServer();
        if (!set || !set->SetVData(variant(vq_string(std::string_view(text))),
                                   CFitBasicWatchSetServer::data_expression, m_nRow))
            return false;
        // A new expression is worth a value at once while the script stands at a break.
        if (kernel::script::Script_machine* m = set->GetInterpreter(); m && m->depth() > 0)
            set->Evaluate();
        m_owner.refresh();
        return true;
    }

private:
    CWatchGrid& m_owner;
    int m_nColumn = 0;
    long m_nRow = -1;
};

} // namespace

// --- context menu

void (*Debugger_grid_menu::show_properties)() = nullptr;

void Debugger_grid_menu::build(CMenu* menu) {
    if (menu)
        menu->AppendMenu(MF_STRING, properties_command, "Proprietà");
}

bool Debugger_grid_menu::command(UINT id) {
    if (id != properties_command)
        return false;
    if (show_properties)
        show_properties();
    return true;
}

// --- the watch grid

class CWatchGrid::Factory : public Item_factory_with_header_creatots {
public:
    explicit Factory(CWatchGrid& owner) : m_owner(owner) {
        AddColumn(Grid_column{"Expression", "", 150, true, false});
        AddColumn(Grid_column{"Value", "", 250, true, false});
    }
    std::string GetColumnTitle(int all) const override {
        CFitBasicWatchSetServer* set = m_owner.GetServer();
        variant title{vq_string()};
        if (!set || !set->GetVData(title,
                                   all == 0 ? CFitBasicWatchSetServer::data_title
                                            : CFitBasicWatchSetServer::data_value,
                                   -1))
            return {};
        return std::string(title.ToString().view());
    }
    long GetRowsTotal() override {
        CFitBasicWatchSetServer* set = m_owner.GetServer();
        return set ? set->GetPropertiesCount() : 0;
    }
    CVQGridItem* GetItem(int shown, long row) override {
        auto* cell = new Watch_cell(GetGrid(), m_owner, ColumnsShownToAll(shown));
        cell->Bind(row);
        return cell;
    }
    bool UpdateItem(CVQGridItem* item, int shown, long row) override {
        auto* cell = dynamic_cast<Watch_cell*>(item);
        if (!cell || cell->column() != ColumnsShownToAll(shown))
            return false;
        cell->Bind(row);
        return true;
    }

private:
    CWatchGrid& m_owner;
};

CWatchGrid::CWatchGrid() : m_pFactory(std::make_unique<Factory>(*this)) {}

CWatchGrid::~CWatchGrid() {
    Init(nullptr);
}

void CWatchGrid::SetServer(CFitBasicWatchSetServer* set) {
    m_pSet = set;
    Init(m_pFactory.get());
}

void CWatchGrid::refresh() {
    if (!GetSafeHwnd())
        return;
    RereadRows(-1, 1, 1);
    InvalidateGrid(-1, 1);
}

std::vector<std::string> CWatchGrid::row_texts(long row) const {
    std::vector<std::string> texts;
    const int grid_row = DataRowToGridRow(row);
    if (grid_row < 0)
        return texts;
    for (int col = 0; col < 2; ++col) {
        const auto* cell = dynamic_cast<const CVQTextGridItem*>(GetGridItem(col, grid_row));
        texts.push_back(cell ? cell->GetText() : std::string());
    }
    return texts;
}

COLORREF CWatchGrid::row_colour(long row) const {
    const int grid_row = DataRowToGridRow(row);
    auto* cell = grid_row >= 0 ? dynamic_cast<CVQTextGridItem*>(GetGridItem(1, grid_row)) : nullptr;
    return cell ? cell->GetTextObject().GetFontColor() : 0;
}

bool CWatchGrid::OnKeyDown(UINT key, UINT flags) {
    if (m_pSet && key == VK_DELETE) {
        const long row = GetFocusItem() ? GetFocusDataRow() : -1;
        if (row >= 0 && m_pSet->RemoveWatch(static_cast<int>(row) + 1))
            refresh();
        return true;
    }
    if (m_pSet && key == VK_F3) {
        const long row = GetFocusItem() ? GetFocusDataRow() : -1;
        m_pSet->AddWatch(std::string(), true, static_cast<int>(row));
        refresh();
        return true;
    }
    return CFitGrid::OnKeyDown(key, flags);
}

void CWatchGrid::BuildContextMenu(CMenu* menu, POINT point) {
    CFitGrid::BuildContextMenu(menu, point);
    Debugger_grid_menu::build(menu);
}

bool CWatchGrid::OnCommand(UINT id) {
    return Debugger_grid_menu::command(id) || CFitGrid::OnCommand(id);
}

void CCallStackGrid::BuildContextMenu(CMenu* menu, POINT point) {
    CFitGrid::BuildContextMenu(menu, point);
    Debugger_grid_menu::build(menu);
}

bool CCallStackGrid::OnCommand(UINT id) {
    return Debugger_grid_menu::command(id) || CFitGrid::OnCommand(id);
}

// --- the context watch window

const char* const CWatchFrameWnd::class_name = "VQWatchWnd";

BEGIN_MESSAGE_MAP(CWatchFrameWnd, CFrameWnd)
ON_WM_SIZE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CWatchFrameWnd::CWatchFrameWnd(CCreateContext* context, CVQSuperDoc* doc, CDbgWndManager* manager)
    : m_tabs(Multi_tab_ctrl_info{0, 0, 0, 0, 0, context, 0}), m_pDocument(doc), m_pManager(manager),
      m_pSet(std::make_unique<CFitBasicWatchSetServer>(nullptr)) {
    for (const char* name : {"self", "element", "choice", "Target", "UserInput"})
        m_pSet->AddWatch(name, true, -1);
}

CWatchFrameWnd::~CWatchFrameWnd() {
    m_grid.Init(nullptr);
    if (m_grid.GetSafeHwnd())
        m_grid.DestroyWindow();
    if (m_tabs.GetSafeHwnd())
        m_tabs.DestroyWindow();
    if (GetSafeHwnd())
        DestroyWindow();
}

bool CWatchFrameWnd::CreateWatchWindow() {
    WNDCLASSA existing{};
    if (!::GetClassInfoA(nullptr, class_name, &existing)) {
        WNDCLASSA wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = ::DefWindowProcA;
        // NOLINTBEGIN(performance-no-int-to-ptr): resources, system cursors and colours are named by number
        LPCSTR icon = MAKEINTRESOURCE(icon_id);
        wc.hIcon = ::LoadIconA(AfxFindResourceHandle(icon, MAKEINTRESOURCE(icon_resource_type)), icon);
        wc.hCursor = ::LoadCursorA(nullptr, IDC_IBEAM);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        // NOLINTEND(performance-no-int-to-ptr)
        wc.lpszClassName = class_name;
        if (!::RegisterClassA(&wc))
            return false;
    }
    CCreateContext context;
    if (!Create(class_name, "Context watch",
                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                CRect(300, 200, 800, 550), CWnd::FromHandle(::GetDesktopWindow()), nullptr, 0, &context))
        return false;
    CRect client;
    GetClientRect(&client);
    if (!m_tabs.Create(this, client, 1))
        return false;
    m_tabs.InsertTab(0, "Context Watch");
    m_tabs.ActivateTab(0, FALSE);
    if (!m_grid.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, m_tabs.GetPageRect(), &m_tabs, 1302))
        return false;
    m_grid.SetServer(m_pSet.get());
    return true;
}

void CWatchFrameWnd::Show(bool show) {
    if (GetSafeHwnd())
        ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CWatchFrameWnd::refresh() {
    m_pSet->SetInterpreter(m_pManager ? m_pManager->machine() : &kernel::script::Script_machine::current());
    if (kernel::script::Script_machine* m = m_pSet->GetInterpreter(); m && m->depth() > 0)
        m_pSet->Evaluate();
    m_grid.refresh();
}

void CWatchFrameWnd::PostNcDestroy() {
    AfxSetFrameWindowNumber(this, 0);
}

void CWatchFrameWnd::OnSize(UINT type, int cx, int cy) {
    if (!m_tabs.GetSafeHwnd())
        return;
    CFrameWnd::OnSize(type, cx, cy);
    m_tabs.MoveWindow(0, 0, cx, cy);
    if (m_grid.GetSafeHwnd()) {
        const CRect page = m_tabs.GetPageRect();
        m_grid.MoveWindow(page.left, page.top, page.Width(), page.Height());
    }
}

void CWatchFrameWnd::OnClose() {
    if (m_pManager)
        m_pManager->ContextWatchClosed();
    ShowWindow(SW_HIDE);
}
