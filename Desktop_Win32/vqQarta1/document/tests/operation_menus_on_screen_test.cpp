#include "document/context_operations.h"

#include "document/uiFocus_activator.h"

#include "document_test_support.h"

#include "vqkernel/operations/UOKernel.h"
#include "vqkernel/ports/Doc_item.h"
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <filesystem>
#include <functional>
#include <thread>

namespace {

// While a menu's own loop runs, a timer of the owner takes the picture and then acts as the user.
std::function<void()> while_menu_open;
int commands_run = 0;

void CALLBACK menu_timer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    if (while_menu_open) {
        auto act = std::move(while_menu_open);
        while_menu_open = nullptr;
        act();
    }
}

LRESULT CALLBACK owner_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITMENUPOPUP:
        // The menu's loop runs from now on: the timer acts in it.
        if (while_menu_open)
            ::SetTimer(hwnd, 7, 50, menu_timer);
        // As the program's frame does: the operations of the moment the menu opens.
        if (reinterpret_cast<HMENU>(wp) == find_operations_popup(::GetMenu(hwnd)))
            program_operation_menu().Fill(reinterpret_cast<HMENU>(wp),
                                          dynamic_cast<CRureVevDoc*>(reinterpret_cast<CDocument*>(
                                              ::GetWindowLongPtrA(hwnd, GWLP_USERDATA))),
                                          nullptr, nullptr);
        return 0;
    case WM_COMMAND:
        if (program_operation_menu().Run(LOWORD(wp)))
            ++commands_run;
        return 0;
    default:
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    }
}

void key(UINT vk) {
    win32::inject_key(vk, true);
    win32::inject_key(vk, false);
}

void pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// A project window's stand-in with the menu bar of a project: "&File" and the operations popup. The
// activity Dig is the focused item.
class Operation_menus_on_screen : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_doc = new_planning_project({"Dig", "Pour"});
        UOKernel::instance().InvalidateMenus();
        m_dig = qEngine_resources::instance().get_qtype("Activity")->GetQAllItemCollection()->GetAt(0);
        focus_activator.set_focus(m_dig, nullptr, 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = owner_proc;
        wc.lpszClassName = "Operation_menu_owner";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        ::RegisterClassA(&wc);
        m_bar = ::CreateMenu();
        HMENU file = ::CreatePopupMenu();
        ::AppendMenuA(file, MF_STRING, 0xE100, "&Nuovo...");
        ::AppendMenuA(m_bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        add_operations_popup(m_bar);
        m_owner = ::CreateWindowExA(0, "Operation_menu_owner", "Cantiere", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    40, 40, 480, 320, nullptr, m_bar, nullptr, nullptr);
        ::SetWindowLongPtrA(m_owner, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(static_cast<CDocument*>(m_doc)));
        ::UpdateWindow(m_owner);
        commands_run = 0;
        const char* shots = std::getenv("VQ_SHOT_DIR");
        m_shots = shots != nullptr && *shots != '\0' ? std::filesystem::path(shots)
                                                     : std::filesystem::path(path("shots"));
        std::filesystem::create_directories(m_shots);
    }
    void TearDown() override {
        ::DestroyWindow(m_owner);
        focus_activator.reset();
        UOKernel::instance().InvalidateMenus();
        CVQDocItem::ReleaseItemCommunicators();
        Document_fixture::TearDown();
    }
    // Takes the picture into `file` while the menu is open, then types `keys`.
    void when_open(const std::string& file, std::vector<UINT> keys) {
        while_menu_open = [this, file, keys] {
            m_picture = (m_shots / file).string();
            m_pictured = win32::save_screen_png(m_picture.c_str(), m_owner);
            for (UINT k : keys)
                key(k);
        };
    }

    CRureVevDoc* m_doc = nullptr;
    qItem* m_dig = nullptr;
    HMENU m_bar = nullptr;
    HWND m_owner = nullptr;
    std::filesystem::path m_shots;
    std::string m_picture;
    bool m_pictured = false;
};

TEST_F(Operation_menus_on_screen, MenuBarOffersTheFocusedItemsOperationsAndRunsTheChosenOne) {
    // Alt+O opens "Operazioni" on its first entry, "Mark as complete".
    when_open("operations-menu-bar.png", {VK_RETURN});
    ::SetForegroundWindow(m_owner);
    ::SetFocus(m_owner);
    win32::inject_key(VK_MENU, true);
    key('O');
    win32::inject_key(VK_MENU, false);
    for (int i = 0; i < 50 && commands_run == 0; ++i) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(m_pictured) << m_picture;
    EXPECT_GT(std::filesystem::file_size(m_picture), 0u);
    EXPECT_EQ(commands_run, 1);
    EXPECT_EQ(m_dig->getQLong("Progress"), 100) << "the operation ran on the focused activity";
    HMENU popup = find_operations_popup(m_bar);
    char text[64] = {};
    ::GetMenuStringA(popup, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Segna come completata");
}

TEST_F(Operation_menus_on_screen, ContextMenuOffersTheSameAndReturnsTheChoice) {
    HMENU popup = ::CreatePopupMenu();
    Operation_menu& menu = program_operation_menu();
    ASSERT_EQ(menu.Fill(popup, m_doc, nullptr, nullptr), 28);
    // Down ten times: Mark as complete, Colour, Copy name, Remind me, Compare notes with saved,
    // Details..., Open, Add step, Steps..., Add activity.
    when_open("operations-context-menu.png", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN,
                                              VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    const std::size_t before = activity_names().size();
    const UINT id = static_cast<UINT>(
        ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, 120, 120, 0, m_owner, nullptr));
    ::DestroyMenu(popup);
    EXPECT_TRUE(m_pictured) << m_picture;
    ASSERT_NE(menu.GetOperation(id), nullptr) << id;
    EXPECT_EQ(menu.GetOperation(id)->Id, 2001);
    EXPECT_TRUE(menu.Run(id));
    EXPECT_EQ(activity_names().size(), before + 1) << "the project's operation added an activity";
}

} // namespace
