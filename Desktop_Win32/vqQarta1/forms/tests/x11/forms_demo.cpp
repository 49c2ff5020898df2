// A window with the explorer over a project of the default repository's sources, as a project window
// shows it: the on-display test clicks the tree and types into the pages. The title tells which page is
// shown and what the project and its first activity are called. F6 renames the project behind the
// page's back, as a script does, and asks for the page again.
#include "forms/CContextToolbarWnd.h"
#include "forms/CFormsExplorer.h"
#include "forms/CIconSetCtrl.h"
#include "forms/CInfoBarButton.h"
#include "forms/CToolsGroup.h"
#include "forms/CTypeFolder.h"
#include "forms/Page_collection.h"
#include "forms/type_folder_prompts.h"

#include "controls/CVQEditBoxCtrl.h"
#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "figura/grid_item.h"
#include "sheet_grids/Sheet_text_export_commands.h"
#include "sheet_grids/Spreadsheet_control.h"
#include "main/tests/x11/demo_repository.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/sensors.h"
#include "win32/win32_user.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

CFormsExplorer* g_explorer = nullptr;
qItem* g_project = nullptr;
constexpr UINT_PTR title_timer = 1;

std::string value(qItem* item, const char* property) {
    variant v;
    item->GetProperty(nullptr, property, v);
    return v.ToString().str();
}

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER:
        // The kernel's changes reach the controls' sensors, as in the program's idle time.
        while (CTimerManager::instance().OnIdle()) {
        }
        if (g_explorer != nullptr && g_explorer->GetActivePage() != nullptr) {
            std::string title = "page " + g_explorer->GetActivePage()->GetPageNameEx() + " | " +
                                value(g_project, "Name") + " | " +
                                value(g_project->get_collection("Activities")->GetAt(0), "Name");
            // Where things are on the screen, for the mouse: the tree's first entry, the project's name box
            // and the first activity's name cell.
            const auto at = [](HWND w, POINT p) {
                ::ClientToScreen(w, &p);
                return std::to_string(p.x) + "," + std::to_string(p.y);
            };
            title += " | tree " + at(g_explorer->GetTree().GetSafeHwnd(), POINT{30, 6});
            // The type folders' own entry, after the pages, and how many folders there are.
            RECT entry{};
            g_explorer->GetTree().SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(g_explorer->GetPageCount()),
                                              reinterpret_cast<LPARAM>(&entry));
            title += " | folders " + std::to_string(g_explorer->GetTypeFolders().GetFolderCount()) + " " +
                     at(g_explorer->GetTree().GetSafeHwnd(), POINT{30, (entry.top + entry.bottom) / 2});
            // The first folder's entry, after "All Types", how many types it files and its name.
            if (const CTypeFolder* first = g_explorer->GetTypeFolders().GetFolder(0)) {
                g_explorer->GetTree().SendMessage(LB_GETITEMRECT,
                                                  static_cast<WPARAM>(g_explorer->GetPageCount() + 2),
                                                  reinterpret_cast<LPARAM>(&entry));
                title += " | folder " +
                         at(g_explorer->GetTree().GetSafeHwnd(), POINT{30, (entry.top + entry.bottom) / 2}) +
                         " | filed " + std::to_string(first->GetPropertiesCount()) + " | named " +
                         first->GetName();
                // The first type filed in it, the entry after the folder's.
                if (first->GetPropertiesCount() > 0) {
                    g_explorer->GetTree().SendMessage(LB_GETITEMRECT,
                                                      static_cast<WPARAM>(g_explorer->GetPageCount()) + 3,
                                                      reinterpret_cast<LPARAM>(&entry));
                    title += " | filed type " + at(g_explorer->GetTree().GetSafeHwnd(),
                                                   POINT{40, (entry.top + entry.bottom) / 2});
                }
            }
            CWnd* box = g_explorer->GetActivePage()->GetBuilder().FindControlByName("EdtName");
            if (box != nullptr)
                title += " | name " + at(box->GetSafeHwnd(), POINT{60, 10});
            // The project page's activity icons (the first one's label), the first button of the
            // explorer's toolbar of the shown item's operations, and how many activities the project has.
            if (auto* icons =
                    dynamic_cast<CIconSetCtrl*>(g_explorer->GetActivePage()->GetControl("ActivityIcons"));
                icons != nullptr && icons->GetItemCount() > 0) {
                const RECT r = icons->GetCell(0)->GetLabelRect();
                title += " | icon " + at(icons->GetSafeHwnd(), POINT{r.left + 12, (r.top + r.bottom) / 2}) +
                         " | icons " + std::to_string(icons->GetItemCount());
            }
            if (CContextToolbarWnd* tools = g_explorer->GetContextToolbar();
                tools != nullptr && ::IsWindowVisible(tools->GetSafeHwnd()) && tools->GetButtonCount() > 0 &&
                tools->GetButton(0) != nullptr)
                title += " | tool " + at(tools->GetButton(0)->GetSafeHwnd(), POINT{11, 11});
            title +=
                " | activities " + std::to_string(g_project->get_collection("Activities")->GetElementsNo());
            title += " | progress " + value(g_project->get_collection("Activities")->GetAt(0), "Progress");
            // A page generated from its item's type, and the page templates the project keeps.
            if (g_explorer->GetActivePage()->IsGenerated())
                title += " | generated";
            if (qType* kept = qEngine_resources::instance().get_qtype(std::string_view("PageType")))
                title += " | kept " + std::to_string(kept->GetQAllItemCollection()->GetElementsNo());
            CFitEntityGrid* grid = g_explorer->GetActivePage()->GetGrid("Activities");
            if (grid == nullptr && (grid = g_explorer->GetActivePage()->GetGrid("Resources")) != nullptr &&
                !grid->GetEntityFactory()->IsReadOnly()) {
                // The resources are only listed here: a double click on a row shows its resource.
                grid->GetEntityFactory()->SetReadOnly(true);
                grid->RemoveItems();
                grid->RereadRows(-1, 1, 1);
            }
            // The activities' spreadsheet: its first row's name cell.
            if (auto* sheet =
                    dynamic_cast<Spreadsheet_control*>(g_explorer->GetActivePage()->GetControl("Activities"));
                sheet != nullptr && sheet->frame().is_open() && sheet->frame().table().source() != nullptr) {
                Spreadsheet_table& table = sheet->frame().table();
                for (std::int32_t c = 0; c < table.source()->column_count(); ++c)
                    if (table.source()->caption_text(c) == "Nome") {
                        const Sheet_rect r = table.cell_rect(c, 0);
                        title += " | cell " + at(sheet->GetSafeHwnd(),
                                                 POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                    }
            }
            if (grid != nullptr) {
                const int col = grid->GetEntityFactory()->FindColumnIndex("Name");
                if (CVQGridItem* cell =
                        col >= 0 ? grid->GetGridItem(col, grid->DataRowToGridRow(0)) : nullptr) {
                    const RECT r = cell->GetRect();
                    title +=
                        " | cell " + at(grid->m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                }
            }
            if (auto* edit = dynamic_cast<CVQEditBoxCtrl*>(box))
                title += " | shown " + edit->GetShownText();
            demo::tell_title(hwnd, title);
        }
        return 0;
    case WM_SIZE:
        demo::fill_face(g_explorer != nullptr ? g_explorer->GetSafeHwnd() : nullptr, lp);
        return 0;
    default:
        return demo::host_default(hwnd, msg, wp, lp);
    }
}

} // namespace

