#include "histograms/Histogram_xy_cell.h"

#include "controls/Save_file_dialog.h"
#include "histograms/Cost_histogram_painter.h"
#include "histograms/Histogram_shape.h"
#include "histograms/Resource_histogram_painter.h"

#include "figura/CGraphicsManager.h"
#include "figura/menu_manager.h"
#include "mfc/afx_app.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_menu.h"
#include "mfc/afx_wnd.h"
#include "vqcore/update_request.h"
#include "vqgrid/CVQGrid.h"
#include "vqkernel/CCalendarCalculator.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/sensors.h"
#include "vqutil/CVQMenu.h"
#include "win32/win32_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace histograms {

namespace {

constexpr int title_height = 18;
constexpr int scale_height = 20;
constexpr int first_legend_pixels = 110;
constexpr int second_legend_pixels = 70;
template <long Kind> CVQGridItem* create_for_kind(void*, CVQGridItem* current) {
    auto* cell = dynamic_cast<Histogram_xy_cell*>(current);
    if (cell != nullptr && cell->kind() == Kind)
        return current;
    return Histogram_xy_cell::create(Kind);
}

constexpr UINT cmd_export_text = grid_item_menu_first_id + 2;

// The cells alive (they belong to the user-interface thread).
std::vector<Histogram_xy_cell*>& live_cells() {
    static std::vector<Histogram_xy_cell*> cells;
    return cells;
}

// Where the user wants the values written.
bool ask_export_path(std::string& path) {
    Save_file_dialog dialog("txt", "Text (*.txt)|*.txt|All files (*.*)|*.*||", "histogram.txt", nullptr,
                            AfxGetMainWnd() != nullptr ? AfxGetMainWnd()->GetSafeHwnd() : nullptr);
    if (dialog.run() != File_dialog::confirmed)
        return false;
    path = dialog.get_file_name();
    return true;
}

void build_cell_menu(CVQGridItem& item, CMenu& menu) {
    // The cell's data server adds its entries first.
    item.CallServer(Histogram_xy_cell::context_menu_code, 1, &menu, nullptr, 0, 0, 0);
    CVQMenu table(item.GetGrid());
    table.CreatePopupMenu();
    table.AppendMenu(MF_STRING, Histogram_xy_cell::cmd_setup, "Setup");
    table.AppendMenu(MF_SEPARATOR);
    table.AppendMenu(MF_STRING, Histogram_xy_cell::cmd_reset, "Reset to default");
    table.AppendMenu(MF_SEPARATOR);
    // One separator before "Table", none where the menu already ends in one.
    const int count = menu.GetMenuItemCount();
    if (count > 0 && !(menu.GetMenuState(static_cast<UINT>(count - 1), MF_BYPOSITION) & MF_SEPARATOR))
        menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(table.Detach()), "Table");
    menu.AppendMenu(MF_STRING, cmd_export_text, "Esporta come testo");
}

bool run_cell_command(CVQGridItem& item, UINT id) {
    auto* cell = dynamic_cast<Histogram_xy_cell*>(&item);
    if (cell == nullptr)
        return false;
    // The menu manager's own entries (those its data server added) go to it.
    if (menu_manager.ExecuteAction(id, 1))
        return true;
    if (id == Histogram_xy_cell::cmd_setup) {
        cell->frame().open_column_editor();
        return true;
    }
    // A histogram cell has nothing of its own to reset: the entries are answered and do nothing.
    if (id == Histogram_xy_cell::cmd_reset || id == Histogram_xy_cell::cmd_reset_other)
        return true;
    if (id == cmd_export_text) {
        std::string path, error;
        if (ask_export_path(path) && !write_text_file(path, cell->frame().text(), error))
            ::MessageBoxA(AfxGetMainWnd() != nullptr ? AfxGetMainWnd()->GetSafeHwnd() : nullptr,
                          error.c_str(), "Esporta come testo", MB_OK | MB_ICONSTOP);
        return true;
    }
    return false;
}

} // namespace

