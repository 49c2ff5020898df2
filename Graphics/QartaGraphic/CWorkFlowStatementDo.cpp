#include "CWorkFlowStatementDo.h"

#include "CRectFrameDo.h"
#include "diagram_icons.h"
#include "shape_support.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/CSimpleRectTracker.h"
#include "figura/blend.h"
#include "figura/edit_tools.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr auto statement_look = &sensor_calls<&CWorkFlowStatementDo::OnLookChanged>;
constexpr auto statement_binding = &sensor_calls<&CWorkFlowStatementDo::OnBindingChanged>;
constexpr auto statement_z_order = &sensor_calls<&CWorkFlowStatementDo::OnZOrderChanged>;
constexpr auto statement_moved = &CEntityDrawObject::DefaultChangePosRoutine;

LONG SL(long v) {
    return static_cast<LONG>(v);
}

// The statement's tracker: its link handles stand under the rows as well as under the title.
class CWorkFlowStatementTracker : public CSimpleRectTracker {
public:
    CWorkFlowStatementTracker(long extra_offset, bool with_handles) : CSimpleRectTracker(16) {
        if (!with_handles)
            return;
        const auto handle = [](long anchor, long dx, long dy, long id, CTool* tool) {
            return link_handle(anchor, dx, dy, id, tool, 266);
        };
        AddTrackItem(handle(156, 12, 8, 339, &m_first));
        AddTrackItem(handle(105, 25, 12 + extra_offset, 340, &m_second));
        AddTrackItem(handle(105, 50, 12 + extra_offset, 341, &m_third));
        AddTrackItem(handle(105, 75, 12 + extra_offset, 342, &m_fifth));
    }
    CWorkFlowStatementTracker(const CWorkFlowStatementTracker&) = delete;
    CWorkFlowStatementTracker& operator=(const CWorkFlowStatementTracker&) = delete;

    POINT GetTrackItemPos(int nItem, const CDrawArea* pArea) const override {
        const std::vector<STrackItem>& items = GetActiveTrackItemSet(pArea);
        if (nItem < 0 || static_cast<std::size_t>(nItem) >= items.size())
            return POINT{0, 0};
        RECT r = GetTrackerRect(pArea);
        if (auto* statement = dynamic_cast<CWorkFlowStatementDo*>(m_pShape))
            // Below the rows shown, and 8 more: the lower handles stand under the whole box.
            r.bottom += static_cast<LONG>(statement->RowCount() * statement->FontSize(pArea) + 8);
        return items[static_cast<std::size_t>(nItem)].position(r);
    }

private:
    CLinkTool m_first{0, 786825237};
    CLinkTool m_second{0, 786825238};
    CLinkTool m_third{0, 786825248};
    CLinkTool m_fifth{0, 786825249};
};

// Made when the library is loaded and shared by every statement.
CWorkFlowStatementTracker statement_tracker(0, true);
CWorkFlowStatementTracker statement_icon_tracker(4, true);
CWorkFlowStatementTracker statement_tracker_without_handles(0, false);

} // namespace

