#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CLocationGanttLinkAdapter.h"

#include "VorelGantt/CCalendarDo.h"
#include "VorelGantt/CGanttLinkDo.h"
#include "VorelGantt/CGanttPinAdapter.h"
#include "VorelGantt/CGanttRowGridDo.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/CProgressLineDo.h"
#include "VorelGantt/CTaskDescription.h"
#include "VorelGantt/CTimeGanttLinkAdapter.h"
#include "VorelGantt/CWFTaskTracker.h"
#include "VorelGantt/Gantt_description_shape.h"
#include "VorelGantt/gantt_chart.h"
#include "VorelGantt/gantt_tree.h"
#include "VorelGantt/gantt_zoom.h"

#include "figura/CGraphicsManager.h"
#include "figura/CSuperLineInfo.h"
#include "figura/Graphics_container.h"
#include "figura/Pin_adapter.h"
#include "figura/gantt_codes.h"
#include "figura/gdi_objects.h"
#include "mfc/afx_wnd.h"
#include "vqcore/informer.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/dataset/data_container.h"
#include "vqkernel/item_reference_reader.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_set>

using namespace vorel_gantt;

namespace {

constexpr int hit_slack = 3; // a press this close to a bar takes it

const Graphics_rows* rows_of(const CGraphItemArea& area) {
    const Graphics_container_holder* host = area.GetGraphItem().get_host();
    return host ? host->get_container_rows() : nullptr;
}

// The project the rows' activities belong to.
qItem* project_of(const Graphics_rows& rows) {
    for (const Graphics_row& row : rows.rows) {
        const qItem* item = row.item ? qItem::from_handle(row.item) : nullptr;
        const qCollection* collection = item ? item->get_owner_collection() : nullptr;
        if (collection && collection->get_owner())
            return collection->get_owner();
    }
    return nullptr;
}

bool label_fits(HDC dc, const std::string& label, std::int32_t room) {
    SIZE size{0, 0};
    ::GetTextExtentPoint32(dc, label.c_str(), static_cast<int>(label.size()), &size);
    return size.cx + 6 <= room;
}

} // namespace

int Gantt_settings::fade_to_alpha(long percent) noexcept {
    // The per cent times 127 times a hundredth in single precision, truncated: 100 gives 126.
    constexpr float hundredth = 0.01f;
    return static_cast<int>(static_cast<double>(std::clamp<long>(percent, 0, 100) * 127) *
                            static_cast<double>(hundredth));
}

void Gantt_settings::apply(long sensor, long n) {
    switch (sensor) {
    case 9500:
        corner_radius = static_cast<int>(std::clamp<long>(n, 0, 100));
        break;
    case 9501:
        gradient = n != 0;
        break;
    case 9502:
        shadow = n != 0;
        break;
    case 9503:
        no_summary_outline = n != 0;
        break;
    case 9504:
        fade_alpha = fade_to_alpha(n);
        break;
    case 9505:
        straight_progress_line = n != 0;
        break;
    case 9509:
        location_mode = n != 0;
        break;
    case 9530:
        task_steps.shown = n != 0;
        break;
    case 9531:
        if (n > 0)
            task_steps.height = std::min(n, 2000L);
        break;
    default:
        break;
    }
}

namespace {

constexpr UINT registry_buckets = 5003;

// The cells of the chart's sensor ids, unnumbered (-1) until the sensor class is built.
iSensor_id manager_sensor_ids[CGanttDrawManager::own_sensor_count];

} // namespace

// The description type's items, watched for the manager.
class CGanttDrawManager::Description_watch : public Data_container {
public:
    explicit Description_watch(CGanttDrawManager& manager) noexcept : m_manager(manager) {}
    void data_changed(Container_info* info, Item_move_message* messages) override {
        m_manager.data_changed(info, messages);
    }

private:
    CGanttDrawManager& m_manager;
};

CGanttDrawManager::CGanttDrawManager(iSensor_class* pSensorClass, CGraphicsManager* pGraphicsManager)
    : CTimeLocShapeManager(pGraphicsManager), m_pSensorClass(pSensorClass ? pSensorClass : &sensor_class()) {
    SetManagerFlags(draws_own_objects);
    tell_time_location_base();
    sensor_set_sensor_class(m_pSensorClass);
    m_pinned_shapes.InitHashTable(registry_buckets);
    m_task_registry.reserve(registry_buckets);
}

CGanttDrawManager::~CGanttDrawManager() {
    m_description_watch.reset(); // no more changes are heard
    m_description_container = nullptr;
    // Nothing is drawn again: the container goes with the manager.
    m_pContainer = nullptr;
    m_hContainerWindow = nullptr;
    if (m_pTool)
        end_tool(true, POINT{0, 0});
    if (m_drag.item)
        end_drag(false);
    // The shapes go first, while the manager they tell of their going still stands.
    m_progress_line = nullptr;
    m_row_grid = nullptr;
    m_tasks.clear();
    m_links.clear();
    forget_description_shapes();
    RemoveAllShapes();
    m_link_records.clear();
}

void CGanttDrawManager::OnSettingSensor(long, long, long, void*) {
    OnSettingChanged();
}

void CGanttDrawManager::OnNothingSensor(long, long, long, void*) {}

void CGanttDrawManager::OnBarSettingSensor(long id, long, long, void*) {
    OnBarSettingChanged(id);
}

void CGanttDrawManager::OnProgressLineSensor(long, long, long, void*) {
    OnProgressLineSettingChanged();
}

void CGanttDrawManager::OnDescriptionSourceSensor(long, long, long, void*) {
    OnDescriptionSourceChanged();
}

void CGanttDrawManager::OnRepaintSensorChanged(long, long, long, void*) {
    OnRepaintSensor();
}

void CGanttDrawManager::OnSizeSensor(long, long, long, void*) {
    ReadSizeSettings();
    m_row_lanes.clear(); // the rows in lanes are laid again with the new bar lines
    redraw();
}

iSensor_class& CGanttDrawManager::base_sensor_class() {
    static iSensor_class sensors(nullptr, 3, 0, "_class_sensor_manager_CTimeLocShapeManager_vorel",
                                 {
                                     {9530, nullptr, 8, &sensor_calls<&CGanttDrawManager::OnSettingSensor>},
                                     {9531, nullptr, 8, &sensor_calls<&CGanttDrawManager::OnSettingSensor>},
                                     {9532, nullptr, 129, nullptr},
                                 });
    return sensors;
}

iSensor_class& CGanttDrawManager::sensor_class() {
    // Flags as the kernel takes them: 1 a value read when wanted, 8 and 1096 values the column draws
    // with (a change redraws), 72 the description source.
    static iSensor_class sensors(
        &base_sensor_class(), 29, 3, "CGanttDrawManager",
        {
            {9000, &manager_sensor_ids[0], 1, nullptr},
            {9001, &manager_sensor_ids[1], 1, nullptr},
            {9002, &manager_sensor_ids[2], 1, nullptr},
            {9004, &manager_sensor_ids[3], 1, nullptr},
            {9007, &manager_sensor_ids[4], 1, nullptr},
            {9005, &manager_sensor_ids[5], 8, &sensor_calls<&CGanttDrawManager::OnRepaintSensorChanged>},
            {9006, &manager_sensor_ids[6], 8, &sensor_calls<&CGanttDrawManager::OnRepaintSensorChanged>},
            {9003, &manager_sensor_ids[7], 8, &sensor_calls<&CGanttDrawManager::OnNothingSensor>},
            {9500, &manager_sensor_ids[8], 1096, &sensor_calls<&CGanttDrawManager::OnBarSettingSensor>},
            {9501, &manager_sensor_ids[9], 1096, &sensor_calls<&CGanttDrawManager::OnBarSettingSensor>},
            {9502, &manager_sensor_ids[10], 1096, &sensor_calls<&CGanttDrawManager::OnBarSettingSensor>},
            {9503, &manager_sensor_ids[11], 1096, &sensor_calls<&CGanttDrawManager::OnBarSettingSensor>},
            {9504, &manager_sensor_ids[12], 1096, &sensor_calls<&CGanttDrawManager::OnBarSettingSensor>},
            {9505, &manager_sensor_ids[13], 8, &sensor_calls<&CGanttDrawManager::OnProgressLineSensor>},
            {9506, &manager_sensor_ids[14], 72, &sensor_calls<&CGanttDrawManager::OnDescriptionSourceSensor>},
            {9507, &manager_sensor_ids[15], 1, nullptr},
            {9508, &manager_sensor_ids[16], 1, nullptr},
            {9509, &manager_sensor_ids[17], 1, nullptr},
            {9510, &manager_sensor_ids[18], 8, &sensor_calls<&CGanttDrawManager::OnSizeSensor>},
            {9511, &manager_sensor_ids[19], 8, &sensor_calls<&CGanttDrawManager::OnSizeSensor>},
            {9512, &manager_sensor_ids[20], 8, &sensor_calls<&CGanttDrawManager::OnSizeSensor>},
            {9513, &manager_sensor_ids[21], 8, &sensor_calls<&CGanttDrawManager::OnSizeSensor>},
            {9514, &manager_sensor_ids[22], 8, &sensor_calls<&CGanttDrawManager::OnSizeSensor>},
            {9515, &manager_sensor_ids[23], 8, &sensor_calls<&CGanttDrawManager::OnSizeSensor>},
            {9516, &manager_sensor_ids[24], 8, &sensor_calls<&CGanttDrawManager::OnSizeSensor>},
            {9517, &manager_sensor_ids[25], 8, &sensor_calls<&CGanttDrawManager::OnSizeSensor>},
            {9518, &manager_sensor_ids[26], 8, &sensor_calls<&CGanttDrawManager::OnSizeSensor>},
            {9519, &manager_sensor_ids[27], 8, &sensor_calls<&CGanttDrawManager::OnSizeSensor>},
            {9520, &manager_sensor_ids[28], 8, &sensor_calls<&CGanttDrawManager::OnSizeSensor>},
        });
    return sensors;
}

void CGanttDrawManager::read_settings() {
    for (const iSensor_row& row : m_pSensorClass->rows())
        SensorSetExpression(row.id, "");
    qEngine_resources::instance().fetch_templates().SetSensorsExpression(chart_template_name().c_str(),
                                                                         *this);
    OnSettingChanged();
}

void CGanttDrawManager::OnSettingChanged() {
    Gantt_settings fresh;
    fresh.bar_colour = m_settings.bar_colour;
    fresh.descriptions = m_settings.descriptions;
    fresh.links = m_settings.links;
    fresh.task_steps.shown = false;
    for (const long id : {9500L, 9501L, 9502L, 9503L, 9504L, 9505L, 9509L, 9530L, 9531L}) {
        if (SensorGetExpression(id).empty())
            continue;
        // A setting that cannot be read keeps what it was.
        const variant v = SensorGetValue(id);
        try {
            if (v.GetType() == variant::vt_string)
                fresh.apply(id, std::atol(v.GetString().str().c_str()));
            else if (!v.IsEmpty())
                fresh.apply(id, static_cast<long>(Var2Double(v)));
        } catch (...) {
        }
    }
    fresh.task_steps.move_script = SensorGetExpression(9532);
    const bool steps_changed = fresh.task_steps.shown != m_settings.task_steps.shown;
    m_settings = fresh;
    tell_time_location_base();
    if (steps_changed) // the tasks make or drop their steps
        for (CGanttTaskDo* task : held_tasks())
            task->OnEvent(gantt_event::rebuild_task_steps, 0, 0);
    LoadDescriptionInfos();
    ReadSizeSettings();
    redraw();
}

long CGanttDrawManager::sensor_long(long sensor) {
    if (SensorIdToIdx(sensor) < 0 || SensorGetExpression(sensor).empty())
        return 0;
    try {
        const variant v = SensorGetValue(sensor);
        if (v.GetType() == variant::vt_string)
            return std::atol(v.GetString().str().c_str());
        return v.IsEmpty() ? 0 : static_cast<long>(Var2Double(v));
    } catch (...) {
        return 0;
    }
}

void CGanttDrawManager::OnBarSettingChanged(long sensor) {
    if (sensor < 9500 || sensor > 9504)
        return;
    m_settings.apply(sensor, sensor_long(sensor));
    if (sensor == 9500)
        DispatchEvent2Shapes(1, gantt_event::bar_corner_changed, nullptr, 0);
    redraw();
}

void CGanttDrawManager::OnProgressLineSettingChanged() {
    m_settings.apply(9505, sensor_long(9505));
    redraw();
}

void CGanttDrawManager::OnDescriptionSourceChanged() {
    LoadDescriptionInfos();
    redraw();
}

void CGanttDrawManager::OnRepaintSensor() {
    UpdateAllAreas(1, 0, nullptr); // each area lays itself out anew (area event 200) and draws again
    redraw();
}

void CGanttDrawManager::ReadSizeSettings() {
    for (int i = 0; i < size_setting_count; ++i) {
        const long sensor = 9510 + i;
        long value = 0;
        if (sensor == 9516 || sensor == 9517) {
            value = sensor_long(sensor);
        } else if (SensorIdToIdx(sensor) >= 0 && !SensorGetExpression(sensor).empty()) {
            // A decimal in thousandths, whatever the locale writes decimals with.
            try {
                const variant v = SensorGetValue(sensor);
                double d = 0.0;
                if (v.GetType() == variant::vt_string) {
                    const std::string text = v.GetString().str();
                    const char* first = text.c_str();
                    while (*first == ' ')
                        ++first;
                    (void)std::from_chars(first, text.c_str() + text.size(), d);
                } else if (!v.IsEmpty()) {
                    d = Var2Double(v);
                }
                value = static_cast<long>(d * 1000.0);
            } catch (...) {
                value = 0;
            }
        }
        m_sizes[static_cast<std::size_t>(i)] = value;
    }
    // The bar layout follows the nine sizes once the chart's template gives any of them; without
    // them the bars keep the middle half of their lanes.
    m_bar_sizes_given = false;
    for (const long sensor : {9510L, 9511L, 9512L, 9513L, 9514L, 9515L, 9518L, 9519L, 9520L})
        if (SensorIdToIdx(sensor) >= 0 && !SensorGetExpression(sensor).empty())
            m_bar_sizes_given = true;
    for (const int index : {1, 4}) // 9511 and 9514
        if (m_sizes[static_cast<std::size_t>(index)] == 0)
            m_sizes[static_cast<std::size_t>(index)] = 450;
}

void CGanttDrawManager::FetchArrangerNumbers() {
    m_arranger_fetched = true;
    CGraphicsManager* graphics = GetGraphManager();
    auto* arranger =
        graphics ? dynamic_cast<Tool_action_observer*>(graphics->get_custom_tool(gantt_tool::task_arranger))
                 : nullptr;
    if (!arranger)
        return;
    m_band_index_span = arranger->get_band_index_span(this);
    m_band_offset = arranger->get_band_offset(this);
}

std::int32_t CGanttDrawManager::visible_band_offset() const {
    if (m_laid_rows.rows.empty())
        return 0;
    return static_cast<std::int32_t>(std::lround(convDP2Himetric(m_laid_rows.rows.front().start)));
}

void CGanttDrawManager::RequestIdleRefresh() {
    SensorSetOnIdleInform(9003, 2, 0, nullptr);
}

void CGanttDrawManager::RegisterTaskShape(CShape* shape) {
    auto* task = dynamic_cast<CWFTaskDo*>(shape);
    if (!task)
        return;
    const std::uint32_t item = task->get_item();
    std::unique_ptr<TasksRegInfo>& info = m_task_registry[item];
    if (!info)
        info = std::make_unique<TasksRegInfo>();
    info->shapes.push_back(shape);
    m_registered_under[shape] = item;
}

void CGanttDrawManager::register_task(CGanttTaskDo& task) {
    // Under its activity, once (leaving one it was under before); a task of no activity stays out.
    const auto under = m_registered_under.find(&task);
    if (under != m_registered_under.end() && under->second != task.get_item())
        UnregisterTaskShape(&task);
    if (!m_registered_under.count(&task) && task.get_item())
        RegisterTaskShape(&task);
}

void CGanttDrawManager::UnregisterTaskShape(CShape* shape) {
    // The record the shape was registered under: a shape bound to another activity since, or going
    // away, still leaves the record it is in.
    const auto under = m_registered_under.find(shape);
    if (under == m_registered_under.end())
        return;
    const auto it = m_task_registry.find(under->second);
    m_registered_under.erase(under);
    if (it == m_task_registry.end())
        return;
    std::vector<CShape*>& shapes = it->second->shapes;
    for (std::size_t i = shapes.size(); i-- > 0;)
        if (shapes[i] == shape)
            shapes.erase(shapes.begin() + static_cast<std::ptrdiff_t>(i));
    if (shapes.empty())
        m_task_registry.erase(it);
}

CShape* CGanttDrawManager::FindTaskShape(std::uint32_t item) const {
    const TasksRegInfo* info = item ? GetTaskRegInfo(item) : nullptr;
    return info && !info->shapes.empty() ? info->shapes.front() : nullptr;
}

const CGanttDrawManager::TasksRegInfo* CGanttDrawManager::GetTaskRegInfo(std::uint32_t item) const {
    const auto it = m_task_registry.find(item);
    return it == m_task_registry.end() ? nullptr : it->second.get();
}

bool CGanttDrawManager::GetTaskRegInfo(std::uint32_t item, const TasksRegInfo*& info) const {
    info = GetTaskRegInfo(item);
    return info != nullptr;
}

namespace {

template <class Pick> void for_first_tasks(const auto& registry, Pick pick) {
    for (const auto& [item, info] : registry)
        if (const auto* task =
                info->shapes.empty() ? nullptr : dynamic_cast<const CWFTaskDo*>(info->shapes.front()))
            pick(task->data());
}

// The largest or the smallest start location of the first tasks, as `pick` chooses between two; 0
// without tasks.
template <class Pick> double extreme_start_location(const auto& registry, Pick pick) {
    std::optional<double> extreme;
    for_first_tasks(registry, [&](const CWFTaskDo::Task_data& d) {
        extreme = extreme ? pick(*extreme, d.start_location) : d.start_location;
    });
    return extreme.value_or(0.0);
}

} // namespace

vq_date CGanttDrawManager::GetEarliestTaskStart() const {
    vq_date earliest;
    for_first_tasks(m_task_registry, [&](const CWFTaskDo::Task_data& d) {
        if (!d.start.IsNull() && (earliest.IsNull() || d.start < earliest))
            earliest = d.start;
    });
    return earliest;
}

