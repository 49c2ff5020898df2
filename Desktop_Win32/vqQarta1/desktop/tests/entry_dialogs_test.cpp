// The small prompts for one text, a module's name, a collection's sort and an invariant entry: what
// each shows, what OK takes, and what it refuses.
#include "desktop/CAddModifyDlg.h"
#include "desktop/CCollSortDlg.h"
#include "desktop/CInvariantsWizardDlg.h"
#include "desktop/CModuleNameDlg.h"

#include "desktop/tests/desktop_test_support.h"
#include "mfc/afx_app.h"
#include "mfc/tests/modal_dialog_app.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqkernel/qType.h"
#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace entry_dialogs_test {

class Entry_dialogs : public ::testing::Test {
protected:
    std::unique_ptr<testapp::Modal_dialog_app<Box_app>> app =
        std::make_unique<testapp::Modal_dialog_app<Box_app>>();
};

void press(HWND dialog, int id) {
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

TEST_F(Entry_dialogs, TheTextEntryShowsTheCallersPromptAndGivesTheText) {
    const struct {
        const char* given;
        const char* typed; // nullptr: left as given
        int button;
        const char* after;
    } cases[] = {{"", "Bridges", IDOK, "Bridges"},
                 {"Roads", nullptr, IDOK, "Roads"},
                 {"Roads", "Rails", IDCANCEL, "Roads"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        CAddModifyDlg dialog;
        dialog.m_strLabel = "Type Name";
        dialog.m_strText = c.given;
        std::string label, shown;
        app->inspect = [&](HWND) {
            HWND w = dialog.m_hWnd;
            label = text_of(::GetDlgItem(w, CAddModifyDlg::label_id));
            shown = text_of(::GetDlgItem(w, CAddModifyDlg::text_id));
            if (c.typed != nullptr)
                ::SetDlgItemTextA(w, CAddModifyDlg::text_id, c.typed);
            press(w, c.button);
        };
        EXPECT_EQ(dialog.DoModal(), c.button);
        EXPECT_EQ(label, "Type Name");
        EXPECT_EQ(shown, c.given);
        EXPECT_STREQ(static_cast<const char*>(dialog.m_strText), c.after);
    }
}

TEST_F(Entry_dialogs, TheModuleNameOpensWithTheCaretInItsEdit) {
    CModuleNameDlg dialog;
    bool focused = false;
    app->inspect = [&](HWND) {
        HWND w = dialog.m_hWnd;
        focused = ::GetFocus() == ::GetDlgItem(w, CModuleNameDlg::name_id);
        ::SetDlgItemTextA(w, CModuleNameDlg::name_id, "Costs");
        press(w, IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(focused);
    EXPECT_STREQ(static_cast<const char*>(dialog.m_strModuleName), "Costs");
}

TEST_F(Entry_dialogs, TheCollectionSortOffersTheMembersAndRefusesOkWithoutOne) {
    qType type(0x7701, "Activity");
    type.add_property("Name");
    type.add_property("Start");
    type.add_operation("Shift", "");
    CCollSortDlg dialog;
    dialog.m_pType = &type;
    std::vector<std::string> lines;
    std::string elements;
    bool elements_enabled = true, descending = false, stayed_open = false;
    app->inspect = [&](HWND) {
        HWND w = dialog.m_hWnd;
        elements = text_of(::GetDlgItem(w, CCollSortDlg::type_id));
        elements_enabled = ::IsWindowEnabled(::GetDlgItem(w, CCollSortDlg::type_id)) != FALSE;
        descending = ::IsDlgButtonChecked(w, CCollSortDlg::descending_id) == BST_CHECKED;
        HWND combo = ::GetDlgItem(w, CCollSortDlg::property_id);
        for (LRESULT i = 0; i < ::SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
            char text[64] = {};
            ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            lines.emplace_back(text);
        }
        press(w, IDOK);
        stayed_open = ::IsWindow(w) && ::IsWindowVisible(w);
        const auto start = ::SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>("Start"));
        ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(start), 0);
        ::SendMessageA(::GetDlgItem(w, CCollSortDlg::ascending_id), BM_CLICK, 0, 0);
        press(w, IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(elements, "Activity");
    EXPECT_FALSE(elements_enabled);
    EXPECT_TRUE(descending);
    EXPECT_EQ(lines, (std::vector<std::string>{"Name", "Shift", "Start"}));
    EXPECT_TRUE(stayed_open);
    EXPECT_EQ(app->prompts, std::vector<std::string>{"No sort property !"});
    EXPECT_EQ(dialog.m_nSortProperty, type.get_member_no("Start"));
    EXPECT_EQ(dialog.m_nDirection, CCollSortDlg::ascending);
}

// A factory that says when it goes.
class Watched_factory : public CVQItemFactory {
public:
    explicit Watched_factory(bool& gone) : m_gone(gone) {}
    ~Watched_factory() override { m_gone = true; }
    long GetRowsTotal() override { return 0; }
    CVQGridItem* GetItem(int, long) override { return nullptr; }

private:
    bool& m_gone;
};

TEST_F(Entry_dialogs, TheInvariantsWizardHostsItsGridAndGoesToCodeWithTheEntrysTexts) {
    bool factory_gone = false;
    {
        CInvariantsWizardDlg dialog(new Watched_factory(factory_gone));
        bool hosted = false, maximised = false;
        app->inspect = [&](HWND) {
            HWND w = dialog.m_hWnd;
            hosted = dialog.grid_control().GetHostedGrid() != nullptr;
            maximised = ::IsZoomed(w) != FALSE;
            press(w, CInvariantsWizardDlg::go_to_code_id);
        };
        EXPECT_EQ(dialog.DoModal(), static_cast<INT_PTR>(CInvariantsWizardDlg::go_to_code_id));
        EXPECT_TRUE(hosted);
        EXPECT_TRUE(maximised);
        // No entry is chosen: the three texts stay empty.
        EXPECT_TRUE(dialog.m_strFirst.IsEmpty());
        EXPECT_TRUE(dialog.m_strSecond.IsEmpty());
        EXPECT_TRUE(dialog.m_strThird.IsEmpty());
        EXPECT_FALSE(factory_gone);
    }
    EXPECT_TRUE(factory_gone);
}

} // namespace entry_dialogs_test
