#include "figura/CDrawArea.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/CTool.h"
#include "figura/Common_wnd.h"
#include "figura/Draw_stats.h"
#include "figura/draw_areas.h"
#include "figura/gdi_objects.h"
#include "figura/quad_chart.h"
#include "vqkernel/script_error.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

bool area_rect_is_empty(const RECT& r) noexcept {
    return r.right <= r.left || r.bottom <= r.top;
}

void join_area_rect(RECT& into, const RECT& r) noexcept {
    if (area_rect_is_empty(r))
        return;
    if (area_rect_is_empty(into))
        into = r;
    else
        ::UnionRect(&into, &into, &r);
}

bool area_rect_inside(const RECT& inner, const RECT& outer) noexcept {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

IDrawAreaObserver::~IDrawAreaObserver() = default;

IDrawAreaOwner::~IDrawAreaOwner() = default;

CDrawArea::CDrawArea(long, long) : CFitServer(1, -1, 0, 0, 0) {
    RegisterDrawArea(this);
}

CDrawArea::~CDrawArea() {
    // Whoever shows where the mouse is over this area shows it no longer.
    NotifyMouseReset();
    if (m_pCollectionTool)
        m_pCollectionTool->forget_draw_area(this);
    UnregisterDrawArea(this);
    if (m_pManager)
        m_pManager->DetachArea(this);
}

void CDrawArea::SetShapeManager(CShapeManager* pManager, bool bAttach) {
    if (pManager == m_pManager && bAttach == m_bAttached)
        return;
    if (m_pManager)
        m_pManager->DetachArea(this);
    m_selection.clear();
    m_pHighlighted = nullptr;
    m_pFocusShape = nullptr;
    m_unplaced.clear();
    m_unplacedFor = nullptr;
    m_pManager = pManager;
    m_bAttached = pManager && bAttach;
    if (m_bAttached)
        m_pManager->AttachArea(this);
}

CGraphicsManager* CDrawArea::GetGraphicsManager() const {
    if (m_pManager && m_pManager->GetGraphManager())
        return m_pManager->GetGraphManager();
    return Graph_resources::get_instance()->m_pGraphicsManager;
}

// ---- geometry ----------------------------------------------------------------------------------------

void CDrawArea::SetPhysicalRect(const RECT& rect, bool bUpdate) {
    m_physical = rect;
    if (bUpdate)
        UpdateArea();
}

void CDrawArea::SetPhysicalVisibleRect(const RECT& rect, bool bUpdate) {
    m_visible = rect;
    if (bUpdate)
        UpdateArea();
}

RECT CDrawArea::GetVisibleLogRect() const noexcept {
    return Medium2AreaLP(area_rect_is_empty(m_visible) ? m_physical : m_visible);
}

void CDrawArea::SetZoom(float zoom) noexcept {
    if (zoom > 0.0f)
        m_fZoom = zoom;
}

POINT CDrawArea::Medium2AreaLP(POINT medium) const noexcept {
    return POINT{medium.x - m_physical.left + m_logTopLeft.x, medium.y - m_physical.top + m_logTopLeft.y};
}

void CDrawArea::Medium2AreaLP(long& x, long& y) const noexcept {
    const POINT p = Medium2AreaLP(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
    x = p.x;
    y = p.y;
}

POINT CDrawArea::AreaLP2Medium(POINT logical) const noexcept {
    return POINT{logical.x - m_logTopLeft.x + m_physical.left, logical.y - m_logTopLeft.y + m_physical.top};
}

RECT CDrawArea::Medium2AreaLP(const RECT& medium) const noexcept {
    const POINT a = Medium2AreaLP(POINT{medium.left, medium.top});
    const POINT b = Medium2AreaLP(POINT{medium.right, medium.bottom});
    return RECT{a.x, a.y, b.x, b.y};
}

RECT CDrawArea::AreaLP2Medium(const RECT& logical) const noexcept {
    const POINT a = AreaLP2Medium(POINT{logical.left, logical.top});
    const POINT b = AreaLP2Medium(POINT{logical.right, logical.bottom});
    return RECT{a.x, a.y, b.x, b.y};
}

// ---- chart wiring ------------------------------------------------------------------------------------

void CDrawArea::set_quad_index(Quad_index* pIndex) noexcept {
    m_pQuadIndex = pIndex;
    m_verify.clear();
    m_drawn.clear();
}

bool CDrawArea::set_selector(long nId) {
    CGraphicsManager* gm = GetGraphicsManager();
    m_pSelector = gm ? dynamic_cast<Area_shapes_selector*>(gm->get_custom_tool(nId)) : nullptr;
    return m_pSelector != nullptr;
}

void CDrawArea::add_shape(const Quad_element_info& element, std::vector<std::uint32_t>& changed) {
    if (element.info.self)
        changed.push_back(element.info.self);
}

void CDrawArea::update_figures_quad_position(const std::vector<std::uint32_t>& handles) {
    if (!m_pCollectionTool || handles.empty())
        return;
    bool any = false;
    for (std::uint32_t h : handles) {
        Quad_element_info* e = m_pCollectionTool->element_of(h);
        if (!e)
            continue;
        if (CShape* shape = shape_of_element(*e); shape && m_pManager && m_pManager->HoldsShape(shape))
            InvalidateLogRect(shape->GetRect(this));
        else
            any = true;
    }
    if (any)
        UpdateArea(0, 0, nullptr);
}

void CDrawArea::verify_shape_element_on_next_draw(Quad_element_info& element) {
    if (element.draw_flags & Quad_element_info::draw_verify_pending)
        return;
    element.draw_flags |= Quad_element_info::draw_verify_pending;
    m_verify.push_back(element.info.self);
}

void CDrawArea::cancel_shape_element_verifing_on_next_draw(Quad_element_info& element) {
    element.draw_flags &= static_cast<std::uint8_t>(~Quad_element_info::draw_verify_pending);
    m_verify.erase(std::remove(m_verify.begin(), m_verify.end(), element.info.self), m_verify.end());
}

void CDrawArea::invalidate_visible_area(bool) {
    UpdateArea(0, 0, nullptr);
}

int CDrawArea::query_elements(const RECT& logical, std::vector<Quad_element_info*>& out) {
    if (!m_pQuadIndex || !m_pConverter)
        return 0;
    Quad_rect data;
    m_pConverter->device_to_data_rect(data, logical);
    const std::size_t before = out.size();
    m_pQuadIndex->query(data, [&](Quad_element_info& e) { out.push_back(&e); });
    return static_cast<int>(out.size() - before);
}

namespace {

// Whether a is painted over b: a lower z-order, else the element made later. The order never depends
// on where the index keeps the elements, so the same chart always draws and hit-tests alike.
bool drawn_above(const Quad_element_info& a, const Quad_element_info& b) noexcept {
    if (a.info.z_order != b.info.z_order)
        return a.info.z_order < b.info.z_order;
    return a.info.self > b.info.self;
}

// The key of the order drawn_above sets, bottom first: a higher z-order is drawn first, among equals
// the element made earlier.
std::uint64_t bottom_up_key(const Quad_element_info& e) noexcept {
    const auto z = static_cast<std::uint32_t>(std::int64_t{INT32_MAX} - e.info.z_order);
    return (std::uint64_t{z} << 32) | e.info.self;
}

// An element spans two cache lines.
void prefetch_element(const Quad_element_info* e) noexcept {
    __builtin_prefetch(e);
    __builtin_prefetch(reinterpret_cast<const char*>(e) + sizeof(Quad_element_info) - 1);
}

} // namespace

void CDrawArea::query_drawn_elements(const RECT& logical, std::vector<Quad_element_info*>& out) {
    // The index's nodes reach far beyond the view; an element placed by its rectangle is drawn only when
    // that rectangle comes near enough for its marks and name to reach in.
    constexpr LONG reach = 256;
    Quad_rect data, near;
    m_pConverter->device_to_data_rect(data, logical);
    m_pConverter->device_to_data_rect(
        near, RECT{logical.left - reach, logical.top - reach, logical.right + reach, logical.bottom + reach});
    // Keyed while the index hands each element over, then put in order by a radix sort: a view may
    // show tens of thousands of elements, and each is reached for once here.
    static thread_local std::vector<Quad_placement> keyed;
    keyed.clear();
    m_pQuadIndex->query_near(data, near, [&](Quad_element_info& e) {
        const bool by_rect =
            !(e.sign_mask & (Quad_element_info::placed_point | Quad_element_info::on_pseudo_root));
        if (by_rect && (e.rect.right < near.left || e.rect.left > near.right || e.rect.bottom < near.top ||
                        e.rect.top > near.bottom))
            return;
        keyed.push_back(Quad_placement{bottom_up_key(e), &e});
    });
    Quad_index::sort_by_key(keyed);
    const std::size_t before = out.size();
    out.resize(before + keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        out[before + i] = keyed[i].element;
}

CShape* CDrawArea::shape_of_element(Quad_element_info& element) {
    if (element.info.shape || !(element.draw_flags & Quad_element_info::draw_shape_on_demand) ||
        !m_pCollectionTool)
        return element.info.shape;
    return m_pCollectionTool->shape_of(element);
}

Quad_element_info* CDrawArea::hit_test_element(int x, int y) {
    if (!m_pQuadIndex || !m_pConverter)
        return nullptr;
    constexpr int reach = 6;
    Quad_rect near;
    m_pConverter->device_to_data_rect(near, RECT{x - reach, y - reach, x + reach + 1, y + reach + 1});
    // The spot in data units, a unit wider each way for the rounding between the units: a line whose
    // outline misses it lies farther from the point than a shape's hit reaches.
    Quad_rect spot = near;
    spot.normalize();
    spot.left = spot.left > INT32_MIN ? spot.left - 1 : spot.left;
    spot.top = spot.top > INT32_MIN ? spot.top - 1 : spot.top;
    spot.right = spot.right < INT32_MAX ? spot.right + 1 : spot.right;
    spot.bottom = spot.bottom < INT32_MAX ? spot.bottom + 1 : spot.bottom;
    // A node may be far larger than the spot: only elements whose rectangle meets it and whose line
    // passes near are asked, the topmost first, so lines stacked at one place cost one shape's answer.
    static thread_local std::vector<Quad_element_info*> near_lines;
    near_lines.clear();
    m_pQuadIndex->query_lines_near(near, spot, [&](Quad_element_info& e) { near_lines.push_back(&e); });
    // The topmost left is asked and, when the point misses it, taken out: mostly the first answers.
    while (!near_lines.empty()) {
        auto top = near_lines.begin();
        for (auto it = top + 1; it != near_lines.end(); ++it)
            if (drawn_above(**it, **top))
                top = it;
        Quad_element_info* e = *top;
        *top = near_lines.back();
        near_lines.pop_back();
        if (!outline_meets(*e, spot))
            continue;
        CShape* shape = shape_of_element(*e);
        if (!shape || shape->HitTest(x, y, shape_hit::kind_any_body, 2, nullptr, this) < shape_hit::body)
            continue;
        if (m_pManager && m_pManager->HoldsShape(shape))
            return e;
    }
    return nullptr;
}

bool CDrawArea::ClaimStroke(POINT a, POINT b, int width, COLORREF colour) {
    return !m_bDense || m_strokes.claim(a, b, width, colour);
}

namespace {

constexpr int label_cell = 8;

int cell_floor(LONG v) noexcept {
    return static_cast<int>(v >= 0 ? v / label_cell : -((-v + label_cell - 1) / label_cell));
}

} // namespace

bool CDrawArea::ClaimLabelRoom(const RECT& logical) {
    if (!m_bDense)
        return true;
    const int columns = cell_floor(m_labelGrid.right - 1) - cell_floor(m_labelGrid.left) + 1;
    const int rows = cell_floor(m_labelGrid.bottom - 1) - cell_floor(m_labelGrid.top) + 1;
    const int c0 = std::max(cell_floor(logical.left) - cell_floor(m_labelGrid.left), 0);
    const int c1 = std::min(cell_floor(logical.right - 1) - cell_floor(m_labelGrid.left), columns - 1);
    const int r0 = std::max(cell_floor(logical.top) - cell_floor(m_labelGrid.top), 0);
    const int r1 = std::min(cell_floor(logical.bottom - 1) - cell_floor(m_labelGrid.top), rows - 1);
    if (c0 > c1 || r0 > r1)
        return false; // wholly outside the view: nothing of it would show
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (m_labelCells[static_cast<std::size_t>(r) * columns + c])
                return false;
    for (int r = r0; r <= r1; ++r)
        std::fill_n(m_labelCells.begin() + static_cast<std::ptrdiff_t>(r) * columns + c0, c1 - c0 + 1, 1);
    return true;
}

// ---- drawing -----------------------------------------------------------------------------------------

void CDrawArea::Draw(long) {
    HDC dc = m_hOutput;
    if (!dc)
        return;
    const RECT shown = area_rect_is_empty(m_visible) ? m_physical : m_visible;
    if (area_rect_is_empty(shown))
        return;
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, shown.left, shown.top, shown.right, shown.bottom);
    // Logical P shows at the physical top-left.
    ::OffsetViewportOrgEx(dc, m_physical.left - m_logTopLeft.x, m_physical.top - m_logTopLeft.y, nullptr);
    const RECT logical = Medium2AreaLP(shown);
    if (!IsTransparent(m_background)) {
        win32::fill_solid(dc, logical, m_background & 0xFFFFFF);
    }
    if (const auto* chart = dynamic_cast<const CTimeLocShapeManager*>(m_pManager))
        chart->DrawRaster(dc, logical);
    if (m_pManager && m_pQuadIndex && m_pConverter) {
        // A chart: the elements of the visible part through the index, then the manager's shapes that
        // no element places.
        if (!m_verify.empty())
            update_figures_quad_position(std::exchange(m_verify, {}));
        m_drawn.clear();
        query_drawn_elements(logical, m_drawn);
        // More elements than pixel columns: the thinned picture (see ClaimStroke).
        m_bDense = m_drawn.size() > static_cast<std::size_t>(std::max<LONG>(shown.right - shown.left, 0));
        if (m_bDense) {
            m_strokes.begin_paint();
            m_labelGrid = logical;
            const std::size_t cells =
                static_cast<std::size_t>(cell_floor(logical.right - 1) - cell_floor(logical.left) + 1) *
                static_cast<std::size_t>(cell_floor(logical.bottom - 1) - cell_floor(logical.top) + 1);
            m_labelCells.assign(cells, 0);
        }
        // The elements lie about memory in drawing order: each one's element, then its shape and the
        // manager's note of it, are asked for a few elements ahead of their turn.
        constexpr std::size_t element_ahead = 16, shape_ahead = 8;
        const std::size_t drawn = m_drawn.size();
        for (std::size_t i = 0; i < drawn; ++i) {
            if (i + element_ahead < drawn)
                prefetch_element(m_drawn[i + element_ahead]);
            if (i + shape_ahead < drawn)
                if (const CShape* ahead = m_drawn[i + shape_ahead]->info.shape) {
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64);
                    __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 128);
                    m_pManager->PrefetchHoldsShape(ahead);
                }
            Quad_element_info* e = m_drawn[i];
            e->draw_flags &= static_cast<std::uint8_t>(~Quad_element_info::draw_verify_pending);
            CShape* shape = e->info.shape;
            if (e->draw_flags & Quad_element_info::draw_shape_on_demand) {
                // Without its shape the tool paints it; a shape made for it stays while it shows.
                if (!shape) {
                    if (m_pCollectionTool)
                        m_pCollectionTool->draw_element(*e, dc, *this);
                    continue;
                }
                e->draw_flags |= Quad_element_info::draw_shown;
            }
            if (shape && m_pManager->HoldsShape(shape) && shape->CanBeDrawn(this))
                shape->Draw(dc, 0, this);
        }
        m_bDense = false;
        // Those are few beside a chart's elements: they are found again only when the shapes change.
        if (m_unplacedFor != m_pManager || m_nUnplacedStamp != m_pManager->GetShapesStamp()) {
            m_unplaced.clear();
            for (int i = 0; i < m_pManager->GetShapeCount(); ++i)
                if (CShape* shape = m_pManager->GetShapeAt(i); shape->get_element_handle() == 0)
                    m_unplaced.push_back(shape);
            m_unplacedFor = m_pManager;
            m_nUnplacedStamp = m_pManager->GetShapesStamp();
        }
        for (CShape* shape : m_unplaced)
            if (shape->CanBeDrawn(this))
                shape->Draw(dc, 0, this);
        if (!m_bPreparedDraw) {
            for (CShape* shape : m_selection)
                shape->DrawTracker(dc, 0, this);
            if (m_pHighlighted)
                m_pHighlighted->HighLight(dc, this);
        }
        // The shapes made for elements this paint did not draw may go.
        if (m_pCollectionTool)
            m_pCollectionTool->shapes_painted(*this);
    } else if (m_pManager) {
        m_pManager->DrawShapes(dc, *this, logical);
        if (!m_bPreparedDraw) {
            for (CShape* shape : m_selection)
                shape->DrawTracker(dc, 0, this);
            if (m_pHighlighted)
                m_pHighlighted->HighLight(dc, this);
        }
    }
    ::RestoreDC(dc, saved);
    count_drawing();
}

