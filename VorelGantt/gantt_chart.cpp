#include "VorelGantt/gantt_chart.h"

#include "figura/Gantt_row_keeper.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttGridItem.h"
#include "VorelGantt/CGanttRowPresentation.h"
#include "VorelGantt/gantt_axis.h"
#include "VorelGantt/gantt_zoom.h"

#include "mfc/afx_app.h"
#include "mfc/afx_wnd.h"
#include "print/Page_renderer.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vorel_gantt;

HFONT vorel_gantt::create_gantt_font(const Gantt_font& font, int escapement) {
    const int height = -static_cast<int>((font.points_100 * 96 + 3600) / 7200);
    return ::CreateFont(height, 0, escapement, escapement, font.weight, font.italic ? 1 : 0, 0, 0, 0, 0, 0, 0,
                        0, font.face.c_str());
}

CGanttChart::Settings CGanttChart::Clamped(Settings s) {
    s.line_height = std::max(400L, s.line_height);
    for (long* h : {&s.source_one_line_height, &s.source_two_line_height})
        *h = *h > 0 ? std::max(400L, *h) : 0;
    s.band_himetric = std::max(0L, s.band_himetric);
    s.header_himetric = std::max(300L, s.header_himetric);
    s.day_pixels = std::clamp(s.day_pixels, 1L, 100L);
    s.scale_percent = std::clamp(s.scale_percent, 0L, 1000L);
    return s;
}

CGanttChart::CGanttChart(iSensor_class* derived)
    : IInternalScrollFit(derived != nullptr ? derived : &sensor_class()), m_container(this),
      m_default_presentation(std::make_unique<CGanttRowPresentation>()) {
    sensor_set_sensor_class(&sensor_class(), derived);
}

CGanttChart::~CGanttChart() {
    // The rows' own shapes leave the drawing while it is still there.
    if (m_tree)
        m_tree->DeleteAllRows();
    // A host's area outlives the chart: it shows no drawing that goes with it.
    if (m_area->GetShapeManager() != nullptr && m_area->GetShapeManager() == m_container.get_shape_manager())
        m_area->SetShapeManager(nullptr, false);
    unregister_from_grid_window();
    if (CGanttDrawManager* manager = Manager()) {
        if (manager->chart() == this)
            manager->attach_chart(nullptr);
        // A cell's manager outlives the chart's container.
        manager->forget_container(m_container);
    }
}

Shapes_loading_guard::Shapes_loading_guard(CGanttChart* chart)
    : m_manager(chart != nullptr ? chart->GetShapeManager() : nullptr) {
    if (m_manager != nullptr)
        m_manager->SetShapesLoading(true);
}

Shapes_loading_guard::~Shapes_loading_guard() {
    if (m_manager != nullptr)
        m_manager->SetShapesLoading(false);
}

void CGanttChart::Init(CWnd* window, const Settings& settings) {
    if (m_initialised)
        return;
    m_initialised = true;
    m_window = window;
    m_settings = Clamped(settings);
    // The host cell's draw area shows the Gantt draw manager the cell made for it: the chart's
    // container shows that one. A chart without a cell makes its own by name.
    if (auto* hosts = dynamic_cast<CGanttDrawManager*>(m_area->GetShapeManager()))
        m_container.init(0, window, nullptr, hosts, {}, nullptr, true);
    else
        m_container.init(0, window, nullptr, CGanttDrawManager::manager_name, {}, nullptr, true);
    if (CGanttDrawManager* manager = Manager()) {
        manager->attach_chart(this);
        // The draw area shows the manager's drawing; the shapes' updates reach the window through
        // the chart's container.
        m_area->SetShapeManager(manager, false);
        // Unless the chart runs over location, its other axis is the rows in HIMETRIC, not the
        // project's places.
        if (!m_location_axis_mode) {
            manager->SetUseProjectSizeInLoc(false);
            manager->SetUserLocPerHimetricDensity(1.0);
        }
    }
    // Bound to its grid item, the chart takes its settings from its own sensors.
    CFitServer* server = GetDocItem();
    if (server != nullptr) {
        sync_expressions();
        m_settings.scroll_bars = hook_long(560) != 0;
        m_settings.bold_summaries = hook_long(6) != 0;
        ReadSettings();
        ReadTreeStyle();
        ReadHeaderFont();
        // The rows' looks: the default one over the grid item's item, one for each row style.
        SetUpDefaultRowPresentation(server->GetServerItem(), hook_long(400));
        row_presentation_template = hook_long(401);
        if (row_presentation_items)
            RebuildRowPresentations(row_presentation_items(), row_presentation_template);
        m_second_font.InitFromMultiValueString(Var2String(hook_value(212)).c_str());
    }
    if (m_settings.scroll_bars) {
        auto bars = std::make_unique<CInternalScrollers>(*this, scroll_bar_thickness);
        bars->SetBar(0, true, 1);
        bars->SetBar(1, true, 1);
        SetScrollers(std::move(bars));
        register_with_grid_window();
    }
    // The tree band, with its own template (sensor 10), made once.
    m_tree = CreateTree(this, server != nullptr ? hook_long(10) : 0);
    m_tree->SetLineHeight(m_settings.line_height);
    m_tree->SetHeaderHimetric(m_settings.header_himetric);
    if (m_settings.scroll_bars) {
        // The tree scrolls its columns sideways with a bar of its own under the band.
        auto tree_bar = std::make_unique<CInternalScrollers>(*m_tree, scroll_bar_thickness);
        tree_bar->SetBar(0, true, 1);
        m_tree->SetScrollers(std::move(tree_bar));
    }
    m_tree->on_changed = [this] {
        if (on_rows_changed)
            on_rows_changed();
        Invalidate();
    };
    m_tree->Init();
    if (server != nullptr)
        ApplyRowWindow(hook_long(570), hook_long(571), hook_long(572) != 0);
}

