// The activities of a project in the spreadsheet frame, end to end: a project
// of 10k activities made by the program's own unattended script run, opened,
// its sheet drawn, a cell edited through window messages as a user's click and
// keys arrive, saved, reopened with the change.
#include "assistance/User_assistance_center.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/Browse_info.h"
#include "script_ide/tests/program_system_stubs.h"
#include "script_types/Gui_chart_members.h"
#include "script_types/Gui_type.h"
#include "script_types/Script_types.h"
#include "sheet_fixture.h"
#include "sheet_grids/Open_combo_frame.h"
#include "sheet_grids/Sheet_text_export_commands.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"
#include "sheet_view/Data_sheet_paint_source.h"
#include "sheet_view/Drag_and_drop_tool.h"
#include "sheet_view/Frame_update_batch.h"
#include "sheet_view/Incremental_search.h"
#include "sheet_view/Presentation_editing.h"
#include "sheet_view/Sheet_cell_popups.h"
#include "sheet_view/Sheet_combo_typing.h"
#include "sheet_view/Sheet_context_menu.h"
#include "sheet_view/Sheet_operation_context.h"
#include "shell/tests/program_start.h"
#include "table_steps.h"
#include "vqkernel/tests/default_repository_fixture.h"

#include "document/context_operations.h"
#include "sheet_view/Sheet_print.h"
#include "sheet_view/Sheet_refresh_planner.h"
#include "sheet_view/Sheet_typing_choices.h"
#include "sheet_view/Spreadsheet_frame.h"
#include "sheet_view/Spreadsheet_xy_sheet_cell.h"
#include "sheet_view/Table_tool_scripts.h"
#include "vqkernel/dataset/Index_set.h"
#include "vqkernel/operations/User_operation_info.h"
#include "vqkernel/screen_density.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "figura/CEntityDocItem.h"
#include "figura/CGraphicsManager.h"
#include "figura/CMLShapeManager.h"
#include "figura/CShape.h"
#include "figura/CTool.h"
#include "figura/Scrollbar.h"
#include "figura/icon_manager.h"
#include "figura/ui_settings.h"
#include "vqgrid/CFitGrid.h"
#include "vqgrid/CVQXYEntityFactory.h"

#include "vqcore/update_request.h"
#include "vqcore/view_holders.h"
#include "vqkernel/clipboard_renderer.h"
#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/dataset/item_move_message.h"
#include "vqkernel/drag_clipboard.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/sensors.h"
#include "win32/tests/pictures.h"
#include "win32/tests/posted_steps.h"
#include "win32/win32_kernel.h"

#include "document/CRureVevDoc.h"
#include "document/Document_host.h"
#include "document/planning_operations.h"
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "knobs_gantt_tools/Gantt_selector.h"
#include "knobs_gantt_tools/Gantt_tools.h"
#include "presentation/Gantt_grouping_criterions.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/Sheet_update_context.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"

#include "mfc/afx_app.h"
#include "print/Page_renderer.h"
#include "vqcore/tests/plugin_library.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/operations/UOKernel.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "win32/ctl_common.h"
#include "win32/gdi_detail.h"
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// A frame's owner that keeps the codes of the commands the frame hands it.
struct Command_recording_owner : User_assistance_interface {
    std::vector<long> codes;
    long on_command(long code) override {
        codes.push_back(code);
        return 0;
    }
};

using program_start::program_folder;

// The program run unattended with its own environment and a home of the test's, to its end.
int run_program(const std::vector<std::string>& args, const std::filesystem::path& home) {
    const program_start::Started_program started = program_start::start_program(args, home);
    if (started.pid < 0)
        return -1;
    int status = 0;
    waitpid(started.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Message boxes are answered at once (OK unless a test gives another answer) and kept.
class Quiet_app : public CWinApp {
public:
    int DoMessageBox(LPCTSTR text, UINT, UINT) override {
        boxes.emplace_back(text ? text : "");
        return answer;
    }
    std::vector<std::string> boxes;
    int answer = IDOK;
};

// The frame's top-level window: it keeps the status texts it is sent.
class Status_window : public CWnd {
public:
    std::vector<std::string> texts;
    // Hears each text as it comes (a search's texts come while its loop runs).
    std::function<void(const std::string&)> on_text;

protected:
    afx_msg LRESULT OnSetMessageString(WPARAM id, LPARAM text) {
        texts.push_back(text ? std::string(reinterpret_cast<const char*>(text)) : "#" + std::to_string(id));
        if (on_text)
            on_text(texts.back());
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Status_window, CWnd)
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
END_MESSAGE_MAP()

// A window elsewhere on the screen that takes dropped rows.
struct Drop_window : IVQDragNdrop {
    Row_drag_items pasted;
    Row_drag_items put_on_drag_clipboard(const Row_drag_contract&) override { return {}; }
    bool can_paste(const Row_drag_items&, POINT, unsigned) override { return true; }
    bool paste(const Row_drag_items& items, POINT, unsigned) override {
        pasted = items;
        return true;
    }
};

// An owner's drag part: its start expression, the item it runs for, and the runs it was asked for.
struct Drag_owner : IVQDragNdrop {
    qItem* item = nullptr;
    std::vector<std::pair<std::string, qItem*>> runs;
    Row_drag_items put_on_drag_clipboard(const Row_drag_contract&) override { return {}; }
    std::string drag_expression(Expression which) const override {
        return which == Expression::on_start ? "owner's start" : std::string();
    }
    qItem* get_drag_source_item() const override { return item; }
    void run_drag_script(const std::string& text, qItem* of) override {
        if (!text.empty())
            runs.emplace_back(text, of);
    }
    bool can_paste(const Row_drag_items&, POINT, unsigned) override { return false; }
    bool paste(const Row_drag_items&, POINT, unsigned) override { return false; }
};

// A worker job that holds the data-set worker until the test lets it go.
class Gate_job : public Data_set_worker_job {
public:
    explicit Gate_job(std::shared_future<void> gate) : m_gate(std::move(gate)) {}
    void run(qThread*) override { m_gate.wait(); }

private:
    std::shared_future<void> m_gate;
};

// The data-set worker held at a gate job from the making of the hold until the test lets it go.
struct Worker_hold {
    Worker_hold() { data_set_worker.add_job(job.get()); }
    void let_go() { go.set_value(); }

    std::promise<void> go;
    ipointer<Gate_job> job{new Gate_job(go.get_future().share())};
};

// The project's tools as a script object of the type `type_name`, declared through `b`: `count`
// operations "Op0", "Op1", ... of four variant arguments (a, and the optional b, c and d), each of which
// runs `op` with its own number.
using Tool_operation =
    std::function<kernel::script::Value(int, kernel::script::Script_machine&, kernel::script::Args)>;
kernel::script::Value make_sheet_tools(Name_space_builder& b, const std::string& type_name, int count,
                                       const Tool_operation& op) {
    using namespace kernel::script;
    Script_type* type = b.define_internal_type(type_name);
    for (int i = 0; i < count; ++i) {
        b.ioperation("Op" + std::to_string(i), 4, 0x40001ul,
                     [op, i](Script_machine& m, Script_item&, Args a) { return op(i, m, a); });
        static const Value none;
        for (const char* arg : {"a", "b", "c", "d"})
            b.arg(arg, "variant", true, arg[0] == 'a' ? nullptr : &none);
    }
    return Value::from_object(make_ref<Script_item>(Ref<Script_type>(type)));
}

class Activities_sheet : public ::testing::Test {
protected:
    // The program's own unattended run makes `count` activities "A1" "Activity 1" ... and saves them
    // as the fixture's project.
    void make_project(int count) {
        const std::string make = "dim i, a\n"
                                 "for i = 1 to " +
                                 std::to_string(count) +
                                 "\n"
                                 "  a = self.Activities.CreateNewElement()\n"
                                 "  a.Code = \"A\" & i\n"
                                 "  a.Name = \"Activity \" & i\n"
                                 "next";
        ASSERT_EQ(run_program({"-e", make, "-sa", file, "-q"}, dir), 0) << "see " << (dir / "run.log");
    }
    // The program's unattended run saves as the fixture's project the locations "Bridge pier", "Tunnel
    // portal", "Tunnel shaft" and one without a name, then what `activities` makes (its variables a and l).
    void make_located_project(const std::string& activities) {
        const std::string make = "dim a, l\n"
                                 "l = self.Locations.CreateNewElement()\n"
                                 "l.Name = \"Bridge pier\"\n"
                                 "l = self.Locations.CreateNewElement()\n"
                                 "l.Name = \"Tunnel portal\"\n"
                                 "l = self.Locations.CreateNewElement()\n"
                                 "l.Name = \"Tunnel shaft\"\n"
                                 "l = self.Locations.CreateNewElement()\n" +
                                 activities;
        ASSERT_EQ(run_program({"-e", make, "-sa", file, "-q"}, dir), 0);
    }
    // The default repository, as the program opens it at start-up: its presentations give the sheet's
    // columns.
    void open_default_repository() {
        ASSERT_EQ(qarta_archive::instance().open_repository(thread, "Vorel20.qvr", program_folder().string(),
                                                            qarta_archive::repository_default),
                  qarta_archive::result_loaded);
    }
    void SetUp() override {
        if (!std::filesystem::exists(program_folder() / "vqQARTA1"))
            GTEST_SKIP() << "the program is not built";
        // The program's chart plug-in draws the Gantt column and makes the sheet cells of its grids.
        ASSERT_TRUE(load_and_activate_plugin_library("libVorelGantt.so")) << qvm_service.last_error();
        std::string templ = (std::filesystem::temp_directory_path() / "vq-sheet-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir = templ;
        file = (dir / "site.qvp").string();
        thread = start_empty_kernel();
        // The "Presentation" objects the sheet hands its scripts, as the program's start-up installs them.
        ASSERT_TRUE(script_types::install_script_types());
    }
    void TearDown() override {
        close();
        qarta_archive::instance().close_repositories();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        if (thread)
            Qarta_server::instance().free_qthread(thread);
        std::error_code ec;
        if (!HasFailure() && !dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
    CRureVevDoc* open() {
        doc = new CRureVevDoc;
        if (!doc->OnOpenDocument(file.c_str())) {
            ADD_FAILURE() << "cannot open " << file << ": " << doc->GetLastErrorText();
            return nullptr;
        }
        return doc;
    }
    void close() {
        grid_cell.reset();
        project_server.SetServerItem(nullptr);
        if (sheet) {
            sheet->DestroyWindow();
            sheet.reset();
        }
        if (parent.GetSafeHwnd())
            parent.DestroyWindow();
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
            doc = nullptr;
        }
    }
    // A contract for the default "Activities" presentation over `activities`.
    static ipointer<Presentation_contract> activities_contract(qCollection* activities) {
        ipointer<Presentation_contract> contract;
        contract = new Presentation_contract();
        contract->set_knob_parameter_text(vq_string("Activities"));
        contract->set_source_collection(activities);
        return contract;
    }
    // The project's activities in a frame on a window of its own, shown by the presentation.
    // The default "Activities" presentation has the project's tools set up its group attributes when
    // it is attached, which collects its rows there; without that set-up it opens before its rows and
    // takes them from the data-set worker as they are collected.
    static void collect_on_the_worker(qCollection* activities) {
        ipointer<Presentation_contract> contract = activities_contract(activities);
        Presentation_resolver resolver(contract.get());
        constexpr int has_group_attributes_handler = 98;
        if (General_spreadsheet_presentation_settings* general = resolver.get_general_settings())
            general->add_expression_def_long(0, 0, has_group_attributes_handler);
    }
    // A project of `count` activities, saved and opened with the default repository: its activities;
    // null when any step failed.
    qCollection* open_activities(int count) {
        make_project(count);
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        open_default_repository();
        if (::testing::Test::HasFatalFailure() || !open())
            return nullptr;
        return doc->GetProjectItem()->get_collection("Activities");
    }
    // The frame's top-level window, sized for a frame of width by height.
    void open_parent() {
        parent.CreateEx(0, AfxRegisterWndClass(0), "Activities", WS_OVERLAPPEDWINDOW, 0, 0, width + 40,
                        height + 60, nullptr, nullptr);
    }
    Spreadsheet_frame* show_activities(const char* presentation = "Activities") {
        qItem* project = doc ? doc->GetProjectItem() : nullptr;
        qCollection* activities = project ? project->get_collection("Activities") : nullptr;
        if (!activities)
            return nullptr;
        open_parent();
        sheet = std::make_unique<Spreadsheet_frame>();
        if (!sheet->CreateFrame(&parent, RECT{0, 0, width, height}, 1))
            return nullptr;
        if (!sheet->open(activities, presentation)) {
            ADD_FAILURE() << sheet->last_error();
            return nullptr;
        }
        return sheet.get();
    }
    // The project saved in the fixture's file, opened with the default repository and shown by its
    // "Activities" presentation; null when any step failed.
    Spreadsheet_frame* show_saved_project() {
        open_default_repository();
        if (::testing::Test::HasFatalFailure() || !open())
            return nullptr;
        return show_activities();
    }
    // A project of `count` activities shown by show_saved_project.
    Spreadsheet_frame* show_default_project(int count) {
        make_project(count);
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        return show_saved_project();
    }
    // show_default_project, whose presentation's GRAPHICS column draws the Gantt bars.
    Spreadsheet_frame* show_gantt_sheet(int count) {
        Spreadsheet_frame* frame = show_default_project(count);
        if (frame && frame->table().graphics_cells().count() != 1) {
            ADD_FAILURE() << "the presentation's GRAPHICS column";
            return nullptr;
        }
        return frame;
    }
    // A project of `count` activities, saved, opened and shown in a frame; null when any step failed.
    Spreadsheet_frame* show_new_project(int count) {
        make_project(count);
        if (::testing::Test::HasFatalFailure() || !open())
            return nullptr;
        return show_activities();
    }
    // show_new_project on its parent shown and painted, with the messages the showing posted handled.
    Spreadsheet_frame* show_new_project_painted(int count) {
        Spreadsheet_frame* frame = show_new_project(count);
        if (!frame)
            return nullptr;
        ::ShowWindow(parent.GetSafeHwnd(), SW_SHOW);
        ::UpdateWindow(parent.GetSafeHwnd());
        win32::pump_messages();
        return frame;
    }
    // The contract of the presentation the frame shows, as the frame answers the assistance engine; null
    // when it shows none.
    static Presentation_contract* shown_contract(Spreadsheet_frame& frame) {
        Presentation_info_record record;
        return frame.get_presentation_info(&record) == 1 ? record.contract : nullptr;
    }
    void send(UINT message, WPARAM w, LPARAM l) { ::SendMessage(sheet->GetSafeHwnd(), message, w, l); }
    // sheet_test::in_table_steps over `table`.
    static void in_steps(Spreadsheet_table& table, std::vector<std::function<void()>> steps) {
        sheet_test::in_table_steps([&table] { return &table; }, std::move(steps));
    }
    // The document's interpreter with the repository's modules loaded, as the document's opening loads
    // them when it has its debugger; the system functions the shell gives do nothing here.
    Qvm_interpreter* load_repository_scripts() {
        Qvm_interpreter* vm = doc->GetBasicInterpreter();
        stub_program_system_functions(vm->machine().ns());
        std::vector<std::string> errors;
        EXPECT_GT(load_repository_modules(vm->machine().ns(), &errors), 0);
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? std::string() : errors.front());
        return vm;
    }
    // The table's column with the caption; -1 when none has it.
    static std::int32_t column_captioned(Spreadsheet_table& table, const std::string& caption) {
        for (std::int32_t c = 0; c < table.source()->column_count(); ++c)
            if (table.source()->caption_text(c) == caption)
                return c;
        return -1;
    }
    // The column of the activities' names: the system repository's "Nome", a tree cell.
    static std::int32_t name_column(Spreadsheet_table& table) { return column_captioned(table, "Nome"); }
    // A grid cell of the opened project, as the document makes it, on a grid window of its own and
    // showing the project (its data server); the cell's sheet is not opened yet.
    Spreadsheet_xy_sheet_cell* make_project_cell(const RECT& rect) {
        if (!parent.GetSafeHwnd())
            parent.CreateEx(0, AfxRegisterWndClass(0), "Grid", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                            nullptr);
        install_spreadsheet_xy_cells();
        grid_cell.reset(doc->CreateSpreadsheetXYCell(nullptr));
        CRureVevDoc::SetSpreadsheetXYCellCreator(nullptr);
        auto* cell = dynamic_cast<Spreadsheet_xy_sheet_cell*>(grid_cell.get());
        if (!cell)
            return nullptr;
        project_server.SetServerItem(doc->GetProjectItem());
        cell->link(&project_server, 0, 0);
        cell->SetGrid(&parent);
        cell->SetRect(rect);
        cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::preset, "Activities");
        return cell;
    }

    static constexpr int width = 960, height = 540;
    std::filesystem::path dir;
    std::string file;
    Quiet_app app;
    qThread* thread = nullptr;
    CRureVevDoc* doc = nullptr;
    Status_window parent;
    std::unique_ptr<Spreadsheet_frame> sheet;
    CFitServer project_server;
    std::unique_ptr<CVQGridItem> grid_cell;
};

// The activities presentation, without its group attributes set up at the attachment, collects on the
// data-set worker: the sheet opens before its rows are there, the loading job the frame hands the
// animator reports the worker's progress, and its last refresh, once the worker is done, brings every
// row. Without the assistance threads (nobody would refresh) the sheet waits for its rows instead.
TEST_F(Activities_sheet, TheSheetShowsAtOnceAndTakesItsRowsFromTheLoadingRefresh) {
    qCollection* activities = open_activities(20000);
    ASSERT_NE(activities, nullptr);
    collect_on_the_worker(activities);
    open_parent();
    sheet = std::make_unique<Spreadsheet_frame>();
    std::vector<User_assistance::Job_ptr> animator_jobs;
    sheet->scroll_animator().set_job_sink([&](User_assistance::Job_ptr job) {
        animator_jobs.push_back(job);
        return true;
    });
    ASSERT_TRUE(sheet->CreateFrame(&parent, RECT{0, 0, width, height}, 1));
    // The worker waits until the sheet is open: what the sheet shows first is what it had at once.
    Worker_hold hold;
    ASSERT_TRUE(sheet->open(activities, "Activities")) << sheet->last_error();
    Data_set_spreadsheet_presenter_with_sensors* presenter = sheet->table_presenter();
    ASSERT_NE(presenter, nullptr);
    EXPECT_EQ(presenter->get_entry_count(), 0) << "shown before the rows are collected";
    EXPECT_EQ(sheet->rows_being_collected(), 0);
    const std::shared_ptr<User_assistance::Data_set_worker_actor_job> loading =
        sheet->scroll_animator().loading_job();
    ASSERT_NE(loading, nullptr);
    ASSERT_EQ(animator_jobs.size(), 1u);
    EXPECT_EQ(animator_jobs[0], loading) << "the loading job went to the animator";
    EXPECT_EQ(loading->kind.load(), 2);
    EXPECT_FALSE(loading->is_animation_reasonable()) << "nothing to report yet";

    // A loading refresh without the collection's job is no refresh of this sheet's rows.
    EXPECT_EQ(sheet->update_content(0, Spreadsheet_frame::loading_refresh, 0, nullptr, 0), 0);
    EXPECT_EQ(presenter->get_entry_count(), 0);
    hold.let_go();
    ASSERT_NE(loading->worker_job(), nullptr);
    loading->worker_job()->wait_completed();
    EXPECT_EQ(loading->worker_job()->get_rows_collected(),
              loading->worker_job()->get_collected_set()->size());
    EXPECT_GE(loading->worker_job()->get_rows_collected(), 20000) << "the worker counted what it placed";
    // The sheet asked for the rows on the way: the newest hand-out shows in the collection's stead.
    std::shared_ptr<Data_set_index> so_far = loading->worker_job()->take_rows_so_far();
    ASSERT_NE(so_far, nullptr);
    EXPECT_EQ(so_far->size(), 16384) << "handed out at 1024 rows and each doubling";
    EXPECT_EQ(loading->worker_job()->take_rows_so_far(), nullptr) << "taken once";
    const std::weak_ptr<Data_set_index> shown_so_far = so_far;
    EXPECT_TRUE(presenter->show_rows_so_far(std::move(so_far)));
    EXPECT_EQ(presenter->get_entry_count(), 16384);
    EXPECT_GT(sheet->table().source()->row_count(), 10) << "the room shows the rows so far";
    // The data-set worker's idle pass may hand the rows to the data set first; the sheet still takes them.
    data_set_worker.process_main_thread_idle_actions();
    ASSERT_TRUE(loading->is_animation_reasonable()) << "done: one refresh more";
    sheet->scroll_animator().animation_step(*loading);
    EXPECT_TRUE(loading->is_closed());
    EXPECT_EQ(presenter->get_entry_count(), 20000);
    EXPECT_GT(sheet->table().source()->row_count(), 10) << "the room shows rows";
    EXPECT_TRUE(shown_so_far.expired()) << "the rows shown on the way are let go";
    EXPECT_EQ(sheet->rows_being_collected(), -1);
    close();

    // No animator takes the job: the sheet opens with its rows.
    ASSERT_NE(open(), nullptr);
    Spreadsheet_frame* frame = show_activities();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->table_presenter()->get_entry_count(), 20000);
}

// The wheel on a sheet, with the assistance's animator running, glides the rows: the notch gives the
// scroll job's mover its push, the steps scroll the sheet a little at a time, Ctrl turns a notch into
// ten, a click stops the glide, and Shift leaves the wheel to the sheet; without the animator the
// wheel scrolls at once.
TEST_F(Activities_sheet, TheWheelGlidesTheRowsAndAClickStopsTheGlide) {
    qCollection* activities = open_activities(300);
    ASSERT_NE(activities, nullptr);
    auto centre = std::make_unique<User_assistance::User_assistance_center>();
    ASSERT_TRUE(centre->ensure_animator_thread());
    User_assistance::Scroll_animator::reset_shared_state();
    open_parent();
    sheet = std::make_unique<Spreadsheet_frame>();
    // The test steps the jobs as the threads would; the sheet waits for its rows (no loading job).
    std::vector<User_assistance::Job_ptr> jobs;
    User_assistance::Scroll_animator& animator = sheet->scroll_animator();
    animator.set_job_sink([&](User_assistance::Job_ptr job) {
        if (job->kind.load() == 2)
            return false;
        jobs.push_back(std::move(job));
        return true;
    });
    ASSERT_TRUE(sheet->CreateFrame(&parent, RECT{0, 0, width, height}, 1));
    ASSERT_TRUE(sheet->open(activities, "Activities")) << sheet->last_error();
    ASSERT_EQ(sheet->table_presenter()->get_entry_count(), 300);
    const auto steps = [&](int n) {
        for (int i = 0; i < n; ++i)
            for (const User_assistance::Job_ptr& job : std::vector<User_assistance::Job_ptr>(jobs))
                if (!job->is_closed()) {
                    job->step(20.0f);
                    if (job->pending_updates.load() < 2)
                        animator.animation_step(*job);
                }
    };
    const auto rows_at = [&] {
        const Sheet_table_presenter* p = sheet->table().presenter();
        return std::pair<std::int32_t, std::int32_t>(p->row_bar_position(), p->state().row_scroll);
    };
    // Over the first columns, away from any drawing (Ctrl and the wheel over one would be its own).
    POINT at{40, height / 2};
    ::ClientToScreen(sheet->GetSafeHwnd(), &at);
    const LPARAM where = MAKELPARAM(at.x, at.y);

    const auto top = rows_at();
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), where);
    ASSERT_NE(animator.scroll_job(), nullptr) << "the notch started a scroll job";
    EXPECT_EQ(animator.last_push().y, 600);
    EXPECT_EQ(rows_at(), top) << "nothing moved at once";
    std::set<std::pair<std::int32_t, std::int32_t>> positions;
    for (int i = 0; i < 30; ++i) {
        steps(1);
        positions.insert(rows_at());
    }
    EXPECT_GT(positions.size(), 5u) << "many small steps, not one jump";
    EXPECT_GT(*positions.rbegin(), top);

    send(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), where);
    EXPECT_EQ(animator.last_push().y, 6000) << "Ctrl: ten notches";
    steps(3);
    ASSERT_FALSE(animator.scroll_job()->is_closed());
    // A glide that ran into the last row heads for it: then the click jumps there instead.
    const bool toward_end = animator.has_scroll_target();
    const LPARAM cell = MAKELPARAM(40, height / 2);
    send(WM_LBUTTONDOWN, MK_LBUTTON, cell);
    send(WM_LBUTTONUP, 0, cell);
    if (!toward_end)
        EXPECT_TRUE(animator.scroll_job()->is_closed()) << "the click stopped the glide";
    steps(2);
    EXPECT_TRUE(animator.scroll_job()->is_closed()) << "stopped";
    const auto stopped = rows_at();
    steps(20);
    EXPECT_EQ(rows_at(), stopped);

    const std::shared_ptr<User_assistance::User_assistance_actor_job> ended = animator.scroll_job();
    send(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)), where);
    EXPECT_EQ(animator.scroll_job(), ended) << "Shift and the wheel are not the animator's";

    // Without the animator nothing would step a glide: the notch scrolls the rows at once.
    centre.reset();
    const auto before = rows_at();
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), where);
    EXPECT_EQ(animator.scroll_job(), ended) << "no scroll job without the animator";
    EXPECT_LT(rows_at(), before) << "scrolled back up at once";
    close();
}

// A header dragged past the middle of the next one moves its column, and the sheet asks for its columns
// to be renewed at the next idle pass, as freezing columns does. The renewal clones the presentation
// without its columns: the rows collected already show in the new column order.
// A column of items (each activity's place of start) is searched by the text each item shows.
TEST_F(Activities_sheet, ASearchInAColumnOfItemsComparesTheTextTheItemsShow) {
    std::string script = "dim a, l\n";
    int n = 0;
    for (const char* place : {"Bridge pier", "Tunnel portal", "Tunnel shaft"})
        script += std::string("l = self.Locations.CreateNewElement()\nl.Name = \"") + place +
                  "\"\na = self.Activities.CreateNewElement()\na.Code = \"A" + std::to_string(++n) +
                  "\"\na.StartLocation = l\n";
    ASSERT_EQ(run_program({"-e", script, "-sa", file, "-q"}, dir), 0);
    Spreadsheet_frame* frame = show_saved_project();
    ASSERT_NE(frame, nullptr);
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const std::int32_t column = column_captioned(frame->table(), "Luogo di inizio");
    ASSERT_GE(column, 0);
    const auto start_place = [&] {
        variant value;
        const qItem* activity = presenter.item_at(presenter.state().active_row);
        const qItem* place =
            activity && activity->GetProperty(nullptr, "StartLocation", value) ? value.GetItem() : nullptr;
        return place ? place->GetDisplayText().str() : std::string();
    };
    presenter.select_cell(column, 0, false, 0);
    const std::string first = start_place();
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(presenter.search_from_cursor(first, column, 0)) << "the row's own place";
    EXPECT_EQ(start_place(), first);
    // Another row's place, typed in lower case, is found from the top.
    presenter.select_cell(column, 2, false, 0);
    const std::string last = start_place();
    ASSERT_NE(last, first);
    presenter.select_cell(column, 0, false, 0);
    std::string typed = last;
    for (char& c : typed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(presenter.search_from_cursor(typed, column, 0));
    EXPECT_EQ(start_place(), last);
    EXPECT_FALSE(presenter.search_from_cursor("no such place", column, 0));
}

TEST_F(Activities_sheet, ColumnsRenewedAfterAHeaderDragShowTheirRowsAgain) {
    qCollection* activities = open_activities(40);
    ASSERT_NE(activities, nullptr);
    collect_on_the_worker(activities);
    open_parent();
    sheet = std::make_unique<Spreadsheet_frame>();
    sheet->scroll_animator().set_job_sink([](const User_assistance::Job_ptr&) { return true; });
    ASSERT_TRUE(sheet->CreateFrame(&parent, RECT{0, 0, width, height}, 1));
    ASSERT_TRUE(sheet->open(activities, "Activities")) << sheet->last_error();
    // The animator's last look at a finished collection brings its rows.
    const auto take_rows = [&] {
        const std::shared_ptr<User_assistance::Data_set_worker_actor_job> loading =
            sheet->scroll_animator().loading_job();
        if (!loading || !loading->worker_job())
            return false;
        loading->worker_job()->wait_completed();
        data_set_worker.process_main_thread_idle_actions();
        if (!loading->is_animation_reasonable())
            return false;
        sheet->scroll_animator().animation_step(*loading);
        return loading->is_closed();
    };
    ASSERT_TRUE(take_rows());
    ASSERT_EQ(sheet->table_presenter()->get_entry_count(), 40);
    Spreadsheet_table& table = sheet->table();
    const std::string first = table.source()->caption_text(0), second = table.source()->caption_text(1);
    ASSERT_NE(first, second);
    // Each header's span along the header band.
    int left[2] = {-1, -1}, right[2] = {-1, -1};
    for (int x = 0; x < width; ++x) {
        const Sheet_hit hit = table.hit_test(POINT{x, 5});
        if (hit.code == sheet_hit_header && (hit.column == 0 || hit.column == 1)) {
            int& l = left[hit.column];
            l = l < 0 ? x : l;
            right[hit.column] = x;
        }
    }
    ASSERT_GE(left[0], 0);
    ASSERT_GT(left[1], right[0]);
    Update_request_list* requests = thread_update_requests();
    ASSERT_NE(requests, nullptr);
    (void)requests->take(sheet.get());
    // The current row, away from the top.
    Data_set_spreadsheet_presenter_with_sensors* before = sheet->table_presenter();
    before->select_cell(0, 7, false);
    const qItem* current = before->item_at(before->state().active_row);
    ASSERT_NE(current, nullptr);
    const std::string current_name = current->getQString("Name").str();

    // The first header, pressed in its middle, is carried until its middle lies a little past the
    // second's.
    const int from = (left[0] + right[0]) / 2, to = (left[1] + right[1]) / 2 + 4;
    // The first move past the drag distance hands the mouse to the column animator's own loop, which
    // takes the rest of the drag from the queue.
    PostMessageA(sheet->GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 5));
    PostMessageA(sheet->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(to, 5));
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 5));
    send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from + to) / 2, 5));
    EXPECT_EQ(table.source()->caption_text(0), second) << "the dragged column went after the next";
    EXPECT_EQ(table.source()->caption_text(1), first);
    std::unique_ptr<Update_content_commands> queued = requests->take(sheet.get());
    ASSERT_NE(queued, nullptr) << "the renewal waits for the idle pass";
    EXPECT_TRUE(queued->has_command(Frame_update_batch::code_renew_columns));

    // The idle pass carries the renewal out, as the program's idle processing does.
    (void)sheet->update_content(0, queued.get());
    ASSERT_NE(sheet->table_presenter(), nullptr);
    // The columns' renewal keeps the collected rows: no collection runs again for them.
    EXPECT_FALSE(take_rows()) << "the renewed columns show the rows collected already";
    EXPECT_EQ(sheet->table_presenter()->get_entry_count(), 40) << "the renewed sheet shows its rows";
    EXPECT_GT(table.source()->row_count(), 10);
    {
        Data_set_spreadsheet_presenter_with_sensors& renewed = *sheet->table_presenter();
        const qItem* now = renewed.item_at(renewed.state().active_row);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->getQString("Name").str(), current_name) << "the current row stays current";
    }
    // The renewed sheet as the window paints it: the first rows' texts show below the header.
    {
        const RECT client = table.client();
        const sheet_test::Offscreen picture(client.right, client.bottom, false);
        HDC dc = picture.dc;
        sheet->draw(dc);
        int dark = 0;
        for (int x = 0; x < client.right; ++x)
            for (int y = 30; y < 60; ++y)
                dark += GetRValue(GetPixel(dc, x, y)) < 80 ? 1 : 0;
        EXPECT_GT(dark, 50) << "the renewed sheet draws its rows";
    }
    EXPECT_EQ(table.source()->caption_text(0), second) << "the renewed columns keep the new order";
    EXPECT_EQ(table.source()->caption_text(1), first);

    // Freezing columns from the header's menu renews the columns the same way.
    (void)requests->take(sheet.get());
    ASSERT_TRUE(sheet->run_command(Sheet_context_menu::cmd_freeze_left, 2));
    queued = requests->take(sheet.get());
    ASSERT_NE(queued, nullptr);
    (void)sheet->update_content(0, queued.get());
    EXPECT_FALSE(take_rows());
    EXPECT_EQ(sheet->table_presenter()->get_entry_count(), 40);
    Data_set_spreadsheet_presenter_with_sensors& frozen = *sheet->table_presenter();
    EXPECT_EQ(frozen.column_preset()->get_frozen_columns(), 3);
    const qItem* still = frozen.item_at(frozen.state().active_row);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->getQString("Name").str(), current_name) << "the current row stays current";
    close();
}

