// The colour popup and its free picker: grid metrics for the custom colours, the cell under a point
// (gaps included), the number fields' clamping and Tab order, the picker's hue, saturation and
// lightness mapping, the byte-scale HSL conversions, and the popup picked with the mouse.
#include "controls/Color_ctrl.h"
#include "controls/Color_palette_ctrl.h"
#include "controls/Custom_color_tools.h"
#include "controls/Edit_box_ctrl_sensorless.h"
#include "controls/hsl_color.h"

#include "vqcore/informer.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include "controls/tests/popup_input.h"
#include "win32/ctl_common.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using Color_palette_layout = Color_palette_ctrl::Color_palette_layout;

namespace {

using controls::Hsl;

TEST(HslColor, ByteScalesRoundTripAndGreysHaveNoSaturation) {
    struct Case {
        const char* name;
        COLORREF rgb;
    } const cases[] = {
        {"red", RGB(255, 0, 0)},      {"green", RGB(0, 255, 0)},     {"blue", RGB(0, 0, 255)},
        {"orange", RGB(255, 128, 0)}, {"teal", RGB(35, 141, 107)},   {"dark", RGB(47, 79, 47)},
        {"pale", RGB(192, 192, 216)}, {"white", RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        const COLORREF back = controls::rgb_of_hsl(controls::hsl_of_rgb(c.rgb));
        EXPECT_LE(std::abs(GetRValue(back) - GetRValue(c.rgb)), 3) << c.name;
        EXPECT_LE(std::abs(GetGValue(back) - GetGValue(c.rgb)), 3) << c.name;
        EXPECT_LE(std::abs(GetBValue(back) - GetBValue(c.rgb)), 3) << c.name;
    }
    EXPECT_EQ(controls::hsl_of_rgb(RGB(120, 120, 120)).saturation, 0);
    EXPECT_EQ(controls::rgb_of_hsl({77, 0, 128}), RGB(128, 128, 128)) << "saturation 0 is grey for any hue";
    EXPECT_EQ(controls::rgb_of_hsl({0, 255, 0}), RGB(0, 0, 0));
    EXPECT_EQ(controls::rgb_of_hsl({0, 255, 255}), RGB(255, 255, 255));
}

// Records the tooltips asked for, "id delay x,y text", and how often all were closed.
class Tip_informer : public Stderr_informer {
public:
    Tip_informer() : m_previous(informer) { informer = this; }
    ~Tip_informer() override { informer = m_previous; }
    void show_tooltip(int id, int delay, int x, int y, vq_string& text) override {
        shown.push_back(std::to_string(id) + " " + std::to_string(delay) + " " + std::to_string(x) + "," +
                        std::to_string(y) + " " + text.str());
    }
    void hide_all_tooltips() override { ++hides; }
    std::vector<std::string> shown;
    int hides = 0;

private:
    User_informer* m_previous;
};

class ColorPopupTest : public ::testing::Test {
public:
    void SetUp() override {
        Custom_color_set::instance().clear();
        Custom_color_set::instance().set_user_mode(false);
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "form", WS_POPUP | WS_VISIBLE, 40, 40, 300, 200, nullptr, nullptr));
        ASSERT_TRUE(popup.create(&host));
    }
    void TearDown() override {
        forget_popup_input();
        popup.DestroyWindow();
        host.DestroyWindow();
        win32::pump_messages();
        Custom_color_set::instance().clear();
        Custom_color_set::instance().set_user_mode(false);
    }
    // The centre of grid cell (row, column), in popup client coordinates.
    POINT cell(int row, int column) const {
        const Color_ctrl_layout& l = popup.layout();
        return POINT{l.grid.left + column * (l.cell_width + l.gap) + l.cell_width / 2,
                     l.grid.top + row * (l.cell_height + l.gap) + l.cell_height / 2};
    }
    void user_colours(int n) {
        Custom_color_set& set = Custom_color_set::instance();
        set.set_user_mode(true);
        for (int i = 0; i < n; ++i)
            set.add(RGB(static_cast<BYTE>(i), 10, 20), "custom " + std::to_string(i));
        popup.update_grid_metrics();
    }
    POINT screen(POINT client) const {
        ::ClientToScreen(popup.m_hWnd, &client);
        return client;
    }
    CWnd host;
    Color_ctrl popup;
};