vq_date CGanttDrawManager::GetLatestTaskEnd() const {
    vq_date latest;
    for_first_tasks(m_task_registry, [&](const CWFTaskDo::Task_data& d) {
        if (!d.end.IsNull() && (latest.IsNull() || d.end > latest))
            latest = d.end;
    });
    return latest;
}

double CGanttDrawManager::GetLargestStartLocation() const {
    return extreme_start_location(m_task_registry, [](double a, double b) { return std::max(a, b); });
}

double CGanttDrawManager::GetSmallestStartLocation() const {
    return extreme_start_location(m_task_registry, [](double a, double b) { return std::min(a, b); });
}

namespace {

// Descriptions, notes and pictures hang from a bar; items 34 and 35 share a key but not a kind.
constexpr CGanttDrawManager::Pinned_kind pinned_kinds[] = {
    {1, 65, 0x08060000},  {2, 66, 0x08060000},  {3, 64, 0x08060000},
    {4, 71, 0x19640002},  {17, 61, 0x07D90000}, {34, 67, 0x19650002},
    {35, 68, 0x19650002}, {40, 70, 0x08070000}, {200, 69, 0x196E0000},
};

bool is_pinned_shape_kind(short kind) noexcept {
    return std::any_of(std::begin(pinned_kinds), std::end(pinned_kinds),
                       [kind](const CGanttDrawManager::Pinned_kind& k) { return k.kind == kind; });
}

} // namespace

void CGanttDrawManager::RegisterPinnedShape(CShape* shape) {
    if (shape)
        m_pinned_shapes[shape] = true;
}

void CGanttDrawManager::UnregisterPinnedShape(CShape* shape) {
    m_pinned_shapes.RemoveKey(shape);
}

bool CGanttDrawManager::IsPinnedShape(CShape* shape) const {
    bool pinned = false;
    return m_pinned_shapes.Lookup(shape, pinned) && pinned;
}

void CGanttDrawManager::UpdatePinAdapters() {
    POSITION pos = m_pinned_shapes.GetStartPosition();
    while (pos) {
        CShape* shape = nullptr;
        bool pinned = false;
        m_pinned_shapes.GetNextAssoc(pos, shape, pinned);
        if (auto* pin = dynamic_cast<Pined_rect_base*>(shape))
            pin->UpdateFromPinPoint(
                POINT{static_cast<LONG>(pin->GetPinPointX()), static_cast<LONG>(pin->GetPinPointY())});
    }
}

std::unique_ptr<CShape> CGanttDrawManager::RemoveGanttShape(CShape* shape, long) {
    if (!shape)
        return nullptr;
    const short kind = shape->GetShapeKind();
    if (is_pinned_shape_kind(kind))
        UnregisterPinnedShape(shape);
    else if (dynamic_cast<CGanttTaskDo*>(shape))
        PutEvent(gantt_event::task_removed, shape); // leaves the registry and the bars drawn
    return RemoveShape(shape);
}

const CGanttDrawManager::Pinned_kind* CGanttDrawManager::pinned_kind(long type) noexcept {
    for (const Pinned_kind& k : pinned_kinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

std::unique_ptr<CShape> CGanttDrawManager::make_registered_shape(long kind) {
    std::unique_ptr<CShape> made = CreateRegisteredDrawObject(kind, this);
    if (!made && is_pinned_shape_kind(static_cast<short>(kind)))
        made = std::make_unique<Pined_rect_base>(nullptr, this);
    return made;
}

CShape* CGanttDrawManager::create_and_init_registered_shape(long type, long template_key, qItem* item,
                                                            unsigned long flags) {
    std::unique_ptr<CShape> made;
    if (const Pinned_kind* pinned = pinned_kind(type)) {
        made = make_registered_shape(pinned->kind);
        if (!made)
            return nullptr;
        made->set_shape_kind(pinned->kind);
        made->SetTemplateKey(pinned->template_key);
        made->SetDocumentItem(item);
        CShape* shape = AddShape(std::move(made), -1);
        if (shape && (flags & 1u) == 0)
            RegisterPinnedShape(shape);
        return shape;
    }
    if (type == link_item_type) {
        // The position adapter as the link's draw object is made with: by location or by time.
        auto link = std::make_unique<CGanttLinkDo>(nullptr, this);
        link->install_adapter_for_mode();
        made = std::move(link);
    } else if (type == 0 && item) {
        made = std::make_unique<Gantt_description_shape>(this);
    } else {
        made = make_registered_shape(type);
        if (!made)
            return nullptr;
    }
    made->SetTemplateKey(static_cast<std::uint32_t>(template_key));
    made->SetDocumentItem(item);
    return AddShape(std::move(made), -1);
}

double CGanttDrawManager::GetXDensity() const noexcept {
    return IsTimeHorizontal() ? AxisDensity() : 1.0;
}

double CGanttDrawManager::GetYDensity() const noexcept {
    return IsTimeHorizontal() ? 1.0 : AxisDensity();
}

double CGanttDrawManager::AxisDensity() const noexcept {
    const double himetric_per_pixel = convDP2Himetric(1);
    if (!(himetric_per_pixel > 0))
        return 1.0;
    const double per_pixel = IsLocationMode() ? m_axis.location_for(1) : m_axis.minutes_per_pixel();
    const double density = std::abs(per_pixel) / himetric_per_pixel;
    return std::isfinite(density) && density > 0 ? density : 1.0;
}

bool CGanttDrawManager::IsHorzScalaReversed() const noexcept {
    return IsLocationMode() && IsTimeHorizontal() && m_loc_reversed;
}

bool CGanttDrawManager::IsVertScalaReversed() const noexcept {
    return IsLocationMode() && !IsTimeHorizontal() && m_loc_reversed;
}

RECT CGanttDrawManager::area_log_rect(bool time_horizontal, bool horz_reversed, bool vert_reversed,
                                      RECT whole, RECT current) noexcept {
    if (whole.left > whole.right)
        std::swap(whole.left, whole.right);
    if (whole.top > whole.bottom)
        std::swap(whole.top, whole.bottom);
    RECT r = current;
    if (time_horizontal) {
        r.left = whole.left;
        r.right = whole.right;
        if (vert_reversed) {
            r.top = -std::abs(current.bottom - current.top);
            r.bottom = -std::abs(current.top);
        }
    } else {
        r.top = whole.top;
        r.bottom = whole.bottom;
        if (horz_reversed) {
            r.left = -std::abs(current.right - current.left);
            r.right = -std::abs(current.left);
        }
    }
    return r;
}

void CGanttDrawManager::calculate_area_log_rect(CGraphItemArea& area, RECT& rect) {
    (void)rect; // the area's rectangle is set; the argument stays as it was
    // The whole range along the main axis, from its first day (or chainage) to its last, in the
    // area's logical units.
    std::int32_t a = 0, b = 0;
    if (IsLocationMode()) {
        if (!m_loc_range.valid)
            return;
        a = m_axis.at_location(m_loc_range.first);
        b = m_axis.at_location(m_loc_range.last);
    } else {
        if (m_range.empty())
            return;
        a = m_axis.at(m_range.first);
        b = m_axis.at(m_range.last);
    }
    const RECT device = m_axis.across ? RECT{0, std::min(a, b), 0, std::max(a, b)}
                                      : RECT{std::min(a, b), 0, std::max(a, b), 0};
    const RECT whole = area.Medium2AreaLP(device);
    area.SetLogDrawingRect(area_log_rect(IsTimeHorizontal(), IsHorzScalaReversed(), IsVertScalaReversed(),
                                         whole, area.GetLogDrawingRect()));
}

void CGanttDrawManager::watch_descriptions() {
    if (m_description_container)
        return; // registered once and kept
    std::string name;
    if (SensorGetExpression(9506).empty())
        return;
    try {
        const variant v = SensorGetValue(9506);
        if (v.GetType() == variant::vt_string)
            name = v.GetString().str();
    } catch (...) {
        return;
    }
    const qType* type =
        name.empty() ? nullptr : qEngine_resources::instance().get_qtype(std::string_view(name));
    if (!type)
        return;
    if (!m_description_watch)
        m_description_watch = std::make_unique<Description_watch>(*this);
    m_description_container = m_description_watch->register_type_container(type, {});
}

void CGanttDrawManager::data_changed(Container_info* info, Item_move_message* messages) {
    if (!info || info != m_description_container)
        return; // the manager watches nothing else
    for (const Item_move_message* m = messages; m; m = m->next) {
        if (m->flag_a || m->flag_b || m->consumed)
            continue;
        // Items that came or went (or moved in the type's order) change the settings; a change of
        // an item's values reaches the tasks through its own sensors.
        if (m->kind <= Item_move_message::kind_deleted_item) {
            LoadDescriptionInfos();
            UpdateAllAreas(0, 0, nullptr);
        }
    }
}

void CGanttDrawManager::Reinitialize(bool across) {
    if (m_shapes_loaded) {
        if (m_pTool)
            end_tool(true, POINT{0, 0});
        if (m_drag.item)
            end_drag(false);
        if (Gantt_row_keeper* keeper = m_pContainer ? row_keeper() : nullptr) {
            keeper->rows_laid(*this, {}); // the keeper's bars go by its hand
            keeper->shapes_clearing(*this);
        }
        m_progress_line = nullptr;
        m_row_grid = nullptr;
        m_calendar = nullptr;
        m_band = nullptr;
        m_band_made = false;
        m_tasks.clear();
        m_links.clear();
        m_keeper_links.clear();
        m_link_to_mark = 0;
        m_summary_bars.clear();
        m_row_lanes.clear();
        m_kept_places.clear();
        m_nSelected = m_slept_selected = m_nSelectedLink = 0;
        m_selected_group = 0;
        forget_description_shapes();
        RemoveAllShapes();
        m_link_records.clear();
    }
    m_laid_across = across;
    if (m_settings_read)
        read_settings();
    if (m_chart && m_chart->HasTree())
        m_chart->Tree().RenumberRows();
    const bool loaded = m_shapes_loaded;
    m_shapes_loaded = false;       // the next lay-out makes the shapes again
    UpdateAllAreas(1, 0, nullptr); // the areas lay themselves out for the new orientation
    DispatchEvent2Shapes(0, 52, nullptr, 0);
    DispatchEvent2Shapes(0, 50, nullptr, 0);
    UpdateAllAreas(0, 0, nullptr);
    redraw();
    if (loaded)
        DispatchEvent2Shapes(1, gantt_event::bar_corner_changed, nullptr, 0);
}

void CGanttDrawManager::on_area_range_set_in_cm(double width, double height) {
    SetUserSheetSize(width, height);
    // The densities follow the sheet: the range's days over its extent along time, at 96 dots an inch.
    const double along = IsTimeHorizontal() ? width : height;
    const long days =
        m_range.empty() ? 0 : static_cast<long>((m_range.last - m_range.first) / minutes_per_day);
    if (std::isfinite(along) && along > 0 && days > 0)
        set_day_pixels(std::max(1L, std::lround(along / 2.54 * 96.0 / static_cast<double>(days))));
    redraw();
}

bool CGanttDrawManager::SetUserSheetSizeCm(double widthCm, double heightCm) {
    on_area_range_set_in_cm(widthCm, heightCm);
    return true;
}

void CGanttDrawManager::OnAreaDrawed(const CGraphItemArea& area) {
    (void)area;
    CSuperLineInfo::SetLineWidthFactor(1.0f);
}

long CGanttDrawManager::convSLScaling2DP(double scaling) const noexcept {
    if (!std::isfinite(scaling))
        return 0;
    return convHimetric2DP(static_cast<double>(CSuperLineInfo::Scaling2Himetric(
        static_cast<long>(std::lround(std::clamp(scaling, -1.0e7, 1.0e7))))));
}

std::vector<std::uint32_t> CGanttDrawManager::description_items() {
    std::vector<std::uint32_t> items;
    if (SensorGetExpression(9506).empty())
        return items;
    std::string name;
    try {
        const variant v = SensorGetValue(9506);
        if (v.GetType() == variant::vt_string)
            name = v.GetString().str();
    } catch (...) {
        return items; // no type named: no descriptions
    }
    qType* type = name.empty() ? nullptr : qEngine_resources::instance().get_qtype(std::string_view(name));
    qCollection* all = type ? type->GetQAllItemCollection() : nullptr;
    for (int i = 0; all && i < all->GetElementsNo(); ++i)
        if (qItem* item = all->GetAt(i); item && !item->is_deleted())
            items.push_back(item->get_handle());
    return items;
}

void CGanttDrawManager::LoadDescriptionInfos() {
    m_description_infos.clear();
    m_description_items = description_items();
    watch_descriptions();
    const std::string settings = SensorGetExpression(9507), font = SensorGetExpression(9508);
    for (const std::uint32_t handle : m_description_items)
        if (qItem* item = qItem::from_handle(handle))
            m_description_infos.push_back(
                std::make_unique<CGanttTaskDescriptionInfo>(nullptr, this, item, settings, font));
    RefreshTaskDescriptions();
}

void CGanttDrawManager::RefreshTaskDescriptions() {
    ++m_description_generation; // each task makes its descriptions again when next drawn or measured
    redraw();
}

std::string CGanttDrawManager::chart_template_name() const {
    const std::string& named = m_pContainer ? m_pContainer->get_template() : std::string();
    return named.empty() ? std::string(Gantt_settings::chart_template) : named;
}

std::string CGanttDrawManager::GetLocationChangeScript() const {
    return SensorIdToIdx(9007) >= 0 ? SensorGetExpression(9007) : std::string();
}

long CGanttDrawManager::GetHorzAxeMode() const noexcept {
    if (m_axis.across)
        return 0; // the rows run along x
    return IsLocationMode() ? CTimeLocShapeManager::axis_location : CTimeLocShapeManager::axis_time;
}

long CGanttDrawManager::GetVertAxeMode() const noexcept {
    if (!m_axis.across)
        return 0; // the rows run along y
    return IsLocationMode() ? CTimeLocShapeManager::axis_location : CTimeLocShapeManager::axis_time;
}

bool CGanttDrawManager::Draw2TimeLoc(POINT point, vq_date& time, double& location) const {
    if (m_range.empty() || m_axis.hi == m_axis.lo)
        return false;
    const long along = m_axis.across ? point.y : point.x, across = m_axis.across ? point.x : point.y;
    const double minutes =
        static_cast<double>(along - m_axis.lo) * static_cast<double>(m_axis.length) / (m_axis.hi - m_axis.lo);
    time = vq_date();
    time.SetData(static_cast<std::int64_t>(m_axis.first + std::llround(minutes)));
    location = convDP2Himetric(across);
    return true;
}

bool CGanttDrawManager::IsTimeHorizontal() const noexcept {
    return GetHorzAxeMode() ==
           (IsLocationMode() ? CTimeLocShapeManager::axis_location : CTimeLocShapeManager::axis_time);
}

void CGanttDrawManager::set_day_pixels(long day_pixels) noexcept {
    m_day_px =
        day_pixels > 0 ? std::clamp(day_pixels, vorel_gantt::min_day_pixels, vorel_gantt::max_day_pixels) : 0;
    if (m_day_px == 0)
        m_time_scroll = 0;
}

long CGanttDrawManager::scale_length(long days, long day_pixels) noexcept {
    return std::max(0L, days) * std::max(1L, day_pixels) + 2 * axis_pad + tail_room;
}

bool CGanttDrawManager::zoom_time(int steps, POINT anchor) {
    if (m_chart || steps == 0 || m_range.empty() || IsLocationMode())
        return false;
    const long view = m_span_hi - m_span_lo;
    if (view <= 2 * axis_pad)
        return false;
    const double now = m_axis.day_pixels();
    const long days = static_cast<long>(m_axis.length / minutes_per_day);
    // The width that spreads the range over the column: zooming out stops there.
    const double spread = static_cast<double>(view - 2 * axis_pad) / std::max(1L, days);
    long next = 0;
    if (m_day_px == 0) {
        if (steps < 0)
            return false;
        next = zoom_day_pixels(static_cast<long>(spread), steps);
        if (next <= spread)
            return false; // spread wider than the ladder's top already
    } else {
        next = zoom_day_pixels(m_day_px, steps);
        if (next <= spread)
            next = 0;
        if (next == m_day_px)
            return false;
    }
    const long t = (m_axis.across ? anchor.y : anchor.x) - m_span_lo;
    const long into = std::clamp(t, 0L, view);
    if (next == 0) {
        m_day_px = 0;
        m_time_scroll = 0;
    } else {
        // The date under the anchor stays there: the scale's pixel under it moves with the width.
        const long start = m_day_px == 0 ? 0 : m_time_scroll;
        const long at = start + into - axis_pad;
        const double moved = static_cast<double>(at) * static_cast<double>(next) / now;
        m_time_scroll =
            clamp_view_start(std::lround(moved) + axis_pad - into, scale_length(days, next), view);
        m_day_px = next;
    }
    redraw();
    return true;
}

bool CGanttDrawManager::scroll_time(long pixels) {
    if (m_chart || m_day_px == 0 || pixels == 0 || m_range.empty())
        return false;
    const long days = static_cast<long>(m_axis.length / minutes_per_day);
    const long next =
        clamp_view_start(m_time_scroll + pixels, scale_length(days, m_day_px), m_span_hi - m_span_lo);
    if (next == m_time_scroll)
        return false;
    m_time_scroll = next;
    redraw();
    return true;
}

double CGanttDrawManager::GetSpecialZoom() const noexcept {
    const double px = m_axis.day_pixels();
    return m_range.empty() || !(px > 0) ? 0.0 : 96.0 / 2.54 / px;
}

POINT CGanttDrawManager::get_zoom_point_in_specific_units() const {
    const auto zoom = static_cast<LONG>(std::lround(GetSpecialZoom()));
    return IsTimeHorizontal() ? POINT{zoom, -1} : POINT{-1, zoom};
}

void CGanttDrawManager::get_range_in_speciific_units(long& x, long& y) const {
    long extent = 0;
    if (IsLocationMode())
        extent = m_loc_range.valid ? static_cast<long>(m_loc_range.last - m_loc_range.first) : 0;
    else if (!m_range.empty())
        extent = static_cast<long>(m_range.last - m_range.first);
    x = IsTimeHorizontal() ? extent : 0;
    y = IsTimeHorizontal() ? 0 : extent;
}

RECT CGanttDrawManager::task_rect(const Graphics_row& row, const CWFTaskDo& task) const {
    const CWFTaskDo::Task_data& d = task.data();
    if (!IsLocationMode())
        return bar_rect(row, d.start, d.end, d.milestone);
    if (!d.has_locations)
        return RECT{0, 0, 0, 0};
    const auto [c0, c1] = bar_across(row);
    const std::int32_t a = m_axis.at_location(d.start_location), b = m_axis.at_location(d.end_location);
    if (d.milestone) // over its chainages, as thick as a milestone by time (the task grows it along)
        return axis_rect(m_axis.across, std::min(a, b), std::max(a, b), c0 - 1, std::max(c1 + 1, c0 + 6));
    // A bar running down the chainage is drawn over the same stretch.
    const std::int32_t t0 = std::min(a, b), t1 = std::max(std::max(a, b), t0 + 2);
    return axis_rect(m_axis.across, t0, t1, c0, c1);
}

RECT CGanttDrawManager::bar_rect(const Graphics_row& row, vq_date start, vq_date end, bool milestone) const {
    if (m_range.empty() || start.IsNull() || end.IsNull())
        return RECT{0, 0, 0, 0};
    const auto [c0, c1] = bar_across(row);
    const std::int32_t t0 = m_axis.at(start), t1 = std::max(m_axis.at(end), t0 + 2);
    // A milestone lies over its dates only, 7 thick at the least: the task grows it along by half
    // its thickness on each side, so that it becomes a diamond on its date.
    if (milestone)
        return axis_rect(m_axis.across, t0, std::max(m_axis.at(end), t0), c0 - 1, std::max(c1 + 1, c0 + 6));
    return axis_rect(m_axis.across, t0, t1, c0, c1);
}

RECT CGanttDrawManager::summary_rect(const Graphics_row& row, const Gantt_group_row& group, vq_date start,
                                     vq_date end) const {
    const RECT plain = bar_rect(row, start, end, start == end);
    const std::int32_t extent = row.end - row.start;
    const std::int64_t units = group.row_units;
    if (units <= 0 || extent <= 0 ||
        group.headline_top + group.headline_height + group.headline_bottom <= 0 ||
        (plain.left == plain.right && plain.top == plain.bottom))
        return plain;
    const auto pixels = [&](std::int64_t u) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>((u * extent + units / 2) / units, 0, extent));
    };
    // The bar keeps two pixels however thin its headline; it stays inside its row.
    std::int32_t r0 = row.start + pixels(group.headline_top);
    std::int32_t r1 = row.start + pixels(std::int64_t{group.headline_top} + group.headline_height);
    r1 = std::max(r1, r0 + 2);
    if (r1 > row.end) {
        r0 = std::max(row.start, r0 - (r1 - row.end));
        r1 = row.end;
    }
    const bool across = m_axis.across;
    return axis_rect(across, across ? plain.top : plain.left, across ? plain.bottom : plain.right, r0, r1);
}

