// The owner-drawn components and buttons: parts and hit tests, the press protocol with auto-repeat and
// click handlers, push-button kinds and spin notifications, and the data-bound button running its
// actions with the check value bound as UserInput.
#include "controls/CBasicButton.h"
#include "controls/CPushButton.h"
#include "controls/action_parts.h"
#include "entity_grids/Fit_controls_host.h"

#include "controls/tests/served_item_fixture.h"
#include "figura/icon_manager.h"
#include "mfc/afx_app.h"
#include "vqframe/CVQDialog.h"
#include "vqkernel/focus/Fit_selection_server.h"
#include "vqkernel/operations/User_operation_info.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace {

TEST(ActionParts, SplitAtLineEndsAndSemicolonsOutsideStrings) {
    struct Case {
        const char* name;
        const char* text;
        std::array<std::string, 3> parts;
    } const cases[] = {
        {"one statement", "self.X = 1", {"self.X = 1", "", ""}},
        {"three by semicolons", "a = 1; b = 2;c = 3", {"a = 1", "b = 2", "c = 3"}},
        {"by line ends", "a = 1\nb = 2", {"a = 1", "b = 2", ""}},
        {"a semicolon in a string stays", "a = \"x;y\"; b = 1", {"a = \"x;y\"", "b = 1", ""}},
        {"a fourth part is ignored", "a;b;c;d", {"a", "b", "c"}},
        {"an empty text", "", {"", "", ""}},
        {"an empty middle part", "a;;c", {"a", "", "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controls::split_action_parts(c.text), c.parts) << c.name;
}

class Probe_component : public CCalendarComponent {
public:
    BOOL Create(CWnd* parent, const RECT& r) {
        controls_register();
        return CreateComponentWindow("ProbeComponent", WS_CHILD | WS_VISIBLE, r, parent, 5);
    }
    void OnStepLeft() override { steps += "L"; }
    void OnStepRight() override { steps += "R"; }
    void OnClick(int, int) override { steps += "C"; }
    std::string steps;
    // The presses and releases that reached the default processing, and where.
    std::vector<std::pair<UINT, LPARAM>> defaults;
    // Strips that appear while the default processing of a press runs.
    WORD arrows_on_default_press = 0;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
            defaults.emplace_back(message, lParam);
        if (message == WM_LBUTTONDOWN && arrows_on_default_press != 0)
            SetArrows(arrows_on_default_press);
        return CCalendarComponent::DefWindowProc(message, wParam, lParam);
    }

private:
    static void controls_register() {
        WNDCLASSA wc{};
        if (::GetClassInfoA(nullptr, "ProbeComponent", &wc))
            return;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = "ProbeComponent";
        ::RegisterClassA(&wc);
    }
};

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 20, 20, 300, 200, nullptr, nullptr));
        c = new Probe_component;
        c->SetActiveStateMask(1);
        c->SetStateFlag(1, true);
        ASSERT_TRUE(c->Create(&host, RECT{10, 10, 110, 40}));
    }
    void TearDown() override {
        if (c != nullptr) {
            c->DestroyWindow();
            delete c;
        }
        host.DestroyWindow();
        win32::pump_messages();
    }
    void press(int x, int y) { c->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
    void release(int x, int y) { c->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }

    CWnd host;
    Probe_component* c = nullptr;
};