std::unique_ptr<CGanttTree> CGanttChart::CreateTree(CGanttChart* chart, long template_id) {
    return std::make_unique<CGanttTree>(chart, template_id);
}

void CGanttChart::SetUpDefaultRowPresentation(qItem* source, long template_id) {
    // Set up once: a second call starts from a fresh presentation.
    m_default_presentation = std::make_unique<CGanttRowPresentation>();
    m_default_presentation->SetUp(0, source, template_id, this);
}

void CGanttChart::RebuildRowPresentations(const std::vector<qItem*>& items, long template_id) {
    m_presentations.clear();
    m_presentation_items.clear();
    for (qItem* item : items) {
        if (item == nullptr || item->is_deleted())
            continue;
        m_presentation_items.push_back(item->get_handle());
        const long id = static_cast<long>(item->get_id_lo());
        auto presentation = std::make_unique<CGanttRowPresentation>();
        presentation->SetUp(id, item, template_id, this);
        // A second item of the same number takes the place of the first, which goes.
        m_presentations[id] = std::move(presentation);
    }
}

void CGanttChart::RefreshRowPresentations() {
    if (!row_presentation_items)
        return;
    const std::uint64_t stamp = kernel::current_change_stamp();
    if (stamp == m_presentations_stamp)
        return;
    m_presentations_stamp = stamp;
    const std::vector<qItem*> items = row_presentation_items();
    std::vector<kernel::handle_t> handles;
    for (qItem* item : items)
        if (item != nullptr && !item->is_deleted())
            handles.push_back(item->get_handle());
    if (handles != m_presentation_items)
        RebuildRowPresentations(items, row_presentation_template);
}

CGanttRowPresentation* CGanttChart::GetRowPresentation(long id, bool use_default) {
    if (!use_default)
        if (const auto it = m_presentations.find(id); it != m_presentations.end())
            return it->second.get();
    return m_default_presentation.get();
}

CGanttDrawManager* CGanttChart::Manager() const {
    // The draw area's manager: a host cell's from the start, else the one the chart's Init made.
    if (auto* shown = dynamic_cast<CGanttDrawManager*>(m_area->GetShapeManager()))
        return shown;
    return dynamic_cast<CGanttDrawManager*>(m_container.get_shape_manager());
}

void CGanttChart::Split(const RECT& L, const RECT& S, long h, bool horizontal, bool tree_first, bool clipped,
                        RECT& C, RECT& T) {
    C = L;
    T = L;
    if (horizontal) {
        if (tree_first)
            C.left = T.right = clipped ? S.left : L.left + h;
        else
            T.left = C.right = clipped ? S.right : L.right - h;
    } else {
        if (tree_first)
            T.top = C.bottom = clipped ? S.bottom : L.bottom - h;
        else
            C.top = T.bottom = clipped ? (h != 0 ? S.top : L.top) : L.top + h;
    }
}

bool CGanttChart::TimeAxisHorizontal() const {
    const CGanttDrawManager* m = Manager();
    if (m == nullptr)
        return true;
    // The chart's own location axis mode (sensor 561) says which of the manager's axes is its time.
    return m->GetHorzAxeMode() ==
           (m_location_axis_mode ? CTimeLocShapeManager::axis_location : CTimeLocShapeManager::axis_time);
}

bool CGanttChart::ScaleReversed() const {
    const CGanttDrawManager* m = Manager();
    if (m == nullptr)
        return false;
    return m_location_axis_mode ? m->IsLocScalaReversed() : m->IsTimeScalaReversed();
}

void CGanttChart::SetDrawArea(CDrawArea* area, HWND window) {
    m_area_window = window;
    if (area == nullptr || area == m_area)
        return;
    // The new area takes over the scroll and the drawing the chart showed.
    area->SetLogTopLeft(m_area->GetLogTopLeft());
    if (CShapeManager* manager = m_area->GetShapeManager()) {
        m_area->SetShapeManager(nullptr, false);
        area->SetShapeManager(manager, false);
    }
    m_area = area;
}

void CGanttChart::SetRects(const RECT& item, const RECT& visible, const RECT& safe, bool relayout) {
    m_item = item;
    m_visible = visible;
    m_safe = safe;
    if (relayout)
        Layout(false);
}

void CGanttChart::Layout(bool force) {
    if (!m_tree) // not set up yet
        return;
    arrange(force);
    Invalidate(nullptr, true);
}

