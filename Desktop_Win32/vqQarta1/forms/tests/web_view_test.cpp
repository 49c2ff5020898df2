// The web view of forms: built by the controls factory over its data expression, navigated whenever
// that value changes unless the control is hidden, the browser's BeforeNavigate2 answered, and the
// context menu the data server fills.
#include "forms_fixture.h"

#include "forms/CDynControlsBuilder.h"
#include "forms/CTypeFolder.h"
#include "forms/CVQWebViewCtrl.h"

#include "display/html_page.h"
#include "figura/menu_manager.h"
#include "vqkernel/sensors.h"
#include "vqutil/CVQMenu.h"
#include "win32/input_injection.h"

#include <filesystem>

namespace {

using namespace formstest;

class Web_view : public Planning_forms_with_builder {
protected:
    void SetUp() override {
        Planning_forms_with_builder::SetUp();
        dir = std::filesystem::temp_directory_path() / ("vq_web_view_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        for (const char* name : {"uno", "due"})
            std::ofstream(dir / (std::string(name) + ".html"))
                << "<html><head><title>Pagina " << name << "</title></head><body><p>" << name
                << "</p></body></html>";
    }
    void TearDown() override {
        Planning_forms_with_builder::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::string page(const char* name) const {
        return display::address_of_file((dir / (std::string(name) + ".html")).string());
    }
    void set_name(const std::string& value) {
        project->SetProperty(thread, "Name", variant(value.c_str()));
        thread->commit_transaction();
        while (CTimerManager::instance().OnIdle()) {
        }
        win32::pump_messages();
    }
    static mfc::Web_browser_state shown(const CVQWebViewCtrl& view) {
        mfc::Web_browser_state s;
        EXPECT_TRUE(mfc::web_browser_state(view.GetBrowserHwnd(), s));
        return s;
    }

    std::filesystem::path dir;
};

TEST_F(Web_view, TheFormShowsThePageItsExpressionYieldsAndFollowsItsChanges) {
    project->SetProperty(thread, "Name", variant(page("uno").c_str()));
    thread->commit_transaction();
    CDialogDef dialog = one_control_dialog(1, 400, 300, 11, 300, 200, "Pagina");
    dialog.controls[0].data_expression = "self.Name";
    ASSERT_TRUE(builder.Build(dialog));
    auto* view = dynamic_cast<CVQWebViewCtrl*>(builder.GetControl(0));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetBrowser(), nullptr);
    EXPECT_EQ(::GetDlgCtrlID(view->GetBrowserHwnd()), 0xE900);
    EXPECT_EQ(::GetParent(view->GetBrowserHwnd()), view->m_hWnd);
    char cls[32] = {};
    ::GetClassNameA(view->m_hWnd, cls, sizeof cls);
    EXPECT_STREQ(cls, "WebControl");
    RECT outer{}, inner{};
    ::GetClientRect(view->m_hWnd, &outer);
    ::GetWindowRect(view->GetBrowserHwnd(), &inner);
    EXPECT_EQ(inner.right - inner.left, outer.right);
    view->RefreshContent();
    win32::pump_messages();
    EXPECT_EQ(shown(*view).title, "Pagina uno");

    set_name(page("due"));
    EXPECT_EQ(shown(*view).title, "Pagina due") << "a change of the value navigates again";
    set_name("");
    EXPECT_EQ(shown(*view).address, "about:blank") << "an empty address is the blank page";

    // Hidden, the view lets the address go by; a refresh shows it.
    ASSERT_TRUE(view->SetControlState(CFitDlgControl::state_hidden));
    set_name(page("uno"));
    EXPECT_EQ(shown(*view).address, "about:blank");
    view->Activate();
    EXPECT_EQ(shown(*view).address, "about:blank") << "activation never navigates";
    view->RefreshContent();
    EXPECT_EQ(shown(*view).title, "Pagina uno");

    // The view follows its size.
    ::SetWindowPos(view->m_hWnd, nullptr, 0, 0, 200, 120, SWP_NOZORDER | SWP_NOMOVE);
    ::GetWindowRect(view->GetBrowserHwnd(), &inner);
    EXPECT_EQ(inner.right - inner.left, 200);
    EXPECT_EQ(inner.bottom - inner.top, 120);
}

TEST_F(Web_view, TheBrowsersRequestToNavigateIsAnsweredAndGoesNoFurther) {
    CVQWebViewCtrl view;
    ASSERT_TRUE(view.Create(0x50010000, RECT{0, 0, 200, 100}, builder.GetHostWindow(), 7));
    AFX_EVENT before(AFX_EVENT::event, DISPID_BEFORENAVIGATE2);
    EXPECT_TRUE(view.OnCmdMsg(CVQWebViewCtrl::browser_id, CN_EVENT, &before, nullptr));
    AFX_EVENT title(AFX_EVENT::event, DISPID_TITLECHANGE);
    EXPECT_FALSE(view.OnCmdMsg(CVQWebViewCtrl::browser_id, CN_EVENT, &title, nullptr));
    AFX_EVENT property(AFX_EVENT::propChanged, DISPID_BEFORENAVIGATE2);
    EXPECT_FALSE(view.OnCmdMsg(CVQWebViewCtrl::browser_id, CN_EVENT, &property, nullptr));
    view.DestroyWindow();
    EXPECT_EQ(view.GetBrowser(), nullptr) << "the browser is let go with the window";
}

// A data server that puts the given entries (0: a separator) into the menu it is asked to fill.
class Menu_server : public CFitServer {
public:
    int CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) override {
        if (static_cast<unsigned long>(code) == type_folders::request_fill_menu && id == 1 &&
            arg != nullptr) {
            HMENU menu = static_cast<type_folders::Menu_record*>(arg)->menu;
            for (UINT command : entries)
                ::AppendMenuA(menu, command == 0 ? MF_SEPARATOR : MF_STRING, command,
                              command == 0 ? nullptr : ("Voce " + std::to_string(command)).c_str());
            return 1;
        }
        return CFitServer::CallServer(code, id, arg, out, stamp, a, b);
    }
    std::vector<UINT> entries;
};

class Menu_view : public CVQWebViewCtrl {
public:
    std::vector<std::vector<std::string>> shown_menus;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_INITMENUPOPUP) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the menu's handle
            shown_menus.push_back(menu_texts(reinterpret_cast<HMENU>(wParam)));
        }
        return CVQWebViewCtrl::WindowProc(message, wParam, lParam);
    }
};

