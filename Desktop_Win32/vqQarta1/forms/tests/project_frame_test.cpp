// The project window as the program opens it: its explorer shows the repository's pages for the project
// in place of the plain list, and keeps the list for a model that brings no pages.
#include "frame_test_support.h"

#include "forms/CFormsExplorer.h"

#include "controls/CBasicButton.h"
#include "controls/CVQEditBoxCtrl.h"
#include "document/goto_queue.h"
#include "document/member_pages.h"
#include "figura/grid_item.h"
#include "shell/Page_refresh.h"
#include "shell/Program_assistance_host.h"
#include "shell/explorer_script_members.h"
#include "shell/frame_sheet_operations.h"
#include "shell_test_support.h"
#include "vqgrid/CVQItemFactory.h"
#include "win32/win32_kernel.h"

#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/ui_storage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string source(const char* file) {
    std::ifstream in(std::string(VQ_SOURCE_ROOT) + "/repository/Vorel20/" + file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Project_frame : public Project_window_test {
protected:
    void SetUp() override {
        qEngine_resources::instance().unload(0, true);
        CUIStorage::instance().Reset();
        m_thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(m_thread);
        Project_window_test::SetUp();
    }
    void TearDown() override {
        vqdoc::forms_request_handler = nullptr;
        vqdoc::deferred_document_request = {};
        Project_window_test::TearDown();
        CVQDocItem::ReleaseItemCommunicators();
        CUIStorage::instance().Reset();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(m_thread);
        m_config.reset();
        if (!m_settings_dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_settings_dir, ec);
        }
    }
    std::string m_settings_dir;
    std::optional<Scoped_env> m_config;
    // The program's settings in a folder of the test's own, removed when the test ends.
    void use_own_settings() {
        m_settings_dir = (std::filesystem::temp_directory_path() / "project_frame_XXXXXX").string();
        ASSERT_NE(::mkdtemp(m_settings_dir.data()), nullptr);
        m_config.emplace("XDG_CONFIG_HOME", m_settings_dir);
        m_app->SetRegistryKey("Mirelon");
    }
    // The project with one activity, "Scavo".
    // A project window whose explorer may show the item tree, its pages made.
    CRureVevChildFrame* open_window_with_item_tree() {
        if (!m_app->WriteProfileInt("", CVQPropertyExplorer::tree_allowed_setting, 1))
            return nullptr;
        CRureVevChildFrame* frame = open_window();
        if (frame != nullptr)
            frame->GetExplorer()->OnInit(0, 0);
        return frame;
    }
    qItem* add_scavo() {
        qItem* activity = m_project->get_collection("Activities")->CreateNewElement(m_thread);
        activity->SetProperty(m_thread, "Name", variant("Scavo"));
        return activity;
    }
    void load_model(bool with_pages, bool with_project = true) {
        std::vector<kernel::repository::Source> sources;
        for (const char* file : {"10_calendars.qvrs", "20_planning.qvrs", "50_forms.qvrs"})
            if (with_pages || std::string(file) != "50_forms.qvrs")
                sources.push_back({file, source(file)});
        // The project's value charts hold the system's chart shapes: their types, without members.
        sources.push_back({"chart_shapes.qvrs", "type 0x4048000C Shape_gr\nend\ntype 0x40480060 Figure\nend\n"
                                                "type 0x40480061 FigurePos\nend\n"});
        std::vector<std::string> errors;
        ASSERT_TRUE(kernel::repository::compile(sources, 1, errors))
            << (errors.empty() ? "" : errors.front());
        if (with_project)
            make_project();
    }
    void make_project() {
        qItem* project = qEngine_resources::instance().create_item(
            m_thread, qEngine_resources::instance().get_qtype("tl_Project"));
        project->SetProperty(m_thread, "Name", variant("Cantiere Nord"));
        m_project = project;
    }
    // Runs a script line in the document's interpreter, as the document's own thread.
    void run(const std::string& text) {
        m_thread->m_pDocument = m_doc;
        kernel::script::Value result;
        ASSERT_TRUE(m_doc->GetBasicInterpreter()->Evaluate(result, text, VM_EXECUTE)) << text;
    }
    qItem* m_project = nullptr;
    qThread* m_thread = nullptr;
};

