// Run-time pages (building on first showing, rebuilding for another type, page scripts, the cache of
// inactive pages, controls by name) and the explorer (its tree, history and info bar).
#include "forms_fixture.h"

#include "document_test_support.h"

#include "forms/CDynPropertyPage.h"
#include "forms/CEntityComboGrid.h"
#include "forms/CFormsExplorer.h"
#include "forms/CIconSetCtrl.h"
#include "forms/CVQStatic.h"
#include "forms/Page_collection.h"
#include "sheet_grids/Spreadsheet_control.h"

#include "controls/CVQEditBoxCtrl.h"
#include "controls/Date_combo_ctrl.h"
#include "document/CRureVevDoc.h"
#include "document/build_commands.h"
#include "document/document_data_part.h"
#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "figura/menu_manager.h"
#include "mfc/afx_app.h"
#include "mfc/afx_menu.h"
#include "vqframe/CFitDlgTabCtrl.h"
#include "vqframe/CVQApp.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include <optional>

using CExplorerHistory = CFormsExplorer::CExplorerHistory;

namespace {

using namespace formstest;

class Pages : public Planning_forms {
public:
    std::vector<kernel::repository::Source> extra_sources() override {
        return {{"test.qvrs",
                 "dialog 900 \"Counted\" type tl_Project\n"
                 "  page \"_ppPageInitCode = \\\"nInit = nInit + 1\\\"\"\n"
                 "  page \"_ppPageSetActive = \\\"nActive = nActive + 1\\\"\"\n"
                 "  page \"_ppPageKillActive = \\\"nKill = nKill + 1\\\"\"\n"
                 "  control edit 1 at 0 0 100 20 data \"self.Name\" name \"EdtName\"\n"
                 "  control entitygrid 2 at 0 30 200 100 data \"self.Activities\" name \"Acts\"\n"
                 "  control spreadsheet 3 at 0 140 200 100 data \"self.Activities\" name \"Sheet\"\n"
                 "end\n"
                 "dialog 903 \"Locked\" type tl_Project\n"
                 "  page \"_ppIsPageDisabledExpr = \\\"1\\\"\"\n"
                 "  control edit 1 at 0 0 100 20 data \"self.Name\" name \"EdtName\"\n"
                 "end\n"
                 "dialog 904 \"Detached\" type tl_Project\n"
                 "  page \"_ppPageKillActive = \\\"nKill = nKill + 1\\\"\"\n"
                 "  page \"_ppPageItemDetaching = \\\"nDetach = nKill * 10 + 1\\\"\"\n"
                 "  page \"_ppHelpTopicIdExpr = \\\"40 + 2\\\"\"\n"
                 "  page \"_ppPopupHelpTextFile = \\\"aiuto.txt\\\"\"\n"
                 "  page \"_ppPageSignature = 7\"\n"
                 "  control edit 1 at 0 0 100 20 data \"self.Name\" name \"EdtName\"\n"
                 "end\n"
                 "dialog 905 \"Broken\" type tl_Project\n"
                 "  page \"_ppPageItemDetaching = \\\"nosuchthing(\\\"\"\n"
                 "  control edit 1 at 0 0 100 20 data \"self.Name\" name \"EdtName\"\n"
                 "end\n"
                 "dialog 906 \"Arranged\" type tl_Project size 500 260 arrange\n"
                 "  control edit 1 at 0 0 100 20 data \"self.Name\" name \"EdtName\"\n"
                 "end\n"
                 "dialog 901 \"Empty\"\n"
                 "end\n"
                 "dialog 902 \"Icons\" type tl_Project\n"
                 "  control iconset 1 at 0 0 300 60 data \"self.Activities\" name \"Icons\""
                 " pp \"_ppActionOnItemChoice = \\\"nChoice = nChoice + 1\\\"\"\n"
                 "end\n"}};
    }
    void SetUp() override {
        Planning_forms::SetUp();
        make_host_wnd();
        Qvm_interpreter vm;
        for (const char* n : {"nInit", "nActive", "nKill", "nChoice", "nDetach"})
            vm.SetValue(kernel::script::Value::from_long(0), n);
    }
    long counter(const char* name) {
        Qvm_interpreter vm;
        return kernel::script::to_long(vm.GetValue(name));
    }
    std::unique_ptr<CDynPropertyPage> make_page(int dialog) {
        auto page = std::make_unique<CDynPropertyPage>();
        CPageTemplate t;
        t.name = "P" + std::to_string(dialog);
        t.dialog_id = dialog;
        page->SetPageTemplate(t);
        EXPECT_TRUE(page->Create(CWnd::FromHandle(host), RECT{0, 0, 400, 300}, 1));
        return page;
    }
};

TEST_F(Pages, AnIconSetReadsItsElementsOnceAtEachShowing) {
    const int elements = project->get_collection("Activities")->GetElementsNo();
    ASSERT_GT(elements, 0);
    auto page = make_page(902);
    page->SetItem(project);
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        page->OnSetActive();
        auto* icons = dynamic_cast<CIconSetCtrl*>(page->GetBuilder().FindControlByName("Icons"));
        ASSERT_NE(icons, nullptr);
        EXPECT_EQ(icons->GetItemCount(), elements);
        EXPECT_EQ(icons->GetFirstSelectedIndex(), 0);
        // Reading the elements selects the first and runs its choice script twice, for the selection and
        // for the closing notice: a second reading in one showing would make it four.
        EXPECT_EQ(counter("nChoice"), 2 * showing);
        page->OnKillActive();
    }
}

TEST_F(Pages, BuildOnFirstShowingAndAgainOnlyForAnotherType) {
    auto page = make_page(900);
    page->SetItem(project);
    EXPECT_FALSE(page->IsBuilt()) << "nothing is built before the page is shown";
    page->OnSetActive();
    ASSERT_TRUE(page->IsBuilt());
    CWnd* first = page->GetBuilder().FindControlByName("EdtName");
    ASSERT_NE(first, nullptr);
    page->OnKillActive();
    page->SetItem(project);
    page->OnSetActive();
    EXPECT_EQ(page->GetBuilder().FindControlByName("EdtName"), first) << "same type: the controls stay";
    EXPECT_EQ(counter("nInit"), 1);
    // Another type: the page gives up its controls and builds them anew when shown.
    qItem* calendar = project->get_collection("Calendars")->GetAt(0);
    page->OnKillActive();
    page->SetItem(calendar);
    EXPECT_FALSE(page->IsBuilt());
    page->OnSetActive();
    EXPECT_TRUE(page->IsBuilt());
    EXPECT_EQ(counter("nInit"), 2);
}

