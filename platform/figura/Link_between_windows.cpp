#include "figura/Link_between_windows.h"

#include "figura/graphics_containers.h"
#include "win32/win32_user.h"

Link_between_windows_interface::~Link_between_windows_interface() = default;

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

void Link_between_windows_drawer::on_end_link_action() {
    take_away();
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
