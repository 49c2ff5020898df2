#include "VorelGantt/CWFTaskDo.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CWFTaskTracker.h"
#include "VorelGantt/gantt_axis.h"

#include "figura/CGTLRect.h"
#include "figura/Vorel_resources.h"
#include "figura/activity_span.h"
#include "figura/blend.h"
#include "figura/edit_tools.h"
#include "figura/gantt_codes.h"
#include "figura/gdi_objects.h"
#include "vqcore/number_text.h"
#include "vqcore/variant.h"
#include "vqcore/vq_number.h"
#include "vqcore/vq_string.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/item_reference_reader.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace {

// The handlers of the bar's bound values, by what the value changes.
template <void (CWFTaskDo::*Handler)()> void on_bar(CFitClient* client, long, long, long, void*) {
    if (auto* task = dynamic_cast<CWFTaskDo*>(client))
        (task->*Handler)();
}

void on_position(CFitClient* client, long id, long stage, long flags, void* subject) {
    if (auto* task = dynamic_cast<CWFTaskDo*>(client))
        task->OnPositionSensor(id, stage, flags, subject);
}

constexpr auto on_progress = &on_bar<&CWFTaskDo::OnProgressSensor>;
constexpr auto on_style = &on_bar<&CWFTaskDo::OnStyleSensor>;
constexpr auto on_text = &on_bar<&CWFTaskDo::OnTextSensor>;
constexpr auto on_float = &on_bar<&CWFTaskDo::OnFloatSensor>;
constexpr auto on_display = &on_bar<&CWFTaskDo::OnDisplaySensor>;
constexpr auto on_image = &on_bar<&CWFTaskDo::OnImageSensor>;
constexpr auto on_icon = &on_bar<&CWFTaskDo::OnIconSensor>;
constexpr auto on_redraw = &on_bar<&CWFTaskDo::OnRedrawSensor>;
constexpr auto on_auto_update = &on_bar<&CWFTaskDo::OnAutoUpdateSensor>;
constexpr auto on_style_values = &on_bar<&CWFTaskDo::OnStyleValuesSensor>;

// The bar's sensor ids, in registration order: -1 until the sensor class is built.
iSensor_id task_bar_sensor_ids[CWFTaskDo::own_sensor_count];

// A sensor's value as a date: the variant's empty date when it is none.
vq_date bound_date(const variant& v) {
    if (v.IsEmpty())
        return vq_date();
    try {
        return Var2Date(v);
    } catch (...) {
        return vq_date();
    }
}

} // namespace

long bound_whole_number(const variant& v) {
    if (v.IsEmpty())
        return 0;
    try {
        if (v.GetType() == variant::vt_string)
            return std::atol(v.GetString().str().c_str());
        if (v.GetType() == variant::vt_date || v.GetType() == variant::vt_item)
            return 0; // no number
        return static_cast<long>(Var2Double(v));
    } catch (...) {
        return 0;
    }
}

CWFTaskDo::CWFTaskDo(iSensor_class* pSensorClass, CShapeManager* pManager)
    : CEntityDrawObject(pSensorClass ? pSensorClass : &sensor_class(), 20, pManager) {
    sensor_set_sensor_class(GetSensorClass());
}

CWFTaskDo::~CWFTaskDo() {
    link(nullptr, 0);
    NotifyRemoved();
}