// A page whose disabled expression holds shows disabled, except while the interface is rebuilt or the
// toolbar presets are applied: then its window stays enabled.
TEST_F(Pages, ThePageStaysEnabledWhileTheInterfaceIsRebuilt) {
    struct Case {
        std::uint32_t bits;
        bool enabled;
    } cases[] = {{0, false}, {vqdoc::rebuild_applying_presets, true}, {vqdoc::rebuild_interface, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        auto page = make_page(903);
        page->SetItem(project);
        std::optional<vqdoc::Interface_rebuild_mark> mark;
        if (c.bits != 0)
            mark.emplace(c.bits);
        page->OnSetActive();
        ASSERT_TRUE(page->IsBuilt());
        EXPECT_EQ(::IsWindowEnabled(page->GetSafeHwnd()) != FALSE, c.enabled);
        mark.reset();
        page->Rebuild();
        EXPECT_FALSE(::IsWindowEnabled(page->GetSafeHwnd())) << "rebuilt afterwards, it is disabled again";
    }
}

// A deactualized page forgets the type it was built for: its window is disabled (not while the
// interface is rebuilt or re-laid out) and the next showing enables it and builds it again.
TEST_F(Pages, ADeactualizedPageIsDisabledAndBuiltAgainWhenShown) {
    for (const std::uint32_t bits :
         {0U, std::uint32_t{vqdoc::rebuild_applying_presets}, std::uint32_t{vqdoc::rebuild_interface}}) {
        SCOPED_TRACE(bits);
        const long inits = counter("nInit");
        auto page = make_page(900);
        page->SetItem(project);
        page->OnSetActive();
        page->OnKillActive();
        {
            std::optional<vqdoc::Interface_rebuild_mark> mark;
            if (bits != 0)
                mark.emplace(bits);
            page->Deactualize();
        }
        EXPECT_EQ(::IsWindowEnabled(page->GetSafeHwnd()) != FALSE, bits != 0);
        page->OnSetActive();
        EXPECT_TRUE(::IsWindowEnabled(page->GetSafeHwnd()));
        EXPECT_EQ(counter("nInit"), inits + 2) << "built once, and again after the deactualization";
    }
}

// A page whose window goes lets its controls go with it; a new window is built again when shown.
TEST_F(Pages, APageWhoseWindowWentBuildsAgain) {
    auto page = make_page(900);
    page->SetItem(project);
    page->OnSetActive();
    ASSERT_NE(page->GetBuilder().FindControlByName("EdtName"), nullptr);
    const long inits = counter("nInit");
    page->OnKillActive();
    page->DestroyWindow();
    EXPECT_EQ(page->GetBuilder().FindControlByName("EdtName"), nullptr);
    ASSERT_TRUE(page->Create(CWnd::FromHandle(host), RECT{0, 0, 400, 300}, 1));
    page->OnSetActive();
    EXPECT_NE(page->GetBuilder().FindControlByName("EdtName"), nullptr);
    EXPECT_EQ(counter("nInit"), inits + 1);
}

// The menu loop the page's context menu started ends with the page's message.
TEST_F(Pages, TheMenuLoopEndsWithThePagesMessage) {
    auto page = make_page(900);
    menu_manager.OnEnterMenuLoop(true);
    ::SendMessage(page->GetSafeHwnd(), WM_EXITMENULOOP, 0, 0);
    EXPECT_FALSE(menu_manager.IsInMenuLoop());
}

// The disabled expression is sensor 1 of the page's own sensor class.
TEST_F(Pages, TheDisabledExpressionIsThePagesSensor) {
    auto locked = make_page(903);
    auto plain = make_page(900);
    for (CDynPropertyPage* page : {locked.get(), plain.get()}) {
        page->SetItem(project);
        page->OnSetActive();
    }
    iSensor_class* c = iSensor_class::find("CDynPropertyPage");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->rows().size(), 1U);
    EXPECT_EQ(c->rows()[0].id, 1);
    EXPECT_EQ(c->rows()[0].flags, 0x44AU);
    EXPECT_TRUE(locked->HasDisabledExpression());
    EXPECT_EQ(locked->GetPageServer().SensorGetExpression(CDynPropertyPage::sensor_disabled), "1");
    EXPECT_TRUE(locked->IsDisabled());
    EXPECT_FALSE(plain->HasDisabledExpression());
    EXPECT_FALSE(plain->IsDisabled());
}

// A rebuild builds the page in sight again at once; one out of sight lets its controls go and builds
// them when it is next shown.
TEST_F(Pages, ARebuildBuildsThePageInSightAtOnceAndAHiddenOneWhenShown) {
    auto page = make_page(900);
    page->SetItem(project);
    page->OnSetActive();
    CWnd* before = page->GetBuilder().FindControlByName("EdtName");
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(page->Rebuild());
    EXPECT_TRUE(page->IsBuilt());
    EXPECT_EQ(counter("nInit"), 2) << "the page code runs again with the new controls";
    EXPECT_NE(page->GetBuilder().FindControlByName("EdtName"), nullptr);
    page->OnKillActive();
    EXPECT_TRUE(page->Rebuild());
    EXPECT_FALSE(page->IsBuilt());
    page->OnSetActive();
    EXPECT_TRUE(page->IsBuilt());
    EXPECT_EQ(counter("nInit"), 3);
}

TEST_F(Pages, SetActiveAndKillActiveCodesAlternate) {
    auto page = make_page(900);
    page->SetItem(project);
    page->OnSetActive();
    page->OnSetActive();
    EXPECT_EQ(counter("nActive"), 1) << "a second activation without a kill does not run it again";
    page->OnKillActive();
    EXPECT_EQ(counter("nKill"), 0) << "leaving the page does not run the kill code";
    page->OnSetActive();
    EXPECT_EQ(counter("nActive"), 1);
}

// The definition's page properties: the shown item leaving runs the kill-active code and then the
// item-detaching code; the help topic expression, popup file and signature reach the page. A broken
// item-detaching code is recorded and lets the item go all the same.
TEST_F(Pages, ThePagePropertiesOfTheDefinitionReachThePage) {
    qItem* calendar = project->get_collection("Calendars")->GetAt(0);
    auto page = make_page(904);
    page->SetItem(project);
    EXPECT_EQ(page->getHelpTopicId(), 0) << "nothing is read before the page is built";
    page->OnSetActive();
    EXPECT_EQ(page->getHelpTopicId(), 42);
    EXPECT_EQ(page->GetPopupTopicTextFile(), "aiuto.txt");
    EXPECT_EQ(page->GetPageSignature(), 7);
    page->SetItem(project);
    EXPECT_EQ(counter("nDetach"), 0) << "the same item does not detach";
    page->SetItem(calendar);
    EXPECT_EQ(counter("nKill"), 1);
    EXPECT_EQ(counter("nDetach"), 11) << "the kill-active code ran first";

    auto broken = make_page(905);
    broken->SetItem(project);
    broken->OnSetActive();
    broken->SetItem(calendar);
    EXPECT_EQ(broken->GetItem(), calendar);
    const auto& errors = broken->GetBuildErrors();
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
        return e.find("item-detaching") != std::string::npos;
    }));
}