TEST_F(Project_frame, TheExplorerShowsTheProjectsPages) {
    load_model(true);
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    CVQPropertyExplorer* explorer = frame->GetExplorer();
    ASSERT_NE(explorer, nullptr);
    explorer->OnInit(0, 0);
    CFormsExplorer* pages = explorer->GetFormsExplorer();
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->IsWindowVisible());
    EXPECT_FALSE(explorer->GetDocumentList().IsWindowVisible()) << "the plain list gives way to the pages";
    const auto texts = explorer->BuildTreeTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "        Activity"), texts.end());
    for (const char* storage : {"        UIDialog", "        UIPage"})
        EXPECT_EQ(std::find(texts.begin(), texts.end(), storage), texts.end())
            << "the pages' storage is not listed";
    EXPECT_EQ(pages->GetPageCount(), 23);
    ASSERT_NE(pages->GetActivePage(), nullptr);
    EXPECT_EQ(pages->GetActivePage()->GetPageNameEx(), "Progetto");
    EXPECT_EQ(pages->GetInfoBar().GetText(), "Cantiere Nord");
    CRect bar;
    explorer->GetWindowRect(&bar);
    EXPECT_GE(bar.Width(), 360) << "the bar keeps room for the pages beside the activities sheet";
    // A picture of the main window with the project window in it, to look at.
    drain();
    const char* out = std::getenv("VQ_PNG_OUT");
    const std::string png = std::string(out != nullptr ? out : "/tmp") + "/forms_project_window.png";
    EXPECT_TRUE(win32::save_window_png(m_main->GetSafeHwnd(), png.c_str()));
}

TEST_F(Project_frame, AModelWithoutPagesKeepsThePlainList) {
    load_model(false);
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    CVQPropertyExplorer* explorer = frame->GetExplorer();
    explorer->OnInit(0, 0);
    EXPECT_EQ(explorer->GetFormsExplorer(), nullptr);
    EXPECT_TRUE(explorer->GetDocumentList().IsWindowVisible());
    EXPECT_GT(explorer->GetDocumentList().GetCount(), 0);
}

// Recording the explorer's clicks (mode 1): a press on an item of the project window's tree records the
// path from the project down to the item, one "type:number/" piece a level; a press on the tree's empty
// part below its rows, or on another window, leaves the last path.
TEST_F(Project_frame, RecordingExplorerClicksTakesTheTreeItemsPathFromTheProjectDown) {
    ASSERT_NO_FATAL_FAILURE(use_own_settings());
    load_model(true);
    qItem* activity = add_scavo();
    CRureVevChildFrame* frame = open_window_with_item_tree();
    ASSERT_NE(frame, nullptr);
    CVQPropertyExplorer* explorer = frame->GetExplorer();
    CSuperGrid& grid = explorer->GetItemTreeGrid();
    ASSERT_TRUE(grid.IsWindowVisible());
    ASSERT_NE(grid.GetFactory(), nullptr);
    // The client point in the middle of a data row's first cell.
    const auto row_point = [&](long data_row) {
        for (int col = 0; col < grid.GetColNo(); ++col)
            if (CVQGridItem* cell = grid.GetGridItem(col, grid.DataRowToGridRow(data_row))) {
                const RECT r = cell->GetRect();
                return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            }
        ADD_FAILURE() << "no cell in data row " << data_row;
        return POINT{-1, -1};
    };
    const auto piece = [](qItem* item) {
        return std::to_string(item->get_id_hi()) + ":" + std::to_string(item->get_id_lo()) + "/";
    };
    CRect client;
    grid.GetClientRect(&client);

    User_assistance::User_assistance_center centre;
    User_assistance::set_assistance_host(&Program_assistance_host::instance());
    const auto press = [&](HWND window, POINT at) {
        MSG msg{};
        msg.hwnd = window;
        msg.message = WM_LBUTTONDOWN;
        msg.lParam = MAKELPARAM(at.x, at.y);
        EXPECT_FALSE(centre.recording_filter(&msg));
    };
    ASSERT_TRUE(centre.start_recording(User_assistance::User_assistance_center::record_explorer_items));
    press(grid.GetSafeHwnd(), row_point(1));
    EXPECT_EQ(centre.recorded_path(), piece(m_project) + piece(activity))
        << "the activity, under its project";
    press(grid.GetSafeHwnd(), row_point(0));
    EXPECT_EQ(centre.recorded_path(), piece(m_project));
    press(grid.GetSafeHwnd(), POINT{client.Width() / 2, client.bottom - 2});
    EXPECT_EQ(centre.recorded_path(), piece(m_project)) << "below the rows: no item";
    press(explorer->GetDocumentList().GetSafeHwnd(), POINT{5, 5});
    EXPECT_EQ(centre.recorded_path(), piece(m_project)) << "not the item tree";
    centre.stop_recording();
    User_assistance::set_assistance_host(nullptr);
    frame->DestroyWindow();
    drain();
}