TEST_F(ComponentTest, PartsAndHitTests) {
    EXPECT_EQ(c->HitTest(50, 15), CCalendarComponent::part_content);
    EXPECT_EQ(c->HitTest(150, 15), 0);
    c->SetArrows(CCalendarComponent::arrow_left | CCalendarComponent::arrow_right);
    struct Case {
        const char* name;
        int x, y, part;
    } const cases[] = {
        {"left strip", 3, 15, CCalendarComponent::part_left},
        {"content", 50, 15, CCalendarComponent::part_content},
        {"right strip", 96, 15, CCalendarComponent::part_right},
        {"outside", 120, 15, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c->HitTest(k.x, k.y), k.part) << k.name;
    RECT r;
    c->GetPartRect(r, 64);
    EXPECT_TRUE(::IsRectEmpty(&r));
}

TEST_F(ComponentTest, ReleaseStepsOnlyOverThePressedPartAndAutoRepeatStepsOnTicks) {
    c->SetArrows(CCalendarComponent::arrow_left | CCalendarComponent::arrow_right);
    press(96, 15);
    release(50, 15); // moved off the strip
    EXPECT_EQ(c->steps, "");
    press(96, 15);
    release(96, 15);
    EXPECT_EQ(c->steps, "R");
    c->steps.clear();
    c->SetAutoRepeat(true);
    press(96, 15);
    c->SendMessage(WM_TIMER, CCalendarComponent::repeat_timer_id, 0);
    c->SendMessage(WM_TIMER, CCalendarComponent::repeat_timer_id, 0);
    c->SendMessage(WM_TIMER, 99, 0); // someone else's timer
    release(96, 15);
    EXPECT_EQ(c->steps, "RR");
    // Inactive: strips do nothing.
    c->steps.clear();
    c->SetAutoRepeat(false);
    c->SetStateFlag(1, false);
    press(3, 15);
    release(3, 15);
    EXPECT_EQ(c->steps, "");
}

// A press and a release get the window's default processing, also when an owner passes them on by
// call; the part pressed is the one hit after that processing.
TEST_F(ComponentTest, PressAndReleaseGetTheDefaultProcessingAndThePartIsTakenAfterIt) {
    press(50, 15);
    release(50, 15);
    c->OnLButtonDown(MK_LBUTTON, 60, 20); // as a container passes a press to its view
    c->OnLButtonUp(0, 60, 20);
    using Seen = std::vector<std::pair<UINT, LPARAM>>;
    EXPECT_EQ(c->defaults, (Seen{{WM_LBUTTONDOWN, MAKELPARAM(50, 15)},
                                 {WM_LBUTTONUP, MAKELPARAM(50, 15)},
                                 {WM_LBUTTONDOWN, MAKELPARAM(60, 20)},
                                 {WM_LBUTTONUP, MAKELPARAM(60, 20)}}));
    EXPECT_EQ(c->steps, "CC");
    c->steps.clear();
    c->arrows_on_default_press = CCalendarComponent::arrow_left;
    EXPECT_EQ(c->OnLButtonDown(MK_LBUTTON, 3, 15), CCalendarComponent::part_left);
    EXPECT_EQ(c->GetPressedPart(), CCalendarComponent::part_left);
    c->OnLButtonUp(0, 3, 15);
    EXPECT_EQ(c->steps, "L");
}

int g_freed = 0;

TEST_F(ComponentTest, AHandlerRegisteredTwiceKeepsOnePlaceAndFreesOwnedData) {
    static int clicks = 0;
    clicks = 0;
    g_freed = 0;
    auto handler = [](CCalendarComponent*, int, int, void* data) { clicks += *static_cast<int*>(data); };
    auto release_data = [](void* data) {
        ++g_freed;
        delete static_cast<int*>(data);
    };
    c->AddClickHandler(handler, new int(1), release_data);
    c->AddClickHandler(handler, new int(10), release_data);
    EXPECT_EQ(g_freed, 1);
    int borrowed = 100;
    c->AddClickHandler(handler, &borrowed);
    EXPECT_EQ(g_freed, 2);
    c->AddClickHandler(handler, &borrowed); // borrowed data is never freed
    EXPECT_EQ(g_freed, 2);
    EXPECT_EQ(c->GetClickHandlerCount(), 1);
    press(50, 15);
    release(50, 15);
    EXPECT_EQ(clicks, 100);
    EXPECT_EQ(c->steps, "C");
}

TEST_F(ComponentTest, AHandlerMayDestroyTheWindowOrTheComponent) {
    c->AddClickHandler([](CCalendarComponent* self, int, int, void*) { self->DestroyWindow(); }, nullptr);
    press(50, 15);
    release(50, 15);
    EXPECT_EQ(c->GetSafeHwnd(), nullptr);
    EXPECT_EQ(c->steps, "C");
    delete c;
    // Now one that deletes the component it belongs to.
    c = new Probe_component;
    c->SetActiveStateMask(1);
    c->SetStateFlag(1, true);
    ASSERT_TRUE(c->Create(&host, RECT{10, 10, 110, 40}));
    static Probe_component** holder = nullptr;
    holder = &c;
    c->AddClickHandler(
        [](CCalendarComponent* self, int, int, void*) {
            self->DestroyWindow();
            delete self;
            *holder = nullptr;
        },
        nullptr);
    Probe_component* doomed = c;
    doomed->OnLButtonDown(0, 50, 15);
    doomed->OnLButtonUp(0, 50, 15); // must not touch the deleted component
    EXPECT_EQ(c, nullptr);
}

class PushButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "buttons", WS_POPUP | WS_VISIBLE, 20, 20, 320, 160, nullptr, nullptr));
    }
    void TearDown() override {
        host.DestroyWindow();
        win32::pump_messages();
    }
    static void click(CWnd& w, int x, int y) {
        w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        w.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    class Host : public CWnd {
    public:
        std::vector<std::pair<int, int>> spins; // (delta, position)
        int commands = 0;

    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_NOTIFY) {
                const auto* n = reinterpret_cast<const NMUPDOWN*>(lParam);
                spins.emplace_back(n->iDelta, n->iPos);
            } else if (message == WM_COMMAND) {
                ++commands;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } host;
};

TEST_F(PushButtonTest, CheckStateAndTabStop) {
    CPushButton b;
    ASSERT_TRUE(b.Create("OK", WS_VISIBLE | WS_TABSTOP, RECT{10, 10, 90, 34}, &host, 1));
    EXPECT_EQ(b.GetStyle() & WS_TABSTOP, 0u);
    b.SetButtonStyle(CPushButton::style_tab_stop, true);
    EXPECT_NE(b.GetStyle() & WS_TABSTOP, 0u);
    b.SetInactive(true);
    EXPECT_EQ(b.GetStyle() & WS_TABSTOP, 0u);
    b.SetInactive(false);
    EXPECT_NE(b.GetStyle() & WS_TABSTOP, 0u);
    b.SetButtonStyle(CPushButton::style_tab_stop, false);
    EXPECT_EQ(b.GetStyle() & WS_TABSTOP, 0u);
    b.SetCheck(5);
    EXPECT_EQ(b.GetCheck(), 1);
    b.SetCheck(0);
    EXPECT_EQ(b.GetCheck(), 0);
}

