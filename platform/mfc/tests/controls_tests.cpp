// Control wrappers over the real controls, and a control reflecting its own notification.
#include "testapp_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace testapp {
namespace {

class CReflectEdit : public CEdit {
public:
    int changes = 0;

protected:
    afx_msg void OnChange() { ++changes; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectEdit, CEdit)
ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
END_MESSAGE_MAP()

// An owner-drawn list box that keeps what its parent handed it.
class CDrawnList : public CListBox {
public:
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 22; }
    void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(static_cast<int>(dis->itemData)); }
    int CompareItem(LPCOMPAREITEMSTRUCT cis) override {
        ++compared;
        return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
    }
    std::vector<int> drawn;
    int compared = 0;
};

class ControlsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "parent", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr));
    }
    CWnd m_parent;
};

TEST_F(ControlsTest, ListAndComboKeepItemsSelectionAndData) {
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(0, 0, 100, 80), &m_parent, 10));
    EXPECT_EQ(CWnd::FromHandlePermanent(list.m_hWnd), &list); // subclassed after creation
    EXPECT_EQ(list.AddString("Scavi"), 0);
    EXPECT_EQ(list.AddString("Getti"), 1);
    list.SetItemData(1, 77);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.FindStringExact(-1, "Getti"), 1);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    list.SetCurSel(1);
    CString s;
    list.GetText(list.GetCurSel(), s);
    EXPECT_EQ(s, CString("Getti"));
    EXPECT_EQ(list.GetItemData(1), 77u);
    EXPECT_EQ(list.GetText(5, s), LB_ERR);

    CComboBox combo;
    ASSERT_TRUE(
        combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 90, 100, 200), &m_parent, 11));
    combo.AddString("uno");
    combo.AddString("due");
    combo.SetCurSel(1);
    combo.GetLBText(combo.GetCurSel(), s);
    EXPECT_EQ(s, CString("due"));
}

TEST_F(ControlsTest, ButtonsEditsAndProgressAnswerTheirState) {
    CButton check;
    ASSERT_TRUE(
        check.Create("Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 0, 80, 20), &m_parent, 20));
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);

    CReflectEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 30, 120, 50), &m_parent, 21));
    edit.SetLimitText(5);
    edit.SetWindowText("abc");
    CString s;
    edit.GetWindowText(s);
    EXPECT_EQ(s, CString("abc"));
    EXPECT_EQ(edit.GetLimitText(), 5u);
    EXPECT_GE(edit.changes, 1); // the parent sent the change back to the control itself

    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(0, 60, 120, 70), &m_parent, 22));
    progress.SetRange32(0, 10);
    progress.SetStep(4);
    progress.StepIt();
    progress.StepIt();
    EXPECT_EQ(progress.GetPos(), 8);
    progress.SetPos(20);
    EXPECT_EQ(progress.GetPos(), 10); // kept within the range
}

TEST_F(ControlsTest, AnOwnerDrawnListMeasuresSortsAndDrawsItsOwnItems) {
    m_parent.ShowWindow(SW_SHOW);
    CDrawnList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_SORT, CRect(0, 0, 200, 150),
                            &m_parent, 12));
    EXPECT_EQ(list.GetItemHeight(0), 22) << "measured by the object";
    // A list without strings keeps what it is given as the item's value.
    for (const int data : {30, 10, 20})
        list.AddString(
            reinterpret_cast<LPCTSTR>(static_cast<INT_PTR>(data))); // NOLINT(performance-no-int-to-ptr)
    EXPECT_GT(list.compared, 0) << "the sorted list asks the object for the order";
    EXPECT_EQ(list.GetItemData(0), 10u);
    EXPECT_EQ(list.GetItemData(2), 30u);
    list.drawn.clear();
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    std::sort(list.drawn.begin(), list.drawn.end());
    EXPECT_EQ(list.drawn, (std::vector<int>{10, 20, 30})) << "every row drawn by the object";
}

} // namespace
} // namespace testapp
