// The entity grid's report command and a grid on a dialog: the report script sees the grid through
// bound variables and runs on the grid's report settings; a dialog adds its entries to the grid's
// context menu and takes the commands the grid does not know.
#include "entity_fixture.h"

#include "entity_grids/Grid_report.h"

#include "display/surface.h"
#include "print/Page_renderer.h"

#include "mfc/afx_menu.h"
#include "vqcore/informer.h"
#include "vqframe/CVQDialog.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_dialogs.h"

#include <filesystem>
#include <memory>

namespace {

using namespace entitytest;
using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

class Recording_informer : public Stderr_informer {
public:
    long MessageBoxA(const char* text, long type) override {
        messages.emplace_back(text, type);
        return IDOK;
    }
    std::vector<std::pair<std::string, long>> messages;
};

// What the report operation saw, kept beyond the script that called it.
struct Report_call {
    int calls = 0;
    std::string first, grid_type, self_name;
    long flag = 0, context = 0, port_count = -1;
};

class Grid_report : public Planning_grid {
public:
    void SetUp() override {
        Planning_grid::SetUp();
        std::vector<std::string> errors;
        ASSERT_TRUE(kernel::repository::compile({{"grid_report.qvrs", "type 0x40480F01 ReportSetup\n"
                                                                      "  property Name text\n"
                                                                      "end\n"
                                                                      "type 0x40480F02 ReportGrid\n"
                                                                      "  property Name text\n"
                                                                      "  property Settings item\n"
                                                                      "end\n"}},
                                                0, errors))
            << (errors.empty() ? "" : errors.front());
        auto& engine = qEngine_resources::instance();
        grid_settings = engine.create_item(thread, engine.get_qtype("ReportGrid"));
        report_setup = engine.create_item(thread, engine.get_qtype("ReportSetup"));
        ASSERT_NE(grid_settings, nullptr);
        ASSERT_NE(report_setup, nullptr);
        report_setup->SetProperty(thread, "Name", variant("Weekly"));
        previous_informer = set_informer(&messages);
        auto& ns = Script_machine::current().ns();
        ns.add_module("GridReportConstants", "const RGF_GRIDREPORT = 7\n");
        auto record = call;
        ns.system().set_function("PrintReport", [record](Script_machine& m, Args args) {
            ++record->calls;
            record->first = args.size() > 0 ? kernel::script::to_text(args[0]) : "?";
            record->flag = args.size() > 1 ? kernel::script::to_long(args[1]) : -1;
            Qvm_interpreter vm(m);
            record->grid_type = kernel::script::to_text(vm.GetValue("g_pGridType"));
            record->context = kernel::script::to_long(vm.GetValue("g_nGridContext"));
            record->port_count = kernel::script::to_long(vm.EvaluateCode("g_pGridPort.Count"));
            const auto& frames = m.frames();
            qItem* self = frames.empty() || frames.back().self.object() == nullptr
                              ? nullptr
                              : kernel::binding::object_item(frames.back().self.object());
            record->self_name = self ? self->getQString("Name").str() : "";
            return Value();
        });
        make_grid();
        f = control->GetFactory();
    }
    void TearDown() override {
        auto& ns = Script_machine::current().ns();
        ns.system().remove("PrintReport");
        set_informer(previous_informer);
        Planning_grid::TearDown();
    }

