#include "vqgrid/CVQXYItemFactory.h"

#include "vqgrid/CVQGrid.h"
#include "vqgrid/grid_items.h"

#include <algorithm>

CVQXYItemFactory::CVQXYItemFactory() = default;

CVQXYItemFactory::~CVQXYItemFactory() {
    // The grid lets go of the items while this factory, which owns them, still answers FreeItem.
    if (GetGrid() != nullptr)
        GetGrid()->FactoryGone(this);
}

void CVQXYItemFactory::SetRaster(std::vector<int> colWidths, std::vector<int> rowHeights) {
    m_colWidths = std::move(colWidths);
    m_rowHeights = std::move(rowHeights);
    // Items outside the new raster go; the grid must not keep pointers to them.
    if (GetGrid() != nullptr)
        GetGrid()->RemoveItems();
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&](const Placement& p) {
                                     return p.col + p.colSpan > static_cast<int>(m_colWidths.size()) ||
                                            p.row + p.rowSpan > static_cast<int>(m_rowHeights.size());
                                 }),
                  m_items.end());
    InitCustomColumns(static_cast<int>(m_colWidths.size()), 0);
    ApplyColumnWidths();
}

void CVQXYItemFactory::ApplyColumnWidths() {
    for (int c = 0; c < static_cast<int>(m_colWidths.size()); ++c)
        SetShownColumnWidth(c, std::max(1, ToPixels(m_colWidths[c])));
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 0, 1);
}

bool CVQXYItemFactory::AddItem(std::unique_ptr<CVQGridItem> item, int col, int row, int colSpan,
                               int rowSpan) {
    if (!item || col < 0 || row < 0 || colSpan < 1 || rowSpan < 1 ||
        col + colSpan > static_cast<int>(m_colWidths.size()) ||
        row + rowSpan > static_cast<int>(m_rowHeights.size()))
        return false;
    for (const Placement& p : m_items)
        if (col < p.col + p.colSpan && p.col < col + colSpan && row < p.row + p.rowSpan &&
            p.row < row + rowSpan)
            return false;
    m_items.push_back(Placement{std::move(item), col, row, colSpan, rowSpan});
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 1);
    return true;
}

CVQGridItem* CVQXYItemFactory::GetFirstItem(int& position) const {
    position = 0;
    return GetNextItem(position);
}

CVQGridItem* CVQXYItemFactory::GetNextItem(int& position) const {
    if (position < 0 || position >= static_cast<int>(m_items.size())) {
        position = -1;
        return nullptr;
    }
    CVQGridItem* item = m_items[position].item.get();
    ++position;
    if (position >= static_cast<int>(m_items.size()))
        position = -1;
    return item;
}

void CVQXYItemFactory::SetZoom(int percent) {
    percent = std::clamp(percent, 10, 1000);
    if (percent == m_nZoom)
        return;
    m_nZoom = percent;
    ApplyColumnWidths();
    SendGridMessage(msg_zoom);
}

void CVQXYItemFactory::SetScaleDivider(int divider) {
    m_nDivider = std::max(1, divider);
    ApplyColumnWidths();
}

int CVQXYItemFactory::ToPixels(int units) const {
    const long long scaled = static_cast<long long>(units) * m_nZoom;
    const long long div = 100LL * m_nDivider;
    return static_cast<int>((scaled + (scaled >= 0 ? div / 2 : -div / 2)) / div);
}

RECT CVQXYItemFactory::GetGrabbedRect(const CVQGridItem* item) const {
    for (const Placement& p : m_items)
        if (p.item.get() == item)
            return p.grabbed;
    return RECT{-1, -1, -1, -1};
}

void CVQXYItemFactory::RemoveAllItems() {
    if (m_items.empty())
        return;
    // The grid must drop its references before the items go.
    if (GetGrid() != nullptr)
        GetGrid()->RemoveItems();
    m_items.clear();
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 1);
}

void CVQXYItemFactory::Tell(CVQGridItem* item, long code) {
    if (auto* grabbed = dynamic_cast<CVQGrabedGridItem*>(item))
        grabbed->OnGridMessage(code);
}

int CVQXYItemFactory::SendGridMessage(long code) {
    if (m_nMessageCounter >= 1)
        return 0;
    for (const Placement& p : m_items)
        Tell(p.item.get(), code);
    return static_cast<int>(m_items.size());
}

const CVQXYItemFactory::Placement* CVQXYItemFactory::PlacementAt(int col, long row) const {
    for (const Placement& p : m_items)
        if (p.col == col && p.row == row)
            return &p;
    return nullptr;
}

CVQGridItem* CVQXYItemFactory::GetItem(int shown, long row) {
    const Placement* p = PlacementAt(shown, row);
    return p ? p->item.get() : nullptr;
}

bool CVQXYItemFactory::UpdateItem(CVQGridItem* item, int shown, long row) {
    const Placement* p = PlacementAt(shown, row);
    return p != nullptr && p->item.get() == item;
}

void CVQXYItemFactory::FreeItem(CVQGridItem* item) {
    // Placed items stay with the factory; anything else (title cells) was made for the grid.
    for (const Placement& p : m_items)
        if (p.item.get() == item)
            return;
    delete item;
}

int CVQXYItemFactory::GetGridRowSize(long row) {
    if (row < 0 || row >= static_cast<long>(m_rowHeights.size()))
        return 0;
    return std::max(1, ToPixels(m_rowHeights[row]));
}

void CVQXYItemFactory::OnGridDrawn() {
    SendGridMessage(msg_drawn);
}

void CVQXYItemFactory::OnLayoutDone() {
    CVQGrid* grid = GetGrid();
    if (grid == nullptr)
        return;
    for (Placement& p : m_items) {
        auto* grabbedItem = dynamic_cast<CVQGrabedGridItem*>(p.item.get());
        const int first = grid->DataRowToGridRow(p.row);
        if (first < 0) {
            p.grabbed = RECT{-1, -1, -1, -1};
            if (grabbedItem != nullptr)
                grabbedItem->SetGrabbedRect(p.grabbed);
            continue;
        }
        const RECT cell = p.item->GetRect();
        int right = cell.right;
        for (int c = 1; c < p.colSpan; ++c)
            right += GetShownColumnWidth(p.col + c);
        int bottom = cell.bottom;
        for (int r = 1; r < p.rowSpan; ++r) {
            const int gr = grid->DataRowToGridRow(p.row + r);
            bottom += gr >= 0 ? grid->GetRealRowSize(gr) : GetGridRowSize(p.row + r);
        }
        p.grabbed = RECT{cell.left, cell.top, right, bottom};
        // Grabbed items paint their span themselves; any other item is given the whole span, and so is
        // a chart, which lies over all of it.
        if (grabbedItem != nullptr) {
            grabbedItem->SetRasterCell(cell);
            grabbedItem->SetGrabbedRect(p.grabbed);
        }
        if (grabbedItem == nullptr || dynamic_cast<CVQXYGridItem*>(grabbedItem) != nullptr)
            p.item->SetRect(p.grabbed);
    }
    SendGridMessage(msg_layout);
}
