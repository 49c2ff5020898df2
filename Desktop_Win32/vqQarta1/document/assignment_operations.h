// Resources assigned to activities from the window: an activity's assignments name a resource of its
// project and the units of it the activity takes a working day. The activity's page and the sheet's
// resources column add, change and remove them through these operations, which refuse what would make
// a histogram or a cost wrong (a resource of another project, units that are no positive number).
#pragma once

#include <optional>
#include <string>

class qItem;

namespace planning {

// Units as a planner types them: "2", "1.5" or "1,5" (a comma read as the decimal point whatever the
// locale); none unless the number is above 0 and at most max_units.
constexpr double max_units = 10000.0;
std::optional<double> parse_units(const std::string& text);

// The activity's assignment of the resource; null when it has none.
qItem* assignment_of(qItem* activity, const qItem* resource);

// The activity's resources as a line of text, "Crane (2), Crew (1.5)", in the order of its
// assignments.
std::string assigned_resources_text(qItem* activity);

// Registers the operations with the script machine (again does nothing).
void register_assignment_operations();

} // namespace planning