bool write_text_file(const std::string& path, const std::string& text, std::string& error) {
    // Written beside and renamed over, so a failed write leaves the old file whole.
    const std::string beside = path + ".part";
    {
        std::ofstream out(beside, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            error = "cannot write " + path;
            std::remove(beside.c_str());
            return false;
        }
    }
    if (std::rename(beside.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path;
        std::remove(beside.c_str());
        return false;
    }
    return true;
}

Histogram_xy_cell::Histogram_xy_cell(CWnd* pGrid, const RECT& rect, int nFirst, int nSecond, long kind)
    : CVQXYGridItem(pGrid, rect, nFirst, nSecond),
      kind_(kind >= resource_load_kind && kind <= site_costs_kind ? kind : resource_load_kind), frame_(this) {
    live_cells().push_back(this);
}

Histogram_xy_cell::~Histogram_xy_cell() {
    auto& cells = live_cells();
    cells.erase(std::remove(cells.begin(), cells.end(), this), cells.end());
}

const char* Histogram_xy_cell::presentation() const noexcept {
    switch (kind_) {
    case costs_kind:
        return costs_presentation;
    case site_load_kind:
        return site_load_presentation;
    case site_costs_kind:
        return site_costs_presentation;
    default:
        return resource_load_presentation;
    }
}

CVQGridItem* Histogram_xy_cell::create(long kind) {
    return new (std::nothrow) Histogram_xy_cell(nullptr, RECT{0, 0, 0, 0}, 1, 2, kind);
}

CVQGridItem* Histogram_xy_cell::Clone() const {
    return create(kind_);
}

bool Histogram_xy_cell::present() {
    qItem* p = project();
    if (p == presented_for_)
        return false;
    frame_.set_presentation(presentation(), p);
    presented_for_ = p;
    return true;
}

void Histogram_xy_cell::note_computed() {
    computed_ = true;
    computed_rect_ = get_rect();
    computed_stamp_ = kernel::current_change_stamp();
    computed_day_ = CCalendarCalculator::day_of(vq_date::Now());
}

void Histogram_xy_cell::compute_now(CDC* dc) {
    present();
    frame_.compute(get_rect(), dc);
    note_computed();
}

void Histogram_xy_cell::Init(CWnd* pGrid) {
    CVQXYGridItem::Init(pGrid);
    compute_now(nullptr);
}

bool Histogram_xy_cell::OnLButtonDown(unsigned flags, POINT point) {
    const bool used = CVQXYGridItem::OnLButtonDown(flags, point);
    compute_now(nullptr);
    return used;
}

bool Histogram_xy_cell::request_update_if_changed() {
    if (!computed_ || GetGrid() == nullptr || frame_.contract() == nullptr)
        return false;
    if (computed_stamp_ == kernel::current_change_stamp() &&
        computed_day_ == CCalendarCalculator::day_of(vq_date::Now()))
        return false;
    // One request for the changes so far; the refresh marks what it computed from (redraw).
    note_computed();
    request_content_update(&frame_, 0);
    return true;
}

int request_histogram_cell_updates() {
    int asked = 0;
    for (Histogram_xy_cell* cell : std::vector<Histogram_xy_cell*>(live_cells()))
        if (cell->request_update_if_changed())
            ++asked;
    return asked;
}

Histogram_rect Histogram_xy_cell::get_rect() const {
    const RECT r = GetItemRect();
    Histogram_rect a{r.left, r.top + title_height, r.right, r.bottom - scale_height};
    a.bottom = std::max(a.bottom, a.top);
    return a;
}

Histogram_rect Histogram_xy_cell::get_area_rect() const {
    Histogram_rect b = get_rect();
    b.left += first_legend_pixels;
    b.right -= second_legend_pixels;
    b.right = std::max(b.right, b.left);
    return b;
}

qItem* Histogram_xy_cell::project() const {
    CFitServer* server = GetServer();
    qItem* item = server ? server->GetServerItem() : nullptr;
    return item && !item->is_deleted() ? item : nullptr;
}

void Histogram_xy_cell::redraw() {
    // What the refresh computed from, so that what it changed itself asks for no other refresh.
    note_computed();
    InvalidateItem();
}

void Histogram_xy_cell::paint_scale(CDC& dc) const {
    const Histogram_time_axis& axis_ = frame_.time_axis();
    const RECT r = GetItemRect();
    const int top = r.bottom - scale_height;
    // Time running down the cell has no scale beneath it.
    if (frame_.is_cost_kind() && !frame_.cost_engine().record.geometry.time_is_horizontal())
        return;
    CPen pen(PS_SOLID, 1, frame_.resource_engine().record.grid_line_color);
    if (frame_.is_location_kind() && frame_.has_axis()) {
        // Along the site: a tick and the location at each period's boundary, where the label fits.
        CPen* old = dc.SelectObject(&pen);
        const Location_periods& periods = frame_.location_periods();
        int last_label_end = INT32_MIN;
        for (std::int32_t i = 0; i <= periods.count; ++i) {
            const int x = frame_.location_axis().position(periods.boundary(i));
            dc.MoveTo(x, top);
            dc.LineTo(x, top + 5);
            const CString text(std::to_string(periods.boundary(i)).c_str());
            const CSize size = dc.GetTextExtent(text);
            if (x + 2 > last_label_end && x + 2 + size.cx <= r.right) {
                dc.TextOut(x + 2, top + 4, text);
                last_label_end = x + 2 + size.cx + 6;
            }
        }
        dc.SelectObject(old);
        return;
    }
    if (axis_.days <= 0)
        return;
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

void Histogram_xy_cell::Draw(CDC* pDC) {
    if (pDC == nullptr)
        return;
    const RECT r = GetItemRect();
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const Resource_histogram_data& data = frame_.resource_engine().record;
    pDC->FillSolidRect(&r, data.background_color);
    if (present() || !computed_ || !(computed_rect_ == get_rect()))
        compute_now(pDC);
    frame_.paint(*pDC, get_rect());
    LOGFONTA lf{};
    lf.lfHeight = histogram_font_height(data.font_size, 96, 1.0);
    lf.lfWeight = 700;
    lf.lfCharSet = 1;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", data.font_name.c_str());
    CFont bold;
    bold.CreateFontIndirect(&lf);
    CFont* old = pDC->SelectObject(&bold);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(0x000000);
    const Cost_histogram_data& costs = frame_.cost_engine().record;
    const bool showing_costs = frame_.is_cost_kind();
    const CString title(showing_costs
                            ? (costs.name.IsEmpty() ? "Costs" : costs.name.c_str())
                            : (frame_.is_location_kind() ? "Resource load by location" : "Resource load"));
    pDC->TextOut(r.left + 4, r.top + 2, title);
    const int title_width = pDC->GetTextExtent(title).cx;
    lf.lfWeight = 400;
    CFont normal;
    normal.CreateFontIndirect(&lf);
    pDC->SelectObject(&normal);
    if (showing_costs) {
        // The series' key beside the title.
        int x = r.left + 12 + title_width;
        for (const Histogram_series& s : costs.series) {
            if (!(s.flags & shown_in_chart))
                continue;
            const RECT swatch{x, r.top + 5, x + 10, r.top + 13};
            pDC->FillSolidRect(&swatch, s.color);
            const CString label(s.label.c_str());
            pDC->TextOut(x + 14, r.top + 2, label);
            x += 14 + pDC->GetTextExtent(label).cx + 12;
        }
    }
    if (!frame_.has_axis())
        pDC->TextOut(r.left + 4, r.top + title_height + 4,
                     CString(frame_.is_location_kind() ? "Nessuna attività con luoghi nel progetto."
                                                       : "Nessuna attività con date nel progetto."));
    paint_scale(*pDC);
    pDC->SelectObject(old);
}

void install_histogram_cells() {
    link_histogram_shape_registrations();
    register_grid_item_menu("Histogram_xy_cell", {&build_cell_menu, &run_cell_command});
    Grid_item_creators& creators = Grid_item_creators::instance();
    using Cell = Histogram_xy_cell;
    const std::pair<long, Grid_item_creator> kinds[] = {
        {Cell::resource_load_kind, &create_for_kind<Cell::resource_load_kind>},
        {Cell::costs_kind, &create_for_kind<Cell::costs_kind>},
        {Cell::site_load_kind, &create_for_kind<Cell::site_load_kind>},
        {Cell::site_costs_kind, &create_for_kind<Cell::site_costs_kind>},
    };
    for (const auto& [kind, creator] : kinds)
        if (creators.find(kind) == nullptr)
            creators.register_creator(kind, creator);
}

} // namespace histograms
