// The status bar's panes, the progress bar inside it, the status line and the shortening of paths.
#include "desktop/status_bar.h"
#include "services_test_support.h"

#include "mfc/afx_app.h"
#include "mfc/afx_bars.h"
#include "mfc/afx_controls.h"
#include "mfc/afx_frame.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// A main frame as far as the status bar goes.
class Status_frame : public CFrameWnd, public shell::Progress_frame {
public:
    void StartProgress(const vq_string& text, int lower, int upper, int step) override {
        m_progress.start(m_wndStatusBar, text, lower, upper, step);
    }
    void StepProgress(int step, const vq_string& text) override { m_progress.step(step, text); }
    void EndProgress() override { m_progress.end(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SETTEXT)
            ++m_nTextsSet;
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }

    CStatusBar m_wndStatusBar;
    shell::Status_progress m_progress;
    int m_nTextsSet = 0;
};

class StatusBar : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(register_services_resources());
        m_app = std::make_unique<CWinApp>("Vorel 11.1 MR2");
        m_frame = new Status_frame;
        ASSERT_TRUE(m_frame->Create(nullptr, "Vorel 11.1 MR2", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 140)));
        ASSERT_TRUE(m_frame->m_wndStatusBar.Create(m_frame));
        m_app->m_pMainWnd = m_frame;
        ASSERT_TRUE(shell::reset_status_bar_panes(bar(), false, 120));
        m_frame->RecalcLayout();
    }
    void TearDown() override {
        m_app->m_pMainWnd = nullptr;
        if (::IsWindow(m_frame->m_hWnd))
            m_frame->DestroyWindow();
        m_app.reset();
    }
    CStatusBar& bar() { return m_frame->m_wndStatusBar; }
    int pane_width(int index) {
        UINT id = 0, style = 0;
        int width = 0;
        bar().GetPaneInfo(index, id, style, width);
        return width;
    }

    std::unique_ptr<CWinApp> m_app;
    Status_frame* m_frame = nullptr; // deletes itself with its window
};

TEST_F(StatusBar, FivePanesOrSixWhileTheProcessMonitorRuns) {
    ASSERT_EQ(bar().GetCount(), 5);
    EXPECT_EQ(bar().GetItemID(3), static_cast<UINT>(ID_INDICATOR_CAPS));
    EXPECT_EQ(bar().GetItemID(4), static_cast<UINT>(ID_INDICATOR_NUM));
    EXPECT_EQ(pane_width(1), 150);
    EXPECT_EQ(pane_width(2), 120);
    EXPECT_EQ(std::string(bar().GetPaneText(1)), "*");
    EXPECT_EQ(std::string(bar().GetPaneText(2)), "");

    ASSERT_TRUE(shell::reset_status_bar_panes(bar(), true, 120));
    ASSERT_EQ(bar().GetCount(), 6);
    EXPECT_EQ(pane_width(5), 146);
    EXPECT_EQ(bar().GetItemID(5), 0u);

    const vq_string position("Riga 12, Col 4");
    shell::set_position_text(bar(), 130, &position);
    EXPECT_EQ(pane_width(2), 130);
    EXPECT_EQ(std::string(bar().GetPaneText(2)), "Riga 12, Col 4");
    shell::set_position_text(bar(), 130, nullptr);
    EXPECT_EQ(std::string(bar().GetPaneText(2)), "");
}