// A page whose template names dialog 0 builds nothing.
TEST_F(Pages, DialogZeroBuildsNothing) {
    auto page = make_page(0);
    page->SetItem(project);
    page->OnSetActive();
    EXPECT_FALSE(page->IsBuilt());
    EXPECT_EQ(page->GetBuilder().GetControlCount(), 0);
}

TEST_F(Pages, ControlsAndGridsByName) {
    auto page = make_page(900);
    page->SetItem(project);
    page->OnSetActive();
    auto* edit = dynamic_cast<CVQEditBoxCtrl*>(page->GetControl("EdtName"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetEvaluatorItem(), project);
    EXPECT_EQ(edit->GetShownText(), "Ring road");
    CFitEntityGrid* grid = page->GetGrid("Acts");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCollection(), activities);
    EXPECT_EQ(page->GetGrid("EdtName"), nullptr) << "an edit box hosts no grid";
    EXPECT_EQ(page->GetGrid("Sheet"), nullptr) << "a spreadsheet hosts no entity grid";
    auto* sheet = dynamic_cast<Spreadsheet_control*>(page->GetControl("Sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetBoundCollection(), activities) << "the spreadsheet shows the page's item's rows";
    // The control answers for its sheet frame: the frame's window is the one the control lies in.
    User_assistance_interface& frame = sheet->frame();
    ASSERT_NE(sheet->GetParent(), nullptr);
    EXPECT_EQ(frame.get_host_window(), sheet->GetParent());
    EXPECT_EQ(page->GetControl("Nobody"), nullptr);
}

TEST_F(Pages, ScriptsFindControlsAndGridsByName) {
    auto page = make_page(900);
    page->SetItem(project);
    page->OnSetActive();
    Qvm_interpreter vm;
    vm.SetValue(page->GetScriptObject(), "ThePage");
    struct Case {
        const char* script;
        bool ok;
        long value;
    } const cases[] = {
        {"ThePage.GetControl(\"EdtName\").Id", true, 1},
        {"ThePage.GetGrid(\"Acts\").Collection.count", true, 3},
        {"ThePage.GetGrid(\"Sheet\").Collection.count", true, 3},
        {"ThePage.GetControl(\"Nobody\")", false, 0},
        {"ThePage.GetControl(\"EdtName\", 2)", false, 0},
        {"ThePage.GetControl(7)", false, 0},
        {"ThePage.GetGrid(\"EdtName\")", false, 0},
    };
    for (const Case& c : cases) {
        kernel::script::Value result;
        EXPECT_EQ(vm.Evaluate(result, c.script, VM_EVALUATE), c.ok) << c.script;
        if (c.ok) {
            EXPECT_EQ(kernel::script::to_long(result), c.value) << c.script;
        }
    }
    page.reset();
    kernel::script::Value result;
    EXPECT_FALSE(vm.Evaluate(result, "ThePage.GetControl(\"EdtName\")", VM_EVALUATE))
        << "the object outlives its page without reaching into it";
    ASSERT_NE(vm.GetLastError(), nullptr);
    EXPECT_NE(vm.GetLastError()->text().find("the page is gone"), std::string::npos)
        << vm.GetLastError()->text();
}

TEST_F(Pages, SizesComeFromTheDefinition) {
    struct Case {
        int dialog, want_w, want_h;
    } const cases[] = {{901, 304, 204}, {100, 424, 300}, {110, 644, 324}};
    CDynControlsBuilder::SetScreenDpiForTesting(96, 96);
    for (const Case& c : cases) {
        auto page = make_page(c.dialog);
        int w = 0, h = 0;
        ASSERT_TRUE(page->WantSpecialSize(w, h));
        EXPECT_EQ(w, c.want_w) << c.dialog;
        EXPECT_EQ(h, c.want_h) << c.dialog;
    }
    auto page = make_page(901);
    int w = 0, h = 0;
    page->GetOptimalSize(w, h);
    EXPECT_EQ(w, 200) << "no width in the definition";
    EXPECT_EQ(h, 100);
}

// Once built, a form whose controls follow their anchors asks for its definition's size; an arranged
// one, and any page before its first showing, for what its frame page would give it.
TEST_F(Pages, AnAnchoredFormAsksForItsDefinitionsSize) {
    const CSize frame(333, 222);
    struct Case {
        int dialog;
        bool shown;
        long want_w, want_h;
    } const cases[] = {
        {900, false, 333, 222}, {900, true, 200, 100}, {100, true, 420, 296}, {906, true, 333, 222}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dialog << (c.shown ? " shown" : " not shown"));
        auto page = make_page(c.dialog);
        page->SetItem(project);
        if (c.shown)
            page->OnSetActive();
        for (const CSize size : {page->CalcOptimalSize(frame), page->GetMinimalDialogSize(frame)}) {
            EXPECT_EQ(size.cx, c.want_w);
            EXPECT_EQ(size.cy, c.want_h);
        }
        if (c.shown)
            page->OnKillActive();
    }
}

// A context menu opened on the page gets the entries of the page's data server, then a separator; a
// server that adds none leaves the menu as it was. A page made outside the page factory has no page id.
TEST_F(Pages, TheDataServerAddsItsContextMenuEntriesAndASeparator) {
    struct Menu_server : CFitServer {
        int entries = 0;
        int CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) override {
            if (code != static_cast<long>(0xB0000000u) || id != 1 || arg == nullptr)
                return CFitServer::CallServer(code, id, arg, out, stamp, a, b);
            for (UINT_PTR i = 0; i < static_cast<UINT_PTR>(entries); ++i)
                static_cast<CMenu*>(arg)->AppendMenu(MF_STRING, 100 + i, "Voce");
            return 1;
        }
    };
    for (const int entries : {0, 2}) {
        SCOPED_TRACE(entries);
        Menu_server server;
        server.entries = entries;
        auto page = make_page(900);
        EXPECT_EQ(PageIdentifier2PageId(page->GetPageIdentifier()), -1);
        page->GetPageServer().link(&server, 0);
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        menu.AppendMenu(MF_STRING, 1, "Copia");
        page->makeContextMenu(&menu);
        EXPECT_EQ(menu.GetMenuItemCount(), entries == 0 ? 1 : 1 + entries + 1);
        if (entries > 0) {
            EXPECT_EQ(menu.GetMenuItemID(1), 100u);
            EXPECT_EQ(menu.GetMenuState(static_cast<UINT>(entries + 1), MF_BYPOSITION) & MF_SEPARATOR,
                      static_cast<UINT>(MF_SEPARATOR));
        }
        page->GetPageServer().link(nullptr, 0);
    }
}