void CGanttChart::arrange(bool force) {
    if (!m_tree) // not set up yet
        return;
    RECT L = m_item, S = m_safe;
    if (m_settings.scroll_bars && GetScrollers() != nullptr && !m_printing) {
        L.right -= scroll_bar_thickness;
        S.right -= scroll_bar_thickness;
        L.bottom -= scroll_bar_thickness;
        S.bottom -= scroll_bar_thickness;
    }
    // The band as wide as set (sensor 3); it never grows past the item, so that the chart area keeps
    // its left before its right.
    const bool horizontal = TimeAxisHorizontal();
    const long room = horizontal ? L.right - L.left : L.bottom - L.top;
    CGanttDrawManager* manager = Manager();
    const long h = manager != nullptr
                       ? manager->convHimetric2DP(static_cast<double>(m_settings.band_himetric))
                       : himetric_to_px(m_settings.band_himetric);
    m_band_px = std::clamp(h, 0L, std::max(0L, room));
    const bool first = m_settings.tree_first;
    const bool pushed = horizontal ? (first ? m_item.left < m_safe.left : m_safe.right < m_item.right)
                                   : (first ? m_safe.bottom < m_item.bottom : m_item.top < m_safe.top);
    const bool clipped = !m_settings.band_pinned && pushed;
    m_band_clipped = clipped;
    Split(L, S, m_band_px, horizontal, first, clipped, m_chart_area, m_tree_band);
    if (m_host_item != nullptr)
        m_host_item->AlignSlaveCells(m_chart_area.left);
    const RECT p0 = m_area->GetPhysicalRect();
    const RECT v0 = m_area->GetVisibleLogRect();
    m_tree->SetTreeRect(m_tree_band);
    // The tree turns by a quarter when the time runs down the chart.
    if (m_tree->VerticalLayout() == horizontal)
        m_tree->SetVerticalLayout(!horizontal);
    m_container.set_rect(m_chart_area, make_rect(0, 0, 0, 0));
    // A printout places its origin page by page.
    if (!m_printing) {
        // A shorter content or a narrower chart may leave the origin past the end: it comes back.
        // Down, the tree's content (its header, the rows and the blank lines below them) past the
        // chart area, as the scroll bars measure it.
        const long view_x = m_chart_area.right - m_chart_area.left;
        const long view_y = m_chart_area.bottom - m_chart_area.top;
        const long max_y = std::max(0L, m_tree->ContentHeight() - std::max(0L, view_y));
        const long max_x = std::max(0L, chart_width() - view_x);
        set_scale_offset(std::clamp<long>(ScaleOffset(), 0, max_x), std::clamp<long>(Origin().y, 0, max_y));
        m_tree->SetVerticalOffset(Origin().y);
    }
    m_area->SetPhysicalRect(m_chart_area, false);
    m_area->SetPhysicalVisibleRect(m_chart_area, false);
    m_area->SetLogDrawingRect(m_area->Medium2AreaLP(m_chart_area));
    const RECT& p = m_area->GetPhysicalRect();
    const bool resized = p.right - p.left != p0.right - p0.left || p.bottom - p.top != p0.bottom - p0.top;
    // The host sizes the drawing's sheet for the area's new size (a printout's for its page).
    if ((force || resized) && m_host_item != nullptr) {
        const CGanttGridItem::Print_area_info print{};
        m_host_item->SetAreaRange(m_printing ? &print : nullptr);
    }
    const RECT v = m_area->GetVisibleLogRect();
    const bool moved = !::EqualRect(&p, &p0) || !::EqualRect(&v, &v0);
    if (manager == nullptr)
        return;
    const long view_before = reinterpret_cast<long>(&v0);
    if (force || moved)
        manager->DispatchEvent2Shapes(0, shape_event::view_moved, m_area, view_before);
    if (force || resized)
        manager->DispatchEvent2Shapes(0, shape_event::view_resized, m_area, view_before);
}

void CGanttChart::refresh_range() {
    if (!m_tree) // not set up yet
        return;
    const std::uint64_t stamp = kernel::current_change_stamp();
    const void* source = m_tree->source().activities();
    if (stamp == m_days_stamp && source == m_days_source)
        return;
    m_days_stamp = stamp;
    m_days_source = source;
    const long days = span_days();
    if (days == m_days)
        return;
    m_days = days;
    // The host's sheet follows a span that changed.
    if (m_host_item != nullptr && m_initialised) {
        const CGanttGridItem::Print_area_info print{};
        m_host_item->SetAreaRange(m_printing ? &print : nullptr);
    }
}

long CGanttChart::span_days() {
    if (!m_tree) // not set up yet
        return 0;
    qCollection* c = m_tree->source().activities();
    if (c == nullptr)
        return 0;
    Graphics_rows probe;
    for (int i = 0; i < c->GetElementsNo() && probe.rows.empty(); ++i)
        if (qItem* item = c->GetAt(i); item && !item->is_deleted()) {
            Graphics_row row;
            row.item = item->get_handle();
            probe.rows.push_back(row);
        }
    const Time_range range = range_of(probe);
    if (range.empty())
        return 0;
    return static_cast<long>((range.last.GetData() - range.first.GetData() + minutes_per_day - 1) /
                             minutes_per_day);
}

long CGanttChart::chart_width() const {
    const long view = m_chart_area.right - m_chart_area.left;
    return std::max(view, SheetWidthPx());
}

long CGanttChart::SheetWidthPx() const {
    // The scale at the zoom's width of a day, with room past the last day for what is written beside
    // the last bars; a sheet the host sized is at least as wide.
    const long scale = CGanttDrawManager::scale_length(m_days, m_settings.day_pixels);
    const CGanttDrawManager* m = Manager();
    if (m == nullptr || !m->IsUserSheetMode())
        return scale;
    double width = 0, height = 0;
    m->GetSheetCmSize(width, height);
    if (!std::isfinite(width) || width <= 0 || width > 1.0e6)
        return scale;
    return std::max(scale, m->convHimetric2DP(width * 1000.0));
}

long CGanttChart::SheetDayPixels() const {
    const long zoom = m_settings.day_pixels;
    if (m_days <= 0)
        return zoom;
    const long room = CGanttDrawManager::scale_length(0, zoom);
    const long spread = (SheetWidthPx() - room) / m_days;
    return std::clamp(std::max(zoom, spread), zoom, std::max(zoom, vorel_gantt::max_day_pixels));
}

double CGanttChart::ScaleRangeDays() {
    refresh_range();
    const auto dp = static_cast<double>(std::max(1L, m_settings.day_pixels));
    return static_cast<double>(CGanttDrawManager::scale_length(m_days, m_settings.day_pixels)) / dp;
}

double CGanttChart::SpecialZoom() const noexcept {
    // Centimetres at 96 pixels an inch over the pixels of a day.
    return 96.0 / 2.54 / static_cast<double>(std::max(1L, m_settings.day_pixels));
}