// Tab goes to the nearest sibling that can take the focus; past the last one, to the dialog's first
// tab stop in that direction.
TEST_F(PushButtonTest, TabPassesOverHiddenAndDisabledSiblings) {
    CPushButton a, hidden, disabled, d;
    ASSERT_TRUE(a.Create("A", WS_VISIBLE | WS_TABSTOP, RECT{10, 10, 60, 30}, &host, 1));
    ASSERT_TRUE(hidden.Create("B", WS_TABSTOP, RECT{70, 10, 120, 30}, &host, 2));
    ASSERT_TRUE(
        disabled.Create("C", WS_VISIBLE | WS_TABSTOP | WS_DISABLED, RECT{130, 10, 180, 30}, &host, 3));
    ASSERT_TRUE(d.Create("D", WS_VISIBLE | WS_TABSTOP, RECT{190, 10, 240, 30}, &host, 4));
    for (CPushButton* b : {&a, &d})
        b->SetButtonStyle(CPushButton::style_tab_stop, true);
    struct Case {
        const char* name;
        CPushButton* from;
        bool backwards;
        CPushButton* to;
    } const cases[] = {
        {"forwards over the hidden and the disabled one", &a, false, &d},
        {"backwards over them", &d, true, &a},
        {"forwards from the last wraps to the first tab stop", &d, false, &a},
        {"backwards from the first wraps to the last tab stop", &a, true, &d},
    };
    for (const Case& c : cases) {
        c.from->SetFocus();
        c.from->OnTabKey(c.backwards);
        EXPECT_EQ(::GetFocus(), c.to->GetSafeHwnd()) << c.name;
    }
}

TEST_F(PushButtonTest, SpinHalvesSendDeltasAndPositions) {
    CPushButton spin;
    spin.SetKind(CPushButton::kind_spin);
    spin.SetHorizontalSpin(false);
    spin.SetNotifyParent(true);
    ASSERT_TRUE(spin.Create("", WS_VISIBLE, RECT{10, 10, 30, 50}, &host, 7));
    for (int i = 0; i < 3; ++i)
        click(spin, 10, 5);
    click(spin, 10, 35);
    const std::vector<std::pair<int, int>> expected{{1, 1}, {1, 2}, {1, 3}, {-1, 2}};
    EXPECT_EQ(host.spins, expected);
}

class Counting_button : public CPushButton {
public:
    void OnStepDown() override { ++downs; }
    void OnClicked() override { ++clicked; }
    int downs = 0, clicked = 0;
};

