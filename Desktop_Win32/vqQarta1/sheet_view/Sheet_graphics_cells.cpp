#include "sheet_view/Sheet_graphics_cells.h"

#include "sheet_view/Spreadsheet_painter.h"

#include "figura/CShape.h"
#include "figura/Gantt_row_keeper.h"
#include "figura/Scrollbar.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>

Graphics_cells_host::~Graphics_cells_host() = default;
Graphics_cells_user::~Graphics_cells_user() = default;

namespace {

constexpr std::uint32_t column_bands = Sheet_geometry::band_header | Sheet_geometry::band_rows;
constexpr long selector_tool = 113; // the custom tool a sheet's drawing works with

RECT to_rect(const Sheet_rect& r) noexcept {
    return RECT{r.left, r.top, r.right, r.bottom};
}

bool empty(const RECT& r) noexcept {
    return r.right <= r.left || r.bottom <= r.top;
}

bool moved_by_two(const RECT& a, const RECT& b) noexcept {
    return std::abs(a.left - b.left) >= 2 || std::abs(a.top - b.top) >= 2 ||
           std::abs(a.right - b.right) >= 2 || std::abs(a.bottom - b.bottom) >= 2;
}

} // namespace

Orientation_info sheet_graphics_orientation(int sheet_orientation) {
    Orientation_info o;
    switch (sheet_orientation) {
    case 3:
        o.mask = 0x1F;
        o.first_axis = 4;
        o.second_axis = 2;
        o.flags[0] = 0;
        o.flags[1] = 1;
        o.flags[2] = 1;
        break;
    case 4:
    case 5:
        o.mask = 0x3F;
        o.first_axis = 2;
        o.second_axis = 4;
        o.flags[0] = sheet_orientation == 5 ? 1 : 0;
        o.flags[1] = sheet_orientation == 5 ? 1 : 0;
        o.flags[2] = sheet_orientation == 5 ? 0 : 1;
        o.transposed = true;
        break;
    default:
        o.mask = 7;
        o.first_axis = 4;
        o.second_axis = 2;
        o.flags[0] = 1;
        break;
    }
    return o;
}

int sheet_graphics_bar_orientation(int sheet_orientation) noexcept {
    return sheet_orientation == 4 || sheet_orientation == 5 ? Scrollbar::vertical : Scrollbar::horizontal;
}

Sheet_graphics_cells::~Sheet_graphics_cells() {
    set_row_keeper(nullptr);
}

void Sheet_graphics_cells::release_from_keeper(Graphics_cell_record& record) noexcept {
    if (CShapeManager* manager =
            m_keeper && record.container ? record.container->get_shape_manager() : nullptr)
        m_keeper->manager_going(*manager);
}

void Sheet_graphics_cells::set_row_keeper(Gantt_row_keeper* keeper) noexcept {
    if (keeper == m_keeper)
        return;
    for (Graphics_cell_record& r : m_records)
        release_from_keeper(r);
    m_keeper = keeper;
}

Graphics_cell_record* Sheet_graphics_cells::find(long id) {
    const auto it =
        std::lower_bound(m_records.begin(), m_records.end(), id,
                         [](const Graphics_cell_record& r, long v) { return r.container->get_id() < v; });
    return it != m_records.end() && it->container->get_id() == id ? &*it : nullptr;
}

Graphics_cell_record* Sheet_graphics_cells::insert(Graphics_cell_record record) {
    const long id = record.container->get_id();
    const auto at =
        std::lower_bound(m_records.begin(), m_records.end(), id,
                         [](const Graphics_cell_record& r, long v) { return r.container->get_id() < v; });
    return &*m_records.insert(at, std::move(record));
}

void Sheet_graphics_cells::orient(Graphics_cell_record& record, int sheet_orientation) {
    if (m_fixed_orientation || record.orientation == sheet_orientation)
        return;
    record.container->change_orientation(sheet_graphics_orientation(sheet_orientation));
    if (record.scroll_bar)
        record.scroll_bar->set_orientation(
            static_cast<Scrollbar::Orientation>(sheet_graphics_bar_orientation(sheet_orientation)));
    record.orientation = sheet_orientation;
}

void Sheet_graphics_cells::invalidate_container_scroll_bar(Graphics_container& container) {
    for (const Graphics_cell_record& r : m_records)
        if (r.container.get() == &container)
            if (Scrollbar* bar = m_host->find_scroll_bar(container.get_id()))
                bar->invalidate(0);
}

