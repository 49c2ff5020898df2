// The extended list box: the tip follows the item under the pointer, with the text of the item's tip
// operation, and goes away over empty space, outside the list and when tooltips are turned off.
#include "controls/CExListBox.h"

#include "win32/input_injection.h"
#include "win32/win32_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tips that name the item by position, to tell them from the items' own texts.
class CNumberedListBox : public CExListBox {
public:
    CString GetItemTipText(int nIndex) const override {
        if (nIndex == 2)
            return CString(); // no tip for this one
        return CString(("tip " + std::to_string(nIndex)).c_str());
    }
};

class ExListBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 40, 40, 260, 220, nullptr, nullptr));
    }
    void TearDown() override {
        for (CExListBox* list : {static_cast<CExListBox*>(&m_numbered), &m_plain})
            if (list->GetSafeHwnd() != nullptr)
                list->DestroyWindow();
        m_host.DestroyWindow();
        win32::pump_messages();
    }
    // A list box window taken over by the object, as a dialog's controls are.
    void attach(CExListBox& list, const std::vector<const char*>& items) {
        HWND h = ::CreateWindowExA(0, WC_LISTBOX, nullptr, WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 10, 10, 200,
                                   150, m_host.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)),
                                   nullptr, nullptr);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(list.SubclassWindow(h));
        for (const char* item : items)
            list.AddString(item);
    }
    POINT item_point(const CExListBox& list, int index) const {
        RECT r{};
        ::SendMessageA(list.m_hWnd, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::ClientToScreen(list.m_hWnd, &p);
        return p;
    }
    POINT empty_space(const CExListBox& list) const {
        RECT c{};
        ::GetClientRect(list.m_hWnd, &c);
        POINT p{c.right / 2, c.bottom - 3};
        ::ClientToScreen(list.m_hWnd, &p);
        return p;
    }
    static void move_to(POINT p) {
        win32::inject_mouse_move(p.x, p.y);
        win32::pump_messages();
    }
    static std::string shown_tip() {
        return std::string(static_cast<LPCTSTR>(mfc::detail::shown_tooltip_text()));
    }

    CWnd m_host;
    CNumberedListBox m_numbered;
    CExListBox m_plain;
};

TEST_F(ExListBoxTest, TipFollowsTheItemUnderThePointer) {
    attach(m_numbered, {"Scavi", "Getti", "Senza", "Finiture"});
    m_host.EnableTrackingToolTips(TRUE);

    move_to(item_point(m_numbered, 0));
    EXPECT_EQ(shown_tip(), "tip 0");
    EXPECT_TRUE(mfc::detail::current_tooltip().tracking);
    move_to(item_point(m_numbered, 3));
    EXPECT_EQ(shown_tip(), "tip 3");
    EXPECT_EQ(mfc::detail::current_tooltip().tool_id, 3u);
    // The tip sits at the pointer, below it.
    RECT tip{};
    ::GetWindowRect(mfc::detail::current_tooltip().tip, &tip);
    EXPECT_EQ(tip.left, item_point(m_numbered, 3).x);
    EXPECT_GT(tip.top, item_point(m_numbered, 3).y);

    // An item whose tip text is empty shows nothing.
    move_to(item_point(m_numbered, 2));
    EXPECT_EQ(shown_tip(), "");
    move_to(item_point(m_numbered, 1));
    EXPECT_EQ(shown_tip(), "tip 1");

    // Below the last item there is no tool.
    move_to(empty_space(m_numbered));
    EXPECT_EQ(shown_tip(), "");
    EXPECT_EQ(mfc::detail::current_tooltip().tool_hwnd, nullptr);
    move_to(item_point(m_numbered, 0));
    EXPECT_EQ(shown_tip(), "tip 0");

    // Leaving the list takes the tip away.
    POINT outside{item_point(m_numbered, 0).x, empty_space(m_numbered).y + 20};
    move_to(outside);
    EXPECT_EQ(shown_tip(), "");
}

TEST_F(ExListBoxTest, TurningTooltipsOffHidesTheTipForGood) {
    attach(m_numbered, {"Scavi", "Getti"});
    m_host.EnableTrackingToolTips(TRUE);
    move_to(item_point(m_numbered, 1));
    ASSERT_EQ(shown_tip(), "tip 1");

    EXPECT_TRUE(m_numbered.EnableToolTips(FALSE));
    EXPECT_EQ(shown_tip(), "");
    // The last list with tooltips takes the thread's tip window with it.
    EXPECT_EQ(mfc::detail::current_tooltip().tip, nullptr);
    move_to(item_point(m_numbered, 0));
    EXPECT_EQ(shown_tip(), "");
    EXPECT_FALSE(m_numbered.EnableToolTips(TRUE));
    move_to(item_point(m_numbered, 1));
    EXPECT_EQ(shown_tip(), "tip 1");
}

TEST_F(ExListBoxTest, DefaultTipIsTheItemsOwnText) {
    attach(m_plain, {"Scavi", "Getti di fondazione"});
    EXPECT_EQ(m_plain.GetItemTipText(1), CString("Getti di fondazione"));
    EXPECT_EQ(m_plain.GetItemTipText(2), CString());
    EXPECT_EQ(m_plain.GetItemTipText(-1), CString());

    m_host.EnableTrackingToolTips(TRUE);
    move_to(item_point(m_plain, 1));
    EXPECT_EQ(shown_tip(), "Getti di fondazione");
    // A long text fills the tip's 80-character buffer, cut before a character it would split.
    const std::string long_text = std::string(78, 'a') + "\xC3\xA8 fine";
    m_plain.AddString(long_text.c_str());
    move_to(item_point(m_plain, 2));
    EXPECT_EQ(shown_tip(), std::string(78, 'a'));
}

TEST_F(ExListBoxTest, TheListTracksItsOwnTipsWithoutItsHost) {
    attach(m_plain, {"Scavi", "Getti"});
    move_to(item_point(m_plain, 0));
    const auto state = mfc::detail::current_tooltip();
    EXPECT_TRUE(state.tracking);
    EXPECT_EQ(state.tool_hwnd, m_plain.m_hWnd);
    EXPECT_EQ(state.tool_id, 0u);
    EXPECT_EQ(shown_tip(), "Scavi");
    EXPECT_EQ(m_plain.OnToolHitTest(CPoint(2, 2), nullptr), 0);
}

TEST_F(ExListBoxTest, EmptyListHasNoTools) {
    attach(m_plain, {});
    m_host.EnableTrackingToolTips(TRUE);
    move_to(empty_space(m_plain));
    EXPECT_EQ(shown_tip(), "");
    EXPECT_EQ(m_plain.ItemFromClientPoint(CPoint(5, 5)), -1);
}

} // namespace