bool CGanttDrawManager::TimeLoc2Logical(const vq_date& time, double location, long& x, long& y) const {
    if (m_range.empty() || time.IsNull())
        return false;
    const long along = m_axis.at(time), across = convHimetric2DP(location);
    x = m_axis.across ? across : along;
    y = m_axis.across ? along : across;
    return true;
}

bool CGanttDrawManager::LocLin2Logical(double location, double linear, long& x, long& y) const {
    if (!std::isfinite(location) || !std::isfinite(linear))
        return false;
    const POINT p = vorel::LocLinear2Draw(this, location, linear);
    x = p.x;
    y = p.y;
    return true;
}

void CGanttDrawManager::DoLoadShapes(const Graphics_rows& rows, const RECT& container) {
    // What the shapes ask to have drawn again while they are laid is drawn by the paint laying them.
    struct Laying {
        bool& flag;
        bool was;
        explicit Laying(bool& f) noexcept : flag(f), was(f) { flag = true; }
        ~Laying() { flag = was; }
        Laying(const Laying&) = delete;
        Laying& operator=(const Laying&) = delete;
    } laying{m_laying_out};
    m_shapes_loaded = true;
    m_laid_across = rows.across;
    invalidate_table_coordinates(); // the rows' band is laid again
    // The sheet's keeper, when it has one, makes the bars and places them again after a scroll.
    Gantt_row_keeper* keeper = m_pContainer ? row_keeper() : nullptr;
    lay_out_axis(rows, container, keeper);
    m_laid_rows = rows;
    m_lane_px = rows.lane;
    if (!IsLocationMode()) // the status date has no place on chainages
        lay_out_progress_line(rows, container);
    const Laid_rows laid = lay_out_rows(rows, keeper);
    retire_lanes_and_summaries(laid);
    if (keeper)
        retire_kept_rows(*keeper, laid.shown);
    else
        retire_tasks(laid.shown);
    if (!IsLocationMode())
        lay_out_calendar(rows, container); // before the links: their lags step over its days off
    load_links(rows, container);
    // The Gantt page's rows are painted by the row grid, a sheet's by the band.
    if (!keeper && !m_row_grid) {
        m_row_grid =
            static_cast<CGanttRowGridDo*>(AddShape(std::make_unique<CGanttRowGridDo>(this), BottomLayerId));
        if (m_row_grid)
            m_row_grid->SetShapeFlags(shape_flags::unbound, false);
    }
    if (keeper || !m_chart)
        lay_out_band(rows, container, keeper);
}

void CGanttDrawManager::lay_out_axis(const Graphics_rows& rows, const RECT& container,
                                     Gantt_row_keeper* keeper) {
    // The axis stands still under a dragged bar, even when the bar leaves the range it spanned.
    if (!m_drag.item || m_range.empty()) {
        // Rows of groups only (all folded): the axis spans the collection of their activities.
        Graphics_rows members;
        const void* source = range_source(rows);
        if (!source && keeper) {
            Gantt_group_row group;
            for (std::size_t i = 0; i < rows.rows.size() && members.rows.empty(); ++i)
                if (!rows.rows[i].item && keeper->group_row(static_cast<std::int32_t>(i), group) &&
                    !group.members.empty()) {
                    members.rows.emplace_back();
                    members.rows.back().item = group.members.front();
                }
            source = range_source(members);
        }
        const std::uint64_t stamp = kernel::current_change_stamp();
        if (!source || source != m_range_source || stamp != m_range_stamp || m_range.empty()) {
            m_range = range_of(members.rows.empty() ? rows : members);
            m_range_source = source;
            m_range_stamp = stamp;
        }
    }
    m_span_lo = rows.across ? container.top : container.left;
    m_span_hi = rows.across ? container.bottom : container.right;
    if (m_day_px > 0 && !IsLocationMode()) {
        // A column scrolls its own axis, within the scale; a page's chart moves the container instead.
        const long wanted = m_time_scroll;
        m_time_scroll = 0;
        if (!m_chart) {
            const Time_axis whole = Time_axis::scaled(rows.across, container, m_range, m_day_px, 0);
            const long days = static_cast<long>(whole.length / minutes_per_day);
            m_time_scroll = clamp_view_start(wanted, scale_length(days, m_day_px), m_span_hi - m_span_lo);
        }
        m_axis = Time_axis::scaled(rows.across, container, m_range, m_day_px, m_time_scroll);
    } else {
        m_axis = Time_axis(rows.across, container, m_range);
    }
    if (IsLocationMode()) {
        // The chainages hold under a dragged bar as the dates do.
        const std::uint64_t stamp = kernel::current_change_stamp();
        if (!m_drag.item || !m_loc_range.valid) {
            if (stamp != m_loc_stamp || range_source(rows) != m_loc_source || !m_loc_range.valid) {
                m_loc_range = location_range_of(rows);
                m_loc_places = location_places(rows);
                m_loc_stamp = stamp;
                m_loc_source = range_source(rows);
            }
        }
        m_axis.set_locations(m_loc_range, m_loc_reversed);
    }
    tell_time_location_base();
}

void CGanttDrawManager::tell_time_location_base() noexcept {
    const long horz = GetHorzAxeMode(), vert = GetVertAxeMode();
    if (horz != CTimeLocShapeManager::GetHorzAxeMode() || vert != CTimeLocShapeManager::GetVertAxeMode())
        SetAxeModes(horz, vert);
    if (m_range.first != CTimeLocShapeManager::GetStartDate() ||
        m_range.last != CTimeLocShapeManager::GetEndDate())
        SetDateRange(m_range.first, m_range.last);
    if (m_loc_range.valid &&
        (m_loc_range.first != GetStartLocation() || m_loc_range.last != GetEndLocation()))
        SetLocationRange(m_loc_range.first, m_loc_range.last);
}

CGanttDrawManager::Laid_rows CGanttDrawManager::lay_out_rows(const Graphics_rows& rows,
                                                             Gantt_row_keeper* keeper) {
    Laid_rows laid;
    m_order.clear();
    for (const Graphics_row& row : rows.rows) {
        if (!row.item) {
            // A group row: its sheet's keeper, or the page's chart, says which group it stands for.
            const auto offset = static_cast<std::int32_t>(&row - rows.rows.data());
            Gantt_group_row group;
            if (!IsLocationMode() && ((keeper && keeper->group_row(offset, group)) ||
                                      (!keeper && m_chart && m_chart->GroupRow(offset, group))))
                lay_out_summary_bar(group, row, laid.summaries);
            continue;
        }
        std::vector<CGanttTaskDo*> tasks;
        for (std::size_t k = 0; k <= row.hosted.size(); ++k) {
            const std::uint32_t id = k == 0 ? row.item : row.hosted[k - 1];
            CGanttTaskDo* task = keeper ? place_kept_task(*keeper, id, row.item) : ensure_task(id);
            if (!task)
                continue;
            task->ReadData();
            tasks.push_back(task);
            laid.shown.insert(id);
            m_order.push_back(id);
        }
        if (place_kept_places(row, tasks))
            continue;
        for (const CGanttTaskDo* task : tasks) // the chart lays the row itself: places kept go
            m_kept_places.erase(task->get_item());
        if (tasks.size() > 1) {
            lay_out_lanes(row, tasks);
            laid.laned.insert(row.item);
        } else if (tasks.size() == 1) {
            tasks.front()->place(task_rect(row, *tasks.front()));
        }
    }
    return laid;
}

CGanttTaskDo* CGanttDrawManager::place_kept_task(Gantt_row_keeper& keeper, std::uint32_t id,
                                                 std::uint32_t row_item) {
    auto* task = dynamic_cast<CGanttTaskDo*>(keeper.place_row_shape(*m_pContainer, *this, id, row_item));
    if (!task)
        return nullptr;
    m_tasks[id] = task;
    // The selected bar, put to sleep while its rows were collected again, is selected again once it is
    // back, unless something else was selected meanwhile.
    if (id == m_slept_selected && !m_nSelected && !m_nSelectedLink && !m_selected_group)
        m_nSelected = id;
    return task;
}

void CGanttDrawManager::retire_lanes_and_summaries(const Laid_rows& laid) {
    std::erase_if(m_row_lanes, [&](const auto& entry) { return laid.laned.count(entry.first) == 0; });
    for (auto it = m_summary_bars.begin(); it != m_summary_bars.end();) {
        if (laid.summaries.count(it->first)) {
            ++it;
            continue;
        }
        if (m_selected_group == it->first)
            m_selected_group = 0;
        DeleteShape(it->second);
        it = m_summary_bars.erase(it);
    }
    // A group that left the view keeps its span while the data stays: scrolled back, its bar needs no
    // read of all its members' dates.
    const std::uint64_t data_stamp = kernel::current_change_stamp();
    std::erase_if(m_summary_spans, [&](const auto& entry) {
        return laid.summaries.count(entry.first) == 0 && entry.second.stamp != data_stamp;
    });
}

void CGanttDrawManager::retire_kept_rows(Gantt_row_keeper& keeper,
                                         const std::unordered_set<std::uint32_t>& shown) {
    // The keeper retires the bars of rows that went; the drag's bar stays while its tool works.
    std::vector<std::uint32_t> kept(shown.begin(), shown.end());
    if (m_drag.item && !shown.count(m_drag.item))
        kept.push_back(m_drag.item);
    keeper.rows_laid(*this, kept);
    std::erase_if(m_tasks, [&](const auto& entry) {
        return !HoldsShape(entry.second) || (!shown.count(entry.first) && entry.first != m_drag.item);
    });
    if (m_nSelected && !m_tasks.count(m_nSelected) && !shown.count(m_nSelected))
        m_nSelected = 0;
}

void CGanttDrawManager::retire_tasks(const std::unordered_set<std::uint32_t>& shown) {
    // A task whose row went goes too, but not the one a drag holds: its tool still works on it.
    std::vector<CShape*> gone;
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        if (shown.count(it->first) || it->first == m_drag.item) {
            ++it;
            continue;
        }
        if (m_nSelected == it->first)
            m_nSelected = 0;
        gone.push_back(it->second);
        it = m_tasks.erase(it);
    }
    for (CShape* shape : gone)
        DeleteShape(shape);
}

void CGanttDrawManager::lay_out_summary_bar(const Gantt_group_row& group, const Graphics_row& row,
                                            std::unordered_set<std::uint64_t>& shown) {
    // A group's span is one of dates: in location mode the caller lays none.
    Gantt_summary_values values;
    // The members' dates are read again only when the data changed or the group holds others.
    std::uint64_t members = 1469598103934665603ULL;
    for (const std::uint32_t member : group.members)
        members = (members ^ member) * 1099511628211ULL;
    const std::uint64_t stamp = kernel::current_change_stamp();
    Summary_span& span = m_summary_spans[group.key];
    if (span.stamp != stamp || span.members != members) {
        span = Summary_span{stamp, members, vq_date(), vq_date()};
        Task_dates dates;
        vq_date start, end;
        for (const std::uint32_t member : group.members) {
            if (!dates.read(qItem::from_handle(member), start, end))
                continue;
            if (span.start.IsNull() || start < span.start)
                span.start = start;
            if (span.finish.IsNull() || span.finish < end)
                span.finish = end;
        }
    }
    values.start = span.start;
    values.finish = span.finish;
    values.first = static_cast<double>(group.members.size());
    // The group's own sums, where its sheet's presentation keeps them: dates span the bar, numbers
    // are its values.
    if (group.has_sums && !group.sums.start.IsNull() && !group.sums.finish.IsNull()) {
        values.start = group.sums.start;
        values.finish = group.sums.finish;
    } else if (group.has_sums && group.sums.start.IsNull() && group.sums.finish.IsNull()) {
        values.first = group.sums.first;
        values.second = group.sums.second;
    }
    if (values.start.IsNull())
        return; // no member has dates: the group has no span to show
    values.colour = row.group_colour;
    CGanttTaskDo*& bar = m_summary_bars[group.key];
    if (!bar) {
        std::unique_ptr<CShape> made = CreateRegisteredDrawObject(CGanttTaskDo::object_kind, this);
        if (!dynamic_cast<CGanttTaskDo*>(made.get()))
            made = std::make_unique<CGanttTaskDo>(nullptr, this, 0);
        made->SetShapeFlags(shape_flags::unbound, false);
        // A group's bar has no item: the drawing's data server stands for it.
        made->SetShapeFlags(shape_flags::area_server_item, true);
        void* server_item = nullptr;
        if (const CFitClient* server = GetDrawAreaServer();
            server && server->get_data_server(&server_item, 0, 0) == 1)
            made->SetDocumentItem(static_cast<qItem*>(server_item));
        bar = static_cast<CGanttTaskDo*>(AddShape(std::move(made), -1));
        if (!bar) {
            m_summary_bars.erase(group.key);
            return;
        }
    }
    bar->OnEvent(gantt_event::summary_values, reinterpret_cast<long>(&values), 0);
    bar->place(summary_rect(row, group, values.start, values.finish));
    shown.insert(group.key);
}

CGanttTaskDo* CGanttDrawManager::ensure_task(std::uint32_t id) {
    const qItem* item = id ? qItem::from_handle(id) : nullptr;
    if (!item || item->is_deleted())
        return nullptr;
    if (CGanttTaskDo* task = find_task(id))
        return task;
    auto* task = static_cast<CGanttTaskDo*>(AddShape(make_row_shape(id), -1));
    if (!task)
        return nullptr;
    m_tasks[id] = task;
    return task;
}

std::unique_ptr<CShape> CGanttDrawManager::make_row_shape(std::uint32_t id) {
    const qItem* item = id ? qItem::from_handle(id) : nullptr;
    if (!item || item->is_deleted())
        return nullptr;
    std::unique_ptr<CShape> made = make_registered_shape(CGanttTaskDo::object_kind);
    if (!dynamic_cast<CGanttTaskDo*>(made.get()))
        made = std::make_unique<CGanttTaskDo>(nullptr, this, 0);
    made->SetShapeFlags(shape_flags::unbound, false);
    static_cast<CGanttTaskDo*>(made.get())->set_item(id);
    return made;
}

void CGanttDrawManager::lay_out_lanes(const Graphics_row& row, const std::vector<CGanttTaskDo*>& tasks) {
    const bool across = m_axis.across;
    std::vector<std::uint32_t> items;
    items.reserve(tasks.size());
    for (const CGanttTaskDo* task : tasks)
        items.push_back(task->get_item());
    Row_lanes& lanes = m_row_lanes[row.item];
    // A host without a lane thickness has each row's own stand for it (and the arranger after it).
    const std::int32_t lane = m_lane_px > 0 ? m_lane_px : row.end - row.start;
    m_lane_px = lane;
    // Each bar along time where its dates put it; across the rows where it stands.
    const auto place_in_time = [&](CGanttTaskDo& task, std::int32_t shift, bool in_row) {
        const RECT r = task.GetRect();
        const RECT t = task_rect(row, task);
        LONG c0 = across ? r.left : r.top, c1 = across ? r.right : r.bottom;
        if (in_row) {
            c0 = across ? t.left : t.top;
            c1 = across ? t.right : t.bottom;
        }
        const LONG t0 = across ? t.top : t.left, t1 = across ? t.bottom : t.right;
        task.place(axis_rect(across, t0, t1, c0 + shift, c1 + shift));
    };
    Gantt_row_engine* engine = gantt_row_engine();
    if (!row.lanes) {
        // A row that keeps its bars on its one lane, over one another where they overlap.
        for (CGanttTaskDo* task : tasks)
            place_in_time(*task, 0, true);
        lanes = Row_lanes{};
        return;
    }
    if (lanes.items == items && lanes.lane == lane) {
        // The same bars: they keep their lanes and follow the row.
        for (CGanttTaskDo* task : tasks)
            place_in_time(*task, row.start - lanes.start, false);
        lanes.start = row.start; // the links follow with the others below
        return;
    }
    lanes.items = std::move(items);
    lanes.start = row.start;
    lanes.lane = lane;
    for (CGanttTaskDo* task : tasks)
        place_in_time(*task, 0, true);
    if (!engine) // without the program's engine the bars share the row's one lane
        return;
    Gantt_row_lists lists;
    lists.bars.assign(tasks.begin(), tasks.end());
    const std::int32_t height = engine->lay_out_row(lists, row.start, bar_layout(), false);
    if (height != row.end - row.start && m_pContainer)
        if (Graphics_container_holder* host = m_pContainer->get_host())
            host->set_container_row_height(row.item, height);
}

