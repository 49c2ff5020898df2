#include "knobs_gantt_tools/Mover_task_tool.h"

#include "figura/CEntityDrawObject.h"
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

long Mover_task_tool::press_code(int x, int y) {
    // The bar's own axis decides which way is time: a bar along y stands in a transposed sheet.
    bool horizontal = true;
    if (auto* shape = dynamic_cast<CEntityDrawObject*>(this->shape())) {
        variant v;
        if (shape->getProperty(gantt_property::horizontal, v, nullptr, nullptr))
            horizontal = v.ToLong() != 0;
    }
    press(POINT{x, y}, !horizontal);
    return shape_hit::body;
}
