#include "VorelGantt/CWFTaskDo.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CWFTaskTracker.h"
#include "VorelGantt/gantt_axis.h"

#include "figura/activity_span.h"
#include "figura/blend.h"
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

namespace {

// The handlers of the bar's bound values: what moves the bar, what changes its progress (the progress
// line follows), and what changes only its look.
void on_position(CFitClient* client, long, long, long, void*) {
    if (auto* task = dynamic_cast<CWFTaskDo*>(client))
        task->OnSensorChanged(false);
}

void on_progress(CFitClient* client, long, long, long, void*) {
    if (auto* task = dynamic_cast<CWFTaskDo*>(client))
        task->OnSensorChanged(true);
}

void on_look(CFitClient* client, long, long, long, void*) {
    if (auto* task = dynamic_cast<CWFTaskDo*>(client))
        task->OnSensorChanged(false);
}

// The label and its font and style come again with any of the look's values; the display switches,
// the images and the style values with their own. Each then reads the bar again and redraws it.
void on_style(CFitClient* client, long, long, long, void*) {
    if (auto* task = dynamic_cast<CWFTaskDo*>(client)) {
        task->OnTextSensor();
        task->OnSensorChanged(false);
    }
}

void on_text(CFitClient* client, long, long, long, void*) {
    if (auto* task = dynamic_cast<CWFTaskDo*>(client)) {
        task->OnTextSensor();
        task->OnSensorChanged(false);
    }
}

void on_display(CFitClient* client, long, long, long, void*) {
    if (auto* task = dynamic_cast<CWFTaskDo*>(client)) {
        task->OnDisplaySensor();
        task->OnSensorChanged(false);
    }
}

void on_image(CFitClient* client, long, long, long, void*) {
    if (auto* task = dynamic_cast<CWFTaskDo*>(client)) {
        task->OnImageSensor();
        task->OnSensorChanged(false);
    }
}

void on_style_values(CFitClient* client, long, long, long, void*) {
    if (auto* task = dynamic_cast<CWFTaskDo*>(client)) {
        task->OnStyleValuesSensor();
        task->OnSensorChanged(false);
    }
}

} // namespace