iSensor_class& CWFTaskDo::sensor_class() {
    // Flags as the kernel takes them: 4 a value that places the bar, 8 one that changes its look,
    // 129 and 1 an expression only read when wanted (the scripts, the switches of the tracker).
    static iSensor_class sensors("CWFTaskDo", &CEntityDrawObject::base_sensor_class(),
                                 {
                                     {8000, &task_bar_sensor_ids[0], 4, &on_position},
                                     {8001, &task_bar_sensor_ids[1], 4, &on_position},
                                     {8002, &task_bar_sensor_ids[2], 4, &on_position},
                                     {8003, &task_bar_sensor_ids[3], 4, &on_position},
                                     {8004, &task_bar_sensor_ids[4], 8, &on_position},
                                     {8009, &task_bar_sensor_ids[5], 8, &on_position},
                                     {8010, &task_bar_sensor_ids[6], 8, on_progress},
                                     {8026, &task_bar_sensor_ids[7], 8, on_progress},
                                     {8027, &task_bar_sensor_ids[8], 8, on_progress},
                                     {8011, &task_bar_sensor_ids[9], 8, on_style},
                                     {8062, &task_bar_sensor_ids[10], 8, on_style},
                                     {8028, &task_bar_sensor_ids[11], 8, on_style},
                                     {8029, &task_bar_sensor_ids[12], 8, on_style},
                                     {8012, &task_bar_sensor_ids[13], 8, &on_position},
                                     {8014, &task_bar_sensor_ids[14], 8, on_progress},
                                     {8022, &task_bar_sensor_ids[15], 4, &on_position},
                                     {8023, &task_bar_sensor_ids[16], 4, &on_position},
                                     {8030, &task_bar_sensor_ids[17], 8, on_text},
                                     {8031, &task_bar_sensor_ids[18], 8, on_text},
                                     {8033, &task_bar_sensor_ids[19], 8, on_text},
                                     {8032, &task_bar_sensor_ids[20], 8, on_text},
                                     {8035, &task_bar_sensor_ids[21], 8, on_text},
                                     {8036, &task_bar_sensor_ids[22], 8, on_text},
                                     {8037, &task_bar_sensor_ids[23], 8, on_style},
                                     {8038, &task_bar_sensor_ids[24], 8, on_style},
                                     {8039, &task_bar_sensor_ids[25], 8, on_text},
                                     {8040, &task_bar_sensor_ids[26], 8, on_text},
                                     {8041, &task_bar_sensor_ids[27], 8, on_text},
                                     {8200, &task_bar_sensor_ids[28], 8, on_style},
                                     {8201, &task_bar_sensor_ids[29], 8, on_style},
                                     {8202, &task_bar_sensor_ids[30], 8, on_style},
                                     {8203, &task_bar_sensor_ids[31], 8, on_style},
                                     {8204, &task_bar_sensor_ids[32], 8, on_style},
                                     {8050, &task_bar_sensor_ids[33], 8, on_style},
                                     {8049, &task_bar_sensor_ids[34], 8, on_style},
                                     {8051, &task_bar_sensor_ids[35], 8, on_float},
                                     {8052, &task_bar_sensor_ids[36], 8, on_float},
                                     {8053, &task_bar_sensor_ids[37], 8, on_float},
                                     {8054, &task_bar_sensor_ids[38], 8, on_float},
                                     {8008, &task_bar_sensor_ids[39], 8, on_style},
                                     {8005, &task_bar_sensor_ids[40], 129, nullptr},
                                     {8006, &task_bar_sensor_ids[41], 129, nullptr},
                                     {8007, &task_bar_sensor_ids[42], 129, nullptr},
                                     {8024, &task_bar_sensor_ids[43], 129, nullptr},
                                     {8900, &task_bar_sensor_ids[44], 129, nullptr},
                                     {8901, &task_bar_sensor_ids[45], 129, nullptr},
                                     {8902, &task_bar_sensor_ids[46], 129, nullptr},
                                     {8060, &task_bar_sensor_ids[47], 8, on_display},
                                     {9201, &task_bar_sensor_ids[48], 8, on_display},
                                     {9202, &task_bar_sensor_ids[49], 8, on_display},
                                     {9200, &task_bar_sensor_ids[50], 8, on_display},
                                     {8600, &task_bar_sensor_ids[51], 8, on_display},
                                     {8601, &task_bar_sensor_ids[52], 8, on_display},
                                     {8080, &task_bar_sensor_ids[53], 8, on_image},
                                     {8081, &task_bar_sensor_ids[54], 8, on_image},
                                     {8061, &task_bar_sensor_ids[55], 8, on_display},
                                     {8020, &task_bar_sensor_ids[56], 8, on_display},
                                     {8021, &task_bar_sensor_ids[57], 8, on_display},
                                     {8300, &task_bar_sensor_ids[58], 8, on_display},
                                     {8303, &task_bar_sensor_ids[59], 8, on_display},
                                     {8301, &task_bar_sensor_ids[60], 8, on_display},
                                     {8302, &task_bar_sensor_ids[61], 8, on_display},
                                     {8025, &task_bar_sensor_ids[62], 8, on_display},
                                     {8380, &task_bar_sensor_ids[63], 8, on_display},
                                     {8400, &task_bar_sensor_ids[64], 8, on_display},
                                     {8401, &task_bar_sensor_ids[65], 8, on_style},
                                     {8402, &task_bar_sensor_ids[66], 8, on_style},
                                     {8960, &task_bar_sensor_ids[67], 8, on_style},
                                     {8964, &task_bar_sensor_ids[68], 8, on_icon},
                                     {8965, &task_bar_sensor_ids[69], 8, on_redraw},
                                     {8966, &task_bar_sensor_ids[70], 8, on_redraw},
                                     {8970, &task_bar_sensor_ids[71], 8, on_redraw},
                                     {8971, &task_bar_sensor_ids[72], 8, on_redraw},
                                     {8972, &task_bar_sensor_ids[73], 8, on_redraw},
                                     {8973, &task_bar_sensor_ids[74], 8, on_redraw},
                                     {9001, &task_bar_sensor_ids[75], 8, on_auto_update},
                                     {9100, &task_bar_sensor_ids[76], 8, on_display},
                                     {9500, &task_bar_sensor_ids[77], 129, nullptr},
                                     {9600, &task_bar_sensor_ids[78], 8, on_redraw},
                                     {10105, &task_bar_sensor_ids[79], 1, nullptr},
                                     {10106, &task_bar_sensor_ids[80], 1, nullptr},
                                     {9601, &task_bar_sensor_ids[81], 1, nullptr},
                                     {9602, &task_bar_sensor_ids[82], 1, nullptr},
                                     {8260, &task_bar_sensor_ids[83], 8, on_style_values},
                                 });
    return sensors;
}

void CWFTaskDo::set_item(std::uint32_t nItem) {
    m_nItem = nItem;
    qItem* item = nItem ? qItem::from_handle(nItem) : nullptr;
    if (item && item->is_deleted())
        item = nullptr;
    if (m_server.GetServerItem() == item)
        return;
    link(nullptr, 0);
    m_server.SetServerItem(item);
    SetDocumentItem(item);
}

void CWFTaskDo::SetDocumentItem(qItem* item) {
    InitializePrimitives();
    CShape::SetDocumentItem(item); // what the program's tools read the activity by
    if (!item)
        return;
    bind_template();
    link(&m_server, 0);
    // The task is there to be drawn: the chart's progress line takes it in.
    RefreshAll();
    // The links drawn from the bar's link handles are made with the chart's link templates.
    CGanttDrawManager* m = gantt_manager();
    if (!m)
        return;
    const long start_template = m->GetGanttTask_StartLinkToolId();
    const long end_template = m->GetGanttTask_EndLinkToolId();
    for (CWFTaskTracker* tracker : {&CWFTaskTracker::full(), &CWFTaskTracker::links()}) {
        if (start_template > 0)
            if (auto* tool = dynamic_cast<CLinkTool*>(tracker->link_tool(true)))
                tool->SetTemplateId(start_template);
        if (end_template != 0)
            if (auto* tool = dynamic_cast<CLinkTool*>(tracker->link_tool(false)))
                tool->SetTemplateId(end_template);
    }
}

void CWFTaskDo::Calculator::InvalidateLayer(long nLayer) {
    m_owner.InvalidateLayer(nLayer);
}

void CWFTaskDo::InvalidateLayer(long nLayer) {
    m_calc.CMultiLayerCalcObject::InvalidateLayer(nLayer);
    // The event carries the shape, not its calculator.
    if (CGanttDrawManager* m = gantt_manager())
        m->PutEvent(gantt_event::task_layer_invalidated, this);
}

void CWFTaskDo::InitializePrimitives() {
    CMultiLayerCalcManager* manager = GetShapeManager() ? GetShapeManager()->GetCalcManager() : nullptr;
    m_calc.SetCalcManager(manager);
    m_calc.SetDataLayer(calc_layer::time_location);
    m_calc.SetCalcFlags(3, true);
    m_calc.Add(CGTLRect::TakeFromCache(0));
    m_calc.Add(CGTLRect::TakeFromCache(1));
    m_float_calc.SetCalcManager(m_calc.GetCalcManager());
    m_float_calc.SetDataLayer(calc_layer::time_location);
    m_float_calc.SetCalcFlags(3, true);
}

