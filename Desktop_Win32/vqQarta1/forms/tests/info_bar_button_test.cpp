// The info bar's desktop buttons: made only while the desktops are on, placed at the bar's right end,
// each click carrying out its own desktop action, and the hide-all mark that moves when pressed.
#include "forms_fixture.h"

#include "forms/CFormsExplorer.h"
#include "forms/CInfoBarButton.h"

#include "figura/ui_settings.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_user.h"

#include <cstdlib>
#include <filesystem>

namespace {

using namespace formstest;

TEST(Info_bar_button_layout, ButtonsStandAtTheRightEndAndShrinkWithTheMenuHeight) {
    const struct {
        int menu;
        RECT close, hide, hideAll;
    } cases[] = {
        {19, {284, 4, 300, 18}, {266, 4, 282, 18}, {250, 4, 266, 18}},
        {10, {290, 6, 300, 16}, {278, 6, 288, 16}, {268, 6, 278, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        RECT close{}, hide{}, hideAll{};
        CInfoBarButton::Layout(RECT{0, 0, 300, 22}, c.menu, close, hide, hideAll);
        for (const auto& [got, want] : {std::pair{close, c.close}, {hide, c.hide}, {hideAll, c.hideAll}}) {
            EXPECT_EQ(got.left, want.left);
            EXPECT_EQ(got.top, want.top);
            EXPECT_EQ(got.right, want.right);
            EXPECT_EQ(got.bottom, want.bottom);
        }
    }
}

TEST(Info_bar_button_layout, APressedHideAllMarkSitsAPixelLowerAndFurtherRight) {
    const RECT pressed = CInfoBarButton::HideAllMark(RECT{0, 0, 16, 14}, true);
    const RECT released = CInfoBarButton::HideAllMark(RECT{0, 0, 16, 14}, false);
    EXPECT_EQ(pressed.left, 7);
    EXPECT_EQ(pressed.top, 6);
    EXPECT_EQ(pressed.right - pressed.left, 3);
    EXPECT_EQ(pressed.bottom - pressed.top, 3);
    EXPECT_EQ(released.left, pressed.left - 1);
    EXPECT_EQ(released.top, pressed.top - 1);
}

class Info_bar_buttons : public Planning_forms {
public:
    // A template that shows the strip.
    static constexpr long shown_template = 917509911;
    std::vector<kernel::repository::Source> extra_sources() override {
        return {{"strip.qvrs", std::string(sensor_template_types) +
                                   "item SensorTemplate 1\n  Id = 917509911\n  Name = \"Shown\"\nend\n"
                                   "item TemplateField 1 in SensorTemplate:1.Fields\n  Key = \"1\"\n"
                                   "  Expression = \"1\"\nend\n"}};
    }
    void SetUp() override {
        Planning_forms::SetUp();
        make_host_wnd(720, 420);
        CInfoBarButton::Desktop_actions a;
        a.enabled = [this] { return desktops; };
        a.close_current = [this] { done.push_back("close"); };
        a.hide_current = [this] { done.push_back("hide"); };
        a.hide_all = [this] { done.push_back("hide all"); };
        CInfoBarButton::SetDesktopActions(std::move(a));
        explorer = std::make_unique<CFormsExplorer>(nullptr);
        ASSERT_TRUE(explorer->Create(CWnd::FromHandle(host), RECT{0, 0, 720, 420}, 5));
        explorer->SetProject(project);
    }
    void TearDown() override {
        explorer.reset();
        CInfoBarButton::SetDesktopActions({});
        Planning_forms::TearDown();
    }
    static void click(CInfoBarButton* button) {
        RECT r{};
        ::GetClientRect(button->GetSafeHwnd(), &r);
        const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
        ::SendMessageA(button->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageA(button->GetSafeHwnd(), WM_LBUTTONUP, 0, at);
    }

    bool desktops = false;
    std::vector<std::string> done;
    std::unique_ptr<CFormsExplorer> explorer;
};

TEST_F(Info_bar_buttons, TheyAreMadeOnlyWhileDesktopsAreOnAndEachClickDoesItsAction) {
    CInfoBarCtrl& bar = explorer->GetInfoBar();
    bar.ApplyTemplate(shown_template);
    EXPECT_EQ(bar.GetButton(CInfoBarButton::kind_close), nullptr) << "desktops off: no buttons";

    desktops = true;
    bar.ApplyTemplate(shown_template);
    CInfoBarButton* close = bar.GetButton(CInfoBarButton::kind_close);
    ASSERT_NE(close, nullptr);
    CInfoBarButton* first = close;
    bar.ApplyTemplate(shown_template);
    EXPECT_EQ(bar.GetButton(CInfoBarButton::kind_close), first) << "made once";
    EXPECT_EQ(bar.GetButton(5), nullptr);

    RECT strip{}, r{};
    ::GetWindowRect(bar.GetSafeHwnd(), &strip);
    ::GetWindowRect(close->GetSafeHwnd(), &r);
    EXPECT_EQ(r.right, strip.right) << "the close button ends the strip";
    EXPECT_EQ(r.right - r.left, 16);

    // The strip grows with its explorer, and the buttons keep to its right end.
    ::MoveWindow(explorer->GetSafeHwnd(), 0, 0, 640, 420, TRUE);
    ::GetWindowRect(bar.GetSafeHwnd(), &strip);
    ::GetWindowRect(close->GetSafeHwnd(), &r);
    EXPECT_EQ(r.right, strip.right);

    for (int kind : {CInfoBarButton::kind_hide_all, CInfoBarButton::kind_close, CInfoBarButton::kind_hide})
        click(bar.GetButton(kind));
    EXPECT_EQ(done, (std::vector<std::string>{"hide all", "close", "hide"}));

    win32::pump_messages();
    ::UpdateWindow(host);
    const char* out = std::getenv("VQ_PNG_OUT");
    const auto file = (out != nullptr ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                      "forms_info_bar_buttons.png";
    EXPECT_TRUE(win32::save_window_png(host, file.string().c_str()));
}

// What a button shows: whether its hide-all mark's released corner is black, and how many of its
// pixels have a glyph's colour (black, or the close box's dark grey).
struct Button_picture {
    bool released_mark = false;
    int glyph = 0;
};
Button_picture picture_of(CInfoBarButton* button, const char* name) {
    ::InvalidateRect(button->GetSafeHwnd(), nullptr, TRUE);
    ::UpdateWindow(button->GetSafeHwnd());
    const std::string path = ctltest::png_out_path(name);
    Button_picture p;
    if (!win32::save_window_png(button->GetSafeHwnd(), path.c_str()))
        return p;
    const ctltest::Picture picture(path);
    RECT client{};
    ::GetClientRect(button->GetSafeHwnd(), &client);
    const RECT mark = CInfoBarButton::HideAllMark(client, false);
    p.released_mark = picture.at(mark.left, mark.top) == RGB(0, 0, 0);
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            p.glyph += picture.at(x, y) == RGB(0, 0, 0) || picture.at(x, y) == RGB(0x5A, 0x5A, 0x5A) ? 1 : 0;
    return p;
}

// Classic: a checked button is not a pressed one; the new look draws the icons the info bar gave each
// button.
TEST_F(Info_bar_buttons, TheLooksDrawTheirGlyphsAndOnlyAPressLooksPressed) {
    const int mode = GetUIMode();
    desktops = true;
    CInfoBarCtrl& bar = explorer->GetInfoBar();
    bar.ApplyTemplate(shown_template);
    CInfoBarButton* hide_all = bar.GetButton(CInfoBarButton::kind_hide_all);
    ASSERT_NE(hide_all, nullptr);
    EXPECT_TRUE(picture_of(hide_all, "info_bar_hide_all.png").released_mark);
    hide_all->SetCheck(1);
    EXPECT_TRUE(picture_of(hide_all, "info_bar_hide_all_checked.png").released_mark)
        << "the check state does not push the button";
    hide_all->SetCheck(0);

    SetUIMode(mode | CInfoBarButton::ui_mode_new_look);
    explorer = std::make_unique<CFormsExplorer>(nullptr);
    ASSERT_TRUE(explorer->Create(CWnd::FromHandle(host), RECT{0, 0, 720, 420}, 5));
    explorer->SetProject(project);
    CInfoBarCtrl& new_bar = explorer->GetInfoBar();
    new_bar.ApplyTemplate(shown_template);
    for (int kind : {CInfoBarButton::kind_close, CInfoBarButton::kind_hide, CInfoBarButton::kind_hide_all}) {
        SCOPED_TRACE(kind);
        CInfoBarButton* button = new_bar.GetButton(kind);
        ASSERT_NE(button, nullptr);
        const Button_picture p = picture_of(button, "info_bar_new_look.png");
        EXPECT_GT(p.glyph, 0) << "the icon's glyph";
    }
    SetUIMode(mode);
}

} // namespace
