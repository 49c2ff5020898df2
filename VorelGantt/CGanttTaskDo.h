// The task of a Gantt column: a task bar that follows the column's orientation (a transposed sheet
// runs the bars down) and shows a critical task in the critical colour.
#pragma once

#include "VorelGantt/CWFTaskDo.h"

class CGanttTaskDo : public CWFTaskDo {
public:
    static constexpr long object_kind = 8000;

    CGanttTaskDo(iSensor_class* pSensorClass, CShapeManager* pManager, long nReserved = 0);
    ~CGanttTaskDo() override;

    bool IsHorizontal() const override;
    bool IsCritical() const noexcept { return m_bCritical; }
    void SetCritical(bool bCritical) noexcept { m_bCritical = bCritical; }

protected:
    COLORREF fill_colour() const override;

private:
    bool m_bCritical = false;
};
