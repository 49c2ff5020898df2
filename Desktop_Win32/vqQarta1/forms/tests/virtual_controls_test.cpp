// Windowless controls: hit testing and geometry of the base, painting of frames, labels and buttons
// into a memory context, the splitter's limits and the placing of the host's contents, and the combo
// box's layout, input and drop-down request with a presenter and a popup of the test.
#include "controls/Open_combo_request.h"
#include "forms/vcCombo_box.h"
#include "forms/vcSplitter.h"

#include "figura/Common_wnd.h"
#include "figura/blend.h"
#include "mfc/afx_gdi.h"
#include "vqcore/string_collate.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// A memory context of the given size, white, with a CDC over it.
class Canvas {
public:
    Canvas(int w, int h) : m_page(win32::Window_dc{nullptr}.get(), w, h), m_hDC(m_page.dc()) {
        RECT r{0, 0, w, h};
        ::FillRect(m_hDC, &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        m_dc.Attach(m_hDC);
    }
    ~Canvas() { m_dc.Detach(); }
    CDC* dc() { return &m_dc; }
    COLORREF at(int x, int y) const { return ::GetPixel(m_hDC, x, y) & 0xFFFFFF; }
    void save(const char* name) {
        const char* out = std::getenv("VQ_PNG_OUT");
        const auto path = (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) / name;
        EXPECT_TRUE(win32::detail::save_dc_png(m_hDC, path.string().c_str()));
    }

private:
    win32::Memory_bitmap m_page;
    HDC m_hDC;
    CDC m_dc;
};

class Plain_control : public Virtual_control {
public:
    Plain_control(LONG id, const RECT& r, unsigned long style = 1)
        : Virtual_control(kind_frame, id, r, style) {}
    void paint(CDC*) override {}
};

TEST(VirtualControl, EdgesNeverHitAndGeometryKeepsTheSize) {
    Plain_control c(7, RECT{10, 10, 60, 30});
    struct Case {
        const char* name;
        LONG x, y;
        bool hit;
    } const cases[] = {
        {"inside", 11, 11, true},      {"left edge", 10, 20, false},   {"top edge", 20, 10, false},
        {"right edge", 60, 20, false}, {"bottom edge", 20, 30, false}, {"last inner pixel", 59, 29, true},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c.hit_test(POINT{k.x, k.y}), k.hit) << k.name;

    c.move_to(POINT{100, 5});
    EXPECT_EQ(c.get_rect()->left, 100);
    EXPECT_EQ(c.get_rect()->top, 5);
    EXPECT_EQ(c.get_rect()->right, 150);
    EXPECT_EQ(c.get_rect()->bottom, 25);
    c.set_width(0);
    EXPECT_FALSE(c.hit_test(100, 10));
    EXPECT_FALSE(Plain_control(1, RECT{0, 0, 0, 0}).hit_test(0, 0));

    c.clear_style();
    c.add_style(0x6);
    c.remove_style(0x2);
    EXPECT_EQ(c.get_style(), 0x4u);
    EXPECT_TRUE(c.is_pressed());
    EXPECT_FALSE(c.is_highlighted());
}

TEST(VirtualControl, ChildLookupFindsTheFirstOfAnIdAndNullForNone) {
    Virtual_control_list parts;
    Virtual_control* first = parts.add(new Plain_control(4, RECT{0, 0, 1, 1}));
    parts.add(new Plain_control(4, RECT{0, 0, 2, 2}));
    EXPECT_EQ(parts.find(4), first);
    EXPECT_EQ(parts.find(9), nullptr);
    parts.clear();
    EXPECT_EQ(parts.count(), 0);
}

TEST(VirtualFrame, FillAndSidesFollowTheStyle) {
    Canvas canvas(120, 40);
    vcFrame gradient(1, RECT{0, 0, 50, 30}, 0x701);
    gradient.set_background(RGB(200, 200, 200));
    gradient.set_shade(50); // along y, lightest in the middle

    gradient.set_border_color(RGB(0, 0, 255));
    gradient.set_top_color(RGB(255, 0, 0));
    gradient.paint(canvas.dc());
    vcFrame border_only(2, RECT{60, 0, 110, 30}, 0x501);
    border_only.set_background(RGB(0, 200, 0));
    border_only.set_border_color(RGB(0, 0, 255));
    border_only.paint(canvas.dc());
    canvas.save("virtual_frames.png");

    EXPECT_EQ(canvas.at(20, 0), RGB(255, 0, 0)) << "the top side in its own colour";
    EXPECT_EQ(canvas.at(0, 15), RGB(0, 0, 255)) << "the left side in the border colour";
    EXPECT_EQ(canvas.at(49, 15), RGB(0, 0, 255));
    for (const int y : {3, 15, 26})
        EXPECT_EQ(canvas.at(20, y), Gradient_mgr::shade_at(RGB(200, 200, 200), 60, 50, 1, y, 30) & 0xFFFFFF)
            << "the library's shaded gradient, the shade its code, at row " << y;
    EXPECT_NE(canvas.at(20, 3), canvas.at(20, 15));
    EXPECT_EQ(canvas.at(85, 15), RGB(255, 255, 255)) << "no fill without 0x200";
    EXPECT_EQ(canvas.at(60, 15), RGB(0, 0, 255));
    EXPECT_FALSE(gradient.hit_test(20, 15));
}

TEST(VirtualLabel, ModesPaintTheirSampleAndOthersNothing) {
    struct Case {
        const char* name;
        LONG mode;
        LONG image;
        bool visible;
        bool paints;
    } const cases[] = {
        {"text", vcLabel::mode_text, 0, true, true},
        {"pen line", vcLabel::mode_line, PS_SOLID, true, true},
        {"hatch, image 1 is horizontal", vcLabel::mode_hatch, 1, true, true},
        {"unknown icon", vcLabel::mode_icon, 987654, true, false},
        {"mode 0", 0, 0, true, false},
        {"mode 6", 6, 0, true, false},
        {"invisible", vcLabel::mode_line, PS_SOLID, false, false},
    };
    for (const auto& c : cases) {
        Canvas canvas(80, 24);
        vcLabel label(1, vq_string("MMMM"), RECT{0, 0, 80, 24}, c.visible ? 1 : 0);
        label.set_mode(c.mode);
        label.set_image(c.image);
        label.set_color(RGB(0, 0, 0));
        label.paint(canvas.dc());
        bool painted = false;
        for (int y = 0; y < 24 && !painted; ++y)
            for (int x = 0; x < 80 && !painted; ++x)
                painted = canvas.at(x, y) != RGB(255, 255, 255);
        EXPECT_EQ(painted, c.paints) << c.name;
        if (c.mode == vcLabel::mode_line && c.visible) {
            EXPECT_EQ(canvas.at(40, 12), RGB(0, 0, 0)) << c.name;
        }
    }
}

// A super-line sample names its start, line and end parts in its text; a text that does not name three
// gives no parts. Without a document that defines the parts, the sample is the line alone, two pixels
// wide in the label's colour across the middle, with no head at either end.
TEST(VirtualLabel, ASuperLineSampleReadsItsPartsAndDrawsItsLineAcrossTheMiddle) {
    struct Case {
        const char* name;
        const char* text;
        LONG start, line, end;
    } const cases[] = {
        {"three parts", "3, 17, 4", 3, 17, 4},
        {"a negative line part", "1,-2,5", 1, -2, 5},
        {"one number names no parts", "5", 0, 0, 0},
        {"no numbers", "solid", 0, 0, 0},
    };
    for (const auto& c : cases) {
        Canvas canvas(60, 20);
        vcLabel label(1, vq_string("9, 9, 9"), RECT{0, 0, 60, 20}, 1);
        label.set_mode(vcLabel::mode_super_line);
        EXPECT_EQ(label.get_super_line_parts()[0], 9) << c.name;
        label.set_text(vq_string(c.text));
        label.set_color(RGB(0, 0, 160));
        label.paint(canvas.dc());
        const LONG* parts = label.get_super_line_parts();
        EXPECT_EQ(parts[0], c.start) << c.name;
        EXPECT_EQ(parts[1], c.line) << c.name;
        EXPECT_EQ(parts[2], c.end) << c.name;
        EXPECT_EQ(label.get_super_line().GetEndPart(), c.end) << c.name << ": the line was given its parts";
        EXPECT_FALSE(label.get_super_line().IsSuperLineActiveEnd()) << c.name << ": no document, no head";
        for (const int x : {2, 30, 57})
            EXPECT_EQ(canvas.at(x, 10), RGB(0, 0, 160)) << c.name << " at " << x;
        EXPECT_EQ(canvas.at(30, 6), RGB(255, 255, 255)) << c.name;
        EXPECT_EQ(canvas.at(57, 7), RGB(255, 255, 255)) << c.name << ": no head";
    }
}

TEST(VirtualButton, TypesBuildTheirPartsAndStatesSetTheLook) {
    struct Case {
        const char* name;
        unsigned long style;
        int parts;
        COLORREF highlight;
    } const cases[] = {
        {"plain", 0x1000001, 2, 0xB9DAD6},  {"outlined", 0x2000001, 3, 0xB9DAD6},
        {"light", 0x4000001, 2, 0xCCE2E0},  {"drop-down", 0x8000001, 1, 0xCCE2E0},
        {"two type bits", 0x3000001, 0, 0}, {"no type", 0x1, 0, 0},
    };
    for (const auto& c : cases) {
        vcButton b(1, RECT{0, 0, 20, 20}, c.style);
        EXPECT_EQ(b.part_count(), c.parts) << c.name;
        EXPECT_EQ(b.get_highlight_color(), c.highlight) << c.name;
    }
    vcButton arrow(1, RECT{0, 0, 20, 20}, 0x8000001);
    EXPECT_EQ(arrow.get_caption(), vq_string(""));
    arrow.set_caption(vq_string("Go"));
    EXPECT_EQ(arrow.get_caption(), vq_string("Go"));
    EXPECT_EQ(arrow.find_child(vcButton::part_label)->get_rect()->right, 20);
    EXPECT_EQ(static_cast<vcLabel*>(arrow.find_child(vcButton::part_label))->get_format(), 0x800u)
        << "a label made for a caption keeps a label's own format";
    vcButton plain(1, vq_string("Go"), RECT{0, 0, 20, 20}, 0x1000001);
    EXPECT_EQ(static_cast<vcLabel*>(plain.find_child(vcButton::part_label))->get_format(), 0x25u);

    vcButton b(1, RECT{0, 0, 20, 20}, 0x2000001);
    b.set_rect(RECT{10, 5, 40, 25});
    const RECT face = *b.find_child(vcButton::part_face)->get_rect();
    EXPECT_EQ(face.left, 11);
    EXPECT_EQ(face.top, 6);
    EXPECT_EQ(face.right, 39);
    EXPECT_EQ(face.bottom, 24);

    vcButton light(1, RECT{0, 0, 20, 20}, 0x4000001);
    auto* f = static_cast<vcFrame*>(light.find_child(vcButton::part_face));
    light.set_pressed(true);
    light.set_highlighted(true);
    light.apply_state();
    EXPECT_EQ(*f->get_left_color(), 0xA0A0A0u);
    EXPECT_EQ(*f->get_right_color(), 0xFEFEFEu);
    EXPECT_EQ(f->get_style() & 0x600, 0x200u) << "flat fill while highlighted";
    light.set_highlighted(false);
    light.apply_state();
    EXPECT_EQ(f->get_style() & 0x600, 0x600u) << "gradient otherwise";

    vcPushButton push(1, RECT{0, 0, 20, 20}, 0x4000001);
    auto* pf = static_cast<vcFrame*>(push.find_child(vcButton::part_face));
    push.set_pressed(true);
    push.set_highlighted(true);
    push.apply_state();
    EXPECT_EQ(pf->get_style() & 0x600, 0x600u) << "a pressed push button keeps its fill style";
    EXPECT_EQ(*pf->get_background(), 0xCCE2E0u);
    EXPECT_FALSE(push.is_kind(Virtual_control::kind_button));
    Virtual_control* as_control = &push;
    EXPECT_EQ(dynamic_cast<vcButton*>(as_control), nullptr)
        << "a push button is no button of the other class";
    push.set_rect(RECT{10, 5, 40, 25});
    EXPECT_EQ(pf->get_rect()->right, 40) << "its parts follow its edges";
}

TEST(VirtualButton, PaintsFaceCaptionAndArrow) {
    Canvas canvas(140, 30);
    vcButton drop(1, RECT{0, 0, 24, 24}, 0x8000001);
    drop.paint(canvas.dc());
    vcButton pressed(2, vq_string("OK"), RECT{30, 0, 90, 24}, 0x1000001 | 0x4 | 0x2);
    pressed.paint(canvas.dc());
    vcButton none(3, RECT{100, 0, 130, 24}, 0x3000001);
    none.paint(canvas.dc());
    canvas.save("virtual_buttons.png");

    EXPECT_EQ(canvas.at(12, 12), RGB(0x6E, 0x6E, 0x6E)) << "the drop arrow";
    EXPECT_EQ(canvas.at(23, 12), RGB(0xA0, 0xA0, 0xA0)) << "raised: dark right side";
    EXPECT_EQ(canvas.at(30, 12), RGB(0xA0, 0xA0, 0xA0)) << "sunken: dark left side";
    EXPECT_EQ(canvas.at(35, 3), RGB(0xD6, 0xDA, 0xB9)) << "flat highlight fill";
    EXPECT_EQ(canvas.at(115, 12), RGB(255, 255, 255)) << "two type bits paint nothing";
}

// A host of windowless controls for the splitter.
class Splitter_host : public vcSplitter_host {
public:
    HWND splitter_host_window() const override { return window; }
    int virtual_control_count() const override { return static_cast<int>(controls.size()); }
    Virtual_control* virtual_control_at(int i) const override { return controls[static_cast<size_t>(i)]; }
    void splitter_layout_changed() override { ++changes; }