// The "xtree" setting lets the explorer show the project's items in a tree left of the pages: a choice in
// the tree explores the item and the pages show it; the tree toggle hides the tree and gives the pages
// its room. Without the setting the tree stays hidden and the pages start at the bar's left.
TEST_F(Project_frame, TheItemTreeStandsBesideThePagesOnlyWhereTheSettingAllowsIt) {
    ASSERT_NO_FATAL_FAILURE(use_own_settings());
    load_model(true);
    qItem* activity = add_scavo();
    for (const int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        ASSERT_TRUE(m_app->WriteProfileInt("", CVQPropertyExplorer::tree_allowed_setting, allowed));
        CRureVevChildFrame* frame = open_window();
        ASSERT_NE(frame, nullptr);
        CVQPropertyExplorer* explorer = frame->GetExplorer();
        explorer->OnInit(0, 0);
        CFormsExplorer* pages = explorer->GetFormsExplorer();
        ASSERT_NE(pages, nullptr);
        // The pages start with their list, at the left of the info bar and of the page shown.
        const auto pages_left = [&] {
            CRect r;
            pages->GetTree().GetWindowRect(&r);
            explorer->ScreenToClient(&r);
            return static_cast<int>(r.left);
        };
        const int inside_left = explorer->GetInsideRect().left;
        CVQGridControl& tree = explorer->GetItemTreeControl();
        if (!allowed) {
            ASSERT_NE(tree.GetSafeHwnd(), nullptr) << "the tree is built whatever the setting";
            EXPECT_FALSE(tree.IsWindowVisible()) << "but not shown without it";
            EXPECT_EQ(pages_left(), inside_left);
            explorer->OnToggleTree();
            EXPECT_FALSE(explorer->IsItemTreeShown());
            EXPECT_EQ(pages_left(), inside_left) << "the toggle does nothing without the setting";
            frame->DestroyWindow();
            drain();
            continue;
        }
        ASSERT_NE(tree.GetSafeHwnd(), nullptr);
        EXPECT_TRUE(tree.IsWindowVisible());
        CString name;
        tree.GetWindowText(name);
        EXPECT_EQ(name, CVQPropertyExplorer::item_tree_name);
        EXPECT_EQ(tree.GetDlgCtrlID(), static_cast<int>(CVQPropertyExplorer::IDC_ITEM_TREE));
        EXPECT_EQ(pages_left(), inside_left + explorer->GetTreeWidth() + CVQPropertyExplorer::tree_gap);
        EXPECT_EQ(explorer->GetTreeWidth(), CVQPropertyExplorer::default_tree_width);
        // The project on top, its activity under it.
        CSuperGrid& grid = explorer->GetItemTreeGrid();
        ASSERT_NE(grid.GetFactory(), nullptr);
        Doc_item* top = grid.GetFactory()->GetRowDocItem(0);
        Doc_item* second = grid.GetFactory()->GetRowDocItem(1);
        ASSERT_TRUE(top != nullptr && second != nullptr);
        EXPECT_EQ(top->GetQItem(), m_project);
        EXPECT_EQ(second->GetQItem(), activity);

        // The rows read again after a change move the focus without exploring; the user's Down from the
        // project to the activity explores it and its page shows it.
        ASSERT_TRUE(grid.SetFocusedItem(top));
        ASSERT_TRUE(grid.SetFocusedItem(second));
        EXPECT_NE(explorer->GetExploredItem(), activity) << "only the user's moves explore";
        ASSERT_TRUE(grid.SetFocusedItem(top));
        grid.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_EQ(grid.GetFocusedItem(), second);
        EXPECT_EQ(explorer->GetExploredItem(), activity);
        EXPECT_EQ(pages->GetInfoBar().GetText(), "Scavo") << "its page names it";

        // The toggle, by its command: hidden, the pages take the room; again, back as it was.
        explorer->SendMessage(WM_COMMAND, CVQPropertyExplorer::ID_TOGGLE_TREE, 0);
        EXPECT_FALSE(tree.IsWindowVisible());
        EXPECT_EQ(pages_left(), inside_left);
        explorer->SendMessage(WM_COMMAND, CVQPropertyExplorer::ID_TOGGLE_TREE, 0);
        EXPECT_TRUE(tree.IsWindowVisible());
        EXPECT_EQ(pages_left(), inside_left + explorer->GetTreeWidth() + CVQPropertyExplorer::tree_gap);
        frame->DestroyWindow();
        drain();
    }
}

