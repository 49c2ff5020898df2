// The project's pages over the default repository with its grid types: the resources page lists its
// columns as its grid type defines them. The title tells the page, each shown column's title and width,
// where the first column's right edge and the explorer's first entry are on the screen. F5 closes the
// pages and opens them anew, as a project window opened again does.
#include "forms/CFormsExplorer.h"
#include "forms/Page_collection.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "figura/grid_item.h"
#include "main/tests/x11/demo_repository.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/sensors.h"
#include "win32/win32_user.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

std::unique_ptr<CFormsExplorer> g_grid_type_explorer;
qItem* g_grid_type_project = nullptr;
constexpr UINT_PTR grid_type_title_timer = 1;

std::string screen_point(HWND w, POINT p) {
    ::ClientToScreen(w, &p);
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

bool open_pages(HWND host) {
    RECT client{};
    ::GetClientRect(host, &client);
    g_grid_type_explorer = std::make_unique<CFormsExplorer>(nullptr);
    if (!g_grid_type_explorer->Create(CWnd::FromHandle(host), client, 1))
        return false;
    g_grid_type_explorer->SetProject(g_grid_type_project);
    return true;
}

LRESULT CALLBACK grid_type_host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER: {
        while (CTimerManager::instance().OnIdle()) {
        }
        CFormsExplorer* explorer = g_grid_type_explorer.get();
        if (explorer == nullptr || explorer->GetActivePage() == nullptr)
            return 0;
        std::string title = "page " + explorer->GetActivePage()->GetPageNameEx();
        title += " | tree " + screen_point(explorer->GetTree().GetSafeHwnd(), POINT{30, 6});
        if (CFitEntityGrid* grid = explorer->GetActivePage()->GetGrid("Resources")) {
            const CEntityItemFactory* f = grid->GetEntityFactory();
            title += " | cols";
            for (int s = 0; s < f->GetShownColsNumber(); ++s)
                title += " " + f->GetColumnTitle(f->ColumnsShownToAll(s)) + ":" +
                         std::to_string(f->GetShownColumnWidth(s));
            if (CVQGridItem* head = grid->GetGridItem(grid->GetHeaderColumnsNo(), 0)) {
                const RECT r = head->GetRect();
                title += " | edge " + screen_point(grid->m_hWnd, POINT{r.right, (r.top + r.bottom) / 2});
            }
        }
        demo::tell_title(hwnd, title);
        return 0;
    }
    case WM_SIZE:
        demo::fill_face(g_grid_type_explorer != nullptr ? g_grid_type_explorer->GetSafeHwnd() : nullptr, lp);
        return 0;
    default:
        return demo::host_default(hwnd, msg, wp, lp);
    }
}

} // namespace

int main() {
    qThread* thread = demo::start_planning(VQ_SOURCE_ROOT, {"50_forms.qvrs", "55_grid_types.qvrs"});
    if (thread == nullptr)
        return 1;
    auto& engine = qEngine_resources::instance();
    g_grid_type_project = engine.create_item(thread, engine.get_qtype("tl_Project"));
    g_grid_type_project->SetProperty(thread, "Name", variant("Site A"));
    qCollection* resources = g_grid_type_project->get_collection("Resources");
    const char* const names[] = {"Paver", "Excavator"};
    const char* const kinds[] = {"Machine", "Machine"};
    for (int i = 0; i < 2; ++i) {
        qItem* r = resources->CreateNewElement(thread);
        r->SetProperty(thread, "Name", variant(names[i]));
        r->SetProperty(thread, "Kind", variant(kinds[i]));
    }
    thread->commit_transaction();

    HWND host = demo::create_host(grid_type_host_proc, "GridTypeDemo", "grid type demo",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 900, 440);
    if (host == nullptr || !open_pages(host))
        return 1;
    ::SetTimer(host, grid_type_title_timer, 50, nullptr);
    MSG msg{};
    while (::GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F5) {
            g_grid_type_explorer.reset();
            ::SetWindowTextA(host, "reopening");
            if (!open_pages(host))
                return 1;
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    g_grid_type_explorer.reset();
    return 0;
}
