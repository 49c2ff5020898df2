#include "figura/Graphics_container.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/graphics_containers.h"
#include "mfc/afx_wnd.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

Graphics_container_holder::~Graphics_container_holder() = default;

namespace {

LONG scaled(LONG value, double zoom) noexcept {
    return static_cast<LONG>(std::lround(value * zoom));
}

bool is_empty(const RECT& r) noexcept {
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

// ---- draw area -----------------------------------------------------------------------------------------

POINT CGraphItemArea::Medium2AreaLP(POINT medium) const noexcept {
    const float zoom = m_container.get_zoom() > 0.0f ? m_container.get_zoom() : 1.0f;
    const POINT origin = m_container.get_draw_origin();
    const POINT top_left = m_container.get_log_area_top_left();
    return POINT{scaled(medium.x - origin.x, 1.0 / zoom) + top_left.x,
                 scaled(medium.y - origin.y, 1.0 / zoom) + top_left.y};
}

POINT CGraphItemArea::AreaLP2Medium(POINT logical) const noexcept {
    const float zoom = m_container.get_zoom() > 0.0f ? m_container.get_zoom() : 1.0f;
    const POINT origin = m_container.get_draw_origin();
    const POINT top_left = m_container.get_log_area_top_left();
    return POINT{scaled(logical.x - top_left.x, zoom) + origin.x,
                 scaled(logical.y - top_left.y, zoom) + origin.y};
}

RECT CGraphItemArea::Medium2AreaLP(const RECT& medium) const noexcept {
    const POINT a = Medium2AreaLP(POINT{medium.left, medium.top});
    const POINT b = Medium2AreaLP(POINT{medium.right, medium.bottom});
    return RECT{a.x, a.y, b.x, b.y};
}

RECT CGraphItemArea::GetLogDrawingRect() const noexcept {
    return is_empty(m_drawing) ? Medium2AreaLP(GetPhysicalRect()) : m_drawing;
}

RECT CGraphItemArea::GetPhysicalRect() const noexcept {
    return m_container.get_rect();
}

RECT CGraphItemArea::GetPhysicalVisibleRect() const noexcept {
    return is_empty(m_visible) ? m_container.get_rect() : m_visible;
}

// ---- container -----------------------------------------------------------------------------------------

Link_target_tool::~Link_target_tool() = default;
Link_tool_client::~Link_tool_client() = default;

namespace {
std::vector<std::pair<HWND, Link_tool_client*>>& link_clients() noexcept {
    static std::vector<std::pair<HWND, Link_tool_client*>> list;
    return list;
}
} // namespace

void Link_tool_client::register_window(HWND window, Link_tool_client* client) {
    unregister_window(window);
    if (window && client)
        link_clients().emplace_back(window, client);
}

void Link_tool_client::unregister_window(HWND window) {
    std::erase_if(link_clients(), [window](const auto& entry) { return entry.first == window; });
}

Link_tool_client* Link_tool_client::from_window(HWND window, HWND* found) {
    for (HWND w = window; w; w = ::GetParent(w))
        for (const auto& [registered, client] : link_clients())
            if (registered == w && ::IsWindow(w)) {
                if (found)
                    *found = w;
                return client;
            }
    return nullptr;
}

Graphics_rows_painter::~Graphics_rows_painter() = default;

namespace {

// Kept for the whole run: a container made by a static object may go after the list would have.
std::vector<Graphics_container*>& container_list() noexcept {
    static auto* list = new std::vector<Graphics_container*>;
    return *list;
}

} // namespace

const std::vector<Graphics_container*>& live_graphics_containers() noexcept {
    return container_list();
}

bool is_live_graphics_container(const Graphics_container* container) noexcept {
    const auto& all = container_list();
    return container && std::find(all.begin(), all.end(), container) != all.end();
}

Graphics_container* graphics_container_of(const CShapeManager* manager) noexcept {
    for (Graphics_container* c : container_list())
        if (manager && c->get_shape_manager() == manager)
            return c;
    return nullptr;
}

Graphics_container* graphics_container_in_other_window(HWND own, POINT screen, POINT& there) {
    HWND under = ::WindowFromPoint(screen);
    if (!under)
        return nullptr;
    for (Graphics_container* c : container_list()) {
        HWND window = c->get_window_handle();
        if (!window || window == own || !c->get_shape_manager() ||
            (under != window && !::IsChild(window, under)))
            continue;
        POINT local = screen;
        if (::ScreenToClient(window, &local) && c->contains(local)) {
            there = local;
            return c;
        }
    }
    return nullptr;
}

HWND Graphics_container::get_window_handle() const noexcept {
    return m_pWindow ? m_pWindow->GetSafeHwnd() : nullptr;
}

Graphics_container::Graphics_container(Graphics_container_holder* host) : m_pHost(host) {
    container_list().push_back(this);
}

Graphics_container::~Graphics_container() {
    auto& list = container_list();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool Graphics_container::init(long id, CWnd* window, h_target* item, const std::string& name,
                              const std::string& template_text, const Orientation_info* orientation,
                              bool own_origin) {
    m_nId = id;
    m_pWindow = window;
    m_pItem = item;
    m_strName = name;
    m_strTemplate = template_text;
    m_bOwnOrigin = own_origin;
    if (orientation)
        change_orientation(*orientation);
    CGraphicsManager* graphics = Graph_resources::get_instance()->m_pGraphicsManager;
    m_pOwnManager = CreateRegisteredDOManeger(name.c_str(), graphics);
    m_pManager = m_pOwnManager.get();
    actualize_margins();
    return m_pManager != nullptr;
}

bool Graphics_container::init(long id, CWnd* window, h_target* item, CShapeManager* hosts_manager,
                              const std::string& template_text, const Orientation_info* orientation,
                              bool own_origin) {
    m_nId = id;
    m_pWindow = window;
    m_pItem = item;
    m_strName.clear();
    m_strTemplate = template_text;
    m_bOwnOrigin = own_origin;
    if (orientation)
        change_orientation(*orientation);
    m_pOwnManager.reset();
    m_pManager = hosts_manager;
    actualize_margins();
    return m_pManager != nullptr;
}

void Graphics_container::change_orientation(const Orientation_info& info) {
    Orientation_info next = m_orientation;
    if (info.mask & Orientation_info::take_first_axis)
        next.first_axis = info.first_axis;
    if (info.mask & Orientation_info::take_second_axis)
        next.second_axis = info.second_axis;
    for (int i = 0; i < 3; ++i)
        if (info.mask & (Orientation_info::take_flag_1 << i))
            next.flags[i] = info.flags[i];
    if (info.mask & Orientation_info::take_transposed)
        next.transposed = info.transposed;
    next.mask = m_orientation.mask | info.mask;
    if (next == m_orientation)
        return;
    m_orientation = next;
    invalidate(m_rect);
}

void Graphics_container::actualize_margins() {
    const RECT m = m_pManager ? m_pManager->GetAreaMargins() : RECT{0, 0, 0, 0};
    m_margins = RECT{scaled(m.left, m_fZoom), scaled(m.top, m_fZoom), scaled(m.right, m_fZoom),
                     scaled(m.bottom, m_fZoom)};
}

void Graphics_container::set_zoom(float zoom) {
    if (!(zoom > 0.0f) || zoom == m_fZoom)
        return;
    m_fZoom = zoom;
    actualize_margins();
    invalidate(m_rect);
}

void Graphics_container::set_rect(const RECT& rect, const RECT& extended) {
    m_rect = rect;
    m_extended = extended;
    invalidate(m_rect);
}

void Graphics_container::set_extended_rect(const RECT& extended) {
    m_extended = extended;
}

void Graphics_container::set_draw_origin(LONG x, LONG y, int) {
    if (m_origin.x == x && m_origin.y == y)
        return;
    m_origin = POINT{x, y};
    if (m_pHost)
        m_pHost->invalidate_container_scroll_bar(*this);
}

void Graphics_container::invalidate(const RECT& rect) {
    if (is_empty(rect))
        return;
    if (is_empty(m_pending))
        m_pending = rect;
    else
        ::UnionRect(&m_pending, &m_pending, &rect);
}

void Graphics_container::invalidate_window(const RECT& rect, HWND window) {
    invalidate(rect);
    if (is_empty(rect) || !window)
        return;
    if (m_area.is_refresh_locked() || CShapeUpdateInfo::AreShapeUpdatesLocked()) {
        if (!m_bWindowHeld || m_hHeldWindow != window)
            m_held = rect;
        else
            ::UnionRect(&m_held, &m_held, &rect);
        m_hHeldWindow = window;
        m_bWindowHeld = true;
        return;
    }
    ::InvalidateRect(window, &rect, FALSE);
}

void Graphics_container::updates_released() {
    if (!m_bWindowHeld || m_area.is_refresh_locked() || CShapeUpdateInfo::AreShapeUpdatesLocked())
        return;
    m_bWindowHeld = false;
    const RECT held = m_held;
    ::InvalidateRect(m_hHeldWindow, &held, FALSE);
}

void CGraphItemArea::unlock_refresh() {
    if (m_nRefreshLock > 0 && --m_nRefreshLock == 0)
        m_container.updates_released();
}

long CGraphItemArea::request(long code, long a, long b) {
    CShapeManager* manager = m_container.get_shape_manager();
    return manager ? manager->OnAreaRequest(*this, code, a, b) : 0;
}

bool Graphics_container::get_rect_to_update_at_next_redrawing(RECT& out) const {
    if (is_empty(m_pending))
        return false;
    out = m_pending;
    return true;
}

bool Graphics_container::contains(POINT p) const noexcept {
    return p.x >= m_rect.left && p.x < m_rect.right && p.y >= m_rect.top && p.y < m_rect.bottom;
}

long Graphics_container::to_manager(UINT message, UINT flags, int x, int y) {
    return m_pManager ? m_pManager->OnAreaMouse(m_area, message, flags, POINT{x, y}) : 0;
}

long Graphics_container::OnLButtonDown(UINT flags, int x, int y) {
    m_area.SetFocused(true);
    return to_manager(WM_LBUTTONDOWN, flags, x, y);
}

long Graphics_container::OnRButtonDown(UINT flags, int x, int y) {
    m_area.SetFocused(true);
    return to_manager(WM_RBUTTONDOWN, flags, x, y);
}

long Graphics_container::OnLButtonDblClk(UINT flags, int x, int y) {
    return to_manager(WM_LBUTTONDBLCLK, flags, x, y);
}

long Graphics_container::OnLButtonUp(UINT flags, int x, int y) {
    return to_manager(WM_LBUTTONUP, flags, x, y);
}

long Graphics_container::OnMouseMove(UINT flags, int x, int y) {
    return to_manager(WM_MOUSEMOVE, flags, x, y);
}

long Graphics_container::OnMouseWheel(UINT flags, short delta, int x, int y) {
    const UINT packed = (flags & 0xFFFFu) | (static_cast<UINT>(static_cast<std::uint16_t>(delta)) << 16);
    return to_manager(WM_MOUSEWHEEL, packed, x, y);
}

long Graphics_container::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    return m_pManager ? m_pManager->OnAreaKeyDown(m_area, key, repeat, flags) : 0;
}

void Graphics_container::OnCaptureLost() {
    if (m_pManager)
        m_pManager->OnAreaCaptureLost(m_area);
}

void Graphics_container::draw(HDC dc, const RECT& rect, int) {
    m_pending = RECT{0, 0, 0, 0};
    if (!dc || is_empty(rect))
        return;
    // Everything drawn stays inside the container, and inside its extended rectangle where it has one
    // (a footer across the sheet): a shape reaching past the cell's edge is cut there. The rectangles
    // are the host's device pixels, the device context may draw in its own units (a printer).
    const auto to_logical = [dc](const RECT& device) {
        POINT p[2] = {{device.left, device.top}, {device.right, device.bottom}};
        ::DPtoLP(dc, p, 2);
        return RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                    std::max(p[0].y, p[1].y)};
    };
    RECT inside = rect;
    if (!is_empty(m_rect)) {
        RECT bounds = m_rect;
        if (!is_empty(m_extended))
            ::UnionRect(&bounds, &m_rect, &m_extended);
        const RECT logical = to_logical(bounds);
        if (!::IntersectRect(&inside, &rect, &logical))
            return;
    }
    const win32::Saved_dc saved(dc);
    ::IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
    if (m_background != 0x1000000u) {
        win32::fill_solid(dc, inside, m_background);
    }
    if (m_pManager)
        m_pManager->OnAreaDrawing(dc, m_area, inside);
    RECT clip;
    const RECT cell = to_logical(m_rect);
    if (m_overlay.size() < 2 || !::IntersectRect(&clip, &inside, &cell))
        return;
    const win32::Pen pen(::CreatePen(m_overlay_pen.style, m_overlay_pen.width, m_overlay_pen.colour));
    const win32::Saved_dc overlay_saved(dc);
    ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    ::SelectObject(dc, pen.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::Polyline(dc, m_overlay.data(), static_cast<int>(m_overlay.size()));
}

namespace {

// The pixels a line covers with its pen; empty without a line.
RECT line_bounds(const std::vector<POINT>& points, int width) noexcept {
    if (points.size() < 2)
        return RECT{0, 0, 0, 0};
    RECT r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const POINT& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    const int reach = std::max(width, 1) + 1;
    return RECT{r.left - reach, r.top - reach, r.right + reach, r.bottom + reach};
}

} // namespace

void Graphics_container::set_overlay_line(std::vector<POINT> points, const Graphics_pen& pen) {
    if (points.size() < 2)
        points.clear();
    const bool same_line = std::equal(points.begin(), points.end(), m_overlay.begin(), m_overlay.end(),
                                      [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; });
    if (same_line && (points.empty() || pen == m_overlay_pen))
        return;
    HWND window = get_window_handle();
    for (const RECT& covered :
         {line_bounds(m_overlay, m_overlay_pen.width), line_bounds(points, pen.width)}) {
        RECT part;
        if (!::IntersectRect(&part, &covered, &m_rect))
            continue;
        invalidate(part);
        if (window)
            ::InvalidateRect(window, &part, FALSE);
    }
    m_overlay = std::move(points);
    m_overlay_pen = pen;
}
