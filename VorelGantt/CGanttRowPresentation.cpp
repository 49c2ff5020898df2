#include "VorelGantt/CGanttRowPresentation.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CWFTaskDo.h"
#include "VorelGantt/gantt_chart.h"
#include "VorelGantt/sensor_text.h"

#include "figura/CEntityViewContext.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vorel_gantt {

long row_style_number(const variant& v) {
    if (v.GetType() == variant::vt_item) {
        // The item's number, never its address.
        const qItem* item = v.GetItem();
        return item != nullptr && !item->is_deleted() ? static_cast<long>(item->get_id_lo()) : 0;
    }
    return bound_whole_number(v);
}

} // namespace vorel_gantt

iSensor_class& CGanttRowPresentation::sensor_class() {
    static iSensor_class sensors(
        nullptr, 3, 0, "CGanttRowPresentation",
        {
            {font_sensor, nullptr, 72, &sensor_calls<&CGanttRowPresentation::OnValueChanged>},
            {pen_sensor, nullptr, 72, &sensor_calls<&CGanttRowPresentation::OnValueChanged>},
            {band_sensor, nullptr, 72, &sensor_calls<&CGanttRowPresentation::OnValueChanged>},
        });
    return sensors;
}

CGanttRowPresentation::CGanttRowPresentation(iSensor_class* derived) : CFitClient(1, -1, 0, 0) {
    sensor_set_sensor_class(&sensor_class(), derived);
}

CGanttRowPresentation::~CGanttRowPresentation() {
    link(nullptr, 0);
}

void CGanttRowPresentation::SetUp(long id, qItem* source, long template_id, CGanttChart* chart) {
    m_id = id;
    m_chart = chart;
    if (template_id != 0)
        qEngine_resources::instance().fetch_templates().SetSensorsExpression(template_id, *this);
    if (source != nullptr) {
        m_server.SetServerItem(source);
        link(&m_server, 0);
    }
    Read();
}

void CGanttRowPresentation::Read() {
    Gantt_row_presentation look;
    vorel_gantt::read_presentation_font(vorel_gantt::sensor_text(*this, font_sensor), look);
    vorel_gantt::read_presentation_pen(vorel_gantt::sensor_text(*this, pen_sensor), look);
    // A band value that is empty reads as 0: black.
    if (!SensorGetExpression(band_sensor).empty()) {
        long colour = 0;
        try {
            colour = bound_whole_number(SensorGetValue(band_sensor));
        } catch (...) {
            colour = -1; // a value that cannot be worked out: no band
        }
        vorel_gantt::read_presentation_band(colour, look);
    }
    m_look = look;
}

void CGanttRowPresentation::OnValueChanged(long, long, long, void*) {
    Read();
    if (m_chart != nullptr)
        m_chart->Invalidate();
}

int CGanttRowPresentation::Evaluate(variant& result, std::string_view expression, std::string_view context,
                                    long flags) {
    // A presentation is no shape: the view names the chart's drawing alone.
    CEntityViewContext view(m_chart != nullptr ? m_chart->Manager() : nullptr, nullptr, flags);
    return CFitClient::Evaluate(result, expression, context, flags);
}

HFONT CGanttRowPresentation::Font() {
    if (m_font && !(m_font_made == m_look.font))
        m_font.reset();
    if (!m_font) {
        m_font.reset(vorel_gantt::create_gantt_font(m_look.font));
        m_font_made = m_look.font;
    }
    return m_font.get();
}

iSensor_class& CGanttRowStyleWatch::sensor_class() {
    static iSensor_class sensors(
        nullptr, 1, 0, "CGanttRowStyleWatch",
        {{style_sensor, nullptr, 8, &sensor_calls<&CGanttRowStyleWatch::OnValueChanged>}});
    return sensors;
}

CGanttRowStyleWatch::CGanttRowStyleWatch(const std::string& expression, qItem* item, CGanttChart* chart)
    : CFitClient(1, -1, 0, 0), m_chart(chart) {
    sensor_set_sensor_class(&sensor_class());
    SensorSetExpression(style_sensor, expression);
    m_server.SetServerItem(item);
    link(&m_server, 0);
    Read();
}

CGanttRowStyleWatch::~CGanttRowStyleWatch() {
    link(nullptr, 0);
}

void CGanttRowStyleWatch::Read() {
    try {
        m_id = vorel_gantt::row_style_number(SensorGetValue(style_sensor));
    } catch (...) {
        m_id = 0; // an item the expression does not fit (a group's) names no style
    }
}

void CGanttRowStyleWatch::OnValueChanged(long, long, long, void*) {
    const long was = m_id;
    Read();
    if (m_id != was && m_chart != nullptr)
        m_chart->Invalidate();
}