TEST_F(ColorPopupTest, GridMetricsFollowTheCustomColours) {
    struct Case {
        const char* name;
        bool user;
        int n, columns, cell;
    } const cases[] = {
        {"standard colours", false, 0, 8, 25},   {"three custom colours", true, 3, 8, 25},
        {"an empty custom set", true, 0, 8, 25}, {"a hundred", true, 100, 10, 19},
        {"two hundred", true, 200, 12, 13},      {"eighty-two", true, 82, 10, 19},
    };
    for (const Case& c : cases) {
        Custom_color_set::instance().clear();
        Custom_color_set::instance().set_user_mode(c.user);
        for (int i = 0; i < c.n; ++i)
            Custom_color_set::instance().add(RGB(1, 2, 3), "x");
        popup.update_grid_metrics();
        EXPECT_EQ(popup.layout().columns, c.columns) << c.name;
        EXPECT_EQ(popup.layout().cell_width, c.cell) << c.name;
    }
}

TEST_F(ColorPopupTest, CellUnderAPointSkipsTheGaps) {
    popup.update_grid_metrics();
    COLORREF c = 0;
    ASSERT_TRUE(popup.colour_at(cell(1, 4), c));
    EXPECT_EQ(c, RGB(255, 0, 0)) << "index 12 is red";
    ASSERT_TRUE(popup.colour_at(cell(0, 0), c));
    EXPECT_EQ(c, Color_ctrl::transparent_color);
    const Color_ctrl_layout& l = popup.layout();
    EXPECT_FALSE(popup.colour_at(POINT{l.grid.left + l.cell_width + 2, cell(0, 0).y}, c)) << "the gap picked";
    EXPECT_EQ(popup.cell_at(POINT{l.grid.left + l.cell_width + 2, cell(0, 0).y}), -1);
    EXPECT_EQ(popup.cell_name(12), "Red");
    EXPECT_EQ(popup.cell_name(17), "Magneta");
    Tip_informer tips;
    popup.on_mouse_move(0, cell(1, 4));
    EXPECT_EQ(popup.hovered_cell(), 12);
    ASSERT_EQ(tips.shown.size(), 1u);
    POINT corner{l.grid.left + 4 * (l.cell_width + l.gap), l.grid.top + 1 * (l.cell_height + l.gap)};
    ::ClientToScreen(popup.GetSafeHwnd(), &corner);
    EXPECT_EQ(tips.shown[0], "12 200 " + std::to_string(corner.x) + "," + std::to_string(corner.y) + " Red")
        << "the cell's index, the delay, its top-left corner on the screen and its name";
    popup.on_mouse_move(0, POINT{l.grid.left + l.cell_width + 2, cell(0, 0).y});
    EXPECT_EQ(popup.hovered_cell(), -1) << "the tooltip stayed over a gap";
    EXPECT_EQ(tips.hides, 1) << "off the cells every tooltip closes";
}

TEST_F(ColorPopupTest, ManyCustomColoursShowOnlyASquareOfThem) {
    user_colours(200);
    COLORREF c = 0;
    ASSERT_TRUE(popup.colour_at(cell(11, 11), c));
    EXPECT_EQ(GetRValue(c), 143);
    EXPECT_EQ(popup.cell_at(cell(12, 0)), -1) << "a thirteenth row";
    EXPECT_EQ(popup.cell_name(143), "custom 143");
}