void CWFTaskDo::UpdatePrimitive(bool invalidate) {
    if (CGTLRect* bar = m_calc.GetGTLRect(0)) {
        bar->SetTopLeftTime(GetStartDate());
        bar->SetBottomRightTime(GetEndDate());
    }
    if (invalidate)
        m_calc.Invalidate(false);
}

void CWFTaskDo::UpdateFloatPrimitives() {
    if (!IsTimeMode())
        return;
    const auto set = [&](long id, long from, long to) {
        CGTLRect* r = m_float_calc.GetGTLRect(id);
        if (!r) {
            m_float_calc.Add(CGTLRect::TakeFromCache(id));
            r = m_float_calc.GetGTLRect(id);
        }
        r->SetTopLeftTime(bound_date(sensor_value(from)));
        r->SetBottomRightTime(bound_date(sensor_value(to)));
    };
    set(1, 8053, 8054);
    set(2, 8051, 8052);
    m_float_calc.Invalidate(false);
}

vq_date CWFTaskDo::GetStartDate() {
    if (has_sensor_expression(8000))
        return bound_date(sensor_value(8000));
    const qItem* item = m_nItem ? qItem::from_handle(m_nItem) : nullptr;
    thread_local kernel::Property_reader start("Start");
    return item && !item->is_deleted() ? bound_date(start.read(item)) : vq_date();
}

vq_date CWFTaskDo::GetEndDate() {
    if (has_sensor_expression(8001))
        return bound_date(sensor_value(8001));
    const qItem* item = m_nItem ? qItem::from_handle(m_nItem) : nullptr;
    thread_local kernel::Property_reader end("End");
    if (!item || item->is_deleted())
        return vq_date();
    return activity_span::finish_of(GetStartDate(), bound_date(end.read(item)));
}

long CWFTaskDo::GetRowPosDP() {
    const CGanttDrawManager* m = gantt_manager();
    return m ? m->convHimetric2DP(static_cast<double>(GetRowPos())) : 0;
}

bool CWFTaskDo::IsProgressVisible() {
    const CGanttDrawManager* m = gantt_manager();
    return m && m->GetProgressVisible();
}

void CWFTaskDo::NotifyRemoved() {
    if (CGanttDrawManager* m = gantt_manager())
        m->PutEvent(gantt_event::task_removed, this);
}

void CWFTaskDo::ReadFillPattern() {
    m_fill_pattern = nullptr;
    m_fill_pattern =
        Vorel_resources::instance().get_shape_fill_pattern(bound_whole_number(sensor_value(8062)));
}

void CWFTaskDo::RefreshTextAndStyle() {
    CShapeUpdateInfo update(this, true, false);
    ReadFont();
    ReadFillPattern();
    ReadText();
    update.Update(false);
}

void CWFTaskDo::DefaultChangePosRoutine(long nId, long nStage, long nFlags, void* pSubject) {
    // The library's routine: the shape reads its data again and draws again where it was and is.
    CEntityDrawObject::DefaultChangePosRoutine(this, nId, nStage, nFlags, pSubject);
}

void CWFTaskDo::OnPositionSensor(long nId, long nStage, long nFlags, void* pSubject) {
    DefaultChangePosRoutine(nId, nStage, nFlags, pSubject);
}

void CWFTaskDo::OnProgressSensor() {
    RedrawShape();
    if (CGanttDrawManager* m = gantt_manager())
        m->PutEvent(gantt_event::task_progress_changed, this);
}

void CWFTaskDo::OnStyleSensor() {
    RefreshTextAndStyle();
    RedrawShape();
}

void CWFTaskDo::OnTextSensor() {
    BeforeTextUpdate();
    RefreshTextAndStyle();
}

void CWFTaskDo::OnStyleValuesSensor() {
    ReadStyleValues();
    RefreshTextAndStyle();
}

void CWFTaskDo::OnImageSensor() {
    {
        CShapeUpdateInfo update(this, true, false);
        ReadDisplaySettings();
        update.Update(false);
    }
    RefreshTextAndStyle();
    RedrawShape();
}

void CWFTaskDo::OnDisplaySensor() {
    CShapeUpdateInfo update(this, true, false);
    ReadDisplaySettings();
    update.Update(false);
}

void CWFTaskDo::OnIconSensor() {
    CShapeUpdateInfo update(this, true, false);
    OnIconChanged();
    update.Update(false);
}

void CWFTaskDo::OnRedrawSensor() {
    CShapeUpdateInfo update(this, true, false);
    update.Update(false);
}

void CWFTaskDo::OnFloatSensor() {
    const CShapeAutoUpdate update(this, true, true, true);
    UpdateFloatPrimitives();
}

void CWFTaskDo::OnAutoUpdateSensor() {
    const CShapeAutoUpdate update(this, true, true, true);
}

CWFTaskDo::Style_values CWFTaskDo::parse_style_values(const char* text) {
    Style_values v;
    if (!text)
        return v;
    v.fill_colour = ExtractLongSubValue(text, 0, ';');
    v.hatch_style = ExtractLongSubValue(text, 2, ';');
    v.hatch_colour = ExtractLongSubValue(text, 3, ';');
    // The line size may carry decimals, written with a point whatever the locale.
    const std::string_view all(text);
    std::size_t at = 0;
    for (int field = 0; field < 4 && at != std::string_view::npos; ++field) {
        at = all.find(';', at);
        if (at != std::string_view::npos)
            ++at;
    }
    double size = 0.0;
    if (at != std::string_view::npos) {
        const std::string_view field = all.substr(at, all.find(';', at) - at);
        const auto first = field.find_first_not_of(' ');
        if (first == std::string_view::npos || number_text::read_double(field.substr(first), size) == 0 ||
            !std::isfinite(size))
            size = 0.0;
    }
    v.line_size = size;
    v.line_colour = ExtractLongSubValue(text, 5, ';');
    return v;
}

