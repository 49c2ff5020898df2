#include "histograms/Histogram_shape.h"

#include "histograms/Histogram_rect_tracker.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CTimeLocShapeManager.h"
#include "mfc/afx_gdi.h"
#include "qvm_os/thread_heap.h"
#include "vqcore/qvm_plugin.h"
#include "vqkernel/qItem.h"
#include "win32/gdi_scoped.h"

#include <algorithm>
#include <new>

namespace histograms {

namespace {

CShape* create_histogram_shape(CShapeManager* manager) {
    return new (std::nothrow) Histogram_shape(manager);
}

class Draw_object_registration : public Qvm_plugin {
public:
    explicit Draw_object_registration(long id) noexcept : m_id(id) {}
    int activate() override {
        RegisterDrawObjectCreator(&create_histogram_shape, m_id);
        return Qvm_plugin::activate();
    }

private:
    long m_id;
};

CTracker* create_histogram_rect_tracker() {
    return new (std::nothrow) Histogram_rect_tracker();
}

class Tracker_registration : public Qvm_plugin {
public:
    int activate() override {
        if (Graph_resources* r = Graph_resources::get_instance(); r && r->m_pGraphicsManager)
            r->m_pGraphicsManager->add_tracker_creator(Histogram_rect_tracker::kind,
                                                       &create_histogram_rect_tracker);
        return Qvm_plugin::activate();
    }
};

// Made among the static objects, so the plug-in service activates them with the others.
Draw_object_registration histogram_shape_creator(Histogram_shape::draw_object_id);
Draw_object_registration resource_histogram_creator(Histogram_shape::resource_draw_object_id);
Tracker_registration histogram_rect_tracker_creator;
} // namespace

void link_histogram_shape_registrations() {}

// ---- the shape ----

Histogram_shape::Histogram_shape(CShapeManager* pManager)
    : CEntityDrawObject(nullptr, 20, pManager), m_frame(this) {
    // The chart's axes place it; the user selects it for its tracker, but neither drags nor deletes it.
    SetShapeFlags(shape_flags::unbound, false);
    SetShapeFlags(shape_flags::not_deletable | shape_flags::not_trackable, true);
    SetTrackerKind(Histogram_rect_tracker::kind);
}

Histogram_shape::~Histogram_shape() = default;

bool Histogram_shape::OnEvent(long nCode, long a, long b) {
    const bool base = CEntityDrawObject::OnEvent(nCode, a, b);
    Qvm_thread_heap* heap = thread_heap();
    switch (nCode) {
    case shape_event::focus_gained:
        heap->focused_interface_element = &m_frame;
        return true;
    case shape_event::focus_lost:
        if (heap->focused_interface_element == &m_frame)
            heap->focused_interface_element = nullptr;
        return true;
    case 6:
    case 8:
    case 20:
        return true;
    default:
        return base;
    }
}

const CTimeLocShapeManager* Histogram_shape::chart() const {
    return dynamic_cast<const CTimeLocShapeManager*>(GetShapeManager());
}

void Histogram_shape::bind() {
    qItem* item = GetDocumentItem();
    if (item == m_boundTo)
        return;
    m_boundTo = item;
    const variant* name = GetBasicVar(presentation_variable);
    m_frame.set_presentation(
        name != nullptr && !name->IsEmpty() ? name->ToString().str() : std::string("Resource load"), item);
    CTimeLocShapeManager* c = dynamic_cast<CTimeLocShapeManager*>(GetShapeManager());
    m_calc = c != nullptr ? std::make_unique<CMultiLayerCalcObject>(calc_layer::time_location, c) : nullptr;
    m_frame.set_calc_object(m_calc.get());
    m_frame.set_date_positions([this](const vq_date& date) -> std::int32_t {
        const CTimeLocShapeManager* c = chart();
        return c != nullptr ? c->TimeLoc2Draw(date, c->GetEndLocation()).x : 0;
    });
}

RECT Histogram_shape::GetRect(const CDrawArea* pArea, long) const {
    const CTimeLocShapeManager* c = chart();
    if (c == nullptr || c->GetHorzAxeMode() != CTimeLocShapeManager::axis_time)
        return RECT{0, 0, 0, 0};
    const POINT first = c->TimeLoc2Draw(c->GetStartDate(), c->GetStartLocation());
    const POINT last = c->TimeLoc2Draw(c->GetEndDate(), c->GetEndLocation());
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    const LONG gap = convHimetric2DP(band_gap, zoom), height = convHimetric2DP(band_height, zoom);
    // Beyond the last location, on the side away from the first.
    const bool down = last.y >= first.y;
    const LONG top = down ? last.y + gap : last.y - gap - height;
    return RECT{std::min(first.x, last.x), top, std::max(first.x, last.x), top + height};
}

RECT Histogram_shape::GetDrawRect(const CDrawArea* pArea) const {
    return GetRect(pArea);
}

Histogram_rect Histogram_shape::get_rect() const {
    // Nothing is measured before the shape is first drawn in an area.
    if (m_pArea == nullptr)
        return {};
    const RECT r = GetRect(m_pArea);
    return Histogram_rect{r.left, r.top, r.right, r.bottom};
}

bool Histogram_shape::CanBeDrawn(const CDrawArea* pArea) const {
    const RECT r = GetRect(pArea);
    return CEntityDrawObject::CanBeDrawn(pArea) && r.right > r.left && r.bottom > r.top;
}

void Histogram_shape::Draw(HDC dc, long, CDrawArea* pArea) {
    m_pArea = pArea;
    bind();
    const RECT r = GetRect(pArea);
    if (dc == nullptr || r.right <= r.left || r.bottom <= r.top)
        return;
    const win32::Saved_dc saved(dc);
    ::IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    win32::fill_solid(dc, r, m_frame.resource_engine().record.background_color);
    CDC wrapped;
    wrapped.Attach(dc);
    m_frame.compute(get_rect(), &wrapped);
    // What is to be repainted of the shape: its rectangle within the area's update region; a metafile
    // keeps no clip box, so the rectangle itself, short of its right and bottom edges.
    RECT update{};
    if (::GetDeviceCaps(dc, TECHNOLOGY) == DT_METAFILE)
        update = RECT{r.left, r.top, r.right - 1, r.bottom - 1};
    else
        ::GetClipBox(dc, &update);
    m_frame.paint(wrapped, Histogram_rect{update.left, update.top, update.right, update.bottom}, pArea);
    wrapped.Detach();
}

} // namespace histograms
