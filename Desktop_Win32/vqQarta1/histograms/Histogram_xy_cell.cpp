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

// The grid places a cell of one of the histogram kinds: the cell it holds when it shows that kind
// already, else a new one that shows it.
template <long Kind> CVQGridItem* create_for_kind(void*, CVQGridItem* current) {
    auto* cell = dynamic_cast<Histogram_xy_cell*>(current);
    if (cell != nullptr && cell->kind() == Kind)
        return current;
    CVQGridItem* made = Histogram_xy_cell::create();
    if (auto* placed = dynamic_cast<Histogram_xy_cell*>(made))
        placed->show(Kind);
    return made;
}

// Where a text of `width` starting `x` lies along time, against the label placed before it (with a gap
// between): labels that would touch it are left out.
bool label_fits(int x, int width, int low, int high, int& last_from, int& last_to) {
    constexpr int gap = 6;
    if (x < low || x + width > high)
        return false;
    if (last_to > last_from && x < last_to + gap && x + width + gap > last_from)
        return false;
    last_from = x;
    last_to = x + width;
    return true;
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

Histogram_xy_cell::Histogram_xy_cell(CWnd* pGrid, const RECT& rect, int nFirst, int nSecond)
    : CVQXYGridItem(pGrid, rect, nFirst, nSecond), frame_(this) {
    live_cells().push_back(this);
}

Histogram_xy_cell::~Histogram_xy_cell() {
    auto& cells = live_cells();
    cells.erase(std::remove(cells.begin(), cells.end(), this), cells.end());
}

const char* Histogram_xy_cell::presentation() const noexcept {
    switch (kind_) {
    case resource_load_kind:
        return resource_load_presentation;
    case costs_kind:
        return costs_presentation;
    case site_load_kind:
        return site_load_presentation;
    case site_costs_kind:
        return site_costs_presentation;
    case costs_upwards_kind:
        return costs_upwards_presentation;
    case site_costs_leftwards_kind:
        return site_costs_leftwards_presentation;
    default:
        return nullptr;
    }
}

CVQGridItem* Histogram_xy_cell::create() {
    return new (std::nothrow) Histogram_xy_cell(nullptr, RECT{0, 0, 0, 0}, 1, 2);
}

CVQGridItem* Histogram_xy_cell::Clone() const {
    return create();
}

void Histogram_xy_cell::show(long kind) {
    if (kind == kind_)
        return;
    kind_ = kind >= resource_load_kind && kind <= site_costs_leftwards_kind ? kind : 0;
    // Presented again for the project at the next computation.
    presented_for_ = nullptr;
    computed_ = false;
}

bool Histogram_xy_cell::present() {
    if (presentation() == nullptr)
        return false;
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
    return Histogram_rect{r.left, r.top, r.right, r.bottom};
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

namespace {

// Texts of the cell in the histogram's font, bold or not.
void make_cell_font(CFont& font, const vq_string& face, std::int32_t size, bool bold) {
    LOGFONTA lf{};
    lf.lfHeight = histogram_font_height(size, 96, 1.0);
    lf.lfWeight = bold ? 700 : 400;
    lf.lfCharSet = 1;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face.c_str());
    font.CreateFontIndirect(&lf);
}

// Draws within `r` only, putting the device context's clip back after.
template <class Paint> void within(CDC& dc, const Histogram_rect& r, Paint paint) {
    if (r.empty())
        return;
    const int saved = dc.SaveDC();
    ::IntersectClipRect(dc.GetSafeHdc(), r.left, r.top, r.right, r.bottom);
    paint();
    dc.RestoreDC(saved);
}

} // namespace

void Histogram_xy_cell::paint_title(CDC& dc) const {
    const bool showing_costs = frame_.is_cost_kind();
    const Histogram_geometry& g =
        showing_costs ? frame_.cost_engine().record.geometry : frame_.resource_engine().record.geometry;
    const Resource_histogram_data& data = frame_.resource_engine().record;
    CFont bold, normal;
    make_cell_font(bold, data.font_name, data.font_size, true);
    make_cell_font(normal, data.font_name, data.font_size, false);
    CFont* old = dc.SelectObject(&bold);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0x000000);
    if (showing_costs) {
        // The cost painter names the histogram in its first legend and the summary's series beside their
        // rows; the key of every series shown stands at the top of the plot.
        dc.SelectObject(&normal);
        within(dc, g.inner_plot, [&] {
            int x = g.inner_plot.left + 6;
            const int y = g.inner_plot.top + 2;
            for (const Histogram_series& s : frame_.cost_engine().record.series) {
                if (!(s.flags & shown_in_chart))
                    continue;
                const RECT swatch{x, y + 3, x + 10, y + 11};
                dc.FillSolidRect(&swatch, s.color);
                const CString label(s.label.c_str());
                dc.TextOut(x + 14, y, label);
                x += 14 + dc.GetTextExtent(label).cx + 12;
            }
        });
    } else {
        // The resources' names stand in the first legend band: the title heads it (running on over the
        // plot where it is longer), or the plot without one.
        const CString title(frame_.is_location_kind() ? "Resource load by location" : "Resource load");
        const Histogram_rect& band = (data.display_flags & show_first_legend) && !g.first_legend_band.empty()
                                         ? g.first_legend_band
                                         : g.inner_plot;
        within(dc, g.area, [&] { dc.TextOut(band.left + 4, band.top + 2, title); });
    }
    if (!frame_.has_axis()) {
        dc.SelectObject(&normal);
        const int below = showing_costs ? 18 : 2;
        within(dc, g.inner_plot, [&] {
            dc.TextOut(g.inner_plot.left + 6, g.inner_plot.top + below,
                       CString(frame_.is_location_kind() ? "Nessuna attività con luoghi nel progetto."
                                                         : "Nessuna attività con date nel progetto."));
        });
    }
    dc.SelectObject(old);
}

