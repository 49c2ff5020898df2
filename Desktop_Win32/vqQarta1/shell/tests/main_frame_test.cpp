// The main frame as the application wires it: settings toggles kept in the registry, the idle timer,
// the Window menu and its activation, another instance asking for a project, the restart after a
// project was closed, and message boxes in quiet mode.
#include "services_test_support.h"
#include "shell_test_support.h"

#include "assistance/User_assistance_center.h"
#include "controls/CVQEditBoxCtrl.h"
#include "controls/CVQEditTextCtrl.h"
#include "desktop/CSystemTrayNotifier.h"
#include "desktop/Desktops.h"
#include "document/CRureVevDoc.h"
#include "document/Document_host.h"
#include "document/build_output.h"
#include "document/database_commands.h"
#include "document/uiFocus_activator.h"
#include "forms/CDynPropertyPage.h"
#include "forms/CEntityModalSheet.h"
#include "script_ide/Ascii_editor.h"
#include "script_types/System_object.h"
#include "sheet_view/Drag_and_drop_tool.h"
#include "shell/Application_document_host.h"
#include "shell/CDesktopManager.h"
#include "shell/CEntityPropertySheet.h"
#include "shell/CMDIDesktopList.h"
#include "shell/CMainFrame.h"
#include "shell/CPageAutoHidePp.h"
#include "shell/CRureVevApp.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CRureVevView.h"
#include "shell/Page_refresh.h"
#include "shell/app_resource.h"
#include "shell/application_script_members.h"
#include "shell/frame_sheet_operations.h"
#include "shell/instance_requests.h"
#include "shell/message_boxes.h"
#include "shell/product_texts.h"
#include "vqframe/CDockingInfo.h"
#include "vqframe/CModalSheet.h"
#include "vqframe/CVQBar.h"

#include "figura/CEntityDocItem.h"
#include "figura/gdi_objects.h"
#include "figura/icon_manager.h"
#include "figura/menu_manager.h"
#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "mfc/afx_controls.h"
#include "mfc/afx_doc.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_resource.h"
#include "qvm_os/app_state.h"
#include "vqcore/err_exeption.h"
#include "vqcore/vq_exception.h"
#include "vqkernel/Qarta_services.h"
#include "vqkernel/clipboard_items.h"
#include "vqkernel/clipboard_renderer.h"
#include "vqkernel/database/project_database.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/operations/SToolbarStatistics.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/ui_storage.h"
#include "win32/ctl_common.h"
#include "win32/input_injection.h"
#include "win32/tests/pictures.h"
#include "win32/win32_clipboard.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include "vqframe/CVQPropertySheet.h"

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The project's types leave the engine with the test: the document and repositories closed, the
// engine unloaded, whatever the test found.
struct Project_types_unloaded_at_end {
    ~Project_types_unloaded_at_end() {
        qarta_archive::instance().close_document(nullptr);
        qarta_archive::instance().close_repositories();
        qEngine_resources::instance().unload(0, true);
    }
};

// What an update handler set.
class Probe : public CCmdUI {
public:
    explicit Probe(UINT id) { m_nID = id; }
    void Enable(BOOL on) override { enabled = on != FALSE; }
    void SetCheck(int check) override { checked = check; }
    bool enabled = true;
    int checked = -1;
};

// A project window that answers one command of its own and records the calls.
constexpr UINT kChildCommand = 40001;

class Probe_child : public CRureVevChildFrame {
public:
    int commands = 0;

protected:
    afx_msg void OnChildCommand() { ++commands; }
    afx_msg void OnUpdateChildCommand(CCmdUI* pCmdUI) { pCmdUI->SetCheck(7); }
    // The frame's own toggle, taken over while this window is up.
    afx_msg void OnTextReports() { ++commands; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Probe_child, CRureVevChildFrame)
ON_COMMAND(kChildCommand, OnChildCommand)
ON_UPDATE_COMMAND_UI(kChildCommand, OnUpdateChildCommand)
ON_COMMAND(ID_TOGGLE_TEXT_REPORTS, OnTextReports)
END_MESSAGE_MAP()

// A project window that takes the help asked for when no topic was found.
class Help_child : public CRureVevChildFrame {
public:
    int default_help = 0;

protected:
    afx_msg void OnDefaultHelp() { ++default_help; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Help_child, CRureVevChildFrame)
ON_COMMAND(ID_FRAME_DEFAULT_HELP, OnDefaultHelp)
END_MESSAGE_MAP()

// The error indicator's request to show what was collected.
class Notification_informer : public Recording_informer {
public:
    void show_system_notifications(int kinds, int mask, unsigned char level, short word) override {
        calls.push_back({kinds, mask, level, word});
    }
    struct Call {
        int kinds, mask;
        unsigned char level;
        short word;
    };
    std::vector<Call> calls;
};

void drain_quit() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

class Main_frame : public Shell_temp_dir {
protected:
    void SetUp() override {
        Shell_temp_dir::SetUp();
        ASSERT_TRUE(register_services_resources());
        m_config.emplace("XDG_CONFIG_HOME", m_dir.string());
        button_tooltips_enabled = true;
        text_reports_enabled = false;
        idle_tick_pending = false;
        m_app = std::make_unique<CRureVevApp>();
        m_app->SetRegistryKey("Mirelon");
        m_frame = new CMainFrame;
        ASSERT_TRUE(m_frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_app->m_pMainWnd = m_frame;
        m_hwnd = m_frame->GetSafeHwnd();
    }
    void TearDown() override {
        for (auto& [tmpl, doc] : m_docs) {
            tmpl->RemoveDocument(doc);
            delete doc;
        }
        if (m_app)
            m_app->m_pMainWnd = nullptr;
        // The frame deletes itself with its window: only a live window still has a frame.
        if (m_hwnd && ::IsWindow(m_hwnd))
            m_frame->DestroyWindow();
        drain_quit();
        // A close request ends the data-set worker until its thread is collected, as the program's
        // end would.
        data_set_worker.stop();
        // A closed application leaves the process marked as closing.
        global_app_state.set_state(Global_app_state::closing, false);
        m_app.reset();
        m_config.reset();
        Shell_temp_dir::TearDown();
    }
    HWND m_hFrame() const { return m_hwnd; }
    LRESULT command(UINT id) { return m_frame->SendMessage(WM_COMMAND, id, 0); }
    Probe update(UINT id) {
        Probe probe(id);
        m_frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr);
        return probe;
    }
    int setting(const char* section, const char* entry) {
        return static_cast<int>(m_app->GetProfileInt(section, entry, -100));
    }
    // A project document of the application's first template, as the timer and the requests see it.
    CRureVevDoc* open_project(const char* path) {
        auto* tmpl = new CMultiDocTemplate(0, RUNTIME_CLASS(CRureVevDoc), nullptr, nullptr);
        m_app->AddDocTemplate(tmpl);
        auto* doc = dynamic_cast<CRureVevDoc*>(tmpl->CreateNewDocument());
        if (doc) {
            doc->m_bAutoDelete = FALSE; // the test deletes it
            doc->SetPathName(path, FALSE);
            m_docs.emplace_back(tmpl, doc);
        }
        return doc;
    }

    template <class Child = CRureVevChildFrame> Child* open_child(const char* own_title) {
        auto* child = new Child;
        if (!child->Create(nullptr, own_title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                           CFrameWnd::rectDefault, m_frame))
            return nullptr;
        child->SetTitle(own_title);
        child->MDIActivate();
        return child;
    }
    // The project "Cantiere Nord" in its window "Pianta", the frame's active document; the child is
    // null when the project or its window could not be made.
    CRureVevChildFrame* open_site_plan(CRureVevDoc*& doc) {
        doc = open_project("/srv/Progetti/Cantiere.qvp");
        if (!doc)
            return nullptr;
        doc->SetTitle("Cantiere Nord");
        CRureVevChildFrame* child = open_child("Pianta");
        if (child)
            m_frame->SetActiveDocument(doc, true);
        return child;
    }
    std::string frame_text() const {
        char text[256] = {};
        ::GetWindowTextA(m_hwnd, text, sizeof text);
        return text;
    }
    bool key_down(UINT key, HWND target = nullptr) {
        MSG msg{};
        msg.hwnd = target ? target : m_hwnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        return m_frame->WantKeyMessage(&msg);
    }

    std::unique_ptr<CRureVevApp> m_app;
    CMainFrame* m_frame = nullptr; // deletes itself with its window
    HWND m_hwnd = nullptr;
    std::vector<std::pair<CDocTemplate*, CRureVevDoc*>> m_docs;
    std::optional<Scoped_env> m_config;
};

TEST_F(Main_frame, RegisteredUnderTheClassOtherInstancesLookFor) {
    char name[64] = {};
    ::GetClassNameA(m_hFrame(), name, sizeof name);
    EXPECT_STREQ(name, "vqQartaMainWndClass");
    EXPECT_EQ(::FindWindowA("vqQartaMainWndClass", nullptr), m_hFrame());
}

TEST_F(Main_frame, ToolbarAndStatusBarSayingReady) {
    CString text;
    AfxLoadString(0xE001, text);
    EXPECT_STREQ(static_cast<const char*>(text), "Pronto");
    EXPECT_GE(m_frame->GetStatusBar().GetCount(), 5);
    CToolBar& bar = m_frame->GetToolBar();
    ASSERT_NE(bar.GetSafeHwnd(), nullptr);
    EXPECT_NE(::GetWindowLongA(bar.GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_NE(bar.GetBarStyle() & CBRS_TOOLTIPS, 0U) << "button tooltips are on by default";
}

// A project made new (or read) starts the status bar's panes afresh.
TEST_F(Main_frame, AProjectJustMadeStartsTheStatusBarPanesAfresh) {
    CStatusBar& bar = m_frame->GetStatusBar();
    const int panes = bar.GetCount();
    ASSERT_GE(panes, 5);
    static const UINT one[] = {ID_SEPARATOR};
    ASSERT_TRUE(bar.SetIndicators(one, 1));
    CRureVevDoc* doc = open_project((m_dir / "new.qvp").string().c_str());
    ASSERT_NE(doc, nullptr);
    const BOOL made = doc->OnNewDocument();
    const int after = bar.GetCount();
    qarta_archive::instance().close_document(nullptr);
    qarta_archive::instance().close_repositories();
    qEngine_resources::instance().unload(0, true);
    ASSERT_TRUE(made);
    EXPECT_EQ(after, panes);
}

TEST_F(Main_frame, ThePositionPaneIsAsWideAsTheInterfaceSettingsSay) {
    User_interface_settings& settings = User_interface_settings::instance();
    const int saved = settings.width_of_position_indicator_at_status_bar();
    settings.set_width_of_position_indicator_at_status_bar(177);
    const auto width_of = [&](int pane) {
        UINT id = 0, style = 0;
        int width = 0;
        m_frame->GetStatusBar().GetPaneInfo(pane, id, style, width);
        return width;
    };
    m_frame->ResetStatusBarPanes();
    EXPECT_EQ(width_of(2), 177);
    EXPECT_EQ(width_of(1), 150);
    m_frame->SetStatusTextWidth(90);
    m_frame->SetPositionPaneText(vq_string("Riga 3, Col 7"));
    EXPECT_EQ(width_of(2), 177) << "the pane the desktop buttons share is another width";
    EXPECT_EQ(std::string(m_frame->GetStatusBar().GetPaneText(2)), "Riga 3, Col 7");
    EXPECT_EQ(dynamic_cast<CVQStatusBar&>(m_frame->GetStatusBar()).GetPaneHint(2).str(), "Riga 3, Col 7")
        << "its hint shows it whole";
    m_frame->StartProgress(vq_string("Lettura"), 0, 10, 1);
    EXPECT_EQ(m_frame->GetPaneWidth(), 150) << "a progress takes its pane back to 150";
    m_frame->EndProgress();
    settings.set_width_of_position_indicator_at_status_bar(saved);
}

TEST_F(Main_frame, ProgressOfTheProgramShowsInItsStatusBar) {
    start_progress("Calcolo", 0, 10, 1);
    ASSERT_NE(m_frame->GetProgress().control(), nullptr);
    EXPECT_EQ(::GetParent(m_frame->GetProgress().control()->GetSafeHwnd()),
              m_frame->GetStatusBar().GetSafeHwnd());
    step_progress(-1, "");
    end_progress();
    EXPECT_EQ(m_frame->GetProgress().control(), nullptr);
}

TEST_F(Main_frame, TooltipToggleWritesBothValuesEachTime) {
    command(ID_TOGGLE_BUTTON_TOOLTIPS);
    EXPECT_FALSE(button_tooltips_enabled);
    EXPECT_EQ(setting("Settings", "ButtonToolTips"), 0);
    EXPECT_EQ(setting("Settings", "GridToolTips"), 0);
    EXPECT_EQ(update(ID_TOGGLE_BUTTON_TOOLTIPS).checked, 0);
    command(ID_TOGGLE_BUTTON_TOOLTIPS);
    EXPECT_EQ(setting("Settings", "ButtonToolTips"), 1);
    EXPECT_EQ(setting("Settings", "GridToolTips"), 1);
    EXPECT_EQ(update(ID_TOGGLE_BUTTON_TOOLTIPS).checked, 1);

    command(ID_TOGGLE_TEXT_REPORTS);
    EXPECT_EQ(setting("Settings", "TxtReports"), 1);
    EXPECT_EQ(update(ID_TOGGLE_TEXT_REPORTS).checked, 1);
    EXPECT_FALSE(update(ID_ALWAYS_DISABLED).enabled);
}

TEST_F(Main_frame, SymbolLinesToggleFromAnyStoredValue) {
    const struct {
        int stored;
        int after;
    } cases[] = {{5, 0}, {1, 0}, {0, 1}, {-1, 0}}; // any value but 0 is on, as the viewers read it
    for (const auto& c : cases) {
        m_app->WriteProfileInt("Developer settings", "Show symbol lines", c.stored);
        command(ID_SHOW_SYMBOL_LINES);
        EXPECT_EQ(setting("Developer settings", "Show symbol lines"), c.after) << "stored " << c.stored;
        EXPECT_EQ(update(ID_SHOW_SYMBOL_LINES).checked, c.after) << "stored " << c.stored;
    }
}

TEST_F(Main_frame, IdleTimerQueuesOneTickAtATimeAndOnlyWithAProject) {
    m_frame->SendMessage(WM_TIMER, TIMER_IDLE_TICK, 0);
    EXPECT_FALSE(idle_tick_pending) << "no project: the tick does nothing";

    ASSERT_NE(open_project("/tmp/Cantiere.qvp"), nullptr);
    m_frame->SendMessage(WM_TIMER, TIMER_IDLE_TICK, 0);
    m_frame->SendMessage(WM_TIMER, TIMER_IDLE_TICK, 0);
    EXPECT_TRUE(idle_tick_pending);
    int ticks = 0;
    MSG msg;
    while (::PeekMessageA(&msg, m_hFrame(), WM_FRAME_IDLE_TICK, WM_FRAME_IDLE_TICK, PM_REMOVE)) {
        ++ticks;
        ::DispatchMessageA(&msg);
    }
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(idle_tick_pending) << "the acknowledgement lets the next tick post again";
}

TEST_F(Main_frame, WindowMenuListsTheChildrenAndBringsTheChosenOneUp) {
    use_window_menu();

    HWND client_hwnd = ::GetWindow(m_hFrame(), GW_CHILD);
    while (client_hwnd && ::GetDlgCtrlID(client_hwnd) != AFX_IDW_PANE_FIRST)
        client_hwnd = ::GetWindow(client_hwnd, GW_HWNDNEXT);
    ASSERT_NE(client_hwnd, nullptr);
    const char* titles[] = {"Uno", "Due", "Tre"};
    for (const char* title : titles) {
        auto* child = new CMDIChildWnd;
        ASSERT_TRUE(child->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                  CFrameWnd::rectDefault, m_frame));
    }
    m_frame->FillWindowMenu();
    EXPECT_EQ(menu_manager.GetWindowEntryCount(), 3);
    HMENU popup = menu_manager.GetWindowMenuPopup(menu_manager.GetDefaultMenu());
    ASSERT_NE(popup, nullptr);
    for (int i = 0; i < 3; ++i) {
        HWND w = m_frame->GetWindowMenuHandle(i);
        ASSERT_NE(w, nullptr);
        char expected[32] = {}, shown[32] = {};
        ::GetWindowTextA(w, expected, sizeof expected);
        ::GetMenuStringA(popup, CVQMenuManager::first_window_id + i, shown, sizeof shown, MF_BYCOMMAND);
        EXPECT_STREQ(shown, expected);
        if (i > 0) {
            EXPECT_LT(reinterpret_cast<UINT_PTR>(m_frame->GetWindowMenuHandle(i - 1)),
                      reinterpret_cast<UINT_PTR>(w))
                << "listed by handle";
        }
    }
    for (int i = 0; i < 3; ++i) {
        const UINT id = CVQMenuManager::first_window_id + i;
        command(id);
        EXPECT_EQ(::GetWindow(client_hwnd, GW_CHILD), m_frame->GetWindowMenuHandle(i));
        EXPECT_EQ(update(id).checked, 1);
        EXPECT_EQ(update(CVQMenuManager::first_window_id + (i + 1) % 3).checked, 0);
    }
    // An entry whose window went away does nothing.
    HWND gone = m_frame->GetWindowMenuHandle(0);
    ::DestroyWindow(gone);
    command(CVQMenuManager::first_window_id);
    EXPECT_FALSE(::IsWindow(gone));
    menu_manager.SetMenuEntries({});
    menu_manager.create_menus();
}

// The project's menu commands reach the frame as ids 1 to 254; the frame hands each to the document it
// shows, which runs it through the menu manager. The document answers for the manager's menus and hints.
TEST_F(Main_frame, MenuCommandsRunThroughTheShownDocument) {
    CRureVevDoc* doc = open_project("menu.qvp");
    ASSERT_NE(doc, nullptr);
    std::vector<Menu_entry> entries(1, Menu_entry{Menu_entry::popup, 0, "&Strumenti", "", 0, "", 0, true});
    entries.push_back({Menu_entry::command, 1, "Somma", "Somma due numeri", 0, "1 + 2", 0, false});
    entries.push_back({Menu_entry::command, 1, "Rotto", "", 7, "1 +", 0, false});
    menu_manager.SetMenuEntries(entries);
    EXPECT_EQ(doc->ReloadMenus(), 2);
    EXPECT_EQ(doc->GetDefaultMenu(), menu_manager.GetDefaultMenu());
    EXPECT_EQ(doc->GetWindowMenuPopup(), ::GetSubMenu(menu_manager.GetDefaultMenu(), 0));
    vq_string hint;
    EXPECT_EQ(doc->GetHintString(1, hint).str(), "Somma due numeri");
    EXPECT_EQ(doc->GetHintString(9, hint).str(), "") << "an id the menus do not carry";
    ASSERT_NE(doc->getToolbarMenu(), nullptr);
    EXPECT_EQ(::GetMenuItemID(doc->getToolbarMenu(), 0), 2u) << "the command with an icon";
    EXPECT_FALSE(doc->ExecuteMenuAction(3));

    m_frame->SetActiveDocument(doc, true);
    doc->ReportError("");
    command(1);
    EXPECT_EQ(doc->GetLastErrorText(), "");
    command(2);
    EXPECT_NE(doc->GetLastErrorText(), "") << "the failing action was run and reported on the document";
    m_frame->SetActiveDocument(doc, false);
    doc->ReportError("");
    command(2);
    EXPECT_EQ(doc->GetLastErrorText(), "") << "a frame that shows no document runs nothing";
    menu_manager.SetMenuEntries({});
    menu_manager.create_menus();
}

TEST_F(Main_frame, WindowMenuStopsAtSixtyFourWindowsAndOffersMore) {
    use_window_menu();
    for (int i = 0; i < 70; ++i) {
        auto* child = new CMDIChildWnd;
        const std::string title = "Finestra " + std::to_string(i);
        ASSERT_TRUE(child->Create(nullptr, title.c_str(), WS_CHILD | WS_OVERLAPPEDWINDOW,
                                  CFrameWnd::rectDefault, m_frame));
    }
    m_frame->FillWindowMenu();
    EXPECT_EQ(menu_manager.GetWindowEntryCount(), CMainFrame::max_window_entries);
    HMENU popup = menu_manager.GetWindowMenuPopup(menu_manager.GetDefaultMenu());
    ASSERT_NE(popup, nullptr);
    char more[64] = {};
    EXPECT_GT(::GetMenuStringA(popup, CVQMenuManager::more_windows_id, more, sizeof more, MF_BYCOMMAND), 0);
    EXPECT_NE(m_frame->GetWindowMenuHandle(CMainFrame::max_window_entries - 1), nullptr);
    menu_manager.SetMenuEntries({});
    menu_manager.create_menus();
}

TEST_F(Main_frame, AnswersAnotherInstanceAskingForItsProject) {
    m_app->SetDefaultRepositoryPath("/srv/Repositories/");
    ASSERT_NE(open_project("/srv/Progetti/Cantiere.qvp"), nullptr);
    auto ask = [&](const std::vector<std::uint8_t>& block) {
        COPYDATASTRUCT cds{};
        cds.dwData = 0;
        cds.cbData = static_cast<DWORD>(block.size());
        cds.lpData = const_cast<std::uint8_t*>(block.data());
        return m_frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    };
    std::vector<std::uint8_t> block;
    ASSERT_TRUE(shell::encode_project_request("/SRV/repositories/", "/srv/progetti/CANTIERE.QVP", block));
    EXPECT_EQ(ask(block), 1) << "the same project in another letter case";
    ASSERT_TRUE(shell::encode_project_request("/srv/Repositories/", "/srv/Progetti/Altro.qvp", block));
    EXPECT_EQ(ask(block), 0);
    ASSERT_TRUE(shell::encode_project_request("/srv/Repositories/", "/srv/Progetti/Cantiere.qvp", block));
    block.resize(block.size() - 1);
    EXPECT_EQ(ask(block), 0) << "a short block is refused";
    EXPECT_EQ(m_frame->SendMessage(WM_COPYDATA, 0, 0), 0);
}

// A window of this instance that takes rows dragged from another one.
struct Remote_drop_window : IVQDragNdrop {
    bool accepts = true;
    std::vector<Drag_item_record> asked;
    std::vector<Clipboard_item_record> dropped;
    Row_drag_items put_on_drag_clipboard(const Row_drag_contract&) override { return {}; }
    bool can_paste(const Row_drag_items&, POINT, unsigned) override { return false; }
    bool paste(const Row_drag_items&, POINT, unsigned) override { return false; }
    bool can_paste_remote(const std::vector<Drag_item_record>& items, POINT) override {
        asked = items;
        return accepts;
    }
    bool paste_remote(const Clipboard_items_info& items, POINT) override {
        dropped = items.items;
        return accepts;
    }
};

TEST_F(Main_frame, RowsDraggedFromAnotherInstanceReachTheWindowOfTheirToken) {
    CWnd target;
    ASSERT_TRUE(target.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50},
                                m_frame, 77));
    Remote_drop_window dnd;
    IVQDragNdrop::register_window(target.GetSafeHwnd(), &dnd);
    const std::uint32_t token = shell::register_drop_target(target.GetSafeHwnd());
    auto send = [&](const std::vector<std::uint8_t>& block) {
        COPYDATASTRUCT cds{};
        cds.cbData = static_cast<DWORD>(block.size());
        cds.lpData = const_cast<std::uint8_t*>(block.data());
        return m_frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    };
    Drag_item_block question{token, {{7, 0x10}, {9, 0x10}}};
    EXPECT_EQ(send(question.encode()), 1);
    EXPECT_EQ(dnd.asked, question.items);
    Dropped_items_block drop{token, Clipboard_items_info::of({{1, 0x10, 7}}).serialize()};
    EXPECT_EQ(send(drop.encode()), 1);
    EXPECT_EQ(dnd.dropped, (std::vector<Clipboard_item_record>{{0, 0x10, 7}}));

    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        bool accepts;
    };
    std::vector<std::uint8_t> cut = drop.encode();
    cut.pop_back();
    const Case refused[] = {
        {"the window refuses", question.encode(), false},
        {"a token never handed out", Drag_item_block{token + 1000, {{7, 0x10}}}.encode(), true},
        {"a block shorter than its header says", cut, true},
    };
    for (const Case& c : refused) {
        dnd.accepts = c.accepts;
        EXPECT_EQ(send(c.block), 0) << c.name;
    }
    IVQDragNdrop::unregister_window(target.GetSafeHwnd());
    shell::unregister_drop_target(target.GetSafeHwnd());
    target.DestroyWindow();
}