// Two sheets over one presentation show its one column preset. A width the settings' editor gives a
// column from one sheet (its OK copies the edited columns into the presentation's preset) is taken by
// both at the next idle pass: each sheet lays its columns out anew and paints all of its rows again,
// the frozen band's as well as the scrolled one's.
TEST_F(Activities_sheet, AWidthEditedFromOneSheetIsTakenWholeByEverySheetShowingItsPreset) {
    Spreadsheet_frame* right = show_new_project(12);
    ASSERT_NE(right, nullptr);
    auto left = std::make_unique<Spreadsheet_frame>();
    ASSERT_TRUE(left->CreateFrame(&parent, RECT{0, 0, width, height}, 1));
    ASSERT_TRUE(left->open(doc->GetProjectItem()->get_collection("Activities"), "Activities"))
        << left->last_error();
    const Column_preset_definition* preset = right->table_presenter()->column_preset();
    ASSERT_NE(preset, nullptr);
    ASSERT_EQ(left->table_presenter()->column_preset(), preset) << "the presentation's one preset";
    Update_request_list* requests = thread_update_requests();
    ASSERT_NE(requests, nullptr);
    Presentation_editing installed; // the editing in force, which the test puts back
    installed = presentation_editing();
    struct Case {
        const char* caption;
        bool frozen;
    };
    for (const Case& c : {Case{"Durata", false}, Case{"Nome", true}}) {
        SCOPED_TRACE(c.caption);
        const std::int32_t column = column_captioned(right->table(), c.caption);
        ASSERT_GE(column, 0);
        ASSERT_EQ(column < preset->get_frozen_columns(), c.frozen);
        const std::int32_t wider = preset->get_column(column)->get_width() + 3000;
        set_presentation_editing(
            {installed.edit_columns,
             [&](Presentation_header* header, int) {
                 Column_preset_definition* active = header->get_component<Column_preset_definition>(
                     Column_preset_definition::type, Column_preset_definition::presentation_key());
                 if (!active)
                     return 0;
                 Column_preset_definition edited(*active);
                 edited.get_column(column)->set_width(wider);
                 active->copy_from(edited);
                 active->set_column_order_direction(-1, 0);
                 active->invalidate_all_font_cache_indexes();
                 return 1;
             },
             installed.remove_presets, installed.reset_defaults});
        for (Spreadsheet_frame* frame : {right, left.get()}) {
            (void)requests->take(frame);
            ::ValidateRect(frame->GetSafeHwnd(), nullptr);
        }
        ASSERT_TRUE(right->run_command(Sheet_context_menu::cmd_settings));
        set_presentation_editing(installed);
        ASSERT_EQ(preset->get_column(column)->get_width(), wider);
        for (Spreadsheet_frame* frame : {right, left.get()}) {
            SCOPED_TRACE(frame == right ? "the sheet the editor ran from" : "the other sheet");
            const std::unique_ptr<Update_content_commands> queued = requests->take(frame);
            ASSERT_NE(queued, nullptr) << "its columns wait for the idle pass";
            EXPECT_TRUE(queued->has_command(Frame_update_batch::code_renew_columns));
            (void)frame->update_content(0, queued.get());
            ASSERT_NE(frame->table_presenter(), nullptr);
            EXPECT_EQ(frame->table_presenter()->column_preset(), preset);
            RECT due{};
            ::GetUpdateRect(frame->GetSafeHwnd(), &due, FALSE);
            RECT whole = frame->table().client();
            RECT both{};
            ::UnionRect(&both, &due, &whole);
            EXPECT_TRUE(::EqualRect(&both, &due)) << "every row is painted again";
        }
        // What each sheet paints: the same layout of the columns and the same cells in every row.
        using L = Spreadsheet_layout;
        const Spreadsheet_layout one = right->table().layout(), other = left->table().layout();
        for (const L::Word word : {L::frozen_width, L::room_x, L::column_offset, L::hidden_column_length,
                                   L::first_scrolled_column, L::first_trailing_column})
            EXPECT_EQ(other[word], one[word]) << "layout word " << word;
        Sheet_paint_source& shown = *left->table().source();
        ASSERT_EQ(shown.row_count(), right->table().source()->row_count());
        ASSERT_GT(shown.row_count(), 0);
        for (std::int32_t r = 0; r < shown.row_count(); ++r)
            for (std::int32_t k = 0; k < shown.column_count(); ++k) {
                const Sheet_rect a = left->table().cell_rect(k, r), b = right->table().cell_rect(k, r);
                EXPECT_TRUE(a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom)
                    << "row " << r << " column " << k;
                EXPECT_EQ(shown.cell_value(k, r).ToString().str(),
                          right->table().source()->cell_value(k, r).ToString().str())
                    << "row " << r << " column " << k;
            }
    }
    // Freezing columns from one sheet marks the columns of the same preset: the other sheet takes the
    // new frozen band as well.
    const std::int32_t start = column_captioned(right->table(), "Inizio");
    ASSERT_GE(start, preset->get_frozen_columns());
    for (Spreadsheet_frame* frame : {right, left.get()})
        (void)requests->take(frame);
    ASSERT_TRUE(right->run_command(Sheet_context_menu::cmd_freeze_left, start));
    for (Spreadsheet_frame* frame : {right, left.get()}) {
        const std::unique_ptr<Update_content_commands> queued = requests->take(frame);
        ASSERT_NE(queued, nullptr);
        EXPECT_TRUE(queued->has_command(Frame_update_batch::code_renew_columns));
        (void)frame->update_content(0, queued.get());
    }
    EXPECT_EQ(left->table().layout()[Spreadsheet_layout::frozen_width],
              right->table().layout()[Spreadsheet_layout::frozen_width]);
    left->DestroyWindow();
    left.reset();
    close();
}

// The first paint of a sheet opened while its rows are collected takes rows the worker has finished
// meanwhile and draws them once: no refresh of theirs is left queued for a second picture. Rows the
// worker is still far from finishing come by the loading refresh after a first picture without them,
// and its refresh too leaves nothing queued for a paint after the one it asks for.
TEST_F(Activities_sheet, TheFirstPaintTakesRowsTheWorkerHasFinished) {
    qCollection* activities = open_activities(2000);
    ASSERT_NE(activities, nullptr);
    collect_on_the_worker(activities);
    open_parent();
    ::ShowWindow(parent.GetSafeHwnd(), SW_SHOW);
    ::UpdateWindow(parent.GetSafeHwnd());
    Update_request_list* requests = thread_update_requests();
    ASSERT_NE(requests, nullptr);
    struct Case {
        const char* what;
        bool finished_before_paint;
    };
    for (const Case c : {Case{"the worker is done before the first paint", true},
                         Case{"the worker is held past the first paint", false}}) {
        SCOPED_TRACE(c.what);
        sheet = std::make_unique<Spreadsheet_frame>();
        sheet->scroll_animator().set_job_sink([](const User_assistance::Job_ptr&) { return true; });
        ASSERT_TRUE(sheet->CreateFrame(&parent, RECT{0, 0, width, height}, 1));
        Worker_hold hold;
        ASSERT_TRUE(sheet->open(activities, "Activities")) << sheet->last_error();
        Data_set_spreadsheet_presenter_with_sensors* presenter = sheet->table_presenter();
        ASSERT_NE(presenter, nullptr);
        const std::shared_ptr<User_assistance::Data_set_worker_actor_job> loading =
            sheet->scroll_animator().loading_job();
        ASSERT_NE(loading, nullptr);
        ASSERT_NE(loading->worker_job(), nullptr);
        EXPECT_EQ(presenter->get_entry_count(), 0);
        if (c.finished_before_paint) {
            hold.let_go();
            loading->worker_job()->wait_completed();
        }
        const HWND window = sheet->GetSafeHwnd();
        ::UpdateWindow(window);
        if (c.finished_before_paint) {
            EXPECT_EQ(presenter->get_entry_count(), 2000) << "painted with its rows";
            EXPECT_TRUE(loading->is_closed()) << "no loading refresh brings them again";
            EXPECT_FALSE(sheet->is_loading());
        } else {
            EXPECT_EQ(presenter->get_entry_count(), 0) << "painted without rows, not kept waiting";
            EXPECT_TRUE(sheet->is_loading());
            hold.let_go();
            loading->worker_job()->wait_completed();
            data_set_worker.process_main_thread_idle_actions();
            ASSERT_TRUE(loading->is_animation_reasonable());
            sheet->scroll_animator().animation_step(*loading);
            EXPECT_EQ(presenter->get_entry_count(), 2000) << "the loading refresh brought them";
            EXPECT_TRUE(loading->is_closed());
            ::UpdateWindow(window);
        }
        EXPECT_EQ(requests->take(sheet.get()), nullptr) << "no refresh queued for a second paint";
        sheet->DestroyWindow();
        sheet.reset();
        data_set_worker.process_main_thread_idle_actions();
    }
    close();
}

// A sheet whose window goes while its edit runs (closed by a script or with its window) ends the edit,
// and the key that started the edit touches nothing of the sheet afterwards.
TEST_F(Activities_sheet, ASheetClosedWhileItsEditRunsIsLeftAlone) {
    Spreadsheet_frame* frame = show_new_project_painted(10);
    ASSERT_NE(frame, nullptr);
    const std::int32_t name = name_column(frame->table());
    ASSERT_GE(name, 0);
    const Sheet_rect cell = frame->table().cell_rect(name, 2);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    send(WM_LBUTTONDOWN, MK_LBUTTON, at);
    send(WM_LBUTTONUP, 0, at);
    bool edited = false;
    win32_test::Posted_steps posted(
        [this]() -> const void* {
            return sheet && sheet->table().is_editing() ? &sheet->table().editor() : nullptr;
        },
        [this] { sheet->table().editor().cancel(); });
    posted.run({[&] { send(WM_KEYDOWN, VK_F2, 0); },
                [&] {
                    edited = sheet->table().is_editing();
                    sheet->DestroyWindow();
                    sheet.reset();
                }});
    EXPECT_TRUE(edited) << "F2 started the edit";
    EXPECT_EQ(sheet, nullptr);
    data_set_worker.process_main_thread_idle_actions();
    close();
}

TEST_F(Activities_sheet, AnEditTypedIntoTheSheetIsSavedAndReopened) {
    Spreadsheet_frame* frame = show_new_project(10000);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    ASSERT_NE(frame->table_presenter(), nullptr);
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    EXPECT_EQ(presenter.get_entry_count(), 10000);
    ASSERT_GT(table.source()->row_count(), 10) << "the room shows rows";

    // The sheet as the window paints it.
    const RECT client = table.client();
    const sheet_test::Offscreen picture(client.right, client.bottom, false);
    HDC dc = picture.dc;
    frame->draw(dc);
    const std::filesystem::path png =
        std::filesystem::path(::testing::TempDir()) / "activities_sheet_10k.png";
    EXPECT_TRUE(win32::detail::save_dc_png(dc, png.c_str()));
    int dark = 0;
    for (int x = 0; x < client.right; ++x)
        for (int y = 30; y < 60; ++y)
            dark += GetRValue(GetPixel(dc, x, y)) < 80 ? 1 : 0;
    EXPECT_GT(dark, 50) << "the first rows show text; see " << png;
    EXPECT_NE(GetPixel(dc, 5, 5), RGB(255, 255, 255)) << "the header band is drawn";

    // A click on the third row's name, F2, a new name and Enter.
    const std::int32_t name = name_column(table);
    ASSERT_GE(name, 0) << "the sheet shows the names";
    qItem* item = presenter.item_at(2);
    ASSERT_NE(item, nullptr);
    const std::string before = item->getQString("Name").str();
    const Sheet_rect cell = table.cell_rect(name, 2);
    ASSERT_LT(cell.left, cell.right);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    send(WM_LBUTTONDOWN, MK_LBUTTON, at);
    send(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(frame->table_presenter()->state().active_row, 2);
    EXPECT_EQ(frame->table_presenter()->state().active_column, name);
    const std::string typed = "Renamed by the sheet";
    in_steps(table, {[&] { send(WM_KEYDOWN, VK_F2, 0); },
                     [&] {
                         ASSERT_TRUE(table.is_editing());
                         // The editor's scripts see the project of the machine this thread runs.
                         EXPECT_NE(thread->m_pDocument, nullptr);
                         EXPECT_EQ(table.editor().core().get_document(), thread->m_pDocument);
                         for (char ch : typed)
                             send(WM_CHAR, static_cast<unsigned char>(ch), 0);
                         send(WM_KEYDOWN, VK_RETURN, 0);
                     }});
    EXPECT_FALSE(table.is_editing());
    EXPECT_EQ(item->getQString("Name").str(), typed) << "was " << before;
    EXPECT_EQ(frame->table_presenter()->state().active_row, 3) << "Enter moves down";
    frame->draw(dc);
    EXPECT_TRUE(win32::detail::save_dc_png(dc, png.c_str()));

    ASSERT_TRUE(doc->DoSave(file.c_str()));
    close();
    ASSERT_TRUE(open());
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    ASSERT_NE(activities, nullptr);
    ASSERT_EQ(activities->GetElementsNo(), 10000);
    int renamed = 0;
    for (int i = 0; i < activities->GetElementsNo(); ++i)
        renamed += activities->GetAt(i)->getQString("Name").str() == typed ? 1 : 0;
    EXPECT_EQ(renamed, 1);
}

TEST_F(Activities_sheet, AStartLocationTypedIntoTheSheetIsTheLocationTakenFromItsNarrowedList) {
    ASSERT_NO_FATAL_FAILURE(make_located_project("a = self.Activities.CreateNewElement()\n"
                                                 "a.Code = \"A1\""));
    ASSERT_NO_FATAL_FAILURE(open_default_repository());
    // The list is the activity's project's locations, as the program's start-up registers them.
    planning::register_planning_operations();
    ASSERT_TRUE(open());
    Spreadsheet_frame* frame = show_activities();
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const std::int32_t column = column_captioned(table, "Luogo di inizio");
    ASSERT_GE(column, 0);
    qItem* activity = presenter.item_at(0);
    ASSERT_NE(activity, nullptr);

    Sheet_choice_request request;
    ASSERT_TRUE(presenter.fill_choices(column, 0, request)) << presenter.last_error();
    EXPECT_TRUE(request.filter_while_typing);
    EXPECT_EQ(request.choices, (std::vector<std::string>{"Bridge pier", "Tunnel portal", "Tunnel shaft"}))
        << "the unnamed location is not offered";

    presenter.select_cell(column, 0, false, 0);
    ::SetFocus(sheet->GetSafeHwnd());
    in_steps(table, {[&] { send(WM_CHAR, 's', 0); },
                     [&] {
                         send(WM_CHAR, 'h', 0);
                         ASSERT_TRUE(table.is_editing());
                         ASSERT_NE(table.typing_choices(), nullptr);
                         EXPECT_EQ(table.typing_choices()->offered(), (std::vector<std::int32_t>{2}));
                         send(WM_KEYDOWN, VK_RETURN, 0);
                     }});
    EXPECT_FALSE(table.is_editing());
    variant value;
    ASSERT_TRUE(activity->GetProperty(nullptr, "StartLocation", value));
    const qItem* taken = value.GetItem();
    ASSERT_NE(taken, nullptr) << presenter.refusal();
    EXPECT_EQ(taken->getQString("Name").str(), "Tunnel shaft");
    EXPECT_EQ(table.source()->cell_value(column, 0).ToString().str(), "Tunnel shaft") << "the sheet shows it";
}

// With the program's drop-down list installed, the list that follows the typing into a dictionary box
// is that popup: it keeps the locations that hold the word and lights the first that begins with it, a
// word nothing holds or a space puts it away, a click on a row takes that location, and Down hands the
// keys to the list.
TEST_F(Activities_sheet, AStartLocationTypedIntoTheSheetIsFollowedByTheCellsOwnDropDownList) {
    ASSERT_NO_FATAL_FAILURE(make_located_project("a = self.Activities.CreateNewElement()\n"
                                                 "a.Code = \"A1\"\n"
                                                 "a = self.Activities.CreateNewElement()\n"
                                                 "a.Code = \"A2\""));
    ASSERT_NO_FATAL_FAILURE(open_default_repository());
    planning::register_planning_operations();
    Sheet_cell_popups::set_choice_list_maker(
        {[]() -> std::unique_ptr<Open_combo_popup> { return std::make_unique<Open_combo_frame>(); },
         [] { return Open_combo_frame::current() != nullptr; }});
    struct Unset {
        ~Unset() { Sheet_cell_popups::set_choice_list_maker({}); }
    } unset;
    ASSERT_TRUE(open());
    Spreadsheet_frame* frame = show_activities();
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const std::int32_t column = column_captioned(table, "Luogo di inizio");
    ASSERT_GE(column, 0);
    const auto location_of = [&](std::int32_t row) {
        variant value;
        qItem* activity = presenter.item_at(row);
        const qItem* taken =
            activity && activity->GetProperty(nullptr, "StartLocation", value) ? value.GetItem() : nullptr;
        return taken ? taken->getQString("Name").str() : std::string();
    };

    presenter.select_cell(column, 0, false, 0);
    ::SetFocus(sheet->GetSafeHwnd());
    Open_combo_frame* popup = nullptr;
    in_steps(table,
             {[&] { send(WM_CHAR, 't', 0); },
              [&] {
                  send(WM_CHAR, 'u', 0);
                  ASSERT_TRUE(table.is_editing());
                  EXPECT_EQ(table.typing_choices(), nullptr) << "not the plain list of texts";
                  Sheet_combo_typing* typing = table.combo_typing();
                  ASSERT_NE(typing, nullptr);
                  ASSERT_TRUE(typing->is_shown());
                  popup = dynamic_cast<Open_combo_frame*>(typing->popup());
                  ASSERT_NE(popup, nullptr);
                  EXPECT_TRUE(::IsWindowVisible(popup->GetSafeHwnd()));
                  EXPECT_EQ(popup->row_count(), 2) << "only the places that hold the word";
                  EXPECT_EQ(typing->search_text(), "tu");
                  const auto lit = [&] {
                      const qItem* item = popup->item_at(popup->table().presenter()->state().active_row);
                      return item ? item->getQString("Name").str() : std::string();
                  };
                  EXPECT_EQ(lit(), "Tunnel portal") << "the first that begins with the word";
                  EXPECT_EQ(::GetFocus(), sheet->GetSafeHwnd()) << "the typing keeps the keys";
                  send(WM_CHAR, 'q', 0);
                  EXPECT_FALSE(typing->is_shown()) << "no place holds the word";
                  send(WM_KEYDOWN, VK_BACK, 0);
                  ASSERT_TRUE(typing->is_shown());
                  EXPECT_EQ(popup->row_count(), 2);
                  send(WM_CHAR, ' ', 0);
                  EXPECT_FALSE(typing->is_shown()) << "a space ends the word";
                  EXPECT_FALSE(::IsWindowVisible(popup->GetSafeHwnd()));
                  send(WM_KEYDOWN, VK_BACK, 0);
                  ASSERT_TRUE(typing->is_shown()) << "taking it back brings the list again";

                  // A click on a row takes its location; the typed text goes.
                  std::int32_t shaft = -1;
                  for (std::int32_t r = 0; r < popup->row_count(); ++r)
                      if (popup->item_at(r) && popup->item_at(r)->getQString("Name").str() == "Tunnel shaft")
                          shaft = r;
                  ASSERT_GE(shaft, 0);
                  const Sheet_rect at = popup->table().cell_rect(0, shaft);
                  ASSERT_LT(at.left, at.right);
                  ::SendMessage(popup->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON,
                                MAKELPARAM((at.left + at.right) / 2, (at.top + at.bottom) / 2));
                  EXPECT_FALSE(table.is_editing());
                  EXPECT_EQ(table.combo_typing(), nullptr);
                  EXPECT_FALSE(::IsWindowVisible(popup->GetSafeHwnd()));
                  EXPECT_EQ(location_of(0), "Tunnel shaft") << presenter.refusal();
                  // Down hands the keys to the list, whose Enter takes the row the word lit.
                  presenter.select_cell(column, 1, false, 0);
                  ::SetFocus(sheet->GetSafeHwnd());
                  send(WM_CHAR, 'b', 0);
              },
              [&] {
                  ASSERT_NE(table.combo_typing(), nullptr);
                  ASSERT_TRUE(table.combo_typing()->is_shown());
                  ASSERT_NE(popup, nullptr);
                  EXPECT_EQ(popup->row_count(), 1);
                  ::PostMessage(sheet->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0);
                  send(WM_KEYDOWN, VK_DOWN, 0);
                  EXPECT_FALSE(table.is_editing());
                  EXPECT_EQ(Open_combo_frame::current(), nullptr);
              }});
    EXPECT_EQ(location_of(1), "Bridge pier") << presenter.refusal();
}

TEST_F(Activities_sheet, TheGanttColumnDrawsEachActivitysBarAndTakesTheClicksOnIt) {
    make_project(200);
    // The program opens its default repository at start-up: its presentations give the sheet's columns.
    ASSERT_NO_FATAL_FAILURE(open_default_repository());
    ASSERT_TRUE(open());
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    ASSERT_NE(activities, nullptr);
    for (int i = 0; i < activities->GetElementsNo(); ++i) {
        const vq_date start = vq_date(2027, 3, 1) + i * 24 * 60;
        ASSERT_TRUE(activities->GetAt(i)->SetProperty(thread, "Start", variant(start)));
        ASSERT_TRUE(activities->GetAt(i)->SetProperty(thread, "End", variant(start + (3 + i % 5) * 24 * 60)));
    }
    Spreadsheet_frame* frame = show_activities();
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    ASSERT_EQ(table.graphics_cells().count(), 1) << "the presentation's GRAPHICS column";
    Graphics_container& gantt = *table.graphics_cells().at(0).container;
    ASSERT_NE(gantt.get_shape_manager(), nullptr) << "the column's drawing comes by its name";
    // The time scale asks for its line of labels above the rows: the contract's header margin, the
    // table's header band and the presenter's layout take that room, and the rows start below it.
    const std::int32_t scale = gantt.get_margins().top;
    ASSERT_GT(scale, 0);
    const Presentation_contract& contract = *frame->table_presenter()->contract();
    EXPECT_EQ(contract.get_margins()[0], table.to_sheet(scale));
    EXPECT_EQ(table.header_depth(), table.to_sheet(scale));
    EXPECT_EQ(contract.get_data_sheet()->get_layout()[Spreadsheet_layout::header_size],
              table.to_sheet(scale));
    EXPECT_EQ(contract.get_margins()[1], 0) << "nothing asks for a footer";
    EXPECT_GE(table.cell_rect(0, 0).top, scale - 1);

    const RECT client = table.client();
    const sheet_test::Offscreen picture(client.right, client.bottom, false);
    HDC dc = picture.dc;
    frame->draw(dc);
    const std::filesystem::path png = std::filesystem::path(::testing::TempDir()) / "activities_gantt.png";
    EXPECT_TRUE(win32::detail::save_dc_png(dc, png.c_str()));
    const RECT& r = gantt.get_rect();
    ASSERT_LT(r.left, r.right) << "the drawing is placed in its column";
    // Each row's bar starts a day further on: the bars' left ends step to the right row by row.
    std::vector<LONG> starts;
    for (std::int32_t row = 0; row < 6; ++row) {
        const Sheet_rect cell = table.cell_rect(0, row);
        const LONG y = (cell.top + cell.bottom) / 2;
        LONG x = r.left;
        while (x < r.right && GetPixel(dc, x, y) != RGB(70, 120, 200))
            ++x;
        starts.push_back(x);
    }
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_GT(starts[i], starts[i - 1]) << "row " << i << "; see " << png;
    EXPECT_LT(starts.back(), r.right) << "see " << png;

    // A click on the third bar reaches the drawing, not the sheet's rows, whose selection goes.
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const Sheet_rect fifth = table.cell_rect(0, 4);
    // Near the row's top: the lower part of a row at the first column's start sizes the row.
    const LPARAM row = MAKELPARAM(fifth.left + 4, fifth.top + 3);
    send(WM_LBUTTONDOWN, MK_LBUTTON, row);
    send(WM_LBUTTONUP, 0, row);
    ASSERT_EQ(presenter.selected_items().size(), 1u);
    const Sheet_rect third = table.cell_rect(0, 2);
    const LPARAM at = MAKELPARAM(starts[2] + 2, (third.top + third.bottom) / 2);
    send(WM_LBUTTONDOWN, MK_LBUTTON, at);
    send(WM_LBUTTONUP, 0, at);
    frame->draw(dc);
    EXPECT_EQ(GetPixel(dc, starts[2] - 2, (third.top + third.bottom) / 2), RGB(0, 0, 0))
        << "the third bar shows its handles; see " << png;
    EXPECT_EQ(frame->table_presenter()->state().active_row, 4) << "the sheet's current row stays";
    EXPECT_TRUE(presenter.selected_items().empty());
    // The right button on a bar is the drawing's too: the sheet's menu does not open.
    int menus = 0;
    frame->set_menu_tracker([&](HMENU, POINT, HWND) { return ++menus, 0; });
    send(WM_RBUTTONDOWN, MK_RBUTTON, at);
    EXPECT_EQ(menus, 0);
    ASSERT_NE(focus_activator.focused_object(), nullptr);
    focus_activator.focus_after_delay(focus_activator.focused_object());
    ASSERT_TRUE(focus_activator.activation_pending());
    send(WM_RBUTTONDOWN, MK_RBUTTON, row);
    EXPECT_EQ(menus, 1) << "on a row it does";
    EXPECT_FALSE(focus_activator.activation_pending()) << "the menu acts on the focus the press left";
    EXPECT_EQ(focus_activator.last_activated(), focus_activator.focused_object());
    frame->draw(dc);
    EXPECT_TRUE(win32::detail::save_dc_png(dc, png.c_str()));
    EXPECT_EQ(GetPixel(dc, starts[2] - 1, (third.top + third.bottom) / 2), RGB(0, 0, 0))
        << "framed; see " << png;

    // Shift and the wheel over the drawing would turn its own bar, which it has not here; elsewhere
    // they scroll the sheet across.
    const auto shift_wheel = [&](POINT client_point, short delta) {
        ::ClientToScreen(frame->GetSafeHwnd(), &client_point);
        send(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(delta)),
             MAKELPARAM(client_point.x, client_point.y));
    };
    // A window that shows only the start of the drawing's column.
    ::MoveWindow(frame->GetSafeHwnd(), 0, 0, r.left + 60, client.bottom, FALSE);
    frame->draw(dc);
    EXPECT_GT(table.max_column_scroll(), 0) << "the sheet is wider than its window";
    const std::int32_t across = table.column_scroll();
    shift_wheel(POINT{gantt.get_rect().left + 10, (third.top + third.bottom) / 2}, -120);
    EXPECT_EQ(table.column_scroll(), across);
    shift_wheel(POINT{fifth.left + 4, (fifth.top + fifth.bottom) / 2}, -120);
    EXPECT_GT(table.column_scroll(), across);
    // The sheet's layout holds the columns as the table scrolled them, and a refresh keeps them so.
    using L = Spreadsheet_layout;
    iData_set_spreadsheet* sheet = frame->table_presenter()->sheet();
    EXPECT_EQ(L(sheet->get_layout())[L::column_offset], -table.column_scroll());
    const std::int32_t scrolled = table.column_scroll();
    frame->table_presenter()->refresh(Data_set_spreadsheet_presenter_with_sensors::layout_keep_column_offset);
    EXPECT_EQ(L(sheet->get_layout())[L::column_offset], -scrolled);
}

// The application's side of the document as far as a sheet's menu asks it: the project it works on.
TEST_F(Activities_sheet, TheFramePaintsTheColumnsThePresenterTakesUp) {
    Spreadsheet_frame* frame = show_default_project(5);
    ASSERT_NE(frame, nullptr);
    Data_set_spreadsheet_presenter_with_sensors* presenter = frame->table_presenter();
    iData_set_spreadsheet* sheet = presenter->sheet();
    Column_preset_definition* shown = presenter->column_preset();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->get_columns_count(), 2);
    EXPECT_EQ(frame->table().source()->column_count(), shown->get_columns_count());
    Column_preset_definition two;
    two.add_column(Column_definition(1, vq_string("Code"), 1000, 0));
    two.add_column(Column_definition(2, vq_string("Name"), 3000, 0));
    // The sheet's viewer is the table, framed by the frame, which repaints when the columns change.
    ASSERT_EQ(sheet_viewer(sheet), static_cast<Spreadsheet_table_interface*>(&frame->table()));
    EXPECT_EQ(sheet_viewer(sheet)->get_holder(), static_cast<Spreadsheet_holder*>(frame));
    thread_update_requests()->take(frame);
    sheet->set_column_preset(&two);
    EXPECT_EQ(presenter->take_sheet_column_preset(), 1) << "the table listens to the sheet's columns";
    EXPECT_EQ(frame->table().source()->column_count(), 2);
    const std::unique_ptr<Update_content_commands> queued = thread_update_requests()->take(frame);
    ASSERT_NE(queued, nullptr);
    EXPECT_TRUE(queued->has_command(Frame_update_batch::code_repaint));
    // The presentation's own preset comes back.
    EXPECT_EQ(presenter->load_column_preset(), 1);
    EXPECT_EQ(presenter->column_preset(), shown);
    EXPECT_EQ(frame->table().source()->column_count(), shown->get_columns_count());
    // A closed frame's sheet names no viewer: its column changes reach nobody.
    const ipointer<iData_set_spreadsheet> kept(sheet);
    frame->close();
    EXPECT_EQ(sheet_viewer(kept.get()), nullptr);
}

// A batch of the frame's updates is carried out, then the presentation's knob hears of it with the
// commands meant for it and the owner with the code that stood for the batch. Data-server changes
// before the idle pass wait for one update, which renews the presentation only for a server not yet
// applied; a timing update reaches every row of the active set.
TEST_F(Activities_sheet, AnUpdateBatchTellsTheKnobAndTheOwnerAndRenewsOncePerServer) {
    Spreadsheet_frame* frame = show_default_project(4);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(shown_contract(*frame), nullptr);
    // What the assistance engine reads of the presentation shown: the contract with the contract's
    // word, and the logical rectangle the sheet was last laid out over.
    shown_contract(*frame)->set_assistance_word(7);
    Presentation_info_record record;
    ASSERT_EQ(frame->get_presentation_info(&record), 1);
    EXPECT_EQ(record.assistance_word, 7u);
    RECT area{};
    ASSERT_TRUE(frame->copy_rect(area));
    const std::array<std::int32_t, 4>& view = shown_contract(*frame)->get_view_rect();
    EXPECT_EQ(area.right, view[2]);
    EXPECT_EQ(area.bottom, view[3]);
    EXPECT_GT(area.right, width) << "in logical units, wider than the window's pixels";

    Command_recording_owner owner;
    frame->set_owner_assistance(&owner);
    struct Knob : Spreadsheet_manipulator_knob {
        std::vector<std::string> told;
        std::int32_t on_update_commands(std::uint32_t code, Update_content_commands* commands,
                                        User_assistance_interface*, bool reread) override {
            std::string t = std::to_string(code) + (reread ? " reread" : "");
            for (const Update_content_command* c = commands ? commands->first_command() : nullptr; c;
                 c = c->next)
                t += " " + std::to_string(c->code());
            told.push_back(t);
            return 0;
        }
    };
    ipointer<Spreadsheet_manipulator_knob> own;
    own = shown_contract(*frame)->get_knob();
    ipointer<Knob> knob;
    knob = new Knob;
    shown_contract(*frame)->set_knob(knob.get());
    Update_request_list* requests = thread_update_requests();
    ASSERT_NE(requests, nullptr);
    // The opening queued the highlight update, and the presentation queues its own for the frame.
    EXPECT_EQ(shown_contract(*frame)->get_view_area(), static_cast<User_assistance_interface*>(frame));
    std::unique_ptr<Update_content_commands> opened = requests->take(frame);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->has_command(Frame_update_batch::code_highlight));

    // A highlight update lights the bar the contract names, and nothing when it names none.
    for (const std::int32_t bar : {0, static_cast<std::int32_t>(Spreadsheet_table::vertical_bar)}) {
        shown_contract(*frame)->set_highlight_target(bar);
        Update_content_commands highlight(frame);
        highlight.add_command(Frame_update_batch::code_highlight);
        frame->update_content(0, &highlight);
        EXPECT_EQ(frame->scroll_animator().highlighted_bar(), bar ? &frame->vertical_bar() : nullptr) << bar;
    }
    EXPECT_EQ(owner.codes.back(), 0x1005);
    shown_contract(*frame)->set_highlight_target(0);
    owner.codes.clear();
    knob->told.clear();

    Update_content_commands batch(frame);
    for (std::uint32_t code : {0x1001u, 0x20000007u, 0x1006u})
        batch.add_command(code);
    EXPECT_EQ(frame->update_content(0x1001, &batch), 0);
    EXPECT_EQ(knob->told,
              (std::vector<std::string>{std::to_string(0x1001) + " " + std::to_string(0x20000007)}));
    EXPECT_EQ(owner.codes, (std::vector<long>{0x1006})) << "the last code outside the ordered ones";
    shown_contract(*frame)->set_knob(own.get());

    // A server change first brings the accumulator of the presentation's provider (the table) up to
    // the one its collector holds now.
    Presentation_resolver resolver(shown_contract(*frame));
    Auto_data_collector* collector = resolver.get_data_collector();
    ASSERT_NE(collector, nullptr);
    ASSERT_EQ(shown_contract(*frame)->get_accumulator_provider(),
              static_cast<Tree_data_container*>(&frame->table()));
    ASSERT_NE(frame->table().get_auto_collector_container(), nullptr) << "registered with the provider";
    collector->set_accumulator(
        std::make_shared<iData_accumulator>(std::make_shared<Data_accumulator_definition>()));
    ASSERT_NE(frame->table().get_accumulator(), collector->get_accumulator());
    int unchanged_server = 0;
    frame->on_data_server_changed(&unchanged_server);
    EXPECT_EQ(frame->table().get_accumulator(), collector->get_accumulator());
    std::unique_ptr<Update_content_commands> accumulated = requests->take(frame);
    if (accumulated)
        frame->update_content(0, accumulated.get());

    // Two servers reported before the idle pass: one update, for the last of them.
    int first_server = 0, second_server = 0;
    frame->on_data_server_changed(&first_server);
    frame->on_data_server_changed(&second_server);
    EXPECT_TRUE(frame->server_change_pending());
    std::unique_ptr<Update_content_commands> due = requests->take(frame);
    ASSERT_NE(due, nullptr);
    int server_updates = 0;
    for (const Update_content_command* c = due->first_command(); c; c = c->next)
        server_updates += c->code() == Frame_update_batch::code_server_changed ? 1 : 0;
    EXPECT_EQ(server_updates, 1);
    const Presentation_contract* before = shown_contract(*frame);
    owner.codes.clear();
    frame->update_content(0, due.get());
    EXPECT_FALSE(frame->server_change_pending());
    EXPECT_NE(shown_contract(*frame), before) << "renewed for the new server";
    EXPECT_EQ(owner.codes, (std::vector<long>{0x1011}));
    frame->on_data_server_changed(&second_server);
    due = requests->take(frame);
    ASSERT_NE(due, nullptr);
    before = shown_contract(*frame);
    frame->update_content(0, due.get());
    EXPECT_EQ(shown_contract(*frame), before) << "the server applied already: nothing renewed";
    EXPECT_FALSE(frame->server_change_pending());

    // An inactive frame is no view holder; a quiet activation makes it one, not the active one.
    frame->deactivate(0);
    EXPECT_EQ(view_holder_alive(frame).lock(), nullptr);
    EXPECT_NE(active_view_holder(), frame);
    before = shown_contract(*frame);
    frame->activate(Spreadsheet_frame::activate_quiet);
    EXPECT_EQ(shown_contract(*frame), before) << "nothing reported: nothing renewed";
    EXPECT_NE(view_holder_alive(frame).lock(), nullptr);
    EXPECT_NE(active_view_holder(), frame);
    // While inactive a server change is only recorded; the next activation renews once for it.
    frame->deactivate(0);
    frame->on_data_server_changed(&first_server);
    frame->on_data_server_changed(&first_server);
    EXPECT_EQ(requests->take(frame), nullptr) << "nothing queued while inactive";
    frame->activate(0);
    EXPECT_FALSE(frame->server_change_pending());
    EXPECT_NE(shown_contract(*frame), before) << "renewed for the server reported while inactive";
    EXPECT_EQ(active_view_holder(), frame);
    before = shown_contract(*frame);
    frame->on_data_server_changed(&first_server);
    due = requests->take(frame);
    ASSERT_NE(due, nullptr);
    frame->update_content(0, due.get());
    EXPECT_EQ(shown_contract(*frame), before) << "the activation applied that server";
    ASSERT_NE(frame->collection(), nullptr);
    EXPECT_EQ(shown_contract(*frame)->get_definition_object(), frame->collection()->get_element_type())
        << "the renewed contract is made for the rows' type";

    Tree_data_index_set* rows = Presentation_resolver(shown_contract(*frame)).get_active_set();
    ASSERT_NE(rows, nullptr);
    ASSERT_GT(rows->size(), 0);
    send_update_command(frame, Frame_update_batch::code_walk_active_set);
    EXPECT_EQ(frame->rows_walked(), rows->size());
    frame->set_owner_assistance(nullptr);

    // A contract kept beyond the sheet's end names the frame no more.
    ipointer<Presentation_contract> kept;
    kept = shown_contract(*frame);
    frame->close();
    EXPECT_EQ(kept->get_view_area(), nullptr);
}

