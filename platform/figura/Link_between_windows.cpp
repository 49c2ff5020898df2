#include "figura/Link_between_windows.h"

#include "figura/CShape.h"
#include "figura/graphics_containers.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

Link_between_windows_interface::~Link_between_windows_interface() = default;

RECT Link_between_windows_interface::get_link_draw_rect(const CDrawArea*) const {
    return RECT{0, 0, 0, 0};
}

Link_between_windows_drawer::~Link_between_windows_drawer() {
    take_away();
}

void Link_between_windows_drawer::on_begin_tracking(Graphics_container* area, HWND main_window) {
    take_away();
    m_area = area;
    m_main = main_window;
}

void Link_between_windows_drawer::draw_link(const Link_between_windows_interface& link, POINT mouse) {
    HWND own = is_live_graphics_container(m_area) ? m_area->get_window_handle() : nullptr;
    if (!own) {
        take_away();
        return;
    }
    POINT screen = mouse, there{0, 0};
    Graphics_container* other =
        ::ClientToScreen(own, &screen) ? graphics_container_in_other_window(own, screen, there) : nullptr;
    // Only a drawing of the same kind, in a window of the program.
    if (other && (other->get_name() != m_area->get_name() ||
                  (m_main && other->get_window_handle() != m_main && !::IsChild(m_main, other->get_window_handle()))))
        other = nullptr;
    std::vector<POINT> points = other ? link.get_link_drag_points() : std::vector<POINT>{};
    if (points.size() < 2)
        other = nullptr;
    if (other != m_shown)
        take_away();
    if (!other)
        return;
    HWND window = other->get_window_handle();
    for (POINT& p : points) {
        ::ClientToScreen(own, &p);
        ::ScreenToClient(window, &p);
    }
    other->set_overlay_line(std::move(points), link.get_link_drag_pen());
    m_shown = other;
}

void Link_between_windows_drawer::on_end_link_action(const Link_between_windows_interface* link) {
    take_away();
    if (link && is_live_graphics_container(m_area) && link->redraws_after_link_drag()) {
        // What the shape covers, in its drawing's logical units, drawn again in the drawing's window.
        CShapeManager* manager = m_area->get_shape_manager();
        CDrawArea* area = manager ? manager->GetArea(-1) : nullptr;
        const RECT covered = link->get_link_draw_rect(area);
        if (covered.right > covered.left && covered.bottom > covered.top) {
            const CGraphItemArea& drawing = m_area->get_area();
            const POINT from = drawing.AreaLP2Medium(POINT{covered.left, covered.top});
            const POINT to = drawing.AreaLP2Medium(POINT{covered.right, covered.bottom});
            const RECT shown{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                             std::max(from.y, to.y)};
            RECT part{};
            if (::IntersectRect(&part, &shown, &m_area->get_rect()))
                m_area->invalidate_window(part, m_area->get_window_handle());
        }
    }
    m_area = nullptr;
    m_main = nullptr;
}

Graphics_container* Link_between_windows_drawer::get_shown_in() const noexcept {
    return is_live_graphics_container(m_shown) ? m_shown : nullptr;
}

void Link_between_windows_drawer::take_away() {
    if (Graphics_container* shown = get_shown_in())
        shown->set_overlay_line({}, Graphics_pen{});
    m_shown = nullptr;
}
