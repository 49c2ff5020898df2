#include "shell/Application_document_host.h"

#include "entity_grids/CVQXYEntityGridControl.h"
#include "forms/CDynPropertyPage.h"
#include "forms/CEntityModalSheet.h"
#include "forms/CFormsExplorer.h"
#include "forms/CTypeFolder.h"
#include "forms/CUserDialog.h"
#include "forms/modal_window.h"
#include "shell/CDesktopManager.h"
#include "shell/CEntityPropertySheet.h"
#include "shell/CMainFrame.h"
#include "shell/CPageWizardTool.h"
#include "shell/CRureVevApp.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CRureVevView.h"
#include "shell/CVQPropertyExplorer.h"
#include "shell/CVQView.h"
#include "shell/User_toolbar_presets.h"
#include "shell/app_pump.h"
#include "shell/file_commands.h"
#include "shell/instances.h"

#include "document/CHistory.h"
#include "document/CRureVevDoc.h"
#include "document/Document_host.h"
#include "document/database_commands.h"

#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "vqframe/CDockingInfo.h"
#include "vqframe/CVQMDIFrame.h"
#include "vqkernel/database/project_database.h"

#include <cstring>

namespace {

constexpr const char* sheet_window_name = "Velquist Property Sheet";

CVQPropertyExplorer* explorer_of(CView* view) {
    auto* project_view = dynamic_cast<CRureVevView*>(view);
    return project_view != nullptr ? project_view->GetExplorer() : nullptr;
}

CMainFrame* shown_main_frame() {
    CMainFrame* frame = get_main_frame();
    return frame != nullptr && frame->GetSafeHwnd() != nullptr ? frame : nullptr;
}

// The bar actualised, then its tabs refreshed: the tabs, and in the docking-panel mode the bar again.
void actualise(CEntityPropertySheet* sheet) {
    sheet->PutPagesWhenShown();
    sheet->ActualizeBar(0);
    sheet->ActualizeTabs();
    if ((GetUIMode() & 2) != 0)
        sheet->ActualizeBar(0);
}

// The control-bar window class paints no background of its own and has no class style, for every
// control bar: done through a hidden window of that class, made once.
void clear_control_bar_class() {
    static const HWND sample = [] {
        HWND made =
            ::CreateWindowExA(0, AFX_WNDCONTROLBAR, "Sample", 0x00CF0000, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        if (made != nullptr) {
            ::SetClassLongA(made, GCL_HBRBACKGROUND, 0);
            ::SetClassLongA(made, GCL_STYLE, 0);
        }
        return made;
    }();
    (void)sample;
}

// The class of the bar's docking frame paints no background either, when it is a control bar's.
void clear_docking_frame_brush(CControlBar* bar) {
    CWnd* holder = bar->GetDockingFrame();
    if (holder == nullptr || holder->GetSafeHwnd() == nullptr)
        return;
    char name[64] = {};
    ::GetClassNameA(holder->GetSafeHwnd(), name, sizeof name);
    if (std::strstr(name, "AfxControlBar") != nullptr)
        ::SetClassLongPtrA(holder->GetSafeHwnd(), GCLP_HBRBACKGROUND, 0);
}

class Application_document_host final : public Document_host {
public:
    void document_made(CRureVevDoc&) override {
        User_toolbar_presets::register_component_type();
        // Ctrl+Shift+F searches the script sources of the project in front.
        shell::detail::set_hot_key_handler(shell::detail::Hot_key::find_in_scripts,
                                           [](CRureVevDoc& doc) { doc.OnFindInBasicFiles(); });
        // Ctrl+Shift+F4 sweeps the database's locks older than the lock timeout at once; Ctrl+Shift+F5 also
        // those of other users that are younger (their clients are known to be gone); Ctrl+Shift+F6 clears
        // the lock table's rows of items that are no longer stored.
        const auto report = [](CRureVevDoc& doc, bool done) {
            if (!done && !doc.GetLastErrorText().empty())
                doc.ShowMessageBox("Impossibile liberare i blocchi: " + doc.GetLastErrorText(),
                                   MB_OK | MB_ICONEXCLAMATION);
        };
        shell::detail::set_hot_key_handler(
            shell::detail::Hot_key::clear_dead_locks_mode1, [report](CRureVevDoc& doc) {
                report(doc, doc.clear_dead_client_locks(shell::detail::dead_lock_clean_up_count, 1, nullptr));
            });
        shell::detail::set_hot_key_handler(
            shell::detail::Hot_key::clear_dead_locks_mode0, [report](CRureVevDoc& doc) {
                report(doc, doc.clear_dead_client_locks(shell::detail::dead_lock_clean_up_count, 0, nullptr));
            });
        shell::detail::set_hot_key_handler(
            shell::detail::Hot_key::clear_table_info, [report](CRureVevDoc& doc) {
                report(doc, doc.clear_db_table_info_rows(kernel::database::Project_database::table_locks));
            });
    }

    void set_quiet_mode(bool on) override {
        if (CRureVevApp* app = GetRureVevApp())
            app->SetQuietMode(on);
    }

    CMFCPrintingDevice* printing_device() override {
        CRureVevApp* app = GetRureVevApp();
        return app != nullptr ? app->GetPrintingDevice("") : nullptr;
    }

    CRureVevDoc* first_project_document() override {
        CRureVevApp* app = GetRureVevApp();
        return app != nullptr ? app->GetFirstProjectDocument() : nullptr;
    }

    bool request_running_instance(const vq_string& first_login, const vq_string& second_login,
                                  const vq_string& database_path) override {
        CRureVevApp* app = GetRureVevApp();
        if (app == nullptr)
            return false;
        CWnd* main = app->GetMainWnd();
        return shell::send_request_to_running_instance(first_login, second_login, database_path,
                                                       main != nullptr ? main->GetSafeHwnd() : nullptr);
    }

    bool start_serving_document(CDocument& doc) override { return ::start_serving_document(&doc); }
    void stop_serving_document(CDocument& doc) override { ::stop_serving_document(&doc); }
    void document_server_idle() override { ::document_server_idle(); }
    void forget_document_identity(const CDocument* doc) override {
        ::forget_document_identity(doc);
        // A document that goes (also one whose opening failed) is no longer the frame's active one.
        if (CMainFrame* frame = get_main_frame())
            frame->ForgetDocument(doc);
    }

    void close_document_dialogs(CRureVevDoc& doc) override { close_modeless_user_dialogs(&doc); }

    void show_current_desktop() override {
        if (shown_main_frame() == nullptr || !g_DesktopManager.IsEnabled())
            return;
        if (CHistory* history = g_DesktopManager.GetHistory();
            history != nullptr && history->GetCurrentIndex() >= 0)
            g_DesktopManager.ActivateHistoryEntry(static_cast<long>(history->GetCurrentEntryId()), false);
    }

    void show_developer_panel(bool show) override {
        if (CMainFrame* frame = shown_main_frame())
            frame->ShowDeveloperPanel(show);
    }

    CFitGrid* active_xy_grid(CView* view) override {
        CVQPropertyExplorer* explorer = explorer_of(view);
        CDynPropertyPage* page = explorer != nullptr ? explorer->GetActiveDynPage() : nullptr;
        if (page == nullptr || page->GetSafeHwnd() == nullptr)
            return nullptr;
        for (HWND child = ::GetWindow(page->GetSafeHwnd(), GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT))
            if (auto* grid = dynamic_cast<CVQXYEntityGridControl*>(CWnd::FromHandlePermanent(child)))
                return grid->GetPaneGrid(0, 0);
        return nullptr;
    }

    std::unique_ptr<CFitServer> make_type_folder_server(CRureVevDoc& document) override {
        return std::make_unique<CTypeFolderServer>(&document);
    }

    CFitServer* find_type_folder(CFitServer* folders, const std::string& name) override {
        auto* server = dynamic_cast<CTypeFolderServer*>(folders);
        if (server == nullptr)
            return nullptr;
        for (int i = 0; i < server->GetFolderCount(); ++i)
            if (CTypeFolder* folder = server->GetFolder(i); folder != nullptr && folder->GetName() == name)
                return folder;
        return nullptr;
    }

    std::unique_ptr<CTool> make_page_wizard_tool() override {
        return std::make_unique<CPageWizardTool>(CPageWizardTool::tool_id);
    }

    Bar_layout_records& toolbar_layout_records() override {
        return User_toolbar_presets::get_current_preset(User_toolbar_presets::get_presentation())->records();
    }

    Presentation_header* user_toolbars() override { return User_toolbar_presets::get_presentation(); }

    void export_user_toolbars() override { save_user_toolbar_settings(); }

    void apply_toolbar_preset(bool saved, bool refresh) override {
        if (saved)
            apply_user_toolbar_settings(refresh);
        else
            take_base_toolbar_settings(refresh);
    }

    bool set_idle_timer(bool on, unsigned period_ms) override {
        auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        if (frame == nullptr || frame->GetSafeHwnd() == nullptr)
            return false;
        frame->SwitchEventTimer(on, period_ms);
        return true;
    }

    bool kill_database_timers(int first, int ping, int third) override {
        auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        if (frame == nullptr || frame->GetSafeHwnd() == nullptr)
            return false;
        frame->KillDatabaseTimers(first, ping, third);
        return true;
    }

    void refresh_sheet_bars() override {
        CMainFrame* frame = shown_main_frame();
        if (frame == nullptr)
            return;
        frame->RefreshSheets();
        for (POSITION bar = frame->m_listControlBars.GetHeadPosition(); bar != nullptr;) {
            auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet,
                                           static_cast<CControlBar*>(frame->m_listControlBars.GetNext(bar)));
            if (sheet != nullptr && !sheet->IsCreatedByReload())
                sheet->ReloadPagesFromRecord(1);
        }
    }

    int rebuild_sheet_pages() override {
        CMainFrame* frame = shown_main_frame();
        if (frame == nullptr)
            return 0;
        int rebuilt = 0;
        for (POSITION bar = frame->m_listControlBars.GetHeadPosition(); bar != nullptr;) {
            auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet,
                                           static_cast<CControlBar*>(frame->m_listControlBars.GetNext(bar)));
            CFitDlgTabCtrl* tabs = sheet != nullptr ? sheet->GetTabCtrl() : nullptr;
            for (int i = 0; tabs != nullptr && i < tabs->GetPageCount(); ++i) {
                auto* page = dynamic_cast<CEntitySheetPage*>(tabs->GetPage(i));
                if (CDynPropertyPage* dynamic = page != nullptr ? page->GetRunTimePage() : nullptr) {
                    dynamic->Rebuild();
                    ++rebuilt;
                }
            }
            // The icons were compiled anew: the tabs take theirs again.
            if (sheet != nullptr)
                sheet->ReloadPageIcons();
        }
        return rebuilt;
    }

