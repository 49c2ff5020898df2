// End to end over the built default repository: a project made by script is shown in its pages, the
// explorer's tree is walked to each, a value is typed into an edit box and into the activities sheet,
// and the project is saved and opened again with both. Each page is saved as a PNG and read back.
#include "document_test_support.h"
#include "forms_fixture.h"

#include "forms/CContextToolbarWnd.h"
#include "forms/CFormGridControl.h"
#include "forms/CFormsExplorer.h"
#include "forms/CIconSetCtrl.h"
#include "forms/CIconSetEdit.h"
#include "forms/CInfoBarButton.h"
#include "forms/CToolsGroup.h"

#include "charts/CVorelDrawingCtrl.h"
#include "charts/XY_chart_tool_base.h"
#include "charts/chart_registrations.h"
#include "controls/CVQEditBoxCtrl.h"
#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/CVQXYEntityGridControl.h"
#include "figura/CDrawArea.h"
#include "figura/CShape.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/Spreadsheet_manipulator_knob.h"
#include "sheet_grids/Data_grid.h"
#include "sheet_grids/Spreadsheet_control.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"
#include "sheet_view/Spreadsheet_frame.h"
#include "sheet_view/Spreadsheet_xy_sheet_cell.h"
#include "vqcore/tests/plugin_library.h"
#include "vqgrid/CFitGrid.h"
#include "vqgrid/CVQTextObject.h"
#include "vqgrid/CVQXYEntityFactory.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/ports/Doc_item.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/tests/posted_steps.h"
#include "win32/win32_user.h"

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Takes a sensor value when told to, and notes what it hears.
class Sensor_knob : public Spreadsheet_manipulator_knob {
public:
    std::int32_t handle_sensor_value(Presentation_contract*, const variant&) override {
        calls.emplace_back("sensor");
        return takes ? 1 : 0;
    }
    // The frame tells its knob what a batch of updates carried out, once the batch is done.
    std::int32_t on_update_commands(std::uint32_t code, Update_content_commands*, User_assistance_interface*,
                                    bool) override {
        calls.push_back("update " + std::to_string(code));
        return 0;
    }
    std::vector<std::string> calls;
    bool takes = false;
};

fs::path out_dir() {
    const char* env = std::getenv("VQ_PNG_OUT");
    return env ? fs::path(env) : fs::temp_directory_path();
}

class Project_window : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        // The pages' spreadsheets, as the program installs them at start-up.
        install_grid_control_makers();
    }
    void TearDown() override {
        CInfoBarButton::SetDesktopActions({});
        explorer.reset();
        if (host != nullptr)
            ::DestroyWindow(host);
        CVQDocItem::ReleaseItemCommunicators();
        CUIStorage::instance().Reset();
        Document_fixture::TearDown();
    }

    void show(CRureVevDoc* doc) {
        explorer.reset();
        if (host == nullptr) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = ::DefWindowProcA;
            wc.lpszClassName = "VQProjectWindowTest";
            ::RegisterClassA(&wc);
            host = ::CreateWindowExA(0, "VQProjectWindowTest", "Project", WS_POPUP | WS_VISIBLE, 0, 0, 900,
                                     420, nullptr, nullptr, nullptr, nullptr);
        }
        explorer = std::make_unique<CFormsExplorer>(doc);
        ASSERT_TRUE(explorer->Create(CWnd::FromHandle(host), RECT{0, 0, 900, 420}, 1));
        explorer->SetProject(doc->GetProjectItem());
    }

    // Chooses the tree's entry as a click would, and saves the window's picture.
    std::string walk_to(int index, const std::string& tag) {
        explorer->GetTree().SetCurSel(index);
        explorer->SendMessage(WM_COMMAND, MAKEWPARAM(CFormsExplorer::IDC_PAGE_TREE, LBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(explorer->GetTree().GetSafeHwnd()));
        win32::pump_messages();
        ::UpdateWindow(host);
        const fs::path final_path = out_dir() / ("forms_" + tag + ".png");
        fs::path own = final_path;
        own += "." + std::to_string(::getpid()) + ".tmp";
        EXPECT_TRUE(win32::save_window_png(host, own.string().c_str()));
        std::error_code ec;
        fs::rename(own, final_path, ec);
        return final_path.string();
    }

    // A point of a child's client area in the host's picture.
    POINT in_picture(HWND child, POINT p) const {
        ::ClientToScreen(child, &p);
        ::ScreenToClient(host, &p);
        return p;
    }

    HWND host = nullptr;
    std::unique_ptr<CFormsExplorer> explorer;
};

