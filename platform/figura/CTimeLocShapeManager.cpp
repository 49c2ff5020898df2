#include "figura/CTimeLocShapeManager.h"

#include "figura/CGLocLinRect.h"
#include "figura/CGRectangle.h"
#include "figura/CGTLRect.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/gdi_objects.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/qEngine_resources.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace {

constexpr double chart_logical_dpi = 96.0;
constexpr double chart_himetric_per_inch = 2540.0;

double chart_sound_density(double d) noexcept {
    return std::isfinite(d) && d > 0.0 ? d : 1.0;
}

long chart_round_long(double v) noexcept {
    if (!std::isfinite(v))
        return 0;
    v = std::clamp(v, -2147483648.0, 2147483647.0);
    return static_cast<long>(std::lround(v));
}

const CTimeLocShapeManager* chart_manager(CMultiLayerCalcManager* m) noexcept {
    return m != nullptr && !m->HasOwnTimeLocLayout() ? dynamic_cast<const CTimeLocShapeManager*>(m) : nullptr;
}

// A rectangle's corner without a time lies nowhere.
bool point_is_null(const CTimeLocPoint& p) noexcept {
    return p.time.IsNull();
}

} // namespace

// ---- calculation objects -----------------------------------------------------------------------------

CGHighPrecPoint CMultiLayerCalcObject::himetric() const {
    const CTimeLocShapeManager* m = chart_manager(m_pManager);
    if (!m)
        return {};
    if (const auto* p = std::get_if<CGPoint>(&m_source))
        return m->Logical2Himetric(*p);
    if (const auto* p = std::get_if<CGTLPoint>(&m_source))
        return m->TimeLoc2Himetric(p->point);
    if (const auto* p = std::get_if<CGHighPrecPoint>(&m_source))
        return m->Values2Himetric(*p);
    return {};
}

CGPoint CMultiLayerCalcObject::GetGP10() const {
    return logical_of(m_source);
}

CGPoint CMultiLayerCalcObject::logical_of(const Source& source) const {
    if (const auto* p = std::get_if<CGPoint>(&source))
        return *p;
    const CTimeLocShapeManager* m = chart_manager(m_pManager);
    if (!m) {
        // Another kind of manager carries time and location points as it does rectangles' corners.
        CGPoint out;
        const auto* p = std::get_if<CGTLPoint>(&source);
        return p && logical_of(p->point, out) ? out : CGPoint{};
    }
    CGHighPrecPoint h;
    if (const auto* p = std::get_if<CGTLPoint>(&source))
        h = m->TimeLoc2Himetric(p->point);
    else if (const auto* p = std::get_if<CGHighPrecPoint>(&source))
        h = m->Values2Himetric(*p);
    else
        return {};
    return m->Himetric2Logical(h);
}

CGTLPoint_cache& CGTLPoint_cache::instance() {
    // Kept for the whole run: points may be given back by objects that outlive a static cache.
    static auto* cache = new CGTLPoint_cache;
    return *cache;
}

