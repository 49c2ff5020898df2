// The "gui" members that reach the program's drawings: a Gantt chart's selection kept and put back for
// scripts, the embedded objects of the project page's cells linked again, and the width of the charts
// a presentation shows.
#pragma once

#include <cstdint>

class Name_space_builder;
class CShapeManager;
class CVQItemFactory;
class Graphics_container;
class Gantt_selector;
class Presentation_contract;
class qItem;

namespace kernel::script {
class Script_namespace;
}

namespace script_types {

// The live drawing that shows the item (a sheet's Gantt column shows its data object); the first made
// when several do. Null when none does.
Graphics_container* chart_container_of(const qItem* shown);
// The Gantt selector (custom tool 113) the container's graphics manager has; null when it has none.
Gantt_selector* chart_selector_of(Graphics_container& container);

// Sends every embedded object of the factory's drawing cells (shape kinds 40 and 70) the event that
// links it again; answers how many were sent it.
int relink_embedded_objects(CVQItemFactory* factory);
constexpr long relink_event = 10616;

// A chart's sheet along its time axis in thousandths of a centimetre, truncated: a time-location chart
// laid on a sheet of the user's size measures that sheet (its width when time runs across it, else its
// height); another chart measures the drawing that shows it at its zoom. 0 for a chart not shown.
std::int32_t chart_logical_width(CShapeManager* chart);
// The sum of that over the charts of the contract's knobs; 0 without contract or knob.
std::int32_t presentation_charts_width(Presentation_contract* contract);

// "gui" members over a chart's kept selection (StoreSelection, RestoreSelection,
// RequestRestoreSelectionAfterRefresh) and over the embedded objects of the page's XY cells
// (ForceOleObjectsRelinkOnActiveView); `b` stands at "GUI".
void declare_gui_selection_members(Name_space_builder& b);
void declare_gui_relink_member(Name_space_builder& b);

} // namespace script_types
