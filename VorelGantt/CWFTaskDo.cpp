#include "VorelGantt/CWFTaskDo.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CWFTaskTracker.h"
#include "VorelGantt/gantt_axis.h"

#include "figura/CDrawArea.h"
#include "figura/CGTLRect.h"
#include "figura/CGraphicsManager.h"
#include "figura/CSimpleRectTracker.h"
#include "figura/Vorel_resources.h"
#include "figura/activity_span.h"
#include "figura/blend.h"
#include "figura/edit_tools.h"
#include "figura/gantt_codes.h"
#include "figura/gdi_objects.h"
#include "figura/icon_manager.h"
#include "figura/xdraw.h"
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
#include "win32/win32_user.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The handlers of the bar's bound values, by what the value changes.
constexpr auto on_position = &sensor_calls<&CWFTaskDo::OnPositionSensor>;
constexpr auto on_progress = &sensor_calls<&CWFTaskDo::OnProgressSensor>;
constexpr auto on_style = &sensor_calls<&CWFTaskDo::OnStyleSensor>;
constexpr auto on_text = &sensor_calls<&CWFTaskDo::OnTextSensor>;
constexpr auto on_float = &sensor_calls<&CWFTaskDo::OnFloatSensor>;
constexpr auto on_display = &sensor_calls<&CWFTaskDo::OnDisplaySensor>;
constexpr auto on_image = &sensor_calls<&CWFTaskDo::OnImageSensor>;
constexpr auto on_icon = &sensor_calls<&CWFTaskDo::OnIconSensor>;
constexpr auto on_redraw = &sensor_calls<&CWFTaskDo::OnRedrawSensor>;
constexpr auto on_auto_update = &sensor_calls<&CWFTaskDo::OnAutoUpdateSensor>;
constexpr auto on_style_values = &sensor_calls<&CWFTaskDo::OnStyleValuesSensor>;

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
    static iSensor_class sensors(&CEntityDrawObject::base_sensor_class(), 84, 0, "CWFTaskDo",
                                 {
                                     {8000, &task_bar_sensor_ids[0], 4, on_position},
                                     {8001, &task_bar_sensor_ids[1], 4, on_position},
                                     {8002, &task_bar_sensor_ids[2], 4, on_position},
                                     {8003, &task_bar_sensor_ids[3], 4, on_position},
                                     {8004, &task_bar_sensor_ids[4], 8, on_position},
                                     {8009, &task_bar_sensor_ids[5], 8, on_position},
                                     {8010, &task_bar_sensor_ids[6], 8, on_progress},
                                     {8026, &task_bar_sensor_ids[7], 8, on_progress},
                                     {8027, &task_bar_sensor_ids[8], 8, on_progress},
                                     {8011, &task_bar_sensor_ids[9], 8, on_style},
                                     {8062, &task_bar_sensor_ids[10], 8, on_style},
                                     {8028, &task_bar_sensor_ids[11], 8, on_style},
                                     {8029, &task_bar_sensor_ids[12], 8, on_style},
                                     {8012, &task_bar_sensor_ids[13], 8, on_position},
                                     {8014, &task_bar_sensor_ids[14], 8, on_progress},
                                     {8022, &task_bar_sensor_ids[15], 4, on_position},
                                     {8023, &task_bar_sensor_ids[16], 4, on_position},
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

void CWFTaskDo::InvalidateLayer(long nLayer) {
    CMultiLayerCalcObject::InvalidateLayer(nLayer);
    // The event carries the shape, not its calculator.
    if (CGanttDrawManager* m = gantt_manager())
        m->PutEvent(gantt_event::task_layer_invalidated, this);
}

void CWFTaskDo::InitializePrimitives() {
    CMultiLayerCalcManager* manager = GetShapeManager() ? GetShapeManager()->GetCalcManager() : nullptr;
    calculator().SetCalcManager(manager);
    calculator().SetDataLayer(calc_layer::time_location);
    calculator().SetCalcFlags(3, true);
    calculator().Add(CGTLRect::TakeFromCache(0));
    calculator().Add(CGTLRect::TakeFromCache(1));
    m_float_calc.SetCalcManager(calculator().GetCalcManager());
    m_float_calc.SetDataLayer(calc_layer::time_location);
    m_float_calc.SetCalcFlags(3, true);
}

void CWFTaskDo::UpdatePrimitive(bool invalidate) {
    if (CGTLRect* bar = calculator().GetGTLRect(0)) {
        bar->SetTopLeftTime(GetStartDate());
        bar->SetBottomRightTime(GetEndDate());
    }
    if (invalidate)
        calculator().Invalidate(false);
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
    std::optional<CShapeUpdateInfo> update;
    if (redraws_changes())
        update.emplace(this, true, false);
    ReadFont();
    ReadFillPattern();
    ReadText();
    if (update)
        update->Update(false);
}

bool CWFTaskDo::redraws_changes() const noexcept {
    const CGanttDrawManager* m = gantt_manager();
    return m == nullptr || !m->laying_out();
}

void CWFTaskDo::DefaultChangePosRoutine(long nId, long nStage, long nFlags, void* pSubject) {
    // The library's routine: the shape reads its data again and draws again where it was and is.
    CEntityDrawObject::DefaultChangePosRoutine(this, nId, nStage, nFlags, pSubject);
}

void CWFTaskDo::OnPositionSensor(long nId, long nStage, long nFlags, void* pSubject) {
    DefaultChangePosRoutine(nId, nStage, nFlags, pSubject);
}

void CWFTaskDo::OnProgressSensor(long, long, long, void*) {
    RedrawShape();
    if (CGanttDrawManager* m = gantt_manager())
        m->PutEvent(gantt_event::task_progress_changed, this);
}

void CWFTaskDo::OnStyleSensor(long, long, long, void*) {
    RefreshTextAndStyle();
    RedrawShape();
}

void CWFTaskDo::OnTextSensor(long, long, long, void*) {
    BeforeTextUpdate();
    RefreshTextAndStyle();
}

void CWFTaskDo::OnStyleValuesSensor(long, long, long, void*) {
    ReadStyleValues();
    RefreshTextAndStyle();
}

void CWFTaskDo::OnImageSensor(long, long, long, void*) {
    {
        CShapeUpdateInfo update(this, true, false);
        ReadDisplaySettings();
        update.Update(false);
    }
    RefreshTextAndStyle();
    RedrawShape();
}

void CWFTaskDo::OnDisplaySensor(long, long, long, void*) {
    CShapeUpdateInfo update(this, true, false);
    ReadDisplaySettings();
    update.Update(false);
}

void CWFTaskDo::OnIconSensor(long, long, long, void*) {
    CShapeUpdateInfo update(this, true, false);
    OnIconChanged();
    update.Update(false);
}

void CWFTaskDo::OnRedrawSensor(long, long, long, void*) {
    CShapeUpdateInfo update(this, true, false);
    update.Update(false);
}

void CWFTaskDo::OnFloatSensor(long, long, long, void*) {
    const CShapeAutoUpdate update(this, true, true, true);
    UpdateFloatPrimitives();
}

void CWFTaskDo::OnAutoUpdateSensor(long, long, long, void*) {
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
    if (!has_sensor_expression(8036)) { // no height given: three quarters of the bar's thickness
        const RECT r = GetRect();
        font.lfHeight = -std::max<LONG>(
            7, (IsHorizontal() ? std::labs(r.bottom - r.top) : std::labs(r.right - r.left)) * 3 / 4);
    }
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
    qEngine_resources::instance().fetch_templates().SetSensorsExpression(CGanttDrawManager::task_template,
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
    std::optional<CShapeUpdateInfo> update;
    if (redraws_changes())
        update.emplace(this, true, false);
    read_task_data();
    UpdatePrimitive(false);
    if (IsTimeMode()) {
        // The constraint span over the bar's rows.
        if (CGTLRect* span = calculator().GetGTLRect(1)) {
            const auto row = static_cast<double>(GetRowPos());
            SetTimeLocPoint(span->TopLeft(), bound_date(sensor_value(8022)), row);
            SetTimeLocPoint(span->BottomRight(), bound_date(sensor_value(8023)),
                            row + static_cast<double>(GetRowExtent()) - 1.0);
        }
    }
    calculator().Invalidate(false);
    ReadText();
    if (qItem* item = m_server.GetServerItem(); item && !item->is_deleted())
        m_linked_files.init(item, has_sensor_expression(9601) ? SensorGetExpression(9601) : std::string(), 0);
    if (update)
        update->Update(false);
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
    SetValue(variant(vq_number(start, 2)), location1_variable);
    SetValue(variant(vq_number(end, 2)), location2_variable);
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
        variant result;
        Evaluate(result, text, "", VM_EXECUTE);
        return true;
    } catch (const basic_exeption& e) {
        if (error)
            *error = e.text();
    }
    return false;
}

bool CWFTaskDo::ChangeDates(vq_date start, vq_date end, bool change_duration, std::string* error) {
    SetValue(variant(start), start_variable);
    // The script writes the end as the bar reads it: the last day, where it comes from End.
    SetValue(variant(m_data.end_is_last_day ? activity_span::last_day_of(end) : end), end_variable);
    SetValue(variant(change_duration), duration_variable);
    const bool ok = RunScript(date_change_script, error);
    // Whatever the script did, the bar shows the activity as it stands now.
    ReadData();
    return ok;
}

bool CWFTaskDo::OnDragEnded(long hit, std::string* error) {
    if (script_text(end_drag_script).empty())
        return true;
    SetValue(variant(hit == 19 || hit == 22), duration_variable);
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

// ---- geometry

RECT CWFTaskDo::GetRect(const CDrawArea* pArea, long nFlag) const {
    RECT r = CEntityDrawObject::GetRect(pArea, nFlag);
    // A band row spans the whole drawing along time.
    auto& self = const_cast<CWFTaskDo&>(*this); // the bound values are read through a non-const client
    if (pArea && self.IsBandRow() && !self.IsPillOutline()) {
        const RECT& drawing = pArea->GetLogicalRect();
        r.left = drawing.left;
        r.right = drawing.right;
    }
    return r;
}

long CWFTaskDo::GetBarThickness() {
    const RECT r = GetRect();
    return IsHorizontal() ? std::labs(r.bottom - r.top) : std::labs(r.right - r.left);
}

RECT CWFTaskDo::GetConstraintRect() {
    RECT c{0, 0, 0, 0};
    RECT span{};
    if (calculator().GetLogicalRect(1, span)) {
        c.left = span.left;
        c.right = span.right;
    }
    const CGanttDrawManager* m = gantt_manager();
    if (m && has_sensor_expression(8002)) {
        c.top = GetRowPosDP();
        c.bottom = m->convHimetric2DP(static_cast<double>(GetRowExtent())) + GetRowPosDP() - 1;
    } else {
        // A chart laid over a sheet's rows places the bar's band itself: the span stands over it.
        const RECT r = GetRect();
        c.top = r.top;
        c.bottom = r.bottom;
    }
    return c;
}

RECT CWFTaskDo::float_rect(long id) {
    RECT r{0, 0, 0, 0};
    if (!m_float_calc.GetGTLRect(id))
        UpdateFloatPrimitives();
    const CGTLRect* f = m_float_calc.GetGTLRect(id);
    // A float without both its dates (a schedule not worked out) has no place on the chart.
    if (!f || f->GetTopLeft().time.IsNull() || f->GetBottomRight().time.IsNull() ||
        !m_float_calc.GetLogicalRect(id, r))
        return RECT{0, 0, 0, 0};
    return r;
}

long CWFTaskDo::GetProgressX() {
    const CGanttDrawManager* m = gantt_manager();
    long x = 0, y = 0;
    if (m && m->GetHorzAxeMode() == 4 && has_sensor_expression(8014) &&
        m->TimeLoc2Logical(bound_date(sensor_value(8014)), 0.0, x, y))
        return x;
    const RECT r = GetRect();
    const long p = GetProgressPercent();
    return r.right >= r.left ? r.left + (p * (r.right - r.left) + 1) / 100
                             : r.left - (p * (r.left - r.right) + 1) / 100;
}

long CWFTaskDo::GetProgressY() {
    const CGanttDrawManager* m = gantt_manager();
    long x = 0, y = 0;
    if (m && m->GetVertAxeMode() == 4 && has_sensor_expression(8014) &&
        m->TimeLoc2Logical(bound_date(sensor_value(8014)), 0.0, x, y))
        return y;
    const RECT r = GetRect();
    const long p = GetProgressPercent();
    return r.bottom >= r.top ? r.top + (p * (r.bottom - r.top) + 1) / 100
                             : r.top - (p * (r.top - r.bottom) + 1) / 100;
}

long CWFTaskDo::GetRightExtent(bool with_margin) {
    const long p = bound_whole_number(sensor_value(8027));
    const RECT r = GetRect();
    if (p <= 200)
        return r.left + p * (r.right - r.left) / 100;
    return 2 * r.right - r.left + (with_margin ? 12 : 0);
}

double CWFTaskDo::line_width_dp() {
    const CGanttDrawManager* m = gantt_manager();
    const variant v = sensor_value(8201);
    double points = 0.0;
    try {
        points = v.IsEmpty() ? 0.0 : Var2Double(v);
    } catch (...) {
        points = 0.0; // no number: no width
    }
    return m ? m->convPP2DP(points) : points;
}

RECT CWFTaskDo::GetDrawRect(const CDrawArea* pArea) const {
    auto& self = const_cast<CWFTaskDo&>(*this); // the bound values are read through a non-const client
    return self.draw_rect(const_cast<CDrawArea*>(pArea));
}

RECT CWFTaskDo::draw_rect(CDrawArea* pArea) {
    RECT bar = GetRect(pArea);
    normalise(bar);
    RECT r = bar;
    const long half_line = static_cast<long>(line_width_dp() / 2.0) + 1;
    ::InflateRect(&r, half_line, half_line);
    ::InflateRect(&r, 20, 15);
    RECT text{};
    GetTextRect(text, pArea);
    unite(r, text);
    if (IsTimeMode()) {
        const CGTLRect* span = calculator().GetGTLRect(1);
        if ((m_display.start_constraint || m_display.end_constraint) && span &&
            !span->GetTopLeft().time.IsNull() && !span->GetBottomRight().time.IsNull()) {
            RECT c = GetConstraintRect();
            normalise(c);
            ::InflateRect(&c, 20, 7);
            unite(r, c);
        }
        // Floats without their dates take no room.
        const auto along_bar = [&](const RECT& f) {
            if (f.left == 0 && f.top == 0 && f.right == 0 && f.bottom == 0)
                return;
            RECT a{f.left, bar.top, f.right, bar.bottom};
            normalise(a);
            ::InflateRect(&a, 2, 0);
            unite(r, a);
        };
        if (m_display.free_float || m_display.total_float) {
            along_bar(GetFreeFloatRect());
            if (m_display.total_float)
                along_bar(GetTotalFloatRect());
        }
        if (HasTaskSteps())
            r = GetTaskStepsRect(r, 0);
    }
    unite(r, m_linked_files.get_rect(bar, IsHorizontal()));
    RECT wide = bar;
    ::InflateRect(&wide, 30, 0);
    unite(r, wide);
    r.right = std::max<LONG>(r.right, static_cast<LONG>(GetRightExtent(true)));
    return r;
}

void CWFTaskDo::normalise(RECT& r) noexcept {
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
}

void CWFTaskDo::unite(RECT& into, const RECT& r) noexcept {
    if (r.left == r.right && r.top == r.bottom && r.left == 0 && r.top == 0)
        return; // the empty rectangle adds nothing
    RECT both{};
    ::UnionRect(&both, &into, &r);
    into = both;
}

bool CWFTaskDo::ReplacesBarByImage() {
    if (!IsMilestone() || (m_display.image_switch_1 == 0 && m_display.image_switch_2 == 0) ||
        m_display.image_id == 0)
        return false;
    return Vorel_resources::instance().GetImage(m_display.image_id) != nullptr;
}

int CWFTaskDo::GetOutline(POINT* points, CDrawArea*, long x1, long y1, long x2, long y2) {
    if (!points)
        return 0;
    const long h = y2 - y1, w = x2 - x1;
    int n = 0;
    const auto add = [&](long x, long y) { points[n++] = POINT{static_cast<LONG>(x), static_cast<LONG>(y)}; };
    if (IsMilestone()) {
        if (ReplacesBarByImage()) {
            add(x1, y1), add(x2, y1), add(x2, y2), add(x1, y2), add(x1, y1);
            return n;
        }
        const long size = h % 2 ? h + 1 : h;
        const long c = size / 2;
        add(x1, y1 + c), add(x1 + c, y1), add(x1 + size, y1 + c), add(x1 + c, y1 + size), add(x1, y1 + c);
        return n;
    }
    add(x1, y2);
    if (HasBevelledEnds()) {
        const long m = std::min(h / 2, w / 2);
        add(x1 + m, y1), add(x2 - m, y1);
    } else
        add(x1, y1), add(x2, y1);
    add(x2, y2);
    if (IsSummaryBar() && !IsBandRow()) {
        const long T = GetBarThickness();
        if (IsHorizontal()) {
            const long H = std::labs(h);
            const long v = T - H < std::labs(w) / 2 ? T - H : std::labs(w) / 2;
            if (IsScaleForward())
                add(x2, y1 + T), add(x2 - v, y2), add(x1 + v, y2), add(x1, y1 + T);
            else
                add(x2, y1 + T), add(x2 + v, y2), add(x1 - v, y2), add(x1, y1 + T);
        } else {
            const long H = std::labs(w);
            const long v = T - H < std::labs(h / 2) ? T - H : std::labs(h / 2);
            add(x2 + T, y1), add(x2, y1 + v), add(x2, y2 - v), add(x2 + T, y2);
        }
    }
    add(x1, y2);
    return n;
}

SIZE CWFTaskDo::label_size() {
    if (m_label.empty())
        return SIZE{0, 0}; // nothing to measure
    LOGFONT lf{};
    GetLogFont(lf);
    SIZE s = CGraphicsManager::CalcTextSize(nullptr, m_label, lf);
    if (!IsHorizontal())
        std::swap(s.cx, s.cy);
    return s;
}

void CWFTaskDo::GetTextRect(RECT& out, CDrawArea* pArea) {
    RECT r = GetRect(pArea);
    normalise(r);
    const SIZE s = label_size();
    switch (m_text_placement) {
    case 1: {
        const long middle = (r.left + r.right) / 2;
        out = RECT{static_cast<LONG>(middle - s.cx / 2), r.top, static_cast<LONG>(middle + s.cx / 2),
                   r.top + s.cy};
        ::InflateRect(&out, 5, 2);
        return;
    }
    case 2:
        out = r;
        return;
    case 3:
        out = RECT{r.left, r.top, r.left + std::max<LONG>(s.cx, r.right - r.left), r.bottom};
        out.left += 2;
        return;
    case 4:
        out = r;
        ::InflateRect(&out, -5, 0);
        return;
    default:
        if (IsHorizontal()) {
            out.left = r.right + 10;
            out.right = out.left + s.cx;
            out.top = r.top;
            out.bottom = r.top + s.cy;
        } else {
            const CGanttDrawManager* m = gantt_manager();
            out.left = r.left;
            out.right = r.left + s.cx;
            out.top = m && m->IsVertScalaReversed() ? r.top - 10 - s.cy : r.bottom + 10;
            out.bottom = out.top + s.cy;
        }
        ::InflateRect(&out, 5, 2);
    }
}

// ---- hit tests, properties and events

long CWFTaskDo::HitTestConstraintFlags(int x, int y, HitTestInfo* pInfo) {
    if (!IsTimeMode())
        return 0;
    const RECT c = GetConstraintRect();
    RECT start{}, end{};
    if (IsHorizontal()) {
        start = RECT{c.left - 1, c.top - 5, c.left + 1, c.bottom};
        end = RECT{c.right - 1, c.top - 5, c.right + 1, c.bottom};
    } else {
        start = RECT{c.right - 5, c.top - 1, c.right, c.top + 1};
        end = RECT{c.right - 5, c.bottom - 1, c.right, c.bottom + 1};
    }
    normalise(start);
    normalise(end);
    const POINT p{x, y};
    long code = 0;
    const CGTLRect* span = calculator().GetGTLRect(1);
    if (m_display.start_constraint && span && !span->GetTopLeft().time.IsNull() && ::PtInRect(&start, p))
        code = 260;
    if (m_display.end_constraint && span && !span->GetBottomRight().time.IsNull() && ::PtInRect(&end, p))
        code = 261;
    if (code && pInfo) {
        pInfo->shape = this;
        pInfo->cursor = IsHorizontal() ? 1002 : 1003;
        CGraphicsManager* graphics = GetShapeManager() ? GetShapeManager()->GetGraphManager() : nullptr;
        pInfo->tool = graphics ? graphics->GetTool(constraint_tool) : nullptr;
    }
    return code;
}

void CWFTaskDo::clear_hit_info(HitTestInfo* pInfo, bool keep_text) {
    if (!pInfo)
        return;
    std::string text = keep_text ? std::move(pInfo->text) : std::string();
    *pInfo = HitTestInfo{};
    pInfo->text = std::move(text);
}

void CWFTaskDo::fill_hit_info(HitTestInfo* pInfo, long code, CDrawArea* pArea) {
    if (!pInfo)
        return;
    CTracker* tracker = GetTracker(pArea);
    pInfo->tracker = tracker;
    auto* rect_tracker = dynamic_cast<CSimpleRectTracker*>(tracker);
    pInfo->tool = rect_tracker ? rect_tracker->GetTool(code, 0, pArea) : nullptr;
    pInfo->shape = this;
    pInfo->code = code;
}

long CWFTaskDo::HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) {
    RECT bar = GetRect(pArea);
    normalise(bar);
    if (pArea) {
        const RECT visible = pArea->GetVisibleLogRect();
        RECT both{};
        if (!::IntersectRect(&both, &visible, &bar) && !pArea->IsSelected(this))
            return 0;
    }
    if (IsTimeMode()) {
        if (const long flag = HitTestConstraintFlags(x, y, pInfo))
            return flag;
        if (const long step = HitTestTaskSteps(x, y, nKind, pInfo, pArea)) {
            clear_hit_info(pInfo, true); // the step's name stays: its tip
            fill_hit_info(pInfo, 1, pArea);
            if (pInfo) {
                pInfo->code = step;
                pInfo->cursor = 32646;
            }
            return step;
        }
    }
    long code = CEntityDrawObject::HitTest(x, y, nKind, nPrecision, pInfo, pArea);
    if (code == 256 && !HasTrackerExtraTools()) {
        code = 0;
        clear_hit_info(pInfo, false);
    }
    const long length = IsHorizontal() ? bar.right - bar.left : bar.bottom - bar.top;
    const bool shift = (::GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
    if (shift && length < 4 && (code == 17 || code == 19)) {
        code = 1;
        fill_hit_info(pInfo, 1, pArea);
    }
    const auto as_move = [](long c) { return c == 16 || c == 18 ? 1L : c; };
    long files = 0;
    const CGanttDrawManager* m = gantt_manager();
    if (m && m->can_show_file_links()) {
        files = m_linked_files.hit_test(POINT{x, y}, bar, IsHorizontal());
        if (code)
            return as_move(code);
        if (files) {
            fill_hit_info(pInfo, 1, pArea);
            return 1;
        }
    } else if (code)
        return as_move(code);
    // A bar too thin to take the mouse: its edges within 4 units still answer.
    if (IsHorizontal() && IsScaleForward() && (bar.right - bar.left < 2 || bar.bottom - bar.top < 2)) {
        const auto near = [](long a, long b) { return std::labs(a - b) <= 4; };
        const bool across = y >= bar.top - 4 && y <= bar.bottom + 4,
                   along = x >= bar.left - 4 && x <= bar.right + 4;
        if (across && near(x, bar.right))
            code = 19;
        else if (across && near(x, bar.left))
            code = 17;
        else if (along && near(y, bar.top))
            code = 1;
        if (code && along && near(y, bar.bottom))
            code = 1;
    }
    if ((shift && length < 4 && code) || (code == 0 && files))
        code = 1;
    if (code == 0)
        return 0;
    clear_hit_info(pInfo, true);
    fill_hit_info(pInfo, code, pArea);
    return code;
}

bool CWFTaskDo::ShowsLinkHandles() {
    // Without a value from the template, the handles show where the link tools are there to drag them.
    if (!has_sensor_expression(8008))
        return CWFTaskTracker::links().link_tool(true) != nullptr;
    return bound_whole_number(sensor_value(8008)) != 0;
}

long CWFTaskDo::link_zone_at(POINT p, CDrawArea* pArea) {
    RECT r = GetRect(pArea);
    const bool forward = IsScaleForward();
    RECT start = r, end = r;
    if (IsHorizontal()) {
        const LONG mid = (r.left + r.right) / 2;
        start.right = mid;
        start.left = forward ? r.left - 3 : r.left + 3;
        end.left = mid;
        end.right = forward ? r.right + 3 : r.right - 3;
    } else {
        const LONG mid = (r.top + r.bottom) / 2;
        start.bottom = mid;
        end.top = mid;
        start.top += forward ? -3 : 3;
        end.top += forward ? -3 : 3;
        start.bottom += forward ? 3 : -3;
        end.bottom += forward ? 3 : -3;
    }
    normalise(start);
    normalise(end);
    if (::PtInRect(&start, p))
        return 33;
    if (::PtInRect(&end, p))
        return 36;
    return 0;
}

bool CWFTaskDo::getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) {
    switch (nId) {
    case 205:
        out = variant(static_cast<std::int32_t>(ShowsLinkHandles() ? 1 : 0));
        return true;
    case 210:
        if (!ShowsLinkHandles()) {
            out = variant(std::int32_t{0});
            return true;
        }
        if (pPoint)
            if (const long zone = link_zone_at(*pPoint, pArea)) {
                out = variant(static_cast<std::int32_t>(zone));
                return true;
            }
        return CEntityDrawObject::getProperty(nId, out, pPoint, pArea);
    case 221:
        if (IsLocationMode() ? m_display.location_milestone : m_display.milestone) {
            out = variant(std::string(4 * sizeof(std::int32_t), '\0'));
            return true;
        }
        return false;
    case gantt_property::row_bottom:
    case gantt_property::row_top: {
        // The chart lays its bars over the sheet's rows: the rows a bar covers are its band across.
        long first = 0, last = 0;
        row_span(first, last);
        out = variant(static_cast<std::int32_t>(nId == gantt_property::row_top ? first : last));
        return true;
    }
    case gantt_property::start_date:
    case gantt_property::end_date:
        if (!IsLocationMode())
            if (const CGTLRect* bar = calculator().GetGTLRect(0))
                out = variant(nId == gantt_property::start_date ? bar->GetTopLeft().time
                                                                : bar->GetBottomRight().time);
        return true;
    default:
        return CEntityDrawObject::getProperty(nId, out, pPoint, pArea);
    }
}

bool CWFTaskDo::OnEvent(long nCode, long a, long b) {
    switch (nCode) {
    case 8: { // a double click at (a, b)
        const CGanttDrawManager* m = gantt_manager();
        if (m && m->can_show_file_links()) {
            RECT bar = GetRect();
            normalise(bar);
            const POINT at{static_cast<LONG>(a), static_cast<LONG>(b)};
            if (const long hit = m_linked_files.hit_test(at, bar, IsHorizontal()))
                m_linked_files.on_dbl_click(
                    m_server.GetServerItem(),
                    has_sensor_expression(9602) ? SensorGetExpression(9602) : std::string(), hit);
        }
        return true;
    }
    case 3002:
        ReadFont();
        ReadText();
        return true;
    default:
        return CEntityDrawObject::OnEvent(nCode, a, b);
    }
}

// ---- drawing

CVQImageBase* CWFTaskDo::bar_image() {
    return m_display.image_id ? Vorel_resources::instance().GetImage(m_display.image_id) : nullptr;
}

CVQImageBase* CWFTaskDo::completed_image() {
    return m_display.completed_image_id ? Vorel_resources::instance().GetImage(m_display.completed_image_id)
                                        : nullptr;
}

COLORREF CWFTaskDo::bar_fill_colour() {
    // A template without the style values leaves the chart's own colours.
    if (!has_sensor_expression(8260))
        return IsMilestone() && !IsCritical() ? milestone_colour() : fill_colour();
    return static_cast<COLORREF>(m_style.fill_colour);
}

COLORREF CWFTaskDo::milestone_colour() const {
    const CGanttDrawManager* m = gantt_manager();
    return m ? m->settings().milestone_colour : Gantt_settings{}.milestone_colour;
}

COLORREF CWFTaskDo::outline_colour() {
    if (!has_sensor_expression(8200) && !has_sensor_expression(8260))
        return frame_colour();
    if (!has_sensor_expression(8200))
        return static_cast<COLORREF>(m_style.line_colour);
    return static_cast<COLORREF>(GetLineColor());
}

COLORREF CWFTaskDo::progress_colour() {
    if (!has_sensor_expression(8011)) {
        const CGanttDrawManager* m = gantt_manager();
        return m ? m->settings().progress_colour : Gantt_settings{}.progress_colour;
    }
    return static_cast<COLORREF>(bound_whole_number(sensor_value(8011)));
}

long CWFTaskDo::GetProgressPercent() {
    if (!has_sensor_expression(8010))
        return std::lround(m_data.progress); // the activity's Progress
    return bound_whole_number(sensor_value(8010));
}

long CWFTaskDo::corner_size() {
    // The chart's corner radius, in device units, as the task last measured it.
    return GetCornerRadius();
}

COLORREF CWFTaskDo::lightened(COLORREF colour) noexcept {
    int h = 0, l = 0, s = 0;
    xdraw::RGBtoHLS(colour, h, l, s);
    l = std::min(255, l + l * ::MulDiv(30, 255 - l, 255) / 100);
    return xdraw::HLStoRGB(h, l, s);
}

void CWFTaskDo::Draw(HDC dc, long nFlags, CDrawArea* pArea) {
    CGDIState state;
    const int saved = ::SaveDC(dc);
    const RECT r = GetRect(pArea);
    CVQImageBase* image = bar_image();
    const bool H = IsHorizontal();
    if (IsBandRow() && !IsPillOutline()) {
        draw_band(dc, pArea);
        ::RestoreDC(dc, saved);
        return;
    }
    if (IsTimeMode() && (m_display.free_float || m_display.total_float))
        draw_floats(dc, r);
    POINT points[20];
    const int n = GetOutline(points, pArea, r.left, r.top, r.right, r.bottom);
    RECT b{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
    for (int i = 0; i < n; ++i) {
        b.left = std::min(b.left, points[i].x);
        b.top = std::min(b.top, points[i].y);
        b.right = std::max(b.right, points[i].x);
        b.bottom = std::max(b.bottom, points[i].y);
    }
    if (n == 0)
        b = r;
    const int alpha = GetFadeAlpha();
    const COLORREF fill = bar_fill_colour();
    const bool faded = IsFaded();
    const bool replaced = ReplacesBarByImage();
    const bool hidden_body = bound_whole_number(sensor_value(8960)) != 0;
    const auto hatch_brush = [&](HDC target) {
        gdi.SetPen(target, PS_NULL, 0, 0, &state);
        gdi.SetBrushEx(target, static_cast<COLORREF>(m_style.hatch_colour), vq_transparent_color,
                       static_cast<int>(m_style.hatch_style - 1), &state);
    };
    // A blend surface keeps the target's coordinates: what is faded is drawn where it stands.
    if (!faded)
        hatch_brush(dc);
    const auto pattern = [&](HDC target, const POINT* pts, const RECT& box, COLORREF colour) {
        if (!m_fill_pattern)
            return;
        if (H)
            m_fill_pattern->draw_with_height_fitting(target, pArea, pts, n, box, colour);
        else
            m_fill_pattern->draw_with_width_fitting(target, pArea, pts, n, box, colour);
    };
    if (!IsPillOutline()) {
        if (!hidden_body) {
            if (HasShadow() && (!image || image->CanBeTransparent()))
                DrawShadow(dc, pArea, points, n);
            if (!replaced) {
                const int clip_saved = ::SaveDC(dc);
                ClipToOutline(dc, nFlags, pArea, points, n);
                const bool gradient = UsesGradientFill();
                if (faded && IsTransparent(fill)) {
                    if (m_fill_pattern) {
                        hatch_brush(dc);
                        pattern(dc, points, b, lightened(outline_colour()));
                    }
                } else if (faded && Output_device_kinds::is_metafile(dc)) {
                    hatch_brush(dc);
                    FillBar(dc, b, pArea, gradient);
                    pattern(dc, points, b, outline_colour());
                } else if (faded) {
                    CBlendDC blend(dc, alpha, b);
                    hatch_brush(blend);
                    FillBar(blend, b, pArea, gradient);
                    pattern(blend, points, b, outline_colour());
                    blend.Finish();
                } else {
                    FillBar(dc, b, pArea, gradient);
                    pattern(dc, points, b, outline_colour());
                }
                ::RestoreDC(dc, clip_saved);
            }
        }
        if (!replaced) {
            const bool milestone = IsLocationMode() ? m_display.location_milestone ||
                                                          (IsMilestone() && !has_sensor_expression(9202))
                                                    : IsMilestone();
            if (milestone && IsProgressVisible())
                draw_completed_mark(dc, points, n);
            else if (IsProgressVisible())
                draw_progress(dc, pArea);
        }
    }
    if (!replaced) {
        const CGanttDrawManager* m = gantt_manager();
        const double size = m ? m->convPP2DP(m_style.line_size) : m_style.line_size;
        const COLORREF line = outline_colour();
        gdi.SetPen(dc, PS_SOLID, static_cast<int>(size), line, &state);
        if (!hidden_body && !IsTransparent(line)) {
            if (IsPillOutline()) {
                const LONG corners = r.bottom - r.top;
                ::RoundRect(dc, r.left, r.top, r.right, r.bottom, corners, corners);
            } else {
                if (faded)
                    gdi.SetPen(dc, PS_SOLID, 0, RGB(0xC8, 0xC8, 0xC8), &state);
                if (IsRoundedBar() && corner_size() > 0) {
                    gdi.SetBrushEx(dc, vq_transparent_color, vq_transparent_color, -1, &state);
                    LONG left = r.left, right = r.right;
                    if (right < left)
                        std::swap(left, right);
                    const int corners = static_cast<int>(corner_size());
                    ::RoundRect(dc, left, r.top, right - 1, r.bottom - 1, corners, corners);
                } else
                    ::Polyline(dc, points, n);
            }
        }
    }
    DrawTaskSteps(dc, nFlags, pArea);
    DrawText(dc, pArea);
    draw_external_link_marks(dc, r);
    draw_constraint_flags(dc);
    draw_icon(dc, r);
    if (bound_whole_number(sensor_value(8965)) != 0)
        xtrack::DrawRectCorners(dc, r, 3, RGB(0xFA, 0x64, 0x64), true, false);
    if (replaced && image) {
        CVQImageBase* done = IsProgressVisible() && m_display.completed ? completed_image() : nullptr;
        if (done)
            done->Draw(dc, nFlags, pArea, r);
        else if (faded && alpha > 0) {
            CBlendDC blend(dc, alpha, b);
            win32::fill_solid(blend, b, RGB(0xFF, 0xFF, 0xFF));
            image->Draw(blend, nFlags, pArea, b);
            ::GdiFlush();
            blend.Finish();
        } else
            image->Draw(dc, nFlags, pArea, r);
    }
    const CGanttDrawManager* m = gantt_manager();
    if (m && m->can_show_file_links() && !m_linked_files.empty())
        m_linked_files.draw(dc, r, H);
    state.Restore();
    ::RestoreDC(dc, saved);
}

void CWFTaskDo::ClipToOutline(HDC dc, long nFlags, CDrawArea*, const POINT* points, int n) {
    POINT origin{0, 0};
    ::GetViewportOrgEx(dc, &origin);
    const bool shift = (nFlags & 0x10) != 0;
    const auto at = [&](POINT p) { return shift ? POINT{p.x + origin.x, p.y + origin.y} : p; };
    ::BeginPath(dc);
    if (IsRoundedBar() && corner_size() > 0) {
        RECT r = GetRect();
        if (r.right < r.left)
            std::swap(r.left, r.right);
        const POINT a = at(POINT{r.left, r.top}), z = at(POINT{r.right, r.bottom});
        const int corners = static_cast<int>(corner_size());
        ::RoundRect(dc, a.x, a.y, z.x, z.y, corners, corners);
    } else if (n > 0) {
        POINT shifted[20];
        for (int i = 0; i < n && i < 20; ++i)
            shifted[i] = at(points[i]);
        ::Polygon(dc, shifted, std::min(n, 20));
    }
    ::EndPath(dc);
    ::SelectClipPath(dc, RGN_AND);
}

void CWFTaskDo::FillBar(HDC dc, const RECT& rect, CDrawArea* pArea, bool gradient) {
    const COLORREF fill = bar_fill_colour();
    if (IsTransparent(fill))
        return;
    RECT r = rect;
    normalise(r);
    if (Output_device_kinds::is_non_screen(dc) && pArea) {
        RECT drawing = pArea->GetLogicalRect();
        ::InflateRect(&drawing, 100, 100);
        RECT both{};
        if (!::IntersectRect(&both, &r, &drawing))
            return; // wholly off the page
    }
    if (gradient)
        Gradient_mgr::instance().draw_color_gradient_shaded(dc, fill, 50, r, IsHorizontal() ? 34 : 33, 0, 1);
    else
        win32::fill_solid(dc, r, fill);
}

void CWFTaskDo::DrawShadow(HDC dc, CDrawArea* pArea, const POINT* points, int n) {
    if (IsFaded() || Output_device_kinds::is_metafile(dc) || !points || n < 1)
        return;
    RECT b{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
    const bool rounded = IsRoundedBar() && corner_size() > 0;
    if (rounded)
        b = GetRect();
    else
        for (int i = 0; i < n; ++i) {
            b.left = std::min(b.left, points[i].x);
            b.top = std::min(b.top, points[i].y);
            b.right = std::max(b.right, points[i].x);
            b.bottom = std::max(b.bottom, points[i].y);
        }
    normalise(b);
    RECT s = b;
    ::OffsetRect(&s, 3, 3);
    const auto medium = [&](POINT p) { return pArea ? pArea->AreaLP2Medium(p) : p; };
    const int saved = ::SaveDC(dc);
    const int corners = static_cast<int>(corner_size());
    POINT region_points[20], blend_points[20];
    const int count = std::min(n, 20);
    HRGN region = nullptr;
    if (rounded) {
        const RECT m = pArea ? pArea->AreaLP2Medium(s) : s;
        region = ::CreateRoundRectRgn(m.left, m.top, m.right, m.bottom, corners, corners);
    } else {
        for (int i = 0; i < count; ++i) {
            region_points[i] = medium(POINT{points[i].x + 3, points[i].y + 3});
            blend_points[i] = POINT{points[i].x - b.left, points[i].y - b.top};
        }
        region = ::CreatePolygonRgn(region_points, count, WINDING);
    }
    const win32::Region owned{region};
    ::ExtSelectClipRgn(dc, region, RGN_AND);
    {
        CBlendDC blend(dc, 80, s);
        // The blend surface is drawn in the target's coordinates: the shadow's shape is put at s.
        gdi.SetBrushEx(blend, vq_transparent_color, RGB(0xC8, 0xC8, 0xC8), -1);
        gdi.SetPen(blend, PS_NULL, 0, 0);
        if (rounded)
            ::RoundRect(blend, s.left, s.top, s.right, s.bottom, corners, corners);
        else {
            for (int i = 0; i < count; ++i)
                blend_points[i] = POINT{blend_points[i].x + s.left, blend_points[i].y + s.top};
            ::Polygon(blend, blend_points, count);
        }
        blend.Finish();
    }
    ::RestoreDC(dc, saved);
}

void CWFTaskDo::draw_floats(HDC dc, const RECT& r) {
    const CGanttDrawManager* m = gantt_manager();
    if (!m)
        return;
    gdi.SetPen(dc, PS_SOLID, 0, RGB(0, 0, 0));
    gdi.SetBrushEx(dc, RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF), -1);
    const auto line = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        ::MoveToEx(dc, x0, y0, nullptr);
        ::LineTo(dc, x1, y1);
    };
    const bool H = IsHorizontal();
    const auto missing = [](const RECT& f) {
        return f.left == 0 && f.top == 0 && f.right == 0 && f.bottom == 0;
    };
    if (const RECT t = GetTotalFloatRect();
        m_display.total_float && m->GetTotalFloatsVisible() && !missing(t)) {
        if (H) {
            const LONG half = (r.bottom - r.top) / 2, mid = (r.top + r.bottom) / 2;
            RECT a{t.left, r.top, r.left, r.bottom}, e{r.right, r.top, t.right, r.bottom};
            normalise(a);
            normalise(e);
            line(a.left, mid - half, a.left, mid + half);
            line(a.left, mid, a.right, mid);
            line(e.right, mid - half, e.right, mid + half);
            line(e.left, mid, e.right, mid);
        } else {
            const LONG half = (r.right - r.left) / 2, mid = (r.left + r.right) / 2;
            line(mid - half, t.top, mid + half, t.top);
            line(mid, t.top, mid, r.bottom);
            line(mid - half, t.bottom, mid + half, t.bottom);
            line(mid, r.top, mid, t.bottom);
        }
    }
    if (const RECT f = GetFreeFloatRect(); m_display.free_float && m->GetFreeFloatsVisible() && !missing(f)) {
        const LONG c = m->convHimetric2DP(160.0) / 2;
        const auto box = [&](RECT x) {
            normalise(x);
            ::Rectangle(dc, x.left, x.top, x.right, x.bottom);
        };
        if (H) {
            const LONG mid = (r.top + r.bottom) / 2;
            box(RECT{f.left, mid - c, r.left, mid + c});
            box(RECT{r.right, mid - c, f.right, mid + c});
        } else {
            const LONG mid = (r.left + r.right) / 2;
            box(RECT{mid - c, r.top, mid + c, f.top});
            box(RECT{mid - c, r.bottom, mid + c, f.bottom});
        }
    }
}

void CWFTaskDo::draw_progress(HDC dc, CDrawArea* pArea) {
    // The progress is a strip along the bar's side, from its start to where the progress reaches
    // (GetProgressX/Y): a fifth of the bar's thickness, never under 90 HIMETRIC. Sensor 8049 puts it
    // before the progress position across the bar instead of along the bar's top (or left) side.
    const RECT r = GetRect(pArea);
    const long px = GetProgressX(), py = GetProgressY();
    const CGanttDrawManager* m = gantt_manager();
    const long least = m ? m->convHimetric2DP(90.0) : convHimetric2DP(90);
    const long th = std::max(static_cast<long>(0.2 * static_cast<double>(GetBarThickness())), least);
    const bool beside = bound_whole_number(sensor_value(8049)) != 0;
    const bool H = IsHorizontal();
    RECT p{};
    if (H) {
        const long top = beside ? py - th : r.top;
        p = RECT{r.left, static_cast<LONG>(top + 1), static_cast<LONG>(px), static_cast<LONG>(top + th + 1)};
    } else {
        const long left = beside ? px - th : r.left;
        p = RECT{static_cast<LONG>(left + 1), r.top, static_cast<LONG>(left + th + 1), static_cast<LONG>(py)};
    }
    normalise(p);
    const COLORREF colour = progress_colour();
    gdi.SetBrushEx(dc, colour, colour, -1);
    if (H)
        Gradient_mgr::instance().draw_color_gradient_shaded(dc, colour, 70, p, 34, 0, 1);
    else
        ::Rectangle(dc, p.left, p.top, p.right, p.bottom);
}

void CWFTaskDo::draw_completed_mark(HDC dc, const POINT* points, int n) {
    if (n <= 4 || !m_display.completed)
        return;
    const COLORREF colour = progress_colour();
    gdi.SetBrushEx(dc, colour, colour, -1);
    gdi.SetPen(dc, PS_NULL, 0, 0);
    const POINT half[] = {IsHorizontal() ? points[0] : points[3], IsHorizontal() ? points[1] : points[0],
                          IsHorizontal() ? points[2] : points[1]};
    ::Polygon(dc, half, 3);
}

void CWFTaskDo::draw_external_link_marks(HDC dc, const RECT& r) {
    const CGanttDrawManager* m = gantt_manager();
    const long bits = bound_whole_number(sensor_value(8380));
    if (!m || !m->GetExternalLinksVisible() || bits == 0)
        return;
    const bool forward = IsScaleForward();
    const auto mark = [&](LONG x, LONG y) {
        RECT box{x, y, x + 10, y + 10};
        DrawExternalLinkMarker(dc, box);
    };
    if (IsHorizontal()) {
        if (bits & 1)
            mark(forward ? r.left - 30 : r.left + 20, r.top);
        if (bits & 2)
            mark(forward ? r.right + 20 : r.right - 30, r.top);
    } else {
        if (bits & 1)
            mark(r.left, forward ? r.top - 30 : r.top + 20);
        if (bits & 2)
            mark(r.left, forward ? r.bottom + 20 : r.bottom - 30);
    }
}

void CWFTaskDo::draw_constraint_flags(HDC dc) {
    const CGanttDrawManager* m = gantt_manager();
    if (!IsTimeMode() || !m || !m->GetTimeConstraintsVisible() ||
        (m_display.start_constraint == 0 && m_display.end_constraint == 0))
        return;
    const RECT c = GetConstraintRect();
    const SIZE size{static_cast<LONG>(m->convHimetric2DP(300.0)),
                    static_cast<LONG>(m->convHimetric2DP(600.0))};
    const long stem = m->convHimetric2DP(80.0);
    const long k = bound_whole_number(sensor_value(8025));
    const int style = k == 2 || k == 5 ? 1 : k == 3 || k == 6 ? 2 : 0;
    const bool H = IsHorizontal();
    const CGTLRect* span = calculator().GetGTLRect(1);
    if (!span)
        return;
    if (m_display.start_constraint && !span->GetTopLeft().time.IsNull())
        DrawFlag(dc, H ? POINT{c.left, c.bottom} : POINT{c.right, c.top}, size, stem, RGB(0, 0xFF, 0), style,
                 H);
    if (m_display.end_constraint && !span->GetBottomRight().time.IsNull())
        DrawFlag(dc, POINT{c.right, c.bottom}, size, stem, k == 8 ? RGB(0, 0, 0xFF) : RGB(0xFF, 0, 0), style,
                 H);
}

void CWFTaskDo::draw_icon(HDC dc, const RECT& r) {
    const long id = bound_whole_number(sensor_value(8964));
    if (id == 0 || !showIcon())
        return;
    SIZE size{0, 0};
    HICON icon = icon_manager.GetIconHandleById(id, 20, 16, CIconManager::fit_largest, &size, 0);
    if (!icon)
        return;
    if (size.cx > 20 && size.cy > 16)
        size = SIZE{20, 16};
    ::DrawState(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, r.left - size.cx,
                (r.top + r.bottom - size.cy) / 2, size.cx, size.cy, DST_ICON);
}

void CWFTaskDo::draw_band(HDC dc, CDrawArea* pArea) {
    const RECT r = GetRect(pArea);
    LOGFONT lf{};
    GetLogFont(lf);
    const LONG height = r.bottom - r.top + 2;
    if (std::labs(lf.lfHeight) > height)
        lf.lfHeight = lf.lfHeight < 0 ? -height : height;
    gdi.SetPen(dc, PS_NULL, 0, 0);
    gdi.SetBrushEx(dc, static_cast<COLORREF>(bound_whole_number(sensor_value(8202))),
                   static_cast<COLORREF>(bound_whole_number(sensor_value(8203))), -1);
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    gdi.SetFont(dc, lf, static_cast<COLORREF>(bound_whole_number(sensor_value(8037))), vq_transparent_color);
    ::SetTextAlign(dc, TA_CENTER);
    const RECT visible = pArea ? pArea->GetVisibleLogRect() : r;
    ::ExtTextOut(dc, (visible.left + visible.right) / 2, r.top, 0, nullptr, m_label.c_str(),
                 static_cast<UINT>(m_label.size()), nullptr);
}

void CWFTaskDo::DrawText(HDC dc, CDrawArea* pArea) {
    if (m_label.empty())
        return;
    RECT t{};
    GetTextRect(t, pArea);
    LOGFONT f{};
    GetLogFont(f);
    const SIZE label = label_size(); // before the cut
    const RECT r = GetRect(pArea);
    if (m_text_placement == 2 || m_text_placement == 4) {
        const LONG height = std::labs(r.bottom - r.top) + 2;
        if (std::labs(f.lfHeight) > height)
            f.lfHeight = f.lfHeight < 0 ? -height : height;
    }
    if (std::labs(f.lfHeight) <= 6)
        return;
    const COLORREF text = static_cast<COLORREF>(bound_whole_number(sensor_value(8037)));
    const COLORREF ground = has_sensor_expression(8038)
                                ? static_cast<COLORREF>(bound_whole_number(sensor_value(8038)))
                                : vq_transparent_color;
    CGDIState state;
    gdi.SetFont(dc, f, text, ground, &state);
    if (m_text_placement == 2 && pArea) {
        const RECT visible = pArea->GetVisibleLogRect();
        RECT cut{};
        if (::IntersectRect(&cut, &t, &visible) && !::EqualRect(&cut, &t)) {
            if (IsHorizontal()) {
                t.left = cut.left;
                t.right = cut.right;
            } else {
                t.top = cut.top;
                t.bottom = cut.bottom;
            }
        }
    }
    const bool H = IsHorizontal();
    UINT align = TA_LEFT;
    int x = t.left, y = t.top;
    switch (m_text_placement) {
    case 0:
        y = H ? t.top : t.bottom;
        break;
    case 2:
        if (t.right - t.left >= label.cx) {
            align = TA_CENTER;
            x = (t.left + t.right) / 2;
        } else
            y = H ? t.top : t.bottom;
        break;
    case 3:
    case 4: {
        const CGanttDrawManager* m = gantt_manager();
        y = H || (m && m->IsVertScalaReversed()) ? t.top : t.bottom;
        break;
    }
    default:
        align = TA_CENTER;
        x = (t.left + t.right) / 2;
    }
    const UINT old_align = ::SetTextAlign(dc, align);
    ::ExtTextOut(dc, x, y, m_text_placement == 2 || m_text_placement == 4 ? ETO_CLIPPED : 0, &t,
                 m_label.c_str(), static_cast<UINT>(m_label.size()), nullptr);
    ::SetTextAlign(dc, old_align);
    state.Restore();
}

void CWFTaskDo::DrawTracker(HDC dc, long, CDrawArea* pArea) {
    RECT r = GetRect(pArea);
    if (IsSummaryBar() && !IsBandRow()) {
        const long thickness = GetBarThickness();
        if (IsHorizontal())
            r.bottom = r.top + thickness;
        else
            r.right = r.left + thickness;
    }
    xtrack::DrawRectCorners(dc, r, 3, RGB(0, 0, 0xC8), true, false);
    const CTrackerUsageContext use(GetTracker(pArea), this);
    // The library's rectangle tracker draws its track items (the extra tools) in its Draw.
    if (HasTrackerExtraTools())
        if (auto* tracker = dynamic_cast<CSimpleRectTracker*>(use.GetTracker()))
            tracker->Draw(dc, this, 0, pArea);
}

void CWFTaskDo::HighLight(HDC dc, CDrawArea* pArea) {
    if (IsRoundedBar() && corner_size() > 0) {
        const int corners = static_cast<int>(corner_size());
        xdraw::DrawXorRoundRect(dc, GetRect(), SIZE{corners, corners});
        return;
    }
    const RECT r = GetRect(pArea);
    POINT points[20];
    const int n = GetOutline(points, pArea, r.left, r.top, r.right, r.bottom);
    xdraw::DrawXorPolyline(dc, points, n);
}

// ---- tracking

CTracker* CWFTaskDo::GetTracker(CDrawArea*) {
    CWFTaskTracker* chosen = &CWFTaskTracker::plain();
    const CDrawArea* area = GetShapeManager() ? GetShapeManager()->GetArea(-1) : nullptr;
    // The area's selection also holds what is selected with a bar (its descriptions, pinned
    // shapes): the bars selected are what count.
    int bars = 0;
    for (int i = 0; area && i < area->GetSelectionCount() && bars < 2; ++i)
        bars += dynamic_cast<const CWFTaskDo*>(area->GetSelectedAt(i)) ? 1 : 0;
    if (ShowsLinkHandles() && bars <= 1)
        chosen =
            bound_whole_number(sensor_value(8400)) != 0 ? &CWFTaskTracker::full() : &CWFTaskTracker::links();
    chosen->SetShape(this);
    return chosen;
}

vq_date CWFTaskDo::ShiftDate(vq_date date, long distance, CDrawArea*) {
    const CGanttDrawManager* m = gantt_manager();
    long x = 0, y = 0;
    if (!m || !m->TimeLoc2Logical(date, 0.0, x, y))
        return date;
    (IsHorizontal() ? x : y) += distance;
    vq_date found = date;
    double location = 0.0;
    m->Draw2TimeLoc(
        POINT{static_cast<LONG>(IsHorizontal() ? x : 0), static_cast<LONG>(IsHorizontal() ? 0 : y)}, found,
        location);
    return found;
}

bool CWFTaskDo::set_date_variables(const variant& start, const variant& end, const variant* change_duration) {
    qItem* item = m_server.GetServerItem();
    if (!item || item->is_deleted())
        return false;
    SetValue(start, start_variable);
    SetValue(end, end_variable);
    if (change_duration)
        SetValue(*change_duration, duration_variable);
    return true;
}

bool CWFTaskDo::ChangePosition(long hit, long position, long distance, CDrawArea* pArea) {
    const CGTLRect* bar = calculator().GetGTLRect(0);
    if (!bar)
        return false;
    CGTLRect copy = *bar; // the shape's own primitive stays as it is
    bool change_duration = false;
    const CGanttDrawManager* m = gantt_manager();
    const auto date_at = [&](long at) {
        vq_date d;
        double location = 0.0;
        if (m)
            m->Draw2TimeLoc(IsHorizontal() ? POINT{static_cast<LONG>(at), 0}
                                           : POINT{0, static_cast<LONG>(at)},
                            d, location);
        return d;
    };
    switch (hit) {
    case 1:
    case 16:
        copy.SetTopLeftTime(ShiftDate(copy.GetTopLeft().time, distance, pArea));
        copy.SetBottomRightTime(ShiftDate(copy.GetBottomRight().time, distance, pArea));
        break;
    case 17:
        copy.SetTopLeftTime(date_at(position));
        change_duration = true;
        break;
    case 18:
    case 19:
    case 22:
        copy.SetBottomRightTime(date_at(position));
        change_duration = true;
        break;
    default:
        return false;
    }
    const variant flag(change_duration);
    const vq_date end = copy.GetBottomRight().time;
    // The script writes the end as the bar reads it: the last day, where it comes from End.
    set_date_variables(
        variant(copy.GetTopLeft().time),
        variant(m_data.end_is_last_day && !end.IsNull() ? activity_span::last_day_of(end) : end), &flag);
    const bool ok = RunScript(date_change_script);
    ReadData();
    return ok;
}

bool CWFTaskDo::ChangeConstraintDate(long hit, long distance, CDrawArea* pArea) {
    const CGTLRect* span = calculator().GetGTLRect(1);
    if (!span || (hit != 260 && hit != 261))
        return false;
    CGTLRect copy = *span;
    if (hit == 260)
        copy.SetTopLeftTime(ShiftDate(copy.GetTopLeft().time, distance, pArea));
    else
        copy.SetBottomRightTime(ShiftDate(copy.GetBottomRight().time, distance, pArea));
    set_date_variables(variant(copy.GetTopLeft().time), variant(copy.GetBottomRight().time), nullptr);
    return RunScript(constraint_change_script); // the dates come back through 8022 and 8023
}

bool CWFTaskDo::OnBeginTracking(long nKind, CDrawArea* pArea) {
    m_track = POINT{0, 0};
    m_tracked_hit = nKind;
    if (nKind == 260 || nKind == 261) { // a constraint flag: the bar itself does not move
        CEntityDrawObject::OnBeginTracking(nKind, pArea);
        RunScript(begin_drag_script);
        BeforeMoveTaskStep(nKind);
        return true;
    }
    CGanttDrawManager* m = gantt_manager();
    // The chart's drag runs the begin script and readies the steps as it holds the change open.
    return m && m->begin_drag(m_nItem, nKind, m_track);
}

bool CWFTaskDo::Track(long dx, long dy, long nHitCode, CDrawArea* pArea) {
    const long d = IsHorizontal() ? dx : dy;
    if (nHitCode == 260 || nHitCode == 261)
        return ChangeConstraintDate(nHitCode, d, pArea);
    CGanttDrawManager* m = gantt_manager();
    if (!m || !m->is_dragging())
        return false;
    m_track.x += dx;
    m_track.y += dy;
    m->drag_to(m_track);
    return true;
}

bool CWFTaskDo::OnEndTracking(long nKind, CDrawArea* pArea) {
    if (m_tracked_hit == 260 || m_tracked_hit == 261) {
        if (calculator().GetGTLRect(0))
            OnDragEnded(m_tracked_hit);
        m_tracked_hit = 0;
        CEntityDrawObject::OnEndTracking(nKind, pArea);
        return true;
    }
    m_tracked_hit = 0;
    CGanttDrawManager* m = gantt_manager();
    if (!m || !m->is_dragging())
        return false;
    m->end_drag(nKind != 0);
    return true;
}

void CWFTaskDo::SetRect(const RECT& rect, CDrawArea*, long) {
    const CGanttDrawManager* m = gantt_manager();
    vq_date start, end;
    double location = 0.0;
    if (!m || !m->Draw2TimeLoc(POINT{rect.left, rect.top}, start, location) ||
        !m->Draw2TimeLoc(POINT{rect.right, rect.bottom}, end, location))
        return; // off the chart
    const variant no_change(std::int32_t{0});
    set_date_variables(variant(start), variant(end), &no_change);
    RunScript(date_change_script);
    for (const long id : {8000L, 8001L})
        if (const long idx = SensorIdToIdx(id); idx >= 0)
            SensorInvalidate_Idx(idx);
    ReadData();
}

void CWFTaskDo::place(const RECT& rect) {
    CEntityDrawObject::SetRect(rect);
}

void CWFTaskDo::row_span(long& first, long& last) const {
    const RECT r = GetRect();
    first = IsHorizontal() ? r.top : r.left;
    last = IsHorizontal() ? r.bottom : r.right;
}