TEST_F(PushButtonTest, KeysOfAFocusedButtonAndNoStepForAParenthesis) {
    Counting_button b;
    b.SetNotifyParent(true);
    ASSERT_TRUE(b.Create("Go", WS_VISIBLE, RECT{10, 10, 90, 34}, &host, 2));
    b.SetButtonStyle(CPushButton::style_tab_stop, true);
    b.SetFocus();
    b.SendMessage(WM_CHAR, '(', 0);
    EXPECT_EQ(b.downs, 0);
    b.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(b.downs, 2); // the component's step and the button's own
    MSG enter{b.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(b.PreTranslateMessage(&enter));
    EXPECT_EQ(b.clicked, 1);
    b.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    win32::pump_messages();
    EXPECT_EQ(host.commands, 1);
}

TEST_F(PushButtonTest, CaptionsBreakAtSpacesButNotInsideAWord) {
    HDC dc = ::GetDC(host.m_hWnd);
    const auto lines = CPushButton::WrapCaption(dc, "show the hidden rows too", 60, 5);
    ASSERT_GE(lines.size(), 2u);
    for (const std::string& l : lines)
        EXPECT_NE(l.front(), ' ');
    const auto word = CPushButton::WrapCaption(dc, "Supercalifragilistic", 20, 5);
    ASSERT_EQ(word.size(), 1u);
    EXPECT_EQ(word[0], "Supercalifragilistic");
    const auto capped = CPushButton::WrapCaption(dc, "a b c d e f g h i j k l", 8, 2);
    EXPECT_EQ(capped.size(), 2u);
    ::ReleaseDC(host.m_hWnd, dc);
}

// The frame library asks the focused control whether it claims a key, and gives an unclaimed Enter to
// the default button, which is pressed only when it is active, visible and no spin button.
TEST_F(PushButtonTest, TheDialogsKeyProtocolReachesTheFocusedAndTheDefaultButton) {
    using vqframe::detail::KeyVerdict;
    struct Case {
        const char* name;
        WORD kind;
        bool is_default, focused, inactive, visible;
        KeyVerdict verdict;
        int clicked;
    } const cases[] = {
        {"the default button takes an unclaimed Enter", CPushButton::kind_push, true, false, false, true,
         KeyVerdict::handled, 1},
        {"an inactive default button does not", CPushButton::kind_push, true, false, true, true,
         KeyVerdict::not_mine, 0},
        {"a hidden default button does not", CPushButton::kind_push, true, false, false, false,
         KeyVerdict::not_mine, 0},
        {"a spin button is never pressed by Enter", CPushButton::kind_spin, true, false, false, true,
         KeyVerdict::not_mine, 0},
        {"the focused push button claims the key", CPushButton::kind_push, false, true, false, true,
         KeyVerdict::claimed_by_control, 0},
        {"a focused inactive push button does not", CPushButton::kind_push, false, true, true, true,
         KeyVerdict::not_mine, 0},
        {"a focused check box does not", CPushButton::kind_check, false, true, false, true,
         KeyVerdict::not_mine, 0},
    };
    for (const Case& c : cases) {
        Counting_button b;
        b.SetKind(c.kind);
        b.SetDefault(c.is_default);
        ASSERT_TRUE(b.Create("OK", c.visible ? WS_VISIBLE : 0, RECT{10, 10, 90, 34}, &host, 5));
        b.SetInactive(c.inactive);
        if (c.focused)
            b.SetFocus();
        else
            host.SetFocus();
        const MSG enter{host.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
        EXPECT_EQ(vqframe::detail::run_key_protocol(host.m_hWnd, b.m_hWnd, &enter), c.verdict) << c.name;
        EXPECT_EQ(b.clicked, c.clicked) << c.name;
        b.DestroyWindow();
    }
}

// Both classes exist from start-up on, so a window of either can be made by name; registering again
// is harmless.
TEST(ButtonClasses, ThePushButtonAndBasicButtonClassesAreRegisteredGlobally) {
    CBasicButton::RegisterWindowClasses();
    CBasicButton::RegisterWindowClasses();
    struct Case {
        const char* name;
        int background;
    } const cases[] = {{"VQPushButton", COLOR_BTNFACE + 1}, {"BasicButton", COLOR_WINDOW + 1}};
    for (const Case& c : cases) {
        WNDCLASSA wc{};
        ASSERT_TRUE(::GetClassInfoA(nullptr, c.name, &wc)) << c.name;
        EXPECT_EQ(wc.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS)) << c.name;
        EXPECT_EQ(reinterpret_cast<INT_PTR>(wc.hbrBackground), c.background) << c.name;
    }
}

TEST_F(PushButtonTest, TheDialogCodeMarksOnlyTheFocusedPushButton) {
    CPushButton push, check;
    check.SetKind(CPushButton::kind_check);
    ASSERT_TRUE(push.Create("OK", WS_VISIBLE, RECT{10, 10, 90, 34}, &host, 1));
    ASSERT_TRUE(check.Create("Box", WS_VISIBLE, RECT{10, 40, 90, 60}, &host, 2));
    EXPECT_EQ(push.SendMessage(WM_GETDLGCODE, 0, 0), 0x83);
    push.SetFocus();
    EXPECT_EQ(push.SendMessage(WM_GETDLGCODE, 0, 0), 0x01000083);
    check.SetFocus();
    EXPECT_EQ(check.SendMessage(WM_GETDLGCODE, 0, 0), 0x83);
    EXPECT_EQ(push.GetUserWord(), 1);
    push.SetUserWord(7);
    EXPECT_EQ(push.GetUserWord(), 7);
}

// A square icon of one colour, opaque throughout.
HICON solid_icon(int side, COLORREF colour) {
    const win32::Window_dc screen{nullptr};
    const win32::Memory_dc dc{screen.get()};
    const win32::Bitmap colour_bits{::CreateCompatibleBitmap(screen.get(), side, side)};
    const win32::Bitmap mask{::CreateCompatibleBitmap(screen.get(), side, side)};
    {
        const RECT all{0, 0, side, side};
        const win32::Selection selected{dc.get(), colour_bits.get()};
        win32::fill_solid(dc.get(), all, colour);
        selected.select(mask.get());
        win32::fill_solid(dc.get(), all, RGB(0, 0, 0));
    }
    ICONINFO info{TRUE, 0, 0, mask.get(), colour_bits.get()};
    return ::CreateIconIndirect(&info);
}

bool shows_colour(HWND window, const RECT& area, COLORREF colour, const char* file) {
    const std::string path = ctltest::png_out_path(file);
    if (!win32::save_window_png(window, path.c_str()))
        return false;
    ctltest::Picture pic(path);
    for (int x = area.left; x < area.right; ++x)
        for (int y = area.top; y < area.bottom; ++y)
            if (pic.at(x, y) == colour)
                return true;
    return false;
}

// The icon is drawn on the face, the hot one while the cursor is over the button; a name the program's
// resources do not have gives no icon and no size.
TEST_F(PushButtonTest, TheIconIsDrawnAndAnUnknownNameGivesNone) {
    CPushButton b;
    ASSERT_TRUE(b.Create("", WS_VISIBLE, RECT{10, 10, 60, 50}, &host, 3));
    SIZE size{1, 1};
    b.SetIconName("no such icon");
    EXPECT_EQ(b.LoadIcon(size), nullptr);
    EXPECT_EQ(size.cx, 0);
    b.SetIconName(MAKEINTRESOURCE(29999)); // NOLINT(performance-no-int-to-ptr)
    EXPECT_EQ(b.LoadIcon(size), nullptr);
    EXPECT_EQ(b.GetIconId(), 29999);
    HICON red = solid_icon(16, RGB(255, 0, 0));
    b.SetIconHandle(red);
    EXPECT_EQ(b.LoadIcon(size), red);
    EXPECT_EQ(size.cx, 16);
    b.SetButtonStyle(CPushButton::style_icon, true);
    b.Invalidate();
    b.UpdateWindow();
    EXPECT_TRUE(shows_colour(host.m_hWnd, RECT{10, 10, 60, 50}, RGB(255, 0, 0), "push_icon.png"));
    b.DestroyWindow();
    ::DestroyIcon(red);
}

class BasicButtonTest : public Served_item_fixture<> {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        ASSERT_TRUE(serve_on_page("form", 20, 20, 320, 200));
    }
    void TearDown() override {
        for (auto& b : buttons)
            if (b)
                b->DestroyWindow();
        buttons.clear();
        Served_item_fixture<>::TearDown();
    }
    CBasicButton& make(WORD kind, const RECT& r) {
        buttons.push_back(std::make_unique<CBasicButton>());
        CBasicButton& b = *buttons.back();
        b.SetKind(kind);
        b.link(&server, 0, 0);
        EXPECT_TRUE(b.Create("", WS_VISIBLE, r, &host, 100 + static_cast<UINT>(buttons.size())));
        return b;
    }
    static void click(CWnd& w, int x, int y) {
        w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        w.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    long days() const { return item->get_property_i32(thread, duration); }

    std::vector<std::unique_ptr<CBasicButton>> buttons;
};

TEST_F(BasicButtonTest, APushButtonRunsItsActionWithUserInputOne) {
    CBasicButton& b = make(CPushButton::kind_push, RECT{10, 10, 90, 34});
    b.SetCaptionExpression("self.Name");
    b.SetActionCode("self.Duration = self.Duration + UserInput");
    click(b, 40, 12);
    click(b, 40, 12);
    EXPECT_EQ(days(), 5);
    EXPECT_EQ(b.GetCheck(), 0);
    EXPECT_EQ(b.GetCaptionText(), "A");
    EXPECT_EQ(CBasicButton::GetClickedButton(), nullptr);
}

TEST_F(BasicButtonTest, ACheckBoxFollowsItsDataAndRunsTheActionOfItsState) {
    CBasicButton& b = make(CPushButton::kind_check, RECT{10, 40, 200, 60});
    b.SetDataExpression("self.Duration > 3");
    b.SetActionCode("self.Duration = 3 + UserInput; self.Duration = 10 + UserInput");
    b.UpdateWindow();
    EXPECT_EQ(b.GetCheck(), 0);
    click(b, 5, 5); // clear: the first action, UserInput 1
    EXPECT_EQ(days(), 4);
    b.UpdateWindow();
    EXPECT_EQ(b.GetCheck(), 1); // the data says so
    click(b, 5, 5);             // checked: the second action, UserInput 0
    EXPECT_EQ(days(), 10);
    b.UpdateWindow();
    // Without an action of its own, the checked state runs the first.
    b.SetActionCode("self.Duration = 3 + UserInput");
    EXPECT_EQ(b.GetActionCode(1), "");
    click(b, 5, 5);
    EXPECT_EQ(days(), 3);
}

TEST_F(BasicButtonTest, SpinStripsStepByMinusAndPlusOne) {
    CBasicButton& b = make(CPushButton::kind_spin, RECT{10, 70, 30, 110});
    b.SetActionCode("self.Duration = self.Duration + UserInput");
    const long info[6] = {0, 0, 0, 0, 0, 0};
    b.SetButtonInfo(info, "", ""); // vertical halves: top and bottom strips
    click(b, 10, 5);
    EXPECT_EQ(days(), 2);
    click(b, 10, 35);
    click(b, 10, 35);
    EXPECT_EQ(days(), 4);
}

TEST_F(BasicButtonTest, TheButtonDescriptionIsDecoded) {
    CBasicButton& b = make(CPushButton::kind_push, RECT{10, 120, 90, 144});
    const long info[6] = {16, 0, 3, 2, 4242, 0x02010000 | 0x2 | 0x4 | 0x1};
    b.SetButtonInfo(info, "self", "\"Dialog\"");
    const DWORD style = b.GetButtonStyle();
    EXPECT_EQ(style & CPushButton::style_layout_mask, 0x8u);
    EXPECT_EQ(style & (0x200 | 0x2000 | 0x8000 | 0x4000), 0x200u | 0x2000u | 0x8000u);
    EXPECT_NE(style & CPushButton::style_tab_stop, 0u);
    EXPECT_NE(style & CPushButton::style_three_actions, 0u);
    EXPECT_EQ(b.GetArrows(), CCalendarComponent::arrow_right);
    EXPECT_EQ(b.GetCommandId(), 4242);
    EXPECT_EQ(b.GetActionMode(), 1);
    EXPECT_EQ(b.GetDialogResult(), 2);
}

TEST_F(BasicButtonTest, AHiddenButtonDoesNotRefreshAndAReadOnlyValueDisablesIt) {
    CBasicButton& b = make(CPushButton::kind_push, RECT{10, 10, 90, 34});
    b.SetHintExpression("self.Name");
    b.Refresh();
    EXPECT_EQ(b.GetHintText(), "A");
    b.SetStateExpression("2");
    b.UpdateState(true);
    item->set_property(thread, name, variant("B"));
    thread->commit_transaction();
    b.Refresh();
    EXPECT_EQ(b.GetHintText(), "A");
    b.SetStateExpression("0");
    b.UpdateState(true);
    b.Refresh();
    EXPECT_EQ(b.GetHintText(), "B");
    EXPECT_EQ(b.GetToolTipText(), "B");
}

TEST_F(BasicButtonTest, TheStripOrAnEmptyActionOpensTheDropDownOverTheTargetItem) {
    std::vector<std::pair<std::string, qItem*>> opened;
    bool accept = true;
    CBasicButton::SetDropDownOpener([&](Button_drop_down_request& r) {
        opened.emplace_back(r.dialog_name, r.target != nullptr ? r.target->GetServerItem() : nullptr);
        EXPECT_EQ(r.anchor.left, 30); // the button's screen rectangle: host at 20, button at 10
        EXPECT_EQ(r.anchor.right, 110);
        return accept;
    });
    CBasicButton& b = make(CPushButton::kind_push, RECT{10, 120, 90, 144});
    const long info[6] = {0, 0, 0, 0, 0, 0x1}; // a drop-down strip on the right
    b.SetButtonInfo(info, "self", "\"Dlg\" & self.Duration");
    click(b, 74, 12);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "Dlg3");
    EXPECT_EQ(opened[0].second, item);
    EXPECT_TRUE(b.IsDropDownOpen());
    click(b, 74, 12); // the strip of an open drop-down only closes it
    EXPECT_EQ(opened.size(), 1u);
    b.OnDropDownClosed();
    EXPECT_FALSE(b.IsDropDownOpen());

    click(b, 30, 12); // no action: the press opens it too
    EXPECT_EQ(opened.size(), 2u);
    b.OnDropDownClosed();

    accept = false; // the dialog could not open: nothing stays marked
    click(b, 74, 12);
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_FALSE(b.IsDropDownOpen());
    EXPECT_EQ(b.GetHighlightedParts(), 0);

    accept = true;
    struct Case {
        const char* what;
        const char* target;
        const char* name;
    } const refused[] = {
        {"a target that is no item", "self.Duration", "\"Dlg\""},
        {"no target expression", "", "\"Dlg\""},
        {"an empty dialog name", "self", "\"\""},
        {"a name that fails", "self", "nosuch.thing"},
    };
    for (const Case& c : refused) {
        b.SetButtonInfo(info, c.target, c.name);
        click(b, 74, 12);
        EXPECT_EQ(opened.size(), 3u) << c.what;
        EXPECT_FALSE(b.IsDropDownOpen()) << c.what;
    }
    CBasicButton::SetDropDownOpener(nullptr);
}