iSensor_class& CWorkFlowStatementDo::statement_sensor_class() {
    using S = CWorkFlowStatementDo;
    static iSensor_class sensors(&CEntityDrawObject::base_sensor_class(), 48, 0, "CWorkFlowStatementDo",
                                 {{S::WS_TEXT, nullptr, 8, statement_look},
                                  {S::WS_FONT_SIZE, nullptr, 8, statement_look},
                                  {1570, nullptr, 8, statement_look},
                                  {1571, nullptr, 8, statement_look},
                                  {1580, nullptr, 8, statement_look},
                                  {S::WS_ROW1_TEXT, nullptr, 8, statement_look},
                                  {1590, nullptr, 8, statement_look},
                                  {S::WS_ROW2_TEXT, nullptr, 8, statement_look},
                                  {1592, nullptr, 8, statement_look},
                                  {S::WS_ROW3_TEXT, nullptr, 8, statement_look},
                                  {1594, nullptr, 8, statement_look},
                                  {1595, nullptr, 8, statement_look},
                                  {S::WS_PIN_X, nullptr, 4, statement_moved},
                                  {S::WS_OFFSET_X, nullptr, 4, statement_moved},
                                  {S::WS_PIN_Y, nullptr, 4, statement_moved},
                                  {S::WS_OFFSET_Y, nullptr, 4, statement_moved},
                                  {S::WS_WIDTH, nullptr, 4, statement_moved},
                                  {S::WS_HEIGHT, nullptr, 4, statement_moved},
                                  {S::WS_SAVE_1, nullptr, 129, nullptr},
                                  {S::WS_SAVE_2, nullptr, 129, nullptr},
                                  {S::WS_SAVE_3, nullptr, 129, nullptr},
                                  {S::WS_COLOUR, nullptr, 8, statement_look},
                                  {6, nullptr, 8, statement_look},
                                  {7, nullptr, 8, statement_look},
                                  {8, nullptr, 8, statement_look},
                                  {S::WS_LINE_WIDTH, nullptr, 8, statement_look},
                                  {30, nullptr, 8, statement_look},
                                  {31, nullptr, 8, statement_look},
                                  {32, nullptr, 8, statement_look},
                                  {33, nullptr, 8, statement_look},
                                  {S::WS_Z_ORDER, nullptr, 8, statement_z_order},
                                  {7401, nullptr, 8, statement_z_order},
                                  {7402, nullptr, 8, statement_z_order},
                                  {S::WS_ROW1, nullptr, 8, statement_look},
                                  {S::WS_ROW2, nullptr, 8, statement_look},
                                  {S::WS_ROW3, nullptr, 8, statement_look},
                                  {S::WS_BOUND, nullptr, 8, statement_binding},
                                  {S::WS_ICON, nullptr, 8, statement_look},
                                  {S::WS_ICON_MODE, nullptr, 8, statement_look},
                                  {S::WS_ROW1_ICON, nullptr, 8, statement_look},
                                  {S::WS_ROW2_ICON, nullptr, 8, statement_look},
                                  {S::WS_ROW3_ICON, nullptr, 8, statement_look},
                                  {1613, nullptr, 8, statement_look},
                                  {S::WS_TITLE_ICON, nullptr, 8, statement_look},
                                  {S::WS_LINKS_LOCKED, nullptr, 8, statement_look},
                                  {S::WS_DELETE, nullptr, 1, nullptr},
                                  {S::WS_SAVE_AT_END, nullptr, 1, nullptr},
                                  {S::WS_DELETE_BLOCKED, nullptr, 1, nullptr}});
    return sensors;
}

CWorkFlowStatementDo::CWorkFlowStatementDo(iSensor_class* pSensorClass, CShapeManager* pManager)
    : CEntityDrawObject(pSensorClass != nullptr ? pSensorClass : &statement_sensor_class(), data_layer,
                        pManager) {
    sensor_set_sensor_class(GetSensorClass());
    set_shape_kind(static_cast<short>(draw_object_id));
    SetDrawerKind(drawer_kind);
}

CWorkFlowStatementDo::~CWorkFlowStatementDo() {
    link(nullptr, 0);
}

long CWorkFlowStatementDo::SensorNumber(long id) const {
    return to_long_or_zero(const_cast<CWorkFlowStatementDo*>(this)->SensorGetValue(id));
}

void CWorkFlowStatementDo::SetGeometry(const Geometry& g) {
    m_geometry = g;
    SetHimetricRect(RECT{SL(g.pin_x + g.offset_x), SL(g.pin_y + g.offset_y),
                         SL(g.pin_x + g.offset_x + g.width), SL(g.pin_y + g.offset_y + g.height)});
}

void CWorkFlowStatementDo::ReadData() {
    const bool binding = bind_to_item(*this, m_server, GetDocumentItem(), GetTemplateKey());
    // Unbound, and while a drag holds it, the box keeps the geometry it has.
    if (!Bound() || m_drag.active)
        return;
    if (binding)
        OnZOrderChanged();
    Geometry g;
    g.pin_x = SensorNumber(WS_PIN_X);
    g.pin_y = SensorNumber(WS_PIN_Y);
    g.offset_x = SensorNumber(WS_OFFSET_X);
    g.offset_y = SensorNumber(WS_OFFSET_Y);
    g.width = SensorNumber(WS_WIDTH);
    g.height = SensorNumber(WS_HEIGHT);
    SetGeometry(g);
}

void CWorkFlowStatementDo::OnBindingChanged() {
    const RECT before = GetDrawRect();
    if (Bound())
        OnZOrderChanged();
    ReadData();
    RedrawShape(before);
}

void CWorkFlowStatementDo::OnZOrderChanged() {
    if (Bound())
        SetZOrder(SensorNumber(WS_Z_ORDER));
}

int CWorkFlowStatementDo::RowCount() {
    return (SensorNumber(WS_ROW1) != 0) + (SensorNumber(WS_ROW2) != 0) + (SensorNumber(WS_ROW3) != 0);
}

long CWorkFlowStatementDo::FontSize(const CDrawArea* pArea) {
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    return std::max(6L, convHimetric2DP(SensorNumber(WS_FONT_SIZE), zoom));
}

std::string CWorkFlowStatementDo::SaveScript() const {
    return SensorGetExpression(WS_SAVE_1) + "; " + SensorGetExpression(WS_SAVE_2) + "; " +
           SensorGetExpression(WS_SAVE_3);
}