bool CGanttChart::ZoomTime(int steps, POINT anchor) {
    refresh_range();
    const long from = SheetDayPixels();
    const long to = zoom_day_pixels(from, steps);
    if (to == from || !m_initialised)
        return false;
    const long view = m_chart_area.right - m_chart_area.left;
    const long into = std::clamp<long>(anchor.x - m_chart_area.left, 0, std::max(0L, view));
    // The date under the anchor stays there: its place on the scale moves with the width of a day.
    const long at = ScaleOffset() + into - axis_pad;
    m_settings.day_pixels = to;
    // The host sizes its sheet for the new zoom: a sheet wider than the scale keeps the days spread.
    if (m_host_item != nullptr)
        m_host_item->SetAreaRange(nullptr);
    const long now = SheetDayPixels();
    if (now == from)
        return false;
    const long moved =
        std::lround(static_cast<double>(at) * static_cast<double>(now) / static_cast<double>(from));
    set_scale_offset(clamp_view_start(moved + axis_pad - into, chart_width(), view), Origin().y);
    Layout(false);
    Invalidate();
    return true;
}

long CGanttChart::DoScroll(long dx, long dy, bool absolute, long) {
    if (!m_tree) // not set up yet
        return 0;
    if (!absolute && dx == 0 && dy == 0)
        return 0;
    // From where the area stands, or from the start of the scale (before the origin when reversed).
    POINT base = m_area->GetLogTopLeft();
    if (absolute) {
        const RECT whole = GetWholeRect();
        base = ScaleReversed() ? make_point(whole.left - whole.right, 0) : make_point(0, 0);
    }
    set_origin(make_point(base.x + dx, base.y + dy));
    m_tree->SetVerticalOffset(Origin().y);
    Layout(false);
    if (CGanttDrawManager* manager = Manager())
        manager->DispatchEvent2Shapes(0, shape_event::view_moved, m_area, 0);
    if (m_host_item != nullptr)
        m_host_item->ScrollSlaveCells(Origin());
    // Painted at once: a scroll bar's drag or the wheel's glide shows every step.
    Invalidate(nullptr, false);
    return 1;
}

RECT CGanttChart::GetVisibleRect() const {
    return m_area->GetPhysicalRect();
}

RECT CGanttChart::RowsRect() const {
    if (!m_tree) // not set up yet
        return RECT{0, 0, 0, 0};
    // The chart area under the scale: where the rows show.
    return make_rect(m_chart_area.left, m_chart_area.top + m_tree->HeaderHeight(), m_chart_area.right,
                     std::max<long>(m_chart_area.bottom, m_chart_area.top + m_tree->HeaderHeight()));
}

RECT CGanttChart::GetWholeRect() const {
    if (!m_tree) // not set up yet
        return RECT{0, 0, 0, 0};
    // Along the time the sheet's width from where the area's logical origin puts its start (its end,
    // when the scale runs backwards); down, the tree's whole extent (its header, the rows and the
    // blank lines below them).
    const RECT& p = m_area->GetPhysicalRect();
    const POINT o = Origin();
    const RECT tree = m_tree->GetWholeRect();
    const long width = chart_width();
    if (ScaleReversed()) {
        const long right = p.left - o.x;
        return make_rect(right - width, tree.top, right, tree.bottom);
    }
    const long left = p.left - o.x;
    return make_rect(left, tree.top, left + width, tree.bottom);
}

long CGanttChart::ScaleOffset() const {
    // A reversed scale's logical units run from minus the whole width to 0.
    const long x = Origin().x;
    return ScaleReversed() ? x + chart_width() : x;
}

void CGanttChart::set_scale_offset(long x, long y) {
    set_origin(make_point(ScaleReversed() ? x - chart_width() : x, y));
}

HWND CGanttChart::GetHwnd() const {
    return m_window ? m_window->GetSafeHwnd() : m_area_window;
}

void CGanttChart::EnsureVisible(const CGanttTreeRow* row) {
    if (!m_tree) // not set up yet
        return;
    if (row == nullptr || !row->IsRowVisible())
        return;
    const RECT v = RowsRect();
    // The rows' tops count from the tree's top; the chart's from its first row.
    const long first = m_tree->FirstRowTopDP();
    const long top = row->GetTopDP() - first, bottom = row->GetBottomDP() - first, view = v.bottom - v.top;
    const long at = Origin().y;
    if (top < at)
        ScrollClamped(0, top - at, false, 0);
    else if (bottom > at + view)
        ScrollClamped(0, bottom - view - at, false, 0);
}

bool CGanttChart::ApplyRowWindow(long start, long end, bool enabled) {
    if (!m_tree) // not set up yet
        return false;
    // The window applied last (none yet: 0 to 0) is not applied again.
    if (!enabled || (start == m_row_window_start && end == m_row_window_end))
        return false;
    // The rows made again, then those of the window show their own bars and the others hide them.
    const std::size_t before = m_tree->Rows().size();
    m_tree->RebuildRows(false, true, nullptr);
    const vq_array<CGanttTreeRow*>& rows = m_tree->Rows();
    for (std::size_t i = 0; i < std::min(before, rows.size()); ++i) {
        const long index = static_cast<long>(i);
        rows[i]->ShowShapes(index >= start && index < end);
    }
    m_row_window_enabled = true;
    m_row_window_start = start;
    m_row_window_end = end;
    m_tree->RenumberRows();
    // What is pinned to a bar follows the bars that came or went.
    if (CGanttDrawManager* manager = Manager())
        manager->UpdatePinAdapters();
    Invalidate();
    return true;
}

