// The project view: its script methods found and called by name, the explorer it reaches through its
// frame, the test-memory commands, which frame's pages and focus follow the top of the MDI client, and
// the keys reaching the activities sheet the view builds after its window opened.
#include "frame_test_support.h"

#include "controls/CVQEditTextCtrl.h"
#include "document/context_operations.h"
#include "document/uiFocus_activator.h"
#include "figura/CEntityDocItem.h"
#include "forms/CDynPropertyPage.h"
#include "forms/CFormsExplorer.h"
#include "forms/CTypeFolder.h"
#include "mfc/afx_archive.h"
#include "mfc/afx_file.h"
#include "script_ide/CBasicEditor.h"
#include "script_ide/CEditViewer.h"
#include "script_types/Gui_type.h"
#include "script_types/Script_types.h"
#include "sheet_view/Spreadsheet_frame.h"
#include "sheet_view/Spreadsheet_xy_sheet_cell.h"
#include "shell/Application_document_host.h"
#include "shell/class_library.h"
#include "vqcore/tests/plugin_library.h"
#include "vqgrid/grid_items.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

#include <filesystem>
#include <string>

namespace {

struct Call_result {
    int answer = 0;
    variant result;
    int kind = 0;
    CFitFace* object = nullptr;
};

Call_result call(CRureVevView& view, const char* method, std::vector<variant> args = {}) {
    Call_result r;
    Script_method_call c{r.result, args};
    r.answer = g_pClassLibrary->find_class("CRureVevView")->call(view, method, c);
    r.kind = c.result_kind;
    r.object = c.result_object;
    return r;
}

// A project window brought to the top of the other as activation tells their views: the view that leaves
// the top first, then the one that comes to it.
void bring_to_top(CMDIFrameWnd& main, CRureVevChildFrame* frame, CRureVevChildFrame* other) {
    main.MDIActivate(frame);
    other->FindRureVevView()->UpdateTopmostState();
    frame->FindRureVevView()->UpdateTopmostState();
}

using Project_view = Project_window_test;

TEST(Project_view_methods, SixMethodsAreRegisteredInOrderAndFoundWithoutRegardToCase) {
    const class_description* description = g_pClassLibrary->find_class("CRureVevView");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description, CRureVevView::GetClassDescription());
    EXPECT_EQ(description->kind(), 2);
    EXPECT_EQ(description->command_names(),
              (std::vector<std::string>{"GetExplorerTree", "SetActive", "GetActivePage", "GetPage",
                                        "GetRootPath", "SetRootPath"}));
    EXPECT_NE(description->find_system_command("getrootpath"), nullptr);
    EXPECT_EQ(description->find_system_command("Explode"), nullptr);

    // A method called on an object that is no project view refuses instead of misreading it.
    CFitServer stranger;
    variant result;
    Script_method_call c{result, {}};
    EXPECT_EQ(description->call(stranger, "GetRootPath", c), Script_method_call::refused);
    EXPECT_EQ(description->call(stranger, "Explode", c), 0);
}

TEST_F(Project_view, RootPathGoesInAndComesOutBehindTheWebPrefix) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    CRureVevView& view = *frame->FindRureVevView();

    Call_result empty = call(view, "GetRootPath");
    EXPECT_EQ(empty.answer, 1);
    EXPECT_EQ(empty.kind, 1);
    EXPECT_EQ(empty.result.GetType(), variant::vt_string);
    EXPECT_STREQ(empty.result.GetString().c_str(), "");

    Call_result set = call(view, "SetRootPath", {variant("Cantiere\\Lotto 2")});
    EXPECT_EQ(set.answer, 1);
    EXPECT_EQ(set.kind, 0); // no result kind written
    EXPECT_EQ(frame->GetExplorer()->GetRootPath(), (std::vector<std::string>{"Cantiere", "Lotto 2"}));
    EXPECT_STREQ(call(view, "GetRootPath").result.GetString().c_str(), "http:\\\\Cantiere\\Lotto 2");
    // A result that holds a number keeps its type: the path is no number.
    variant number(static_cast<long>(7));
    std::vector<variant> none;
    Script_method_call typed{number, none};
    EXPECT_ANY_THROW(view.GetRootPath(typed));

    // What GetRootPath gives back sets the same root again; a number is no path and clears it.
    call(view, "SetRootPath", {variant("http:\\\\Cantiere\\Lotto 2")});
    EXPECT_EQ(frame->GetExplorer()->GetRootPath().size(), 2u);
    EXPECT_EQ(call(view, "SetRootPath", {variant(5)}).answer, 1);
    EXPECT_TRUE(frame->GetExplorer()->GetRootPath().empty());
}

