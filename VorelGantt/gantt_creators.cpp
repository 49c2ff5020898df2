#include "VorelGantt/gantt_creators.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttLinkDo.h"
#include "VorelGantt/CGanttTaskDo.h"

#include "figura/CGraphicsManager.h"
#include "figura/CZadIvoruDoc.h"

#include <new>

namespace vorel_gantt {

CVQGridItem* create_gantt_grid_item(void*, CVQGridItem* current) {
    CZadIvoruDoc* document = qvm_document();
    return document ? document->CreateSpreadsheetXYCell(current) : current;
}

CVQGridItem* create_gantt_grid_item_2(void* unused, CVQGridItem* current) {
    return create_gantt_grid_item(unused, current);
}

CVQGridItem* create_gantt_grid_item_3(void* unused, CVQGridItem* current) {
    return create_gantt_grid_item(unused, current);
}

CShapeManager* create_vorel_gantt_draw_manager(CGraphicsManager* graphics) {
    return new (std::nothrow) CGanttDrawManager(nullptr, graphics);
}

CShape* create_vorel_gantt_task(CShapeManager* manager) {
    return new (std::nothrow) CGanttTaskDo(nullptr, manager, 0);
}

CShape* create_vorel_gantt_link(CShapeManager* manager) {
    // Its position adapter by the manager's mode: by location or by time.
    auto* link = new (std::nothrow) CGanttLinkDo(nullptr, manager);
    if (link)
        link->install_adapter_for_mode();
    return link;
}

void register_grid_item(long kind, CVQGridItem* (*creator)(void*, CVQGridItem*)) {
    Grid_item_creators::instance().register_creator(kind, creator);
}

void register_draw_manager() {
    RegisterDOManagerCreator(&create_vorel_gantt_draw_manager, CGanttDrawManager::manager_name);
}

void register_task() {
    RegisterDrawObjectCreator(&create_vorel_gantt_task, CGanttTaskDo::object_kind);
}

void register_link() {
    RegisterDrawObjectCreator(&create_vorel_gantt_link, CGanttLinkDo::object_kind);
}

} // namespace vorel_gantt