CGanttTreeRow* CGanttChart::RowAtPoint(long x, long y) const {
    if (!m_tree) // not set up yet
        return nullptr;
    if (m_tree->VerticalLayout()) {
        // Rows side by side: each one's extent across x, the item's top to bottom.
        if (y < m_item.top || y >= m_item.bottom)
            return nullptr;
        for (CGanttTreeRow* row : m_tree->Rows()) {
            if (!row->IsRowVisible())
                continue;
            const RECT r = row->GetRowRect();
            if (x >= r.left && x < r.right)
                return row;
        }
        return nullptr;
    }
    if (x < m_item.left || x >= m_item.right)
        return nullptr;
    // The rows lie in order down the tree: the one whose extent holds y.
    return m_tree->RowAtY(y);
}

bool CGanttChart::RowShowsBar(const CGanttTreeRow& row) const noexcept {
    if (!m_row_window_enabled)
        return true;
    return row.index >= m_row_window_start && row.index < m_row_window_end;
}

void CGanttChart::lay_out_rows() {
    if (!m_tree) // not set up yet
        return;
    m_rows.across = false;
    m_rows.header_start = m_chart_area.top;
    m_rows.header_end = m_chart_area.top + m_tree->HeaderHeight();
    m_rows.rows.clear();
    m_laid_tree_rows.clear();
    m_rows.lane = static_cast<std::int32_t>(himetric_to_px(m_tree->LineHeight()));
    // The lines between the rows, drawn with the grounds by the chart's row band under the bars.
    m_rows.separators = true;
    m_rows.separator = Graphics_pen{RGB(228, 228, 228), 1, PS_SOLID};
    const RECT v = RowsRect();
    const auto& list = m_tree->Rows();
    const long first = m_tree->FirstRowTopDP();
    const long scrolled = Origin().y;
    const long rel0 = scrolled + first;
    auto it = std::upper_bound(list.begin(), list.end(), rel0,
                               [](long y, const CGanttTreeRow* r) { return y < r->GetBottomDP(); });
    for (; it != list.end(); ++it) {
        CGanttTreeRow* row = *it;
        if (!row->IsRowVisible())
            continue;
        const long top = v.top - scrolled + row->GetTopDP() - first;
        if (top >= v.bottom)
            break;
        // Group rows and rows outside the row window carry no bar.
        const kernel::handle_t item = row->IsGroup() || !RowShowsBar(*row) ? 0 : row->item();
        Graphics_row laid;
        laid.item = item;
        laid.start = static_cast<std::int32_t>(top);
        laid.end = static_cast<std::int32_t>(v.top - scrolled + row->GetBottomDP() - first);
        if (item)
            laid.hosted.assign(row->guests.begin(), row->guests.end());
        laid.lanes = row->packed;
        // Their bands and lines are the row grid's (CGanttRowGridDo), from the rows' presentations.
        m_rows.rows.push_back(laid);
        m_laid_tree_rows.push_back(row);
    }
}

bool CGanttChart::GroupRow(std::int32_t offset, Gantt_group_row& out) const {
    if (!m_tree) // not set up yet
        return false;
    if (offset < 0 || static_cast<std::size_t>(offset) >= m_laid_tree_rows.size())
        return false;
    const CGanttTreeRow* row = m_laid_tree_rows[static_cast<std::size_t>(offset)];
    if (row == nullptr || !row->summary_requested)
        return false;
    out = Gantt_group_row{};
    out.key = row->item();
    if (m_group_members_generation != m_tree->RowsGeneration()) {
        m_group_members.clear();
        m_group_members_generation = m_tree->RowsGeneration();
    }
    auto [kept, made] = m_group_members.try_emplace(row);
    if (made)
        for (const kernel::handle_t member : row->SummaryMembers())
            kept->second.push_back(static_cast<std::uint32_t>(member));
    out.members = kept->second;
    return true;
}

void CGanttChart::set_container_row_height(std::uint32_t item, std::int32_t height) {
    if (!m_tree) // not set up yet
        return;
    // A row grows by whole lines: as many as the height needs.
    const long line = std::max(1L, himetric_to_px(m_tree->LineHeight()));
    const long lines = std::max(1L, (static_cast<long>(height) + line - 1) / line);
    if (m_tree->SetRowLines(m_tree->FindRow(item), static_cast<int>(lines)))
        Invalidate();
}

void CGanttChart::PaintWindow(HDC dc, const RECT& client) {
    if (!m_tree) // not set up yet
        return;
    const bool was = m_painting_window;
    m_painting_window = true;
    Paint(dc, client);
    m_painting_window = was;
}

void CGanttChart::Paint(HDC dc, const RECT& clip) {
    if (!m_tree) // not set up yet
        return;
    RefreshRowPresentations();
    m_tree->RefreshColumns();
    m_tree->RefreshRows();
    refresh_range();
    arrange(false);
    m_tree->Draw(dc, clip);
    // The draw area paints the bars' part: its ground, then the manager's drawing within the clip.
    m_paint_clip = clip;
    m_area->SetOutputDC(dc);
    m_area->Draw(0);
    m_area->SetOutputDC(nullptr);
    // The splitter: a dark line between band and chart.
    if (m_band_px > 0) {
        const long x = m_tree_band.right;
        const win32::Pen dark{::CreatePen(PS_SOLID, 1, RGB(112, 112, 112))};
        const win32::Selection pen(dc, dark.get());
        ::MoveToEx(dc, x - 1, m_tree_band.top, nullptr);
        ::LineTo(dc, x - 1, m_item.bottom);
    }
    if (m_printing)
        return;
    if (CInternalScrollers* bars = GetScrollers())
        bars->Draw(dc);
    if (CInternalScrollers* bars = m_tree->GetScrollers())
        bars->Draw(dc);
}

