#include "figura/CShape.h"

#include "figura/Shape_live_ptr.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/Graphics_container.h"
#include "figura/draw_areas.h"
#include "figura/gdi_objects.h"
#include "figura/graphics_containers.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>
#include <utility>

namespace {

bool shape_rect_is_empty(const RECT& r) noexcept {
    return r.right <= r.left || r.bottom <= r.top;
}

bool shape_rects_meet(const RECT& a, const RECT& b) noexcept {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RECT normalised_shape_rect(RECT r) noexcept {
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

RECT himetric_to_logical(const RECT& h, float zoom) noexcept {
    return RECT{static_cast<LONG>(convHimetric2DP(h.left, zoom)),
                static_cast<LONG>(convHimetric2DP(h.top, zoom)),
                static_cast<LONG>(convHimetric2DP(h.right, zoom)),
                static_cast<LONG>(convHimetric2DP(h.bottom, zoom))};
}

} // namespace

// ---- shape -----------------------------------------------------------------------------------------

CShape::~CShape() {
    release_live_pointers(m_livePointers);
}

void CShape::SetZOrder(long nZOrder) {
    if (nZOrder == m_nZOrder)
        return;
    m_nZOrder = nZOrder;
    // A held shape moves to its new place in the drawing order (and stays selected).
    if (m_pManager && m_pManager->HoldsShape(this))
        m_pManager->reorder(this);
}

void CShape::SetShapeFlags(std::uint32_t nMask, bool bOn) noexcept {
    m_nFlags = bOn ? (m_nFlags | nMask) : (m_nFlags & ~nMask);
}

void CShape::recompute_logical(const CDrawArea* pArea) const {
    if (!m_bHimetric || !m_pManager)
        return;
    CMultiLayerCalcManager* calc = m_pManager->GetCalcManager();
    if (!calc)
        return;
    // Stamps start at 1, so a shape never computed (0) always computes.
    const unsigned long stamp = calc->GetLayerStamp(CMultiLayerCalcManager::layer_logical);
    if (stamp == m_nLayerStamp)
        return;
    const CDrawArea* area = pArea ? pArea : m_pManager->GetArea(-1);
    const float zoom = area ? area->GetZoom() : 1.0f;
    m_rect = himetric_to_logical(m_himetric, zoom);
    m_nLayerStamp = stamp;
}

RECT CShape::GetRect(const CDrawArea* pArea, long) const {
    recompute_logical(pArea);
    return m_rect;
}

void CShape::SetRect(const RECT& rect, CDrawArea*, long nLayer) {
    if (nLayer == CMultiLayerCalcManager::layer_himetric) {
        SetHimetricRect(rect);
        return;
    }
    m_rect = normalised_shape_rect(rect);
    if (m_bHimetric) {
        // The logical rectangle is the truth now: carry it back to the data layer.
        const CDrawArea* area = m_pManager ? m_pManager->GetArea(-1) : nullptr;
        const float zoom = area ? area->GetZoom() : 1.0f;
        m_himetric = RECT{static_cast<LONG>(convDP2Himetric(m_rect.left, zoom)),
                          static_cast<LONG>(convDP2Himetric(m_rect.top, zoom)),
                          static_cast<LONG>(convDP2Himetric(m_rect.right, zoom)),
                          static_cast<LONG>(convDP2Himetric(m_rect.bottom, zoom))};
        m_nLayerStamp =
            m_pManager && m_pManager->GetCalcManager()
                ? m_pManager->GetCalcManager()->GetLayerStamp(CMultiLayerCalcManager::layer_logical)
                : 0;
    }
}

void CShape::SetHimetricRect(const RECT& rect) {
    m_himetric = normalised_shape_rect(rect);
    m_bHimetric = true;
    m_nLayerStamp = 0;
    // Until a manager computes it, the logical rectangle is the one at zoom 1.
    m_rect = himetric_to_logical(m_himetric, 1.0f);
}

RECT CShape::GetDrawRect(const CDrawArea* pArea) const {
    RECT r = GetRect(pArea);
    ::InflateRect(&r, handle_size, handle_size);
    return r;
}

void CShape::Draw(HDC dc, long, CDrawArea* pArea) {
    const RECT r = GetRect(pArea);
    gdi.SetPen(dc, PS_SOLID, 1, RGB(0, 0, 0));
    gdi.SetBrush(dc, vq_transparent_color);
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

void CShape::GetHandleRects(RECT (&handles)[8], const CDrawArea* pArea) const {
    const RECT r = GetRect(pArea);
    const int h = handle_size / 2;
    const LONG cx = (r.left + r.right) / 2;
    const LONG cy = (r.top + r.bottom) / 2;
    const POINT centres[8] = {
        {cx, r.top},     {r.left, cy},     {cx, r.bottom},      {r.right, cy},
        {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom},
    };
    for (int i = 0; i < 8; ++i)
        handles[i] = RECT{centres[i].x - h, centres[i].y - h, centres[i].x + h + 1, centres[i].y + h + 1};
}

void CShape::DrawTracker(HDC dc, long, CDrawArea* pArea) {
    RECT handles[8];
    GetHandleRects(handles, pArea);
    const win32::Brush brush(::CreateSolidBrush(RGB(0, 0, 0)));
    for (const RECT& h : handles)
        ::FillRect(dc, &h, brush.get());
}

void CShape::HighLight(HDC dc, CDrawArea* pArea) {
    RECT r = GetRect(pArea);
    ::InflateRect(&r, 2, 2);
    gdi.SetPen(dc, PS_DOT, 1, RGB(0, 0, 255));
    gdi.SetBrush(dc, vq_transparent_color);
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

long CShape::HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) {
    const POINT p{x, y};
    const bool selected = pArea && pArea->IsSelected(this);
    const bool handles = nKind == 0 || (nKind & shape_hit::kind_handles) != 0;
    const bool any_body = nKind == 0 || (nKind & shape_hit::kind_any_body) != 0;
    const bool selected_body = (nKind & shape_hit::kind_selected_body) != 0;
    long code = shape_hit::none;
    if (handles && selected && CanBeTracked(pArea)) {
        RECT boxes[8];
        GetHandleRects(boxes, pArea);
        for (int i = 0; i < 8 && code == shape_hit::none; ++i) {
            RECT box = boxes[i];
            ::InflateRect(&box, nPrecision, nPrecision);
            if (::PtInRect(&box, p))
                code = shape_hit::top + i;
        }
    }
    if (code == shape_hit::none && (any_body || (selected_body && selected))) {
        RECT r = GetRect(pArea);
        ::InflateRect(&r, nPrecision, nPrecision);
        if (::PtInRect(&r, p))
            code = shape_hit::body;
    }
    if (code != shape_hit::none && pInfo) {
        pInfo->shape = this;
        pInfo->code = code;
        static constexpr long handle_cursors[8] = {32645, 32644, 32645, 32644, 32642, 32643, 32642, 32643};
        pInfo->cursor = code >= shape_hit::top ? handle_cursors[code - shape_hit::top] : 0;
    }
    return code;
}

bool CShape::OnEvent(long, long, long) {
    return false;
}

bool CShape::CanBeSelected(const CDrawArea*) const {
    return (m_nFlags & (shape_flags::not_selectable | shape_flags::hidden)) == 0;
}

bool CShape::CanBeDrawn(const CDrawArea*) const {
    return (m_nFlags & shape_flags::hidden) == 0;
}

bool CShape::CanBeTracked(const CDrawArea* pArea) const {
    return (m_nFlags & shape_flags::not_trackable) == 0 && CanBeSelected(pArea);
}

bool CShape::CanUserDelete() const {
    return (m_nFlags & shape_flags::not_deletable) == 0;
}

bool CShape::DeleteDocument() {
    qItem* item = GetDocumentItem();
    if (!item || item->is_deleted())
        return false;
    Qarta_vm_commander vm;
    kernel::script::Value result;
    vm.execute_ui(result, "self.delete", kernel::binding::to_value(variant(item)));
    return true;
}

bool CShape::OnBeginTracking(long, CDrawArea*) {
    return true;
}

bool CShape::Track(long dx, long dy, long nHitCode, CDrawArea* pArea) {
    RECT r = GetRect(pArea);
    switch (nHitCode) {
    case shape_hit::body:
    case 2:
        ::OffsetRect(&r, dx, dy);
        break;
    case shape_hit::top:
        r.top += dy;
        break;
    case shape_hit::left:
        r.left += dx;
        break;
    case shape_hit::bottom:
        r.bottom += dy;
        break;
    case shape_hit::right:
        r.right += dx;
        break;
    case shape_hit::top_left:
        r.left += dx;
        r.top += dy;
        break;
    case shape_hit::top_right:
        r.right += dx;
        r.top += dy;
        break;
    case shape_hit::bottom_right:
        r.right += dx;
        r.bottom += dy;
        break;
    case shape_hit::bottom_left:
        r.left += dx;
        r.bottom += dy;
        break;
    default:
        return false;
    }
    SetRect(r, pArea);
    return true;
}

bool CShape::OnEndTracking(long, CDrawArea*) {
    return true;
}

void CShape::GetClipRecord(Shape_clip_record& record) const {
    record.kind = m_nShapeKind;
    record.rect = GetRect();
    record.z_order = m_nZOrder;
    record.layer = m_nLayer;
    record.flags = m_nFlags & ~shape_flags::unbound;
}

bool CShape::SetFromClipRecord(const Shape_clip_record& record) {
    SetRect(record.rect);
    m_nZOrder = record.z_order;
    m_nLayer = record.layer;
    m_nFlags = record.flags & ~shape_flags::unbound;
    return true;
}

// ---- the library's rectangle -----------------------------------------------------------------------

CRectShape::CRectShape(CShapeManager* pManager) : CShape(pManager) {
    set_shape_kind(object_kind);
}

void CRectShape::Draw(HDC dc, long, CDrawArea* pArea) {
    const RECT r = GetRect(pArea);
    gdi.SetPen(dc, PS_SOLID, 1, m_line);
    gdi.SetBrush(dc, m_fill);
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    if (!m_text.empty()) {
        RECT inside = r;
        ::InflateRect(&inside, -2, -2);
        const int mode = ::SetBkMode(dc, TRANSPARENT);
        const COLORREF colour = ::SetTextColor(dc, m_line);
        ::DrawText(dc, m_text.c_str(), static_cast<int>(m_text.size()), &inside,
                   DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
        ::SetTextColor(dc, colour);
        ::SetBkMode(dc, mode);
    }
}

void CRectShape::GetClipRecord(Shape_clip_record& record) const {
    CShape::GetClipRecord(record);
    record.fill = m_fill;
    record.line = m_line;
    record.text = m_text;
}

bool CRectShape::SetFromClipRecord(const Shape_clip_record& record) {
    CShape::SetFromClipRecord(record);
    m_fill = record.fill;
    m_line = record.line;
    m_text = record.text;
    return true;
}

// ---- update info -----------------------------------------------------------------------------------

CShapeUpdateInfo::CShapeUpdateInfo(const CShape* pShape) {
    Add(pShape);
}

void CShapeUpdateInfo::Add(const CShape* pShape) {
    if (pShape)
        m_rects.push_back(pShape->GetDrawRect());
}

CShapeUpdateInfo::CShapeUpdateInfo(CShape* pShape, bool bOld, bool bHold) : m_pShape(pShape), m_bHold(bHold) {
    if (bOld)
        Add(pShape);
    if (m_bHold)
        LockShapeUpdates(true);
}

CShapeUpdateInfo::~CShapeUpdateInfo() {
    if (m_bHold)
        LockShapeUpdates(false);
}

void CShapeUpdateInfo::Update(bool bAll) {
    if (!m_pShape)
        return;
    Add(m_pShape);
    CShapeManager* manager = m_pShape->GetShapeManager();
    if (!manager)
        return;
    if (bAll)
        manager->UpdateAllAreas(0, 0, nullptr);
    else
        manager->RedrawRects(*this);
}

CShapeAutoUpdate::CShapeAutoUpdate(CShape* pShape, bool bOld, bool bNew, bool bHold)
    : m_pShape(pShape), m_bOld(bOld), m_bNew(bNew), m_bHold(bHold) {
    if (m_pShape && m_bOld)
        m_old = m_pShape->GetDrawRect();
    if (m_bHold)
        CShapeUpdateInfo::LockShapeUpdates(true);
}

CShapeAutoUpdate::~CShapeAutoUpdate() {
    if (m_pShape)
        if (CShapeManager* manager = m_pShape->GetShapeManager()) {
            CShapeUpdateInfo info;
            if (m_bOld)
                info.Add(m_old);
            if (m_bNew)
                info.Add(m_pShape);
            if (!info.GetRects().empty())
                manager->RedrawRects(info);
        }
    if (m_bHold)
        CShapeUpdateInfo::LockShapeUpdates(false);
}

namespace {
int shape_update_locks = 0; // the user-interface thread's
} // namespace

void CShapeUpdateInfo::LockShapeUpdates(bool lock) {
    if (lock) {
        ++shape_update_locks;
        return;
    }
    if (shape_update_locks == 0 || --shape_update_locks > 0)
        return;
    // The last hold went: what was gathered meanwhile is drawn.
    FlushHeldDrawAreaUpdates();
    // A copy: a container may go while the one before it paints.
    const std::vector<Graphics_container*> containers(live_graphics_containers().begin(),
                                                      live_graphics_containers().end());
    for (Graphics_container* container : containers)
        if (is_live_graphics_container(container))
            container->updates_released();
}

bool CShapeUpdateInfo::AreShapeUpdatesLocked() noexcept {
    return shape_update_locks > 0;
}

// ---- manager ---------------------------------------------------------------------------------------

CShapeManager::~CShapeManager() {
    // The areas outlive nothing of ours: they stop showing the drawing.
    const std::vector<CDrawArea*> areas = m_areas;
    for (CDrawArea* area : areas)
        area->SetShapeManager(nullptr, false);
    m_areas.clear();
    m_shapes.clear();
    m_held.clear();
}

std::size_t CShapeManager::index_of(const CShape* pShape) const noexcept {
    if (!pShape)
        return m_shapes.size();
    // A shape of another manager may carry any index: the list decides.
    const std::size_t at = pShape->m_nIndex;
    return at < m_shapes.size() && m_shapes[at].get() == pShape ? at : m_shapes.size();
}

void CShape::set_element_handle(std::uint32_t nHandle) noexcept {
    m_nElement = nHandle;
    if (m_pManager)
        ++m_pManager->m_nShapesStamp;
}

void CShapeManager::renumber(std::size_t from) noexcept {
    for (std::size_t i = from; i < m_shapes.size(); ++i)
        m_shapes[i]->m_nIndex = i;
}

void CShapeManager::reorder(CShape* pShape) {
    const std::size_t at = index_of(pShape);
    if (at >= m_shapes.size())
        return;
    std::unique_ptr<CShape> held = std::move(m_shapes[at]);
    m_shapes.erase(m_shapes.begin() + static_cast<std::ptrdiff_t>(at));
    renumber(at);
    place(std::move(held));
}

bool CShapeManager::HoldsShape(const CShape* pShape) const noexcept {
    // By address alone: the pointer may name a shape that is gone.
    return pShape && m_held.count(pShape) != 0;
}

void CShapeManager::place(std::unique_ptr<CShape> pShape) {
    ++m_nShapesStamp;
    // Layers bottom up; inside a layer a larger z first; equal ones in the order they came.
    const CShape* s = pShape.get();
    const auto before = [s](const std::unique_ptr<CShape>& other) {
        if (other->m_nLayer != s->m_nLayer)
            return s->m_nLayer < other->m_nLayer;
        const long mine = s->GetZOrder(), theirs = other->GetZOrder();
        if (theirs != mine)
            return mine > theirs;
        return s->m_nTicket < other->m_nTicket;
    };
    // Shapes mostly come in that order (a chart's build adds them one after the other): such a shape
    // goes last without reaching into the others.
    if (m_shapes.empty() || !before(m_shapes.back())) {
        m_shapes.push_back(std::move(pShape));
        renumber(m_shapes.size() - 1);
        return;
    }
    // The list is in that order already: the place is found by halving, not by a walk, so that a
    // drawing of many shapes is built in n log n.
    const auto at =
        std::partition_point(m_shapes.begin(), m_shapes.end(),
                             [&before](const std::unique_ptr<CShape>& other) { return !before(other); });
    const auto index = static_cast<std::size_t>(at - m_shapes.begin());
    m_shapes.insert(at, std::move(pShape));
    renumber(index);
}

CShape* CShapeManager::AddShape(std::unique_ptr<CShape> pShape, long nLayer) {
    if (!pShape || index_of(pShape.get()) < m_shapes.size())
        return nullptr;
    CShape* shape = pShape.get();
    shape->m_pManager = this;
    if (nLayer != -1)
        shape->m_nLayer = nLayer;
    shape->m_nTicket = m_nNextTicket++;
    shape->m_nLayerStamp = 0;
    place(std::move(pShape));
    m_held.insert(shape);
    return shape;
}

std::unique_ptr<CShape> CShapeManager::RemoveShape(CShape* pShape) {
    const std::size_t at = index_of(pShape);
    if (!pShape || at >= m_shapes.size())
        return nullptr;
    std::unique_ptr<CShape> shape = std::move(m_shapes[at]);
    m_shapes.erase(m_shapes.begin() + static_cast<std::ptrdiff_t>(at));
    m_held.erase(shape.get());
    renumber(at);
    ++m_nRemovals;
    ++m_nShapesStamp;
    for (CDrawArea* area : m_areas)
        area->ForgetShape(shape.get());
    return shape;
}

bool CShapeManager::DeleteShape(CShape* pShape) {
    return RemoveShape(pShape) != nullptr;
}

std::size_t CShapeManager::DeleteShapes(const std::vector<CShape*>& shapes) {
    // A flat set: a chart gives up all its lines at once.
    Pointer_set<CShape> going;
    going.reserve(shapes.size());
    for (CShape* shape : shapes)
        if (HoldsShape(shape))
            going.insert(shape);
    if (going.empty())
        return 0;
    // One pass over the list: taking shapes out one by one would move the rest each time.
    std::vector<std::unique_ptr<CShape>> removed;
    removed.reserve(going.size());
    std::size_t kept = 0;
    for (std::unique_ptr<CShape>& shape : m_shapes) {
        if (going.count(shape.get()) != 0)
            removed.push_back(std::move(shape));
        else
            m_shapes[kept++] = std::move(shape);
    }
    m_shapes.resize(kept);
    renumber(0);
    ++m_nRemovals;
    ++m_nShapesStamp;
    for (const std::unique_ptr<CShape>& shape : removed) {
        m_held.erase(shape.get());
        for (CDrawArea* area : m_areas)
            area->ForgetShape(shape.get());
    }
    return removed.size();
}

void CShapeManager::RemoveAllShapes() {
    while (!m_shapes.empty())
        DeleteShape(m_shapes.back().get());
}

CShape* CShapeManager::GetShapeAt(int nIndex) const noexcept {
    if (nIndex < 0 || nIndex >= GetShapeCount())
        return nullptr;
    return m_shapes[static_cast<std::size_t>(nIndex)].get();
}

CShape* CShapeManager::get_first() const noexcept {
    return m_shapes.empty() ? nullptr : m_shapes.front().get();
}

CShape* CShapeManager::GetDrawObjectById(std::uint64_t nId) const noexcept {
    if (nId == 0)
        return nullptr;
    for (const auto& shape : m_shapes)
        if (const qItem* item = shape->GetDocumentItem(); item != nullptr && item->GetId() == nId)
            return shape.get();
    return nullptr;
}

CShape* CShapeManager::get_last() const noexcept {
    return m_shapes.empty() ? nullptr : m_shapes.back().get();
}

CShape* CShapeManager::get_next(const CShape* pShape) const noexcept {
    const std::size_t at = index_of(pShape);
    return at + 1 < m_shapes.size() ? m_shapes[at + 1].get() : nullptr;
}

CShape* CShapeManager::get_prev(const CShape* pShape) const noexcept {
    const std::size_t at = index_of(pShape);
    return at < m_shapes.size() && at > 0 ? m_shapes[at - 1].get() : nullptr;
}

CShape* CShapeManager::GetNextDrawObject(const CShape* pFrom, bool bForward, long nFilter) const noexcept {
    const auto passes = [nFilter](const CShape& s) {
        if ((nFilter & shape_filter::selectable) && !s.CanBeSelected(nullptr))
            return false;
        if ((nFilter & shape_filter::drawn) && !s.CanBeDrawn(nullptr))
            return false;
        return true;
    };
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(m_shapes.size());
    std::ptrdiff_t i;
    if (!pFrom) {
        i = bForward ? 0 : n - 1;
    } else {
        const std::size_t at = index_of(pFrom);
        if (at >= m_shapes.size())
            return nullptr;
        i = static_cast<std::ptrdiff_t>(at) + (bForward ? 1 : -1);
    }
    for (; i >= 0 && i < n; i += bForward ? 1 : -1)
        if (passes(*m_shapes[static_cast<std::size_t>(i)]))
            return m_shapes[static_cast<std::size_t>(i)].get();
    return nullptr;
}

CShape* CShapeManager::ShapeAtPoint(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo,
                                    CDrawArea* pArea) {
    // Topmost first: the reverse of the drawing order.
    for (auto it = m_shapes.rbegin(); it != m_shapes.rend(); ++it) {
        CShape* shape = it->get();
        if (!shape->CanBeDrawn(pArea))
            continue;
        HitTestInfo info;
        if (shape->HitTest(x, y, nKind, nPrecision, &info, pArea) != shape_hit::none) {
            if (pInfo) {
                info.shape = shape;
                *pInfo = info;
            }
            return shape;
        }
    }
    return nullptr;
}

long CShapeManager::DispatchEvent2Shapes(long nFlags, long nEvent, CDrawArea*, long nData) {
    // A shape may remove shapes while it handles the event: walk a snapshot and skip the gone ones.
    std::vector<CShape*> snapshot;
    snapshot.reserve(m_shapes.size());
    for (const auto& shape : m_shapes)
        snapshot.push_back(shape.get());
    const std::uint64_t removals = m_nRemovals;
    long taken = 0;
    for (CShape* shape : snapshot)
        if ((m_nRemovals == removals || HoldsShape(shape)) && shape->OnEvent(nEvent, nFlags, nData))
            ++taken;
    return taken;
}

void CShapeManager::AttachArea(CDrawArea* pArea) {
    if (!pArea)
        return;
    if (std::find(m_areas.begin(), m_areas.end(), pArea) == m_areas.end())
        m_areas.push_back(pArea);
    m_pCurrentArea = pArea;
}

void CShapeManager::DetachArea(CDrawArea* pArea) {
    m_areas.erase(std::remove(m_areas.begin(), m_areas.end(), pArea), m_areas.end());
    if (m_pCurrentArea == pArea)
        m_pCurrentArea = m_areas.empty() ? nullptr : m_areas.back();
}

float CShapeManager::GetCurrentZoom() const noexcept {
    const CDrawArea* area = GetArea(-1);
    const float zoom = area ? area->GetZoom() : 1.0f;
    return zoom > 0.0f && std::isfinite(zoom) ? zoom : 1.0f;
}

void CShapeManager::MappingChanged() noexcept {
    // One counter for every manager: a stamp never names the mapping of another manager.
    static std::atomic<std::uint64_t> stamps{0};
    m_nMappingStamp = stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

CDrawArea* CShapeManager::GetArea(int nIndex) const noexcept {
    if (nIndex == -1)
        return m_pCurrentArea;
    if (nIndex < 0 || nIndex >= GetAreaCount())
        return nullptr;
    return m_areas[static_cast<std::size_t>(nIndex)];
}

void CShapeManager::SetCurrentArea(CDrawArea* pArea) noexcept {
    if (std::find(m_areas.begin(), m_areas.end(), pArea) != m_areas.end())
        m_pCurrentArea = pArea;
}

void CShapeManager::UpdateAllAreas(long nRecalc, long nMode, const CShapeUpdateInfo* pInfo) {
    if (m_nShapesLoading > 0) {
        m_nHeldRecalc = std::max(m_nHeldRecalc, std::max(nRecalc, 0L));
        return;
    }
    const std::vector<CDrawArea*> areas = m_areas;
    for (CDrawArea* area : areas)
        area->UpdateArea(nRecalc, nMode, pInfo);
}

void CShapeManager::SetShapesLoading(bool bLoading) {
    if (bLoading) {
        ++m_nShapesLoading;
        return;
    }
    if (m_nShapesLoading == 0 || --m_nShapesLoading > 0)
        return;
    const long recalc = std::exchange(m_nHeldRecalc, -1);
    if (recalc >= 0)
        UpdateAllAreas(recalc, 0, nullptr);
}

void CShapeManager::DrawShapes(HDC dc, CDrawArea& area, const RECT& logicalClip) {
    for (const auto& shape : m_shapes) {
        if (!shape->CanBeDrawn(&area))
            continue;
        const RECT r = shape->GetDrawRect(&area);
        if (!shape_rect_is_empty(logicalClip) && !shape_rects_meet(r, logicalClip))
            continue;
        shape->Draw(dc, 0, &area);
    }
}