bool CGanttDrawManager::place_kept_places(const Graphics_row& row, const std::vector<CGanttTaskDo*>& tasks) {
    if (tasks.empty())
        return false;
    for (const CGanttTaskDo* task : tasks) {
        const auto kept = m_kept_places.find(task->get_item());
        if (kept == m_kept_places.end() || kept->second.row_item != row.item)
            return false;
    }
    const bool across = m_axis.across;
    const std::int64_t extent = std::max(row.end - row.start, 0);
    for (CGanttTaskDo* task : tasks) {
        const Kept_place& k = m_kept_places[task->get_item()];
        const RECT t = task_rect(row, *task);
        if (::IsRectEmpty(&t)) {
            task->place(t); // no dates (or no chainages): nothing to show
            continue;
        }
        // The keeper's place scaled to the row as the host laid it, and kept inside the row.
        const auto scaled = [&](std::int64_t v) {
            return static_cast<std::int32_t>(
                std::clamp<std::int64_t>((v * extent + k.height / 2) / k.height, 0, extent));
        };
        std::int32_t c0 = row.start + scaled(k.offset);
        std::int32_t c1 = row.start + scaled(std::int64_t{k.offset} + k.thickness);
        c1 = std::max(c1, c0 + 2);
        if (task->data().milestone) { // a diamond is as thick as bar_rect makes it
            c0 -= 1;
            c1 = std::max(c1 + 1, c0 + 7);
        }
        task->place(axis_rect(across, across ? t.top : t.left, across ? t.bottom : t.right, c0, c1));
    }
    return true;
}

void CGanttDrawManager::keep_row_places(std::uint32_t row_item, std::int32_t y, std::int32_t height,
                                        const std::vector<CShape*>& bars) {
    if (height <= 0)
        return;
    for (CShape* bar : bars) {
        auto* task = dynamic_cast<CGanttTaskDo*>(bar);
        if (!task || !task->get_item() || !HoldsShape(task))
            continue;
        // The band the caller's 10500 gave the bar, from the layout's box (a milestone grows its own).
        const RECT r = task->CWFTaskDo::GetRect();
        const bool horizontal = task->IsHorizontal();
        const std::int32_t first = horizontal ? r.top : r.left, last = horizontal ? r.bottom : r.right;
        const std::int64_t offset = std::int64_t{first} - y;
        if (offset < 0 || offset >= height || last < first)
            continue; // not in the row it was laid in
        m_kept_places[task->get_item()] = Kept_place{row_item, static_cast<std::int32_t>(offset),
                                                     static_cast<std::int32_t>(last - first), height};
    }
}

namespace {

// A length of the sheet (HIMETRIC) on the screen's 96 dots an inch; a negative length is none.
std::int32_t sheet_px(long himetric) noexcept {
    return himetric > 0
               ? static_cast<std::int32_t>(::MulDiv(static_cast<int>(std::min(himetric, 1000000L)), 96, 2540))
               : 0;
}

Gantt_bar_triple sized_triple(long top_gap, long height, long bottom_gap) noexcept {
    return Gantt_bar_triple{sheet_px(top_gap), sheet_px(height), sheet_px(bottom_gap)};
}

} // namespace

Gantt_bar_layout CGanttDrawManager::bar_layout() const {
    Gantt_bar_layout layout;
    layout.minimum_row = sheet_px(450); // 4.5 mm
    if (m_bar_sizes_given) {
        // Bars 9510-9512, baselines 9513-9515, group rows 9518-9520 (the sizes' indexes 0-5 and 8-10).
        const auto size = [this](int index) { return m_sizes[static_cast<std::size_t>(index)]; };
        layout.bars = sized_triple(size(0), size(1), size(2));
        layout.baselines = sized_triple(size(3), size(4), size(5));
        layout.groups = sized_triple(size(8), size(9), size(10));
        return layout;
    }
    // A lane is as thick as a row of one bar, the bar in its middle half, as bar_rect places it.
    const std::int32_t lane = std::max<std::int32_t>(m_lane_px, 4);
    layout.bars = Gantt_bar_triple::in_lane(lane);
    layout.baselines = layout.bars;
    layout.groups = layout.bars;
    return layout;
}

bool CGanttDrawManager::sheet_bar_layout(Gantt_bar_layout& out) const {
    if (!m_bar_sizes_given)
        return false;
    // The nine sizes as they stand (a negative one is none), in the sheet's own units.
    const auto size = [this](int index) {
        return static_cast<std::int32_t>(
            std::clamp<long>(m_sizes[static_cast<std::size_t>(index)], 0, 1000000));
    };
    const auto triple = [&](int first) {
        return Gantt_bar_triple{size(first), size(first + 1), size(first + 2)};
    };
    out = Gantt_bar_layout{};
    out.bars = triple(0);
    out.baselines = triple(3);
    out.groups = triple(8);
    out.minimum_row = 450;
    return true;
}

std::pair<std::int32_t, std::int32_t> CGanttDrawManager::bar_across(const Graphics_row& row) const {
    if (m_bar_sizes_given) {
        // The bar line's top gap above the bar, the bar as high as the layout says, inside the row.
        const Gantt_bar_triple line = bar_layout().bars;
        const std::int32_t c0 = std::min(row.start + line.top_gap, std::max(row.end - 2, row.start));
        return {c0, std::min(std::max(c0 + line.height, c0 + 2), std::max(row.end, c0 + 2))};
    }
    const std::int32_t inset = std::max(1, (row.end - row.start) / 4);
    return {row.start + inset, std::max(row.end - inset, row.start + inset + 2)};
}

std::vector<CShape*> CGanttDrawManager::selected_bars() const {
    std::vector<CShape*> bars;
    if (CGanttTaskDo* task = find_task(m_nSelected))
        bars.push_back(task);
    return bars;
}

bool CGanttDrawManager::row_of(const CShape* bar, Gantt_lane_row& out) const {
    const auto* task = dynamic_cast<const CGanttTaskDo*>(bar);
    if (!task)
        return false;
    const std::uint32_t id = task->get_item();
    for (const Graphics_row& row : m_laid_rows.rows) {
        if (!row.item ||
            (row.item != id && std::find(row.hosted.begin(), row.hosted.end(), id) == row.hosted.end()))
            continue;
        out = Gantt_lane_row{};
        out.key = row.item;
        out.start = row.start;
        out.height = row.end - row.start;
        for (std::size_t k = 0; k <= row.hosted.size(); ++k)
            if (CGanttTaskDo* t = find_task(k == 0 ? row.item : row.hosted[k - 1]))
                out.bars.push_back(t);
        return true;
    }
    return false;
}

void CGanttDrawManager::set_row_height(const Gantt_lane_row& row, std::int32_t height) {
    if (Graphics_container_holder* host = m_pContainer ? m_pContainer->get_host() : nullptr)
        host->set_container_row_height(row.key, height);
}

bool CGanttDrawManager::row_top_bottom(const CShape* bar, std::int32_t& top, std::int32_t& bottom) const {
    Gantt_lane_row row;
    if (!row_of(bar, row))
        return false;
    top = row.start;
    bottom = row.start + row.height;
    return true;
}

std::int32_t CGanttDrawManager::header_height() const {
    return m_laid_rows.header_end - m_laid_rows.header_start;
}

std::int32_t CGanttDrawManager::rows_extent() const {
    const auto& rows = m_laid_rows.rows;
    return rows.empty() ? 0 : rows.back().end - rows.front().start;
}

void CGanttDrawManager::update_area() {
    redraw();
}

void CGanttDrawManager::tell_arranger(bool begin, POINT at) {
    CGraphicsManager* graphics = GetGraphManager();
    auto* arranger =
        graphics ? dynamic_cast<Tool_action_observer*>(graphics->get_custom_tool(gantt_tool::task_arranger))
                 : nullptr;
    if (!arranger || !m_pContainer)
        return;
    if (begin)
        arranger->on_begin_tracking(at.x, at.y, &m_pContainer->get_area());
    else
        arranger->on_end_tracking(&m_pContainer->get_area());
}

void CGanttDrawManager::lay_out_calendar(const Graphics_rows& rows, const RECT& visible) {
    if (!m_calendar) {
        auto made = std::make_unique<CCalendarDo>(this);
        m_calendar = static_cast<CCalendarDo*>(AddShape(std::move(made), BottomLayerId));
        if (!m_calendar)
            return;
        m_calendar->SetShapeFlags(shape_flags::unbound, false);
    }
    // The calendar is read again when the project or its data changed.
    const qItem* project = project_of(rows);
    const std::uint64_t stamp = kernel::current_change_stamp();
    if (project != m_calendar_project || stamp != m_calendar_stamp) {
        m_calendar_project = project;
        m_calendar_stamp = stamp;
        m_calendar->set_project(const_cast<qItem*>(project));
    }
    const std::int32_t header_end = rows.header_end;
    RECT body = visible;
    if (rows.across)
        body.left = std::max(body.left, static_cast<LONG>(header_end));
    else
        body.top = std::max(body.top, static_cast<LONG>(header_end));
    m_calendar->lay_out(m_axis, body);
}

void CGanttDrawManager::lay_out_progress_line(const Graphics_rows& rows, const RECT& visible) {
    if (!m_progress_line) {
        auto made = std::make_unique<CProgressLineDo>(nullptr, this);
        CProgressLineDo* line = made.get();
        made->SetDocumentItem(project_of(rows));
        if (!AddShape(std::move(made), line->layer()))
            return;
        m_progress_line = line;
        m_progress_line->SetShapeFlags(shape_flags::unbound, false);
        // Tasks made before the line are taken in as if they had just come.
        for (CGanttTaskDo* task : held_tasks())
            m_progress_line->OnEvent(gantt_event::task_refreshed, static_cast<long>(task->get_fit_handle()),
                                     0);
    } else {
        m_progress_line->SetDocumentItem(project_of(rows));
    }
    RECT body = visible;
    if (rows.across)
        body.left = std::max(body.left, static_cast<LONG>(rows.header_end));
    else
        body.top = std::max(body.top, static_cast<LONG>(rows.header_end));
    m_progress_line->lay_out(body);
}

std::vector<CGanttTaskDo*> CGanttDrawManager::held_tasks() const {
    std::vector<CGanttTaskDo*> tasks;
    tasks.reserve(m_tasks.size());
    for (CShape* shape = get_first(); shape; shape = get_next(shape))
        if (auto* task = dynamic_cast<CGanttTaskDo*>(shape); task && task->get_item())
            tasks.push_back(task);
    return tasks;
}

CShape* CGanttDrawManager::row_band() const noexcept {
    if (const Gantt_row_keeper* keeper = m_pContainer ? row_keeper() : nullptr)
        return keeper->row_band_in(*this);
    return m_band;
}

void CGanttDrawManager::lay_out_band(const Graphics_rows& rows, const RECT& visible,
                                     Gantt_row_keeper* keeper) {
    // A sheet's keeper keeps the band of its rows; a sheet without one has the chart make its own.
    CShape* band = keeper ? keeper->make_row_band_in(*this) : nullptr;
    if (!keeper && !m_band_made) {
        m_band_made = true;
        std::unique_ptr<CShape> made = CreateRegisteredDrawObject(gantt_draw_object::between_rows, this);
        if (dynamic_cast<Graphics_rows_painter*>(made.get()))
            m_band = AddShape(std::move(made), -1);
        if (auto* bound = dynamic_cast<CFitClient*>(m_band))
            qEngine_resources::instance().fetch_templates().SetSensorsExpression(row_band_template, *bound);
    }
    if (!keeper)
        band = m_band;
    if (!band)
        return;
    // The host's line between rows, or none.
    const Gantt_separator_style style = gantt_row_separator_style(rows.separator, rows.separators);
    send_row_separator_style(*band, &style);
    band->SetRect(visible);
}

void CGanttDrawManager::index_links(qCollection* links) {
    const std::uint64_t stamp = kernel::current_change_stamp();
    // While a bar is dragged, each step writes only its activity's dates: the links read since the
    // drag began stay, rather than all of the project's being read again at every step. The first
    // paint after the drag reads them again.
    if (links == m_links_source &&
        (stamp == m_links_stamp || (m_drag.item != 0 && m_links_stamp >= m_drag.stamp)))
        return;
    // One list of both ends of every link, sorted by task: read again after every change of the data, it
    // is refilled in place, with nothing allocated per link or per activity.
    m_link_ends.clear();
    m_links_source = links;
    m_links_stamp = stamp;
    // Only the ends are read here, in place, their places looked up by name once for each type of link
    // met: the link's kind and lag are read for the few links in view, when they are placed.
    const qType* type = nullptr;
    int predecessor = -1, successor = -1;
    for (int i = 0; links && i < links->GetElementsNo(); ++i) {
        qItem* link = links->GetAt(i);
        if (!link || link->is_deleted())
            continue;
        if (link->get_type() != type) {
            type = link->get_type();
            predecessor = type ? type->get_property_no("Predecessor") : -1;
            successor = type ? type->get_property_no("Successor") : -1;
        }
        if (predecessor < 0 || successor < 0)
            continue;
        qItem* from = link->get_property_item(nullptr, predecessor);
        qItem* to = link->get_property_item(nullptr, successor);
        if (!from || !to || from == to)
            continue;
        const std::uint32_t l = link->get_handle(), f = from->get_handle(), t = to->get_handle();
        const auto order = static_cast<std::uint32_t>(i);
        m_link_ends.push_back({f, order, l, f, t});
        m_link_ends.push_back({t, order, l, f, t});
    }
    // By task, then in the project's order: sorted in place, with no buffer beside the list.
    std::sort(m_link_ends.begin(), m_link_ends.end(), [](const Link_end& a, const Link_end& b) {
        return a.task != b.task ? a.task < b.task : a.order < b.order;
    });
}

void CGanttDrawManager::load_links(const Graphics_rows& rows, const RECT& container) {
    std::unordered_set<std::uint32_t> kept;
    Gantt_row_keeper* keeper = m_pContainer ? row_keeper() : nullptr;
    qItem* project = m_settings.links ? project_of(rows) : nullptr;
    index_links(project ? project->get_collection("Links") : nullptr);
    // The rows in view across, below the header, and how many rows they span: where an end whose
    // task is not shown is placed out of view.
    CGanttLinkDo::Band band;
    band.lo = rows.across ? container.left : container.top;
    band.hi = rows.across ? container.right : container.bottom;
    if (rows.header_end > band.lo && rows.header_start <= band.lo)
        band.lo = rows.header_end;
    for (const Graphics_row& row : rows.rows)
        if (row.end > band.lo && row.start < band.hi)
            ++band.rows;
    // The order of activities the chart's rows follow, for the ends not shown (made when one is met):
    // the Gantt page's tree, its collapsed rows with the others; else the activities' own order, which
    // a sheet's rows follow and where its filtered activities stand.
    // Both are kept from paint to paint: the collection's while the data stays, the tree's while its
    // list of rows does.
    bool end_order_ready = false;
    Task_dates dates;
    const auto side_of = [&](std::uint32_t item, const CGanttTaskDo* task) {
        CGanttLinkDo::Side side;
        qItem* i = item ? qItem::from_handle(item) : nullptr;
        if (!task && i && !i->is_deleted()) {
            dates.read(i, side.start, side.end);
            // By location it stands at its chainages, as its bar would.
            double s = 0.0, e = 0.0;
            const bool has_s = vorel_gantt::location_chainage(i, "StartLocation", s);
            const bool has_e = vorel_gantt::location_chainage(i, "EndLocation", e);
            side.start_location = has_s ? s : e;
            side.end_location = has_e ? e : s;
        }
        qCollection* owner = i ? i->get_owner_collection() : nullptr;
        if (m_chart && m_chart->HasTree() &&
            (m_row_order_tree != &m_chart->Tree() ||
             m_row_order_generation != m_chart->Tree().RowsGeneration())) {
            m_row_order.clear();
            long k = 0;
            for (const CGanttTreeRow* row : m_chart->Tree().Rows())
                if (qItem* e = row ? row->Item() : nullptr)
                    m_row_order.emplace(e->get_handle(), k++);
            m_row_order_tree = &m_chart->Tree();
            m_row_order_generation = m_chart->Tree().RowsGeneration();
        } else if (owner && !m_chart && !end_order_ready) {
            end_order_ready = true;
            const std::uint64_t stamp = kernel::current_change_stamp();
            const bool kept =
                owner == m_end_order_source &&
                (stamp == m_end_order_stamp || (m_drag.item != 0 && m_end_order_stamp >= m_drag.stamp));
            if (!kept) {
                m_end_order.clear();
                for (int k = 0; k < owner->GetElementsNo(); ++k)
                    if (qItem* e = owner->GetAt(k))
                        m_end_order.emplace(e->get_handle(), k);
                m_end_order_source = owner;
                m_end_order_stamp = stamp;
            }
        }
        const std::unordered_map<std::uint32_t, long>& places = m_chart ? m_row_order : m_end_order;
        const auto at = places.find(item);
        side.index = at == places.end() ? 0 : at->second;
        return side;
    };
    // The links of the activities shown, in the rows' order: those with both ends shown, and those
    // whose other end's task is not (a row collapsed or filtered away) or is being dragged.
    for (const std::uint32_t task : m_order) {
        const auto [first, last] =
            std::equal_range(m_link_ends.begin(), m_link_ends.end(), Link_end{task, 0, 0, 0, 0},
                             [](const Link_end& a, const Link_end& b) { return a.task < b.task; });
        for (auto at = first; at != last; ++at) {
            const Link_end& end = *at;
            if (kept.count(end.link))
                continue;
            CGanttTaskDo* a = find_task(end.from);
            CGanttTaskDo* b = find_task(end.to);
            if (!a && !b)
                continue;
            CGanttLinkDo* shape = nullptr;
            auto* theirs =
                keeper ? dynamic_cast<CGanttLinkDo*>(keeper->link_shape_in(*this, end.link)) : nullptr;
            if (const auto known = m_links.find(end.link); known != m_links.end()) {
                if (known->second != theirs && !m_keeper_links.count(end.link) && theirs) {
                    // The sheet shows the link's rows now: its keeper's line replaces the chart's own.
                    DeleteShape(known->second);
                    m_link_records.erase(end.link);
                    m_links.erase(known);
                } else if (known->second != theirs && m_keeper_links.count(end.link)) {
                    m_links.erase(known); // the keeper's line it was went without a word
                    m_keeper_links.erase(end.link);
                } else {
                    shape = known->second;
                }
            }
            if (!shape && theirs) {
                shape = theirs;
                shape->SetShapeFlags(shape_flags::not_trackable, true); // a link follows its bars
                shape->set_item(end.link);
                m_links[end.link] = shape;
                m_keeper_links.insert(end.link);
                if (end.link == m_link_to_mark && !m_nSelected && !m_nSelectedLink && !m_selected_group)
                    m_nSelectedLink = end.link;
                if (end.link == m_link_to_mark)
                    m_link_to_mark = 0;
            } else if (!shape) {
                shape = static_cast<CGanttLinkDo*>(
                    create_and_init_registered_shape(link_item_type, 0, qItem::from_handle(end.link), 0));
                if (!shape)
                    continue;
                shape->SetShapeFlags(shape_flags::unbound, false);
                shape->SetShapeFlags(shape_flags::not_trackable, true); // a link follows its bars
                shape->set_item(end.link);
                m_links[end.link] = shape;
                // The link's record, which it shares with its tasks' connectors from now on.
                std::unique_ptr<Link_info_pair>& record = m_link_records[end.link];
                record = std::make_unique<Link_info_pair>();
                shape->OnEvent(gantt_event::link_pair, reinterpret_cast<long>(record.get()), 0);
            }
            const qItem* link = qItem::from_handle(end.link);
            thread_local kernel::Property_reader kind_of("Kind"), lag_of("Lag"), mode_of("CalcMode");
            const variant kind = kind_of.read(link);
            const variant lag = lag_of.read(link);
            const variant mode = mode_of.read(link);
            // The kind as its text, or as its type's number (a script may give it either).
            const std::string kind_text = kind.GetType() == variant::vt_string ? kind.GetString().str()
                                          : kind.GetType() == variant::vt_long
                                              ? std::to_string(kind.GetLong())
                                              : std::string();
            shape->set_ends(end.from, end.to, CGanttLinkDo::kind_of(kind_text));
            shape->set_lag(
                lag.GetType() == variant::vt_span ? static_cast<std::int32_t>(lag.GetSpan().GetData()) : 0,
                mode.GetType() == variant::vt_long ? static_cast<long>(mode.GetLong()) : 0);
            shape->set_selected(end.link == m_nSelectedLink);
            if (!a || !b) {
                // What the record keeps of an end not shown: its task's dates and chainages, and
                // where both ends stand in the rows' order.
                Link_info_pair* record = shape->link_record();
                const CGanttLinkDo::Side from = side_of(end.from, a), to = side_of(end.to, b);
                if (record) {
                    const auto keep = [](Link_info_pair::Recorded& r, const CGanttLinkDo::Side& side) {
                        r = Link_info_pair::Recorded{side.start, side.end, side.start_location,
                                                     side.end_location};
                    };
                    if (!a)
                        keep(record->start_side, from);
                    if (!b)
                        keep(record->end_side, to);
                    record->set_index_pos(from.index, to.index);
                }
                shape->set_band(band);
            }
            shape->RecalcRoute(nullptr);
            kept.insert(end.link);
        }
    }
    std::vector<CShape*> gone;
    for (auto it = m_links.begin(); it != m_links.end();) {
        if (kept.count(it->first)) {
            ++it;
            continue;
        }
        // The keeper's lines are the keeper's to take out.
        if (!m_keeper_links.erase(it->first))
            gone.push_back(it->second);
        it = m_links.erase(it);
    }
    if (m_nSelectedLink && !m_links.count(m_nSelectedLink))
        m_nSelectedLink = 0;
    for (CShape* shape : gone)
        DeleteShape(shape);
    // A record goes after its shape, which leaves its connectors as it goes.
    for (auto it = m_link_records.begin(); it != m_link_records.end();)
        it = m_links.count(it->first) ? std::next(it) : m_link_records.erase(it);
}