void CGanttChart::PaintTo(HDC dc) {
    if (!m_tree) // not set up yet
        return;
    RECT clip = m_item;
    ::UnionRect(&clip, &clip, &m_tree_band);
    m_tree->Draw(dc, clip);
    m_paint_clip = clip;
    m_area->SetOutputDC(dc);
    m_area->Draw(0);
    m_area->SetOutputDC(nullptr);
}

void CGanttChart::DrawChartArea(HDC dc, const RECT& clip) {
    RECT area;
    if (!::IntersectRect(&area, &m_chart_area, &clip) || !::IntersectRect(&area, &area, &m_paint_clip))
        return;
    lay_out_rows();
    // The rows' grounds and lines, the calendar's days off and the bars, by the chart's manager.
    // The bars over the rows: the time axis spans the whole chart, shifted by the scroll.
    const long left = m_chart_area.left - ScaleOffset();
    if (CGanttDrawManager* manager = Manager())
        manager->set_day_pixels(SheetDayPixels());
    m_container.set_rect(make_rect(left, m_chart_area.top, left + chart_width(), m_chart_area.bottom),
                         make_rect(0, 0, 0, 0));
    if (CShapeManager* manager = m_container.get_shape_manager())
        manager->OnAreaDrawing(dc, m_container.get_area(), area);
}

int CGanttChart::PrintPages(print::Page_renderer& pages, bool count_only) {
    if (!m_tree) // not set up yet
        return 0;
    const SIZE room = pages.GetPrintableSize();
    const long header = m_tree->HeaderHeight();
    if (!m_initialised || room.cx <= 40 || room.cy <= header + 40)
        return 0;
    m_tree->RefreshRows();
    refresh_range();
    // What the screen shows comes back after the printout.
    const RECT item = m_item, safe = m_safe;
    const POINT origin = Origin();
    const long tree_offset = m_tree->HorizontalOffset();
    m_printing = true;
    m_item = m_safe = make_rect(0, 0, room.cx, room.cy);
    Layout();
    m_tree->SetHorizontalOffset(0);
    const long rows_room = room.cy - header;
    const auto& list = m_tree->Rows();
    const long first = m_tree->FirstRowTopDP(); // the rows' tops count from the tree's top
    const long content = list.empty() ? 0 : list.back()->GetBottomDP() - first;
    // The rows' pages: each ends after the last row that fits whole; a row taller than a page gets a
    // page of its own.
    std::vector<std::pair<long, long>> row_pages;
    {
        long top = 0;
        std::size_t next = 0;
        do {
            long bottom = top;
            while (next < list.size() &&
                   (list[next]->GetBottomDP() - first - top <= rows_room || bottom == top)) {
                bottom = list[next]->GetBottomDP() - first;
                ++next;
            }
            row_pages.emplace_back(top, bottom);
            top = bottom;
        } while (next < list.size() && top < content);
    }
    // The time span in strips as wide as the page's chart, the band of rows on each: every strip prints
    // all its rows' pages before the next strip begins.
    const long view = std::max<long>(1, m_chart_area.right - m_chart_area.left);
    const long span = chart_width();
    // The room past the last day takes no strip of its own: what is written beside the last bars is
    // printed as far as the last strip reaches.
    const long days_span = std::max(1L, span - CGanttDrawManager::tail_room);
    const long strips = std::max(1L, (days_span + view - 1) / view);
    int made = 0;
    bool stop = false;
    for (long strip = 0; strip < strips && !stop; ++strip) {
        for (const auto& [top, bottom] : row_pages) {
            if (count_only) {
                ++made;
                continue;
            }
            HDC dc = pages.BeginPage();
            if (dc == nullptr) {
                stop = true;
                break;
            }
            set_scale_offset(strip * view, top);
            m_tree->SetVerticalOffset(top);
            const long right = std::min<long>(room.cx, m_chart_area.left + (span - strip * view));
            const RECT clip = make_rect(0, 0, right, header + std::min(bottom - top, rows_room));
            const int saved = ::SaveDC(dc);
            ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
            Paint(dc, clip);
            ::RestoreDC(dc, saved);
            // A file that takes no more pages (a full disk) ends the printout.
            if (!pages.EndPage()) {
                stop = true;
                break;
            }
            ++made;
        }
    }
    m_printing = false;
    set_origin(origin);
    m_tree->SetHorizontalOffset(tree_offset);
    m_item = item;
    m_safe = safe;
    Layout();
    m_tree->SetVerticalOffset(Origin().y);
    Invalidate();
    return made;
}

long CGanttChart::PrintWidth() {
    if (!m_tree) // not set up yet
        return 0;
    if (!m_initialised)
        return 0;
    refresh_range();
    // The band as wide as set (a page as narrow as the screen's would clamp it), and the whole span.
    const long band = himetric_to_px(m_settings.band_himetric);
    return band + CGanttDrawManager::scale_length(m_days, m_settings.day_pixels);
}

void CGanttChart::Invalidate() {
    Invalidate(nullptr);
}

void CGanttChart::Invalidate(const RECT* rect) {
    if (HWND hwnd = GetHwnd())
        ::InvalidateRect(hwnd, rect, FALSE);
}

void CGanttChart::Invalidate(const RECT* rect, bool no_update) {
    HWND hwnd = GetHwnd();
    if (hwnd == nullptr)
        return;
    // The page window draws its ground itself: the erase asked for costs nothing.
    ::InvalidateRect(hwnd, rect != nullptr ? rect : &m_item, TRUE);
    if (!no_update)
        ::UpdateWindow(hwnd);
}

void CGanttChart::SetBandHimetric(long himetric) {
    m_settings.band_himetric = std::max(0L, himetric);
    Layout();
    Invalidate();
}