std::unique_ptr<CGTLPoint> CGTLPoint_cache::take(long number) {
    std::unique_ptr<CGTLPoint> point;
    {
        const std::lock_guard lock(m_lock);
        if (!m_spare.empty()) {
            point = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    if (!point)
        point = std::make_unique<CGTLPoint>();
    *point = CGTLPoint(number);
    return point;
}

void CGTLPoint_cache::give_back(std::unique_ptr<CGTLPoint> point) {
    if (!point)
        return;
    const std::lock_guard lock(m_lock);
    if (m_spare.size() < max_spare)
        m_spare.push_back(std::move(point));
}

std::size_t CGTLPoint_cache::spare_count() const {
    const std::lock_guard lock(m_lock);
    return m_spare.size();
}

int CGPContainer::Add(std::unique_ptr<CGPrimitive> p, int nPos) {
    if (nPos < 0 || nPos > GetPrimitiveCount())
        nPos = GetPrimitiveCount();
    m_primitives.insert(m_primitives.begin() + nPos, std::move(p));
    return nPos;
}

bool CGPContainer::RemovePrimitive(int nPos) {
    if (nPos < 0 || nPos >= GetPrimitiveCount())
        return false;
    m_primitives.erase(m_primitives.begin() + nPos);
    return true;
}

CMultiLayerCalcObject::~CMultiLayerCalcObject() = default;

CMultiLayerCalcObject::CMultiLayerCalcObject(const CMultiLayerCalcObject& other)
    : m_nKind(other.m_nKind), m_pManager(other.m_pManager), m_source(other.m_source),
      m_points(other.m_points), m_logical(other.m_logical), m_bComputed(other.m_bComputed),
      m_nCalcFlags(other.m_nCalcFlags), m_nDataLayer(other.m_nDataLayer), m_bIdIsPos(other.m_bIdIsPos),
      m_bRectsComputed(other.m_bRectsComputed) {
    m_rects.reserve(other.m_rects.size());
    for (const Held_rect& held : other.m_rects) {
        Held_primitive copy = std::visit(
            [](const auto& p) -> Held_primitive {
                using Primitive = std::remove_reference_t<decltype(*p)>;
                std::unique_ptr<Primitive, Cached_rect_return> made(Primitive::TakeFromCache(p->GetId()));
                *made = *p;
                return made;
            },
            held.rect);
        m_rects.push_back(Held_rect{held.id, std::move(copy), held.logical});
    }
}

CMultiLayerCalcObject& CMultiLayerCalcObject::operator=(const CMultiLayerCalcObject& other) {
    if (this != &other) {
        CMultiLayerCalcObject copy(other);
        m_nKind = copy.m_nKind;
        m_pManager = copy.m_pManager;
        m_source = copy.m_source;
        m_points = std::move(copy.m_points);
        m_logical = std::move(copy.m_logical);
        m_bComputed = copy.m_bComputed;
        m_nCalcFlags = copy.m_nCalcFlags;
        m_nDataLayer = copy.m_nDataLayer;
        m_bIdIsPos = copy.m_bIdIsPos;
        m_rects = std::move(copy.m_rects);
        m_bRectsComputed = copy.m_bRectsComputed;
    }
    return *this;
}

void Cached_rect_return::operator()(CGTLRect* pRect) const noexcept {
    CGTLRect::GiveBackToCache(pRect);
}

void Cached_rect_return::operator()(CGLocLinRect* pRect) const noexcept {
    CGLocLinRect::GiveBackToCache(pRect);
}

void Cached_rect_return::operator()(CGRectangle* pRect) const noexcept {
    CGRectangle::GiveBackToCache(pRect);
}

void CMultiLayerCalcObject::SetCalcManager(CMultiLayerCalcManager* pManager) noexcept {
    m_pManager = pManager;
    m_bComputed = false;
    m_bRectsComputed = false;
}

void CMultiLayerCalcObject::hold(long nId, Held_primitive primitive) {
    m_bRectsComputed = false;
    for (Held_rect& held : m_rects)
        if (held.id == nId) {
            held.rect = std::move(primitive); // the one held before goes back to its cache
            return;
        }
    m_rects.push_back(Held_rect{nId, std::move(primitive), RECT{0, 0, 0, 0}});
}

void CMultiLayerCalcObject::Add(CGTLRect* pRect) {
    if (pRect)
        hold(pRect->GetId(), std::unique_ptr<CGTLRect, Cached_rect_return>(pRect));
}

void CMultiLayerCalcObject::Add(CGLocLinRect* pRect) {
    if (pRect)
        hold(pRect->GetId(), std::unique_ptr<CGLocLinRect, Cached_rect_return>(pRect));
}

void CMultiLayerCalcObject::Add(CGRectangle* pRect) {
    if (pRect)
        hold(pRect->GetId(), std::unique_ptr<CGRectangle, Cached_rect_return>(pRect));
}

const CMultiLayerCalcObject::Held_rect* CMultiLayerCalcObject::held(long nId) const noexcept {
    for (const Held_rect& h : m_rects)
        if (h.id == nId)
            return &h;
    return nullptr;
}

namespace {
template <class Primitive, class Variant> Primitive* held_as(const Variant& v) noexcept {
    const auto* p = std::get_if<std::unique_ptr<Primitive, Cached_rect_return>>(&v);
    return p ? p->get() : nullptr;
}
} // namespace

CGTLRect* CMultiLayerCalcObject::GetGTLRect(long nId) const noexcept {
    const Held_rect* h = held(nId);
    return h ? held_as<CGTLRect>(h->rect) : nullptr;
}

CGLocLinRect* CMultiLayerCalcObject::GetLocLinRect(long nId) const noexcept {
    const Held_rect* h = held(nId);
    return h ? held_as<CGLocLinRect>(h->rect) : nullptr;
}

CGRectangle* CMultiLayerCalcObject::GetRectangle(long nId) const noexcept {
    const Held_rect* h = held(nId);
    return h ? held_as<CGRectangle>(h->rect) : nullptr;
}

long CMultiLayerCalcObject::GetPrimitiveKind(int nPos) const noexcept {
    if (nPos < 0 || nPos >= GetRectCount())
        return 0;
    const Held_primitive& p = m_rects[static_cast<std::size_t>(nPos)].rect;
    if (held_as<CGLocLinRect>(p))
        return CGLocLinRect::primitive_kind;
    if (held_as<CGRectangle>(p))
        return CGRectangle::primitive_kind;
    return calc_layer::time_location;
}

CGLocLinRect* CMultiLayerCalcObject::GetLocLinRectAt(int nPos) const noexcept {
    if (nPos < 0 || nPos >= GetRectCount())
        return nullptr;
    return held_as<CGLocLinRect>(m_rects[static_cast<std::size_t>(nPos)].rect);
}

bool CMultiLayerCalcObject::logical_of(const CTimeLocPoint& point, CGPoint& out) const {
    if (const CTimeLocShapeManager* m = chart_manager(m_pManager)) {
        out = m->Himetric2Logical(m->TimeLoc2Himetric(point));
        return true;
    }
    return m_pManager && m_pManager->TimeLoc2Logical(point.time, point.location, out.x, out.y);
}

bool CMultiLayerCalcObject::logical_of(const Held_rect& h, RECT& out) const {
    CGPoint a, b;
    if (const CGTLRect* r = held_as<CGTLRect>(h.rect)) {
        if (point_is_null(r->GetTopLeft()) || point_is_null(r->GetBottomRight()) ||
            !logical_of(r->GetTopLeft(), a) || !logical_of(r->GetBottomRight(), b))
            return false;
    } else if (const CGLocLinRect* r = held_as<CGLocLinRect>(h.rect)) {
        const CGLocLinPoint s = r->GetStart(), e = r->GetEnd();
        if (!m_pManager || !m_pManager->LocLin2Logical(s.location, s.linear, a.x, a.y) ||
            !m_pManager->LocLin2Logical(e.location, e.linear, b.x, b.y))
            return false;
    } else if (const CGRectangle* r = held_as<CGRectangle>(h.rect)) {
        // HIMETRIC to the area's logical units along the manager's path.
        double x0 = r->GetRect().left, y0 = r->GetRect().top, x1 = r->GetRect().right,
               y1 = r->GetRect().bottom;
        if (!m_pManager || !Linear2Linear(m_pManager, calc_layer::himetric, calc_layer::logical, x0, y0) ||
            !Linear2Linear(m_pManager, calc_layer::himetric, calc_layer::logical, x1, y1))
            return false;
        a = CGPoint{chart_round_long(x0), chart_round_long(y0)};
        b = CGPoint{chart_round_long(x1), chart_round_long(y1)};
    } else
        return false;
    out = RECT{static_cast<LONG>(std::min(a.x, b.x)), static_cast<LONG>(std::min(a.y, b.y)),
               static_cast<LONG>(std::max(a.x, b.x)), static_cast<LONG>(std::max(a.y, b.y))};
    return true;
}

void CMultiLayerCalcObject::compute_rects() {
    for (Held_rect& h : m_rects)
        if (!logical_of(h, h.logical))
            h.logical = RECT{0, 0, 0, 0};
    m_bRectsComputed = true;
}

bool CMultiLayerCalcObject::GetLogicalRect(long nId, RECT& out) {
    if (!m_bRectsComputed)
        compute_rects();
    if (const Held_rect* h = held(nId)) {
        out = h->logical;
        return true;
    }
    return false;
}

void CMultiLayerCalcObject::InvalidateLayer(long) {
    m_bComputed = false;
    m_bRectsComputed = false;
}

void CMultiLayerCalcObject::ResetContent() {
    m_source = std::monostate{};
    m_points.clear();
    m_logical.RemoveAll();
    m_bComputed = false;
}

void CMultiLayerCalcObject::Invalidate(bool) {
    InvalidateLayer(calc_layer::logical);
    m_logical.RemoveAll();
    for (const Source& p : m_points)
        m_logical.Add(logical_of(p));
    m_bComputed = true;
    compute_rects();
}

const CGPContainer* CMultiLayerCalcObject::GetCorrectContainer(long nLayer, bool bCalc) {
    if (nLayer != calc_layer::logical)
        return nullptr;
    if (bCalc && (!m_bComputed || m_logical.GetGPCount() != GetPointCount()))
        Invalidate(false);
    return &m_logical;
}

const CGPoint* CMultiLayerCalcObject::GetGP(long nLayer, long nId) {
    const CGPContainer* points = GetCorrectContainer(nLayer, true);
    if (points == nullptr)
        return nullptr;
    if (m_bIdIsPos)
        return points->GetGPByPos(static_cast<int>(nId));
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const auto* tl = std::get_if<CGTLPoint>(&m_points[i]);
        if (tl != nullptr ? tl->number == nId : static_cast<long>(i) == nId)
            return points->GetGPByPos(static_cast<int>(i));
    }
    return nullptr;
}

CGTLPoint CMultiLayerCalcObject::GetGP20() const {
    if (const auto* p = std::get_if<CGTLPoint>(&m_source))
        return *p;
    const CTimeLocShapeManager* m = chart_manager(m_pManager);
    if (!m)
        return {};
    CGTLPoint out;
    out.point = m->Himetric2TimeLoc(himetric());
    return out;
}

CGHighPrecPoint CMultiLayerCalcObject::GetGP30() const {
    if (const auto* p = std::get_if<CGHighPrecPoint>(&m_source))
        return *p;
    const CTimeLocShapeManager* m = chart_manager(m_pManager);
    return m ? m->Himetric2Values(himetric()) : CGHighPrecPoint{};
}

// ---- entity manager ------------------------------------------------------------------------------------

CEntityShapeManager::~CEntityShapeManager() = default;

void CEntityShapeManager::note_directly_managed_object(const qItem* item, CShape* shape) {
    if (item)
        m_direct[item] = shape;
}

CShape* CEntityShapeManager::find_directly_managed_object(const qItem* item) const noexcept {
    const auto it = m_direct.find(item);
    return it == m_direct.end() ? nullptr : it->second;
}

double CEntityShapeManager::convPP2DP(double points) const noexcept {
    return points * chart_logical_dpi / 72.0 * GetCurrentZoom();
}

CShape* CEntityShapeManager::create_and_init_registered_shape(long type, long template_key, qItem* item,
                                                              unsigned long) {
    std::unique_ptr<CShape> made = CreateRegisteredDrawObject(type, this);
    if (!made)
        return nullptr;
    made->SetTemplateKey(static_cast<std::uint32_t>(template_key));
    made->SetDocumentItem(item);
    return AddShape(std::move(made), -1);
}

void CEntityShapeManager::DoLoadShapes(const Graphics_rows&, const RECT&) {}

void CEntityShapeManager::create_additional_shape_infos(Quad_index&) {}

long CEntityShapeManager::convHimetric2DP(double himetric) const noexcept {
    return chart_round_long(himetric * chart_logical_dpi / chart_himetric_per_inch * GetCurrentZoom());
}

double CEntityShapeManager::convDP2Himetric(long pixels) const noexcept {
    return static_cast<double>(pixels) * chart_himetric_per_inch / chart_logical_dpi / GetCurrentZoom();
}

// ---- time-location manager -----------------------------------------------------------------------------

CTimeLocShapeManager::~CTimeLocShapeManager() = default;

void CTimeLocShapeManager::SetAxeModes(long horz, long vert) noexcept {
    m_nHorzMode = horz;
    m_nVertMode = vert;
    MappingChanged();
    OnInvalidateLayer(calc_layer::logical);
}

void CTimeLocShapeManager::set_location_unit(double factor, std::string name) {
    m_locationUnit = Axis_unit{chart_sound_density(factor), std::move(name)};
}

void CTimeLocShapeManager::set_linear_axis_unit(bool horizontal, double factor, std::string name) {
    (horizontal ? m_horzUnit : m_vertUnit) = Axis_unit{chart_sound_density(factor), std::move(name)};
}

void CTimeLocShapeManager::SetDensities(double x, double y, double mpH, double lpH) noexcept {
    m_dX = chart_sound_density(x);
    m_dY = chart_sound_density(y);
    m_mpH = chart_sound_density(mpH);
    m_lpH = chart_sound_density(lpH);
    m_givenMpH = m_mpH;
    m_givenLpH = m_lpH;
    m_bUserSheet = false;
    MappingChanged();
    OnInvalidateLayer(calc_layer::logical);
}

void CTimeLocShapeManager::SetUseProjectSizeInLoc(bool bOn) noexcept {
    if (m_bUseProjectSizeInLoc == bOn)
        return;
    m_bUseProjectSizeInLoc = bOn;
    refresh_sheet_densities();
}

void CTimeLocShapeManager::SetUserLocPerHimetricDensity(double locPerHimetric) noexcept {
    m_userLpH = chart_sound_density(locPerHimetric);
    refresh_sheet_densities();
}

void CTimeLocShapeManager::SetReversed(bool horz, bool vert) noexcept {
    m_bHorzReversed = horz;
    m_bVertReversed = vert;
    MappingChanged();
    OnInvalidateLayer(calc_layer::logical);
}

void CTimeLocShapeManager::SetDateRange(vq_date start, vq_date end) noexcept {
    m_start = start;
    m_end = end;
    refresh_sheet_densities();
}

void CTimeLocShapeManager::SetLocationRange(double from, double to) noexcept {
    m_locStart = from;
    m_locEnd = to;
    refresh_sheet_densities();
}

void CTimeLocShapeManager::SetUserSheetSize(double widthCm, double heightCm) noexcept {
    m_bUserSheet = true;
    m_sheetWidthCm = widthCm;
    m_sheetHeightCm = heightCm;
    refresh_sheet_densities();
}

void CTimeLocShapeManager::GetSheetCmSize(double& widthCm, double& heightCm) const noexcept {
    widthCm = m_sheetWidthCm;
    heightCm = m_sheetHeightCm;
}

bool CTimeLocShapeManager::GetUserSheetSizeCm(double& widthCm, double& heightCm) const {
    GetSheetCmSize(widthCm, heightCm);
    return m_bUserSheet;
}

bool CTimeLocShapeManager::SetUserSheetSizeCm(double widthCm, double heightCm) {
    SetUserSheetSize(widthCm, heightCm);
    return true;
}

void CTimeLocShapeManager::SetUserSheetSizeMode(bool bOn) noexcept {
    if (m_bUserSheet == bOn)
        return;
    m_bUserSheet = bOn;
    refresh_sheet_densities();
}

bool CTimeLocShapeManager::compute_densities() noexcept {
    double mpH = m_givenMpH, lpH = m_givenLpH;
    if (m_bUserSheet) {
        // 1 cm is 1000 HIMETRIC; the time runs along the axis in time mode, else the location does.
        const double minutes = static_cast<double>(m_end - m_start);
        const double locations = m_locEnd - m_locStart;
        const bool time_across = m_nHorzMode == axis_time;
        const double time_cm = time_across ? m_sheetWidthCm : m_sheetHeightCm;
        const double loc_cm = time_across ? m_sheetHeightCm : m_sheetWidthCm;
        mpH = chart_sound_density(minutes / (time_cm * 1000.0));
        lpH = chart_sound_density(locations / (loc_cm * 1000.0));
    }
    if (!m_bUseProjectSizeInLoc)
        lpH = m_userLpH;
    const bool changed = mpH != m_mpH || lpH != m_lpH;
    m_mpH = mpH;
    m_lpH = lpH;
    return changed;
}

void CTimeLocShapeManager::refresh_sheet_densities() noexcept {
    compute_densities();
    MappingChanged();
    OnInvalidateLayer(calc_layer::logical);
}

void CTimeLocShapeManager::RecalcTLDensities(bool bForce) noexcept {
    if (!compute_densities() && !bForce)
        return;
    MappingChanged();
    OnInvalidateLayer(calc_layer::logical);
}

CGHighPrecPoint CTimeLocShapeManager::TimeLoc2Himetric(const CTimeLocPoint& p) const noexcept {
    const double t = static_cast<double>(p.time - m_start) / m_mpH;
    const double l = (p.location - m_locStart) / m_lpH;
    return m_nHorzMode == axis_time ? CGHighPrecPoint{t, l} : CGHighPrecPoint{l, t};
}

CTimeLocPoint CTimeLocShapeManager::Himetric2TimeLoc(const CGHighPrecPoint& h) const noexcept {
    const bool time_across = m_nHorzMode == axis_time;
    const double t = (time_across ? h.x : h.y) * m_mpH;
    const double l = (time_across ? h.y : h.x) * m_lpH;
    CTimeLocPoint p;
    p.time = m_start + static_cast<int>(std::clamp(std::trunc(t), -2147483648.0, 2147483647.0));
    p.location = l + m_locStart;
    return p;
}

CGHighPrecPoint CTimeLocShapeManager::Values2Himetric(const CGHighPrecPoint& v) const noexcept {
    return CGHighPrecPoint{v.x / m_dX, v.y / m_dY};
}

CGHighPrecPoint CTimeLocShapeManager::Himetric2Values(const CGHighPrecPoint& h) const noexcept {
    return CGHighPrecPoint{h.x * m_dX, h.y * m_dY};
}

CGPoint CTimeLocShapeManager::Himetric2Logical(const CGHighPrecPoint& h) const noexcept {
    const double scale = chart_logical_dpi / chart_himetric_per_inch * GetCurrentZoom();
    return CGPoint{chart_round_long((m_bHorzReversed ? -h.x : h.x) * scale),
                   chart_round_long((m_bVertReversed ? -h.y : h.y) * scale)};
}

CGHighPrecPoint CTimeLocShapeManager::Logical2Himetric(const CGPoint& p) const noexcept {
    const double scale = chart_himetric_per_inch / chart_logical_dpi / GetCurrentZoom();
    const double x = static_cast<double>(p.x) * scale, y = static_cast<double>(p.y) * scale;
    return CGHighPrecPoint{m_bHorzReversed ? -x : x, m_bVertReversed ? -y : y};
}

POINT CTimeLocShapeManager::TimeLoc2Draw(const vq_date& time, double location) const {
    const CGPoint p = Himetric2Logical(TimeLoc2Himetric(CTimeLocPoint{time, location}));
    return POINT{static_cast<LONG>(p.x), static_cast<LONG>(p.y)};
}

CTimeLocPoint CTimeLocShapeManager::Draw2TimeLoc(POINT logical) const {
    return Himetric2TimeLoc(Logical2Himetric(CGPoint{logical.x, logical.y}));
}

void CTimeLocShapeManager::DrawRaster(HDC dc, const RECT& logical) const {
    const bool time_across = m_nHorzMode == axis_time && m_nVertMode == axis_location;
    const bool time_down = m_nVertMode == axis_time && m_nHorzMode == axis_location;
    if ((!time_across && !time_down) || m_start.IsNull() || m_end.IsNull() || m_end < m_start)
        return;
    constexpr int day = 24 * 60;
    // Weeks from the Monday on or before the start.
    vq_date week = m_start.GetDatePart();
    week -= ((week.GetDayOfWeek() + 6) % 7) * day;
    for (int guard = 0; week <= m_end && guard < 5000; ++guard, week += 7 * day) {
        const POINT p = TimeLoc2Draw(week, m_locStart);
        const LONG at = time_across ? p.x : p.y;
        const LONG lo = time_across ? logical.left : logical.top;
        const LONG hi = time_across ? logical.right : logical.bottom;
        if (at < lo || at > hi)
            continue;
        const bool month = week.GetDay() <= 7;
        gdi.SetPen(dc, PS_SOLID, 1, month ? RGB(0xB4, 0xB4, 0xC8) : RGB(0xE4, 0xE4, 0xEC));
        if (time_across) {
            ::MoveToEx(dc, at, logical.top, nullptr);
            ::LineTo(dc, at, logical.bottom);
            if (m_bWeekLabels) {
                const vq_string text = week.GetFormattedDate(month ? "dd MMM yyyy" : "dd MMM");
                ::SetBkMode(dc, TRANSPARENT);
                ::SetTextColor(dc, RGB(0x30, 0x30, 0x40));
                ::TextOut(dc, at + 3, logical.top + 4, text.c_str(), text.GetLength());
            }
        } else {
            ::MoveToEx(dc, logical.left, at, nullptr);
            ::LineTo(dc, logical.right, at);
        }
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0x60, 0x60, 0x70));
    for (const Location_mark& mark : m_marks) {
        const POINT p = TimeLoc2Draw(m_start, mark.location);
        gdi.SetPen(dc, PS_DOT, 1, RGB(0xA0, 0xA8, 0xB8));
        if (time_across) {
            if (p.y < logical.top || p.y > logical.bottom)
                continue;
            ::MoveToEx(dc, logical.left, p.y, nullptr);
            ::LineTo(dc, logical.right, p.y);
            ::TextOut(dc, logical.left + 3, p.y - 15, mark.name.c_str(), static_cast<int>(mark.name.size()));
        } else {
            if (p.x < logical.left || p.x > logical.right)
                continue;
            ::MoveToEx(dc, p.x, logical.top, nullptr);
            ::LineTo(dc, p.x, logical.bottom);
            ::TextOut(dc, p.x + 3, logical.top + 2, mark.name.c_str(), static_cast<int>(mark.name.size()));
        }
    }
}