TEST_F(Main_frame, RestartHandsOnTheArgumentsWithoutDocumentsAndOneShotSwitches) {
    m_app->SetRunArguments({"/srv/Progetti/Cantiere.qvp", "-debug", "-changerep", "Vecchio", "Nuovo",
                            "/srv/Vorel20.qvr", "-password", "segreto", "-q"});
    std::optional<std::vector<std::string>> started;
    m_frame->SetRestarter([&](const std::vector<std::string>& args) {
        started = args;
        return true;
    });
    m_frame->SendMessage(WM_FRAME_RESTART_NO_QUERY, 0, 0);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(*started, (std::vector<std::string>{"-debug"}));
    EXPECT_FALSE(::IsWindow(m_hFrame())) << "the application closed";
}

TEST_F(Main_frame, CloseEndsTheBackgroundServicesAndStartsNothing) {
    std::unique_ptr<User_assistance::User_assistance_center> own;
    if (!User_assistance::User_assistance_center::instance())
        own = std::make_unique<User_assistance::User_assistance_center>();
    User_assistance::User_assistance_center* centre = User_assistance::User_assistance_center::instance();
    ASSERT_TRUE(centre->ensure_animator_thread());
    ASSERT_TRUE(qarta_services.is_registered("Animator_thread::Run"));
    bool started = false;
    m_frame->SetRestarter([&](const std::vector<std::string>&) { return started = true; });
    EXPECT_TRUE(m_frame->CloseApplication(0));
    EXPECT_FALSE(started);
    EXPECT_EQ(qarta_services.running_services(), 0u) << "closing waited for the services to end";
    centre->stop_threads();
}

TEST_F(Main_frame, TitleShowsTheProductAndTheWindowTitleOnlyWhileMaximised) {
    const std::string prefix = get_main_title_prefix().c_str();
    ASSERT_EQ(prefix, "Vorel 11.1 MR2 ");
    const std::string product = "Vorel 11.1 MR2"; // the title ends with no blank
    m_frame->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(frame_text(), product) << "no project, no window";
    EXPECT_EQ(std::string(g_main_title_prefix.c_str()), prefix);

    CRureVevDoc* doc = nullptr;
    CRureVevChildFrame* child = open_site_plan(doc);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(child, nullptr);

    child->MDIRestore();
    m_frame->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(frame_text(), "Cantiere Nord - " + product)
        << "a window in its normal size keeps its title, and the main window names the project";
    char shown[64] = {};
    ::GetWindowTextA(child->GetSafeHwnd(), shown, sizeof shown);
    EXPECT_STREQ(shown, "Cantiere Nord") << "the window shows the project";

    child->MDIMaximize();
    m_frame->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(frame_text(), "Pianta" + product);
    m_frame->OnUpdateFrameTitle(FALSE);
    EXPECT_EQ(frame_text(), "Pianta" + product);

    m_frame->SetActiveDocument(doc, false);
    child->MDIRestore();
    m_frame->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(frame_text(), "Pianta" + product) << "without a project the window's title stays in";
}

TEST_F(Main_frame, KeysTheMenusShowAreTheFramesAccelerators) {
    ASSERT_NE(m_frame->m_hAccelTable, nullptr);
    std::vector<ACCEL> table(
        static_cast<std::size_t>(::CopyAcceleratorTableA(m_frame->m_hAccelTable, nullptr, 0)));
    ::CopyAcceleratorTableA(m_frame->m_hAccelTable, table.data(), static_cast<int>(table.size()));
    struct Case {
        BYTE virt;
        WORD key;
        WORD command;
    } cases[] = {
        {FVIRTKEY | FCONTROL, 'N', 0xE100}, {FVIRTKEY | FCONTROL, 'O', 0xE101},
        {FVIRTKEY | FCONTROL, 'S', 0xE103}, {FVIRTKEY | FCONTROL, 'P', 0xE107},
        {FVIRTKEY, VK_F1, 0xE146},          {FVIRTKEY | FSHIFT, VK_F1, 0xE145},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(std::any_of(table.begin(), table.end(), [&](const ACCEL& a) {
            return a.fVirt == c.virt && a.key == c.key && a.cmd == c.command;
        })) << c.command;
}

TEST_F(Main_frame, NoTwoItemsOfAMenuShareTheirLetter) {
    for (const UINT id : {IDR_MAINFRAME, IDR_PROJECT_TYPE}) {
        CMenu bar;
        ASSERT_TRUE(bar.LoadMenu(id)) << id;
        for (int p = 0; p < ::GetMenuItemCount(bar.m_hMenu); ++p) {
            HMENU popup = ::GetSubMenu(bar.m_hMenu, p);
            if (popup == nullptr)
                continue;
            std::map<char, std::string> letters;
            for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
                char text[128] = {};
                ::GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
                const std::string item = text;
                const std::size_t amp = item.find('&');
                if (amp == std::string::npos || amp + 1 >= item.size() || item[amp + 1] == '&')
                    continue;
                const char letter =
                    static_cast<char>(std::tolower(static_cast<unsigned char>(item[amp + 1])));
                const auto [at, fresh] = letters.emplace(letter, item);
                EXPECT_TRUE(fresh) << "menu " << id << ", popup " << p << ": \"" << item << "\" and \""
                                   << at->second << "\" share their letter";
            }
        }
    }
}

TEST_F(Main_frame, MaximisedWindowOfTheTemplateLendsNoResourceTextToTheTitle) {
    // The template's document string starts with a window-title field ("s"): it names the new window
    // and is no title of the window's own.
    auto* child = new CRureVevChildFrame;
    ASSERT_TRUE(child->LoadFrame(IDR_PROJECT_TYPE,
                                 WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, m_frame));
    child->MDIActivate();
    child->MDIMaximize();
    m_frame->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(frame_text(), "Vorel 11.1 MR2");
}

TEST_F(Main_frame, TitleWithDesktopsNamesTheWindowInBrackets) {
    const std::string product = get_main_title_prefix().c_str();
    desktops::set_enabled(true);
    CRureVevChildFrame* child = open_child("Pianta");
    ASSERT_NE(child, nullptr);
    m_frame->OnUpdateFrameTitle(TRUE);
    const std::string window = child->GetTitle().str();
    desktops::set_enabled(false);
    EXPECT_EQ(frame_text(), window.empty() ? "Vorel 11.1 MR2" : product + "[" + window + "]");
}

// With the desktops on, the project window shows no caption: the main window's title rounds, which
// run on every idle step, leave it so and set it no more (each setting redraws the menu bar).
TEST_F(Main_frame, WithDesktopsTheProjectWindowsCaptionIsLeftAloneByTitleRounds) {
    CRureVevDoc* doc = nullptr;
    CRureVevChildFrame* child = open_site_plan(doc);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(child, nullptr);
    desktops::set_enabled(true);
    ::SetWindowTextA(child->GetSafeHwnd(), "");
    for (int round = 0; round < 3; ++round)
        m_frame->OnUpdateFrameTitle(TRUE);
    char shown[64] = {};
    ::GetWindowTextA(child->GetSafeHwnd(), shown, sizeof shown);
    desktops::set_enabled(false);
    EXPECT_STREQ(shown, "");
}

TEST_F(Main_frame, CommandsReachTheProjectWindowFirst) {
    command(ID_TOGGLE_TEXT_REPORTS);
    EXPECT_TRUE(text_reports_enabled) << "without a window the frame answers";

    Probe_child* child = open_child<Probe_child>("Pianta");
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(m_frame->GetActiveChildFrame(), child);
    command(kChildCommand);
    EXPECT_EQ(child->commands, 1);
    EXPECT_EQ(update(kChildCommand).checked, 7);
    command(ID_TOGGLE_TEXT_REPORTS);
    EXPECT_EQ(child->commands, 2);
    EXPECT_TRUE(text_reports_enabled) << "the window took the command";
    command(ID_TOGGLE_BUTTON_TOOLTIPS);
    EXPECT_FALSE(button_tooltips_enabled) << "what the window does not answer still reaches the frame";

    // Another kind of window on top: the project window is no longer found.
    auto* other = new CMDIChildWnd;
    ASSERT_TRUE(other->Create(nullptr, "Altro", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                              CFrameWnd::rectDefault, m_frame));
    other->MDIActivate();
    EXPECT_EQ(m_frame->GetActiveChildFrame(), nullptr);
    command(ID_TOGGLE_TEXT_REPORTS);
    EXPECT_FALSE(text_reports_enabled);
}

TEST_F(Main_frame, KeysTheFrameClaims) {
    m_app->SetQuietMode(true);
    Recording_informer quiet;
    CRureVevDoc* doc = open_project("/srv/Progetti/Cantiere.qvp");
    ASSERT_NE(doc, nullptr);
    doc->GetShortcutMap().bind(VK_F5, 0, "1");
    EXPECT_FALSE(key_down(VK_F5)) << "no current project: its shortcuts are not looked at";

    m_frame->SetActiveDocument(doc, true);
    EXPECT_TRUE(key_down(VK_F5)) << "the project's shortcut";
    EXPECT_FALSE(key_down(VK_F6));
    MSG up{};
    up.hwnd = m_hwnd;
    up.message = WM_KEYUP;
    up.wParam = VK_F5;
    EXPECT_FALSE(m_frame->WantKeyMessage(&up)) << "only key presses";

    // Ctrl+Z in an edit control is the control's own undo.
    HWND edit = ::CreateWindowExA(0, "Edit", "testo", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, m_hwnd, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    ::SetFocus(edit);
    win32::inject_key(VK_CONTROL, true);
    win32::pump_messages();
    ASSERT_LT(::GetKeyState(VK_CONTROL), 0);
    EXPECT_TRUE(key_down('Z', edit));
    EXPECT_TRUE(key_down('Y')) << "redo with nothing to redo is still the frame's key";
    EXPECT_FALSE(key_down(VK_F5)) << "Ctrl+F5 is not the shortcut bound";
    win32::inject_key(VK_CONTROL, false);
    win32::pump_messages();
    ::DestroyWindow(edit);
    m_frame->SetActiveDocument(doc, false);
}

TEST_F(Main_frame, CtrlZInTheProgramsTextControlIsTheControlsOwnUndo) {
    m_app->SetQuietMode(true);
    CRureVevDoc* doc = open_project("/srv/Progetti/Testi.qvp");
    ASSERT_NE(doc, nullptr);
    m_frame->SetActiveDocument(doc, true);
    CVQEditTextCtrl text;
    ASSERT_TRUE(text.CreateEditWindow(0, RECT{10, 10, 250, 150}, m_frame, 4711));
    text.SetFocus();
    win32::inject_text("abc");
    win32::pump_messages();
    ASSERT_EQ(text.GetAsciiEditor()->get_text().str(), "abc");
    win32::inject_key(VK_CONTROL, true);
    win32::pump_messages();
    EXPECT_TRUE(key_down('Z', text.GetSafeHwnd()));
    win32::inject_key(VK_CONTROL, false);
    win32::pump_messages();
    EXPECT_NE(text.GetAsciiEditor()->get_text().str(), "abc") << "the typing was not taken back";
    text.DestroyWindow();
    m_frame->SetActiveDocument(doc, false);
}

TEST_F(Main_frame, ItsInertCommandRunsAndStaysEnabled) {
    EXPECT_NE(command(ID_FRAME_IDLE_COMMAND), -1);
    const Probe probe = update(ID_FRAME_IDLE_COMMAND);
    EXPECT_TRUE(probe.enabled);
    EXPECT_EQ(probe.checked, -1);
    EXPECT_TRUE(m_frame->OnCmdMsg(ID_FRAME_IDLE_COMMAND, CN_COMMAND, nullptr, nullptr)) << "the frame's own";
}

TEST_F(Main_frame, SheetsTheUserMakesAreThePrograms) {
    EXPECT_EQ(m_frame->CreateUserSheet(nullptr), nullptr);
    Multi_tab_ctrl_info info;
    info.nKind = 3;
    std::unique_ptr<CVQPropertySheet> sheet(m_frame->CreateUserSheet(&info));
    ASSERT_NE(sheet, nullptr);
}

TEST_F(Main_frame, DeveloperPanelFollowsTheProjectAndItsCommand) {
    CWnd panel;
    ASSERT_TRUE(panel.CreateEx(0, "Static", "Sviluppo", WS_CHILD, CRect(0, 0, 50, 50), m_frame, 1));
    m_frame->SetDeveloperPanel(&panel);
    // The frame is off screen in the test: the panel's own state tells.
    auto shown = [&] { return (panel.GetStyle() & WS_VISIBLE) != 0; };
    EXPECT_FALSE(update(ID_DEVELOPER_PANEL).enabled) << "no project";
    command(ID_DEVELOPER_PANEL);
    EXPECT_FALSE(shown());
    m_frame->ShowDeveloperPanel(true);
    EXPECT_FALSE(shown()) << "without a project the panel stays hidden";

    CRureVevDoc* doc = open_project("/srv/Progetti/Cantiere.qvp");
    ASSERT_NE(doc, nullptr);
    m_frame->SetActiveDocument(doc, true);
    EXPECT_FALSE(update(ID_DEVELOPER_PANEL).enabled) << "the project does not offer it";
    command(ID_DEVELOPER_PANEL);
    EXPECT_FALSE(shown());

    doc->SetDeveloperState(1);
    EXPECT_TRUE(update(ID_DEVELOPER_PANEL).enabled);
    EXPECT_EQ(update(ID_DEVELOPER_PANEL).checked, 0);
    command(ID_DEVELOPER_PANEL);
    EXPECT_TRUE(shown());
    EXPECT_EQ(update(ID_DEVELOPER_PANEL).checked, 1);
    command(ID_DEVELOPER_PANEL);
    EXPECT_FALSE(shown());
    m_frame->ShowDeveloperPanel(true);
    EXPECT_TRUE(shown());

    m_frame->SetActiveDocument(doc, false);
    m_frame->SetDeveloperPanel(nullptr);
    panel.DestroyWindow();
}

TEST_F(Main_frame, ErrorIndicatorShowsTheCollectedMessages) {
    Notification_informer recorder;
    recorder.raise_error_indicator();
    command(ID_ERROR_INDICATOR);
    ASSERT_EQ(recorder.calls.size(), 1U);
    EXPECT_EQ(recorder.calls[0].kinds, -1);
    EXPECT_EQ(recorder.calls[0].mask, 1 << 27);
    EXPECT_EQ(recorder.calls[0].level, 1);
    EXPECT_EQ(recorder.calls[0].word, 0);
}

// The program's own informer: the indicator opens the build output with every collected message, and
// the project's scripts read the same text as settings.InvScanOutput.
TEST_F(Main_frame, TheErrorIndicatorOpensTheProjectsOutputWithTheCollectedMessages) {
    CRureVevDoc* doc = open_project("/srv/Progetti/Cantiere.qvp");
    ASSERT_NE(doc, nullptr);
    // The project's types leave the engine with the test, whatever it finds.
    const Project_types_unloaded_at_end unload;
    ASSERT_TRUE(doc->OnNewDocument());
    ASSERT_NE(doc->GetBasicInterpreter(), nullptr);
    m_frame->SetActiveDocument(doc, true);
    vqdoc::clear_system_notifications();
    vqdoc::add_system_notification(User_informer_entry::error, "Activity::Check - Duration below zero");
    vqdoc::add_system_notification(User_informer_entry::message, "Build started");
    User_informer* const kept = informer;
    shell::install_screen_informer();
    informer->raise_error_indicator();
    command(ID_ERROR_INDICATOR);
    const long indicator = informer->error_indicator();
    set_informer(kept);
    EXPECT_EQ(indicator, 0);
    CWnd* output = vqdoc::build_output_window();
    ASSERT_NE(output, nullptr);
    CString title;
    output->GetWindowText(title);
    EXPECT_STREQ(static_cast<const char*>(title), "Build (vm) output...");
    CString shown;
    output->GetDlgItemText(1013, shown);
    EXPECT_STREQ(static_cast<const char*>(shown),
                 "Activity::Check - Duration below zero\r\nBuild started\r\n");
    kernel::script::Value kept_text;
    ASSERT_TRUE(doc->GetBasicInterpreter()->Evaluate(kept_text, "settings.InvScanOutput", VM_EVALUATE, 1));
    EXPECT_EQ(kept_text.raw_text(), "Activity::Check - Duration below zero\nBuild started\n");
    vqdoc::close_build_output_window();
    vqdoc::clear_system_notifications();
    m_frame->SetActiveDocument(nullptr, false);
}

// A project's scripts leave messages in the notification area: each call answers as a script expects,
// a click runs the message's script in the project and a result other than 0 takes the message away,
// ids that name no message change nothing, and clearing takes this project's messages only.
TEST_F(Main_frame, ScriptsLeaveTrayMessagesThatTheirClickScriptsTakeAway) {
    CRureVevDoc* doc = open_project("/srv/Progetti/Avvisi.qvp");
    CRureVevDoc* other = open_project("/srv/Progetti/Altro.qvp");
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(other, nullptr);
    const Project_types_unloaded_at_end unload;
    // The system object's operations, as the program's start installs them.
    ASSERT_TRUE(script_types::install_system_object(kernel::script::Script_machine::current().ns()));
    ASSERT_TRUE(doc->OnNewDocument());
    m_frame->SetActiveDocument(doc, true);
    User_informer* const kept = informer;
    shell::install_screen_informer();
    const auto run = [&](const std::string& text) {
        kernel::script::Value result;
        Qvm_interpreter* vm = doc->GetBasicInterpreter();
        EXPECT_TRUE(vm->Evaluate(result, text, VM_EVALUATE, 1))
            << text << ": " << (vm->GetLastError() != nullptr ? vm->GetLastError()->text() : "");
        return kernel::script::to_long(result);
    };
    CSystemTrayNotifier* tray = CSystemTrayNotifier::GetForDocument(doc);
    ASSERT_NE(tray, nullptr);
    // Another project's message in the same notifier stays through the clearing below.
    CMessageInfo theirs;
    theirs.document = other;
    theirs.text = "Altro cantiere";
    const long their_id = tray->AddMessage(theirs);

    const long done = run("system.AddTrayMessage(\"Getto del solaio\", 0, null, \"1\", 0, 42)");
    const long stays = run("system.AddTrayMessage(\"Ordine dei ferri\", 0, null, \"0\")");
    EXPECT_EQ(done, their_id + 1);
    EXPECT_EQ(stays, their_id + 2);
    ASSERT_EQ(tray->GetMessageCount(), 3);
    CMessageInfo m;
    ASSERT_TRUE(tray->GetMessageAt(1, m));
    EXPECT_EQ(m.document, doc);
    EXPECT_EQ(m.text, "Getto del solaio");
    EXPECT_EQ(m.clickScript, "1");
    EXPECT_EQ(m.lastValue, 42);
    EXPECT_FALSE(m.item);

    run("system.SetTrayMessageText(" + std::to_string(stays) + ", \"Ordine dei ferri: confermato\")");
    run("system.SetTrayMessageText(9999, \"di nessuno\")");
    ASSERT_TRUE(tray->GetMessageAt(2, m));
    EXPECT_EQ(m.text, "Ordine dei ferri: confermato");
    // Changed by a script, the window is laid out again once the script is over, from its own queue.
    CTrayMessageWnd* window = tray->Window();
    ASSERT_NE(window, nullptr);
    win32::pump_messages();
    const int narrow = window->layout().width;
    run("system.SetTrayMessageText(" + std::to_string(stays) +
        ", \"Ordine dei ferri: confermato dal fornitore per la consegna di lunedì mattina\")");
    EXPECT_EQ(window->layout().width, narrow) << "laid out while the script ran";
    win32::pump_messages();
    EXPECT_GT(window->layout().width, narrow) << "the refresh asked for was lost";
    run("system.SetTrayMenuActionExpr(\"menu\")");
    run("system.SetTrayCloseActionExpr(\"chiudi\")");
    EXPECT_EQ(tray->MenuActionExpr(), "menu");
    EXPECT_EQ(tray->CloseExpression(), "chiudi");

    // The clicks, on the window as the user makes them: "0" keeps its message, "1" takes its own away.
    for (int index : {2, 1}) {
        const RECT r = window->layout().rects[static_cast<std::size_t>(index)];
        ::SendMessageA(window->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 3));
    }
    ASSERT_EQ(tray->GetMessageCount(), 2);
    ASSERT_TRUE(tray->GetMessageAt(1, m));
    EXPECT_EQ(m.id, stays);

    // Removing answers 1 when a message went and the window was laid out again, 0 for an unknown id.
    EXPECT_EQ(run("system.RemoveTrayMessage(9999)"), 0);
    const long again = run("system.AddTrayMessage(\"Ancora\")");
    EXPECT_EQ(run("system.RemoveTrayMessage(" + std::to_string(again) + ")"), 1);
    EXPECT_GT(again, stays) << "ids only grow";

    run("system.ClearTrayMessages()");
    ASSERT_EQ(tray->GetMessageCount(), 1);
    ASSERT_TRUE(tray->GetMessageAt(0, m));
    EXPECT_EQ(m.id, their_id);
    EXPECT_TRUE(tray->IconShown());
    tray->RemoveMessage(their_id);
    EXPECT_FALSE(tray->IconShown()) << "the last message takes the icon with it";
    set_informer(kept);
    m_frame->SetActiveDocument(nullptr, false);
}

TEST_F(Main_frame, TheHelpMenusOnlineSupportReportsAMissingProgram) {
    Recording_informer boxes;
    // The test program's folder holds no online-support program.
    ASSERT_FALSE(std::filesystem::exists(m_app->GetProgramFolder().str() + "OnlineSupport.exe"));
    for (const UINT id : {IDR_MAINFRAME, IDR_PROJECT_TYPE}) {
        CMenu bar;
        ASSERT_TRUE(bar.LoadMenu(id)) << id;
        HMENU help = ::GetSubMenu(bar.m_hMenu, ::GetMenuItemCount(bar.m_hMenu) - 1);
        bool offered = false;
        for (int i = 0; help != nullptr && i < ::GetMenuItemCount(help); ++i)
            offered = offered || ::GetMenuItemID(help, i) == ID_START_ONLINE_SUPPORT;
        EXPECT_TRUE(offered) << "menu " << id;
    }
    command(ID_START_ONLINE_SUPPORT);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0], "File del supporto online non trovato");
}