RECT CDrawArea::DrawOnPreparedDC(HDC dc, const RECT& rect, long nFlags) {
    if (!dc || !m_pManager)
        return RECT{};
    const bool selection_only = (nFlags & draw_selection_only) != 0;
    RECT extent = rect;
    if (area_rect_is_empty(extent)) {
        extent = selection_only ? RECT{} : m_logical;
        if (selection_only)
            for (CShape* shape : m_selection) {
                const RECT r = shape->GetDrawRect(this);
                if (area_rect_is_empty(extent))
                    extent = r;
                else
                    ::UnionRect(&extent, &extent, &r);
            }
    }
    if (area_rect_is_empty(extent))
        return RECT{};
    if (selection_only) {
        const int saved = ::SaveDC(dc);
        ::OffsetViewportOrgEx(dc, -extent.left, -extent.top, nullptr);
        ::IntersectClipRect(dc, extent.left, extent.top, extent.right, extent.bottom);
        for (CShape* shape : m_selection)
            if (shape->CanBeDrawn(this))
                shape->Draw(dc, 0, this);
        ::RestoreDC(dc, saved);
        return extent;
    }
    // The whole drawing is painted as the window paints it, the extent standing for the view.
    const HDC output = std::exchange(m_hOutput, dc);
    const RECT physical =
        std::exchange(m_physical, RECT{0, 0, extent.right - extent.left, extent.bottom - extent.top});
    const RECT visible = std::exchange(m_visible, RECT{});
    const POINT top_left = std::exchange(m_logTopLeft, POINT{extent.left, extent.top});
    m_bPreparedDraw = true;
    Draw(0);
    m_bPreparedDraw = false;
    m_hOutput = output;
    m_physical = physical;
    m_visible = visible;
    m_logTopLeft = top_left;
    return extent;
}

