// The dynamic layout of frame-library dialogs: each rule moves its control's edges by a share of the
// change of the dialog's size, counted from where the control stood when its rule first applied.
#include "frame_test_app.h"

#include "vqframe/CVQDialog.h"
#include "vqframe/CVQPage.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace vqframe_test {
namespace {

class DynamicLayoutTest : public FrameTest {};

// The template with an edit box (1001) and the OK (1) and Cancel (2) buttons.
constexpr UINT layout_template = 400;

CRect place_of(CWnd& dialog, UINT id) {
    CRect r;
    ::GetWindowRect(::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(id)), &r);
    dialog.ScreenToClient(&r);
    return r;
}

TEST_F(DynamicLayoutTest, EachControlFollowsItsShareOfTheSizeChange) {
    struct Case {
        const char* name;
        Dynamic_control_info rule;
        // How the edges move for a growth of (40, 20): left, top, right, bottom.
        CRect moved;
    };
    const Case cases[] = {
        {"stretched across", {1001, 0, 100, 0, 0, TRUE}, CRect(0, 0, 40, 0)},
        {"kept at the bottom right corner", {IDOK, 100, 100, 100, 100, TRUE}, CRect(40, 20, 40, 20)},
        {"half the way, growing downwards", {IDCANCEL, 50, 50, 0, 100, FALSE}, CRect(20, 0, 20, 20)},
    };
    CWnd* host = make_main_frame();
    CVQPage page(layout_template);
    for (const Case& c : cases)
        page.SetDynCtrl(c.rule);
    page.SetDynCtrl(Dynamic_control_info{4711, 100, 100, 100, 100, TRUE}); // no such control: ignored
    ASSERT_TRUE(page.CreateAsChild(host));
    CRect client;
    page.GetClientRect(&client);
    std::vector<CRect> before;
    for (const Case& c : cases)
        before.push_back(place_of(page, c.rule.id));

    for (int step = 1; step <= 2; ++step) { // the second growth counts from the same start
        page.SetWindowPos(nullptr, 0, 0, client.Width() + 40 * step, client.Height() + 20 * step,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const CRect& m = cases[i].moved;
            const CRect& b = before[i];
            EXPECT_EQ(place_of(page, cases[i].rule.id),
                      CRect(b.left + m.left * step, b.top + m.top * step, b.right + m.right * step,
                            b.bottom + m.bottom * step))
                << cases[i].name << ", growth " << step;
        }
    }
    // Back to the start: every control stands where it stood.
    page.SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(),
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(place_of(page, cases[i].rule.id), before[i]) << cases[i].name;
    page.DestroyWindow();
}

TEST_F(DynamicLayoutTest, ADialogWithoutItsControlsManagerLeavesItsControlsWhereTheyAre) {
    CWnd* host = make_main_frame();
    CVQPage page(layout_template);
    page.SetDynCtrl(IDOK, 100, 100, 100, 100, TRUE);
    page.EnableControlMan(FALSE);
    ASSERT_TRUE(page.CreateAsChild(host));
    const CRect before = place_of(page, IDOK);
    CRect client;
    page.GetClientRect(&client);
    page.SetWindowPos(nullptr, 0, 0, client.Width() + 50, client.Height() + 30,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(place_of(page, IDOK), before);
    page.DestroyWindow();
}

// A page made inside a host goes through a first small window and then its template's size before it
// starts: neither is a change its rules follow, so every control stands at its template place until
// the page is resized, and a resize moves it by its share of the change from the template's size.
TEST_F(DynamicLayoutTest, APageStartsWithItsControlsAtTheirTemplatePlaces) {
    CWnd* host = make_main_frame();
    CVQPage reference(layout_template);
    ASSERT_TRUE(reference.CreateAsChild(host));
    const CRect designed = place_of(reference, 1001);
    reference.DestroyWindow();

    CVQPage page(layout_template);
    page.SetDynCtrl(1001, 0, 100, 0, 100, TRUE);
    for (int made = 0; made < 2; ++made) { // made again, it starts over from its template
        ASSERT_TRUE(page.CreateAsChild(host));
        EXPECT_EQ(place_of(page, 1001), designed) << "made " << made;
        CRect client;
        page.GetClientRect(&client);
        page.SetWindowPos(nullptr, 0, 0, client.Width() - 30, client.Height() + 10,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(place_of(page, 1001),
                  CRect(designed.left, designed.top, designed.right - 30, designed.bottom + 10));
        page.DestroyWindow();
    }
}

TEST_F(DynamicLayoutTest, ALaterRuleOfTheSameControlReplacesTheEarlierOne) {
    CVQDialog dialog(layout_template);
    dialog.SetDynCtrl(1001, 0, 100, 0, 0, TRUE);
    dialog.SetDynCtrl(1001, 0, 0, 0, 100, TRUE);
    ASSERT_EQ(dialog.GetDynCtrls().size(), 1u);
    EXPECT_EQ(dialog.GetDynCtrls()[0].right, 0);
    EXPECT_EQ(dialog.GetDynCtrls()[0].bottom, 100);
}

} // namespace
} // namespace vqframe_test