TEST_F(StatusBar, ProgressRunsInsideTheStatusBarFromStartToEnd) {
    // Without a start nothing happens.
    step_progress(-1, vq_string("ignored"));
    end_progress();
    EXPECT_EQ(m_frame->m_progress.control(), nullptr);

    const vq_string text("Lettura");
    start_progress(text, 0, 200, 10);
    CProgressCtrl* control = m_frame->m_progress.control();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(::GetParent(control->m_hWnd), bar().m_hWnd);
    EXPECT_EQ(std::string(bar().GetPaneText(0)), "Lettura");
    CRect r, client;
    control->GetWindowRect(&r);
    bar().ScreenToClient(&r);
    bar().GetClientRect(&client);
    EXPECT_GT(r.left, 0) << "right of the text";
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.bottom, client.bottom - 2);
    EXPECT_EQ(control->SendMessage(PBM_GETRANGE, FALSE, 0), 200);
    EXPECT_EQ(m_frame->m_progress.pane_width(), 150);

    step_progress(-1, vq_string());
    EXPECT_EQ(control->GetPos(), 10) << "the step kept, the text too";
    EXPECT_EQ(std::string(bar().GetPaneText(0)), "Lettura");
    step_progress(5, vq_string("Calcolo"));
    EXPECT_EQ(control->GetPos(), 15);
    EXPECT_EQ(std::string(bar().GetPaneText(0)), "Calcolo");

    if (const std::string dir = shot_folder(); !dir.empty()) {
        const vq_string position("Riga 12, Col 4");
        shell::set_position_text(bar(), 120, &position);
        m_frame->ShowWindow(SW_SHOW);
        m_frame->RecalcLayout();
        m_frame->RedrawWindow(nullptr, nullptr,
                              RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        EXPECT_TRUE(win32::save_window_png(m_frame->m_hWnd,
                                           (std::filesystem::path(dir) / "status_bar_progress.png").c_str()));
    }

    const HWND gone = control->m_hWnd;
    end_progress();
    EXPECT_EQ(m_frame->m_progress.control(), nullptr);
    EXPECT_FALSE(::IsWindow(gone));
    EXPECT_EQ(std::string(bar().GetPaneText(0)), "");

    // A range beyond 16 bits is cut, as the range message carries it.
    start_progress(vq_string("x"), 0, 70000, 1);
    EXPECT_EQ(m_frame->m_progress.control()->SendMessage(PBM_GETRANGE, FALSE, 0), 70000 & 0xFFFF);
    // A text wider than the pane leaves the bar no room, and nothing breaks.
    start_progress(vq_string("A very long status text that is wider than one hundred and fifty pixels"), 0,
                   10, 1);
    ASSERT_NE(m_frame->m_progress.control(), nullptr);
    step_progress(-1, vq_string());
    end_progress();
}

TEST_F(StatusBar, TheStatusLineShowsTheText) {
    set_status_line_text(vq_string("Pronto"));
    EXPECT_EQ(std::string(bar().GetPaneText(0)), "Pronto");
}

// The idle pass sets the title and the panes again and again; what has not changed must not repaint, or an
// idle program keeps drawing its whole frame.
TEST_F(StatusBar, TextsSetAgainUnchangedRepaintNothing) {
    const auto pane_repaints = [&](const char* text) {
        ::ValidateRect(bar().GetSafeHwnd(), nullptr);
        EXPECT_TRUE(bar().SetPaneText(0, text));
        const bool invalid = ::GetUpdateRect(bar().GetSafeHwnd(), nullptr, FALSE) != FALSE;
        EXPECT_EQ(std::string(bar().GetPaneText(0)), text);
        return invalid;
    };
    EXPECT_TRUE(pane_repaints("Pronto"));
    EXPECT_FALSE(pane_repaints("Pronto"));
    EXPECT_TRUE(pane_repaints("Salvato"));
    EXPECT_FALSE(bar().SetPaneText(99, "no such pane"));

    const auto texts_sent = [&](const char* title) {
        const int before = m_frame->m_nTextsSet;
        AfxSetWindowText(m_frame->GetSafeHwnd(), title);
        CString now;
        m_frame->GetWindowText(now);
        EXPECT_EQ(std::string(now), title);
        return m_frame->m_nTextsSet - before;
    };
    EXPECT_EQ(texts_sent("Progetto - Vorel"), 1);
    EXPECT_EQ(texts_sent("Progetto - Vorel"), 0);
    EXPECT_EQ(texts_sent("Progetto"), 1);
    EXPECT_EQ(texts_sent(""), 1);
    EXPECT_EQ(texts_sent(""), 0);
}