void CDrawArea::UpdateArea(long nRecalc, long nMode, const CShapeUpdateInfo* pInfo) {
    if (nRecalc)
        OnAreaEvent(draw_area_event::layout);
    const RECT shown = area_rect_is_empty(m_visible) ? m_physical : m_visible;
    if (nMode == 2 && pInfo) {
        for (const RECT& r : pInfo->GetRects()) {
            RECT medium = AreaLP2Medium(r);
            if (::IntersectRect(&medium, &medium, &shown))
                add_damage(medium);
        }
    } else {
        add_damage(shown);
    }
    if (!IsRefreshLocked() && !CShapeUpdateInfo::AreShapeUpdatesLocked())
        flush_damage();
}

void CDrawArea::UpdateGlobal(long nRecalc, long nMode, const CShapeUpdateInfo* pInfo) {
    if (m_pManager && m_bAttached)
        m_pManager->UpdateAllAreas(nRecalc, nMode, pInfo);
    else
        UpdateArea(nRecalc, nMode, pInfo);
}

void CDrawArea::InvalidateLogRect(const RECT& logical) {
    CShapeUpdateInfo info;
    info.Add(logical);
    UpdateArea(0, 2, &info);
}

void CDrawArea::add_damage(const RECT& medium) {
    join_area_rect(m_damage, medium);
}