    HWND window = nullptr;
    std::vector<Virtual_control*> controls;
    int changes = 0;
};

HWND make_window(HWND parent, const RECT& r) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = "VQVirtualHostTest";
        ::RegisterClassA(&wc);
        registered = true;
    }
    return ::CreateWindowExA(0, "VQVirtualHostTest", "", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP, r.left,
                             r.top, r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, nullptr);
}

TEST(VirtualSplitter, AHorizontalDragStopsAtItsLimits) {
    Splitter_host host;
    host.window = make_window(nullptr, RECT{0, 0, 980, 600});
    vcSplitter bar(&host, 1, RECT{10, 282, 970, 287}, 1);
    bar.set_limits(250, 150);
    const POINT press{100, 284};
    const RECT start = *bar.get_rect();
    struct Case {
        LONG mouse_y;
        LONG bar_top;
    } const cases[] = {{300, 298}, {200, 248}, {250, 248}, {449, 447}, {500, 448}};
    for (const auto& c : cases) {
        bar.drag_step(press, start, POINT{100, c.mouse_y});
        EXPECT_EQ(bar.get_rect()->top, c.bar_top) << c.mouse_y;
    }
    EXPECT_EQ(host.changes, 5);
    EXPECT_FALSE(bar.on_left_button_down(0, POINT{100, 100})) << "a press off the bar starts no drag";

    // A press on the bar drags it in the manipulator's loop until the button comes up.
    bar.set_rect(start);
    ::ShowWindow(host.window, SW_SHOWNA);
    ::PostMessageA(host.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 320));
    ::PostMessageA(host.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 520));
    ::PostMessageA(host.window, WM_LBUTTONUP, 0, MAKELPARAM(100, 520));
    EXPECT_TRUE(bar.on_left_button_down(MK_LBUTTON, press));
    EXPECT_EQ(bar.get_rect()->top, 448) << "the last move, held at the bottom margin";
    EXPECT_EQ(host.changes, 7);
    EXPECT_FALSE(bar.is_in_drag_state() && ::GetCapture() == host.window) << "the mouse is let go";
    EXPECT_TRUE(bar.is_kind(Virtual_control::kind_splitter));
    EXPECT_EQ(bar.Mouse_manipulator::get_kind(), vcSplitter::manipulator_mode);
    ::DestroyWindow(host.window);
}