// A new project's window is made before the project's item: its tree starts hidden, and once the item
// is there the window shows the tree as the user last left it (shown unless hidden), and keeps that
// choice for the next start.
TEST_F(Project_frame, ANewProjectsItemTreeFollowsTheSavedChoiceOnceItsItemExists) {
    ASSERT_NO_FATAL_FAILURE(use_own_settings());
    ASSERT_TRUE(m_app->WriteProfileInt("", CVQPropertyExplorer::tree_allowed_setting, 1));
    load_model(true, false);
    for (const int saved : {1, 0}) {
        SCOPED_TRACE(saved);
        ASSERT_TRUE(m_app->WriteProfileInt(CVQPropertyExplorer::tree_shown_section,
                                           CVQPropertyExplorer::tree_shown_setting, saved));
        // As a new project opens: its window first, then its item, then the window's first update.
        auto* frame = dynamic_cast<CRureVevChildFrame*>(m_template->CreateNewFrame(m_doc, nullptr));
        ASSERT_NE(frame, nullptr);
        m_frames.push_back(frame->GetSafeHwnd());
        CVQPropertyExplorer* explorer = frame->GetExplorer();
        ASSERT_NE(explorer, nullptr);
        EXPECT_FALSE(explorer->IsItemTreeShown()) << "no tree before the project's item";
        make_project();
        m_template->InitialUpdateFrame(frame, m_doc, TRUE);
        EXPECT_EQ(explorer->IsItemTreeShown(), saved != 0);
        EXPECT_EQ(explorer->GetItemTreeControl().IsWindowVisible() != FALSE, saved != 0);
        if (saved != 0) {
            Doc_item* top = explorer->GetItemTreeGrid().GetFactory()->GetRowDocItem(0);
            ASSERT_NE(top, nullptr);
            EXPECT_EQ(top->GetQItem(), m_project) << "the tree shows the new project";
        }
        frame->DestroyWindow();
        drain();
        EXPECT_EQ(m_app->GetProfileInt(CVQPropertyExplorer::tree_shown_section,
                                       CVQPropertyExplorer::tree_shown_setting, 7),
                  static_cast<UINT>(saved));
        // The next round's window is again one of a project without its item.
        ASSERT_TRUE(m_project->get_type()->GetQAllItemCollection()->DeleteElement(m_thread, m_project));
    }
}

