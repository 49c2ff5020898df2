#include "knobs_gantt_tools/Between_rows_shape.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/gantt_codes.h"
#include "figura/gdi_objects.h"
#include "figura/graphics_containers.h"
#include "vqcore/qvm_plugin.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

Graphics_pen default_separator() {
    return Graphics_pen{GetSysColor(COLOR_BTNSHADOW), 1, PS_SOLID};
}

void repaint(CFitClient* client, long, long, long, void*) {
    if (auto* band = dynamic_cast<Between_rows_shape*>(client))
        band->RedrawShape();
}

CShape* create_band(CShapeManager* manager) {
    return new (std::nothrow) Between_rows_shape(manager);
}

// Draw object 63 is made by the band's creator once the plug-ins are activated.
class Between_rows_shape_Creator_RegisterHelper : public Qvm_plugin {
public:
    int activate() override {
        Between_rows_shape::register_creator();
        return Qvm_plugin::activate();
    }
};
Between_rows_shape_Creator_RegisterHelper between_rows_shape_creator;

} // namespace

Between_rows_shape::Between_rows_shape(CShapeManager* pManager)
    : CEntityDrawObject(&sensor_class(), 2, pManager), m_separator(default_separator()) {
    sensor_set_sensor_class(&sensor_class());
    SetDOFlags(lines_shown, true);
    SetZOrder(z_order);
}

void Between_rows_shape::SetDocumentItem(qItem* pItem) {
    CEntityDrawObject::SetDocumentItem(pItem);
    SetItemValue(static_cast<std::int32_t>(sensor_number(3)));
    SetZOrder(z_order);
}

long Between_rows_shape::sensor_number(long id) {
    try {
        const variant v = SensorGetValue(id);
        if (v.GetType() == variant::vt_string)
            return std::atol(v.GetString().str().c_str());
        if (!v.IsEmpty())
            return static_cast<long>(Var2Double(v));
    } catch (...) {
        // a value without a number counts as 0
    }
    return 0;
}

Between_rows_shape::~Between_rows_shape() {
    if (m_calendar)
        m_calendar->remove_observer(this);
}

void Between_rows_shape::on_calendar_changed(Calendar_shape&) {}

void Between_rows_shape::on_calendar_gone(Calendar_shape& calendar) {
    if (m_calendar == &calendar)
        m_calendar = nullptr;
}

Calendar_shape* Between_rows_shape::ground_painter() {
    if (!sensor_number(2))
        return nullptr;
    if (!m_observing) {
        m_observing = true;
        CShapeManager* manager = GetShapeManager();
        for (CShape* shape = manager ? manager->get_first() : nullptr; shape;
             shape = manager->get_next(shape)) {
            if (shape->GetShapeKind() != Calendar_shape::shape_kind)
                continue;
            if (auto* calendar = dynamic_cast<Calendar_shape*>(shape)) {
                m_calendar = calendar;
                calendar->add_observer(this);
                break;
            }
        }
    }
    return m_calendar;
}

iSensor_class& Between_rows_shape::sensor_class() {
    static iSensor_class sensors(&CEntityDrawObject::base_sensor_class(), 3, 0, "Between_rows_shape",
                                 {
                                     {1, nullptr, 0x448, &repaint},
                                     {2, nullptr, 0x448, &repaint},
                                     {3, nullptr, 0x448, &repaint},
                                 });
    return sensors;
}

void Between_rows_shape::register_creator() {
    RegisterDrawObjectCreator(&create_band, object_id);
}

void Between_rows_shape::SetRect(const RECT& rect, CDrawArea*, long) {
    m_visible = rect;
}

RECT Between_rows_shape::GetRect(const CDrawArea* pArea, long) const {
    return pArea ? pArea->GetVisibleLogRect() : m_visible;
}

void Between_rows_shape::Draw(HDC dc, long, CDrawArea* pArea) {
    const Graphics_container* container = graphics_container_of(GetShapeManager());
    const Graphics_container_holder* host = container ? container->get_host() : nullptr;
    const Graphics_rows* rows = host ? host->get_container_rows() : nullptr;
    if (rows)
        paint(dc, *rows, GetRect(pArea), pArea);
}

bool Between_rows_shape::OnEvent(long nCode, long a, long b) {
    if (nCode != gantt_event::row_separator_style)
        return CEntityDrawObject::OnEvent(nCode, a, b);
    // The sender's record, read at once and not kept.
    const auto* record =
        reinterpret_cast<const Gantt_separator_style*>(a); // NOLINT(performance-no-int-to-ptr)
    if (record && (record->flags & Gantt_separator_style::valid)) {
        SetDOFlags(lines_shown, record->hidden == 0);
        m_separator.colour = record->colour & 0xFFFFFF;
        m_separator.style = record->style;
        m_separator.width = record->width;
    } else {
        SetDOFlags(lines_shown, true);
        m_separator = default_separator();
    }
    return true;
}

void Between_rows_shape::paint_rows(HDC dc, const Graphics_rows& rows, const RECT& visible) {
    RECT area;
    if (::IntersectRect(&area, &visible, &m_visible))
        paint(dc, rows, area, nullptr);
}

void Between_rows_shape::paint(HDC dc, const Graphics_rows& rows, const RECT& area, CDrawArea* pArea) {
    if (::IsRectEmpty(&area))
        return;
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    const bool across = rows.across;
    // A repaint of a strip meets a few of the rows: the others' grounds and edges are not drawn at all.
    RECT clip{};
    if (::GetClipBox(dc, &clip) == NULLREGION) {
        ::RestoreDC(dc, saved);
        return;
    }
    const std::int32_t lo = across ? clip.left : clip.top, hi = across ? clip.right : clip.bottom;
    const auto edge = [&](std::int32_t at) {
        if (at < lo || at >= hi)
            return;
        if (across) {
            ::MoveToEx(dc, at, area.top, nullptr);
            ::LineTo(dc, at, area.bottom);
        } else {
            ::MoveToEx(dc, area.left, at, nullptr);
            ::LineTo(dc, area.right, at);
        }
    };
    const bool plain_lines = !separators_hidden();
    const auto select = [&](const Graphics_pen& pen) { gdi.SetPen(dc, pen.style, pen.width, pen.colour); };
    bool any_drawn = false;
    std::int32_t last_edge = 0;
    bool special_before = true; // the first plain line selects the band's pen
    Calendar_shape* painter = ground_painter();
    for (const Graphics_row& row : rows.rows) {
        if (!(row.ground & Graphics_row::transparent) && row.end > lo && row.start < hi) {
            const RECT r = across ? RECT{row.start, area.top, row.end, area.bottom}
                                  : RECT{area.left, row.start, area.right, row.end};
            if (painter) {
                painter->fill_with_color_where_pattern_is_transparent(dc, r, row.ground, 0, pArea);
            } else {
                win32::fill_solid(dc, r, row.ground);
            }
            ::SetBkMode(dc, TRANSPARENT);
        }
        // A row of no height shares its edge with the next: the edge is drawn once.
        const bool to_draw = !any_drawn || row.start != last_edge;
        if (row.own_line)
            select(row.line);
        else if (plain_lines && special_before)
            select(m_separator);
        if (to_draw && (row.own_line || plain_lines)) {
            edge(row.start);
            any_drawn = true;
        }
        special_before = row.own_line;
        last_edge = row.start;
    }
    // The closing line under the last row, or along the rows' origin when there are none.
    if (plain_lines) {
        if (special_before)
            select(m_separator);
        edge(rows.rows.empty() ? rows.header_end : rows.rows.back().end);
    }
    ::RestoreDC(dc, saved);
}
