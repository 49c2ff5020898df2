#include "forms/CGridToolForGridItem.h"

#include "controls/Modal_counter_guard.h"
#include "forms/cell_on_screen.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/entity_cells.h"

#include "vqframe/CVQMDIFrame.h"
#include "vqgrid/CFitGrid.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqgrid/grid_items.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/ports/Vector_doc_port.h"
#include "vqkernel/qItem.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <memory>

namespace {
// One cell tool is open at a time: its EndTool must not run again while it tells its cell, and the
// opener keeps the modeless one to find it again.
bool ending_tool = false;
CGridToolForGridItem* current_tool = nullptr;
CGridToolForGridItem* modal_tool = nullptr;

// One choice of a list cell as a row of its drop-down: the element it offers (none for a value, the
// empty choice or the entry that makes a new element) and the texts the cell lists for it.
class Choice_entry : public Doc_item {
public:
    Choice_entry(qItem* item, std::vector<std::string> texts) : texts(std::move(texts)), m_item(item) {}
    qItem* GetQItem() const override { return m_item.get(); }

    const std::vector<std::string> texts;

private:
    qItemPtr m_item;
};

// The port of a list cell's choices, in the order the cell lists them. An incremental search matches
// the start of a choice's first text.
class Choice_port : public Vector_doc_port<CVQDocPort, Choice_entry> {
public:
    Choice_port(CListGridItem& cell, const std::vector<Cell_drop_down::Entry>& entries) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Cell_drop_down::Entry& e = entries[i];
            add_row(std::make_unique<Choice_entry>(cell.GetChoiceItem(static_cast<int>(i)),
                                                   e.columns.empty() ? std::vector<std::string>{e.text}
                                                                     : e.columns));
        }
    }
    // The type of the elements offered: the first element's; null when the choices are values.
    qType* GetEntityType() const {
        for (const auto& e : rows())
            if (qItem* item = e->GetQItem())
                return item->get_type();
        return nullptr;
    }

protected:
    vq_string get_search_value(Doc_item* item) override {
        const auto* entry = dynamic_cast<const Choice_entry*>(item);
        return vq_string(entry != nullptr && !entry->texts.empty() ? entry->texts.front() : std::string());
    }
};

// The entity factory of the drop-down: its rows are the choices' port, with the port's element type
// and no property columns; each cell shows, read-only, the text the list cell gave its choice.
class Choice_factory : public CEntityItemFactory {
public:
    explicit Choice_factory(Choice_port& port) : CEntityItemFactory(nullptr, port.GetEntityType(), 0) {
        SetPlaceholderRow(false);
    }
    CVQGridItem* CreateCellItem(int shown, long, Doc_item* item) override {
        auto* cell = new CVQTextGridItem(GetGrid(), RECT{}, text_of(shown, item));
        cell->SetEditable(false);
        return cell;
    }
    bool UpdateCellItem(int shown, CVQGridItem* cell, Doc_item* item) override {
        auto* text = dynamic_cast<CVQTextGridItem*>(cell);
        if (text == nullptr)
            return false;
        text->SetText(text_of(shown, item));
        return true;
    }

private:
    std::string text_of(int shown, Doc_item* item) const {
        const auto* entry = dynamic_cast<const Choice_entry*>(item);
        const int all = ColumnsShownToAll(shown);
        return entry != nullptr && all >= 0 && all < static_cast<int>(entry->texts.size())
                   ? entry->texts[static_cast<std::size_t>(all)]
                   : std::string();
    }
};

// The choices of a list cell, one per row, read-only. A press on a choice focuses it and asks the
// tool to close with it.
class Choice_grid : public CVQGrid {
public:
    static constexpr int row_height = 18;
    static constexpr int most_rows_shown = 10;