void CGanttDrawManager::attach_link_ends(CGanttLinkDo& link) {
    Link_info_pair* record = link.link_record();
    if (!record)
        return;
    for (const bool start : {true, false}) {
        if (link.is_tracking() &&
            (record->flags & (start ? Link_info_pair::flag_start_dragged : Link_info_pair::flag_end_dragged)))
            continue;
        CGanttTaskDo* task = find_task(start ? link.predecessor() : link.successor());
        Link_connector* want = task ? &task->GetLinkConnector() : nullptr;
        const Link_connector* now = start ? record->start_connector : record->end_connector;
        // A side whose task left the chart for a while keeps its connector but not its bit: it is
        // attached again.
        const bool attached = (record->flags & (start ? Link_info_pair::flag_start_shown
                                                      : Link_info_pair::flag_end_shown)) != 0;
        if (want == now && (attached || !want))
            continue;
        if (now)
            link.DetachFromConnectors(start ? 1 : 2);
        if (want)
            link.AttachToConnector(*want, start ? 1 : 0);
    }
}

CGanttTaskDo* CGanttDrawManager::find_task(std::uint32_t item) const noexcept {
    const auto it = m_tasks.find(item);
    return it == m_tasks.end() ? nullptr : it->second;
}

CGanttLinkDo* CGanttDrawManager::find_link(std::uint32_t item) const noexcept {
    const auto it = m_links.find(item);
    return it == m_links.end() ? nullptr : it->second;
}

namespace {

// The marks of the chart's axis: a line across the body at each, a tick in the header with a text
// beside it. The pens and the header's look last as long as the painter.
class Axis_mark_painter {
public:
    Axis_mark_painter(HDC dc, bool across, const RECT& header, const RECT& body, COLORREF grid_colour)
        : m_dc(dc), m_across(across), m_header(header), m_body(body),
          m_grid(::CreatePen(PS_SOLID, 1, grid_colour)), m_tick(::CreatePen(PS_SOLID, 1, RGB(150, 150, 150))),
          m_saved(dc) {
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(60, 60, 60));
        ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    }
    Axis_mark_painter(const Axis_mark_painter&) = delete;
    Axis_mark_painter& operator=(const Axis_mark_painter&) = delete;

    // The mark at t; `label` (the DC, clipped to the header) gives the text, empty for none, which is
    // written beside the tick. A mark without `across_body` has its tick only.
    template <class Label> void mark(std::int32_t t, Label&& label, bool across_body = true) {
        const RECT in_body = axis_rect(m_across, t, t + 1, m_across ? m_body.left : m_body.top,
                                       m_across ? m_body.right : m_body.bottom);
        if (across_body && !::IsRectEmpty(&in_body)) {
            ::SelectObject(m_dc, m_grid.get());
            ::MoveToEx(m_dc, in_body.left, in_body.top, nullptr);
            ::LineTo(m_dc, m_across ? in_body.right : in_body.left, m_across ? in_body.top : in_body.bottom);
        }
        if (::IsRectEmpty(&m_header))
            return;
        const int s = ::SaveDC(m_dc);
        ::IntersectClipRect(m_dc, m_header.left, m_header.top, m_header.right, m_header.bottom);
        ::SelectObject(m_dc, m_tick.get());
        const RECT h = axis_rect(m_across, t, t + 1, m_across ? m_header.left : m_header.top,
                                 m_across ? m_header.right : m_header.bottom);
        ::MoveToEx(m_dc, h.left, h.top, nullptr);
        ::LineTo(m_dc, m_across ? h.right : h.left, m_across ? h.top : h.bottom);
        const std::string text = label(m_dc);
        if (!text.empty())
            ::TextOut(m_dc, h.left + 3, h.top + 2, text.c_str(), static_cast<int>(text.size()));
        ::RestoreDC(m_dc, s);
    }

private:
    HDC m_dc;
    bool m_across;
    RECT m_header, m_body;
    // The pens come before the saved state: the state is back before they are deleted.
    win32::Pen m_grid, m_tick;
    win32::Saved_dc m_saved;
};

} // namespace

void CGanttDrawManager::draw_header(HDC dc, const RECT& header, const RECT& body) {
    Axis_mark_painter painter(dc, m_axis.across, header, body, m_settings.grid_colour);
    const std::int32_t from = m_axis.across ? header.top : header.left;
    const std::int32_t to = m_axis.across ? header.bottom : header.right;
    for_each_mark(
        m_axis, m_range,
        [&](const Axis_mark& m) {
            // The lines across the rows stay at the months (or years) whatever the header marks.
            const bool month_start = m.first || m.date.GetDay() == 1;
            painter.mark(
                m_axis.at(m.date),
                [&](HDC label_dc) {
                    // A text that does not fit before the next mark is left out; the year comes with the
                    // first mark and with January when there is room.
                    const std::string year = std::to_string(m.date.GetYear());
                    const std::string month(vq_date::GetAbbrevMonthName(m.date.GetMonth()).view());
                    std::string label = year;
                    switch (m.unit) {
                    case Scale_unit::years:
                        break;
                    case Scale_unit::months:
                        label = month;
                        if ((m.first || m.date.GetMonth() == 0) &&
                            label_fits(label_dc, label + " " + year, m.room))
                            label += " " + year;
                        break;
                    case Scale_unit::weeks:
                    case Scale_unit::days: {
                        // A day's number; its month with it on the first mark, on the month's first
                        // day and on every week's mark, where it fits.
                        label = std::to_string(m.date.GetDay());
                        const bool with_month = m.unit == Scale_unit::weeks || month_start;
                        if (with_month && label_fits(label_dc, label + " " + month, m.room))
                            label += " " + month;
                        if (m.first && label_fits(label_dc, label + " " + year, m.room))
                            label += " " + year;
                        break;
                    }
                    }
                    return label_fits(label_dc, label, m.room) ? label : std::string();
                },
                m.unit == Scale_unit::months || m.unit == Scale_unit::years || m.first ||
                    (m.unit == Scale_unit::days && month_start));
        },
        from, to);
}

void CGanttDrawManager::draw_location_header(HDC dc, const RECT& header, const RECT& body) {
    Axis_mark_painter painter(dc, m_axis.across, header, body, m_settings.grid_colour);
    // The project's locations mark the axis as on the time-location chart: a line at each chainage,
    // its name and chainage beside it where they fit before the next; without locations the range's
    // two ends.
    std::vector<vorel_gantt::Location_place> places = m_loc_places;
    if (places.empty() && m_loc_range.valid) {
        places.push_back({m_loc_range.first, {}});
        if (m_loc_range.last != m_loc_range.first)
            places.push_back({m_loc_range.last, {}});
    }
    std::vector<std::int32_t> at;
    for (const auto& p : places)
        at.push_back(m_axis.at_location(p.chainage));
    for (std::size_t i = 0; i < places.size(); ++i) {
        const std::int32_t t = at[i];
        painter.mark(t, [&](HDC label_dc) {
            // The room to the next mark along the axis (the axis's end for the last).
            std::int32_t room = m_axis.hi - t;
            for (std::size_t j = 0; j < places.size(); ++j)
                if (at[j] > t)
                    room = std::min(room, at[j] - t);
            const std::string chainage = vorel_gantt::chainage_text(places[i].chainage);
            std::string label = places[i].name.empty() ? chainage : places[i].name + " " + chainage;
            if (!label_fits(label_dc, label, room))
                label = places[i].name.empty() ? chainage : places[i].name;
            return label_fits(label_dc, label, room) ? label : std::string();
        });
    }
}

RECT CGanttDrawManager::GetAreaMargins() const {
    // A label of the dialog font (a 13 pixel line) written 2 pixels below the header's top, with the
    // ticks' ends below it.
    return RECT{0, scale_depth, 0, 0};
}

void CGanttDrawManager::DrawShapes(HDC dc, CDrawArea& area, const RECT& logicalClip) {
    if (m_chart == nullptr || m_chart->GetDrawArea() != &area) {
        CTimeLocShapeManager::DrawShapes(dc, area, logicalClip);
        return;
    }
    // The chart lays its rows and scale out in window pixels: the area's logical origin is taken
    // back for it.
    const RECT& physical = area.GetPhysicalRect();
    const POINT top_left = area.GetLogTopLeft();
    const int dx = static_cast<int>(physical.left - top_left.x),
              dy = static_cast<int>(physical.top - top_left.y);
    ::OffsetViewportOrgEx(dc, -dx, -dy, nullptr);
    m_chart->DrawChartArea(dc, area.AreaLP2Medium(logicalClip));
    ::OffsetViewportOrgEx(dc, dx, dy, nullptr);
}

void CGanttDrawManager::OnAreaDrawing(HDC dc, const CGraphItemArea& area, const RECT& clip) {
    const Graphics_rows* rows = rows_of(area);
    if (!rows)
        return;
    take_container(area.GetGraphItem());
    // Superlines drawn in the area scale their widths to its device; put back to 1 when it is drawn.
    const struct Drawn {
        CGanttDrawManager& manager;
        const CGraphItemArea& area;
        ~Drawn() { manager.OnAreaDrawed(area); }
    } area_drawn{*this, area};
    {
        const int per_inch = dc ? ::GetDeviceCaps(dc, LOGPIXELSX) : 0;
        const double w = static_cast<double>(convHimetric2DP(1000.0));
        CSuperLineInfo::SetLineWidthFactor(
            per_inch > 0 ? static_cast<float>(std::abs(w / static_cast<double>(per_inch))) : 1.0f);
    }
    // The rows turned (along x or back): the chart is made anew for its new orientation.
    if (m_shapes_loaded && rows->across != m_laid_across)
        Reinitialize(rows->across);
    if (!m_settings_read) {
        m_settings_read = true;
        read_settings();
    } else if (description_items() != m_description_items) {
        LoadDescriptionInfos(); // descriptions were added or taken away
    }
    const RECT& c = m_pContainer->get_rect();
    const bool across = rows->across;
    {
        // The Gantt page's window painted whole draws whatever the load changes (bars of rows that
        // left the view go): the load asks for no second paint after this one.
        const bool was = m_painting_whole;
        m_painting_whole = m_chart != nullptr && m_chart->PaintingWindow();
        DoLoadShapes(*rows, c);
        m_painting_whole = was;
    }
    // The page's chart draws its whole range: its area's drawing spans it along the main axis.
    if (m_chart) {
        RECT unused{0, 0, 0, 0};
        calculate_area_log_rect(m_pContainer->get_area(), unused);
    }
    const std::int32_t c_lo = across ? c.left : c.top, c_hi = across ? c.right : c.bottom;
    const std::int32_t t_lo = across ? c.top : c.left, t_hi = across ? c.bottom : c.right;
    // The header band of the column carries the time scale; the rows below it the bars.
    RECT header =
        axis_rect(across, t_lo, t_hi, std::max(c_lo, rows->header_start), std::min(c_hi, rows->header_end));
    RECT body = axis_rect(across, t_lo, t_hi, std::max(c_lo, rows->header_end), c_hi);
    ::IntersectRect(&header, &header, &clip);
    ::IntersectRect(&body, &body, &clip);
    if (!::IsRectEmpty(&header)) {
        win32::fill_solid(dc, header, m_settings.header_colour);
    }
    if (IsLocationMode()) {
        if (!m_loc_range.valid)
            return; // no chainage to lay anything over
        draw_location_header(dc, header, body);
    } else {
        if (m_range.empty())
            return;
        draw_header(dc, header, body);
    }
    if (::IsRectEmpty(&body))
        return;
    const int s = ::SaveDC(dc);
    ::IntersectClipRect(dc, body.left, body.top, body.right, body.bottom);
    // The calendar's days off and the rows' grounds and lines behind everything, then the links, then
    // the groups' summary bars, the bars, their descriptions and the selection's handles.
    if (m_calendar)
        m_calendar->Draw(dc, 0, nullptr);
    if (m_chart && m_row_grid) {
        // The row grid paints in the chart's draw area's logical units, as its shapes do.
        const CDrawArea* chart_area = m_chart->GetDrawArea();
        const RECT& physical = chart_area->GetPhysicalRect();
        const POINT top_left = chart_area->GetLogTopLeft();
        const int dx = static_cast<int>(physical.left - top_left.x),
                  dy = static_cast<int>(physical.top - top_left.y);
        ::OffsetViewportOrgEx(dc, dx, dy, nullptr);
        m_row_grid->Draw(dc, 0, m_chart->GetDrawArea());
        ::OffsetViewportOrgEx(dc, -dx, -dy, nullptr);
    } else if (auto* band = dynamic_cast<Graphics_rows_painter*>(row_band()))
        band->paint_rows(dc, *rows, body);
    // Only what reaches the clip is drawn: a step of a dragged bar paints a strip again, not the chart.
    RECT drawn{};
    const bool culled = ::GetClipBox(dc, &drawn) != ERROR;
    const auto reaches = [&](const RECT& r) {
        RECT both;
        return !culled || ::IntersectRect(&both, &r, &drawn);
    };
    for (const auto& [key, link] : m_links)
        if (link->CanBeDrawn(nullptr) && reaches(link->GetDrawRect()))
            link->Draw(dc, 0, nullptr);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(40, 40, 40));
    ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    for (const auto& [key, bar] : m_summary_bars) {
        bar->Draw(dc, 0, nullptr);
        if (key != m_selected_group)
            continue;
        // The selected group's bar is framed.
        RECT frame = bar->GetRect();
        ::InflateRect(&frame, 2, 2);
        gdi.SetPen(dc, PS_SOLID, 1, RGB(0, 0, 0));
        ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, frame.left, frame.top, frame.right + 1, frame.bottom + 1);
    }
    for (const std::uint32_t item : m_order) {
        CGanttTaskDo* task = find_task(item);
        const RECT r = task ? task->GetRect() : RECT{0, 0, 0, 0};
        if (::IsRectEmpty(&r))
            continue;
        if (reaches(task->GetTaskStepsRect(task->GetDrawRect(), 0)))
            task->Draw(dc, 0, nullptr);
    }
    lay_out_descriptions(dc, *rows);
    if (CGanttTaskDo* selected = find_task(m_nSelected)) {
        selected->DrawTracker(dc, 0, nullptr);
        if (auto* tracker = dynamic_cast<CSimpleRectTracker*>(selected->GetTracker(nullptr)))
            tracker->Draw(dc, tracker->GetCurrShape(), 0, nullptr);
        // The selected bar's step marks take the press before its handles (task_at): they stay in
        // sight over them, a step half way along the bar among them.
        selected->DrawTaskSteps(dc, 0, nullptr);
    }
    if (CGanttTaskDo* moving =
            m_drag.code >= TaskStepContainer::step_code_base ? find_task(m_drag.item) : nullptr)
        moving->HighLightTaskSteps(dc, nullptr);
    if (const CGanttLinkDo* link = find_link(m_nSelectedLink))
        link->DrawHandles(dc);
    // A description insert drag's range, and a description a drag carries.
    if (m_desc_range.shown) {
        gdi.SetPen(dc, PS_DOT, 1, m_settings.frame_colour);
        ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, std::min(m_desc_range.from.x, m_desc_range.to.x),
                    std::min(m_desc_range.from.y, m_desc_range.to.y),
                    std::max(m_desc_range.from.x, m_desc_range.to.x) + 1,
                    std::max(m_desc_range.from.y, m_desc_range.to.y) + 1);
    }
    if (const Gantt_description_shape* carried = find_description_shape(m_carried.item)) {
        RECT box = carried->GetRect();
        ::OffsetRect(&box, m_carried.at.x - box.left, m_carried.at.y - (box.top + box.bottom) / 2);
        carried->draw_at(dc, box, true);
    }
    // A new activity being drawn: a dotted bar over the days dragged, in the row pressed.
    if (m_new_bar.shown) {
        const std::int32_t r = across ? m_new_bar.from.x : m_new_bar.from.y;
        for (const Graphics_row& row : rows->rows)
            if (r >= row.start && r < row.end) {
                const std::int32_t inset = std::max(1, (row.end - row.start) / 4);
                const std::int32_t a = across ? m_new_bar.from.y : m_new_bar.from.x;
                const std::int32_t b = across ? m_new_bar.to.y : m_new_bar.to.x;
                const RECT bar =
                    axis_rect(across, std::min(a, b), std::max(a, b) + 1, row.start + inset, row.end - inset);
                gdi.SetPen(dc, PS_DOT, 1, m_settings.frame_colour);
                ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
                ::Rectangle(dc, bar.left, bar.top, bar.right, bar.bottom);
                break;
            }
    }
    // A link being drawn: from the end of its bar the handle stands at, to the mouse.
    if (const std::vector<POINT> line = rubber_line(); line.size() == 2) {
        gdi.SetPen(dc, PS_DOT, 1, m_settings.link_colour);
        ::MoveToEx(dc, line[0].x, line[0].y, nullptr);
        ::LineTo(dc, line[1].x, line[1].y);
    }
    // The progress line at the project's status date.
    if (m_progress_line)
        m_progress_line->Draw(dc, 0, nullptr);
    ::RestoreDC(dc, s);
}