TEST(AbbreviatePath, KeepsTheRootAndAsMuchOfTheEndAsFits) {
    struct Case {
        const char* what;
        const char* path;
        int maximum;
        bool keep_name;
        const char* expected;
    };
    const Case cases[] = {
        {"fits whole", "C:\\P\\a.qvp", 79, true, "C:\\P\\a.qvp"},
        {"drive and first folder kept", "C:\\Progetti\\Cantieri\\Nord\\Lotto 7\\Fondazioni.qvp", 40, true,
         "C:\\Progetti\\...\\Lotto 7\\Fondazioni.qvp"},
        {"several trailing folders fit", "C:\\Progetti\\Cantieri\\Nord\\Lotto 7\\Fondazioni.qvp", 45, true,
         "C:\\Progetti\\...\\Nord\\Lotto 7\\Fondazioni.qvp"},
        {"UNC server and share kept", "\\\\server\\share\\a\\b\\c\\file.qvp", 28, true,
         "\\\\server\\share\\...\\file.qvp"},
        {"slash paths keep their separator", "/home/anna/progetti/cantieri/nord/lotto7.qvp", 30, true,
         "/home/.../nord/lotto7.qvp"},
        {"root and name do not fit: the name", "C:\\Progettazione\\x\\Fondazioni.qvp", 28, true,
         "Fondazioni.qvp"},
        {"even the name does not fit, kept", "C:\\P\\Fondazioni.qvp", 8, true, "Fondazioni.qvp"},
        {"even the name does not fit, dropped", "C:\\P\\Fondazioni.qvp", 8, false, ""},
    };
    for (const Case& c : cases) {
        const vq_string out = abbreviate_path(vq_string(c.path), c.maximum, c.keep_name);
        EXPECT_EQ(out.str(), c.expected) << c.what;
    }
}

TEST(RecentFileTooltip, FullPathUpToSeventyNineCharacters) {
    CRecentFileList list(0, "Recent File List", "File%d", 4);
    const std::string shortPath = "C:\\Progetti\\Nord\\Fondazioni.qvp";
    std::string longPath = "C:\\Progetti";
    for (int i = 0; i < 8; ++i)
        longPath += "\\Cartella numero " + std::to_string(i);
    longPath += "\\Fondazioni.qvp";
    list.m_arrNames[0] = shortPath.c_str();
    list.m_arrNames[1] = longPath.c_str();
    list.m_arrNames[2] = "C:\\P\\a.qvp\nsecond line";

    EXPECT_EQ(shell::recent_file_tooltip(&list, ID_FILE_MRU_FILE1).str(), shortPath);
    const std::string tip = shell::recent_file_tooltip(&list, ID_FILE_MRU_FILE1 + 1).str();
    EXPECT_LE(tip.size(), 79u);
    EXPECT_EQ(tip.rfind("C:\\Progetti\\...\\", 0), 0u) << tip;
    EXPECT_EQ(tip.substr(tip.size() - 15), "\\Fondazioni.qvp");
    EXPECT_EQ(shell::recent_file_tooltip(&list, ID_FILE_MRU_FILE1 + 2).str(), "C:\\P\\a.qvp");
    EXPECT_EQ(shell::recent_file_tooltip(&list, ID_FILE_MRU_FILE1 + 3).str(), "");
    EXPECT_EQ(shell::recent_file_tooltip(&list, ID_FILE_MRU_FILE1 + 9).str(), "") << "beyond the list";
    EXPECT_EQ(shell::recent_file_tooltip(&list, 0xE100).str(), "");

    TOOLINFOA tool{};
    EXPECT_EQ(shell::recent_file_tool_hit(reinterpret_cast<HWND>(1), ID_FILE_MRU_FILE1 + 2, &tool), 0);
    EXPECT_EQ(tool.uId, ID_FILE_MRU_FILE1 + 2u);
    EXPECT_EQ(tool.lpszText, LPSTR_TEXTCALLBACKA);
    EXPECT_EQ(shell::recent_file_tool_hit(reinterpret_cast<HWND>(1), 0xE100, &tool), -1)
        << "not a recent file";

    NMTTDISPINFOA info{};
    shell::set_tooltip_text(info, vq_string(std::string(200, 'x')));
    EXPECT_EQ(std::strlen(info.szText), 79u);
    EXPECT_EQ(info.lpszText, info.szText);
}

} // namespace
