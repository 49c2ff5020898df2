// The project window: the explorer docked at its left, the title, the placement kept in the workspace,
// held-back activation, and closing the last window of a project restarting the program.
#include "frame_test_support.h"
#include "shell_test_support.h"

#include "desktop/Desktops.h"
#include "figura/CEntityDocItem.h"

#include "figura/menu_manager.h"

#include "mfc/afx_archive.h"
#include "mfc/afx_exception.h"
#include "mfc/afx_file.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "win32/input_injection.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stores through fn, then answers the bytes written.
template <class Fn> std::vector<BYTE> store(Fn fn) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        fn(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

template <class Fn> void load(std::vector<BYTE> bytes, Fn fn) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    fn(ar);
}

std::int32_t word(const std::vector<BYTE>& bytes, std::size_t index) {
    std::uint32_t u = 0;
    for (std::size_t b = 0; b < 4; ++b)
        u |= static_cast<std::uint32_t>(bytes.at(index * 4 + b)) << (8 * b);
    return static_cast<std::int32_t>(u);
}

using Child_frame = Project_window_test;

TEST_F(Child_frame, TheExplorerIsDockedAtTheLeftAndListsTheProject) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    CVQPropertyExplorer* explorer = frame->GetExplorer();
    ASSERT_NE(explorer, nullptr);
    ASSERT_TRUE(::IsWindow(explorer->GetSafeHwnd()));
    EXPECT_TRUE(explorer->IsWindowVisible());
    CRect client, bar, view;
    frame->GetClientRect(&client);
    explorer->GetWindowRect(&bar);
    frame->ScreenToClient(&bar);
    CRureVevView* project_view = frame->FindRureVevView();
    ASSERT_NE(project_view, nullptr);
    project_view->GetWindowRect(&view);
    frame->ScreenToClient(&view);
    EXPECT_EQ(bar.left, client.left);
    EXPECT_GT(bar.Width(), 0);
    EXPECT_EQ(bar.Height(), client.Height());
    EXPECT_GE(view.left, bar.right); // the view takes what the bar leaves
    EXPECT_EQ(view.right, client.right);

    CListBox& tree = explorer->GetDocumentList();
    ASSERT_GT(tree.GetCount(), 0);
    CString first;
    tree.GetText(0, first);
    EXPECT_EQ(first, "Cantiere Nord");
    EXPECT_EQ(frame->GetExplorerDataServer(), &explorer->GetDataServer());
    EXPECT_EQ(frame->GetFrameDocument(), m_doc);
}

// F6 goes from pane to pane inside the window (here the explorer's item tree and document tree) and
// round; Shift+F6 goes back. The keys travel as a user's do: through the queue and the windows' key
// handling.
TEST_F(Child_frame, F6StepsTheKeyboardThroughTheWindowsPanesAndShiftF6Back) {
    m_app->WriteProfileInt("", CVQPropertyExplorer::tree_allowed_setting, 1);
    CRureVevChildFrame* frame = open_window();
    CVQPropertyExplorer* explorer = frame != nullptr ? frame->GetExplorer() : nullptr;
    if (explorer != nullptr)
        explorer->ShowItemTree(true);
    m_app->WriteProfileInt("", CVQPropertyExplorer::tree_allowed_setting, 0);
    ASSERT_NE(explorer, nullptr);
    const HWND item_tree = explorer->GetItemTreeControl().GetSafeHwnd();
    const HWND document_tree = explorer->GetDocumentList().GetSafeHwnd();
    ASSERT_EQ(frame->GetPanes(), (std::vector<HWND>{item_tree, document_tree}));
    auto press = [&](std::vector<UINT> chord) {
        for (UINT vk : chord)
            win32::inject_key(vk, true);
        for (auto it = chord.rbegin(); it != chord.rend(); ++it)
            win32::inject_key(*it, false);
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!m_app->PreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
    };
    // The item tree's grid window inside it takes the focus it is given.
    auto holds_focus = [](HWND pane) {
        const HWND focus = ::GetFocus();
        return focus != nullptr && (focus == pane || ::IsChild(pane, focus));
    };
    ::SetFocus(document_tree);
    press({VK_F6});
    EXPECT_TRUE(holds_focus(item_tree)) << "F6 from the last pane goes round to the first";
    press({VK_F6});
    EXPECT_TRUE(holds_focus(document_tree));
    press({VK_SHIFT, VK_F6});
    EXPECT_TRUE(holds_focus(item_tree)) << "Shift+F6 goes back";
    // Ctrl+F6 is the next window's, not the next pane's.
    press({VK_CONTROL, VK_F6});
    EXPECT_TRUE(holds_focus(item_tree));
}