    Recording_informer messages;
    User_informer* previous_informer = nullptr;
    std::shared_ptr<Report_call> call = std::make_shared<Report_call>();
    qItem* grid_settings = nullptr;
    qItem* report_setup = nullptr;
    CEntityItemFactory* f = nullptr;
};

TEST_F(Grid_report, RunsOnTheReportSettingsWithTheGridBound) {
    // Nothing to print without settings, or without report settings in them.
    EXPECT_FALSE(f->PrintGridReport());
    f->SetSettingsItem(grid_settings);
    EXPECT_FALSE(f->PrintGridReport());
    EXPECT_EQ(call->calls, 0);

    grid_settings->SetProperty(thread, "Settings", variant(report_setup));
    f->SetContext(5);
    // The command reaches the factory through the grid.
    SendMessageA(grid->m_hWnd, WM_COMMAND, CEntityItemFactory::cmd_print_report, 0);
    ASSERT_EQ(call->calls, 1);
    EXPECT_EQ(call->first, "");
    EXPECT_EQ(call->flag, 7);
    EXPECT_EQ(call->grid_type, "Activity");
    EXPECT_EQ(call->context, 5);
    EXPECT_EQ(call->port_count, 6) << "the port is the grid's collection";
    EXPECT_EQ(call->self_name, "Weekly");
    EXPECT_TRUE(messages.messages.empty());

    // A report operation that fails is shown, not passed over.
    Script_machine::current().ns().system().set_function(
        "PrintReport", [](Script_machine&, Args) -> Value { throw_basic_exeption(0, "no printer"); });
    EXPECT_FALSE(f->PrintGridReport());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].first.find("the grid report did not run"), std::string::npos);
}

TEST_F(Grid_report, OnlyAGridOverACollectionHasAReport) {
    CEntityItemFactory other(nullptr, activity_type);
    CVQDocPort plain;
    other.SetSettingsItem(grid_settings);
    grid_settings->SetProperty(thread, "Settings", variant(report_setup));
    other.SetDocPort(&plain);
    EXPECT_FALSE(other.PrintGridReport());
    other.SetDocPort(nullptr);
    EXPECT_EQ(call->calls, 0);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].first, "Cannot open entity table for tree doc-port");
    EXPECT_EQ(messages.messages[0].second, 0x10);
}

// The system's own report operation: the grid, every row of it, to the printer the user picks.
class System_grid_report : public Grid_report {
public:
    void SetUp() override {
        Grid_report::SetUp();
        Script_machine::current().ns().system().remove("PrintReport");
        f->SetSettingsItem(grid_settings);
        grid_settings->SetProperty(thread, "Settings", variant(report_setup));
        win32::set_standard_dialog_hook([this](const char* kind, HWND dlg) {
            dialogs.emplace_back(kind);
            if (std::string(kind) != "print" || pdf.empty()) {
                EndDialog(dlg, IDCANCEL);
                return;
            }
            SetDlgItemTextA(dlg, 100, pdf.string().c_str());
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
        });
    }
    void TearDown() override {
        win32::set_standard_dialog_hook(nullptr);
        Grid_report::TearDown();
    }
    std::filesystem::path pdf;
    std::vector<std::string> dialogs;
};