void CWFTaskDo::ReadDisplaySettings() {
    const auto whole = [&](long id) { return bound_whole_number(sensor_value(id)); };
    const auto zero_or_one = [&](long id) { return whole(id) != 0 ? 1L : 0L; };
    m_display.start_constraint = whole(8020);
    m_display.end_constraint = whole(8021);
    m_display.total_float = whole(8301);
    m_display.free_float = whole(8302);
    m_display.fixed_range = zero_or_one(8060);
    m_display.milestone = whole(9201) != 0;
    m_display.location_milestone = whole(9202) != 0;
    m_display.completed = whole(9200) != 0;
    m_display.image_switch_1 = zero_or_one(8600);
    m_display.image_switch_2 = zero_or_one(8601);
    m_display.image_id = whole(8080);
    m_display.completed_image_id = whole(8081);
}

void CWFTaskDo::ReadStyleValues() {
    const variant v = sensor_value(8260);
    std::string text;
    try {
        text = v.IsEmpty() ? std::string() : Var2String(v).str();
    } catch (...) {
        text.clear(); // a value that is no text reads as no values
    }
    m_style = parse_style_values(text.c_str());
}

void CWFTaskDo::ReadFont() {
    m_log_font = LOGFONT{};
    std::string face;
    if (const variant v = sensor_value(8035); !v.IsEmpty()) {
        try {
            face = Var2String(v).str();
        } catch (...) {
            face.clear();
        }
    }
    const std::size_t n = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    std::copy_n(face.data(), n, m_log_font.lfFaceName);
    m_log_font.lfFaceName[n] = '\0';
    m_log_font.lfCharSet = static_cast<BYTE>(DEFAULT_CHARSET);
    m_log_font.lfWeight = bound_whole_number(sensor_value(8039)) != 0 ? 700 : 0;
    m_log_font.lfItalic = bound_whole_number(sensor_value(8040)) != 0 ? 1 : 0;
    m_log_font.lfUnderline = bound_whole_number(sensor_value(8041)) != 0 ? 1 : 0;
    m_text_placement = m_display.milestone ? 0 : bound_whole_number(sensor_value(8032));
}

void CWFTaskDo::ReadText() {
    m_label.clear();
    const variant v = sensor_value(8030); // evaluated with the activity as "self"
    if (v.IsEmpty())
        return;
    try {
        m_label = Var2String(v).str();
    } catch (...) {
        m_label.clear();
    }
}

void CWFTaskDo::GetLogFont(LOGFONT& font) {
    font = m_log_font;
    font.lfHeight = bound_whole_number(sensor_value(8036));
    if (!IsHorizontal())
        font.lfEscapement = 900;
}

void CWFTaskDo::RefreshAll() {
    ReadDisplaySettings();
    ReadFont();
    ReadData();
    ReadStyleValues();
    ReadText();
    ReadFillPattern();
    // The kernel hands a bound value's first reading to its handler at the next idle pass, not as it
    // is bound: the floats are read once here, so that a bar drawn before that pass shows them.
    UpdateFloatPrimitives();
    if (CGanttDrawManager* m = gantt_manager())
        m->PutEvent(gantt_event::task_refreshed, this);
}

void CWFTaskDo::bind_template() {
    // Scripts the template no longer gives must not linger from an earlier binding.
    for (const long script : {8005L, 8006L, 8007L, 8024L})
        if (SensorIdToIdx(script) >= 0)
            SensorSetExpression(script, "");
    qEngine_resources::instance().get_templates().SetSensorsExpression(CGanttDrawManager::task_template,
                                                                       *this);
}

void CWFTaskDo::release_sensors() {
    sensor_set_sensor_class(nullptr);
}

void CWFTaskDo::restore_sensors() {
    if (get_sensors_container())
        return;
    sensor_set_sensor_class(GetSensorClass());
    bind_template();
}

bool CWFTaskDo::has_sensor_expression(long id) const {
    return SensorHasExpression(id);
}

variant CWFTaskDo::sensor_value(long id) {
    if (!has_sensor_expression(id) || !m_server.GetServerItem())
        return variant();
    return SensorGetValue(id);
}

void CWFTaskDo::OnSensorChanged(bool progress) {
    ReadData(); // its calculator's invalidation tells the manager (10002)
    if (CGanttDrawManager* m = progress ? gantt_manager() : nullptr)
        m->PutEvent(gantt_event::task_progress_changed, this);
}

void CWFTaskDo::ReadData() {
    CShapeUpdateInfo update(this, true, false);
    read_task_data();
    UpdatePrimitive(false);
    if (IsTimeMode()) {
        // The constraint span over the bar's rows.
        if (CGTLRect* span = m_calc.GetGTLRect(1)) {
            const auto row = static_cast<double>(GetRowPos());
            SetTimeLocPoint(span->TopLeft(), bound_date(sensor_value(8022)), row);
            SetTimeLocPoint(span->BottomRight(), bound_date(sensor_value(8023)),
                            row + static_cast<double>(GetRowExtent()) - 1.0);
        }
    }
    m_calc.Invalidate(false);
    ReadText();
    if (qItem* item = m_server.GetServerItem(); item && !item->is_deleted())
        m_linked_files.init(item, has_sensor_expression(9601) ? SensorGetExpression(9601) : std::string(), 0);
    update.Update(false);
}