long bound_whole_number(const variant& v) {
    if (v.IsEmpty())
        return 0;
    try {
        if (v.GetType() == variant::vt_string)
            return std::atol(v.GetString().str().c_str());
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
    if (CGanttDrawManager* m = gantt_manager())
        m->PutEvent(gantt_event::task_removed, this);
}

iSensor_class& CWFTaskDo::sensor_class() {
    // Flags as the kernel takes them: 4 a value that places the bar, 8 one that changes its look,
    // 129 and 1 an expression only read when wanted (the scripts, the switches of the tracker).
    static iSensor_class sensors("CWFTaskDo", &CEntityDrawObject::base_sensor_class(),
                                 {
                                     {8000, nullptr, 4, &on_position}, {8001, nullptr, 4, &on_position},
                                     {8002, nullptr, 4, &on_position}, {8003, nullptr, 4, &on_position},
                                     {8004, nullptr, 8, &on_position}, {8009, nullptr, 8, &on_position},
                                     {8010, nullptr, 8, &on_progress}, {8026, nullptr, 8, &on_progress},
                                     {8027, nullptr, 8, &on_progress}, {8011, nullptr, 8, &on_style},
                                     {8062, nullptr, 8, &on_style},    {8028, nullptr, 8, &on_style},
                                     {8029, nullptr, 8, &on_style},    {8012, nullptr, 8, &on_position},
                                     {8014, nullptr, 8, &on_progress}, {8022, nullptr, 4, &on_position},
                                     {8023, nullptr, 4, &on_position}, {8030, nullptr, 8, &on_text},
                                     {8031, nullptr, 8, &on_text},     {8033, nullptr, 8, &on_text},
                                     {8032, nullptr, 8, &on_text},     {8035, nullptr, 8, &on_text},
                                     {8036, nullptr, 8, &on_text},     {8037, nullptr, 8, &on_style},
                                     {8038, nullptr, 8, &on_style},    {8039, nullptr, 8, &on_text},
                                     {8040, nullptr, 8, &on_text},     {8041, nullptr, 8, &on_text},
                                     {8200, nullptr, 8, &on_style},    {8201, nullptr, 8, &on_style},
                                     {8202, nullptr, 8, &on_style},    {8203, nullptr, 8, &on_style},
                                     {8204, nullptr, 8, &on_style},    {8050, nullptr, 8, &on_style},
                                     {8049, nullptr, 8, &on_style},    {8051, nullptr, 8, &on_look},
                                     {8052, nullptr, 8, &on_look},     {8053, nullptr, 8, &on_look},
                                     {8054, nullptr, 8, &on_look},     {8008, nullptr, 8, &on_style},
                                     {8005, nullptr, 129, nullptr},    {8006, nullptr, 129, nullptr},
                                     {8007, nullptr, 129, nullptr},    {8024, nullptr, 129, nullptr},
                                     {8900, nullptr, 129, nullptr},    {8901, nullptr, 129, nullptr},
                                     {8902, nullptr, 129, nullptr},    {8060, nullptr, 8, &on_display},
                                     {9201, nullptr, 8, &on_display},  {9202, nullptr, 8, &on_display},
                                     {9200, nullptr, 8, &on_display},  {8600, nullptr, 8, &on_display},
                                     {8601, nullptr, 8, &on_display},  {8080, nullptr, 8, &on_image},
                                     {8081, nullptr, 8, &on_image},    {8061, nullptr, 8, &on_display},
                                     {8020, nullptr, 8, &on_display},  {8021, nullptr, 8, &on_display},
                                     {8300, nullptr, 8, &on_display},  {8303, nullptr, 8, &on_display},
                                     {8301, nullptr, 8, &on_display},  {8302, nullptr, 8, &on_display},
                                     {8025, nullptr, 8, &on_display},  {8380, nullptr, 8, &on_display},
                                     {8400, nullptr, 8, &on_display},  {8401, nullptr, 8, &on_style},
                                     {8402, nullptr, 8, &on_style},    {8960, nullptr, 8, &on_style},
                                     {8964, nullptr, 8, &on_look},     {8965, nullptr, 8, &on_look},
                                     {8966, nullptr, 8, &on_look},     {8970, nullptr, 8, &on_look},
                                     {8971, nullptr, 8, &on_look},     {8972, nullptr, 8, &on_look},
                                     {8973, nullptr, 8, &on_look},     {9001, nullptr, 8, &on_look},
                                     {9100, nullptr, 8, &on_display},  {9500, nullptr, 129, nullptr},
                                     {9600, nullptr, 8, &on_look},     {10105, nullptr, 1, nullptr},
                                     {10106, nullptr, 1, nullptr},     {9601, nullptr, 1, nullptr},
                                     {9602, nullptr, 1, nullptr},      {8260, nullptr, 8, &on_style_values},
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
    SetDocumentItem(item); // what the program's tools read the activity by
    if (!item)
        return;
    bind_template();
    link(&m_server, 0);
    // The task is there to be drawn: the chart's progress line takes it in.
    RefreshAll();
}

CWFTaskDo::Style_values CWFTaskDo::parse_style_values(const char* text) {
    Style_values v;
    if (!text)
        return v;
    v.fill_colour = ExtractLongSubValue(text, 0, ';');
    v.hatch_style = ExtractLongSubValue(text, 2, ';');
    v.hatch_colour = ExtractLongSubValue(text, 3, ';');
    v.line_size = static_cast<double>(ExtractLongSubValue(text, 4, ';'));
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
    if (CGanttDrawManager* m = gantt_manager())
        m->PutEvent(gantt_event::task_refreshed, this);
}

void CWFTaskDo::OnDisplaySensor() {
    ReadDisplaySettings();
}

void CWFTaskDo::OnImageSensor() {
    ReadDisplaySettings();
    OnTextSensor();
}

void CWFTaskDo::OnTextSensor() {
    ReadFont();
    ReadText();
}

void CWFTaskDo::OnStyleValuesSensor() {
    ReadStyleValues();
    OnTextSensor();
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
    ReadData();
    if (CGanttDrawManager* m = gantt_manager())
        m->PutEvent(progress ? gantt_event::task_progress_changed : gantt_event::task_layer_invalidated,
                    this);
}

void CWFTaskDo::ReadData() {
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
    if (!IsLocationMode()) {
        const auto moment = [&](long id) {
            const variant v = sensor_value(id);
            return v.GetType() == variant::vt_date ? v.GetDate() : vq_date();
        };
        m_data.show_total_float = bound_whole_number(sensor_value(8301)) != 0;
        m_data.show_free_float = bound_whole_number(sensor_value(8302)) != 0;
        if (m_data.show_total_float) {
            m_data.total_float_start = moment(8051);
            m_data.total_float_end = moment(8052);
        }
        if (m_data.show_free_float) {
            m_data.free_float_start = moment(8053);
            m_data.free_float_end = moment(8054);
        }
    }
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

bool CWFTaskDo::IsLocationMode() const {
    const CGanttDrawManager* m = gantt_manager();
    return m && m->IsLocationMode();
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
    draw_bar(dc);
    draw_floats(dc);
    DrawTaskSteps(dc, nFlags, pArea);
}

void CWFTaskDo::draw_floats(HDC dc) {
    const CGanttDrawManager* m = gantt_manager();
    if (!m || !IsTimeMode() || IsLocationMode() || (!m_data.show_total_float && !m_data.show_free_float))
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
    if (m_data.show_total_float && !m_data.total_float_start.IsNull() && !m_data.total_float_end.IsNull()) {
        const LONG t0 = axis.at(m_data.total_float_start), t1 = axis.at(m_data.total_float_end);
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
    if (m_data.show_free_float && !m_data.free_float_start.IsNull() && !m_data.free_float_end.IsNull()) {
        const LONG c = std::max<LONG>(1, ::convHimetric2DP(160) / 2);
        box(axis.at(m_data.free_float_start), r0, c);
        box(r1, axis.at(m_data.free_float_end), c);
    }
}

void CWFTaskDo::draw_bar(HDC dc) {
    const RECT r = GetRect();
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const Gantt_settings s = gantt_manager() ? gantt_manager()->settings() : Gantt_settings{};
    const Outline kind = outline_kind();
    if (kind != Outline::bar) {
        // A milestone, a summary or a bracket: its outline filled, without rounding or progress.
        POINT points[8];
        RECT box = r;
        if (kind == Outline::milestone) // the diamond stands on the rectangle's middle
            box.left = r.left + (r.right - r.left) / 2 - (r.bottom - r.top + 1) / 2;
        const int n = outline(box, kind, IsHorizontal(), IsScaleForward(), points);
        const COLORREF colour = kind == Outline::milestone ? s.milestone_colour : frame_colour();
        gdi.SetPen(dc, PS_SOLID, 1, colour);
        gdi.SetBrush(dc, kind == Outline::milestone ? colour : fill_colour());
        ::Polygon(dc, points, n - 1);
        return;
    }
    const COLORREF fill = fill_colour();
    // Rounded corners: an ellipse of that share of the bar's thickness.
    const LONG thickness = IsHorizontal() ? r.bottom - r.top : r.right - r.left;
    const int round = static_cast<int>(thickness * s.corner_radius / 100);
    if (s.shadow) {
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
        if (s.gradient)
            Gradient_mgr::instance().draw_color_gradient_shaded(target, fill, 50, r, IsHorizontal() ? 34 : 33,
                                                                0, 1);
        else {
            win32::fill_solid(target, r, fill);
        }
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
            gdi.SetPen(target, PS_SOLID, 1, frame_colour());
            ::SelectObject(target, ::GetStockObject(NULL_BRUSH));
            ::RoundRect(target, r.left, r.top, r.right, r.bottom, round, round);
            return;
        }
        win32::frame_solid(target, r, frame_colour());
    };
    if (s.fade_alpha > 0) {
        CBlendDC blend(dc, s.fade_alpha, r);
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