CGanttTaskDo* CGanttDrawManager::task_at(POINT point, long& code) {
    code = 0;
    // The selected bar's steps, then its handles: they stand over and a little outside the bar.
    if (CGanttTaskDo* selected = find_task(m_nSelected)) {
        code = selected->HitTestTaskSteps(point.x, point.y, 0, nullptr, nullptr);
        if (code)
            return selected;
        if (auto* tracker = dynamic_cast<CSimpleRectTracker*>(selected->GetTracker(nullptr))) {
            HitTestInfo info;
            code = tracker->HitTest(point.x, point.y, &info, nullptr);
            if (code)
                return selected;
        }
    }
    for (const std::uint32_t item : m_order) {
        CGanttTaskDo* task = find_task(item);
        const long hit = task ? task->HitTest(point.x, point.y, 0, hit_slack, nullptr, nullptr) : 0;
        if (hit) {
            code = hit >= TaskStepContainer::step_code_base ? hit : 1;
            return task;
        }
    }
    return nullptr;
}

void CGanttDrawManager::select(std::uint32_t item) {
    if (item && m_nSelectedLink) // a bar takes the selection from a link
        select_link(0);
    if (item == m_nSelected && !m_selected_group)
        return;
    m_nSelected = item;
    m_slept_selected = 0;
    m_selected_group = 0;
    redraw();
}

void CGanttDrawManager::select_link(std::uint32_t link) {
    if (link == m_nSelectedLink)
        return;
    if (CGanttLinkDo* before = find_link(m_nSelectedLink))
        before->set_selected(false);
    m_nSelectedLink = 0;
    if (CGanttLinkDo* now = find_link(link)) {
        select(0);
        now->set_selected(true);
        m_nSelectedLink = link;
    }
    redraw();
}

bool CGanttDrawManager::start_relink(CGraphItemArea& area, CGanttLinkDo& link, long end, POINT point) {
    CGraphicsManager* graphics = GetGraphManager();
    CTool* tool =
        graphics ? graphics->GetTool(end == CTimeGanttLinkAdapter::start_handle ? gantt_tool::start_relink
                                                                                : gantt_tool::end_relink)
                 : nullptr;
    if (!tool)
        return false;
    SToolInitInfo context;
    CWnd* window = area.GetGraphItem().get_window();
    context.window = window ? window->m_hWnd : nullptr;
    context.shape = &link;
    tool->InitContext(context);
    m_pTool = tool;
    tool->OnLButtonDown(point.x, point.y, 0);
    return true;
}

void CGanttDrawManager::show_selected(std::uint32_t item) {
    // Only a bar the chart shows can carry the mark.
    select(item && find_task(item) ? item : 0);
}

bool CGanttDrawManager::mark_placed_selected(std::uint32_t item) {
    // Nothing else marked: the bar is marked as the chart takes it in at its lay-out.
    if (!item || m_nSelected || m_nSelectedLink || m_selected_group)
        return false;
    m_slept_selected = item;
    return true;
}

bool CGanttDrawManager::mark_placed_link_selected(std::uint32_t link) {
    // Nothing else marked: the line is marked as the chart takes it in at its lay-out.
    if (!link || m_nSelected || m_nSelectedLink || m_selected_group)
        return false;
    m_link_to_mark = link;
    return true;
}

void CGanttDrawManager::link_slept(const CGanttLinkDo& link) noexcept {
    const auto it = std::find_if(m_links.begin(), m_links.end(),
                                 [&](const auto& known) { return known.second == &link; });
    if (it == m_links.end() || !m_keeper_links.count(it->first))
        return;
    if (m_nSelectedLink == it->first)
        m_nSelectedLink = 0;
    m_keeper_links.erase(it->first);
    m_links.erase(it);
}

Gantt_row_keeper* CGanttDrawManager::row_keeper() const noexcept {
    Graphics_container_holder* host = m_pContainer ? m_pContainer->get_host() : nullptr;
    return host ? host->get_row_keeper() : nullptr;
}

Gantt_shapes_selector* CGanttDrawManager::selector() const {
    CGraphicsManager* graphics = GetGraphManager();
    const long id = m_pContainer ? m_pContainer->get_area().get_selector() : 0;
    return graphics && id ? dynamic_cast<Gantt_shapes_selector*>(graphics->get_custom_tool(id)) : nullptr;
}

void CGanttDrawManager::show_group_selected(std::uint64_t key) {
    select_link(0);
    select(0);
    if (!m_summary_bars.count(key))
        return;
    m_selected_group = key;
    redraw();
}

std::uint64_t CGanttDrawManager::summary_bar_at(POINT point) const {
    for (const auto& [key, bar] : m_summary_bars)
        if (bar->HitTest(point.x, point.y, 0, hit_slack, nullptr, nullptr))
            return key;
    return 0;
}

void CGanttDrawManager::pick_group(std::uint64_t key, bool add) {
    show_group_selected(key);
    if (!m_selected_group || !m_pContainer)
        return;
    if (Gantt_shapes_selector* s = selector())
        s->select_group(m_pContainer->get_area(), key, add ? Gantt_shapes_selector::flag_add : 0u);
}

void CGanttDrawManager::pick(std::uint32_t item, std::uint32_t flags) {
    select(item);
    CGanttTaskDo* task = item ? find_task(item) : nullptr;
    if (!task || !m_pContainer)
        return;
    if (Gantt_shapes_selector* s = selector())
        s->select_shape(m_pContainer->get_area(), *task, flags);
}

bool CGanttDrawManager::select_row_shapes(const std::vector<CShape*>& shapes, bool on) {
    Gantt_shapes_selector* s = m_pContainer ? selector() : nullptr;
    if (s == nullptr)
        return false;
    if (!on) {
        s->unselect_all(m_pContainer->get_area(), 0);
        return true;
    }
    for (CShape* shape : shapes)
        s->select_shape(m_pContainer->get_area(), *shape, Gantt_shapes_selector::flag_add);
    return true;
}

void CGanttDrawManager::take_container(Graphics_container& container) {
    m_pContainer = &container;
    // Kept by its handle, which stays safe to use once the window is gone (the container and this
    // manager may outlive it while they are taken down).
    CWnd* window = container.get_window();
    m_hContainerWindow = window ? window->GetSafeHwnd() : nullptr;
}

void CGanttDrawManager::redraw() {
    if (!m_pContainer || m_painting_whole || m_laying_out)
        return;
    // A change that reaches only the drawing (a task step moved back by an undo) changes no cell of the
    // sheet: the window is asked to paint the drawing itself, once the drawing is no longer held.
    m_pContainer->invalidate_window(m_pContainer->get_rect(), m_hContainerWindow);
}

void CGanttDrawManager::RedrawRects(const CShapeUpdateInfo& info) {
    if (m_laying_out)
        return;
    CTimeLocShapeManager::RedrawRects(info);
    if (!m_pContainer)
        return;
    for (const RECT& r : info.GetRects()) {
        RECT wide = r;
        ::InflateRect(&wide, 12, 12); // handles and descriptions stand beside the bar
        m_pContainer->invalidate(wide);
    }
}

const char* const CGanttDrawManager::default_date_change = "if g_dtDate1 > self.End then\n"
                                                           "  self.End = g_dtDate2\n"
                                                           "  self.Start = g_dtDate1\n"
                                                           "else\n"
                                                           "  self.Start = g_dtDate1\n"
                                                           "  self.End = g_dtDate2\n"
                                                           "end if\n";

const std::string& CGanttDrawManager::task_script(long script) const {
    static const std::string none;
    const auto it = m_task_scripts.find(script);
    return it == m_task_scripts.end() ? none : it->second;
}

void CGanttDrawManager::load_task_scripts() {
    m_task_scripts.clear();
    const CTemplatesContainer& templates = qEngine_resources::instance().fetch_templates();
    for (const long script :
         {CWFTaskDo::date_change_script, CWFTaskDo::begin_drag_script, CWFTaskDo::end_drag_script}) {
        std::string text = templates.GetTemplateField(task_template, std::to_string(script));
        if (!text.empty())
            m_task_scripts[script] = std::move(text);
    }
    if (!m_task_scripts.count(CWFTaskDo::date_change_script))
        m_task_scripts[CWFTaskDo::date_change_script] = default_date_change;
    m_task_tip = templates.GetTemplateField(task_template, "Tip");
    // Where a link's new type goes when one of its ends moves: the link's kind, unless the template
    // names another target.
    m_link_type_target = templates.GetTemplateField(link_template, "TypeTarget");
    if (m_link_type_target.empty())
        m_link_type_target = "self.Kind";
}

void CGanttDrawManager::show_tip(const CGraphItemArea& area, POINT point) {
    long code = 0;
    const Graphics_rows* rows = rows_of(area);
    const std::int32_t r = rows && rows->across ? point.x : point.y;
    const bool in_body = rows && (r < rows->header_start || r >= rows->header_end);
    CGanttTaskDo* task = in_body ? task_at(point, code) : nullptr;
    // Off the bars, a link the mouse is on. Links leave and enter bars at their edges: beside a bar
    // (not on it) a link right under the mouse tells of itself rather than the bar.
    CGanttLinkDo* link = nullptr;
    const bool beside = task && code == 1 && !task->HitTest(point.x, point.y, 0, 0, nullptr, nullptr);
    for (auto it = m_links.begin(); in_body && (!task || beside) && !link && it != m_links.end(); ++it)
        if (it->second->HitTest(point.x, point.y, 0, task ? 1 : 2, nullptr, nullptr))
            link = it->second;
    if (link)
        task = nullptr;
    const std::uint32_t item = task ? task->get_item() : link ? link->get_item() : 0;
    if (!item) {
        m_tip_item = 0;
        return;
    }
    if (task && code >= TaskStepContainer::step_code_base && task->task_steps()) {
        // A step's mark tells its name.
        m_tip_item = 0;
        m_tip_text = task->task_steps()->tip(code);
    } else if (item != m_tip_item) {
        load_task_scripts();
        m_tip_item = item;
        m_tip_text = task ? task->GetTip() : link->GetTip();
    }
    CWnd* window = area.GetGraphItem().get_window();
    if (m_tip_text.empty() || !window || !window->m_hWnd || !informer)
        return;
    // Every move of the mouse closes the program's tips: the tip is asked again while it rests on the bar.
    POINT screen = point;
    ::ClientToScreen(window->m_hWnd, &screen);
    vq_string text(m_tip_text.c_str());
    informer->show_tooltip(tip_id, 600, screen.x, screen.y, text);
}

bool CGanttDrawManager::begin_drag(std::uint32_t item, long code, POINT at) {
    if (m_drag.item)
        end_drag(true);
    CGanttTaskDo* task = find_task(item);
    const bool step = code >= TaskStepContainer::step_code_base;
    if (!task || (code != 1 && code != 17 && code != 19 && !step) || (step && !task->HasTaskSteps()))
        return false;
    if (!IsLocationMode() && task->data().start.IsNull())
        return false;
    load_task_scripts();
    task->bind_template();
    // By location a bar moves over its chainages; one without them, or faded, stays.
    if (IsLocationMode() && (!task->data().has_locations || task->IsFaded()))
        return false;
    m_script_error.clear();
    m_drag = Drag{};
    m_drag.item = item;
    m_drag.stamp = kernel::current_change_stamp();
    m_drag.code = code;
    m_drag.origin = at;
    m_drag.start = task->data().start;
    m_drag.end = task->data().end;
    m_drag.start_location = task->data().start_location;
    m_drag.end_location = task->data().end_location;
    // Each step writes the dates at once, and the idle pass would make every step an undo step of
    // its own: the drag holds the commit as a modal loop does until it ends. What was typed before
    // stays a step apart.
    if (qThread* thread = Qarta_server::get_current_calling_thread()) {
        if (thread->has_open_transaction())
            thread->commit_transaction(0, 0, 0);
        ++thread->m_nModalDepth;
        m_drag.held = thread;
    }
    if (!task->OnDragBegun(&m_script_error))
        m_drag.failed = true;
    task->BeforeMoveTaskStep(code);
    if (!step)
        tell_arranger(true, at);
    return true;
}

bool CGanttDrawManager::drag_step_to(CGanttTaskDo& task, POINT at) {
    const std::int32_t moved = m_axis.across ? at.y - m_drag.origin.y : at.x - m_drag.origin.x;
    const long distance = moved - m_drag.step_pixels;
    if (distance == 0)
        return false;
    m_drag.step_pixels = moved;
    TaskStepContainer* steps = task.task_steps();
    const RECT before = task.GetTaskStepsRect(task.GetDrawRect(), 0);
    task.MoveTaskStep(m_drag.code, distance, nullptr);
    if (steps && !steps->last_error().empty()) {
        m_script_error = steps->last_error();
        m_drag.failed = true;
    }
    m_drag.days = steps && steps->moved() ? 1 : 0; // something to keep
    task.RedrawShape(before);
    redraw();
    return true;
}

void CGanttDrawManager::release_drag_hold() {
    qThread* thread = m_drag.held;
    m_drag.held = nullptr;
    if (!thread)
        return;
    if (thread->m_nModalDepth > 0)
        --thread->m_nModalDepth;
    // The drag committed or took back its own changes: the idle pass has nothing left to commit.
    thread->m_nDeferredCommit = 0;
}

bool CGanttDrawManager::drag_to(POINT at) {
    if (!m_drag.item || m_drag.failed)
        return false;
    if (m_drag.code >= TaskStepContainer::step_code_base) {
        CGanttTaskDo* task = find_task(m_drag.item);
        return task && drag_step_to(*task, at);
    }
    const std::int32_t moved = m_axis.across ? at.y - m_drag.origin.y : at.x - m_drag.origin.x;
    if (IsLocationMode())
        return drag_location_to(moved);
    const std::int32_t days = m_axis.days_for(moved);
    if (days == m_drag.days)
        return false;
    const int minutes = days * minutes_per_day;
    vq_date start = m_drag.start, end = m_drag.end;
    // An end dragged onto the other keeps the bar a day long; a milestone's ends stay together.
    const int least = std::min(minutes_per_day, m_drag.end - m_drag.start);
    if (m_drag.code == 1) {
        start = m_drag.start + minutes;
        end = m_drag.end + minutes;
    } else if (m_drag.code == 17)
        start = std::min(m_drag.start + minutes, m_drag.end - least);
    else
        end = std::max(m_drag.end + minutes, m_drag.start + least);
    m_drag.days = days;
    m_drag.shown_start = start;
    m_drag.shown_end = end;
    CGanttTaskDo* task = find_task(m_drag.item);
    if (!task)
        return false;
    const RECT before = task->GetDrawRect();
    if (!task->ChangeDates(start, end, m_drag.code != 1, &m_script_error))
        m_drag.failed = true;
    // The bar's new place along the time axis, as the script left the activity; its band across
    // stays.
    const vq_date now_start = task->data().start, now_end = task->data().end;
    if (!now_start.IsNull() && !now_end.IsNull()) {
        const RECT r = task->GetRect();
        const bool across = m_axis.across;
        const LONG r0 = across ? r.left : r.top, r1 = across ? r.right : r.bottom;
        const LONG half = ((across ? r.bottom - r.top : r.right - r.left)) / 2;
        LONG t0 = m_axis.at(now_start), t1 = std::max(m_axis.at(now_end), t0 + 2);
        if (now_start == now_end) {
            t0 = m_axis.at(now_start) - half;
            t1 = m_axis.at(now_start) + half;
        }
        task->place(axis_rect(across, t0, t1, r0, r1));
    }
    task->RedrawShape(before);
    return true;
}