    Choice_grid(CListGridItem& cell, const std::vector<Cell_drop_down::Entry>& entries, int current)
        : m_port(cell, entries), m_factory(m_port), m_initialRow(current) {
        const std::size_t columns = column_count(entries);
        for (std::size_t c = 0; c < columns; ++c) {
            // The first column shows the choice itself, the others what the cell lists of it.
            CEntityFactoryColumn column;
            column.name = c == 0 ? "Item" : "Column" + std::to_string(c + 1);
            column.expression = "self";
            column.flags = c == 0 ? CEntityFactoryColumn::item_column_flags : 0;
            m_factory.AddEntityColumn(column);
        }
        m_factory.SetDocPort(&m_port);
        SetHeaderRowsNo(0);
        SetRowSize(-1, row_height);
        SetUIMode(3);
        SetScrollBars(WS_VSCROLL);
        Init(&m_factory);
    }
    ~Choice_grid() override { Init(nullptr); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_LBUTTONDOWN) {
            const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            int col = -1, row = -1;
            const bool onChoice = PosToItem(p, col, row) && GridRowToDataRow(row) >= 0;
            const LRESULT answer = CVQGrid::WindowProc(message, wParam, lParam);
            if (onChoice && GetFocusDataRow() >= 0 && GetMessageTarget() != nullptr)
                GetMessageTarget()->SendMessage(CVQGridTool::end_tool_message, 0x10, 0);
            return answer;
        }
        const LRESULT answer = CVQGrid::WindowProc(message, wParam, lParam);
        // The current choice comes forward once the grid has its size.
        if (message == WM_SIZE && m_initialRow >= 0 && GetLoadedRowsNo() > 0) {
            SetFocusToData(0, m_initialRow);
            m_initialRow = -1;
        }
        return answer;
    }

    // Choices shown in columns give each its own; else one column holds the texts.
    static std::size_t column_count(const std::vector<Cell_drop_down::Entry>& entries) {
        std::size_t n = 1;
        for (const Cell_drop_down::Entry& e : entries)
            n = std::max(n, e.columns.size());
        return n;
    }
    // Pixels a column needs for its longest text.
    static std::vector<int> column_widths(const std::vector<Cell_drop_down::Entry>& entries) {
        std::vector<int> widths(column_count(entries), 40);
        for (const Cell_drop_down::Entry& e : entries)
            for (std::size_t c = 0; c < e.columns.size(); ++c)
                widths[c] = std::max(widths[c], static_cast<int>(e.columns[c].size()) * 7 + 12);
        return widths;
    }

private:
    // The port outlives the factory that reads it.
    Choice_port m_port;
    Choice_factory m_factory;
    int m_initialRow;
};

bool open_list_drop_down(CListGridItem& cell, const std::vector<Cell_drop_down::Entry>& entries, int current,
                         int& chosen) {
    Choice_grid grid(cell, entries, current);
    const RECT r = cell.GetRect();
    const SIZE combo = cell.GetComboSize();
    const int rows = std::clamp(static_cast<int>(entries.size()), 1, Choice_grid::most_rows_shown);
    // The tool's sizing frame and the grid control's border lie round the rows.
    const int frame_cx = 2 * ::GetSystemMetrics(SM_CXSIZEFRAME) + 6;
    const int frame_cy = 2 * ::GetSystemMetrics(SM_CYSIZEFRAME) + 6;
    const bool scrolls = static_cast<int>(entries.size()) > rows;
    const int bar = scrolls ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
    std::vector<int> widths = Choice_grid::column_widths(entries);
    int columns_cx = 0;
    for (int w : widths)
        columns_cx += w;
    // Several columns take the room their texts need, the cell's width at least.
    const LONG wide = widths.size() > 1 ? columns_cx + frame_cx + bar : 0;
    const SIZE requested{std::max<LONG>(combo.cx > 0 ? combo.cx : r.right - r.left, wide),
                         combo.cy > 0 ? combo.cy : rows * Choice_grid::row_height + frame_cy};
    if (widths.size() > 1) {
        // What is left over goes to the last column.
        widths.back() += std::max<int>(0, requested.cx - frame_cx - bar - columns_cx);
        for (std::size_t c = 0; c < widths.size(); ++c)
            grid.SetColSize(static_cast<int>(c), widths[c]);
    } else {
        grid.SetColSize(-1, requested.cx - frame_cx - bar);
    }
    chosen = -1;
    const int answer = CGridToolForGridItem::OpenForCell(cell, &grid, 0, "", requested);
    if (answer != IDOK)
        return false;
    chosen = static_cast<int>(grid.GetFocusDataRow());
    return chosen >= 0;
}
} // namespace

BEGIN_MESSAGE_MAP(CGridToolForGridItem, CVQGridTool)
ON_MESSAGE(WM_ACTIVATEAPP, OnActivateApp)
END_MESSAGE_MAP()

CGridToolForGridItem::CGridToolForGridItem(CVQGraphObject* object, CWnd* parent)
    : CVQGridTool(parent), m_object(object) {
    ending_tool = false;
}

CGridToolForGridItem::~CGridToolForGridItem() {
    LockFocusPropagation(false);
    if (current_tool == this)
        current_tool = nullptr;
}

CGridToolForGridItem* CGridToolForGridItem::GetCurrentTool() {
    return current_tool;
}

CGridToolForGridItem* CGridToolForGridItem::GetModalTool() {
    return modal_tool;
}

void CGridToolForGridItem::InstallListCellOpener() {
    set_list_drop_down_opener(open_list_drop_down);
}