void CDrawArea::UnlockRefresh() {
    if (m_nRefreshLock > 0 && --m_nRefreshLock == 0 && !CShapeUpdateInfo::AreShapeUpdatesLocked())
        flush_damage();
}

void CDrawArea::UpdatesReleased() {
    if (!IsRefreshLocked())
        flush_damage();
}

void CDrawArea::flush_damage() {
    const RECT damage = m_damage;
    m_damage = RECT{0, 0, 0, 0};
    if (area_rect_is_empty(damage) || !m_hWnd || !::IsWindow(m_hWnd))
        return;
    // A window of the library defers its painting while a script runs.
    if (auto* window = dynamic_cast<Common_wnd*>(CWnd::FromHandlePermanent(m_hWnd)))
        window->InvalidateRect(&damage, FALSE);
    else
        ::InvalidateRect(m_hWnd, &damage, FALSE);
}

// ---- events ------------------------------------------------------------------------------------------

bool CDrawArea::OnAreaEvent(long nEvent, long a, long b) {
    return m_pOwner && m_pOwner->OnDrawAreaEvent(*this, nEvent, a, b);
}

bool CDrawArea::IsInAutoScrollZone(POINT point, long& zone) {
    const RECT shown = area_rect_is_empty(m_visible) ? m_physical : m_visible;
    return _IsInScrollZone(point, shown, 4, zone);
}