TEST_F(Child_frame, TitleAddsTheExplorerCaptionUnlessItIsBlank) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* caption;
        const char* title;
    };
    for (const Case c : {Case{"", "Cantiere Nord"}, Case{"   ", "Cantiere Nord"},
                         Case{"Task", "Cantiere Nord - Task"}, Case{"  Task", "Cantiere Nord -   Task"}}) {
        SCOPED_TRACE(c.caption);
        frame->GetExplorer()->SetCaption(c.caption);
        EXPECT_EQ(frame->GetTitle(), c.title);
        frame->OnUpdateFrameTitle(TRUE);
        CString text;
        frame->GetWindowText(text);
        EXPECT_EQ(text, c.title);
    }
}

namespace icon_probe {
WNDPROC previous = nullptr;
std::vector<std::pair<WPARAM, LPARAM>> sent;
LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETICON)
        sent.emplace_back(wp, lp);
    return ::CallWindowProcA(previous, h, msg, wp, lp);
}
} // namespace icon_probe

TEST_F(Child_frame, BuildingTheCaptionSetsTheProjectIconBigThenSmall) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    const HWND h = frame->GetSafeHwnd();
    icon_probe::sent.clear();
    icon_probe::previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&icon_probe::proc)));
    frame->OnUpdateFrameTitle(TRUE);
    ::SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(icon_probe::previous));
    const auto icon = reinterpret_cast<LPARAM>(m_doc->GetApplicationIcon());
    const std::vector<std::pair<WPARAM, LPARAM>> expected{{1, icon}, {0, icon}};
    EXPECT_EQ(icon_probe::sent, expected);
}

TEST_F(Child_frame, PlacementIsElevenLittleEndianWordsAndComesBack) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(SW_RESTORE);
    frame->MoveWindow(12, 34, 400, 300);
    const std::vector<BYTE> bytes = store([&](CArchive& ar) { frame->Serialize(ar); });
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(word(bytes, 0), 44);
    EXPECT_EQ(word(bytes, 2), SW_SHOWNORMAL);
    EXPECT_EQ(word(bytes, 7), 12);
    EXPECT_EQ(word(bytes, 8), 34);
    EXPECT_EQ(word(bytes, 9), 412);
    EXPECT_EQ(word(bytes, 10), 334);

    CRureVevChildFrame* other = open_window();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->IsPlacementLoaded());
    load(bytes, [&](CArchive& ar) { other->Serialize(ar); });
    ASSERT_TRUE(other->IsPlacementLoaded());
    const auto again = CRureVevChildFrame::EncodePlacement(other->GetSavedPlacement());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin()));
    other->ApplySavedPlacement();
    CRect moved;
    other->GetWindowRect(&moved);
    ::MapWindowPoints(nullptr, ::GetParent(other->GetSafeHwnd()), reinterpret_cast<POINT*>(&moved), 2);
    EXPECT_EQ(moved, CRect(12, 34, 412, 334));
}

TEST_F(Child_frame, ABadPlacementRecordIsReadPastAndAShortOneFails) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    std::vector<BYTE> bytes(44, 0);
    bytes[0] = 40; // not a placement
    bytes.push_back(0x5A);
    load(bytes, [&](CArchive& ar) {
        frame->Serialize(ar);
        BYTE next = 0;
        ar >> next;
        EXPECT_EQ(next, 0x5A); // the rest of the workspace still reads
    });
    EXPECT_FALSE(frame->IsPlacementLoaded());

    bool failed = false;
    try {
        load(std::vector<BYTE>(20, 0), [&](CArchive& ar) { frame->Serialize(ar); });
    } catch (CArchiveException*) {
        failed = true;
    } catch (const CArchiveException&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(frame->IsPlacementLoaded());
}

TEST_F(Child_frame, AFramePlacedByTheDesktopsKeepsItsPlace) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(SW_RESTORE);
    frame->MoveWindow(0, 0, 300, 200);
    WINDOWPLACEMENT wp{};
    wp.length = 44;
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = {50, 60, 250, 160};
    const auto record = CRureVevChildFrame::EncodePlacement(wp);
    load(std::vector<BYTE>(record.begin(), record.end()), [&](CArchive& ar) { frame->Serialize(ar); });
    frame->SetPlacedByDesktops(TRUE);
    frame->ApplySavedPlacement();
    CRect rect;
    frame->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 300);
}