TEST(VirtualSplitter, FollowersKeepTenPixelsFromTheBar) {
    Splitter_host host;
    host.window = make_window(nullptr, RECT{0, 0, 400, 300});
    HWND left_child = make_window(host.window, RECT{0, 0, 90, 100});
    vcSplitter bar(&host, 1, RECT{100, 0, 105, 300}, 1);
    Plain_control stretch(2, RECT{115, 0, 300, 50}, 0x1 | 0x8);
    Plain_control whole(3, RECT{115, 60, 200, 90}, 0x1 | 0x8 | 0x10);
    Plain_control unmarked(4, RECT{115, 100, 200, 120}, 0x1);
    Plain_control hidden(5, RECT{115, 130, 200, 150}, 0x8);
    host.controls = {&bar, &stretch, &whole, &unmarked, &hidden};

    const RECT start = *bar.get_rect();
    bar.drag_step(POINT{102, 10}, start, POINT{142, 10000}); // a vertical bar knows no limits
    EXPECT_EQ(bar.get_rect()->left, 140);
    EXPECT_EQ(stretch.get_rect()->left, 155);
    EXPECT_EQ(stretch.get_rect()->right, 300);
    EXPECT_EQ(whole.get_rect()->left, 155);
    EXPECT_EQ(whole.get_rect()->right, 240);
    EXPECT_EQ(unmarked.get_rect()->left, 115);
    EXPECT_EQ(hidden.get_rect()->left, 115);
    RECT child{};
    ::GetWindowRect(left_child, &child);
    ::MapWindowPoints(nullptr, host.window, reinterpret_cast<POINT*>(&child), 2);
    EXPECT_EQ(child.right, 130) << "a child window on the left ends 10 pixels before the bar";
    EXPECT_EQ(child.left, 0);
    ::DestroyWindow(host.window);
}