TEST_F(Project_view, GetPageAnswersOnlyAVisiblePageNamedByText) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    CRureVevView& view = *frame->FindRureVevView();
    CVQExplorerPage& general = frame->GetExplorer()->AddPage("Generale");
    frame->GetExplorer()->AddPage("Costi").SetVisible(FALSE);

    struct Case {
        const char* what;
        std::vector<variant> args;
        CFitFace* page;
    };
    const Case cases[] = {
        {"no argument", {}, nullptr},
        {"two arguments", {variant("Generale"), variant("Costi")}, nullptr},
        {"a number", {variant(1)}, nullptr},
        {"a hidden page", {variant("Costi")}, nullptr},
        {"no such page", {variant("Risorse")}, nullptr},
        {"a visible page", {variant("Generale")}, &general},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Call_result r = call(view, "GetPage", c.args);
        EXPECT_EQ(r.answer, c.page ? 1 : 2);
        EXPECT_EQ(r.kind, c.page ? 1 : 0); // a refusal leaves the outputs alone
        EXPECT_EQ(r.object, c.page);
    }

    const Call_result active = call(view, "GetActivePage");
    EXPECT_EQ(active.answer, 1);
    EXPECT_EQ(active.kind, 1);
    EXPECT_EQ(active.object, &general);
}

TEST_F(Project_view, ExplorerTreeAndSetActiveAnswerAsScriptsExpect) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    CRureVevView& view = *frame->FindRureVevView();
    const Call_result tree = call(view, "GetExplorerTree");
    EXPECT_EQ(tree.kind, 1);
    EXPECT_EQ(tree.object, &view);

    frame->SetActiveView(nullptr, FALSE);
    const Call_result active = call(view, "SetActive");
    EXPECT_EQ(active.answer, 1);
    EXPECT_EQ(active.kind, 2);
    EXPECT_EQ(frame->GetActiveView(), &view);
}

TEST_F(Project_view, TestMemoryCommandsTakeAndGiveBackBlocks) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    CRureVevView* view = frame->FindRureVevView();
    for (int i = 0; i < 3; ++i)
        view->SendMessage(WM_COMMAND, ID_TEST_ALLOC_MEMORY, 0);
    EXPECT_EQ(CRureVevView::GetTestMemoryBlockCount(), 3u);
    view->SendMessage(WM_COMMAND, ID_TEST_FREE_MEMORY, 0);
    EXPECT_EQ(CRureVevView::GetTestMemoryBlockCount(), 0u);
}

TEST_F(Project_view, SerializeCarriesTheFramePlacementAndTheExplorerRoot) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(SW_RESTORE);
    frame->MoveWindow(20, 30, 300, 200);
    frame->GetExplorer()->SetRootPath({"Cantiere", "Lotto 2"});
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        frame->FindRureVevView()->Serialize(ar);
        ar.Close();
    }
    CRureVevChildFrame* other = open_window();
    ASSERT_NE(other, nullptr);
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        other->FindRureVevView()->Serialize(ar);
    }
    EXPECT_TRUE(other->IsPlacementLoaded());
    EXPECT_EQ(CRect(other->GetSavedPlacement().rcNormalPosition), CRect(20, 30, 320, 230));
    EXPECT_EQ(other->GetExplorer()->GetRootPath(), (std::vector<std::string>{"Cantiere", "Lotto 2"}));
}

