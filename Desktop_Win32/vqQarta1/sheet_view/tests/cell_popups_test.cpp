// The popups a cell is changed with: where they open, what a colour or date pick writes, the choice
// list's keys, and real drop-downs opened from the table by a key or a click, driven with the user's
// input while their own loop runs.
#include "sheet_view/Sheet_cell_popups.h"
#include "sheet_view/Sheet_choice_list.h"
#include "sheet_view/Sheet_typing_choices.h"
#include "sheet_view/Spreadsheet_table.h"

#include "sheet_fixture.h"
#include "table_steps.h"

#include "controls/Calendar_ctrl.h"
#include "controls/Color_ctrl.h"

#include "mfc/afx_wnd.h"
#include "vqcore/vq_date.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(SheetPopupPlacement, ThePopupGoesBesideTheCellByTheSheetsOrientation) {
    struct Case {
        const char* what;
        int kind;
        bool placed;
        POINT at;
    };
    // A cell given with its corners swapped is taken normalised: (10, 20) to (110, 40).
    const Sheet_rect cell{110, 40, 10, 20};
    const SIZE popup{50, 30};
    const Case cases[] = {
        {"rows down: below, right-aligned", 2, true, {60, 40}},
        {"rows up: above, right-aligned", 3, true, {60, -10}},
        {"columns leftwards: left of the cell", 4, true, {-40, 20}},
        {"columns rightwards: right of the cell", 5, true, {110, 20}},
        {"an unknown kind is not placed", 7, false, {-1, -1}},
    };
    for (const Case& c : cases) {
        POINT at{-1, -1};
        EXPECT_EQ(sheet_popup_origin(c.kind, cell, popup, at), c.placed) << c.what;
        EXPECT_EQ(at.x, c.at.x) << c.what;
        EXPECT_EQ(at.y, c.at.y) << c.what;
    }
}

TEST(SheetPopupValues, AColourIsReadFromAndWrittenIntoTheCellsKindOfValue) {
    struct Case {
        const char* what;
        variant current;
        COLORREF start;
        std::uint32_t written_type;
    };
    const Case cases[] = {
        {"no value: a fresh integer", variant(), 0, variant::vt_long},
        {"an integer", variant(0x00FF00), 0x00FF00, variant::vt_long},
        {"a number by its whole value", variant(vq_number(255.7)), 255, variant::vt_number},
        {"a text by its leading digits, written back as an integer", variant("4210752 grey"), 4210752,
         variant::vt_long},
        {"a date stands for no colour and takes an integer", variant(vq_date(2027, 3, 1)), 0,
         variant::vt_long},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sheet_colour_of(c.current), c.start) << c.what;
        const variant written = sheet_colour_value(c.current, RGB(10, 20, 30));
        EXPECT_EQ(written.GetType(), c.written_type) << c.what;
        EXPECT_EQ(written.ToLong(), static_cast<long>(RGB(10, 20, 30))) << c.what;
    }
}

TEST(SheetPopupKinds, EachCellTypeOpensItsPopup) {
    EXPECT_EQ(sheet_popup_kind(cell_date), Sheet_popup_kind::date);
    EXPECT_EQ(sheet_popup_kind(cell_color), Sheet_popup_kind::colour);
    for (std::uint8_t t : {cell_combobox, cell_pattern, cell_sline, cell_windows_line, cell_bitmap, cell_font,
                           cell_dictionary_box})
        EXPECT_EQ(sheet_popup_kind(t), Sheet_popup_kind::choice) << int(t);
    for (std::uint8_t t : {cell_text, cell_checkbox, cell_tree, cell_graphics, cell_numbering})
        EXPECT_EQ(sheet_popup_kind(t), Sheet_popup_kind::none) << int(t);
}