// The default repository's "Programma" columns mark a critical activity by its "Critica" column, the
// sheet's row-attribute column: the presentation's row attributes draw that row in bold dark red on
// pink; the other rows keep the sheet's own font and white ground, also after the model changed. The
// total float is a conditional text with colour intervals.
TEST_F(Activities_sheet, ACriticalActivitysRowTakesTheFontAndGroundOfItsRowAttribute) {
    const std::string make = "dim i, a\n"
                             "for i = 1 to 6\n"
                             "  a = self.Activities.CreateNewElement()\n"
                             "  a.Code = \"A\" & i\n"
                             "  a.Name = \"Activity \" & i\n"
                             "  if i = 3 then\n"
                             "    a.Critical = true\n"
                             "  end if\n"
                             "next";
    ASSERT_EQ(run_program({"-e", make, "-sa", file, "-q"}, dir), 0) << "see " << (dir / "run.log");
    Spreadsheet_frame* frame = show_saved_project();
    ASSERT_NE(frame, nullptr);
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    Spreadsheet_table& table = frame->table();
    Presentation_contract* contract = presenter.contract();
    ASSERT_NE(contract, nullptr);
    Presentation_resolver resolver(contract);
    EXPECT_EQ(resolver.get_row_attribute_column(), -1) << "the standard columns have none";
    Presentation_header* header = resolver.get_presentation_header();
    ASSERT_NE(header, nullptr);
    const Column_preset_definition* programma = nullptr;
    for (Preset_iterator<Column_preset_definition> it(header, Column_preset_definition::type,
                                                      Column_preset_key{});
         it.next();)
        if (it.get_preset_name() == vq_string("Programma"))
            programma =
                Component_array<Column_preset_definition>(it.get_walked_header()->get_base_content_array())
                    .get_at(it.get_index());
    ASSERT_NE(programma, nullptr);
    presenter.column_preset()->copy_from(*programma);
    presenter.load_column_preset();
    presenter.refresh();
    const std::int32_t critical = column_captioned(table, "Critica");
    ASSERT_GE(critical, 0);
    EXPECT_EQ(Presentation_resolver(contract).get_row_attribute_column(), critical);
    ASSERT_NE(Presentation_resolver(contract).get_grid_rows_attributes(false), nullptr);
    const RECT client = table.client();
    const sheet_test::Offscreen picture(client.right, client.bottom, false);
    HDC dc = picture.dc;
    const std::filesystem::path png = std::filesystem::path(::testing::TempDir()) / "critical_row.png";
    // The pixels of a row's "Codice" cell: its ground beyond the text, and its dark red text pixels.
    const std::int32_t code = column_captioned(table, "Codice");
    ASSERT_GE(code, 0);
    struct Seen {
        COLORREF ground;
        int red;
    };
    const auto row_seen = [&](std::int32_t row) {
        const Sheet_rect r = table.cell_rect(code, row);
        Seen seen{GetPixel(dc, r.right - 4, (r.top + r.bottom) / 2), 0};
        for (int x = r.left; x < r.right; ++x)
            for (int y = r.top; y < r.bottom; ++y) {
                const COLORREF p = GetPixel(dc, x, y);
                seen.red += GetRValue(p) > 0x60 && GetRValue(p) < 0xC0 && GetGValue(p) < 0x40 ? 1 : 0;
            }
        return seen;
    };
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        frame->draw(dc);
        EXPECT_TRUE(win32::detail::save_dc_png(dc, png.c_str()));
        std::int32_t row3 = -1;
        for (std::int32_t r = 0; r < table.source()->row_count(); ++r)
            if (qItem* item = presenter.item_at(r); item && item->getQString("Code").str() == "A3")
                row3 = r;
        ASSERT_GE(row3, 1) << "see " << png;
        const Seen marked = row_seen(row3), plain = row_seen(row3 == 1 ? 2 : 1);
        EXPECT_EQ(marked.ground, RGB(0xFF, 0xE0, 0xE0)) << "see " << png;
        EXPECT_GT(marked.red, 5) << "see " << png;
        EXPECT_EQ(plain.ground, RGB(255, 255, 255)) << "see " << png;
        EXPECT_EQ(plain.red, 0) << "see " << png;
    };
    check("opened");
    // "Margine totale" shows each float in the colour of its interval.
    const std::int32_t total_float = column_captioned(table, "Margine totale");
    ASSERT_GE(total_float, 0);
    EXPECT_EQ(table.source()->column(total_float)->get_cell_type(), cell_conditional_text);
    EXPECT_FALSE(table.source()->column(total_float)->get_expression_def(0, 45).IsEmpty());
    // The model changes (a new save ticket): the fonts are built again and still show.
    qItem* first = presenter.item_at(0);
    ASSERT_NE(first, nullptr);
    first->setQString("Name", vq_string("Renamed"));
    thread->commit_transaction();
    check("after a change");
}

// The frame's source sensor watches the expression its owner gives: its value is the expression's, or
// the cached one while that is set. A change the kernel delivers goes to the presentation's knob first;
// one the knob does not take renews the presentation and tells the owner of the server change. A
// renewal of the source reads the sensor again, so that a change it already took asks nothing more.
TEST_F(Activities_sheet, TheSourceSensorsChangeGoesToTheKnobOrRenewsThePresentation) {
    Spreadsheet_frame* frame = show_default_project(3);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(iSensor_class::find("Spreadsheet_frame"), nullptr) << "registered at start-up";
    EXPECT_EQ(frame->source_client().get_sensors_container()->group, 0);
    EXPECT_EQ(Spreadsheet_frame(7).source_client().get_sensors_container()->group, 7) << "the owner's group";
    CFitClient& source = frame->source_client();
    const int sensor = source.SensorIdToIdx(Spreadsheet_frame::source_sensor);
    ASSERT_EQ(sensor, 0);
    Command_recording_owner owner;
    frame->set_owner_assistance(&owner);
    struct Knob : Spreadsheet_manipulator_knob {
        std::int32_t takes = 1;
        std::vector<double> offered;
        std::int32_t handle_sensor_value(Presentation_contract*, const variant& value) override {
            offered.push_back(value.ToDouble());
            return takes;
        }
    };
    ipointer<Knob> knob;
    knob = new Knob;
    shown_contract(*frame)->set_knob(knob.get());

    frame->set_source_expression("20 + 22");
    EXPECT_EQ(frame->source_expression(), "20 + 22");
    EXPECT_DOUBLE_EQ(frame->get_source_value().ToDouble(), 42.0);
    const variant cached(7L);
    frame->set_cached_source_value(&cached);
    EXPECT_DOUBLE_EQ(frame->get_source_value().ToDouble(), 7.0);
    frame->set_cached_source_value(nullptr);
    EXPECT_EQ(frame->get_target_item(), nullptr) << "a number is no item";
    frame->set_source_expression("self");
    EXPECT_EQ(frame->get_target_item(), nullptr) << "nothing stands for self";
    CFitServer project;
    project.SetServerItem(doc->GetProjectItem());
    source.link(&project, 0, 0);
    EXPECT_EQ(frame->get_target_item(), doc->GetProjectItem()) << "the source client's item";
    EXPECT_EQ(frame->get_owned_target_item(), nullptr) << "its sensors are not being bound";
    source.get_sensors_container()->set_flag(Spreadsheet_frame::owned_target_flag);
    EXPECT_EQ(frame->get_owned_target_item(), doc->GetProjectItem());
    source.get_sensors_container()->clear_flag(Spreadsheet_frame::owned_target_flag);
    source.link(nullptr, 0, 0);
    // The client's server changed twice: the kernel told the frame, which queued one server update.
    EXPECT_TRUE(frame->server_change_pending());
    std::unique_ptr<Update_content_commands> due = thread_update_requests()->take(frame);
    ASSERT_NE(due, nullptr);
    int server_updates = 0;
    for (const Update_content_command* c = due->first_command(); c; c = c->next)
        server_updates += c->code() == Frame_update_batch::code_server_changed ? 1 : 0;
    EXPECT_EQ(server_updates, 1);
    frame->update_content(0, due.get());
    EXPECT_FALSE(frame->server_change_pending());
    EXPECT_EQ(owner.codes, std::vector<long>{Frame_update_batch::code_server_changed});
    owner.codes.clear();
    shown_contract(*frame)->set_knob(knob.get());

    // The knob takes the new source: the presentation stays.
    const Presentation_contract* before = shown_contract(*frame);
    frame->set_source_expression("20 + 23");
    source.TimersKick(16, 0, 0, 0);
    EXPECT_EQ(knob->offered, std::vector<double>{43.0});
    EXPECT_EQ(shown_contract(*frame), before);
    EXPECT_TRUE(owner.codes.empty());
    // A change read before its delivery was taken already.
    frame->set_source_expression("20 + 24");
    (void)frame->get_source_value();
    frame->on_source_sensor();
    EXPECT_EQ(knob->offered.size(), 1u);
    // Refused: renewed for the source, and the owner hears of the server change.
    knob->takes = 0;
    frame->set_source_expression("20 + 25");
    source.TimersKick(16, 0, 0, 0);
    EXPECT_EQ(knob->offered.back(), 45.0);
    EXPECT_NE(shown_contract(*frame), before);
    EXPECT_EQ(owner.codes, std::vector<long>{Frame_update_batch::code_server_changed});

    // The source's renewal reads the sensor: the change it stands for asks nothing more.
    frame->set_source_expression("20 + 26");
    EXPECT_FALSE(source.SensorIsValid_Idx(sensor));
    owner.codes.clear();
    send_update_command(frame, Frame_update_batch::code_renew_source);
    EXPECT_TRUE(source.SensorIsValid_Idx(sensor));
    EXPECT_EQ(owner.codes, std::vector<long>{Frame_update_batch::code_renew_source});

    // A server change that leaves the presentation's target the item it was opened for renews nothing.
    const auto carry_out_queued = [&] {
        if (std::unique_ptr<Update_content_commands> queued = thread_update_requests()->take(frame))
            frame->update_content(0, queued.get());
    };
    frame->set_source_expression("self");
    source.link(&project, 0, 0);
    carry_out_queued();
    ASSERT_EQ(frame->get_target_item(), doc->GetProjectItem());
    ASSERT_EQ(shown_contract(*frame)->get_knob_parameter(),
              static_cast<std::int32_t>(doc->GetProjectItem()->get_handle()));
    carry_out_queued(); // what the renewal queued for the next pass
    int other_server = 0;
    frame->on_data_server_changed(&other_server);
    EXPECT_FALSE(frame->server_change_pending());
    const std::unique_ptr<Update_content_commands> after = thread_update_requests()->take(frame);
    EXPECT_TRUE(!after || !after->has_command(Frame_update_batch::code_server_changed));
    source.link(nullptr, 0, 0);
    carry_out_queued();
    frame->set_owner_assistance(nullptr);
}

// What the parameters give the opened presentation: the second text, the forced settings flag (bit 3 of
// the settings' first option byte) and the frame's window, where the table's drags report.
TEST_F(Activities_sheet, TheParametersSecondTextAndForcedFlagReachTheContract) {
    Spreadsheet_frame* frame = show_default_project(3);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_parameters parameters;
    parameters.secondary_text = "self.DrawAreaContent";
    parameters.force_settings_flag = true;
    frame->set_parameters(&parameters);
    ASSERT_TRUE(frame->open(frame->collection(), "Activities")) << frame->last_error();
    Presentation_contract* contract = frame->table().contract();
    ASSERT_NE(contract, nullptr);
    EXPECT_STREQ(contract->get_secondary_text().c_str(), "self.DrawAreaContent");
    Presentation_resolver resolver(contract);
    EXPECT_EQ(resolver.get_option_bit_3(), 1);
    using Settings = General_spreadsheet_presentation_settings;
    const Settings* settings = resolver.get_general_settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_NE(settings->get_expression_long(0, Settings::field_first_option) & 0x8, 0)
        << "written into the settings";
    EXPECT_NE(resolver.get_window(), nullptr);
    EXPECT_EQ(resolver.get_window(), frame->GetSafeHwnd());
}

// The preset a presentation opens with: the owner's name stands; with none, the parameters' preset
// expression names it, evaluated for the target item at every opening and renewal. An expression that is
// empty or fails names none: nothing opens, and the frame says why.
TEST_F(Activities_sheet, ThePresetExpressionNamesThePresentationUnlessTheOwnerNamesIt) {
    Spreadsheet_frame* frame = show_default_project(3);
    ASSERT_NE(frame, nullptr);
    qCollection* activities = frame->collection();
    ASSERT_NE(activities, nullptr);
    EXPECT_TRUE(frame->keeps_knob_parameter_text()) << "the owner named it";
    qItem* project = doc->GetProjectItem();
    ASSERT_TRUE(project->SetProperty(thread, "Name", variant("Activities by location")));
    CFitServer server;
    server.SetServerItem(project);
    frame->source_client().link(&server, 0, 0);
    frame->set_source_expression("self");
    Spreadsheet_parameters parameters;
    const auto opened_with = [&](const char* expression, const std::string& name) {
        parameters.preset_expression = expression;
        frame->set_parameters(&parameters);
        return frame->open(activities, name) ? frame->presentation_name() : "(" + frame->last_error() + ")";
    };
    EXPECT_EQ(opened_with("\"Resources\"", "Activities"), "Activities") << "the owner's name stands";
    struct Case {
        const char* expression;
        std::string shown;
    } const cases[] = {
        {"\"Activi\" & \"ties\"", "Activities"},
        {"self.Name", "Activities by location"},
        {"", "(Spreadsheet_frame::open - no presentation is named)"},
        {"self.NoSuchProperty +", "(Spreadsheet_frame::open - no presentation is named)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(opened_with(c.expression, ""), c.shown) << c.expression;
        EXPECT_FALSE(frame->keeps_knob_parameter_text()) << c.expression;
    }
    // A renewal evaluates the expression again: the target's new name names the presentation.
    EXPECT_EQ(opened_with("self.Name", ""), "Activities by location");
    ASSERT_TRUE(project->SetProperty(thread, "Name", variant("Activities")));
    frame->renew_contract(Frame_update_batch::renew_mask_server, 0);
    EXPECT_EQ(frame->presentation_name(), "Activities");
    EXPECT_EQ(frame->knob_parameter_text(), "Activities");
    // The owner's text, kept, is not evaluated over.
    frame->set_knob_parameter_text("Activities by location", true);
    frame->evaluate_preset_expression();
    EXPECT_EQ(frame->knob_parameter_text(), "Activities by location");
    frame->source_client().link(nullptr, 0, 0);
}

// The frame's focus: a row other than -1 becomes the current one, and the current cell is queued to be
// drawn again with or without its focus look. The selected item is the current row's item, none while
// nothing is open. A frame that refuses the focus does not take the active place when it opens.
TEST_F(Activities_sheet, TheFocusSelectsTheRowItNamesAndTheSelectedItemIsThatRowsItem) {
    Spreadsheet_frame* frame = show_default_project(4);
    ASSERT_NE(frame, nullptr);
    Update_request_list* requests = thread_update_requests();
    ASSERT_NE(requests, nullptr);
    (void)requests->take(frame);
    frame->set_focused(true, 2, 0);
    EXPECT_TRUE(frame->is_focused());
    Data_set_spreadsheet_presenter_with_sensors* presenter = frame->table_presenter();
    ASSERT_NE(presenter, nullptr);
    EXPECT_EQ(presenter->state().active_row, 2);
    ASSERT_NE(frame->get_selected_entry(), nullptr);
    EXPECT_NE(frame->get_selected_item(), nullptr);
    EXPECT_EQ(frame->get_selected_item(), presenter->item_at(2));
    EXPECT_EQ(frame->get_source_type(), frame->collection()->get_element_type());
    EXPECT_NE(requests->take(frame), nullptr) << "the focus cell drawn again";
    frame->set_focused(false, -1, 0);
    EXPECT_FALSE(frame->is_focused());
    EXPECT_EQ(presenter->state().active_row, 2) << "-1 leaves the current row";
    EXPECT_NE(requests->take(frame), nullptr);
    // A frame that refuses the focus opens as one of the thread's views, not the active one.
    drop_active_view_holder(frame);
    frame->set_refuses_focus(true);
    frame->renew_contract(Frame_update_batch::renew_mask_server, 0);
    EXPECT_NE(active_view_holder(), frame);
    EXPECT_NE(view_holder_alive(frame).lock(), nullptr);
    frame->set_refuses_focus(false);
    frame->close();
    EXPECT_EQ(frame->get_selected_entry(), nullptr);
    EXPECT_EQ(frame->get_selected_item(), nullptr);
    EXPECT_EQ(frame->get_source_type(), nullptr);
}

// The owner's control state goes to the presentation shown when applied, and to those opened later
// when set. A re-layout collects the rows again and gives the contract the frame's room in HIMETRIC.
TEST_F(Activities_sheet, TheOwnersControlStateReachesThePresenterAndARelayoutGivesTheRoom) {
    Spreadsheet_frame* frame = show_default_project(4);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->control_state(), -1);
    frame->apply_control_state(1);
    EXPECT_EQ(frame->table_presenter()->control_state(), 1);
    frame->set_control_state(2);
    EXPECT_EQ(frame->table_presenter()->control_state(), 1) << "set alone: for the next opening";
    // The owner's action code and parameters go with it to the presentation, and the table takes the
    // owner's presentation id. The rows the old presentation collected are not kept for it.
    frame->set_action_code_text("Go(self)");
    frame->set_presentation_id(4711);
    Spreadsheet_parameters given = *frame->get_parameters();
    given.zoom = 12500;
    given.secondary_text = "self.DrawAreaContent";
    given.condition_byte = true;
    given.force_settings_flag = true;
    frame->set_parameters(&given);
    Presentation_info_record old;
    ASSERT_EQ(frame->get_presentation_info(&old), 1);
    const ipointer<iData_set> old_rows(old.contract->peek_cached_data_set());
    ASSERT_TRUE(old_rows);
    ASSERT_TRUE(old_rows->is_collected());
    EXPECT_FALSE(old.contract->has_settings_flag_override());
    frame->renew_contract(Frame_update_batch::renew_mask_server, 0);
    EXPECT_EQ(frame->table_presenter()->control_state(), 2);
    Presentation_info_record renewed;
    ASSERT_EQ(frame->get_presentation_info(&renewed), 1);
    // The renewal is the old contract's clone: it keeps what the opening gave, the owner's new
    // parameters wait for the next opening; the rows the old presentation collected are not kept.
    EXPECT_EQ(renewed.contract->get_parent(), old.contract);
    EXPECT_EQ(renewed.contract->get_zoom(), 10000);
    EXPECT_FALSE(renewed.contract->has_settings_flag_override());
    ASSERT_NE(renewed.contract->peek_cached_data_set(), old_rows.get());
    EXPECT_FALSE(old_rows->is_collected()) << "the old presentation's rows are emptied";
    // The owner's collection stays the source, with the source's value beside it, at a renewal as at
    // an opening.
    EXPECT_TRUE(renewed.contract->get_source().IsEmpty()) << "no source expression: no value";
    frame->set_source_expression("20 + 22");
    frame->renew_contract(Spreadsheet_frame::renew_mask_source, 0);
    Presentation_info_record valued;
    ASSERT_EQ(frame->get_presentation_info(&valued), 1);
    EXPECT_EQ(valued.contract->get_parent(), renewed.contract);
    EXPECT_DOUBLE_EQ(valued.contract->get_source().ToDouble(), 42.0);
    EXPECT_EQ(valued.contract->get_source_collection(), frame->collection());
    ASSERT_EQ(frame->open_presentation(0), 1);
    Presentation_info_record opened;
    ASSERT_EQ(frame->get_presentation_info(&opened), 1);
    EXPECT_EQ(opened.contract->get_parent(), nullptr) << "an opening makes a new contract";
    EXPECT_DOUBLE_EQ(opened.contract->get_source().ToDouble(), 42.0);
    EXPECT_EQ(opened.contract->get_source_collection(), frame->collection());
    EXPECT_EQ(opened.contract->get_action_code_text().str(), "Go(self)");
    EXPECT_EQ(opened.contract->get_zoom(), 12500);
    EXPECT_EQ(opened.contract->get_secondary_text().str(), "self.DrawAreaContent");
    EXPECT_EQ(opened.contract->get_condition_byte(), 1);
    EXPECT_EQ(opened.contract->get_embedded_byte(), 0);
    EXPECT_TRUE(opened.contract->has_settings_flag_override());
    EXPECT_EQ(opened.contract->get_settings_flag_override(), 1);
    EXPECT_EQ(opened.contract->get_presentation_id(), 4711);
    EXPECT_EQ(frame->table().presentation_id(), 4711);
    EXPECT_EQ(frame->table_presenter()->control_state(), 2);
    const RECT frame_room = frame->table().client();
    EXPECT_EQ(opened.contract->get_frame_origin(),
              (std::array<std::int32_t, 2>{frame_room.left, frame_room.top}));
    frame->set_source_expression("");
    frame->apply_control_state(0);

    const std::int64_t rows = frame->table_presenter()->get_entry_count();
    ::MoveWindow(frame->GetSafeHwnd(), 0, 0, width - 100, height - 50, FALSE);
    frame->update_layout(0);
    EXPECT_EQ(frame->table_presenter()->get_entry_count(), rows);
    Presentation_info_record record;
    ASSERT_EQ(frame->get_presentation_info(&record), 1);
    const RECT room = frame->table().client();
    const std::array<std::int32_t, 4>& view = record.contract->get_view_rect();
    // The room is unzoomed by the frame's parameters' zoom, 12500 here.
    const auto unzoomed = [](std::int32_t pixels, std::int32_t ratio) {
        return MulDiv(static_cast<std::int32_t>(std::int64_t{pixels} * ratio / 10000), 10000, 12500);
    };
    EXPECT_EQ(view[2], unzoomed(room.right - room.left, Spreadsheet_table::himetric_ratio()));
    EXPECT_EQ(view[3], unzoomed(room.bottom - room.top, Spreadsheet_table::himetric_ratio_y()));
}

// A zoomed sheet's room goes to its presentation in unzoomed HIMETRIC: each length at the screen's
// ratio, truncated, then divided by the zoom to the nearest, whatever window size the frame gets.
TEST_F(Activities_sheet, AZoomedSheetGivesItsPresentationItsRoomUnzoomed) {
    Spreadsheet_frame* frame = show_new_project(3);
    ASSERT_NE(frame, nullptr);
    Presentation_contract* contract = shown_contract(*frame);
    ASSERT_NE(contract, nullptr);
    frame->table().set_zoom(3000);
    const auto unzoomed = [](LONG pixels, std::int32_t ratio) {
        return MulDiv(static_cast<int>(std::int64_t{pixels} * ratio / 10000), 10000, 3000);
    };
    int apart = 0; // sizes where one rounding over both steps would have given another length
    for (const int cx : {301, 302, 303, 304, 305, 306, 307}) {
        ::MoveWindow(frame->GetSafeHwnd(), 0, 0, cx, cx / 2, FALSE);
        const RECT room = frame->table().client();
        ASSERT_GT(room.right, room.left);
        const int w = unzoomed(room.right - room.left, Spreadsheet_table::himetric_ratio());
        const int h = unzoomed(room.bottom - room.top, Spreadsheet_table::himetric_ratio_y());
        EXPECT_EQ(contract->get_view_rect(), (std::array<std::int32_t, 4>{0, 0, w, h})) << cx;
        EXPECT_EQ(frame->table().get_sheet()->get_layout()[Spreadsheet_layout::client_x], w)
            << cx << ": the presenter lays the rows out over it";
        if (w != static_cast<int>(std::int64_t{room.right - room.left} * Spreadsheet_table::himetric_ratio() /
                                  3000))
            ++apart;
    }
    EXPECT_GT(apart, 0) << "the sizes tried tell the two roundings apart";
}

// A contract its owner prepared is shown as it is, over the frame's room, with the frame's presentation
// id; no contract, or one without a sheet, shows nothing. Opening from the frame's own settings takes
// the collection it shows and gives a new contract.
TEST_F(Activities_sheet, AnOwnersContractIsShownAsItIsAndTheFrameReopensFromItsSettings) {
    Spreadsheet_frame* frame = show_new_project(6);
    ASSERT_NE(frame, nullptr);
    Presentation_info_record first;
    ASSERT_EQ(frame->get_presentation_info(&first), 1);
    const Presentation_contract* opened = first.contract;
    EXPECT_EQ(frame->open_presentation(0), 1);
    Presentation_info_record reopened;
    ASSERT_EQ(frame->get_presentation_info(&reopened), 1);
    EXPECT_NE(reopened.contract, opened) << "a new contract";
    EXPECT_EQ(frame->table_presenter()->row_count(), 6);

    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    const ipointer<Presentation_contract> prepared(new Presentation_contract());
    prepared->set_knob_parameter_text(vq_string("Activities"));
    prepared->set_source_collection(activities);
    {
        Presentation_resolver resolver(prepared.get());
        ASSERT_NE(resolver.get_data_sheet(), nullptr);
        ASSERT_NE(resolver.get_presenter(), nullptr);
        if (Data_set_worker_job* job = resolver.get_running_collection())
            job->wait_completed();
        static_cast<Data_set_spreadsheet_presenter_with_sensors*>(resolver.get_presenter())
            ->take_collected_rows();
    }
    frame->set_presentation_id(31);
    EXPECT_EQ(frame->attach_contract(prepared.get()), 1);
    EXPECT_TRUE(frame->is_open());
    ASSERT_NE(frame->table_presenter(), nullptr);
    EXPECT_EQ(frame->table_presenter()->contract(), prepared.get());
    EXPECT_EQ(frame->table_presenter()->row_count(), 6);
    EXPECT_EQ(frame->table().presentation_id(), 31);
    EXPECT_EQ(prepared->get_view_area(), static_cast<User_assistance_interface*>(frame));
    const RECT room = frame->table().client();
    EXPECT_EQ(prepared->get_view_rect()[2], frame->table().to_sheet(room.right - room.left));
    EXPECT_EQ(frame->open_presentation(0), 0) << "an owner's contract names no collection of the frame";

    EXPECT_EQ(frame->attach_contract(nullptr), 0);
    EXPECT_FALSE(frame->is_open());
    EXPECT_EQ(frame->table_presenter(), nullptr);
    EXPECT_EQ(prepared->get_view_area(), nullptr) << "the contract queues nothing for the frame any more";

    // A source kind given to the frame (3: a table filled by code) is handed to the contract it takes.
    EXPECT_NE(Presentation_resolver(prepared.get()).get_source_kind(), 3);
    frame->set_source_kind(3);
    (void)frame->attach_contract(prepared.get());
    EXPECT_EQ(Presentation_resolver(prepared.get()).get_source_kind(), 3);
    (void)frame->attach_contract(nullptr);
}

// The sliders of the frame's bars keep the presentation's insets from the bars' ends, in pixels. A
// batch's repaint draws the mark of the sheet's drawing below and right of the drawing's top-left
// corner (further down by the top inset), only while the presentation's condition (the holder's filter
// expression) holds.
TEST_F(Activities_sheet, TheSlidersAndTheDrawingsMarkKeepThePresentationsInsets) {
    Spreadsheet_frame* frame = show_gantt_sheet(40);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(shown_contract(*frame), nullptr);
    const RECT vertical = frame->vertical_bar().get_slider_area_rect();
    const RECT horizontal = frame->horizontal_bar().get_slider_area_rect();
    shown_contract(*frame)->set_slider_insets({1323, 2646, 0, 1323}); // 50, 100, 0 and 50 pixels
    frame->apply_slider_margins();
    const RECT v = frame->vertical_bar().get_slider_area_rect();
    const RECT h = frame->horizontal_bar().get_slider_area_rect();
    EXPECT_EQ(v.top - vertical.top, 100);
    EXPECT_EQ(vertical.bottom - v.bottom, 50);
    EXPECT_EQ(h.left - horizontal.left, 50);
    EXPECT_EQ(h.right, horizontal.right);

    // Shown, so that the batch's repaint paints the window.
    ::ShowWindow(parent.GetSafeHwnd(), SW_SHOW);
    ::UpdateWindow(parent.GetSafeHwnd());
    constexpr COLORREF green = RGB(0, 180, 0);
    ASSERT_TRUE(icon_manager.AddIconImage(Spreadsheet_frame::marker_icon_id, wtest::solid_icon(green, 32)));
    const auto repaint = [&] {
        Update_content_commands batch(frame);
        batch.add_command(Frame_update_batch::code_repaint);
        batch.add_command(
            std::make_unique<Spreadsheet_frame::Bar_repaint_command>(Spreadsheet_table::vertical_bar));
        frame->update_content(0, &batch);
    };
    const auto pixel = [&](int x, int y) {
        HDC dc = ::GetDC(frame->GetSafeHwnd());
        const COLORREF c = ::GetPixel(dc, x, y);
        ::ReleaseDC(frame->GetSafeHwnd(), dc);
        return c;
    };
    // 200 HIMETRIC are 7 pixels; the top inset of 529 HIMETRIC adds 20.
    struct Case {
        const char* condition;
        std::int32_t top_inset;
        bool drawn;
    };
    for (const Case& c :
         {Case{"", 0, false}, Case{"0", 0, false}, Case{"1", 0, true}, Case{"1", 529, true}}) {
        // The holder's filter expression is the condition of the presentation opened next.
        frame->set_filter_expression(c.condition);
        frame->renew_contract(Frame_update_batch::renew_mask_server, 0);
        EXPECT_EQ(std::string(shown_contract(*frame)->get_condition_expression().str()), c.condition);
        shown_contract(*frame)->set_top_slider_inset(c.top_inset);
        repaint();
        ASSERT_EQ(frame->table().graphics_cells().count(), 1);
        const RECT drawing = frame->table().graphics_cells().at(0).container->get_rect();
        const int x = drawing.left + 7, y = drawing.top + 7 + (c.top_inset ? 20 : 0);
        EXPECT_EQ(pixel(x + 1, y + 1) == green, c.drawn) << c.condition << " " << c.top_inset;
        EXPECT_EQ(pixel(x + 14, y + 14) == green, c.drawn) << c.condition << " " << c.top_inset;
        EXPECT_NE(pixel(x + 17, y + 17), green) << "16 x 16 pixels";
        if (c.top_inset)
            EXPECT_NE(pixel(x + 1, y - 19), green) << "moved down by the inset";
    }
}

// The activities by location keep their Gantt column as the sheet's right margin: it stands at the
// window's right end, its drawing with it, and a drag on its leading edge in the header widens it
// leftwards without taking anything from the column before it.
TEST_F(Activities_sheet, TheRightMarginStandsAtTheSheetsEndAndItsLeadingEdgeWidensIt) {
    make_project(5);
    ASSERT_NO_FATAL_FAILURE(open_default_repository());
    ASSERT_TRUE(open());
    Spreadsheet_frame* frame = show_activities("Activities by location");
    ASSERT_NE(frame, nullptr);
    win32::pump_messages();
    Spreadsheet_table& table = frame->table();
    Column_preset_definition* preset = frame->table_presenter()->column_preset();
    ASSERT_NE(preset, nullptr);
    const std::int32_t gantt = column_captioned(table, "Gantt"), name = column_captioned(table, "Nome");
    ASSERT_GE(gantt, 0);
    ASSERT_EQ(name, gantt - 1);
    ASSERT_EQ(preset->get_right_margin_first(), gantt);

    // Cells are their frame's inside, a pixel in from each edge; conversions to sheet units may
    // leave the sheet's end a pixel short of the window's.
    const RECT client = table.client();
    const auto gantt_cell = [&] { return table.cell_rect(gantt, 0); };
    EXPECT_EQ(table.geometry().first_trailing_column(), gantt) << "the presentation's right margin";
    EXPECT_EQ(table.geometry().column_zone(gantt), Sheet_geometry::zone_margin);
    EXPECT_NEAR(gantt_cell().right, client.right - 1, 1) << "the margin ends where the sheet does";
    EXPECT_NEAR(table.cell_rect(name, 0).right, gantt_cell().left - 2, 1) << "the names stretch up to it";
    ASSERT_EQ(table.graphics_cells().count(), 1);
    EXPECT_TRUE(table.graphics_cells().at(0).kind & Graphics_cell_record::right_margin);
    {
        sheet_test::Offscreen shot(client.right, client.bottom);
        frame->draw(shot.dc);
    }
    const RECT& drawing = table.graphics_cells().at(0).container->get_rect();
    EXPECT_NEAR(drawing.left, gantt_cell().left - 1, 1) << "the drawing stands in the margin";
    EXPECT_NEAR(drawing.right, client.right, 1);

    // The edge between the names and the margin sizes the margin from its leading edge.
    POINT edge{-1, 5};
    for (int x = client.left; x < client.right && edge.x < 0; ++x)
        if (table.hit_test(POINT{x, 5}).code == sheet_hit_leading_edge)
            edge.x = x;
    ASSERT_GE(edge.x, 0) << "the header shows the margin's leading edge";
    EXPECT_EQ(table.hit_test(edge).column, gantt);
    const std::int32_t gantt_width = preset->get_column(gantt)->get_width();
    const std::int32_t name_width = preset->get_column(name)->get_width();
    const LONG left_before = gantt_cell().left;
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge.x, edge.y));
    send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge.x - 60, edge.y));
    send(WM_LBUTTONUP, 0, MAKELPARAM(edge.x - 60, edge.y));
    EXPECT_NEAR(gantt_cell().left, edge.x - 60, 2) << "the margin's edge follows the mouse";
    EXPECT_NEAR(preset->get_column(gantt)->get_width() - gantt_width,
                table.to_sheet(left_before - gantt_cell().left), table.to_sheet(2))
        << "the margin grows by what its edge moved";
    EXPECT_GT(gantt_cell().left, table.cell_rect(name, 0).left) << "the names keep some room";
    EXPECT_EQ(preset->get_column(name)->get_width(), name_width) << "its neighbour keeps its width";
    EXPECT_NEAR(gantt_cell().right, client.right - 1, 1) << "and it still ends at the sheet's end";
}