void CDrawArea::OnAutoScroll(long) {}

void CDrawArea::SetLinks() {}

bool CDrawArea::_IsInScrollZone(POINT point, const RECT& rect, int margin, long& zone) noexcept {
    zone = 0;
    if (!::PtInRect(&rect, point))
        return false;
    if (point.x < rect.left + margin)
        zone |= 1;
    else if (point.x >= rect.right - margin)
        zone |= 2;
    if (point.y < rect.top + margin)
        zone |= 4;
    else if (point.y >= rect.bottom - margin)
        zone |= 8;
    return zone != 0;
}

// ---- selection ---------------------------------------------------------------------------------------

void CDrawArea::notify_selection_changed() {
    CShape* focus = m_selection.empty() ? nullptr : m_selection.front();
    if (focus != m_pFocusShape) {
        CShape* old = m_pFocusShape;
        m_pFocusShape = focus;
        if (old && m_pManager && m_pManager->HoldsShape(old))
            old->OnEvent(shape_event::focus_lost, 0, 0);
        if (focus)
            focus->OnEvent(shape_event::focus_gained, 0, 0);
    }
    NotifyObservers(draw_area_event::selection_changed);
}

Quad_element_info* CDrawArea::element_of_shape(const CShape* pShape) const {
    if (!pShape || !m_pCollectionTool || pShape->get_element_handle() == 0)
        return nullptr;
    return m_pCollectionTool->element_of(pShape->get_element_handle());
}

