// Cells of chart grids that show a whole spreadsheet or a histogram.
#include "document/CRureVevDoc.h"

#include "figura/grid_item.h"

namespace {

// The words a chart cell of either kind is made with.
constexpr int chart_cell_first_word = 1;
constexpr int chart_cell_second_word = 2;

// The planning library's own grid item, which the histogram creator leaves in place.
constexpr const char* planning_grid_item_class = "CVorelGridItem";

} // namespace

CVQGridItem* CRureVevDoc::CreateSpreadsheetXYCell(CVQGridItem* pCurrent) {
    if (pCurrent != nullptr && pCurrent->IsExactly("Spreadsheet_xy_cell"))
        return pCurrent;
    return new (std::nothrow)
        Spreadsheet_xy_cell(nullptr, RECT{0, 0, 0, 0}, chart_cell_first_word, chart_cell_second_word);
}

CVQGridItem* CRureVevDoc::CreateHistogramXYCell(CVQGridItem* pCurrent) {
    if (pCurrent != nullptr && pCurrent->IsExactly(planning_grid_item_class))
        return pCurrent;
    return new (std::nothrow)
        Histogram_xy_cell(nullptr, RECT{0, 0, 0, 0}, chart_cell_first_word, chart_cell_second_word);
}