std::unique_ptr<CTimeLocShapeManager> PrepareTLShapeManager(const char* pszName,
                                                            CGraphicsManager* pGraphicsManager) {
    std::unique_ptr<CShapeManager> made = CreateRegisteredDOManeger(pszName, pGraphicsManager);
    if (auto* tl = dynamic_cast<CTimeLocShapeManager*>(made.get())) {
        made.release();
        return std::unique_ptr<CTimeLocShapeManager>(tl);
    }
    return nullptr;
}

CTimeLocShapeManager* PrepareTLShapeManager(CVQSuperDoc* pDocument, qItem* pDataObject,
                                            const std::string& strTemplate, long nId, bool& bCreated) {
    bCreated = false;
    Graph_resources* resources = Graph_resources::get_instance();
    CGraphicsManager* graphics = resources != nullptr ? resources->m_pGraphicsManager : nullptr;
    if (pDocument == nullptr || pDataObject == nullptr || graphics == nullptr)
        return nullptr;
    const bool shared = nId != 0 && nId != -1;
    if (shared && graphics->GetShapeManager(nId) != nullptr) {
        if (dynamic_cast<CTimeLocShapeManager*>(graphics->GetShapeManager(nId)) == nullptr)
            return nullptr;
        return static_cast<CTimeLocShapeManager*>(graphics->AddShapeManRef(nId));
    }
    std::string type =
        qEngine_resources::instance().get_templates().GetTemplateField(strTemplate, "DOManagerTypeName");
    if (type.empty())
        type = time_location_manager_name;
    std::unique_ptr<CTimeLocShapeManager> made = PrepareTLShapeManager(type.c_str(), graphics);
    if (!made)
        return nullptr;
    CTimeLocShapeManager* manager = made.get();
    if (!shared)
        manager = made.release();
    else if (graphics->RegisterShapeManager(nId, std::move(made)) == nullptr)
        return nullptr;
    bCreated = true;
    return manager;
}