// A page stands in the window on top when the project window holding it is the front one of the
// multi-document client area; a page outside such an area never does.
TEST_F(Pages, APageIsOnTheTopViewWhileItsProjectWindowIsInFront) {
    CLIENTCREATESTRUCT ccs{nullptr, 0xFF00};
    HWND client = ::CreateWindowExA(0, WC_MDICLIENT, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 600, 400, host,
                                    nullptr, nullptr, &ccs);
    ASSERT_NE(client, nullptr);
    HWND frames[2] = {};
    std::unique_ptr<CDynPropertyPage> pages[2];
    for (int i = 0; i < 2; ++i) {
        frames[i] = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, client, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(frames[i], nullptr);
        pages[i] = std::make_unique<CDynPropertyPage>();
        ASSERT_TRUE(pages[i]->Create(CWnd::FromHandle(frames[i]), RECT{0, 0, 200, 100}, 1));
    }
    for (int front = 0; front < 2; ++front) {
        SCOPED_TRACE(front);
        ::SetWindowPos(frames[front], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ASSERT_EQ(::GetWindow(client, GW_CHILD), frames[front]);
        EXPECT_TRUE(pages[front]->IsOnTopView());
        EXPECT_FALSE(pages[1 - front]->IsOnTopView());
    }
    EXPECT_FALSE(make_page(900)->IsOnTopView()) << "no project window holds it";
    for (auto& page : pages)
        page.reset();
    ::DestroyWindow(client);
}

class Pages_in_project : public Document_fixture {};

TEST_F(Pages_in_project, APageAnswersItsDocumentAndOneWithoutTakesItsDataObjectsAtCodeEight) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    CDynPropertyPage with(doc);
    long handle = 0;
    ASSERT_EQ(with.GetPageServer().GetLongData(handle, Document_data_part::data_document), 1);
    EXPECT_EQ(Document_data_part::document_of(handle), doc) << "a checked handle of the document";

    CDynPropertyPage without;
    handle = 0;
    EXPECT_EQ(without.GetPageServer().GetLongData(handle, Document_data_part::data_document), 0);
    without.GetPageServer().Run(2, 0, &with.GetPageServer(), 0);
    EXPECT_EQ(without.GetDocument(), nullptr) << "only code 8 reads the data object's document";
    without.GetPageServer().Run(8, 0, &with.GetPageServer(), 0);
    EXPECT_EQ(without.GetDocument(), doc);
    EXPECT_EQ(without.GetBuilder().GetDocument(), doc) << "the page's controls build from it";

    // A page that has a document keeps it, whatever its data object answers.
    CDynPropertyPage other(doc);
    CDynPropertyPage stranger;
    other.GetPageServer().Run(8, 0, &stranger.GetPageServer(), 0);
    EXPECT_EQ(other.GetDocument(), doc);
}

TEST_F(Pages, TheCacheKeepsTheMostRecentInactivePagesBuilt) {
    std::vector<std::unique_ptr<CDynPropertyPage>> pages;
    for (int i = 0; i < 27; ++i) {
        pages.push_back(make_page(i == 26 ? 901 : 900));
        pages.back()->SetItem(project);
    }
    auto never_shown = make_page(900);
    for (int i = 0; i < 26; ++i) {
        pages[static_cast<std::size_t>(i)]->OnSetActive();
        pages[static_cast<std::size_t>(i)]->OnKillActive();
        EXPECT_EQ(CDynPropertyPage::GetPageCache().front(), pages[static_cast<std::size_t>(i)].get());
    }
    const auto& cache = CDynPropertyPage::GetPageCache();
    EXPECT_EQ(cache.size(), CDynPropertyPage::cache_limit);
    EXPECT_FALSE(pages[0]->IsBuilt()) << "the least recent page was pushed out and reset";
    EXPECT_TRUE(pages[1]->IsBuilt());
    EXPECT_EQ(std::find(cache.begin(), cache.end(), pages[0].get()), cache.end());
    // Shown again, it leaves the cache and builds once more; leaving it again puts it in front.
    pages[0]->OnSetActive();
    EXPECT_TRUE(pages[0]->IsBuilt());
    EXPECT_EQ(std::find(cache.begin(), cache.end(), pages[0].get()), cache.end());
    pages[0]->OnKillActive();
    EXPECT_EQ(cache.front(), pages[0].get());
    EXPECT_EQ(cache.size(), CDynPropertyPage::cache_limit);
    // Pages left unbuilt keep their place past the limit; the next built page past it goes.
    auto unbuilt = make_page(0);
    unbuilt->OnSetActive();
    ASSERT_FALSE(unbuilt->IsBuilt());
    unbuilt->OnKillActive();
    for (std::size_t i = 1; i <= 25; ++i) {
        pages[i]->OnSetActive();
        pages[i]->OnKillActive();
    }
    EXPECT_NE(std::find(cache.begin(), cache.end(), unbuilt.get()), cache.end()) << "an unbuilt page stays";
    EXPECT_EQ(cache.size(), CDynPropertyPage::cache_limit + 1);
    // A destroyed page leaves the cache.
    unbuilt.reset();
    CDynPropertyPage* gone = pages[5].get();
    pages[5].reset();
    EXPECT_EQ(std::find(cache.begin(), cache.end(), gone), cache.end());
}

TEST(TypeDialog, EachPropertyGetsTheControlOfItsValueType) {
    qType probe(0x40480FF0, "Probe");
    probe.add_property("Title", variant::vt_string);
    probe.add_property("Done", variant::vt_bool);
    probe.add_property("Due", variant::vt_date);
    probe.add_property("Owner", variant::vt_item);
    probe.add_property("Weight", variant::vt_number);
    probe.add_property("Blob", variant::vt_memory);
    probe.add_property("Bad name", variant::vt_string);
    probe.add_collection("Pieces", 0x40480FF1);
    struct Case {
        const char* name;
        int kind;
        const char* data;
        const char* action;
    } const cases[] = {
        {"EdtTitle", 1, "self.Title", "self.Title"},
        {"ChkBoxDone", 3, "self.Done", "self.Done = not self.Done"},
        {"EdtDue", CDynPropertyPage::generated_date_combo, "self.Due", "self.Due"},
        {"TxtOwner", CDynPropertyPage::generated_entity_combo, "self.Owner", ""},
        {"EdtWeight", 1, "self.Weight", "self.Weight"},
    };
    const CDialogDef dialog = CDynPropertyPage::MakeTypeDialog(probe);
    std::vector<const CControlDef*> fields;
    std::vector<std::string> labels;
    for (const CControlDef& c : dialog.controls)
        if (c.name.empty())
            labels.push_back(c.text);
        else
            fields.push_back(&c);
    ASSERT_EQ(fields.size(), std::size(cases)) << "memory, odd names and collections get no control";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(fields[i]->name, c.name);
        EXPECT_EQ(fields[i]->kind, c.kind) << c.name;
        EXPECT_EQ(fields[i]->data_expression, c.data) << c.name;
        EXPECT_EQ(fields[i]->action_code, c.action) << c.name;
        EXPECT_TRUE(fields[i]->right.set) << c.name << " stretches with the page";
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Title", "Due", "Owner", "Weight"}))
        << "a check box carries its own caption";
    EXPECT_EQ(fields[1]->text, "Done");
    EXPECT_LT(fields[0]->y, fields[1]->y) << "one row per property, in the type's order";
}