TEST_F(Main_frame, QuietMessageBoxesAnswerNoButtonAndShowNothing) {
    Recording_informer informer;
    m_app->SetQuietMode(true);
    EXPECT_EQ(AfxMessageBox("Salvare le modifiche?", MB_YESNOCANCEL), 0);
    EXPECT_EQ(in_message_box, 0);
    EXPECT_TRUE(informer.boxes.empty());
}

TEST_F(Main_frame, ErrorIndicatorIsOfferedWhileMessagesWaitAndClearedWhenSeen) {
    Notification_informer recorder;
    EXPECT_FALSE(update(ID_ERROR_INDICATOR).enabled);
    recorder.raise_error_indicator();
    const Probe raised = update(ID_ERROR_INDICATOR);
    EXPECT_TRUE(raised.enabled);
    EXPECT_EQ(raised.checked, 1);
    command(ID_ERROR_INDICATOR);
    EXPECT_EQ(recorder.calls.size(), 1U);
    EXPECT_EQ(recorder.error_indicator(), 0);
    const Probe seen = update(ID_ERROR_INDICATOR);
    EXPECT_FALSE(seen.enabled);
    EXPECT_EQ(seen.checked, 0);
}

// The help pointer: the command arms it, the next turn of the loop runs it until a press, Escape or
// the exit message; a press with no topic asks for the default help.
class Context_help : public Main_frame {
protected:
    void SetUp() override {
        Main_frame::SetUp();
        ASSERT_NO_FATAL_FAILURE();
        m_frame->SetWindowPos(nullptr, 100, 100, 800, 600, SWP_NOZORDER);
        m_frame->ShowWindow(SW_SHOW);
        m_child = open_child<Help_child>("Cantiere");
        ASSERT_NE(m_child, nullptr);
        ::SetCursorPos(5, 5);
    }
    // Arms the mode, queues the input and lets the loop run.
    void run_help(const std::function<void()>& input) {
        command(ID_FRAME_CONTEXT_HELP);
        EXPECT_FALSE(m_frame->IsInHelpMode()) << "the mode starts on the next turn of the loop";
        input();
        win32::pump_messages();
        EXPECT_FALSE(m_frame->IsInHelpMode());
        EXPECT_NE(::GetCapture(), m_hwnd);
    }
    Help_child* m_child = nullptr;
};

TEST_F(Context_help, APressWithoutATopicAsksForTheDefaultHelp) {
    RECT r;
    ::GetWindowRect(m_child->GetSafeHwnd(), &r);
    run_help(
        [&] { win32::inject_click((r.left + r.right) / 2, (r.top + r.bottom) / 2, win32::Button::left); });
    EXPECT_EQ(m_child->default_help, 1);
}

TEST_F(Context_help, APressOnTheCaptionShowsItsTopic) {
    Recording_informer informer;
    m_app->GetHelpService().set_show_topic_id(true);
    RECT r;
    ::GetWindowRect(m_hwnd, &r);
    const int caption_y = r.top + ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION) / 2;
    ASSERT_EQ(::SendMessageA(m_hwnd, WM_NCHITTEST, 0, MAKELPARAM(r.left + 200, caption_y)), HTCAPTION);
    run_help([&] { win32::inject_click(r.left + 200, caption_y, win32::Button::left); });
    ASSERT_EQ(informer.boxes.size(), 1U);
    EXPECT_EQ(informer.boxes[0], "Help topic id: " + std::to_string(0x40000 + HTCAPTION));
    EXPECT_EQ(m_child->default_help, 0);
}

TEST_F(Context_help, EscapeOrTheExitMessageEndWithoutHelp) {
    Recording_informer informer;
    m_app->GetHelpService().set_show_topic_id(true);
    const std::vector<std::pair<UINT, WPARAM>> endings = {{WM_KEYDOWN, VK_ESCAPE}, {WM_EXITHELPMODE, 0}};
    for (const auto& ending : endings) {
        const UINT message = ending.first;
        const WPARAM word = ending.second;
        run_help([&] {
            // Mouse moves and other keys keep the pointer asking.
            ::PostMessageA(m_hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
            ::PostMessageA(m_hwnd, WM_KEYDOWN, 'A', 0);
            ::PostMessageA(m_hwnd, message, word, 0);
        });
    }
    EXPECT_TRUE(informer.boxes.empty());
    EXPECT_EQ(m_child->default_help, 0);
}

TEST_F(Main_frame, SystemColoursRebuildTheDrawingObjectsOnlyWhenTheModeAsks) {
    const int saved = GetUIMode();
    for (const auto& [mode, rebuilt] : std::vector<std::pair<int, bool>>{{1, false}, {1 | 4, true}}) {
        SetUIMode(mode);
        g_GDIObjects.RemoveGDIObjects();
        m_frame->SendMessage(WM_SYSCOLORCHANGE, 0, 0);
        EXPECT_EQ(g_GDIObjects.IsInitialized(), rebuilt) << "mode " << mode;
    }
    SetUIMode(saved);
    g_GDIObjects.Init();
}

TEST_F(Main_frame, ClipboardDataIsRenderedOnRequestButNotWhileClosing) {
    Clipboard_renderer& renderer = Clipboard_renderer::instance();
    EXPECT_EQ(renderer.owner_window(), m_hwnd);
    constexpr UINT items = 0xC010;
    renderer.begin_content();
    renderer.promise(Clipboard_renderer::text_format, [] { return std::string("Scavo"); });
    renderer.promise(items, [] { return std::string("items"); });
    m_frame->SendMessage(WM_RENDERFORMAT, Clipboard_renderer::text_format, 0);
    EXPECT_EQ(renderer.rendered(Clipboard_renderer::text_format), "Scavo");
    global_app_state.set_state(Global_app_state::closing, true);
    m_frame->SendMessage(WM_RENDERALLFORMATS, 0, 0);
    global_app_state.set_state(Global_app_state::closing, false);
    EXPECT_TRUE(renderer.is_promised(items));
    m_frame->SendMessage(WM_RENDERALLFORMATS, 0, 0);
    EXPECT_EQ(renderer.rendered(items), "items");
    m_frame->SendMessage(WM_DESTROYCLIPBOARD, 0, 0);
    EXPECT_EQ(renderer.rendered(items), "");
}

TEST_F(Main_frame, TheActiveProjectsWordsDescribeTheErrorsTheProgramShows) {
    CRureVevDoc* first = open_project("primo.qvp");
    CRureVevDoc* second = open_project("secondo.qvp");
    ASSERT_TRUE(first && second);
    first->GetWordDictionary().SetText(52, "Divisione per zero");
    second->GetWordDictionary().SetText(52, "Division durch Null");
    const vq_exception error(52, "Division by zero");

    m_frame->SetActiveDocument(first, true);
    EXPECT_EQ(err_exeption::GetDescription(error), "Divisione per zero");
    vq_string word;
    EXPECT_TRUE(first->GetDictionaryText(52, word));
    EXPECT_STREQ(word.c_str(), "Divisione per zero");
    EXPECT_FALSE(first->GetDictionaryText(53, word));
    m_frame->SetActiveDocument(second, true);
    EXPECT_EQ(err_exeption::GetDescription(error), "Division durch Null");
    m_frame->SetActiveDocument(second, false);
    EXPECT_EQ(err_exeption::GetDescription(error), "Division durch Null") << "deactivating lends nothing";

    // A project that goes takes its words with it.
    auto [tmpl, doc] = m_docs.back();
    m_docs.pop_back();
    tmpl->RemoveDocument(doc);
    delete doc;
    EXPECT_EQ(err_exeption::GetDescription(error), "Division by zero");
}

TEST_F(Main_frame, ToolbarTipsComeFromTheFrameAndFollowTheSettingAtCreation) {
    HWND tips = m_frame->GetToolTipWindow();
    ASSERT_TRUE(::IsWindow(tips));
    EXPECT_EQ(reinterpret_cast<HWND>(m_frame->GetToolBar().SendMessage(TB_GETTOOLTIPS)), tips);
    // One tool per button (the separators have none).
    EXPECT_EQ(::SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 5);
    // A command without a prompt string shows its menu text.
    char text[80] = {};
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_frame->GetToolBar().GetSafeHwnd();
    tool.uId = ID_FILE_OPEN;
    tool.lpszText = text;
    ::SendMessageA(tips, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(text, "Apri...");

    button_tooltips_enabled = false;
    auto* quiet = new CMainFrame;
    ASSERT_TRUE(quiet->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    EXPECT_EQ(quiet->GetToolBar().SendMessage(TB_GETTOOLTIPS), 0);
    quiet->DestroyWindow();
}

TEST_F(Main_frame, RecentFileTipFollowsThePointerInsideTheMenuLoop) {
    const std::string file = path("Cantiere Nord.qvp");
    m_app->m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", 4);
    m_app->m_pRecentFileList->Add(file.c_str());
    HWND tips = m_frame->GetToolTipWindow();
    ::SetCursorPos(300, 200);
    m_frame->SendMessage(WM_ENTERMENULOOP, 0, 0);
    m_frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_FILE_MRU_FILE1, 0),
                         reinterpret_cast<LPARAM>(::GetMenu(m_hwnd)));
    m_frame->SendMessage(WM_ENTERIDLE, 0, 0);
    ASSERT_TRUE(::IsWindowVisible(tips));
    RECT r;
    ::GetWindowRect(tips, &r);
    EXPECT_EQ(r.left, 330);
    EXPECT_EQ(r.top, 220);
    char text[80] = {};
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_hwnd;
    tool.uId = ID_FILE_MRU_FILE1;
    tool.lpszText = text;
    ::SendMessageA(tips, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(std::string(text), abbreviate_path(vq_string(file.c_str()), 79, true).str());
    // Another entry without a file has no tip; leaving the loop hides it.
    m_frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_FILE_OPEN, 0),
                         reinterpret_cast<LPARAM>(::GetMenu(m_hwnd)));
    m_frame->SendMessage(WM_ENTERIDLE, 0, 0);
    EXPECT_FALSE(::IsWindowVisible(tips));
    m_frame->SendMessage(WM_EXITMENULOOP, 0, 0);
    EXPECT_FALSE(m_frame->IsInMenuLoop());
}

TEST_F(Main_frame, ProjectViewsLearnWhetherTheyAreOnTopWhenTheActiveWindowChanges) {
    auto* tmpl = new CMultiDocTemplate(0, RUNTIME_CLASS(CRureVevDoc), RUNTIME_CLASS(CRureVevChildFrame),
                                       RUNTIME_CLASS(CRureVevView));
    m_app->AddDocTemplate(tmpl);
    auto* doc = new CRureVevDoc;
    doc->m_bAutoDelete = FALSE;
    tmpl->AddDocument(doc);
    m_docs.emplace_back(tmpl, doc);
    auto open = [&] {
        auto* frame = dynamic_cast<CRureVevChildFrame*>(tmpl->CreateNewFrame(doc, nullptr));
        if (frame)
            tmpl->InitialUpdateFrame(frame, doc, TRUE);
        return frame;
    };
    CRureVevChildFrame* a = open();
    CRureVevChildFrame* b = open();
    ASSERT_TRUE(a && b && a->FindRureVevView() && b->FindRureVevView());
    CRureVevView* va = a->FindRureVevView();
    CRureVevView* vb = b->FindRureVevView();
    EXPECT_FALSE(va->IsFrameOnTop());
    EXPECT_TRUE(vb->IsFrameOnTop());
    a->MDIActivate();
    EXPECT_TRUE(va->IsFrameOnTop());
    EXPECT_FALSE(vb->IsFrameOnTop());
    EXPECT_EQ(get_active_prop_exp_view(), va);
    // The window that comes up when the active one goes learns it too.
    b->MDIActivate();
    a->DestroyWindow();
    EXPECT_TRUE(vb->IsFrameOnTop());
    EXPECT_EQ(get_active_prop_exp_view(), vb);
    b->DestroyWindow();
    EXPECT_EQ(get_active_prop_exp_view(), nullptr);
}

TEST_F(Main_frame, AProjectsWindowIsBroughtToTheTopOfTheOthers) {
    auto* tmpl = new CMultiDocTemplate(0, RUNTIME_CLASS(CRureVevDoc), RUNTIME_CLASS(CRureVevChildFrame),
                                       RUNTIME_CLASS(CRureVevView));
    m_app->AddDocTemplate(tmpl);
    std::vector<CRureVevDoc*> docs;
    for (int i = 0; i < 3; ++i) {
        auto* doc = new CRureVevDoc;
        doc->m_bAutoDelete = FALSE;
        tmpl->AddDocument(doc);
        m_docs.emplace_back(tmpl, doc);
        docs.push_back(doc);
    }
    auto open = [&](CRureVevDoc* doc) {
        auto* frame = dynamic_cast<CRureVevChildFrame*>(tmpl->CreateNewFrame(doc, nullptr));
        if (frame)
            tmpl->InitialUpdateFrame(frame, doc, TRUE);
        return frame;
    };
    // One window for each of the first two projects; the third has none.
    CRureVevChildFrame* windows[] = {open(docs[0]), open(docs[1])};
    for (CRureVevChildFrame* frame : windows) {
        ASSERT_TRUE(frame && frame->FindRureVevView());
        // Shown side by side as the user would see them.
        frame->ShowWindow(SW_SHOWNORMAL);
    }
    const HWND client = m_frame->m_hWndMDIClient;
    auto top = [&] { return ::GetWindow(client, GW_CHILD); };

    // Each project's window comes up in turn, and its view learns it is on top.
    for (const int i : {0, 1, 0}) {
        SCOPED_TRACE(i);
        m_frame->ShowDocumentFrame(docs[static_cast<std::size_t>(i)]);
        EXPECT_EQ(top(), windows[i]->GetSafeHwnd());
        EXPECT_TRUE(windows[i]->FindRureVevView()->IsFrameOnTop());
    }

    // A project without a window, or none, changes nothing.
    m_frame->ShowDocumentFrame(docs[2]);
    m_frame->ShowDocumentFrame(nullptr);
    EXPECT_EQ(top(), windows[0]->GetSafeHwnd());

    // A click on the second project's tray icon brings its window up the same way.
    User_informer* const kept = informer;
    shell::install_screen_informer();
    {
        CSystemTrayNotifier tray(docs[1]);
        tray.OnTrayNotify(WM_LBUTTONDOWN);
    }
    set_informer(kept);
    EXPECT_EQ(top(), windows[1]->GetSafeHwnd());
    EXPECT_TRUE(windows[1]->FindRureVevView()->IsFrameOnTop());
    for (CRureVevChildFrame* frame : windows)
        frame->DestroyWindow();
}