int CTimeLocShapeManager::ResetVisibility(int mode) {
    int shown = 0;
    for (int i = 0; i < GetShapeCount(); ++i) {
        CShape* shape = GetShapeAt(i);
        if (shape == nullptr || (shape->GetShapeFlags() & shape_flags::hidden) == 0)
            continue;
        shape->SetShapeFlags(shape_flags::hidden, false);
        ++shown;
    }
    if (shown != 0 && (mode & reset_visibility_update) != 0)
        UpdateAllAreas(0, 0, nullptr);
    return shown;
}

namespace {

const CTimeLocShapeManager* time_location_of(const CDrawArea* area) {
    return area != nullptr ? dynamic_cast<const CTimeLocShapeManager*>(area->GetShapeManager()) : nullptr;
}

// Logical units per HIMETRIC at an area's zoom (its manager's current area may be another).
double area_scale(const CDrawArea& area) {
    const float zoom = area.GetZoom();
    return chart_logical_dpi / chart_himetric_per_inch * (zoom > 0.0f && std::isfinite(zoom) ? zoom : 1.0);
}

} // namespace

bool TimeLoc2Draw(const CDrawArea* pArea, const vq_date& time, double location, long& x, long& y) {
    const CTimeLocShapeManager* chart = time_location_of(pArea);
    if (chart == nullptr)
        return false;
    const CGHighPrecPoint h = chart->TimeLoc2Himetric(CTimeLocPoint{time, location});
    const double scale = area_scale(*pArea);
    x = chart_round_long((chart->IsHorzReversed() ? -h.x : h.x) * scale);
    y = chart_round_long((chart->IsVertReversed() ? -h.y : h.y) * scale);
    return true;
}

