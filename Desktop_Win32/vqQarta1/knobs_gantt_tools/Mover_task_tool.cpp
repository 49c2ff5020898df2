#include "knobs_gantt_tools/Mover_task_tool.h"

#include "figura/CEntityDrawObject.h"
#include "figura/CShape.h"
#include "figura/TaskStepContainer.h"
#include "figura/gantt_codes.h"

#include <cstdlib>
#include <utility>

void Mover_task_tool::press(POINT at, bool rows_across) {
    m_press = at;
    m_rows_across = rows_across;
    m_direction = undecided;
}

Drawing_drag_latch::Direction Mover_task_tool::move(POINT at) {
    if (m_direction != undecided)
        return m_direction;
    long along = std::labs(static_cast<long>(m_press.x) - at.x);
    long across = std::labs(static_cast<long>(m_press.y) - at.y);
    if (m_rows_across)
        std::swap(along, across);
    if (along < time_threshold && across < rows_threshold)
        return undecided;
    m_direction = along < across ? across_rows : along_time;
    return m_direction;
}

bool Mover_task_tool::shape_across() const {
    // The bar's own axis decides which way is time: a bar along y stands in a transposed sheet.
    CShape* pressed = this->shape() ? this->shape() : GetContext().shape;
    if (auto* bar = dynamic_cast<CEntityDrawObject*>(pressed)) {
        variant v;
        if (bar->getProperty(gantt_property::horizontal, v, nullptr, nullptr))
            return v.ToLong() == 0;
    }
    return false;
}

long Mover_task_tool::press_code(int x, int y) {
    press(POINT{x, y}, shape_across());
    // A bar hands its mover the marks of its steps too, under the step's own code: the drag then
    // moves that step along the bar. Anywhere else on the bar the press moves the bar.
    CShape* pressed = GetContext().shape;
    HitTestInfo info;
    const long code = pressed ? pressed->HitTest(x, y, 0, 2, &info, GetContext().area) : 0;
    return code >= TaskStepContainer::step_code_base ? code : shape_hit::body;
}

int Mover_task_tool::OnLButtonDown(int x, int y, int convert) {
    m_buttons |= button_left;
    return Task_track_tool::OnLButtonDown(x, y, convert);
}

int Mover_task_tool::OnRButtonDown(int x, int y, int convert) {
    m_buttons |= button_right;
    press(Convert(x, y, convert), shape_across());
    return 2;
}

void Mover_task_tool::OnInitContext() {
    m_direction = undecided;
    m_buttons = 0;
    Task_track_tool::OnInitContext();
}