CListGridItem* CGridToolForGridItem::GetCell() const {
    return m_object != nullptr ? dynamic_cast<CListGridItem*>(m_object->GetParent()) : nullptr;
}

void CGridToolForGridItem::LockFocusPropagation(bool lock) {
    if (lock) {
        if (!m_lockTaken)
            m_savedLock = CVQMDIFrame::s_bLockFocusPropagating;
        CVQMDIFrame::s_bLockFocusPropagating = true;
        m_lockTaken = true;
    } else if (m_lockTaken) {
        CVQMDIFrame::s_bLockFocusPropagating = m_savedLock;
        m_lockTaken = false;
    }
}

BOOL CGridToolForGridItem::OnInitDialog() {
    CVQGridTool::OnInitDialog();
    if ((GetToolFlags() & start_search) != 0 && !GetToolText().IsEmpty())
        if (auto* grid = dynamic_cast<CFitGrid*>(GetGrid()))
            grid->StartISearch(static_cast<const char*>(GetToolText()), 1);
    return TRUE;
}

void CGridToolForGridItem::RefreshCell() {
    CListGridItem* cell = GetCell();
    if (cell == nullptr)
        return;
    cell->InvalidateItem();
    if (HWND grid = vqgrid::grid_window(*cell); grid != nullptr && ::IsWindow(grid))
        ::SetFocus(grid);
}

bool CGridToolForGridItem::EndTool(bool ok, bool byMouse) {
    if (GetSafeHwnd() != nullptr && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (ending_tool || GetSafeHwnd() == nullptr)
        return false;
    ending_tool = true;
    if (IsModeless()) {
        const HWND self = m_hWnd;
        if (CListGridItem* cell = GetCell()) {
            if (ok)
                cell->OnDropDownAccepted(byMouse);
            else
                cell->OnDropDownCancelled(byMouse);
        }
        // The cell's handlers may have closed the tool themselves.
        if (!::IsWindow(self)) {
            ending_tool = false;
            return false;
        }
        if (CListGridItem* cell = GetCell())
            cell->OnDropDownClosed();
        RefreshCell();
        LockFocusPropagation(false);
        DestroyWindow(); // PostNcDestroy deletes the tool: nothing of it is touched after this
        ending_tool = false;
        return true;
    }
    CListGridItem* cell = GetCell();
    if (cell != nullptr && !cell->CanCloseDropDown(ok)) {
        ending_tool = false;
        return false;
    }
    ending_tool = false;
    return CVQGridTool::EndTool(ok, byMouse);
}

void CGridToolForGridItem::PostNcDestroy() {
    CVQGridTool::PostNcDestroy();
    if (IsModeless())
        delete this;
}

LRESULT CGridToolForGridItem::OnActivateApp(WPARAM wParam, LPARAM) {
    if (wParam == 0)
        EndTool(false, false);
    return 0;
}

int CGridToolForGridItem::OpenForCell(CListGridItem& cell, CVQGrid* grid, std::uint32_t flags,
                                      const CString& text, SIZE requested) {
    HWND gridWnd = nullptr;
    const RECT r = cell_on_screen(cell, gridWnd);
    CWnd* parent = gridWnd != nullptr ? CWnd::FromHandle(gridWnd) : nullptr;
    auto* tool = new CGridToolForGridItem(&cell.GetDropDownButton(), parent);
    tool->SetToolInfo(0, flags, text);
    tool->SetCellRect(r);
    tool->SetRequestedSize(requested);
    tool->SetGrid(grid);
    Modal_counter_guard guard;
    if ((flags & modeless_cell_tool) != 0) {
        tool->LockFocusPropagation(true);
        if (!tool->Create(parent)) {
            delete tool;
            return -1;
        }
        current_tool = tool;
        tool->ShowWindow(SW_SHOW);
        return 0;
    }
    const bool saved = CVQMDIFrame::s_bLockFocusPropagating;
    CVQMDIFrame::s_bLockFocusPropagating = true;
    CGridToolForGridItem* const outer = modal_tool;
    modal_tool = tool;
    const int result = static_cast<int>(tool->DoModal());
    modal_tool = outer;
    CVQMDIFrame::s_bLockFocusPropagating = saved;
    delete tool;
    if (result == -1)
        return -1;
    if (result == IDOK)
        cell.OnDropDownAccepted(true);
    else
        cell.OnDropDownCancelled(false);
    cell.OnDropDownClosed();
    cell.InvalidateItem();
    if (gridWnd != nullptr && ::IsWindow(gridWnd))
        ::SetFocus(gridWnd);
    return result;
}