TEST(SheetChoiceList, KeysAndLettersMoveTheHighlight) {
    Sheet_choice_list list;
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i)
        names.push_back("Zone " + std::to_string(i));
    names[5] = "north";
    names[20] = "Nord-est";
    list.set_choices(names, 3);
    struct Step {
        const char* what;
        std::function<void()> act;
        std::int32_t selected;
    };
    const Step steps[] = {
        {"Down", [&] { list.on_key(VK_DOWN); }, 4},
        {"Up", [&] { list.on_key(VK_UP); }, 3},
        {"a letter goes to the next choice starting with it, any case", [&] { list.on_char('N'); }, 5},
        {"the same letter again goes on", [&] { list.on_char('n'); }, 20},
        {"and wraps round", [&] { list.on_char('n'); }, 5},
        {"a letter no choice starts with keeps the highlight", [&] { list.on_char('q'); }, 5},
        {"Page Down moves by a page", [&] { list.on_key(VK_NEXT); }, 5 + Sheet_choice_list::visible_rows - 1},
        {"End", [&] { list.on_key(VK_END); }, 29},
        {"Down stops at the last", [&] { list.on_key(VK_DOWN); }, 29},
        {"Home", [&] { list.on_key(VK_HOME); }, 0},
        {"Up stops at the first", [&] { list.on_key(VK_UP); }, 0},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(list.selected(), s.selected) << s.what;
        EXPECT_LE(list.top(), list.selected()) << s.what << ": the highlight stays in view";
        EXPECT_GT(list.top() + Sheet_choice_list::visible_rows, list.selected()) << s.what;
    }
    list.on_key(VK_END);
    EXPECT_EQ(list.choice_at(POINT{10, 1 + 2 * Sheet_choice_list::row_height + 3}), list.top() + 2);
    EXPECT_EQ(list.choice_at(POINT{10, 1 + Sheet_choice_list::visible_rows * Sheet_choice_list::row_height}),
              -1)
        << "below the last row shown";
    EXPECT_EQ(list.size_for(40).cx, Sheet_choice_list::narrowest);
    EXPECT_EQ(list.size_for(1000).cx, Sheet_choice_list::widest);
}

// ---- drop-downs from the table ---------------------------------------------------------------------------

// Input goes where the pointer and focus are when it is given, so a test gives it once the popup shows:
// from a timer that first fires inside the popup's own loop.
std::function<void()> g_user;

void CALLBACK play_user(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    if (g_user)
        g_user();
}

void press(UINT key) {
    win32::inject_key(key, true);
    win32::inject_key(key, false);
}

// A popup that missed the user's input is left by a click outside it after a while, so the test fails
// instead of waiting for ever.
bool g_gave_up = false;
UINT_PTR g_give_up = 0;

void CALLBACK give_up(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    g_give_up = 0;
    g_gave_up = true;
    win32::inject_click(2, 2);
}

void when_open(std::function<void()> user) {
    g_user = std::move(user);
    ::SetTimer(nullptr, 0, 10, play_user);
    if (g_give_up == 0)
        g_give_up = ::SetTimer(nullptr, 0, 3000, give_up);
}

