// The system object's reset of the time-location charts: every shape hidden on them shows again.
#pragma once

class CGraphicsManager;

namespace kernel::script {
class Name_table;
}

namespace script_types {

// Shows every hidden shape of the manager's shared time-location charts and has the charts that
// changed draw again. Answers how many shapes were shown again.
int reset_time_location_visibility(CGraphicsManager& graphics);

void install_chart_visibility(kernel::script::Name_table& system);

} // namespace script_types