TEST_F(Project_view, TheFrameOnTopActivatesItsPageAndTakesTheTarget) {
    CRureVevChildFrame* a = open_window();
    CRureVevChildFrame* b = open_window();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CVQExplorerPage& page_a = a->GetExplorer()->AddPage("Generale");
    CVQExplorerPage& page_b = b->GetExplorer()->AddPage("Generale");
    CFitServer shown_in_a;
    page_a.SetSinglePageServer(&shown_in_a);
    CRureVevView* view_a = a->FindRureVevView();
    CRureVevView* view_b = b->FindRureVevView();

    bring_to_top(*m_main, b, a);
    bring_to_top(*m_main, a, b);
    EXPECT_TRUE(view_a->IsFrameOnTop());
    EXPECT_FALSE(view_b->IsFrameOnTop());
    EXPECT_TRUE(page_a.IsActive());
    EXPECT_FALSE(page_b.IsActive());
    EXPECT_EQ(CRureVevView::GetFocusTarget(), &shown_in_a);
    EXPECT_EQ(CRureVevView::GetFocusedPageServer(), &shown_in_a);

    bring_to_top(*m_main, b, a);
    EXPECT_FALSE(view_a->IsFrameOnTop());
    EXPECT_TRUE(view_b->IsFrameOnTop());
    EXPECT_FALSE(page_a.IsActive());
    EXPECT_TRUE(page_b.IsActive());
    EXPECT_EQ(CRureVevView::GetFocusTarget(), nullptr);

    // Checking again without a change of order changes nothing.
    page_b.Deactivate();
    view_b->UpdateTopmostState();
    EXPECT_FALSE(page_b.IsActive());
}

// A page server that stands for a kernel item, as a page's server answers the focus.
class Item_server : public CFitServer {
public:
    explicit Item_server(qItem* item) : m_item(item) {}
    int GetLongData(long& out, long id) override {
        if (id != 200790)
            return CFitServer::GetLongData(out, id);
        out = static_cast<long>(m_item->get_handle());
        return 1;
    }

private:
    qItem* m_item;
};

using Project_view_focus = Explored_window_test;

TEST_F(Project_view_focus, ThePageServerOfTheFrameOnTopBecomesTheScriptsTarget) {
    qItem* item = new_item();
    Item_server server(item);
    CRureVevChildFrame* a = open_window();
    CRureVevChildFrame* b = open_window();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->GetExplorer()->AddPage("Generale").SetSinglePageServer(&server);
    b->GetExplorer()->AddPage("Generale");
    CRureVevView* view_a = a->FindRureVevView();
    CRureVevView* view_b = b->FindRureVevView();
    Qarta_vm_commander vm;
    vm.set_value("Target", kernel::script::Value());
    h_target* requested = vqdoc::focus_activator.last_requested();

    bring_to_top(*m_main, b, a);
    bring_to_top(*m_main, a, b);
    ASSERT_TRUE(view_a->IsFrameOnTop());
    const kernel::script::Value* target = vm.get_variable_ptr("Target");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(kernel::binding::object_item(target->object()), item);
    EXPECT_EQ(vqdoc::focus_activator.page_server_word(), &server);
    EXPECT_EQ(vqdoc::focus_activator.target_word(), &server);
    EXPECT_EQ(vqdoc::focus_activator.last_requested(), requested) << "bringing a frame up is no go-to";
    EXPECT_FALSE(vqdoc::focus_activator.keep_selection());

    // The frame coming to the top may learn it before the one leaving does: the words stay its own.
    m_main->MDIActivate(b);
    view_b->UpdateTopmostState();
    view_a->UpdateTopmostState();
    EXPECT_EQ(vqdoc::focus_activator.target_word(), nullptr) << "b's page has no server";
    m_main->MDIActivate(a);
    view_a->UpdateTopmostState();
    view_b->UpdateTopmostState();
    EXPECT_EQ(vqdoc::focus_activator.page_server_word(), &server);
    EXPECT_EQ(vqdoc::focus_activator.target_word(), &server);

    // The project closes: the activator forgets both words.
    vqdoc::focus_activator.reset();
    EXPECT_EQ(vqdoc::focus_activator.page_server_word(), nullptr);
    EXPECT_EQ(vqdoc::focus_activator.target_word(), nullptr);
    vm.set_value("Target", kernel::script::Value());
}

TEST_F(Project_view, TheExplorerOfAWindowIsFoundThroughItsFrame) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    CRureVevView* view = frame->FindRureVevView();
    EXPECT_EQ(property_explorer_of_window(view), frame->GetExplorer());
    EXPECT_EQ(property_explorer_of_window(m_main), nullptr);
    EXPECT_EQ(property_explorer_of_window(nullptr), nullptr);
    EXPECT_EQ(view->GetExplorer(), frame->GetExplorer());
}

} // namespace

