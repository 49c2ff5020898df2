// The product texts, the about box, the online-support start and the application's message boxes.
#include "services_test_support.h"
#include "shell/about_box.h"
#include "shell/message_boxes.h"
#include "shell/product_texts.h"
#include "shell_test_support.h"

#include "mfc/afx_app.h"
#include "qvm_os/qvm_tss.h"
#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

TEST(ProductTexts, EachKindHasItsText) {
    struct Case {
        int kind;
        const char* text;
    };
    const Case cases[] = {{2, ""}, {3, "Vorel 11.1 MR2"}, {7, ""}, {9, "20220210"}, {1, ""}, {8, ""},
                          {10, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(get_product_info_text(c.kind).str(), c.text) << "kind " << c.kind;
    for (int kind : {4, 5, 6})
        EXPECT_FALSE(get_product_info_text(kind).IsEmpty()) << "kind " << kind;

    char* title = get_product_title();
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "Vorel 11.1 MR2");
    std::free(title);
    ASSERT_TRUE(register_services_resources());
    EXPECT_EQ(get_main_title_prefix().str(), "Vorel 11.1 MR2 ");
}

TEST(AboutBox, ShowsTheProductTextsAndPicture) {
    ASSERT_TRUE(register_services_resources());
    EXPECT_EQ(shell::about_box_text(1265).str(), "Vorel 11.1 MR2  build 20220210");

    CAboutDlg dlg;
    ASSERT_TRUE(dlg.Create(CAboutDlg::IDD));
    struct Case {
        int id;
        int kind;
    };
    char buf[256] = {};
    ::GetDlgItemTextA(dlg.m_hWnd, 1265, buf, sizeof buf);
    EXPECT_STREQ(buf, "Vorel 11.1 MR2  build 20220210");
    for (const Case c : {Case{1300, 6}, Case{1298, 4}, Case{1299, 5}}) {
        ::GetDlgItemTextA(dlg.m_hWnd, c.id, buf, sizeof buf);
        EXPECT_EQ(std::string(buf), get_product_info_text(c.kind).str()) << c.id;
    }
    HWND picture = ::GetDlgItem(dlg.m_hWnd, 1301);
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(::SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    for (int button : {IDOK, 1014, 63140})
        EXPECT_NE(::GetDlgItem(dlg.m_hWnd, button), nullptr) << button;

    if (const std::string dir = shot_folder(); !dir.empty()) {
        dlg.RedrawWindow(nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        EXPECT_TRUE(
            win32::save_window_png(dlg.m_hWnd, (std::filesystem::path(dir) / "about_box.png").c_str()));
    }
    dlg.DestroyWindow();
}

TEST(AboutBox, OnlineSupportThatIsMissingIsReported) {
    ASSERT_TRUE(register_services_resources());
    Recording_informer boxes;
    shell::start_online_support("/nonexistent-folder/");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0], "File del supporto online non trovato");
}

// Records boxes that the informer shows for script threads.
class Thread_box_informer : public Recording_informer {
public:
    long thread_message_box(const char* text, long) override {
        thread_boxes.emplace_back(text);
        return IDNO;
    }
    std::vector<std::string> thread_boxes;
};

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<CWinApp>("Another name");
        win32::set_standard_dialog_hook([this](const char* kind, HWND dialog) {
            char caption[128] = {};
            ::GetWindowTextA(dialog, caption, sizeof caption);
            shown.push_back(std::string(kind) + ":" + caption);
            ::EndDialog(dialog, IDYES);
        });
    }
    void TearDown() override {
        win32::set_standard_dialog_hook(nullptr);
        m_app.reset();
    }
    std::unique_ptr<CWinApp> m_app;
    std::vector<std::string> shown;
};

TEST_F(MessageBoxes, QuietModeShowsNothingAndAnswersNo) {
    for (UINT type :
         {static_cast<UINT>(MB_OK), static_cast<UINT>(MB_YESNO), static_cast<UINT>(MB_YESNOCANCEL)})
        EXPECT_EQ(shell::app_message_box(*m_app, "Salvare le modifiche?", type, 0, true), 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(MessageBoxes, TheProductTitleIsTheCaptionAndTheNameComesBack) {
    EXPECT_EQ(shell::app_message_box(*m_app, "Salvare le modifiche?", MB_YESNO, 0, false), IDYES);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "message:Vorel 11.1 MR2");
    EXPECT_STREQ(m_app->m_pszAppName, "Another name");
}

TEST_F(MessageBoxes, ScriptThreadsShowTheirBoxesThroughTheInformer) {
    Thread_box_informer boxes;
    Qarta_data_record* record = qarta_data.get();
    ASSERT_NE(record, nullptr);
    int context = 1;
    record->kernel_thread = &context;
    const int answer = shell::app_message_box(*m_app, "Errore nello script", MB_YESNO, 0, false);
    record->kernel_thread = nullptr;
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(boxes.thread_boxes.size(), 1u);
    EXPECT_EQ(boxes.thread_boxes[0], "Errore nello script");
    EXPECT_TRUE(shown.empty());
    EXPECT_STREQ(m_app->m_pszAppName, "Another name");
}

} // namespace