// Over a selection the drop-down acts on each selected row's target, kept at the row's place.
TEST_F(BasicButtonTest, OverASelectionTheDropDownTargetsEverySelectedRow) {
    qItem* first = new_activity("First", 1);
    qItem* last = new_activity("Last", 2);
    thread->commit_transaction();
    {
        Fit_selection_server selection;
        selection.set_rows(3);
        ASSERT_TRUE(selection.link_item(0, first));
        ASSERT_TRUE(selection.link_item(2, last)); // the middle row has no server
        EXPECT_FALSE(selection.link_item(3, first));

        std::unique_ptr<CFitServer> target;
        CBasicButton::SetDropDownOpener([&](Button_drop_down_request& r) {
            target = std::move(r.target);
            return true;
        });
        CBasicButton& b = make(CPushButton::kind_push, RECT{10, 120, 90, 144});
        b.link(&selection, 0, 0);
        const long info[6] = {0, 0, 0, 0, 0, 0x1};
        b.SetButtonInfo(info, "self", "\"Dlg\"");
        click(b, 74, 12);
        CBasicButton::SetDropDownOpener(nullptr);

        auto* targets = dynamic_cast<Fit_selection_server*>(target.get());
        ASSERT_NE(targets, nullptr);
        EXPECT_EQ(targets->get_rows(), 3);
        EXPECT_EQ(targets->get_row_server(0)->GetServerItem(), first);
        EXPECT_EQ(targets->get_row_server(1), nullptr);
        EXPECT_EQ(targets->get_row_server(2)->GetServerItem(), last);
        EXPECT_EQ(targets->get_items(), (std::vector<qItem*>{first, last})) << "the row after the gap counts";
        CFitClient dialog_control;
        dialog_control.link(targets, 0, 0);
        void* answer = nullptr;
        EXPECT_EQ(dialog_control.get_data_server(&answer, 0, 0), CFitClient::server_multi);
        EXPECT_EQ(answer, targets);
        dialog_control.link(nullptr, 0, 0);
        b.link(nullptr, 0, 0);
    }
    CVQDocItem::ReleaseItemCommunicators();
}