namespace {

// A project window over a project of the default repository, whose activities the view shows in its
// sheet once the view has taken its messages.
class Project_view_sheet : public Project_window_test {
protected:
    void SetUp() override {
        Project_window_test::SetUp();
        m_thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(m_thread);
        const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        ASSERT_EQ(qarta_archive::instance().open_repository(m_thread, "Vorel20.qvr", folder.string(),
                                                            qarta_archive::repository_default),
                  qarta_archive::result_loaded);
        qType* project = qEngine_resources::instance().get_qtype("tl_Project");
        ASSERT_NE(project, nullptr);
        ASSERT_NE(qEngine_resources::instance().create_item(m_thread, project), nullptr);
    }
    void TearDown() override {
        Project_window_test::TearDown();
        qarta_archive::instance().close_repositories();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        if (m_thread != nullptr)
            Qarta_server::instance().free_qthread(m_thread);
    }
    qThread* m_thread = nullptr;
};

} // namespace

// The view is given the focus before its sheet is built and hands it on to the explorer's bar, where no
// key does anything; once the sheet is there the keys are its own.
TEST_F(Project_view_sheet, TheSheetBuiltAfterTheWindowOpenedTakesTheKeys) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    CRureVevView* view = frame->FindRureVevView();
    ASSERT_NE(view, nullptr);
    view->SetFocus();
    ASSERT_EQ(view->GetActivitiesSheet(), nullptr) << "the sheet waits for the view's messages";
    drain();
    ASSERT_NE(view->GetActivitiesSheet(), nullptr) << "the project's activities show in no sheet";
    const HWND sheet = view->GetActivitiesSheet()->GetSafeHwnd();
    EXPECT_EQ(::GetFocus(), sheet);

    // F6 goes on to the repository's pages (their tree, then the page shown) and back to the sheet.
    CFormsExplorer* forms = frame->GetExplorer()->GetFormsExplorer();
    ASSERT_NE(forms, nullptr) << "the default repository's pages do not show";
    ASSERT_NE(forms->GetActivePage(), nullptr);
    const std::vector<HWND> panes{sheet, forms->GetTree().GetSafeHwnd(),
                                  forms->GetActivePage()->GetSafeHwnd()};
    EXPECT_EQ(frame->GetPanes(), panes);
    for (std::size_t step = 1; step <= panes.size(); ++step) {
        EXPECT_TRUE(frame->FocusNextPane(false));
        const HWND focus = ::GetFocus();
        const HWND pane = panes[step % panes.size()];
        EXPECT_TRUE(focus == pane || ::IsChild(pane, focus)) << "F6 number " << step;
    }
}

namespace {

// Scripts reach the spreadsheet cell of the page shown (the project's overview lays its activities out
// in one) by the item the cell shows, and the page's size.
TEST_F(Project_view_sheet, ScriptsReachTheSheetCellOfThePageShownThroughTheGuiObject) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    drain();
    CFormsExplorer* forms = frame->GetExplorer()->GetFormsExplorer();
    ASSERT_NE(forms, nullptr);
    int overview = -1;
    for (int i = 0; i < forms->GetPageCount(); ++i)
        if (forms->GetPageTemplate(i).dialog_id == 160)
            overview = i;
    ASSERT_GE(overview, 0) << "the repository's overview page";
    // The chart plug-in makes the sheet cells of the page's grid, over the cell the document makes.
    ASSERT_TRUE(load_and_activate_plugin_library("libVorelGantt.so")) << qvm_service.last_error();
    ASSERT_TRUE(script_types::install_script_types()); // as the program's start does
    install_spreadsheet_xy_cells();
    qItem* project = qEngine_resources::instance().get_qtype("tl_Project")->GetQAllItemCollection()->GetAt(0);
    ASSERT_NE(project, nullptr);
    using kernel::script::Value;
    Qarta_vm_commander vm;
    const Value self = Value::from_object(kernel::binding::item_object(project));
    {
        Value made;
        vm.execute_ui(made,
                      "dim i, a\nfor i = 1 to 80\n  a = self.Activities.CreateNewElement()\n"
                      "  a.Name = \"Activity \" & i\nnext",
                      self);
    }
    ASSERT_TRUE(forms->ShowPage(overview));
    drain();
    // The thread's scripts work for the project's document, as when the program opened it.
    install_document_host();
    m_thread->m_pDocument = m_doc;
    Spreadsheet_xy_cell* cell = script_types::iGUI::find_xy_cell(project);
    ASSERT_NE(cell, nullptr) << "the page's grid has a sheet cell over the project";
    const auto ask = [&](const std::string& call) {
        return kernel::script::to_long(vm.evaluate_ui(call, self));
    };
    RECT client{}, window{};
    ASSERT_TRUE(::GetClientRect(forms->GetActivePage()->GetSafeHwnd(), &client));
    ASSERT_TRUE(::GetWindowRect(forms->GetActivePage()->GetSafeHwnd(), &window));
    EXPECT_EQ(ask("gui.GetMainPageWidth()"), client.right - client.left);
    EXPECT_EQ(ask("gui.GetMainPageHeight()"), window.bottom - window.top);