bool CWorkFlowStatementDo::Evaluate(const std::string& script, variant* result) {
    const Geometry& g = m_geometry;
    return run_item_script(m_server.GetServerItem(), script,
                           {{"g_nStartPinX", variant(g.pin_x)},
                            {"g_nStartPinY", variant(g.pin_y)},
                            {"g_nDeltaStartPinX", variant(g.offset_x)},
                            {"g_nDeltaStartPinY", variant(g.offset_y)},
                            {"g_nWidth", variant(vq_number(static_cast<double>(g.width), 2))},
                            {"g_nHeight", variant(vq_number(static_cast<double>(g.height), 2))}},
                           result);
}

bool CWorkFlowStatementDo::SaveData(long nReason) {
    if (SensorNumber(WS_SAVE_AT_END) != 0 && nReason != final_save) {
        RedrawShape();
        return true;
    }
    return Evaluate(SaveScript(), nullptr);
}

bool CWorkFlowStatementDo::RunDeleteExpression() {
    const std::string script = SensorGetExpression(WS_DELETE);
    if (script.empty())
        return false;
    Evaluate(script, nullptr);
    return true;
}

bool CWorkFlowStatementDo::CanUserDelete() const {
    const std::string script = SensorGetExpression(WS_DELETE_BLOCKED);
    if (script.empty())
        return CEntityDrawObject::CanUserDelete();
    variant blocked;
    if (!const_cast<CWorkFlowStatementDo*>(this)->Evaluate(script, &blocked) || blocked.IsEmpty())
        return true;
    try {
        return blocked.ToLong() == 0;
    } catch (...) {
        // A text that is no number does not block.
        return true;
    }
}

bool CWorkFlowStatementDo::getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) {
    if (nId == 210 && pPoint != nullptr) {
        const RECT r = GetRect(pArea);
        if (::PtInRect(&r, *pPoint)) {
            out = variant(33L);
            return true;
        }
    }
    return CEntityDrawObject::getProperty(nId, out, pPoint, pArea);
}

CTracker* CWorkFlowStatementDo::GetTracker(CDrawArea*) {
    if (SensorNumber(WS_LINKS_LOCKED) != 0)
        return &statement_tracker_without_handles;
    return SensorNumber(WS_ICON_MODE) != 0 ? &statement_icon_tracker : &statement_tracker;
}

RECT CWorkFlowStatementDo::GetDrawRect(const CDrawArea* pArea) const {
    RECT r = GetRect(pArea);
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    auto* self = const_cast<CWorkFlowStatementDo*>(this);
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    r.bottom += SL(8 * convHimetric2DP(margin_himetric, zoom) + 4 * self->FontSize(pArea));
    ::InflateRect(&r, 20, 20);
    return r;
}

bool CWorkFlowStatementDo::CanBeTracked(const CDrawArea* pArea) const {
    if (!CEntityDrawObject::CanBeTracked(pArea))
        return false;
    if (pArea == nullptr || pArea->GetSelectionCount() <= 1)
        return true;
    for (int i = 0; i < pArea->GetSelectionCount(); ++i)
        if (const CShape* shape = pArea->GetSelectedAt(i); shape != nullptr && shape->GetShapeKind() == 300)
            return false;
    return true;
}

CWorkFlowStatementDo::Geometry CWorkFlowStatementDo::ApplyDrag(const Geometry& start, long dx, long dy,
                                                               long nHitCode) noexcept {
    // The box drags as a report frame does, its offset standing for the frame's corner.
    const CRectFrameDo::Placement p =
        CRectFrameDo::PlaceByHit(RECT{SL(start.offset_x), SL(start.offset_y),
                                      SL(start.offset_x + start.width), SL(start.offset_y + start.height)},
                                 dx, dy, nHitCode);
    Geometry g = start;
    g.offset_x = p.x;
    g.offset_y = p.y;
    g.width = p.cx;
    g.height = p.cy;
    return g;
}

bool CWorkFlowStatementDo::OnBeginTracking(long, CDrawArea*) {
    m_start = m_geometry;
    m_drag.begin();
    return true;
}

bool CWorkFlowStatementDo::Track(long dx, long dy, long nHitCode, CDrawArea* pArea) {
    if (!m_drag.active)
        OnBeginTracking(0, pArea);
    m_drag.add(dx, dy, nHitCode);
    const POINT way = m_drag.himetric(pArea);
    const RECT before = GetDrawRect(pArea);
    SetGeometry(ApplyDrag(m_start, way.x, way.y, nHitCode));
    SaveData(65535);
    RedrawShape(before);
    return true;
}

bool CWorkFlowStatementDo::OnEndTracking(long, CDrawArea*) {
    const bool moved_box = m_drag.active && m_drag.hit != 0 && m_drag.moved();
    m_drag = Drag_gesture{};
    if (moved_box && SensorNumber(WS_SAVE_AT_END) != 0)
        SaveData(final_save);
    return true;
}

