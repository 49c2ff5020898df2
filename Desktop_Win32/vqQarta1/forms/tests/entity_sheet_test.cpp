// An item's modal sheet: its pages come from the repository, what its pages change is kept when it
// closes and taken back when it is cancelled, a sheet for one page group offers that group's pages in
// their order, and scripts open it with system.PopupItem.
#include "forms_fixture.h"

#include "forms/CDynPropertyPage.h"
#include "forms/CEntityModalSheet.h"
#include "forms/CUserDialog.h"
#include "forms/modal_window.h"

#include "controls/CVQEditBoxCtrl.h"
#include "document/CRureVevDoc.h"

#include "figura/CEntityDocItem.h"
#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

using CEntitySheetTabCtrl = CEntityModalSheet::CEntitySheetTabCtrl;

namespace {

using namespace formstest;

class Entity_sheets : public Planning_forms {
public:
    void SetUp() override {
        Planning_forms::SetUp();
        app = std::make_unique<Modal_step_app>();
        app->loop_open = [] { return CEntityModalSheet::GetRunning() != nullptr; };
    }
    void TearDown() override {
        app.reset();
        Planning_forms::TearDown();
    }
    // The item's sheet shown as a script's PopupItem shows it with no more than a caption: every page
    // group, no close or third text, no options; the sheet's result.
    static int show_sheet_of(qItem* item, const char* caption) {
        return show_entity_modal_sheet(CEntityDocItem::CreateItemCommunicator(item), caption, "", "", false,
                                       0, -1, false, 0);
    }
    // The activity put on the project's first calendar, committed: that calendar, none without one.
    qItem* put_on_the_first_calendar(qItem* activity) {
        qItem* calendar = project->get_collection("Calendars")->GetAt(0);
        if (calendar == nullptr)
            return nullptr;
        activity->SetProperty(thread, "Calendar", variant(calendar));
        thread->commit_transaction();
        return calendar;
    }
    // The run-time page in front of the running sheet.
    static CDynPropertyPage* front_page() {
        CEntityModalSheet* sheet = CEntityModalSheet::GetRunning();
        if (sheet == nullptr)
            return nullptr;
        auto* host = dynamic_cast<CEntitySheetPage*>(sheet->GetTabCtrl()->GetActivePage());
        return host != nullptr ? host->GetRunTimePage() : nullptr;
    }
    // Types a name into the front page's name box.
    static void type_name(const char* text) {
        CDynPropertyPage* page = front_page();
        ASSERT_NE(page, nullptr);
        auto* name = dynamic_cast<CVQEditBoxCtrl*>(page->GetControl("EdtName"));
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(name->RequestEdit());
        name->GetInPlaceEdit()->SetWindowText(text);
        name->CommitIfEditing();
    }
    std::unique_ptr<Modal_step_app> app;
};

TEST_F(Entity_sheets, ClosingKeepsThePagesChangesAndCancellingTakesThemBack) {
    struct Case {
        const char* name;
        int code;
        const char* expected;
    };
    const Case cases[] = {
        {"closed", IDOK, "Site clearing"},
        {"cancelled", IDCANCEL, "Clearing"},
    };
    qItem* activity = activities->GetAt(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activity->SetProperty(thread, "Name", variant("Clearing"));
        thread->commit_transaction();
        const std::size_t steps = thread->undo_steps();
        bool shown = false;
        app->step = [&] {
            CEntityModalSheet* sheet = CEntityModalSheet::GetRunning();
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(g_pModalWnd, sheet);
            char close[32] = {};
            ::GetDlgItemTextA(sheet->GetSafeHwnd(), IDOK, close, sizeof close);
            EXPECT_STREQ(close, "Chiudi") << "an empty close text reads Chiudi";
            // Options bit 0 (given when the sheet is closed) asks whether to save.
            EXPECT_STREQ(static_cast<const char*>(sheet->GetSaveQuestion()),
                         c.code == IDOK ? "Vuoi salvare le modifiche?" : "");
            // The caller's flags and number are the sheet's settings; the fourth is the application's
            // answer, false.
            EXPECT_TRUE(sheet->GetFirstSetting());
            EXPECT_EQ(sheet->GetNumberSetting(), 7);
            EXPECT_TRUE(sheet->GetSecondSetting());
            EXPECT_FALSE(sheet->GetFourthSetting());
            // The activity's page, the page of its steps and the page of its colour.
            EXPECT_EQ(sheet->GetTabCtrl()->GetPageCount(), 3);
            // The modal sheet's pages are made by the dynamic page creator: not permanent, their user
            // gate open, away from the user-interface server.
            ASSERT_NE(front_page(), nullptr);
            EXPECT_FALSE(front_page()->GetBuilder().GetWorksWithUIServer());
            EXPECT_EQ(front_page()->GetPageServer().GetUserGate(), 1);
            type_name("Site clearing");
            EXPECT_EQ(text_of(activity, "Name"), "Site clearing") << "the page writes at once";
            if (c.code == IDOK) {
                EXPECT_TRUE(
                    win32::save_window_png(sheet->GetSafeHwnd(), png_path("forms_entity_sheet.png").c_str()));
            }
            EXPECT_EQ(sheet->GetServer(), CEntityDocItem::FindItemCommunicator(activity));
            // What the pages' scripts leave in the machine's fields goes with the sheet.
            *kernel::script::Script_machine::current().global_slot("choice") =
                kernel::script::Value::from_long(5);
            shown = true;
            EXPECT_TRUE(end_modal_window(sheet, c.code));
        };
        *kernel::script::Script_machine::current().global_slot("choice") =
            kernel::script::Value::from_long(1);
        CFitServer* server = CEntityDocItem::CreateItemCommunicator(activity);
        EXPECT_EQ(
            show_entity_modal_sheet(server, "Activity", "", "", true, 7, -1, true, c.code == IDOK ? 1 : 0),
            c.code);
        EXPECT_TRUE(shown);
        EXPECT_EQ(kernel::script::to_long(*kernel::script::Script_machine::current().global_slot("choice")),
                  1);
        EXPECT_EQ(text_of(activity, "Name"), c.expected);
        EXPECT_EQ(thread->undo_steps(), steps + (c.code == IDOK ? 1 : 0)) << "a kept change is one undo step";
        EXPECT_FALSE(thread->has_open_transaction());
        EXPECT_EQ(g_pModalWnd, nullptr) << "the modal window is put back";
    }
}

// The repository lends an activity the pages of its own calendar: its sheet offers the calendar's page
// after its own three, and that page shows the calendar.
TEST_F(Entity_sheets, AnActivityOnACalendarOfItsOwnOffersThatCalendarsPageAfterItsOwn) {
    qItem* activity = activities->GetAt(0);
    qItem* calendar = put_on_the_first_calendar(activity);
    ASSERT_NE(calendar, nullptr);
    bool shown = false;
    app->step = [&] {
        CEntityModalSheet* sheet = CEntityModalSheet::GetRunning();
        ASSERT_NE(sheet, nullptr);
        CEntitySheetTabCtrl* tabs = sheet->GetEntityTabCtrl();
        ASSERT_EQ(tabs->GetPageCount(), 4);
        EXPECT_STREQ(static_cast<const char*>(tabs->GetTabText(0)), "Attività");
        EXPECT_STREQ(static_cast<const char*>(tabs->GetTabText(3)), "Calendario");
        Dynamic_page_definition lent;
        ASSERT_TRUE(tabs->GetPageInstance(tabs->GetPageId(3), lent));
        EXPECT_EQ(lent.item, calendar) << "the lent page shows the calendar";
        shown = true;
        EXPECT_TRUE(end_modal_window(IDCANCEL));
    };
    EXPECT_EQ(show_sheet_of(activity, "Activity"), IDCANCEL);
    EXPECT_TRUE(shown);
}

// In server mode 1 each page shows the server of its own request: the calendar's page lent to an
// activity shows the calendar, links to its server while in front and lets go when left; the tab control's
// external observer is handed to the page's controls builder.
TEST_F(Entity_sheets, InServerModeOneEachPageShowsTheServerOfItsOwnRequest) {
    qItem* activity = activities->GetAt(0);
    qItem* calendar = put_on_the_first_calendar(activity);
    ASSERT_NE(calendar, nullptr);
    bool shown = false;
    app->step = [&] {
        CEntitySheetTabCtrl* tabs = CEntityModalSheet::GetRunning()->GetEntityTabCtrl();
        ASSERT_EQ(tabs->GetPageCount(), 4);
        CDynPropertyPage* first = front_page();
        ASSERT_NE(first, nullptr);
        EXPECT_FALSE(first->IsSingleServerMode());
        EXPECT_EQ(first->GetSinglePageServer(), nullptr);
        EXPECT_EQ(first->GetTabCtrl(), tabs);

        CFitServer observer;
        tabs->SetServerMode(1);
        tabs->SetExternObserver(&observer, 2);
        ASSERT_TRUE(tabs->ActivatePage(3));
        CDynPropertyPage* lent = front_page();
        ASSERT_NE(lent, nullptr);
        const SPageRequestInfo* request = tabs->GetPagesSet().Find(tabs->GetPageId(3));
        ASSERT_NE(request, nullptr);
        EXPECT_TRUE(lent->IsSingleServerMode());
        EXPECT_TRUE(lent->MaximizeWhenOnlyActive());
        EXPECT_EQ(lent->GetPageIdentifier(), tabs->GetPageId(3)) << "the identifier the page factory gave";
        EXPECT_EQ(lent->GetSinglePageServer(), request->server);
        EXPECT_EQ(lent->GetItem(), calendar);
        const auto& clients = request->server->get_clients();
        EXPECT_NE(std::find(clients.begin(), clients.end(), &lent->GetPageServer()), clients.end());
        EXPECT_EQ(lent->GetBuilder().GetExternalObserver(), &observer);
        EXPECT_EQ(lent->GetBuilder().GetExternalObserverChannel(), 2);
        // With the interface's framing bit, a page of server mode 1 frames itself while it is the only one
        // shown.
        const int ui_mode = GetUIMode();
        SetUIMode(ui_mode | 0x4);
        EXPECT_FALSE(lent->IsFramed()) << "four pages shown";
        for (int i = 0; i < 3; ++i)
            tabs->ShowPage(i, FALSE);
        EXPECT_TRUE(lent->IsFramed()) << "the only page shown";
        SetUIMode(ui_mode & ~0x4);
        EXPECT_FALSE(lent->IsFramed()) << "without the framing bit";
        SetUIMode(ui_mode);
        for (int i = 0; i < 3; ++i)
            tabs->ShowPage(i, TRUE);

        ASSERT_TRUE(tabs->ActivatePage(0));
        const auto& after = request->server->get_clients();
        EXPECT_EQ(std::find(after.begin(), after.end(), &lent->GetPageServer()), after.end())
            << "a page left lets go of its server";
        tabs->SetExternObserver(nullptr, 0);
        shown = true;
        EXPECT_TRUE(end_modal_window(IDCANCEL));
    };
    EXPECT_EQ(show_sheet_of(activity, "Activity"), IDCANCEL);
    EXPECT_TRUE(shown);
}

TEST_F(Entity_sheets, AnItemWithoutPagesShowsNoSheet) {
    // A location: the model gives it no page.
    qItem* location = project->get_collection("Locations")->CreateNewElement(thread);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(show_sheet_of(location, ""), -1);
    EXPECT_EQ(show_entity_modal_sheet(nullptr, "", "", "", false, 0, -1, false, 0), -1);
}

TEST_F(Entity_sheets, ASheetOfOneGroupOffersItsPagesInTheirSortOrder) {
    CEntitySheetTabCtrl tabs(Multi_tab_ctrl_info{});
    CPagesSet& set = tabs.GetPagesSet();
    set.SetSingleGroup(true, 3);
    struct Request {
        std::int32_t dialog, group, sort;
    } const requests[] = {{100, 3, 30}, {110, 4, 5}, {120, 3, 10}, {130, 3, 20}};
    for (const Request& r : requests) {
        SPageRequestInfo info;
        info.id = MakePageIdentifier(0, r.dialog);
        info.item = project;
        info.group = r.group;
        info.sort_value = r.sort;
        set.AddPageExt(info);
    }
    set.AddPage(static_cast<std::uint64_t>(-1), nullptr, {}, {}); // a placeholder makes no tab
    tabs.PrepareContextAllowedPages();
    ASSERT_EQ(tabs.GetPageCount(), 3);
    EXPECT_STREQ(static_cast<const char*>(tabs.GetTabText(0)), "Risorse");
    EXPECT_STREQ(static_cast<const char*>(tabs.GetTabText(1)), "Luoghi");
    EXPECT_STREQ(static_cast<const char*>(tabs.GetTabText(2)), "Progetto");
}

TEST_F(Entity_sheets, ScriptsOpenTheSheetOfAnItemAndAnythingElseIsRefused) {
    Qvm_interpreter vm;
    register_user_dialog_script_members();
    vm.SetValue(kernel::script::Value::from_object(kernel::binding::item_object(activities->GetAt(1))),
                "oAct");
    bool shown = false;
    app->step = [&] {
        shown = CEntityModalSheet::GetRunning() != nullptr;
        EXPECT_STREQ(static_cast<const char*>(CEntityModalSheet::GetRunning()->GetCaption()), "Drainage");
        type_name("Ditches");
        end_modal_window(IDOK);
    };
    kernel::script::Value result;
    ASSERT_TRUE(vm.Evaluate(result, "system.PopupItem(oAct, \"Drainage\")"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(kernel::script::to_long(result), IDOK);
    EXPECT_EQ(text_of(activities->GetAt(1), "Name"), "Ditches");

    // The script's further arguments: the close text, a page group and the options.
    app->step = [&] {
        CEntityModalSheet* sheet = CEntityModalSheet::GetRunning();
        ASSERT_NE(sheet, nullptr);
        char close[32] = {};
        ::GetDlgItemTextA(sheet->GetSafeHwnd(), IDOK, close, sizeof close);
        EXPECT_STREQ(close, "Fine");
        EXPECT_STREQ(static_cast<const char*>(sheet->GetSaveQuestion()), "Vuoi salvare le modifiche?");
        end_modal_window(IDOK);
    };
    ASSERT_TRUE(vm.Evaluate(result, "system.PopupItem(oAct, \"Drainage\", \"Fine\", \"\", 0, 0, -1, 0, 1)"));
    EXPECT_EQ(kernel::script::to_long(result), IDOK);
    ASSERT_TRUE(vm.Evaluate(result, "system.PopupItem(oAct, \"\", \"\", \"\", 0, 0, 5)"));
    EXPECT_EQ(kernel::script::to_long(result), -1) << "the activity has no page of group 5";

    ASSERT_TRUE(vm.Evaluate(result, "system.PopupItem(12)"));
    EXPECT_EQ(kernel::script::to_long(result), IDCANCEL);
    EXPECT_EQ(app->prompts, std::vector<std::string>{"Error 1 in PopupItem argument"});
    // A run with nobody at a display answers as a sheet closed without a choice, and opens none.
    nobody_to_ask = true;
    bool opened = false;
    app->step = [&] {
        opened = true;
        end_modal_window(IDOK);
    };
    ASSERT_TRUE(vm.Evaluate(result, "system.PopupItem(oAct, \"Drainage\")"));
    nobody_to_ask = false;
    app->step = nullptr;
    EXPECT_EQ(kernel::script::to_long(result), IDCANCEL);
    EXPECT_FALSE(opened) << "a sheet was opened for nobody";
}

// A document that records what it is asked to show in its property explorer.
class Explorer_document : public CVQSuperDoc {
public:
    int ShowItemInExplorer(qItem* item) override {
        shown.push_back(item);
        qThread* thread = Qarta_server::get_current_calling_thread();
        state_seen = thread != nullptr ? thread->m_nStateFlags : 0xFFFFFFFFu;
        return 0;
    }
    std::vector<qItem*> shown;
    std::uint32_t state_seen = 0xFFFFFFFFu;
};

TEST_F(Entity_sheets, TheSheetMakesRoomForItsLargestPage) {
    Explorer_document document;
    thread->m_pDocument = &document;
    bool shown = false;
    app->step = [&] {
        CEntityModalSheet* sheet = CEntityModalSheet::GetRunning();
        ASSERT_NE(sheet, nullptr);
        CVQDlgTabCtrl* tabs = sheet->GetTabCtrl();
        ASSERT_EQ(tabs->GetPageCount(), 23);
        // "Activities" is defined 640 by 320, far beyond the host page's own template.
        CSize largest(0, 0);
        for (int i = 0; i < tabs->GetPageCount(); ++i) {
            const CSize s = tabs->GetPage(i)->GetTemplateSize();
            largest.cx = std::max(largest.cx, s.cx);
            largest.cy = std::max(largest.cy, s.cy);
        }
        EXPECT_GE(largest.cx, CDynControlsBuilder::ScaleX(640));
        EXPECT_GE(tabs->GetPageRect().Width(), largest.cx);
        EXPECT_GE(tabs->GetPageRect().Height(), largest.cy);
        CDynPropertyPage* page = front_page();
        ASSERT_NE(page, nullptr);
        RECT r{};
        ::GetClientRect(page->GetSafeHwnd(), &r);
        int w = 0, h = 0;
        page->WantSpecialSize(w, h);
        EXPECT_GE(r.right, w) << "the front page gets the room its definition asks for";
        EXPECT_GE(r.bottom, h);

        // No template is kept for the front page's definition: the command shows nothing.
        sheet->SendMessage(WM_COMMAND, MAKEWPARAM(CEntityModalSheet::open_definition_command, 0), 0);
        EXPECT_TRUE(document.shown.empty());
        shown = true;
        end_modal_window(IDOK);
    };
    EXPECT_EQ(show_sheet_of(project, "Project"), IDOK);
    thread->m_pDocument = nullptr;
    EXPECT_TRUE(shown);
}

// With the system's types, a project keeps page templates ("PageType" items, their Id the dialog
// definition's).
class Entity_sheets_with_templates : public Entity_sheets {
public:
    std::vector<kernel::repository::Source> extra_sources() override {
        return {
            {"10_system.qvrs", read_text(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs")}};
    }
};

TEST_F(Entity_sheets_with_templates, TheSheetsCommandShowsTheFrontPagesTemplateWithTheStateWordClear) {
    Explorer_document document;
    thread->m_pDocument = &document;
    qType* templates = qEngine_resources::instance().get_qtype("PageType");
    ASSERT_NE(templates, nullptr);
    bool shown = false;
    app->step = [&] {
        CEntityModalSheet* sheet = CEntityModalSheet::GetRunning();
        ASSERT_NE(sheet, nullptr);
        CDynPropertyPage* page = front_page();
        ASSERT_NE(page, nullptr);
        qItem* kept = templates->GetQAllItemCollection()->CreateNewElement(thread);
        ASSERT_NE(kept, nullptr);
        kept->SetProperty(thread, "Id", variant(static_cast<long>(page->GetDialogId())));
        kept->SetProperty(thread, "Name", variant("Project page"));
        // The thread's state word is clear while the template is shown, and put back after.
        thread->m_nStateFlags = 0x5;
        sheet->SendMessage(WM_COMMAND, MAKEWPARAM(CEntityModalSheet::open_definition_command, 0), 0);
        EXPECT_EQ(document.state_seen, 0u);
        EXPECT_EQ(thread->m_nStateFlags, 0x5u);
        thread->m_nStateFlags = 0;
        ASSERT_EQ(document.shown.size(), 1u);
        EXPECT_EQ(document.shown[0], kept);
        shown = true;
        end_modal_window(IDOK);
    };
    EXPECT_EQ(show_sheet_of(project, "Project"), IDOK);
    thread->m_pDocument = nullptr;
    EXPECT_TRUE(shown);
}

} // namespace