class Menu_document_host final : public Document_host {
public:
    explicit Menu_document_host(CRureVevDoc* project) : m_project(project) {}
    void document_made(CRureVevDoc&) override {}
    void set_quiet_mode(bool) override {}
    CMFCPrintingDevice* printing_device() override { return nullptr; }
    CRureVevDoc* first_project_document() override { return m_project; }
    bool request_running_instance(const vq_string&, const vq_string&, const vq_string&) override {
        return false;
    }
    void forget_document_identity(const CDocument*) override {}
    std::unique_ptr<CTool> make_page_wizard_tool() override { return nullptr; }
    Bar_layout_records& toolbar_layout_records() override { return m_records; }
    Presentation_header* user_toolbars() override { return nullptr; }
    void export_user_toolbars() override {}
    void apply_toolbar_preset(bool, bool) override {}
    bool set_idle_timer(bool, unsigned) override { return false; }
    void refresh_sheet_bars() override {}
    int rebuild_sheet_pages() override { return 0; }
    void recalc_main_frame_layout() override {}
    void reset_status_bar_panes() override {}
    void refresh_main_frame() override {}
    void hide_main_toolbar() override {}
    void update_document_sheets(CRureVevDoc&) override {}
    CControlBar* create_property_sheet_bar(CRureVevDoc&, std::uint64_t, unsigned) override { return nullptr; }
    void reload_property_sheet_bars(CRureVevDoc&, unsigned&) override {}
    bool save_property_sheet_bar(CControlBar*) override { return false; }
    bool view_has_name(CView*, const vq_string&) override { return false; }
    CFitServer* explorer_data_server(CView*) override { return nullptr; }
    Explorer_page explorer_page(CView*) override { return {}; }
    void rebuild_explorer(CView*, int) override {}
    void explore_item(CView*, qItem*) override {}
    CView* project_view_of(CWnd*) override { return nullptr; }
    bool apply_saved_placement(CFrameWnd*) override { return false; }
    bool is_activation_deferred(CFrameWnd*) override { return false; }
    bool defer_activation(CFrameWnd*, bool) override { return false; }
    bool apply_deferred_activation(CFrameWnd*) override { return false; }

private:
    CRureVevDoc* m_project;
    Bar_layout_records m_records;
};

// A Gantt row's menu gathers its activity's operations with the operation-context bit of the sheet's
// menu number set: an operation meant only for that menu shows there, the others stand back.
// A cell menu asks the owner's server for the selected item's commands, the selected item and the
// source type with it; in selection mode or with the menu style that bars them, none are asked for.
TEST_F(Activities_sheet, ACellMenuTakesTheItemCommandsOfTheOwnersServer) {
    Spreadsheet_frame* frame = show_default_project(3);
    ASSERT_NE(frame, nullptr);
    std::vector<qItem*> asked;
    const qType* type = nullptr;
    frame->set_owner_menu_commands([&](HMENU menu, qItem* selected, const qType* source_type) {
        asked.push_back(selected);
        type = source_type;
        ::AppendMenuA(menu, MF_STRING, 31000, "Apri il server");
    });
    frame->set_menu_tracker([](HMENU, POINT, HWND) { return 0; });
    const Sheet_rect first = frame->table().cell_rect(1, 1);
    const LPARAM cell = MAKELPARAM((first.left + first.right) / 2, (first.top + first.bottom) / 2);
    const auto offered = [&] {
        send(WM_LBUTTONDOWN, MK_LBUTTON, cell);
        send(WM_LBUTTONUP, 0, cell);
        send(WM_RBUTTONDOWN, MK_RBUTTON, cell);
        send(WM_RBUTTONUP, 0, cell);
        const auto& menu = frame->last_menu();
        return std::any_of(menu.begin(), menu.end(), [](const Sheet_menu_entry& e) {
            return e.id == 31000 && e.text == "Apri il server";
        });
    };
    EXPECT_TRUE(offered());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0], nullptr);
    EXPECT_EQ(asked[0], frame->get_selected_item()) << "the selected row's item";
    EXPECT_EQ(type, frame->get_source_type());
    frame->set_menu_style(Spreadsheet_frame::menu_selection_mode);
    EXPECT_TRUE(offered());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], nullptr) << "selection mode passes no item";
    frame->set_menu_style(Spreadsheet_frame::menu_no_item_commands);
    EXPECT_FALSE(offered());
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(Activities_sheet, TheRowMenuOffersTheOperationsOfTheSheetsMenuNumber) {
    make_project(3);
    ASSERT_NO_FATAL_FAILURE(open_default_repository());
    ASSERT_TRUE(open());
    qItem* only_here = qEngine_resources::instance().create_item(
        thread, qEngine_resources::instance().get_qtype("UserOperation"));
    ASSERT_NE(only_here, nullptr);
    only_here->setQString("OwnerType", vq_string("Activity"));
    only_here->setQString("Caption", vq_string("Solo in questo menu"));
    only_here->setQLong("Id", 7777);
    only_here->setQLong("KindKey", 1);
    only_here->setQLong("VisibilityMask", 0x10000); // bit 16: the menu number 1
    thread->commit_transaction();
    UOKernel::instance().InvalidateMenus();
    Document_host* before = Document_host::get();
    Menu_document_host host(doc);
    Document_host::install(&host);
    Spreadsheet_frame* frame = show_activities();
    ASSERT_NE(frame, nullptr);
    const Sheet_rect first = frame->table().cell_rect(0, 0);
    // Near the row's top: the lower part of a row at the first column's start sizes the row.
    const LPARAM row = MAKELPARAM(first.left + 4, first.top + 3);
    frame->set_menu_tracker([](HMENU, POINT, HWND) { return 0; });
    const auto offers = [&](const std::string& caption) {
        send(WM_RBUTTONDOWN, MK_RBUTTON, row);
        send(WM_RBUTTONUP, 0, row);
        const auto& menu = frame->last_menu();
        return std::any_of(menu.begin(), menu.end(),
                           [&](const Sheet_menu_entry& e) { return e.text == caption; });
    };
    struct Case {
        long number;
        bool only_here, complete;
    };
    for (const Case& c : {Case{0, true, true}, Case{1, true, false}, Case{12, true, true}}) {
        frame->set_menu_context(c.number);
        EXPECT_EQ(offers("Solo in questo menu"), c.only_here) << c.number;
        EXPECT_EQ(offers("Segna come completata"), c.complete) << c.number;
    }
    // A holder with a menu of its own gathers it under the same bit.
    std::uint32_t seen = 0;
    frame->set_menu_owner({[&](const Sheet_context_menu::Request&) {
                               seen = operation_context_flags;
                               return std::vector<Sheet_menu_entry>{};
                           },
                           nullptr});
    frame->set_menu_context(3);
    send(WM_RBUTTONDOWN, MK_RBUTTON, row);
    send(WM_RBUTTONUP, 0, row);
    EXPECT_EQ(seen, 0x40000u) << "menu number 3: bit 18";
    EXPECT_EQ(operation_context_flags, 0u) << "the bit is set only while the menu is gathered";
    Document_host::install(before);
}

// A command of the row's menu carries its operation out on the row's item, through the sheet's
// operation context over the frame; an operation the menu did not offer runs nothing.
TEST_F(Activities_sheet, ARowMenuCommandRunsItsOperationOnTheRowsItem) {
    make_project(3);
    ASSERT_NO_FATAL_FAILURE(open_default_repository());
    ASSERT_TRUE(open());
    Document_host* before = Document_host::get();
    Menu_document_host host(doc);
    Document_host::install(&host);
    Spreadsheet_frame* frame = show_activities();
    ASSERT_NE(frame, nullptr);
    // Chosen from another menu (the program's own, as a control's menu action leaves it), the same
    // operation runs in the sheet's context on the item of the row the sheet has selected.
    qItem* second = frame->table_presenter()->item_at(1);
    ASSERT_NE(second, nullptr);
    frame->set_focused(true, 1, 0);
    ASSERT_EQ(frame->get_selected_item(), second);
    Operation_menu program_menu;
    HMENU popup = ::CreatePopupMenu();
    ASSERT_GT(program_menu.Fill(popup, doc, second, nullptr), 0);
    ::DestroyMenu(popup);
    const User_operation_info* complete = nullptr;
    for (UINT i = Operation_menu::first_command; i < Operation_menu::first_command + program_menu.GetCount();
         ++i)
        if (const User_operation_info* o = program_menu.GetOperation(i);
            o && o->Caption == "Segna come completata")
            complete = o;
    ASSERT_NE(complete, nullptr);
    EXPECT_TRUE(Sheet_operation_context(*frame).run_user_operation(*complete, 0));
    EXPECT_EQ(second->getQLong("Progress"), 100);
    EXPECT_NE(frame->table_presenter()->item_at(0)->getQLong("Progress"), 100) << "the selected row's only";
    frame->set_focused(true, 0, 0);
    const Sheet_rect first = frame->table().cell_rect(0, 0);
    const LPARAM row = MAKELPARAM(first.left + 4, first.top + 3);
    // The menu in the frame's window is owner-drawn, and the window measures its items while it is
    // tracked.
    bool owner_drawn = false;
    UINT measured = 0;
    frame->set_menu_tracker([&](HMENU popup, POINT, HWND owner) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_DATA;
        owner_drawn = frame->tracked_menu() != nullptr && ::GetMenuItemInfoA(popup, 0, TRUE, &info) &&
                      (info.fType & MF_OWNERDRAW) != 0;
        MEASUREITEMSTRUCT item{ODT_MENU, 0, 0, 0, 0, info.dwItemData};
        ::SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&item));
        measured = item.itemWidth;
        return 0;
    });
    send(WM_RBUTTONDOWN, MK_RBUTTON, row);
    send(WM_RBUTTONUP, 0, row);
    EXPECT_TRUE(owner_drawn);
    EXPECT_GT(measured, 0u) << "the window measures the tracked menu's item";
    EXPECT_EQ(frame->tracked_menu(), nullptr) << "only while it is tracked";
    const auto& menu = frame->last_menu();
    const auto done = std::find_if(menu.begin(), menu.end(), [](const Sheet_menu_entry& e) {
        return e.text == "Segna come completata";
    });
    ASSERT_NE(done, menu.end());
    qItem* activity = frame->table_presenter()->item_at(0);
    ASSERT_NE(activity, nullptr);
    ASSERT_NE(activity->getQLong("Progress"), 100);

    const Sheet_operation_context context(*frame);
    EXPECT_EQ(context.presenter(), frame->table_presenter());
    EXPECT_EQ(context.data_sheet(), frame->table_presenter()->sheet());
    EXPECT_EQ(context.source_type(), frame->get_source_type());
    User_operation_info stranger;
    stranger.Id = 424242;
    EXPECT_FALSE(Sheet_operation_context(*frame).run_user_operation(stranger, 0));
    EXPECT_NE(activity->getQLong("Progress"), 100);

    send(WM_COMMAND, static_cast<WPARAM>(done->id), 0);
    EXPECT_EQ(activity->getQLong("Progress"), 100);
    Document_host::install(before);
}

// The Gantt column's drawing has a bar of its own in the frame: the frame's scroll of that bar moves the
// drawing along time as far as the drawing goes, and its position and page follow.
TEST_F(Activities_sheet, TheGanttDrawingsToolsReportToTheFrameThatShowsIt) {
    Spreadsheet_frame* frame = show_default_project(20);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    ASSERT_EQ(table.graphics_cells().count(), 1);
    const ipointer<Presentation_contract> contract(table.contract());
    ASSERT_NE(contract.get(), nullptr);
    Tool_action_observer* const observer = frame;
    // The frame is the presentation's action observer, and the drawing its table made is handed it.
    EXPECT_EQ(contract->get_action_observer(), observer);
    EXPECT_EQ(table.graphics_cells().at(0).container->get_action_observer(), observer);
    // A contract that outlives the sheet names no observer that is gone.
    frame->close();
    EXPECT_EQ(contract->get_action_observer(), nullptr);
}

TEST_F(Activities_sheet, TheGanttColumnsOwnBarScrollsItsDrawingThroughTheFrame) {
    Spreadsheet_frame* frame = show_default_project(20);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    ASSERT_EQ(table.graphics_cells().count(), 1);
    const Graphics_cell_record& record = table.graphics_cells().at(0);
    ASSERT_NE(record.scroll_bar, nullptr) << "the frame keeps a bar for the drawing";
    const long bar = record.container->get_id();
    const RECT client = table.client();
    const sheet_test::Offscreen picture(client.right, client.bottom, false);
    HDC dc = picture.dc;
    frame->draw(dc);
    CGraphItemArea& area = record.container->get_area();
    const RECT shown = area.Medium2AreaLP(area.GetPhysicalRect());
    const LONG w = shown.right - shown.left;
    ASSERT_GT(w, 20);
    // A drawing that shows whole: its page is the share of the column the window shows, and there is
    // nothing to scroll.
    const long whole = frame->GetScrollPage(bar);
    EXPECT_GT(whole, 0);
    EXPECT_LE(whole, 10000);
    frame->Scroll(bar, scroll_mode::absolute, 5000);
    EXPECT_EQ(frame->GetScrollPosition(bar), 0);
    // A drawing three times as long as its column (the drawing's units are its zoomed pixels: a few
    // ten-thousandths of rounding).
    area.SetLogDrawingRect(RECT{shown.left, shown.top, shown.left + 3 * w, shown.bottom});
    EXPECT_LE(std::abs(frame->GetScrollPage(bar) - whole / 3), 1);
    frame->Scroll(bar, scroll_mode::absolute, 5000);
    EXPECT_LE(std::abs(area.Medium2AreaLP(area.GetPhysicalRect()).left - shown.left - 3 * w / 2), 2);
    const long halfway = frame->GetScrollPosition(bar);
    EXPECT_NEAR(halfway, 5000, 20);
    frame->draw(dc);
    EXPECT_EQ(frame->GetScrollPosition(bar), halfway) << "the paint keeps the drawing where its bar put it";
    // Shift and the wheel over the drawing turn its bar by 700 a notch (towards the user: on) when its
    // manager keeps its view (the column's time shows whole); without Shift the bar stays.
    POINT over{-1, -1};
    for (LONG y = client.top; y < client.bottom && over.x < 0; y += 4)
        for (LONG x = client.left; x < client.right && over.x < 0; x += 4)
            if (const Sheet_hit hit = table.hit_test(POINT{x, y});
                hit.code == sheet_hit_graphics && hit.column == record.first_column)
                over = POINT{x, y};
    ASSERT_GE(over.x, 0) << "the drawing is on the sheet's rows";
    ::ClientToScreen(frame->GetSafeHwnd(), &over);
    const auto wheel = [&](WORD keys, short delta) {
        ::SendMessageA(frame->GetSafeHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(delta)),
                       MAKELPARAM(over.x, over.y));
        return frame->GetScrollPosition(bar);
    };
    const long across = table.column_scroll();
    EXPECT_NEAR(wheel(MK_SHIFT, -120), halfway + 700, 20);
    EXPECT_NEAR(wheel(MK_SHIFT, 120), halfway, 20);
    EXPECT_EQ(table.column_scroll(), across) << "the sheet itself stays";
    EXPECT_NEAR(wheel(0, -120), halfway, 20);
    // The column runs on past the window (its page is below the whole): at the bar's end the drawing's
    // end shows at the window's edge, and the bar's position and page meet the end.
    frame->Scroll(bar, scroll_mode::absolute, 10000);
    EXPECT_NEAR(frame->GetScrollPosition(bar), 10000 - frame->GetScrollPage(bar), 20)
        << "as far as the drawing goes";
    EXPECT_LE(std::abs(area.GetVisibleLogRect().right - (shown.left + 3 * w)), 2) << "its end in sight";
}

// "Vai all'attività" scrolls the Gantt drawing to the start of a row's activity shape (the earliest of
// those under it) when the start lies out of view, and leaves the drawing where it is otherwise.
TEST_F(Activities_sheet, GoingToTheActivityScrollsTheDrawingToItsStartOnlyWhenItLiesOutOfView) {
    make_project(5);
    ASSERT_NO_FATAL_FAILURE(open_default_repository());
    ASSERT_TRUE(open());
    // The activities spread over a year: the chart's range is longer than its column shows.
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    ASSERT_EQ(activities->GetElementsNo(), 5);
    for (int i = 0; i < 5; ++i) {
        const vq_date first = vq_date(2027, 1, 4) + i * 90 * 24 * 60;
        ASSERT_TRUE(activities->GetAt(i)->SetProperty(thread, "Start", variant(first)));
        ASSERT_TRUE(activities->GetAt(i)->SetProperty(thread, "End", variant(first + 4 * 24 * 60)));
    }
    Spreadsheet_frame* frame = show_activities();
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    ASSERT_EQ(table.graphics_cells().count(), 1);
    const Graphics_cell_record& record = table.graphics_cells().at(0);
    ASSERT_NE(record.scroll_bar, nullptr);
    const long bar = record.container->get_id();
    const sheet_test::Offscreen picture(table.client().right, table.client().bottom, false);
    frame->draw(picture.dc);
    CGraphItemArea& area = record.container->get_area();
    const RECT shown = area.Medium2AreaLP(area.GetPhysicalRect());
    const LONG w = shown.right - shown.left;
    ASSERT_GT(w, 20);
    const auto* chart = dynamic_cast<const CMultiLayerCalcManager*>(record.container->get_shape_manager());
    ASSERT_NE(chart, nullptr);
    long first_x = 0, y = 0;
    ASSERT_TRUE(chart->TimeLoc2Logical(vq_date(2027, 1, 4), 0.0, first_x, y)) << "the chart has its range";
    // A drawing three times as long as its column from just before the first activity, its bar at the
    // start: the column shows the drawing's first third.
    const LONG from = first_x - w / 16;
    area.SetLogDrawingRect(RECT{from, shown.top, from + 3 * w, shown.bottom});
    frame->Scroll(bar, scroll_mode::absolute, 0);
    ASSERT_EQ(area.Medium2AreaLP(area.GetPhysicalRect()).left, from);
    // A day in the first quarter of the view and one in its second half.
    vq_date earliest, later;
    for (int d = 0; d < 400 && (earliest.IsNull() || later.IsNull()); ++d) {
        const vq_date day = vq_date(2027, 1, 4) + d * 24 * 60;
        long x = 0;
        if (!chart->TimeLoc2Logical(day, 0.0, x, y))
            break;
        if (earliest.IsNull() && x >= from + w / 8 && x < from + w / 4)
            earliest = day;
        if (later.IsNull() && x >= from + w / 2 && x < from + 3 * w / 4)
            later = day;
    }
    ASSERT_FALSE(earliest.IsNull() || later.IsNull()) << "the chart lays its days along the drawing";
    // Two shapes under an activity's row: the earlier start counts; a shape's own row goes to its own.
    qType* type = qEngine_resources::instance().get_qtype(std::string_view("ActivityShape"));
    ASSERT_NE(type, nullptr);
    qItem* second = qEngine_resources::instance().create_item(thread, type);
    qItem* first = qEngine_resources::instance().create_item(thread, type);
    second->SetProperty(thread, "StartDate", variant(later));
    first->SetProperty(thread, "StartDate", variant(earliest));
    Data_set_index rows;
    const auto add = [&](std::uint16_t level, qItem* item) {
        Tree_data_item e;
        e.level = level;
        e.item = item ? item->get_handle() : 0;
        rows.insert_row(rows.size(), e);
    };
    add(1, frame->table_presenter()->item_at(0));
    add(2, second);
    add(2, first);
    const auto entry = [&](int row) {
        tIndex_entry e;
        rows.attach_position_at_row(row, e);
        return e;
    };
    vq_date found;
    ASSERT_TRUE(frame->find_activity_start(entry(0), found));
    EXPECT_EQ(found, earliest) << "the earliest under the row";
    ASSERT_TRUE(frame->find_activity_start(entry(1), found));
    EXPECT_EQ(found, later) << "a shape's own start";
    EXPECT_TRUE(frame->show_activity_start(entry(0)));
    EXPECT_EQ(frame->GetScrollPosition(bar), 0) << "a start in view moves nothing";
    // From the drawing's end the start lies out of view: the bar goes to it.
    frame->Scroll(bar, scroll_mode::absolute, 10000);
    ASSERT_GT(frame->GetScrollPosition(bar), 5000);
    EXPECT_TRUE(frame->show_activity_start(entry(0)));
    EXPECT_GT(frame->GetScrollPosition(bar), 300);
    EXPECT_LT(frame->GetScrollPosition(bar), 1000) << "an eighth to a quarter of a view into three views";
    // An activity's own row has no shape under it in the sheet: nothing to go to.
    frame->table_presenter()->move_cursor_to_cell(0, 0, 0);
    EXPECT_FALSE(frame->run_command(Sheet_context_menu::cmd_go_to_activity));
}

// A sheet of the Gantt extension is a Gantt sheet to its menus only while the user-interface setting for
// it is on; a presentation of no extension never is.
TEST_F(Activities_sheet, OnlyTheGanttExtensionWithItsInterfaceSettingOnMakesAGanttPresentation) {
    make_project(2);
    ASSERT_NO_FATAL_FAILURE(open_default_repository());
    ASSERT_TRUE(open());
    User_interface_settings& settings = User_interface_settings::instance();
    struct Case {
        const char* presentation;
        bool setting, gantt;
    };
    for (const Case& c : {Case{"Activities", false, false}, Case{"Activities", true, true},
                          Case{"Activity shapes", true, false}}) {
        Spreadsheet_frame* frame = show_activities(c.presentation);
        ASSERT_NE(frame, nullptr) << c.presentation;
        settings.set_vorel_only_setting(c.setting);
        EXPECT_EQ(frame->is_gantt_presentation(), c.gantt) << c.presentation << " " << c.setting;
        // The header menu of a Gantt sheet offers no settings.
        POINT header{-1, 5};
        for (int x = 0; x < width && header.x < 0; ++x)
            if (frame->table().hit_test(POINT{x, 5}).code & sheet_hit_header)
                header.x = x + 5;
        ASSERT_GE(header.x, 0);
        frame->set_menu_tracker([](HMENU, POINT, HWND) { return 0; });
        (void)frame->track_context_menu(header, header, nullptr);
        const auto& menu = frame->last_menu();
        EXPECT_NE(
            std::none_of(menu.begin(), menu.end(),
                         [](const Sheet_menu_entry& e) { return e.id == Sheet_context_menu::cmd_settings; }),
            !c.gantt)
            << c.presentation << " " << c.setting;
        settings.set_vorel_only_setting(false);
        sheet.reset();
        parent.DestroyWindow();
    }
}

// A search on the names shows what it matched in the current cell, and F2 during it opens the editor,
// which takes the keys typed next (the search had kept them until Escape).
TEST_F(Activities_sheet, ASearchMarksItsTextInTheCellAndF2DuringItEditsWithTheKeysTypedNext) {
    Spreadsheet_frame* frame = show_new_project(30);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const std::int32_t name = name_column(table);
    ASSERT_GE(name, 0);
    const Sheet_rect first = table.cell_rect(name, 0);
    const LPARAM at = MAKELPARAM((first.left + first.right) / 2, (first.top + first.bottom) / 2);
    send(WM_LBUTTONDOWN, MK_LBUTTON, at);
    send(WM_LBUTTONUP, 0, at);
    Ascii_editor_delayed_runner::instance().cancel();

    // The current cell's pixels in the selection colour, as the sheet paints them now.
    const RECT client = table.client();
    const sheet_test::Offscreen picture(client.right, client.bottom, false);
    HDC dc = picture.dc;
    auto marked_pixels = [&] {
        frame->draw(dc);
        const Sheet_rect c = table.cell_rect(name, presenter.state().active_row);
        int n = 0;
        for (int x = c.left; x < c.right; ++x)
            for (int y = c.top; y < c.bottom; ++y)
                n += GetPixel(dc, x, y) == GetSysColor(COLOR_HIGHLIGHT) ? 1 : 0;
        return n;
    };
    int with_mark = -1, without_mark = -1;
    // The search ends with the edit F2 started: the idle text is back while the Escape posted after the
    // edit still waits.
    int ended_with_the_edit = -1;
    const HWND window = sheet->GetSafeHwnd();
    parent.on_text = [&](const std::string& text) {
        if (text == "Pronto" && with_mark >= 0 && ended_with_the_edit < 0) {
            MSG next{};
            ended_with_the_edit =
                ::PeekMessage(&next, window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) && next.wParam == VK_ESCAPE
                    ? 1
                    : 0;
        }
        if (text != "iS: Activity 2" || with_mark >= 0)
            return;
        with_mark = marked_pixels();
        {
            // The table's painter takes the running search's text from the table.
            const Sheet_rect all{client.left, client.top, client.right, client.bottom};
            const Spreadsheet_painter painter(dc, table, all, all, nullptr,
                                              Spreadsheet_painter::flag_search_active);
            std::string searched;
            EXPECT_EQ(painter.search_text(), table.get_search_text(searched));
            EXPECT_FALSE(searched.empty());
        }
        const iSearch_request* running = table.active_search();
        table.set_active_search(nullptr);
        without_mark = marked_pixels();
        table.set_active_search(running);
    };
    for (char ch : std::string("Activity 2"))
        ::PostMessage(window, WM_CHAR, static_cast<unsigned char>(ch), 0);
    ::PostMessage(window, WM_KEYDOWN, VK_F2, 0);
    for (char ch : std::string("Nuovo"))
        ::PostMessage(window, WM_CHAR, static_cast<unsigned char>(ch), 0);
    ::PostMessage(window, WM_KEYDOWN, VK_RETURN, 0);
    // A search that kept the keys ends here at the latest.
    ::PostMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
    // Ctrl+I on the name starts the search, whose loop takes the posted keys.
    EXPECT_TRUE(table.on_key_down('I', Sheet_key_state{false, true, false}));
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    parent.on_text = nullptr;
    // The row the search stopped on is the one F2 edited: it took the name typed after F2.
    qItem* searched = nullptr;
    for (std::int32_t r = 0; r < presenter.get_entry_count(); ++r)
        if (qItem* item = presenter.item_at(r); item && item->getQString("Name").str() == "Nuovo")
            searched = item;

    EXPECT_GT(with_mark, without_mark) << "the search text is not marked in the current cell";
    EXPECT_EQ(table.active_search(), nullptr) << "the search is over";
    EXPECT_EQ(ended_with_the_edit, 1) << "the search went on taking the keys after the edit";
    ASSERT_FALSE(parent.texts.empty()) << "the search showed nothing in the status line";
    EXPECT_EQ(parent.texts.back(), "Pronto") << "the idle text is back";
    ASSERT_NE(searched, nullptr) << "the editor opened by F2 took no keys";
    EXPECT_EQ(searched->getQString("Code").str(), "A2") << "the search stopped on the wrong row";
    EXPECT_FALSE(table.is_editing()) << "Enter ended the edit";
}

// A sheet without rows has nothing to search: neither Ctrl+I nor the menu's search command starts a
// search, and the status line stays.
TEST_F(Activities_sheet, ASheetWithoutRowsStartsNoSearch) {
    Spreadsheet_frame* frame = show_new_project(0);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->table().source()->row_count(), 0);
    // Were a search to start, the Escape would end its loop.
    ::PostMessage(sheet->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    frame->table().on_key_down('I', Sheet_key_state{false, true, false});
    ::PostMessage(sheet->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(frame->run_command(Sheet_context_menu::cmd_incremental_search, 0));
    EXPECT_EQ(std::find(parent.texts.begin(), parent.texts.end(), "iS: "), parent.texts.end());
    EXPECT_EQ(frame->table().active_search(), nullptr);
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessage(&msg);
}

TEST_F(Activities_sheet, TheSheetSearchesDragsRowsAndHearsItsToolsAndUpdates) {
    Spreadsheet_frame* frame = show_new_project(30);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const std::int32_t name = name_column(table);
    ASSERT_GE(name, 0);
    auto press = [&](std::int32_t column, std::int32_t row) {
        const Sheet_rect cell = table.cell_rect(column, row);
        return POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    };
    const POINT first = press(name, 0);
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.x, first.y));
    send(WM_LBUTTONUP, 0, MAKELPARAM(first.x, first.y));
    Ascii_editor_delayed_runner::instance().cancel();

    // Ctrl+I searches the names while the user types; Escape ends the search.
    for (char ch : std::string("Activity 12"))
        ::PostMessage(sheet->GetSafeHwnd(), WM_CHAR, static_cast<unsigned char>(ch), 0);
    ::PostMessage(sheet->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(table.on_key_down('I', Sheet_key_state{false, true, false}));
    qItem* found = presenter.item_at(presenter.active_row());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getQString("Name").str(), "Activity 12");
    ASSERT_FALSE(parent.texts.empty());
    EXPECT_EQ(parent.texts.front(), "iS: ");
    EXPECT_NE(std::find(parent.texts.begin(), parent.texts.end(), "iS: Activity 12"), parent.texts.end());
    EXPECT_EQ(parent.texts.back(), "Pronto") << "the idle text is back";

    // A widened column is heard by the project's tools.
    using namespace kernel::script;
    std::vector<int> heard;
    {
        Qarta_vm_commander vm;
        Name_space_builder b(vm.machine().ns());
        *vm.machine().global_slot("vorelTools") =
            make_sheet_tools(b, "SheetToolsForTest", 8, [&heard](int i, Script_machine&, Args) {
                heard.push_back(i);
                return Value();
            });
    }
    POINT edge{-1, 5};
    for (int x = 0; x < width && edge.x < 0; ++x)
        if (table.hit_test(POINT{x, 5}).code == sheet_hit_column_edge)
            edge.x = x;
    ASSERT_GE(edge.x, 0) << "the header shows a column edge";
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge.x, edge.y));
    send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge.x + 40, edge.y));
    send(WM_LBUTTONUP, 0, MAKELPARAM(edge.x + 40, edge.y));
    EXPECT_EQ(heard, std::vector<int>{static_cast<int>(Table_tool_scripts::widths_changed)});
    {
        Qarta_vm_commander vm;
        *vm.machine().global_slot("vorelTools") = Value();
    }

    // A row dragged onto a window that takes rows arrives there as its item.
    CWnd target;
    ASSERT_TRUE(target.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 1200, 0, 200, 200,
                                nullptr, nullptr));
    Drop_window drop;
    IVQDragNdrop::register_window(target.GetSafeHwnd(), &drop);
    win32::pump_messages();
    // Row `n` pressed and dragged out of the sheet onto the drop window, released there.
    const auto drag_out = [&](std::int32_t n) {
        const POINT at = press(name, n);
        send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        win32::inject_mouse_move(1250, 50);
        win32::inject_mouse_button(1250, 50, win32::Button::left, false);
        send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 20, at.y + 20));
        send(WM_LBUTTONUP, 0, MAKELPARAM(at.x + 20, at.y + 20));
        Ascii_editor_delayed_runner::instance().cancel();
    };
    qItem* dragged = presenter.item_at(4);
    ASSERT_NE(dragged, nullptr);
    drag_out(4);
    ASSERT_EQ(drop.pasted.records.size(), 1u);
    EXPECT_EQ(drop.pasted.records[0].handle, dragged->get_handle());
    EXPECT_EQ(drop.pasted.records[0].type_key, dragged->get_type_code());
    // The owner's drag part, once given, has the say on the drag's expressions: its start
    // expression runs for its item; the rows still come from the sheet.
    Drag_owner owner;
    owner.item = presenter.item_at(0);
    frame->set_owner_drag_drop(&owner);
    ASSERT_EQ(frame->get_owner_drag_drop(), &owner);
    qItem* second = presenter.item_at(5);
    ASSERT_NE(second, nullptr);
    drag_out(5);
    frame->set_owner_drag_drop(nullptr);
    ASSERT_EQ(drop.pasted.records.size(), 1u);
    EXPECT_EQ(drop.pasted.records[0].handle, second->get_handle());
    ASSERT_EQ(owner.runs.size(), 1u);
    EXPECT_EQ(owner.runs[0].first, "owner's start");
    EXPECT_EQ(owner.runs[0].second, owner.item);
    IVQDragNdrop::unregister_window(target.GetSafeHwnd());
    target.DestroyWindow();

    // Queued codes: the sheet is renewed and repainted, and shows the items as they are now.
    qItem* renamed = presenter.item_at(1);
    ASSERT_NE(renamed, nullptr);
    ASSERT_TRUE(renamed->setQString("Name", vq_string("Renamed elsewhere")));
    Update_content_commands commands(frame);
    commands.add_command(Frame_update_batch::code_repaint);
    commands.add_command(Frame_update_batch::code_renew_columns);
    EXPECT_EQ(frame->update_content(0, &commands), 0);
    EXPECT_EQ(commands.command_count(), 0) << "every code was taken";
    ASSERT_TRUE(frame->is_open()) << frame->last_error();
    EXPECT_NE(frame->group_attributes(), nullptr);
    Data_set_spreadsheet_presenter_with_sensors& renewed = *frame->table_presenter();
    int shown = 0;
    for (std::int32_t r = 0; r < table.source()->row_count(); ++r)
        if (renewed.item_at(r) == renamed)
            shown += table.source()->cell_value(name, r).ToString().str() == "Renamed elsewhere" ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