// Items added or removed behind the tree (by a page's operation or a script) show in it at the next
// idle turn, the focused row kept.
TEST_F(Project_frame, TheItemTreeFollowsItemsAddedAndRemovedBehindIt) {
    ASSERT_NO_FATAL_FAILURE(use_own_settings());
    load_model(true);
    qItem* first = add_scavo();
    CRureVevChildFrame* frame = open_window_with_item_tree();
    ASSERT_NE(frame, nullptr);
    CVQPropertyExplorer* explorer = frame->GetExplorer();
    CSuperGrid& grid = explorer->GetItemTreeGrid();
    ASSERT_TRUE(grid.IsWindowVisible());
    const auto listed = [&] {
        std::vector<qItem*> items;
        for (int row = 0; row < grid.GetRowNo(); ++row)
            if (const long data = grid.GridRowToDataRow(row); data >= 0)
                if (Doc_item* doc = grid.GetFactory()->GetRowDocItem(data))
                    items.push_back(doc->GetQItem());
        return items;
    };
    ASSERT_EQ(listed(), (std::vector<qItem*>{m_project, first}));
    Doc_item* top = grid.GetFactory()->GetRowDocItem(0);
    ASSERT_TRUE(grid.SetFocusedItem(top));

    explorer->FollowTreeChanges();
    EXPECT_EQ(grid.GetFocusedItem(), top);

    qItem* second = m_project->get_collection("Activities")->CreateNewElement(m_thread);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(listed(), (std::vector<qItem*>{m_project, first})) << "the grid shows what it read last";
    explorer->FollowTreeChanges();
    EXPECT_EQ(listed(), (std::vector<qItem*>{m_project, first, second}));
    ASSERT_NE(grid.GetFocusedItem(), nullptr);
    EXPECT_EQ(grid.GetFocusedItem()->GetQItem(), m_project) << "the focused row stays";

    ASSERT_TRUE(m_project->get_collection("Activities")->DeleteElement(m_thread, first));
    explorer->FollowTreeChanges();
    EXPECT_EQ(listed(), (std::vector<qItem*>{m_project, second}));

    // A hidden tree reads nothing; shown again, the next turn catches up.
    explorer->OnToggleTree();
    ASSERT_FALSE(grid.IsWindowVisible());
    qItem* third = m_project->get_collection("Activities")->CreateNewElement(m_thread);
    explorer->FollowTreeChanges();
    explorer->OnToggleTree();
    explorer->FollowTreeChanges();
    EXPECT_EQ(listed(), (std::vector<qItem*>{m_project, second, third}));
    frame->DestroyWindow();
    drain();
}

// A script changes the project and asks for the pages again: nothing happens inside the script, the
// document's next idle pass makes the explorer's page again, and the page shows the new value.
TEST_F(Project_frame, ARequestedRefreshShowsWhatTheScriptChanged) {
    load_model(true);
    install_page_refresh();
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    frame->GetExplorer()->OnInit(0, 0);
    CFormsExplorer* pages = frame->GetExplorer()->GetFormsExplorer();
    ASSERT_NE(pages, nullptr);
    CDynPropertyPage* page = pages->GetActivePage();
    ASSERT_NE(page, nullptr);
    const auto shown_name = [&] {
        auto* box = dynamic_cast<CVQEditBoxCtrl*>(pages->GetActivePage()->GetControl("EdtName"));
        return box != nullptr ? box->GetShownText() : std::string("(no box)");
    };
    ASSERT_EQ(shown_name(), "Cantiere Nord");

    run("system.RefreshUserInterface(1)");
    EXPECT_EQ(vqdoc::deferred_document_request.document, m_doc);
    EXPECT_EQ(vqdoc::deferred_document_request.code, 1);
    m_project->SetProperty(m_thread, "Name", variant("Cantiere Sud"));
    m_doc->OnIdle();
    EXPECT_EQ(vqdoc::deferred_document_request.document, nullptr) << "the request is carried out once";
    EXPECT_EQ(pages->GetActivePage(), page) << "the same page stays in front";
    EXPECT_TRUE(page->IsActive());
    EXPECT_TRUE(page->IsWindowVisible());
    EXPECT_EQ(shown_name(), "Cantiere Sud");
    EXPECT_EQ(pages->GetInfoBar().GetText(), "Cantiere Sud");
}