// Writes what the table hands over into the sheet and offers the locations as choices.
class Choice_presenter : public Sheet_table_presenter, public Sheet_choice_presenter {
public:
    explicit Choice_presenter(sheet_test::Memory_sheet& s) : sheet(s) {}
    State state() const override { return st; }
    void on_view_size_changed(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    bool execute_navigation_command(std::uint32_t) override { return true; }
    bool is_cell_editable(std::int32_t, std::int32_t) override { return editable; }
    void toggle_check_cell(std::int32_t, std::int32_t) override {}
    void select_cell(std::int32_t column, std::int32_t row, bool, std::uint32_t) override {
        st.active_column = column;
        st.active_row = row;
    }
    bool set_cell_value(std::int32_t column, std::int32_t row, const variant& value) override {
        sheet.set(column, row, value);
        handed.push_back(value);
        return true;
    }
    void set_column_width(std::int32_t, std::int32_t) override {}
    std::int32_t scroll_rows(int, std::int32_t) override { return 0; }
    std::int32_t row_bar_position() const override { return 0; }
    std::int32_t row_bar_page() const override { return 10000; }

    bool fill_choices(std::int32_t column, std::int32_t, Sheet_choice_request& request) override {
        if (column == without_list)
            return false;
        request.choices = {"North yard", "South yard", "East gate"};
        request.selected = 0;
        request.write_choice = write_choice;
        request.filter_while_typing = filtered;
        return true;
    }
    void apply_choice(std::int32_t, std::int32_t, const Sheet_choice_request& request) override {
        applied.push_back(request.chosen);
    }

    sheet_test::Memory_sheet& sheet;
    State st{0, 0, 0, 0};
    std::int32_t without_list = -1;
    bool filtered = false; // the dictionary box is typed into, its list following the word
    bool editable = true;
    bool write_choice = true;
    std::vector<variant> handed;
    std::vector<std::int32_t> applied;
};

class SheetPopupDropDown : public ::testing::Test {
public:
    enum { name, start, location, colour, keyword };
    void SetUp() override {
        sheet.add_column("Name", 3000, cell_text);
        sheet.add_column("Start", 2500, cell_date);
        sheet.add_column("Location", 3000, cell_combobox);
        sheet.add_column("Colour", 1500, cell_color);
        sheet.add_column("Keyword", 1500, cell_dictionary_box);
        presenter.without_list = keyword;
        for (int r = 0; r < 4; ++r) {
            sheet.add_row();
            sheet.set(name, r, variant(("Activity " + std::to_string(r)).c_str()));
            sheet.set(start, r, variant(vq_date(2027, 3, 1 + r)));
            sheet.set(colour, r, variant(static_cast<int>(RGB(200, 0, 0))));
        }
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "sheet", WS_POPUP | WS_VISIBLE, 50, 50, 600, 300, nullptr, nullptr));
        ::SetFocus(host.m_hWnd);
        table = std::make_unique<Spreadsheet_table>();
        table->hooks().message = [this](const std::string& m) { messages.push_back(m); };
        table->set_view_origin(RECT{0, 0, 600, 300});
        table->on_view_resized(0, 0, 0);
        table->attach(&sheet, &presenter);
    }
    void TearDown() override {
        EXPECT_FALSE(g_gave_up) << "a popup did not get the user's input";
        if (g_give_up != 0)
            ::KillTimer(nullptr, g_give_up);
        g_give_up = 0;
        g_gave_up = false;
        g_user = nullptr;
        table.reset();
        host.DestroyWindow();
        win32::pump_messages();
    }
    void focus(std::int32_t column, std::int32_t row) { presenter.st = {row, column, 0, 0}; }
    // The screen point of a client point of the table.
    POINT screen(POINT p) const {
        ::ClientToScreen(host.m_hWnd, &p);
        return p;
    }
    POINT centre(std::int32_t column, std::int32_t row) const {
        const Sheet_rect r = table->cell_rect(column, row);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // sheet_test::in_table_steps over the fixture's table.
    void in_steps(std::vector<std::function<void()>> steps) {
        sheet_test::in_table_steps([this] { return table.get(); }, std::move(steps));
    }

    sheet_test::Memory_sheet sheet;
    Choice_presenter presenter{sheet};
    CWnd host;
    sheet_test::Assistant_stand_in assistant; // a click that wrongly armed the editor shows
    std::unique_ptr<Spreadsheet_table> table;
    std::vector<std::string> messages;
};

TEST_F(SheetPopupDropDown, ASpaceOnADateOpensTheCalendarAndItsPickGoesIn) {
    focus(start, 1);
    when_open([] {
        press(VK_RIGHT);
        press(VK_RETURN);
    });
    EXPECT_TRUE(table->on_char(' ', {}));
    ASSERT_EQ(presenter.handed.size(), 1u);
    EXPECT_EQ(presenter.handed[0].GetType(), variant::vt_date);
    EXPECT_EQ(presenter.handed[0].GetDate().GetDatePart(), vq_date(2027, 3, 3).GetDatePart());
    EXPECT_EQ(::GetFocus(), host.m_hWnd) << "the focus is back on the sheet";

    // Escape leaves the cell as it was.
    when_open([] { press(VK_ESCAPE); });
    EXPECT_TRUE(table->on_char(' ', {}));
    EXPECT_EQ(presenter.handed.size(), 1u);
}

TEST_F(SheetPopupDropDown, AClickOnTheCurrentDateOpensTheCalendarNotTheTextEditor) {
    focus(start, 1);
    ASSERT_EQ(table->hit_test(centre(start, 1)).code, sheet_hit_date);
    when_open([] {
        press(VK_LEFT);
        press(VK_RETURN);
    });
    ::SetCapture(host.m_hWnd);
    table->on_left_button_down(centre(start, 1), {});
    ASSERT_EQ(presenter.handed.size(), 1u);
    EXPECT_EQ(presenter.handed[0].GetType(), variant::vt_date);
    EXPECT_EQ(presenter.handed[0].GetDate().GetDatePart(), vq_date(2027, 3, 1).GetDatePart());
    EXPECT_FALSE(Ascii_editor_delayed_runner::instance().is_armed()) << "no text edit follows the pick";
    EXPECT_FALSE(table->is_editing());

    // A date that is not the current cell is only selected; a read-only one neither opens nor edits.
    EXPECT_EQ(table->hit_test(centre(start, 3)).code, sheet_hit_cell);
    presenter.editable = false;
    EXPECT_EQ(table->hit_test(centre(start, 1)).code, sheet_hit_cell);
    table->on_left_button_down(centre(start, 1), {});
    EXPECT_EQ(presenter.handed.size(), 1u);
    EXPECT_FALSE(Ascii_editor_delayed_runner::instance().is_armed());
}

