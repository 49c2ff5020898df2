// Two grids of calendars side by side, over the default repository: another project's on the left,
// this project's on the right. The on-display test drags a row from the left grid to the right one
// with Ctrl held. The title gives the screen points of the rows to press and to drop on, and how many
// calendars the right grid lists.
#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/CVQGridControl.h"
#include "entity_grids/entity_cells.h"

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

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER: {
        // The windows may move under a window manager: the points are told afresh.
        const std::string title = "grid drag demo | from " + screen_point(g_source, 0) + " | to " +
                                  screen_point(g_target, 1) + " | listed " +
                                  std::to_string(g_listed->GetElementsNo()) + " ";
        char now[256]{};
        ::GetWindowTextA(hwnd, now, sizeof now);
        if (title != now)
            ::SetWindowTextA(hwnd, title.c_str());
        return 0;
    }
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    }
}

std::unique_ptr<CEntityGridControl> make_grid(HWND host, qType* type, qCollection* rows, RECT r, UINT id) {
    auto control = std::make_unique<CEntityGridControl>(nullptr, type, 1, 1);
    Entity_column name;
    name.name = "Name";
    name.title = "Calendar";
    name.width = 200;
    name.kind = Entity_cell_kind::text;
    name.value_expression = "self.Name";
    control->GetFactory()->AddEntityColumn(name);
    if (!control->Create("calendars", WS_CHILD | WS_VISIBLE | WS_BORDER, r, CWnd::FromHandle(host), id))
        return nullptr;
    control->SetCollection(rows);
    return control;
}

} // namespace

int main() {
    auto& engine = qEngine_resources::instance();
    qThread* thread = Qarta_server::instance().allocate_qthread("", 2);
    Qarta_server::set_current_calling_thread(thread);
    std::vector<kernel::repository::Source> sources;
    for (const char* file : {"10_calendars.qvrs", "20_planning.qvrs"})
        sources.push_back({file, read_text(std::string(VQ_SOURCE_ROOT "/repository/Vorel20/") + file)});
    std::vector<std::string> errors;
    if (!kernel::repository::compile(sources, 1, errors)) {
        std::fprintf(stderr, "%s\n", errors.empty() ? "repository" : errors.front().c_str());
        return 1;
    }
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

    WNDCLASSA wc{};
    wc.lpfnWndProc = host_proc;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = "GridDragDemo";
    ::RegisterClassA(&wc);
    HWND host = ::CreateWindowExA(0, "GridDragDemo", "grid drag demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                  100, 500, 220, nullptr, nullptr, nullptr, nullptr);
    if (host == nullptr)
        return 1;
    auto source =
        make_grid(host, calendar_type, other->get_collection("Calendars"), RECT{10, 10, 235, 180}, 1);
    auto target = make_grid(host, calendar_type, g_listed, RECT{250, 10, 475, 180}, 2);
    if (!source || !target)
        return 1;
    g_source = source->GetGrid();
    g_target = target->GetGrid();
    ::SetTimer(host, 1, 100, nullptr);
    MSG msg{};
    while (::GetMessageA(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    source.reset();
    target.reset();
    return 0;
}