void Histogram_xy_cell::paint_scale(CDC& dc) const {
    const bool showing_costs = frame_.is_cost_kind();
    const Histogram_geometry& g =
        showing_costs ? frame_.cost_engine().record.geometry : frame_.resource_engine().record.geometry;
    // Time running down or up the cell has no scale along its base.
    if (!g.time_is_horizontal() || !frame_.has_axis())
        return;
    const Resource_histogram_data& data = frame_.resource_engine().record;
    const Histogram_rect& inner = g.inner_plot;
    CFont normal;
    make_cell_font(normal, data.font_name, data.font_size, false);
    CFont* old_font = dc.SelectObject(&normal);
    CPen pen(PS_SOLID, 1, data.grid_line_color);
    CPen* old = dc.SelectObject(&pen);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(showing_costs ? frame_.cost_engine().record.background_color : data.background_color);
    dc.SetTextColor(0x000000);
    const int base = inner.bottom;
    int last_from = 0, last_to = 0;
    // A tick up from the base at each boundary, its label beside it where it fits.
    const auto mark = [&](int x, const CString& text) {
        dc.MoveTo(x, base - 1);
        dc.LineTo(x, base - 6);
        const CSize size = dc.GetTextExtent(text);
        if (label_fits(x + 2, size.cx, inner.left, inner.right, last_from, last_to))
            dc.TextOut(x + 2, base - 4 - size.cy, text);
    };
    within(dc, inner, [&] {
        if (frame_.is_location_kind()) {
            // Along the site: the location at each period's boundary.
            const Location_periods& periods = frame_.location_periods();
            for (std::int32_t i = 0; i <= periods.count; ++i)
                mark(frame_.location_axis().position(periods.boundary(i)),
                     CString(std::to_string(periods.boundary(i)).c_str()));
            return;
        }
        // Weeks (from Monday) on a short project, months on a long one.
        const Histogram_time_axis& axis = frame_.time_axis();
        const bool by_month = axis.days > 120;
        for (int d = 0; d <= axis.days; ++d) {
            const vq_date day = axis.first + d * vq_date::minutes_per_day;
            if (by_month ? day.GetDay() == 1 : day.GetDayOfWeek() == 1)
                mark(axis.position(day),
                     CString(day.GetFormattedDate(by_month ? "MMM yyyy" : "dd/MM").c_str()));
        }
    });
    dc.SelectObject(old);
    dc.SelectObject(old_font);
}

void Histogram_xy_cell::Draw(CDC* pDC) {
    // A cell not placed as a histogram's shows nothing.
    if (pDC == nullptr || presentation() == nullptr)
        return;
    const RECT r = GetItemRect();
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    pDC->FillSolidRect(&r, frame_.resource_engine().record.background_color);
    if (present() || !computed_ || !(computed_rect_ == get_rect()))
        compute_now(pDC);
    frame_.paint(*pDC, get_rect());
    paint_title(*pDC);
    paint_scale(*pDC);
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
        {Cell::costs_upwards_kind, &create_for_kind<Cell::costs_upwards_kind>},
        {Cell::site_costs_leftwards_kind, &create_for_kind<Cell::site_costs_leftwards_kind>},
    };
    for (const auto& [kind, creator] : kinds)
        if (creators.find(kind) == nullptr)
            creators.register_creator(kind, creator);
}

} // namespace histograms
