#include "entity_grids/CSuperExplorerIF.h"

#include "entity_grids/entity_cells.h"

#include "figura/CEntityDocItem.h"
#include "mfc/afx_resource.h"
#include "mfc/afx_string.h"
#include "vqgrid/CFitGrid.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_item.h"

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
    CFitTreeGridItem* cell = nullptr;
    if (auto* entity = dynamic_cast<CEntityDocItem*>(item)) {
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

// ---- The two-column trees

Two_column_tree_factory::Two_column_tree_factory(const Layout& layout) : m_layout(layout) {
    InitCustomColumns(2, 0);
}

std::string Two_column_tree_factory::GetColumnTitle(int all) const {
    return all >= 0 && all < 2 ? m_layout.titles[all] : std::string();
}

void Two_column_tree_factory::Init(CVQGrid* grid) {
    CVQPortItemFactory::Init(grid);
    if (grid == nullptr || m_layout.widths[0] <= 0)
        return;
    grid->SetHeaderColumnsNo(0);
    grid->SetHeaderRowsNo(1);
    grid->SetRowSize(-1, 1);
    ShowColumn(0, m_layout.widths[0], true);
    ShowColumn(1, m_layout.widths[1], true);
}

bool Two_column_tree_factory::IsCheckEditable(Doc_item*) const {
    return true;
}

CVQGridItem* Two_column_tree_factory::CreateCellItem(int shown, long, Doc_item* item) {
    const int all = ColumnsShownToAll(shown);
    CVQGridItem* cell = nullptr;
    if (all == 0) {
        auto* tree = new CFitTreeGridItem(nullptr, RECT{}, {});
        tree->SetTreeOption(0x10, false);
        bind_tree_cell(tree, item);
        cell = tree;
    } else if (all == 1) {
        cell = new CFitCheckGridItem();
    }
    if (cell != nullptr)
        UpdateCellItem(shown, cell, item);
    return cell;
}

bool Two_column_tree_factory::UpdateCellItem(int shown, CVQGridItem* cell, Doc_item* item) {
    const int all = ColumnsShownToAll(shown);
    if (cell == nullptr || all < 0 || all > 1)
        return false;
    cell->SetDataIndex(m_layout.data_index[all]);
    if (all == 0) {
        if (auto* tree = dynamic_cast<CFitTreeGridItem*>(cell)) {
            if (tree->GetRowItem() != (item ? item->GetQItem() : nullptr))
                bind_tree_cell(tree, item);
            tree->SetTreeStyle(3);
            tree->SetEditable(m_layout.tree_editable);
            tree->Update();
        }
    } else if (auto* check = dynamic_cast<CFitCheckGridItem*>(cell)) {
        check->SetRowItem(item ? item->GetQItem() : nullptr);
        check->SetEditable(IsCheckEditable(item));
        check->Update();
    }
    return true;
}

CInvariantsWizardItemFactory::CInvariantsWizardItemFactory()
    : Two_column_tree_factory(*[] {
          static const Layout layout{
              "InvariantsWizard", {"Predefined operations", "Add"}, 5022, {115000, 170120}, true, {300, 300}};
          return &layout;
      }()) {
    SetFocusVirtual(true);
}

CTreeWatchItemFactory::CTreeWatchItemFactory()
    : Two_column_tree_factory(*[] {
          static const Layout layout{"NewWatchesTree", {"Watches", ""}, 5019, {115101, 142165}, true,
                                     {180, 10}};
          return &layout;
      }()) {}

CTypePropertyIF::CTypePropertyIF()
    : Two_column_tree_factory(*[] {
          static const Layout layout{"TypePropertyTree", {"", ""}, 5021, {115000, 170020}, false, {0, 0}};
          return &layout;
      }()) {}

bool CTypePropertyIF::IsCheckEditable(Doc_item* item) const {
    return item != nullptr && item->GetQItem() != nullptr;
}