bool CDrawArea::SelectItem(qItem* pItem, std::uint32_t nFlags) {
    return m_pSelector && m_pSelector->select_item(*this, pItem, nFlags);
}

bool CDrawArea::SelectAreaItem() {
    return m_pSelector && m_pSelector->select_area_item(*this, 0);
}

void CDrawArea::mark_all_selected_elements(bool bOn) {
    if (m_pSelector)
        m_pSelector->mark_selection(*this, bOn);
}

void CDrawArea::on_clear_selection() {
    // The chart's elements lose their marks while the program's selection still names them.
    if (m_pSelector)
        m_pSelector->unmark_selection(*this);
    if (m_selection.empty())
        return;
    for (CShape* shape : m_selection)
        InvalidateLogRect(shape->GetDrawRect(this));
    m_selection.clear();
    notify_selection_changed();
}

bool CDrawArea::SelectShape(CShape* pShape, bool bExclusive, bool bAdd) {
    if (!pShape || !m_pManager || !m_pManager->HoldsShape(pShape) || !pShape->CanBeSelected(this))
        return false;
    // A chart's selection is the program's: the selector makes the shape's item the focus first (which
    // may take the selection from another container, or from this one).
    if (m_pSelector && element_of_shape(pShape))
        if (!m_pSelector->select_shape(*this, pShape, bAdd ? 2u : 0u))
            return false;
    bool changed = false;
    if (bExclusive && !bAdd) {
        for (CShape* other : m_selection)
            if (other != pShape) {
                InvalidateLogRect(other->GetDrawRect(this));
                changed = true;
            }
        const bool had = IsSelected(pShape);
        m_selection.clear();
        if (had)
            m_selection.push_back(pShape);
    }
    if (!IsSelected(pShape)) {
        m_selection.push_back(pShape);
        changed = true;
    }
    if (changed) {
        InvalidateLogRect(pShape->GetDrawRect(this));
        notify_selection_changed();
    }
    return true;
}

bool CDrawArea::ShowFollowedShape(CShape* pShape) {
    if (!pShape || !m_pManager || !m_pManager->HoldsShape(pShape))
        return false;
    if (m_selection.size() == 1 && m_selection.front() == pShape)
        return false;
    for (CShape* other : m_selection)
        InvalidateLogRect(other->GetDrawRect(this));
    m_selection.assign(1, pShape);
    InvalidateLogRect(pShape->GetDrawRect(this));
    notify_selection_changed();
    return true;
}

bool CDrawArea::UnselectShape(CShape* pShape) {
    const auto it = std::find(m_selection.begin(), m_selection.end(), pShape);
    if (it == m_selection.end())
        return false;
    if (m_pSelector && element_of_shape(pShape))
        m_pSelector->unselect_shape(*this, pShape, 0);
    m_selection.erase(it);
    InvalidateLogRect(pShape->GetDrawRect(this));
    notify_selection_changed();
    return true;
}

void CDrawArea::UnselectAll() {
    if (m_selection.empty())
        return;
    if (m_pSelector)
        m_pSelector->unselect_all(*this, 0);
    for (CShape* shape : m_selection)
        InvalidateLogRect(shape->GetDrawRect(this));
    m_selection.clear();
    notify_selection_changed();
}

void CDrawArea::SelectAll(long nFlags) {
    if (!m_pManager)
        return;
    // A chart selects its items in the program's selection first; the area shows their shapes.
    if (m_pSelector)
        m_pSelector->select_all(*this, static_cast<std::uint32_t>(nFlags));
    bool changed = false;
    for (int i = 0; i < m_pManager->GetShapeCount(); ++i) {
        CShape* shape = m_pManager->GetShapeAt(i);
        if (shape->CanBeSelected(this) && !IsSelected(shape)) {
            m_selection.push_back(shape);
            changed = true;
        }
    }
    if (changed) {
        UpdateArea();
        notify_selection_changed();
    }
}