void CWFTaskDo::read_task_data() {
    m_data = Task_data{};
    const qItem* item = m_nItem ? qItem::from_handle(m_nItem) : nullptr;
    if (!item || item->is_deleted())
        return;
    // The activity's properties, read for every bar at every paint.
    thread_local kernel::Property_reader start("Start"), end("End"), progress_of("Progress"), code_of("Code"),
        name_of("Name");
    // A bound value where the template gives one, else the activity's property of that meaning.
    const auto value = [&](long id, kernel::Property_reader& property) {
        return has_sensor_expression(id) ? sensor_value(id) : property.read(item);
    };
    m_data.start = value(8000, start).GetDate();
    m_data.end = value(8001, end).GetDate();
    // The activity's own End is its last day: the bar runs to the end of it. A bound end is the
    // moment itself.
    m_data.end_is_last_day = !has_sensor_expression(8001);
    if (m_data.end_is_last_day)
        m_data.end = activity_span::finish_of(m_data.start, m_data.end);
    else if (!m_data.start.IsNull() && !m_data.end.IsNull() && m_data.end < m_data.start)
        std::swap(m_data.start, m_data.end);
    const variant progress = value(8010, progress_of);
    if (!progress.IsEmpty() && progress.GetType() != variant::vt_string) {
        try {
            m_data.progress = std::clamp(Var2Double(progress), 0.0, 100.0);
        } catch (...) {
            m_data.progress = 0.0; // a value that is no number shows no progress
        }
    }
    m_data.milestone = has_sensor_expression(9201) ? bound_whole_number(sensor_value(9201)) != 0
                                                   : !m_data.start.IsNull() && m_data.start == m_data.end;
    if (m_data.milestone && m_data.end.IsNull())
        m_data.end = m_data.start;
    if (IsLocationMode())
        read_locations(item);
    m_data.critical = bound_whole_number(sensor_value(8061)) != 0;
    m_data.summary = bound_whole_number(sensor_value(8050)) != 0;
    m_data.brackets = bound_whole_number(sensor_value(10101)) != 0;
    const variant code = code_of.read(item);
    const variant name = name_of.read(item);
    if (code.GetType() == variant::vt_string)
        m_data.code = code.GetString().str();
    if (name.GetType() == variant::vt_string)
        m_data.name = name.GetString().str();
}

void CWFTaskDo::read_locations(const qItem* item) {
    // The template's 10110 and 10111 where it gives them, else the locations' chainages.
    const auto chainage = [&](long id, const char* end, double& out) {
        if (!has_sensor_expression(id))
            return vorel_gantt::location_chainage(item, end, out);
        const variant v = sensor_value(id);
        if (v.IsEmpty())
            return false;
        try {
            if (v.GetType() != variant::vt_string)
                out = Var2Double(v);
            else if (number_text::read_double(v.GetString().view(), out) == 0)
                return false;
        } catch (...) {
            return false;
        }
        return std::isfinite(out);
    };
    double s = 0.0, e = 0.0;
    const bool has_s = chainage(10110, "StartLocation", s), has_e = chainage(10111, "EndLocation", e);
    m_data.has_locations = has_s || has_e;
    m_data.start_location = has_s ? s : e;
    m_data.end_location = has_e ? e : s;
    // Location mode has its own milestone switch (9202); without one a bar of no length is one.
    m_data.milestone = has_sensor_expression(9202)
                           ? bound_whole_number(sensor_value(9202)) != 0
                           : m_data.has_locations && m_data.start_location == m_data.end_location;
}

bool CWFTaskDo::IsFaded() {
    return bound_whole_number(sensor_value(9100)) != 0;
}

bool CWFTaskDo::ChangeLocations(double start, double end, std::string* error) {
    {
        Qarta_vm_commander vm;
        vm.set_value(location1_variable, kernel::binding::to_value(variant(vq_number(start, 2))));
        vm.set_value(location2_variable, kernel::binding::to_value(variant(vq_number(end, 2))));
    }
    const bool ok = RunScript(location_change_script, error);
    ReadData();
    return ok;
}

void CWFTaskDo::show_dates(vq_date start, vq_date end) noexcept {
    m_data.start = start;
    m_data.end = end;
    m_data.milestone = !start.IsNull() && start == end;
}

std::string CWFTaskDo::script_text(long script) const {
    if (script == location_change_script) {
        const CGanttDrawManager* m = gantt_manager();
        return m ? m->GetLocationChangeScript() : std::string();
    }
    if (has_sensor_expression(script))
        return SensorGetExpression(script);
    const CGanttDrawManager* m = gantt_manager();
    return m ? m->task_script(script) : std::string();
}

bool CWFTaskDo::RunScript(long script, std::string* error) {
    const std::string text = script_text(script);
    if (text.empty())
        return true;
    qItem* item = m_nItem ? qItem::from_handle(m_nItem) : nullptr;
    if (!item || item->is_deleted()) {
        if (error)
            *error = "The task's activity is gone.";
        return false;
    }
    try {
        Qarta_vm_commander vm;
        kernel::script::Value result;
        vm.execute_ui(result, text, kernel::script::Value::from_object(kernel::binding::item_object(item)));
        return true;
    } catch (const basic_exeption& e) {
        if (error)
            *error = e.text();
    }
    return false;
}

bool CWFTaskDo::ChangeDates(vq_date start, vq_date end, bool change_duration, std::string* error) {
    {
        Qarta_vm_commander vm;
        vm.set_value(start_variable, kernel::binding::to_value(variant(start)));
        // The script writes the end as the bar reads it: the last day, where it comes from End.
        vm.set_value(end_variable, kernel::binding::to_value(variant(
                                       m_data.end_is_last_day ? activity_span::last_day_of(end) : end)));
        vm.set_value(duration_variable, kernel::script::Value::from_bool(change_duration));
    }
    const bool ok = RunScript(date_change_script, error);
    // Whatever the script did, the bar shows the activity as it stands now.
    ReadData();
    return ok;
}

bool CWFTaskDo::OnDragEnded(long hit, std::string* error) {
    if (script_text(end_drag_script).empty())
        return true;
    {
        Qarta_vm_commander vm;
        vm.set_value(duration_variable, kernel::script::Value::from_bool(hit == 19 || hit == 22));
    }
    return RunScript(end_drag_script, error);
}

std::string CWFTaskDo::GetTip() const {
    const CGanttDrawManager* m = gantt_manager();
    qItem* item = m_nItem ? qItem::from_handle(m_nItem) : nullptr;
    if (!m || m->task_tip().empty() || !item || item->is_deleted())
        return {};
    try {
        Qarta_vm_commander vm;
        const kernel::script::Value v = vm.evaluate_ui(
            m->task_tip(), kernel::script::Value::from_object(kernel::binding::item_object(item)));
        return kernel::binding::to_variant(v).ToString().str();
    } catch (const basic_exeption&) {
        return {}; // a tip that cannot be worked out is no tip
    }
}

CGanttDrawManager* CWFTaskDo::gantt_manager() const noexcept {
    return dynamic_cast<CGanttDrawManager*>(GetShapeManager());
}

