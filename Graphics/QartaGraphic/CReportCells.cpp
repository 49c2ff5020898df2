#include "CReportCells.h"

#include "shape_support.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "vqcore/number_text.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

win32::Font make_font(long points, float zoom, int escapement) {
    LOGFONTA font{};
    font.lfHeight = -std::max(1L, std::lround((points > 0 ? points : 8) * 96.0 / 72.0 * zoom));
    font.lfWeight = 400;
    font.lfEscapement = escapement;
    font.lfOrientation = escapement;
    std::snprintf(font.lfFaceName, sizeof(font.lfFaceName), "%s", "Arial");
    return win32::Font{::CreateFontIndirect(&font)};
}

} // namespace

// ---- text cell ----

iSensor_class& CTextCellDo::text_sensor_class() {
    constexpr auto look = &sensor_calls<&CTextCellDo::OnLookChanged>;
    static iSensor_class sensors(
        "CTextCellDo", &CRectFrameDo::frame_sensor_class(),
        {{TC_TEXT, nullptr, 8, look}, {TC_SIZE, nullptr, 8, look}, {TC_COLOR, nullptr, 8, look}});
    return sensors;
}

CTextCellDo::CTextCellDo(CShapeManager* pManager) : CTextCellDo(&text_sensor_class(), pManager) {}

CTextCellDo::CTextCellDo(iSensor_class* pSensorClass, CShapeManager* pManager)
    : CRectFrameDo(pSensorClass != nullptr ? pSensorClass : &text_sensor_class(), data_layer, pManager),
      m_pComponent(new (std::nothrow) CTextComponent(nullptr, this)) {
    SetDrawerKind(drawer_kind);
}

CTextCellDo::~CTextCellDo() = default;

void CTextCellDo::OnBound(CFitServer&) {
    OnLookChanged();
}

void CTextCellDo::OnLookChanged() {
    if (m_pComponent) {
        m_pComponent->ActualizeCellGraphics(sensor_long(SensorGetValue(TC_SIZE)),
                                            static_cast<COLORREF>(sensor_long(SensorGetValue(TC_COLOR))));
        const variant text = SensorGetValue(TC_TEXT);
        m_pComponent->ActualizeCellText(text.IsEmpty() ? std::string() : text.ToString().str());
    }
    RedrawShape();
}

void CTextCellDo::Draw(HDC dc, long nFlags, CDrawArea* pArea) {
    if (m_pComponent)
        m_pComponent->Draw(dc, nFlags, pArea);
}

bool CTextCellDo::getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) {
    if (CRectFrameDo::getProperty(nId, out, pPoint, pArea))
        return true;
    switch (nId) {
    case prop_text_cell:
        // The text cell itself stays the component's: a script's value holds its text.
        if (m_pComponent)
            out = variant(m_pComponent->GetTextCell().text.c_str());
        return true;
    case prop_uniform_edge_style:
        out = variant(false);
        return true;
    default:
        return nId > prop_uniform_edge_style && nId <= prop_last_cell_property;
    }
}

// ---- picture cell ----

iSensor_class& CPictureCellDo::picture_sensor_class() {
    constexpr auto source = &sensor_calls<&CPictureCellDo::OnSourceChanged>;
    static iSensor_class sensors("CPictureCellDo", &CRectFrameDo::frame_sensor_class(),
                                 {{PC_SOURCE, nullptr, 8, source}});
    return sensors;
}

CPictureCellDo::CPictureCellDo(CShapeManager* pManager)
    : CRectFrameDo(&picture_sensor_class(), data_layer, pManager),
      m_pComponent(new (std::nothrow) CPictureComponent(nullptr, this)) {
    // Its kind names the picture's tracker; the frame's own tracker still draws the handles.
    SetTrackerKind(tracker_kind);
}

CPictureCellDo::~CPictureCellDo() = default;

void CPictureCellDo::ReadData() {
    RedrawShape();
    CRectFrameDo::ReadData();
}

void CPictureCellDo::OnBound(CFitServer&) {
    OnSourceChanged();
}

void CPictureCellDo::OnSourceChanged() {
    if (!m_pComponent)
        return;
    const variant v = SensorGetValue(PC_SOURCE);
    m_pComponent->SetSource(v.IsEmpty() ? std::string() : v.ToString().str());
    RedrawShape();
}

void CPictureCellDo::Draw(HDC dc, long nFlags, CDrawArea* pArea) {
    if (m_pComponent)
        m_pComponent->Draw(dc, nFlags, pArea);
}

// ---- ruler ----