    struct Query {
        const char* operation;
        std::int32_t (Spreadsheet_xy_cell::*answer)();
    };
    const Query queries[] = {
        {"GetCurrentRowsNoWithinXYCell", &Spreadsheet_xy_cell::get_current_rows_no},
        {"GetXYSpreadsheetCellActiveRowsAreaHeight", &Spreadsheet_xy_cell::get_active_rows_area_height},
        {"GetXYSpreadsheetCellHeaderHeight", &Spreadsheet_xy_cell::get_header_height},
        {"GetXYSpreadsheetCellCurrentVerticalShift", &Spreadsheet_xy_cell::get_vertical_shift},
    };
    ASSERT_TRUE(cell->shift_rows(100)); // a shift that is not a whole row
    for (const Query& q : queries) {
        const std::string call = std::string("gui.") + q.operation;
        EXPECT_EQ(ask(call + "(self)"), (cell->*q.answer)()) << q.operation;
        EXPECT_EQ(ask(call + "(self.Activities.first)"), 0) << q.operation << ": no cell shows an activity";
        EXPECT_EQ(ask(call + "(null)"), 0) << q.operation;
    }
    EXPECT_GT(ask("gui.GetCurrentRowsNoWithinXYCell(self)"), 0);
    EXPECT_NE(ask("gui.GetXYSpreadsheetCellCurrentVerticalShift(self)"), 0);
    vm.evaluate_ui("gui.ShiftRowsInXYSpreadsheetCell(self, -100)", self);
    EXPECT_EQ(cell->get_vertical_shift(), 0);
    EXPECT_THROW(vm.evaluate_ui("gui.GotoPageOnXYSpreadsheetCell(self)", self), basic_exeption)
        << "the page is not optional";
    // Another page shown: its cells are not the scripts' to reach.
    ASSERT_TRUE(forms->ShowPage(0));
    drain();
    EXPECT_EQ(script_types::iGUI::find_xy_cell(project), nullptr);
    EXPECT_EQ(ask("gui.GetCurrentRowsNoWithinXYCell(self)"), 0);
    m_thread->m_pDocument = nullptr;
}

// A go-to that asks for the explorer's page brings the first page of the active window's explorer to
// the front; the type folders that explorer shows are the document's.
// A message line naming a module and line, double-clicked in a script editor, shows the module's own
// page at the next go-to with its script editor's caret on that line, marked; a location with half of
// it missing opens no page.
TEST_F(Project_view_sheet, AMessageLinesModuleOpensOnItsSourcePageAtTheLine) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    drain();
    CFormsExplorer* forms = frame->GetExplorer()->GetFormsExplorer();
    ASSERT_NE(forms, nullptr);
    const int shown = forms->GetActivePageIndex();

    struct Case {
        std::uint32_t page;
        int line;
    };
    for (const Case half : {Case{0x40400235, -1}, Case{0, 5}}) {
        m_doc->SetPendingScriptLocation(half.page, half.line);
        m_doc->RequestGoToItem(CEntityDocItem::CreateItemCommunicator(m_doc->GetProjectItem()), false);
        m_doc->ProcessGoToRequests();
        EXPECT_EQ(forms->GetActivePageIndex(), shown) << half.page << " " << half.line;
    }

    CBasicEditor messages;
    messages.set_document(m_doc);
    messages.load_text("Errore: module Planning line 5 (variabile sconosciuta)", {}, "", "Messaggi", false,
                       true, true);
    messages.on_left_button_double_click(nullptr, 0, 0, 0);
    EXPECT_EQ(m_doc->GetGoToQueueSize(), 1u) << "the module item waits for the go-to";
    m_doc->ProcessGoToRequests();
    CDynPropertyPage* page = forms->GetActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetDialogId(), 0x40400235);
    auto* source = dynamic_cast<CVQEditTextCtrl*>(page->GetControl("ModuleSource"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetServerNotifyKind(), 2);
    const char* line = source->GetAsciiEditor()->get_caret().caret_line_text();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line).substr(0, 13), "  return days") << "the fifth line of the module";
    ASSERT_NE(source->GetSyntaxViewer(), nullptr);
    EXPECT_EQ(source->GetSyntaxViewer()->GetMarkedLine(), 4);
    EXPECT_TRUE(source->GetSafeHwnd() == ::GetFocus() || ::IsChild(source->GetSafeHwnd(), ::GetFocus()));
    EXPECT_EQ(m_doc->GetGoToQueueSize(), 0u);
}