void CWorkFlowStatementDo::Draw(HDC dc, long, CDrawArea* pArea) {
    RECT r = GetRect(pArea);
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    const long m = convHimetric2DP(margin_himetric, zoom), s = convHimetric2DP(row_inset_himetric, zoom);
    const long font_size = FontSize(pArea);
    const long h = std::max(1L, font_size - 2 * m);
    const COLORREF colour = static_cast<COLORREF>(SensorNumber(WS_COLOUR)) & 0xFFFFFF;
    const COLORREF light = Gradient_mgr::lighten(colour, 85);
    // Line width in points.
    const int width =
        std::max(1, static_cast<int>(std::lround(SensorNumber(WS_LINE_WIDTH) * 96.0 / 72.0 * zoom)));
    const win32::Pen pen{::CreatePen(PS_SOLID, width, Gradient_mgr::lighten(colour, 50))};
    const win32::Brush light_brush{::CreateSolidBrush(light)};
    const win32::Brush solid_brush{::CreateSolidBrush(colour)};
    LOGFONTA lf{};
    lf.lfWeight = 700;
    lf.lfHeight = static_cast<LONG>(std::max(1L, font_size - m));
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
    const win32::Font bold{::CreateFontIndirect(&lf)};
    lf.lfWeight = 400;
    lf.lfHeight = static_cast<LONG>(h);
    const win32::Font text_font{::CreateFontIndirect(&lf)};
    const win32::Saved_dc saved(dc);
    ::SelectObject(dc, pen.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SelectObject(dc, light_brush.get());
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    const auto text_of = [this](long id) {
        const variant v = SensorGetValue(id);
        return v.IsEmpty() ? std::string() : v.ToString().str();
    };
    if (SensorNumber(WS_ICON_MODE) != 0) {
        ::SelectObject(dc, bold.get());
        DoDrawIcon(dc, SensorNumber(WS_ICON), r, colour);
        ::SetTextColor(dc, colour);
        ::SetTextAlign(dc, TA_CENTER | TA_TOP);
        const std::string text = text_of(WS_TEXT);
        ::TextOut(dc, r.left + (r.right - r.left) / 2, static_cast<int>(r.bottom + m), text.c_str(),
                  static_cast<int>(text.size()));
    } else {
        ::SelectObject(dc, text_font.get());
        ::SetTextAlign(dc, TA_LEFT | TA_TOP);
        ::SetTextColor(dc, RGB(255, 255, 255));
        // A row: its icon (a signed 16-bit id) at the left, its text clipped to the row.
        const auto row = [&](LONG top, LONG bottom, long icon_id, long text_id, COLORREF ink) {
            const RECT icon{SL(r.left + 2 * m), SL(top + m), SL(r.left + 2 * m + h), SL(top + m + h)};
            LONG left = r.left;
            if (DoDrawIcon(dc, static_cast<std::int16_t>(icon_id & 0xFFFF), icon, ink))
                left = SL(r.left + h + 4 * m);
            const std::string text = text_of(text_id);
            const RECT clip{left, top, r.right, bottom};
            ::ExtTextOut(dc, static_cast<int>(left + m), static_cast<int>(top + m), ETO_CLIPPED, &clip,
                         text.c_str(), static_cast<UINT>(text.size()), nullptr);
        };
        ::SelectObject(dc, solid_brush.get());
        ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
        row(r.top, r.bottom, SensorNumber(WS_TITLE_ICON), WS_TEXT, RGB(255, 255, 255));
        const int n = RowCount();
        if (n > 0) {
            ::SelectObject(dc, light_brush.get());
            const long row_height = h + 2 * m;
            ::Rectangle(dc, static_cast<int>(r.left + s), static_cast<int>(r.bottom + s),
                        static_cast<int>(r.right - s), static_cast<int>(r.bottom + s + n * row_height));
            ::SetTextColor(dc, colour);
            LONG top = SL(r.bottom + s);
            const struct {
                long shown, icon, text;
                bool drawn;
            } rows[] = {{WS_ROW1, WS_ROW1_ICON, WS_ROW1_TEXT, SensorNumber(WS_ROW1) != 0},
                        {WS_ROW2, WS_ROW2_ICON, WS_ROW2_TEXT, SensorNumber(WS_ROW2) != 0},
                        // The third row keeps its place for other values but shows only at 1.
                        {WS_ROW3, WS_ROW3_ICON, WS_ROW3_TEXT, SensorNumber(WS_ROW3) == 1}};
            for (const auto& each : rows) {
                if (!each.drawn)
                    continue;
                row(top, SL(top + row_height), SensorNumber(each.icon), each.text, colour);
                top = SL(top + row_height);
            }
        }
    }
}