// A press offers the item operations of the button's one item (none over several), and the server's
// flag 2 is off while the press runs and on after it.
TEST_F(BasicButtonTest, APressSetsTheOperationContextAndHoldsTheServerFlagOffWhileItRuns) {
    qItem* first = new_activity("First", 1);
    qItem* last = new_activity("Last", 2);
    thread->commit_transaction();
    struct Watching_server : CFitServer {
        int SetData(long id, const variant&) override {
            if (id == CBasicButton::data_id_action_text && button != nullptr)
                seen.push_back(button->GetServerFlags());
            return 1;
        }
        CBasicButton* button = nullptr;
        std::vector<long> seen;
    } watching;
    watching.SetServerItem(item);
    CBasicButton& b = make(CPushButton::kind_push, RECT{10, 10, 90, 34});
    b.link(&watching, 0, 0);
    watching.button = &b;
    const long set_data[6] = {0, 0, 0, 0, 0, CBasicButton::action_set_data << 16};
    b.SetButtonInfo(set_data, "", "");
    b.SetActionCode("anything");
    set_operation_context(first);
    click(b, 40, 12);
    EXPECT_EQ(watching.seen, (std::vector<long>{0})) << "off while the action runs";
    EXPECT_EQ(b.GetServerFlags() & CBasicButton::server_flag_pressing, CBasicButton::server_flag_pressing);
    EXPECT_EQ(get_operation_context(), item);

    Fit_selection_server selection;
    selection.set_rows(2);
    ASSERT_TRUE(selection.link_item(0, first));
    void* out = nullptr;
    EXPECT_EQ(selection.get_data_server(&out, 0, 0), CFitClient::server_item) << "one row linked";
    EXPECT_EQ(out, first);
    b.link(&selection, 0, 0);
    click(b, 40, 12);
    EXPECT_EQ(get_operation_context(), first) << "a selection of one is its item";
    ASSERT_TRUE(selection.link_item(1, last));
    EXPECT_EQ(selection.get_data_server(&out, 0, 0), CFitClient::server_multi);
    EXPECT_EQ(out, &selection) << "several: the selection answers for itself";
    click(b, 40, 12);
    EXPECT_EQ(get_operation_context(), nullptr);
    b.link(nullptr, 0, 0);
    CVQDocItem::ReleaseItemCommunicators();
}