TEST(OpenComboRequest, PopupWidthFollowsAnchorAndColumns) {
    struct Case {
        const char* name;
        LONG anchor, columns;
        bool ctrl;
        LONG width;
    } const cases[] = {
        {"wide anchor over columns", 500, 200, false, 500},
        {"narrow anchor over wider columns", 100, 200, false, 200},
        {"columns capped", 100, 900, false, 370},
        {"narrow both", 100, 120, false, 150},
        {"no columns, wide", 500, 0, false, 370},
        {"no columns, narrow", 100, 0, false, 150},
        {"ctrl held", 500, 200, true, 370},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Open_combo_request::popup_width_for(c.anchor, c.columns, c.ctrl), c.width) << c.name;

    const std::size_t expressions = registered_expressions().count();
    {
        Open_combo_request held;
        EXPECT_TRUE(held.expression.text().empty());
        EXPECT_EQ(registered_expressions().count(), expressions + 1) << "the expression is a registered one";
    }
    EXPECT_EQ(registered_expressions().count(), expressions) << "and goes with the request";
    Open_combo_request r;
    EXPECT_EQ(r.start_position, -1);
    EXPECT_EQ(r.popup_height, 370);
    EXPECT_EQ(r.anchor_width, 150);
    const RECT below = forms::place_popup(RECT{10, 10, 60, 30}, RECT{0, 0, 800, 600}, SIZE{150, 100});
    EXPECT_EQ(below.top, 30);
    const RECT above = forms::place_popup(RECT{10, 550, 60, 570}, RECT{0, 0, 800, 600}, SIZE{150, 100});
    EXPECT_EQ(above.bottom, 550);
}

