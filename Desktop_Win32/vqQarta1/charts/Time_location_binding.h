// What the time-location and time-axis controls share: the chart's dates, the view that puts a date at
// its left edge, and the dates they hand to scripts. Dates reach scripts as bound variables; only the
// bound expression from the control's definition is ever part of a script's text.
#pragma once

#include "charts/Time_location_layout.h"

#include <string>
#include <vector>

class CDrawingControl;
class CFitDlgControl;
class qItem;

namespace charts {

// The script variable that carries the date at the view's left edge or under the mouse.
inline constexpr const char* view_date_variable = "g_dtDate1";
// The script variable that carries the date at the right edge of what is visible.
inline constexpr const char* visible_end_variable = "g_dtDate3";
// Days a chart spans when its data gives no end.
inline constexpr int default_chart_days = 30;

// The date range of a chart's data object: its "Start" (else the earliest "Start" of its "Activities")
// to the latest "End" of its activities (else the start plus the default days). False when the object
// gives no start at all; the range is then today's.
bool read_chart_dates(qItem* data_object, vq_date& start, vq_date& end);

// A place of the chart's location axis: its chainage and name.
struct Location_mark {
    double chainage = 0.0;
    std::string name;
};

// The location range of a chart's data object: the least to the greatest "Chainage" of its "Locations",
// with each location as a mark (in the collection's order). False when it has no locations; the range is
// then 0 to the default length.
bool read_chart_locations(qItem* data_object, double& from, double& to, std::vector<Location_mark>* marks);
// The length of a chart whose data gives no locations.
inline constexpr double default_chart_length = 1000.0;

// Gives the control's scripts a date under a name.
void set_script_date(CFitDlgControl& control, const std::string& name, vq_date date);

// Writes a date back into a bound expression: the date goes in as the view-date variable and the
// statement "<expression> = g_dtDate1" runs in the control's context. Nothing for an empty expression.
bool write_back_date(CFitDlgControl& control, const std::string& expression, vq_date date);

// Moves the view so that the date is at its left edge, as far as the drawing allows, keeping the top.
void scroll_view_to_date(CDrawingControl& control, const Time_scale& scale, vq_date date);

} // namespace charts
