#include "charts/Quad_unit_converters.h"

#include "charts/Chart_element_pool.h"
#include "charts/Shape_property_record.h"

#include "vqcore/variant_whole_number.h"
#include "vqkernel/dataset/tIndex.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"

#include "qvm_os/process_point.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int32_t time_mask = 0x7fffffff;

Quad_rect point_rect(std::int32_t a, std::int32_t b) noexcept {
    return Quad_rect{a, b, a, b};
}

Quad_rect normalized(Quad_rect r) noexcept {
    r.normalize();
    return r;
}

// The rectangle between two points, whichever corners they are.
Quad_rect between(const POINT& a, const POINT& b) noexcept {
    return normalized(Quad_rect{static_cast<std::int32_t>(a.x), static_cast<std::int32_t>(a.y),
                                static_cast<std::int32_t>(b.x), static_cast<std::int32_t>(b.y)});
}

Quad_rect united(const Quad_rect& a, const Quad_rect& b) noexcept {
    const Quad_rect x = normalized(a), y = normalized(b);
    return Quad_rect{std::min(x.left, y.left), std::min(x.top, y.top), std::max(x.right, y.right),
                     std::max(x.bottom, y.bottom)};
}

// A 64-bit sum clamped into the 32-bit coordinate range.
std::int32_t saturated32(std::int64_t v) noexcept {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// A time coordinate: the raw date with bit 31 clear.
std::int32_t time_coord(const vq_date& d) noexcept {
    return d.GetData() & time_mask;
}

vq_date date_of(std::int32_t raw) noexcept {
    vq_date d;
    d.SetData(raw);
    return d;
}

// The figure of a shape item with its position; false (no element) when either is missing.
struct Figure_data {
    double X = 0, Y = 0, W = 0, H = 0, DX = 0, DY = 0, SX = 0, SY = 0;
    bool sw = false, sh = false;
    long mode = 0;
    const qItem* position = nullptr;
};

bool read_figure(const qItem* shape, const Shape_property_record& r, Figure_data& f) {
    const qItem* figure = Shape_property_record::read_item(shape, r.Figure);
    const qItem* pos = Shape_property_record::read_item(figure, r.Figure_FigurePos);
    if (!pos)
        return false;
    f.position = pos;
    f.X = Shape_property_record::read_double(pos, r.FigurePos_StartPinX);
    f.Y = Shape_property_record::read_double(pos, r.FigurePos_StartPinY);
    f.W = Shape_property_record::read_double(pos, r.FigurePos_Width);
    f.H = Shape_property_record::read_double(pos, r.FigurePos_Height);
    f.DX = Shape_property_record::read_double(pos, r.FigurePos_DeltaStartPinX);
    f.DY = Shape_property_record::read_double(pos, r.FigurePos_DeltaStartPinY);
    f.SX = Shape_property_record::read_double(pos, r.FigurePos_PinSpecDeltaX);
    f.SY = Shape_property_record::read_double(pos, r.FigurePos_PinSpecDeltaY);
    f.sw = Shape_property_record::read_long(pos, r.FigurePos_StretchWidth) != 0;
    f.sh = Shape_property_record::read_long(pos, r.FigurePos_StretchHeight) != 0;
    f.mode = Shape_property_record::read_long(pos, r.FigurePos_StretchingModeKey);
    return true;
}

// Whole numbers of an item's numbers: truncated toward zero.
std::int32_t whole32(double v) noexcept {
    if (!std::isfinite(v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

} // namespace

std::int32_t whole_number_of(const variant& v) {
    // A date, an item or any other non-number counts as none.
    return static_cast<std::int32_t>(variant_whole_number(v));
}

namespace {

// The figure position's answer to "self.GetHorzAxisMode()", 0 when its type has no such operation or
// the script fails.
long figure_axis_mode(const qItem* position, Shape_property_record& record) {
    if (!position || position->get_type()->Lookup("GetHorzAxisMode") == member_none)
        return 0;
    try {
        Qarta_vm_commander vm;
        const kernel::script::Value self = kernel::binding::to_value(variant(const_cast<qItem*>(position)));
        const kernel::script::Value v = vm.evaluate_ui(record.axis_mode_expression.text(), self);
        return whole_number_of(kernel::binding::to_variant(v));
    } catch (...) {
        return 0;
    }
}

// What the attached manager answers, or zero without one.
template <class Question> auto ask(const CTimeLocShapeManager* manager, Question question) {
    using Answer = decltype((manager->*question)());
    return manager ? (manager->*question)() : Answer{};
}

} // namespace

// ---- common ------------------------------------------------------------------------------------------

bool Chart_converter_base::sound(double d) noexcept {
    return std::isfinite(d) && d > 0.0;
}

std::int32_t Chart_converter_base::trunc32(double v) noexcept {
    return whole32(v);
}

double Chart_converter_base::dX() const {
    return ask(m_pManager, &CTimeLocShapeManager::GetXDensity);
}
double Chart_converter_base::dY() const {
    return ask(m_pManager, &CTimeLocShapeManager::GetYDensity);
}
double Chart_converter_base::mpH() const {
    return ask(m_pManager, &CTimeLocShapeManager::GetMinutesPerHimetric);
}
double Chart_converter_base::lpH() const {
    return ask(m_pManager, &CTimeLocShapeManager::GetLocPerHimetricDensity);
}
long Chart_converter_base::horz_mode() const {
    return ask(m_pManager, &CTimeLocShapeManager::GetHorzAxeMode);
}
long Chart_converter_base::vert_mode() const {
    return ask(m_pManager, &CTimeLocShapeManager::GetVertAxeMode);
}
double Chart_converter_base::device_to_himetric(long pixels) const {
    return m_pManager ? m_pManager->convDP2Himetric(pixels) : 0.0;
}
long Chart_converter_base::himetric_to_device(double himetric) const {
    return m_pManager ? m_pManager->convHimetric2DP(himetric) : 0;
}

void Chart_converter_base::to_data_size(SIZE& result, double hw, double hh, double d1, double d2,
                                        bool natural) const {
    // d1 belongs to the first data coordinate, d2 to the second; a bad density gives no extent.
    const double a = sound(d1) ? (natural ? hw : hh) * d1 : 0.0;
    const double b = sound(d2) ? (natural ? hh : hw) * d2 : 0.0;
    result = SIZE{trunc32(a), trunc32(b)};
}

void Chart_converter_base::to_device_size(SIZE& result, const SIZE& data, double d1, double d2,
                                          bool natural) const {
    const LONG a = sound(d1) ? static_cast<LONG>(himetric_to_device(data.cx / d1)) : 0;
    const LONG b = sound(d2) ? static_cast<LONG>(himetric_to_device(data.cy / d2)) : 0;
    result = natural ? SIZE{a, b} : SIZE{b, a};
}

CGHighPrecPoint Chart_converter_base::device_to_values(const POINT& device) const {
    CMultiLayerCalcObject calc(calc_layer::logical, m_pManager);
    calc.Add(CGPoint{device.x, device.y});
    return calc.GetGP30();
}

POINT Chart_converter_base::values_to_device(double x, double y) const {
    CMultiLayerCalcObject calc(calc_layer::high_precision, m_pManager);
    calc.Add(CGHighPrecPoint{x, y});
    const CGPoint p = calc.GetGP10();
    return POINT{static_cast<LONG>(p.x), static_cast<LONG>(p.y)};
}

void Chart_converter_base::device_to_data_rect(Quad_rect& result, const RECT& device) const {
    POINT a, b;
    device_to_data_point(a, POINT{device.left, device.top});
    device_to_data_point(b, POINT{device.right, device.bottom});
    result = between(a, b);
}

int Chart_converter_base::level_of(const Quad_rect& r) const {
    if (!m_pIndex)
        return -1;
    Quad_element_info probe;
    probe.rect = normalized(r);
    const std::uint32_t signs = Quad_index::sign_quadrants_of(probe.rect);
    if (!m_pIndex->ensure_roots(probe, signs))
        return -1;
    return m_pIndex->level_for_element(probe, signs);
}

namespace {

// Status 1 or 2 with the rectangle's level, 5 when the index cannot hold it.
// A figure pinned at (t, v) whose width or height is not scaled: the unscaled side keeps the figure's
// proportions through the densities of time (dt) and of the second axis (dv).
Quad_rect pinned_figure_rect(std::int32_t t, std::int32_t v, const Figure_data& f, double dt, double dv) {
    if (f.sw)
        return Quad_rect{t, v, saturated32(std::int64_t{t} + (dv > 0 ? whole32(f.H / dv * dt) : 0)),
                         saturated32(std::int64_t{v} + whole32(f.W))};
    if (f.sh)
        return Quad_rect{t, v, saturated32(std::int64_t{t} + whole32(f.H)),
                         saturated32(std::int64_t{v} + (dt > 0 ? whole32(f.W / dt * dv) : 0))};
    return Quad_rect{t, v, saturated32(std::int64_t{t} + whole32(f.H * dt)),
                     saturated32(std::int64_t{v} + whole32(f.W * dv))};
}

int with_level(const Chart_converter_base& c, const Quad_rect& r, std::int8_t& level, int status) {
    const int l = c.level_of(r);
    level = static_cast<std::int8_t>(l);
    return l >= 0 ? status : placement::no_element;
}

bool is_figure_kind(std::int32_t kind) noexcept {
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 34:
    case 35:
    case 40:
    case 200:
        return true;
    default:
        return false;
    }
}

// The kinds placed over the whole chart of any chart with a time or location axis.
bool spans_whole_chart(std::int32_t kind) noexcept {
    return kind == chart_kind::calendar || kind == chart_kind::whole_chart;
}

// The kinds a location-value chart places over its whole chart.
bool spans_whole_loc_value_chart(std::int32_t kind) noexcept {
    return spans_whole_chart(kind) || kind == chart_kind::loc_value_whole_chart_first ||
           kind == chart_kind::loc_value_whole_chart_second ||
           (kind >= chart_kind::band_first && kind <= chart_kind::band_third);
}

bool is_multichart_line_kind(std::int32_t kind) noexcept {
    return kind == 22 || kind == 29 || kind == 30;
}

bool aligned(const qItem* owner, int align_no, const Shape_property_record& r) {
    const qItem* align = Shape_property_record::read_item(owner, align_no);
    return Shape_property_record::read_long(align, r.VorelEnumDev_Key) != 0;
}

// The ruler of a ruler shape that has no multi-chart line, when its own dates and locations place it;
// otherwise null, with the placement it takes instead (none without a ruler, the whole chart when the
// ruler spans the area or is aligned).
const qItem* placed_ruler(const qItem* item, const Shape_property_record& r, int& instead) {
    const qItem* ruler = Shape_property_record::read_item(item, r.Ruller);
    if (!ruler) {
        instead = placement::no_element;
        return nullptr;
    }
    if (Shape_property_record::read_long(ruler, r.Ruller_AreaSize) || aligned(ruler, r.Ruller_AlignType, r)) {
        instead = placement::whole_chart;
        return nullptr;
    }
    return ruler;
}

// The figure of a shape that a time chart places by its figure (the figure kinds,
// whole_value_chart_or_figure and the annotations); false when the kind is another or the shape has no
// figure.
bool read_time_chart_figure(const qItem* item, std::int32_t kind, const Shape_property_record& r,
                            Figure_data& f) {
    if (!is_figure_kind(kind) && kind != chart_kind::whole_value_chart_or_figure &&
        kind != chart_kind::annotation)
        return false;
    return read_figure(item, r, f);
}

} // namespace

// ---- value against value -----------------------------------------------------------------------------

void Hi_hi_quad_unit_converter::device_to_data_point(POINT& result, const POINT& device) const {
    const CGHighPrecPoint v = device_to_values(device);
    result = POINT{trunc32(v.x), trunc32(v.y)};
}

void Hi_hi_quad_unit_converter::device_to_data_size(SIZE& result, const SIZE& device) const {
    to_data_size(result, device_to_himetric(device.cx), device_to_himetric(device.cy), dX(), dY(), true);
}

void Hi_hi_quad_unit_converter::himetric_to_data_size(SIZE& result, const SIZE& h) const {
    to_data_size(result, h.cx, h.cy, dX(), dY(), true);
}

void Hi_hi_quad_unit_converter::data_to_device_size(SIZE& result, const SIZE& data) const {
    to_device_size(result, data, dX(), dY(), true);
}

void Hi_hi_quad_unit_converter::data_to_device_point(POINT& result, const POINT& data) const {
    result = values_to_device(static_cast<double>(data.x), static_cast<double>(data.y));
}

int Hi_hi_quad_unit_converter::get_item_rect(Quad_rect& rect, std::int8_t& level, const qItem* item,
                                             std::int32_t kind, const Shape_property_record& r) const {
    level = -1;
    if (kind == chart_kind::whole_value_chart_or_figure)
        return rect = Quad_rect{}, placement::whole_chart;
    if (!is_figure_kind(kind) && kind != chart_kind::annotation)
        return placement::no_element;
    Figure_data f;
    if (!read_figure(item, r, f))
        return placement::no_element;
    const std::int32_t X = whole32(f.X), Y = whole32(f.Y), W = whole32(f.W), H = whole32(f.H),
                       DX = whole32(f.DX), DY = whole32(f.DY);
    rect = point_rect(X, Y);
    const double dx = sound(dX()) ? dX() : 0.0, dy = sound(dY()) ? dY() : 0.0;
    if (kind == chart_kind::annotation) {
        const Quad_rect R{X, Y, saturated32(std::int64_t{X} + whole32(2000 * dx)),
                          saturated32(std::int64_t{Y} + whole32(2000 * dy))};
        return with_level(*this, R, level, placement::point_with_level);
    }
    const std::int32_t left = saturated32(std::int64_t{X} + DX), top = saturated32(std::int64_t{Y} + DY);
    const std::int32_t right = saturated32(std::int64_t{left} + W),
                       bottom = saturated32(std::int64_t{top} + H);
    if (f.sw && f.sh) {
        rect = united(rect, Quad_rect{left, top, right, bottom});
        return placement::rect_scaled;
    }
    if (f.sw) {
        rect = united(rect, Quad_rect{left, Y, right, Y});
        return placement::rect_partly_scaled;
    }
    if (f.sh) {
        rect = united(rect, Quad_rect{X, top, X, bottom});
        return placement::rect_partly_scaled;
    }
    const Quad_rect R{X, Y, saturated32(std::int64_t{X} + whole32(W * dx)),
                      saturated32(std::int64_t{Y} + whole32(H * dy))};
    return with_level(*this, R, level, placement::point_with_level);
}

// ---- location against value --------------------------------------------------------------------------

// ---- value axis against time or location ----

void Value_axis_converter_base::himetric_to_data_size(SIZE& result, const SIZE& h) const {
    const bool nat = natural();
    to_data_size(result, h.cx, h.cy, nat ? dX() : dY(), nat ? dY() : dX(), nat);
}

void Value_axis_converter_base::data_to_device_size(SIZE& result, const SIZE& data) const {
    const bool nat = natural();
    to_device_size(result, data, nat ? dX() : dY(), nat ? dY() : dX(), nat);
}

void Value_axis_converter_base::data_to_device_point(POINT& result, const POINT& data) const {
    if (natural())
        result = values_to_device(static_cast<double>(data.x), static_cast<double>(data.y));
    else
        result = values_to_device(static_cast<double>(data.y), static_cast<double>(data.x));
}

int Value_axis_converter_base::get_multichart_rect(Quad_rect& rect, const qItem* mc,
                                                   const Shape_property_record& r) const {
    if (Shape_property_record::read_long(mc, r.MultiChart_ProjectSize) ||
        Shape_property_record::read_long(mc, r.MultiChart_ViewWidth) ||
        aligned(mc, r.MultiChart_AlignType, r))
        return placement::whole_chart;
    const std::int32_t t1 = date_coordinate(Shape_property_record::read_date_raw(mc, r.MultiChart_StartDate));
    const std::int32_t t2 = date_coordinate(Shape_property_record::read_date_raw(mc, r.MultiChart_EndDate));
    rect = normalized(Quad_rect{t1, whole32(Shape_property_record::read_double(mc, r.MultiChart_StartLoc)),
                                t2, whole32(Shape_property_record::read_double(mc, r.MultiChart_EndLoc))});
    return placement::rect_partly_scaled;
}

bool Loc_hi_quad_unit_converter::natural() const {
    return vert_mode() == CTimeLocShapeManager::axis_location;
}

std::uint32_t Loc_hi_quad_unit_converter::axis_kind_mask() const {
    std::uint32_t mask = 0;
    if (horz_mode() == CTimeLocShapeManager::axis_time || vert_mode() == CTimeLocShapeManager::axis_time)
        mask |= 1u << 1;
    if (horz_mode() == CTimeLocShapeManager::axis_location ||
        vert_mode() == CTimeLocShapeManager::axis_location)
        mask |= 1u << 2;
    return mask;
}

void Loc_hi_quad_unit_converter::Figure_context::densities(double& s0, double& s1) const {
    const bool reversed = manager && manager->ReversedCoordinates();
    const double dx = manager ? manager->GetXDensity() : 0.0, dy = manager ? manager->GetYDensity() : 0.0;
    s0 = reversed ? dx : dy;
    s1 = reversed ? dy : dx;
    if (!sound(s0) || !sound(s1))
        s0 = s1 = 0.0;
}

double Loc_hi_quad_unit_converter::Figure_context::number(int no) const {
    return Shape_property_record::read_double(position, no);
}

long Loc_hi_quad_unit_converter::Figure_context::stretching_mode() const {
    return record ? Shape_property_record::read_long(position, record->FigurePos_StretchingModeKey) : -1;
}

namespace {

// v / (100 d) * other: a percentage of one density in the other's units (none where d is 0).
double per_cent(double v, double d, double other) noexcept {
    return d > 0 ? v / (100 * d) * other : 0.0;
}

// How a stretching mode turns a figure position's number into the chart's units, s0 and s1 being the
// densities across and along the figure.
enum class Stretch : std::uint8_t { as_is, by_s0, by_s1, per_cent_s0_in_s1, per_cent_s1_in_s0 };

// Modes 0 to 5, each with the conversions of DeltaStartPinX, DeltaStartPinY, Width and Height in that
// order; any other mode gives 0 for all four.
constexpr Stretch stretching_table[6][4] = {
    {Stretch::as_is, Stretch::as_is, Stretch::by_s1, Stretch::by_s0},
    {Stretch::as_is, Stretch::per_cent_s1_in_s0, Stretch::as_is, Stretch::per_cent_s1_in_s0},
    {Stretch::per_cent_s0_in_s1, Stretch::as_is, Stretch::per_cent_s0_in_s1, Stretch::as_is},
    {Stretch::as_is, Stretch::as_is, Stretch::as_is, Stretch::as_is},
    {Stretch::as_is, Stretch::per_cent_s1_in_s0, Stretch::by_s1, Stretch::by_s0},
    {Stretch::as_is, Stretch::as_is, Stretch::as_is, Stretch::as_is},
};

double stretched(Stretch how, double v, double s0, double s1) noexcept {
    switch (how) {
    case Stretch::by_s0:
        return v * s0;
    case Stretch::by_s1:
        return v * s1;
    case Stretch::per_cent_s0_in_s1:
        return per_cent(v, s0, s1);
    case Stretch::per_cent_s1_in_s0:
        return per_cent(v, s1, s0);
    case Stretch::as_is:
        break;
    }
    return v;
}

} // namespace

std::int32_t Loc_hi_quad_unit_converter::Figure_context::extent(int column, int no) const {
    if (!record)
        return 0;
    const long mode = stretching_mode();
    if (mode < 0 || mode > 5)
        return 0;
    double s0, s1;
    densities(s0, s1);
    return whole32(stretched(stretching_table[mode][column], number(no), s0, s1));
}

std::int32_t Loc_hi_quad_unit_converter::Figure_context::delta_x() const {
    return record ? extent(0, record->FigurePos_DeltaStartPinX) : 0;
}

std::int32_t Loc_hi_quad_unit_converter::Figure_context::delta_y() const {
    return record ? extent(1, record->FigurePos_DeltaStartPinY) : 0;
}

std::int32_t Loc_hi_quad_unit_converter::Figure_context::width() const {
    return record ? extent(2, record->FigurePos_Width) : 0;
}

std::int32_t Loc_hi_quad_unit_converter::Figure_context::height() const {
    return record ? extent(3, record->FigurePos_Height) : 0;
}

POINT Loc_hi_quad_unit_converter::make_data_point(long value, double location) noexcept {
    return POINT{static_cast<LONG>(value), whole32(location)};
}

void Loc_hi_quad_unit_converter::split_data_point(const POINT& p, long& value, double& location) noexcept {
    value = p.x;
    location = static_cast<double>(p.y);
}

void Loc_hi_quad_unit_converter::device_to_data_point(POINT& result, const POINT& device) const {
    const CGHighPrecPoint v = device_to_values(device);
    result = natural() ? POINT{trunc32(v.x), trunc32(v.y)} : POINT{trunc32(v.y), trunc32(v.x)};
}

void Loc_hi_quad_unit_converter::device_to_data_size(SIZE& result, const SIZE& device) const {
    const bool nat = natural();
    to_data_size(result, device_to_himetric(device.cx), device_to_himetric(device.cy), nat ? dX() : dY(),
                 nat ? dY() : dX(), nat);
}

int Loc_hi_quad_unit_converter::get_item_rect(Quad_rect& rect, std::int8_t& level, const qItem* item,
                                              std::int32_t kind, const Shape_property_record& r) const {
    level = -1;
    if (spans_whole_loc_value_chart(kind))
        return rect = Quad_rect{}, placement::whole_chart;
    if (kind == chart_kind::ruler || is_multichart_line_kind(kind) || kind == chart_kind::multi_chart) {
        const qItem* line = Shape_property_record::read_item(item, r.MultiChartLine);
        const qItem* mc = kind == chart_kind::multi_chart
                              ? Shape_property_record::read_item(item, r.MultiChart)
                              : Shape_property_record::read_item(line, r.MultiChartLine_MultiChart);
        if (kind == chart_kind::ruler && !line) {
            int instead = placement::no_element;
            const qItem* ruler = placed_ruler(item, r, instead);
            if (!ruler)
                return instead;
            // The first coordinate is a value here: the raw date goes in as it stands.
            const std::int32_t t1 =
                date_coordinate(Shape_property_record::read_date_raw(ruler, r.Ruller_StartDate));
            const std::int32_t t2 =
                date_coordinate(Shape_property_record::read_date_raw(ruler, r.Ruller_EndDate));
            rect = normalized(
                Quad_rect{t1, whole32(Shape_property_record::read_double(ruler, r.Ruller_StartLoc)), t2,
                          whole32(Shape_property_record::read_double(ruler, r.Ruller_EndLoc))});
            return placement::rect_partly_scaled;
        }
        if (!mc)
            return placement::no_element;
        return get_multichart_rect(rect, mc, r);
    }
    if (kind == chart_kind::annotation) {
        Figure_data own;
        if (!read_figure(item, r, own))
            return placement::no_element;
        // An annotation stretches as its owner's figure does; an owner's figure without its position
        // reads as mode 0.
        long m = own.mode;
        const qItem* owner = Shape_property_record::read_item(item, r.AnnotationOwner);
        if (const qItem* owner_figure = Shape_property_record::read_item(owner, r.Figure))
            m = Shape_property_record::read_long(
                Shape_property_record::read_item(owner_figure, r.Figure_FigurePos),
                r.FigurePos_StretchingModeKey);
        const qItem* project = Shape_property_record::read_item(item, r.TimeLocationProject);
        const long direction =
            project ? Shape_property_record::read_long(project, r.tl_Project_ProjectDirectionKey) : 1;
        const std::int32_t a = whole32(direction ? own.Y : own.X), e = whole32(direction ? own.SY : own.SX);
        const double b = direction ? own.X : own.Y, c = direction ? own.SX : own.SY;
        const bool across = horz_mode() == CTimeLocShapeManager::axis_location;
        double D2 = across ? dX() : dY(), D1 = across ? dY() : dX();
        if (!sound(D1))
            D1 = 0.0;
        if (!sound(D2))
            D2 = 0.0;
        std::int32_t E = e;
        double C = c;
        if (m == 0 || m == 4) {
            E = whole32(e * D1);
            C = c * D2;
        } else if (m == 1) {
            E = D2 > 0 ? whole32(e / (100 * D2) * D1) : 0;
        }
        const std::int32_t first = saturated32(std::int64_t{a} + E), second = whole32(b + C);
        rect = point_rect(first, second);
        const Quad_rect R{first, second, saturated32(std::int64_t{first} + whole32(2000 * D1)),
                          saturated32(std::int64_t{second} + whole32(2000 * D2))};
        return with_level(*this, R, level, placement::point_with_level);
    }
    if (!is_figure_kind(kind) && kind != chart_kind::whole_value_chart_or_figure)
        return placement::no_element;
    Figure_data f;
    if (!read_figure(item, r, f))
        return placement::no_element;
    const std::int32_t Xt = whole32(f.X), Yn = whole32(f.Y);
    const Figure_context figure{m_pManager, f.position, &r};
    const std::int64_t DXp = figure.delta_x(), DYp = figure.delta_y();
    const std::int64_t Wp = std::llabs(figure.width()), Hp = std::llabs(figure.height());
    rect = united(point_rect(Yn, Xt), Quad_rect{saturated32(Yn + DYp), saturated32(Xt + DXp),
                                                saturated32(Yn + DYp + Hp), saturated32(Xt + DXp + Wp)});
    return placement::rect_partly_scaled;
}

// ---- time against value --------------------------------------------------------------------------------

bool Time_hi_quad_unit_converter::natural() const {
    return horz_mode() == CTimeLocShapeManager::axis_time;
}

POINT Time_hi_quad_unit_converter::make_data_point(const vq_date& time, long value) noexcept {
    return POINT{time_coord(time), static_cast<LONG>(value)};
}

void Time_hi_quad_unit_converter::split_data_point(const POINT& p, vq_date& time, long& value) noexcept {
    time.SetData(static_cast<std::int32_t>(p.x));
    value = p.y;
}

void Time_hi_quad_unit_converter::device_to_data_point(POINT& result, const POINT& device) const {
    const CGHighPrecPoint v = device_to_values(device);
    result = natural() ? POINT{trunc32(v.x) & time_mask, trunc32(v.y)}
                       : POINT{trunc32(v.y) & time_mask, trunc32(v.x)};
}

void Time_hi_quad_unit_converter::device_to_data_size(SIZE& result, const SIZE& device) const {
    const bool nat = natural();
    to_data_size(result, device_to_himetric(device.cx), device_to_himetric(device.cy), nat ? dX() : dY(),
                 nat ? dY() : dX(), nat);
}

std::int32_t Time_hi_quad_unit_converter::first_coordinate_difference(std::int32_t from,
                                                                      std::int32_t to) const {
    return date_of(to) - date_of(from);
}

int Time_hi_quad_unit_converter::get_item_rect(Quad_rect& rect, std::int8_t& level, const qItem* item,
                                               std::int32_t kind, const Shape_property_record& r) const {
    level = -1;
    if (spans_whole_chart(kind))
        return rect = Quad_rect{}, placement::whole_chart;
    if (kind == chart_kind::ruler || is_multichart_line_kind(kind) || kind == chart_kind::multi_chart) {
        const qItem* mc =
            kind == chart_kind::multi_chart
                ? Shape_property_record::read_item(item, r.MultiChart)
                : Shape_property_record::read_item(Shape_property_record::read_item(item, r.MultiChartLine),
                                                   r.MultiChartLine_MultiChart);
        return mc ? get_multichart_rect(rect, mc, r) : placement::no_element;
    }
    Figure_data f;
    if (!read_time_chart_figure(item, kind, r, f))
        return placement::no_element;
    const bool nat = natural();
    double Dt = nat ? dX() : dY(), Dv = nat ? dY() : dX();
    if (!sound(Dt) || !sound(Dv))
        Dt = Dv = 0.0;
    const vq_date d = date_of(whole32(f.Y));
    const std::int32_t X = whole32(f.X);
    if (kind == chart_kind::annotation) {
        // The offset is a count of minutes added to the pin's date.
        const vq_date pinned = d + whole32(f.SY);
        const std::int32_t v = saturated32(std::int64_t{X} + whole32(f.SX));
        rect = point_rect(time_coord(pinned), v);
        const Quad_rect R{time_coord(pinned), v,
                          saturated32(std::int64_t{time_coord(pinned)} + whole32(2000 * Dt)),
                          saturated32(std::int64_t{v} + whole32(2000 * Dv))};
        return with_level(*this, R, level, placement::point_with_level);
    }
    rect = point_rect(time_coord(d), X);
    if (f.sw && f.sh) {
        const vq_date d1 = d + whole32(f.DY), d2 = d1 + whole32(f.H);
        rect = united(rect,
                      Quad_rect{time_coord(d1), saturated32(std::int64_t{X} + whole32(f.DX)), time_coord(d2),
                                saturated32(std::int64_t{X} + whole32(f.DX) + whole32(f.W))});
        return placement::rect_scaled;
    }
    Figure_data whole = f;
    whole.W = whole32(f.W);
    whole.H = whole32(f.H);
    return with_level(*this, pinned_figure_rect(time_coord(d), X, whole, Dt, Dv), level,
                      placement::point_with_level);
}

// ---- time against location ---------------------------------------------------------------------------

bool Time_loc_quad_unit_converter::natural() const {
    return horz_mode() == CTimeLocShapeManager::axis_time;
}

POINT Time_loc_quad_unit_converter::make_data_point(const vq_date& time, double location) noexcept {
    return POINT{time_coord(time), whole32(location)};
}

// The point of an item's date and location members on a time-location chart.
static POINT time_loc_point(const qItem* item, int date_no, int location_no) {
    return Time_loc_quad_unit_converter::make_data_point(
        date_of(Shape_property_record::read_date_raw(item, date_no)),
        Shape_property_record::read_double(item, location_no));
}

void Time_loc_quad_unit_converter::split_data_point(const POINT& p, vq_date& time,
                                                    double& location) noexcept {
    time.SetData(static_cast<std::int32_t>(p.x));
    location = static_cast<double>(p.y);
}

void Time_loc_quad_unit_converter::device_to_data_point(POINT& result, const POINT& device) const {
    CMultiLayerCalcObject calc(calc_layer::logical, m_pManager);
    calc.Add(CGPoint{device.x, device.y});
    const CGTLPoint p = calc.GetGP20();
    result = POINT{time_coord(p.GetPoint().GetTime()), trunc32(p.GetPoint().GetLocation())};
}

void Time_loc_quad_unit_converter::device_to_data_size(SIZE& result, const SIZE& device) const {
    to_data_size(result, device_to_himetric(device.cx), device_to_himetric(device.cy), mpH(), lpH(),
                 natural());
}

void Time_loc_quad_unit_converter::himetric_to_data_size(SIZE& result, const SIZE& h) const {
    to_data_size(result, h.cx, h.cy, mpH(), lpH(), natural());
}

void Time_loc_quad_unit_converter::data_to_device_size(SIZE& result, const SIZE& data) const {
    to_device_size(result, data, mpH(), lpH(), natural());
}

std::int32_t Time_loc_quad_unit_converter::first_coordinate_difference(std::int32_t from,
                                                                       std::int32_t to) const {
    return date_of(to) - date_of(from);
}

void Time_loc_quad_unit_converter::data_to_device_point(POINT& result, const POINT& data) const {
    CMultiLayerCalcObject calc(calc_layer::time_location, m_pManager);
    calc.Add(CGTLPoint(date_of(static_cast<std::int32_t>(data.x)), static_cast<double>(data.y), 0));
    const CGPoint p = calc.GetGP10();
    result = POINT{static_cast<LONG>(p.x), static_cast<LONG>(p.y)};
}

int Time_loc_quad_unit_converter::get_multichart_rect(Quad_rect& rect, const qItem* mc,
                                                      const Shape_property_record& r) const {
    if (Shape_property_record::read_long(mc, r.MultiChart_ProjectSize) ||
        Shape_property_record::read_long(mc, r.MultiChart_ViewWidth) ||
        aligned(mc, r.MultiChart_AlignType, r))
        return placement::whole_chart;
    const POINT a = time_loc_point(mc, r.MultiChart_StartDate, r.MultiChart_StartLoc);
    const POINT b = time_loc_point(mc, r.MultiChart_EndDate, r.MultiChart_EndLoc);
    rect = between(a, b);
    return placement::rect_partly_scaled;
}

int Time_loc_quad_unit_converter::get_item_rect(Quad_rect& rect, std::int8_t& level, const qItem* item,
                                                std::int32_t kind, const Shape_property_record& rc) const {
    auto& r = const_cast<Shape_property_record&>(rc);
    level = -1;
    if (spans_whole_chart(kind))
        return rect = Quad_rect{}, placement::whole_chart;
    if (kind == chart_kind::activity) {
        // An activity shape is its own activity and a chart shape names its activity. A row whose item
        // has no activity to name (the planner's activities themselves) is its own as well.
        const qItem* activity = item;
        if (item) {
            const qType* type = item->get_type();
            if (type->GetName() != "ActivityShape" && type->Lookup("Activity") == member_property)
                activity = Shape_property_record::read_item(item, type->get_property_no("Activity"));
        }
        if (!activity)
            return placement::no_element;
        const Activity_numbers& a = r.activity_numbers(activity->get_type());
        const POINT p1 = make_data_point(date_of(Shape_property_record::read_start_raw(activity, a)),
                                         Shape_property_record::read_double(activity, a.StartLoc));
        const POINT p2 = make_data_point(date_of(Shape_property_record::read_finish_raw(activity, a)),
                                         Shape_property_record::read_double(activity, a.EndLoc));
        rect = between(p1, p2);
        const bool milestone = a.milestone_without_duration
                                   ? p1.x == p2.x
                                   : Shape_property_record::read_long(activity, a._isMilestone) != 0;
        if (!milestone && !Shape_property_record::read_item(activity, a.MilestoneSymbol))
            return placement::rect_with_level;
        const double m = sound(mpH()) ? mpH() : 0.0, l = sound(lpH()) ? lpH() : 0.0;
        const Quad_rect R1{static_cast<std::int32_t>(p1.x), static_cast<std::int32_t>(p1.y),
                           saturated32(p1.x + std::int64_t{whole32(1000 * m)}),
                           saturated32(p1.y + std::int64_t{whole32(1000 * l)})};
        const int l1 = level_of(R1), l2 = level_of(rect);
        const int lv = (l1 < 0 || l2 < 0) ? -1 : std::min(l1, l2);
        level = static_cast<std::int8_t>(lv);
        return lv >= 0 ? placement::rect_with_level : placement::no_element;
    }
    if (kind == chart_kind::activity_link) {
        const qItem* figure = Shape_property_record::read_item(item, r.Figure);
        const qItem* link = Shape_property_record::read_item(figure, r.Figure_ActivityLink);
        if (!link)
            return placement::no_element;
        const POINT p1 = time_loc_point(link, r.ActivityLink_PosStartDate, r.ActivityLink_PosStartLoc);
        const POINT p2 = time_loc_point(link, r.ActivityLink_PosEndDate, r.ActivityLink_PosEndLoc);
        rect = between(p1, p2);
        return placement::rect_scaled;
    }
    if (kind == chart_kind::ruler || is_multichart_line_kind(kind) || kind == chart_kind::multi_chart) {
        const qItem* line = Shape_property_record::read_item(item, r.MultiChartLine);
        if (kind == chart_kind::ruler && !line) {
            int instead = placement::no_element;
            const qItem* ruler = placed_ruler(item, r, instead);
            if (!ruler)
                return instead;
            const POINT a = time_loc_point(ruler, r.Ruller_StartDate, r.Ruller_StartLoc);
            const POINT b = time_loc_point(ruler, r.Ruller_EndDate, r.Ruller_EndLoc);
            rect = between(a, b);
            return placement::rect_partly_scaled;
        }
        const qItem* mc = kind == chart_kind::multi_chart
                              ? Shape_property_record::read_item(item, r.MultiChart)
                              : Shape_property_record::read_item(line, r.MultiChartLine_MultiChart);
        return mc ? get_multichart_rect(rect, mc, r) : placement::no_element;
    }
    Figure_data f;
    if (!read_time_chart_figure(item, kind, r, f))
        return placement::no_element;
    const bool y_is_time = figure_axis_mode(f.position, r) == 2;
    const double m = sound(mpH()) ? mpH() : 0.0, l = sound(lpH()) ? lpH() : 0.0;
    const double time = y_is_time ? f.Y : f.X, location = y_is_time ? f.X : f.Y;
    if (kind == chart_kind::annotation) {
        // The time offset is a count of minutes added to the pin's date.
        const double time_offset = y_is_time ? f.SY : f.SX, location_offset = y_is_time ? f.SX : f.SY;
        const vq_date d = date_of(whole32(time)) + whole32(time_offset);
        const std::int32_t L = whole32(location + location_offset);
        rect = point_rect(time_coord(d), L);
        const Quad_rect R{time_coord(d), L, saturated32(std::int64_t{time_coord(d)} + whole32(2000 * m)),
                          saturated32(std::int64_t{L} + whole32(2000 * l))};
        return with_level(*this, R, level, placement::point_with_level);
    }
    const vq_date d = date_of(whole32(time));
    const std::int32_t L = whole32(location);
    rect = point_rect(time_coord(d), L);
    if (f.sw && f.sh) {
        const vq_date d1 = d + whole32(f.DY), d2 = d1 + whole32(f.H);
        const double l1 = location + f.DX, l2 = l1 + f.W;
        rect = united(rect, Quad_rect{time_coord(d1), whole32(l1), time_coord(d2), whole32(l2)});
        return placement::rect_scaled;
    }
    return with_level(*this, pinned_figure_rect(time_coord(d), L, f, m, l), level,
                      placement::point_with_level);
}

std::uint32_t compare_item_keys(std::int32_t held_type, std::int32_t held_id, std::int32_t key_type,
                                std::int32_t key_id, int key_count) noexcept {
    if (key_count >= 1 && held_type != key_type)
        return held_type < key_type ? tIndex_order::held_before : tIndex_order::held_after;
    if (key_count >= 2 && held_id != key_id)
        return held_id < key_id ? tIndex_order::held_before : tIndex_order::held_after;
    return tIndex_order::equal;
}

std::uint32_t compare_elements(const Element_key& key, const Element_key& held, int key_count) {
    const Process_point section(process_point_index_position);
    return compare_item_keys(held.type, held.id, key.type, key.id, key_count);
}

namespace {

template <class Whole>
std::uint32_t compare_to_values(const variant* values, int key_count, const Element_key& held, Whole whole) {
    const Process_point section(process_point_index_position);
    const int count = values ? std::clamp(key_count, 0, 2) : 0;
    const std::int32_t type = count >= 1 ? whole(values[0]) : 0;
    const std::int32_t id = count >= 2 ? whole(values[1]) : 0;
    return compare_item_keys(held.type, held.id, type, id, count);
}

} // namespace

std::uint32_t compare_element_to_values(const variant* values, int key_count, const Element_key& held) {
    return compare_to_values(values, key_count, held,
                             [](const variant& v) { return static_cast<std::int32_t>(v.ToLong()); });
}

std::uint32_t compare_element_to_typed_values(const variant* values, int key_count, const Element_key& held) {
    return compare_to_values(values, key_count, held, whole_number_of);
}
