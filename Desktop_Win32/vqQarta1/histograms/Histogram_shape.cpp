#include "histograms/Histogram_shape.h"

#include "histograms/Histogram_rect_tracker.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CTimeLocShapeManager.h"
#include "mfc/afx_gdi.h"
#include "vqcore/qvm_plugin.h"
#include "vqcore/view_holders.h"
#include "vqkernel/qItem.h"
#include "vqkernel/sensors.h"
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

namespace {

void presentation_changed(CFitClient* client, long, long, long, void*) {
    if (auto* shape = dynamic_cast<Histogram_shape*>(client))
        shape->on_presentation_changed();
}

void name_changed(CFitClient* client, long, long, long, void*) {
    if (auto* shape = dynamic_cast<Histogram_shape*>(client))
        shape->on_name_changed();
}

} // namespace

iSensor_class& Histogram_shape::sensor_class() {
    static iSensor_class sensors(&CEntityDrawObject::base_sensor_class(), 5, 0, "Histogram_shape",
                                 {
                                     {multichart_sensor, nullptr, iSensor_class::sensor_passive, nullptr},
                                     {line_sensor, nullptr, iSensor_class::sensor_passive, nullptr},
                                     {presentation_sensor, nullptr, 0x448, &presentation_changed},
                                     {spare_sensor, nullptr, iSensor_class::sensor_passive, nullptr},
                                     {name_sensor, nullptr, 0x448, &name_changed},
                                 });
    return sensors;
}

Histogram_shape::Histogram_shape(CShapeManager* pManager, iSensor_class* pSensorClass)
    : CMultiChartPartDo(pSensorClass != nullptr ? pSensorClass : &sensor_class(), pManager, 30),
      m_frame(this), m_calc(0, nullptr) {
    sensor_set_sensor_class(GetSensorClass());
    // The frame's points are computed as the shape's own are, addressed by their place.
    m_calc.SetCalcFlags(CMultiLayerCalcObject::GetCalcFlags(), true);
    m_calc.ContainersIdEqualToPos(true);
    m_calc.SetDataLayer(calc_layer::time_location);
    m_calc.SetCalcManager(pManager != nullptr ? pManager->GetCalcManager() : nullptr);
    m_frame.set_calc_object(&m_calc);
    // The multi-chart places it; the user selects it for its tracker, but neither drags nor deletes it.
    SetShapeFlags(shape_flags::unbound, false);
    SetShapeFlags(shape_flags::not_deletable | shape_flags::not_trackable, true);
    SetTrackerKind(Histogram_rect_tracker::kind);
}

Histogram_shape::~Histogram_shape() {
    // The converter goes first; the frame must not reach it on its way out.
    m_frame.set_calc_object(nullptr);
}

std::string Histogram_shape::sensor_text(long id) {
    const variant v = SensorGetValue(id);
    return v.IsEmpty() ? std::string() : v.ToString().str();
}

bool Histogram_shape::binding_items(qItem*& bound, qItem*& context) {
    bound = context = nullptr;
    const iSensors_container* sensors = get_sensors_container();
    bound = sensors != nullptr ? sensors->get_bound_item() : nullptr;
    auto* manager = dynamic_cast<CEntityShapeManager*>(GetShapeManager());
    CFitClient* server = manager != nullptr ? manager->GetDrawAreaServer() : nullptr;
    void* out = nullptr;
    if (bound == nullptr || server == nullptr || server->get_data_server(&out, 0, 0) != 1)
        return false;
    context = static_cast<qItem*>(out);
    return context != nullptr;
}

void Histogram_shape::SetDocumentItem(qItem* pItem) {
    CMultiChartPartDo::SetDocumentItem(pItem);
    rebind_sensors_container(get_sensors_container(), pItem, true);
    const std::string name = sensor_text(presentation_sensor);
    qItem *bound = nullptr, *context = nullptr;
    if (!binding_items(bound, context))
        return;
    m_frame.set_presentation(name, bound, context);
    m_frame.set_name(sensor_text(name_sensor));
    attach_to_multichart();
}

void Histogram_shape::on_presentation_changed() {
    const std::string name = sensor_text(presentation_sensor);
    qItem *bound = nullptr, *context = nullptr;
    if (binding_items(bound, context))
        m_frame.set_presentation(name, bound, context);
}

void Histogram_shape::on_name_changed() {
    CShapeUpdateInfo update(this, true, false);
    m_frame.set_name(sensor_text(name_sensor));
    update.Update(false);
}

