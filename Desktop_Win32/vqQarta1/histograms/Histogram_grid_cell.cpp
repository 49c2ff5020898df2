#include "histograms/Histogram_grid_cell.h"

#include "histograms/Resource_histogram_painter.h"

#include "figura/CGraphicsManager.h"
#include "mfc/afx_gdi.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/qItem.h"

#include <algorithm>
#include <new>

namespace histograms {

namespace {

constexpr int title_height = 18;
constexpr int scale_height = 20;
constexpr int first_legend_pixels = 110;
constexpr int second_legend_pixels = 70;
constexpr const char* title = "Resource load";

CVQGridItem* create_for_kind(void*, CVQGridItem* current) {
    if (current != nullptr && current->IsExactly("Histogram_xy_cell"))
        return current;
    return Histogram_grid_cell::create();
}

} // namespace

Histogram_grid_cell::Histogram_grid_cell() : Histogram_xy_cell(nullptr, RECT{0, 0, 0, 0}, 1, 2) {
    data_.geometry.set_orientation(0);
}

CVQGridItem* Histogram_grid_cell::create() {
    return new (std::nothrow) Histogram_grid_cell();
}

void Histogram_grid_cell::Update() {
    Histogram_xy_cell::Update();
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

void Histogram_grid_cell::compute(qItem* project) {
    data_.layout(*this);
    const Resource_load_table table = project_resource_loads(project);
    axis_ = Histogram_time_axis{table.first, table.days, data_.geometry.plot.left, data_.geometry.plot.right};
    capacities_.clear();
    for (const auto& r : table.resources)
        capacities_.push_back(r.capacity);
    compute_resource_rows(data_, table, axis_);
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
    // Computed at every paint: the project's activities and assignments may have changed since.
    compute(project());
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
    pDC->TextOut(r.left + 4, r.top + 2, CString(title));
    lf.lfWeight = 400;
    CFont normal;
    normal.CreateFontIndirect(&lf);
    pDC->SelectObject(&normal);
    if (axis_.days <= 0)
        pDC->TextOut(r.left + 4, r.top + title_height + 4,
                     CString("Nessuna attivita' con date nel progetto."));
    paint_scale(*pDC);
    pDC->SelectObject(old);
}

void install_histogram_cells() {
    Grid_item_creators& creators = Grid_item_creators::instance();
    if (creators.find(Histogram_grid_cell::resource_load_kind) == nullptr)
        creators.register_creator(Histogram_grid_cell::resource_load_kind, &create_for_kind);
}

} // namespace histograms