TEST_F(Child_frame, DeferredActivationShowsNothingUntilApplied) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(SW_HIDE);
    frame->DeferActivation(TRUE);
    EXPECT_EQ(frame->GetDeferredShowCmd(), 0);
    frame->ActivateFrame(SW_SHOWMAXIMIZED);
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_EQ(frame->GetDeferredShowCmd(), SW_SHOWMAXIMIZED);
    frame->DeferActivation(FALSE);
    frame->ApplyDeferredActivation();
    EXPECT_TRUE(frame->IsWindowVisible());
    BOOL maximized = FALSE;
    EXPECT_EQ(m_main->MDIGetActive(&maximized), frame);
    EXPECT_TRUE(maximized);
}

TEST_F(Child_frame, ClosingTheLastWindowOfAProjectRestartsTheProgram) {
    CRureVevChildFrame* first = open_window();
    CRureVevChildFrame* second = open_window();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const HWND main = m_main->GetSafeHwnd();
    take_posted(main, WM_VQ_RESTART);
    m_doc->m_bAutoDelete = TRUE; // as the program's documents are

    const HWND first_window = first->GetSafeHwnd();
    first->SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(first_window)); // one of two windows simply goes
    EXPECT_EQ(take_posted(main, WM_VQ_RESTART), 0);

    const HWND last_window = second->GetSafeHwnd();
    second->SendMessage(WM_CLOSE);
    EXPECT_TRUE(::IsWindow(last_window)); // the last one stays until the restart
    EXPECT_EQ(take_posted(main, WM_VQ_RESTART), 1);
    m_doc->m_bAutoDelete = FALSE;
}

TEST_F(Child_frame, CloseIsIgnoredWhileNoProjectIsLoaded) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    qarta_archive::instance().m_nDocumentState &= ~qarta_archive::doc_loaded;
    const HWND window = frame->GetSafeHwnd();
    frame->SendMessage(WM_CLOSE);
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_EQ(take_posted(m_main->GetSafeHwnd(), WM_VQ_RESTART), 0);
}

// A repository's type with two items to explore.
class Explorer : public Explored_window_test {};

TEST_F(Explorer, ExploringAnItemKeepsHistoryNamesTheTitleAndFeedsThePages) {
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    CVQPropertyExplorer* explorer = frame->GetExplorer();
    const auto texts = explorer->BuildTreeTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "        Lavorazione"), texts.end());

    CVQExplorerPage& page = explorer->AddPage("Generale");
    qItem* first = new_item();
    qItem* second = new_item();
    explorer->ExploreItem(0, first, 1);
    explorer->ExploreItem(0, second, 1);
    explorer->ExploreItem(CVQPropertyExplorer::explore_history_move, first, 0); // not recorded
    EXPECT_EQ(explorer->GetExploredItem(), first);
    EXPECT_EQ(page.GetSinglePageServer(), first);
    EXPECT_EQ(frame->GetTitle(), "Cantiere Nord - Lavorazione");

    CHistory& history = explorer->GetHistory();
    EXPECT_EQ(history.GetCount(), 2);
    std::int64_t page_id = 0;
    EXPECT_EQ(history.GoBack(page_id), first);
    EXPECT_FALSE(history.CanGoBack()); // nothing before the first
    // Exploring from an earlier entry drops the ones ahead of it.
    history.Visit(second, 0, false);
    history.Visit(first, 0, false);
    EXPECT_EQ(history.GetCount(), 3);
    EXPECT_FALSE(history.CanGoForward());
}