TEST_F(Activities_sheet, TheMenuCommandsWorkOnTheSheetAndARenewalLeavesOtherViewsTheirRows) {
    Spreadsheet_frame* frame = show_new_project(30);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    const std::int32_t name = name_column(table);
    ASSERT_GE(name, 0);
    // The frame's own bars at its right and bottom edges; the table takes the rest.
    EXPECT_EQ(frame->vertical_bar().get_rect().right, width);
    EXPECT_EQ(frame->horizontal_bar().get_rect().bottom, height);
    EXPECT_EQ(table.client().right, frame->vertical_bar().get_rect().left);
    EXPECT_EQ(table.client().bottom, frame->horizontal_bar().get_rect().top);
    Update_request_list* requests = thread_update_requests();
    ASSERT_NE(requests, nullptr);
    (void)requests->take(frame);

    // The right button on a header: the header menu. The code and the name stand frozen at the left;
    // "freeze left" on the start's header freezes up to the start.
    const std::int32_t start = column_captioned(table, "Inizio");
    ASSERT_GT(start, name);
    EXPECT_EQ(frame->table_presenter()->column_preset()->get_frozen_columns(), name + 1);
    const auto header_of = [&](std::int32_t column) {
        POINT header{-1, 5};
        for (int x = 0; x < width && header.x < 0; ++x)
            if (const Sheet_hit hit = table.hit_test(POINT{x, 5});
                (hit.code & sheet_hit_header) && hit.column == column)
                header.x = x + 5;
        return header;
    };
    const auto has = [](const std::vector<Sheet_menu_entry>& menu, int id) {
        return std::any_of(menu.begin(), menu.end(), [id](const Sheet_menu_entry& e) { return e.id == id; });
    };
    frame->set_menu_tracker([](HMENU, POINT, HWND) { return 0; });
    const POINT name_header = header_of(name);
    ASSERT_GE(name_header.x, 0);
    send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(name_header.x, name_header.y));
    win32::pump_messages();
    EXPECT_TRUE(has(frame->last_menu(), Sheet_context_menu::cmd_unfreeze_left)) << "the name is frozen";
    EXPECT_FALSE(has(frame->last_menu(), Sheet_context_menu::cmd_freeze_left));
    {
        // While a column editor's loop runs, the same press offers neither locking nor copying.
        ++g_column_editor_loops;
        send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(name_header.x, name_header.y));
        win32::pump_messages();
        --g_column_editor_loops;
        EXPECT_FALSE(has(frame->last_menu(), Sheet_context_menu::cmd_unfreeze_left));
        EXPECT_FALSE(has(frame->last_menu(), Sheet_context_menu::cmd_copy_as_text));
        EXPECT_TRUE(has(frame->last_menu(), Sheet_context_menu::cmd_reset_to_default));
    }
    const POINT header = header_of(start);
    ASSERT_GE(header.x, 0);
    frame->set_menu_tracker([&](HMENU, POINT, HWND) { return int{Sheet_context_menu::cmd_freeze_left}; });
    send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(header.x, header.y));
    win32::pump_messages();
    EXPECT_TRUE(has(frame->last_menu(), Sheet_context_menu::cmd_freeze_left));
    EXPECT_TRUE(has(frame->last_menu(), Sheet_context_menu::cmd_copy_as_text));
    const Column_preset_definition* preset = frame->table_presenter()->column_preset();
    EXPECT_EQ(preset->get_frozen_columns(), start + 1);
    std::unique_ptr<Update_content_commands> queued = requests->take(frame);
    ASSERT_NE(queued, nullptr) << "the change waits for the next batch";
    EXPECT_TRUE(queued->has_command(Frame_update_batch::code_renew_columns));
    EXPECT_FALSE(frame->lock_columns(Spreadsheet_frame::lock_left, start)) << "frozen already: no change";
    EXPECT_EQ(requests->take(frame), nullptr);
    for (std::int32_t c = 0; c <= start; ++c)
        EXPECT_TRUE(preset->get_column(c)->get_flags() & Column_definition::flag_left_margin) << c;
    // Letting the left zone go keeps the current cell's column in it, which stands first then; a zone
    // no column is in changes nothing and posts nothing.
    const std::string start_caption = preset->get_column(start)->get_caption().str();
    frame->table_presenter()->move_cursor_to_cell(start, 0, 0);
    EXPECT_TRUE(frame->lock_columns(Spreadsheet_frame::unlock_left, start));
    EXPECT_EQ(preset->get_frozen_columns(), 1);
    EXPECT_EQ(preset->get_column(0)->get_caption().str(), start_caption);
    (void)requests->take(frame);
    EXPECT_FALSE(frame->lock_columns(Spreadsheet_frame::unlock_right, start));
    EXPECT_EQ(requests->take(frame), nullptr);
    // Freezing at the right from the last column: it fits, so it stays shown in the right zone.
    const int last = preset->get_columns_count() - 1;
    EXPECT_TRUE(frame->lock_columns(Spreadsheet_frame::lock_right, last));
    EXPECT_EQ(preset->get_right_margin_first(), last);
    EXPECT_TRUE(preset->get_column(last)->is_visible());
    EXPECT_TRUE(frame->lock_columns(Spreadsheet_frame::unlock_right, last)) << "not the current column";
    EXPECT_EQ(preset->get_right_margin_first(), -1);
    EXPECT_FALSE(frame->lock_columns(7, start)) << "no such mode";
    // Tab leaves the sheet only from its last column (from its first backwards).
    frame->table_presenter()->move_cursor_to_cell(0, 0, 0);
    EXPECT_TRUE(frame->is_at_column_end(true));
    EXPECT_FALSE(frame->is_at_column_end(false));
    int last_shown = last;
    while (last_shown > 0 && !preset->get_column(last_shown)->is_visible())
        --last_shown;
    frame->table_presenter()->move_cursor_to_cell(last_shown, 0, 0);
    EXPECT_TRUE(frame->is_at_column_end(false));
    EXPECT_FALSE(frame->is_at_column_end(true));
    // The Tab itself, before the window gets it: from the last column it goes on to the dialog and
    // moves nothing here; from the first it moves the current cell and stays.
    // The columns' renewal the freezing queued is still waiting: the key's quick refresh leaves it for
    // the idle pass, as it would free the presenter the key is moving through.
    MSG tab{frame->GetSafeHwnd(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_FALSE(frame->PreTranslateMessage(&tab));
    EXPECT_EQ(frame->table_presenter()->state().active_column, last_shown);
    frame->table_presenter()->move_cursor_to_cell(0, 0, 0);
    EXPECT_TRUE(frame->PreTranslateMessage(&tab));
    EXPECT_GT(frame->table_presenter()->state().active_column, 0);
    EXPECT_EQ(frame->table_presenter()->state().active_row, 0);
    const std::unique_ptr<Update_content_commands> waiting = requests->take(frame);
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(waiting->has_command(Frame_update_batch::code_renew_columns)) << "left for the idle pass";
    // The column editor: only a changed data source (its answer 2) concerns the frame, which files the
    // source's instructions into the shown presentation and renews it with the source read again.
    // The editor gets the presentation named for the sheet (the shown one without a name), and the
    // shown one to lend its columns.
    Presentation_editing installed = presentation_editing(); // a copy: the test puts it back
    int answer = 1;
    Presentation_header *edited = nullptr, *lender = nullptr;
    set_presentation_editing({[&](Presentation_contract*, Presentation_header* presentation,
                                  const Source_descriptor*, int, Presentation_header* shown_one) {
                                  edited = presentation;
                                  lender = shown_one;
                                  return answer;
                              },
                              installed.edit_settings, installed.remove_presets, installed.reset_defaults});
    (void)requests->take(frame);
    EXPECT_FALSE(frame->run_command(Sheet_context_menu::cmd_edit_columns));
    EXPECT_EQ(requests->take(frame), nullptr);
    {
        // This sheet names no presentation of its own: it edits the one it shows.
        Presentation_resolver on_sheet(frame->table_presenter()->contract());
        ASSERT_EQ(on_sheet.get_named_presentation(), nullptr);
        EXPECT_EQ(edited, on_sheet.get_presentation_header());
        EXPECT_EQ(lender, on_sheet.get_presentation_header());
    }
    answer = 2;
    EXPECT_TRUE(frame->run_command(Sheet_context_menu::cmd_edit_columns));
    std::unique_ptr<Update_content_commands> renewal = requests->take(frame);
    ASSERT_NE(renewal, nullptr);
    EXPECT_TRUE(renewal->has_command(Frame_update_batch::code_renew));
    set_presentation_editing(installed);
    (void)requests->take(frame);

    // On a row: the cell menu, with copy and paste and the tree's submenu.
    frame->set_menu_tracker([](HMENU, POINT, HWND) { return 0; });
    const Sheet_rect cell = table.cell_rect(name, 3);
    send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    EXPECT_TRUE(has(frame->last_menu(), Sheet_context_menu::cmd_copy));
    EXPECT_TRUE(has(frame->last_menu(), Sheet_context_menu::cmd_expand_all));
    EXPECT_FALSE(has(frame->last_menu(), Sheet_context_menu::cmd_freeze_left));

    // Ctrl+A selects every activity where the sheet takes several rows, Ctrl+C copies them; the menu
    // copies the whole sheet with its captions.
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const bool multi = presenter.sheet()->get_selection_flags() & iData_set_spreadsheet::selection_multi;
    EXPECT_TRUE(table.on_key_down('A', Sheet_key_state{false, true, false}));
    const std::size_t selected = multi ? 30u : 1u;
    EXPECT_EQ(presenter.selected_items().size(), selected);
    EXPECT_TRUE(table.on_key_down('C', Sheet_key_state{false, true, false}));
    const std::string copied = win32::detail::clipboard_text();
    EXPECT_EQ(static_cast<std::size_t>(std::count(copied.begin(), copied.end(), '\n')), selected);
    // The right-clicked row is the one selected.
    ASSERT_NE(presenter.item_at(3), nullptr);
    EXPECT_NE(copied.find(presenter.item_at(3)->getQString("Name").str() + "\t"), std::string::npos)
        << copied;
    ASSERT_TRUE(frame->run_command(Sheet_context_menu::cmd_copy_as_text));
    const std::string sheet_text = win32::detail::clipboard_text();
    EXPECT_NE(sheet_text.find("Nome"), std::string::npos);
    EXPECT_LT(sheet_text.find("Nome"), sheet_text.find('\n')) << "the captions come first";
    EXPECT_EQ(std::count(sheet_text.begin(), sheet_text.end(), '\n'), 31);
    // A flat list has no tree to expand.
    EXPECT_TRUE(frame->run_command(Sheet_context_menu::cmd_collapse_all));
    EXPECT_EQ(frame->table_presenter()->get_entry_count(), 30);

    // Rows dropped onto the sheet: an activity it does not list joins the collection; listed ones,
    // handles of nothing and drops on the bars or the header are refused.
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    qItem* loose = qEngine_resources::instance().create_item(thread, activities->get_element_type());
    ASSERT_NE(loose, nullptr);
    IVQDragNdrop* target = IVQDragNdrop::from_window(frame->GetSafeHwnd());
    ASSERT_NE(target, nullptr);
    qItem* listed = presenter.item_at(0);
    ASSERT_NE(listed, nullptr);
    Row_drag_items dropped;
    dropped.records = {{listed->get_handle(), listed->get_type_code()}, {0xFFFFFF0u, 1}};
    const POINT inside{width / 2, height / 2};
    EXPECT_FALSE(target->can_paste(dropped, inside, 0));
    dropped.records.push_back({loose->get_handle(), loose->get_type_code()});
    EXPECT_FALSE(target->can_paste(dropped, POINT{width - 5, height / 2}, 0)) << "on the bar";
    const RECT& cells = frame->table().client();
    EXPECT_FALSE(target->can_paste(dropped, POINT{width / 2, cells.top + 2}, 0)) << "on the column header";
    EXPECT_TRUE(target->can_paste(dropped, inside, 0));
    (void)requests->take(frame);
    ASSERT_TRUE(target->paste(dropped, inside, 0));
    EXPECT_EQ(activities->GetElementsNo(), 31);
    EXPECT_FALSE(target->can_paste(dropped, inside, 0)) << "listed now";
    // The idle pass brings the row.
    Item_move_messages::deliver(thread->get_thread_number());
    EXPECT_EQ(frame->table_presenter()->get_entry_count(), 31);

    // A second view of the activities keeps its rows when the first renews its presentation.
    Spreadsheet_frame second;
    ASSERT_TRUE(second.CreateFrame(&parent, RECT{0, 0, width, height}, 2));
    ASSERT_TRUE(second.open(activities, "Activities")) << second.last_error();
    const std::int32_t rows = second.table().source()->row_count();
    ASSERT_GT(rows, 0);
    Update_content_commands renew(frame);
    renew.add_command(Frame_update_batch::code_renew);
    EXPECT_EQ(frame->update_content(0, &renew), 0);
    ASSERT_TRUE(frame->is_open()) << frame->last_error();
    EXPECT_EQ(second.table().source()->row_count(), rows);
    EXPECT_EQ(second.table_presenter()->get_entry_count(), 31);
    EXPECT_EQ(frame->table_presenter()->get_entry_count(), 31);
    second.DestroyWindow();

    // "Remove all presets", answered Yes, takes the saved collector instructions of the shown source
    // too, and has the presentation renewed with its source read again.
    Presentation_resolver resolver(frame->table_presenter()->contract());
    Presentation_header* shown = resolver.get_presentation_header();
    ASSERT_TRUE(shown && resolver.get_source_descriptor());
    const Source_descriptor source = *resolver.get_source_descriptor();
    const auto kind = static_cast<std::uint16_t>(resolver.get_source_kind() & 0xFFFF);
    // The contract goes when the sheet opens again: what it names is read now.
    Presentation_header* named = resolver.get_named_presentation();
    const auto save_one = [&](Presentation_header* into) {
        const Auto_collector_instructions* active =
            into->get_component<Auto_collector_instructions>(kind, source);
        ASSERT_NE(active, nullptr);
        into->save_as_preset(*active, vq_string("Mine"));
    };
    const auto saved = [&](Presentation_header* in) {
        int n = 0;
        for (Preset_iterator<Auto_collector_instructions> it(in, kind, source); it.next();)
            ++n;
        return n;
    };
    ASSERT_NO_FATAL_FAILURE(save_one(shown));
    ASSERT_GE(saved(shown), 1);
    app.answer = IDYES;
    (void)requests->take(frame);
    EXPECT_TRUE(frame->run_command(Sheet_context_menu::cmd_remove_presets));
    EXPECT_EQ(app.boxes.back(), "Do you really want remove all presets?");
    EXPECT_EQ(saved(shown), 0);
    std::unique_ptr<Update_content_commands> after = requests->take(frame);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->has_command(Frame_update_batch::code_renew_source));
    Auto_collector_instructions* kept = shown->find_current<Auto_collector_instructions>(kind, source);
    ASSERT_NE(kept, nullptr) << "without Shift the active instructions stay";
    // With Shift they go as well: the sheet lets go of them and opens again without them.
    kept->set_options_item_name("marked");
    win32::inject_key(VK_SHIFT, true);
    win32::pump_messages();
    ASSERT_LT(::GetKeyState(VK_SHIFT), 0);
    EXPECT_TRUE(frame->run_command(Sheet_context_menu::cmd_remove_presets));
    win32::inject_key(VK_SHIFT, false);
    win32::pump_messages();
    ASSERT_TRUE(frame->is_open()) << frame->last_error();
    if (const Auto_collector_instructions* now =
            shown->find_current<Auto_collector_instructions>(kind, source))
        EXPECT_NE(now->get_options_item_name(), "marked");
    (void)requests->take(frame);
    // "Reset default gantt settings" takes the named presentation's saved and active instructions as
    // well; the sheet opens again on what is left.
    Presentation_header* reset_in = named ? named : shown;
    ASSERT_NO_FATAL_FAILURE(save_one(reset_in));
    ASSERT_GE(saved(reset_in), 1);
    EXPECT_TRUE(frame->run_command(Sheet_context_menu::cmd_reset_gantt));
    app.answer = IDOK;
    EXPECT_EQ(app.boxes.back(), "Do you really want reset default gantt settings?");
    EXPECT_EQ(saved(reset_in), 0);
    EXPECT_TRUE(frame->is_open()) << frame->last_error();
}

// A renewal asked for with an item to select (a script's "select this row") opens the sheet afresh with
// that item's row current, though the renewal makes the sheet a new contract.
TEST_F(Activities_sheet, ARenewalSelectsTheItemItsContractWasAskedFor) {
    Spreadsheet_frame* frame = show_new_project(12);
    ASSERT_NE(frame, nullptr);
    Data_set_spreadsheet_presenter_with_sensors* presenter = frame->table_presenter();
    qItem* wanted = presenter->item_at(5);
    ASSERT_NE(wanted, nullptr);
    Presentation_contract* contract = frame->tool_call().contract;
    ASSERT_NE(contract, nullptr);
    contract->request_refresh(request_refresh_select_item);
    contract->set_select_item(static_cast<std::int32_t>(wanted->get_handle()));
    Update_content_commands renew(frame);
    renew.add_command(Frame_update_batch::code_renew_source);
    EXPECT_EQ(frame->update_content(0, &renew), 0);
    ASSERT_TRUE(frame->is_open()) << frame->last_error();
    presenter = frame->table_presenter();
    EXPECT_EQ(presenter->item_at(presenter->active_row()), wanted);

    // A plain renewal chooses no item of its own.
    Update_content_commands plain(frame);
    plain.add_command(Frame_update_batch::code_renew);
    frame->tool_call().contract->request_refresh(0);
    EXPECT_EQ(frame->update_content(0, &plain), 0);
    EXPECT_NE(frame->table_presenter()->item_at(frame->table_presenter()->active_row()), wanted);
}

// The first sheet opened measures the screen and hands the kernel its density; every sheet lays its room
// out by what was measured.
TEST_F(Activities_sheet, TheFirstSheetOpenedMeasuresTheScreensDensity) {
    kernel::setup_screen_density(kernel::unmeasured_screen_ratio, kernel::unmeasured_screen_ratio);
    EXPECT_EQ(Spreadsheet_table::himetric_ratio(), Spreadsheet_table::default_himetric_ratio);
    Spreadsheet_frame* frame = show_new_project(3);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(kernel::screen_dc_pixels_to_himetric_ratio_x(), 264583) << "10000 pixels at 96 dpi";
    EXPECT_EQ(kernel::screen_dc_pixels_to_himetric_ratio_y(), 264583);
    // A denser screen: the same room is fewer hundredths of a millimetre.
    kernel::setup_screen_density(169333, 169333);
    frame->update_layout(0);
    const RECT room = frame->table().client();
    const std::array<std::int32_t, 4>& view = frame->tool_call().contract->get_view_rect();
    EXPECT_EQ(view[2], static_cast<std::int32_t>(std::int64_t{room.right - room.left} * 169333 / 10000));
    kernel::setup_screen_density(264583, 264583);
}

// Hiding the sheet's page keeps where its view stood and the row the user works on, before the frame
// leaves the thread's views: a renewal while hidden, or at the next activation, comes back there.
TEST_F(Activities_sheet, ADeactivatedSheetKeepsWhereItsViewStood) {
    Spreadsheet_frame* frame = show_new_project(70);
    ASSERT_NE(frame, nullptr);
    Data_set_spreadsheet_presenter_with_sensors* presenter = frame->table_presenter();
    presenter->scroll_rows(1, 5000);
    ASSERT_GT(presenter->get_first_row_ordinal(), 0);
    Presentation_contract* contract = frame->tool_call().contract;
    ASSERT_NE(contract, nullptr);
    contract->request_refresh(request_refresh_tree_path);
    Presentation_resolver resolver(contract);
    resolver.remove_tree_path();
    presenter->select_cell(0, 2, false);
    frame->deactivate(0);
    const Tree_path_component* path = resolver.get_saved_tree_path();
    ASSERT_NE(path, nullptr) << "the presenter was told";
    EXPECT_EQ(path->remembered[1], 2) << "with the row the user works on";
    EXPECT_EQ(view_holder_alive(frame).lock(), nullptr);
    frame->activate(0);
}

TEST_F(Activities_sheet, EveryActivityPrintsOncePageByPageAndTheViewStaysWhereItWas) {
    Spreadsheet_frame* frame = show_new_project(70);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    presenter.scroll_rows(1, 5000);
    const int first_in_view = presenter.get_first_row_ordinal();
    ASSERT_GT(first_in_view, 0);

    // Pages of 50 mm of rows (no row cut), 200 mm wide, drawn at 150 dpi.
    class Pages : public Sheet_page_target {
    public:
        ~Pages() override { end_page(); }
        SIZE printable_himetric() const override { return {20000, 5000}; }
        HDC begin_page() override {
            page.emplace(1182, 296, false);
            win32::detail::set_dc_device(page->dc, DT_RASPRINTER, 150, 150);
            return page->dc;
        }
        bool end_page() override {
            if (!page)
                return false;
            page.reset();
            return true;
        }
        std::optional<sheet_test::Offscreen> page;
    } pages;
    std::vector<Sheet_paint_record> log;
    const int printed = print_sheet(table, pages, &log);
    std::map<std::string, int> names;
    for (const Sheet_paint_record& r : log)
        if (r.op == "text" && r.text.rfind("Activity ", 0) == 0)
            ++names[r.text];
    EXPECT_EQ(names.size(), 70u);
    EXPECT_TRUE(std::all_of(names.begin(), names.end(), [](const auto& n) { return n.second == 1; }))
        << "no activity twice";
    EXPECT_GE(printed, 70 / 11);
    EXPECT_EQ(presenter.get_first_row_ordinal(), first_in_view);
}

TEST_F(Activities_sheet, TheSheetTakesItsHeadlineSettingsAndFitsAColumnOnAHeaderEdgeDoubleClick) {
    Spreadsheet_frame* frame = show_new_project(12);
    ASSERT_NE(frame, nullptr);
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");

    // The presentation's "Show headlines", "Show tree on headlines" and "Bold summary lines" reach the
    // painter on every open.
    using S = General_spreadsheet_presentation_settings;
    constexpr int show_headlines = 99, show_tree_on_headlines = 100, bold_summary_lines = 108;
    ipointer<Presentation_contract> contract = activities_contract(activities);
    Presentation_resolver resolver(contract.get());
    S* general = resolver.get_general_settings();
    ASSERT_NE(general, nullptr);
    struct Case {
        std::int32_t headlines, tree;
    };
    for (const Case c : {Case{1, 0}, Case{1, 1}, Case{0, 0}}) {
        general->add_expression_def_long(c.headlines, 0, show_headlines);
        general->add_expression_def_long(c.tree, 0, show_tree_on_headlines);
        general->add_expression_def_long(c.tree, 0, bold_summary_lines);
        ASSERT_TRUE(frame->open(activities, "Activities")) << frame->last_error();
        EXPECT_EQ(frame->table().settings().show_headlines, c.headlines != 0);
        EXPECT_EQ(frame->table().settings().tree_on_headlines, c.tree != 0);
        EXPECT_EQ(frame->table().settings().bold_summary_lines, c.tree != 0);
    }
    // Its cell styles give the row-line pen, the grid pen and the header colour: a style's switch shows
    // its lines, and a pen style the pens do not know draws solid. Without them the defaults stand.
    general->add_expression_def_long(0x1 | 0x2 | 0x4 | 0x10, 0, S::field_cell_style_flags);
    const std::pair<int, std::int32_t> styles[] = {
        {S::field_style_a_long, RGB(10, 20, 30)},
        {S::field_style_a_first_short, 2},
        {S::field_style_a_second_short, PS_DOT},
        {S::field_style_b_long, RGB(40, 50, 60)},
        {S::field_style_b_first_short, 0},
        {S::field_style_b_second_short, 77},
        {S::field_style_value_c, RGB(200, 210, 220)},
    };
    for (const auto& [id, value] : styles)
        general->add_expression_def_long(value, 0, id);
    ASSERT_TRUE(frame->open(activities, "Activities")) << frame->last_error();
    const Sheet_paint_settings& paint = frame->table().settings();
    EXPECT_TRUE(paint.row_lines);
    EXPECT_EQ(paint.row_line_colour, RGB(10, 20, 30));
    EXPECT_EQ(paint.row_line_width, 2);
    EXPECT_EQ(paint.row_line_style, PS_DOT);
    EXPECT_FALSE(paint.grid_lines) << "its switch is off";
    EXPECT_EQ(paint.grid_colour, RGB(40, 50, 60));
    EXPECT_EQ(paint.grid_width, 1);
    EXPECT_EQ(paint.grid_style, PS_SOLID);
    EXPECT_EQ(paint.header_colour, RGB(200, 210, 220));
    general->add_expression_def_long(0, 0, S::field_cell_style_flags);
    ASSERT_TRUE(frame->open(activities, "Activities")) << frame->last_error();
    EXPECT_TRUE(paint.row_lines && paint.grid_lines);
    EXPECT_EQ(paint.row_line_colour, CLR_INVALID);
    EXPECT_EQ(paint.grid_colour, CLR_INVALID);
    EXPECT_EQ(paint.header_colour, CLR_INVALID);
    // The default repository's activities by location have a grid pen and header bands of their own.
    ASSERT_TRUE(frame->open(activities, "Activities by location")) << frame->last_error();
    EXPECT_TRUE(paint.row_lines && paint.grid_lines);
    EXPECT_EQ(paint.row_line_colour, CLR_INVALID);
    EXPECT_EQ(paint.grid_colour, RGB(200, 210, 225));
    EXPECT_EQ(paint.header_colour, RGB(225, 232, 242));

    // The table's painter keeps the presentation's Gantt grouping amount and its tree iteration's level
    // word.
    constexpr int grouping_amount = 101;
    general->add_expression_def_long(3, 0, grouping_amount);
    {
        sheet_test::Offscreen screen{300, 200};
        Spreadsheet_table& table = frame->table();
        Spreadsheet_painter painter(screen.dc, *table.source(), table.fonts(), table.settings(),
                                    table.layout(), screen.rect(), screen.rect());
        EXPECT_EQ(painter.grouping_count(), 0) << "nothing without the presentation";
        painter.set_contract(contract.get());
        EXPECT_EQ(painter.grouping_count(), 3);
        EXPECT_EQ(painter.tree_style().level, 1);
        EXPECT_EQ(painter.tree_style().options, 0u);
    }
    general->add_expression_def_long(0, 0, grouping_amount);

    // Settings that say the presentation has a groups-attributes handler while it holds none ask the
    // project's tools to set one up; they may move where a grouping criterion's ribbons start.
    constexpr int has_group_attributes_handler = 98;
    int group_tool_runs = 0;
    const auto install_tools = [&group_tool_runs](bool on) {
        using namespace kernel::script;
        Qarta_vm_commander vm;
        if (!on) {
            *vm.machine().global_slot("vorelTools") = Value();
            return;
        }
        Name_space_builder b(vm.machine().ns());
        Script_type* handler_type = b.define_internal_type("GroupHandlerForTest");
        b.ioperation("Fill", 5, 0x40003ul,
                     [](Script_machine&, Script_item&, Args) { return Value::from_long(0); });
        for (const char* arg : {"name", "n", "span", "index", "obj"})
            b.arg(arg, "variant", true);
        const Value handler = Value::from_object(make_ref<Script_item>(Ref<Script_type>(handler_type)));
        *vm.machine().global_slot("vorelTools") = make_sheet_tools(
            b, "GroupToolsForTest", 8, [handler, &group_tool_runs](int i, Script_machine& m, Args a) {
                if (i == Table_tool_scripts::group_attributes && a.size() > 3 && a[3].object()) {
                    ++group_tool_runs;
                    const Value origin[] = {Value::from_long(1), Value::from_long(3)};
                    Value out;
                    a[3].object()->call_member(m, member_name("SetRibbonColumnOrigin"), Args(origin, 2), out);
                    // The tools install the handler the way a project's library does.
                    a[1].object()->call_member(m, member_name("SetGroupsAttributesHandler"),
                                               Args(&handler, 1), out);
                }
                return Value();
            });
    };
    install_tools(true);
    general->add_expression_def_long(1, 0, has_group_attributes_handler);
    ASSERT_TRUE(frame->open(activities, "Activities")) << frame->last_error();
    const Gantt_grouping_criterions* criterions = frame->table().source()->grouping_criterions();
    ASSERT_NE(criterions, nullptr);
    ASSERT_NE(criterions->find_criterion(1), nullptr);
    EXPECT_EQ(criterions->find_criterion(1)->origin, 3);
    EXPECT_EQ(general->get_expression_long(0, has_group_attributes_handler), 1);
    EXPECT_TRUE(frame->group_attributes()->has_handler()) << "the handler the tools installed";
    // The criterions were told the collected grouping's depths before the tools ran.
    ASSERT_NE(resolver.get_data_collector(), nullptr);
    const Auto_data_collector::Grouping_state state = resolver.get_data_collector()->get_grouping_state();
    for (std::int32_t n = 0; n <= Gantt_grouping_criterions::max_criterions; ++n)
        EXPECT_EQ(criterions->get_criterion_depth(n), state[static_cast<std::size_t>(n)]) << n;
    EXPECT_EQ(group_tool_runs, 1);
    // The tools set the handler up while the presentation is attached, before its knob and its first
    // refresh: the attachment collects the rows, and the sheet shows them with no loading animation.
    general->add_expression_def_long(1, 0, has_group_attributes_handler);
    group_tool_runs = 0;
    frame->scroll_animator().set_job_sink([](const User_assistance::Job_ptr&) { return true; });
    ASSERT_TRUE(frame->open(activities, "Activities")) << frame->last_error();
    EXPECT_EQ(group_tool_runs, 1) << "run inside the attachment";
    EXPECT_TRUE(frame->group_attributes()->has_handler());
    EXPECT_EQ(frame->scroll_animator().loading_job(), nullptr);
    EXPECT_EQ(frame->table_presenter()->get_entry_count(), 12);
    frame->scroll_animator().set_job_sink(nullptr);
    install_tools(false);
    general->add_expression_def_long(0, 0, has_group_attributes_handler);
    ASSERT_TRUE(frame->open(activities, "Activities")) << frame->last_error();

    // A double click on the name's header edge sets its width to the widest name in view.
    Spreadsheet_table& table = frame->table();
    const std::int32_t name = name_column(table);
    ASSERT_GE(name, 0);
    const auto name_edge = [&] {
        for (int x = 0; x < width; ++x)
            if (const Sheet_hit hit = table.hit_test(POINT{x, 5});
                hit.code == sheet_hit_column_edge && hit.column == name)
                return x;
        return -1;
    };
    const Column_definition* column = table.source()->column(name);
    const std::int32_t preset = column->get_width();
    const int x = name_edge();
    ASSERT_GE(x, 0);
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, 5));
    const std::int32_t fitted = column->get_width();
    EXPECT_NE(fitted, preset);
    EXPECT_GT(table.to_pixels(fitted), Spreadsheet_table::min_column_px);
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(name_edge(), 5));
    EXPECT_EQ(column->get_width(), fitted) << "a second fit keeps the width";
}

// A scroll moves the pixels that stay in view and paints only what came into view; when the scrolling
// rests, the screen shows what painting the whole sheet shows.
TEST_F(Activities_sheet, AScrollMovesWhatStaysInViewAndLooksAsIfAllWerePainted) {
    Spreadsheet_frame* frame = show_new_project_painted(300);
    ASSERT_NE(frame, nullptr);
    const HWND window = frame->GetSafeHwnd();
    // Narrower than its columns, so that they scroll too.
    ::MoveWindow(window, 0, 0, 480, height, TRUE);
    ::UpdateWindow(window);
    const RECT table = frame->table().client();
    // The table's pixels as the window shows them, line by line.
    using Picture = std::vector<std::vector<COLORREF>>;
    const auto shown = [&] {
        ::UpdateWindow(window);
        Picture lines;
        HDC dc = ::GetDC(window);
        for (int y = table.top; y < table.bottom; ++y) {
            std::vector<COLORREF>& line = lines.emplace_back();
            for (int x = table.left; x < table.right; ++x)
                line.push_back(::GetPixel(dc, x, y));
        }
        ::ReleaseDC(window, dc);
        return lines;
    };
    // Nearly every pixel of the moved picture is the painted one's, or its neighbour's along the scroll
    // where rounding to pixels puts a row, a column or a glyph a pixel further.
    const auto near = [](const Picture& moved, const Picture& painted, bool across) {
        const auto at = [&painted](std::size_t x, std::size_t y, int dx, int dy) -> std::optional<COLORREF> {
            const std::ptrdiff_t px = static_cast<std::ptrdiff_t>(x) + dx,
                                 py = static_cast<std::ptrdiff_t>(y) + dy;
            if (py < 0 || py >= std::ssize(painted) || px < 0 || px >= std::ssize(painted[0]))
                return std::nullopt;
            return painted[static_cast<std::size_t>(py)][static_cast<std::size_t>(px)];
        };
        std::size_t off = 0;
        for (std::size_t y = 0; y < moved.size(); ++y)
            for (std::size_t x = 0; x < moved[y].size(); ++x) {
                const COLORREF m = moved[y][x];
                if (m != painted[y][x] && at(x, y, across ? -1 : 0, across ? 0 : -1) != m &&
                    at(x, y, across ? 1 : 0, across ? 0 : 1) != m)
                    ++off;
            }
        // A line cut off at the table's edge has no neighbour to match: a few such pixels may stay, a move
        // by the wrong amount or way leaves whole rows of text out of place.
        return off * 100 < moved.size() * moved[0].size();
    };
    const long rows = Spreadsheet_table::vertical_bar, columns = Spreadsheet_table::horizontal_bar;
    struct Case {
        const char* what;
        long bar, mode, amount;
        bool strip; // only a strip is left to paint
    };
    const Case cases[] = {
        {"three lines down", rows, scroll_mode::relative, 3 * Spreadsheet_frame::line_px, true},
        {"part of a row up", rows, scroll_mode::relative, -7, true},
        {"columns to the right", columns, scroll_mode::relative, 90, true},
        {"columns back", columns, scroll_mode::relative, -40, true},
        {"two pages down", rows, scroll_mode::relative, 2 * height, false},
        {"to the end", rows, scroll_mode::absolute, 10000, false},
        {"a line up from the end", rows, scroll_mode::relative, -Spreadsheet_frame::line_px, true},
    };
    for (const Case& c : cases) {
        // The sheet at rest, as the program's idle pass leaves it: the refreshes its updates queued
        // are carried out, and the window is painted.
        if (std::unique_ptr<Update_content_commands> queued = thread_update_requests()->take(frame))
            frame->update_content(0, queued.get());
        ::UpdateWindow(window);
        frame->Scroll(c.bar, c.mode, c.amount);
        // What is left to paint of the table (the bars are painted anyway).
        const win32::Region left_over{::CreateRectRgn(0, 0, 0, 0)};
        const win32::Region rows_area{::CreateRectRgn(table.left, table.top, table.right, table.bottom)};
        ::GetUpdateRgn(window, left_over.get(), FALSE);
        ::CombineRgn(left_over.get(), left_over.get(), rows_area.get(), RGN_AND);
        RECT pending{};
        ::GetRgnBox(left_over.get(), &pending);
        if (c.strip) {
            const bool across = c.bar == columns;
            const LONG left = across ? pending.right - pending.left : pending.bottom - pending.top;
            const LONG whole = across ? table.right - table.left : table.bottom - table.top;
            EXPECT_LT(left, whole / 2) << c.what << ": the rest was moved, not painted";
        }
        const Picture moved = shown();
        // Once the scrolling rests the sheet is drawn afresh.
        const bool settling = ::KillTimer(window, Spreadsheet_frame::settle_timer);
        EXPECT_TRUE(settling || !c.strip) << c.what;
        ::SendMessage(window, WM_TIMER, Spreadsheet_frame::settle_timer, 0);
        const Picture settled = shown();
        frame->Invalidate(FALSE);
        const Picture painted = shown();
        EXPECT_TRUE(near(moved, painted, c.bar == columns)) << c.what;
        EXPECT_TRUE(settled == painted) << c.what;
    }
}

