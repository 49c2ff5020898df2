// Cells of chart grids that show a whole spreadsheet or a histogram.
#include "document/CRureVevDoc.h"

#include "histograms/Histogram_xy_cell.h"

#include "vqgrid/grid_items.h"

#include <atomic>

namespace {

// The words a chart cell of either kind is made with.
constexpr int chart_cell_first_word = 1;
constexpr int chart_cell_second_word = 2;

// The planning library's own grid item, which the histogram creator leaves in place.
constexpr const char* planning_grid_item_class = "CVorelGridItem";

constexpr const char* spreadsheet_cell_class = "Spreadsheet_xy_cell";

std::atomic<CRureVevDoc::Spreadsheet_xy_cell_creator> spreadsheet_cell_creator{nullptr};

} // namespace

CVQGridItem* CRureVevDoc::CreateSpreadsheetXYCell(CVQGridItem* pCurrent) {
    if (pCurrent != nullptr && pCurrent->IsExactly(spreadsheet_cell_class))
        return pCurrent;
    if (Spreadsheet_xy_cell_creator creator = spreadsheet_cell_creator.load())
        return creator();
    return new (std::nothrow)
        Spreadsheet_xy_cell(nullptr, RECT{0, 0, 0, 0}, chart_cell_first_word, chart_cell_second_word);
}

void CRureVevDoc::SetSpreadsheetXYCellCreator(Spreadsheet_xy_cell_creator creator) noexcept {
    spreadsheet_cell_creator.store(creator);
}

CRureVevDoc::Spreadsheet_xy_cell_creator CRureVevDoc::GetSpreadsheetXYCellCreator() noexcept {
    return spreadsheet_cell_creator.load();
}

CVQGridItem* CRureVevDoc::CreateHistogramXYCell(CVQGridItem* pCurrent) {
    if (pCurrent != nullptr && pCurrent->IsExactly(planning_grid_item_class))
        return pCurrent;
    return histograms::Histogram_xy_cell::create();
}