// A presenter and popup of the test that record what the combo asks of them.
struct Test_presenter : Combo_presenter {
    bool prepare(Open_combo_request& r, LONG[2]) override {
        ++prepared;
        r.options |= options;
        return accept_opening;
    }
    bool accept(Open_combo_request& r) override {
        accepted = r.result_text;
        return true;
    }
    bool accept_opening = true;
    unsigned options = 0;
    int prepared = 0;
    vq_string accepted;
};

struct Test_popup : Open_combo_popup {
    explicit Test_popup(int* alive) : alive(alive) { ++*alive; }
    ~Test_popup() override { --*alive; }
    bool create_popup(HWND, LONG, LONG) override { return true; }
    void refresh_content(Open_combo_request& r) override {
        r.content_width = 2000;
        r.content_height = 264; // 10 pixels at 96 dpi
        seen = r;
    }
    SIZE frame_size_for_content(SIZE content) override {
        content_px = content;
        return SIZE{content.cx + 4, content.cy + 4};
    }
    int run_popup(HWND, const RECT&, Open_combo_request& r) override {
        ++runs;
        r.result_text = vq_string("Paver");
        return choice;
    }
    int* alive;
    Open_combo_request seen;
    SIZE content_px{0, 0};
    int runs = 0;
    int choice = 1;
};