// The presenter's own updates reach the window through their refresh and the commands its steps queued:
// a click's refresh is shown at once and leaves only the rows whose selection changed to paint; a value
// put into a cell waits for the idle processing; a scroll is handed over at once.
TEST_F(Activities_sheet, ThePresentersRefreshPaintsWhatChangedAtOnceOrWhenIdle) {
    Spreadsheet_frame* frame = show_new_project_painted(120);
    ASSERT_NE(frame, nullptr);
    const HWND window = frame->GetSafeHwnd();
    Spreadsheet_table& table = frame->table();
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const std::int32_t name = name_column(table);
    ASSERT_GE(name, 0);
    Update_request_list* list = thread_update_requests();
    const auto hand_over = [&] {
        if (std::unique_ptr<Update_content_commands> pending = list->take(frame))
            frame->update_content(0, pending.get());
    };
    // A click's refresh is painted at once, by the painter from the refresh's commands: the rows that
    // were and are now current are painted, not the others, and nothing is left to paint.
    presenter.click_cell(name, 1, false);
    hand_over();
    ::UpdateWindow(window);
    ::ValidateRect(window, nullptr);
    std::vector<Sheet_paint_record> drawn;
    table.set_paint_log(&drawn);
    presenter.click_cell(name, 4, false);
    table.set_paint_log(nullptr);
    EXPECT_EQ(list->find(frame), nullptr) << "a click is shown at once";
    {
        const win32::Region left_over{::CreateRectRgn(0, 0, 0, 0)};
        ::GetUpdateRgn(window, left_over.get(), FALSE);
        const RECT rows = table.client();
        EXPECT_FALSE(::RectInRegion(left_over.get(), &rows)) << "painted, not left to paint";
    }
    const win32::Region region{::CreateRectRgn(0, 0, 0, 0)};
    for (const Sheet_paint_record& r : drawn)
        if (r.op == "area") {
            const win32::Region area{::CreateRectRgn(r.rect.left, r.rect.top, r.rect.right, r.rect.bottom)};
            ::CombineRgn(region.get(), region.get(), area.get(), RGN_OR);
        }
    const RECT old_row = table.row_band(1), new_row = table.row_band(4), other = table.row_band(10);
    ASSERT_FALSE(::IsRectEmpty(&other));
    EXPECT_TRUE(::RectInRegion(region.get(), &old_row)) << "the row that was current";
    EXPECT_TRUE(::RectInRegion(region.get(), &new_row)) << "the row that is current now";
    EXPECT_FALSE(::RectInRegion(region.get(), &other)) << "a row that did not change is not painted";

    // A value put into a cell waits for the idle processing, with the repaint its step queued.
    ::UpdateWindow(window);
    presenter.put_cell_value(name, 2, variant("Posato"));
    std::unique_ptr<Update_content_commands> pending = list->take(frame);
    ASSERT_NE(pending, nullptr) << "the refresh waits for the idle processing";
    EXPECT_TRUE(pending->has_command(Sheet_refresh_planner::code_refresh));
    EXPECT_TRUE(pending->has_command(Sheet_repaint_command::code_value)) << "the step queued its repaint";
    frame->update_content(0, pending.get());

    // A scroll of the rows is handed over at once (what it leaves to paint: the scroll test above).
    ::UpdateWindow(window);
    frame->Scroll(Spreadsheet_table::vertical_bar, scroll_mode::relative, 3 * Spreadsheet_frame::line_px);
    // What waits for the frame is the bars' and the table's repaint the bar asked for, not the scroll.
    pending = list->take(frame);
    EXPECT_TRUE(pending == nullptr || (!pending->has_command(Sheet_scroll_command::code_value) &&
                                       !pending->has_command(Sheet_repaint_command::code_value)))
        << "a scroll is handed over at once";
}

// Something dragged over the sheet near the ends of a bar's area scrolls it that way: within 20 pixels
// of the top or bottom only where the rows go on, within 20 of the left or right edge always.
TEST_F(Activities_sheet, ADragNearTheBarsEndsScrollsOnlyWhereTheRowsGoOn) {
    Spreadsheet_frame* frame = show_new_project(120);
    ASSERT_NE(frame, nullptr);
    ::ShowWindow(parent.GetSafeHwnd(), SW_SHOW);
    win32::pump_messages();
    Sheet_scroll_bar_holder& holder = *frame; // as a drag over the sheet asks
    const RECT area = frame->table().client();
    const LONG mid_x = (area.left + area.right) / 2, mid_y = (area.top + area.bottom) / 2;
    struct Case {
        const char* what;
        bool scrolled; // a page down from the top first
        POINT at;
        int zone;
    };
    const Case cases[] = {
        {"top edge, nothing above", false, {mid_x, area.top + 20}, Scrollbar::scroll_none},
        {"bottom edge", false, {mid_x, area.bottom - 20}, Scrollbar::scroll_down},
        {"top edge", true, {mid_x, area.top + 20}, Scrollbar::scroll_up},
        {"21 pixels below the top", true, {mid_x, area.top + 21}, Scrollbar::scroll_none},
        {"left edge", false, {area.left + 20, mid_y}, Scrollbar::scroll_left},
        {"right edge", false, {area.right - 20, mid_y}, Scrollbar::scroll_right},
        {"the middle", true, {mid_x, mid_y}, Scrollbar::scroll_none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame->Scroll(Spreadsheet_table::vertical_bar, scroll_mode::absolute, c.scrolled ? 3000 : 0);
        EXPECT_EQ(holder.get_autoscroll_status(c.at), c.zone);
        // A step of a zone found moves its bar; no zone, no bar to move.
        const auto rows_at = [&] {
            const Sheet_table_presenter& p = *frame->table().presenter();
            return std::pair(p.row_bar_position(), p.state().row_scroll);
        };
        const auto before = rows_at();
        holder.do_single_animated_scroll(c.zone, 1);
        const bool moved = rows_at() != before;
        EXPECT_EQ(moved, c.zone == Scrollbar::scroll_up || c.zone == Scrollbar::scroll_down);
    }
}

// A change a script makes to a row the sheet shows, at the top or far down after a scroll, reaches that
// row: it shows the new value and its band is what the window repaints.
TEST_F(Activities_sheet, AChangeElsewhereRepaintsTheShownRowItTouchesWhereverItIs) {
    Spreadsheet_frame* frame = show_new_project_painted(120);
    ASSERT_NE(frame, nullptr);
    const HWND window = frame->GetSafeHwnd();
    Spreadsheet_table& table = frame->table();
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const std::int32_t name = name_column(table);
    ASSERT_GE(name, 0);
    struct Case {
        const char* what;
        long scrolled; // pixels down from the top
    };
    const Case cases[] = {{"at the top", 0}, {"a page down", height}, {"three pages down", 3 * height}};
    int renamed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame->Scroll(Spreadsheet_table::vertical_bar, scroll_mode::absolute, c.scrolled);
        ::KillTimer(window, Spreadsheet_frame::settle_timer);
        ::SendMessage(window, WM_TIMER, Spreadsheet_frame::settle_timer, 0);
        ::UpdateWindow(window);
        // The lowest loaded row the table shows whole.
        std::int32_t row = -1;
        for (std::int32_t r = 0; r < presenter.row_count(); ++r) {
            const RECT band = table.row_band(r);
            if (!::IsRectEmpty(&band) && band.bottom < table.client().bottom)
                row = r;
        }
        ASSERT_GE(row, 0);
        qItem* item = presenter.item_at(row);
        ASSERT_NE(item, nullptr);
        ::ValidateRect(window, nullptr);
        const std::string text = "Renamed by a script " + std::to_string(++renamed);
        ASSERT_TRUE(item->setQString("Name", vq_string(text)));
        CTimerManager::instance().OnIdle();
        EXPECT_EQ(table.source()->cell_value(name, row).ToString().str(), text) << "row " << row;
        RECT pending{};
        ::GetUpdateRect(window, &pending, FALSE);
        const RECT band = table.row_band(row);
        RECT both{};
        EXPECT_TRUE(::IntersectRect(&both, &pending, &band))
            << "row " << row << " at " << band.top << ".." << band.bottom << ", repainted " << pending.top
            << ".." << pending.bottom;
    }
    // A script that renames every activity: every row shown takes its new name and is repainted.
    ::UpdateWindow(window);
    ::ValidateRect(window, nullptr);
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    for (int i = 0; i < activities->GetElementsNo(); ++i)
        ASSERT_TRUE(activities->GetAt(i)->setQString("Name", vq_string("All renamed " + std::to_string(i))));
    thread->commit_transaction();
    CTimerManager::instance().OnIdle();
    const win32::Region pending{::CreateRectRgn(0, 0, 0, 0)};
    ::GetUpdateRgn(window, pending.get(), FALSE);
    int shown = 0;
    for (std::int32_t r = 0; r < presenter.row_count(); ++r) {
        const RECT band = table.row_band(r);
        if (::IsRectEmpty(&band))
            continue;
        ++shown;
        qItem* item = presenter.item_at(r);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(table.source()->cell_value(name, r).ToString().str(), item->getQString("Name").str())
            << "row " << r;
        EXPECT_TRUE(::RectInRegion(pending.get(), &band)) << "row " << r << " is not repainted";
    }
    EXPECT_GT(shown, 10);
}

TEST_F(Activities_sheet, AnXYGridLaysOutASheetCellOfTheProjectsActivitiesFromItsTemplate) {
    ASSERT_NO_FATAL_FAILURE(make_project(60));
    ASSERT_NO_FATAL_FAILURE(open_default_repository());
    ASSERT_TRUE(open());
    install_spreadsheet_xy_cells();
    // A sheet cell over two raster columns beside a plain one, as a chart's template lays it out.
    Xy_grid_template layout;
    layout.name = "ProjectActivitiesCells";
    layout.col_widths = {300, 260, 80};
    layout.row_heights = {320};
    Xy_cell_template sheet_cell{5, 0, 0, 2, 1, {}};
    sheet_cell.sensors = {{Spreadsheet_xy_sheet_cell::source, "self.Activities"},
                          {Spreadsheet_xy_sheet_cell::preset, "Activities"}};
    layout.cells.push_back(sheet_cell);
    layout.cells.push_back(Xy_cell_template{0x7FFF0002, 2, 0, 1, 1, {}});
    Xy_grid_templates::instance().Register(layout);
    parent.CreateEx(0, AfxRegisterWndClass(0), "Grid", WS_OVERLAPPEDWINDOW, 0, 0, 660, 340, nullptr, nullptr);
    {
        CFitGrid grid;
        ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 320}, &parent, 1));
        grid.SetHeaderRowsNo(0);
        CVQXYEntityFactory factory;
        grid.Init(&factory);
        ASSERT_TRUE(factory.SetTemplate(doc, layout.name, ""));
        factory.SetDataItem(doc->GetProjectItem());
        auto* cell = dynamic_cast<Spreadsheet_xy_sheet_cell*>(grid.GetGridItem(0, 0));
        ASSERT_NE(cell, nullptr) << "the sheet kinds make the sheet cell";
        EXPECT_EQ(factory.GetCellKind(cell), 5);
        // Scripts find the cell by the item its data server stands for.
        EXPECT_EQ(script_types::xy_cell_in(&factory, doc->GetProjectItem()), cell);
        EXPECT_EQ(
            script_types::xy_cell_in(&factory, doc->GetProjectItem()->get_collection("Activities")->GetAt(0)),
            nullptr);
        EXPECT_EQ(script_types::xy_cell_in(&factory, nullptr), nullptr);
        for (const long kind : {7L, 13L}) {
            std::unique_ptr<CVQGridItem> other(Grid_item_creators::instance().find(kind)(nullptr, nullptr));
            EXPECT_TRUE(other && other->IsExactly("Spreadsheet_xy_cell")) << kind;
            EXPECT_EQ(Grid_item_creators::instance().find(kind)(nullptr, cell), cell) << "a cell is kept";
        }

        const std::filesystem::path png =
            std::filesystem::path(::testing::TempDir()) / "xy_grid_sheet_cell.png";
        ::ShowWindow(parent.GetSafeHwnd(), SW_SHOW);
        ::UpdateWindow(parent.GetSafeHwnd());
        win32::pump_messages();
        ASSERT_TRUE(cell->is_initialised());
        ASSERT_TRUE(cell->frame().is_open()) << cell->last_error();
        EXPECT_EQ(cell->frame().table_presenter()->get_entry_count(), 60);
        EXPECT_EQ(cell->frame().presentation_name(), "Activities");
        EXPECT_EQ(cell->frame().table().source()->caption_text(0), "Codice") << "the presentation's columns";
        RECT sheet{};
        ::GetWindowRect(cell->frame().GetSafeHwnd(), &sheet);
        EXPECT_EQ(sheet.right - sheet.left, 560) << "the sheet covers the cell's two columns";
        EXPECT_TRUE(win32::save_window_png(parent.GetSafeHwnd(), png.c_str()));
        // A click on a row of the cell's sheet reaches it.
        const Sheet_rect row = cell->frame().table().cell_rect(1, 4);
        ::SendMessage(cell->frame().GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON,
                      MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2));
        ::SendMessage(cell->frame().GetSafeHwnd(), WM_LBUTTONUP, 0,
                      MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2));
        EXPECT_EQ(cell->frame().table_presenter()->state().active_row, 4) << "see " << png;

        // Alt and a click on another row's start choose the name and start columns and make that row
        // the source; the cell's menu then offers only the fill, which copies them into row 4.
        Data_set_spreadsheet_presenter_with_sensors& presenter = *cell->frame().table_presenter();
        EXPECT_TRUE(presenter.sheet()->get_selection_flags() & iData_set_spreadsheet::selection_multi)
            << "a cell's sheet takes several rows";
        qItem* target = presenter.item_at(4);
        qItem* source = presenter.item_at(6);
        ASSERT_TRUE(target && source);
        const Sheet_rect start = cell->frame().table().cell_rect(2, 6);
        const POINT at{(start.left + start.right) / 2, (start.top + start.bottom) / 2};
        cell->frame().table().on_left_button_down(at, Sheet_key_state{false, false, true});
        cell->frame().table().on_left_button_up(at);
        ASSERT_TRUE(presenter.in_fill_mode());
        cell->frame().set_menu_tracker([](HMENU, POINT, HWND) { return int{Sheet_context_menu::cmd_fill}; });
        const RECT& place = cell->GetRect();
        ASSERT_TRUE(cell->OnRButtonDown(MK_RBUTTON, POINT{place.left + at.x, place.top + at.y}));
        EXPECT_EQ(cell->frame().last_menu(),
                  (std::vector<Sheet_menu_entry>{
                      {Sheet_menu_entry::item, "Riempi nel seguente", Sheet_context_menu::cmd_fill}}));
        EXPECT_EQ(target->getQString("Name").str(), source->getQString("Name").str());
        grid.Init(nullptr);
    }
    Xy_grid_templates::instance().Remove(layout.name);
    CRureVevDoc::SetSpreadsheetXYCellCreator(nullptr);
}

TEST_F(Activities_sheet, AGridCellShowsTheProjectsActivitiesAndScriptsPageThroughThem) {
    ASSERT_NO_FATAL_FAILURE(make_project(200));
    ASSERT_TRUE(open());
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    ASSERT_NE(activities, nullptr);
    parent.CreateEx(0, AfxRegisterWndClass(0), "Grid", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr);
    install_spreadsheet_xy_cells();
    std::unique_ptr<CVQGridItem> made(doc->CreateSpreadsheetXYCell(nullptr));
    auto* cell = dynamic_cast<Spreadsheet_xy_sheet_cell*>(made.get());
    ASSERT_NE(cell, nullptr);
    cell->SetGrid(&parent);
    cell->SetRect(RECT{20, 30, 520, 330});
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::preset, "Activities");
    ASSERT_TRUE(cell->Init(activities)) << cell->last_error();
    ASSERT_NE(cell->frame().GetSafeHwnd(), nullptr);
    EXPECT_EQ(::GetParent(cell->frame().GetSafeHwnd()), parent.GetSafeHwnd()) << "the sheet lies in the grid";
    RECT client{};
    ::GetClientRect(cell->frame().GetSafeHwnd(), &client);
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 300);

    const std::int32_t rows = cell->get_current_rows_no();
    EXPECT_GT(rows, 5);
    EXPECT_LT(rows, 200) << "only the rows of the cell's room";
    EXPECT_GT(cell->get_header_height(), 0);
    EXPECT_GT(cell->get_active_rows_area_height(), 0);
    Data_set_spreadsheet_presenter_with_sensors& presenter = *cell->frame().table_presenter();
    const std::int32_t first = cell->frame().table().get_scroll_position(Spreadsheet_table::vertical_bar);
    ASSERT_TRUE(cell->go_to_page(3));
    EXPECT_GT(cell->frame().table().get_scroll_position(Spreadsheet_table::vertical_bar), first);
    ASSERT_TRUE(cell->go_to_page(1));
    EXPECT_EQ(cell->frame().table().get_scroll_position(Spreadsheet_table::vertical_bar), first);
    EXPECT_FALSE(cell->go_to_page(1000)) << "200 activities fill fewer pages";
    EXPECT_EQ(cell->frame().table().get_scroll_position(Spreadsheet_table::vertical_bar), first)
        << "a page that does not exist leaves the sheet where it was";
    EXPECT_EQ(presenter.get_entry_count(), 200);

    sheet_test::Offscreen printed(640, 480);
    cell->draw(printed.dc, false);
    win32::detail::save_dc_png(printed.dc, (::testing::TempDir() + "xy_cell_activities.png").c_str());
    int inked = 0;
    for (int y = 40; y < 320; y += 3)
        for (int x = 30; x < 510; x += 3)
            inked += printed.pixel(x, y) != RGB(255, 255, 255);
    EXPECT_GT(inked, 100) << "the sheet is drawn into the cell";
    EXPECT_EQ(printed.pixel(600, 400), RGB(255, 255, 255)) << "and nowhere else";
    made.reset();
    CRureVevDoc::SetSpreadsheetXYCellCreator(nullptr);
}

TEST_F(Activities_sheet, AGridCellOpensItsSourceShiftsAndPagesItsRows) {
    ASSERT_NO_FATAL_FAILURE(make_project(200));
    ASSERT_TRUE(open());
    Spreadsheet_xy_sheet_cell* cell = make_project_cell(RECT{20, 30, 520, 330});
    ASSERT_NE(cell, nullptr);
    // A source that gives no collection opens nothing and says why.
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::source, "self.Name");
    EXPECT_FALSE(cell->Init());
    EXPECT_NE(cell->last_error().find("self.Name"), std::string::npos) << cell->last_error();
    cell->invalidate_graphic();
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::source, "self.Activities");
    ASSERT_TRUE(cell->Init()) << cell->last_error();
    EXPECT_NE(view_holder_alive(&cell->frame()).lock(), nullptr) << "the cell's sheet is a view holder";
    EXPECT_EQ(cell->frame().table_presenter()->get_entry_count(), 200);
    // A renewal opens the source's collection afresh, from its first row.
    ASSERT_TRUE(cell->go_to_page(3));
    ASSERT_GT(cell->frame().table().get_scroll_position(Spreadsheet_table::vertical_bar), 0);
    cell->invalidate_graphic();
    ASSERT_TRUE(cell->Init()) << cell->last_error();
    EXPECT_EQ(cell->frame().table().get_scroll_position(Spreadsheet_table::vertical_bar), 0);
    EXPECT_EQ(cell->frame().table_presenter()->get_entry_count(), 200);

    // A shift that is not a whole row, taken back; the pages follow one another.
    ASSERT_TRUE(cell->shift_rows(100));
    EXPECT_NE(cell->get_vertical_shift(), 0);
    ASSERT_TRUE(cell->shift_rows(-100));
    EXPECT_EQ(cell->get_vertical_shift(), 0);
    Spreadsheet_table& table = cell->frame().table();
    const std::int32_t top = table.get_scroll_position(Spreadsheet_table::vertical_bar);
    ASSERT_TRUE(cell->go_to_page(3));
    EXPECT_GT(table.get_scroll_position(Spreadsheet_table::vertical_bar), top);

    using kernel::script::Value;
    Qarta_vm_commander vm;
    const Value project = Value::from_object(kernel::binding::item_object(doc->GetProjectItem()));
    // A second registration keeps the object scripts already hold.
    const Value gui = vm.evaluate_ui("gui", project);
    script_types::it_gui.register_type_members(vm.machine().ns());
    EXPECT_EQ(vm.evaluate_ui("gui", project).object(), gui.object());
}

// A grid cell laid downwards shows its sheet laid downwards, and only its own: the project's sheet of
// the same presentation stays as the presentation has it. Laid out plainly again once the sensor says so.
TEST_F(Activities_sheet, AGridCellLaidDownwardsShowsItsSheetLaidDownwards) {
    ASSERT_NO_FATAL_FAILURE(make_project(20));
    ASSERT_TRUE(open());
    Spreadsheet_xy_sheet_cell* cell = make_project_cell(RECT{20, 30, 520, 330});
    ASSERT_NE(cell, nullptr);
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::source, "self.Activities");
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::laid_downwards, "1 = 1");
    ASSERT_TRUE(cell->Init()) << cell->last_error();
    EXPECT_EQ(cell->frame().table().geometry().kind(), 5);
    EXPECT_TRUE(cell->frame().table().bar_scrolls_rows(Spreadsheet_table::horizontal_bar));
    Spreadsheet_frame* plain = show_activities();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->table().geometry().kind(), 2) << "the presentation keeps its own orientation";

    // The sensor's change renews the open sheet at the next idle pass.
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::laid_downwards, "1 = 0");
    CTimerManager::instance().OnIdle();
    std::unique_ptr<Update_content_commands> queued = thread_update_requests()->take(&cell->frame());
    ASSERT_NE(queued, nullptr);
    cell->frame().update_content(0, queued.get());
    EXPECT_EQ(cell->frame().table().geometry().kind(), 2);
    EXPECT_EQ(plain->table().geometry().kind(), 2);
}

TEST_F(Activities_sheet, TheProgramsScriptsFindTheGuiObject) {
    const std::string script = "dim a\n"
                               "a = self.Activities.CreateNewElement()\n"
                               "a.Code = \"G1\"\n"
                               "a.Name = \"rows \" & gui.GetCurrentRowsNoWithinXYCell(self)";
    ASSERT_EQ(run_program({"-e", script, "-sa", file, "-q"}, dir), 0) << "see " << (dir / "run.log");
    ASSERT_TRUE(open());
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    ASSERT_EQ(activities->GetElementsNo(), 1);
    EXPECT_EQ(activities->GetAt(0)->getQString("Name").str(), "rows 0") << "no cell shows the project";
}

TEST_F(Activities_sheet, AGridCellPrintsThePagesScriptsPageThroughAndKeepsItsView) {
    ASSERT_NO_FATAL_FAILURE(make_project(200));
    ASSERT_TRUE(open());
    const RECT rect{20, 30, 520, 330};
    Spreadsheet_xy_sheet_cell* cell = make_project_cell(rect);
    ASSERT_NE(cell, nullptr);
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::source, "self.Activities");
    ASSERT_TRUE(cell->Init()) << cell->last_error();
    Spreadsheet_table& table = cell->frame().table();
    ASSERT_TRUE(cell->go_to_page(2));
    const std::int32_t shown = table.get_scroll_position(Spreadsheet_table::vertical_bar);

    const std::int32_t width = (rect.right - rect.left) * 2540 / 96,
                       height = (rect.bottom - rect.top) * 2540 / 96;
    const int pages = cell->calculate_paginated_scene_pages_no(width, height);
    EXPECT_GT(pages, 3);
    EXPECT_EQ(cell->calculate_paginated_scene_pages_no(width, cell->get_header_height() / 2), 0)
        << "no room for a row";
    const int taller = cell->calculate_paginated_scene_pages_no(width, 4 * height);
    EXPECT_LE(taller, (pages + 3) / 4) << "four times the room, at most a quarter of the pages";
    EXPECT_GE(taller, 1);

    // Every row once, after the header.
    const std::int32_t header = cell->get_header_height();
    const std::int32_t rows_area = height - header;
    const std::int32_t needed = cell->calculate_print_required_height();
    EXPECT_GT(needed - header, std::int64_t{rows_area} * (pages - 1) * 9 / 10);
    EXPECT_LE(needed - header, std::int64_t{rows_area} * pages);
    EXPECT_GT(cell->calculate_print_required_width(), 0);

    print::Page_renderer renderer(SIZE{21000, 29700}, RECT{1000, 1000, 1000, 1000}, 96);
    std::vector<Sheet_paint_record> log;
    EXPECT_EQ(cell->print(renderer, &log), pages);
    std::map<std::string, int> names;
    for (const Sheet_paint_record& r : log)
        if (r.op == "text" && r.text.rfind("Activity ", 0) == 0)
            ++names[r.text];
    EXPECT_EQ(names.size(), 200u);
    EXPECT_TRUE(std::all_of(names.begin(), names.end(), [](const auto& n) { return n.second == 1; }))
        << "no activity twice";
    ASSERT_EQ(renderer.GetPageCount(), pages);
    renderer.SavePagePng(0, ::testing::TempDir() + "xy_cell_print_first.png");
    renderer.SavePagePng(pages - 1, ::testing::TempDir() + "xy_cell_print_last.png");
    EXPECT_EQ(table.get_scroll_position(Spreadsheet_table::vertical_bar), shown)
        << "the cell shows what it showed";

    // The scripts' pages are the printed ones.
    EXPECT_TRUE(cell->go_to_page(pages));
    EXPECT_FALSE(cell->go_to_page(pages + 1));

    // As a picture: the whole scene holds every activity once; a page holds the rows of that page.
    ASSERT_TRUE(cell->go_to_page(2));
    sheet_test::Offscreen picture(500, 300);
    win32::detail::set_dc_device(picture.dc, DT_METAFILE, 96, 96);
    const auto activities_in = [](const std::vector<Sheet_paint_record>& drawn) {
        std::map<std::string, int> seen;
        for (const Sheet_paint_record& r : drawn)
            if (r.op == "text" && r.text.rfind("Activity ", 0) == 0)
                ++seen[r.text];
        return seen;
    };
    std::vector<Sheet_paint_record> scene, first, second;
    ASSERT_TRUE(cell->print_to_emf(picture.dc, -1, &scene));
    EXPECT_EQ(activities_in(scene).size(), 200u);
    ASSERT_TRUE(cell->print_to_emf(picture.dc, 1, &first));
    ASSERT_TRUE(cell->print_to_emf(picture.dc, 2, &second));
    const auto on_first = activities_in(first), on_second = activities_in(second);
    EXPECT_FALSE(on_first.empty());
    EXPECT_EQ(on_first.size(), on_second.size()) << "full pages hold the same rows";
    for (const auto& [name, count] : on_second)
        EXPECT_EQ(on_first.count(name), 0u) << name << " is on both pages";
    for (const int missing : {0, -2, pages + 1})
        EXPECT_FALSE(cell->print_to_emf(picture.dc, missing)) << missing;
    EXPECT_EQ(table.get_scroll_position(Spreadsheet_table::vertical_bar), shown)
        << "the cell shows what it showed";
}

TEST_F(Activities_sheet, AGridCellHasItsOwnMenuAndRefreshesTheSheetsOfItsPresentation) {
    ASSERT_NO_FATAL_FAILURE(make_project(30));
    ASSERT_TRUE(open());
    Spreadsheet_frame* other = show_activities();
    ASSERT_NE(other, nullptr);
    const RECT rect{20, 30, 520, 330};
    Spreadsheet_xy_sheet_cell* cell = make_project_cell(rect);
    ASSERT_NE(cell, nullptr);
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::source, "self.Activities");
    ASSERT_TRUE(cell->Init()) << cell->last_error();
    Spreadsheet_frame& frame = cell->frame();
    Spreadsheet_table& table = frame.table();

    using M = Sheet_context_menu;
    using E = Sheet_menu_entry;
    int choose = 0;
    HWND menu_owner = nullptr;
    POINT menu_at{};
    frame.set_menu_tracker([&](HMENU, POINT screen, HWND owner) {
        menu_owner = owner;
        menu_at = screen;
        return choose;
    });
    const std::vector<E> setup = {
        {E::submenu_begin, "Table", 0}, {E::item, "Setup", M::cmd_settings}, {E::submenu_end, {}, 0}};
    // On a row: expanding, collapsing and searching, then the table's setup; on the header: copying
    // the sheet first.
    auto row_menu = [&] {
        const std::vector<E>& m = frame.last_menu();
        const auto offers = [&](int id) {
            return std::ranges::any_of(m, [id](const E& e) { return e.kind == E::item && e.id == id; });
        };
        return offers(M::cmd_expand_all) && offers(M::cmd_collapse_selection) &&
               offers(M::cmd_incremental_search) && m.size() > setup.size() &&
               std::equal(setup.begin(), setup.end(), m.end() - static_cast<std::ptrdiff_t>(setup.size()));
    };
    const Sheet_rect row = table.cell_rect(0, 2);
    const POINT on_row{rect.left + (row.left + row.right) / 2, rect.top + (row.top + row.bottom) / 2};
    ASSERT_TRUE(cell->OnRButtonDown(0, on_row));
    EXPECT_TRUE(row_menu());
    EXPECT_EQ(menu_owner, parent.GetSafeHwnd()) << "the grid's window owns the cell's menu";
    POINT clicked = on_row;
    ::ClientToScreen(parent.GetSafeHwnd(), &clicked);
    EXPECT_EQ(menu_at.x, clicked.x);
    EXPECT_EQ(menu_at.y, clicked.y) << "the menu opens where the button went down";
    choose = M::cmd_copy_as_text;
    win32::detail::clipboard_set_text("");
    ASSERT_TRUE(cell->OnRButtonDown(0, POINT{on_row.x, rect.top + 5}));
    ASSERT_FALSE(frame.last_menu().empty());
    EXPECT_EQ(frame.last_menu().front(), (E{E::item, "Copia dati nel ritaglio", M::cmd_copy_as_text}));
    const std::string copied = win32::detail::clipboard_text();
    EXPECT_NE(copied.find("Activity 17"), std::string::npos) << "the chosen command ran on the cell's sheet";

    // The frame's own window, which lies over the cell, opens the cell's menu too.
    choose = 0;
    ::SendMessage(frame.GetSafeHwnd(), WM_RBUTTONDOWN, MK_RBUTTON,
                  MAKELPARAM(on_row.x - rect.left, on_row.y - rect.top));
    EXPECT_TRUE(row_menu());

    // Grid message 7: every sheet of the presentation refreshes at the next idle, and only those.
    Update_request_list* requests = thread_update_requests();
    (void)requests->take(other);
    (void)requests->take(&frame);
    EXPECT_EQ(cell->OnGridMessage(7), 0);
    for (Spreadsheet_frame* shown : {other, &frame}) {
        std::unique_ptr<Update_content_commands> queued = requests->take(shown);
        ASSERT_NE(queued, nullptr);
        EXPECT_TRUE(queued->has_command(0x1008));
    }
    Spreadsheet_frame closed;
    EXPECT_EQ(cell->OnGridMessage(7), 0);
    EXPECT_EQ(requests->take(&closed), nullptr) << "a frame showing nothing is left alone";
    (void)requests->take(other);
    (void)requests->take(&frame);
}
// Activities made, deleted and brought back elsewhere (a page, a script, undo) reach the sheet at the
// idle pass that hands the kernel's item moves to the views; F3 in the sheet adds one at once.
TEST_F(Activities_sheet, RowsFollowActivitiesAddedAndDeletedElsewhereAtTheNextIdlePass) {
    Spreadsheet_frame* frame = show_new_project(3);
    ASSERT_NE(frame, nullptr);
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    ASSERT_EQ(presenter.row_count(), 3);
    auto idle_pass = [&] { Item_move_messages::deliver(thread->get_thread_number()); };
    auto shows = [&](qItem* item) {
        for (std::int32_t r = 0; r < presenter.row_count(); ++r)
            if (presenter.item_at(r) == item)
                return true;
        return false;
    };
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    thread->commit_transaction();

    qItem* made = activities->CreateNewElement(thread);
    ASSERT_NE(made, nullptr);
    made->setQString("Code", vq_string("A0"));
    EXPECT_EQ(presenter.row_count(), 3) << "the sheet waits for the idle pass";
    idle_pass();
    EXPECT_EQ(presenter.row_count(), 4);
    EXPECT_TRUE(shows(made));
    thread->commit_transaction();

    qItem* doomed = presenter.item_at(1);
    ASSERT_TRUE(activities->DeleteElement(thread, doomed));
    idle_pass();
    EXPECT_EQ(presenter.row_count(), 3);
    EXPECT_FALSE(shows(doomed));
    ASSERT_TRUE(thread->undo());
    idle_pass();
    EXPECT_EQ(presenter.row_count(), 4) << "the undone deletion brings the row back";
    EXPECT_TRUE(shows(doomed));

    // F3 in the sheet: the row is there before any idle pass, and the pass adds it no second time.
    frame->SetFocus();
    send(WM_KEYDOWN, VK_F3, 0);
    EXPECT_EQ(presenter.row_count(), 5);
    idle_pass();
    EXPECT_EQ(presenter.row_count(), 5);
}