TEST_F(Project_window, WalkEditSaveAndReopen) {
    ASSERT_EQ(m_archive.open_repository(m_pThread, path("bin/Vorel20.qvr"), ""),
              qarta_archive::result_loaded);
    CRureVevDoc* doc = new_document();
    ASSERT_TRUE(doc->OnNewDocument()) << doc->GetLastErrorText();
    std::string error;
    ASSERT_TRUE(doc->RunProjectText(
        "self.Name = \"Site A\"\n"
        "self.LengthUnit = \"m\"\n"
        "self.Activities.CreateNewElement(\"element.Name = \"\"Dig\"\"; element.Code = \"\"A1\"\"\")\n"
        "self.Activities.CreateNewElement(\"element.Name = \"\"Pave\"\"; element.Code = \"\"A2\"\"\")\n"
        "self.Resources.CreateNewElement(\"element.Name = \"\"Paver\"\"\")\n"
        "self.Locations.CreateNewElement(\"element.Name = \"\"km 0\"\"\")",
        error))
        << error;
    show(doc);
    ASSERT_EQ(explorer->GetPageCount(), 23);

    // Every page of the tree builds without a left-out control and shows its item's data.
    const char* tags[] = {"project",     "activities",     "resources",       "locations",
                          "calendars",   "links",          "overview",        "time-location",
                          "histograms",  "labels",         "site-histograms", "procedure",
                          "gantt",       "magnifier",      "report",          "gantt-by-location",
                          "quantity",    "height-profile", "row-graphics",    "speed-profile",
                          "quick-guide", "colours",        "filtered-gantt"};
    for (int i = 0; i < explorer->GetPageCount(); ++i) {
        const std::string png = walk_to(i, tags[i]);
        CDynPropertyPage* page = explorer->GetActivePage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(explorer->GetActivePageIndex(), i);
        EXPECT_TRUE(page->IsWindowVisible()) << tags[i];
        EXPECT_TRUE(page->GetBuildErrors().empty()) << tags[i] << ": " << page->GetBuildErrors().front();
        ctltest::Picture pic(png);
        ASSERT_TRUE(pic.ok()) << png;
        // The info bar names the item; the chosen tree entry is highlighted.
        EXPECT_EQ(explorer->GetInfoBar().GetText(), "Site A");
        EXPECT_EQ(pic.at(in_picture(explorer->GetInfoBar().GetSafeHwnd(), POINT{2, 2})),
                  ::GetSysColor(COLOR_BTNSHADOW))
            << tags[i];
        RECT item{};
        explorer->GetTree().SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(i),
                                        reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(pic.at(in_picture(explorer->GetTree().GetSafeHwnd(),
                                    POINT{item.right - 4, (item.top + item.bottom) / 2})),
                  ::GetSysColor(COLOR_HIGHLIGHT))
            << tags[i];
        if (i == 0) {
            // The name box shows the project's name: ink on the box's white face.
            CWnd* box = page->GetBuilder().FindControlByName("EdtName");
            ASSERT_NE(box, nullptr);
            RECT r{};
            ::GetClientRect(box->GetSafeHwnd(), &r);
            EXPECT_EQ(pic.at(in_picture(box->GetSafeHwnd(), POINT{r.right - 6, r.bottom / 2})),
                      ::GetSysColor(COLOR_WINDOW));
            int ink = 0;
            for (int x = 2; x < 60; ++x)
                ink +=
                    GetRValue(pic.at(in_picture(box->GetSafeHwnd(), POINT{x, r.bottom / 2}))) < 100 ? 1 : 0;
            EXPECT_GT(ink, 3) << "the name is drawn in the box";
        }
    }

    // The project page: the name typed into its edit box.
    walk_to(0, "project");
    auto* name = dynamic_cast<CVQEditBoxCtrl*>(explorer->GetActivePage()->GetControl("EdtName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetShownText(), "Site A");
    ASSERT_TRUE(name->RequestEdit());
    ASSERT_NE(name->GetInPlaceEdit(), nullptr);
    name->GetInPlaceEdit()->SetWindowText("Site B \"north\"");
    name->CommitIfEditing();
    EXPECT_EQ(doc->GetProjectItem()->getQString("Name").str(), "Site B \"north\"");

    // The project's operations stand once, in the explorer's toolbar over the page while the desktops are
    // on (as the default model has them), and the page's icons rename activities in place.
    for (int i = 0; i < explorer->GetActivePage()->GetBuilder().GetControlCount(); ++i)
        EXPECT_EQ(dynamic_cast<CContextToolbarWnd*>(explorer->GetActivePage()->GetBuilder().GetControl(i)),
                  nullptr)
            << "the page carries no toolbar of its own";
    CInfoBarButton::Desktop_actions desktops;
    desktops.enabled = [] { return true; };
    CInfoBarButton::SetDesktopActions(std::move(desktops));
    explorer->RefreshContextToolbar();
    CContextToolbarWnd* tools = explorer->GetContextToolbar();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(::IsWindowVisible(tools->GetSafeHwnd()));
    // The toolbar holds what the focused activity and its project offer: of them only the project's
    // operations have icons, and become buttons.
    std::vector<long> buttons;
    for (int b = 0; b < tools->GetButtonCount(); ++b)
        if (const auto* button = tools->GetButton(b))
            buttons.push_back(button->GetOperationId());
    EXPECT_EQ(buttons, (std::vector<long>{2001, 2002, 9400}))
        << "\"Add activity\", the lesson \"Mostrami: aggiungi un'attività\" and \"Calcola programma\"";
    CInfoBarButton::SetDesktopActions({});
    explorer->UpdateContextToolbar(true);
    auto* icons = dynamic_cast<CIconSetCtrl*>(explorer->GetActivePage()->GetControl("ActivityIcons"));
    ASSERT_NE(icons, nullptr);
    ASSERT_EQ(icons->GetItemCount(), 2);
    for (const char* label : {"Pave \"2\"", "Pave"}) {
        icons->SelectItem(icons->GetCell(1), true);
        icons->SendMessage(WM_KEYDOWN, VK_F2, 1);
        ASSERT_NE(icons->GetLabelEditor(), nullptr);
        icons->GetLabelEditor()->SetWindowText(label);
        icons->GetLabelEditor()->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
        EXPECT_EQ(icons->GetCell(1)->GetText().str(), label);
    }

    // The activities sheet: a click on the first row's name, F2, a name and Enter.
    walk_to(1, "activities");
    auto* sheet = dynamic_cast<Spreadsheet_control*>(explorer->GetActivePage()->GetControl("Activities"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->frame().is_open()) << sheet->frame().last_error();
    qCollection* acts = doc->GetProjectItem()->get_collection("Activities");
    EXPECT_EQ(sheet->GetBoundCollection(), acts);
    Spreadsheet_table& table = sheet->frame().table();
    std::int32_t name_col = -1;
    for (std::int32_t c = 0; c < table.source()->column_count() && name_col < 0; ++c)
        if (table.source()->caption_text(c) == "Nome")
            name_col = c;
    ASSERT_GE(name_col, 0);
    const Sheet_rect cell = table.cell_rect(name_col, 0);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    ::SendMessageA(sheet->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(sheet->m_hWnd, WM_LBUTTONUP, 0, at);
    {
        // The edit runs its own loop: what follows F2 is posted ahead of it.
        win32_test::Posted_steps steps(
            [&table]() -> const void* { return table.is_editing() ? &table.editor() : nullptr; },
            [&table] { table.editor().cancel(); });
        steps.run({[&] { ::SendMessageA(sheet->m_hWnd, WM_KEYDOWN, VK_F2, 0); },
                   [&] {
                       ASSERT_TRUE(table.is_editing());
                       for (char ch : std::string("Excavate"))
                           ::SendMessageA(sheet->m_hWnd, WM_CHAR, static_cast<unsigned char>(ch), 0);
                       ::SendMessageA(sheet->m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
                   }});
    }
    EXPECT_EQ(acts->GetAt(0)->getQString("Name").str(), "Excavate");
    walk_to(1, "activities_edited");
    // A value the control's sensor reports goes to the presentation's knob first; one it does not take
    // is the control's own update.
    {
        Presentation_contract* k = sheet->frame().table_presenter()->contract();
        ASSERT_NE(k, nullptr);
        ipointer<Spreadsheet_manipulator_knob> own(k->get_knob());
        ipointer<Sensor_knob> probe(new Sensor_knob());
        k->set_knob(probe.get());
        probe->takes = true;
        EXPECT_EQ(sheet->frame().report_sensor_value(variant(acts->GetAt(0))), 1);
        probe->takes = false;
        EXPECT_EQ(sheet->frame().report_sensor_value(variant(acts->GetAt(0))), 0);
        EXPECT_EQ(probe->calls, (std::vector<std::string>{"sensor", "sensor", "update 8195"}));
        k->set_knob(own.get());
    }

    // Saved and opened again: both values are there, and the pages show them.
    const std::string file = path("projects/site.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str())) << doc->GetLastErrorText();
    explorer.reset();
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(file.c_str())) << doc->GetLastErrorText();
    ASSERT_NE(doc->GetProjectItem(), nullptr);
    EXPECT_EQ(doc->GetProjectItem()->getQString("Name").str(), "Site B \"north\"");
    EXPECT_EQ(doc->GetProjectItem()->get_collection("Activities")->GetAt(0)->getQString("Name").str(),
              "Excavate");
    show(doc);
    walk_to(0, "project_reopened");
    name = dynamic_cast<CVQEditBoxCtrl*>(explorer->GetActivePage()->GetControl("EdtName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetShownText(), "Site B \"north\"");
    walk_to(1, "activities_reopened");
    sheet = dynamic_cast<Spreadsheet_control*>(explorer->GetActivePage()->GetControl("Activities"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetBoundCollection(), doc->GetProjectItem()->get_collection("Activities"));
    ASSERT_TRUE(sheet->frame().is_open()) << sheet->frame().last_error();
    EXPECT_EQ(sheet->frame().table_presenter()->item_at(0)->getQString("Name").str(), "Excavate");

    // A data sheet its maker filled (an editor's) shows in the control in the columns it holds; a sheet
    // without columns shows nothing.
    const ipointer<Presentation_contract> made(new Presentation_contract());
    made->set_knob_parameter_text(vq_string("Activities"));
    made->set_source_collection(doc->GetProjectItem()->get_collection("Activities"));
    Presentation_resolver maker(made.get());
    iData_set_spreadsheet* filled = maker.get_data_sheet();
    ASSERT_NE(maker.get_presenter(), nullptr);
    ASSERT_NE(filled->get_column_preset(), nullptr);
    EXPECT_EQ(sheet->set_presentation(filled), 1);
    ASSERT_TRUE(sheet->frame().is_open()) << sheet->frame().last_error();
    Presentation_contract* shown = sheet->frame().table_presenter()->contract();
    EXPECT_NE(shown, made.get());
    EXPECT_EQ(shown->get_data_sheet(), filled);
    EXPECT_EQ(Presentation_resolver(shown).get_column_preset(), filled->get_column_preset());
    EXPECT_EQ(sheet->frame().table().presentation_id(), sheet->GetControlId());
    const ipointer<iData_set_spreadsheet> bare(new iData_set_spreadsheet());
    EXPECT_EQ(sheet->set_presentation(bare.get()), 0);
    EXPECT_FALSE(sheet->frame().is_open());
}

TEST_F(Project_window, TheOverviewShowsTheProjectsActivitiesInASheetCellOfItsXYGrid) {
    ASSERT_EQ(m_archive.open_repository(m_pThread, path("bin/Vorel20.qvr"), ""),
              qarta_archive::result_loaded);
    install_spreadsheet_xy_cells();
    ASSERT_TRUE(load_and_activate_plugin_library("libVorelGantt.so")) << qvm_service.last_error();
    CRureVevDoc* doc = new_document();
    ASSERT_TRUE(doc->OnNewDocument()) << doc->GetLastErrorText();
    std::string error;
    ASSERT_TRUE(doc->RunProjectText("dim i, a\n"
                                    "for i = 1 to 12\n"
                                    "  a = self.Activities.CreateNewElement()\n"
                                    "  a.Name = \"Task \" & i\n"
                                    "next",
                                    error))
        << error;
    show(doc);
    ASSERT_EQ(explorer->GetPageTemplate(6).name, "Panoramica");
    const std::string png = walk_to(6, "overview");
    CDynPropertyPage* page = explorer->GetActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->GetBuildErrors().empty()) << page->GetBuildErrors().front();
    auto* grid = dynamic_cast<CVQXYEntityGridControl*>(page->GetBuilder().FindControlByName("Overview"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetXYFactory()->GetDataItem(), doc->GetProjectItem()) << "the grid reads the page's item";
    auto* cell = dynamic_cast<Spreadsheet_xy_sheet_cell*>(grid->GetPaneGrid(0, 0)->GetGridItem(0, 0));
    ASSERT_NE(cell, nullptr) << "the template's cell is a sheet cell";
    ASSERT_TRUE(cell->frame().is_open()) << cell->last_error() << "; see " << png;
    EXPECT_EQ(cell->frame().presentation_name(), "Activities");
    EXPECT_EQ(cell->frame().table_presenter()->get_entry_count(), 12);

    // A click on a row of the cell's sheet makes it the current row.
    const Sheet_rect row = cell->frame().table().cell_rect(1, 3);
    const LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    ::SendMessage(cell->frame().GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessage(cell->frame().GetSafeHwnd(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(cell->frame().table_presenter()->state().active_row, 3);

    // Shown over another project, the page's grid follows it.
    qItem* other = qEngine_resources::instance().create_item(m_pThread, doc->GetProjectItem()->get_type());
    ASSERT_NE(other, nullptr);
    page->Rebind(other);
    EXPECT_EQ(grid->GetDataItem(), other);
    EXPECT_EQ(grid->GetXYFactory()->GetDataItem(), other);
    page->Rebind(doc->GetProjectItem());
    EXPECT_EQ(grid->GetXYFactory()->GetDataItem(), doc->GetProjectItem());
}

// The time-location page beside the activities sheet of a second project window: a row the planner
// chooses in the sheet brings its line into view, once for each choice; rows activated without the
// planner's hand leave the view where the planner put it.
TEST_F(Project_window, ATimeLocationLineComesIntoViewForARowChosenByHandInTheSheet) {
    ASSERT_EQ(m_archive.open_repository(m_pThread, path("bin/Vorel20.qvr"), ""),
              qarta_archive::result_loaded);
    CRureVevDoc* doc = new_document();
    ASSERT_TRUE(doc->OnNewDocument()) << doc->GetLastErrorText();
    // "Late" runs half a year after the others: its line lies far to the right of the chart's view.
    std::string error;
    ASSERT_TRUE(doc->RunProjectText("dim i, a, k0, k1\n"
                                    "k0 = self.Locations.CreateNewElement()\n"
                                    "k0.Name = \"km 0\"\n"
                                    "k0.Chainage = 0\n"
                                    "k1 = self.Locations.CreateNewElement()\n"
                                    "k1.Name = \"km 1\"\n"
                                    "k1.Chainage = 1000\n"
                                    "for i = 1 to 3\n"
                                    "  a = self.Activities.CreateNewElement()\n"
                                    "  a.Name = \"Early \" & i\n"
                                    "  a.Start = #2027-03-01# + (i - 1) * 1440\n"
                                    "  a.End = a.Start + 3 * 1440\n"
                                    "  a.StartLocation = k0\n"
                                    "  a.EndLocation = k1\n"
                                    "next\n"
                                    "a = self.Activities.CreateNewElement()\n"
                                    "a.Name = \"Late\"\n"
                                    "a.Start = #2027-03-01# + 180 * 1440\n"
                                    "a.End = a.Start + 10 * 1440\n"
                                    "a.StartLocation = k0\n"
                                    "a.EndLocation = k1",
                                    error))
        << error;
    // The chart tools, as the program registers them at start-up.
    Timeloc_collection_tool_Creator_register_dynamic_helper_object.activate();
    Timeloc_selector_Creator_register_dynamic_helper_object.activate();
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    qItem* late = activities->GetAt(activities->GetElementsNo() - 1);
    ASSERT_EQ(formstest::text_of(late, "Name"), "Late");

    show(doc);
    ASSERT_TRUE(explorer->ShowPage("Tempo-luogo"));
    win32::pump_messages();
    auto* chart = dynamic_cast<CVorelDrawingCtrl*>(
        explorer->GetActivePage()->GetBuilder().FindControlByName("TimeLocationChart"));
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(chart->GetChartTool(), nullptr);
    CDrawArea* area = chart->GetDrawArea();
    ASSERT_NE(area, nullptr);
    ASSERT_NE(chart->GetChartTool()->find_shape_by_item(late), nullptr);
    // From its start to its end (its handles and name may stick out past the drawing's end). The line
    // is asked for each time: one out of view lives only while it is chosen.
    const auto shows_line = [&] {
        CShape* line = chart->GetChartTool()->find_shape_by_item(late);
        if (line == nullptr)
            return false;
        const RECT r = line->GetRect(area);
        const RECT view = chart->ViewRect();
        const POINT at = area->GetLogTopLeft();
        return r.left >= at.x && r.right <= at.x + (view.right - view.left);
    };
    const POINT start = area->GetLogTopLeft();
    ASSERT_FALSE(shows_line()) << "the line must start out of view";

    CFormsExplorer other(doc);
    ASSERT_TRUE(other.Create(CWnd::FromHandle(host), RECT{0, 0, 900, 420}, 2));
    other.SetProject(doc->GetProjectItem());
    ASSERT_TRUE(other.ShowPage("Attività"));
    auto* sheet = dynamic_cast<Spreadsheet_control*>(
        other.GetActivePage()->GetBuilder().FindControlByName("Activities"));
    ASSERT_NE(sheet, nullptr);
    Data_set_spreadsheet_presenter_with_sensors* presenter = sheet->frame().table_presenter();
    ASSERT_NE(presenter, nullptr);
    const auto activate = [] { focus_activator.activate_pending(1); };

    // Activated without a click (as a sheet activates its first row): the view stays.
    focus_activator.set_focus(late, presenter, uiFocus_activator::focus_activate);
    activate();
    EXPECT_EQ(area->GetLogTopLeft().x, start.x) << "a row the planner did not choose moved the view";

    // The planner clicks Late's row: the chart scrolls until the whole line shows.
    std::int32_t row = -1;
    for (std::int32_t r = 0; r < 4 && row < 0; ++r) {
        presenter->click_cell(0, r, false);
        if (focus_activator.focused_object() == late)
            row = r;
    }
    ASSERT_GE(row, 0) << "no row of the sheet focuses Late";
    activate();
    EXPECT_TRUE(shows_line()) << "the chosen row's line did not come into view";
    EXPECT_GT(area->GetLogTopLeft().x, start.x);

    // Scrolled back by the planner, the view stays while the same choice is activated again; a new
    // click on the row is a new choice and brings the line back.
    chart->ScrollTo(start.x, start.y);
    focus_activator.set_focus(late, presenter, uiFocus_activator::focus_activate);
    activate();
    EXPECT_FALSE(shows_line()) << "an old choice moved the view again";
    presenter->click_cell(0, row, false);
    activate();
    EXPECT_TRUE(shows_line());
    focus_activator.reset();
}

} // namespace
