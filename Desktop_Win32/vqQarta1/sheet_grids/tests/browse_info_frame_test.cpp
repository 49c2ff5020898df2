// The symbol list popup: it lists the names that start with a prefix, moves with Up and Down only, and
// hands the focused name over once the key that chose it has been handled.
#include "sheet_grids/Browse_info_frame.h"
#include "sheet_grids/Browse_info_grid.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/Spreadsheet_manipulator_knob.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"
#include "sheet_view/Sheet_own_presentation.h"
#include "sheet_view/Spreadsheet_frame.h"
#include "sheet_view/Spreadsheet_painter.h"

#include "mfc/afx_wnd.h"
#include "vqcore/counted_ptr.h"
#include "vqcore/update_request.h"
#include "vqkernel/browse_symbols.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> listed(Browse_info_frame& frame) {
    std::vector<std::string> names;
    for (int r = 1; r <= frame.row_count(); ++r)
        names.push_back(frame.grid().GetDisplayText(2, r));
    return names;
}

// The browse window's grid is a spreadsheet control in every operation, and reaches its window's host
// through the host's own reference, which the host may let go.
TEST(BrowseInfoGrid, IsASpreadsheetControlThatReachesItsHostThroughTheHostsReference) {
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, "browse", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    Browse_info_host* reference = nullptr;
    {
        Browse_info_grid grid(&reference, nullptr);
        EXPECT_TRUE(grid.has_host_reference());
        EXPECT_EQ(grid.host(), nullptr) << "the host let its reference go";
        EXPECT_EQ(grid.owner_window(), nullptr);
        ASSERT_TRUE(grid.Create(&parent, RECT{0, 0, 300, 200}, 1, Spreadsheet_control::window_style));
        char name[64] = {};
        ::GetClassNameA(grid.GetSafeHwnd(), name, sizeof name);
        EXPECT_STREQ(name, "SpreadsheetWndClass");
        EXPECT_EQ(::SendMessageA(grid.GetSafeHwnd(), WM_GETDLGCODE, 0, 0), 0x1002087);
        const ipointer<iData_set_spreadsheet> bare(new iData_set_spreadsheet());
        Spreadsheet_control& control = grid;
        EXPECT_EQ(control.set_presentation(bare.get()), 0) << "a sheet without columns shows nothing";
    }
    EXPECT_FALSE(Browse_info_grid(nullptr, nullptr).has_host_reference());
    parent.DestroyWindow();
}

// A browse window's grid over a table of its own with a Name column.
class BrowseInfoGridOverATable : public ::testing::Test {
protected:
    void SetUp() override {
        install_data_set_spreadsheet_presenter_factory();
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "browse", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
        ASSERT_TRUE(grid.Create(&parent, RECT{0, 0, 300, 200}, 1, Spreadsheet_control::window_style));
        table->add_column("col_name", vq_string("Name"), 2000, 1);
    }
    CWnd parent;
    Browse_info_grid grid{nullptr, nullptr};
    const ipointer<iTable_spreadsheet> table{new iTable_spreadsheet()};
};

// A table of rows of its own (the browse window's, an editor's pane) shows in the control in the
// table's columns, with the rows it holds, and a refill brings the rows added since.
TEST_F(BrowseInfoGridOverATable, ShowsATableOfItsOwnRowsInTheTablesColumns) {
    table->add_column("col_kind", vq_string("Kind"), 1500, 1);
    const auto add_row = [&](const char* name, const char* kind) {
        const int row = table->get_table_rows_count();
        ASSERT_NE(table->insert_row(row), nullptr);
        table->set_value(0, row, variant(name));
        table->set_value(1, row, variant(kind));
    };
    add_row("Activities", "collection");
    add_row("Name", "attribute");
    add_row("Duration", "attribute");

    Spreadsheet_control& control = grid;
    ASSERT_EQ(control.set_presentation(table.get()), 1) << control.frame().last_error();
    ASSERT_TRUE(control.frame().is_open());
    Sheet_paint_source* shown = control.frame().table().source();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->column_count(), 2);
    EXPECT_EQ(shown->caption_text(1), "Kind");
    ASSERT_EQ(shown->row_count(), 3) << "the table's rows are not shown";
    EXPECT_EQ(shown->cell_value(0, 2).ToString().str(), "Duration");
    EXPECT_EQ(shown->cell_value(1, 0).ToString().str(), "collection");

    add_row("Start", "attribute");
    control.frame().refill_rows(0);
    shown = control.frame().table().source();
    ASSERT_EQ(shown->row_count(), 4);
    EXPECT_EQ(shown->cell_value(0, 3).ToString().str(), "Start");

    // Shown again (a refilled table handed over anew), it shows its rows once more.
    ASSERT_EQ(control.set_presentation(table.get()), 1) << control.frame().last_error();
    shown = control.frame().table().source();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->row_count(), 4);
}