    void rebuild_desktops() override { g_DesktopManager.Rebuild(); }

    void tell_desktop_of_item(CView* view, qItem* item) override {
        CVQPropertyExplorer* explorer = g_DesktopManager.IsEnabled() ? explorer_of(view) : nullptr;
        CHistory* history = explorer != nullptr ? &explorer->GetHistory() : nullptr;
        if (history == nullptr || item == nullptr || !history->Visit(item, 0, false))
            return;
        const CHistory::CHistoryState* entry = history->FindEntryByObject(item);
        if (entry != nullptr && history->FindEntryIndexById(static_cast<long>(entry->entry_id)) >= 0)
            g_DesktopManager.OnHistoryChanged();
    }

    bool show_sheet_page_of_dialog(int dialog_id) override {
        CMainFrame* frame = shown_main_frame();
        if (frame == nullptr || dialog_id == 0)
            return false;
        // The main frame's bars in their list order: the first shown sheet with the page wins.
        for (POSITION bar = frame->m_listControlBars.GetHeadPosition(); bar != nullptr;) {
            auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet,
                                           static_cast<CControlBar*>(frame->m_listControlBars.GetNext(bar)));
            if (sheet == nullptr || sheet->GetSafeHwnd() == nullptr || !sheet->IsWindowVisible())
                continue;
            CFitDlgTabCtrl* tabs = sheet->GetTabCtrl();
            for (int i = 0; tabs != nullptr && i < tabs->GetPageCount(); ++i) {
                auto* page = dynamic_cast<CEntitySheetPage*>(tabs->GetPage(i));
                if (page == nullptr || page->GetDialogId() != dialog_id)
                    continue;
                tabs->ActivatePage(page);
                // The page's editors read the text that was just written.
                page->Rebind(page->GetItem());
                if (page->GetSafeHwnd() != nullptr)
                    page->SetFocus();
                return true;
            }
        }
        return false;
    }

    void recalc_main_frame_layout() override {
        if (CMainFrame* frame = shown_main_frame())
            frame->RecalcLayout(TRUE);
    }

    void reset_status_bar_panes() override {
        if (CMainFrame* frame = shown_main_frame())
            frame->ResetStatusBarPanes();
    }

    void refresh_main_frame() override {
        if (CMainFrame* frame = shown_main_frame())
            frame->RefreshFrame();
    }

    void reset_main_frame_for_project_close(unsigned explore_flags) override {
        if (CMainFrame* frame = shown_main_frame())
            frame->ResetForProjectClose(explore_flags);
    }

    void hide_main_toolbar() override {
        if (CMainFrame* frame = shown_main_frame())
            frame->HideToolBar();
    }

    void update_document_sheets(CRureVevDoc& doc) override {
        if (CMainFrame* frame = shown_main_frame())
            frame->UpdateDocumentSheets(&doc);
    }

    CControlBar* create_property_sheet_bar(CRureVevDoc& doc, std::uint64_t toolbar_id,
                                           unsigned control_id) override {
        auto* frame = DYNAMIC_DOWNCAST(CVQMDIFrame, AfxGetMainWnd());
        if (frame == nullptr)
            return nullptr;
        auto* sheet = new CEntityPropertySheet(Multi_tab_ctrl_info{}, &doc, toolbar_id);
        if (!sheet->Create(frame, sheet_window_name, control_id, WS_CHILD | CBRS_LEFT)) {
            delete sheet;
            return nullptr;
        }
        sheet->ShowWindow(SW_HIDE);
        sheet->SetBarStyle(sheet->GetBarStyle() | 0x4);
        sheet->EnableDocking((GetUIMode() & 2) != 0 ? CBRS_ALIGN_BOTTOM : CBRS_ALIGN_ANY);
        frame->AddUserBar(sheet);
        return sheet;
    }

    void reload_property_sheet_bars(CRureVevDoc& doc, unsigned& next_bar_id) override {
        auto* frame = DYNAMIC_DOWNCAST(CVQMDIFrame, AfxGetMainWnd());
        if (frame == nullptr)
            return;
        // Applying a record may make the document change its records: each is applied from a copy.
        const Bar_layout_records records = doc.GetBarLayoutRecords();
        clear_control_bar_class();
        // The docked bars go back into their rows together, once every record was applied.
        CDockingInfo docking;
        bool first_made = true;
        for (const Bar_layout_record& record : records) {
            if (CEntityPropertySheet* sheet = find_entity_property_sheet(frame, record.key)) {
                sheet->ApplyLayoutRecord(record, &docking);
                actualise(sheet);
                sheet->SetCreatedByReload(false);
                continue;
            }
            auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet, frame->GetControlBar(next_bar_id));
            if (sheet == nullptr)
                sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet,
                                         create_property_sheet_bar(doc, record.id, next_bar_id));
            if (sheet == nullptr)
                continue; // no bar for this record this time; the next reload tries again
            if (first_made) {
                clear_docking_frame_brush(sheet);
                first_made = false;
            }
            sheet->ApplyLayoutRecord(record, &docking);
            actualise(sheet);
            ++next_bar_id;
            sheet->SetCreatedByReload(true);
        }
        docking.DockBars(frame);
        CEntityPropertySheet::ClearVisibilityOverrides();
    }

    CControlBar* float_new_toolbar_bar(CRureVevDoc& doc, const Bar_layout_record& record,
                                       unsigned control_id) override {
        auto* frame = DYNAMIC_DOWNCAST(CVQMDIFrame, AfxGetMainWnd());
        auto* sheet =
            DYNAMIC_DOWNCAST(CEntityPropertySheet, create_property_sheet_bar(doc, record.id, control_id));
        if (frame == nullptr || sheet == nullptr)
            return nullptr;
        sheet->ApplyLayoutRecord(record);
        actualise(sheet);
        if ((GetUIMode() & 2) != 0) {
            sheet->SetFocus();
            sheet->SetBarStyleEx(0x1000, TRUE, 0);
            sheet->SetDockingStyle(0);
            sheet->SetPinned(TRUE);
            frame->PanelFloat(sheet, 4);
        } else {
            frame->FloatControlBar(sheet, CPoint(100, 100), sheet->GetBarStyle(), TRUE);
        }
        return sheet;
    }

    bool toolbar_of_sheet_bar(CControlBar* bar, std::uint64_t& toolbar_id) override {
        auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet, bar);
        if (sheet == nullptr)
            return false;
        toolbar_id = sheet->GetItemId();
        return true;
    }

    bool save_property_sheet_bar(CControlBar* bar) override {
        auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet, bar);
        if (sheet == nullptr)
            return false;
        sheet->SaveLayoutRecord();
        return true;
    }

    bool view_has_name(CView* view, const vq_string& name) override {
        auto* named = dynamic_cast<CVQView*>(view);
        return named != nullptr && named->GetViewName() == name;
    }

    CFitServer* explorer_data_server(CView* view) override {
        CVQPropertyExplorer* explorer = explorer_of(view);
        return explorer != nullptr ? &explorer->GetDataServer() : nullptr;
    }

    Explorer_page explorer_page(CView* view) override {
        CVQPropertyExplorer* explorer = explorer_of(view);
        // The page built from a dialog definition, where the explorer shows one, edits its item.
        if (CDynPropertyPage* dyn = explorer != nullptr ? explorer->GetActiveDynPage() : nullptr)
            return {true, dyn->GetItem(), explorer->GetSafeHwnd(), dyn->GetDialogId(), dyn->GetSafeHwnd(),
                    true};
        CVQExplorerPage* page = explorer != nullptr ? explorer->GetActivePage() : nullptr;
        if (page == nullptr)
            return {};
        // A page without a window of its own fills the explorer that shows it.
        return {true, page->GetSinglePageServer(), explorer->GetSafeHwnd(), 0, explorer->GetSafeHwnd()};
    }

    bool activate_first_explorer_page(CView* view) override {
        CVQPropertyExplorer* explorer = explorer_of(view);
        return explorer != nullptr && explorer->ActivatePage(1);
    }

    Explorer_page modal_page() override {
        if (auto* dialog = dynamic_cast<CUserDialog*>(g_pModalWnd))
            return {true,
                    dialog->GetBoundItem(),
                    dialog->GetSafeHwnd(),
                    static_cast<std::int32_t>(dialog->GetDefinitionId()),
                    dialog->GetSafeHwnd(),
                    true};
        auto* sheet = dynamic_cast<CEntityModalSheet*>(g_pModalWnd);
        CEntityModalSheet::CEntitySheetTabCtrl* tabs = sheet != nullptr ? sheet->GetEntityTabCtrl() : nullptr;
        auto* tab = tabs != nullptr ? dynamic_cast<CEntitySheetPage*>(tabs->GetActivePage()) : nullptr;
        CDynPropertyPage* page = tab != nullptr ? tab->GetRunTimePage() : nullptr;
        if (page == nullptr)
            return {};
        return {true, page->GetItem(), page->GetSafeHwnd(), page->GetDialogId(), page->GetSafeHwnd(), true};
    }

    // Each run-time page shows one item through its own page server.
    Focus_page focus_page_of(HWND window) override {
        auto* page = dynamic_cast<CDynPropertyPage*>(CWnd::FromHandlePermanent(window));
        if (page == nullptr)
            return {};
        Focus_page answer;
        answer.is_page = true;
        answer.single_page = true;
        answer.single_server = page->GetItem() != nullptr ? &page->GetPageServer() : nullptr;
        for (HWND up = ::GetParent(window); up != nullptr; up = ::GetParent(up))
            if (auto* tab = dynamic_cast<CEntitySheetPage*>(CWnd::FromHandlePermanent(up))) {
                answer.collaborates = tab->GetColaborateWithUIServer();
                break;
            }
        return answer;
    }

    void rebuild_explorer(CView* view, int reload) override {
        if (CVQPropertyExplorer* explorer = explorer_of(view))
            explorer->Rebuild(reload);
    }

    // The explorer takes the item, and its pages show the item's own page, as a go-to promises.
    void explore_item(CView* view, qItem* item) override {
        CVQPropertyExplorer* explorer = explorer_of(view);
        if (explorer == nullptr)
            return;
        explorer->ExploreItem(0, item, 0);
        if (CFormsExplorer* forms = explorer->GetFormsExplorer();
            forms != nullptr && forms->GetSafeHwnd() != nullptr && item != nullptr)
            forms->ShowItem(item);
    }

    bool open_script_location(CView* view, std::uint64_t page_id, int line) override {
        CVQPropertyExplorer* explorer = explorer_of(view);
        return explorer != nullptr && explorer->OpenScriptLocation(page_id, line);
    }

    CView* project_view_of(CWnd* window) override {
        auto* child = dynamic_cast<CRureVevChildFrame*>(window);
        return child != nullptr ? dynamic_cast<CRureVevView*>(child->GetActiveView()) : nullptr;
    }

    bool apply_saved_placement(CFrameWnd* frame) override {
        auto* child = dynamic_cast<CRureVevChildFrame*>(frame);
        if (child != nullptr)
            child->ApplySavedPlacement();
        return child != nullptr;
    }

    bool is_activation_deferred(CFrameWnd* frame) override {
        auto* child = dynamic_cast<CRureVevChildFrame*>(frame);
        return child != nullptr && child->IsActivationDeferred();
    }

    bool defer_activation(CFrameWnd* frame, bool defer) override {
        auto* child = dynamic_cast<CRureVevChildFrame*>(frame);
        if (child != nullptr)
            child->DeferActivation(defer ? TRUE : FALSE);
        return child != nullptr;
    }

    bool apply_deferred_activation(CFrameWnd* frame) override {
        auto* child = dynamic_cast<CRureVevChildFrame*>(frame);
        if (child != nullptr)
            child->ApplyDeferredActivation();
        return child != nullptr;
    }
};

} // namespace

namespace {

bool property_sheet_class_registered = false;

} // namespace

void install_document_host() {
    static Application_document_host host;
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = ::DefWindowProcA;
        // NOLINTNEXTLINE(performance-no-int-to-ptr): IDC_ARROW is the system's cursor number
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = sheet_window_name;
        return ::RegisterClassA(&wc) != 0;
    }();
    property_sheet_class_registered = registered;
    Document_host::install(&host);
}

bool is_property_sheet_class_registered() noexcept {
    return property_sheet_class_registered;
}
