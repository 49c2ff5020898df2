// A factory of one cell: the grid of a combo-style host (the date, palette and entity combos) shows the
// one item it holds in row 0 and nothing in other rows. The factory owns the item; the grid handing it
// back frees nothing.
#pragma once

#include "vqgrid/CVQItemFactory.h"

class CVQGridItem;

class CVQOneItemFactory : public Item_factory_with_header_creatots {
public:
    explicit CVQOneItemFactory(CVQGridItem* item = nullptr);
    ~CVQOneItemFactory() override;
    CVQOneItemFactory(const CVQOneItemFactory&) = delete;
    CVQOneItemFactory& operator=(const CVQOneItemFactory&) = delete;

    // Takes the item, deleting the one held before; the new one is drawn flat (display mode 2, no
    // edges) and starts neither focused nor selected.
    void SetItem(CVQGridItem* item);
    // The item held (null for none).
    CVQGridItem* GetItem() const noexcept { return m_pItem; }
    long GetRowsTotal() override { return 1; }
    // Row 0 gives the item. An item that was linked to a data server and lost it is deleted and a plain
    // locked colour cell stands in its place; with none held, that plain cell is made too.
    CVQGridItem* GetItem(int shown, long row) override;
    bool UpdateItem(CVQGridItem* item, int shown, long row) override;
    // The one item stays the factory's; anything else (the title cells) was made by the grid's asking.
    void FreeItem(CVQGridItem* item) override;

private:
    CVQGridItem* m_pItem = nullptr;
    bool m_bWasServed = false; // the item had a data server when it was last asked for
};