// Sheet bars in panel mode: alone on an edge a bar takes a sensible width, a second one shares the
// edge, and a floating one comes back on the screen.
TEST_F(Main_frame, PanelsDockAloneOrBesideAndFloatOnTheScreen) {
    const int saved_mode = GetUIMode();
    SetUIMode(saved_mode | 2);
    m_frame->MoveWindow(0, 0, 1200, 800);
    m_frame->ShowWindow(SW_SHOW);
    auto make_bar = [&](const char* title, UINT id) {
        auto* bar = new CVQBar;
        EXPECT_TRUE(bar->Create(m_frame, title, id, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
        bar->EnableDocking(CBRS_ALIGN_ANY);
        m_frame->AddUserBar(bar);
        return bar;
    };
    CVQBar* tasks = make_bar("Attivita'", 60001);
    CVQBar* notes = make_bar("Note", 60002);
    CVQBar* other = make_bar("Altro", 200);
    tasks->SetDefaultDockedSize(CSize(250, 150));
    tasks->SetDockedSize(FALSE, CSize(900, 0), TRUE); // more than two thirds of the frame
    other->SetDockedSize(FALSE, CSize(123, 0), TRUE);

    m_frame->PanelDock(tasks, CBRS_ALIGN_LEFT, DOCK_AREA_FIRST);
    m_frame->PanelDock(other, CBRS_ALIGN_RIGHT, DOCK_AREA_FIRST);
    EXPECT_EQ(tasks->GetDockedSize(FALSE).cx, 250) << "alone on the edge: its default width";
    EXPECT_EQ(tasks->GetDockArea(), DOCK_AREA_FIRST);
    ASSERT_NE(tasks->m_pDockBar, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(tasks->m_pDockBar->GetSafeHwnd()), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(other->m_pDockBar, nullptr) << "only sheet bars are panels";
    EXPECT_EQ(m_frame->GetPanel(CBRS_ALIGN_LEFT, DOCK_AREA_FIRST), tasks);

    m_frame->PanelDock(notes, CBRS_ALIGN_LEFT, DOCK_AREA_SECOND);
    const int edge = m_frame->GetDockingAreaSize(tasks->m_pDockBar).cy;
    ASSERT_GT(edge, 0);
    const int share = std::min(edge / 2, edge - 200);
    EXPECT_EQ(notes->GetDockedSize(FALSE).cy, share) << "a default share beside the first";
    EXPECT_EQ(tasks->GetDockedSize(FALSE).cy, edge - share) << "the first keeps the rest";
    EXPECT_TRUE(m_frame->HasNeighbourPanel(notes));
    m_frame->RecalcLayout();
    if (const std::string dir = shot_folder(); !dir.empty()) {
        m_frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(
            win32::save_window_png(m_hwnd, (std::string(dir) + "/main_window_docked_panels.png").c_str()));
    }

    // Remembered on a screen that is not there: it floats inside the screen.
    notes->SetAbsoluteFloatingPosition(CPoint(-500, 40));
    notes->SetLastFloatingSize(CSize(300, 200));
    m_frame->PanelFloat(notes, 4);
    ASSERT_TRUE(notes->IsFloating());
    CRect floating;
    notes->GetDockingFrame()->GetWindowRect(&floating);
    EXPECT_GE(floating.left, 0) << "kept on the screen";
    EXPECT_FALSE(m_frame->HasNeighbourPanel(tasks));
    if (const std::string dir = shot_folder(); !dir.empty()) {
        CFrameWnd* mini = notes->GetDockingFrame();
        mini->RedrawWindow(nullptr, nullptr,
                           RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        EXPECT_TRUE(
            win32::save_window_png(mini->GetSafeHwnd(), (std::string(dir) + "/floating_panel.png").c_str()));
    }

    // Toggling a floating bar that is not pinned docks it where it belongs.
    EXPECT_TRUE(m_frame->ToggleDockBar(notes, 0));
    EXPECT_FALSE(notes->IsFloating());
    EXPECT_TRUE(m_frame->HasNeighbourPanel(notes));
    m_frame->PanelHide(notes);
    EXPECT_FALSE(notes->IsVisible());

    // Outside panel mode the frame leaves the bars alone.
    SetUIMode(saved_mode & ~2);
    m_frame->PanelFloat(tasks, 4);
    EXPECT_FALSE(tasks->IsFloating());
    SetUIMode(saved_mode);
}

// A sheet bar placed from its layout record gives back a record that places it the same way again.
TEST_F(Main_frame, SheetLayoutRecordsRoundTrip) {
    const int saved_mode = GetUIMode();
    SetUIMode(saved_mode | 2);
    m_frame->MoveWindow(0, 0, 1200, 800);
    m_frame->ShowWindow(SW_SHOW);
    CRureVevDoc* doc = open_project("sheets.qvp");
    ASSERT_NE(doc, nullptr);
    auto make_sheet = [&](std::uint64_t id, UINT bar_id) {
        auto* sheet = new CEntityPropertySheet(doc, id);
        EXPECT_TRUE(sheet->Create(m_frame, "", bar_id, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
        sheet->EnableDocking(CBRS_ALIGN_ANY);
        m_frame->AddUserBar(sheet);
        return sheet;
    };
    Bar_layout_record docked = Bar_layout_record::made_here();
    docked.id = 42;
    docked.title = vq_string("Pianificazione");
    docked.key = 7;
    docked.tab_options = 0x40;
    docked.docking_state = CBRS_ALIGN_LEFT;
    docked.docking_style = CBRS_ALIGN_LEFT;
    docked.activation_key = 'P';
    docked.activation_modifiers = 2;
    docked.docked_sizes[2] = 260;
    docked.floating_position[0] = 80;
    docked.floating_position[1] = 90;
    docked.floating_size[0] = 320;
    docked.floating_size[1] = 240;
    docked.dock_placement[0] = 2;
    Bar_layout_record floating = docked;
    floating.id = 43;
    floating.key = 8;
    floating.docking_style = CBRS_ALIGN_RIGHT | 1;
    Bar_layout_record fresh = Bar_layout_record::made_here();
    fresh.id = 44;
    fresh.key = 9;
    doc->GetBarLayoutRecords() = {docked, floating, fresh};

    CEntityPropertySheet* a = make_sheet(42, 60011);
    CEntityPropertySheet* b = make_sheet(43, 60012);
    CEntityPropertySheet* c = make_sheet(44, 60013);
    a->ApplyLayoutRecord(docked);
    b->ApplyLayoutRecord(floating);
    c->ApplyLayoutRecord(fresh);
    EXPECT_EQ(a->GetKey(), 7);
    EXPECT_EQ(a->GetStatistics(), doc->GetToolbarStatistics(7, false)) << "the sheet's statistics are made";
    EXPECT_EQ(a->GetTabOptions(), 0x41u);
    EXPECT_FALSE(a->IsFloating());
    EXPECT_EQ(a->GetDockArea(), DOCK_AREA_SECOND);
    EXPECT_EQ(a->GetDockedSize(FALSE).cx, 260);
    EXPECT_TRUE(b->IsFloating());
    EXPECT_EQ(c->GetActivationKey(), 0) << "a record never placed leaves the key alone";
    CSize f, h, v;
    c->GetBarSizes(f, h, v);
    EXPECT_EQ(f, CSize(300, 200));
    EXPECT_EQ(v, CSize(300, 200));

    a->SaveLayoutRecord();
    b->SaveLayoutRecord();
    const Bar_layout_records first = doc->GetBarLayoutRecords();
    EXPECT_EQ(first[0].title.str(), "Pianificazione");
    EXPECT_EQ(first[0].activation_key, 'P');
    EXPECT_EQ(first[0].docking_style, DWORD(CBRS_ALIGN_LEFT));
    EXPECT_EQ(first[0].dock_placement[0], DOCK_AREA_SECOND);
    EXPECT_EQ(first[0].floating_position[1], 90);
    EXPECT_EQ(first[1].docking_style & 1, 1u) << "saved as floating";
    EXPECT_EQ(first[1].floating_size[0], 320);

    // Placing new sheets from the saved records and saving them again gives the same records.
    CEntityPropertySheet* a2 = make_sheet(42, 60021);
    CEntityPropertySheet* b2 = make_sheet(43, 60022);
    m_frame->PanelHide(a);
    m_frame->PanelHide(b);
    a2->ApplyLayoutRecord(first[0]);
    b2->ApplyLayoutRecord(first[1]);
    a2->SaveLayoutRecord();
    b2->SaveLayoutRecord();
    const Bar_layout_records& second = doc->GetBarLayoutRecords();
    for (int i : {0, 1}) {
        Bar_layout_record want = first[static_cast<std::size_t>(i)];
        Bar_layout_record got = second[static_cast<std::size_t>(i)];
        for (int k = 3; k < 7; ++k) // where on the screen the window stands may differ
            want.dock_placement[k] = got.dock_placement[k] = 0;
        EXPECT_EQ(got, want) << "record " << i;
    }

    // Flags bit 0 hides a bar whose options do not keep it, unless a script asked for it.
    Bar_layout_record hidden = first[0];
    hidden.toolbar_options = 0;
    CEntityPropertySheet* d = make_sheet(42, 60031);
    d->ApplyLayoutRecord(hidden, nullptr, 1);
    EXPECT_FALSE(d->IsVisible());
    SetUIMode(saved_mode);
}

TEST(SheetTabOptions, SomeOfEachGroupIsAlwaysSet) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 0xC1}, {0x40, 0x41}, {0x03, 0xC3}, {0x82, 0x82}};
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(normalised_tab_options(given), expected) << given;
}

// Pages on the frame library's bar template, captioned by their user page's name.
class Page_maker : public CPageCreator {
public:
    CVQPage* CreatePage(std::uint64_t page_id, CString& caption) override {
        User_page_info info;
        if (!GetUserPageInfo(page_id, info))
            return nullptr;
        caption = info.caption;
        return new CVQPage(CBarPropPg::IDD);
    }
};

// Entity sheet pages on dialog templates, captioned by their user page's name.
class Entity_page_maker : public CPageCreator {
public:
    CVQSuperDoc* doc = nullptr;

protected:
    // An entity page on the dialog template, named and captioned by its user page.
    CVQPage* make_page(std::uint64_t page_id, CString& caption, int dialog_id, qItem* item) {
        User_page_info info;
        if (!GetUserPageInfo(page_id, info))
            return nullptr;
        caption = info.caption;
        CPageTemplate page_template;
        page_template.name = static_cast<const char*>(info.caption);
        page_template.dialog_id = dialog_id;
        return new CEntitySheetPage(page_template, item, doc);
    }
};

// Pages that show a kernel item, as the program's sheet pages do: the statistics decide which of them
// are offered.
class Item_page_maker : public Entity_page_maker {
public:
    qItem* item = nullptr;
    CVQPage* CreatePage(std::uint64_t page_id, CString& caption) override {
        return make_page(page_id, caption, 9101, item);
    }
};

// Two sheets of a project whose user pages are items of the kernel: "Generale" and "Risorse" are
// common to all sheets, "Costi" belongs to one.
class Entity_sheets : public Main_frame {
protected:
    void SetUp() override {
        Main_frame::SetUp();
        qEngine_resources& engine = qEngine_resources::instance();
        m_type = engine.get_qtype("s_PageInstance");
        if (m_type == nullptr) {
            m_type = engine.create_type(0x40480005, "s_PageInstance");
            m_type->add_property("Name", variant::vt_string);
            m_type->add_property("Key", variant::vt_long);
        }
        m_general = page("Generale", 0);
        m_resources = page("Risorse", 0);
        m_costs = page("Costi", 7);
        m_frame->MoveWindow(0, 0, 1000, 700);
        m_frame->ShowWindow(SW_SHOW);
        m_doc = open_project("pagine.qvp");
        ASSERT_NE(m_doc, nullptr);
        m_item_maker.doc = m_doc;
        m_item_maker.item = m_items.front();
    }
    void TearDown() override {
        for (qItem* item : m_items)
            qEngine_resources::instance().delete_item(nullptr, item);
        Main_frame::TearDown();
    }
    std::uint64_t page(const char* name, long key) {
        qItem* item = qEngine_resources::instance().create_item(nullptr, m_type);
        item->raw_set(m_type->get_property_no("Name"), variant(vq_string(name)));
        item->raw_set(m_type->get_property_no("Key"), variant(key));
        m_items.push_back(item);
        return item->GetId();
    }
    CEntityPropertySheet* make_sheet(std::uint64_t id, long key, std::vector<std::uint64_t> pages,
                                     UINT bar_id, CPageCreator* creator = nullptr) {
        Bar_layout_record record = Bar_layout_record::made_here();
        record.id = id;
        record.key = key;
        record.title = vq_string(("Barra " + std::to_string(key)).c_str());
        for (std::uint64_t p : pages)
            record.pages.push_back(Layout_pair{p, 0});
        return docked_sheet(record, bar_id, creator != nullptr ? *creator : m_maker);
    }
    // A bar of the document's record, docked on the frame's left with `maker`'s pages put.
    template <class Sheet = CEntityPropertySheet>
    Sheet* docked_sheet(const Bar_layout_record& record, UINT bar_id, CPageCreator& maker) {
        m_doc->GetBarLayoutRecords().push_back(record);
        auto* sheet = new Sheet(m_doc, record.id);
        EXPECT_TRUE(sheet->Create(m_frame, "", bar_id, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
        sheet->EnableDocking(CBRS_ALIGN_ANY);
        m_frame->AddUserBar(sheet);
        sheet->GetTabCtrl()->SetPageCreator(&maker);
        sheet->ApplyLayoutRecord(record);
        sheet->PutPages(0);
        return sheet;
    }
    // The model of one source file compiled as repository 7; false, with the first error told, when it
    // does not compile.
    static bool compile_pages(const std::string& source) {
        std::vector<std::string> errors;
        if (kernel::repository::compile({{"pagine.qvrs", source}}, 7, errors))
            return true;
        ADD_FAILURE() << (errors.empty() ? std::string("no error told") : errors.front());
        return false;
    }
    // The project type with a name, and the form "ProjectName" (dialog 300, `height` pixels high) that
    // shows it in the edit box "EdtName" on the page "Progetto".
    static std::string project_name_page(int height) {
        return "type 0x40480108 tl_Project flags 0x100\n"
               "  property Name text\n"
               "end\n"
               "dialog 300 \"ProjectName\" type tl_Project size 320 " +
               std::to_string(height) + " design 300 " + std::to_string(height - 10) +
               "\n"
               "  control edit 1 at 10 10 200 22 data \"self.Name\" name \"EdtName\"\n"
               "end\n"
               "page \"Progetto\" dialog 300 for tl_Project order 1\n";
    }
    // A bar of one page that the forms build (no page creator of the test's), docked in the frame with
    // its pages put.
    CEntityPropertySheet* forms_sheet(std::uint64_t id, long key, const char* page_name, UINT bar_id) {
        Bar_layout_record record = Bar_layout_record::made_here();
        record.id = id;
        record.key = key;
        record.pages.push_back(Layout_pair{page(page_name, 0), 0});
        m_doc->GetBarLayoutRecords().push_back(record);
        auto* sheet = new CEntityPropertySheet(m_doc, record.id);
        EXPECT_TRUE(sheet->Create(m_frame, "", bar_id, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
        m_frame->AddUserBar(sheet);
        sheet->ApplyLayoutRecord(record);
        sheet->PutPages(0);
        return sheet;
    }
    // The text of the edit box "EdtName" on the forms' page; "(no box)" without one.
    static std::string shown_name(CEntitySheetPage* shown) {
        CDynPropertyPage* dynamic = shown != nullptr ? shown->GetRunTimePage() : nullptr;
        auto* name =
            dynamic != nullptr ? dynamic_cast<CVQEditBoxCtrl*>(dynamic->GetControl("EdtName")) : nullptr;
        return name != nullptr ? std::string(name->GetShownText()) : std::string("(no box)");
    }
    // A sheet of pages that show an item, with the hidden-pages feature on and every page given the
    // state it lists with, as the set-up page's OK leaves them.
    CEntityPropertySheet* personalized_sheet(std::uint64_t id, long key, std::vector<std::uint64_t> pages,
                                             UINT bar_id) {
        CEntityPropertySheet* sheet = make_sheet(id, key, std::move(pages), bar_id, &m_item_maker);
        CExtTabCtrl* tabs = sheet->GetExtTabCtrl();
        tabs->GetStatistics()->personalize = 1;
        std::vector<Page_list_record> records;
        tabs->FillPageList(records);
        tabs->ApplyPageVisibilityFlags(records);
        return sheet;
    }
    const Bar_layout_record& record(std::uint64_t id) {
        for (const Bar_layout_record& r : m_doc->GetBarLayoutRecords())
            if (r.id == id)
                return r;
        static const Bar_layout_record none;
        return none;
    }
    std::vector<std::uint64_t> pages_of(std::uint64_t id) {
        std::vector<std::uint64_t> got;
        for (const Layout_pair& p : record(id).pages)
            got.push_back(p.page_id);
        return got;
    }
    static std::vector<std::uint64_t> tabs_of(CEntityPropertySheet* sheet) {
        std::vector<std::uint64_t> got;
        for (int i = 0; i < sheet->GetTabCtrl()->GetPageCount(); ++i)
            got.push_back(sheet->GetTabCtrl()->GetPageId(i));
        return got;
    }
    // A docked sheet of record `id` holding the general and the resources page, made by `maker`.
    CEntityPropertySheet* sheet_with(CPageCreator& maker, std::uint64_t id, long key, UINT bar_id) {
        Bar_layout_record record = Bar_layout_record::made_here();
        record.id = id;
        record.key = key;
        record.pages = {Layout_pair{m_general, 0}, Layout_pair{m_resources, 0}};
        return docked_sheet(record, bar_id, maker);
    }
    // The sheet the frame makes, on the document's activation, from a record saved with no place.
    CEntityPropertySheet* sheet_of_fresh_record(long id, long key) {
        Bar_layout_record fresh = Bar_layout_record::made_here();
        fresh.id = id;
        fresh.key = key;
        m_doc->GetBarLayoutRecords() = {fresh};
        m_frame->SetActiveDocument(m_doc, true);
        m_frame->RefreshSheets();
        return m_frame->FindEntityPropertySheet(key);
    }

    qType* m_type = nullptr;
    std::vector<qItem*> m_items;
    std::uint64_t m_general = 0, m_resources = 0, m_costs = 0;
    CRureVevDoc* m_doc = nullptr;
    Page_maker m_maker;
    Item_page_maker m_item_maker;
};

// Run-time pages for the sheets: the chosen page is built from dialog definition `chosen_dialog`,
// the others from `other_dialog`.
class Dialog_page_maker : public Entity_page_maker {
public:
    std::uint64_t chosen_page = 0;
    int chosen_dialog = 9100, other_dialog = 9101;
    CVQPage* CreatePage(std::uint64_t page_id, CString& caption) override {
        return make_page(page_id, caption, page_id == chosen_page ? chosen_dialog : other_dialog, nullptr);
    }
};

// The build output's page comes to the front, with the focus, in the first shown sheet of the frame's
// list that has it; a hidden sheet and later sheets are left as they are.
TEST_F(Entity_sheets, ADialogsPageIsShownInTheFirstShownSheetThatHasIt) {
    Dialog_page_maker maker;
    maker.doc = m_doc;
    maker.chosen_page = m_resources;
    CEntityPropertySheet* hidden = sheet_with(maker, 1501, 51, 60051);
    CEntityPropertySheet* first = sheet_with(maker, 1502, 52, 60052);
    CEntityPropertySheet* second = sheet_with(maker, 1503, 53, 60053);
    m_frame->ShowControlBar(hidden, FALSE, FALSE);
    for (CEntityPropertySheet* sheet : {hidden, first, second}) {
        ASSERT_EQ(sheet->GetTabCtrl()->GetPageCount(), 2);
        sheet->GetTabCtrl()->ActivatePage(0);
    }
    Document_host* host = Document_host::get();
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->show_sheet_page_of_dialog(9999)) << "no sheet has it";
    EXPECT_EQ(first->GetTabCtrl()->GetActiveTab(), 0);

    ASSERT_TRUE(host->show_sheet_page_of_dialog(9100));
    EXPECT_EQ(hidden->GetTabCtrl()->GetActiveTab(), 0) << "a hidden sheet is passed by";
    EXPECT_EQ(first->GetTabCtrl()->GetActiveTab(), 1);
    EXPECT_EQ(second->GetTabCtrl()->GetActiveTab(), 0) << "only the first shown sheet";
    CVQPage* page = first->GetTabCtrl()->GetPage(1);
    ASSERT_NE(page, nullptr);
    HWND focus = ::GetFocus();
    EXPECT_TRUE(focus == page->GetSafeHwnd() || ::IsChild(page->GetSafeHwnd(), focus));
}

// A sheet's tabs show the icons their dialog definitions name, and
// take them again from the icon manager when the interface is rebuilt and the icons compiled anew.
TEST_F(Entity_sheets, TabsTakeTheirDialogsIconsAgainWhenTheInterfaceIsRebuilt) {
    Dialog_page_maker maker;
    maker.doc = m_doc;
    maker.chosen_page = m_general;
    maker.chosen_dialog = 310;
    maker.other_dialog = 311;
    std::vector<std::string> errors;
    ASSERT_TRUE(kernel::repository::compile({{"icone.qvrs", "dialog 310 \"Con icona\" size 200 60 icon 4310\n"
                                                            "  control static 1 \"Uno\" at 4 4 80 20\n"
                                                            "end\n"
                                                            "dialog 311 \"Senza icona\" size 200 60\n"
                                                            "  control static 1 \"Due\" at 4 4 80 20\n"
                                                            "end\n"}},
                                            7, errors))
        << errors.front();
    ASSERT_TRUE(icon_manager.AddIconImage(4310, wtest::solid_icon(RGB(0, 0, 255))));
    CEntityPropertySheet* sheet = sheet_with(maker, 1601, 61, 60061);
    ASSERT_NE(sheet->GetSafeHwnd(), nullptr);
    CVQDlgTabCtrl* tabs = sheet->GetTabCtrl();
    ASSERT_EQ(tabs->GetPageCount(), 2);
    const auto icon_of = [&](int tab) { return tabs->GetExtraPageIcon(tabs->GetPage(tab)); };
    // The page in front was made, and took its icon as it was; the other one waits to be shown.
    tabs->ActivatePage(0);
    const HICON first = icon_of(0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(icon_of(1), nullptr) << "dialog 311 names no icon";

    icon_manager.CompileIcons();
    Document_host* host = Document_host::get();
    ASSERT_NE(host, nullptr);
    host->rebuild_sheet_pages();
    const HICON again = icon_of(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, icon_manager.GetIconHandleById(4310, 16, 16, CIconManager::fit_largest, nullptr))
        << "the handle the manager makes now, not the one it forgot";
    EXPECT_EQ(icon_of(1), nullptr);
    icon_manager.RemoveAll();
}

TEST_F(Entity_sheets, CopiedItemsAreTheProgramsDataOnTheClipboardUntilAnotherCopy) {
    qItem* first = m_items[0];
    qItem* third = m_items[2];
    ASSERT_TRUE(Clipboard_selection_tool::copy({first->get_handle(), third->get_handle()}));
    EXPECT_EQ(GetClipboardOwner(), m_hwnd) << "the main window owns what the program copied";
    EXPECT_TRUE(m_app->IsDataOnClipboard());
    EXPECT_EQ(Clipboard_selection_tool::items(), (std::vector<qItem*>{first, third}));
    win32::detail::clipboard_set_text("Generale");
    EXPECT_FALSE(m_app->IsDataOnClipboard());
    EXPECT_TRUE(Clipboard_selection_tool::items().empty());
}

TEST_F(Entity_sheets, ASheetSavedInARowOfItsOwnComesBackInThatRow) {
    CEntityPropertySheet* sheet = sheet_of_fresh_record(1402, 42);
    ASSERT_NE(sheet, nullptr);
    // Below the tool bar's row at the top edge: a row of its own.
    m_frame->ShowControlBar(&m_frame->GetToolBar(), TRUE, FALSE);
    CRect top;
    m_frame->GetControlBar(AFX_IDW_DOCKBAR_TOP)->GetWindowRect(&top);
    const CRect at(top.left + 250, top.bottom + 2, top.left + 550, top.bottom + 40);
    m_frame->DockControlBar(sheet, AFX_IDW_DOCKBAR_TOP, &at);
    m_frame->RecalcLayout();
    auto placed = [&](CEntityPropertySheet* bar) {
        CRect r;
        bar->GetWindowRect(&r);
        m_frame->ScreenToClient(&r);
        return r;
    };
    auto row_of = [](CEntityPropertySheet* bar) {
        int row = -1, position = -1;
        auto* dock = DYNAMIC_DOWNCAST(CVQDockBar, bar->m_pDockBar);
        return dock && dock->GetBarPos(bar, row, position) ? row : -1;
    };
    ASSERT_EQ(sheet->m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_TOP);
    const CRect saved = placed(sheet);
    const int saved_row = row_of(sheet);
    EXPECT_GT(saved.top, 0) << "under the tool bar";

    m_frame->UpdateDocumentSheets(m_doc);
    m_frame->DeleteAllSheets();
    m_frame->RefreshSheets();
    m_frame->RecalcLayout();
    sheet = m_frame->FindEntityPropertySheet(42);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->m_pDockBar, nullptr);
    EXPECT_EQ(sheet->m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(row_of(sheet), saved_row);
    EXPECT_EQ(placed(sheet).TopLeft(), saved.TopLeft()) << "a restored layout stands where it was saved";
    if (const std::string dir = shot_folder(); !dir.empty()) {
        m_frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(win32::save_window_png(m_hwnd, (dir + "/restored_sheet_row.png").c_str()));
    }
    m_frame->SetActiveDocument(m_doc, false);
}

// A docked bar whose record names its dock bar, row and place joins the docking information of the
// pass; one with none of them recorded docks at once; any other stays where it is.
TEST_F(Entity_sheets, ADockedRecordJoinsTheDockingInformationOnlyWithItsWholePlace) {
    const int saved_mode = GetUIMode();
    SetUIMode(saved_mode & ~2);
    struct Case {
        const char* name;
        int dock_bar, row, position;
        bool joins, docked;
    };
    const int left = AFX_IDW_DOCKBAR_LEFT;
    const Case cases[] = {
        {"whole place", left, 0, 0, true, false},
        {"no place at all", -1, -1, -1, false, true},
        {"a row missing", left, -1, 0, false, false},
    };
    UINT bar_id = 60141;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bar_layout_record record = Bar_layout_record::made_here();
        record.id = 1500 + bar_id;
        record.key = static_cast<long>(bar_id);
        record.docking_state = CBRS_ALIGN_LEFT;
        record.docking_style = CBRS_ALIGN_ANY;
        record.docked_sizes[2] = 180;
        record.docked_sizes[3] = 300;
        record.dock_placement[0] = c.position;
        record.dock_placement[1] = c.dock_bar;
        record.dock_placement[2] = c.row;
        m_doc->GetBarLayoutRecords().push_back(record);
        auto* sheet = new CEntityPropertySheet(m_doc, record.id);
        ASSERT_TRUE(sheet->Create(m_frame, "", bar_id++, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
        sheet->EnableDocking(CBRS_ALIGN_ANY);
        m_frame->AddUserBar(sheet);
        CDockingInfo docking;
        sheet->ApplyLayoutRecord(record, &docking);
        EXPECT_EQ(docking.GetEntries().size(), c.joins ? 1u : 0u);
        EXPECT_EQ(sheet->m_pDockBar != nullptr, c.docked);
        docking.DockBars(m_frame);
        EXPECT_EQ(sheet->m_pDockBar != nullptr, c.joins || c.docked);
    }
    SetUIMode(saved_mode);
}

// Bars brought back together take their rows and places as recorded.
TEST_F(Entity_sheets, BarsOfOneRowComeBackSideBySideInTheirRecordedOrder) {
    const int saved_mode = GetUIMode();
    SetUIMode(saved_mode & ~2);
    std::vector<CEntityPropertySheet*> sheets;
    for (UINT i = 0; i < 3; ++i) {
        auto* sheet = new CEntityPropertySheet(m_doc, 1600 + i);
        ASSERT_TRUE(sheet->Create(m_frame, "", 60151 + i, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        sheet->EnableDocking(CBRS_ALIGN_ANY);
        m_frame->AddUserBar(sheet);
        sheets.push_back(sheet);
    }
    // Recorded in the order third, first, second; the first two share a row.
    const struct { int row, position; } places[] = {{0, 1}, {0, 0}, {1, 0}};
    CDockingInfo docking;
    for (std::size_t i : {2u, 0u, 1u}) {
        Bar_layout_record record = Bar_layout_record::made_here();
        record.id = 1600 + i;
        record.key = static_cast<long>(70 + i);
        record.docking_state = CBRS_ALIGN_TOP;
        record.docking_style = CBRS_ALIGN_ANY;
        record.docked_sizes[0] = 200;
        record.docked_sizes[1] = 60;
        record.dock_placement[0] = places[i].position;
        record.dock_placement[1] = AFX_IDW_DOCKBAR_TOP;
        record.dock_placement[2] = places[i].row;
        m_doc->GetBarLayoutRecords().push_back(record);
        sheets[i]->ApplyLayoutRecord(record, &docking);
    }
    docking.DockBars(m_frame);
    auto* dock = DYNAMIC_DOWNCAST(CVQDockBar, m_frame->GetControlBar(AFX_IDW_DOCKBAR_TOP));
    ASSERT_NE(dock, nullptr);
    int row[3] = {-1, -1, -1}, position[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(dock->GetBarPos(sheets[static_cast<std::size_t>(i)], row[i], position[i])) << i;
    EXPECT_EQ(row[0], row[1]) << "the first two share their row";
    EXPECT_LT(position[1], position[0]) << "the second recorded first in the row";
    EXPECT_GT(row[2], row[0]) << "the third in the next row";
    SetUIMode(saved_mode);
}

// Asked for their pages again, the sheet bars keep their tabs and the page each showed.
TEST_F(Entity_sheets, ARefreshOfThePagesKeepsEachBarsPageInFront) {
    CEntityPropertySheet* first = make_sheet(511, 7, {m_costs, m_general}, 60111);
    CEntityPropertySheet* second = make_sheet(512, 8, {m_general, m_resources}, 60112);
    first->GetTabCtrl()->ActivatePage(1);
    EXPECT_EQ(m_frame->RefreshSheetPageTabs(), 2);
    refresh_all_page_tabs(*m_doc);
    EXPECT_EQ(tabs_of(first), (std::vector<std::uint64_t>{m_costs, m_general}));
    EXPECT_EQ(tabs_of(second), (std::vector<std::uint64_t>{m_general, m_resources}));
    EXPECT_EQ(first->GetTabCtrl()->GetActivePageId(), m_general);
    EXPECT_EQ(second->GetTabCtrl()->GetActivePageId(), m_general);
    for (CEntityPropertySheet* sheet : {first, second})
        EXPECT_TRUE(sheet->GetTabCtrl()->GetActivePage()->IsWindowVisible());
}

// A bar of the forms' pages shows the project. When the project is another item by the time the pages
// are asked for again, the page binds to it and shows its name.
TEST_F(Entity_sheets, ARefreshBindsTheFormsPagesToTheProjectTheyShowNow) {
    qEngine_resources& engine = qEngine_resources::instance();
    ASSERT_TRUE(compile_pages(project_name_page(60)));
    qType* project_type = engine.get_qtype("tl_Project");
    qItem* first = engine.create_item(nullptr, project_type);
    first->raw_set(project_type->get_property_no("Name"), variant(vq_string("Primo")));
    ASSERT_EQ(m_doc->GetProjectItem(), first);

    CEntityPropertySheet* sheet = forms_sheet(521, 9, "Progetto", 60121);
    auto* shown = dynamic_cast<CEntitySheetPage*>(sheet->GetTabCtrl()->GetActivePage());
    ASSERT_NE(shown, nullptr) << "the forms build the page";
    EXPECT_EQ(shown->GetItem(), first);

    engine.delete_item(nullptr, first);
    qItem* second = engine.create_item(nullptr, project_type);
    second->raw_set(project_type->get_property_no("Name"), variant(vq_string("Secondo")));
    m_items.push_back(second);
    EXPECT_EQ(m_frame->RefreshSheetPageTabs(), 1);
    EXPECT_EQ(sheet->GetTabCtrl()->GetActivePage(), shown);
    EXPECT_EQ(shown->GetItem(), second);
    EXPECT_EQ(shown_name(shown), "Secondo");

    sheet->DeleteBar(FALSE);
    m_items.pop_back();
    engine.delete_item(nullptr, second);
    engine.unload(7);
    CUIStorage::instance().Reset();
}

// A docked sheet shows a page the project's type lends from another item with that item: the calendar's
// page shows the project's calendar.
TEST_F(Entity_sheets, ADockedSheetShowsAPageTheProjectBorrowsWithTheItemThatLendsIt) {
    qEngine_resources& engine = qEngine_resources::instance();
    ASSERT_TRUE(compile_pages("type 0x40480109 Turno flags 0x100\n"
                              "  property Name text\n"
                              "end\n"
                              "type 0x40480108 tl_Project flags 0x100\n"
                              "  property Name text\n"
                              "  property Shift item\n"
                              "end\n"
                              "dialog 301 \"ShiftName\" type Turno size 320 60 design 300 50\n"
                              "  control edit 1 at 10 10 200 22 data \"self.Name\" name \"EdtName\"\n"
                              "end\n"
                              "page \"Turno\" dialog 301 for Turno order 1\n"
                              "pages of \"self.Shift\" for tl_Project order 2\n"));
    qType* project_type = engine.get_qtype("tl_Project");
    qItem* shift = engine.create_item(nullptr, engine.get_qtype("Turno"));
    shift->raw_set(shift->get_type()->get_property_no("Name"), variant(vq_string("Notte")));
    qItem* project = engine.create_item(nullptr, project_type);
    ASSERT_EQ(m_doc->GetProjectItem(), project);

    CEntityPropertySheet* sheet = forms_sheet(522, 9, "Turno", 60122);
    EXPECT_EQ(dynamic_cast<CEntitySheetPage*>(sheet->GetTabCtrl()->GetActivePage()), nullptr)
        << "a project without a shift borrows no page";

    project->raw_set(project_type->get_property_no("Shift"), variant(shift));
    sheet->ReloadPagesFromRecord(0);
    auto* shown = dynamic_cast<CEntitySheetPage*>(sheet->GetTabCtrl()->GetActivePage());
    ASSERT_NE(shown, nullptr) << "the forms build the lent page";
    EXPECT_EQ(shown->GetItem(), shift);
    EXPECT_EQ(shown_name(shown), "Notte");

    sheet->DeleteBar(FALSE);
    engine.delete_item(nullptr, project);
    engine.delete_item(nullptr, shift);
    engine.unload(7);
    CUIStorage::instance().Reset();
}

// The interface rebuild compiles the definitions as they read now: the page in sight of a sheet bar shows
// the control its definition gained, also on a bar the refresh leaves its pages to (one the reload made).
TEST_F(Entity_sheets, TheRebuildBuildsEachSheetsPagesFromTheirDefinitionsAsTheyReadNow) {
    qEngine_resources& engine = qEngine_resources::instance();
    ASSERT_TRUE(compile_pages(project_name_page(90)));
    qItem* project = engine.create_item(nullptr, engine.get_qtype("tl_Project"));
    m_items.push_back(project);
    CEntityPropertySheet* sheet = forms_sheet(531, 10, "Progetto", 60131);
    sheet->SetCreatedByReload(true);
    auto* shown = dynamic_cast<CEntitySheetPage*>(sheet->GetTabCtrl()->GetActivePage());
    ASSERT_NE(shown, nullptr);
    CDynPropertyPage* dynamic = shown->GetRunTimePage();
    ASSERT_NE(dynamic, nullptr);
    ASSERT_NE(dynamic->GetControl("EdtName"), nullptr);
    EXPECT_EQ(dynamic->GetControl("EdtCode"), nullptr);

    // The definition gains a control in the model.
    qItem* definition = nullptr;
    for (qType* type : engine.get_types())
        if (type->GetName() == kernel::ui_source::dialog_type_name)
            definition =
                type->GetQAllItemCollection()->find_item([](qItem* e) { return e->getQLong("Id") == 300; });
    ASSERT_NE(definition, nullptr);
    std::string source = definition->getQString("Source").str();
    const std::size_t end = source.find("name \"EdtName\"");
    ASSERT_NE(end, std::string::npos) << source;
    source.insert(source.find('\n', end) + 1,
                  "  control edit 2 at 10 40 200 22 data \"self.Name\" name \"EdtCode\"\n");
    definition->setQString("Source", vq_string(source.c_str()));
    EXPECT_EQ(dynamic->GetControl("EdtCode"), nullptr) << "nothing changes before the rebuild";

    ASSERT_TRUE(m_doc->RebuildUserInterface()) << m_doc->GetLastErrorText();
    ASSERT_EQ(sheet->GetTabCtrl()->GetActivePage(), shown) << "the refresh left the bar its pages";
    ASSERT_EQ(shown->GetRunTimePage(), dynamic);
    EXPECT_NE(dynamic->GetControl("EdtName"), nullptr);
    EXPECT_NE(dynamic->GetControl("EdtCode"), nullptr) << "the page in sight was built again";
    EXPECT_EQ(m_doc->GetStatusText(), "Pronto");

    // The page last active is remembered per type of the item the first page shows.
    dynamic->SetItem(project);
    EXPECT_EQ(sheet->GetExtTabCtrl()->GetItemTypeId(), 0x40480108L);

    sheet->DeleteBar(FALSE);
    engine.unload(7);
    CUIStorage::instance().Reset();
}

TEST_F(Entity_sheets, PagesComeFromTheRecordAndChangesGoBackToIt) {
    const std::uint64_t missing = m_costs + 1000;
    CEntityPropertySheet* sheet = make_sheet(501, 7, {m_costs, missing, m_general}, 60101);
    EXPECT_EQ(tabs_of(sheet), (std::vector<std::uint64_t>{m_costs, m_general}))
        << "a page that is gone is skipped";
    EXPECT_EQ(sheet->GetTabCtrl()->GetTabText(0), "Costi");
    std::vector<std::uint64_t> available;
    for (const User_page_info& info : sheet->GetAvailablePageInfos())
        available.push_back(info.id);
    EXPECT_EQ(available, std::vector<std::uint64_t>{m_resources}) << "common and not shown yet";

    // The second tab moved to the front; the record follows (without the page that is gone) and the
    // tabs are put again from it.
    sheet->GetTabCtrl()->ActivatePage(1);
    sheet->GetTabCtrl()->DropTab(1, sheet->GetTabCtrl(), 0);
    EXPECT_EQ(pages_of(501), (std::vector<std::uint64_t>{m_general, m_costs}));
    EXPECT_EQ(tabs_of(sheet), (std::vector<std::uint64_t>{m_general, m_costs}));
    EXPECT_EQ(sheet->GetTabCtrl()->GetActivePageId(), m_general) << "the shown page stays shown";
    sheet->GetTabCtrl()->DropTab(0, sheet->GetTabCtrl(), 1); // just behind itself
    EXPECT_EQ(pages_of(501), (std::vector<std::uint64_t>{m_general, m_costs}));

    // The tab control's own move within the bar (without a shared context) reaches the record too.
    sheet->GetTabCtrl()->SetExternalDnDContext(nullptr);
    ASSERT_TRUE(sheet->GetTabCtrl()->DropTab(1, sheet->GetTabCtrl(), 0));
    EXPECT_EQ(pages_of(501), (std::vector<std::uint64_t>{m_costs, m_general}));

    sheet->RemovePage(m_costs);
    EXPECT_EQ(tabs_of(sheet), std::vector<std::uint64_t>{m_general});
    sheet->RemovePage(m_costs); // not there: nothing
    EXPECT_EQ(pages_of(501), std::vector<std::uint64_t>{m_general});
}

TEST_F(Entity_sheets, AHiddenBarPutsItsPagesWhenFirstShown) {
    struct Case {
        const char* what;
        bool visible;
    };
    const Case cases[] = {{"a shown bar puts its pages at once", true},
                          {"a hidden bar waits until it is shown", false}};
    UINT bar_id = 60151;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bar_layout_record record = Bar_layout_record::made_here();
        record.id = 510 + bar_id;
        record.key = static_cast<long>(bar_id);
        record.visible = c.visible ? 1 : 0;
        record.pages = {Layout_pair{m_general, 0}, Layout_pair{m_resources, 0}};
        m_doc->GetBarLayoutRecords().push_back(record);
        auto* sheet = new CEntityPropertySheet(m_doc, record.id);
        ASSERT_TRUE(sheet->Create(m_frame, "", bar_id++, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
        sheet->EnableDocking(CBRS_ALIGN_ANY);
        m_frame->AddUserBar(sheet);
        sheet->GetTabCtrl()->SetPageCreator(&m_maker);
        sheet->ApplyLayoutRecord(record);
        sheet->PutPagesWhenShown();
        const std::vector<std::uint64_t> both{m_general, m_resources};
        EXPECT_EQ(sheet->ArePagesPending(), !c.visible);
        if (!c.visible) {
            EXPECT_TRUE(tabs_of(sheet).empty()) << "nothing is built for a bar no one sees";
            m_frame->ShowControlBar(sheet, TRUE, FALSE);
        }
        EXPECT_FALSE(sheet->ArePagesPending());
        EXPECT_EQ(tabs_of(sheet), both);
        EXPECT_EQ(sheet->GetTabCtrl()->GetActivePageId(), m_general);
        // Hidden and shown again, the bar keeps its pages and puts them no second time.
        m_frame->ShowControlBar(sheet, FALSE, FALSE);
        sheet->GetTabCtrl()->ActivatePage(1);
        m_frame->ShowControlBar(sheet, TRUE, FALSE);
        EXPECT_EQ(tabs_of(sheet), both);
        EXPECT_EQ(sheet->GetTabCtrl()->GetActivePageId(), m_resources);
    }
}

TEST_F(Entity_sheets, DroppingATabOnAnotherSheetMovesCommonPagesOnly) {
    CEntityPropertySheet* a = make_sheet(601, 8, {m_general, m_costs}, 60111);
    CEntityPropertySheet* b = make_sheet(602, 9, {m_resources}, 60112);
    m_frame->PanelDock(b, CBRS_ALIGN_RIGHT, 1);
    struct Case {
        const char* what;
        int source_tab;
        std::vector<std::uint64_t> a_after;
        std::vector<std::uint64_t> b_after;
    };
    // "Generale" is common: it moves before "Risorse". "Costi" may not be shown by b: it only leaves a.
    const Case cases[] = {
        {"a common page", 0, {m_costs}, {m_general, m_resources}},
        {"a page of one sheet", 0, {}, {m_general, m_resources}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(a->GetTabCtrl()->DropTab(c.source_tab, b->GetTabCtrl(), 0)) << c.what;
        EXPECT_EQ(pages_of(601), c.a_after) << c.what;
        EXPECT_EQ(pages_of(602), c.b_after) << c.what;
        EXPECT_EQ(tabs_of(b), c.b_after) << c.what;
    }
    // A page the target shows already leaves its source and the target stays as it was.
    CEntityPropertySheet* d = make_sheet(603, 10, {m_resources}, 60113);
    ASSERT_TRUE(d->GetTabCtrl()->DropTab(0, b->GetTabCtrl(), 0));
    EXPECT_EQ(pages_of(603), std::vector<std::uint64_t>{});
    EXPECT_EQ(pages_of(602), (std::vector<std::uint64_t>{m_general, m_resources}));
}

TEST_F(Entity_sheets, HiddenPagesAreKeptInTheStatistics) {
    CEntityPropertySheet* sheet = personalized_sheet(701, 11, {m_general, m_resources, m_costs}, 60121);
    CExtTabCtrl* tabs = sheet->GetExtTabCtrl();
    tabs->ActivatePage(1);
    // Hiding the shown page brings the tab before it forward.
    tabs->SetContextPageId(m_resources);
    sheet->SendMessage(WM_COMMAND, CVQPropertySheet::ID_HIDE_PAGE, 0);
    EXPECT_FALSE(tabs->IsTabVisible(1));
    EXPECT_EQ(tabs->GetActivePageId(), m_general);
    EXPECT_EQ(tabs->GetPageState(m_resources), DWORD(CExtTabCtrl::STATE_HIDDEN));
    // A page command shows it again, without going through the record.
    sheet->SendMessage(WM_COMMAND, CFitDlgTabCtrl::FIRST_PAGE_COMMAND + 1, 0);
    EXPECT_TRUE(tabs->IsTabVisible(1));
    EXPECT_EQ(tabs->GetPageState(m_resources), DWORD(CExtTabCtrl::STATE_SHOWN));

    // The states the set-up page writes back: auto, which the rules offer, wins over hidden, and a new
    // sheet of the same key comes up with them.
    std::vector<Page_list_record> records;
    tabs->FillPageList(records);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].caption, "Costi");
    records[0].flags = CExtTabCtrl::STATE_HIDDEN;
    records[2].flags = CExtTabCtrl::STATE_HIDDEN | CExtTabCtrl::STATE_AUTO | 0x100;
    tabs->ApplyPageVisibilityFlags(records);
    EXPECT_FALSE(tabs->IsTabVisible(0));
    EXPECT_TRUE(tabs->IsTabVisible(2));
    EXPECT_EQ(m_doc->GetToolbarStatistics(11, false)->page_states.at(static_cast<std::int32_t>(m_costs)),
              6 | SPageStat::AUTO_OFFERED)
        << "only the three low bits are written, and the kernel offers the page by use";
    m_frame->DeleteUserBar(sheet, TRUE);
    CEntityPropertySheet* again = make_sheet(702, 11, {m_general, m_costs}, 60122, &m_item_maker);
    EXPECT_FALSE(again->GetTabCtrl()->IsTabVisible(0));
    EXPECT_TRUE(again->GetTabCtrl()->IsTabVisible(1));
}

// A script removes the user bars, the project's sheet bars: the frame's own bars stay.
TEST_F(Entity_sheets, AScriptRemovesTheUserBarsOnly) {
    make_sheet(721, 21, {m_general}, 60141);
    make_sheet(722, 22, {m_costs}, 60142);
    ASSERT_NE(m_frame->FindEntityPropertySheet(21), nullptr);
    const auto bars = [&] {
        int sheets = 0, others = 0;
        for (POSITION pos = m_frame->m_listControlBars.GetHeadPosition(); pos != nullptr;) {
            auto* bar = static_cast<CControlBar*>(m_frame->m_listControlBars.GetNext(pos));
            const UINT id = bar->GetSafeHwnd() != nullptr ? bar->GetDlgCtrlID() : 0;
            ++(id >= CMainFrame::first_sheet_bar_id && id <= CMainFrame::last_sheet_bar_id ? sheets : others);
        }
        return std::pair{sheets, others};
    };
    const auto [sheets_before, others_before] = bars();
    EXPECT_GE(sheets_before, 2);
    kernel::script::Script_namespace ns;
    shell::install_application_script_members(ns.system());
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    kernel::script::Value out;
    ASSERT_TRUE(ns.system().call_member(machine, kernel::script::member_name("RemoveUserToolbars"),
                                        kernel::script::Args(), out));
    EXPECT_EQ(bars(), std::pair(0, others_before));
    EXPECT_EQ(m_frame->FindEntityPropertySheet(21), nullptr);
    EXPECT_EQ(m_frame->FindEntityPropertySheet(22), nullptr);
}

TEST_F(Entity_sheets, TheMenuTabListsEveryPageAndBringsHiddenOnesBack) {
    CEntityPropertySheet* sheet = personalized_sheet(711, 12, {m_general, m_resources, m_costs}, 60131);
    CExtTabCtrl* tabs = sheet->GetExtTabCtrl();
    ASSERT_NE(tabs->GetStatistics(), nullptr);
    EXPECT_FALSE(tabs->HasMenuTab()) << "every page shows";
    EXPECT_TRUE(tabs->GetMenuTabRect().IsRectEmpty());

    tabs->SetPageVisible(m_resources, FALSE);
    ASSERT_TRUE(tabs->HasMenuTab());
    const CRect menu_tab = tabs->GetMenuTabRect();
    EXPECT_GE(menu_tab.left, tabs->GetTabRect(2).right - 2) << "the menu tab closes the row";
    EXPECT_EQ(tabs->GetTabCount(), 3) << "the menu tab is no page's tab";

    // The menu lists all three pages; the second entry is the hidden page, and choosing it shows it.
    win32::inject_key(VK_DOWN, true);
    win32::inject_key(VK_DOWN, false);
    win32::inject_key(VK_DOWN, true);
    win32::inject_key(VK_DOWN, false);
    win32::inject_key(VK_RETURN, true);
    win32::inject_key(VK_RETURN, false);
    const LPARAM on_menu_tab = MAKELPARAM(menu_tab.CenterPoint().x, menu_tab.CenterPoint().y);
    tabs->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, on_menu_tab);
    EXPECT_FALSE(tabs->IsTabVisible(1)) << "the menu opens when the press is let go";
    tabs->SendMessage(WM_LBUTTONUP, 0, on_menu_tab);
    EXPECT_TRUE(tabs->IsTabVisible(1));
    EXPECT_EQ(tabs->GetActivePageId(), m_resources) << "the page brought back comes forward";
    EXPECT_EQ(tabs->GetPageState(m_resources), DWORD(CExtTabCtrl::STATE_SHOWN));
    EXPECT_FALSE(tabs->HasMenuTab());

    // Hiding every page still leaves the first one to show.
    for (std::uint64_t id : {m_general, m_resources, m_costs})
        tabs->SetPageVisible(id, FALSE);
    EXPECT_TRUE(tabs->IsTabVisible(0));
    EXPECT_FALSE(tabs->IsTabVisible(1));
    EXPECT_FALSE(tabs->IsTabVisible(2));
    EXPECT_TRUE(tabs->HasMenuTab());
}

TEST_F(Entity_sheets, TheCloseBoxHidesTheActivePageOnlyWhenLetGoInsideIt) {
    CEntityPropertySheet* sheet = personalized_sheet(712, 13, {m_general, m_resources, m_costs}, 60132);
    CExtTabCtrl* tabs = sheet->GetExtTabCtrl();
    tabs->ActivatePage(2);
    const CRect box = tabs->GetCloseBoxRect();
    ASSERT_FALSE(box.IsRectEmpty());
    EXPECT_TRUE(tabs->GetTabRect(2).PtInRect(box.CenterPoint())) << "the box sits on the active tab";
    const LPARAM inside = MAKELPARAM(box.CenterPoint().x, box.CenterPoint().y);
    const LPARAM outside = MAKELPARAM(box.left - 30, box.bottom + 40);

    struct Case {
        const char* what;
        LPARAM release;
        bool lose_capture;
        bool hidden;
    };
    const Case cases[] = {
        {"let go outside the box", outside, false, false},
        {"capture taken away", inside, true, false},
        {"let go inside the box", inside, false, true},
    };
    for (const Case& c : cases) {
        tabs->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, inside);
        ASSERT_TRUE(tabs->IsCloseBoxPressed()) << c.what;
        EXPECT_EQ(tabs->GetActivePageId(), m_costs) << c.what << ": a press on the box is no tab click";
        if (c.lose_capture)
            tabs->SendMessage(WM_CAPTURECHANGED, 0, 0);
        tabs->SendMessage(WM_LBUTTONUP, 0, c.release);
        EXPECT_FALSE(tabs->IsCloseBoxPressed()) << c.what;
        EXPECT_EQ(!tabs->IsTabVisible(2), c.hidden) << c.what;
    }
    EXPECT_EQ(tabs->GetActivePageId(), m_resources) << "the tab before the closed one comes forward";
    EXPECT_EQ(tabs->GetPageState(m_costs), DWORD(CExtTabCtrl::STATE_HIDDEN));
}

// Which page comes forward when a page is shown or hidden, and that it is remembered for the item type.
TEST_F(Entity_sheets, ShowingOrHidingAPageChoosesThePageToBringForward) {
    struct Case {
        const char* what;
        int active; // index of the active tab before
        int page;   // index of the page shown or hidden
        bool show;
        int forward;    // index of the active tab after
        int remembered; // index of the page remembered for the item type
    };
    const Case cases[] = {
        {"hiding the active page brings the tab before it", 2, 2, false, 1, 1},
        {"hiding the first, active page names it and leaves the rebuild to choose", 0, 0, false, 1, 0},
        {"hiding another page keeps the active one", 1, 2, false, 1, 1},
        {"the page shown comes forward", 0, 1, true, 1, 1},
    };
    long key = 31;
    UINT bar = 60151;
    for (const Case& c : cases) {
        CEntityPropertySheet* sheet =
            personalized_sheet(731 + key, key, {m_general, m_resources, m_costs}, bar++);
        ++key;
        CExtTabCtrl* tabs = sheet->GetExtTabCtrl();
        const long type = tabs->GetItemTypeId();
        ASSERT_EQ(type, static_cast<long>(m_type->get_type_code())) << "the type of the item the pages show";
        tabs->ActivatePage(c.active);
        const std::uint64_t id = tabs->GetPageId(c.page);
        if (c.show) {
            tabs->SetPageVisible(id, FALSE);
            ASSERT_FALSE(tabs->IsTabVisible(c.page));
        }
        tabs->SetPageVisible(id, c.show ? TRUE : FALSE);
        EXPECT_EQ(tabs->GetActiveTab(), c.forward) << c.what;
        EXPECT_EQ(tabs->IsTabVisible(c.page) != FALSE, c.show) << c.what;
        SPageStat stat;
        ASSERT_TRUE(tabs->GetStatistics()->GetPageInfo(static_cast<std::int32_t>(id), 0, stat)) << c.what;
        EXPECT_EQ(stat.flags, c.show ? SPageStat::SHOWN : SPageStat::HIDDEN) << c.what;
        EXPECT_EQ(tabs->GetStatistics()->GetActivePageForType(type), tabs->GetPageId(c.remembered)) << c.what;
    }
}

// The close box's place on the active tab in each user-interface mode, and the features the statistics'
// switch and the alternative mode turn off.
TEST_F(Entity_sheets, TheCloseBoxAndTheMenuTabFollowTheModes) {
    const int saved_mode = GetUIMode();
    CEntityPropertySheet* sheet = personalized_sheet(781, 41, {m_general, m_resources, m_costs}, 60171);
    CExtTabCtrl* tabs = sheet->GetExtTabCtrl();
    tabs->ActivatePage(1);
    struct Case {
        int mode;
        CRect box; // relative to the active tab's right and top
    };
    const Case cases[] = {{0, CRect(-9, -2, 3, 8)}, {4, CRect(-11, 0, 1, 10)}, {2, CRect(-11, 0, 1, 10)}};
    for (const Case& c : cases) {
        SetUIMode(c.mode);
        const CRect tab = tabs->GetTabRect(1);
        const CRect box = tabs->GetCloseBoxRect();
        EXPECT_EQ(box, CRect(tab.right + c.box.left, tab.top + c.box.top, tab.right + c.box.right,
                             tab.top + c.box.bottom))
            << "mode " << c.mode;
    }
    SetUIMode(0);
    // The raised style puts the row 2 pixels lower.
    const int top = tabs->GetTabRect(0).top;
    tabs->SetTabStyle(tabs->GetTabStyle() & ~CExtTabCtrl::TAB_STYLE_RAISED);
    EXPECT_EQ(tabs->GetTabRect(0).top, top - 2);
    EXPECT_TRUE(tabs->GetCloseBoxRect().IsRectEmpty()) << "no box where none is drawn";
    tabs->SetTabStyle(tabs->GetTabStyle() | CExtTabCtrl::TAB_STYLE_RAISED);
    tabs->SetPageVisible(m_costs, FALSE);
    EXPECT_TRUE(tabs->HasMenuTab());
    SetUIMode(2);
    EXPECT_TRUE(tabs->HasHiddenPages());
    EXPECT_FALSE(tabs->HasMenuTab()) << "the more-pages button takes its place";
    SetUIMode(saved_mode);

    // With the feature switched off every page shows, and there is neither close box nor menu tab.
    const CRect wide = tabs->GetTabRect(tabs->GetActiveTab());
    tabs->GetStatistics()->personalize = 0;
    sheet->PutPages(0);
    EXPECT_TRUE(tabs->IsTabVisible(2));
    EXPECT_FALSE(tabs->HasHiddenPages());
    EXPECT_FALSE(tabs->HasMenuTab());
    EXPECT_TRUE(tabs->GetCloseBoxRect().IsRectEmpty());
    EXPECT_EQ(tabs->GetTabRect(tabs->GetActiveTab()).Width(), wide.Width() - 10)
        << "the active tab no longer makes room for the box";
}

// The set-up page's flags replace only the three low bits; the kernel's own bits stay.
TEST_F(Entity_sheets, ThePageListFlagsKeepTheKernelsBits) {
    CEntityPropertySheet* sheet =
        make_sheet(791, 42, {m_general, m_resources, m_costs}, 60181, &m_item_maker);
    CExtTabCtrl* tabs = sheet->GetExtTabCtrl();
    SToolbarStatistics* stats = tabs->GetStatistics();
    stats->personalize = 1;
    for (std::uint64_t id : {m_general, m_costs})
        stats->SetPageInfo(static_cast<std::int32_t>(id), 0,
                           SPageStat{SPageStat::AUTO | SPageStat::AUTO_OFFERED});
    std::vector<Page_list_record> records;
    tabs->FillPageList(records);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].flags, DWORD(SPageStat::AUTO | SPageStat::AUTO_OFFERED));
    EXPECT_EQ(records[1].flags, DWORD(SPageStat::AUTO)) << "a page without a record lists as shown by use";
    records[0].flags = SPageStat::HIDDEN;
    records[1].flags = 0; // left without a record
    tabs->ApplyPageVisibilityFlags(records);
    SPageStat stat;
    ASSERT_TRUE(stats->GetPageInfo(static_cast<std::int32_t>(m_general), 0, stat));
    EXPECT_EQ(stat.flags, SPageStat::HIDDEN | SPageStat::AUTO_OFFERED);
    EXPECT_FALSE(tabs->IsTabVisible(0));
    EXPECT_FALSE(tabs->IsTabVisible(1)) << "a page of an item without a record is not offered";
    EXPECT_TRUE(tabs->IsTabVisible(2));
    EXPECT_TRUE(tabs->HasMenuTab());
}

// Which pages a rebuild offers, by the flags of their records, while the feature is on; a page that
// shows no item of the kernel counts as one without a record.
TEST_F(Entity_sheets, ARebuildOffersThePagesTheUserOrTheRulesShow) {
    CEntityPropertySheet* sheet = personalized_sheet(792, 44, {m_general, m_resources, m_costs}, 60182);
    CExtTabCtrl* tabs = sheet->GetExtTabCtrl();
    SToolbarStatistics* stats = tabs->GetStatistics();
    const auto resources = static_cast<std::int32_t>(m_resources);
    struct Case {
        const char* what;
        int flags; // -1: no record
        bool offered;
    };
    const Case cases[] = {
        {"no record", -1, false},
        {"shown by the user", SPageStat::SHOWN, true},
        {"shown by the user, whatever the rules say", SPageStat::SHOWN | SPageStat::HIDDEN, true},
        {"hidden by the user", SPageStat::HIDDEN | SPageStat::AUTO_OFFERED, false},
        {"by use, not offered", SPageStat::AUTO, false},
        {"by use and offered", SPageStat::AUTO | SPageStat::AUTO_OFFERED, true},
        {"offered, not by use", SPageStat::AUTO_OFFERED, false},
    };
    for (const Case& c : cases) {
        if (c.flags < 0)
            stats->page_states.erase(resources);
        else
            stats->page_states[resources] = c.flags;
        sheet->PutPages(0);
        EXPECT_EQ(tabs->IsTabVisible(1) != FALSE, c.offered) << c.what;
        EXPECT_EQ(tabs->HasHiddenPages() != FALSE, !c.offered) << c.what;
    }
    // Pages that show no item of the kernel are not offered whatever their records say: the first one
    // shows alone.
    stats->page_states[resources] = SPageStat::SHOWN;
    CEntityPropertySheet* plain = make_sheet(793, 44, {m_general, m_resources, m_costs}, 60183);
    EXPECT_TRUE(plain->GetTabCtrl()->IsTabVisible(0)) << "the first page shows when none is offered";
    EXPECT_FALSE(plain->GetTabCtrl()->IsTabVisible(1));
    EXPECT_FALSE(plain->GetTabCtrl()->IsTabVisible(2));
}

// The page that comes forward at a rebuild: a page new to it, unless the caller keeps the active one;
// else the page last active for the item type, brought back when only the rules had hidden it.
TEST_F(Entity_sheets, ARebuildBringsForwardANewPageOrTheRememberedOne) {
    CEntityPropertySheet* sheet = personalized_sheet(794, 45, {m_general, m_resources}, 60184);
    CExtTabCtrl* tabs = sheet->GetExtTabCtrl();
    SToolbarStatistics* stats = tabs->GetStatistics();
    const long type = tabs->GetItemTypeId();
    tabs->ActivatePage(1);
    stats->SetPageInfo(static_cast<std::int32_t>(m_costs), 0,
                       SPageStat{SPageStat::AUTO | SPageStat::AUTO_OFFERED});
    tabs->AddEnabledPage(m_costs);
    tabs->PutPages(0, TRUE);
    EXPECT_EQ(tabs->GetActivePageId(), m_resources) << "kept: the new page stays behind";
    tabs->ResetContent(0);
    for (std::uint64_t id : {m_general, m_resources})
        tabs->AddEnabledPage(id);
    tabs->PutPages(0);
    tabs->ActivatePage(1);
    tabs->AddEnabledPage(m_costs);
    tabs->PutPages(0);
    EXPECT_EQ(tabs->GetActivePageId(), m_costs) << "the page that came with the rebuild";

    struct Case {
        const char* what;
        int flags;
        bool back;
    };
    const Case cases[] = {
        {"hidden by the rules", SPageStat::AUTO, true},
        {"hidden by the user", SPageStat::HIDDEN, false},
    };
    for (const Case& c : cases) {
        tabs->ActivatePage(0);
        stats->page_states[static_cast<std::int32_t>(m_costs)] = c.flags;
        stats->SetActivePageForType(m_costs, type);
        tabs->PutPages(0, TRUE);
        EXPECT_EQ(tabs->IsTabVisible(2) != FALSE, c.back) << c.what;
        EXPECT_EQ(tabs->GetActivePageId() == m_costs, c.back) << c.what;
    }
}

// A page fills the page area when it is the only one and asks for it, but not while pages are hidden:
// the menu tab must stay in reach of the row.
TEST_F(Entity_sheets, TheOnlyPageFillsTheAreaUnlessPagesAreHidden) {
    CEntityPropertySheet* sheet = personalized_sheet(796, 46, {m_general, m_resources}, 60186);
    CExtTabCtrl* tabs = sheet->GetExtTabCtrl();
    CVQPage* page = tabs->GetPage(0);
    page->SetMaximizeWhenOnlyActive(TRUE);
    EXPECT_FALSE(tabs->ShouldPageMaximize(page)) << "two pages show";
    tabs->SetPageVisible(m_resources, FALSE);
    EXPECT_EQ(tabs->GetVisiblePageCount(), 1);
    EXPECT_FALSE(tabs->ShouldPageMaximize(page)) << "a page is hidden";
    tabs->GetStatistics()->personalize = 0;
    sheet->PutPages(0);
    tabs->ShowPage(1, FALSE);
    EXPECT_TRUE(tabs->ShouldPageMaximize(page));
    page->SetMaximizeWhenOnlyActive(FALSE);
    EXPECT_FALSE(tabs->ShouldPageMaximize(page));
    tabs->SetMaximizePages(TRUE);
    EXPECT_TRUE(tabs->ShouldPageMaximize(page)) << "the control's own switch";
}

// Pages bound to no context show the item the script variable "data" holds.
TEST_F(Entity_sheets, PagesWithoutContextShowTheItemOfTheDataVariable) {
    CEntityPropertySheet* sheet = make_sheet(795, 43, {m_general}, 60191);
    CExtTabCtrl* tabs = sheet->GetExtTabCtrl();
    kernel::script::Script_machine& machine = kernel::script::Script_machine::current();
    qItem* item = m_items.front();
    struct Case {
        const char* what;
        kernel::script::Value value;
        bool server;
    };
    const Case cases[] = {
        {"an item", kernel::binding::item_value(item), true},
        {"a text", kernel::script::Value::from_text("Generale"), false},
        {"nothing", kernel::script::Value(), false},
    };
    for (const Case& c : cases) {
        *machine.global_slot("data") = c.value;
        CFitServer* server = tabs->get_data_server_for_non_context_toolbar();
        EXPECT_EQ(server != nullptr, c.server) << c.what;
        if (c.server)
            EXPECT_EQ(server, CEntityDocItem::FindItemCommunicator(item)) << c.what;
    }
    *machine.global_slot("data") = kernel::script::Value();
    CEntityDocItem::RemoveItemCommunicator(item);
}

TEST_F(Entity_sheets, UseIsCountedAfterTheDelaysAndTheActivePageIsKeptPerItemType) {
    CEntityPropertySheet* sheet =
        make_sheet(713, 14, {m_general, m_resources, m_costs}, 60133, &m_item_maker);
    CExtTabCtrl* tabs = sheet->GetExtTabCtrl();
    SToolbarStatistics* stats = tabs->GetStatistics();
    ASSERT_NE(stats, nullptr);
    const auto uses = [&](std::uint64_t id) {
        const auto it = stats->page_uses.find(static_cast<std::int32_t>(id));
        return it != stats->page_uses.end() ? it->second : 0;
    };

    // Nothing is counted while the statistics do not collect.
    stats->autodetect = 0;
    tabs->ActivatePage(1);
    tabs->SendMessage(WM_TIMER, CExtTabCtrl::TIMER_ACTIVE_PAGE, 0);
    EXPECT_EQ(uses(m_resources), 0);
    stats->autodetect = 1;
    tabs->SendMessage(WM_TIMER, CExtTabCtrl::TIMER_ACTIVE_PAGE, 0);
    EXPECT_EQ(uses(m_resources), 1);
    tabs->SendMessage(WM_TIMER, CExtTabCtrl::TIMER_ACCESSIBLE_PAGES, 0);
    const auto accessible = [&](std::uint64_t id) {
        const auto it = stats->page_accessible.find(static_cast<std::int32_t>(id));
        return it != stats->page_accessible.end() ? it->second : 0;
    };
    EXPECT_EQ(accessible(m_resources), 1);
    EXPECT_EQ(accessible(m_costs), 0) << "a page never built was not reachable";

    // The timer fires by itself once the page stayed active long enough.
    stats->active_delay = 0;
    stats->accessible_delay = 0;
    tabs->ActivatePage(2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (uses(m_costs) == 0 && std::chrono::steady_clock::now() < deadline)
        win32::pump_messages();
    EXPECT_EQ(uses(m_costs), 1);

    // Each item type comes back on the page last active for it: the user's click, which takes the
    // focus along, is remembered; an activation without it is not.
    qEngine_resources& engine = qEngine_resources::instance();
    qType* other_type = engine.get_qtype("s_OtherPageInstance");
    if (other_type == nullptr)
        other_type = engine.create_type(0x40480007, "s_OtherPageInstance");
    qItem* other = engine.create_item(nullptr, other_type);
    m_items.push_back(other);
    const auto show = [&](qItem* item) {
        for (int i = 0; i < tabs->GetPageCount(); ++i)
            static_cast<CEntitySheetPage*>(tabs->GetPage(i))->Rebind(item);
    };
    show(m_items.front());
    tabs->ActivateTab(2, TRUE, TRUE, 0);
    show(other);
    tabs->ActivateTab(0, TRUE, TRUE, 0);
    tabs->ActivateTab(1, TRUE, FALSE, 0);
    show(m_items.front());
    sheet->PutPages(0);
    EXPECT_EQ(tabs->GetActivePageId(), m_costs);
    show(other);
    sheet->PutPages(0);
    EXPECT_EQ(tabs->GetActivePageId(), m_general);
}

TEST_F(Entity_sheets, ASheetShownForEditComesIntoViewOnlyWhileThePanelsAreOn) {
    const int saved_mode = GetUIMode();
    CEntityPropertySheet* sheet = make_sheet(811, 14, {m_general}, 60133);
    m_frame->ShowControlBar(sheet, FALSE, FALSE);
    struct Case {
        const char* what;
        int mode;
        long key;
        bool shown;
    } cases[] = {
        {"panels off", saved_mode & ~2, 14, false},
        {"no sheet of that key", saved_mode | 2, 15, false},
        {"the sheet of the key", saved_mode | 2, 14, true},
    };
    for (const Case& c : cases) {
        SetUIMode(c.mode);
        EXPECT_EQ(m_frame->ShowSheetForEdit(c.key), c.shown) << c.what;
        EXPECT_EQ((sheet->GetStyle() & WS_VISIBLE) != 0, c.shown) << c.what;
    }
    SetUIMode(saved_mode);
}

// Every way in by key (a script's, a chart's, a grid's, the debugger grid's properties entry) shows the
// sheet only while the panels are on, and only a live sheet of the key; hiding leaves the dock in that
// mode alone.
TEST_F(Entity_sheets, EveryWayInByKeyShowsASheetOnlyWhileThePanelsAreOn) {
    const int saved_mode = GetUIMode();
    CEntityPropertySheet* sheet = make_sheet(812, 18, {m_general}, 60135);
    const std::vector<std::pair<const char*, std::function<void(long)>>> ways = {
        {"ShowEntityPropertySheet", [&](long key) { m_frame->ShowEntityPropertySheet(key, TRUE); }},
        {"ShowSheetById", [&](long key) { m_frame->ShowSheetById(key, TRUE); }},
        {"ActivatePanelById", [&](long key) { m_frame->ActivatePanelById(key); }},
        {"ShowDesktopBar", [&](long key) { m_frame->ShowDesktopBar(key); }},
    };
    struct Case {
        const char* what;
        int mode;
        long key;
        bool shown;
    } const cases[] = {
        {"panels off", saved_mode & ~2, 18, false},
        {"no sheet of that key", saved_mode | 2, 19, false},
        {"the sheet of the key", saved_mode | 2, 18, true},
    };
    for (const auto& [name, way] : ways)
        for (const Case& c : cases) {
            SetUIMode(saved_mode);
            m_frame->ShowControlBar(sheet, FALSE, FALSE);
            SetUIMode(c.mode);
            way(c.key);
            EXPECT_EQ((sheet->GetStyle() & WS_VISIBLE) != 0, c.shown) << name << ": " << c.what;
        }
    SetUIMode(saved_mode | 2);
    EXPECT_EQ(m_frame->ActivatePanelById(18), 1);
    EXPECT_EQ(m_frame->ActivatePanelById(19), 0);
    EXPECT_TRUE(m_frame->ShowSheetById(18, FALSE));
    EXPECT_EQ(sheet->GetStyle() & WS_VISIBLE, 0u);
    SetUIMode(saved_mode & ~2);
    m_frame->ShowControlBar(sheet, TRUE, FALSE);
    EXPECT_FALSE(m_frame->HideDockingBar(sheet)) << "outside the panels nothing is hidden";
    EXPECT_NE(sheet->GetStyle() & WS_VISIBLE, 0u);
    SetUIMode(saved_mode | 2);
    EXPECT_TRUE(m_frame->HideDockingBar(sheet));
    EXPECT_EQ(sheet->GetStyle() & WS_VISIBLE, 0u);
    SetUIMode(saved_mode);
}

TEST_F(Entity_sheets, CaptionButtonIconsFollowThePlaceOfTheBar) {
    const int saved_mode = GetUIMode();
    SetUIMode(saved_mode | 2);
    CEntityPropertySheet* sheet = make_sheet(801, 12, {m_general, m_resources}, 60131);
    struct Case {
        const char* what;
        bool floating;
        bool pinned;
        DWORD docking_style;
        bool floated_by_user;
        UINT normal, pressed;
    };
    const Case cases[] = {
        {"docked", false, false, CBRS_ALIGN_RIGHT, false, 385, 386},
        {"floating, pinned", true, true, CBRS_ALIGN_RIGHT, false, 385, 386},
        {"floating from the right", true, false, CBRS_ALIGN_RIGHT, false, 393, 392},
        {"floating from the left", true, false, CBRS_ALIGN_LEFT, false, 391, 402},
        {"floating from the top", true, false, CBRS_ALIGN_TOP, false, 387, 394},
        {"floating from the bottom", true, false, CBRS_ALIGN_BOTTOM, false, 389, 388},
        {"floated by the user", true, false, CBRS_ALIGN_RIGHT, true, 404, 403},
    };
    for (const Case& c : cases) {
        if (c.floating)
            m_frame->PanelFloat(sheet, 1);
        else
            m_frame->PanelDock(sheet, c.docking_style, 1);
        ASSERT_EQ(sheet->IsFloating() != FALSE, c.floating) << c.what;
        sheet->SetPinned(c.pinned);
        sheet->SetDockingStyle(c.docking_style);
        sheet->SetBarStyleEx(VQBS_FLOATED_BY_USER, c.floated_by_user);
        UINT normal = 0, pressed = 0;
        sheet->get_button_icon_ids(normal, pressed);
        EXPECT_EQ(normal, c.normal) << c.what;
        EXPECT_EQ(pressed, c.pressed) << c.what;
    }
    // The caption button stands at the right of the caption and tells what it is for.
    m_frame->PanelDock(sheet, CBRS_ALIGN_LEFT, 1);
    sheet->SetBarStyleEx(VQBS_FLOATED_BY_USER, FALSE);
    sheet->OnPrepareButtons();
    ASSERT_EQ(sheet->GetCaptionButtons().size(), 1u);
    const CRect button = sheet->GetCaptionButtons()[0].rect;
    CRect client;
    sheet->GetClientRect(&client);
    EXPECT_EQ(button, CRect(client.right - 19, 3, client.right - 3, 19));
    TOOLINFOA info{};
    EXPECT_EQ(sheet->OnToolHitTest(button.CenterPoint(), &info), 1);
    EXPECT_STREQ(info.lpszText, "Blooca proprita' barra strumenti");
    EXPECT_EQ(sheet->OnToolHitTest(CPoint(5, 40), &info), -1);
    // Tab options with the 0x1 bit leave the caption out in panel mode; without it the caption shows.
    EXPECT_FALSE(sheet->IsGripperVisible());
    sheet->SetTabOptions(0, 0xC2);
    EXPECT_TRUE(sheet->IsGripperVisible());
    sheet->ActualizeTabs();
    if (const std::string dir = shot_folder(); !dir.empty()) {
        m_frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(win32::save_window_png(m_hwnd, (dir + "/entity_property_sheet.png").c_str()));
    }
    SetUIMode(saved_mode);
}

TEST_F(Entity_sheets, SetUpOffersTheBarPageAndReappliesTheRecord) {
    CEntityPropertySheet* sheet = make_sheet(901, 13, {m_general, m_resources}, 60141);
    CModalSheet setup(Multi_tab_ctrl_info{}, "Setup");
    sheet->AddSetupPages(&setup);
    ASSERT_EQ(setup.GetTabCtrl()->GetPageCount(), 1);
    EXPECT_EQ(setup.GetTabCtrl()->GetTabText(0), " Bar ");
    sheet->SetTitle("Nuovo titolo");
    sheet->OnAcceptNewSetup();
    EXPECT_EQ(record(901).title.str(), "Nuovo titolo") << "saved before it is applied again";
    EXPECT_EQ(tabs_of(sheet), (std::vector<std::uint64_t>{m_general, m_resources}));
}

// The run-time pages of the program over one page template.
class Template_page_maker : public CPageCreator {
public:
    Template_page_maker(CVQSuperDoc* document, std::int32_t dialog)
        : m_document(document), m_dialog(dialog) {}
    CVQPage* CreatePage(std::uint64_t, CString& caption) override {
        caption = "Generale";
        CPageTemplate page;
        page.name = "Generale";
        page.dialog_id = m_dialog;
        return new CEntitySheetPage(page, nullptr, m_document);
    }

private:
    CVQSuperDoc* m_document;
    std::int32_t m_dialog;
};

TEST_F(Entity_sheets, ThePageDefinitionCommandExploresThePageTypeOfTheActivePage) {
    // The page types of a repository of its own, gone with it at the end.
    constexpr int origin = 13;
    qEngine_resources& engine = qEngine_resources::instance();
    ASSERT_EQ(engine.get_qtype("PageType"), nullptr);
    struct Unload {
        ~Unload() { qEngine_resources::instance().unload(origin); }
    } unload;
    qType* type = engine.create_type(0x40480004, "PageType", origin);
    ASSERT_NE(type, nullptr);
    type->add_property("Name", variant::vt_string);
    type->add_property("Id", variant::vt_long);
    qItem* page_type = engine.create_item(nullptr, type, 0, origin);
    page_type->raw_set(type->get_property_no("Id"), variant(static_cast<long>(100321)));
    CEntityPropertySheet* sheet = make_sheet(1720, 18, {m_general}, 60181);
    Template_page_maker maker(m_doc, 100321);
    sheet->GetTabCtrl()->SetPageCreator(&maker);
    sheet->ReloadPagesFromRecord();
    EXPECT_NE(dynamic_cast<CEntitySheetPage*>(sheet->GetTabCtrl()->GetActivePage()), nullptr);
    sheet->SendMessage(WM_COMMAND, CVQPropertySheet::ID_PAGE_DEFINITION, 0);
    EXPECT_EQ(kernel::focus::item_of(vqdoc::focus_activator.last_requested()), page_type);
    sheet->GetTabCtrl()->SetPageCreator(&m_maker);
}

TEST_F(Entity_sheets, ASheetMadeForPanelsStartsClear) {
    const int saved_mode = GetUIMode();
    for (const bool panels : {true, false}) {
        SetUIMode(panels ? saved_mode | 2 : saved_mode & ~2);
        CEntityPropertySheet sheet(m_doc, 1700);
        EXPECT_EQ(sheet.HasLayeredLook(), panels) << panels;
        EXPECT_EQ(sheet.GetAlpha(), panels ? 0.0F : 255.0F) << panels;
    }
    SetUIMode(saved_mode);
}

// A project closing while the program goes on: nothing of it keeps the focus or shows in the sheets.
TEST_F(Entity_sheets, AProjectCloseClearsTheTargetAndPutsTheSheetsAway) {
    const int saved_mode = GetUIMode();
    SetUIMode(saved_mode | 2);
    CEntityPropertySheet* sheet = make_sheet(1710, 17, {m_general}, 60171);
    m_frame->PanelDock(sheet, CBRS_ALIGN_LEFT, 1);
    ASSERT_TRUE(sheet->IsVisible());
    CFitServer target;
    vqdoc::focus_activator.set_target_word(&target);
    iSelection_set::instance().add(Selected_item());
    m_frame->ResetForProjectClose(0x10000);
    EXPECT_EQ(vqdoc::focus_activator.target_word(), nullptr);
    EXPECT_EQ(iSelection_set::instance().count(), 0u);
    EXPECT_FALSE(sheet->IsVisible());
    SetUIMode(saved_mode);
}

TEST_F(Entity_sheets, OnlyTheMainSheetOffersTheAutoHidePage) {
    struct Case {
        long key;
        std::vector<std::string> captions;
    };
    const Case cases[] = {{12, {" Bar "}}, {CEntityPropertySheet::MAIN_SHEET_KEY, {"Auto hide", " Bar "}}};
    UINT bar_id = 60150;
    for (const Case& c : cases) {
        CEntityPropertySheet* sheet =
            make_sheet(950 + static_cast<std::uint64_t>(c.key), c.key, {m_general}, bar_id++);
        CModalSheet setup(Multi_tab_ctrl_info{}, "Setup");
        sheet->AddSetupPages(&setup);
        std::vector<std::string> got;
        for (int i = 0; i < setup.GetTabCtrl()->GetPageCount(); ++i)
            got.push_back(static_cast<const char*>(setup.GetTabCtrl()->GetTabText(i)));
        EXPECT_EQ(got, c.captions) << c.key;
    }
}

TEST_F(Entity_sheets, TheFrameKeepsItsSheetsInLineWithTheCurrentDocumentsRecords) {
    Bar_layout_record kept = Bar_layout_record::made_here();
    kept.id = 1301;
    kept.key = 31;
    kept.pages = {Layout_pair{m_general, 0}};
    Bar_layout_record floated = kept;
    floated.id = 1302;
    floated.key = 32;
    Bar_layout_record dropped = kept;
    dropped.id = 1303;
    dropped.key = 33;
    m_doc->GetBarLayoutRecords() = {kept, floated, dropped};
    m_frame->RefreshSheets();
    EXPECT_EQ(m_frame->FindEntityPropertySheet(31), nullptr) << "no current document: nothing made";

    m_frame->SetActiveDocument(m_doc, true);
    m_frame->RefreshSheets();
    CEntityPropertySheet* a = m_frame->FindEntityPropertySheet(31);
    CEntityPropertySheet* b = m_frame->FindEntityPropertySheet(32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(m_frame->FindEntityPropertySheet(33), nullptr);
    EXPECT_FALSE(CVQBar::IsBarsLoading()) << "bar loading ends with the refresh";

    // A sheet the user floated by command, and one whose record went, are deleted; the rest stays.
    b->SetBarStyleEx(VQBS_FLOATED_BY_USER, TRUE);
    m_doc->GetBarLayoutRecords().pop_back();
    m_frame->RemoveObsoleteSheets();
    EXPECT_EQ(m_frame->FindEntityPropertySheet(31), a);
    EXPECT_EQ(m_frame->FindEntityPropertySheet(32), nullptr);
    EXPECT_EQ(m_frame->FindEntityPropertySheet(33), nullptr);

    // Its command shows and hides a sheet outside the panel mode.
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(a->GetSafeHwnd()));
    const bool shown = a->IsVisible();
    m_frame->SendMessage(WM_COMMAND, id);
    EXPECT_NE(a->IsVisible(), shown);
    m_frame->SendMessage(WM_COMMAND, id);
    EXPECT_EQ(a->IsVisible(), shown);

    // The state of every sheet reaches its record.
    a->SetTitle("Salvata");
    m_frame->UpdateDocumentSheets(m_doc);
    EXPECT_EQ(record(1301).title.str(), "Salvata");

    m_frame->DeleteAllSheets();
    EXPECT_EQ(m_frame->FindEntityPropertySheet(31), nullptr);
    m_frame->SetActiveDocument(m_doc, false);
}

TEST_F(Entity_sheets, ASheetIsDockedAtItsEdgeAndComesBackWhereItWasSaved) {
    CEntityPropertySheet* sheet = sheet_of_fresh_record(1401, 41);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->IsVisible());
    EXPECT_FALSE(sheet->IsFloating());
    ASSERT_NE(sheet->m_pDockBar, nullptr) << "docked nowhere";
    EXPECT_EQ(sheet->m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_LEFT);
    CRect bar, client;
    sheet->GetWindowRect(&bar);
    ::GetWindowRect(m_frame->m_hWndMDIClient, &client);
    EXPECT_GT(bar.Width(), 0);
    EXPECT_LE(bar.right, client.left) << "the project's windows keep the rest of the frame";

    // Moved to the right edge, saved, and made again from its record: it docks at the right again.
    m_frame->DockControlBar(sheet, AFX_IDW_DOCKBAR_RIGHT);
    m_frame->UpdateDocumentSheets(m_doc);
    EXPECT_EQ(record(1401).dock_placement[1], AFX_IDW_DOCKBAR_RIGHT);
    m_frame->DeleteAllSheets();
    m_frame->RefreshSheets();
    sheet = m_frame->FindEntityPropertySheet(41);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->m_pDockBar, nullptr);
    EXPECT_EQ(sheet->m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_RIGHT);
    m_frame->SetActiveDocument(m_doc, false);
}

TEST_F(Entity_sheets, ReloadMakesABarPerRecordOnceAndFindsThemByKeyAfter) {
    Bar_layout_record first = Bar_layout_record::made_here();
    first.id = 1201;
    first.key = 21;
    first.pages = {Layout_pair{m_general, 0}};
    Bar_layout_record second = first;
    second.id = 1202;
    second.key = 22;
    m_doc->GetBarLayoutRecords() = {first, second};
    const UINT next = m_doc->GetNextPropertySheetBarId();
    m_doc->ReloadPropertySheetBars();
    EXPECT_TRUE(is_property_sheet_class_registered());
    WNDCLASSA sheet_class{};
    ASSERT_TRUE(::GetClassInfoA(nullptr, "Velquist Property Sheet", &sheet_class));
    EXPECT_EQ(sheet_class.style, static_cast<UINT>(CS_GLOBALCLASS));
    // The control bars' class paints no background and has no class style from the first reload on.
    WNDCLASSA bar_class{};
    ASSERT_TRUE(::GetClassInfoA(nullptr, AFX_WNDCONTROLBAR, &bar_class));
    EXPECT_EQ(bar_class.hbrBackground, nullptr);
    EXPECT_EQ(bar_class.style, 0u);
    CEntityPropertySheet* a = find_entity_property_sheet(m_frame, 21);
    CEntityPropertySheet* b = find_entity_property_sheet(m_frame, 22);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(a->GetSafeHwnd()), static_cast<int>(next));
    EXPECT_EQ(::GetDlgCtrlID(b->GetSafeHwnd()), static_cast<int>(next + 1));
    EXPECT_TRUE(a->IsCreatedByReload());
    EXPECT_EQ(a->GetItemId(), 1201u);
    EXPECT_EQ(m_doc->GetNextPropertySheetBarId(), next + 2);

    // Again: the same bars, found by their keys; nothing made, the next id unchanged.
    m_doc->ReloadPropertySheetBars();
    EXPECT_EQ(find_entity_property_sheet(m_frame, 21), a);
    EXPECT_FALSE(a->IsCreatedByReload());
    EXPECT_EQ(m_doc->GetNextPropertySheetBarId(), next + 2);
    EXPECT_EQ(a->GetTabCtrl()->GetSetSize(), 1u) << "a record applied again adds no page twice";

    EXPECT_TRUE(is_entity_property_sheet_bar(a));
    auto* far = DYNAMIC_DOWNCAST(CEntityPropertySheet, m_doc->CreatePropertySheetBar(1203, 61000));
    ASSERT_NE(far, nullptr);
    EXPECT_FALSE(far->IsVisible()) << "made hidden";
    EXPECT_FALSE(is_entity_property_sheet_bar(far)) << "outside 60000 to 60999";
    EXPECT_FALSE(is_entity_property_sheet_bar(m_frame->GetControlBar(AFX_IDW_STATUS_BAR)));

    // Its state goes into its record, the thread's run mode put back after.
    a->SetTitle("Aggiornata");
    m_doc->UpdatePropertySheetBar(a);
    EXPECT_EQ(record(1201).title.str(), "Aggiornata");
}

// The new-toolbar command: a toolbar item with its record, and its sheet floated under the next bar
// id, as a pinned panel while the panels are on.
TEST_F(Entity_sheets, ANewToolbarFloatsItsSheetUnderTheNextBarId) {
    qEngine_resources& engine = qEngine_resources::instance();
    if (qType* toolbars = engine.get_qtype("s_Toolbar"); toolbars == nullptr) {
        toolbars = engine.create_type(0x40480006, "s_Toolbar");
        ASSERT_NE(toolbars, nullptr);
        toolbars->add_property("Title", variant::vt_string);
        toolbars->add_property("Key", variant::vt_long);
        toolbars->add_collection("s_PageInstance", m_type->get_type_code());
    }
    const int saved_mode = GetUIMode();
    for (const int mode : {saved_mode & ~2, saved_mode | 2}) {
        SetUIMode(mode);
        const UINT next = m_doc->GetNextPropertySheetBarId();
        const std::size_t records = m_doc->GetBarLayoutRecords().size();
        qItem* made = m_doc->CreateNewToolbar();
        ASSERT_NE(made, nullptr) << mode;
        EXPECT_EQ(m_doc->GetBarLayoutRecords().size(), records + 1) << mode;
        EXPECT_EQ(record(made->GetId()).id, made->GetId()) << mode;
        auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet, m_frame->GetControlBar(next));
        ASSERT_NE(sheet, nullptr) << mode;
        EXPECT_EQ(sheet->GetItemId(), made->GetId()) << mode;
        EXPECT_TRUE(sheet->IsFloating()) << mode;
        EXPECT_EQ(m_doc->GetNextPropertySheetBarId(), next + 1) << mode;
        const bool panels = (mode & 2) != 0;
        EXPECT_EQ(sheet->IsPinned() != FALSE, panels) << mode;
        EXPECT_EQ((sheet->GetBarStyleEx() & 0x1000) != 0, panels) << mode;
        // A bar that is no sheet has no record to remove; the sheet's goes.
        m_doc->RemoveBarLayoutRecord(m_frame->GetControlBar(AFX_IDW_STATUS_BAR));
        EXPECT_EQ(record(made->GetId()).id, made->GetId()) << mode;
        m_doc->RemoveBarLayoutRecord(sheet);
        EXPECT_EQ(record(made->GetId()).id, 0u) << mode;
        EXPECT_TRUE(m_frame->DeleteUserBar(sheet, TRUE));
        qEngine_resources::instance().delete_item(nullptr, made);
    }
    SetUIMode(saved_mode);
}

class Auto_hide_page : public Entity_sheets {
protected:
    void SetUp() override {
        Entity_sheets::SetUp();
        m_sheet = make_sheet(990, CEntityPropertySheet::MAIN_SHEET_KEY, {m_general, m_resources, m_costs},
                             60160, &m_item_maker);
        m_tabs = m_sheet->GetExtTabCtrl();
        m_tabs->SetPageVisible(m_resources, FALSE);
    }
    CPageAutoHidePp* open_page() {
        m_page = std::make_unique<CPageAutoHidePp>(m_tabs, m_doc);
        EXPECT_TRUE(m_page->CreateAsChild(m_frame));
        m_page->MoveWindow(0, 0, 400, 260);
        return m_page.get();
    }
    void TearDown() override {
        if (m_page && m_page->GetSafeHwnd())
            m_page->DestroyWindow();
        m_page.reset();
        Entity_sheets::TearDown();
    }
    // Carries out what the list posted to itself.
    static void pump() {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message != WM_QUIT)
                ::DispatchMessageA(&msg);
    }
    DWORD state(int row) { return m_page->GetRecords()[static_cast<std::size_t>(row)].flags; }
    void click(int x, int row, UINT message = WM_LBUTTONDOWN) {
        m_page->GetList().SendMessage(message, MK_LBUTTON, MAKELPARAM(x, row * 22 + 5));
    }
    CEntityPropertySheet* m_sheet = nullptr;
    CExtTabCtrl* m_tabs = nullptr;
    std::unique_ptr<CPageAutoHidePp> m_page;
};

TEST_F(Auto_hide_page, ListsThePagesWithTheirStates) {
    open_page();
    ASSERT_EQ(m_page->GetRecords().size(), 3u);
    EXPECT_EQ(m_page->GetRecords()[1].caption, "Risorse");
    EXPECT_EQ(state(1), DWORD(CExtTabCtrl::STATE_HIDDEN));
    EXPECT_EQ(state(0), DWORD(CExtTabCtrl::STATE_AUTO)) << "a page never chosen shows by use";
    EXPECT_EQ(m_page->GetList().GetCurSel(), 0);
    EXPECT_FALSE(m_page->IsControlManEnable()) << "the page places its list itself";
    // An owner-drawn list box that measures its rows itself; each row names its page's record.
    CPageAutoHidePp::CAutoHideListBox& list = m_page->GetList();
    EXPECT_EQ(list.GetItemHeight(0), 22);
    EXPECT_NE(list.GetStyle() & LBS_OWNERDRAWFIXED, 0u);
    ASSERT_EQ(list.GetCount(), 3);
    CString text;
    list.GetText(1, text);
    EXPECT_EQ(text, "Risorse:   \tAlways hidden");
    EXPECT_EQ(list.GetItemData(2), DWORD_PTR(2));
    if (const std::string dir = shot_folder(); !dir.empty()) {
        m_page->ShowWindow(SW_SHOW);
        m_page->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(win32::save_window_png(m_page->GetSafeHwnd(), (dir + "/auto_hide_page.png").c_str()));
    }
}

TEST_F(Auto_hide_page, DoubleClickCyclesTheState) {
    open_page();
    struct Case {
        DWORD from;
        DWORD to;
    };
    const Case cases[] = {{0, 1}, {1, 2}, {2, 4}, {4, 1}, {5, 2}};
    for (const Case& c : cases) {
        m_page->GetList().SetRowState(2, c.from);
        click(20, 2);
        click(20, 2, WM_LBUTTONDBLCLK);
        EXPECT_EQ(state(2), c.to) << c.from;
    }
}

TEST_F(Auto_hide_page, DropDownListOverTheStateColumn) {
    open_page();
    click(150, 1);
    EXPECT_EQ(m_page->GetList().GetCurSel(), 1);
    EXPECT_EQ(m_page->GetList().GetCombo(), nullptr) << "left of the state column only selects";

    // Escape leaves the state as it was.
    click(250, 1);
    CPageAutoHidePp::CGridComboBox* combo = m_page->GetList().GetCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetItemData(combo->GetCurSel()), DWORD_PTR(CExtTabCtrl::STATE_HIDDEN));
    combo->SetCurSel(0);
    MSG escape{combo->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(combo->PreTranslateMessage(&escape));
    EXPECT_EQ(state(1), DWORD(CExtTabCtrl::STATE_HIDDEN));
    pump();
    EXPECT_EQ(m_page->GetList().GetCombo(), nullptr) << "the list puts it away";

    // Enter keeps the choice, and only the first ending counts.
    click(250, 1);
    combo = m_page->GetList().GetCombo();
    ASSERT_NE(combo, nullptr);
    combo->SetCurSel(1); // "Auto"
    MSG enter{combo->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(combo->PreTranslateMessage(&enter));
    combo->SetCurSel(0);
    combo->Cancel();
    EXPECT_EQ(state(1), DWORD(CExtTabCtrl::STATE_AUTO));
    pump();

    // The list closing keeps it too.
    click(250, 0);
    combo = m_page->GetList().GetCombo();
    ASSERT_NE(combo, nullptr);
    combo->SetCurSel(2); // "Always hidden"
    m_page->GetList().SendMessage(WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(combo->GetSafeHwnd()), CBN_CLOSEUP),
                                  reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
    EXPECT_EQ(state(0), DWORD(CExtTabCtrl::STATE_HIDDEN));
    pump();
}

TEST_F(Auto_hide_page, PresetButtonsNeedBothActions) {
    struct Case {
        const char* save;
        const char* reset;
        bool enabled;
    };
    const Case cases[] = {
        {"", "", false}, {"x = 1", "", false}, {"", "x = 1", false}, {"x = 1", "x = 2", true}};
    for (const Case& c : cases) {
        m_doc->SetPagesVisibilityPresetActions(c.save, c.reset);
        open_page();
        EXPECT_EQ(m_page->GetDlgItem(CPageAutoHidePp::IDC_RESET)->IsWindowEnabled() != FALSE, c.enabled)
            << c.save;
        EXPECT_EQ(m_page->GetDlgItem(CPageAutoHidePp::IDC_SAVE_DEFAULT)->IsWindowEnabled() != FALSE,
                  c.enabled)
            << c.reset;
        m_page->DestroyWindow();
    }
}

TEST_F(Auto_hide_page, OkWritesTheStatesAndThePersonalizeFlag) {
    open_page();
    m_page->GetList().SetRowState(0, CExtTabCtrl::STATE_HIDDEN);
    m_page->GetList().SetRowState(1, CExtTabCtrl::STATE_SHOWN);
    ::CheckDlgButton(m_page->GetSafeHwnd(), CPageAutoHidePp::IDC_PERSONALIZE, BST_CHECKED);
    EXPECT_TRUE(m_tabs->IsTabVisible(0)) << "nothing changes before OK";
    m_page->OnOK();
    EXPECT_FALSE(m_tabs->IsTabVisible(0));
    EXPECT_TRUE(m_tabs->IsTabVisible(1));
    EXPECT_EQ(m_tabs->GetStatistics()->personalize, 1);
}

// "Options..." shows the tab control's three auto-hiding values; OK writes what the user set back at
// once, Cancel leaves them.
std::function<void(HWND)> g_answer_options;

void CALLBACK answer_options(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = ::FindWindowA(nullptr, "Options");
    if (dialog == nullptr || !g_answer_options)
        return;
    ::KillTimer(nullptr, id);
    auto answer = std::move(g_answer_options);
    g_answer_options = nullptr;
    answer(dialog);
}

TEST_F(Auto_hide_page, OptionsEditTheTabControlsAutoHidingValues) {
    SToolbarStatistics* stats = m_tabs->GetStatistics();
    ASSERT_NE(stats, nullptr);
    const struct {
        UINT end;
        const char *typed_hide, *typed_show;
        const char* shown; // the values the dialog opened with
        int autodetect, hide, show;
    } cases[] = {{IDOK, "12", "5", "20/3", 1, 12, 5}, {IDCANCEL, "40", "9", "12/5", 1, 12, 5}};
    stats->autodetect = 0;
    stats->hide_after = 20;
    stats->show_after = 3;
    for (const auto& c : cases) {
        open_page();
        ASSERT_TRUE(m_page->GetDlgItem(CPageAutoHidePp::IDC_OPTIONS)->IsWindowEnabled());
        std::string shown;
        g_answer_options = [&](HWND dialog) {
            char text[16] = {};
            ::GetDlgItemTextA(dialog, 1289, text, sizeof text);
            shown = text;
            ::GetDlgItemTextA(dialog, 1006, text, sizeof text);
            shown += std::string("/") + text;
            ::CheckDlgButton(dialog, 1288, BST_CHECKED);
            if (const std::string dir = shot_folder(); !dir.empty() && c.end == IDOK) {
                ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                EXPECT_TRUE(win32::save_window_png(dialog, (dir + "/auto_hide_options.png").c_str()));
            }
            ::SetDlgItemTextA(dialog, 1289, c.typed_hide);
            ::SetDlgItemTextA(dialog, 1006, c.typed_show);
            ::SendMessageA(dialog, WM_COMMAND, c.end, 0);
        };
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, answer_options);
        m_page->SendMessage(WM_COMMAND, MAKEWPARAM(CPageAutoHidePp::IDC_OPTIONS, BN_CLICKED),
                            reinterpret_cast<LPARAM>(m_page->GetDlgItem(CPageAutoHidePp::IDC_OPTIONS)->GetSafeHwnd()));
        ::KillTimer(nullptr, timer);
        EXPECT_FALSE(g_answer_options) << "the options were not shown";
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(stats->autodetect, c.autodetect);
        EXPECT_EQ(stats->hide_after, c.hide);
        EXPECT_EQ(stats->show_after, c.show);
        m_page->DestroyWindow();
    }
}

// Scripts steer the sheets by key: hidden and shown, docked on an edge (an unknown edge is error 19), their
// focus state read, and a key with no sheet yet remembered for when its sheet is made.
TEST_F(Entity_sheets, PanelsByKeyReachALiveSheetOnlyInPanelMode) {
    CEntityPropertySheet* tasks = make_sheet(831, 31, {m_general}, 60141);
    CEntityPropertySheet* notes = make_sheet(832, 32, {m_costs}, 60142);
    CVQMDIFrame& library = *m_frame; // the frame library reaches the panels through these
    const auto shown = [](CControlBar* bar) { return (bar->GetStyle() & WS_VISIBLE) != 0; };
    const int saved_mode = GetUIMode();
    SetUIMode(saved_mode & ~2);
    library.PanelHide(31L);
    EXPECT_TRUE(shown(tasks)) << "outside panel mode nothing happens";
    EXPECT_FALSE(library.ToggleDockBar(31L, 1));

    SetUIMode(saved_mode | 2);
    library.PanelHide(31L);
    library.PanelHide(32L); // nothing takes the place the first one would come back to
    EXPECT_FALSE(shown(tasks));
    EXPECT_FALSE(shown(notes));
    EXPECT_FALSE(library.ToggleDockBar(0L, 1)) << "key 0";
    EXPECT_FALSE(library.ToggleDockBar(99L, 1)) << "no sheet has the key";
    EXPECT_TRUE(library.ToggleDockBar(31L, 1)) << "a hidden sheet floats";
    EXPECT_TRUE(shown(tasks));
    EXPECT_TRUE(tasks->IsFloating());
    library.PanelPin(31L, TRUE);
    EXPECT_TRUE(tasks->IsPinned());
    library.PanelDock(32L, CBRS_ALIGN_LEFT, DOCK_AREA_SECOND);
    ASSERT_NE(notes->m_pDockBar, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(notes->m_pDockBar->GetSafeHwnd()), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(notes->GetDockArea(), DOCK_AREA_SECOND);
    library.PanelFloat(32L, 4);
    EXPECT_TRUE(notes->IsFloating());
    library.PanelDock(99L, CBRS_ALIGN_LEFT, DOCK_AREA_FIRST); // no sheet: nothing

    CRureVevChildFrame* child = open_child("Cantiere");
    ASSERT_NE(child, nullptr);
    ::SetFocus(tasks->GetSafeHwnd());
    EXPECT_FALSE(library.ToggleDockBar(31L, 1)) << "a shown sheet is put away";
    EXPECT_FALSE(shown(tasks));
    EXPECT_EQ(::GetFocus(), child->GetSafeHwnd()) << "the keyboard is back in the window";
    SetUIMode(saved_mode);
}

TEST_F(Entity_sheets, TwoPanelsOfAnEdgeShareItWhenTheBarsChangeAndKeepTheirShare) {
    CEntityPropertySheet* tasks = make_sheet(841, 41, {m_general}, 60151);
    CEntityPropertySheet* notes = make_sheet(842, 42, {m_costs}, 60152);
    const int saved_mode = GetUIMode();
    SetUIMode(saved_mode | 2);
    m_frame->PanelDock(tasks, CBRS_ALIGN_LEFT, DOCK_AREA_FIRST);
    m_frame->PanelDock(notes, CBRS_ALIGN_LEFT, DOCK_AREA_SECOND);
    m_frame->RecalcLayout();
    const int edge = m_frame->GetDockingAreaSize(tasks->m_pDockBar).cy;
    ASSERT_GT(edge, 300);
    tasks->SetDockedSize(FALSE, CSize(tasks->GetDockedSize(FALSE).cx, 250), TRUE);
    notes->SetDockedSize(FALSE, CSize(notes->GetDockedSize(FALSE).cx, 30), TRUE);
    for (int round = 0; round < 2; ++round) {
        // The sheets were loaded again: the frame library lets the layout go.
        m_frame->LockRecalcBarsLayout(true);
        m_frame->LockRecalcBarsLayout(false);
        EXPECT_EQ(tasks->GetDockedSize(FALSE).cy, 250) << round;
        EXPECT_EQ(notes->GetDockedSize(FALSE).cy, edge - 250) << round;
    }
    SetUIMode(saved_mode & ~2);
    notes->SetDockedSize(FALSE, CSize(notes->GetDockedSize(FALSE).cx, 30), TRUE);
    m_frame->AdjustVerticalBarsSizes(0, FALSE);
    EXPECT_EQ(notes->GetDockedSize(FALSE).cy, 30) << "outside panel mode nothing changes";
    SetUIMode(saved_mode);
}

TEST_F(Entity_sheets, ASheetDeletedOnItsOwnTakesItsRecordTheFramesOwnDeletionsKeepThem) {
    // The project is active first: activating it makes its sheets afresh from their records.
    m_frame->SetActiveDocument(m_doc, true);
    make_sheet(851, 51, {m_general}, 60161);
    CEntityPropertySheet* gone = make_sheet(852, 52, {m_costs}, 60162);
    EXPECT_TRUE(m_frame->DeleteUserBar(gone, TRUE));
    EXPECT_EQ(record(852).id, 0u) << "the deleted sheet's record went with it";
    EXPECT_EQ(record(851).id, 851u);
    m_frame->DeleteAllSheets();
    EXPECT_EQ(m_frame->FindEntityPropertySheet(51), nullptr);
    EXPECT_EQ(record(851).id, 851u) << "the frame's own deletion keeps what the user arranged";
}

TEST_F(Entity_sheets, ItsCommandBringsAHiddenSheetBackAcrossTheRowItShares) {
    CEntityPropertySheet* tasks = make_sheet(861, 61, {m_general}, 60171);
    CEntityPropertySheet* notes = make_sheet(862, 62, {m_costs}, 60172);
    const int saved_mode = GetUIMode();
    SetUIMode(saved_mode & ~2);
    m_frame->DockControlBar(CBRS_ALIGN_LEFT, tasks, 0, 0);
    m_frame->DockControlBar(CBRS_ALIGN_LEFT, notes, 0, 1);
    m_frame->RecalcLayout();
    ASSERT_NE(notes->m_pDockBar, nullptr);
    ASSERT_EQ(notes->m_pDockBar, tasks->m_pDockBar);
    m_frame->ShowControlBar(notes, FALSE, FALSE);
    notes->SetDockedSize(FALSE, CSize(35, notes->GetDockedSize(FALSE).cy), TRUE);
    CRect client;
    notes->m_pDockBar->GetClientRect(&client);
    ASSERT_GT(client.Width(), 35);

    command(60172);
    EXPECT_NE(notes->GetStyle() & WS_VISIBLE, 0u);
    EXPECT_EQ(notes->GetDockedSize(FALSE).cx, client.Width()) << "as wide as the edge";
    command(60172);
    EXPECT_EQ(notes->GetStyle() & WS_VISIBLE, 0u) << "a shown sheet is hidden";
    command(60999); // no bar of that id: nothing
    SetUIMode(saved_mode);
}

TEST_F(Entity_sheets, ScriptsShowHideDockAndFocusSheetsByKey) {
    shell::install_frame_sheet_operations(kernel::script::Script_machine::current().ns().system());
    CEntityPropertySheet* sheet = make_sheet(821, 16, {m_general}, 60134);
    Qvm_interpreter vm;
    const auto run = [&](const std::string& text) {
        kernel::script::Value result;
        const bool ok = vm.Evaluate(result, text, VM_EVALUATE);
        return ok ? kernel::script::to_long(result) : -1000 - (vm.GetLastError() ? vm.GetLastError()->code() : 0);
    };
    const auto shown = [&] { return (sheet->GetStyle() & WS_VISIBLE) != 0; };
    run("system.ShowPropertySheet(16, 0)");
    EXPECT_FALSE(shown());
    EXPECT_EQ(run("system.GetPropertySheetFocusState(16)"), 0) << "hidden";
    run("system.ShowPropertySheet(16, 1)");
    EXPECT_TRUE(shown());
    EXPECT_EQ(run("system.GetPropertySheetFocusState(16)"), 1) << "shown, the focus elsewhere";
    EXPECT_EQ(run("system.GetPropertySheetFocusState(0)"), 1) << "key 0";
    EXPECT_EQ(run("system.GetPropertySheetFocusState(99)"), 0) << "no sheet";
    ::SetFocus(sheet->GetSafeHwnd());
    EXPECT_EQ(run("system.GetPropertySheetFocusState(16)"), 2) << "the focus inside";
    EXPECT_EQ(run("system.HidePropertySheet(16)"), 1);
    EXPECT_FALSE(shown());
    EXPECT_EQ(run("system.HidePropertySheet(99)"), 0);

    EXPECT_EQ(run("system.DockPropertySheet(16, 1, 0)"), 1);
    EXPECT_TRUE(shown()) << "docked where it is seen";
    EXPECT_EQ(sheet->GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_TOP));
    EXPECT_EQ(run("system.DockPropertySheet(16, 4, 0)"), -1019) << "style 4";
    EXPECT_EQ(run("system.DockPropertySheet(99, 0, 0)"), 0) << "no sheet";

    const struct {
        long mode, expected;
    } modes[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {7, 7}, {-1, -1}};
    for (const auto& m : modes)
        EXPECT_EQ(shell::dock_mode(m.mode), m.expected) << m.mode;
    const long flags[] = {CBRS_ALIGN_LEFT, CBRS_ALIGN_TOP, CBRS_ALIGN_RIGHT, CBRS_ALIGN_BOTTOM};
    for (long style = 0; style < 4; ++style)
        EXPECT_EQ(shell::dock_style_flag(style), flags[style]);

    // A sheet not made yet: nothing now, the wish kept for it.
    run("system.ShowPropertySheet(17, 1)");
    EXPECT_EQ(m_frame->FindEntityPropertySheet(17), nullptr);
    EXPECT_EQ(run("system.DeletePropertySheet(16)"), 1);
    EXPECT_EQ(m_frame->FindEntityPropertySheet(16), nullptr);
    CEntityPropertySheet::ClearVisibilityOverrides();
}

} // namespace

TEST_F(Main_frame, AProjectMadeFromATemplateIsTheProgramsProjectAsOneOpenedFromAFile) {
    // Projects opened from files belong to the first template, projects made from a template to the
    // second; the idle ticks, the go-tos and a second instance's questions all ask for "the project".
    auto* files = new CMultiDocTemplate(0, RUNTIME_CLASS(CRureVevDoc), RUNTIME_CLASS(CRureVevChildFrame),
                                        RUNTIME_CLASS(CRureVevView));
    auto* templates = new CMultiDocTemplate(0, RUNTIME_CLASS(CRureVevDoc), RUNTIME_CLASS(CRureVevChildFrame),
                                            RUNTIME_CLASS(CRureVevView));
    m_app->AddDocTemplate(files);
    m_app->AddDocTemplate(templates);
    EXPECT_EQ(m_app->GetFirstProjectDocument(), nullptr);
    auto* doc = new CRureVevDoc;
    doc->m_bAutoDelete = FALSE;
    templates->AddDocument(doc);
    m_docs.emplace_back(templates, doc);
    EXPECT_EQ(m_app->GetFirstProjectDocument(), doc);
}

namespace {

// What the windows of the MDI client showed while each sheet went.
HWND g_watched_child = nullptr;
std::vector<bool> g_child_shown_when_sheet_went;
std::vector<bool> g_sheet_shown_when_it_went;

class Watching_sheet : public CEntityPropertySheet {
public:
    using CEntityPropertySheet::CEntityPropertySheet;
    ~Watching_sheet() override {
        g_sheet_shown_when_it_went.push_back(GetSafeHwnd() != nullptr && IsVisible());
        g_child_shown_when_sheet_went.push_back(
            g_watched_child != nullptr &&
            (::GetWindowLongPtrA(g_watched_child, GWL_STYLE) & WS_VISIBLE) != 0);
    }
};

class Document_activation : public Entity_sheets {
protected:
    void SetUp() override {
        Entity_sheets::SetUp();
        g_child_shown_when_sheet_went.clear();
        g_sheet_shown_when_it_went.clear();
        auto* child = new CMDIChildWnd;
        ASSERT_TRUE(child->Create(nullptr, "Uno", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                  CFrameWnd::rectDefault, m_frame));
        g_watched_child = child->GetSafeHwnd();
    }
    void TearDown() override {
        g_watched_child = nullptr;
        Entity_sheets::TearDown();
    }
    CEntityPropertySheet* watching_sheet(std::uint64_t id, long key, UINT bar_id) {
        Bar_layout_record r = Bar_layout_record::made_here();
        r.id = id;
        r.key = key;
        r.pages = {Layout_pair{m_general, 0}};
        return docked_sheet<Watching_sheet>(r, bar_id, m_maker);
    }
    // Two windows of the project from a template of project windows, the project the frame's active one:
    // their frames.
    std::vector<HWND> two_project_windows() {
        auto* windows = new CMultiDocTemplate(0, RUNTIME_CLASS(CRureVevDoc),
                                              RUNTIME_CLASS(CRureVevChildFrame), RUNTIME_CLASS(CRureVevView));
        m_app->AddDocTemplate(windows);
        std::vector<HWND> frames;
        for (int i = 0; i < 2; ++i) {
            CFrameWnd* frame = windows->CreateNewFrame(m_doc, nullptr);
            EXPECT_NE(frame, nullptr);
            if (frame == nullptr)
                break;
            windows->InitialUpdateFrame(frame, m_doc, TRUE);
            frames.push_back(frame->GetSafeHwnd());
        }
        m_frame->SetActiveDocument(m_doc, true);
        return frames;
    }
    // The document no longer open: out of its template and deleted.
    void close_document(CRureVevDoc* doc) {
        const auto it =
            std::find_if(m_docs.begin(), m_docs.end(), [doc](const auto& p) { return p.second == doc; });
        ASSERT_NE(it, m_docs.end());
        it->first->RemoveDocument(doc);
        m_docs.erase(it);
        delete doc;
    }
};

TEST_F(Document_activation, TheProjectThatLeavesTakesItsSheetsWithItsStateInTheirRecords) {
    m_frame->SetActiveDocument(m_doc, true);
    watching_sheet(1501, 41, 60041)->SetTitle("Tenuta");
    CRureVevDoc* other = open_project("altro.qvp");
    ASSERT_NE(other, nullptr);
    m_frame->SetActiveDocument(other, true);
    EXPECT_EQ(m_frame->GetProjectDocument(), other);
    EXPECT_EQ(m_frame->FindEntityPropertySheet(41), nullptr);
    EXPECT_EQ(record(1501).title.str(), "Tenuta") << "the bar's state reached its record before it went";

    // Left while another project is open: the windows stay on screen as the sheets go.
    watching_sheet(1502, 42, 60042);
    m_frame->SetActiveDocument(other, false);
    EXPECT_EQ(m_frame->GetProjectDocument(), nullptr);
    EXPECT_EQ(m_frame->FindEntityPropertySheet(42), nullptr);

    // The only project leaves: its windows are hidden while the sheets go, then shown again.
    close_document(other);
    m_frame->SetActiveDocument(m_doc, true);
    watching_sheet(1503, 43, 60043);
    m_frame->SetActiveDocument(m_doc, false);
    EXPECT_EQ(m_frame->FindEntityPropertySheet(43), nullptr);
    EXPECT_EQ(g_child_shown_when_sheet_went, (std::vector<bool>{true, true, false}));
    EXPECT_NE(::GetWindowLongPtrA(g_watched_child, GWL_STYLE) & WS_VISIBLE, 0);
}

TEST_F(Document_activation, AProjectThatClosesLeavesOneBlankWindowHiddenSheetsAndTheFramesMenu) {
    install_document_host();
    use_window_menu();
    const std::vector<HWND> frames = two_project_windows();
    ASSERT_EQ(frames.size(), 2u);
    CEntityPropertySheet* sheet = watching_sheet(1601, 51, 60051);
    m_frame->ShowControlBar(sheet, TRUE, FALSE);
    ASSERT_EQ(::GetMenu(m_hwnd), menu_manager.GetDefaultMenu()) << "the project's menus are shown";
    iSelection_set::instance().add(Selected_item{});
    CMDIChildWnd* active = m_frame->MDIGetActive();
    ASSERT_NE(active, nullptr);

    m_frame->ResetForProjectClose(0x10000);
    for (HWND w : frames)
        EXPECT_EQ(::IsWindow(w) != FALSE, w == active->GetSafeHwnd()) << "only the active window stays";
    EXPECT_TRUE(::IsWindow(g_watched_child)) << "a window that shows no view of the project stays";
    char text[64] = {};
    ::GetWindowTextA(active->GetSafeHwnd(), text, sizeof text);
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(sheet->IsVisible());
    EXPECT_EQ(::GetMenu(m_hwnd), m_frame->m_hMenuDefault);
    EXPECT_EQ(iSelection_set::instance().count(), 0u) << "nothing of the closing project stays selected";
    EXPECT_EQ(focus_activator.focused_object(), nullptr);

    // The project's own close reaches the frame the same way: the sheet is hidden before the project
    // lets go of the frame and its sheets go.
    m_frame->ShowControlBar(sheet, TRUE, FALSE);
    ASSERT_TRUE(sheet->IsVisible());
    qarta_archive& archive = qarta_archive::instance();
    const std::uint32_t startup = archive.m_nStartupFlags, state = archive.m_nDocumentState;
    archive.m_nDocumentState |= qarta_archive::doc_loaded;
    m_doc->OnCloseDocument();
    archive.m_nStartupFlags = startup;
    archive.m_nDocumentState = state;
    EXPECT_EQ(m_frame->FindEntityPropertySheet(51), nullptr);
    EXPECT_EQ(g_sheet_shown_when_it_went, std::vector<bool>{false});
    EXPECT_EQ(m_frame->GetProjectDocument(), nullptr);
    menu_manager.SetMenuEntries({});
    menu_manager.create_menus();
}

TEST_F(Document_activation, AProjectThatClosesWhileAnotherWindowIsActiveKeepsOneWindowOfItsOwn) {
    const std::vector<HWND> frames = two_project_windows();
    ASSERT_EQ(frames.size(), 2u);
    m_frame->MDIActivate(CWnd::FromHandle(g_watched_child));
    ASSERT_EQ(m_frame->MDIGetActive()->GetSafeHwnd(), g_watched_child);
    m_frame->ResetForProjectClose(0x10000);
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](HWND w) { return ::IsWindow(w) != FALSE; }), 1)
        << "the project keeps a view while it closes";
    for (HWND w : frames)
        if (::IsWindow(w))
            ::DestroyWindow(w);
    m_frame->SetActiveDocument(m_doc, false);
}

