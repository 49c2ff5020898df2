#include "CReportCells.h"

#include "shape_support.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/blend.h"
#include "figura/gdi_objects.h"
#include "vqcore/number_text.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

// ---- text cell ----

iSensor_class& CTextCellDo::text_sensor_class() {
    constexpr auto look = &sensor_calls<&CTextCellDo::OnLookChanged>;
    static iSensor_class sensors(
        &CRectFrameDo::frame_sensor_class(), 3, 5, "CTextCellDo",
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
        m_pComponent->ActualizeCellGraphics(to_long_or_zero(SensorGetValue(TC_SIZE)),
                                            static_cast<COLORREF>(to_long_or_zero(SensorGetValue(TC_COLOR))));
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
    static iSensor_class sensors(&CRectFrameDo::frame_sensor_class(), 1, 5, "CPictureCellDo",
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
    static iSensor_class sensors(&CRectFrameDo::frame_sensor_class(), 13, 5, "CReportRulerDo",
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

CReportRulerDo::CReportRulerDo(CShapeManager* pManager, iSensor_class* pSensorClass)
    : CRectFrameDo(pSensorClass != nullptr ? pSensorClass : &ruler_sensor_class(), data_layer, pManager) {
    SetTrackerKind(0);
    m_font.lfWeight = 400;
    m_font.lfCharSet = 1;        // the default character set
    m_font.lfClipPrecision = 16; // angles clipped the way the text turns
    std::snprintf(m_font.lfFaceName, sizeof(m_font.lfFaceName), "%s", "Arial");
    const win32::Memory_dc screen(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    m_font.lfHeight = -::MulDiv(8, dpi, 72);
}

void CReportRulerDo::OnBound(CFitServer&) {
    const long direction = to_long_or_zero(SensorGetValue(RR_VERTICAL)) != 0 ? 900 : 0;
    m_font.lfEscapement = direction;
    m_font.lfOrientation = direction;
    ReadData();
}

void CReportRulerDo::ToDevice(CDrawArea* pArea, double& a, double& b) const {
    CShapeManager* manager = GetShapeManager();
    if (manager != nullptr && Linear2Linear(manager->GetCalcManager(), data_layer, 10, a, b))
        return;
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    a = static_cast<double>(convHimetric2DP(std::lround(a), zoom));
    b = static_cast<double>(convHimetric2DP(std::lround(b), zoom));
}

RECT CReportRulerDo::ToDevice(CDrawArea* pArea, const RECT& r) const {
    double top = r.top, left = r.left, bottom = r.bottom, right = r.right;
    ToDevice(pArea, top, left);
    ToDevice(pArea, bottom, right);
    return RECT{static_cast<LONG>(std::lround(left)), static_cast<LONG>(std::lround(top)),
                static_cast<LONG>(std::lround(right)), static_cast<LONG>(std::lround(bottom))};
}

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
    const bool vertical = to_long_or_zero(SensorGetValue(RR_VERTICAL)) != 0;
    const long L = to_long_or_zero(SensorGetValue(vertical ? RF_CY : RF_CX));
    const RECT D = GetRect(pArea);
    const int Dw = D.right - D.left, Dh = D.bottom - D.top;
    if (L < 0) {
        // The length itself, written across the ruler's longer side.
        CGDIState state;
        gdi.SetFont(dc, m_font, &state);
        const std::string text = FormatLength(L);
        SIZE size{0, 0};
        ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
        const bool across = vertical ? Dh <= 1.3 * Dw : Dw > 1.3 * Dh;
        const int x = across ? (Dw - size.cx) / 2 : (Dw - size.cy) / 2;
        const int y = across ? (Dh - size.cy) / 2 : (Dh + size.cx) / 2;
        ::ExtTextOut(dc, D.left + x, D.top + y, ETO_OPAQUE, &D, text.c_str(), static_cast<UINT>(text.size()),
                     nullptr);
        return;
    }
    // The caption area and the tick band: on a ruler thicker than 450 the band is the 950 along its far
    // edge and the captions keep all but the last 450; a thinner one is all band, reaching 500 beyond.
    RECT R = GetHimetricRect();
    if (R.left > R.right)
        std::swap(R.left, R.right);
    if (R.top > R.bottom)
        std::swap(R.top, R.bottom);
    RECT C = R, T = R;
    if (vertical) {
        if (R.right - R.left > 450) {
            C.right = R.right - 450;
            T.left = R.right - 950;
        } else {
            T.left = R.left - 500;
        }
    } else {
        if (R.bottom - R.top > 450) {
            C.bottom = R.bottom - 450;
            T.top = R.bottom - 950;
        } else {
            T.top = R.top - 500;
        }
    }
    const RECT TD = ToDevice(pArea, T);
    --T.right;
    --T.bottom;
    const COLORREF B = ChangeS(static_cast<COLORREF>(to_long_or_zero(SensorGetValue(RR_BASE_COLOR))), -40);
    win32::fill_solid(dc, D, B);
    DrawFrame(dc, TD, 3, B);
    RECT inner = TD;
    ::InflateRect(&inner, -2, -2);
    win32::fill_solid(dc, inner, RGB(250, 250, 250));
    {
        // The scales count from the layer's origin: what lies before the ruler's own start stays off the
        // drawing around it.
        const int saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, D.left, D.top, D.right, D.bottom);
        DrawRulerTicks(dc, T, L, pArea);
        ::RestoreDC(dc, saved);
    }

    const std::string s1 = Var2String(SensorGetValue(RR_CAPTION_1)).str();
    const std::string s2 = Var2String(SensorGetValue(RR_CAPTION_2)).str();
    if (s1.empty() && s2.empty())
        return;
    CGDIState state;
    const COLORREF old_back = ::SetBkColor(dc, B);
    gdi.SetFont(dc, m_font, &state);
    const RECT CD = ToDevice(pArea, C);
    SIZE z1{0, 0}, z2{0, 0};
    ::GetTextExtentPoint32(dc, s1.c_str(), static_cast<int>(s1.size()), &z1);
    ::GetTextExtentPoint32(dc, s2.c_str(), static_cast<int>(s2.size()), &z2);
    const Caption_layout layout = LayoutCaptions(CD.bottom - CD.top, z1.cy, z2.cy, !s1.empty(), !s2.empty());
    const auto put = [&](const std::string& text, const SIZE& size, int top) {
        const long width = CD.right - CD.left;
        const long x = size.cx < width ? (width - size.cx) / 2 + 1 : 1;
        RECT box{static_cast<LONG>(CD.left + x), CD.top + top,
                 static_cast<LONG>(std::min<long>(CD.left + x + size.cx, CD.right - 2)),
                 CD.top + top + size.cy};
        ::ExtTextOut(dc, box.left, box.top, ETO_CLIPPED, &box, text.c_str(), static_cast<UINT>(text.size()),
                     nullptr);
    };
    if (layout.lines == 2) {
        put(s1, z1, layout.top1);
        put(s2, z2, layout.top2);
    } else if (layout.lines == 1) {
        put(s1.empty() ? s2 : s1, s1.empty() ? z2 : z1, layout.top1);
    }
    ::SetBkColor(dc, old_back);
}

void CReportRulerDo::DrawRulerTicks(HDC dc, const RECT& T, long L, CDrawArea* pArea) {
    CGDIState state;
    const bool vertical = to_long_or_zero(SensorGetValue(RR_VERTICAL)) != 0;
    // Device units per million data units; positions are counted from the layer's origin.
    double m = 1000000, unused = 0;
    ToDevice(pArea, m, unused);
    const auto device = [m](long p) {
        return static_cast<long>(std::trunc(static_cast<double>(p - 1) * m * 0.000001 + 0.5));
    };
    // Only the ticks inside the device clip are drawn: a ruler of any length costs what the view shows.
    RECT clip{};
    ::GetClipBox(dc, &clip);
    const double per_device = m > 0 ? 1000000.0 / m : 0.0;
    const long seen_from = static_cast<long>((vertical ? clip.top : clip.left) * per_device) - 1;
    const long seen_to = static_cast<long>((vertical ? clip.bottom : clip.right) * per_device) + 2;
    struct Scale {
        long on, step, colour, length;
    } const scales[] = {{RR_MINOR, 100, RR_MINOR_COLOR, RR_MINOR_LENGTH},
                        {RR_MEDIUM, 500, RR_MEDIUM_COLOR, RR_MEDIUM_LENGTH},
                        {RR_MAJOR, 1000, 0, RR_MAJOR_LENGTH}};
    for (const Scale& s : scales) {
        if (to_long_or_zero(SensorGetValue(s.on)) == 0)
            continue;
        const COLORREF colour =
            s.colour != 0 ? static_cast<COLORREF>(to_long_or_zero(SensorGetValue(s.colour))) : 0;
        gdi.SetPen(dc, PS_SOLID, 1, colour, &state);
        const double fraction = Var2Number(SensorGetValue(s.length)).GetDouble();
        const long thickness = vertical ? T.right - T.left : T.bottom - T.top;
        double base = vertical ? T.left + 1 : T.top + 1;
        double end = std::trunc(fraction * static_cast<double>(thickness) + base);
        ToDevice(pArea, base, end);
        const long b = std::lround(base), e = std::lround(end);
        const bool major = s.step == 1000;
        if (major)
            gdi.SetFont(dc, m_font, &state);
        for (const long p : TickPositions(s.step, L, seen_from, seen_to)) {
            const long at = device(p);
            if (vertical) {
                ::MoveToEx(dc, b, at, nullptr);
                ::LineTo(dc, e, at);
            } else {
                ::MoveToEx(dc, at, b, nullptr);
                ::LineTo(dc, at, e);
            }
            if (!major)
                continue;
            const std::string label = FormatRulerLabel(p / 1000, 1000);
            SIZE size{0, 0};
            ::GetTextExtentPoint32(dc, label.c_str(), static_cast<int>(label.size()), &size);
            if (vertical)
                ::ExtTextOut(dc, e, at + size.cx / 2, 0, nullptr, label.c_str(),
                             static_cast<UINT>(label.size()), nullptr);
            else
                ::ExtTextOut(dc, at - size.cx / 2, e, 0, nullptr, label.c_str(),
                             static_cast<UINT>(label.size()), nullptr);
        }
    }
}