TEST_F(System_grid_report, PrintsTheGridToTheChosenPrinter) {
    namespace fs = std::filesystem;
    pdf = fs::temp_directory_path() / ("grid_report_" + std::to_string(::getpid()) + ".pdf");
    SendMessageA(grid->m_hWnd, WM_COMMAND, CEntityItemFactory::cmd_print_report, 0);
    ASSERT_EQ(dialogs, std::vector<std::string>{"print"});
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(read_text(pdf.string()).rfind("%PDF", 0), 0u);
    fs::remove(pdf);
    EXPECT_TRUE(messages.messages.empty());

    // Cancelling the print dialog prints nothing and is no failure.
    pdf.clear();
    EXPECT_TRUE(f->PrintGridReport());
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(System_grid_report, RefusesOtherReportsAndCallsOutsideAGridReport) {
    struct Case {
        const char* name;
        const char* call;
        const char* error;
    };
    const Case cases[] = {
        {"outside the grid's command", "system.PrintReport(\"\", RGF_GRIDREPORT)",
         "no grid report is running"},
        {"a named report", "system.PrintReport(\"Weekly\", RGF_GRIDREPORT)", "no report \"Weekly\""},
        {"another flag", "system.PrintReport(\"\", 0)", "no report"},
    };
    register_grid_report_script_members();
    for (const Case& c : cases) {
        Qvm_interpreter vm;
        Value result;
        EXPECT_FALSE(vm.Evaluate(result, c.call, 0, VM_EXECUTE)) << c.name;
        ASSERT_NE(vm.GetLastError(), nullptr) << c.name;
        EXPECT_NE(vm.GetLastError()->text().find(c.error), std::string::npos)
            << c.name << ": " << vm.GetLastError()->text();
    }
    EXPECT_TRUE(dialogs.empty());
}

// ---- A grid on a dialog

class Menu_dialog : public CVQDialog {
public:
    void resetContextMenu() override { ++resets; }
    void makeContextMenu(CWnd* source, CPoint, CMenu* menu) override {
        sources.push_back(source);
        menu->AppendMenu(MF_STRING, dialog_command, "Dialog entry");
    }
    static constexpr UINT dialog_command = 41000;
    int resets = 0;
    std::vector<CWnd*> sources;
};

// A data-bound host that records the requests it serves.
class Bound_host : public CEntityGridControl {
public:
    explicit Bound_host(qType* type) : CEntityGridControl(nullptr, type, 1, 1) {}
    int CallServer(long code, long id, void* arg, void**, long, long, long) override {
        calls.push_back({code, id, arg ? *static_cast<long*>(arg) : -1});
        return 9;
    }
    struct Call {
        long code, id, parameter;
    };
    std::vector<Call> calls;
};

class Dialog_grid : public Planning_grid {
public:
    void SetUp() override {
        Planning_grid::SetUp();
        LPCTSTR cls = AfxRegisterWndClass(0);
        ASSERT_TRUE(dialog.CreateEx(0, cls, "Dialog", WS_POPUP, 0, 0, 500, 300, nullptr, nullptr));
        host = std::make_unique<Bound_host>(activity_type);
        host->GetFactory()->AddEntityColumn(
            column("Name", "Activity", 120, Entity_cell_kind::text, "self.Name"));
        ASSERT_TRUE(host->Create("grid", WS_CHILD | WS_VISIBLE, RECT{0, 0, 480, 280}, &dialog, 3));
        host->SetCollection(activities);
    }
    void TearDown() override {
        host.reset();
        dialog.DestroyWindow();
        Planning_grid::TearDown();
    }
    std::vector<std::string> menu_texts(CMenu& menu) {
        std::vector<std::string> out;
        for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
            CString text;
            menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
            out.emplace_back(menu.GetMenuItemID(i) == 0 ? "-" : static_cast<const char*>(text));
        }
        return out;
    }
    Menu_dialog dialog;
    std::unique_ptr<Bound_host> host;
};

TEST_F(Dialog_grid, DialogAddsItsEntriesAndTakesTheirCommands) {
    CFitEntityGrid* g = host->GetGrid();
    CEntityItemFactory* f = host->GetFactory();
    EXPECT_TRUE(f->IsOnDialog());
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    const RECT r = g->GetGridItem(g->GetHeaderColumnsNo(), g->DataRowToGridRow(1))->GetRect();
    g->BuildContextMenu(&menu, POINT{r.left + 3, r.top + 3});
    const auto texts = menu_texts(menu);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "&Colonna..."), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Dialog entry"), 1);
    for (std::size_t i = 1; i < texts.size(); ++i)
        EXPECT_FALSE(texts[i] == "-" && texts[i - 1] == "-") << "two separators at " << i;
    EXPECT_NE(texts.front(), "-");
    EXPECT_EQ(dialog.resets, 1);
    ASSERT_EQ(dialog.sources.size(), 1u);
    EXPECT_EQ(dialog.sources[0], &dialog);
    EXPECT_EQ(f->GetMenuRow(), f->GetUpperHeaderRows() + 1) << "opened on a data row";

    // The dialog's command goes to the host's server; the factory's own stay with the factory.
    SendMessageA(g->m_hWnd, WM_COMMAND, Menu_dialog::dialog_command, 0);
    EXPECT_EQ(f->ExecuteCommandByDialog(33999, 12), 9);
    ASSERT_EQ(host->calls.size(), 2u);
    EXPECT_EQ(host->calls[0].code, CEntityItemFactory::dialog_command_code);
    EXPECT_EQ(host->calls[0].id, static_cast<long>(Menu_dialog::dialog_command));
    EXPECT_EQ(host->calls[1].id, 33999);
    EXPECT_EQ(host->calls[1].parameter, 12);
    const long extra = f->GetExtraHeaderRows();
    SendMessageA(g->m_hWnd, WM_COMMAND, CEntityItemFactory::cmd_insert_special_row, 0);
    EXPECT_EQ(f->GetExtraHeaderRows(), extra + 1);
    EXPECT_EQ(host->calls.size(), 2u);
}

