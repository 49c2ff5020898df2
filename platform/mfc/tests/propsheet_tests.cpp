// Modal property sheets: pages behind tabs, data taken as a page is left, applied on OK.
#include "testapp_fixture.h"

#include "mfc/afx_propsheet.h"

#include <gtest/gtest.h>

#include <functional>

namespace testapp {
namespace {

constexpr UINT ID_SCRIPT = 5000;

class CNamePage : public CPropertyPage {
public:
    CNamePage() : CPropertyPage(103) {}
    CString m_name;
    int m_applied = 0;
    bool m_kick = true;
    BOOL OnSetActive() override {
        // The first time the sheet shows, the test script runs inside its modal loop.
        if (m_kick)
            ::PostMessageA(::GetParent(m_hWnd), WM_COMMAND, ID_SCRIPT, 0);
        m_kick = false;
        return CPropertyPage::OnSetActive();
    }
    BOOL OnApply() override {
        ++m_applied;
        return CPropertyPage::OnApply();
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 1001, m_name);
        DDV_MaxChars(pDX, m_name, 5);
    }
};

class CCalendarPage : public CPropertyPage {
public:
    CCalendarPage() : CPropertyPage(104, 201) {}
    int m_saturday = 0;
    int m_applied = 0;
    BOOL OnApply() override {
        ++m_applied;
        return CPropertyPage::OnApply();
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, 1003, m_saturday); }
};

class CScriptSheet : public CPropertySheet {
public:
    CScriptSheet() : CPropertySheet("Opzioni") {}
    std::function<void(CScriptSheet&)> m_script;

protected:
    afx_msg void OnScript() {
        if (m_script)
            m_script(*this);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CScriptSheet, CPropertySheet)
ON_COMMAND(ID_SCRIPT, OnScript)
END_MESSAGE_MAP()

class PropertySheetTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        m_sheet.AddPage(&m_name);
        m_sheet.AddPage(&m_calendar);
        app().m_answers.assign(4, IDOK); // the refusal message of a field that does not pass
    }
    CNamePage m_name;
    CCalendarPage m_calendar;
    CScriptSheet m_sheet;
};

TEST_F(PropertySheetTest, OkTakesEveryVisitedPageAndAppliesIt) {
    std::vector<std::string> tabs;
    BOOL moved = FALSE;
    m_sheet.m_script = [&](CScriptSheet& s) {
        CTabCtrl* tab = s.GetTabControl();
        for (int i = 0; i < tab->GetItemCount(); ++i) {
            char buf[32] = {};
            TCITEM item{};
            item.mask = TCIF_TEXT;
            item.pszText = buf;
            item.cchTextMax = sizeof buf;
            tab->GetItem(i, &item);
            tabs.emplace_back(buf);
        }
        ::SetDlgItemTextA(m_name.m_hWnd, 1001, "Scavi");
        moved = s.SetActivePage(1);
        ::CheckDlgButton(m_calendar.m_hWnd, 1003, BST_CHECKED);
        s.SendMessage(WM_COMMAND, IDOK);
    };
    EXPECT_EQ(m_sheet.DoModal(), IDOK);
    EXPECT_EQ(tabs, (std::vector<std::string>{"Generale", "Test Planner"})); // template or string caption
    EXPECT_TRUE(moved);
    EXPECT_EQ(m_name.m_name, "Scavi");
    EXPECT_EQ(m_calendar.m_saturday, 1);
    EXPECT_EQ(m_name.m_applied, 1);
    EXPECT_EQ(m_calendar.m_applied, 1);
    EXPECT_EQ(m_sheet.m_hWnd, nullptr);
    EXPECT_EQ(m_name.m_hWnd, nullptr);
}

TEST_F(PropertySheetTest, APageThatDoesNotPassKeepsTheSheetAndCancelAppliesNothing) {
    BOOL moved = TRUE;
    int activeAfterOk = -1;
    m_sheet.m_script = [&](CScriptSheet& s) {
        ::SetDlgItemTextA(m_name.m_hWnd, 1001, "Troppo lungo");
        moved = s.SetActivePage(1);
        s.SendMessage(WM_COMMAND, IDOK); // refused as well: the sheet stays
        activeAfterOk = s.GetActiveIndex();
        s.SendMessage(WM_COMMAND, IDCANCEL);
    };
    EXPECT_EQ(m_sheet.DoModal(), IDCANCEL);
    EXPECT_FALSE(moved);
    EXPECT_EQ(activeAfterOk, 0);
    EXPECT_EQ(m_name.m_applied, 0);
    EXPECT_EQ(m_calendar.m_applied, 0);
}

TEST_F(PropertySheetTest, NoPagesOrAMissingTemplateRunNothing) {
    CPropertySheet empty("Vuoto");
    EXPECT_EQ(empty.DoModal(), -1);
    CPropertyPage missing(999);
    CPropertySheet broken("Rotto");
    broken.AddPage(&missing);
    EXPECT_EQ(broken.DoModal(), -1);
    EXPECT_EQ(broken.m_hWnd, nullptr);
    EXPECT_EQ(missing.m_hWnd, nullptr);
}

} // namespace
} // namespace testapp
