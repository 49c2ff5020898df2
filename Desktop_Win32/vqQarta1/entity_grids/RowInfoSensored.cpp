#include "entity_grids/RowInfoSensored.h"
#include "entity_grids/CEntityItemFactory.h"

#include "vqgrid/CVQGrid.h"
#include "vqkernel/sensors.h"

namespace {

void size_question_changed(CFitClient* client, long, long, long, void*) {
    if (auto* row = dynamic_cast<RowInfoSensored*>(client))
        row->OnSizeQuestionChanged();
}

iSensor_class row_info_sensors(nullptr, 1, 0, "RowInfoSensored",
                               {{RowInfoSensored::s_size_question, nullptr, 0x8, &size_question_changed}});

} // namespace

iSensor_class& RowInfoSensored::SensorClass() {
    return row_info_sensors;
}

RowInfoSensored::RowInfoSensored() : RowInfo(0) {
    sensor_set_sensor_class(&row_info_sensors, nullptr);
}

RowInfoSensored::~RowInfoSensored() {
    m_syncTarget.release();
    SensorSetExpression(s_size_question, "");
    link(nullptr, 0, 0);
}

bool RowInfoSensored::MarkSynchronised() noexcept {
    if (m_synchronised != 0)
        return false;
    m_synchronised = 1;
    return true;
}

void RowInfoSensored::SetSyncTarget(h_target* target) {
    if (target == m_syncTarget.get())
        return;
    m_syncTarget = target;
}

void RowInfoSensored::OnSizeQuestionChanged() {
    CVQGrid* grid = m_owner != nullptr ? m_owner->GetGrid() : nullptr;
    if (grid == nullptr || !grid->IsGridLookValid())
        return;
    grid->InvalidateGrid(-1, 1);
    CEntityItemFactory* owner = m_owner;
    for (long position = owner->GetFirstRowInfoPosition(); position != -1;)
        if (RowInfo* info = owner->GetNextRowInfo(position))
            info->TimersKick(16, 0, 0, 0);
    // The grid sizes its rows when it lays them out: the rows are laid out again, keeping the focus.
    grid->RereadRows(-1, 1, 0);
}