bool Draw2TimeLoc(const CDrawArea* pArea, long x, long y, vq_date& time, double& location, const void*) {
    const CTimeLocShapeManager* chart = time_location_of(pArea);
    if (chart == nullptr)
        return false;
    const double scale = area_scale(*pArea);
    const double hx = static_cast<double>(x) / scale, hy = static_cast<double>(y) / scale;
    const CGHighPrecPoint h{chart->IsHorzReversed() ? -hx : hx, chart->IsVertReversed() ? -hy : hy};
    const double along = (chart->GetHorzAxeMode() == CTimeLocShapeManager::axis_time ? h.x : h.y) *
                         chart->GetMinutesPerHimetric();
    // The first minute at or beyond the point, away from the start: the point of the date found is this
    // one again, while a pixel spans at least a minute. A hair below the quotient keeps an exact multiple
    // from stepping on to the next minute.
    const double minutes = std::ceil(std::fabs(along) - 1e-9);
    time = chart->GetStartDate() +
           static_cast<int>(std::clamp(along < 0 ? -minutes : minutes, -2147483648.0, 2147483647.0));
    location = chart->Himetric2TimeLoc(h).location;
    return true;
}

bool Draw2LL(const CDrawArea& area, long x, long y, double& X, double& Y) {
    const auto* chart = dynamic_cast<const CTimeLocShapeManager*>(area.GetShapeManager());
    if (chart == nullptr)
        return false;
    const POINT logical = area.Medium2AreaLP(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
    const CGHighPrecPoint himetric = chart->Logical2Himetric(CGPoint{logical.x, logical.y});
    const CTimeLocPoint time_location = chart->Himetric2TimeLoc(himetric);
    const CGHighPrecPoint values = chart->Himetric2Values(himetric);
    const auto value_of = [&](long mode, double value) {
        switch (mode) {
        case CTimeLocShapeManager::axis_time:
            return static_cast<double>(time_location.GetTime().GetData());
        case CTimeLocShapeManager::axis_location:
            return time_location.GetLocation();
        default:
            return value;
        }
    };
    X = value_of(chart->GetHorzAxeMode(), values.x);
    Y = value_of(chart->GetVertAxeMode(), values.y);
    return true;
}