COLORREF CWFTaskDo::fill_colour() const {
    const CGanttDrawManager* m = gantt_manager();
    return m ? m->settings().bar_colour : Gantt_settings{}.bar_colour;
}

COLORREF CWFTaskDo::frame_colour() const {
    const CGanttDrawManager* m = gantt_manager();
    return m ? m->settings().frame_colour : Gantt_settings{}.frame_colour;
}

int CWFTaskDo::outline(const RECT& r, Outline kind, bool horizontal, bool forward, POINT (&p)[8]) noexcept {
    const LONG L = r.left, T = r.top, R = r.right, B = r.bottom;
    int n = 0;
    const auto add = [&](LONG x, LONG y) { p[n++] = POINT{x, y}; };
    const LONG s = forward ? 1 : -1;
    const LONG half_w = std::labs(R - L) / 2, half_h = std::labs(B - T) / 2;
    const LONG d = horizontal ? std::min(half_h, half_w) : std::min(half_w, half_h);
    switch (kind) {
    case Outline::milestone: {
        LONG c = B - T;
        if (c % 2)
            ++c;
        const LONG h = c / 2;
        add(L, T + h), add(L + h, T), add(L + c, T + h), add(L + h, T + c);
        break;
    }
    case Outline::summary:
        if (horizontal)
            add(L, T), add(R, T), add(R, B), add(R - s * d, B - half_h), add(L + s * d, B - half_h),
                add(L, B);
        else
            add(L, B), add(L, T), add(R, T), add(R - half_w, T + s * d), add(R - half_w, B - s * d),
                add(R, B);
        break;
    case Outline::bracket:
        if (horizontal)
            add(L, T), add(L + s * d, T + half_h), add(R - s * d, T + half_h), add(R, T), add(R, B),
                add(L, B);
        else
            add(L, B), add(L + half_w, B - s * d), add(L + half_w, T + s * d), add(L, T), add(R, T),
                add(R, B);
        break;
    case Outline::bar:
        add(L, B), add(L, T), add(R, T), add(R, B);
        break;
    }
    add(p[0].x, p[0].y);
    return n;
}

CWFTaskDo::Outline CWFTaskDo::outline_kind() const noexcept {
    if (m_data.milestone)
        return Outline::milestone;
    const CGanttDrawManager* m = gantt_manager();
    if (m_data.summary && !(m && m->settings().no_summary_outline))
        return Outline::summary;
    return m_data.brackets ? Outline::bracket : Outline::bar;
}

void CWFTaskDo::Draw(HDC dc, long nFlags, CDrawArea* pArea) {
    draw_bar(dc, pArea);
    draw_floats(dc);
    draw_constraints(dc);
    DrawTaskSteps(dc, nFlags, pArea);
    const RECT r = GetRect();
    if (!m_linked_files.empty() && r.right > r.left)
        m_linked_files.draw(dc, r, IsHorizontal());
    DrawText(dc, pArea);
}

int CWFTaskDo::GetOutline(POINT* points, CDrawArea*, long left, long top, long right, long bottom) {
    if (!points)
        return 0;
    POINT made[8];
    const int n = outline(RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                               static_cast<LONG>(bottom)},
                          outline_kind(), IsHorizontal(), IsScaleForward(), made);
    std::copy_n(made, n, points);
    return n;
}

void CWFTaskDo::GetTextRect(RECT& out, CDrawArea*) {
    out = GetRect();
}

void CWFTaskDo::DrawShadow(HDC dc, CDrawArea*, const POINT* points, int count) {
    if (!points || count < 3)
        return;
    std::vector<POINT> shade(points, points + count);
    for (POINT& p : shade) {
        p.x += 2;
        p.y += 2;
    }
    gdi.SetPen(dc, PS_NULL, 0, 0);
    gdi.SetBrush(dc, RGB(160, 160, 160));
    ::Polygon(dc, shade.data(), count);
}

void CWFTaskDo::DrawText(HDC dc, CDrawArea* pArea) {
    if (m_label.empty())
        return;
    RECT r{};
    GetTextRect(r, pArea);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    LOGFONT lf{};
    GetLogFont(lf);
    if (lf.lfHeight == 0)
        lf.lfHeight = -(r.bottom - r.top) * 3 / 4;
    const win32::Font font{::CreateFontIndirect(&lf)};
    const HGDIOBJ old = ::SelectObject(dc, font.get());
    const auto text_colour = static_cast<COLORREF>(bound_whole_number(sensor_value(8037)));
    const auto ground = static_cast<COLORREF>(bound_whole_number(sensor_value(8038)));
    const bool has_ground = has_sensor_expression(8038) && !IsTransparent(ground);
    ::SetTextColor(dc, text_colour);
    ::SetBkMode(dc, has_ground ? OPAQUE : TRANSPARENT);
    if (has_ground)
        ::SetBkColor(dc, ground);
    // After the bar's end, on its middle.
    RECT box = r;
    if (IsHorizontal()) {
        box.left = r.right + 3;
        box.right = box.left + 2000;
    } else {
        box.top = r.bottom + 3;
        box.bottom = box.top + 2000;
    }
    ::DrawText(dc, m_label.c_str(), static_cast<int>(m_label.size()), &box,
               DT_SINGLELINE | DT_NOPREFIX | (IsHorizontal() ? DT_VCENTER | DT_LEFT : DT_CENTER | DT_TOP));
    ::SelectObject(dc, old);
}

bool CWFTaskDo::ChangePosition(long hit, long, long distance, CDrawArea*) {
    const vq_date start = m_data.start, end = m_data.end;
    if (start.IsNull() || end.IsNull())
        return false;
    const auto moved = [&](vq_date d) { return d + static_cast<int>(distance); };
    switch (hit) {
    case 1:
        return ChangeDates(moved(start), moved(end), false);
    case 17:
        return ChangeDates(std::min(moved(start), end), end, true);
    case 19:
        return ChangeDates(start, std::max(moved(end), start), true);
    default:
        return false;
    }
}