class VirtualCombo : public ::testing::Test {
protected:
    void SetUp() override {
        host.Attach(make_window(nullptr, RECT{0, 0, 300, 100}));
        combo = std::make_unique<vcCombo_box>(&host, 1, RECT{10, 10, 160, 31}, 1);
        combo->set_presenter(&presenter);
        combo->set_popup_factory([this] {
            auto p = std::make_unique<Test_popup>(&alive);
            popup = p.get();
            return p;
        });
    }
    void TearDown() override {
        combo.reset();
        ::DestroyWindow(host.Detach());
    }

    Common_wnd host;
    Test_presenter presenter;
    std::unique_ptr<vcCombo_box> combo;
    Test_popup* popup = nullptr;
    int alive = 0;
};

TEST_F(VirtualCombo, LayoutFollowsIconAndMode) {
    Canvas canvas(200, 40);
    combo->paint(canvas.dc());
    EXPECT_EQ(combo->find_child(vcCombo_box::part_text)->get_rect()->left, 12);
    EXPECT_EQ(combo->find_child(vcCombo_box::part_arrow)->get_rect()->left, 139);
    combo->set_icon(5);
    combo->paint(canvas.dc());
    EXPECT_EQ(combo->find_child(vcCombo_box::part_text)->get_rect()->left, 36);
    EXPECT_TRUE(combo->find_child(vcCombo_box::part_icon)->is_visible());
    combo->set_icon(0);
    combo->set_mode(vcCombo_box::mode_super_line);
    combo->paint(canvas.dc());
    EXPECT_EQ(combo->find_child(vcCombo_box::part_text)->get_rect()->left, 14);
    EXPECT_EQ(combo->find_child(vcCombo_box::part_text)->get_rect()->right, 138);
    EXPECT_FALSE(combo->find_child(vcCombo_box::part_icon)->is_visible());
}