// A table whose presenter slot holds a presenter of its own (an editor's pane): what the frame paints
// from and hands the current cell's moves to.
class Self_presenting_table : public h_target,
                              public Sheet_own_presentation,
                              public Sheet_paint_source,
                              public Sheet_table_presenter {
public:
    explicit Self_presenting_table(iTable_spreadsheet& table) : m_table(table) {}
    Sheet_paint_source* paint_source() override { return this; }
    Sheet_table_presenter* table_presenter() override { return this; }

    std::int32_t column_count() const override { return m_table.get_table_columns_count(); }
    Column_definition* column(std::int32_t index) override {
        return m_table.get_column_preset().get_column(index);
    }
    std::int32_t row_count() const override { return m_table.get_table_rows_count(); }
    const Tree_data_item* row_record(std::int32_t row) override { return m_table.get_row_entry(row); }
    std::int32_t row_height(std::int32_t) override { return 450; }
    variant cell_value(std::int32_t column, std::int32_t row) override {
        ++values_read;
        return m_table.get_value(column, row);
    }

    State state() const override {
        State s;
        s.active_row = m_row;
        return s;
    }
    void on_view_size_changed(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    bool execute_navigation_command(std::uint32_t word) override {
        moves.push_back(word >> 24);
        return true;
    }
    bool is_cell_editable(std::int32_t, std::int32_t) override { return false; }
    void toggle_check_cell(std::int32_t, std::int32_t) override {}
    void select_cell(std::int32_t, std::int32_t row, bool, std::uint32_t) override { m_row = row; }
    bool set_cell_value(std::int32_t, std::int32_t, const variant&) override { return false; }
    void set_column_width(int, std::int32_t) override {}
    std::int32_t scroll_rows(int, std::int32_t) override { return 0; }
    std::int32_t row_bar_position() const override { return 0; }
    std::int32_t row_bar_page() const override { return 10000; }

    int values_read = 0;
    std::vector<std::uint32_t> moves; // navigation words' command bytes

private:
    iTable_spreadsheet& m_table;
    std::int32_t m_row = 0;
};

// Such a table is shown through its own presenter and paint source: the frame paints its rows from it
// and hands it the keys' moves, and the sheet keeps its presenter, data window and sensors matrix.
TEST_F(BrowseInfoGridOverATable, ShowsATableThatPresentsItselfThroughItsOwnPresenter) {
    for (const char* name : {"Activities", "Name"}) {
        const int row = table->get_table_rows_count();
        ASSERT_NE(table->insert_row(row), nullptr);
        table->set_value(0, row, variant(name));
    }
    const ipointer<Self_presenting_table> own(new Self_presenting_table(*table.get()));
    table->set_slot(iData_set_spreadsheet::slot_presenter, own.get());

    Spreadsheet_control& control = grid;
    ASSERT_EQ(control.set_presentation(table.get()), 1) << control.frame().last_error();
    EXPECT_EQ(control.frame().table().source(), static_cast<Sheet_paint_source*>(own.get()));
    EXPECT_EQ(control.frame().table().presenter(), static_cast<Sheet_table_presenter*>(own.get()));
    EXPECT_EQ(control.frame().table_presenter(), nullptr) << "no stock presenter was made";
    EXPECT_EQ(table->get_presenter(), own.get()) << "the sheet's presenter was replaced";
    EXPECT_EQ(table->get_slot(iData_set_spreadsheet::slot_data_window), nullptr);
    EXPECT_EQ(table->get_slot(iData_set_spreadsheet::slot_sensors_matrix), nullptr);
    EXPECT_EQ(control.frame().table().header_depth(), Spreadsheet_table::default_header_depth)
        << "the sheet has the table's own header band, not a drop-down list's";

    ::InvalidateRect(control.GetSafeHwnd(), nullptr, FALSE);
    ::UpdateWindow(control.GetSafeHwnd());
    win32::pump_messages();
    EXPECT_GT(own->values_read, 0) << "the rows were not painted from the table's own source";
    ::SendMessageA(control.GetSafeHwnd(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(own->moves, (std::vector<std::uint32_t>{0x08})) << "the Down key did not reach the presenter";

    // The registry's maker, asked for such a sheet, leaves it as it is.
    const ipointer<Presentation_contract> contract(new Presentation_contract());
    contract->set_data_sheet(table.get());
    EXPECT_EQ(Presentation_resolver(contract.get()).get_presenter(), nullptr);
    EXPECT_EQ(table->get_presenter(), own.get());
    EXPECT_EQ(table->get_slot(iData_set_spreadsheet::slot_data_window), nullptr);
}

// The editors' panes are made through the maker the grids install: a spreadsheet control in the
// editor's window that shows the table it is handed, gone with its holder.
TEST(SpreadsheetControlMaker, MakesAPaneThatIsASpreadsheetControlShowingItsTable) {
    install_data_set_spreadsheet_presenter_factory();
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, "editor", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    const RECT rect{10, 20, 210, 120};
    set_spreadsheet_control_maker(nullptr);
    EXPECT_EQ(make_spreadsheet_control(parent.GetSafeHwnd(), rect, 5, Spreadsheet_control::window_style),
              nullptr)
        << "a pane was made with no maker installed";
    install_spreadsheet_control_maker();
    std::unique_ptr<Spreadsheet_control_pane> pane =
        make_spreadsheet_control(parent.GetSafeHwnd(), rect, 5, Spreadsheet_control::window_style);
    ASSERT_NE(pane, nullptr);
    EXPECT_NE(dynamic_cast<Spreadsheet_control*>(pane.get()), nullptr);
    const HWND window = pane->hwnd();
    char name[64] = {};
    ::GetClassNameA(window, name, sizeof name);
    EXPECT_STREQ(name, "SpreadsheetWndClass");
    EXPECT_EQ(::GetParent(window), parent.GetSafeHwnd());
    EXPECT_EQ(::GetDlgCtrlID(window), 5);
    RECT placed{};
    ::GetWindowRect(window, &placed);
    ::MapWindowPoints(nullptr, parent.GetSafeHwnd(), reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, rect.left);
    EXPECT_EQ(placed.bottom, rect.bottom);

    const ipointer<iTable_spreadsheet> table(new iTable_spreadsheet());
    table->add_column("col_name", vq_string("Name"), 2000, 1);
    ASSERT_NE(table->insert_row(0), nullptr);
    table->set_value(0, 0, variant("Activities"));
    ASSERT_EQ(pane->set_presentation(table.get(), nullptr), 1) << pane->frame().last_error();
    ASSERT_NE(pane->frame().table().source(), nullptr);
    EXPECT_EQ(pane->frame().table().source()->row_count(), 1);
    pane.reset();
    EXPECT_FALSE(::IsWindow(window)) << "the pane's window outlived it";
}

// A knob that keeps the codes of the commands it is handed, and with whom.
class Recording_knob : public Spreadsheet_manipulator_knob {
public:
    std::int32_t update_content(std::uint32_t, Update_content_commands* commands,
                                User_assistance_interface* frame, std::int32_t) override {
        while (std::unique_ptr<Update_content_command> command = commands->take_first())
            codes.push_back(command->code());
        frames.push_back(frame);
        return 1;
    }
    std::vector<std::uint32_t> codes;
    std::vector<User_assistance_interface*> frames;
};

// The refresh commands posted to a control are its knob's, all but the control's own publishing of
// the selected item; a control that shows no knob's presentation lets them go.
TEST(SpreadsheetControlCommands, HandsThePostedCommandsToTheKnobOfItsPresentation) {
    install_data_set_spreadsheet_presenter_factory();
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, "editor", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    Spreadsheet_control control;
    ASSERT_TRUE(control.Create(&parent, RECT{0, 0, 200, 100}, 3, Spreadsheet_control::window_style));
    User_assistance_interface& target = control;
    const auto post = [&](std::initializer_list<std::uint32_t> codes) {
        Update_content_commands commands(&target);
        for (const std::uint32_t code : codes)
            commands.add_command(code);
        return target.update_content(0, &commands);
    };
    EXPECT_EQ(post({0x2000, Spreadsheet_control::code_publish_item}), 0) << "no knob took them";

    const ipointer<iTable_spreadsheet> table(new iTable_spreadsheet());
    table->add_column("col_name", vq_string("Name"), 2000, 1);
    const ipointer<Recording_knob> knob(new Recording_knob());
    ASSERT_EQ(control.set_presentation(table.get(), knob.get()), 1) << control.frame().last_error();
    EXPECT_EQ(post({0x2000, Spreadsheet_control::code_publish_item, 0x10000}), 1);
    EXPECT_EQ(knob->codes, (std::vector<std::uint32_t>{0x2000, 0x10000}));
    ASSERT_EQ(knob->frames.size(), 1u);
    EXPECT_EQ(knob->frames[0], &target) << "the knob is told the control, its commands' target";
    // Publishing alone stays the control's: the knob is not asked.
    EXPECT_EQ(post({Spreadsheet_control::code_publish_item}), 0);
    EXPECT_EQ(knob->frames.size(), 1u);
}

TEST(BrowseInfoFrame, ListsTheNamesStartingWithThePrefixAndHandsTheChosenOneOver) {
    Browse_info_frame frame;
    ASSERT_TRUE(frame.create(RECT{50, 50, 650, 250}));
    frame.set_entries({{1, "MsgBox"}, {2, "Mid"}, {1, "Left"}, {3, "mod"}});
    struct Case {
        const char* prefix;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"  \tmi", {"Mid"}},
        {"M", {"MsgBox", "Mid", "mod"}},
        {"", {"MsgBox", "Mid", "Left", "mod"}},
        {"zz", {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(frame.fill_filtered(k.prefix), !k.names.empty()) << k.prefix;
        EXPECT_EQ(listed(frame), k.names) << "prefix '" << k.prefix << "'";
        EXPECT_EQ(frame.sheet()->GetActiveRange().row2, std::max<int>(static_cast<int>(k.names.size()), 1));
    }

    std::vector<std::string> chosen;
    frame.set_handler([&](const std::string& text) { chosen.push_back(text); });
    frame.fill_filtered("m");
    frame.activate();
    EXPECT_EQ(frame.grid().GetFocusCell().x, 2);
    frame.grid().OnGridKeyDown(VK_DOWN, 1, 0);
    frame.grid().OnGridKeyDown(VK_END, 1, 0); // other keys do nothing
    frame.grid().OnGridChar('x');
    EXPECT_FALSE(frame.grid().IsEditing());
    frame.grid().OnGridKeyDown(VK_RETURN, 1, 0);
    EXPECT_TRUE(chosen.empty()) << "the name goes over after the key was handled";
    win32::pump_messages();
    EXPECT_EQ(chosen, (std::vector<std::string>{"Mid"}));

    const RECT third = frame.grid().GetCellRect(2, 3);
    frame.grid().OnGridLButtonDblClk(0, POINT{third.left + 5, third.top + 5});
    win32::pump_messages();
    EXPECT_EQ(chosen.back(), "mod");
}

// The routine a header before the caret names, and the owner's type of a method.
class BrowseInfoFrameHeaders : public Kernel_fixture {};

TEST_F(BrowseInfoFrameHeaders, TheHeaderBeforeTheCaretNamesTheRoutine) {
    kernel::script::Script_namespace ns;
    ns.add_module("V", "method Activity::Check(n)\n"
                       "begin\n"
                       "  Down(n)\n"
                       "end method\n"
                       "function Down(n)\n"
                       "  return n\n"
                       "end function\n");
    Browse_info_frame frame;
    frame.set_symbols(std::make_shared<Browse_symbols>(ns));
    struct Case {
        const char* text;
        const char* type;
        const char* routine;
        const char* rest;
    } const cases[] = {
        {"function Down(n)\n  ret", "", "Down", ""},
        {"  \tfunction down", "", "Down", ""},
        {"' a note\nfunction Down", "", "", ""},
        {"method activity::check(n)\npre: n > 0\nbegin\n  Do", "Activity", "Check", " > 0\nbegin\n  Do"},
        {"method Nobody::Check(n)", "", "", ""},
        {"x = Down(1)", "", "", ""},
        {"\"function Down\"", "", "", ""},
        {"\nfunction Down", "", "", ""},
    };
    for (const Case& c : cases) {
        Symbol_info* type = nullptr;
        Symbol_info* routine = nullptr;
        const std::string rest = frame.parse_caret_text(c.text, &type, &routine);
        EXPECT_EQ(type ? type->get_name() : std::string(), c.type) << c.text;
        EXPECT_EQ(routine ? routine->get_name() : std::string(), c.routine) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

} // namespace