TEST_F(Project_view_sheet, AGoToWithThePageShowsTheFirstPageAndTheWindowsTypeFoldersAreTheDocuments) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    drain();
    CFormsExplorer* forms = frame->GetExplorer()->GetFormsExplorer();
    ASSERT_NE(forms, nullptr);
    ASSERT_GT(forms->GetPageCount(), 1);
    ASSERT_TRUE(forms->ShowPage(1));
    // The user operations hear the size of the page shown, not of the explorer around it.
    kernel::script::Value width, height;
    ASSERT_TRUE(get_active_page_info(m_doc, 2, width));
    ASSERT_TRUE(get_active_page_info(m_doc, 3, height));
    RECT page{};
    ASSERT_TRUE(::GetClientRect(forms->GetActivePage()->GetSafeHwnd(), &page));
    EXPECT_EQ(width.raw_long(), page.right - page.left);
    EXPECT_EQ(height.raw_long(), page.bottom - page.top);
    kernel::script::Value shown;
    ASSERT_TRUE(get_active_page_info(m_doc, 1, shown)) << "a run-time page answers with its item";
    EXPECT_EQ(kernel::binding::object_item(shown.object()), forms->GetActivePage()->GetItem());
    // The explorer's second client follows the item that page edits.
    ASSERT_TRUE(frame->GetExplorer()->LinkActivePageItem());
    EXPECT_EQ(static_cast<Doc_item*>(
                  dynamic_cast<CVQDocItem*>(frame->GetExplorer()->GetPageItemLink().GetServer(0))),
              CVQDocItem::GetItemCommunicator(forms->GetActivePage()->GetItem()));
    // The page coming forward again has the explorer link its item again.
    frame->GetExplorer()->GetPageItemLink().link(nullptr, 0, 0);
    forms->GetActivePage()->OnSetActive();
    EXPECT_EQ(static_cast<Doc_item*>(
                  dynamic_cast<CVQDocItem*>(frame->GetExplorer()->GetPageItemLink().GetServer(0))),
              CVQDocItem::GetItemCommunicator(forms->GetActivePage()->GetItem()))
        << "a run-time page that comes forward links the explorer's page item";
    qItem* project = qEngine_resources::instance().get_qtype("tl_Project")->GetQAllItemCollection()->GetAt(0);
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(m_doc->GotoItem(project, false, false, true));
    EXPECT_EQ(forms->GetActivePageIndex(), 1) << "a go-to that does not ask for the page leaves it";
    EXPECT_TRUE(m_doc->GotoItem(project, true, false, true));
    EXPECT_EQ(forms->GetActivePageIndex(), 0);

    CTypeFolderServer& folders = forms->GetTypeFolders();
    EXPECT_EQ(m_doc->GetTypeFolderServer(), &folders);
    for (int i = 0; i < folders.GetFolderCount(); ++i)
        EXPECT_EQ(m_doc->FindTypeFolder(vq_string(folders.GetFolder(i)->GetName().c_str())),
                  folders.GetFolder(i));
    EXPECT_EQ(m_doc->FindTypeFolder(vq_string("Nessuna cartella")), nullptr);
}

} // namespace