int CDrawArea::SelectShapesInRect(const RECT& logical, bool bAdd) {
    if (!m_pManager)
        return 0;
    RECT band = logical;
    if (band.left > band.right)
        std::swap(band.left, band.right);
    if (band.top > band.bottom)
        std::swap(band.top, band.bottom);
    std::vector<CShape*> next = bAdd ? m_selection : std::vector<CShape*>{};
    int found = 0;
    for (int i = 0; i < m_pManager->GetShapeCount(); ++i) {
        CShape* shape = m_pManager->GetShapeAt(i);
        if (!shape->CanBeSelected(this) || !area_rect_inside(shape->GetRect(this), band))
            continue;
        ++found;
        if (std::find(next.begin(), next.end(), shape) == next.end())
            next.push_back(shape);
    }
    if (next != m_selection) {
        m_selection = std::move(next);
        UpdateArea();
        notify_selection_changed();
    }
    return found;
}

bool CDrawArea::IsSelected(const CShape* pShape) const noexcept {
    return pShape && std::find(m_selection.begin(), m_selection.end(), pShape) != m_selection.end();
}

CShape* CDrawArea::GetSelectedAt(int nIndex) const noexcept {
    if (nIndex < 0 || nIndex >= GetSelectionCount())
        return nullptr;
    return m_selection[static_cast<std::size_t>(nIndex)];
}

CShape* CDrawArea::GetNextSelected(const CShape* pShape) const noexcept {
    if (!pShape)
        return m_selection.empty() ? nullptr : m_selection.front();
    const auto it = std::find(m_selection.begin(), m_selection.end(), pShape);
    if (it == m_selection.end() || it + 1 == m_selection.end())
        return nullptr;
    return *(it + 1);
}

void CDrawArea::ForgetShape(const CShape* pShape) {
    if (m_pHighlighted == pShape)
        m_pHighlighted = nullptr;
    if (m_pFocusShape == pShape)
        m_pFocusShape = nullptr;
    const auto it = std::find(m_selection.begin(), m_selection.end(), pShape);
    if (it == m_selection.end())
        return;
    m_selection.erase(it);
    notify_selection_changed();
}

void CDrawArea::RegisterObserver(IDrawAreaObserver* pObserver) {
    if (pObserver && std::find(m_observers.begin(), m_observers.end(), pObserver) == m_observers.end())
        m_observers.push_back(pObserver);
}

void CDrawArea::NotifyObservers(long nEvent) {
    const std::vector<IDrawAreaObserver*> observers = m_observers;
    for (IDrawAreaObserver* observer : observers)
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->OnDrawAreaEvent(*this, nEvent);
}

void CDrawArea::UnregisterObserver(IDrawAreaObserver* pObserver) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), pObserver), m_observers.end());
}

CTracker* CDrawArea::GetMultiTracker() const {
    if (m_nMultiTrackerId == 0 || m_selection.size() < 2)
        return nullptr;
    CGraphicsManager* graphics = GetGraphicsManager();
    return graphics != nullptr ? graphics->get_tracker(m_nMultiTrackerId) : nullptr;
}

CShape* CDrawArea::HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo) {
    if (!m_pManager)
        return nullptr;
    HitTestInfo info;
    CShape* found = nullptr;
    // The handles of the selection lie over everything.
    if (nKind == 0 || (nKind & shape_hit::kind_handles)) {
        for (auto it = m_selection.rbegin(); it != m_selection.rend() && !found; ++it)
            if ((*it)->HitTest(x, y, shape_hit::kind_handles, nPrecision, &info, this) >= shape_hit::top)
                found = *it;
        // A tracker's extra handle runs its own tool; the handles of the rectangle are dragged.
        if (found && !info.tool)
            info.tool = GetGraphicsManager()->GetTool(track_tool_id);
        // Several shapes are selected: their common tracker takes the press.
        if (found)
            if (CTracker* multi = GetMultiTracker()) {
                multi->SetShape(found);
                info.tracker = multi;
            }
    }
    const long bodies = nKind == 0 ? shape_hit::kind_any_body
                                   : nKind & (shape_hit::kind_any_body | shape_hit::kind_selected_body);
    if (!found && bodies) {
        info = HitTestInfo{};
        if (m_pQuadIndex && m_pConverter) {
            // A chart asks only the shapes its index places near the point.
            if (Quad_element_info* e = hit_test_element(x, y)) {
                found = e->info.shape;
                found->HitTest(x, y, bodies, nPrecision, &info, this);
            } else if (m_unplacedFor == m_pManager && m_nUnplacedStamp == m_pManager->GetShapesStamp()) {
                // Shapes no element places (a band under the chart) lie beside the index.
                for (auto it = m_unplaced.rbegin(); it != m_unplaced.rend() && !found; ++it)
                    if (m_pManager->HoldsShape(*it) && (*it)->CanBeSelected(this) &&
                        (*it)->HitTest(x, y, bodies, nPrecision, &info, this) != shape_hit::none)
                        found = *it;
            }
        } else {
            found = m_pManager->ShapeAtPoint(x, y, bodies, nPrecision, &info, this);
        }
    }
    if (pInfo)
        *pInfo = found ? info : HitTestInfo{};
    return found;
}