TEST_F(ColorPopupTest, FieldsClampTheirPartAndDropTheTransparentMark) {
    struct Case {
        const char* name;
        const char* typed;
        int part;
        const char* shown;
    } const cases[] = {
        {"too big", "300", 255, "255"},
        {"negative", "-5", 0, "0"},
        {"not a number", "rosso", 0, "0"},
        {"in range", "77", 77, "77"},
    };
    ::ShowWindow(popup.m_hWnd, SW_SHOWNOACTIVATE);
    for (const Case& c : cases) {
        popup.set_color(Color_ctrl::transparent_color | RGB(0, 9, 8));
        popup.set_fields_from_colour();
        popup.on_l_button_down(POINT{popup.layout().red_field.left + 5, popup.layout().red_field.top + 5});
        ASSERT_EQ(popup.active_field(), Color_ctrl::Field::red);
        Edit_box_ctrl_sensorless* red = popup.field(Color_ctrl::Field::red);
        ASSERT_TRUE(red->IsEditing()) << c.name;
        red->GetInPlaceEdit()->SetWindowText(c.typed);
        popup.field_keys(VK_RETURN, false);
        EXPECT_EQ(popup.get_color(), RGB(static_cast<BYTE>(c.part), 9, 8)) << c.name;
        EXPECT_EQ(red->GetText(), c.shown) << c.name;
        EXPECT_TRUE(red->IsEditing()) << "Enter keeps the field open: " << c.name;
    }
}

TEST_F(ColorPopupTest, TabCyclesTheFields) {
    using F = Color_ctrl::Field;
    struct Case {
        bool shift;
        F expected;
    } const forward[] = {{false, F::red}, {false, F::green}, {false, F::blue}, {false, F::red},
                         {true, F::blue}, {true, F::green},  {true, F::red},   {true, F::blue}};
    ::ShowWindow(popup.m_hWnd, SW_SHOWNOACTIVATE);
    int step = 0;
    for (const Case& c : forward) {
        popup.field_keys(VK_TAB, c.shift);
        EXPECT_EQ(popup.active_field(), c.expected) << "step " << step++;
    }
}

TEST_F(ColorPopupTest, FreePickerMapsHueSaturationAndLightness) {
    popup.toggle_rgb_mode();
    ASSERT_TRUE(popup.is_rgb_mode());
    Color_palette_ctrl* picker = popup.get_palette();
    ASSERT_NE(picker, nullptr);
    const Color_palette_layout& l = picker->layout();
    picker->on_click(MK_LBUTTON, POINT{l.field.left, l.field.top});
    COLORREF c = popup.get_color();
    EXPECT_GT(GetRValue(c), 200);
    EXPECT_LT(GetGValue(c), 20);
    EXPECT_LT(GetBValue(c), 20);
    picker->on_click(MK_LBUTTON, POINT{l.field.left + 80, l.field.bottom - 1});
    c = popup.get_color();
    EXPECT_LE(std::abs(GetRValue(c) - GetBValue(c)), 8) << "the bottom row is (nearly) grey";
    // Lightness along the bar, for a strong blue.
    popup.set_color(RGB(0, 0, 255));
    picker->on_click(MK_LBUTTON, POINT{l.bar_left, l.bar_top + 2});
    EXPECT_EQ(popup.get_color(), RGB(0, 0, 0));
    popup.set_color(RGB(0, 0, 255));
    picker->on_click(MK_LBUTTON, POINT{l.bar_left + 239, l.bar_top + 2});
    c = popup.get_color();
    EXPECT_GT(GetRValue(c), 215) << "near the right end is almost white";
    EXPECT_GT(GetGValue(c), 215);
    // Back to the grid keeps the colour.
    const COLORREF kept = popup.get_color();
    picker->on_click(MK_LBUTTON, POINT{l.back.left + 3, l.back.top + 3});
    EXPECT_FALSE(popup.is_rgb_mode());
    EXPECT_EQ(popup.get_color(), kept);
}

TEST_F(ColorPopupTest, PickedWithTheMouse) {
    struct Case {
        const char* name;
        std::function<void(ColorPopupTest&)> user;
        bool accepted;
        COLORREF colour;
    } const cases[] = {
        {"a click on a cell picks it",
         [](ColorPopupTest& t) {
             const POINT p = t.screen(t.cell(1, 6));
             win32::inject_click(p.x, p.y);
         },
         true, RGB(0, 0, 255)},
        {"a click outside cancels", [](ColorPopupTest&) { win32::inject_click(60, 150); }, false,
         RGB(1, 2, 3)},
        {"a right click picks and stays; outside then accepts it",
         [](ColorPopupTest& t) {
             const POINT p = t.screen(t.cell(2, 0));
             win32::inject_click(p.x, p.y, win32::Button::right);
             win32::inject_click(60, 150);
         },
         true, RGB(255, 255, 0)},
        {"confirm accepts the current colour",
         [](ColorPopupTest& t) {
             const POINT p =
                 t.screen(POINT{t.popup.layout().confirm.left + 5, t.popup.layout().confirm.top + 5});
             win32::inject_click(p.x, p.y);
         },
         true, RGB(1, 2, 3)},
    };
    for (const Case& c : cases) {
        Win_message_handler_contract contract;
        when_open([this, &c] { c.user(*this); });
        popup.run(POINT{400, 100}, RGB(1, 2, 3), contract);
        EXPECT_EQ(popup.is_accepted(), c.accepted) << c.name;
        EXPECT_EQ(popup.get_color(), c.colour) << c.name;
    }
}

