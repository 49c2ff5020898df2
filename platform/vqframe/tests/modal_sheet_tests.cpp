// The modal sheet: pages made from dialog resources when first shown, the order pages hear of a change,
// closing with and without the save question, and idle work carried out while the sheet runs.
#include "frame_test_app.h"

#include "mfc/afx_controls.h"
#include "vqcore/update_request.h"
#include "vqframe/CModalSheet.h"
#include "vqframe/CVQPage.h"
#include "win32/tests/pictures.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace vqframe_test {
namespace {

constexpr UINT WM_RUN_SCRIPT = WM_APP + 7;

// A page of one list box, as the start sheet's: the selection is taken on OK.
class CListPage : public CVQPage {
public:
    CListPage(UINT nTemplate, const char* name) : CVQPage(nTemplate), m_name(name) {}
    std::string m_name;
    int m_selection = -2;
    int m_oks = 0;
    bool m_refuseLeave = false;
    std::function<void()> m_script; // run once inside the modal loop, after the page first shows
    CListBox m_list;

    BOOL OnSetActive() override {
        trace().push_back(m_name + " set");
        if (m_script) {
            PostMessage(WM_RUN_SCRIPT);
            SetTimer(1, 5000); // a sheet the script fails to end is cancelled, not left waiting
        }
        return CVQPage::OnSetActive();
    }
    BOOL OnKillActive() override {
        trace().push_back(m_name + " kill");
        return m_refuseLeave ? FALSE : CVQPage::OnKillActive();
    }
    void OnOK() override {
        ++m_oks;
        m_selection = m_list.GetCurSel();
        CVQPage::OnOK();
    }

protected:
    BOOL OnInitDialog() override {
        trace().push_back(m_name + " made");
        CVQPage::OnInitDialog();
        for (const char* item : {"(Modello vuoto)", "Edilizia.qvt", "Strade.qvt"})
            m_list.AddString(item);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 122, m_list); }
    afx_msg void OnTimer(UINT_PTR) {
        if (CModalSheet* sheet = GetModalSheet())
            sheet->EndModal(IDCANCEL);
    }
    afx_msg LRESULT OnRunScript(WPARAM, LPARAM) {
        auto script = std::move(m_script);
        m_script = nullptr;
        if (script)
            script();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CListPage, CVQPage)
ON_MESSAGE(WM_RUN_SCRIPT, OnRunScript)
ON_WM_TIMER()
END_MESSAGE_MAP()

class ModalSheetTest : public FrameTest {
protected:
    ModalSheetTest()
        : m_sheet(Multi_tab_ctrl_info{}, "Vorel 11.1 MR2", "OK", "Annulla", nullptr), m_new(302, "new"),
          m_open(303, "open") {
        m_sheet.AddPage(&m_new, "Nuovo progetto", FALSE);
        m_sheet.AddPage(&m_open, "Apri progetto", FALSE);
    }
    // The pages are the fixture's: they leave the sheet before they go.
    ~ModalSheetTest() override { m_sheet.GetTabCtrl()->RemoveAllPages(); }
    CModalSheet m_sheet;
    CListPage m_new;
    CListPage m_open;
};

TEST_F(ModalSheetTest, PagesAreMadeWhenFirstShownAndHearOfChangesInOrder) {
    bool openMadeEarly = true;
    CString caption;
    m_new.m_script = [&] {
        openMadeEarly = m_open.m_hWnd != nullptr;
        caption = m_sheet.GetTabCtrl()->GetTabText(1);
        trace().clear();
        EXPECT_TRUE(m_sheet.GetTabCtrl()->ActivatePage(1));
        m_open.m_list.SetCurSel(2);
        m_sheet.RedrawWindow(nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        if (const char* dir = std::getenv("VQ_SHOT_DIR"))
            win32::save_window_png(m_sheet.m_hWnd,
                                   (std::filesystem::path(dir) / "vqframe_modal_sheet.png").c_str());
        m_sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    EXPECT_EQ(m_sheet.DoModal(0), IDOK);
    EXPECT_FALSE(openMadeEarly);
    EXPECT_EQ(caption, "Apri progetto");
    // The page left is asked before the new one is made or shown.
    EXPECT_EQ(trace(), (std::vector<std::string>{"new kill", "open made", "open set", "open kill"}));
    EXPECT_EQ(m_open.m_selection, 2);
    EXPECT_EQ(m_new.m_oks, 1);
    EXPECT_EQ(m_sheet.GetTabCtrl()->GetLastActivatedPage(), &m_open);
    EXPECT_EQ(m_sheet.m_hWnd, nullptr);
    EXPECT_EQ(m_open.m_hWnd, nullptr);
}

TEST_F(ModalSheetTest, AClickOnATabBringsItsPageForwardAndHiddenTabsTakeNoRoom) {
    CListPage third(302, "third");
    m_sheet.AddPage(&third, "Recenti", FALSE);
    CVQPage* afterClick = nullptr;
    int hitHidden = 0;
    m_new.m_script = [&] {
        CVQDlgTabCtrl* tabs = m_sheet.GetTabCtrl();
        tabs->ShowPage(1, FALSE);
        EXPECT_EQ(tabs->GetVisiblePageCount(), 2);
        const CRect third_tab = tabs->GetTabRect(2);
        hitHidden = tabs->HitTestTab(third_tab.CenterPoint());
        tabs->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                          MAKELPARAM(third_tab.CenterPoint().x, third_tab.CenterPoint().y));
        afterClick = tabs->GetActivePage();
        m_sheet.EndModal(IDCANCEL);
    };
    EXPECT_EQ(m_sheet.DoModal(0), IDCANCEL);
    EXPECT_EQ(hitHidden, 2);
    EXPECT_EQ(afterClick, &third);
    EXPECT_EQ(m_open.m_hWnd, nullptr); // never shown, never made
    m_sheet.GetTabCtrl()->RemovePage(&third);
}

TEST_F(ModalSheetTest, APagesExtraIconStandsOnItsTabBeforeTheCaption) {
    HICON red = wtest::solid_icon(RGB(255, 0, 0));
    bool drawn = false, widened = false, known = false, foreign = true;
    m_new.m_script = [&] {
        CVQDlgTabCtrl* tabs = m_sheet.GetTabCtrl();
        const CRect plain = tabs->GetTabRect(1);
        EXPECT_EQ(tabs->GetExtraPageIcon(&m_open), nullptr);
        known = tabs->SetExtraPageIcon(&m_open, red) != FALSE;
        CListPage stranger(303, "stranger");
        foreign = tabs->SetExtraPageIcon(&stranger, red) != FALSE;
        const CRect with_icon = tabs->GetTabRect(1);
        widened = with_icon.Width() == plain.Width() + 20;
        tabs->UpdateWindow();
        const display::Surface picture = wtest::window_picture(tabs->GetSafeHwnd());
        for (int y = with_icon.top; y < with_icon.bottom && !drawn; ++y)
            for (int x = with_icon.left; x < with_icon.left + 30 && !drawn; ++x)
                drawn = picture.pixel_colorref(x, y) == RGB(255, 0, 0);
        EXPECT_EQ(tabs->GetExtraPageIcon(&m_open), red);
        EXPECT_EQ(tabs->GetExtraPageIcon(&m_new), nullptr) << "the other tab has none";
        m_sheet.EndModal(IDCANCEL);
    };
    EXPECT_EQ(m_sheet.DoModal(0), IDCANCEL);
    EXPECT_TRUE(known);
    EXPECT_FALSE(foreign) << "a page the control does not hold";
    EXPECT_TRUE(widened) << "the tab makes room for the icon";
    EXPECT_TRUE(drawn) << "the icon is drawn at the tab's left";
    DestroyIcon(red);
}

TEST_F(ModalSheetTest, EnterInAPageClosesTheSheetWithOkAndEscapeCancels) {
    for (const auto& [key, result] : {std::pair<WPARAM, INT_PTR>{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}}) {
        m_new.m_oks = 0;
        m_new.m_script = [&, key = key] {
            m_new.m_list.SetCurSel(2);
            m_new.m_list.SetFocus();
            pump(MSG{m_new.m_list.m_hWnd, WM_KEYDOWN, key, 0, 0, {0, 0}});
        };
        EXPECT_EQ(m_sheet.DoModal(0), result);
        EXPECT_EQ(m_new.m_oks, result == IDOK ? 1 : 0);
    }
    EXPECT_EQ(m_new.m_selection, 2);
}

TEST_F(ModalSheetTest, StartsOnTheAskedPageOrTheFirst) {
    for (const auto& [start, expected] :
         std::vector<std::pair<int, CVQPage*>>{{1, &m_open}, {7, &m_new}, {-1, &m_new}}) {
        CVQPage* shown = nullptr;
        CListPage& first = expected == &m_open ? m_open : m_new;
        first.m_script = [&] {
            shown = m_sheet.GetTabCtrl()->GetActivePage();
            m_sheet.EndModal(IDCANCEL);
        };
        EXPECT_EQ(m_sheet.DoModal(start), IDCANCEL);
        EXPECT_EQ(shown, expected) << start;
    }
}

TEST_F(ModalSheetTest, APageThatRefusesToBeLeftKeepsTheSheet) {
    int activeAfter = -1;
    m_new.m_refuseLeave = true;
    m_new.m_script = [&] {
        EXPECT_FALSE(m_sheet.GetTabCtrl()->ActivatePage(1));
        m_sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); // refused as well
        activeAfter = m_sheet.GetTabCtrl()->GetActiveTab();
        m_sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    };
    EXPECT_EQ(m_sheet.DoModal(0), IDCANCEL);
    EXPECT_EQ(activeAfter, 0);
    EXPECT_EQ(m_open.m_hWnd, nullptr);
    EXPECT_EQ(m_new.m_oks, 0);
}

TEST_F(ModalSheetTest, EndingWithOkTakesThePagesData) {
    // A double click on a page's list ends the sheet directly: the choice must not be lost.
    m_new.m_script = [&] {
        m_new.m_list.SetCurSel(1);
        m_sheet.EndModal(IDOK);
    };
    EXPECT_EQ(m_sheet.DoModal(0), IDOK);
    EXPECT_EQ(m_new.m_selection, 1);
}

struct QuestionCase {
    int answer;
    INT_PTR result; // -2: the sheet stays open
    int oks;
};

TEST_F(ModalSheetTest, TheSaveQuestionDecidesHowTheSheetCloses) {
    const QuestionCase cases[] = {{IDYES, IDOK, 1}, {IDNO, IDCANCEL, 0}, {IDCANCEL, -2, 0}};
    for (const QuestionCase& c : cases) {
        CModalSheet sheet(Multi_tab_ctrl_info{}, "Proprietà", "Chiudi", nullptr,
                          "Vuoi salvare le modifiche?");
        CListPage page(302, "page");
        sheet.AddPage(&page, "Generale", FALSE);
        bool stillOpen = false;
        page.m_script = [&] {
            app().m_answers = {c.answer};
            sheet.SendMessage(WM_CLOSE);
            stillOpen = sheet.ContinueModal() != FALSE;
            if (c.result == -2)
                sheet.EndModal(IDABORT);
        };
        const INT_PTR result = sheet.DoModal(0);
        EXPECT_EQ(app().m_prompts.back(), "Vuoi salvare le modifiche?");
        EXPECT_EQ(result, c.result == -2 ? IDABORT : c.result) << c.answer;
        EXPECT_EQ(stillOpen, c.result == -2) << c.answer;
        EXPECT_EQ(page.m_oks, c.oks) << c.answer;
        // Without a second text there is no second button.
        EXPECT_EQ(sheet.GetSaveQuestion(), "Vuoi salvare le modifiche?");
    }
}

// A target of the thread's refresh requests: carrying the request out closes the sheet.
class CClosingTarget : public User_assistance_interface {
public:
    explicit CClosingTarget(CModalSheet& sheet) : m_sheet(sheet) {}
    long update_content(long, Update_content_commands* commands) override {
        m_codes = commands->command_count();
        m_sheet.EndModal(IDOK);
        return 1;
    }
    int m_codes = 0;

private:
    CModalSheet& m_sheet;
};

TEST_F(ModalSheetTest, QueuedRefreshesAreCarriedOutWhileTheSheetRuns) {
    CClosingTarget target(m_sheet);
    m_new.m_script = [&] { request_content_update(&target, 0x10); };
    EXPECT_EQ(m_sheet.DoModal(0), IDOK);
    EXPECT_EQ(target.m_codes, 1);
}

// A modal frame-library dialog keeps the idle work going too. Should the refresh never come, a timer
// ends the dialog with Cancel so that the test fails instead of waiting for ever.
class CRefreshedDialog : public CVQDialog, public User_assistance_interface {
public:
    CRefreshedDialog() : CVQDialog(400) {}
    long update_content(long, Update_content_commands*) override {
        ++m_updates;
        EndDialog(IDOK);
        return 1;
    }
    int m_updates = 0;

protected:
    BOOL OnInitDialog() override {
        SetTimer(1, 5000);
        request_content_update(this, 0x20);
        return CVQDialog::OnInitDialog();
    }
    afx_msg void OnTimer(UINT_PTR) { EndDialog(IDCANCEL); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRefreshedDialog, CVQDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(ModalSheetTest, QueuedRefreshesAreCarriedOutWhileAModalDialogRuns) {
    CRefreshedDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_updates, 1);
}

TEST_F(ModalSheetTest, ASheetWithoutPagesDoesNotRun) {
    CModalSheet empty(Multi_tab_ctrl_info{}, "Vuoto");
    EXPECT_EQ(empty.DoModal(0), -1);
    EXPECT_EQ(empty.m_hWnd, nullptr);
}

TEST_F(ModalSheetTest, OwnedPagesGoWithTheSheetAndReplacingTheTabControlKeepsThePages) {
    auto* owned = new CListPage(302, "owned");
    {
        CModalSheet sheet(Multi_tab_ctrl_info{1, 0, 0, 0, 0, nullptr, 0}, "Fogli");
        sheet.AddPage(owned, "Uno", TRUE);
        sheet.AddPage(&m_open, "Due", FALSE);
        auto* replacement = new CVQDlgTabCtrl(Multi_tab_ctrl_info{2, 0, 0, 0, 0, nullptr, 0});
        sheet.ReplaceTabCtrl(replacement);
        ASSERT_EQ(sheet.GetTabCtrl(), replacement);
        EXPECT_EQ(replacement->GetPageCount(), 2);
        EXPECT_EQ(replacement->GetTabText(1), "Due");
        EXPECT_EQ(replacement->GetInfo().nKind, 2);
        m_open.m_script = [&] { sheet.EndModal(IDOK); };
        EXPECT_EQ(sheet.DoModal(1), IDOK);
    } // the owned page is deleted here (the sanitizer run checks it), the borrowed one is not
    EXPECT_EQ(m_open.m_oks, 1);
}

} // namespace
} // namespace vqframe_test
