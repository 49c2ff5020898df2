// The system object's refresh of the project's histogram charts: each reads its presentation again
// (a script may have changed its settings) and draws anew.
#pragma once

class qItem;

namespace kernel::script {
class Name_table;
}

namespace script_types {

// Every histogram alive that sums the project refreshes (those not shown wait for their next showing);
// answers how many there are.
int refresh_histogram_charts(const qItem* project);

void install_histogram_charts(kernel::script::Name_table& system);

} // namespace script_types