// A lesson pushes the button through the assistance interface: pressed at the centre, held 200 ms,
// released (the action runs), answering 1; a button without a window is not pushed.
TEST_F(BasicButtonTest, ALessonPushPressesHoldsAndReleasesTheButton) {
    static std::vector<DWORD> sleeps;
    sleeps.clear();
    win32::set_sleep_sink([](DWORD ms) { sleeps.push_back(ms); });
    CBasicButton& b = make(CPushButton::kind_push, RECT{10, 10, 90, 34});
    b.SetActionCode("self.Duration = self.Duration + UserInput");
    User_assistance_interface& lesson = b;
    EXPECT_EQ(lesson.perform_action(0, 0), 1) << "the first operation forwards to push";
    EXPECT_EQ(days(), 4);
    EXPECT_EQ(lesson.push(0, 0), 1);
    EXPECT_EQ(days(), 5);
    EXPECT_EQ(sleeps, (std::vector<DWORD>{200, 200}));
    EXPECT_EQ(lesson.spare_op_1(1), 0);
    CBasicButton windowless;
    EXPECT_EQ(static_cast<User_assistance_interface&>(windowless).push(0, 0), 0);
    win32::set_sleep_sink(nullptr);
}

// The kernel's set-focus command with an argument shows the developer diagnostic and focuses the
// button; without an argument, and any other command, it is the dialog control's.
TEST_F(BasicButtonTest, TheSetFocusCommandWithAnArgumentShowsTheDiagnosticAndFocuses) {
    struct Recording_app : CWinApp {
        int DoMessageBox(LPCTSTR prompt, UINT, UINT) override {
            prompts.emplace_back(prompt != nullptr ? prompt : "");
            return IDOK;
        }
        std::vector<std::string> prompts;
    } app;
    CBasicButton& b = make(CPushButton::kind_push, RECT{10, 10, 90, 34});
    CBasicButton& other = make(CPushButton::kind_push, RECT{10, 40, 90, 64});
    struct Case {
        const char* name;
        long code, index;
        bool sender, shows;
    } const cases[] = {
        {"set focus with an index", 0x2000, 1, false, true},
        {"its odd twin with a sender", 0x2001, 0, true, true},
        {"set focus without an argument", 0x2000, 0, false, false},
        {"a refresh", 2, 1, false, false},
    };
    for (const Case& c : cases) {
        other.SetFocus();
        app.prompts.clear();
        b.Run(c.code, c.index, c.sender ? &other : nullptr, 0);
        EXPECT_EQ(app.prompts.size(), c.shows ? 1U : 0U) << c.name;
        if (c.shows && !app.prompts.empty())
            EXPECT_EQ(app.prompts[0], "CBasicButton::Run(...) - fiCommand == FIC_SETFOCUS!!!!");
        EXPECT_EQ(::GetFocus() == b.m_hWnd, c.shows) << c.name;
    }
}