TEST_F(Web_view, TheDataServerFillsTheContextMenuAndACommandAtItsEndGetsASeparator) {
    struct Case {
        std::vector<UINT> entries;
        std::vector<std::string> filled;
    } const cases[] = {
        {{}, {}},
        {{5}, {"Voce 5", "-"}},
        {{5, 0}, {"Voce 5", "-"}},
        {{5, 6}, {"Voce 5", "Voce 6", "-"}},
    };
    for (const Case& c : cases) {
        Menu_server filler;
        filler.entries = c.entries;
        Menu_view view;
        ASSERT_TRUE(view.Create(0x50010000, RECT{0, 0, 200, 100}, builder.GetHostWindow(), 7));
        view.link(&filler, 0, 0);
        menu_manager.setContextNo(4);
        CVQMenu menu(&view);
        ASSERT_TRUE(menu.CreatePopupMenu());
        EXPECT_EQ(view.FillContextMenu(menu), !c.filled.empty());
        EXPECT_EQ(menu_texts(menu.GetSafeHmenu()), c.filled) << c.entries.size();
        EXPECT_EQ(menu_manager.getContextNo(), 0) << "the menu manager's context is reset";
        menu.DestroyMenu();

        // A right click on the page reaches the view, which shows the menu when it has entries.
        win32::inject_key(VK_ESCAPE, true);
        win32::inject_key(VK_ESCAPE, false);
        POINT at{20, 20};
        ::ClientToScreen(view.GetBrowserHwnd(), &at);
        ::SendMessageA(view.GetBrowserHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.GetBrowserHwnd()),
                       MAKELPARAM(at.x, at.y));
        win32::pump_messages();
        EXPECT_EQ(view.shown_menus.size(), c.filled.empty() ? 0U : 1U) << c.entries.size();
        view.link(nullptr, 0, 0);
    }
}

} // namespace