// Steps given one after another from timers that fire inside the popup's loop, so what they inject
// goes through the loop as a user's input would.
std::vector<std::function<void()>>& loop_steps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}

void CALLBACK next_loop_step(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    if (loop_steps().empty())
        return;
    const std::function<void()> step = loop_steps().front();
    loop_steps().erase(loop_steps().begin());
    step();
    if (!loop_steps().empty())
        ::SetTimer(nullptr, 0, 30, next_loop_step);
}

// Inside the popup's loop a move over a cell reaches the popup, so the cell's name shows as a tip; a
// move over a number field (a child window) reaches it in the popup's own coordinates, off the cells,
// and closes the tips.
TEST_F(ColorPopupTest, TheLoopHandsMovesToThePopup) {
    Tip_informer tips;
    std::string first_tip;
    int over_cell = -2, over_field = -2, hides_before = 0;
    loop_steps() = {
        [this] {
            const POINT p = screen(cell(1, 4));
            win32::inject_mouse_move(p.x, p.y);
        },
        [this, &tips, &first_tip, &over_cell, &hides_before] {
            over_cell = popup.hovered_cell();
            if (!tips.shown.empty())
                first_tip = tips.shown.back();
            hides_before = tips.hides;
            const POINT field =
                screen(POINT{popup.layout().red_field.left + 5, popup.layout().red_field.top + 5});
            win32::inject_mouse_move(field.x, field.y);
        },
        [this, &over_field] {
            over_field = popup.hovered_cell();
            win32::inject_click(60, 150);
        },
    };
    ::SetTimer(nullptr, 0, 10, next_loop_step);
    Win_message_handler_contract contract;
    popup.run(POINT{400, 100}, RGB(1, 2, 3), contract);
    loop_steps().clear();
    EXPECT_EQ(over_cell, 12);
    EXPECT_NE(first_tip.find(" Red"), std::string::npos) << first_tip;
    EXPECT_EQ(over_field, -1) << "over the field, off the cells";
    EXPECT_GT(tips.hides, hides_before) << "the tips closed";
    EXPECT_FALSE(popup.is_accepted());
}

// The free picker's own window is never shown by the popup; shown on its own it takes its size.
TEST_F(ColorPopupTest, TheFreePickersWindowShowsOnlyWhenAsked) {
    popup.toggle_rgb_mode();
    Color_palette_ctrl& picker = *popup.get_palette();
    ASSERT_NE(picker.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(::IsWindowVisible(picker.m_hWnd));
    picker.show_at(POINT{120, 90});
    RECT r{};
    ::GetWindowRect(picker.m_hWnd, &r);
    EXPECT_TRUE(::IsWindowVisible(picker.m_hWnd));
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.right - r.left, picker.get_width());
    EXPECT_EQ(r.bottom - r.top, picker.get_height());
    picker.hide();
    EXPECT_FALSE(::IsWindowVisible(picker.m_hWnd));
}