// A page generated for an item names each collection the item holds by a label alone.
TEST_F(Pages, AGeneratedPageLabelsTheCollectionsTheItemHolds) {
    const qType* type = project->get_type();
    ASSERT_NE(type, nullptr);
    std::vector<std::string> collections;
    for (int no = 0; no < type->get_members_count(); ++no)
        if (const qMember* m = type->get_member(no); m != nullptr && m->kind == member_collection)
            collections.push_back(m->name);
    ASSERT_FALSE(collections.empty());
    const auto labels_of = [](const CDialogDef& dialog) {
        std::vector<std::string> labels;
        for (const CControlDef& c : dialog.controls)
            if (c.kind == 0 && c.name.empty())
                labels.push_back(c.text);
        return labels;
    };
    const std::vector<std::string> without = labels_of(CDynPropertyPage::MakeTypeDialog(*type));
    const std::vector<std::string> with = labels_of(CDynPropertyPage::MakeTypeDialog(*type, project));
    ASSERT_EQ(with.size(), without.size() + collections.size());
    for (const std::string& name : collections)
        EXPECT_NE(std::find(with.begin(), with.end(), name), with.end()) << name;
    for (const CControlDef& c : CDynPropertyPage::MakeTypeDialog(*type, project).controls)
        EXPECT_NE(c.data_expression, "self." + collections.front()) << "a label, no further control";
}

// A generated page's layout counts as generated where the frame application allows generated pages; a
// definition's never does.
TEST_F(Pages, AGeneratedLayoutNeedsTheApplicationsAllowance) {
    for (const BOOL allowed : {FALSE, TRUE}) {
        SCOPED_TRACE(allowed);
        CVQApp app;
        app.SetGeneratedPages(allowed);
        CDynPropertyPage generated;
        ASSERT_TRUE(generated.Create(CWnd::FromHandle(host), RECT{0, 0, 400, 300}, 1));
        generated.SetItem(activities->GetAt(0));
        generated.OnSetActive();
        ASSERT_TRUE(generated.IsGenerated());
        EXPECT_EQ(generated.HasGeneratedLayout(), allowed != FALSE);
        generated.OnKillActive();
        auto defined = make_page(900);
        defined->SetItem(project);
        defined->OnSetActive();
        EXPECT_FALSE(defined->HasGeneratedLayout());
        defined->OnKillActive();
        defined.reset();
        generated.DestroyWindow();
    }
}

