// The draw area of a graphic grid item: it shows the item's drawing on the grid's window, over the
// cell, and knows the item it belongs to.
#pragma once

#include "figura/CDrawArea.h"

class CGraphicItem;

class Graphic_item_area : public CDrawArea {
public:
    explicit Graphic_item_area(CGraphicItem& item) : m_item(item) {}
    CGraphicItem& GetGraphItem() const noexcept { return m_item; }

private:
    CGraphicItem& m_item;
};