// Two sheets over one project's linked activities: an activity deleted with the Delete key in one of
// them leaves both, and the other sheet's rows stay open or closed as they were: the cursor that falls
// back from the deleted row takes the shown row before it, never a link row of the closed one.
TEST_F(Activities_sheet, AnActivityDeletedInOneSheetLeavesTheOtherSheetsRowsClosed) {
    // Two sections of four phases each, every phase linked to the one before it in its section.
    make_located_project("dim k, phase, before\n"
                         "for k = 1 to 6\n"
                         "  before = 0\n"
                         "  for phase = 1 to 4\n"
                         "    a = self.Activities.CreateNewElement()\n"
                         "    a.Code = phase & \"0.\" & k\n"
                         "    a.Name = \"Phase \" & phase & \" section \" & k\n"
                         "    if phase > 1 then\n"
                         "      l = self.Links.CreateNewElement()\n"
                         "      l.Predecessor = before\n"
                         "      l.Successor = a\n"
                         "      l.Kind = \"FS\"\n"
                         "    end if\n"
                         "    before = a\n"
                         "  next\n"
                         "next");
    Spreadsheet_frame* frame = show_saved_project();
    ASSERT_NE(frame, nullptr);
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    auto other = std::make_unique<Spreadsheet_frame>();
    ASSERT_TRUE(other->CreateFrame(&parent, RECT{0, 0, width, height}, 2));
    ASSERT_TRUE(other->open(activities, "Activities")) << other->last_error();
    const auto idle_pass = [&] {
        thread->commit_transaction();
        Item_move_messages::deliver(thread->get_thread_number());
        if (Update_request_list* list = thread_update_requests())
            while (std::unique_ptr<Update_content_commands> due = list->take_due(GetTickCount()))
                if (User_assistance_interface* target = due->target())
                    target->update_content(0, due.get());
    };
    idle_pass();
    // The rows as a line: each row's code, a link row as ">" and the other task's code, a row whose
    // entry is open with "+".
    const auto rows = [](Data_set_spreadsheet_presenter_with_sensors& p) {
        std::string out;
        for (std::int32_t r = 0; r < p.row_count(); ++r) {
            const Tree_data_item& e = p.window()->get_row(r)->item;
            const bool link = e.row_kind >= Tree_data_item::row_kind_link;
            const qItem* item = qItem::from_handle(link ? e.linked_entries[0] : e.item);
            out += (out.empty() ? "" : " ") + std::string(link ? ">" : "") +
                   (item ? item->getQString("Code").str() : std::string("?"));
            if (!link && (e.flags & Tree_data_item::flag_has_children) &&
                !(e.flags & Tree_data_item::flag_collapsed))
                out += "+";
        }
        return out;
    };
    Data_set_spreadsheet_presenter_with_sensors& left = *frame->table_presenter();
    Data_set_spreadsheet_presenter_with_sensors& right = *other->table_presenter();
    std::string all;
    for (const char* phase : {"10.", "20.", "30.", "40."})
        for (int k = 1; k <= 6; ++k)
            all += (all.empty() ? "" : " ") + std::string(phase) + std::to_string(k);
    ASSERT_EQ(rows(left), all);
    ASSERT_EQ(rows(right), all);

    // 40.6, the last row, goes from the right sheet while both sheets have it as their current row
    // (the selection follows the focused item). The index entry before it is the link row of 40.5,
    // whose row is closed.
    left.select_cell(0, 23, false, 0);
    right.select_cell(0, 23, false, 0);
    other->SetFocus();
    ::SendMessage(other->GetSafeHwnd(), WM_KEYDOWN, VK_DELETE, 0);
    idle_pass();
    const std::string after = all.substr(0, all.size() - 5);
    EXPECT_EQ(rows(right), after);
    EXPECT_EQ(rows(left), after) << "no row of the other sheet opened";
    for (Data_set_spreadsheet_presenter_with_sensors* p : {&left, &right}) {
        ASSERT_EQ(p->active_row(), 22) << "the cursor goes to the row before";
        EXPECT_EQ(p->item_at(22)->getQString("Code").str(), "40.5");
    }
    other->DestroyWindow();
}

// The Delete key runs the delete script of the frame's parameters, as its owner gave them and read when
// the key comes, on the row's item instead of deleting it.
TEST_F(Activities_sheet, TheDeleteKeyRunsTheFramesParametersDeleteScript) {
    Spreadsheet_frame* frame = show_new_project(3);
    ASSERT_NE(frame, nullptr);
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    ASSERT_EQ(presenter.row_count(), 3);
    Spreadsheet_parameters parameters = *frame->get_parameters();
    parameters.action_on_delete_element = "self.Name = \"kept\"";
    frame->set_parameters(&parameters);
    presenter.select_cell(0, 1, false, 0);
    qItem* chosen = presenter.item_at(1);
    ASSERT_NE(chosen, nullptr);
    frame->SetFocus();
    send(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(chosen->getQString("Name").str(), "kept") << presenter.last_error();
    EXPECT_EQ(presenter.row_count(), 3) << "the script stands for the deletion";
}

// Ctrl+C and Ctrl+V in the sheet: the copied activity comes back as a new one with its values, and at
// the next idle pass it is the sheet's selection and focus. A disabled sheet and a drop point below
// the rows take nothing; a text alone on the clipboard still fills the cells.
TEST_F(Activities_sheet, AnActivityCopiedAndPastedWithTheKeysIsANewOneThatBecomesTheSelection) {
    Spreadsheet_frame* frame = show_new_project(3);
    ASSERT_NE(frame, nullptr);
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    ASSERT_EQ(presenter.row_count(), 3);
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    auto idle_pass = [&] { Item_move_messages::deliver(thread->get_thread_number()); };
    auto with_ctrl = [&](unsigned key) {
        win32::inject_key(VK_CONTROL, true);
        win32::pump_messages();
        send(WM_KEYDOWN, key, 0);
        win32::inject_key(VK_CONTROL, false);
        win32::pump_messages();
    };
    frame->SetFocus();
    thread->commit_transaction();
    send(WM_KEYDOWN, VK_DOWN, 0);
    qItem* copied = presenter.get_focused_item();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied, presenter.item_at(1));
    with_ctrl('C');
    with_ctrl('V');
    ASSERT_EQ(activities->GetElementsNo(), 4);
    qItem* made = activities->GetAt(3);
    ASSERT_NE(made, copied);
    EXPECT_EQ(made->getQString("Name").str(), copied->getQString("Name").str());
    EXPECT_EQ(made->getQString("Code").str(), copied->getQString("Code").str());
    idle_pass();
    EXPECT_EQ(presenter.row_count(), 4);
    EXPECT_EQ(presenter.get_focused_item(), made) << "the pasted activity is the focus";
    std::vector<qItem*> selected;
    for (std::int32_t r = 0; r < presenter.row_count(); ++r)
        if (const Tree_data_item* row = frame->table().source()->row_record(r);
            row && (row->flags & Tree_data_item::flag_selected))
            selected.push_back(presenter.item_at(r));
    EXPECT_EQ(selected, std::vector<qItem*>{made}) << "and the selection";

    // A disabled sheet takes no paste.
    presenter.set_control_state(1);
    with_ctrl('V');
    EXPECT_EQ(activities->GetElementsNo(), 4);
    presenter.set_control_state(0);

    // Below the rows there is no row to paste beside.
    Spreadsheet_table& table = frame->table();
    const Sheet_rect last = table.cell_rect(name_column(table), presenter.row_count() - 1);
    Clipboard_destination_info below;
    below.flags = Clipboard_destination_info::point;
    below.x = (last.left + last.right) / 2;
    below.y = last.bottom + 20;
    EXPECT_EQ(table.find_paste_target(0, below), 2);
    Clipboard_destination_info on_row = below;
    on_row.result_flags = 0;
    on_row.y = (last.top + last.bottom) / 2;
    EXPECT_EQ(table.find_paste_target(0, on_row), 1);
    EXPECT_EQ(on_row.item, presenter.item_at(presenter.row_count() - 1));

    // A text copied in another program, alone on the clipboard, goes into the cells from the active one.
    Clipboard_renderer::instance().begin_content();
    win32::detail::clipboard_set_text("Pasted name");
    const std::int32_t name = name_column(table);
    while (presenter.state().active_column != name && presenter.state().active_column < name)
        send(WM_KEYDOWN, VK_RIGHT, 0);
    with_ctrl('V');
    EXPECT_EQ(activities->GetElementsNo(), 4);
    EXPECT_EQ(presenter.get_focused_item()->getQString("Name").str(), "Pasted name");
}

// Rows dropped on the sheet from another window: before the drop the sheet empties its items to
// select, the rows it takes go there, and after it they are the selection at the next idle pass. The
// row under a point is the drop's target item; a header or the space below the rows is none.
TEST_F(Activities_sheet, RowsDroppedOnTheSheetBecomeItsSelection) {
    Spreadsheet_frame* frame = show_new_project(3);
    ASSERT_NE(frame, nullptr);
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    thread->commit_transaction();
    qItem* loose = qEngine_resources::instance().create_item(thread, activities->get_element_type());
    qItem* second = qEngine_resources::instance().create_item(thread, activities->get_element_type());
    ASSERT_NE(loose, nullptr);
    ASSERT_NE(second, nullptr);
    IVQDragNdrop* target = IVQDragNdrop::from_window(frame->GetSafeHwnd());
    ASSERT_NE(target, nullptr);
    Spreadsheet_table& table = frame->table();
    const Sheet_rect first = table.cell_rect(name_column(table), 0);
    const POINT on_first{(first.left + first.right) / 2, (first.top + first.bottom) / 2};
    const Sheet_rect last = table.cell_rect(name_column(table), presenter.row_count() - 1);
    const POINT below{on_first.x, last.bottom + 20};

    EXPECT_EQ(target->GetDropTarget(below), nullptr) << "below the rows";
    EXPECT_EQ(target->GetDropTarget(POINT{on_first.x, table.client().top + 2}), nullptr) << "the header";
    CEntityDocItem* under = target->GetDropTarget(on_first);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->GetQItem(), presenter.item_at(0));

    Row_drag_items dropped;
    dropped.records = {{loose->get_handle(), loose->get_type_code()},
                       {second->get_handle(), second->get_type_code()}};
    EXPECT_FALSE(target->can_paste(dropped, below, 0)) << "no row below the rows to land beside";
    ASSERT_TRUE(target->can_paste(dropped, on_first, 0));
    target->on_before_drop(Row_drag_contract{});
    ASSERT_TRUE(target->paste(dropped, on_first, 0));
    target->on_after_drop(Row_drag_contract{});
    EXPECT_EQ(activities->GetElementsNo(), 5);
    Item_move_messages::deliver(thread->get_thread_number());
    Data_set_spreadsheet_presenter_with_sensors& now = presenter;
    EXPECT_EQ(now.row_count(), 5);
    std::vector<qItem*> selected = now.selected_items();
    std::sort(selected.begin(), selected.end());
    std::vector<qItem*> both{loose, second};
    std::sort(both.begin(), both.end());
    // A sheet that selects one row at a time selects the focus alone.
    const bool several =
        (frame->table().get_sheet()->get_selection_flags() & iData_set_spreadsheet::selection_multi) != 0;
    EXPECT_EQ(selected, several ? both : std::vector<qItem*>{loose})
        << "the dropped activities are the selection";
    EXPECT_EQ(now.get_focused_item(), loose) << "the first of them the focus";
}

// Rows dragged from another running instance: the question names the items by handle and type key, the
// drop carries their values, and the sheet makes new activities of them where the cursor is over a row.
// The other instance's handles name nothing here: a handle of a live item of this one stays as it is.
TEST_F(Activities_sheet, RowsDroppedFromAnotherInstanceBecomeNewActivitiesWithTheirValues) {
    Spreadsheet_frame* frame = show_new_project(3);
    ASSERT_NE(frame, nullptr);
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    Spreadsheet_table& table = frame->table();
    const Sheet_rect first = table.cell_rect(name_column(table), 0);
    POINT at{(first.left + first.right) / 2, (first.top + first.bottom) / 2};
    ::ClientToScreen(frame->GetSafeHwnd(), &at);
    win32::inject_mouse_move(at.x, at.y);
    win32::pump_messages();

    // What the sending instance puts on the wire: one of its activities, named, and an item of a type
    // this sheet does not show.
    qItem* there = frame->table_presenter()->item_at(1);
    ASSERT_NE(there, nullptr);
    there->setQString("Name", vq_string("Scavo di fondazione"));
    Clipboard_items_info sent =
        Clipboard_items_info::of({{1, there->get_type_code(), there->get_handle()}, {1, 0x7777, 0x1234}});
    sent.take_values();
    ASSERT_EQ(sent.values.size(), 2u);
    sent.values[1].type_name = "Resource";
    const std::uint32_t activity_type = there->get_type_code();
    const std::int32_t before = activities->GetElementsNo();
    // The sender names the sheet by the token this instance handed out for it.
    auto tokens = [&](std::uint32_t t) { return t == 5 ? frame->GetSafeHwnd() : nullptr; };
    auto ask = [&](std::vector<Drag_item_record> items) {
        const std::vector<std::uint8_t> block = Drag_item_block{5, std::move(items)}.encode();
        return answer_row_drop_request(block.data(), block.size(), tokens);
    };
    auto drop = [&](std::vector<std::uint8_t> payload) {
        const std::vector<std::uint8_t> block = Dropped_items_block{5, std::move(payload)}.encode();
        return answer_row_drop_request(block.data(), block.size(), tokens);
    };
    EXPECT_EQ(ask({{0x1234, 0x7777}}), 0) << "no item of the sheet's type";
    EXPECT_EQ(ask({{0x1234, 0x7777}, {0x99, activity_type}}), 1);

    std::vector<std::uint8_t> damaged = sent.serialize();
    damaged.pop_back();
    EXPECT_EQ(drop(damaged), 0) << "a record cut short is refused whole";
    EXPECT_EQ(activities->GetElementsNo(), before);

    EXPECT_EQ(drop(sent.serialize()), 1);
    EXPECT_EQ(activities->GetElementsNo(), before + 1) << "the resource stays out";
    qItem* made = activities->GetAt(before);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, there) << "a new activity, not the one the handle names here";
    EXPECT_EQ(made->getQString("Name").str(), "Scavo di fondazione");
}

// A sort key written elsewhere (a script, a page, another sheet) moves the row at the next idle pass,
// also a row the sheet has not loaded; after a click on a column the new key is the one followed.
TEST_F(Activities_sheet, ARowMovesWhenItsSortKeyIsWrittenElsewhere) {
    Spreadsheet_frame* frame = show_new_project(60);
    ASSERT_NE(frame, nullptr);
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    ASSERT_GT(presenter.row_count(), 5);
    ASSERT_LT(presenter.row_count(), 60) << "the test needs rows the sheet has not loaded";
    auto idle_pass = [&] {
        thread->commit_transaction();
        Item_move_messages::deliver(thread->get_thread_number());
    };
    auto row_of = [&](qItem* item) {
        for (std::int32_t r = 0; r < presenter.row_count(); ++r)
            if (presenter.item_at(r) == item)
                return r;
        return -1;
    };
    // Rows in code order (no starts yet); one far down is not loaded.
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    qItem* first = presenter.item_at(0);
    qItem* last = activities->find_item([&](qItem* a) { return row_of(a) < 0; });
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);

    struct Step {
        qItem* item;
        const char* code;
        bool shown_first; // the row comes first, else it goes to the end of the rows
    };
    for (const Step& step : {Step{first, "Z1", false}, Step{last, "A0", true}}) {
        SCOPED_TRACE(step.code);
        ASSERT_TRUE(step.item->setQString("Code", vq_string(step.code)));
        idle_pass();
        EXPECT_EQ(presenter.item_at(0) == step.item, step.shown_first);
        // The moved row is the cursor's, the rows shown around it.
        ASSERT_GE(row_of(step.item), 0);
        EXPECT_EQ(presenter.active_row(), row_of(step.item));
    }

    // Sorted by name with a click on its header, a name written elsewhere moves the row.
    Spreadsheet_table& table = frame->table();
    const std::int32_t name = name_column(table);
    ASSERT_GE(name, 0);
    ASSERT_TRUE(presenter.sort_by_column(name));
    idle_pass();
    qItem* renamed = presenter.item_at(2);
    ASSERT_NE(renamed, nullptr);
    ASSERT_TRUE(renamed->setQString("Name", vq_string("0 first by name")));
    idle_pass();
    EXPECT_EQ(presenter.item_at(0), renamed);
    // The code is no key any more: a code written elsewhere leaves the rows where they are.
    qItem* second = presenter.item_at(1);
    ASSERT_TRUE(second->setQString("Code", vq_string("00")));
    idle_pass();
    EXPECT_EQ(presenter.item_at(1), second);
}

} // namespace

// Three clicks on the name header of the shown sheet: up, down, and back to the order the activities
// were made in, each order shown once the sheet's idle pass ran.
TEST_F(Activities_sheet, ThreeSortsByNameGoUpDownAndBackToTheMadeOrder) {
    Spreadsheet_frame* frame = show_new_project(3);
    ASSERT_NE(frame, nullptr);
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    // As the program's idle pass: the views' pending updates, then the kernel's item moves.
    const auto idle_pass = [&] {
        thread->commit_transaction();
        if (Update_request_list* list = thread_update_requests())
            while (std::unique_ptr<Update_content_commands> due = list->take_due(GetTickCount()))
                if (User_assistance_interface* target = due->target())
                    target->update_content(0, due.get());
        Item_move_messages::deliver(thread->get_thread_number());
    };
    const char* names[] = {"Beta", "Gamma", "Alfa"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(activities->GetAt(i)->setQString("Name", vq_string(names[i])));
    idle_pass();
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const std::int32_t name = name_column(frame->table());
    ASSERT_GE(name, 0);
    const auto codes = [&] {
        std::string out;
        for (std::int32_t r = 0; r < presenter.row_count(); ++r)
            out += (out.empty() ? "" : " ") +
                   (presenter.item_at(r) ? presenter.item_at(r)->getQString("Code").str() : std::string("-"));
        return out;
    };
    for (const char* order : {"A3 A1 A2", "A2 A1 A3", "A1 A2 A3"}) {
        ASSERT_TRUE(presenter.sort_by_column(name));
        idle_pass();
        EXPECT_EQ(codes(), order);
    }
}

// A change made elsewhere (another window, a script) reaches the sheet through the cells' sensors at the
// next idle pass; a change left waiting when the sheet closes reaches nothing.
// With the presentation's "callback after sort" on, a sort hands the project's tools the shown
// presentation as a "Presentation" object, with its name, the column and the order.
TEST_F(Activities_sheet, ASortHandsTheToolsTheShownPresentation) {
    Spreadsheet_frame* frame = show_new_project(5);
    ASSERT_NE(frame, nullptr);
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    ipointer<Presentation_contract> contract = activities_contract(activities);
    Presentation_resolver resolver(contract.get());
    General_spreadsheet_presentation_settings* general = resolver.get_general_settings();
    ASSERT_NE(general, nullptr);
    general->set_execute_callback_after_sort(true);
    ASSERT_TRUE(frame->open(activities, "Activities")) << frame->last_error();

    using namespace kernel::script;
    std::vector<std::string> heard;
    {
        Qarta_vm_commander vm;
        Name_space_builder b(vm.machine().ns());
        Script_type* type = b.define_internal_type("SortToolsForSheetTest");
        for (int i = 0; i < 4; ++i)
            b.ioperation("Unused" + std::to_string(i), 0, 0x40001ul,
                         [](Script_machine&, Script_item&, Args) { return Value(); });
        b.ioperation("OnSorted", 6, 0x40001ul, [&heard](Script_machine&, Script_item&, Args a) {
            heard.push_back((a[0].object() ? a[0].object()->type_name() : std::string("none")) + " " +
                            to_text(a[1]) + " " + std::to_string(to_long(a[4])) + " " +
                            std::to_string(to_long(a[5])));
            return Value();
        });
        for (const char* arg : {"p", "name", "source", "bound", "column", "order"})
            b.arg(arg, "variant", true);
        *vm.machine().global_slot("vorelTools") =
            Value::from_object(make_ref<Script_item>(Ref<Script_type>(type)));
    }
    const std::int32_t name = name_column(frame->table());
    ASSERT_GE(name, 0);
    EXPECT_TRUE(frame->table_presenter()->sort_by_column(name));
    {
        Qarta_vm_commander vm;
        *vm.machine().global_slot("vorelTools") = Value();
    }
    general->set_execute_callback_after_sort(false);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "Presentation Activities " + std::to_string(name) + " 1");
}

TEST_F(Activities_sheet, ACellFollowsAChangeMadeElsewhere) {
    Spreadsheet_frame* frame = show_new_project(10);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const std::int32_t name = name_column(table);
    ASSERT_GE(name, 0);
    qItem* renamed = presenter.item_at(3);
    ASSERT_NE(renamed, nullptr);
    Update_request_list* requests = thread_update_requests();
    ASSERT_NE(requests, nullptr);
    (void)requests->take(frame);
    ASSERT_TRUE(renamed->setQString("Name", vq_string("Renamed elsewhere")));
    CTimerManager::instance().OnIdle();
    EXPECT_NE(requests->take(frame), nullptr) << "the frame is asked to draw the changed cell";
    EXPECT_EQ(table.source()->cell_value(name, 3).ToString().str(), "Renamed elsewhere");
    EXPECT_EQ(table.source()->cell_value(name, 2).ToString().str(),
              presenter.item_at(2)->getQString("Name").str())
        << "the other rows keep their values";

    // A value typed into another sheet of the same activities reaches this one too.
    qItem* project = doc->GetProjectItem();
    Spreadsheet_frame other;
    ASSERT_TRUE(other.CreateFrame(&parent, RECT{0, 0, width, height}, 2));
    ASSERT_TRUE(other.open(project->get_collection("Activities"), "Activities"));
    Data_set_spreadsheet_presenter_with_sensors& typed_into = *other.table_presenter();
    std::int32_t row = -1;
    for (std::int32_t r = 0; r < 10 && row < 0; ++r)
        if (typed_into.item_at(r) == presenter.item_at(5))
            row = r;
    ASSERT_GE(row, 0);
    typed_into.commit_cell_value(name, row, variant("Typed elsewhere"));
    EXPECT_EQ(presenter.item_at(5)->getQString("Name").str(), "Typed elsewhere");
    CTimerManager::instance().OnIdle();
    EXPECT_EQ(table.source()->cell_value(name, 5).ToString().str(), "Typed elsewhere");
    other.DestroyWindow();

    ASSERT_TRUE(renamed->setQString("Name", vq_string("Renamed again")));
    sheet.reset();
    CTimerManager::instance().OnIdle();
}

// The activities' "Sheet" operations of the default repository, run as the program runs them on the
// project's script machine: the sheet takes a pattern's grouping through "gui", collapses and expands it
// through its Presentation, and keeps its columns as a preset to come back to.
TEST_F(Activities_sheet, TheSheetOperationsGroupCollapseExpandAndKeepColumnPresets) {
    Spreadsheet_frame* frame = show_default_project(5);
    ASSERT_NE(frame, nullptr);
    parent.ShowWindow(SW_SHOW);
    frame->SetFocus();
    Qvm_interpreter* vm = load_repository_scripts();
    ASSERT_FALSE(HasFailure());
    vm->SetSelfRef(kernel::script::Value::from_object(
        kernel::binding::item_object(doc->GetProjectItem()->get_collection("Activities")->GetAt(0))));
    const auto run = [&](const std::string& operation) {
        kernel::script::Value result;
        EXPECT_TRUE(vm->Evaluate(result, operation, VM_EVALUATE))
            << operation << ": " << (vm->GetLastError() ? vm->GetLastError()->what() : "");
        // The sheet takes the change at the next update batch, as at idle time.
        if (std::unique_ptr<Update_content_commands> queued = thread_update_requests()->take(frame))
            frame->update_content(0, queued.get());
        return kernel::script::to_long(result);
    };
    // The rows the sheet shows: collapsed groups hide theirs.
    const auto rows = [&] {
        int shown = 0;
        frame->table_presenter()->for_each_shown_entry([&](const tIndex_position&) { return ++shown > 0; });
        return shown;
    };
    const auto columns = [&] { return frame->table_presenter()->column_preset()->get_columns_count(); };
    ASSERT_EQ(rows(), 5);
    const std::int32_t all_columns = columns();
    // The open sheets, as "gui" lists them.
    kernel::script::Value described;
    ASSERT_TRUE(vm->Evaluate(described, "gui.DescribeActivePresentations()", VM_EVALUATE));
    EXPECT_EQ(kernel::script::to_text(described), "\n1. Activities");

    // A histogram drawn since the sheet was worked in is the view used last: the sheet's operations
    // still reach the sheet of the activities.
    struct Costs_view : User_assistance_interface {
        Presentation_header header{Presentation_signature_string(vq_string("Costs")), 0};
        long get_presentation_info(Presentation_info_record* record) override {
            record->header = &header;
            return 1;
        }
    } costs;
    join_view_holders(&costs);
    set_active_view_holder(&costs);
    EXPECT_EQ(run("GroupActiveSheet(\"Activities grouped by start location\", 2)"), 1);
    EXPECT_EQ(rows(), 6) << "the group of activities without a location, opened to level 2";
    leave_view_holders(&costs);
    // The group row is labelled with its group's name, from the rows collected anew.
    EXPECT_EQ(frame->table().source()->group_text(0), "(nessun luogo)");
    EXPECT_EQ(frame->table().source()->group_text(1), "");
    // F2 edits an activity's cell, and nothing on the group row: it shows its group's name and sums,
    // which no edit could change.
    {
        Spreadsheet_table& table = frame->table();
        const std::int32_t name = name_column(table);
        ASSERT_GE(name, 0);
        const struct {
            const char* what;
            std::int32_t row;
            bool edits;
        } keys[] = {{"the group row", 0, false}, {"an activity's row", 1, true}};
        for (const auto& k : keys) {
            SCOPED_TRACE(k.what);
            frame->table_presenter()->click_cell(name, k.row, false);
            in_steps(table, {[&] { ::SendMessage(frame->GetSafeHwnd(), WM_KEYDOWN, VK_F2, 0); },
                             [&] {
                                 EXPECT_EQ(table.is_editing(), k.edits);
                                 if (table.is_editing())
                                     ::SendMessage(frame->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
                             }});
            EXPECT_FALSE(table.is_editing());
        }
    }
    // The sheet's text export writes the rows as the grouped sheet shows them: the group row named,
    // each activity row with its own cells.
    const std::filesystem::path exported = dir / "grouped.txt";
    ASSERT_TRUE(run_export_text_command(
        *frame, nullptr, [&](HWND, std::string& path) { return path = exported.string(), true; },
        [](HWND, const std::string& error) { ADD_FAILURE() << error; }));
    {
        std::ifstream in(exported);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 7u) << "a header, the group and its five activities";
        EXPECT_EQ(lines[1].rfind("(nessun luogo)\t", 0), 0u) << lines[1];
        for (int i = 1; i <= 5; ++i) {
            const std::string code = "A" + std::to_string(i) + "\t";
            const std::string name = "\tActivity " + std::to_string(i) + "\t";
            EXPECT_TRUE(lines[1 + i].find(code) != std::string::npos &&
                        lines[1 + i].find(name) != std::string::npos)
                << lines[1 + i];
        }
    }
    EXPECT_EQ(run("CollapseActiveSheet()"), 1);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(run("ExpandActiveSheet(2)"), 1);
    EXPECT_EQ(rows(), 6);

    EXPECT_EQ(run("SaveActiveColumns(\"Planning\")"), 1);
    EXPECT_EQ(run("LoadActiveColumns(\"Schedule\")"), 1);
    EXPECT_EQ(columns(), 5) << "the row number and four columns of dates";
    // The "Nastri" columns show the start-location group as one band over its rows, in the colour the
    // views' handler gives the activities without a location.
    EXPECT_EQ(run("LoadActiveColumns(\"Nastri\")"), 1);
    {
        Spreadsheet_table& table = frame->table();
        const std::int32_t band = column_captioned(table, "Gruppo");
        ASSERT_GE(band, 0);
        const RECT client = table.client();
        const sheet_test::Offscreen picture(client.right, client.bottom, false);
        frame->draw(picture.dc);
        for (std::int32_t row : {1, 3, 5}) {
            const Sheet_rect r = table.cell_rect(band, row);
            EXPECT_EQ(GetPixel(picture.dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2),
                      RGB(0xE0, 0xE0, 0xE0))
                << "row " << row;
        }
    }
    EXPECT_EQ(run("LoadActiveColumns(\"Planning\")"), 1);
    EXPECT_EQ(columns(), all_columns);
    EXPECT_EQ(run("LoadActiveColumns(\"No such preset\")"), 0);

    EXPECT_EQ(run("GroupActiveSheet(\"Activities in start order\", 1)"), 1);
    EXPECT_EQ(rows(), 5);
    vm->SetSelfRef(kernel::script::Value());
}

namespace {

constexpr COLORREF gantt_bar = RGB(70, 120, 200);
constexpr int one_day = 24 * 60;

// The run of a bar's fill on the row at y: its first and last pixel of bar colour in the Gantt column
// (inside the bar's frame, a pixel on either side); {-1, -1} on a row without one.
std::pair<LONG, LONG> bar_fill(HDC dc, const RECT& column, LONG y) {
    LONG x = column.left;
    while (x < column.right && GetPixel(dc, x, y) != gantt_bar)
        ++x;
    if (x >= column.right)
        return {-1, -1};
    LONG last = x;
    while (last + 1 < column.right && GetPixel(dc, last + 1, y) == gantt_bar)
        ++last;
    return {x, last};
}

// The pixels of a milestone's flag (the repository's picture of a milestone, a red cloth on a dark
// pole) in a box: the cloth's red, however the picture was scaled to the row.
int flag_pixels(HDC dc, const RECT& box) {
    int found = 0;
    for (LONG y = box.top; y < box.bottom; ++y)
        for (LONG x = box.left; x < box.right; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            found += GetRValue(c) >= 160 && GetGValue(c) <= 90 && GetBValue(c) <= 90 ? 1 : 0;
        }
    return found;
}

// The project's activities in the sheet of the default repository, its window wide enough to show the
// whole Gantt column; null when that failed.
Spreadsheet_frame* whole_gantt_column(Spreadsheet_frame* frame) {
    if (!frame || frame->table().graphics_cells().count() != 1)
        return nullptr;
    // The drawing takes its place in its column as the sheet is drawn.
    const sheet_test::Offscreen picture(8, 8, false);
    HDC dc = picture.dc;
    frame->draw(dc);
    const RECT column = frame->table().graphics_cells().at(0).container->get_rect();
    const RECT client = frame->table().client();
    ::MoveWindow(frame->GetSafeHwnd(), 0, 0, column.right + 20, client.bottom, FALSE);
    return frame;
}

// The bar on a row as its frame bounds it: from its left edge to past its right one.
std::pair<LONG, LONG> bar_edges(HDC dc, const RECT& column, LONG y) {
    const auto [first, last] = bar_fill(dc, column, y);
    return first < 0 ? std::pair<LONG, LONG>{-1, -1} : std::pair<LONG, LONG>{first - 1, last + 2};
}

} // namespace

TEST_F(Activities_sheet, AGanttBarCoversEachOfItsDaysAndOnlyAnActivityOfNoDayIsAMilestone) {
    make_project(4);
    ASSERT_NO_FATAL_FAILURE(open_default_repository());
    planning::register_planning_operations(); // as the program does at its start
    ASSERT_TRUE(open());
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    ASSERT_EQ(activities->GetElementsNo(), 4);
    const vq_date monday(2027, 3, 1);
    struct Case {
        const char* what;
        int first, last; // days from Monday 1 March 2027: the Start and the End
        double days;     // day columns the bar covers (0: a milestone)
        int duration;    // the working days the sheet tells
    };
    const Case cases[] = {
        {"Monday to Friday: five days", 0, 4, 5, 5},
        {"one day: a bar of a day, no milestone", 2, 2, 1, 1},
        {"Friday to Monday: four days of the calendar", 4, 7, 4, 2},
        {"an End the day before the Start: no day, a milestone", 8, 7, 0, 0},
    };
    for (int i = 0; i < 4; ++i) {
        qItem* a = activities->GetAt(i);
        ASSERT_TRUE(a->SetProperty(thread, "Start", variant(monday + cases[i].first * one_day)));
        ASSERT_TRUE(a->SetProperty(thread, "End", variant(monday + cases[i].last * one_day)));
    }
    Spreadsheet_frame* frame = whole_gantt_column(show_activities());
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    ASSERT_EQ(table.graphics_cells().count(), 1);
    const std::int32_t duration = column_captioned(table, "Durata");
    ASSERT_GE(duration, 0);

    const RECT client = table.client();
    const sheet_test::Offscreen picture(client.right, client.bottom, false);
    HDC dc = picture.dc;
    frame->draw(dc);
    // Where the paint laid the column out (its first layout may still move its edge).
    const RECT column = table.graphics_cells().at(0).container->get_rect();
    const std::filesystem::path png = std::filesystem::path(::testing::TempDir()) / "gantt_days.png";
    EXPECT_TRUE(win32::detail::save_dc_png(dc, png.c_str()));
    const auto middle = [&](std::int32_t row) {
        const Sheet_rect cell = table.cell_rect(0, row);
        return static_cast<LONG>((cell.top + cell.bottom) / 2);
    };
    // A day column's width: the first and third bars start four days apart.
    const LONG monday_x = bar_edges(dc, column, middle(0)).first;
    const double day_px = (bar_edges(dc, column, middle(2)).first - monday_x) / 4.0;
    ASSERT_GT(day_px, 8.0) << "see " << png;
    for (std::int32_t row = 0; row < 4; ++row) {
        const Case& k = cases[row];
        SCOPED_TRACE(k.what);
        EXPECT_EQ(table.source()->cell_value(duration, row).ToString().str(), std::to_string(k.duration));
        const auto [left, right] = bar_edges(dc, column, middle(row));
        const Sheet_rect cell = table.cell_rect(0, row);
        const RECT whole_row{column.left, static_cast<LONG>(cell.top), column.right,
                             static_cast<LONG>(cell.bottom)};
        if (k.days > 0) {
            ASSERT_GE(left, 0) << "see " << png;
            EXPECT_NEAR((left - monday_x) / day_px, k.first, 0.1) << "its Start's column; see " << png;
            EXPECT_NEAR((right - left) / day_px, k.days, 0.1) << "see " << png;
            EXPECT_EQ(flag_pixels(dc, whole_row), 0) << "a bar is no milestone; see " << png;
            continue;
        }
        EXPECT_EQ(left, -1) << "no bar; see " << png;
        // The milestone's flag stands on its Start, within the day's column.
        const LONG at = monday_x + static_cast<LONG>(std::lround(k.first * day_px));
        const LONG reach = static_cast<LONG>(std::lround(day_px));
        const RECT on_start{at - reach, whole_row.top, at + reach, whole_row.bottom};
        EXPECT_GT(flag_pixels(dc, on_start), 0) << "the milestone's flag on its Start; see " << png;
        EXPECT_EQ(flag_pixels(dc, whole_row), flag_pixels(dc, on_start)) << "one flag only; see " << png;
    }
}

