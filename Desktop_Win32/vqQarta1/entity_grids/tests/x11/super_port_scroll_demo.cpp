// An entity grid over a super port that lists a window of 12 rows onto a tree of 40 activities, over
// the default repository. The on-display test scrolls it with the grid's scroll bar. The title gives
// the screen points of the bar's parts, the code of the activity on the top row and the bar's place.
#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/CVQGridControl.h"
#include "entity_grids/tests/project_rows_port.h"

#include "main/tests/x11/demo_repository.h"
#include "mfc/afx_wnd.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/repository_source.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

CFitEntityGrid* g_grid = nullptr;

std::string screen_text(int x, int y) {
    return std::to_string(x) + "," + std::to_string(y);
}

// The title: where the bar's down arrow, its track just above that arrow and the middle of its thumb
// are on the screen, with the top row's activity and the bar's position.
std::string demo_title() {
    RECT wr{};
    ::GetWindowRect(g_grid->m_hWnd, &wr);
    const int size = ::GetSystemMetrics(SM_CXVSCROLL);
    const int x = wr.right - size / 2;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ::GetScrollInfo(g_grid->m_hWnd, SB_VERT, &si);
    // The thumb as the bar draws it.
    const int track0 = wr.top + size;
    const int track = wr.bottom - size - track0;
    const int range = si.nMax - si.nMin + 1;
    const int thumb = std::clamp(range > 0 ? track * static_cast<int>(si.nPage) / range : size, 8, track);
    const int positions = range - std::max(1, static_cast<int>(si.nPage));
    const int offset = positions > 0 ? (track - thumb) * (si.nPos - si.nMin) / positions : 0;
    std::string top = "-";
    if (Doc_item* row = g_grid->GetFactory()->GetRowDocItem(g_grid->GetTopRow()))
        top = row->GetQItem()->getQString("Code").str();
    return "super port scroll demo | down " + screen_text(x, wr.bottom - size / 2) + " | track " +
           screen_text(x, wr.bottom - size - 3) + " | thumb " + screen_text(x, track0 + offset + thumb / 2) +
           " | bottom " + screen_text(x, wr.bottom - size - 1) + " | top " + top + " | pos " +
           std::to_string(si.nPos) + " |";
}

// A project whose activities are the ring road's 40 sections, coded R01 to R40.
qItem* make_ring_road(qThread* thread) {
    auto& engine = qEngine_resources::instance();
    qItem* project = engine.create_item(thread, engine.get_qtype("tl_Project"));
    qCollection* activities = project->get_collection("Activities");
    for (int i = 1; i <= 40; ++i) {
        qItem* a = activities->CreateNewElement(thread);
        char code[8];
        std::snprintf(code, sizeof code, "R%02d", i);
        a->SetProperty(thread, "Code", variant(code));
        a->SetProperty(thread, "Name", variant(("Ring road section " + std::to_string(i)).c_str()));
    }
    return project;
}

LRESULT CALLBACK super_port_demo_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER: {
        // The window may move under a window manager: the points are told afresh.
        const std::string title = demo_title();
        demo::show_title(hwnd, title);
        return 0;
    }
    default:
        return demo::host_default(hwnd, msg, wp, lp);
    }
}

} // namespace

int main() {
    qThread* thread = demo::start_planning(VQ_SOURCE_ROOT);
    if (thread == nullptr)
        return 1;
    qItem* project = make_ring_road(thread);
    qCollection* activities = project->get_collection("Activities");
    qType* activity_type = qEngine_resources::instance().get_qtype("Activity");

    HWND host = demo::create_host(super_port_demo_proc, "SuperPortScrollDemo", "super port scroll demo",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 420, 260,
                                  demo::system_color_brush(COLOR_BTNFACE));
    if (host == nullptr)
        return 1;
    auto control = std::make_unique<CEntityGridControl>(nullptr, activity_type, 1, 1);
    CEntityItemFactory* factory = control->GetFactory();
    CEntityFactoryColumn code;
    code.name = "Code";
    code.caption = "Code";
    code.width = 60;
    code.expression = "self.Code";
    factory->AddEntityColumn(code);
    CEntityFactoryColumn name;
    name.name = "Name";
    name.caption = "Activity";
    name.width = 220;
    name.expression = "self.Name";
    factory->AddEntityColumn(name);
    if (!control->Create("sections", WS_CHILD | WS_VISIBLE, RECT{10, 10, 390, 210}, CWnd::FromHandle(host),
                         1))
        return 1;
    CSuperDocPort port;
    show_activities_of(port, project, activities);
    factory->SetDocPort(&port);
    g_grid = control->GetGrid();
    ::SetTimer(host, 1, 100, nullptr);
    demo::run_message_loop();
    control.reset();
    return 0;
}
