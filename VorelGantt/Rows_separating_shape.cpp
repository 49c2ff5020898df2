#include "VorelGantt/Rows_separating_shape.h"

#include "VorelGantt/CGanttDrawManager.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/gdi_objects.h"
#include "vqkernel/sensors.h"

namespace {

// The events carry the address of a record that lives for the call.
template <class T> const T* event_record(long value) noexcept {
    return reinterpret_cast<const T*>(value); // NOLINT(performance-no-int-to-ptr)
}

} // namespace

void Rows_separating_shape::OnRepaintSensor(long, long, long, void*) {
    if (CShapeManager* manager = GetShapeManager())
        manager->RedrawRects(CShapeUpdateInfo(this));
}

iSensor_class& Rows_separating_shape::sensor_class() {
    static iSensor_class sensors(
        &CEntityDrawObject::base_sensor_class(), 1, 0, "Rows_separating_shape",
        {
            {1, nullptr, 1096, &sensor_calls<&Rows_separating_shape::OnRepaintSensor>},
        });
    return sensors;
}

Rows_separating_shape::Rows_separating_shape(iSensor_class* sensors, CShapeManager* manager)
    : CEntityDrawObject(sensors ? sensors : &sensor_class(), data_layer, manager) {}

Rows_separating_shape::~Rows_separating_shape() = default;

void Rows_separating_shape::SetDocumentItem(qItem* item) {
    CShape::SetDocumentItem(item);
    SetZOrder(z_order);
}

bool Rows_separating_shape::rows_stacked() const {
    // The chart's quantity (time, or location in location mode) runs along x unless the chart lies
    // across: then the rows stand side by side.
    const auto* chart = dynamic_cast<const CGanttDrawManager*>(GetShapeManager());
    return !chart || !chart->is_across();
}

Rows_separating_shape::Kept_band Rows_separating_shape::make_band(const Band& band) const {
    Kept_band kept;
    kept.rect = rows_stacked() ? RECT{0, band.pos, 0, band.pos + band.size}
                               : RECT{band.pos, 0, band.pos + band.size, 0};
    kept.flags = band_fresh;
    return kept;
}

long Rows_separating_shape::live_position(long index) const noexcept {
    if (index < 0 || index >= static_cast<long>(m_bands.size()))
        return -1;
    long live = 0;
    for (std::size_t i = 0; i < m_bands.size(); ++i) {
        if (m_bands[i].flags & band_removed)
            continue;
        if (live == index)
            return static_cast<long>(i);
        ++live;
    }
    return -1;
}

RECT Rows_separating_shape::GetRect(const CDrawArea* area, long) const {
    return area ? area->GetVisibleLogRect() : RECT{0, 0, 0, 0};
}

void Rows_separating_shape::tidy() {
    m_clean = true;
    std::vector<Kept_band> kept;
    kept.reserve(m_bands.size());
    for (Kept_band band : m_bands) {
        if (band.flags & band_removed)
            continue;
        band.flags = static_cast<std::uint8_t>(band.flags & ~band_fresh);
        kept.push_back(band);
    }
    m_bands = std::move(kept);
}

bool Rows_separating_shape::OnEvent(long code, long a, long b) {
    const bool stacked = rows_stacked();
    auto pos_of = [stacked](RECT& r) -> LONG& { return stacked ? r.top : r.left; };
    auto end_of = [stacked](RECT& r) -> LONG& { return stacked ? r.bottom : r.right; };
    switch (code) {
    case event_insert_front:
    case event_append: {
        const auto* band = event_record<Band>(a);
        if (!band)
            return false;
        const Kept_band kept = make_band(*band);
        if (code == event_insert_front)
            m_bands.insert(m_bands.begin(), kept);
        else
            m_bands.push_back(kept);
        m_clean = false;
        return true;
    }
    case event_remove_first:
    case event_remove_last: {
        const long live = live_position(code == event_remove_first ? 0 : -1);
        long at = live;
        if (code == event_remove_last)
            for (long i = static_cast<long>(m_bands.size()) - 1; i >= 0 && at < 0; --i)
                if (!(m_bands[static_cast<std::size_t>(i)].flags & band_removed))
                    at = i;
        if (at >= 0) {
            m_bands[static_cast<std::size_t>(at)].flags |= band_removed;
            m_clean = false;
        }
        return true;
    }
    case event_move:
    case event_resize:
    case event_set: {
        if (code == event_set && !b)
            return true;
        const long at = live_position(a);
        if (at < 0)
            return true;
        RECT& r = m_bands[static_cast<std::size_t>(at)].rect;
        const LONG size = end_of(r) - pos_of(r);
        if (code == event_move) {
            pos_of(r) += static_cast<LONG>(b);
            end_of(r) = pos_of(r) + size;
        } else if (code == event_resize) {
            end_of(r) = pos_of(r) + static_cast<LONG>(b);
        } else {
            const auto* band = event_record<Band>(b);
            pos_of(r) = band->pos;
            end_of(r) = band->pos + band->size;
        }
        RedrawShape();
        return true;
    }
    case event_insert_at: {
        const auto* band = event_record<Band>(b);
        if (!band)
            return false;
        if (a >= 0 && a < static_cast<long>(m_bands.size())) {
            m_bands.insert(m_bands.begin() + a, make_band(*band));
            m_clean = false;
        }
        return true;
    }
    case event_remove_at:
        if (a >= 0 && a < static_cast<long>(m_bands.size())) {
            if (b & 2)
                m_bands.erase(m_bands.begin() + a);
            else
                m_bands[static_cast<std::size_t>(a)].flags |= band_removed;
            m_clean = false;
        }
        return true;
    case event_style: {
        const auto* style = event_record<Style_record>(a);
        if (style && (style->flags & 2)) {
            m_do_flags = style->visible ? (m_do_flags | do_flag_shown) : (m_do_flags & ~do_flag_shown);
            m_pen.lopnStyle = static_cast<UINT>(style->style);
            m_pen.lopnWidth = POINT{style->width, 0};
            m_pen.lopnColor = style->colour;
        } else {
            m_do_flags |= do_flag_shown;
            m_pen.lopnStyle = PS_SOLID;
            m_pen.lopnWidth = POINT{1, 0};
            m_pen.lopnColor = ::GetSysColor(COLOR_BTNSHADOW);
        }
        return true;
    }
    default:
        return CEntityDrawObject::OnEvent(code, a, b);
    }
}

void Rows_separating_shape::Draw(HDC dc, long, CDrawArea* area) {
    if (!m_clean)
        tidy();
    if (m_bands.empty() || !(m_do_flags & do_flag_shown))
        return;
    const RECT visible = GetRect(area);
    const float zoom = area ? area->GetZoom() : 1.0f;
    auto logical = [zoom](LONG himetric) { return static_cast<int>(convHimetric2DP(himetric, zoom)); };
    gdi.SetPen(dc, m_pen);
    const bool stacked = rows_stacked();
    auto line_at = [&](LONG at) {
        const int p = logical(at);
        if (stacked) {
            ::MoveToEx(dc, visible.left, p, nullptr);
            ::LineTo(dc, visible.right, p);
        } else {
            ::MoveToEx(dc, p, visible.top, nullptr);
            ::LineTo(dc, p, visible.bottom);
        }
    };
    for (const Kept_band& band : m_bands)
        line_at(stacked ? band.rect.top : band.rect.left);
    const RECT& last = m_bands.back().rect;
    line_at(stacked ? last.bottom : last.right);
}