// What each mode leaves for the idle pass; a later request replaces an earlier one.
TEST_F(Project_frame, RefreshModesLeaveTheirRequest) {
    load_model(true);
    install_page_refresh();
    struct Case {
        const char* script;
        int pending; // 0: none
    } cases[] = {
        {"system.RefreshUserInterface(1)", 1},
        {"system.RefreshUserInterface(2)", 2},
        {"system.RefreshUserInterface(1)\nsystem.RefreshUserInterface(3)", 3},
        {"system.RefreshUserInterface(0)", 0},
        {"system.RefreshUserInterface()", 0},
    };
    for (const Case& c : cases) {
        vqdoc::deferred_document_request = {};
        run(c.script);
        EXPECT_EQ(vqdoc::deferred_document_request.code, c.pending) << c.script;
        EXPECT_EQ(vqdoc::deferred_document_request.document, c.pending != 0 ? m_doc : nullptr) << c.script;
        m_doc->OnIdle();
        EXPECT_EQ(vqdoc::deferred_document_request.document, nullptr) << c.script;
    }
    // Without a project document on the calling thread nothing is left behind.
    m_thread->m_pDocument = nullptr;
    kernel::script::Value result;
    ASSERT_TRUE(m_doc->GetBasicInterpreter()->Evaluate(result, "system.RefreshUserInterface(1)", VM_EXECUTE));
    EXPECT_EQ(vqdoc::deferred_document_request.document, nullptr);
}

// Once the program has installed its page services, a member's property sheet ends with the pages the
// repository defines for the member's type, in their order.
TEST_F(Project_frame, AMembersSheetEndsWithThePagesTheRepositoryDefinesForItsType) {
    load_model(true);
    install_page_refresh();
    qType* type = m_project->get_type();
    std::vector<CPageTemplate> templates;
    for (const CPageTemplate& t : CUIStorage::instance().GetPageTemplates())
        if (t.type_name.empty() || t.type_name == type->GetName())
            templates.push_back(t);
    std::stable_sort(templates.begin(), templates.end(),
                     [](const CPageTemplate& a, const CPageTemplate& b) { return a.order < b.order; });
    ASSERT_FALSE(templates.empty()) << "the model brings the project's pages";
    vqdoc::Member_page_list pages;
    // A plain property shows no built-in page: only its type's.
    m_doc->CollectMemberPages(*type, pages, "Name");
    ASSERT_EQ(pages.page_count(), templates.size());
    for (std::size_t i = 0; i < templates.size(); ++i) {
        EXPECT_EQ(pages.pages()[i].kind, templates[i].dialog_id) << i;
        EXPECT_EQ(pages.pages()[i].first_text, templates[i].name) << i;
    }
    vqdoc::page_visibility_observer = nullptr;
}

