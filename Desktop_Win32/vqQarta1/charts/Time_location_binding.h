// What the time-location and time-axis controls share: the chart's dates, the view that puts a date at
// its left edge, and the dates they hand to scripts. Dates reach scripts as bound variables; only the
// bound expression from the control's definition is ever part of a script's text.
#pragma once

#include "charts/Time_location_layout.h"

#include <string>
#include <vector>

class CDrawingControl;
class CVQSuperDoc;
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
// The same for a logical x: the x at the left edge, as far as the drawing allows, keeping the top.
void scroll_view_to_x(CDrawingControl& control, long x);

} // namespace charts

namespace charts {

// A view bound to a date moves without writing the date: the controls of an open page that share a
// bound expression (over the same item) hold where their view stands and follow one another, and the
// date goes into the data only when the page closes or the project is saved. A scroll is then no change
// of the project: nothing to undo, no re-evaluation of what reads the data.
class View_date_member {
public:
    virtual ~View_date_member();
    // The control whose context the bound expression runs in.
    virtual CFitDlgControl& ViewControl() = 0;
    // The bound expression's present value in the data.
    virtual vq_date DataViewDate() = 0;
    // Another member moved the view: put the date at the left edge, as the data's date would.
    virtual void FollowViewDate(vq_date date) = 0;

    // Joins the members of the control's item and expression (again: a no-op); leaves any other.
    void JoinView(const std::string& expression);
    // Leaves without writing anything.
    void LeaveView();
    // The date the members hold, when the view was moved since the data last set it.
    bool HeldViewDate(vq_date& date) const;
    // The date to show: the held one, else the data's.
    vq_date ViewDate() {
        vq_date d;
        return HeldViewDate(d) ? d : DataViewDate();
    }
    // The view moved to the date: the members hold it and the others follow.
    void MoveView(vq_date date);
    // The bound value was told changed: a new date in the data wins over the held one (true, the view is
    // to follow it); the same date as when the view was moved leaves the view where it is (false).
    bool TakeDataViewDate(vq_date data);
    // Writes the held date into the bound expression when it differs from the data's; then nothing is
    // held. For a page that closes.
    void StoreViewDate();

    struct Group;

private:
    Group* m_group = nullptr;
};

// Writes every held view date of the document's pages into its bound expression (the project is about
// to be saved).
void store_view_dates(const CVQSuperDoc* document);

} // namespace charts