// The repository's colour tools, as a project's library installs them: the third operation fills the
// custom colours through the set's script object, the fourth hears a colour double-clicked in the swatch.
TEST_F(ColorPopupTest, TheRepositorysColourToolsFillTheCustomColoursOnceAndHearTheSwatch) {
    using namespace kernel::script;
    std::vector<std::string> heard;
    std::string fill = "ColorSet.Add(255, \"Brick\")\nColorSet.Add(65280, \"Moss\")\nColorSet.SetUserMode(1)";
    {
        Qarta_vm_commander vm;
        Name_space_builder b(vm.machine().ns());
        Script_type* type = b.define_internal_type("ColourToolsForTest");
        for (int i = 0; i < 4; ++i) {
            b.ioperation("Op" + std::to_string(i), 1, 0x40001ul,
                         [&heard, &fill, i](Script_machine& m, Script_item&, Args a) {
                             heard.push_back(std::to_string(i) + " " +
                                             (a[0].object() ? a[0].object()->type_name() : to_text(a[0])));
                             if (i == custom_color_tools::fill_operation) {
                                 *m.global_slot("ColorSet", true) = a[0];
                                 Value result;
                                 Qarta_vm_commander(m).execute_ui(result, fill, Value());
                             }
                             return Value();
                         });
            b.arg("a", "variant", true);
        }
        *vm.machine().global_slot("vorelTools") =
            Value::from_object(make_ref<Script_item>(Ref<Script_type>(type)));
    }
    struct Restore {
        ~Restore() {
            Qarta_vm_commander vm;
            *vm.machine().global_slot("vorelTools") = Value();
        }
    } restore;

    Custom_color_set& set = Custom_color_set::instance();
    {
        Color_ctrl first;
        ASSERT_EQ(set.entries().size(), 2u);
        EXPECT_EQ(set.entries()[1].color, RGB(0, 255, 0));
        EXPECT_EQ(set.entries()[1].name, "Moss");
        EXPECT_TRUE(set.get_user_mode());
        Color_ctrl second;
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"2 CustomColorDefinitionSet"})) << "asked once, while empty";
    popup.update_grid_metrics();
    EXPECT_EQ(popup.layout().columns, 8);

    // A double click hands the swatch's colour over; elsewhere it does not.
    popup.set_color(RGB(1, 2, 3));
    const RECT& swatch = popup.layout().swatch;
    popup.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(swatch.left + 5, swatch.top + 5));
    popup.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(cell(0, 0).x, cell(0, 0).y));
    EXPECT_EQ(heard.back(), "3 " + std::to_string(RGB(1, 2, 3)));
    EXPECT_EQ(heard.size(), 2u);

    // What the set's object refuses fails the script and leaves the set as it was.
    set.clear();
    fill = "ColorSet.Add(255, \"Brick\")\nColorSet.GetName(5)";
    EXPECT_FALSE(custom_color_tools::load(set));
    EXPECT_EQ(set.entries().size(), 1u);
    set.clear();
    fill = "ColorSet.Add(-5)";
    EXPECT_FALSE(custom_color_tools::load(set));
    EXPECT_TRUE(set.entries().empty());
}

TEST_F(ColorPopupTest, FacesOfBothModes) {
    popup.set_color(RGB(35, 141, 107));
    popup.set_fields_from_colour();
    ::SetWindowPos(popup.m_hWnd, nullptr, 400, 100, popup.get_width(), popup.get_height(),
                   SWP_SHOWWINDOW | SWP_NOACTIVATE);
    win32::pump_messages();
    HDC dc = ::GetDC(popup.m_hWnd);
    const POINT red = cell(1, 4);
    win32::pump_messages();
    EXPECT_TRUE(win32::save_window_png(popup.m_hWnd, ctltest::png_out_path("color_grid_popup.png").c_str()));
    EXPECT_EQ(::GetPixel(dc, red.x, red.y), RGB(255, 0, 0));
    EXPECT_EQ(::GetPixel(dc, popup.layout().swatch.left + 10, popup.layout().swatch.top + 10),
              RGB(35, 141, 107));
    popup.toggle_rgb_mode();
    win32::pump_messages();
    EXPECT_TRUE(win32::save_window_png(popup.m_hWnd, ctltest::png_out_path("color_free_picker.png").c_str()));
    const Color_palette_layout& l = popup.get_palette()->layout();
    const COLORREF top_left = ::GetPixel(dc, l.field.left + 1, l.field.top + 1);
    EXPECT_GT(GetRValue(top_left), 200);
    EXPECT_LT(GetBValue(top_left), 40);
    ::ReleaseDC(popup.m_hWnd, dc);
}

} // namespace