TEST_F(Child_frame, UnderTheDesktopsAMaximisedWindowAlwaysCoversTheClient) {
    desktops::set_enabled(true);
    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    BOOL maximized = FALSE;
    EXPECT_EQ(m_main->MDIGetActive(&maximized), frame);
    ASSERT_TRUE(maximized);
    EXPECT_EQ(frame->GetStyle() & WS_CAPTION, 0u) << "no caption bar";
    RECT expected{};
    ::GetClientRect(m_main->m_hWndMDIClient, &expected);
    ::AdjustWindowRectEx(&expected, frame->GetStyle(), FALSE, frame->GetExStyle());
    for (const RECT& asked : {RECT{10, 10, 210, 160}, RECT{-40, 5, 900, 700}}) {
        frame->SetWindowPos(nullptr, asked.left, asked.top, asked.right - asked.left,
                            asked.bottom - asked.top, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT now{};
        ::GetWindowRect(frame->GetSafeHwnd(), &now);
        ::MapWindowPoints(nullptr, m_main->m_hWndMDIClient, reinterpret_cast<POINT*>(&now), 2);
        EXPECT_EQ(now.left, expected.left);
        EXPECT_EQ(now.top, expected.top);
        EXPECT_EQ(now.right, expected.right);
        EXPECT_EQ(now.bottom, expected.bottom);
    }
    char text[64] = {};
    ::GetWindowTextA(frame->GetSafeHwnd(), text, sizeof text);
    EXPECT_STREQ(text, "");
    desktops::set_enabled(false);
}

TEST_F(Child_frame, AnActiveWindowShowsTheProjectsMenusAndTheLastToGoTheMainWindowsOwn) {
    HMENU own = ::CreateMenu();
    ::AppendMenuA(own, MF_STRING, 1, "&File");
    m_main->m_hMenuDefault = own;
    ::SetMenu(m_main->GetSafeHwnd(), own);
    use_window_menu();

    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    const HWND main = m_main->GetSafeHwnd();
    // Activated: the project's menus, or the one asked for instead.
    frame->OnUpdateFrameMenu(TRUE, frame, nullptr);
    EXPECT_EQ(::GetMenu(main), menu_manager.GetDefaultMenu());
    HMENU other = ::CreateMenu();
    ::AppendMenuA(other, MF_STRING, 2, "&Altro");
    frame->OnUpdateFrameMenu(TRUE, frame, other);
    EXPECT_EQ(::GetMenu(main), other);
    // Left for another window: the menu stays as that window sets it.
    frame->OnUpdateFrameMenu(FALSE, frame, nullptr);
    EXPECT_EQ(::GetMenu(main), other);
    // The last window goes: the main window's own menu, without a window list.
    frame->OnUpdateFrameMenu(FALSE, nullptr, nullptr);
    EXPECT_EQ(::GetMenu(main), own);
    frame->DestroyWindow();
    EXPECT_EQ(::GetMenu(main), own);
    ::DestroyMenu(other);
    menu_manager.SetMenuEntries({});
    menu_manager.create_menus();
}

// With desktops on, the items a go-to passes on its way to the last one enter the window's history;
// without them only the item it goes to is explored.
TEST_F(Explorer, WithDesktopsAGoToEntersThePassedItemsInTheHistory) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "desktops" : "no desktops");
        desktops::set_enabled(on);
        CRureVevChildFrame* frame = open_window();
        ASSERT_NE(frame, nullptr);
        CHistory& history = frame->GetExplorer()->GetHistory();
        qItem* passed = new_item();
        qItem* target = new_item();
        m_doc->RequestGoToItem(CEntityDocItem::CreateItemCommunicator(passed), false);
        m_doc->RequestGoToItem(CEntityDocItem::CreateItemCommunicator(target), true);
        m_doc->ProcessGoToRequests();
        EXPECT_EQ(history.FindEntryByObject(passed) != nullptr, on);
        EXPECT_EQ(m_doc->GetGoToQueueSize(), 0u);
        frame->DestroyWindow();
        m_frames.clear();
        desktops::set_enabled(false);
    }
}

} // namespace

// The first window of a project opens maximised, also when the project brings the placement of its
// window: the MDI client records it so (the menu bar shows its buttons) and keeps it filling the client
// when the main window changes size.
TEST_F(Child_frame, FirstWindowOfAProjectOpensMaximisedAndFollowsTheClient) {
    std::vector<BYTE> placement;
    {
        CRureVevChildFrame* saved = open_window();
        ASSERT_NE(saved, nullptr);
        placement = store([&](CArchive& ar) { saved->Serialize(ar); });
        saved->DestroyWindow();
        m_frames.clear();
    }
    for (const int run : {0, 1, 2}) {
        const bool with_placement = run == 1, desktops = run == 2;
        SCOPED_TRACE(desktops         ? "placed by the desktops"
                     : with_placement ? "with a saved placement"
                                      : "plain");
        desktops::set_enabled(desktops);
        auto* frame = dynamic_cast<CRureVevChildFrame*>(m_template->CreateNewFrame(m_doc, nullptr));
        ASSERT_NE(frame, nullptr);
        m_frames.push_back(frame->GetSafeHwnd());
        // As a project opens: the frame made visible, its placement applied, made visible again.
        m_template->InitialUpdateFrame(frame, m_doc, TRUE);
        if (with_placement) {
            load(placement, [&](CArchive& ar) { frame->Serialize(ar); });
            frame->ApplySavedPlacement();
        }
        m_template->InitialUpdateFrame(frame, m_doc, TRUE);
        BOOL maximized = FALSE;
        EXPECT_EQ(m_main->MDIGetActive(&maximized), frame);
        EXPECT_TRUE(maximized);
        m_main->SetWindowPos(nullptr, 0, 0, 900 + run * 50, 760, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client{}, child{};
        ::GetClientRect(m_main->m_hWndMDIClient, &client);
        frame->GetClientRect(&child);
        EXPECT_GE(child.right - child.left, client.right - client.left);
        EXPECT_GE(child.bottom - child.top, client.bottom - client.top);
        frame->DestroyWindow();
        m_frames.clear();
        desktops::set_enabled(false);
    }
}