// A popup object of the test's own, so that the test can find the popup's window.
TEST_F(SheetPopupDropDown, AClickOnTheCurrentColourCellOpensTheGridAndAPickedColourGoesIn) {
    Sheet_cell_popups popups;
    table->hooks().popup = [&](Spreadsheet_table& t, std::int32_t c, std::int32_t r, const Sheet_rect& cell,
                               char32_t seed) { return popups.open(t, host.m_hWnd, c, r, cell, seed); };
    focus(colour, 2);
    EXPECT_EQ(table->hit_test(centre(colour, 2)).code, sheet_hit_color);
    Color_ctrl* grid = popups.colour();
    ASSERT_NE(grid, nullptr);
    // The first colour of the grid's second row.
    POINT second_row{grid->layout().grid.left + grid->layout().cell_width / 2,
                     grid->layout().grid.top + grid->layout().cell_height + grid->layout().gap +
                         grid->layout().cell_height / 2};
    ASSERT_EQ(grid->cell_at(second_row), grid->layout().columns);
    when_open([&] {
        POINT p = second_row;
        ::ClientToScreen(grid->m_hWnd, &p);
        win32::inject_click(p.x, p.y);
    });
    // The sheet's window takes the mouse on a press, as the frame does.
    ::SetCapture(host.m_hWnd);
    table->on_left_button_down(centre(colour, 2), {});
    ASSERT_EQ(presenter.handed.size(), 1u);
    EXPECT_EQ(presenter.handed[0].GetType(), variant::vt_long);
    EXPECT_EQ(static_cast<COLORREF>(presenter.handed[0].GetLong()),
              Color_ctrl::standard_colors()[static_cast<std::size_t>(grid->layout().columns)].color);
    EXPECT_TRUE(messages.empty());

    // Escape leaves the grid and the cell keeps its colour.
    when_open([] { press(VK_ESCAPE); });
    table->on_left_button_down(centre(colour, 2), {});
    EXPECT_EQ(presenter.handed.size(), 1u);

    // A read-only cell opens nothing and takes nothing.
    presenter.editable = false;
    EXPECT_EQ(table->hit_test(centre(colour, 2)).code, sheet_hit_cell);
    EXPECT_FALSE(popups.open(*table, host.m_hWnd, colour, 2, table->cell_rect(colour, 2), 0));
    EXPECT_EQ(presenter.handed.size(), 1u);
}

TEST_F(SheetPopupDropDown, ALetterOnAComboOpensItsListSeededAndEnterTakesTheChoice) {
    focus(location, 0);
    when_open([] { press(VK_RETURN); });
    EXPECT_TRUE(table->on_char('s', {}));
    ASSERT_EQ(presenter.handed.size(), 1u);
    EXPECT_EQ(std::string(presenter.handed[0].ToString().str()), "South yard");
    EXPECT_EQ(presenter.applied, std::vector<std::int32_t>{1});

    // Escape leaves the list; nothing is written or applied.
    when_open([] { press(VK_ESCAPE); });
    EXPECT_TRUE(table->on_char('e', {}));
    EXPECT_EQ(presenter.handed.size(), 1u);
    EXPECT_EQ(presenter.applied.size(), 1u);
}

TEST_F(SheetPopupDropDown, AClickPicksFromTheListAndOnlyOneListRunsAtATime) {
    Sheet_cell_popups popups;
    table->hooks().popup = [&](Spreadsheet_table& t, std::int32_t c, std::int32_t r, const Sheet_rect& cell,
                               char32_t seed) { return popups.open(t, host.m_hWnd, c, r, cell, seed); };
    focus(location, 1);
    presenter.write_choice = false;
    bool second_opened = true;
    when_open([&] {
        second_opened = popups.open(*table, host.m_hWnd, location, 2, table->cell_rect(location, 2), 0);
        Sheet_choice_list* list = popups.choice_list();
        POINT p{20, 1 + 2 * Sheet_choice_list::row_height + Sheet_choice_list::row_height / 2};
        ::ClientToScreen(list->m_hWnd, &p);
        win32::inject_click(p.x, p.y);
    });
    EXPECT_EQ(table->hit_test(centre(location, 1)).code, sheet_hit_combobox);
    ::SetCapture(host.m_hWnd);
    table->on_left_button_down(centre(location, 1), {});
    EXPECT_FALSE(second_opened);
    EXPECT_TRUE(presenter.handed.empty()) << "the presenter asked for the choice not to be written";
    EXPECT_EQ(presenter.applied, std::vector<std::int32_t>{2});
}