void CWFTaskDo::draw_constraints(HDC dc) {
    if (!IsTimeMode() || (m_display.start_constraint == 0 && m_display.end_constraint == 0))
        return;
    RECT span{};
    const RECT r = GetRect();
    if (!m_calc.GetLogicalRect(1, span) || r.right <= r.left)
        return;
    const bool along_x = IsHorizontal();
    // A flag on a staff standing at each end of the span the switch shows, above the bar.
    const auto flag = [&](LONG at, bool start) {
        const LONG foot = along_x ? r.bottom : r.right, head = along_x ? r.top - 8 : r.left - 8;
        const LONG side = start ? 8 : -8;
        const COLORREF red = RGB(220, 30, 30);
        gdi.SetPen(dc, PS_SOLID, 1, RGB(0, 0, 0));
        if (along_x) {
            ::MoveToEx(dc, at, foot, nullptr);
            ::LineTo(dc, at, head);
        } else {
            ::MoveToEx(dc, foot, at, nullptr);
            ::LineTo(dc, head, at);
        }
        gdi.SetPen(dc, PS_SOLID, 1, red);
        gdi.SetBrush(dc, red);
        if (along_x) {
            const POINT tip[] = {{at, head}, {at + side, head + 3}, {at, head + 6}};
            ::Polygon(dc, tip, 3);
        } else {
            const POINT tip[] = {{head, at}, {head + 3, at + side}, {head + 6, at}};
            ::Polygon(dc, tip, 3);
        }
    };
    const CGTLRect* times = m_calc.GetGTLRect(1);
    if (m_display.start_constraint != 0 && times && !times->GetTopLeft().time.IsNull())
        flag(along_x ? span.left : span.top, true);
    if (m_display.end_constraint != 0 && times && !times->GetBottomRight().time.IsNull())
        flag(along_x ? span.right : span.bottom, false);
}

void CWFTaskDo::draw_floats(HDC dc) {
    const CGanttDrawManager* m = gantt_manager();
    if (!m || !IsTimeMode() || IsLocationMode() || (m_display.total_float == 0 && m_display.free_float == 0))
        return;
    const RECT r = GetRect();
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const vorel_gantt::Time_axis& axis = m->axis();
    const bool along_x = !axis.across;
    // The bar's start and end along the time axis, and its middle and half thickness across it.
    const LONG r0 = along_x ? r.left : r.top, r1 = along_x ? r.right : r.bottom;
    const LONG mid = along_x ? (r.top + r.bottom) / 2 : (r.left + r.right) / 2;
    const LONG half = along_x ? (r.bottom - r.top) / 2 : (r.right - r.left) / 2;
    const auto line = [&](LONG t0, LONG c0, LONG t1, LONG c1) {
        if (along_x) {
            ::MoveToEx(dc, t0, c0, nullptr);
            ::LineTo(dc, t1, c1);
        } else {
            ::MoveToEx(dc, c0, t0, nullptr);
            ::LineTo(dc, c1, t1);
        }
    };
    const auto box = [&](LONG t0, LONG t1, LONG c) {
        if (t0 == t1)
            return;
        const LONG a = std::min(t0, t1), b = std::max(t0, t1);
        if (along_x)
            ::Rectangle(dc, a, mid - c, b, mid + c);
        else
            ::Rectangle(dc, mid - c, a, mid + c, b);
    };
    gdi.SetPen(dc, PS_SOLID, 0, RGB(0, 0, 0));
    gdi.SetBrush(dc, RGB(255, 255, 255));
    // Total float: from its start to the bar's start a line with a stroke across at its outer end,
    // and from the bar's end to its end the same.
    // The floats' rectangles on the layer of time: their ends along the time axis.
    const auto float_span = [&](long id, LONG& t0, LONG& t1) {
        const CGTLRect* f = m_float_calc.GetGTLRect(id);
        RECT logical{};
        if (!f || f->GetTopLeft().time.IsNull() || f->GetBottomRight().time.IsNull() ||
            !m_float_calc.GetLogicalRect(id, logical))
            return false;
        t0 = along_x ? logical.left : logical.top;
        t1 = along_x ? logical.right : logical.bottom;
        return true;
    };
    LONG t0 = 0, t1 = 0;
    if (m_display.total_float != 0 && float_span(2, t0, t1)) {
        if (along_x) {
            const LONG a0 = std::min(t0, r0), a1 = std::max(t0, r0);
            line(a0, mid - half, a0, mid + half + 1);
            line(a0, mid, a1, mid);
            const LONG e0 = std::min(r1, t1), e1 = std::max(r1, t1);
            line(e1, mid - half, e1, mid + half + 1);
            line(e0, mid, e1, mid);
        } else { // down the rows: the strokes at the float's ends, each joined to the far end of the bar
            line(t0, mid - half, t0, mid + half + 1);
            line(t0, mid, r1, mid);
            line(t1, mid - half, t1, mid + half + 1);
            line(r0, mid, t1, mid);
        }
    }
    // Free float: a thin box from its start to the bar's start and one from the bar's end to its end.
    if (m_display.free_float != 0 && float_span(1, t0, t1)) {
        const LONG c = std::max<LONG>(1, ::convHimetric2DP(160) / 2);
        box(t0, r0, c);
        box(r1, t1, c);
    }
}

