#include "VorelGantt/CGanttTaskDo.h"

#include "VorelGantt/CGanttDrawManager.h"

CGanttTaskDo::CGanttTaskDo(iSensor_class* pSensorClass, CShapeManager* pManager, long)
    : CWFTaskDo(pSensorClass, pManager) {
    set_shape_kind(static_cast<short>(object_kind % 30000));
}

CGanttTaskDo::~CGanttTaskDo() = default;

bool CGanttTaskDo::IsHorizontal() const {
    const CGanttDrawManager* m = gantt_manager();
    return !(m && m->is_across());
}

COLORREF CGanttTaskDo::fill_colour() const {
    const CGanttDrawManager* m = gantt_manager();
    if (m_bCritical)
        return m ? m->settings().critical_colour : Gantt_settings{}.critical_colour;
    return CWFTaskDo::fill_colour();
}
