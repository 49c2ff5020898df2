#include "histograms/Histogram_grid_cell.h"

#include "histograms/Cost_histogram_painter.h"
#include "histograms/Resource_histogram_painter.h"

#include "figura/CGraphicsManager.h"
#include "mfc/afx_gdi.h"
#include "vqkernel/CCalendarCalculator.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <new>

namespace histograms {

namespace {

constexpr int title_height = 18;
constexpr int scale_height = 20;
constexpr int first_legend_pixels = 110;
constexpr int second_legend_pixels = 70;
template <long Kind> CVQGridItem* create_for_kind(void*, CVQGridItem* current) {
    auto* cell = dynamic_cast<Histogram_grid_cell*>(current);
    if (cell != nullptr && cell->kind() == Kind)
        return current;
    return Histogram_grid_cell::create(Kind);
}

} // namespace

Histogram_grid_cell::Histogram_grid_cell(long kind)
    : Histogram_xy_cell(nullptr, RECT{0, 0, 0, 0}, 1, 2),
      kind_(kind == costs_kind ? costs_kind : resource_load_kind) {
    data_.geometry.set_orientation(0);
    costs_.geometry.set_orientation(0);
    costs_.display_flags = show_first_legend | show_second_legend;
}

CVQGridItem* Histogram_grid_cell::create(long kind) {
    return new (std::nothrow) Histogram_grid_cell(kind);
}

Histogram_rect Histogram_grid_cell::get_rect() const {
    const RECT& r = GetRect();
    Histogram_rect a{r.left, r.top + title_height, r.right, r.bottom - scale_height};
    a.bottom = std::max(a.bottom, a.top);
    return a;
}

Histogram_rect Histogram_grid_cell::get_area_rect() const {
    Histogram_rect b = get_rect();
    b.left += first_legend_pixels;
    b.right -= second_legend_pixels;
    b.right = std::max(b.right, b.left);
    return b;
}

qItem* Histogram_grid_cell::project() const {
    CFitServer* server = GetServer();
    qItem* item = server ? server->GetServerItem() : nullptr;
    return item && !item->is_deleted() ? item : nullptr;
}

void Histogram_grid_cell::compute_costs(qItem* project) {
    // Earned costs count up to today.
    Project_costs pc = project_costs(project, vq_date::Now());
    costs_.series = {std::move(pc.planned), std::move(pc.earned), std::move(pc.cumulated)};
    costs_.geometry.layout(*this, 0, costs_.display_flags, 0.0, 0, 0);
    const Histogram_rect& plot = costs_.geometry.plot;
    costs_.interval_lengths.clear();
    if (pc.boundaries.size() < 2) {
        axis_ = Histogram_time_axis{};
        costs_.series.clear();
        return;
    }
    axis_ = Histogram_time_axis{pc.boundaries.front(),
                                (pc.boundaries.back() - pc.boundaries.front()) / vq_date::minutes_per_day,
                                plot.left, plot.right};
    for (std::size_t i = 0; i + 1 < pc.boundaries.size(); ++i)
        costs_.interval_lengths.push_back(axis_.position(pc.boundaries[i + 1]) -
                                          axis_.position(pc.boundaries[i]));
    costs_.first_interval_offset = axis_.position(pc.boundaries.front()) - plot.left;
    costs_.compute_summary_scale();
    costs_.compute_value_scale();
    costs_.compute_series_lengths();
}

void Histogram_grid_cell::compute(qItem* project) {
    if (kind_ == costs_kind) {
        compute_costs(project);
        return;
    }
    data_.layout(*this);
    const Resource_load_table table = project_resource_loads(project);
    axis_ = Histogram_time_axis{table.first, table.days, data_.geometry.plot.left, data_.geometry.plot.right};
    capacities_.clear();
    for (const auto& r : table.resources)
        capacities_.push_back(r.capacity);
    compute_resource_rows(data_, table, axis_);
}

void Histogram_grid_cell::refresh_if_stale() {
    // Any change to the kernel's items, a move or resize of the cell, another project or a new day
    // (earned costs count up to today) makes the kept histogram stale; a plain repaint reuses it.
    qItem* p = project();
    const Computed_for now{kernel::current_change_stamp(), p, GetRect(),
                           CCalendarCalculator::day_of(vq_date::Now())};
    if (computed_for_ && *computed_for_ == now)
        return;
    compute(p);
    computed_for_ = now;
}

void Histogram_grid_cell::paint_scale(CDC& dc) const {
    if (axis_.days <= 0)
        return;
    const RECT& r = GetRect();
    const int top = r.bottom - scale_height;
    CPen pen(PS_SOLID, 1, data_.grid_line_color);
    CPen* old = dc.SelectObject(&pen);
    // Weeks (from Monday) on a short project, months on a long one; labels only where they fit.
    const bool by_month = axis_.days > 120;
    int last_label_end = INT32_MIN;
    for (int d = 0; d <= axis_.days; ++d) {
        const vq_date day = axis_.first + d * vq_date::minutes_per_day;
        const bool tick = by_month ? day.GetDay() == 1 : day.GetDayOfWeek() == 1;
        if (!tick)
            continue;
        const int x = axis_.position(day);
        dc.MoveTo(x, top);
        dc.LineTo(x, top + 5);
        const CString text(day.GetFormattedDate(by_month ? "MMM yyyy" : "dd/MM").c_str());
        const CSize size = dc.GetTextExtent(text);
        if (x + 2 > last_label_end && x + 2 + size.cx <= r.right) {
            dc.TextOut(x + 2, top + 4, text);
            last_label_end = x + 2 + size.cx + 6;
        }
    }
    dc.SelectObject(old);
}

void Histogram_grid_cell::Draw(CDC* pDC) {
    if (pDC == nullptr)
        return;
    const RECT& r = GetRect();
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    pDC->FillSolidRect(&r, data_.background_color);
    refresh_if_stale();
    if (kind_ == costs_kind)
        paint_cost_histogram(*pDC, costs_);
    else
        paint_resource_histogram(*pDC, data_, capacities_);
    LOGFONTA lf{};
    lf.lfHeight = histogram_font_height(data_.font_size, 96, 1.0);
    lf.lfWeight = 700;
    lf.lfCharSet = 1;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", data_.font_name.c_str());
    CFont bold;
    bold.CreateFontIndirect(&lf);
    CFont* old = pDC->SelectObject(&bold);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(0x000000);
    const CString title(kind_ == costs_kind ? "Costs" : "Resource load");
    pDC->TextOut(r.left + 4, r.top + 2, title);
    lf.lfWeight = 400;
    CFont normal;
    normal.CreateFontIndirect(&lf);
    pDC->SelectObject(&normal);
    if (kind_ == costs_kind) {
        // The series' key beside the title.
        int x = r.left + 12 + pDC->GetTextExtent(title).cx;
        for (const Histogram_series& s : costs_.series) {
            const RECT swatch{x, r.top + 5, x + 10, r.top + 13};
            pDC->FillSolidRect(&swatch, s.color);
            const CString label(s.label.c_str());
            pDC->TextOut(x + 14, r.top + 2, label);
            x += 14 + pDC->GetTextExtent(label).cx + 12;
        }
    }
    if (axis_.days <= 0)
        pDC->TextOut(r.left + 4, r.top + title_height + 4,
                     CString("Nessuna attivita' con date nel progetto."));
    paint_scale(*pDC);
    pDC->SelectObject(old);
}

void install_histogram_cells() {
    Grid_item_creators& creators = Grid_item_creators::instance();
    if (creators.find(Histogram_grid_cell::resource_load_kind) == nullptr)
        creators.register_creator(Histogram_grid_cell::resource_load_kind,
                                  &create_for_kind<Histogram_grid_cell::resource_load_kind>);
    if (creators.find(Histogram_grid_cell::costs_kind) == nullptr)
        creators.register_creator(Histogram_grid_cell::costs_kind,
                                  &create_for_kind<Histogram_grid_cell::costs_kind>);
}

} // namespace histograms