void Histogram_shape::attach_to_multichart() {
    CTLMultiChartLine* line = nullptr;
    const variant chart_item = SensorGetValue(multichart_sensor), line_item = SensorGetValue(line_sensor);
    const qItem* mc = chart_item.GetType() == variant::vt_item ? chart_item.GetItem() : nullptr;
    qItem* line_of = line_item.GetType() == variant::vt_item ? line_item.GetItem() : nullptr;
    const int shape_no = mc != nullptr ? mc->get_type()->get_property_no("Shape") : -1;
    const variant shape = shape_no >= 0 ? mc->get_property(shape_no) : variant();
    const qItem* shape_item = shape.GetType() == variant::vt_item ? shape.GetItem() : nullptr;
    auto* manager = dynamic_cast<CTimeLocShapeManager*>(GetShapeManager());
    auto* multichart = manager != nullptr && shape_item != nullptr
                           ? dynamic_cast<CTLMultiChartDo*>(manager->GetDrawObjectById(shape_item->GetId()))
                           : nullptr;
    if (multichart != nullptr && line_of != nullptr) {
        line = multichart->FindComponentTLLine(line_of);
        if (line == nullptr)
            line = multichart->add_line(line_of, multichart->GetLinesNo());
        multichart->update_z_order(this);
    }
    if (line != nullptr && line->SensorGetValue(CTLMultiChartLine::MCLS_SHAPE).ToLong() != 0)
        SetMultiChartPartData(line, line->GetMultiChartLineNo());
    else
        SetMultiChartPartData(nullptr, 0);
    CMultiLayerCalcObject::Invalidate(false);
    if (manager != nullptr) {
        const CShapeUpdateInfo update(this, true, false);
        manager->UpdateAllAreas(false, 2, &update);
    }
}

bool Histogram_shape::OnEvent(long nCode, long a, long b) {
    const bool base = CMultiChartPartDo::OnEvent(nCode, a, b);
    switch (nCode) {
    case shape_event::focus_gained:
        set_active_view_holder(&m_frame);
        return true;
    case shape_event::focus_lost:
        drop_active_view_holder(&m_frame);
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

namespace {

Histogram_rect rect_of(const RECT& r) {
    return Histogram_rect{r.left, r.top, r.right, r.bottom};
}

} // namespace

Histogram_rect Histogram_shape::get_rect() const {
    // Nothing is measured before the shape is first drawn in an area.
    return m_pArea != nullptr ? rect_of(GetRect(m_pArea, 0)) : Histogram_rect{};
}

Histogram_rect Histogram_shape::get_area_rect() const {
    return rect_of(GetAreaPhysicalRectLP(m_pArea));
}

Histogram_rect Histogram_shape::get_first_legend_rect() const {
    return rect_of(GetLegendRect(m_pArea, false));
}

Histogram_rect Histogram_shape::get_second_legend_rect() const {
    return rect_of(GetLegendRect(m_pArea, true));
}

bool Histogram_shape::CanBeDrawn(const CDrawArea* pArea) const {
    const CTLMultiChartLine* line = GetMultiChartLine();
    return CMultiChartPartDo::CanBeDrawn(pArea) && line != nullptr && line->is_line_visible();
}

void Histogram_shape::Draw(HDC dc, long, CDrawArea* pArea) {
    m_pArea = pArea;
    const RECT r = GetRect(pArea, 0);
    if (dc == nullptr || pArea == nullptr)
        return;
    RECT device = pArea->AreaLP2Medium(r);
    if (device.left > device.right)
        std::swap(device.left, device.right);
    if (device.top > device.bottom)
        std::swap(device.top, device.bottom);
    const win32::Region region(::CreateRectRgn(device.left, device.top, device.right, device.bottom));
    const CTimeLocShapeManager* c = chart();
    const std::int32_t mode = c != nullptr && c->GetProjectCalendarMode() ? 1 : 0;
    if (mode != m_frame.calendar_mode()) {
        m_frame.set_calendar_mode(mode);
        m_frame.refresh(false);
    }
    const win32::Saved_dc saved(dc);
    ::ExtSelectClipRgn(dc, region.get(), RGN_AND);
    CDC wrapped;
    wrapped.Attach(dc);
    m_frame.compute(rect_of(r), &wrapped);
    // What is to be repainted of the shape: its rectangle within the area's update region; a metafile
    // keeps no clip box, so the rectangle itself, short of its right and bottom edges.
    RECT update{};
    if (::GetDeviceCaps(dc, TECHNOLOGY) == DT_METAFILE)
        update = RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right) - 1,
                      std::max(r.top, r.bottom) - 1};
    else
        ::GetClipBox(dc, &update);
    m_frame.paint(wrapped, rect_of(update), pArea);
    wrapped.Detach();
}

} // namespace histograms
