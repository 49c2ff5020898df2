// XY grid templates kept as kernel items, so that repositories and projects carry them:
//
//   item XYGridTemplate 1
//     Name = "ProjectOverview"
//     ColumnWidths = "300 260"
//     RowHeights = "320"
//   end
//   item XYGridCell 1 in XYGridTemplate:1.Cells
//     Kind = 5
//     Column = 0
//     Row = 0
//     ColumnSpan = 2
//   end
//   item TemplateField 1 in XYGridCell:1.Sensors
//     Key = "1"
//     Expression = "self.Activities"
//   end
//
// Sizes are in design units; a span left out or below 1 is one column or row.
#pragma once

#include <string>

struct Xy_grid_template;

namespace xy_grid_items {

constexpr const char* template_type = "XYGridTemplate";
constexpr const char* cell_type = "XYGridCell";

enum class Read_result { found, missing, malformed };

// Reads the template item of that name (case aside) into `out`. A malformed one (a size that is not a
// whole number above 0, a cell off the raster, a sensor key that is not a number) answers malformed with
// the reason in `error`, and `out` is left as it was.
Read_result read_template(const std::string& name, Xy_grid_template& out, std::string& error);

} // namespace xy_grid_items
