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
    // Items outside the new raster go.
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

bool CVQXYItemFactory::AddItem(std::unique_ptr<CVQGrabedGridItem> item, int col, int row, int colSpan,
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

CVQGrabedGridItem* CVQXYItemFactory::GetFirstItem(int& position) const {
    position = 0;
    return GetNextItem(position);
}

CVQGrabedGridItem* CVQXYItemFactory::GetNextItem(int& position) const {
    if (position < 0 || position >= static_cast<int>(m_items.size())) {
        position = -1;
        return nullptr;
    }
    CVQGrabedGridItem* item = m_items[position].item.get();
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

int CVQXYItemFactory::SendGridMessage(long code) {
    if (m_nMessageCounter >= 1)
        return 0;
    for (const Placement& p : m_items)
        p.item->OnGridMessage(code);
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
    for (const Placement& p : m_items) {
        const int first = grid->DataRowToGridRow(p.row);
        if (first < 0) {
            p.item->SetGrabbedRect(RECT{-1, -1, -1, -1});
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
        p.item->SetGrabbedRect(RECT{cell.left, cell.top, right, bottom});
    }
    SendGridMessage(msg_layout);
}