void CGanttChart::SetBandPlace(bool tree_first, bool pinned) {
    if (m_settings.tree_first == tree_first && m_settings.band_pinned == pinned)
        return;
    m_settings.tree_first = tree_first;
    m_settings.band_pinned = pinned;
    Layout();
    Invalidate();
}

POINT CGanttChart::ToTreeRelative(long x, long y) const {
    if (!m_tree) // not set up yet
        return make_point(x, y);
    const RECT& t = m_tree->TreeRect();
    if (m_tree->VerticalLayout())
        return make_point(x - t.left, y);
    return make_point(x, y - t.top);
}

POINT CGanttChart::FromTreeRelative(long x, long y) const {
    if (!m_tree) // not set up yet
        return make_point(x, y);
    const RECT& t = m_tree->TreeRect();
    if (m_tree->VerticalLayout())
        return make_point(x + t.left, y);
    return make_point(x, y + t.top);
}

RECT CGanttChart::ScaleRect(const RECT& r) const {
    const float f = static_cast<float>(100 - m_settings.scale_percent) * 0.005F;
    const auto dx = static_cast<long>(f * static_cast<float>(r.right - r.left));
    const auto dy = static_cast<long>(f * static_cast<float>(r.bottom - r.top));
    return make_rect(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy);
}

bool CGanttChart::IsOnSplitter(long x, long y) const {
    if (!m_tree) // not set up yet
        return false;
    if (!IsBandShown())
        return false;
    RECT r = m_tree->TreeRect();
    const bool first = m_settings.tree_first;
    const long header = m_tree->HeaderHeightPixels();
    if (m_tree->VerticalLayout()) {
        if (first)
            r.bottom = r.top;
        else
            r.top = r.bottom;
        r.right = r.left + header;
    } else {
        if (first)
            r.left = r.right;
        else
            r.right = r.left;
        r.bottom = r.top + header;
    }
    ::InflateRect(&r, splitter_grab, splitter_grab);
    const POINT p{static_cast<LONG>(x), static_cast<LONG>(y)};
    return ::PtInRect(&r, p) != FALSE;
}

void CGanttChart::DragSplitter(long x0, long y0) {
    if (!m_tree) // not set up yet
        return;
    const HWND hwnd = GetHwnd();
    if (hwnd == nullptr)
        return;
    ::SetCapture(hwnd);
    const RECT t0 = m_tree->TreeRect();
    m_dragging_splitter = true;
    bool ended = false;
    while (::GetCapture() == hwnd && !ended) {
        MSG msg{};
        if (!next_capture_message(msg))
            break;
        switch (msg.message) {
        case WM_KEYDOWN:
            ended = msg.wParam == VK_ESCAPE; // other keys are dropped
            break;
        case WM_LBUTTONUP:
            ended = true;
            break;
        case WM_MOUSEMOVE: {
            // The point on the screen, then in the chart's window.
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ::ClientToScreen(msg.hwnd != nullptr ? msg.hwnd : hwnd, &p);
            ::ScreenToClient(hwnd, &p);
            ProposeBandWidth(ProposedBandWidth(t0, x0, y0, p));
            Invalidate(nullptr, false);
            break;
        }
        default:
            ::DispatchMessageA(&msg);
            break;
        }
    }
    m_dragging_splitter = false;
}

long CGanttChart::ProposedBandWidth(const RECT& t0, long x0, long y0, POINT p) const {
    const long d = m_settings.tree_first ? 1 : -1;
    const long px = m_tree->VerticalLayout() ? (t0.bottom - t0.top) + (y0 - p.y) * d
                                             : (t0.right - t0.left) + (p.x - x0) * d;
    return std::max(m_tree->ToHimetric(px), min_proposed_band);
}

int CGanttChart::CursorAt(POINT p) const {
    if (!m_tree) // not set up yet
        return 0;
    // Over a column's border the tree shows its own cursor (none over a fixed column's).
    return IsOnSplitter(p.x, p.y) || m_dragging_splitter || m_drag_column >= 0;
}

bool CGanttChart::OnLButtonDown(unsigned flags, POINT p) {
    if (!m_tree) // not set up yet
        return false;
    const HWND hwnd = GetHwnd();
    for (IInternalScroll* owner :
         {static_cast<IInternalScroll*>(this), static_cast<IInternalScroll*>(m_tree.get())})
        if (CInternalScrollers* bars = owner->GetScrollers(); bars && bars->OnLButtonDown(flags, p)) {
            // A bar's press is over when it returns; the capture it took goes with it.
            if (hwnd && ::GetCapture() == hwnd)
                ::ReleaseCapture();
            return true;
        }
    if (const int column = m_tree->BorderHitColumn(p.x, p.y); column >= 0) {
        // The column's width follows the mouse until the button is let go (or Escape).
        m_drag_column = column;
        m_tree->TrackColumnWidth(column, p.x, p.y);
        m_drag_column = -1;
        if (hwnd && ::GetCapture() == hwnd)
            ::ReleaseCapture();
        Invalidate();
        return true;
    }
    if (IsOnSplitter(p.x, p.y)) {
        DragSplitter(p.x, p.y);
        // The drag leaves the capture to the window.
        if (hwnd && ::GetCapture() == hwnd)
            ::ReleaseCapture();
        Invalidate();
        return true;
    }
    if (::PtInRect(&m_tree_band, p)) {
        if (m_tree->OnLButtonDown(flags, p)) {
            if (CGanttTreeRow* row = m_tree->FirstSelected())
                EnsureVisible(row);
        }
        return true;
    }
    if (::PtInRect(&m_chart_area, p)) {
        lay_out_rows();
        // The row under the press is selected, whether the press takes its bar or not.
        CGanttTreeRow* row = RowAtPoint(p.x, p.y);
        if (row)
            m_tree->SelectRow(row, false);
        if (m_container.OnLButtonDown(flags, p.x, p.y) != 0) {
            m_drag = Drag::bars;
            if (hwnd)
                ::SetCapture(hwnd);
        }
        // The bar of an activity drawn in the row, not the row's own, takes the selection alone: what
        // the rows are asked to do (Delete among it) must not reach the row's activity.
        const CGanttDrawManager* manager = Manager();
        if (row && manager && manager->selected() &&
            std::find(row->guests.begin(), row->guests.end(), manager->selected()) != row->guests.end())
            m_tree->ClearRowSelection();
        Invalidate();
        return true;
    }
    return false;
}