bool CGanttDrawManager::drag_location_to(std::int32_t moved) {
    // The move in chainage, to the hundredth; the bar or the end dragged goes that far.
    const double delta = m_axis.location_for(moved);
    if (delta == m_drag.location_delta)
        return false;
    double start = m_drag.start_location, end = m_drag.end_location;
    // The end nearer the axis's start is the bar's start end (17) whichever way the activity runs.
    const bool start_first = (m_axis.at_location(start) <= m_axis.at_location(end));
    const auto leading = [&]() -> double& { return start_first ? start : end; };
    const auto trailing = [&]() -> double& { return start_first ? end : start; };
    if (m_drag.code == 1) {
        start = vorel_gantt::to_hundredths(start + delta);
        end = vorel_gantt::to_hundredths(end + delta);
    } else if (m_drag.code == 17)
        leading() = vorel_gantt::to_hundredths(leading() + delta);
    else
        trailing() = vorel_gantt::to_hundredths(trailing() + delta);
    m_drag.location_delta = delta;
    CGanttTaskDo* task = find_task(m_drag.item);
    if (!task)
        return false;
    const RECT before = task->GetDrawRect();
    if (!task->ChangeLocations(start, end, &m_script_error))
        m_drag.failed = true;
    // The bar where the script left the activity; its band across the rows stays.
    const RECT r = task->GetRect();
    const bool across = m_axis.across;
    Graphics_row row;
    row.start = across ? r.left : r.top;
    row.end = across ? r.right : r.bottom;
    RECT placed = task_rect(row, *task);
    if (!::IsRectEmpty(&placed)) {
        // task_rect insets the bar in its row: keep the band the bar has.
        (across ? placed.left : placed.top) = row.start;
        (across ? placed.right : placed.bottom) = row.end;
        task->place(placed);
    }
    task->RedrawShape(before);
    return true;
}

void CGanttDrawManager::end_drag(bool keep) {
    if (!m_drag.item)
        return;
    qThread* thread = m_drag.held;
    CGanttTaskDo* task = find_task(m_drag.item);
    bool kept = keep && !m_drag.failed && (m_drag.days != 0 || m_drag.location_delta != 0.0);
    if (kept && task && !task->OnDragEnded(m_drag.code, &m_script_error))
        kept = false;
    if (thread && thread->has_open_transaction()) {
        if (kept)
            thread->commit_transaction(0, 0, 0);
        else
            thread->rollback_transaction();
    }
    release_drag_hold();
    // The planner learns why the bar went back.
    const bool step = m_drag.code >= TaskStepContainer::step_code_base;
    if (!m_script_error.empty() && informer)
        informer->SetStatusLineText(
            vq_string(((step ? "The step's date was not changed: " : "The bar's dates were not changed: ") +
                       m_script_error)
                          .c_str()));
    m_tip_item = 0; // the tip tells the dates anew
    const std::uint32_t item = m_drag.item;
    m_drag = Drag{};
    if (CGanttTaskDo* t = find_task(item))
        t->ReadData();
    if (CGanttTaskDo* t = step ? find_task(item) : nullptr)
        if (TaskStepContainer* steps = t->task_steps())
            steps->BeforeMove(-1); // no step moves any more
    // A bar let go over another of its row is laid in lanes with the row's bars.
    if (kept && !step)
        tell_arranger(false, POINT{0, 0});
    redraw();
}

void CGanttDrawManager::PutEvent(long code, CShape* shape) {
    // The progress line learns of the tasks by their checked handles.
    if (auto* task = m_progress_line ? dynamic_cast<CFitFace*>(shape) : nullptr)
        m_progress_line->OnEvent(code, static_cast<long>(task->get_fit_handle()), 0);
    switch (code) {
    case gantt_event::task_refreshed:
        if (auto* task = dynamic_cast<CGanttTaskDo*>(shape))
            register_task(*task);
        break;
    case gantt_event::task_removed:
        UnregisterTaskShape(shape);
        // A task destroyed or put to sleep by someone else is no longer the manager's to draw.
        for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
            if (it->second == shape) {
                if (m_nSelected == it->first) {
                    m_slept_selected = m_nSelected;
                    m_nSelected = 0;
                }
                m_tasks.erase(it);
                break;
            }
        redraw();
        break;
    case gantt_event::task_layer_invalidated:
    case gantt_event::task_progress_changed:
        redraw();
        break;
    default:
        break;
    }
}

const CCalendarCalculator* CGanttDrawManager::link_calendar(const qItem* link) {
    const CCalendarCalculator* chart_calendar = m_calendar ? &m_calendar->calendar() : nullptr;
    thread_local kernel::Property_reader calendar_of("Calendar");
    const variant v = link && !link->is_deleted() ? calendar_of.read(link) : variant();
    qItem* calendar = v.GetType() == variant::vt_item ? v.GetItem() : nullptr;
    if (!calendar || calendar->is_deleted())
        return chart_calendar;
    const std::uint64_t stamp = kernel::current_change_stamp();
    if (stamp != m_link_calendars_stamp) {
        m_link_calendars.clear();
        m_link_calendars_stamp = stamp;
    }
    auto [it, made] = m_link_calendars.try_emplace(calendar->get_handle());
    if (made) {
        it->second = std::make_unique<CCalendarCalculator>(false);
        if (!it->second->InitCalendarCalculatorFromOldCalendar(calendar))
            it->second->Init(Calendar_definition{});
    }
    return it->second.get();
}

void CGanttDrawManager::route_link(CGanttLinkDo& link) {
    const CGanttTaskDo* a = link.GetStartTask();
    const CGanttTaskDo* b = link.GetEndTask();
    const CCalendarCalculator* calendar =
        link_calendar(link.get_item() ? qItem::from_handle(link.get_item()) : nullptr);
    if (a && b)
        link.place(*a, *b, m_axis, calendar);
    else // an end not shown stands where its side last told, out of the rows in view as they were
        link.place(a, b, link.start_side(), link.end_side(), link.band(), m_axis, calendar);
}

void CGanttDrawManager::link_moved() {
    redraw();
}

bool CGanttDrawManager::rubber_link(CGanttTaskDo& task, long code, long a, long b) {
    switch (code) {
    case gantt_event::link_drag_begin:
        if (a != CWFTaskTracker::start_link_handle && a != CWFTaskTracker::end_link_handle)
            return false;
        m_rubber = Rubber{task.get_item(), a, POINT{0, 0}, false};
        return true;
    case gantt_event::link_drag_to:
        if (m_rubber.item != task.get_item())
            return false;
        m_rubber.to = POINT{static_cast<LONG>(a), static_cast<LONG>(b)};
        m_rubber.moved = true;
        redraw();
        return true;
    case gantt_event::link_drag_end:
        if (m_rubber.item == 0)
            return false;
        m_rubber = Rubber{};
        redraw();
        return true;
    default:
        return false;
    }
}

std::vector<POINT> CGanttDrawManager::rubber_line() const {
    const CGanttTaskDo* from = m_rubber.moved ? find_task(m_rubber.item) : nullptr;
    if (!from)
        return {};
    const RECT r = from->GetRect();
    const bool finish = m_rubber.handle == CWFTaskTracker::end_link_handle;
    const POINT start = m_axis.across ? POINT{(r.left + r.right) / 2, finish ? r.bottom : r.top}
                                      : POINT{finish ? r.right : r.left, (r.top + r.bottom) / 2};
    return {start, m_rubber.to};
}

long CGanttDrawManager::replacement_tool(long requested, long requested_template, long& template_out) {
    // Insert tools by the template of what they insert: an activity, or a description of a kind.
    struct Insert {
        long from, to, with;
    };
    static constexpr Insert inserts[] = {
        {132072, gantt_tool::insert_activity, 134103},    {132081, gantt_tool::description_insert, 134106},
        {132082, gantt_tool::description_insert, 134107}, {132083, gantt_tool::description_insert, 134104},
        {132087, gantt_tool::description_insert, 134105}, {132088, gantt_tool::description_insert, 134109},
        {132089, gantt_tool::description_insert, 134110},
    };
    switch (requested) {
    case 50010:
        for (const Insert& i : inserts)
            if (i.from == requested_template) {
                template_out = i.with;
                return i.to;
            }
        return gantt_tool::pointer;
    case 50013:
    case 60000:
        return gantt_tool::pointer;
    case 50014:
        template_out = 134092;
        return gantt_tool::description_delayed_insert;
    case 60236:
        template_out = 131727385;
        return gantt_tool::description_link;
    default:
        return requested;
    }
}

CTool* CGanttDrawManager::tool_for(CGanttTaskDo& task, long code) {
    CGraphicsManager* graphics = GetGraphManager();
    // A step's mark goes to the mover as the body does: the mover finds the step under the press.
    if (code == 1 || code >= TaskStepContainer::step_code_base)
        return graphics ? graphics->GetTool(gantt_tool::mover) : nullptr;
    auto* tracker = dynamic_cast<CSimpleRectTracker*>(task.GetTracker(nullptr));
    return tracker && code ? tracker->GetTool(code, 0, nullptr) : nullptr;
}

bool CGanttDrawManager::start_tool(CGraphItemArea& area, CGanttTaskDo& task, long code, POINT point) {
    CTool* tool = tool_for(task, code);
    if (!tool)
        return false;
    SToolInitInfo context;
    CWnd* window = area.GetGraphItem().get_window();
    context.window = window ? window->m_hWnd : nullptr;
    context.tracker = task.GetTracker(nullptr);
    context.shape = &task;
    tool->InitContext(context);
    m_pTool = tool;
    tool->OnLButtonDown(point.x, point.y, 0);
    return true;
}

void CGanttDrawManager::end_tool(bool cancel, POINT point) {
    CTool* tool = m_pTool;
    m_pTool = nullptr;
    if (!tool)
        return;
    if (cancel)
        tool->OnKeyDown(VK_ESCAPE, 1);
    else
        tool->OnLButtonUp(point.x, point.y, 0);
    tool->InitContext(SToolInitInfo{}); // the tool keeps no shape of this manager
    // A tool that did not end the drag it began leaves it to be kept or taken back here.
    if (m_drag.item)
        end_drag(!cancel);
    if (cancel)
        take_press_back();
}

void CGanttDrawManager::take_press_back() {
    if (!m_press.moved)
        select(m_press.selected_before);
    m_press = Press{};
}

namespace {

int popup_menu_choice(HMENU menu, POINT screen, HWND owner) {
    return ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, owner, nullptr);
}

CGanttDrawManager::Menu_chooser g_menu_chooser = &popup_menu_choice;

} // namespace

void CGanttDrawManager::set_menu_chooser(Menu_chooser chooser) noexcept {
    g_menu_chooser = chooser ? chooser : &popup_menu_choice;
}

bool CGanttDrawManager::request_tool(long requested, long requested_template) {
    long with = requested_template;
    const long id = replacement_tool(requested, requested_template, with);
    CGraphicsManager* graphics = GetGraphManager();
    CTool* tool = graphics ? graphics->GetTool(id) : nullptr;
    if (!tool && id != gantt_tool::pointer)
        return false;
    if (tool && with != requested_template)
        tool->SetTemplate(with);
    m_nTool = id;
    return true;
}

void CGanttDrawManager::context_menu(CGraphItemArea& area, POINT point) {
    CWnd* window = area.GetGraphItem().get_window();
    HWND owner = window ? window->m_hWnd : nullptr;
    CGraphicsManager* graphics = GetGraphManager();
    const bool can_insert = graphics && graphics->GetTool(gantt_tool::insert_activity);
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenu(menu, MF_STRING | (m_nTool == gantt_tool::pointer ? MF_CHECKED : 0), menu_pointer,
                 "Pointer");
    ::AppendMenu(menu,
                 MF_STRING | (can_insert ? 0 : MF_GRAYED) |
                     (m_nTool == gantt_tool::insert_activity ? MF_CHECKED : 0),
                 menu_insert_activity, "Insert activity");
    const bool can_describe = graphics && graphics->GetTool(gantt_tool::description_delayed_insert);
    ::AppendMenu(menu,
                 MF_STRING | (can_describe ? 0 : MF_GRAYED) |
                     (m_nTool == gantt_tool::description_delayed_insert ? MF_CHECKED : 0),
                 menu_insert_description, "Insert description");
    POINT screen = point;
    if (owner) {
        ::ClientToScreen(owner, &screen);
        if (::GetCapture() == owner)
            ::ReleaseCapture();
    }
    const int chosen = g_menu_chooser(menu, screen, owner);
    ::DestroyMenu(menu);
    if (owner) // the keys come back to the sheet the menu was opened over
        ::SetFocus(owner);
    if (chosen == menu_pointer)
        request_tool(50013, 0);
    else if (chosen == menu_insert_activity && can_insert)
        request_tool(50010, 132072);
    else if (chosen == menu_insert_description && can_describe)
        request_tool(50014, 0);
}

bool CGanttDrawManager::Pointer::press_selection(POINT p, bool) {
    if (!m_manager || !m_task || !m_area || m_task->get_item() != m_manager->m_nSelected)
        return false;
    // The part pressed decides the tool: the body moves the bar, an end stretches it, a link
    // handle draws a link. Without the program's tools the bar is dragged here.
    if (!m_manager->start_tool(*m_area, *m_task, m_code, p))
        m_manager->begin_drag(m_task->get_item(), m_code, p);
    return true;
}

bool CGanttDrawManager::Pointer::select_at(POINT, int mode) {
    if (!m_manager || !m_task)
        return false;
    const std::uint32_t item = m_task->get_item();
    if (mode == 0 && m_manager->m_nSelected == item) {
        // Toggled off: its rows leave the sheet's selection too.
        m_manager->select(0);
        if (Gantt_shapes_selector* s = m_manager->m_pContainer ? m_manager->selector() : nullptr)
            s->unselect_shape(m_manager->m_pContainer->get_area(), *m_task, 0);
    } else
        m_manager->pick(item, mode == 0 ? Gantt_shapes_selector::flag_add : 0u); // Ctrl adds the row
    return true;
}

void CGanttDrawManager::Pointer::hit_nothing(POINT p, bool key, int) {
    if (!m_manager)
        return;
    // A group's summary bar selects the group's row (Ctrl: adds it to those selected).
    if (const std::uint64_t group = m_manager->summary_bar_at(p))
        m_manager->pick_group(group, key);
    else if (!key) {
        m_manager->select(0);
        // The ground picked: with nothing selected, the chart's own item takes the focus.
        if (Gantt_shapes_selector* s = m_manager->m_pContainer ? m_manager->selector() : nullptr)
            s->focus_area_item(m_manager->m_pContainer->get_area(), 0);
    }
}

bool CGanttDrawManager::start_ground_tool(CGraphItemArea& area, POINT point, long id) {
    CGraphicsManager* graphics = GetGraphManager();
    CTool* tool = graphics ? graphics->GetTool(id) : nullptr;
    if (!tool)
        return false;
    SToolInitInfo context;
    CWnd* window = area.GetGraphItem().get_window();
    context.window = window ? window->m_hWnd : nullptr;
    if (id == gantt_tool::insert_activity)
        context.tracker = &m_ground;
    else
        context.tracker = &m_desc_ground;
    tool->InitContext(context);
    m_pTool = tool;
    tool->OnLButtonDown(point.x, point.y, 0);
    return true;
}

std::uint32_t CGanttDrawManager::description_at(POINT point) const {
    // The last laid lies on top.
    for (auto it = m_row_descriptions.rbegin(); it != m_row_descriptions.rend(); ++it)
        if (::PtInRect(&it->box, point))
            return it->item;
    return 0;
}

Gantt_description_shape* CGanttDrawManager::find_description_shape(std::uint32_t description) const noexcept {
    const auto it = m_description_shapes.find(description);
    return it == m_description_shapes.end() ? nullptr : it->second;
}

Gantt_description_shape* CGanttDrawManager::description_shape(std::uint32_t description) {
    if (Gantt_description_shape* kept = find_description_shape(description))
        return kept;
    qItem* item = description ? qItem::from_handle(description) : nullptr;
    if (!item || item->is_deleted())
        return nullptr;
    auto* shape = dynamic_cast<Gantt_description_shape*>(create_and_init_registered_shape(0, 0, item, 0));
    if (!shape)
        return nullptr;
    shape->OnEvent(gantt_event::description_owner, -1, 0);
    shape->SetShapeFlags(shape_flags::unbound, false);
    note_directly_managed_object(item, shape);
    m_description_shapes.emplace(description, shape);
    return shape;
}

CShape* CGanttDrawManager::description_shape(std::uint32_t description, bool& made) {
    const bool had = find_description_shape(description) != nullptr;
    CShape* shape = description_shape(description);
    made = shape && !had;
    return shape;
}

void CGanttDrawManager::forget_description_shapes() noexcept {
    m_description_shapes.clear();
    clear_all_directly_managed_objects_notes();
}

void CGanttDrawManager::drop_dead_description_shapes() {
    for (auto it = m_description_shapes.begin(); it != m_description_shapes.end();) {
        qItem* item = qItem::from_handle(it->first);
        if (item && !item->is_deleted()) {
            ++it;
            continue;
        }
        if (m_carried.item == it->first)
            m_carried = Carried{};
        // The item's note names no shape any more.
        note_directly_managed_object(it->second->GetDocumentItem(), nullptr);
        RemoveShape(it->second);
        it = m_description_shapes.erase(it);
    }
}