void Sheet_graphics_cells::remove_scroll_bars() {
    for (Graphics_cell_record& r : m_records)
        if (r.scroll_bar) {
            r.scroll_bar = nullptr;
            m_host->remove_scroll_bar(r.container->get_id());
        }
}

Graphics_cell_record Sheet_graphics_cells::make_record(long id, h_target* item, const std::string& name,
                                                       const std::string& template_text,
                                                       int sheet_orientation, std::int32_t zoom) {
    Graphics_cell_record record;
    Graphics_container_holder* holder = m_host->container_holder();
    record.container = std::make_unique<Graphics_container>(holder ? holder : this);
    const Orientation_info o = sheet_graphics_orientation(sheet_orientation);
    record.container->init(id, m_window, item, name, template_text, m_fixed_orientation ? nullptr : &o,
                           m_host->is_embedded());
    record.container->get_area().set_host(m_host);
    record.container->get_area().set_selector(selector_tool);
    record.container->set_zoom(static_cast<float>(zoom * 0.0001));
    record.container->set_action_observer(m_host->action_observer());
    record.orientation = sheet_orientation;
    return record;
}

Graphics_cell_record* Sheet_graphics_cells::find_or_create_column(std::int32_t column, long id,
                                                                  h_target* item, const std::string& name,
                                                                  const std::string& template_text,
                                                                  bool left_margin, bool right_margin,
                                                                  int sheet_orientation, std::int32_t zoom) {
    if (column < 0)
        return nullptr;
    const std::uint32_t side = left_margin    ? Graphics_cell_record::left_margin
                               : right_margin ? Graphics_cell_record::right_margin
                                              : 0u;
    if (Graphics_cell_record* r = find(id)) {
        // The same drawing asked for by another column moves there.
        r->first_column = r->last_column = column;
        r->bands = column_bands;
        orient(*r, sheet_orientation);
        r->container->actualize_margins();
        m_host->set_margins(r->container->get_margins().top, r->container->get_margins().bottom);
        r->kind =
            (r->kind & ~(Graphics_cell_record::left_margin | Graphics_cell_record::right_margin)) | side;
        return r;
    }
    Graphics_cell_record record = make_record(id, item, name, template_text, sheet_orientation, zoom);
    m_host->set_margins(record.container->get_margins().top, record.container->get_margins().bottom);
    m_host->mark_column_drawing();
    record.first_column = record.last_column = column;
    record.bands = column_bands;
    record.kind = Graphics_cell_record::column_container | side;
    if (m_host->has_scroll_bars())
        record.scroll_bar = m_host->create_scroll_bar(
            id,
            m_fixed_orientation ? Scrollbar::horizontal : sheet_graphics_bar_orientation(sheet_orientation));
    return insert(std::move(record));
}

Graphics_cell_record* Sheet_graphics_cells::find_or_create_footer(
    long id, h_target* item, const std::string& name, const std::string& template_text, std::int32_t height,
    const Graphics_cell_record& reference, int sheet_orientation, std::int32_t zoom) {
    // The reference lives in the list, which the insertion below may move.
    const std::int32_t first = reference.first_column, last = reference.last_column;
    const std::uint32_t side =
        (reference.kind & Graphics_cell_record::left_margin)    ? Graphics_cell_record::left_margin
        : (reference.kind & Graphics_cell_record::right_margin) ? Graphics_cell_record::right_margin
                                                                : 0u;
    Graphics_cell_record* r = find(id);
    if (!r)
        r = insert(make_record(id, item, name, template_text, sheet_orientation, zoom));
    else
        orient(*r, sheet_orientation);
    r->first_column = first;
    r->last_column = last;
    r->first_row = r->last_row = -1;
    r->bands = Sheet_geometry::band_summary;
    r->kind = (r->kind & ~(Graphics_cell_record::left_margin | Graphics_cell_record::right_margin |
                           Graphics_cell_record::column_container)) |
              Graphics_cell_record::footer | side;
    m_host->set_footer_height(height);
    return r;
}