// Scripts keep the rows selected in a sheet's Gantt chart, give them back, and ask the chart to
// select them again after its next refresh: all through the item the chart shows.
TEST_F(Activities_sheet, TheGuiKeepsAGanttChartsSelectionAndSelectsItAgain) {
    install_gantt_tools(); // the chart's selector and the sheet's knob, as the program's start makes them
    Spreadsheet_frame* frame = show_default_project(5);
    ASSERT_NE(frame, nullptr);
    // Rows are selected several at once, as in the project's window.
    frame->set_multi_select(true);
    ASSERT_TRUE(frame->open(doc->GetProjectItem()->get_collection("Activities"), "Activities"));
    ASSERT_EQ(whole_gantt_column(frame), frame);
    Qvm_interpreter* vm = load_repository_scripts();
    ASSERT_FALSE(HasFailure());
    Graphics_container* chart = frame->table().graphics_cells().at(0).container.get();
    auto* shown = static_cast<qItem*>(chart->get_item());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(script_types::chart_container_of(shown), chart);
    {
        // The rows behind the bars are the knob's band, made in the chart of the sheet opened last
        // (the first sheet's went with its drawings), showing the chart's item and bound by its
        // template key to the repository's template: its value 2 has the calendar shade the grounds.
        auto* knob = dynamic_cast<Data_spreadsheet_vorel_gantt_knob*>(chart->get_host()->get_row_keeper());
        ASSERT_NE(knob, nullptr);
        const RECT client = frame->table().client();
        const sheet_test::Offscreen picture(client.right, client.bottom, false);
        HDC dc = picture.dc;
        frame->draw(dc); // the chart lays its rows out over the band
        CShape* band = knob->row_band_in(*chart->get_shape_manager());
        ASSERT_NE(band, nullptr);
        EXPECT_TRUE(chart->get_shape_manager()->HoldsShape(band));
        EXPECT_EQ(band->GetTemplateKey(), Data_spreadsheet_vorel_gantt_knob::row_band_template_key);
        EXPECT_EQ(band->GetDocumentItem(), shown);
        auto* bound = dynamic_cast<CFitClient*>(band);
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(Var2Double(bound->SensorGetValue(2)), 1.0);
        int bands = 0;
        CShapeManager& shapes = *chart->get_shape_manager();
        for (CShape* shape = shapes.get_first(); shape; shape = shapes.get_next(shape))
            bands += dynamic_cast<Graphics_rows_painter*>(shape) ? 1 : 0;
        EXPECT_EQ(bands, 1) << "the chart paints the knob's band and makes none of its own";
    }
    using kernel::script::Value;
    *vm->machine().global_slot("dac") = Value::from_object(kernel::binding::item_object(shown));
    const auto run = [&](const std::string& call) {
        Value result;
        EXPECT_TRUE(vm->Evaluate(result, call, VM_EVALUATE))
            << call << ": " << (vm->GetLastError() ? vm->GetLastError()->what() : "");
    };
    auto* presenter = frame->table_presenter();
    const std::int32_t name = name_column(frame->table());
    ASSERT_GE(name, 0);
    const auto selected = [&] {
        std::vector<qItem*> items = presenter->selected_items();
        std::sort(items.begin(), items.end());
        return items;
    };
    presenter->click_cell(name, 1, false);
    presenter->click_cell(name, 3, true, Data_set_spreadsheet_presenter_with_sensors::click_add);
    const std::vector<qItem*> kept = selected();
    ASSERT_EQ(kept.size(), 2u);
    run("gui.StoreSelection(dac)");
    presenter->click_cell(name, 0, false);
    ASSERT_EQ(selected().size(), 1u);
    ASSERT_NE(selected(), kept);
    run("gui.RestoreSelection(dac)");
    EXPECT_EQ(selected(), kept);
    // An item of the same key from another document is not the one saved: its row stays out.
    run("gui.StoreSelection(dac)");
    ASSERT_EQ(Gantt_selector::saved_items().size(), 2u);
    const int origin = kept[0]->origin();
    kept[0]->set_origin(origin + 1);
    run("gui.RestoreSelection(dac)");
    EXPECT_EQ(selected(), std::vector<qItem*>{kept[1]});
    kept[0]->set_origin(origin);
    run("gui.StoreSelection(dac)");
    EXPECT_EQ(Gantt_selector::saved_items().size(), 1u) << "saving again starts afresh";
    presenter->click_cell(name, 1, false);
    presenter->click_cell(name, 3, true, Data_set_spreadsheet_presenter_with_sensors::click_add);

    // The request goes to the chart's area; its chart keeps the selection of now for the refresh.
    auto* knob = dynamic_cast<Data_spreadsheet_vorel_gantt_knob*>(chart->get_host()->get_row_keeper());
    ASSERT_NE(knob, nullptr);
    presenter->click_cell(name, 1, false);
    presenter->click_cell(name, 3, true, Data_set_spreadsheet_presenter_with_sensors::click_add);
    const std::vector<qItem*> before_refresh = selected();
    ASSERT_EQ(before_refresh, kept);
    EXPECT_EQ(chart->get_area().request(3005), 0) << "a request no chart takes";
    EXPECT_FALSE(chart->get_area().selection_to_refresh());
    run("gui.RequestRestoreSelectionAfterRefresh(dac)");
    EXPECT_TRUE(chart->get_area().selection_to_refresh());
    knob->update_content(0, nullptr, nullptr, 0);
    EXPECT_TRUE(chart->get_area().selection_to_refresh()) << "only an update the frame carries out";
    // The selection moves meanwhile; the frame's next update selects the saved one again.
    presenter->click_cell(name, 0, false);
    frame->update_content(0, nullptr);
    EXPECT_FALSE(chart->get_area().selection_to_refresh());
    EXPECT_EQ(selected(), before_refresh);
    *vm->machine().global_slot("dac") = Value();
}

// Bars clicked in the Gantt column select their rows through the chart's selector, as the program's
// start installs it: a bar alone, Ctrl adds the next one, the row of the bar clicked last is the
// sheet's current one; Ctrl+A in the chart takes every row.
TEST_F(Activities_sheet, TheGanttColumnsBarsSelectTheirRowsThroughTheChartsSelector) {
    install_gantt_tools();
    make_project(5);
    ASSERT_NO_FATAL_FAILURE(open_default_repository());
    ASSERT_TRUE(open());
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    for (int i = 0; i < activities->GetElementsNo(); ++i) {
        const vq_date start = vq_date(2027, 3, 1) + i * one_day;
        ASSERT_TRUE(activities->GetAt(i)->SetProperty(thread, "Start", variant(start)));
        ASSERT_TRUE(activities->GetAt(i)->SetProperty(thread, "End", variant(start + 2 * one_day)));
    }
    Spreadsheet_frame* frame = whole_gantt_column(show_activities());
    ASSERT_NE(frame, nullptr);
    frame->set_multi_select(true);
    Spreadsheet_table& table = frame->table();
    const RECT client = table.client();
    const sheet_test::Offscreen picture(client.right, client.bottom, false);
    HDC dc = picture.dc;
    frame->draw(dc);
    const RECT column = table.graphics_cells().at(0).container->get_rect();
    const auto on_bar = [&](std::int32_t row) {
        const Sheet_rect cell = table.cell_rect(0, row);
        const LONG y = static_cast<LONG>((cell.top + cell.bottom) / 2);
        const auto [first, last] = bar_fill(dc, column, y);
        EXPECT_GE(first, 0) << "row " << row << " shows its bar";
        return MAKELPARAM((first + last) / 2, y);
    };
    auto* presenter = frame->table_presenter();
    const auto selected_rows = [&] {
        std::vector<std::int32_t> rows;
        for (qItem* item : presenter->selected_items())
            for (std::int32_t r = 0; r < activities->GetElementsNo(); ++r)
                if (activities->GetAt(r) == item)
                    rows.push_back(r);
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const auto click = [&](std::int32_t row, bool ctrl) {
        const LPARAM at = on_bar(row);
        if (ctrl)
            win32::inject_key(VK_CONTROL, true);
        win32::pump_messages();
        send(WM_LBUTTONDOWN, MK_LBUTTON | (ctrl ? MK_CONTROL : 0), at);
        send(WM_LBUTTONUP, 0, at);
        if (ctrl)
            win32::inject_key(VK_CONTROL, false);
        win32::pump_messages();
        frame->draw(dc);
    };
    click(1, false);
    EXPECT_EQ(selected_rows(), std::vector<std::int32_t>{1});
    EXPECT_EQ(presenter->state().active_row, 1) << "the row of the bar clicked is the current one";
    click(3, true);
    EXPECT_EQ(selected_rows(), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(presenter->state().active_row, 3);
    click(0, false);
    EXPECT_EQ(selected_rows(), std::vector<std::int32_t>{0});
    // Ctrl+A to the chart, which has the keyboard since its bar was clicked.
    win32::inject_key(VK_CONTROL, true);
    win32::pump_messages();
    send(WM_KEYDOWN, 'A', 0);
    win32::inject_key(VK_CONTROL, false);
    win32::pump_messages();
    EXPECT_EQ(selected_rows(), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(Activities_sheet, ABarDraggedThreeDaysKeepsItsWorkingDaysOverAWeekendAndShowsWhereItGoes) {
    make_project(2);
    ASSERT_NO_FATAL_FAILURE(open_default_repository());
    planning::register_planning_operations(); // as the program does at its start
    ASSERT_TRUE(open());
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    ASSERT_EQ(activities->GetElementsNo(), 2);
    // Impianti: Monday 5 to Wednesday 14 April 2027, 8 working days; the other starts four days before.
    qItem* works = activities->GetAt(0);
    ASSERT_TRUE(works->SetProperty(thread, "Name", variant("Impianti")));
    ASSERT_TRUE(works->SetProperty(thread, "Start", variant(vq_date(2027, 4, 5))));
    ASSERT_TRUE(works->SetProperty(thread, "End", variant(vq_date(2027, 4, 14))));
    ASSERT_TRUE(activities->GetAt(1)->SetProperty(thread, "Start", variant(vq_date(2027, 4, 1))));
    ASSERT_TRUE(activities->GetAt(1)->SetProperty(thread, "End", variant(vq_date(2027, 4, 23))));
    thread->commit_transaction();
    Spreadsheet_frame* frame = whole_gantt_column(show_activities());
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    ASSERT_EQ(table.graphics_cells().count(), 1);
    const RECT column = table.graphics_cells().at(0).container->get_rect();
    const std::int32_t duration = column_captioned(table, "Durata");
    ASSERT_GE(duration, 0);
    EXPECT_EQ(table.source()->cell_value(duration, 0).ToString().str(), "8");

    const RECT client = table.client();
    const sheet_test::Offscreen picture(client.right, client.bottom, false);
    HDC dc = picture.dc;
    frame->draw(dc);
    const std::filesystem::path png = std::filesystem::path(::testing::TempDir()) / "gantt_drag.png";
    EXPECT_TRUE(win32::detail::save_dc_png(dc, png.c_str()));
    const Sheet_rect cell = table.cell_rect(0, 0);
    const LONG y = (cell.top + cell.bottom) / 2,
               y1 = (table.cell_rect(0, 1).top + table.cell_rect(0, 1).bottom) / 2;
    const std::pair<LONG, LONG> edges = bar_edges(dc, column, y);
    const LONG left = edges.first, right = edges.second;
    ASSERT_GE(left, 0) << "see " << png;
    // A day's width: the other activity's bar covers its 23 days (1 to 23 April).
    const std::pair<LONG, LONG> other = bar_edges(dc, column, y1);
    const double day_px = (other.second - other.first) / 23.0;
    EXPECT_NEAR((left - other.first) / day_px, 4, 0.1) << "Impianti starts four days later; see " << png;
    ASSERT_GT(day_px, 4.0) << "see " << png;
    const std::size_t steps = thread->undo_steps();

    // The mouse goes down on the bar and three days to the right in a few moves, the button held.
    const LONG press = (left + right) / 2;
    const LONG to = press + static_cast<LONG>(std::lround(3 * day_px));
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press, y));
    for (int k = 1; k <= 4; ++k)
        send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(press + (to - press) * k / 4, y));
    frame->draw(dc);
    EXPECT_TRUE(win32::detail::save_dc_png(dc, png.c_str()));
    // The selected bar carries handles on its ends: the middles of days tell where it stands.
    const auto day_middle = [&](int days) {
        return left + static_cast<LONG>(std::lround((days + 0.5) * day_px));
    };
    EXPECT_NE(GetPixel(dc, day_middle(0), y), gantt_bar)
        << "while the button is held the bar has left Monday";
    EXPECT_EQ(GetPixel(dc, day_middle(3), y), gantt_bar) << "and stands on Thursday; see " << png;
    EXPECT_EQ(GetPixel(dc, day_middle(11), y), gantt_bar) << "through the Monday after; see " << png;
    send(WM_LBUTTONUP, 0, MAKELPARAM(to, y));

    variant start, end;
    ASSERT_TRUE(works->GetProperty(thread, "Start", start));
    ASSERT_TRUE(works->GetProperty(thread, "End", end));
    EXPECT_EQ(start.GetDate(), vq_date(2027, 4, 8)) << "Thursday";
    EXPECT_EQ(end.GetDate(), vq_date(2027, 4, 19)) << "the eighth working day: Monday, past the weekend";
    send(WM_KEYDOWN, VK_ESCAPE, 0); // the bar no longer selected, without handles on its ends
    frame->draw(dc);
    EXPECT_TRUE(win32::detail::save_dc_png(dc, png.c_str()));
    EXPECT_EQ(planning::working_days_between(start.GetDate(), end.GetDate(),
                                             planning::Work_week::of_activity(works)),
              8);
    EXPECT_NEAR((bar_edges(dc, column, y).first - left) / day_px, 3, 0.15) << "see " << png;
    EXPECT_NEAR((bar_edges(dc, column, y).second - bar_edges(dc, column, y).first) / day_px, 12, 0.15)
        << "Thursday to Monday: twelve days of the calendar; see " << png;
    EXPECT_EQ(thread->undo_steps(), steps + 1) << "the drag is one step";
    ASSERT_TRUE(thread->undo());
    ASSERT_TRUE(works->GetProperty(thread, "End", end));
    EXPECT_EQ(end.GetDate(), vq_date(2027, 4, 14));
}

// Every attachment of a presentation is heard by the project's tools, the first set-up before it while
// the presentation has no general settings; undo and redo reach them only where the settings ask.
TEST_F(Activities_sheet, AnAttachmentRunsTheToolsAndUndoAndRedoWhereTheSettingsAsk) {
    Spreadsheet_frame* frame = show_new_project(12);
    ASSERT_NE(frame, nullptr);
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    using namespace kernel::script;
    std::vector<int> heard;
    Value tools;
    {
        Qarta_vm_commander vm;
        Name_space_builder b(vm.machine().ns());
        tools = make_sheet_tools(b, "AttachToolsForTest", 13, [&heard](int i, Script_machine&, Args) {
            // The group-attributes script is another test's.
            if (i != Table_tool_scripts::group_attributes)
                heard.push_back(i);
            return Value();
        });
    }
    // The project's own tools may have been set up by its modules: these stand in for them.
    const auto install_tools = [&tools] {
        Qarta_vm_commander vm;
        *vm.machine().global_slot("vorelTools") = tools;
    };
    // Modules of the project that set up their own tools run once, on the sheet's first attachment.
    ASSERT_TRUE(frame->open(activities, "Activities")) << frame->last_error();
    using S = General_spreadsheet_presentation_settings;
    ipointer<Presentation_contract> contract = activities_contract(activities);
    Presentation_resolver resolver(contract.get());
    Presentation_header* header = resolver.get_presentation_header();
    ASSERT_NE(header, nullptr);

    struct Case {
        bool without_settings;
        std::vector<int> heard;
    };
    const Case cases[] = {
        {false, {Table_tool_scripts::attach}},
        {true, {Table_tool_scripts::first_setup, Table_tool_scripts::attach}},
        {false, {Table_tool_scripts::attach}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "no settings " << c.without_settings);
        frame->close(); // the open contract keeps the settings it read
        if (c.without_settings)
            while (S* general = header->get_component<S>(S::type, 0)) {
                ASSERT_TRUE(header->remove_component(general));
                // Taken out, the settings are the remover's.
                if (!(general->flags & Presentation_component::flag_owned))
                    delete general;
            }
        heard.clear();
        install_tools();
        ASSERT_TRUE(frame->open(activities, "Activities")) << frame->last_error();
        EXPECT_EQ(heard, c.heard);
    }
    // Undo and redo reach the tools only where the settings' "Run Undo/Redo Callback" is set.
    constexpr int run_undo_redo_callback = 118;
    S* general = Presentation_resolver(contract.get()).peek_general_settings();
    ASSERT_NE(general, nullptr);
    for (const int on : {-1, 0, 1}) {
        if (on >= 0)
            general->add_expression_def_long(on, 0, run_undo_redo_callback);
        heard.clear();
        install_tools();
        frame->undo();
        frame->redo();
        const std::vector<int> expected =
            on == 1 ? std::vector<int>{Table_tool_scripts::undo, Table_tool_scripts::redo}
                    : std::vector<int>{};
        EXPECT_EQ(heard, expected) << on;
    }
    Qarta_vm_commander vm;
    *vm.machine().global_slot("vorelTools") = Value();
}

// A table that takes up a presentation becomes its sheet's viewer, puts the presentation's knob into the
// sheet, binds "Target" to the target item for the scripts run afterwards and answers its presenter's
// first refresh: the room left below the rows. Its presenter goes when a combo list is built anew (not
// when it only refreshes) or when the table goes; the sheet, held elsewhere, lives on without it.
TEST_F(Activities_sheet, AnAttachedTableIsItsSheetsViewerAndAnswersTheRoomLeftBelowItsRows) {
    ASSERT_NE(show_new_project(12), nullptr);
    qCollection* activities = doc->GetProjectItem()->get_collection("Activities");
    qItem* target = doc->GetProjectItem();
    struct Shown {
        ipointer<Presentation_contract> contract;
        std::unique_ptr<Presentation_resolver> resolver;
        ipointer<iData_set_spreadsheet> sheet;
        Data_set_spreadsheet_presenter_with_sensors* presenter = nullptr;
        std::unique_ptr<Data_sheet_paint_source> source;
        std::int32_t left = -1;
    };
    const auto attach = [&](Spreadsheet_table& table, Shown& shown) {
        shown.contract = activities_contract(activities);
        shown.resolver = std::make_unique<Presentation_resolver>(shown.contract.get());
        shown.sheet = shown.resolver->get_data_sheet();
        shown.presenter =
            static_cast<Data_set_spreadsheet_presenter_with_sensors*>(shown.resolver->get_presenter());
        ASSERT_TRUE(shown.sheet);
        ASSERT_NE(shown.presenter, nullptr);
        // The rows are collected before the table takes up the presentation.
        if (Data_set_worker_job* job = shown.resolver->get_running_collection()) {
            job->wait_completed();
            shown.presenter->take_collected_rows();
        }
        shown.source = std::make_unique<Data_sheet_paint_source>(shown.sheet.get(), shown.presenter->window(),
                                                                 shown.presenter->column_preset());
        Spreadsheet_table::Presentation_attachment a;
        a.source = shown.source.get();
        a.presenter = shown.presenter;
        a.target = target;
        table.set_view_origin(RECT{0, 0, 600, 500});
        table.on_view_resized(0, 0, 0);
        shown.left = table.attach_presentation(*shown.contract.get(), *shown.resolver, a);
    };
    const auto viewer = [](Spreadsheet_table& table) {
        return static_cast<h_target*>(static_cast<Tree_data_container*>(&table));
    };
    // What is left of a presenter the table let go of: nothing in the sheet, nothing in the contract.
    const auto presenter_gone = [](const Shown& shown) {
        EXPECT_EQ(shown.sheet->get_presenter(), nullptr);
        EXPECT_EQ(Presentation_resolver(shown.contract.get()).peek_presenter(), nullptr);
        EXPECT_TRUE(shown.sheet->set_data_cell_value(1, 1, variant(vq_string("x")))) << "the sheet lives on";
    };
    *kernel::script::Script_machine::current().global_slot("Target") = kernel::script::Value();

    Shown combo;
    {
        Spreadsheet_table table;
        attach(table, combo);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(combo.sheet->get_viewer(), viewer(table));
        EXPECT_NE(combo.sheet->get_slot(iData_set_spreadsheet::slot_knob), nullptr);
        EXPECT_EQ(combo.sheet->get_slot(iData_set_spreadsheet::slot_knob),
                  static_cast<h_target*>(combo.resolver->get_knob()));
        kernel::script::Value* bound = Qarta_vm_access().get_variable_ptr("Target");
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(kernel::binding::answered_item(*bound), target);
        // All twelve rows are in view: the room below the last one is what the refresh left.
        ASSERT_EQ(combo.presenter->row_count(), 12);
        const Sheet_geometry g = table.geometry();
        const std::int32_t rows = g.row_start(11) + g.row_height(11) - g.row_start(0);
        EXPECT_GT(combo.left, 1);
        EXPECT_EQ(combo.left, combo.presenter->row_room() - rows);

        Open_combo_request refreshing;
        refreshing.options = Open_combo_request::option_refresh;
        table.destroy_sheet_presenter(refreshing);
        EXPECT_EQ(combo.sheet->get_presenter(), static_cast<h_target*>(combo.presenter))
            << "a list that refreshes its parts keeps its presenter";
        table.destroy_sheet_presenter(Open_combo_request{});
        presenter_gone(combo);
        EXPECT_FALSE(table.is_attached()) << "the table shows no presenter that went";
    }
    Shown kept;
    {
        Spreadsheet_table table;
        attach(table, kept);
        ASSERT_FALSE(HasFatalFailure());
    }
    presenter_gone(kept);
    EXPECT_EQ(kept.sheet->get_slot(iData_set_spreadsheet::slot_knob), nullptr);
    EXPECT_EQ(kept.sheet->get_viewer(), nullptr) << "the sheet names no table that went";
    *kernel::script::Script_machine::current().global_slot("Target") = kernel::script::Value();
}

// A press a few pixels inside a cell's lower right corner picks the cell's row: rows and columns size
// from the row selector and the header, never from a cell's own borders.
TEST_F(Activities_sheet, APressByACellsCornerPicksItsRowAndSizesNothing) {
    Spreadsheet_frame* frame = show_new_project(30);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const std::int32_t name = name_column(table);
    ASSERT_GE(name, 0);
    const std::int32_t width = table.source()->column(name)->get_width();
    const Sheet_rect cell = table.cell_rect(name, 6);
    const LPARAM at = MAKELPARAM(cell.right - 7, cell.bottom - 2);
    EXPECT_EQ(table.hit_test(POINT{cell.right - 7, cell.bottom - 2}).code, sheet_hit_cell);
    send(WM_LBUTTONDOWN, MK_LBUTTON, at);
    send(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(presenter.state().active_row, 6);
    EXPECT_EQ(presenter.state().active_column, name);
    EXPECT_EQ(table.source()->column(name)->get_width(), width);
}

// A Gantt column's host is the table: its rows are the table's. Whose bars need more lanes asks its
// holder for a higher row: the sheet's row that shows the item takes the height, the other rows keep
// theirs, and an item no row shows changes nothing.
TEST_F(Activities_sheet, AGanttColumnsRowHeightRequestReachesTheRowThatShowsTheItem) {
    Spreadsheet_frame* frame = show_gantt_sheet(12);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    Graphics_container_holder* holder = table.graphics_cells().at(0).container->get_host();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder, table.graphics_container_holder()) << "the table hosts its drawings";
    EXPECT_EQ(Spreadsheet_table::hosting(*table.graphics_cells().at(0).container), &table);
    EXPECT_EQ(holder->get_container_rows(), &table.graphics_cells().rows());
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    qItem* third = presenter.item_at(2);
    ASSERT_NE(third, nullptr);
    const auto height = [&](std::int32_t row) {
        const Sheet_rect r = table.cell_rect(0, row);
        return r.bottom - r.top;
    };
    const int second = height(1), before = height(2);
    ASSERT_GT(before, 0);
    holder->set_container_row_height(static_cast<std::uint32_t>(third->get_handle()), before + 40);
    EXPECT_NEAR(height(2), before + 40, 1);
    EXPECT_EQ(height(1), second);
    holder->set_container_row_height(0x7FFFFFF0u, 300);
    EXPECT_NEAR(height(2), before + 40, 1) << "an item no row shows";
}

// Rows chosen in the sheet make its table the program's active selection container. When another
// container takes the selection, the sheet's rows lose their marks; a table that goes leaves the
// selection naming no container.
TEST_F(Activities_sheet, TheTableHoldsItsSheetsSelectionUntilAnotherContainerTakesIt) {
    Spreadsheet_frame* frame = show_new_project(4);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const std::int32_t name = name_column(table);
    ASSERT_GE(name, 0);
    iSelection_set& set = iSelection_set::instance();
    const Multiselection_container* container = &table;

    iData_set_spreadsheet* data_sheet = table.get_sheet();
    data_sheet->set_selection_flags(data_sheet->get_selection_flags() |
                                    iData_set_spreadsheet::selection_multi);
    presenter.click_cell(name, 1, false);
    presenter.click_cell(name, 3, true, Data_set_spreadsheet_presenter_with_sensors::click_add);
    ASSERT_EQ(presenter.selected_items().size(), 2u) << "the focused row and one more in the selection";
    EXPECT_EQ(set.active_container(), container);
    struct Chart final : Multiselection_container {
        void on_clear_selection() override {}
    } chart;
    focus_activator.clear_selection(&chart);
    EXPECT_TRUE(presenter.selected_items().empty()) << "no row keeps its mark";

    presenter.click_cell(name, 2, false);
    ASSERT_EQ(presenter.selected_items(), std::vector<qItem*>{presenter.item_at(2)});
    ASSERT_EQ(set.active_container(), container);
    close();
    EXPECT_EQ(set.active_container(), nullptr);
}

// The table asks its frame for the frame's rectangle and for conversions to and from the screen.
TEST_F(Activities_sheet, TheTableTakesItsFramesRectangleAndScreenPlaces) {
    Spreadsheet_frame* frame = show_new_project(2);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    RECT rect{};
    table.get_frame_rect(rect);
    EXPECT_TRUE(EqualRect(&rect, &table.client()));
    ASSERT_GT(rect.right, 0);
    table.get_frame_extent(rect);
    const RECT at_origin{0, 0, table.client().right - table.client().left,
                         table.client().bottom - table.client().top};
    EXPECT_TRUE(EqualRect(&rect, &at_origin));
    table.get_client_rect(rect);
    EXPECT_TRUE(EqualRect(&rect, &at_origin));

    RECT cell{10, 20, 30, 40};
    table.client_to_screen(cell);
    POINT corner{10, 20};
    ::ClientToScreen(frame->GetSafeHwnd(), &corner);
    EXPECT_EQ(cell.left, corner.x);
    EXPECT_EQ(cell.top, corner.y);
    EXPECT_EQ(cell.right - cell.left, 20);
    table.screen_to_client(cell);
    const RECT back{10, 20, 30, 40};
    EXPECT_TRUE(EqualRect(&cell, &back));

    // A table no frame holds answers its own room and moves nothing.
    Spreadsheet_table loose;
    loose.set_view_origin(RECT{5, 5, 105, 55});
    loose.on_view_resized(0, 0, 0);
    loose.get_frame_rect(rect);
    EXPECT_TRUE(EqualRect(&rect, &loose.client()));
    loose.get_client_rect(rect);
    const RECT loose_extent{0, 0, 100, 50};
    EXPECT_TRUE(EqualRect(&rect, &loose_extent));
    loose.client_to_screen(cell);
    EXPECT_TRUE(EqualRect(&cell, &back));
}

// A paste or a drop on a row lands in the Gantt drawing its rows show in, owned by the item the
// drawing shows (the top rows have no parent); below the rows it lands in the drawing with the id the
// kernel asks for, beside the focused activity.
TEST_F(Activities_sheet, APasteOnTheSheetFindsTheGanttDrawingItsRowsShowIn) {
    Spreadsheet_frame* frame = show_gantt_sheet(6);
    ASSERT_NE(frame, nullptr);
    Spreadsheet_table& table = frame->table();
    const Graphics_container& gantt = *table.graphics_cells().at(0).container;
    auto* shown = dynamic_cast<qItem*>(gantt.get_item());
    ASSERT_NE(shown, nullptr);
    const Graphics_container_array& drawings = table.graphics_container_array();
    EXPECT_EQ(drawings.current_container(), &gantt);
    EXPECT_EQ(drawings.mode_word(), static_cast<std::int32_t>(shown->get_handle()));

    Data_set_spreadsheet_presenter_with_sensors& presenter = *frame->table_presenter();
    const Sheet_rect second = table.cell_rect(name_column(table), 1);
    Clipboard_destination_info on_row;
    on_row.flags = Clipboard_destination_info::point;
    on_row.x = (second.left + second.right) / 2;
    on_row.y = (second.top + second.bottom) / 2;
    ASSERT_EQ(table.find_paste_target(0, on_row), 1);
    EXPECT_EQ(on_row.item, presenter.item_at(1));
    EXPECT_EQ(on_row.owner, shown);
    const auto* entry = static_cast<const Graphics_entry*>(on_row.graphics_entry);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->object, &gantt);
    EXPECT_EQ(entry->column, table.graphics_cells().at(0).first_column);

    // Below the rows: the drawing with the id, or none with another id; the focused activity either way.
    send(WM_KEYDOWN, VK_DOWN, 0);
    qItem* focused = presenter.get_focused_item();
    ASSERT_NE(focused, nullptr);
    struct Case {
        long id;
        const Graphics_container* found;
    };
    for (const Case c : {Case{gantt.get_id(), &gantt}, Case{gantt.get_id() + 1, nullptr}}) {
        Clipboard_destination_info below;
        ASSERT_EQ(presenter.find_graphics_for_focused_item(static_cast<std::uint32_t>(c.id), below), 1);
        EXPECT_EQ(below.item, focused);
        EXPECT_EQ(below.owner, shown);
        const auto* found = static_cast<const Graphics_entry*>(below.graphics_entry);
        EXPECT_EQ(found ? found->object : nullptr, c.found) << "id " << c.id;
    }
}

// In a Gantt sheet the header's menu offers the commands of the item its column's expression 60 names
// (here the project itself), and that item becomes the focused one; a column without the expression
// offers none.
TEST_F(Activities_sheet, AGanttHeadersMenuOffersTheCommandsOfTheItemItsColumnNames) {
    make_project(2);
    ASSERT_NO_FATAL_FAILURE(open_default_repository());
    ASSERT_TRUE(open());
    qItem* operation = qEngine_resources::instance().create_item(
        thread, qEngine_resources::instance().get_qtype("UserOperation"));
    ASSERT_NE(operation, nullptr);
    operation->setQString("OwnerType", vq_string(doc->GetProjectItem()->get_type()->GetName()));
    operation->setQString("Caption", vq_string("Del progetto"));
    operation->setQLong("Id", 7778);
    operation->setQLong("KindKey", 1);
    thread->commit_transaction();
    UOKernel::instance().InvalidateMenus();
    Document_host* before = Document_host::get();
    Menu_document_host host(doc);
    Document_host::install(&host);
    User_interface_settings& settings = User_interface_settings::instance();
    Spreadsheet_frame* frame = show_activities("Activities");
    ASSERT_NE(frame, nullptr);
    settings.set_vorel_only_setting(true);
    ASSERT_TRUE(frame->is_gantt_presentation());
    POINT header{-1, 5};
    for (int x = 0; x < width && header.x < 0; ++x)
        if (frame->table().hit_test(POINT{x, 5}).code & sheet_hit_header)
            header.x = x + 5;
    ASSERT_GE(header.x, 0);
    const int column = frame->table().hit_test(header).column;
    Column_preset_definition* preset = frame->table_presenter()->column_preset();
    ASSERT_TRUE(preset && preset->get_column(column));
    frame->set_menu_tracker([](HMENU, POINT, HWND) { return 0; });
    const auto item_commands = [&] {
        (void)frame->track_context_menu(header, header, nullptr);
        return std::ranges::count_if(frame->last_menu(),
                                     [](const Sheet_menu_entry& e) { return e.text == "Del progetto"; });
    };
    EXPECT_EQ(item_commands(), 0) << "no expression, no item";
    preset->get_column(column)->add_expression_set(vq_string("self"), 0, 60);
    EXPECT_EQ(item_commands(), 1) << "the project's operation";
    EXPECT_EQ(focus_activator.focused_object(), static_cast<h_target*>(doc->GetProjectItem()));
    settings.set_vorel_only_setting(false);
    Document_host::install(before);
}
