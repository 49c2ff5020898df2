// The options of the pages' auto-hiding: the three values the caller puts in are shown, the two counts
// take digits only, and OK hands back what the user set while Cancel leaves the values alone.
#include "desktop/CPageAutohideOptionsDlg.h"

#include "mfc/afx_app.h"
#include "mfc/tests/modal_dialog_app.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using Options_app = testapp::Modal_dialog_app<>;

// What the user does in the dialog, run by a timer of the dialog's modal loop once it shows.
std::function<void(HWND)> g_options_user;

void CALLBACK answer_options_dialog(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = ::FindWindowA(nullptr, "Options");
    if (dialog == nullptr || !g_options_user)
        return;
    ::KillTimer(nullptr, id);
    auto user = std::move(g_options_user);
    g_options_user = nullptr;
    user(dialog);
}

std::string options_edit_text(HWND window) {
    char text[64] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

// Types the characters into the edit as keys would.
void type_options_keys(HWND edit, const std::string& keys) {
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    ::SendMessageA(edit, WM_CHAR, VK_BACK, 0);
    for (char c : keys)
        ::SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
}

TEST(Page_autohide_options, ShowsTheValuesTakesDigitsOnlyAndAnswersThemOnOk) {
    const struct {
        const char* what;
        int autodetect, hide, show; // the values put in
        int check;                  // the box as the user leaves it
        const char* hide_keys;      // typed into the counts
        const char* show_keys;
        UINT end;
        int want_autodetect, want_hide, want_show;
    } cases[] = {
        {"OK takes what was typed", 0, 20, 3, BST_CHECKED, "35", "2", IDOK, 1, 35, 2},
        {"letters and signs are not taken", 1, 20, 3, BST_UNCHECKED, "-4x0", "a7", IDOK, 0, 40, 7},
        {"Cancel leaves the values", 1, 20, 3, BST_UNCHECKED, "99", "9", IDCANCEL, 1, 20, 3},
    };
    auto app = std::make_unique<Options_app>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPageAutohideOptionsDlg dialog;
        dialog.m_nAutodetect = c.autodetect;
        dialog.m_nHideAfter = c.hide;
        dialog.m_nShowAfter = c.show;
        std::string shown_hide, shown_show, title;
        UINT shown_check = 0;
        g_options_user = [&](HWND window) {
            char caption[32] = {};
            ::GetWindowTextA(window, caption, sizeof caption);
            title = caption;
            HWND hide = ::GetDlgItem(window, CPageAutohideOptionsDlg::IDC_HIDE_AFTER);
            HWND show = ::GetDlgItem(window, CPageAutohideOptionsDlg::IDC_SHOW_AFTER);
            shown_hide = options_edit_text(hide);
            shown_show = options_edit_text(show);
            shown_check = ::IsDlgButtonChecked(window, CPageAutohideOptionsDlg::IDC_AUTODETECT);
            ::CheckDlgButton(window, CPageAutohideOptionsDlg::IDC_AUTODETECT, c.check);
            type_options_keys(hide, c.hide_keys);
            type_options_keys(show, c.show_keys);
            ::SendMessageA(window, WM_COMMAND, c.end, 0);
        };
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, answer_options_dialog);
        EXPECT_EQ(dialog.DoModal(), static_cast<INT_PTR>(c.end));
        ::KillTimer(nullptr, timer);
        EXPECT_FALSE(g_options_user) << "the dialog was not shown";
        EXPECT_EQ(title, "Options");
        EXPECT_EQ(shown_hide, std::to_string(c.hide));
        EXPECT_EQ(shown_show, std::to_string(c.show));
        EXPECT_EQ(shown_check, c.autodetect != 0 ? UINT(BST_CHECKED) : UINT(BST_UNCHECKED));
        EXPECT_EQ(dialog.m_nAutodetect, c.want_autodetect);
        EXPECT_EQ(dialog.m_nHideAfter, c.want_hide);
        EXPECT_EQ(dialog.m_nShowAfter, c.want_show);
    }
}

} // namespace
