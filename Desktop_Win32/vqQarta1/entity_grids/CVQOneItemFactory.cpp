#include "entity_grids/CVQOneItemFactory.h"

#include "vqgrid/CVQGrid.h"
#include "vqgrid/grid_items.h"

namespace {

void make_flat(CVQGridItem* item) {
    if (auto* cell = dynamic_cast<CVQColorGridItem*>(item)) {
        cell->SetDisplayMode(2);
        cell->SetEdgeStyle(0);
    }
    if (item->HasFocus())
        item->SetFocus(false);
    if (item->IsSelected())
        item->SetSelected(false);
}

} // namespace

CVQOneItemFactory::CVQOneItemFactory(CVQGridItem* item) {
    InitCustomColumns(1, 0);
    SetItem(item);
}

CVQOneItemFactory::~CVQOneItemFactory() {
    // The grid lets go of the item while this factory's FreeItem, which never frees it, still answers.
    if (GetGrid() != nullptr)
        GetGrid()->FactoryGone(this);
    delete m_pItem;
}

void CVQOneItemFactory::SetItem(CVQGridItem* item) {
    if (item == m_pItem)
        return;
    CVQGridItem* old = m_pItem;
    m_pItem = item;
    m_bWasServed = item != nullptr && item->GetServer(0) != nullptr;
    // The grid lets go of the old item before it is deleted.
    if (old != nullptr && GetGrid() != nullptr)
        GetGrid()->RemoveItems();
    delete old;
    if (m_pItem != nullptr)
        make_flat(m_pItem);
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 1);
}

CVQGridItem* CVQOneItemFactory::GetItem(int, long row) {
    if (row != 0)
        return nullptr;
    if (m_pItem != nullptr) {
        const bool served = m_pItem->GetServer(0) != nullptr;
        if (m_bWasServed && !served) {
            delete m_pItem;
            m_pItem = nullptr;
        }
        m_bWasServed = served;
    }
    if (m_pItem == nullptr) {
        auto* plain = new CVQColorGridItem(nullptr, RECT{}, 15, 2);
        plain->SetColor(16);
        plain->SetEdgeStyle(0);
        plain->SetDisplayMode(2);
        plain->LockItem(true);
        m_pItem = plain;
    }
    return m_pItem;
}

bool CVQOneItemFactory::UpdateItem(CVQGridItem* item, int shown, long row) {
    // An item that lost its data server is asked for again, and replaced then.
    return item == m_pItem && row == 0 && shown == 0 && !(m_bWasServed && item->GetServer(0) == nullptr);
}

void CVQOneItemFactory::FreeItem(CVQGridItem* item) {
    if (item != m_pItem)
        delete item;
}