void CGanttDrawManager::lay_out_descriptions(HDC dc, const Graphics_rows& rows) {
    m_row_descriptions.clear();
    drop_dead_description_shapes();
    const bool across = rows.across;
    for (const Graphics_row& row : rows.rows) {
        qItem* activity = row.item ? qItem::from_handle(row.item) : nullptr;
        qCollection* descriptions =
            activity && !activity->is_deleted() ? activity->find_collection("Descriptions") : nullptr;
        if (!descriptions || descriptions->GetElementsNo() == 0)
            continue;
        const CGanttTaskDo* task = find_task(row.item);
        RECT bar = task ? task->GetRect() : RECT{0, 0, 0, 0};
        const bool has_bar = task && !::IsRectEmpty(&bar);
        for (int i = 0; i < descriptions->GetElementsNo(); ++i) {
            qItem* d = descriptions->GetAt(i);
            if (!d || d->is_deleted())
                continue;
            const variant text = item_property(d, "Text"), pin = item_property(d, "Pin"),
                          date = item_property(d, "Date");
            long pin_code = 0;
            try {
                pin_code = pin.IsEmpty() ? 0 : static_cast<long>(Var2Double(pin));
            } catch (...) {
                pin_code = 0;
            }
            const vq_date day = date.GetType() == variant::vt_date ? date.GetDate() : vq_date();
            // Pinned to the bar when it has one; else standing at its date, or at the bar's middle.
            const bool pinned = has_bar && (pin_code != CGanttPinAdapter::pin_none || day.IsNull());
            if (!pinned && (day.IsNull() || m_range.empty() || IsLocationMode()))
                continue;
            Gantt_description_shape* shape = description_shape(d->get_handle());
            if (!shape)
                continue;
            Row_description r;
            r.item = d->get_handle();
            r.activity = row.item;
            r.text = text.GetType() == variant::vt_string ? text.GetString().str() : std::string();
            SIZE size{0, 0};
            const std::string shown = r.text.empty() ? std::string(" ") : r.text;
            ::GetTextExtentPoint32(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
            const POINT at =
                CGanttPinAdapter::GetPinPoint(pinned ? &bar : nullptr, pinned ? std::max(pin_code, 1L) : 0,
                                              pinned ? 0 : m_axis.at(day), row.start, row.end, across);
            r.box = CGanttPinAdapter::box_at(at, std::min<long>(size.cx + 6, 240), size.cy + 2, across);
            // The description's shape stands where the layout puts it and draws itself there.
            shape->set_text(r.text);
            shape->SetRect(r.box);
            // The one a drag carries stays detached; the others hang on their bar or on none.
            if (r.item != m_carried.item) {
                const long owner = pinned ? reinterpret_cast<long>(static_cast<const CShape*>(task)) : -1;
                if (shape->owner() != owner)
                    shape->OnEvent(gantt_event::description_owner, owner, shape->rebound() ? 1 : 0);
                shape->Draw(dc, 0, nullptr);
            }
            m_row_descriptions.push_back(std::move(r));
        }
    }
}

std::uint32_t CGanttDrawManager::Description_ground::row_activity(POINT point) const {
    const Graphics_container* c = m_manager.m_pContainer;
    const Graphics_container_holder* host = c ? c->get_host() : nullptr;
    const Graphics_rows* rows = host ? host->get_container_rows() : nullptr;
    if (!rows)
        return 0;
    const std::int32_t r = rows->across ? point.x : point.y;
    for (const Graphics_row& row : rows->rows)
        if (r >= row.start && r < row.end) {
            const qItem* item = row.item ? qItem::from_handle(row.item) : nullptr;
            return item && !item->is_deleted() && item->get_type()->get_member_no("Descriptions") >= 0
                       ? row.item
                       : 0;
        }
    return 0; // beyond the last row
}

bool CGanttDrawManager::Description_ground::day_at(POINT point, vq_date& day) const {
    return m_manager.m_ground.day_at(point, day);
}

std::uint32_t CGanttDrawManager::Description_ground::task_at(POINT point, long& hit) const {
    CGanttTaskDo* task = m_manager.task_at(point, hit);
    if (!task)
        hit = 0;
    else if (hit != CGanttPinAdapter::pin_start && hit != CGanttPinAdapter::pin_finish)
        hit = CGanttPinAdapter::pin_middle;
    return task ? task->get_item() : 0;
}

std::string CGanttDrawManager::Description_ground::pin_script(POINT point, long hit) const {
    long code = 0;
    CGanttTaskDo* task = m_manager.task_at(point, code);
    variant script(hit);
    if (!task || !task->getProperty(gantt_property::pin_script, script, &point, nullptr) ||
        script.GetType() != variant::vt_string)
        return {};
    return script.ToString().str();
}

bool CGanttDrawManager::Description_ground::row_at(POINT point, Gantt_ground_row& row) const {
    return m_manager.m_ground.row_at(point, row);
}

void CGanttDrawManager::Description_ground::unselect_all() {
    m_manager.select_link(0);
    m_manager.select(0);
}

bool CGanttDrawManager::Description_ground::has_rows() const {
    const Graphics_container_holder* host = m_manager.m_ground.host();
    const Graphics_rows* rows = host ? host->get_container_rows() : nullptr;
    return rows && !rows->rows.empty();
}

std::uint32_t CGanttDrawManager::Description_ground::description_at(POINT point) const {
    return m_manager.description_at(point);
}

void CGanttDrawManager::Description_ground::show_dragged(std::uint32_t description, const POINT* at) {
    m_manager.m_carried = Carried{};
    if (description && at)
        m_manager.m_carried = Carried{description, *at};
    m_manager.redraw();
}

CShape* CGanttDrawManager::Description_ground::description_shape(std::uint32_t description) {
    return m_manager.description_shape(description);
}

void CGanttDrawManager::Description_ground::move_description_shape(std::uint32_t from, std::uint32_t to) {
    CGanttDrawManager& m = m_manager;
    Gantt_description_shape* shape = m.find_description_shape(from);
    qItem* now = to ? qItem::from_handle(to) : nullptr;
    if (!shape || !now || now->is_deleted() || m.find_description_shape(to))
        return;
    m.m_description_shapes.erase(from);
    m.m_description_shapes.emplace(to, shape);
    m.note_directly_managed_object(shape->GetDocumentItem(), nullptr); // the one before names none
    shape->SetDocumentItem(now);
    m.note_directly_managed_object(now, shape);
}

CShape* CGanttDrawManager::Description_ground::task_shape(std::uint32_t task) const {
    return m_manager.find_task(task);
}

void CGanttDrawManager::Description_ground::show_range(const POINT* from, const POINT* to) {
    m_manager.m_desc_range.show(from, to);
    m_manager.redraw();
}

bool CGanttDrawManager::Ground::day_at(POINT point, vq_date& day) const {
    const CGanttDrawManager& m = m_manager;
    if (m.m_range.empty())
        return false;
    const Time_axis& axis = m.m_axis;
    const std::int32_t t = axis.across ? point.y : point.x;
    if (t < axis.lo - axis_pad || t > axis.hi + axis_pad)
        return false;
    const vq_date at = m.m_range.first + static_cast<int>((t - axis.lo) * axis.minutes_per_pixel());
    day = vq_date(at.GetYear(), at.GetMonth() + 1, at.GetDay());
    return true;
}

qCollection* CGanttDrawManager::Ground::activities() const {
    qItem* item = m_manager.m_ground_item ? qItem::from_handle(m_manager.m_ground_item) : nullptr;
    return item && !item->is_deleted() ? item->get_owner_collection() : nullptr;
}

void CGanttDrawManager::Ground::show_new_bar(const POINT* from, const POINT* to) {
    m_manager.m_new_bar.show(from, to);
    m_manager.redraw();
}

Graphics_container_holder* CGanttDrawManager::Ground::host() const noexcept {
    return m_manager.m_pContainer ? m_manager.m_pContainer->get_host() : nullptr;
}

bool CGanttDrawManager::Ground::row_at(POINT point, Gantt_ground_row& out) const {
    const Graphics_container_holder* holder = host();
    const Graphics_rows* rows = holder ? holder->get_container_rows() : nullptr;
    if (!rows || rows->rows.empty())
        return false;
    const std::int32_t r = rows->across ? point.x : point.y;
    if (r >= rows->header_start && r < rows->header_end)
        return false;
    const Graphics_row* hit = nullptr;
    for (const Graphics_row& row : rows->rows)
        if (r >= row.start && r < row.end)
            hit = &row;
    out = Gantt_ground_row{};
    if (!hit) {
        // Past the last row: the last row answers, for what follows it.
        const Graphics_row& last = rows->rows.back();
        if (r < last.end)
            return false;
        hit = &last;
        out.beyond_last = true;
    }
    out.item = hit->item;
    out.start = hit->start;
    out.end = hit->end;
    out.position = r;
    const Gantt_bar_triple line = m_manager.bar_layout().bars;
    // The row's own bar and the bars it carries, with the gaps above and below them.
    bool any = false;
    std::vector<std::uint32_t> items{hit->item};
    items.insert(items.end(), hit->hosted.begin(), hit->hosted.end());
    for (std::size_t k = 0; k < items.size(); ++k) {
        const CGanttTaskDo* task = items[k] ? m_manager.find_task(items[k]) : nullptr;
        if (!task)
            continue;
        const RECT box = task->GetRect();
        const std::int32_t top = (rows->across ? box.left : box.top) - line.top_gap;
        const std::int32_t bottom = (rows->across ? box.right : box.bottom) + line.bottom_gap;
        out.bars_start = any ? std::min(out.bars_start, top) : top;
        out.bars_end = any ? std::max(out.bars_end, bottom) : bottom;
        any = true;
        if (k == 0) {
            out.own_bar = true;
            out.own_start = top;
            out.own_end = bottom;
        } else {
            out.hosted_start = out.hosted_bars ? std::min(out.hosted_start, top) : top;
            out.hosted_end = out.hosted_bars ? std::max(out.hosted_end, bottom) : bottom;
            out.hosted_bars = true;
        }
    }
    if (!any) {
        out.bars_start = hit->start;
        out.bars_end = hit->start + line.sum();
    }
    return true;
}

void CGanttDrawManager::Ground::bar_line(std::int32_t& top_gap, std::int32_t& bar,
                                         std::int32_t& bottom_gap) const {
    const Gantt_bar_triple line = m_manager.bar_layout().bars;
    top_gap = line.top_gap;
    bar = line.height;
    bottom_gap = line.bottom_gap;
}

void CGanttDrawManager::Ground::end_insert_tracking() {
    for (CShape* bar : m_manager.selected_bars())
        bar->OnEvent(gantt_event::rebuild_descriptions, 0, 0);
}

long CGanttDrawManager::OnAreaMouse(CGraphItemArea& area, UINT message, UINT flags, POINT point) {
    take_container(area.GetGraphItem());
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        if (m_pTool)
            end_tool(false, point);
        // A press starts a gesture or opens a menu: the bar's tip, shown or on its way, is not wanted.
        if (informer)
            informer->close_tooltip(tip_id);
        m_press = Press{m_nSelected, false};
        const Graphics_rows* rows = rows_of(area);
        m_ground_item = 0;
        for (std::size_t i = 0; rows && i < rows->rows.size() && !m_ground_item; ++i) {
            const qItem* item = rows->rows[i].item ? qItem::from_handle(rows->rows[i].item) : nullptr;
            if (item && !item->is_deleted() && item->get_owner_collection())
                m_ground_item = rows->rows[i].item;
        }
        const std::int32_t r = rows && rows->across ? point.x : point.y;
        const bool in_body = rows && (r < rows->header_start || r >= rows->header_end);
        // With the insert tool chosen, a press anywhere on the rows draws a new activity.
        if (message == WM_LBUTTONDOWN && in_body && m_nTool == gantt_tool::insert_activity &&
            start_ground_tool(area, point, m_nTool))
            return 1;
        // With a description tool chosen, a press on the rows adds a description.
        if (message == WM_LBUTTONDOWN && in_body &&
            (m_nTool == gantt_tool::description_insert ||
             m_nTool == gantt_tool::description_delayed_insert) &&
            start_ground_tool(area, point, m_nTool))
            return 1;
        // A description pressed is carried by the description link tool.
        if (message == WM_LBUTTONDOWN && in_body && m_nTool == gantt_tool::pointer && description_at(point) &&
            start_ground_tool(area, point, gantt_tool::description_link))
            return 1;
        // The selected link's end handles: a press there drags that end to another bar.
        if (message == WM_LBUTTONDOWN && in_body && m_nTool == gantt_tool::pointer)
            if (CGanttLinkDo* link = find_link(m_nSelectedLink))
                if (const long end = link->handle_at(point); end && start_relink(area, *link, end, point))
                    return 1;
        long code = 0;
        CGanttTaskDo* task = in_body ? task_at(point, code) : nullptr;
        // Off the bars, a press on a link selects it.
        if (message == WM_LBUTTONDOWN && in_body && !task && m_nTool == gantt_tool::pointer) {
            for (const auto& [key, link] : m_links)
                if (!link->is_hidden() && link->HitTest(point.x, point.y, 0, 2, nullptr, nullptr)) {
                    select_link(key);
                    // The sheet selects the link's two rows.
                    if (Gantt_shapes_selector* rows = selector())
                        rows->select_link(area, key, 0);
                    return 1;
                }
        }
        // The right button selects a bar and its row, for the menu of the row's item that follows; on the
        // ground it offers the tools.
        if (message == WM_RBUTTONDOWN) {
            pick(task ? task->get_item() : 0, Gantt_shapes_selector::flag_for_menu);
            if (!task && in_body)
                context_menu(area, point);
            return 1;
        }
        m_pointer->press(area, task, code);
        m_pointer->OnLButtonDown(point.x, point.y, 0);
        return 1;
    }
    case WM_MOUSEMOVE:
        if (m_pTool) {
            if (!(flags & MK_LBUTTON)) // the button came up where we did not see it
                end_tool(false, point);
            else if (::GetKeyState(VK_ESCAPE) < 0)
                end_tool(true, point);
            else {
                m_press.moved = true;
                m_pTool->OnMouseMove(point.x, point.y, 0);
            }
            return 1;
        }
        if (!m_drag.item) {
            if (!(flags & (MK_LBUTTON | MK_RBUTTON)))
                show_tip(area, point);
            return 0;
        }
        if (!(flags & MK_LBUTTON)) { // the button came up where we did not see it
            end_drag(true);
            return 1;
        }
        if (::GetKeyState(VK_ESCAPE) < 0) { // Escape while the mouse has the drag
            end_drag(false);
            take_press_back();
            return 1;
        }
        m_press.moved = true;
        drag_to(point);
        return 1;
    case WM_MOUSEWHEEL: {
        // A column's time axis: Ctrl and the wheel zoom it about the mouse, Shift and the wheel scroll
        // it; the plain wheel is the sheet's. Ctrl is taken even at a limit, so the rows stay.
        const UINT keys = LOWORD(flags);
        const auto delta = static_cast<short>(HIWORD(flags));
        if (m_chart || m_drag.item || m_pTool)
            return 0;
        if (keys & MK_CONTROL) {
            zoom_time(wheel_zoom_steps(delta), point);
            return 1;
        }
        if ((keys & MK_SHIFT) && m_day_px > 0) {
            const long step = std::max(1L, static_cast<long>(m_span_hi - m_span_lo) / 8);
            scroll_time(delta < 0 ? step : -step);
            return 1;
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (m_pTool) {
            end_tool(false, point);
            return 1;
        }
        if (!m_drag.item)
            return 0;
        drag_to(point);
        end_drag(true);
        return 1;
    default:
        return 0;
    }
}

long CGanttDrawManager::OnAreaScroll(CGraphItemArea& area, bool across, long ten_thousandths) {
    // The drawing's bar along the time axis moves the time by that share of the whole scale; the
    // bars of the span that comes into view are laid out by the redraw.
    take_container(area.GetGraphItem());
    if (m_chart || m_drag.item || m_pTool || m_day_px <= 0 || ten_thousandths == 0 ||
        across != IsTimeHorizontal())
        return 0;
    const long days = static_cast<long>(m_axis.length / minutes_per_day);
    const double share = static_cast<double>(ten_thousandths) / 10000.0;
    long pixels = std::lround(share * static_cast<double>(scale_length(days, m_day_px)));
    if (pixels == 0)
        pixels = ten_thousandths < 0 ? -1 : 1;
    scroll_time(pixels);
    return 1;
}

void CGanttDrawManager::OnAreaCaptureLost(CGraphItemArea& area) {
    take_container(area.GetGraphItem());
    if (m_pTool) {
        end_tool(true, POINT{0, 0});
    } else if (m_drag.item) {
        end_drag(false);
        take_press_back();
    }
}

long CGanttDrawManager::OnAreaRequest(CGraphItemArea& area, long code, long, long) {
    if (code != Gantt_shapes_selector::restore_selection_request)
        return 0;
    take_container(area.GetGraphItem());
    Gantt_shapes_selector* s = selector();
    return s != nullptr && s->restore_selection_after_refresh(area) ? 1 : 0;
}

long CGanttDrawManager::OnAreaKeyDown(CGraphItemArea& area, UINT key, UINT, UINT) {
    take_container(area.GetGraphItem());
    if (key == VK_ESCAPE) {
        if (m_pTool) {
            end_tool(true, POINT{0, 0});
            return 1;
        }
        if (m_nTool != gantt_tool::pointer) { // back to the pointer
            m_nTool = gantt_tool::pointer;
            return 1;
        }
        if (m_drag.item) {
            end_drag(false);
            take_press_back();
            return 1;
        }
        if (m_nSelectedLink) {
            select_link(0);
            return 1;
        }
        if (!m_nSelected)
            return 0;
        select(0);
        return 1;
    }
    // Ctrl+A selects every row of the sheet, Delete deletes the items of the rows selected: through
    // the area's selector, which works on the sheet.
    if ((key == 'A' && (::GetKeyState(VK_CONTROL) & 0x8000)) || key == VK_DELETE) {
        Gantt_shapes_selector* s = selector();
        if (!s)
            return 0;
        if (key == VK_DELETE)
            return s->delete_selected(area) ? 1 : 0;
        s->select_all(area, 0);
        return 1;
    }
    // A column's time axis: + and - zoom it about its middle, Left and Right scroll it once zoomed.
    if (!m_chart && !m_drag.item && !m_pTool) {
        const POINT middle =
            m_axis.across ? POINT{0, (m_span_lo + m_span_hi) / 2} : POINT{(m_span_lo + m_span_hi) / 2, 0};
        if (key == VK_ADD || key == VK_OEM_PLUS || key == VK_SUBTRACT || key == VK_OEM_MINUS) {
            zoom_time(key == VK_ADD || key == VK_OEM_PLUS ? 1 : -1, middle);
            return 1;
        }
        if ((key == VK_LEFT || key == VK_RIGHT) && m_day_px > 0) {
            const long step = std::max(1L, static_cast<long>(m_span_hi - m_span_lo) / 8);
            scroll_time(key == VK_RIGHT ? step : -step);
            return 1;
        }
    }
    if (key != VK_UP && key != VK_DOWN)
        return 0;
    if (m_order.empty())
        return 0;
    const auto n = static_cast<std::ptrdiff_t>(m_order.size());
    std::ptrdiff_t at = -1;
    for (std::ptrdiff_t i = 0; i < n && m_nSelected; ++i)
        if (m_order[static_cast<std::size_t>(i)] == m_nSelected)
            at = i;
    const std::ptrdiff_t step = key == VK_DOWN ? 1 : -1;
    for (std::ptrdiff_t i = at < 0 ? (step > 0 ? 0 : n - 1) : at + step; i >= 0 && i < n; i += step) {
        const CGanttTaskDo* task = find_task(m_order[static_cast<std::size_t>(i)]);
        const RECT r = task ? task->GetRect() : RECT{0, 0, 0, 0};
        if (!::IsRectEmpty(&r)) {
            pick(task->get_item());
            return 1;
        }
    }
    return at >= 0 ? 1 : 0; // at the last bar the key stays with the drawing
}