TEST_F(Main_frame, TheMenuBarListsTheRecentFilesBeforeItOpens) {
    m_app->LoadStdProfileSettings(4);
    ASSERT_NE(m_app->m_pRecentFileList, nullptr);
    HMENU bar = ::CreateMenu();
    HMENU file = ::CreatePopupMenu();
    ::AppendMenuA(file, MF_STRING, ID_FILE_MRU_FILE1, "File recenti");
    ::AppendMenuA(file, MF_STRING, ID_APP_EXIT, "Esci");
    ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    auto entry = [&](UINT id) {
        char text[256] = {};
        ::GetMenuStringA(file, id, text, sizeof text, MF_BYCOMMAND);
        return std::string(text);
    };
    m_frame->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    EXPECT_EQ(entry(ID_FILE_MRU_FILE1), "File recenti") << "an empty list keeps the item's own text";

    const std::string first = (m_dir / "Cantiere.qvp").string(), second = (m_dir / "Ponte.qvp").string();
    m_app->m_pRecentFileList->Add(first.c_str());
    m_app->m_pRecentFileList->Add(second.c_str());
    m_frame->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    EXPECT_NE(entry(ID_FILE_MRU_FILE1).find("Ponte.qvp"), std::string::npos) << entry(ID_FILE_MRU_FILE1);
    EXPECT_NE(entry(ID_FILE_MRU_FILE1 + 1).find("Cantiere.qvp"), std::string::npos);
    EXPECT_EQ(::GetMenuItemCount(file), 3) << "the list takes the place of its item";
    ::DestroyMenu(bar);
}