TEST_F(Planning_grid, GridOffADialogKeepsItsMenuToItself) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    EXPECT_FALSE(f->IsOnDialog());
    EXPECT_EQ(f->ExecuteCommandByDialog(41000, 0), 1);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    EXPECT_EQ(f->RedirectContextMenu2Dialog(menu, POINT{1, 1}), 1);
    EXPECT_EQ(menu.GetMenuItemCount(), 0);
    // An unknown command is not the grid's.
    EXPECT_FALSE(grid->OnCommand(41000));
}

} // namespace

namespace {

using namespace entitytest;

// Every activity reaches the paper, the rows off screen too, and each page starts with the title row.
TEST_F(Planning_grid, PrintedPagesHoldEveryActivity) {
    namespace fs = std::filesystem;
    for (int i = 0; i < 60; ++i) {
        qItem* a = activities->CreateNewElement(thread);
        a->SetProperty(thread, "Name", variant(("Lot " + std::to_string(i + 1)).c_str()));
        a->SetProperty(thread, "Code", variant(("L" + std::to_string(i + 1)).c_str()));
    }
    make_grid(640, 150);
    ASSERT_LT(grid->GetLoadedRowsNo(), 10);
    // A4 portrait at 96 dots per inch without margins: 793 x 1122 screen pixels.
    print::Page_renderer pages(SIZE{21000, 29700}, RECT{0, 0, 0, 0}, 96);
    const int made = grid->PrintGrid(pages);
    const int row = grid->GetDefaultRowSize();
    const int perPage = 1122 / row - 1;
    ASSERT_EQ(made, (66 + perPage - 1) / perPage);

    const fs::path dir =
        std::getenv("VQ_PNG_OUT") ? fs::path(std::getenv("VQ_PNG_OUT")) : fs::temp_directory_path();
    EXPECT_TRUE(pages.SavePagePng(0, (dir / "entity_grid_printed.png").string()));
    // Ink in the code column of a band of the page (the column starts at 120).
    auto inked = [&](int page, int top) {
        const display::Surface& s = *pages.GetPage(page);
        int n = 0;
        for (int y = top + 2; y < top + row - 2; ++y)
            for (int x = 122; x < 178; ++x)
                n += (s.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    };
    for (int page = 0; page < made; ++page) {
        EXPECT_GT(inked(page, 0), 10) << "the title row on page " << page;
        const int rows = page + 1 < made ? perPage : 66 - perPage * page;
        for (int r = 0; r < rows; ++r)
            EXPECT_GT(inked(page, row * (r + 1)), 10) << "page " << page << " row " << r;
        if (page + 1 == made) {
            EXPECT_EQ(inked(page, row * (rows + 1)), 0) << "no placeholder row on paper";
        }
    }
    // The screen keeps its rows.
    EXPECT_EQ(grid->GetTopRow(), 0);
    EXPECT_NE(cell(1, 0), nullptr);
}

} // namespace