void CWFTaskDo::draw_bar(HDC dc, CDrawArea* area) {
    const RECT r = GetRect();
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const Gantt_settings s = gantt_manager() ? gantt_manager()->settings() : Gantt_settings{};
    const Outline kind = outline_kind();
    // The style values (8260), where the template gives them, colour the bar and its outline; a
    // transparent colour leaves the bar's own.
    const bool styled = has_sensor_expression(8260);
    const auto style_colour = [&](long value, COLORREF own) {
        const auto c = static_cast<COLORREF>(value);
        return styled && !IsTransparent(c) ? c : own;
    };
    const COLORREF frame = style_colour(m_style.line_colour, frame_colour());
    if (kind != Outline::bar) {
        // A milestone, a summary or a bracket: its outline filled, without rounding or progress.
        POINT points[8];
        RECT box = r;
        if (kind == Outline::milestone) // the diamond stands on the rectangle's middle
            box.left = r.left + (r.right - r.left) / 2 - (r.bottom - r.top + 1) / 2;
        const int n = outline(box, kind, IsHorizontal(), IsScaleForward(), points);
        const COLORREF colour = kind == Outline::milestone ? s.milestone_colour : frame;
        if (HasShadow())
            DrawShadow(dc, area, points, n - 1);
        gdi.SetPen(dc, PS_SOLID, 1, colour);
        gdi.SetBrush(dc,
                     kind == Outline::milestone ? colour : style_colour(m_style.fill_colour, fill_colour()));
        ::Polygon(dc, points, n - 1);
        return;
    }
    const COLORREF fill = style_colour(m_style.fill_colour, fill_colour());
    // Rounded corners: an ellipse of that share of the bar's thickness.
    const LONG thickness = IsHorizontal() ? r.bottom - r.top : r.right - r.left;
    const int round = static_cast<int>(thickness * GetCornerRadius() / 100);
    if (HasShadow()) {
        RECT shade = r;
        ::OffsetRect(&shade, 2, 2);
        gdi.SetPen(dc, PS_NULL, 0, 0);
        gdi.SetBrush(dc, RGB(160, 160, 160));
        ::RoundRect(dc, shade.left, shade.top, shade.right + 1, shade.bottom + 1, round, round);
    }
    auto paint = [&](HDC target) {
        const int saved = ::SaveDC(target);
        if (round > 1) {
            const win32::Region clip{
                ::CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, round, round)};
            ::ExtSelectClipRgn(target, clip.get(), RGN_AND);
        }
        if (UsesGradientFill())
            Gradient_mgr::instance().draw_color_gradient_shaded(target, fill, 50, r, IsHorizontal() ? 34 : 33,
                                                                0, 1);
        else {
            win32::fill_solid(target, r, fill);
        }
        // A hatch of the style values (style + 1; 0 none) over the fill, and the fill pattern of 8062.
        if (styled && m_style.hatch_style > 0 && m_style.hatch_style <= 6 &&
            !IsTransparent(static_cast<COLORREF>(m_style.hatch_colour))) {
            const win32::Brush hatch{::CreateHatchBrush(static_cast<int>(m_style.hatch_style - 1),
                                                        static_cast<COLORREF>(m_style.hatch_colour))};
            ::SetBkMode(target, TRANSPARENT);
            ::FillRect(target, &r, hatch.get());
        }
        if (m_fill_pattern)
            m_fill_pattern->draw(target, r, frame);
        // The progress: a darker band through the middle of the bar, from its start.
        if (m_data.progress > 0.0) {
            RECT done = r;
            if (IsHorizontal()) {
                done.right = r.left + static_cast<LONG>((r.right - r.left) * m_data.progress / 100.0);
                const LONG third = (r.bottom - r.top) / 3;
                done.top += third;
                done.bottom -= third;
            } else {
                done.bottom = r.top + static_cast<LONG>((r.bottom - r.top) * m_data.progress / 100.0);
                const LONG third = (r.right - r.left) / 3;
                done.left += third;
                done.right -= third;
            }
            if (done.right > done.left && done.bottom > done.top) {
                win32::fill_solid(target, done, s.progress_colour);
            }
        }
        ::RestoreDC(target, saved);
        if (round > 1) {
            gdi.SetPen(target, PS_SOLID, 1, frame);
            ::SelectObject(target, ::GetStockObject(NULL_BRUSH));
            ::RoundRect(target, r.left, r.top, r.right, r.bottom, round, round);
            return;
        }
        win32::frame_solid(target, r, frame);
    };
    if (GetFadeAlpha() > 0) {
        CBlendDC blend(dc, GetFadeAlpha(), r);
        paint(blend);
    } else
        paint(dc);
}

long CWFTaskDo::HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) {
    // A step's mark stands over the bar: it is found first.
    if (const long step = HitTestTaskSteps(x, y, nKind, pInfo, pArea))
        return step;
    RECT r = GetRect();
    const LONG slack = std::max<long>(nPrecision, 0);
    ::InflateRect(&r, slack, slack);
    if (!::PtInRect(&r, POINT{x, y}))
        return 0;
    if (pInfo) {
        pInfo->shape = this;
        pInfo->code = 1;
        pInfo->text = m_data.code.empty() ? m_data.name : m_data.code + " " + m_data.name;
    }
    return 1;
}

CTracker* CWFTaskDo::GetTracker(CDrawArea*) {
    // Link handles only where the link tools are there to drag them.
    CWFTaskTracker& links = CWFTaskTracker::links();
    links.SetShape(this);
    if (links.GetTool(CWFTaskTracker::start_link_handle, 0, nullptr))
        return &links;
    CWFTaskTracker& plain = CWFTaskTracker::plain();
    plain.SetShape(this);
    return &plain;
}

bool CWFTaskDo::OnBeginTracking(long nKind, CDrawArea*) {
    CGanttDrawManager* m = gantt_manager();
    m_track = POINT{0, 0};
    return m && m->begin_drag(m_nItem, nKind, m_track);
}

bool CWFTaskDo::Track(long dx, long dy, long, CDrawArea*) {
    CGanttDrawManager* m = gantt_manager();
    if (!m || !m->is_dragging())
        return false;
    m_track.x += dx;
    m_track.y += dy;
    m->drag_to(m_track);
    return true;
}

bool CWFTaskDo::OnEndTracking(long nKind, CDrawArea*) {
    CGanttDrawManager* m = gantt_manager();
    if (!m || !m->is_dragging())
        return false;
    m->end_drag(nKind != 0);
    return true;
}

void CWFTaskDo::row_span(long& first, long& last) const {
    const RECT r = GetRect();
    first = IsHorizontal() ? r.top : r.left;
    last = IsHorizontal() ? r.bottom : r.right;
}

bool CWFTaskDo::getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) {
    long first = 0, last = 0;
    switch (nId) {
    case gantt_property::row_top:
    case gantt_property::row_bottom:
        row_span(first, last);
        out = variant(static_cast<std::int32_t>(nId == gantt_property::row_top ? first : last));
        return true;
    case gantt_property::start_date:
        out = variant(m_data.start);
        return true;
    case gantt_property::end_date:
        out = variant(m_data.end);
        return true;
    default:
        return CEntityDrawObject::getProperty(nId, out, pPoint, pArea);
    }
}
