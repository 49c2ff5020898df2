// File and print dialog objects over the window layer's standard dialogs, answered by a hook.
#include "temp_dir.h"

#include "mfc/afx_stddlg.h"
#include "win32/tests/list_box_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

class StdDialogTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::ofstream(path("plan.tpl")) << "x";
        std::ofstream(path("notes.txt")) << "y";
        win32::set_standard_dialog_hook([this](const char* kind, HWND dlg) {
            m_seen.emplace_back(kind);
            if (m_answer)
                m_answer(dlg);
            else
                ::EndDialog(dlg, IDCANCEL);
        });
    }
    void TearDown() override {
        win32::set_standard_dialog_hook(nullptr);
        TempDirTest::TearDown();
    }
    static void press(HWND dlg, int id) {
        ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dlg, id)));
    }
    // Types the name into the file field and confirms.
    void choose(const std::string& name) {
        m_answer = [name](HWND dlg) {
            ::SetDlgItemTextA(dlg, 102, name.c_str());
            press(dlg, IDOK);
        };
    }
    std::vector<std::string> listed_files(HWND dlg) {
        return ctltest::list_box_lines(::GetDlgItem(dlg, 101));
    }
    std::function<void(HWND)> m_answer;
    std::vector<std::string> m_seen;
};

TEST_F(StdDialogTest, OpenGivesThePathAndItsParts) {
    CFileDialog dlg(TRUE, "tpl", nullptr, OFN_FILEMUSTEXIST, "Plans (*.tpl)|*.tpl|All files (*.*)|*.*||");
    const std::string dir = m_dir.string();
    dlg.m_ofn.lpstrInitialDir = dir.c_str();
    std::vector<std::string> listed;
    m_answer = [&](HWND h) {
        listed = listed_files(h);
        ::SetDlgItemTextA(h, 102, "plan.tpl");
        press(h, IDOK);
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(m_seen, std::vector<std::string>{"open"});
    EXPECT_EQ(listed, std::vector<std::string>{"plan.tpl"}); // the first filter applies
    EXPECT_EQ(std::string(dlg.GetPathName()), path("plan.tpl"));
    EXPECT_EQ(dlg.GetFileName(), "plan.tpl");
    EXPECT_EQ(dlg.GetFileExt(), "tpl");
    EXPECT_EQ(dlg.GetFileTitle(), "plan");

    m_answer = nullptr; // cancelled: no file
    CFileDialog again(TRUE);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(again.GetPathName(), "");
}

TEST_F(StdDialogTest, SaveAddsTheDefaultExtensionAndStartsFromTheGivenName) {
    struct row {
        const char* typed;
        const char* file;
    } cases[] = {{"nuovo", "nuovo.tpl"}, {"report.txt", "report.txt"}};
    for (const row& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string start = path("start.tpl");
        CFileDialog dlg(FALSE, "tpl", start.c_str());
        std::string shown;
        m_answer = [&](HWND h) {
            char buf[512] = {};
            ::GetDlgItemTextA(h, 102, buf, sizeof buf);
            shown = buf;
            ::SetDlgItemTextA(h, 102, path(c.typed).c_str());
            press(h, IDOK);
        };
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_NE(shown.find("start.tpl"), std::string::npos);
        EXPECT_EQ(dlg.GetFileName(), c.file);
    }
}

TEST_F(StdDialogTest, PrintSetupChoosesTheFileAndDefaultsNeedNoAnswer) {
    CPrintDialog setup(TRUE);
    EXPECT_NE(setup.m_pd.Flags & PD_PRINTSETUP, 0u);
    EXPECT_TRUE(setup.PrintAll());
    EXPECT_EQ(setup.GetFromPage(), -1);
    const std::string pdf = path("out");
    m_answer = [&](HWND h) {
        ::SetDlgItemTextA(h, 100, pdf.c_str());
        press(h, IDOK);
    };
    ASSERT_EQ(setup.DoModal(), IDOK);
    EXPECT_EQ(std::string(setup.GetPortName()), pdf + ".pdf");
    EXPECT_EQ(setup.GetCopies(), 1);

    m_seen.clear();
    CPrintDialog defaults(FALSE);
    EXPECT_TRUE(defaults.GetDefaults());
    EXPECT_TRUE(m_seen.empty());
    EXPECT_EQ(defaults.m_pd.Flags & PD_RETURNDEFAULT, 0u);
    EXPECT_EQ(std::string(defaults.GetPortName()), pdf + ".pdf");

    m_answer = nullptr;
    CPrintDialog cancelled(FALSE);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

} // namespace