int main() {
    auto& engine = qEngine_resources::instance();
    qThread* thread = demo::start_kernel_thread();
    // The pages' spreadsheets, as the program installs them at start-up.
    install_sheet_grids();
    // The system's own types too, type folders among them.
    if (!demo::compile_planning_repository(VQ_SOURCE_ROOT,
                                           {"30_presentations.qvrs", "40_operations.qvrs", "50_forms.qvrs"}))
        return 1;
    g_project = engine.create_item(thread, engine.get_qtype("tl_Project"));
    g_project->SetProperty(thread, "Name", variant("Site A"));
    qCollection* activities = g_project->get_collection("Activities");
    for (const char* name : {"Dig", "Pave"})
        activities->CreateNewElement(thread)->SetProperty(thread, "Name", variant(name));
    g_project->get_collection("Resources")
        ->CreateNewElement(thread)
        ->SetProperty(thread, "Name", variant("Paver"));
    thread->commit_transaction();

    HWND host = demo::create_host(host_proc, "FormsDemo", "forms demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60,
                                  60, 900, 440);
    if (host == nullptr)
        return 1;
    RECT client{};
    ::GetClientRect(host, &client);
    // The pages' controls belong to the project's document; the folders offer its types.
    CVQSuperDoc document;
    // The desktops are on, as the default model switches them on: the operations offered for the
    // focused item and its context stand as a toolbar over the pages.
    CInfoBarButton::Desktop_actions desktops;
    desktops.enabled = [] { return true; };
    CInfoBarButton::SetDesktopActions(std::move(desktops));
    auto explorer = std::make_unique<CFormsExplorer>(&document);
    if (!explorer->Create(CWnd::FromHandle(host), client, 1))
        return 1;
    g_explorer = explorer.get();
    explorer->GetTypeFolders().SetPrompts(type_folders::dialog_prompts(&document));
    // The project is the context the user works in, as when a project document opens: its operations
    // stand in the toolbar while nothing else is focused.
    focus_activator.set_context_doc_item(g_project);
    explorer->SetProject(g_project);
    ::SetTimer(host, title_timer, 50, nullptr);
    MSG msg{};
    while (::GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F6) {
            g_project->SetProperty(thread, "Name", variant("Site Z"));
            thread->commit_transaction();
            refresh_explorer_page(*g_explorer);
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    g_explorer = nullptr;
    explorer.reset();
    return 0;
}
