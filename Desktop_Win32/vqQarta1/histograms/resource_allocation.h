// A resource's allocations from its assignments, its working calendar, and the script operations that
// report them.
#pragma once

#include "histograms/Employee_allocation_calculator.h"

class qItem;
class CCalendarCalculator;

namespace histograms {

// The allocations of a resource: every assignment of it to an activity of its project, the
// assignment's Units spread over the activity's days from its start to the end of its last day, in
// hundredths of a unit.
std::vector<Allocation_item> allocation_items_of(qItem* resource);
// The calendar a resource works by: its own, else its project's, else Monday to Friday, 8 to 17.
void init_resource_calendar(CCalendarCalculator& calculator, qItem* resource);
// The units of a resource allocated on the day of `date`, in hundredths: every assignment's units on
// each working day of its activity, as the histograms load it.
std::int64_t allocated_on(qItem* resource, const vq_date& date);
// The share of its assignments' units that falls on the day of `date`, in hundredths: each
// assignment's units spread over its activity's working time.
std::int64_t allocation_share_on(qItem* resource, const vq_date& date);

// Gives every Resource the script operations AllocatedOn(date), AllocatedShareOn(date) and
// AllocatedToday.
void register_allocation_operations();

} // namespace histograms