TEST_F(Pages, APageWithoutTemplateIsGeneratedFromTheTypeItShows) {
    auto page = std::make_unique<CDynPropertyPage>();
    ASSERT_TRUE(page->Create(CWnd::FromHandle(host), RECT{0, 0, 400, 300}, 1));
    page->OnSetActive();
    EXPECT_FALSE(page->IsBuilt()) << "without an item there is no type to build from";
    page->OnKillActive();

    qItem* clearing = activities->GetAt(0);
    page->SetItem(clearing);
    page->OnSetActive();
    ASSERT_TRUE(page->IsBuilt());
    EXPECT_TRUE(page->IsGenerated());
    EXPECT_EQ(page->GetGeneratedPageName(), "Activity");
    EXPECT_TRUE(page->GetBuildErrors().empty()) << page->GetBuildErrors().front();
    int combos = 0;
    for (int i = 0; i < page->GetBuilder().GetControlCount(); ++i)
        combos += dynamic_cast<CEntityComboGrid*>(page->GetBuilder().GetControl(i)) != nullptr ||
                  dynamic_cast<CDateCombo*>(page->GetBuilder().GetControl(i)) != nullptr;
    EXPECT_GE(combos, 2) << "the dates and the calendar in their combo grids";
    auto* name = dynamic_cast<CVQEditBoxCtrl*>(page->GetBuilder().FindControlByName("EdtName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetShownText(), "Clearing");
    ASSERT_TRUE(name->RequestEdit());
    name->GetInPlaceEdit()->SetWindowText("Clearing \"east\"");
    name->CommitIfEditing();
    EXPECT_EQ(text_of(clearing, "Name"), "Clearing \"east\"") << "typed text is a value, never code";

    // Another item of the same type keeps the controls; another type builds its own.
    CWnd* before = page->GetBuilder().FindControlByName("EdtName");
    page->OnKillActive();
    page->SetItem(activities->GetAt(1));
    page->OnSetActive();
    EXPECT_EQ(page->GetBuilder().FindControlByName("EdtName"), before);
    page->OnKillActive();
    page->SetItem(project->get_collection("Resources")->GetAt(0));
    page->OnSetActive();
    EXPECT_EQ(page->GetGeneratedPageName(), "Resource");
    EXPECT_NE(page->GetBuilder().FindControlByName("EdtKind"), nullptr);
    EXPECT_EQ(page->GetBuilder().FindControlByName("EdtStart"), nullptr);
}

class Explorer : public Planning_forms {
public:
    std::vector<kernel::repository::Source> extra_sources() override {
        return {{"test.qvrs", "page \"ActivityPage\" dialog 200 for Activity order 9\n"}};
    }
    void SetUp() override {
        Planning_forms::SetUp();
        make_host_wnd(720, 420);
        explorer = std::make_unique<CFormsExplorer>(nullptr);
        ASSERT_TRUE(explorer->Create(CWnd::FromHandle(host), RECT{0, 0, 720, 420}, 5));
    }
    void TearDown() override {
        explorer.reset();
        Planning_forms::TearDown();
    }
    std::unique_ptr<CFormsExplorer> explorer;
};

TEST_F(Explorer, TheTreeListsTheProjectsPagesAndShowsTheFirst) {
    explorer->SetProject(project);
    const std::vector<std::string> pages{"Progetto",
                                         "    Attività",
                                         "    Risorse",
                                         "    Luoghi",
                                         "    Calendari",
                                         "    Collegamenti",
                                         "    Panoramica",
                                         "    Tempo-luogo",
                                         "    Istogrammi",
                                         "    Etichette",
                                         "    Istogrammi del cantiere",
                                         "    Procedura",
                                         "    Gantt",
                                         "    Lente",
                                         "    Report",
                                         "    Gantt per luogo",
                                         "    Quantità nel tempo",
                                         "    Profilo altimetrico",
                                         "    Grafica delle righe",
                                         "    Profilo di velocità",
                                         "    Guida rapida",
                                         "    Colori",
                                         "    Gantt filtrato"};
    EXPECT_EQ(explorer->GetTreeTexts(), pages);
    EXPECT_EQ(explorer->GetTree().GetCount(), 23);
    ASSERT_NE(explorer->GetActivePage(), nullptr);
    EXPECT_EQ(explorer->GetActivePage()->GetPageNameEx(), "Progetto");
    EXPECT_EQ(explorer->GetInfoBar().GetText(), "Ring road") << "the strip names the item shown";
    // Choosing an entry of the tree shows its page.
    explorer->GetTree().SetCurSel(1);
    explorer->SendMessage(WM_COMMAND, MAKEWPARAM(CFormsExplorer::IDC_PAGE_TREE, LBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(explorer->GetTree().GetSafeHwnd()));
    ASSERT_EQ(explorer->GetActivePageIndex(), 1);
    EXPECT_TRUE(explorer->GetActivePage()->IsBuilt());
    EXPECT_FALSE(explorer->GetPage("Progetto")->IsActive());
    for (int i = 0; i < explorer->GetPageCount(); ++i) {
        ASSERT_TRUE(explorer->ShowPage(i));
        const std::vector<std::string>& errors = explorer->GetActivePage()->GetBuildErrors();
        const std::string& name = explorer->GetPageTemplate(i).name;
        if (name == "Panoramica" || name == "Istogrammi" || name == "Istogrammi del cantiere" ||
            name == "Gantt") {
            // Their layouts are items of the system's types, which this project's sources leave out.
            const std::string layout = name == "Panoramica"   ? "ProjectOverview"
                                       : name == "Istogrammi" ? "ProjectHistograms"
                                       : name == "Gantt"      ? "ProjectGantt"
                                                              : "ProjectSiteHistograms";
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("): no XY template is named \"" + layout + "\""), std::string::npos)
                << errors[0];
            continue;
        }
        EXPECT_TRUE(errors.empty()) << explorer->GetPageTemplate(i).name << ": " << errors.front();
        EXPECT_GT(explorer->GetActivePage()->GetBuilder().GetControlCount(), 0);
    }
    EXPECT_FALSE(explorer->ShowPage(23));
}

TEST_F(Explorer, HistoryGoesBackAndForwardAndPassesOverDeletedItems) {
    explorer->SetProject(project);
    qItem* dig = activities->GetAt(1);
    explorer->ShowPage("Attività");
    explorer->ShowPage("Progetto", dig);
    explorer->ShowPage("Risorse");
    explorer->ShowPage("Risorse"); // the current entry again adds nothing
    CExplorerHistory& h = explorer->GetHistory();
    ASSERT_EQ(h.GetCount(), 4);
    ASSERT_TRUE(explorer->GoBack());
    EXPECT_EQ(explorer->GetActivePage()->GetPageNameEx(), "Progetto");
    EXPECT_EQ(explorer->GetActivePage()->GetItem(), dig);
    ASSERT_TRUE(explorer->GoForward());
    EXPECT_EQ(explorer->GetActivePage()->GetPageNameEx(), "Risorse");
    EXPECT_FALSE(explorer->GoForward());
    // The item of an entry goes: going back lands on the entry before it.
    activities->DeleteElement(thread, dig);
    ASSERT_TRUE(explorer->GoBack());
    EXPECT_EQ(explorer->GetActivePage()->GetPageNameEx(), "Attività");
    EXPECT_EQ(h.GetCurrent(), 1);
    // A new visit drops what lay ahead.
    explorer->ShowPage("Collegamenti");
    EXPECT_EQ(h.GetCount(), 3);
    EXPECT_FALSE(h.CanGoForward());
    h.Prune();
    EXPECT_EQ(h.GetCount(), 3);
}

TEST_F(Explorer, AnItemShowsOnItsTypesPageOrOnAGeneratedOne) {
    explorer->SetProject(project);
    qItem* resource = project->get_collection("Resources")->GetAt(1);
    ASSERT_TRUE(explorer->ShowItem(resource));
    CDynPropertyPage* generated = explorer->GetActivePage();
    ASSERT_NE(generated, nullptr);
    EXPECT_TRUE(generated->IsGenerated());
    EXPECT_EQ(explorer->GetActivePageIndex(), -1) << "a page outside the tree selects no entry";
    EXPECT_EQ(explorer->GetTree().GetCurSel(), -1);
    EXPECT_EQ(explorer->GetInfoBar().GetText(), "Paver");
    EXPECT_FALSE(explorer->GetPage("Progetto")->IsActive());

    // A page the repository lists for the type wins over a generated one; of two, the first in order.
    ASSERT_TRUE(explorer->ShowItem(activities->GetAt(0)));
    EXPECT_FALSE(explorer->GetActivePage()->IsGenerated());
    EXPECT_EQ(explorer->GetActivePage()->GetPageNameEx(), "Attività");
    EXPECT_NE(explorer->GetActivePage()->GetControl("EdtCode"), nullptr);

    // History returns to the generated page with its item.
    ASSERT_TRUE(explorer->GoBack());
    EXPECT_EQ(explorer->GetActivePage(), generated);
    EXPECT_EQ(generated->GetItem(), resource);
    ASSERT_TRUE(explorer->ShowItem(project));
    EXPECT_EQ(explorer->GetActivePageIndex(), 0) << "the project shows on the first page of the tree";
    EXPECT_FALSE(explorer->ShowItem(nullptr));
}

// The explorer lists the pages the project's collection gives: after the project's own, the pages of
// the item its type lends them from, each shown with the item that lent it.
class Explorer_with_lent_pages : public Explorer {
public:
    std::vector<kernel::repository::Source> extra_sources() override {
        return {{"test.qvrs", "pages of \"self.Calendar\" for tl_Project order 100\n"}};
    }
};

TEST_F(Explorer_with_lent_pages, TheProjectsTreeListsThePagesItsCalendarLendsAfterItsOwn) {
    explorer->SetProject(project);
    const std::vector<std::string> texts = explorer->GetTreeTexts();
    ASSERT_EQ(texts.size(), 24u);
    EXPECT_EQ(texts.front(), "Progetto");
    EXPECT_EQ(texts.back(), "    Calendario");
    qItem* calendar = nullptr;
    variant v;
    ASSERT_TRUE(project->GetProperty(thread, "Calendar", v));
    calendar = v.GetItem();
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(explorer->ShowPage(23));
    EXPECT_EQ(explorer->GetActivePage()->GetItem(), calendar) << "the lent page shows its lender";
    EXPECT_EQ(explorer->GetActivePage()->GetPageNameEx(), "Calendario");
    ASSERT_TRUE(explorer->ShowPage(1));
    EXPECT_EQ(explorer->GetActivePage()->GetItem(), project);
}

// The explorer asks its tab control's page creator for each repository page, as a sheet without docked
// pages does; a page generated from a type needs none. A creator that makes no page leaves the page shown.
TEST_F(Explorer, TheRepositoryPagesComeFromThePageCreatorOfItsTabControl) {
    CFitDlgTabCtrl& tabs = explorer->GetPageTabs();
    ASSERT_NE(tabs.GetPageCreator(), nullptr);
    EXPECT_EQ(tabs.GetPageCreatorFlag(), 0u);
    explorer->SetProject(project);
    CDynPropertyPage* first = explorer->GetActivePage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPageServer().GetUserGate(), 1) << "a page that is not permanent opens the gate";
    EXPECT_TRUE(first->GetBuilder().GetWorksWithUIServer());

    struct Refusing : CPageCreator {
        int asked = 0;
        CVQPage* CreatePage(std::uint64_t, CString&) override {
            ++asked;
            return nullptr;
        }
    } refusing;
    CPageCreator* creator = tabs.GetPageCreator();
    tabs.SetPageCreator(&refusing);
    EXPECT_FALSE(explorer->ShowPage("Risorse"));
    EXPECT_EQ(refusing.asked, 1);
    EXPECT_EQ(explorer->GetActivePage(), first);
    EXPECT_EQ(explorer->GetPage("Risorse"), nullptr);
    EXPECT_TRUE(explorer->ShowPage("Progetto")) << "a page made before is kept";
    EXPECT_TRUE(explorer->ShowItem(project->get_collection("Resources")->GetAt(0))) << "a generated page";
    EXPECT_EQ(refusing.asked, 1);
    tabs.SetPageCreator(creator);
    EXPECT_TRUE(explorer->ShowPage("Risorse"));
}

// A page of the project listing its activities in an entity grid.
class Explorer_with_list : public Explorer {
public:
    std::vector<kernel::repository::Source> extra_sources() override {
        std::vector<kernel::repository::Source> sources = Explorer::extra_sources();
        sources.push_back({"list.qvrs", "dialog 9210 \"Activity list\" type tl_Project size 640 320\n"
                                        "  gridtype 9210 uiserver server\n"
                                        "  control entitygrid 1 at 0 0 640 320 data \"self.Activities\" "
                                        "gridtype 9210 name \"Activities\"\n"
                                        "end\n"
                                        "page \"Activity list\" dialog 9210 for tl_Project order 20\n"});
        return sources;
    }
};

TEST_F(Explorer_with_list, LeavingAPageTakesTheFocusedRowFromItsGrids) {
    explorer->SetProject(project);
    ASSERT_TRUE(explorer->ShowPage("Activity list"));
    CDynPropertyPage* sheet = explorer->GetActivePage();
    CFitEntityGrid* grid = sheet->GetGrid("Activities");
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->SetFocusToData(0, 1));
    ASSERT_NE(grid->GetFocusedItem(), nullptr);
    EXPECT_TRUE(explorer->ShowPage("Activity list")) << "showing the page again does not leave it";
    EXPECT_NE(grid->GetFocusedItem(), nullptr);
    ASSERT_TRUE(explorer->ShowItem(activities->GetAt(2)));
    EXPECT_NE(explorer->GetActivePage(), sheet);
    EXPECT_EQ(grid->GetFocusedItem(), nullptr);
}

