// The creators the plug-in registers, and the registrations themselves (each registration object of
// the module makes one of these calls when the program activates its plug-ins).
#pragma once

#include "vqkernel/sensors.h"

// What the module offers by name to the program and the platform.
#define VORELGANTT_EXPORT __attribute__((visibility("default")))

class CGraphicsManager;
class CShape;
class CShapeManager;
class CVQGridItem;

namespace vorel_gantt {

// Grid-item kinds 5, 7 and 13: the document's spreadsheet cell (the current item without a document).
// The three answer alike and differ only in the kind they are registered for.
CVQGridItem* create_gantt_grid_item(void*, CVQGridItem* current);
CVQGridItem* create_gantt_grid_item_2(void*, CVQGridItem* current);
CVQGridItem* create_gantt_grid_item_3(void*, CVQGridItem* current);
CShapeManager* create_vorel_gantt_draw_manager(CGraphicsManager* graphics);
CShape* create_vorel_gantt_task(CShapeManager* manager);
CShape* create_vorel_gantt_link(CShapeManager* manager);

void register_grid_item(long kind, CVQGridItem* (*creator)(void*, CVQGridItem*));
void register_draw_manager();
void register_task();
void register_link();

// A sensor id cell the module exports: made unnumbered (-1), then given its number.
constexpr iSensor_id exported_sensor_id(long number) noexcept {
    iSensor_id id;
    id.m_nId = number;
    return id;
}

} // namespace vorel_gantt

// The chart position and size the module's grid item publishes (ids 10300 to 10303).
extern VORELGANTT_EXPORT iSensor_id EGS_LOG_START_X_1;
extern VORELGANTT_EXPORT iSensor_id EGS_LOG_START_Y_1;
extern VORELGANTT_EXPORT iSensor_id EGS_LOG_SIZE_X_1;
extern VORELGANTT_EXPORT iSensor_id EGS_LOG_SIZE_Y_1;