iSensor_class& CReportRulerDo::ruler_sensor_class() {
    constexpr auto look = &sensor_calls<&CReportRulerDo::OnLookChanged>;
    static iSensor_class sensors("CReportRulerDo", &CRectFrameDo::frame_sensor_class(),
                                 {{RR_VERTICAL, nullptr, 129, nullptr},
                                  {RR_MAJOR, nullptr, 8, look},
                                  {RR_MEDIUM, nullptr, 8, look},
                                  {RR_MINOR, nullptr, 8, look},
                                  {12, nullptr, 8, look},
                                  {RR_MEDIUM_COLOR, nullptr, 8, look},
                                  {RR_MINOR_COLOR, nullptr, 8, look},
                                  {RR_MAJOR_LENGTH, nullptr, 8, look},
                                  {RR_MEDIUM_LENGTH, nullptr, 8, look},
                                  {RR_MINOR_LENGTH, nullptr, 8, look},
                                  {RR_BASE_COLOR, nullptr, 8, look},
                                  {RR_CAPTION_1, nullptr, 8, look},
                                  {RR_CAPTION_2, nullptr, 8, look}});
    return sensors;
}

CReportRulerDo::CReportRulerDo(CShapeManager* pManager)
    : CRectFrameDo(&ruler_sensor_class(), data_layer, pManager) {}

std::vector<long> CReportRulerDo::TickPositions(long step, long length, long from, long to) {
    std::vector<long> ticks;
    if (step <= 0 || length <= step)
        return ticks;
    const long first = std::max(step, (std::max(from, 0L) + step - 1) / step * step);
    const long last = std::min(length, to);
    for (long p = first; p < last; p += step)
        ticks.push_back(p);
    return ticks;
}

std::string CReportRulerDo::FormatRulerLabel(long k, long step) {
    if (k == 0)
        return std::string();
    if (step % 1000 == 0)
        return std::to_string(k * (step / 1000));
    return number_text::format_fixed(step * 0.001 * static_cast<double>(k), 1);
}

std::string CReportRulerDo::FormatLength(long length) {
    return number_text::format_fixed(static_cast<double>(length) * 0.001, 2);
}

CReportRulerDo::Caption_layout CReportRulerDo::LayoutCaptions(int H, int h1, int h2, bool has1, bool has2) {
    if (has1 && has2 && H >= h1 + h2 + 3) {
        const int gap = (H - h1 - h2) / 3;
        return Caption_layout{2, gap, H - gap - h2};
    }
    const int h = has1 ? h1 : h2;
    return Caption_layout{has1 || has2 ? 1 : 0, (H - h) / 2, 0};
}