void Sheet_graphics_cells::refresh(const std::vector<Graphics_cell_want>& wants, int sheet_orientation,
                                   std::int32_t zoom) {
    for (Graphics_cell_record& r : m_records)
        r.kind |= Graphics_cell_record::stale;
    const Graphics_cell_want* footer = nullptr;
    for (const Graphics_cell_want& w : wants) {
        if (w.column < 0) {
            footer = &w;
            continue;
        }
        if (!w.item)
            continue;
        if (Graphics_cell_record* r =
                find_or_create_column(w.column, w.container_id, w.item, w.name, w.template_text,
                                      w.left_margin, w.right_margin, sheet_orientation, zoom))
            r->kind &= ~Graphics_cell_record::stale;
    }
    if (footer && footer->item && !footer->name.empty() && !footer->template_text.empty() &&
        footer->footer_height >= 1) {
        const auto reference =
            std::find_if(m_records.begin(), m_records.end(), [](const Graphics_cell_record& r) {
                return !(r.kind & Graphics_cell_record::stale) && !(r.kind & Graphics_cell_record::footer);
            });
        if (reference != m_records.end()) {
            if (Graphics_cell_record* r = find_or_create_footer(
                    footer->container_id, footer->item, footer->name, footer->template_text,
                    footer->footer_height, *reference, sheet_orientation, zoom))
                r->kind &= ~Graphics_cell_record::stale;
        }
    }
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (!(it->kind & Graphics_cell_record::stale)) {
            ++it;
            continue;
        }
        release_from_keeper(*it);
        if (it->scroll_bar)
            m_host->remove_scroll_bar(it->container->get_id());
        it = m_records.erase(it);
    }
}

void Sheet_graphics_cells::set_zoom(std::int32_t zoom) {
    for (Graphics_cell_record& r : m_records)
        r.container->set_zoom(static_cast<float>(zoom * 0.0001));
}

void Sheet_graphics_cells::set_limits(unsigned mask, const RECT& limits) {
    m_limits = RECT{0, 0, 0, 0};
    if (mask & 1) {
        m_limits.left = limits.left;
        m_limits.right = limits.right;
    }
    if (mask & 2) {
        m_limits.top = limits.top;
        m_limits.bottom = limits.bottom;
    }
}