TEST_F(BasicButtonTest, ADialogResultEndsAHostThatClosesItself) {
    struct Closing_host : CWnd, Fit_controls_host {
        void GetFitControls(std::vector<CFitDlgControl*>&) override {}
        bool CloseWithResult(int result) override {
            closed = result;
            return true;
        }
        int closed = 0;
    } dialog;
    ASSERT_TRUE(
        dialog.CreateEx(0, nullptr, "dialog", WS_POPUP | WS_VISIBLE, 20, 20, 200, 100, nullptr, nullptr));
    CBasicButton b;
    b.link(&server, 0, 0);
    ASSERT_TRUE(b.Create("", WS_VISIBLE, RECT{10, 10, 90, 34}, &dialog, 7));
    b.SetActionCode("self.Duration = 8");
    const long info[6] = {0, 0, 0, 0, 0, 0x02000000}; // Cancel
    b.SetButtonInfo(info, "", "");
    click(b, 40, 12);
    EXPECT_EQ(days(), 8); // the action ran first
    EXPECT_EQ(dialog.closed, CBasicButton::result_cancel);
    b.DestroyWindow();
    dialog.DestroyWindow();
}

TEST_F(BasicButtonTest, ALongTipIsShownWhole) {
    CBasicButton& b = make(CPushButton::kind_push, RECT{10, 10, 90, 34});
    const std::string hint(1020, 'h'); // longer than any fixed buffer of a thousand characters
    item->set_property(thread, name, variant(hint.c_str()));
    thread->commit_transaction();
    b.SetHintExpression("self.Name");
    const long info[6] = {};
    b.SetButtonInfo(info, "", "");
    b.Refresh();
    host.EnableTrackingToolTips(TRUE); // shown at once, without the hover delay
    RECT r{};
    b.GetWindowRect(&r);
    win32::inject_mouse_move((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    win32::pump_messages();
    EXPECT_EQ(mfc::detail::current_tooltip().tool_hwnd, b.m_hWnd);
    EXPECT_EQ(std::string(static_cast<LPCTSTR>(mfc::detail::shown_tooltip_text())), hint);
}

TEST_F(BasicButtonTest, PictureOfTheKinds) {
    CBasicButton& push = make(CPushButton::kind_push, RECT{10, 10, 110, 36});
    push.SetCaption("Apply");
    CBasicButton& check = make(CPushButton::kind_check, RECT{10, 46, 200, 66});
    check.SetCaption("Show the finished activities");
    check.SetDataExpression("self.Duration");
    CBasicButton& radio = make(CPushButton::kind_radio, RECT{10, 76, 200, 96});
    radio.SetCaption("By location");
    CBasicButton& spin = make(CPushButton::kind_spin, RECT{220, 10, 240, 50});
    const long info[6] = {0, 0, 0, 0, 0, 0};
    spin.SetButtonInfo(info, "", "");
    CBasicButton& drop = make(CPushButton::kind_push, RECT{120, 10, 210, 36});
    drop.SetCaption("More");
    const long drop_info[6] = {0, 0, 0, 0, 0, 0x1};
    drop.SetButtonInfo(drop_info, "", "");
    drop.SetHighlighted(true);
    host.UpdateWindow();
    win32::pump_messages();
    const std::string path = ctltest::png_out_path("buttons.png");
    ASSERT_TRUE(win32::save_window_png(host.m_hWnd, path.c_str()));
    ctltest::Picture pic(path);
    ASSERT_TRUE(pic.ok());
    EXPECT_EQ(pic.at(10 + 50, 10 + 4), ::GetSysColor(COLOR_BTNFACE)); // the push button's face
    EXPECT_EQ(pic.at(120 + 1, 10 + 10), RGB(255, 0, 0));              // the highlight frame
    EXPECT_EQ(check.GetCheck(), 1);                                   // three days: checked
    bool check_mark = false;
    for (int x = 12; x < 22; ++x)
        for (int y = 48; y < 58; ++y)
            check_mark |= pic.at(x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(check_mark);
}

// The icon manager gives the icon whose number the icon expression reads, while the button is
// published as the one being resolved.
TEST_F(BasicButtonTest, TheIconComesFromTheIconManagerByTheExpressionsNumber) {
    constexpr long icon_id = 47110;
    ASSERT_TRUE(icon_manager.AddIconImage(icon_id, solid_icon(16, RGB(0, 200, 0))));
    CBasicButton& b = make(CPushButton::kind_push, RECT{10, 10, 60, 50});
    b.SetIconExpression("47000 + 110");
    EXPECT_NE(b.GetButtonStyle() & CPushButton::style_icon, 0u);
    SIZE size{};
    EXPECT_NE(b.LoadIcon(size), nullptr);
    EXPECT_EQ(size.cx, 16);
    EXPECT_EQ(CBasicButton::GetResolvingButton().serial, b.GetSerial());
    EXPECT_EQ(CBasicButton::GetResolvingButton().window, b.m_hWnd);
    b.Invalidate();
    b.UpdateWindow();
    EXPECT_TRUE(shows_colour(host.m_hWnd, RECT{10, 10, 60, 50}, RGB(0, 200, 0), "basic_icon.png"));
    CBasicButton& by_id = make(CPushButton::kind_push, RECT{70, 10, 120, 50});
    by_id.SetIconId(icon_id);
    EXPECT_NE(by_id.LoadIcon(size), nullptr) << "without an expression the button's own number";
    by_id.SetIconId(0);
    EXPECT_EQ(by_id.LoadIcon(size), nullptr);
    EXPECT_EQ(size.cx, 0);
    EXPECT_TRUE(icon_manager.RemoveIconImage(icon_id, 0));
}

} // namespace