TEST_F(Explorer_with_list, ADoubleClickedRowShowsItsItemUnlessTheGridHasAnAction) {
    explorer->SetProject(project);
    ASSERT_TRUE(explorer->ShowPage("Activity list"));
    CDynPropertyPage* sheet = explorer->GetActivePage();
    CFitEntityGrid* grid = sheet->GetGrid("Activities");
    ASSERT_NE(grid, nullptr);
    CEntityItemFactory* f = grid->GetEntityFactory();
    // Cells that edit take the double click themselves.
    f->SetReadOnly(true);
    grid->RemoveItems();
    grid->RereadRows(-1, 1, 1);
    const auto double_click = [&](long data) {
        const RECT r = grid->GetGridItem(0, grid->DataRowToGridRow(data))->GetRect();
        ::SendMessageA(grid->m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON,
                       MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    };

    // The grid works for the user-interface server (its type says so) and navigates the explorer: an
    // action set on the grid comes first, and the page stays.
    EXPECT_EQ(grid->GetUIMode(), 2);
    EXPECT_EQ(grid->GetNavigationViewer(), explorer->GetSafeHwnd());
    f->SetAction("_ppActionOnRowDblClick", "self.Name = \"chosen\"");
    double_click(1);
    EXPECT_EQ(text_of(activities->GetAt(1), "Name"), "chosen");
    EXPECT_EQ(explorer->GetActivePage(), sheet);
    // Outside the server mode, or with no viewer to navigate, the action stays out of it, and the row
    // the grid has an action for is not shown either.
    f->SetAction("_ppActionOnRowDblClick", "self.Name = \"again\"");
    struct Case {
        const char* what;
        int mode;
        HWND viewer;
    } cases[] = {{"normal mode", 1, explorer->GetSafeHwnd()},
                 {"browsing mode", 3, explorer->GetSafeHwnd()},
                 {"no viewer", 2, nullptr}};
    for (const Case& c : cases) {
        grid->SetUIMode(c.mode);
        grid->SetNavigationViewer(c.viewer);
        double_click(0);
        EXPECT_NE(text_of(activities->GetAt(0), "Name"), "again") << c.what;
        EXPECT_EQ(explorer->GetActivePage(), sheet) << c.what;
    }
    grid->SetUIMode(2);
    grid->SetNavigationViewer(explorer->GetSafeHwnd());

    f->SetAction("_ppActionOnRowDblClick", "");
    double_click(2);
    ASSERT_NE(explorer->GetActivePage(), sheet);
    EXPECT_EQ(explorer->GetActivePage()->GetItem(), activities->GetAt(2));
    EXPECT_EQ(explorer->GetActivePage()->GetPageNameEx(), "Attività");
    ASSERT_TRUE(explorer->GoBack()) << "the shown row is a visit of the history";
    EXPECT_EQ(explorer->GetActivePage(), sheet);
}

class Explorer_with_strip_template : public Explorer {
public:
    static constexpr long strip_template = 917509901, dressed_template = 917509902;
    std::vector<kernel::repository::Source> extra_sources() override {
        return {{"strip.qvrs", std::string(formstest::sensor_template_types) +
                                   "item SensorTemplate 1\n  Id = 917509901\n  Name = \"Strip\"\nend\n"
                                   "item TemplateField 1 in SensorTemplate:1.Fields\n  Key = \"2\"\n"
                                   "  Expression = \"\\\"Site \\\" + self.Name\"\nend\n"
                                   "item TemplateField 2 in SensorTemplate:1.Fields\n  Key = \"5\"\n"
                                   "  Expression = \"255\"\nend\n"
                                   "item TemplateField 3 in SensorTemplate:1.Fields\n  Key = \"1\"\n"
                                   "  Expression = \"1\"\nend\n"
                                   "item SensorTemplate 2\n  Id = 917509902\n  Name = \"Dressed\"\nend\n"
                                   "item TemplateField 4 in SensorTemplate:2.Fields\n  Key = \"1\"\n"
                                   "  Expression = \"-1\"\nend\n"
                                   "item TemplateField 5 in SensorTemplate:2.Fields\n  Key = \"2\"\n"
                                   "  Expression = \"self.Name + \\\" (project)\\\"\"\nend\n"
                                   "item TemplateField 6 in SensorTemplate:2.Fields\n  Key = \"7\"\n"
                                   "  Expression = \"10\"\nend\n"
                                   "item TemplateField 7 in SensorTemplate:2.Fields\n  Key = \"8\"\n"
                                   "  Expression = \"0\"\nend\n"}};
    }
    bool visible() const {
        return (::GetWindowLongPtrA(explorer->GetInfoBar().GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
    }
    static LOGFONTA font_of(CInfoBarCtrl& bar) {
        HDC screen = ::GetDC(nullptr);
        const LOGFONTA font = bar.GetFont(screen);
        ::ReleaseDC(nullptr, screen);
        return font;
    }
};

TEST_F(Explorer_with_strip_template, InfoBarSensorsFollowTheShownItem) {
    explorer->SetProject(project);
    CInfoBarCtrl& bar = explorer->GetInfoBar();
    EXPECT_EQ(font_of(bar).lfHeight, -14) << "without a size the font is 14 pixels high";
    EXPECT_EQ(font_of(bar).lfWeight, 700);
    EXPECT_EQ(bar.GetClassicBackground(), ::GetSysColor(COLOR_BTNSHADOW));
    ::ValidateRect(bar.GetSafeHwnd(), nullptr);
    project->SetProperty(thread, "Name", variant("Ring road east"));
    thread->commit_transaction();
    EXPECT_EQ(bar.GetText(), "Ring road east") << "a renamed item shows its new name";
    CTimerManager::instance().OnIdle();
    EXPECT_TRUE(::GetUpdateRect(bar.GetSafeHwnd(), nullptr, FALSE)) << "and the strip is drawn again with it";

    bar.ApplyTemplate(dressed_template);
    EXPECT_TRUE(visible()) << "a template shows the strip for any value but 0";
    EXPECT_EQ(bar.GetText(), "Ring road east (project)");
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    EXPECT_EQ(font_of(bar).lfHeight, -::MulDiv(10, dpi, 72));
    EXPECT_EQ(font_of(bar).lfWeight, 0);
    project->SetProperty(thread, "Name", variant("Bypass"));
    thread->commit_transaction();
    EXPECT_EQ(bar.GetText(), "Bypass (project)") << "the text follows the item";

    // The same value reported by the sensor later hides the strip, and the page takes its height.
    bar.OnVisibilityChanged();
    EXPECT_FALSE(visible());
    EXPECT_EQ(explorer->GetPageRect().top, 0);
    bar.SetForceVisible(true);
    bar.OnVisibilityChanged();
    EXPECT_TRUE(visible()) << "a strip forced visible stays";
    EXPECT_GT(explorer->GetPageRect().top, 0);
}

// The text is read again only when asked; a strip asked without repainting is left as it was.
TEST_F(Explorer_with_strip_template, RefreshingTheTextReadsItAgain) {
    explorer->SetProject(project);
    CInfoBarCtrl& bar = explorer->GetInfoBar();
    bar.ApplyTemplate(strip_template);
    ::UpdateWindow(bar.GetSafeHwnd());
    project->SetProperty(thread, "Name", variant("Bypass"), false);
    bar.RefreshText(false);
    EXPECT_EQ(bar.GetText(), "Site Bypass");
    EXPECT_FALSE(::GetUpdateRect(bar.GetSafeHwnd(), nullptr, FALSE)) << "not repainted when not asked";
    bar.RefreshText(true);
    EXPECT_FALSE(::GetUpdateRect(bar.GetSafeHwnd(), nullptr, FALSE));
    thread->commit_transaction();
}

// A strip that has no window yet says so and keeps its sensors.
TEST_F(Explorer_with_strip_template, ATemplateForAStripWithoutAWindowOnlySaysSo) {
    formstest::Recording_app app;
    CInfoBarCtrl strip;
    strip.ApplyTemplate(strip_template);
    EXPECT_EQ(app.prompts, std::vector<std::string>{CInfoBarCtrl::no_window_message});
    EXPECT_EQ(strip.SensorGetExpression(CInfoBarCtrl::sensor_text), "self");
    EXPECT_EQ(strip.SensorGetExpression(CInfoBarCtrl::sensor_icon), "50");
    EXPECT_EQ(strip.GetDocument(), nullptr);
}

// A document's template reaches its strips now and the strips of explorers opened later; an id that names
// no template leaves the sensors as they are.
TEST_F(Explorer_with_strip_template, ADocumentsTemplateDressesItsStripsNowAndLater) {
    explorer->SetProject(project);
    CInfoBarCtrl& bar = explorer->GetInfoBar();
    const std::string before = bar.GetText();
    bar.ApplyTemplate(917509999);
    EXPECT_EQ(bar.GetText(), before);
    EXPECT_FALSE(visible()) << "without a visibility the strip is hidden";
    bar.ApplyTemplate(strip_template);
    EXPECT_TRUE(visible());
    EXPECT_EQ(bar.GetText(), "Site Ring road");
    EXPECT_EQ(bar.GetClassicBackground(), 255u);

    CVQSuperDoc doc;
    EXPECT_EQ(CInfoBarCtrl::GetDocumentTemplate(&doc), 0);
    {
        CInfoBarCtrl::SetDocumentTemplate(strip_template, &doc);
        EXPECT_EQ(CInfoBarCtrl::GetDocumentTemplate(&doc), strip_template)
            << "kept for a document without views";
        CFormsExplorer later(&doc);
        ASSERT_TRUE(later.Create(CWnd::FromHandle(host), RECT{0, 0, 720, 420}, 6));
        later.GetInfoBar().SetShownItem(project);
        EXPECT_EQ(later.GetInfoBar().GetClassicBackground(), 255u) << "an explorer opened later takes it";
    }
    EXPECT_EQ(CInfoBarCtrl::GetDocumentTemplate(&doc), 0) << "forgotten with the document's explorer";
}

} // namespace