TEST_F(SheetPopupDropDown, ADictionaryBoxWithNothingToPickIsTypedInto) {
    focus(keyword, 1);
    in_steps({[&] { EXPECT_TRUE(table->on_char('k', {})); },
              [&] {
                  ASSERT_TRUE(table->is_editing());
                  EXPECT_EQ(table->editor().text(), "k");
                  table->on_char('w', {});
                  table->on_key_down(VK_RETURN, {});
              }});
    ASSERT_EQ(presenter.handed.size(), 1u);
    EXPECT_EQ(std::string(presenter.handed[0].ToString().str()), "kw");
    presenter.editable = false;
    EXPECT_FALSE(table->on_char('k', {}));
    EXPECT_FALSE(table->is_editing());
}

TEST_F(SheetPopupDropDown, ATableClosedWhileItsPopupRunsTakesNothing) {
    focus(start, 0);
    when_open([this] {
        table.reset();
        press(VK_RETURN);
    });
    Spreadsheet_table* raw = table.get();
    EXPECT_TRUE(raw->on_char(' ', {}));
    EXPECT_TRUE(presenter.handed.empty());
}

} // namespace

namespace {

TEST(SheetTypingChoices, AChoiceIsOfferedWhenItHoldsTheWordInAnyCase) {
    const std::vector<std::string> choices{"North yard", "South yard", "East gate", ""};
    struct Case {
        const char* word;
        std::vector<std::int32_t> offered;
    };
    const Case cases[] = {
        {"", {0, 1, 2, 3}}, {"yard", {0, 1}}, {"SO", {1}}, {"t", {0, 1, 2}}, {"gate ", {}}, {"x", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sheet_typing_choices::matching(choices, c.word), c.offered) << '"' << c.word << '"';
}

// Of the choices that hold the typed word, the first that begins with it lights; each new word is
// searched for afresh, and the search forgets the word when the list hides.
TEST(SheetTypingChoices, TheTypedWordLightsTheFirstChoiceBeginningWithIt) {
    Sheet_choice_request request;
    request.choices = {"North yard", "Yardley", "South yard", "yard gate"};
    Sheet_typing_choices list(request, nullptr, Sheet_rect{0, 0, 100, 20});
    ASSERT_TRUE(list.show("YARD"));
    EXPECT_EQ(list.offered(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(list.highlighted(), 1) << "the first that begins with the word, in any case";
    EXPECT_EQ(list.search_text(), "YARD");
    ASSERT_TRUE(list.show("yard g"));
    EXPECT_EQ(list.highlighted(), 3);
    EXPECT_EQ(list.search_text(), "yard g") << "a new word, not the old one grown";
    ASSERT_TRUE(list.show("th"));
    EXPECT_EQ(list.highlighted(), 0) << "none begins with it: the first that holds it stays lit";
    list.hide();
    EXPECT_EQ(list.search_text(), "");
}

} // namespace

TEST_F(SheetPopupDropDown, ALetterOnAFilteringDictionaryBoxIsTypedWithItsListFollowingTheWord) {
    presenter.without_list = -1;
    presenter.filtered = true;
    focus(keyword, 1);
    in_steps({[&] { ASSERT_TRUE(table->on_char('s', {})); },
              [&] {
                  ASSERT_TRUE(table->is_editing()) << "the letter starts the typing";
                  EXPECT_EQ(table->editor().text(), "s");
                  Sheet_typing_choices* list = table->typing_choices();
                  ASSERT_NE(list, nullptr);
                  EXPECT_TRUE(list->is_shown());
                  EXPECT_EQ(list->offered(), (std::vector<std::int32_t>{1, 2}));
                  table->on_char('o', {});
                  EXPECT_EQ(list->offered(), (std::vector<std::int32_t>{1}))
                      << "the list narrows with the word";
                  table->on_char(' ', {});
                  EXPECT_FALSE(list->is_shown()) << "a space ends the word and the list goes";
                  EXPECT_EQ(table->editor().request().popup_open, 0);
                  table->on_char('e', {});
                  EXPECT_TRUE(list->is_shown()) << "the next word brings it back";
                  EXPECT_EQ(list->offered(), (std::vector<std::int32_t>{2})) << "for that word only";
                  table->on_char('q', {});
                  EXPECT_FALSE(list->is_shown()) << "nothing holds the word";
                  table->on_key_down(VK_BACK, {});
                  EXPECT_TRUE(list->is_shown()) << "taking the letter back offers the choices again";
                  table->on_key_down(VK_RETURN, {});
              }});
    EXPECT_FALSE(table->is_editing());
    EXPECT_EQ(table->typing_choices(), nullptr);
    EXPECT_EQ(presenter.applied, (std::vector<std::int32_t>{2})) << "Enter took the lit choice";
    ASSERT_EQ(presenter.handed.size(), 1u) << "its value went in, the typed text did not";
    EXPECT_EQ(presenter.handed[0].ToString().str(), "East gate");
}

// The edit flags of a dictionary box's editing start: its list comes with the editor, shown at once
// only with edit_popup_at_start (or a start text); edit_plain_text types without it, as F2 does.
TEST_F(SheetPopupDropDown, TheEditFlagsSayWhetherADictionaryBoxsListShowsAtTheStart) {
    presenter.without_list = -1;
    struct Case {
        const char* name;
        unsigned flags;
        const char* start_text;
        bool listed, shown;
    };
    using T = Spreadsheet_table;
    const Case cases[] = {
        {"no flags, no text: the list waits for the typing", 0, "", true, false},
        {"popup at start", T::edit_popup_at_start, "", true, true},
        {"a start text shows it", 0, "s", true, true},
        {"plain text: no list", T::edit_plain_text | T::edit_popup_at_start, "", false, false},
        {"F2's flags 5: selected, no list", T::edit_plain_text | T::edit_select, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        focus(keyword, 1);
        in_steps({[&] { ASSERT_TRUE(table->start_cell_edit(keyword, 1, c.start_text, c.flags)); },
                  [&] {
                      ASSERT_TRUE(table->is_editing());
                      Sheet_typing_choices* list = table->typing_choices();
                      EXPECT_EQ(list != nullptr, c.listed);
                      EXPECT_EQ(list != nullptr && list->is_shown(), c.shown);
                      // The edit's contract says whether the popup shows and whether it was asked for at
                      // the start.
                      EXPECT_EQ(table->editor().request().popup_open, c.shown ? 1 : 0);
                      EXPECT_EQ(table->editor().request().popup_at_start,
                                (c.flags & T::edit_popup_at_start) != 0);
                      if (list != nullptr && list->is_shown())
                          EXPECT_EQ(list->offered().size(), c.start_text[0] ? 2u : 3u);
                      table->on_key_down(VK_ESCAPE, {});
                  }});
        EXPECT_FALSE(table->is_editing());
    }
    // The list that waited shows with the first letter typed.
    focus(keyword, 1);
    in_steps({[&] { ASSERT_TRUE(table->start_cell_edit(keyword, 1, "", 0)); },
              [&] {
                  ASSERT_NE(table->typing_choices(), nullptr);
                  table->on_char('e', {});
                  EXPECT_TRUE(table->typing_choices()->is_shown());
                  EXPECT_EQ(table->typing_choices()->offered(), (std::vector<std::int32_t>{2}));
                  table->on_key_down(VK_ESCAPE, {});
              }});
}

TEST_F(SheetPopupDropDown, DownEntersTheTypingListWhereTheKeysPickAndEscapeLeavesIt) {
    presenter.without_list = -1;
    presenter.filtered = true;
    focus(keyword, 0);
    in_steps({[&] { table->on_char('y', {}); },
              [&] {
                  ASSERT_NE(table->typing_choices(), nullptr);
                  EXPECT_EQ(table->typing_choices()->offered(), (std::vector<std::int32_t>{0, 1}));
                  when_open([] { press(VK_ESCAPE); });
                  table->on_key_down(VK_DOWN, {});
                  EXPECT_TRUE(table->is_editing()) << "leaving the list keeps the typing";
                  EXPECT_TRUE(presenter.applied.empty());
                  table->on_char('a', {});
                  ASSERT_TRUE(table->typing_choices()->is_shown());
                  when_open([] {
                      press(VK_DOWN);
                      press(VK_RETURN);
                  });
                  table->on_key_down(VK_DOWN, {});
              }});
    EXPECT_FALSE(table->is_editing());
    EXPECT_EQ(presenter.applied, (std::vector<std::int32_t>{1})) << "the second of the two offered";
}
