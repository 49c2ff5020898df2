#include "entity_grids/CTwoColumnTreeFactories.h"

#include "entity_grids/entity_cells.h"

#include "vqgrid/CVQGrid.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/ports/Doc_item.h"

namespace {

// A tree cell of these trees: bound to its row, link mode 4.
void bind_two_column_tree_cell(CFitTreeGridItem* cell, Doc_item* item) {
    cell->link(dynamic_cast<CFitServer*>(item), 0, 0);
    cell->SetRowItem(item ? item->GetQItem() : nullptr);
    cell->SetLinkMode(4);
}

} // namespace

Two_column_tree_factory::Two_column_tree_factory(const Layout& layout) : m_layout(layout) {
    InitCustomColumns(2, 0);
    SetDocPortMode(0);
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
        bind_two_column_tree_cell(tree, item);
        cell = tree;
    } else if (all == 1) {
        cell = new CEntityCheckGridItem();
    }
    if (cell != nullptr)
        UpdateCellItem(shown, cell, item);
    return cell;
}

bool Two_column_tree_factory::UpdateCellItem(int shown, CVQGridItem* cell, Doc_item* item) {
    const int all = ColumnsShownToAll(shown);
    if (cell == nullptr || all < 0 || all > 1)
        return false;
    // The data index is the column's whatever the cell's class.
    cell->SetDataIndex(m_layout.data_index[all]);
    if (all == 0) {
        if (auto* tree = dynamic_cast<CFitTreeGridItem*>(cell)) {
            if (tree->GetRowItem() != (item ? item->GetQItem() : nullptr))
                bind_two_column_tree_cell(tree, item);
            tree->SetTreeStyle(3);
            tree->SetEditable(m_layout.tree_editable);
            tree->Update();
        }
    } else if (auto* check = dynamic_cast<CEntityCheckGridItem*>(cell)) {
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