void CDrawArea::HiLightFigure(CShape* pShape) {
    if (pShape == m_pHighlighted)
        return;
    if (m_pHighlighted)
        InvalidateLogRect(m_pHighlighted->GetDrawRect(this));
    m_pHighlighted = pShape && m_pManager && m_pManager->HoldsShape(pShape) ? pShape : nullptr;
    if (m_pHighlighted)
        InvalidateLogRect(m_pHighlighted->GetDrawRect(this));
}

// ---- tools and input ---------------------------------------------------------------------------------

CTool* CDrawArea::GetSelectedTool() const {
    return GetGraphicsManager()->GetTool(m_nToolId);
}

bool CDrawArea::force_select_tool(long nToolId) {
    if (!GetGraphicsManager()->GetTool(nToolId))
        return false;
    m_nToolId = nToolId;
    return true;
}

void CDrawArea::select_tool_from_expressions() {
    CFitClient* evaluator = GetEvaluator();
    if (evaluator == nullptr)
        return;
    const auto number = [evaluator](const std::string& expression) -> long {
        if (expression.empty())
            return 0;
        // A setting that is missing or fails keeps the tool the area has.
        try {
            variant value;
            return evaluator->Evaluate(value, expression, std::string_view(), 0) != 0 ? value.ToLong() : 0;
        } catch (const basic_exeption&) {
            return 0;
        }
    };
    if (const long tool_id = number(m_toolExpr); tool_id != 0)
        force_select_tool(tool_id);
    if (const long template_id = number(m_toolTemplateExpr); template_id != 0)
        if (CTool* tool = GetSelectedTool())
            tool->SetTemplate(template_id);
}

bool CDrawArea::OnKeyDown(UINT nKey, UINT nRepeat) {
    if (nKey == VK_ESCAPE && !m_selection.empty()) {
        UnselectAll();
        return true;
    }
    if (nKey == VK_DELETE && m_pManager && !m_selection.empty()) {
        if (!m_pManager->can_delete_shapes())
            return false;
        // A chart deletes the selected items; their shapes go when the kernel reports them gone.
        if (m_pSelector) {
            m_pSelector->delete_selection(*this);
            return true;
        }
        std::vector<CShape*> doomed;
        for (CShape* shape : m_selection)
            if (shape->CanUserDelete())
                doomed.push_back(shape);
        for (CShape* shape : doomed) {
            const RECT r = shape->GetDrawRect(this);
            m_pManager->DeleteShapeData(shape);
            m_pManager->DeleteShape(shape);
            InvalidateLogRect(r);
        }
        return !doomed.empty();
    }
    CTool* tool = GetSelectedTool();
    if (!tool)
        return false;
    if (tool->GetContext().area != this)
        tool->InitContext(SToolInitInfo{m_hWnd, this, nullptr, nullptr, nullptr});
    return tool->OnKeyDown(nKey, nRepeat) != 0;
}

bool CDrawArea::OnKeyUp(UINT nKey, UINT nRepeat) {
    CTool* tool = GetSelectedTool();
    if (!tool || tool->GetContext().area != this)
        return false;
    return tool->OnKeyUp(nKey, nRepeat) != 0;
}

void CDrawArea::NotifyMouseMove(int x, int y) {
    GetGraphicsManager()->NotifyMouseMove(x, y, this);
}

void CDrawArea::NotifyMouseReset() {
    GetGraphicsManager()->NotifyMouseReset(this);
}

int CDrawArea::OnMouseMove(int x, int y, UINT) {
    NotifyMouseMove(x, y);
    CTool* tool = GetSelectedTool();
    if (!tool)
        return 0;
    if (tool->GetContext().area != this)
        tool->InitContext(SToolInitInfo{m_hWnd, this, nullptr, nullptr, nullptr});
    // The point is in client pixels: the tool converts it.
    return tool->OnMouseMove(x, y, 1);
}

void CDrawArea::SetCursor(HCURSOR cursor) {
    ::SetCursor(cursor);
}

void CDrawArea::SetSystemCursor(long nCursorId) {
    ::SetCursor(::LoadCursor(nullptr, MAKEINTRESOURCE(nCursorId)));
}

// ---- area on a window --------------------------------------------------------------------------------

CWinArea::CWinArea(long a, long b) : CDrawArea(a, b) {}

CWinArea::~CWinArea() = default;
