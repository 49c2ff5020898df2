// The creators the plug-in registers, and the registrations themselves (each registration object of
// the module makes one of these calls when the program activates its plug-ins).
#pragma once

class CGraphicsManager;
class CShape;
class CShapeManager;
class CVQGridItem;

namespace vorel_gantt {

// Grid-item kinds 5, 7 and 13: the document's spreadsheet cell (the current item without a document).
CVQGridItem* create_gantt_grid_item(void*, CVQGridItem* current);
CShapeManager* create_vorel_gantt_draw_manager(CGraphicsManager* graphics);
CShape* create_vorel_gantt_task(CShapeManager* manager);
CShape* create_vorel_gantt_link(CShapeManager* manager);

void register_grid_item(long kind);
void register_draw_manager();
void register_task();
void register_link();

} // namespace vorel_gantt