TEST_F(VirtualCombo, PaintsASunkenWhiteFieldWithTextAndArrow) {
    Canvas canvas(200, 40);
    combo->set_text(vq_string("Excavator"));
    combo->paint(canvas.dc());
    canvas.save("virtual_combo.png");
    EXPECT_EQ(canvas.at(10, 20), RGB(0xA0, 0xA0, 0xA0)) << "sunken left side";
    EXPECT_EQ(canvas.at(120, 28), RGB(255, 255, 255)) << "white field";
    EXPECT_EQ(canvas.at(149, 20), RGB(0x6E, 0x6E, 0x6E)) << "the arrow";
    bool text = false;
    for (int x = 12; x < 80 && !text; ++x)
        for (int y = 12; y < 30 && !text; ++y)
            text = canvas.at(x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(text);
}

TEST_F(VirtualCombo, TypingAndKeysOpenTheRequestTheyDescribe) {
    EXPECT_TRUE(combo->on_char('a', 1, 0));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->seen.has_start_text);
    EXPECT_EQ(popup->seen.start_text, vq_string("a"));
    EXPECT_EQ(popup->seen.start_position, 0);
    EXPECT_EQ(popup->seen.anchor_width, 150);
    EXPECT_EQ(popup->content_px.cy, 40) << "a content of 10 pixels opens 40 high";
    EXPECT_EQ(combo->get_text(), vq_string("Paver"));
    EXPECT_EQ(presenter.accepted, vq_string("Paver"));
    EXPECT_FALSE(combo->find_child(vcCombo_box::part_arrow)->is_pressed());

    EXPECT_TRUE(combo->on_key_down(40, 1, 0));
    EXPECT_FALSE(popup->seen.has_start_text);
    EXPECT_TRUE(popup->seen.options & Open_combo_request::option_select_current);
    EXPECT_EQ(alive, 1) << "one popup, reused";

    EXPECT_FALSE(combo->on_char('.', 1, 0));
    EXPECT_FALSE(combo->on_key_down(113, 1, 0)) << "F2 is the host's in a list-only combo";
    EXPECT_EQ(popup->runs, 2);

    combo->set_text(vq_string("Kept"));
    presenter.options = Open_combo_request::option_keep_field_text;
    combo->open_popup(0, 0);
    EXPECT_EQ(combo->get_text(), vq_string("Kept"));

    presenter.accept_opening = false;
    combo->open_popup(0, 0);
    EXPECT_EQ(popup->runs, 3) << "a declined request shows nothing";
    combo.reset();
    EXPECT_EQ(alive, 0) << "the popup goes with its combo";
}

TEST_F(VirtualCombo, EditableModesEditInPlaceAndReportOnlyChanges) {
    struct Executor : Ascii_editor_executor {
        void execute(const vq_string& t) override { texts.push_back(t.c_str()); }
        std::vector<std::string> texts;
    } executor;
    vq_string next("Drainage");
    combo->set_executor(&executor);
    combo->set_editor_runner([&](vcCombo_box& c, const vq_string& start, const RECT&) {
        EXPECT_TRUE(c.is_editing());
        return start.IsEmpty() ? next : start;
    });
    combo->set_mode(vcCombo_box::mode_editable_text);
    combo->set_rect(RECT{10, 10, 160, 31}); // as the host's size handler does
    combo->set_text(vq_string("Drainage"));
    EXPECT_TRUE(combo->on_key_down(113, 1, 0));
    EXPECT_TRUE(executor.texts.empty()) << "an unchanged text calls no executor";
    EXPECT_TRUE(combo->on_char('x', 1, 0));
    ASSERT_EQ(executor.texts.size(), 1u);
    EXPECT_EQ(executor.texts[0], "x");
    // Texts the installed collation holds equal are no change.
    const string_collate_function installed = string_collate_fun;
    string_collate_fun = [](const char* a, const char* b) { return ::strcasecmp(a, b); };
    next = vq_string("DRAINAGE");
    EXPECT_TRUE(combo->on_key_down(113, 1, 0));
    string_collate_fun = installed;
    EXPECT_EQ(executor.texts.size(), 1u) << "the same text in other letters, by a collation without case";
    EXPECT_TRUE(combo->on_key_down(113, 1, 0));
    EXPECT_EQ(executor.texts.size(), 2u) << "the default collation tells the letters apart";
    // A click off the arrow does not open the list of an editable combo.
    EXPECT_TRUE(combo->on_left_button_down(0, POINT{30, 20}));
    EXPECT_EQ(popup, nullptr);
    EXPECT_TRUE(combo->on_left_button_down(0, POINT{150, 20}));
    EXPECT_NE(popup, nullptr);
}

TEST_F(VirtualCombo, APopupThatCannotBeMadeLeavesTheArrowReleased) {
    combo->set_popup_factory([] { return std::unique_ptr<Open_combo_popup>(); });
    combo->open_popup('a', 0);
    EXPECT_EQ(presenter.prepared, 1);
    EXPECT_FALSE(combo->find_child(vcCombo_box::part_arrow)->is_pressed());
    EXPECT_EQ(combo->get_popup(), nullptr);
}

} // namespace
