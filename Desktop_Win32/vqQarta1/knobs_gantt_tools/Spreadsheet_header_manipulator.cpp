#include "knobs_gantt_tools/Spreadsheet_header_manipulator.h"

#include "sheet_view/Spreadsheet_table.h"

#include "figura/CShape.h"
#include "figura/Graphics_container.h"
#include "figura/graphics_containers.h"

void Spreadsheet_header_manipulator::on_ruler_changed(CShape* ruler, std::int32_t value) {
    CShapeManager* manager = ruler ? ruler->GetShapeManager() : nullptr;
    if (!manager)
        return;
    // The drawing the ruler's manager shows, and the sheet that holds it.
    const Graphics_container* container = graphics_container_of(manager);
    if (Spreadsheet_table* table = container ? Spreadsheet_table::hosting(*container) : nullptr)
        table->relayout_for_header(value);
}
