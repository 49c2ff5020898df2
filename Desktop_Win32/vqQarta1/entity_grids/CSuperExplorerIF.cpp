#include "entity_grids/CSuperExplorerIF.h"

#include "entity_grids/entity_cells.h"

#include "figura/CEntityDocItem.h"
#include "mfc/afx_resource.h"
#include "mfc/afx_string.h"
#include "vqgrid/CFitGrid.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

// The tail every tree cell of these factories goes through: bound to its row, link mode 4.
void bind_tree_cell(CFitTreeGridItem* cell, Doc_item* item) {
    auto* server = dynamic_cast<CFitServer*>(item);
    cell->link(server, 0, 0);
    cell->SetRowItem(item ? item->GetQItem() : nullptr);
    cell->SetLinkMode(4);
}

} // namespace

// ---- CSuperExplorerIF

CSuperExplorerIF::CSuperExplorerIF() {
    InitCustomColumns(1, 0);
}

CSuperExplorerIF::~CSuperExplorerIF() {
    if (GetGrid() != nullptr)
        GetGrid()->FactoryGone(this);
    m_portUser.link(nullptr, 0, 0);
}

void CSuperExplorerIF::SetDocPort(CVQDocPort* port) {
    m_portUser.link(port, 0, 0);
    CVQPortItemFactory::SetDocPort(port);
}

void CSuperExplorerIF::SetOptions(unsigned long bits, bool on) {
    m_options = on ? (m_options | bits) : (m_options & ~bits);
}

std::string CSuperExplorerIF::GetColumnTitle(int) const {
    return {};
}

CVQGridItem* CSuperExplorerIF::CreateHeaderRowItem(int shown) {
    if (!IsHeaderHidden())
        return CVQPortItemFactory::CreateHeaderRowItem(shown);
    CString text(default_header_text);
    CString loaded;
    if (AfxLoadString(header_string_id, loaded) && !loaded.IsEmpty())
        text = loaded;
    auto* cell = new CVQTextGridItem(nullptr, RECT{}, static_cast<const char*>(text));
    cell->SetEditable(false);
    return cell;
}

CVQGridItem* CSuperExplorerIF::CreateCellItem(int shown, long, Doc_item* item) {
    if (auto* node = dynamic_cast<CSuperDocItem*>(item))
        node->SetRefreshTree(dynamic_cast<CFitClient*>(GetGrid()));
    if (shown != 0 || item == nullptr)
        return nullptr;
    // An entity cell only for a node whose innermost level is marked as an item and is held by an
    // entity communicator; every other row gets a plain tree cell.
    auto* node = dynamic_cast<CSuperDocItem*>(item);
    Doc_item* innermost = node != nullptr && (node->GetLastMarks() & CSuperDocItem::mark_item) != 0
                              ? node->GetLastDocItem()
                              : nullptr;
    CFitTreeGridItem* cell = nullptr;
    if (auto* entity = dynamic_cast<CEntityDocItem*>(innermost)) {
        auto* tree = new CEntityTreeGridItem(nullptr, nullptr, 0, RECT{}, {});
        tree->SetItemMode(2);
        tree->ShowRowItem(entity->GetQItem());
        tree->SetEditable(false);
        cell = tree;
    } else {
        cell = new CFitTreeGridItem(nullptr, RECT{}, {});
    }
    bind_tree_cell(cell, item);
    UpdateCellItem(shown, cell, item);
    return cell;
}

bool CSuperExplorerIF::UpdateCellItem(int shown, CVQGridItem* cell, Doc_item* item) {
    if (shown != 0 || cell == nullptr)
        return shown != 0;
    cell->SetDataIndex(tree_data_index);
    auto* tree = dynamic_cast<CFitTreeGridItem*>(cell);
    if (tree == nullptr)
        return true;
    if (tree->GetRowItem() != (item ? item->GetQItem() : nullptr)) {
        bind_tree_cell(tree, item);
        // A cell kept from another row shows this row's item.
        if (auto* entity = dynamic_cast<CEntityTreeGridItem*>(tree); entity != nullptr && item != nullptr)
            entity->ShowRowItem(item->GetQItem());
    }
    tree->SetTreeStyle(3);
    tree->SetEdgeStyle(0);
    tree->SetEditable(false);
    tree->SetTreeOption(0x10, (m_options & option_tree_0x10) != 0);
    CNodeViewInfo info;
    if (auto* port = dynamic_cast<CVQTreeDocPort*>(GetDocPort());
        port != nullptr && port->GetViewInfo(item, info))
        tree->ApplyExpansionBits(info);
    tree->Update();
    return true;
}

void CSuperExplorerIF::RecallDocPortState() {
    if (auto* port = dynamic_cast<CVQTreeDocPort*>(GetDocPort())) {
        port->RestoreState();
        if (GetGrid() != nullptr)
            GetGrid()->RereadRows(-1, 1, 1);
    }
}

void CSuperExplorerIF::RefreshGridContents(int now, long row) {
    CVQGrid* grid = GetGrid();
    auto* fit = dynamic_cast<CFitGrid*>(grid);
    if (fit == nullptr || now != 0) {
        if (grid != nullptr)
            grid->RereadRows(-1, 1, 1);
        return;
    }
    m_refreshRow = row;
    if (m_refreshRow == -1 && grid->GetLoadedRowsNo() > 0)
        m_refreshRow = grid->GetTopRow();
    CPostFocusSruct request;
    request.code = CPostFocusSruct::code_refresh_at;
    fit->PostFocus(request, 0);
}

bool CSuperExplorerIF::OnDocPortChange(bool bNew, CVQDocPort* port) {
    // The factory's own port (the one given, when there is none yet) re-reads this grid.
    if (port != nullptr && GetDocPort() == nullptr)
        SetDocPort(port);
    if (bNew)
        if (auto* super = dynamic_cast<CSuperDocPort*>(GetDocPort()))
            super->SetGridServer(dynamic_cast<CFitServer*>(GetGrid()));
    return GetDocPort() != nullptr;
}

void CSuperExplorerIF::SetupScrollers() {
    CVQPortItemFactory::SetupScrollers();
    CVQGrid* grid = GetGrid();
    CVQDocPort* port = GetDocPort();
    long first = 0;
    long last = -1;
    if (!GetWholeListScrollRange(first, last))
        return;
    SCROLLINFO si = ScrollRangeInfo(SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, first, last);
    si.nPage = static_cast<UINT>(std::max(0, grid->GetRowNo() - grid->GetHeaderRowsNo() - 1));
    si.nPos = 0;
    if (Doc_item* top = GetTopRowDocItem()) {
        const long position = port->GetScrollPosition(top, GetContext());
        si.nPos = static_cast<int>(std::max(0L, position));
    }
    ::SetScrollInfo(grid->m_hWnd, SB_VERT, &si, TRUE);
}

bool CSuperExplorerIF::ScrollVTo(long position, int bar) {
    auto* fit = dynamic_cast<CFitGrid*>(GetGrid());
    CVQDocPort* port = GetDocPort();
    if (fit != nullptr && fit->m_hWnd != nullptr && port != nullptr)
        if (Doc_item* target = port->GetItemAtScrollPosition(position, GetContext())) {
            // The rows are read again from the node at the new place, which comes on top.
            fit->RefreshFromRow(target, position);
            // Places of the whole tree are no rows of the grid's: the grid does not scroll by them too.
            return true;
        }
    return CVQPortItemFactory::ScrollVTo(position, bar);
}
