// The system's login prompt (asked through the informer from any thread) and the number of a new
// repository.
#include "desktop/CLoginDlg.h"
#include "desktop/CRepositoryNumber.h"
#include "desktop/User_informer_win32.h"

#include "desktop/tests/desktop_test_support.h"
#include "mfc/afx_app.h"
#include "mfc/tests/modal_dialog_app.h"
#include "vqcore/vq_string.h"
#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace login_dialogs_test {

void type_into(HWND edit, const std::string& keys) {
    for (char c : keys)
        ::SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
}

TEST(Login_dialog, AnswersTheEntriesOnOkAndLeavesThemOnCancel) {
    struct Case {
        const char* what;
        const char* user;       // given to the prompt
        const char* typed_user; // typed over it (nullptr: left)
        int button;
        int answer;
        const char* user_after;
        const char* password_after;
    } cases[] = {
        {"named: only the password is typed", "anna", nullptr, IDOK, 0, "anna", "Secret#1"},
        {"unnamed: both typed", "", "bruno", IDOK, 0, "bruno", "Secret#1"},
        {"cancelled", "carla", nullptr, IDCANCEL, 5, "carla", "kept"},
    };
    User_informer_win32 screen(true);
    CLoginDlg& login = screen.login_dialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vq_string user(c.user), password("kept");
        auto asked =
            std::async(std::launch::async, [&] { return screen.show_login_msg_box(user, password); });
        ASSERT_TRUE(
            eventually([&] { return login.window() != nullptr && ::IsWindowVisible(login.window()); }));
        HWND w = login.window();
        HWND userEdit = ::GetDlgItem(w, CLoginDlg::user_id);
        HWND passwordEdit = ::GetDlgItem(w, CLoginDlg::password_id);
        EXPECT_EQ(text_of(w), "Vorel 11.1 MR2");
        EXPECT_EQ(text_of(userEdit), c.user);
        EXPECT_EQ(text_of(passwordEdit), "") << "no password of an earlier prompt shows";
        EXPECT_TRUE(::GetWindowLongA(passwordEdit, GWL_STYLE) & ES_PASSWORD);
        if (c.typed_user != nullptr)
            type_into(userEdit, c.typed_user);
        type_into(passwordEdit, "Secret#1");
        if (c.button == IDOK)
            ::PostMessageA(::GetDlgItem(w, IDOK), BM_CLICK, 0, 0);
        else
            ::PostMessageA(w, WM_CLOSE, 0, 0);
        ASSERT_EQ(asked.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(asked.get(), c.answer);
        EXPECT_EQ(user.str(), c.user_after);
        EXPECT_EQ(password.str(), c.password_after);
        EXPECT_TRUE(eventually([&] { return !::IsWindowVisible(w); }));
        EXPECT_EQ(text_of(passwordEdit), "") << "the password goes with the prompt";
        // The next prompt starts from the last user entered.
        ::SetWindowTextA(userEdit, "");
    }
}

TEST(Login_dialog, EachFieldTakesThirtyCharacters) {
    CLoginDlg login;
    std::string user = "anna";
    std::string password;
    const std::string typed(31, 'x');
    auto asked = std::async(std::launch::async, [&] { return login.ask(user, password); });
    ASSERT_TRUE(eventually([&] { return login.window() != nullptr && ::IsWindowVisible(login.window()); }));
    HWND w = login.window();
    ::SetWindowTextA(::GetDlgItem(w, CLoginDlg::user_id), "");
    type_into(::GetDlgItem(w, CLoginDlg::user_id), typed);
    type_into(::GetDlgItem(w, CLoginDlg::password_id), typed);
    EXPECT_EQ(text_of(::GetDlgItem(w, CLoginDlg::user_id)).size(), 30u);
    ::PostMessageA(::GetDlgItem(w, IDOK), BM_CLICK, 0, 0);
    ASSERT_EQ(asked.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(user, std::string(30, 'x'));
    EXPECT_EQ(password, std::string(30, 'x'));
}

TEST(Repository_number, OkTakesTwoToTwoHundredFiftyFiveOnly) {
    const struct {
        const char* typed;
        bool taken;
    } cases[] = {{"0", false}, {"1", false}, {"2", true}, {"255", true}, {"256", false}, {"due", false}};
    auto app = std::make_unique<testapp::Modal_dialog_app<Box_app>>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        app->prompts.clear();
        CRepositoryNumber dialog;
        std::string title;
        app->inspect = [&](HWND w) {
            title = text_of(w);
            ::SetDlgItemTextA(w, CRepositoryNumber::number_id, c.typed);
            ::SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            // A refused number is told and leaves the dialog open, for the user to give up.
            if (!app->prompts.empty())
                ::SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        };
        const INT_PTR answer = dialog.DoModal();
        EXPECT_EQ(title, "New repository number");
        EXPECT_EQ(answer, c.taken ? IDOK : IDCANCEL);
        EXPECT_EQ(app->prompts.empty(), c.taken);
        if (c.taken) {
            EXPECT_EQ(dialog.m_nNumber, static_cast<UINT>(std::stoul(c.typed)));
        }
    }
}

} // namespace login_dialogs_test