void CReportRulerDo::Draw(HDC dc, long, CDrawArea* pArea) {
    const bool vertical = sensor_long(SensorGetValue(RR_VERTICAL)) != 0;
    const long L = sensor_long(SensorGetValue(vertical ? RF_CY : RF_CX));
    const RECT D = GetRect(pArea);
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    const win32::Font font = make_font(8, zoom, vertical ? 900 : 0);
    const win32::Selection selected_font(dc, font.get());
    const COLORREF base = static_cast<COLORREF>(sensor_long(SensorGetValue(RR_BASE_COLOR)));
    if (L < 0) {
        const std::string text = FormatLength(L);
        SIZE size{0, 0};
        ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
        ::ExtTextOut(dc, D.left + (D.right - D.left - size.cx) / 2, D.top + (D.bottom - D.top - size.cy) / 2,
                     ETO_OPAQUE, &D, text.c_str(), static_cast<UINT>(text.size()), nullptr);
        return;
    }
    win32::fill_solid(dc, D, base);
    // The tick band: the 9.5 mm next to the far edge, with the captions in what is left when that is at
    // least 4.5 mm; a thinner ruler is all tick band.
    const RECT R = GetHimetricRect();
    const long thickness_data = vertical ? R.right - R.left : R.bottom - R.top;
    const long band_data = thickness_data >= 950 + 450 ? 950 : thickness_data;
    const long band = std::max(1L, convHimetric2DP(band_data, zoom));
    RECT T = D;
    if (vertical)
        T.left = static_cast<LONG>(std::max<long>(D.left, D.right - band));
    else
        T.top = static_cast<LONG>(std::max<long>(D.top, D.bottom - band));
    RECT inner = T;
    ::InflateRect(&inner, -2, -2);
    win32::fill_solid(dc, inner, RGB(250, 250, 250));
    // Only the ticks that fall inside the device clip are drawn.
    RECT clip{};
    ::GetClipBox(dc, &clip);
    const long origin = vertical ? R.top : R.left;
    const long device_origin = vertical ? D.top : D.left;
    const long seen_from =
        static_cast<long>(convDP2Himetric((vertical ? clip.top : clip.left) - device_origin, zoom)) - 1;
    const long seen_to =
        static_cast<long>(convDP2Himetric((vertical ? clip.bottom : clip.right) - device_origin, zoom)) + 1;
    struct Scale {
        long on, step, colour, length;
    } scales[] = {{RR_MINOR, 100, RR_MINOR_COLOR, RR_MINOR_LENGTH},
                  {RR_MEDIUM, 500, RR_MEDIUM_COLOR, RR_MEDIUM_LENGTH},
                  {RR_MAJOR, 1000, 0, RR_MAJOR_LENGTH}};
    for (const Scale& s : scales) {
        if (sensor_long(SensorGetValue(s.on)) == 0)
            continue;
        const COLORREF colour =
            s.colour != 0 ? static_cast<COLORREF>(sensor_long(SensorGetValue(s.colour))) : RGB(0, 0, 0);
        const variant fraction_value = SensorGetValue(s.length);
        const double fraction = fraction_value.IsEmpty() ? 0.0 : fraction_value.ToNumber().GetDouble();
        const win32::Pen tick_pen{::CreatePen(PS_SOLID, 1, colour)};
        const win32::Selection pen(dc, tick_pen.get());
        const long thickness = vertical ? T.right - T.left : T.bottom - T.top;
        const long base_pos = vertical ? T.left + 1 : T.top + 1;
        const long end_pos = base_pos + std::lround(fraction * thickness);
        const std::vector<long> ticks = TickPositions(s.step, L, seen_from, seen_to);
        for (const long p : ticks) {
            const long at = device_origin + convHimetric2DP(p, zoom);
            if (vertical) {
                ::MoveToEx(dc, base_pos, at, nullptr);
                ::LineTo(dc, end_pos, at);
            } else {
                ::MoveToEx(dc, at, base_pos, nullptr);
                ::LineTo(dc, at, end_pos);
            }
            if (s.step == 1000) {
                const std::string label = FormatRulerLabel(p / 1000, 1000);
                SIZE size{0, 0};
                ::GetTextExtentPoint32(dc, label.c_str(), static_cast<int>(label.size()), &size);
                const int old_mode = ::SetBkMode(dc, TRANSPARENT);
                if (vertical)
                    ::ExtTextOut(dc, end_pos, at + size.cx / 2, 0, nullptr, label.c_str(),
                                 static_cast<UINT>(label.size()), nullptr);
                else
                    ::ExtTextOut(dc, at - size.cx / 2, end_pos, 0, nullptr, label.c_str(),
                                 static_cast<UINT>(label.size()), nullptr);
                ::SetBkMode(dc, old_mode);
            }
        }
    }
    (void)origin;
    // Captions in the rest of the ruler.
    const std::string s1 = SensorGetValue(RR_CAPTION_1).ToString().str();
    const std::string s2 = SensorGetValue(RR_CAPTION_2).ToString().str();
    if ((!s1.empty() || !s2.empty()) && band_data < thickness_data) {
        RECT C = D;
        if (vertical)
            C.right = T.left;
        else
            C.bottom = T.top;
        SIZE z1{0, 0}, z2{0, 0};
        ::GetTextExtentPoint32(dc, s1.c_str(), static_cast<int>(s1.size()), &z1);
        ::GetTextExtentPoint32(dc, s2.c_str(), static_cast<int>(s2.size()), &z2);
        const Caption_layout layout =
            LayoutCaptions(C.bottom - C.top, z1.cy, z2.cy, !s1.empty(), !s2.empty());
        const COLORREF old_back = ::SetBkColor(dc, base);
        auto put = [&](const std::string& text, long width, long top) {
            const long x = width < C.right - C.left ? (C.right - C.left - width) / 2 + 1 : 1;
            RECT box{static_cast<LONG>(C.left + x), static_cast<LONG>(C.top + top),
                     static_cast<LONG>(std::min<long>(C.left + x + width, C.right - 2)), C.bottom};
            ::ExtTextOut(dc, box.left, box.top, ETO_CLIPPED, &box, text.c_str(),
                         static_cast<UINT>(text.size()), nullptr);
        };
        if (layout.lines == 2) {
            put(s1, z1.cx, layout.top1);
            put(s2, z2.cx, layout.top2);
        } else if (layout.lines == 1) {
            put(s1.empty() ? s2 : s1, s1.empty() ? z2.cx : z1.cx, layout.top1);
        }
        ::SetBkColor(dc, old_back);
    }
}