// With two windows of one project, the history members and the explorer's first page answer for the
// window the planner works in, and follow it when another becomes active.
TEST_F(Project_frame, TheHistoryMembersAndTheFirstPageFollowTheActiveWindow) {
    load_model(true);
    install_page_refresh();
    shell::install_explorer_script_members(kernel::script::Script_machine::current().ns().system());
    shell::install_frame_sheet_operations(kernel::script::Script_machine::current().ns().system());
    CRureVevChildFrame* first = open_window();
    CRureVevChildFrame* second = open_window();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    qType* activity = qEngine_resources::instance().get_qtype("Activity");
    ASSERT_NE(activity, nullptr);
    qItem* dig = qEngine_resources::instance().create_item(m_thread, activity);
    dig->SetProperty(m_thread, "Name", variant("Scavo"));
    qItem* pour = qEngine_resources::instance().create_item(m_thread, activity);
    pour->SetProperty(m_thread, "Name", variant("Getto"));
    for (CRureVevChildFrame* frame : {first, second})
        frame->GetExplorer()->OnInit(0, 0);
    first->GetExplorer()->GetHistory().Clear();
    second->GetExplorer()->GetHistory().Clear();
    first->GetExplorer()->GetHistory().Visit(dig, 0, false);
    second->GetExplorer()->GetHistory().Visit(dig, 0, false);
    second->GetExplorer()->GetHistory().Visit(pour, 0, false);

    m_main->MDIActivate(second);
    ASSERT_EQ(m_doc->GetActiveProjectView(), second->GetActiveView());
    run("if system.GetHistoryItem(0).Name <> \"Getto\" or system.GetHistoryItem(1).Name <> \"Scavo\" or "
        "not (system.GetHistoryItem(2) is nothing) or not system.CanGoBack() or system.CanGoForward() then\n"
        "x = self.WrongSecond\nend if");
    run("if system.HistoryGetCount() <> 2 then\nx = self.WrongSecondCount\nend if");
    run("h = system.GetHistoryId()\ne = system.GetCurrentHistoryEntryId()");
    EXPECT_EQ(kernel::script::to_long(m_doc->GetBasicInterpreter()->GetValue("h")),
              second->GetExplorer()->GetHistory().GetNumber());
    EXPECT_EQ(kernel::script::to_long(m_doc->GetBasicInterpreter()->GetValue("e")),
              static_cast<long>(second->GetExplorer()->GetHistory().GetCurrentEntryId()));

    m_main->MDIActivate(first);
    run("if system.GetHistoryItem(0).Name <> \"Scavo\" or system.CanGoBack() then\nx = self.WrongFirst\nend "
        "if");
    run("if system.HistoryGetCount() <> 1 then\nx = self.WrongFirstCount\nend if");
    run("p = system.ShowFirstExplorerPage()\nc = system.ClearHistory()");
    EXPECT_EQ(kernel::script::to_long(m_doc->GetBasicInterpreter()->GetValue("p")), 1);
    EXPECT_EQ(first->GetExplorer()->GetHistory().GetCount(), 0) << "the active window's history is cleared";
    EXPECT_EQ(second->GetExplorer()->GetHistory().GetCount(), 2) << "the other window keeps its own";

    // Without an active view of the project there is nothing to answer for.
    first->SetActiveView(nullptr);
    ASSERT_EQ(m_doc->GetActiveProjectView(), nullptr);
    run("p = system.ShowFirstExplorerPage()\nif not (system.GetHistoryItem(0) is nothing) or "
        "system.GetHistoryId() <> 0 or system.CanGoBack() or system.HistoryGetCount() <> 0 then\nx = "
        "self.WrongNone\nend if");
    EXPECT_EQ(kernel::script::to_long(m_doc->GetBasicInterpreter()->GetValue("p")), 0);
}

// A lesson's push of a button of the program goes through the button's own press: pressed, held for
// 200 ms on this thread, released, used once. A disabled button is not pushed.
TEST(Lesson_push, TheHostPushesAProgramButtonThroughItsOwnPress) {
    static std::vector<DWORD> sleeps;
    sleeps.clear();
    win32::set_sleep_sink([](DWORD ms) { sleeps.push_back(ms); });
    CWnd host;
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, "lesson", WS_POPUP | WS_VISIBLE, 30, 30, 200, 100, nullptr, nullptr));
    struct Counting_button : CBasicButton {
        void OnClicked() override { ++used; }
        int used = 0;
    } button;
    ASSERT_TRUE(button.Create("Go", WS_VISIBLE, RECT{10, 10, 90, 34}, &host, 7));
    EXPECT_TRUE(Program_assistance_host::instance().push_button(button.GetSafeHwnd()));
    EXPECT_EQ(button.used, 1);
    EXPECT_EQ(sleeps, (std::vector<DWORD>{200}));
    button.EnableWindow(FALSE);
    EXPECT_FALSE(Program_assistance_host::instance().push_button(button.GetSafeHwnd()));
    EXPECT_EQ(button.used, 1);
    win32::set_sleep_sink(nullptr);
    button.DestroyWindow();
    host.DestroyWindow();
}

} // namespace