namespace {

// A device rectangle in the sheet's axis frame: from the corner, c0 .. c1 along the column axis and
// r0 .. r1 along the row axis (device lengths), normalised.
Sheet_rect axis_rect(const Sheet_geometry& g, Sheet_point corner, std::int32_t c0, std::int32_t c1,
                     std::int32_t r0, std::int32_t r1) noexcept {
    const Sheet_point cs = g.column_step(), rs = g.row_step();
    const Sheet_point a{corner.x + cs.x * c0 + rs.x * r0, corner.y + cs.y * c0 + rs.y * r0};
    const Sheet_point b{corner.x + cs.x * c1 + rs.x * r1, corner.y + cs.y * c1 + rs.y * r1};
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Device lengths of logical ones along the column and the row axis: x lengths by the mapping's
// length conversion, y lengths by its vertical twin.
std::int32_t column_axis_device(const Sheet_geometry& g, std::int32_t length) noexcept {
    return g.is_transposed() ? g.dev_y(length) : g.logical_to_device_length(length);
}
std::int32_t row_axis_device(const Sheet_geometry& g, std::int32_t length) noexcept {
    return g.is_transposed() ? g.logical_to_device_length(length) : g.dev_y(length);
}

// The stretch of the chosen bands along the row axis of the sheet's area, in device lengths from its
// start: the header band the layout's header depth from the start, the summary band its summary depth
// before the end; 0 the whole axis.
void device_band_span(const Sheet_geometry& g, std::int32_t extent, std::uint32_t bands, std::int32_t& start,
                      std::int32_t& end) noexcept {
    const std::int32_t header_end = std::min(row_axis_device(g, g.header_depth()), extent);
    const std::int32_t summary_start = std::max(extent - row_axis_device(g, g.summary_depth()), header_end);
    if (bands == 0) {
        start = 0;
        end = extent;
        return;
    }
    start = (bands & Sheet_geometry::band_header) ? 0
            : (bands & Sheet_geometry::band_rows) ? header_end
                                                  : summary_start;
    end = (bands & Sheet_geometry::band_summary) ? extent
          : (bands & Sheet_geometry::band_rows)  ? summary_start
                                                 : header_end;
}

// A column of a margin over the sheet's row axis cut by the bands; `along` is where the column starts
// along the column axis of the sheet's area (logical).
Sheet_rect margin_column_rect(const Sheet_geometry& g, std::int32_t along, std::int32_t column,
                              std::uint32_t bands) noexcept {
    const Sheet_rect area = g.sheet_device_rect();
    std::int32_t r0 = 0, r1 = 0;
    device_band_span(g, g.get_row_axis_length(area), bands, r0, r1);
    return axis_rect(g, g.get_origin_corner(area), column_axis_device(g, along),
                     column_axis_device(g, along + g.column_width(column)), r0, r1);
}

// The summary band across the whole sheet: what a footer's drawing may use.
Sheet_rect summary_band_rect(const Sheet_geometry& g) noexcept {
    const Sheet_rect area = g.sheet_device_rect();
    const std::int32_t extent = g.get_row_axis_length(area);
    std::int32_t r0 = 0, r1 = 0;
    device_band_span(g, extent, Sheet_geometry::band_summary, r0, r1);
    return axis_rect(g, g.get_origin_corner(area), 0, g.get_column_axis_length(area), r0, r1);
}

// Logical to device units of the output device and back (a printer's or a metafile's mapping).
void to_device_units(HDC dc, Sheet_rect& r) {
    POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ::LPtoDP(dc, p, 2);
    r = {std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
         std::max(p[0].y, p[1].y)};
}
void to_logical_units(HDC dc, Sheet_rect& r) {
    POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ::DPtoLP(dc, p, 2);
    r = {std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
         std::max(p[0].y, p[1].y)};
}

} // namespace

void Sheet_graphics_cells::get_left_margin_graphics_rect(const Sheet_geometry& g, Sheet_rect& out,
                                                         std::int32_t column, std::uint32_t bands) {
    std::int64_t along = 0;
    for (std::int32_t c = 0; c < column; ++c)
        along += g.column_width(c);
    out = margin_column_rect(g, static_cast<std::int32_t>(std::min<std::int64_t>(along, 0x3FFFFFFF)), column,
                             bands);
}

void Sheet_graphics_cells::get_right_margin_graphics_rect(const Sheet_geometry& g, Sheet_rect& out,
                                                          std::int32_t column, std::uint32_t bands) {
    // The right margin starts its own extent before the end of the area; a hidden column counts 0 and
    // the column being resized the larger of its two widths.
    std::int64_t along = static_cast<std::int64_t>(g.column_extent()) - g.right_margin_extent();
    for (std::int32_t c = std::max(g.first_trailing_column(), 0); c < column; ++c)
        along += g.column_width(c);
    out = margin_column_rect(g, static_cast<std::int32_t>(std::clamp<std::int64_t>(along, 0, 0x3FFFFFFF)),
                             column, bands);
}

void Sheet_graphics_cells::get_graphics_cell_rects(Sheet_rect& draw, Sheet_rect& full, Sheet_rect& extended,
                                                   const Graphics_cell_record& record,
                                                   const Sheet_geometry& g, HDC dc, bool non_screen) const {
    // A zone code of 0 leaves the full rectangle as it was.
    Sheet_rect s;
    const std::uint32_t zone = g.get_range_rect(record.first_column, record.first_row, record.last_column,
                                                record.last_row, s, record.bands);
    if (g.zone_rect_to_device(s, zone))
        full = s;
    // Limits are kept at 96 dpi; a printer or metafile gets them at its own resolution.
    const auto at_device = [&](LONG v, int caps) {
        return non_screen && dc ? ::MulDiv(v, ::GetDeviceCaps(dc, caps), 96) : v;
    };
    if (m_limits.right != m_limits.left) {
        full.left = at_device(m_limits.left, LOGPIXELSX);
        full.right = at_device(m_limits.right, LOGPIXELSX);
    }
    if (m_limits.bottom != m_limits.top) {
        full.top = at_device(m_limits.top, LOGPIXELSY);
        full.bottom = at_device(m_limits.bottom, LOGPIXELSY);
    }
    if (full.right < full.left)
        std::swap(full.left, full.right);
    if (full.bottom < full.top)
        std::swap(full.top, full.bottom);
    Sheet_rect computed = full;
    if (record.kind & Graphics_cell_record::left_margin)
        get_left_margin_graphics_rect(g, computed, record.first_column, record.bands);
    else if (record.kind & Graphics_cell_record::right_margin)
        get_right_margin_graphics_rect(g, computed, record.first_column, record.bands);
    draw = g.zone_clip() ? computed : full;
    extended = {};
    if (record.kind & Graphics_cell_record::footer) {
        // A footer may use the whole summary band across the sheet.
        RECT joined = to_rect(summary_band_rect(g));
        const RECT d = to_rect(draw);
        ::UnionRect(&joined, &joined, &d);
        extended = Sheet_rect{joined.left, joined.top, joined.right, joined.bottom};
    }
    if (non_screen && dc) {
        to_device_units(dc, draw);
        to_device_units(dc, full);
        if (!sheet_paint::rect_empty(extended))
            to_device_units(dc, extended);
    }
}

bool Sheet_graphics_cells::get_graphics_cell_visible_rect(Sheet_rect& out, const Sheet_rect& known,
                                                          const Graphics_cell_record& record,
                                                          const Spreadsheet_painter& painter, HDC dc,
                                                          bool non_screen) const {
    const Sheet_geometry& g = painter;
    Sheet_rect area;
    if (record.kind & Graphics_cell_record::left_margin)
        get_left_margin_graphics_rect(g, area, record.first_column, record.bands);
    else if (record.kind & Graphics_cell_record::right_margin)
        get_right_margin_graphics_rect(g, area, record.first_column, record.bands);
    else
        area = g.get_cell_body_rect(record.bands);
    if (record.kind & Graphics_cell_record::footer)
        area = sheet_paint::unite(area, summary_band_rect(g));
    Sheet_rect k = known;
    if (non_screen && dc)
        to_logical_units(dc, k);
    out = painter.intersect_painted_bounds(k);
    if (non_screen && dc) {
        to_device_units(dc, out);
        to_device_units(dc, area);
    }
    RECT pending{};
    if (record.container->get_rect_to_update_at_next_redrawing(pending))
        out = sheet_paint::unite(out, Sheet_rect{pending.left, pending.top, pending.right, pending.bottom});
    out = sheet_paint::intersect(out, area);
    return !sheet_paint::rect_empty(out);
}

void Sheet_graphics_cells::update_graphics_origin(Graphics_cell_record& record, const Sheet_geometry& g) {
    if (record.kind & Graphics_cell_record::footer)
        return;
    Graphics_container& c = *record.container;
    const POINT now = c.get_draw_origin();
    const Orientation_info& o = c.get_orientation_info();
    const bool side = (o.first_axis == 4 ? o.flags[1] : o.flags[2]) != 0;
    // The drawing's area starts where its column and the rows start with nothing scrolled; the
    // layout's scroll offsets move it, the horizontal one by the side the rows run to.
    const std::int32_t scroll = g.row_scroll();
    const std::int32_t rows_start = g.row_count() > 0 ? g.row_start(0) + scroll : g.header_depth();
    const Sheet_point top_left = g.to_device(g.column_start(record.first_column), rows_start);
    const std::int32_t along = row_axis_device(g, scroll);
    const bool transposed = g.is_transposed();
    // Device y grows against the rows of a sheet that runs upwards.
    const std::int32_t h = transposed ? along : 0, v = transposed                                   ? 0
                                                       : (g.flags & Sheet_device_mapping::mirror_y) ? -along
                                                                                                    : along;
    const POINT wanted{side ? top_left.x + h : top_left.x - h, top_left.y - v};
    if (wanted.x == now.x && wanted.y == now.y)
        return;
    // A drawing of all rows follows the rows along one axis only; the other keeps its place.
    if (record.first_row == -1 && record.last_row == -1) {
        if (transposed)
            c.set_draw_origin(wanted.x, now.y, 0);
        else
            c.set_draw_origin(now.x, wanted.y, 0);
    } else {
        c.set_draw_origin(wanted.x, wanted.y, 0);
    }
}

void Sheet_graphics_cells::paint(Spreadsheet_painter& painter, const RECT& client, bool non_screen,
                                 const std::function<void(const Graphics_cell_record&)>& after_each) {
    const Sheet_geometry& g = painter;
    if (g.column_count() == 0)
        return;
    Sheet_dc_holder& holder = painter.dc_holder();
    HDC dc = holder.dc;
    lay_out_rows(g);
    for (Graphics_cell_record& record : m_records) {
        Graphics_container& c = *record.container;
        CGraphItemArea& area = c.get_area();
        // Shapes changed while the drawing paints wait until it is done.
        struct Paint_locks {
            CGraphItemArea& area;
            explicit Paint_locks(CGraphItemArea& a) : area(a) {
                area.lock_refresh();
                CShapeUpdateInfo::LockShapeUpdates(true);
            }
            ~Paint_locks() {
                area.unlock_refresh();
                CShapeUpdateInfo::LockShapeUpdates(false);
            }
            Paint_locks(const Paint_locks&) = delete;
            Paint_locks& operator=(const Paint_locks&) = delete;
        } locks{area};
        c.set_non_screen(non_screen);
        Sheet_rect draw, full, extended;
        get_graphics_cell_rects(draw, full, extended, record, g, dc, non_screen);
        RECT rect = to_rect(draw);
        const RECT ext = to_rect(extended);
        if (moved_by_two(rect, c.get_rect())) {
            const RECT before = c.get_rect();
            {
                // The area draws into the painter's device while it lays itself out, and lets it go
                // again however the layout ends.
                struct Output_guard {
                    CGraphItemArea& area;
                    ~Output_guard() { area.SetOutputDC(nullptr); }
                } guard{area};
                area.SetOutputDC(dc);
                c.set_rect(rect, ext);
            }
            // The axis that does not scroll with the rows starts at the container's corner, as far
            // into the drawing as the drawing's own bar had scrolled it.
            const POINT o = c.get_draw_origin();
            if (g.is_transposed())
                c.set_draw_origin(o.x, rect.top + (o.y - before.top), 0);
            else
                c.set_draw_origin(rect.left + (o.x - before.left), o.y, 0);
        }
        if (!empty(ext)) {
            c.set_extended_rect(ext);
            rect = ext;
        }
        RECT shown{};
        ::IntersectRect(&shown, &rect, &client);
        area.SetPhysicalVisibleRect(shown);
        Sheet_rect visible;
        if (get_graphics_cell_visible_rect(visible,
                                           Sheet_rect{shown.left, shown.top, shown.right, shown.bottom},
                                           record, painter, dc, non_screen)) {
            update_graphics_origin(record, g);
            if (non_screen && dc)
                to_logical_units(dc, visible);
            // Clipped to the visible part within the painter's clip; the clip before comes back after.
            Sheet_clip_guard clip(holder, visible, 1);
            if (clip.enabled() && !sheet_paint::rect_empty(holder.clip))
                c.draw(dc, to_rect(visible), 0);
        }
        if (after_each)
            after_each(record);
    }
}

void Sheet_graphics_cells::lay_out_rows(const Sheet_geometry& g) {
    const bool across = g.is_transposed();
    const auto along = [&](std::int32_t r) {
        const Sheet_point p = g.to_device(0, r);
        return across ? p.x : p.y;
    };
    const auto ordered = [](std::int32_t a, std::int32_t b) {
        return a <= b ? std::pair{a, b} : std::pair{b, a};
    };
    m_rows.across = across;
    std::tie(m_rows.header_start, m_rows.header_end) = ordered(along(0), along(g.header_depth()));
    m_rows.rows.clear();
    m_rows.rows.reserve(static_cast<std::size_t>(g.row_count()));
    g.for_each_row_span([&](std::int32_t i, std::int32_t start, std::int32_t end) {
        Graphics_cell_row row;
        std::tie(row.start, row.end) = ordered(along(start), along(end));
        row.item = m_row_items ? m_row_items(i) : 0;
        if (m_row_looks)
            m_row_looks(i, row);
        m_rows.rows.push_back(row);
    });
}

Graphics_container* Sheet_graphics_cells::container_at(POINT point) const noexcept {
    for (const Graphics_cell_record& r : m_records)
        if (r.container->contains(point))
            return r.container.get();
    return nullptr;
}

bool Sheet_graphics_cells::press(POINT point, UINT flags, const std::function<void()>& unfocused_press,
                                 bool right) {
    Graphics_container* hit = nullptr;
    for (Graphics_cell_record& r : m_records) {
        if (!hit && r.container->contains(point))
            hit = r.container.get();
        else
            r.container->get_area().SetFocused(false);
    }
    if (!hit)
        return false;
    if (!hit->get_area().IsFocused() && unfocused_press) {
        // The sheet's answer may rebuild the list: find the drawing again by its id.
        const long id = hit->get_id();
        unfocused_press();
        Graphics_cell_record* again = find(id);
        if (!again)
            return true;
        hit = again->container.get();
    }
    m_pressed = right ? 0 : hit->get_id();
    if (right)
        hit->OnRButtonDown(flags, point.x, point.y);
    else
        hit->OnLButtonDown(flags, point.x, point.y);
    return true;
}

bool Sheet_graphics_cells::left_button_down(POINT point, UINT flags,
                                            const std::function<void()>& unfocused_press) {
    return press(point, flags, unfocused_press, false);
}

bool Sheet_graphics_cells::right_button_down(POINT point, UINT flags,
                                             const std::function<void()>& unfocused_press) {
    return press(point, flags, unfocused_press, true);
}

bool Sheet_graphics_cells::double_click(POINT point, UINT flags) {
    Graphics_container* c = container_at(point);
    if (c)
        c->OnLButtonDblClk(flags, point.x, point.y);
    return c != nullptr;
}

bool Sheet_graphics_cells::button_up(POINT point, UINT flags) {
    Graphics_container* c = container_at(point);
    if (const long pressed = std::exchange(m_pressed, 0); pressed && (!c || c->get_id() != pressed))
        if (Graphics_cell_record* r = find(pressed))
            c = r->container.get();
    if (c)
        c->OnLButtonUp(flags, point.x, point.y);
    return c != nullptr;
}

bool Sheet_graphics_cells::mouse_move(POINT point, UINT flags) {
    Graphics_container* c = container_at(point);
    if (!(flags & MK_LBUTTON))
        m_pressed = 0;
    else if (m_pressed && (!c || c->get_id() != m_pressed))
        if (Graphics_cell_record* r = find(m_pressed))
            c = r->container.get();
    if (c)
        c->OnMouseMove(flags, point.x, point.y);
    return c != nullptr;
}

void Sheet_graphics_cells::capture_lost() {
    if (const long pressed = std::exchange(m_pressed, 0))
        if (Graphics_cell_record* r = find(pressed))
            r->container->OnCaptureLost();
}

bool Sheet_graphics_cells::shape_under(POINT point) const {
    const Graphics_container* c = container_at(point);
    CShapeManager* manager = c ? c->get_shape_manager() : nullptr;
    if (!manager)
        return false;
    HitTestInfo info;
    // Only a shape the drag may move (a bar, not the link line under a bar's link handle).
    const CShape* shape = manager->ShapeAtPoint(point.x, point.y, 0, 2, &info, nullptr);
    return shape && info.code == 1 && shape->CanBeTracked(nullptr);
}

bool Sheet_graphics_cells::has_pending_update() const {
    RECT pending;
    return std::any_of(m_records.begin(), m_records.end(), [&](const Graphics_cell_record& r) {
        return r.container->get_rect_to_update_at_next_redrawing(pending);
    });
}

bool Sheet_graphics_cells::wheel(POINT point, UINT flags, short delta) {
    Graphics_container* c = container_at(point);
    return c != nullptr && c->OnMouseWheel(flags, delta, point.x, point.y) != 0;
}

bool Sheet_graphics_cells::key_down(UINT key, UINT repeat, UINT flags) {
    for (Graphics_cell_record& r : m_records)
        if (r.container->get_area().IsFocused() && r.container->OnKeyDown(key, repeat, flags) != 0)
            return true;
    return false;
}

bool Sheet_graphics_cells::has_focus() const noexcept {
    return std::any_of(m_records.begin(), m_records.end(),
                       [](const Graphics_cell_record& r) { return r.container->get_area().IsFocused(); });
}

long Sheet_graphics_cells::find_link_target(POINT point, Link_target_tool& tool, long extra,
                                            CGraphItemArea*& area) {
    area = nullptr;
    for (Graphics_cell_record& r : m_records) {
        CGraphItemArea& a = r.container->get_area();
        POINT at{0, 0};
        Link_calculator::transform_to_relative_coords(at, point.x, point.y, a);
        if (const long answer = tool.find_target(at.x, at.y, a, extra)) {
            area = &a;
            return answer;
        }
    }
    return 0;
}