TEST_F(Main_frame, TheIdleTickStaysOutstandingWhileTheKernelServerIsBusy) {
    ASSERT_NE(open_project("/tmp/Cantiere.qvp"), nullptr);
    const std::uint8_t saved = qarta_server.m_nState;
    idle_tick_pending = true;
    qarta_server.m_nState = static_cast<std::uint8_t>(saved | 0x4);
    m_frame->SendMessage(WM_FRAME_IDLE_TICK, 0, 0);
    EXPECT_TRUE(idle_tick_pending) << "no further tick may be posted yet";
    m_frame->SendMessage(WM_TIMER, TIMER_IDLE_TICK, 0);
    MSG msg;
    EXPECT_FALSE(::PeekMessageA(&msg, m_hFrame(), WM_FRAME_IDLE_TICK, WM_FRAME_IDLE_TICK, PM_REMOVE));
    qarta_server.m_nState = static_cast<std::uint8_t>(saved & ~0x4);
    m_frame->SendMessage(WM_FRAME_IDLE_TICK, 0, 0);
    EXPECT_FALSE(idle_tick_pending);
    qarta_server.m_nState = saved;
}

} // namespace

namespace {

TEST_F(Main_frame, AnswersAnotherInstanceAskingForItsDatabase) {
    CRureVevDoc* doc = open_project("/srv/Progetti/Cantiere.qvp");
    ASSERT_NE(doc, nullptr);
    auto ask = [&](const vq_string& first, const vq_string& second, const vq_string& path) {
        std::vector<std::uint8_t> block;
        EXPECT_TRUE(shell::encode_database_request(first, second, path, block));
        COPYDATASTRUCT cds{};
        cds.cbData = static_cast<DWORD>(block.size());
        cds.lpData = block.data();
        return m_frame->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    };
    EXPECT_EQ(ask("pc", "anna", "/srv/db/cantiere.db"), 0) << "a project of no database works on none";

    vqdoc::Database_session& session = doc->GetDatabaseSession();
    session.bind("sqlite", "/srv/db/cantiere.db", nullptr, nullptr);
    session.SetCurrentComputerName("Ufficio-3");
    session.SetCurrentUserName("Anna");
    struct Case {
        const char* name;
        const char *first, *second, *path;
        LRESULT answer;
    };
    const Case cases[] = {
        {"the same login and database", "Ufficio-3", "Anna", "/srv/db/cantiere.db", 1},
        {"in another letter case", "UFFICIO-3", "anna", "/SRV/DB/CANTIERE.DB", 1},
        {"another computer", "Ufficio-4", "Anna", "/srv/db/cantiere.db", 0},
        {"another user", "Ufficio-3", "Bruno", "/srv/db/cantiere.db", 0},
        {"another database", "Ufficio-3", "Anna", "/srv/db/ponte.db", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ask(c.first, c.second, c.path), c.answer) << c.name;
    session.unbind();
}

// With desktops on the MDI client becomes the icon set of the desktop source: read on the item the
// document's scripts take as their data, in the look the desktop presentation sets, its cells flowing
// down columns without scroll bars, and the client's own procedure given back when desktops go.
TEST_F(Main_frame, WithDesktopsTheClientIsTheIconSetOfTheSourceReadOnTheScriptData) {
    constexpr int origin = 14;
    qEngine_resources& engine = qEngine_resources::instance();
    struct Unload {
        ~Unload() { qEngine_resources::instance().unload(origin); }
    } unload;
    qType* work = engine.create_type(0x40480009, "s_DeskWork", origin);
    work->add_property("Name", variant::vt_string);
    qType* data_type = engine.create_type(0x4048000A, "s_DeskData", origin);
    data_type->add_collection("Works", work->get_type_code());
    qItem* data = engine.create_item(nullptr, data_type, 0, origin);
    qCollection* works = data->get_collection("Works");
    ASSERT_NE(works, nullptr);
    for (const char* name : {"Scavo", "Getto", "Armatura"})
        works->CreateNewElement(nullptr)->raw_set(work->get_property_no("Name"), variant(vq_string(name)));
    m_frame->MoveWindow(0, 0, 900, 600);
    CRureVevDoc* doc = open_project("scrivania.qvp");
    ASSERT_NE(doc, nullptr);
    Qvm_interpreter* vm = doc->GetBasicInterpreter();
    ASSERT_NE(vm, nullptr);
    vm->SetDataRef(kernel::binding::item_object(data));
    const HWND client = m_frame->m_hWndMDIClient;
    const LONG_PTR client_proc = ::GetWindowLongPtrA(client, GWLP_WNDPROC);
    desktops::set_texts(doc, {"self.Works", "_ppActionOnItemDblClick = \"self.Name = \"\"aperto\"\"\""});
    // A document that holds the set-up back has desktops on and nothing of them made.
    doc->BlockDesktopSetup(true);
    m_frame->SetActiveDocument(doc, true);
    EXPECT_TRUE(g_DesktopManager.IsEnabled());
    EXPECT_EQ(g_DesktopManager.GetDesktopList(), nullptr);
    m_frame->SetActiveDocument(doc, false);
    doc->BlockDesktopSetup(false);
    m_frame->SetActiveDocument(doc, true);
    ASSERT_TRUE(g_DesktopManager.IsEnabled());
    CMDIDesktopList* list = g_DesktopManager.GetDesktopList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetSafeHwnd(), client);
    EXPECT_EQ(list->GetDocItem() != nullptr ? list->GetDocItem()->GetServerItem() : nullptr, data);
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(0).str(), "Scavo");
    EXPECT_EQ(list->GetListMode(), 0);
    EXPECT_FALSE(list->IsRowFlow());
    // However many the cells, the desktop shows no scroll bar.
    for (int i = 0; i < 200; ++i)
        works->CreateNewElement(nullptr)->raw_set(work->get_property_no("Name"), variant(vq_string("Posa")));
    list->RefreshContent();
    list->UpdateScrollBars();
    EXPECT_EQ(::GetWindowLongA(client, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), 0);
    // The presentation's double-click script runs on the cell's item.
    const RECT cell = list->GetItemRect(0, 0);
    list->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(cell.left + 4, cell.top + 4));
    variant name;
    works->GetAt(0)->GetProperty(nullptr, "Name", name);
    EXPECT_EQ(name.ToString().str(), "aperto");
    g_DesktopManager.DestroyDesktops();
    EXPECT_EQ(g_DesktopManager.GetDesktopList(), nullptr);
    EXPECT_EQ(::GetWindowLongPtrA(client, GWLP_WNDPROC), client_proc);
    m_frame->SetActiveDocument(doc, false);
    desktops::set_texts(doc, {});
}

} // namespace