bool CGanttChart::OnMouseMove(unsigned flags, POINT p) {
    if (!m_tree) // not set up yet
        return false;
    switch (m_drag) {
    case Drag::bars:
        lay_out_rows();
        m_container.OnMouseMove(flags, p.x, p.y);
        return true;
    case Drag::none:
        break;
    }
    // Over a scroll bar the mouse is the bar's: nothing under it hears the move.
    for (IInternalScroll* owner :
         {static_cast<IInternalScroll*>(this), static_cast<IInternalScroll*>(m_tree.get())})
        if (CInternalScrollers* bars = owner->GetScrollers(); bars && bars->IsOverBar(p))
            return false;
    if (::PtInRect(&m_chart_area, p)) {
        lay_out_rows();
        m_container.OnMouseMove(flags, p.x, p.y);
    }
    return false;
}

bool CGanttChart::OnLButtonUp(unsigned flags, POINT p) {
    if (!m_tree) // not set up yet
        return false;
    if (m_drag == Drag::bars) {
        lay_out_rows();
        m_container.OnLButtonUp(flags, p.x, p.y);
    }
    if (m_drag == Drag::none)
        return false;
    end_drag(true);
    return true;
}

void CGanttChart::end_drag(bool keep) {
    const Drag drag = m_drag;
    m_drag = Drag::none;
    // Escape: a bar's drag is given up.
    if (!keep && drag == Drag::bars)
        if (CGanttDrawManager* manager = Manager(); manager && manager->is_dragging())
            manager->end_drag(false);

    const HWND hwnd = GetHwnd();
    if (hwnd && ::GetCapture() == hwnd)
        ::ReleaseCapture();
    Layout();
    Invalidate();
}

bool CGanttChart::OnLButtonDblClk(unsigned flags, POINT p) {
    if (!m_tree) // not set up yet
        return false;
    for (IInternalScroll* owner :
         {static_cast<IInternalScroll*>(this), static_cast<IInternalScroll*>(m_tree.get())})
        if (CInternalScrollers* bars = owner->GetScrollers(); bars && bars->OnLButtonDblClk(flags, p))
            return true;
    if (::PtInRect(&m_tree_band, p))
        return m_tree->OnLButtonDblClk(p);
    return false;
}

bool CGanttChart::OnRButtonDown(unsigned flags, POINT p) {
    if (!m_tree) // not set up yet
        return false;
    if (m_drag != Drag::none || !::PtInRect(&m_chart_area, p))
        return false;
    lay_out_rows();
    if (CGanttTreeRow* row = RowAtPoint(p.x, p.y))
        m_tree->SelectRow(row, false);
    m_container.OnRButtonDown(flags, p.x, p.y);
    Invalidate();
    return true;
}

bool CGanttChart::OnMouseWheel(unsigned keys, short delta, POINT p) {
    if (!m_tree) // not set up yet
        return false;
    if ((keys & MK_CONTROL) != 0) {
        ZoomTime(wheel_zoom_steps(delta), p);
        return true;
    }
    // Shift with the wheel over the tree turns its columns; anywhere else the wheel goes to the chart.
    if ((keys & MK_SHIFT) != 0 && ::PtInRect(&m_tree_band, p))
        if (CInternalScrollers* bars = m_tree->GetScrollers()) {
            bars->OnMouseWheel(keys, delta, p);
            return true;
        }
    if (CInternalScrollers* bars = GetScrollers()) {
        bars->OnMouseWheel(keys, delta, p);
        return true;
    }
    return false;
}

bool CGanttChart::OnKeyDown(unsigned key) {
    if (!m_tree) // not set up yet
        return false;
    if (key == VK_ESCAPE) {
        if (m_drag != Drag::none) {
            end_drag(false);
            return true;
        }
        m_tree->ClearRowSelection();
        Invalidate();
        return true;
    }
    // + and - zoom the time scale about the middle of the chart.
    if (key == VK_ADD || key == VK_OEM_PLUS || key == VK_SUBTRACT || key == VK_OEM_MINUS) {
        const POINT middle{(m_chart_area.left + m_chart_area.right) / 2,
                           (m_chart_area.top + m_chart_area.bottom) / 2};
        ZoomTime(key == VK_ADD || key == VK_OEM_PLUS ? 1 : -1, middle);
        return true;
    }
    const RECT v = RowsRect();
    if (!m_tree->OnKeyDown(key, v.bottom - v.top))
        return false;
    // While an arrow or page key is down the focus mark moves; it stays in sight.
    if (CGanttTreeRow* row =
            m_tree->Navigating() ? m_tree->GetRow(m_tree->FocusedIndex()) : m_tree->FirstSelected())
        EnsureVisible(row);
    Invalidate();
    return true;
}

bool CGanttChart::OnKeyUp(unsigned key) {
    if (!m_tree) // not set up yet
        return false;
    if (!m_tree->OnKeyUp(key))
        return false;
    if (CGanttTreeRow* row = m_tree->FirstSelected())
        EnsureVisible(row);
    Invalidate();
    return true;
}

void CGanttChart::OnCaptureLost() {
    if (m_drag == Drag::bars)
        m_drag = Drag::none;
}
