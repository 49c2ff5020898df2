// Two grids of calendars side by side, over the default repository: another project's on the left,
// this project's on the right. The on-display test drags a row from the left grid to the right one
// with Ctrl held, and moves the right grid's columns by their titles. The title gives the screen
// points of the rows to press and to drop on, how many calendars the right grid lists, the points of
// its column titles and the order of its columns.
#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/CVQGridControl.h"
#include "entity_grids/entity_cells.h"

#include "main/tests/x11/demo_repository.h"
#include "mfc/afx_wnd.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/repository_source.h"
#include "win32/win32_user.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

CFitEntityGrid* g_source = nullptr;
CFitEntityGrid* g_target = nullptr;
qCollection* g_listed = nullptr;

std::string screen_point(CFitEntityGrid* grid, long data) {
    CVQGridItem* cell = grid->GetGridItem(grid->GetHeaderColumnsNo(), grid->DataRowToGridRow(data));
    if (cell == nullptr)
        return "-1,-1";
    const RECT r = cell->GetRect();
    POINT p{r.left + 30, (r.top + r.bottom) / 2};
    ::ClientToScreen(grid->m_hWnd, &p);
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// The screen point inside the title of a shown column.
std::string title_point(CFitEntityGrid* grid, int shown) {
    CVQGridItem* cell = grid->GetGridItem(grid->GetHeaderColumnsNo() + shown, 0);
    if (cell == nullptr)
        return "-1,-1";
    const RECT r = cell->GetRect();
    POINT p{r.left + 15, (r.top + r.bottom) / 2};
    ::ClientToScreen(grid->m_hWnd, &p);
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

std::string column_order(CFitEntityGrid* grid) {
    CVQItemFactory* f = grid->GetFactory();
    std::string out;
    for (int s = 0; s < f->GetShownColsNumber(); ++s)
        out += (s != 0 ? "," : "") + f->GetColumn(f->ColumnsShownToAll(s))->name;
    return out;
}

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER: {
        // The windows may move under a window manager: the points are told afresh.
        const std::string title =
            "grid drag demo | from " + screen_point(g_source, 0) + " | to " + screen_point(g_target, 1) +
            " | listed " + std::to_string(g_listed->GetElementsNo()) + " | col0 " + title_point(g_target, 0) +
            " | col2 " + title_point(g_target, 2) + " | order " + column_order(g_target) + " ";
        demo::show_title(hwnd, title);
        return 0;
    }
    default:
        return demo::host_default(hwnd, msg, wp, lp);
    }
}

CEntityFactoryColumn text_column(const char* name, const char* title, int width, const char* expression) {
    CEntityFactoryColumn c;
    c.name = name;
    c.caption = title;
    c.width = width;
    c.cellKind = Entity_cell_kind::text;
    c.expression = expression;
    return c;
}

// The right grid shows the working hours too.
std::unique_ptr<CEntityGridControl> make_grid(HWND host, qType* type, qCollection* rows, RECT r, UINT id,
                                              bool hours) {
    auto control = std::make_unique<CEntityGridControl>(nullptr, type, 1, 1);
    control->GetFactory()->AddEntityColumn(text_column("Name", "Calendar", hours ? 110 : 200, "self.Name"));
    if (hours) {
        control->GetFactory()->AddEntityColumn(text_column("From", "From", 50, "self.WorkdayStart"));
        control->GetFactory()->AddEntityColumn(text_column("To", "To", 50, "self.WorkdayEnd"));
    }
    if (!control->Create("calendars", WS_CHILD | WS_VISIBLE | WS_BORDER, r, CWnd::FromHandle(host), id))
        return nullptr;
    control->SetCollection(rows);
    return control;
}

} // namespace

int main() {
    qThread* thread = demo::start_planning(VQ_SOURCE_ROOT);
    if (thread == nullptr)
        return 1;
    auto& engine = qEngine_resources::instance();
    qType* project_type = engine.get_qtype("tl_Project");
    qType* calendar_type = engine.get_qtype("Calendar");
    qItem* project = engine.create_item(thread, project_type);
    qItem* other = engine.create_item(thread, project_type);
    qItem* night = engine.create_item(thread, calendar_type);
    night->SetProperty(thread, "Name", variant("Night shifts"));
    other->get_collection("Calendars")->add_element(thread, night);
    for (std::uint32_t id = 1; id <= 3; ++id)
        project->get_collection("Calendars")
            ->add_element(thread, engine.get_qitem(calendar_type->get_type_code(), id));
    g_listed = project->get_collection("Calendars");

    HWND host =
        demo::create_host(host_proc, "GridDragDemo", "grid drag demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                          100, 500, 220, demo::system_color_brush(COLOR_BTNFACE));
    if (host == nullptr)
        return 1;
    auto source =
        make_grid(host, calendar_type, other->get_collection("Calendars"), RECT{10, 10, 235, 180}, 1, false);
    auto target = make_grid(host, calendar_type, g_listed, RECT{250, 10, 475, 180}, 2, true);
    if (!source || !target)
        return 1;
    g_source = source->GetGrid();
    g_target = target->GetGrid();
    ::SetTimer(host, 1, 100, nullptr);
    demo::run_message_loop();
    source.reset();
    target.reset();
    return 0;
}
