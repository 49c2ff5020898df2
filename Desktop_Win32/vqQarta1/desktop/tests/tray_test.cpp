// The informer's notifications: the history keeps the ten newest, removal goes by the id that adding
// answered, the balloon shows the newest messages that fit and knows what lies under the mouse; and the
// balloon's frame carries out requests of any thread on its own, with its icon in the notification area.
#include "desktop/CSystemTrayNotifier.h"
#include "desktop/CTrayIconPosition.h"
#include "desktop/System_tray_notifier.h"
#include "desktop/Tray_message_frame.h"
#include "desktop/User_informer_win32.h"

#include "desktop/tests/desktop_test_support.h"
#include "figura/ui_settings.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_resource.h"
#include "vqcore/vq_string.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

// Six pixels a character, fifteen a line, broken at the width.
int fake_measure(const std::string& text, bool, int width) {
    if (text.empty())
        return 0;
    const int per_line = std::max(1, width / 6);
    const int lines = (static_cast<int>(text.size()) + per_line - 1) / per_line;
    return lines * 15;
}

TEST(System_tray_notifier, KeepsTheTenNewestAndRemovesByTheIdsItAnswered) {
    System_tray_notifier n;
    std::vector<long> ids;
    for (int i = 0; i < 11; ++i)
        ids.push_back(n.add_message("t" + std::to_string(i), "x", "", 0, -1));
    ASSERT_EQ(n.history().size(), 10u);
    EXPECT_EQ(n.history().front().title, "t1"); // the first went
    EXPECT_FALSE(n.remove_message(ids[0]));
    EXPECT_TRUE(n.remove_message(ids[5]));
    EXPECT_EQ(n.history().size(), 9u);

    // A temporary message stands alone while it exists; its own id removes it.
    const long temp = n.set_temporary_message("now", "y", "", 0, -1);
    ASSERT_EQ(n.shown().size(), 1u);
    EXPECT_EQ(n.shown()[0]->title, "now");
    EXPECT_TRUE(n.remove_message(temp));
    EXPECT_EQ(n.shown().size(), 9u);

    // Ids given by the poster are kept, and later ones do not collide with them.
    EXPECT_EQ(n.add_message("a", "b", "", 0, -1, 40), 40);
    EXPECT_EQ(n.add_message("c", "d", "", 0, -1), 41);
    n.remove_all_messages();
    EXPECT_TRUE(n.empty());
}

TEST(System_tray_notifier, LongTipsAreCut) {
    const struct {
        std::size_t length;
        std::string expected_tail;
        std::size_t expected_length;
    } cases[] = {{63, "x", 63}, {64, "...", 63}, {200, "...", 63}};
    for (const auto& c : cases) {
        const std::string tip = System_tray_notifier::cut_tip(std::string(c.length, 'x'));
        EXPECT_EQ(tip.size(), c.expected_length) << c.length;
        EXPECT_EQ(tip.substr(tip.size() - c.expected_tail.size()), c.expected_tail) << c.length;
    }
}

TEST(Tray_balloon_layout, NewestOnTopWithTitlesSplitFromShortFirstLines) {
    System_tray_notifier n;
    n.add_message("", "Short title\nthe body", "go()", -1, -1);         // split: 11 characters
    n.add_message("", std::string(21, 'a') + "\nnot split", "", 0, -1); // 21 characters: kept
    n.add_message("Newest", "body", "", 0, -1);
    auto shown = n.shown();
    const auto layout = Tray_balloon_layout::measure(shown, fake_measure);
    EXPECT_EQ(shown[0]->title, "Short title");
    EXPECT_EQ(shown[0]->text, "the body");
    EXPECT_TRUE(shown[1]->title.empty());
    ASSERT_EQ(layout.first_shown, 0);
    ASSERT_EQ(layout.items.size(), 3u);
    // The newest sits 10 pixels down; each older one below everything newer.
    EXPECT_EQ(layout.items[2].title.top, 10);
    EXPECT_EQ(layout.items[2].text.top, layout.items[2].title.bottom);
    EXPECT_EQ(layout.items[1].title.top, layout.items[2].text.bottom);
    EXPECT_EQ(layout.items[0].title.top, layout.items[1].text.bottom);
    // An icon makes a title at least 16 pixels high; the oldest has no spacing under it.
    EXPECT_EQ(layout.items[0].title.bottom - layout.items[0].title.top, 16);
    EXPECT_EQ(layout.height, layout.items[0].text.bottom + 42);

    // Under the mouse: the close box, a message with an expression, one without.
    int index = -1;
    EXPECT_EQ(layout.hit_test(POINT{235, 10}, shown, &index), Tray_balloon_layout::close);
    EXPECT_EQ(layout.hit_test(POINT{30, layout.items[0].text.top + 1}, shown, &index),
              Tray_balloon_layout::message);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(layout.hit_test(POINT{30, layout.items[2].text.top + 1}, shown, &index),
              Tray_balloon_layout::nothing);
    EXPECT_EQ(layout.hit_test(POINT{5, 5}, shown, &index), Tray_balloon_layout::nothing);
}

TEST(Tray_balloon_layout, OnlyTheNewestThatFitFourHundredPixelsShow) {
    System_tray_notifier n;
    for (int i = 0; i < 10; ++i)
        n.add_message("Title " + std::to_string(i), std::string(150, 'x'), "", 0, -1); // 15 + 75 (+12)
    auto shown = n.shown();
    const auto layout = Tray_balloon_layout::measure(shown, fake_measure);
    // 102 pixels each: the fourth newest reaches 400 and is still shown, older ones are not.
    EXPECT_EQ(layout.first_shown, 6);
    EXPECT_EQ(layout.items.size(), 4u);
    int index = -1;
    EXPECT_EQ(layout.hit_test(POINT{30, layout.items[0].title.top + 1}, shown, &index),
              Tray_balloon_layout::nothing);

    // The tail tip touches the anchor; a balloon that would leave the work area is kept on it.
    const RECT work{0, 0, 1000, 800};
    const POINT p = Tray_balloon_layout::place(POINT{964, 786}, 300, work);
    EXPECT_EQ(p.x, 729);
    EXPECT_EQ(p.y, 486);
    const POINT top = Tray_balloon_layout::place(POINT{964, 20}, 300, work);
    EXPECT_EQ(top.y, 0);
}

// Requests from a worker are carried out on the frame's thread in order; the icon comes with the first
// shown message and goes with the last one; a click on a message discards it.
TEST(Tray_message_frame, WorkersNotifyAndTheIconFollowsTheMessages) {
    Tray_message_frame frame;
    ASSERT_TRUE(frame.attach_to_this_thread());
    long first = 0;
    long second = 0;
    std::thread([&] {
        Tray_message_frame::Request r;
        r.code = Tray_message_frame::add;
        r.title = "Database";
        r.body = "Committed";
        r.expression = "open()";
        first = frame.post(r);
        r.body = "Again";
        second = frame.post(r);
    }).join();
    EXPECT_NE(first, second);
    ASSERT_TRUE(pump_until([&] { return frame.notifier().history().size() == 2; }));
    HWND w = frame.window();
    EXPECT_TRUE(::IsWindowVisible(w));
    EXPECT_TRUE(frame.icon_added());
    // No tray host offscreen: the icon is the corner window.
    EXPECT_EQ(win32::tray_icon_kind(w, frame.icon_id()), 3);
    // The tail points at that window: its top-left plus (4, 6) is the tip, at the balloon's x 235.
    ASSERT_NE(frame.position_finder(), nullptr);
    NOTIFYICONIDENTIFIER who{sizeof(NOTIFYICONIDENTIFIER), w, frame.icon_id()};
    RECT icon{};
    ASSERT_EQ(::Shell_NotifyIconGetRect(&who, &icon), S_OK);
    RECT balloon{};
    ::GetWindowRect(w, &balloon);
    EXPECT_EQ(balloon.left + 235, icon.left + 4);
    EXPECT_EQ(balloon.bottom, icon.top + 6);

    Tray_message_frame::Request remove;
    remove.code = Tray_message_frame::remove;
    remove.number = second;
    frame.post(remove);
    ASSERT_TRUE(pump_until([&] { return frame.notifier().history().size() == 1; }));
    EXPECT_TRUE(frame.icon_added());

    // A click on the last message closes the balloon and takes the icon away.
    const auto& item = frame.layout().items.back();
    const LPARAM at = MAKELPARAM(item.text.left + 2, item.title.top + 2);
    ::SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_TRUE(frame.notifier().empty());
    EXPECT_FALSE(::IsWindowVisible(w));
    EXPECT_FALSE(frame.icon_added());
    EXPECT_EQ(win32::tray_icon_kind(w, frame.icon_id()), 0);

    // "Clear messages" empties the history, hides the balloon and takes the icon away.
    for (const char* body : {"Uno", "Due"}) {
        Tray_message_frame::Request r;
        r.code = Tray_message_frame::add;
        r.body = body;
        frame.post(r);
    }
    ASSERT_TRUE(pump_until([&] { return frame.notifier().history().size() == 2; }));
    EXPECT_TRUE(frame.icon_added());
    ::SendMessageA(w, WM_COMMAND, Tray_message_frame::clear_command, 0);
    EXPECT_TRUE(frame.notifier().empty());
    EXPECT_FALSE(::IsWindowVisible(w));
    EXPECT_FALSE(frame.icon_added());
    frame.release_window();
}

// A project's window: a short text makes it 131 pixels wide (100 + 11 + the margins), at the work
// area's bottom-right corner less 10; wide texts stop at a third of the screen; icons add 24.
TEST(Tray_window_layout, SizesFromTheTextsAndSitsAtTheCorner) {
    const RECT screen{0, 0, 1200, 900};
    const RECT work{0, 0, 1200, 870};
    const struct {
        std::vector<SIZE> sizes;
        std::vector<bool> icons;
        int width;
        int height;
    } cases[] = {
        {{{40, 13}}, {false}, 131, 11 + 18 + 20},
        {{{900, 13}}, {false}, 400 + 11 + 20, 11 + 18 + 20},
        {{{40, 13}, {120, 13}}, {false, true}, 120 + 11 + 24 + 20, 11 + 36 + 20},
        {{}, {}, 11 + 20, 11 + 20},
    };
    for (const auto& c : cases) {
        const auto l = Tray_window_layout::compute(c.sizes, c.icons, screen, work);
        EXPECT_EQ(l.width, c.width) << c.sizes.size();
        EXPECT_EQ(l.height, c.height) << c.sizes.size();
        EXPECT_EQ(l.position.x, 1190 - l.width);
        EXPECT_EQ(l.position.y, 860 - l.height);
        ASSERT_EQ(l.rects.size(), c.sizes.size());
        if (!l.rects.empty()) {
            EXPECT_EQ(l.hit_test(POINT{l.rects[0].left + 1, l.rects[0].top + 2}), 0);
            EXPECT_EQ(l.hit_test(POINT{l.rects[0].left + 1, l.rects[0].bottom - 1}), -1); // the gap below
        }
        EXPECT_EQ(l.close_box.left, l.width - 20);
        EXPECT_EQ(l.close_box.top, 5);
    }
    // An icon standing in the work area's corner (no tray host) stays in sight below the window; an
    // icon off the work area (in a panel) changes nothing.
    const RECT corner{1174, 842, 1198, 866};
    const auto lifted = Tray_window_layout::compute({{40, 13}}, {false}, screen, work, &corner);
    EXPECT_LE(lifted.position.y + lifted.height, corner.top);
    EXPECT_EQ(lifted.position.x, 1190 - lifted.width);
    const RECT panel{1174, 872, 1198, 896};
    EXPECT_EQ(Tray_window_layout::compute({{40, 13}}, {false}, screen, work, &panel).position.y,
              860 - lifted.height);
}

// Icon changes are carried out in the order asked, also an add followed at once by a delete; the icon
// comes with the first message and goes with the last; a click runs the expression and a result other
// than 0 removes the message.
TEST(CSystemTrayNotifier, TheIconFollowsTheMessagesAndClicksRunTheirExpressions) {
    int project = 0;
    std::vector<std::string> ran;
    Tray_document_host host;
    host.evaluate = [&](const CMessageInfo& m) {
        ran.push_back(m.clickScript);
        return m.clickScript == "done" ? 1L : 0L;
    };
    CSystemTrayNotifier::SetHost(host);
    CSystemTrayNotifier* n = CSystemTrayNotifier::GetForDocument(&project);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(CSystemTrayNotifier::FromIconId(n->IconId()), n);
    const auto before = CShellIconNotifyThread::instance().history().size();

    CMessageInfo a;
    a.text = "Remind me: pour the slab";
    a.clickScript = "keep";
    CMessageInfo b;
    b.text = "Second";
    b.clickScript = "done";
    const long ida = n->AddMessage(a);
    const long idb = n->AddMessage(b);
    EXPECT_NE(ida, idb);
    EXPECT_TRUE(n->IconShown());
    CTrayMessageWnd* w = n->Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->IsWindowVisible());

    // A click on the message that answers 0 keeps it; on the one that answers 1 removes it.
    for (int i : {0, 1}) {
        const RECT r = w->layout().rects[static_cast<std::size_t>(i)];
        ::SendMessageA(w->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 3));
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"keep", "done"}));
    EXPECT_EQ(n->GetMessageCount(), 1);
    EXPECT_TRUE(n->IconShown());

    n->RemoveMessage(ida);
    EXPECT_FALSE(n->IconShown());
    EXPECT_FALSE(w->IsWindowVisible());
    const auto history = CShellIconNotifyThread::instance().history();
    ASSERT_EQ(history.size(), before + 2);
    EXPECT_EQ(history[before], static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(history[before + 1], static_cast<DWORD>(NIM_DELETE));

    // Requests from another thread wait, in order, for this thread.
    std::thread([] {
        CShellIconNotifyThread::Request add;
        add.command = NIM_ADD;
        add.data.uID = 77;
        CShellIconNotifyThread::Request remove = add;
        remove.command = NIM_DELETE;
        CShellIconNotifyThread::instance().Post(add);
        CShellIconNotifyThread::instance().Post(remove);
    }).join();
    EXPECT_EQ(CShellIconNotifyThread::instance().Drain(), 2);
    const UINT icon = n->IconId();
    CSystemTrayNotifier::ForgetDocument(&project);
    EXPECT_EQ(CSystemTrayNotifier::FromIconId(icon), nullptr);
    CSystemTrayNotifier::SetHost({});
}

// The icon animation is off unless switched on; then its timer puts the next frame on the icon, and a
// click on the icon quickens it from 500 to 300 ms.
TEST(CSystemTrayNotifier, TheIconAnimatesOnlyWhenSwitchedOn) {
    int project = 0;
    CSystemTrayNotifier* n = CSystemTrayNotifier::GetForDocument(&project);
    ASSERT_NE(n, nullptr);
    CMessageInfo m;
    m.text = "Consegna dei ferri";
    n->AddMessage(m);
    CTrayMessageWnd* w = n->Window();
    ASSERT_NE(w, nullptr);
    CMessageInfo shown;
    ASSERT_TRUE(n->GetMessageAt(0, shown));
    ASSERT_EQ(w->layout().rects.size(), 1u);
    const RECT laid = w->layout().rects[0];
    EXPECT_EQ(std::vector<LONG>({shown.rect.left, shown.rect.top, shown.rect.right, shown.rect.bottom}),
              std::vector<LONG>({laid.left, laid.top, laid.right, laid.bottom}))
        << "the message keeps the rectangle its layout gave it";
    EXPECT_FALSE(n->IconAnimationOn());
    EXPECT_EQ(n->AnimationInterval(), CSystemTrayNotifier::animation_interval_ms);
    const auto before = CShellIconNotifyThread::instance().history();
    ::SendMessageA(w->m_hWnd, WM_TIMER, CTrayMessageWnd::animation_timer, 0);
    EXPECT_EQ(CShellIconNotifyThread::instance().history(), before) << "off, the timer changes no icon";

    n->SetIconAnimation(true);
    for (int frame : {1, 0, 1}) {
        ::SendMessageA(w->m_hWnd, WM_TIMER, CTrayMessageWnd::animation_timer, 0);
        EXPECT_EQ(n->AnimationFrame(), frame);
        EXPECT_EQ(CShellIconNotifyThread::instance().history().back(), static_cast<DWORD>(NIM_MODIFY));
    }
    ::SendMessageA(w->m_hWnd, CSystemTrayNotifier::tray_callback, 0, WM_LBUTTONDOWN);
    EXPECT_EQ(n->AnimationInterval(), CSystemTrayNotifier::clicked_animation_interval_ms);

    // Without its icon the animation has nothing to change.
    n->RemoveMessage(1);
    CMessageInfo left;
    while (n->GetMessageAt(0, left))
        n->RemoveMessage(left.id);
    const auto gone = CShellIconNotifyThread::instance().history();
    ::SendMessageA(w->m_hWnd, WM_TIMER, CTrayMessageWnd::animation_timer, 0);
    EXPECT_EQ(CShellIconNotifyThread::instance().history(), gone);
    CSystemTrayNotifier::ForgetDocument(&project);
}

// Clearing one project's messages leaves those of another and keeps the rest in their order.
TEST(CSystemTrayNotifier, ClearingAProjectsMessagesLeavesTheOthers) {
    int project = 0, other = 0;
    CSystemTrayNotifier* n = CSystemTrayNotifier::GetForDocument(&project);
    ASSERT_NE(n, nullptr);
    std::vector<long> ids;
    for (void* document : {static_cast<void*>(&project), static_cast<void*>(&other),
                           static_cast<void*>(&project), static_cast<void*>(&other)}) {
        CMessageInfo m;
        m.document = document;
        m.text = document == &project ? "mine" : "theirs";
        ids.push_back(n->AddMessage(m));
    }
    n->RemoveDocumentMessages(&project);
    ASSERT_EQ(n->GetMessageCount(), 2);
    for (int i = 0; i < 2; ++i) {
        CMessageInfo left;
        ASSERT_TRUE(n->GetMessageAt(i, left));
        EXPECT_EQ(left.text, "theirs");
        EXPECT_EQ(left.id, ids[static_cast<std::size_t>(2 * i + 1)]);
    }
    n->SetMessageText(9999, "nobody's");
    CMessageInfo first;
    ASSERT_TRUE(n->GetMessageAt(0, first));
    EXPECT_EQ(first.text, "theirs") << "an id that names no message changes nothing";
    CSystemTrayNotifier::ForgetDocument(&project);
}

// The close box is the window's child 1: a click on it hides the window and runs the project's close
// expression, and tells the window nothing else; Esc hides it without running the expression.
TEST(CTrayMessageWnd, TheCloseBoxRunsTheCloseExpressionAndEscDoesNot) {
    int project = 0;
    std::vector<std::string> closed;
    int clicks_seen = 0;
    Tray_document_host host;
    host.run_close_expression = [&](void* document, const std::string& expression) {
        EXPECT_EQ(document, &project);
        closed.push_back(expression);
    };
    CSystemTrayNotifier::SetHost(host);
    CSystemTrayNotifier* n = CSystemTrayNotifier::GetForDocument(&project);
    ASSERT_NE(n, nullptr);
    n->SetCloseActionExpr("Chiudi()");
    CMessageInfo m;
    m.text = "Getto del solaio";
    n->AddMessage(m);
    CTrayMessageWnd* w = n->Window();
    ASSERT_NE(w, nullptr);
    HWND box = ::GetDlgItem(w->m_hWnd, CTrayMessageWnd::close_button_id);
    ASSERT_EQ(box, w->close_button().m_hWnd);
    RECT r{};
    ::GetWindowRect(box, &r);
    RECT frame{};
    ::GetWindowRect(w->m_hWnd, &frame);
    EXPECT_EQ(r.left - frame.left, w->layout().width - 20);
    EXPECT_EQ(r.top - frame.top, 5);
    EXPECT_EQ(r.right - r.left, 10);
    EXPECT_EQ(r.bottom - r.top, 10);

    ::SendMessageA(w->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(w->IsWindowVisible());
    EXPECT_TRUE(closed.empty());

    w->ShowWindow(SW_SHOWNOACTIVATE);
    ::SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(pump_until([&] { return !closed.empty(); }));
    EXPECT_EQ(closed, (std::vector<std::string>{"Chiudi()"}));
    EXPECT_FALSE(w->IsWindowVisible());
    MSG left{};
    while (::PeekMessageA(&left, w->m_hWnd, 0, 0, PM_REMOVE))
        clicks_seen += left.message == WM_COMMAND ? 1 : 0;
    EXPECT_EQ(clicks_seen, 0) << "the box sends no command";
    EXPECT_EQ(n->GetMessageCount(), 1) << "closing keeps the messages";
    CSystemTrayNotifier::ForgetDocument(&project);
    CSystemTrayNotifier::SetHost({});
}

// Over a message the pointer is the libraries' pointing hand; elsewhere the class's arrow.
TEST(CTrayMessageWnd, ThePointerIsAHandOverAMessage) {
    int project = 0;
    CSystemTrayNotifier* n = CSystemTrayNotifier::GetForDocument(&project);
    ASSERT_NE(n, nullptr);
    CMessageInfo m;
    m.text = "Ritardo della gru";
    n->AddMessage(m);
    CTrayMessageWnd* w = n->Window();
    ASSERT_NE(w, nullptr);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a resource is named by its number
    const LPCSTR name = MAKEINTRESOURCE(CTrayMessageWnd::link_cursor);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a resource type is named by its number
    const HCURSOR hand = ::LoadCursorA(AfxFindResourceHandle(name, MAKEINTRESOURCE(mfc::rc::cursor)), name);
    ASSERT_NE(hand, nullptr) << "the libraries hold the pointing hand";
    const RECT message = w->layout().rects[0];
    POINT over{message.left + 3, message.top + 3};
    ::ClientToScreen(w->m_hWnd, &over);
    ::SetCursorPos(over.x, over.y);
    ::SetCursor(nullptr);
    EXPECT_EQ(::SendMessageA(w->m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(w->m_hWnd),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(::GetCursor(), hand);
    POINT away{2, 2};
    ::ClientToScreen(w->m_hWnd, &away);
    ::SetCursorPos(away.x, away.y);
    ::SendMessageA(w->m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(w->m_hWnd),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(::GetCursor(), hand);
    CSystemTrayNotifier::ForgetDocument(&project);
}

// With the interface mode's bit 4 the window is translucent and fades in at each show up to exactly
// its target; without it the window shows at once, opaque.
TEST(CTrayMessageWnd, FadesInOnlyInTheTranslucentModeAndReachesItsTarget) {
    const int mode = GetUIMode();
    for (const bool translucent : {true, false}) {
        SetUIMode(translucent ? (mode | 4) : (mode & ~4));
        int project = 0;
        CSystemTrayNotifier* n = CSystemTrayNotifier::GetForDocument(&project);
        ASSERT_NE(n, nullptr);
        CMessageInfo m;
        m.text = "Collaudo";
        n->AddMessage(m);
        CTrayMessageWnd* w = n->Window();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->fades(), translucent);
        const auto layered = (::GetWindowLongA(w->m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        EXPECT_EQ(layered, translucent);
        if (translucent) {
            BYTE alpha = 0;
            const auto opacity = [&] {
                ::GetLayeredWindowAttributes(w->m_hWnd, nullptr, &alpha, nullptr);
                return static_cast<int>(alpha);
            };
            EXPECT_TRUE(pump_until([&] { return opacity() == 200; })) << opacity();
            // Hidden and shown again, the fade starts from clear.
            w->ShowWindow(SW_HIDE);
            w->SetFadeTime(60000);
            w->ShowWindow(SW_SHOW);
            EXPECT_LT(opacity(), 200);
        }
        CSystemTrayNotifier::ForgetDocument(&project);
    }
    SetUIMode(mode);
}
// The icon's place: nothing before an icon is named; the tray host's rectangle where it tells; else the
// screen's corner, as without a taskbar; the screen scan's point is kept for the precision's time.
TEST(CTrayIconPosition, AsksTheTrayHostAndFallsBackToTheScreenCorner) {
    CTrayIconPosition finder;
    POINT p{-7, -7};
    EXPECT_EQ(finder.get_icon_point(p, CTrayIconPosition::tray_host), -1);
    const int cx = ::GetSystemMetrics(SM_CXSCREEN);
    const int cy = ::GetSystemMetrics(SM_CYSCREEN);
    const RECT tray = finder.find_tray_rect();
    EXPECT_EQ(std::vector<LONG>({tray.left, tray.top, tray.right, tray.bottom}),
              std::vector<LONG>({cx - 40, cy - 20, cx, cy}));
    EXPECT_EQ(finder.interval(1), 60);
    EXPECT_EQ(finder.interval(3), 10);

    Tray_message_frame frame;
    ASSERT_TRUE(frame.attach_to_this_thread());
    finder.set_icon(frame.window(), frame.icon_id());
    EXPECT_EQ(finder.get_icon_point(p, CTrayIconPosition::tray_host), 0) << "no such icon yet";
    EXPECT_EQ(p.x, cx - 36);
    EXPECT_EQ(p.y, cy - 14);
    EXPECT_EQ(finder.get_icon_point(p, 4), 0);

    Tray_message_frame::Request r;
    r.code = Tray_message_frame::add;
    r.body = "Posizione";
    frame.post(r);
    ASSERT_TRUE(pump_until([&] { return frame.icon_added(); }));
    NOTIFYICONIDENTIFIER who{sizeof(NOTIFYICONIDENTIFIER), frame.window(), frame.icon_id()};
    RECT icon{};
    ASSERT_EQ(::Shell_NotifyIconGetRect(&who, &icon), S_OK);
    EXPECT_EQ(finder.get_icon_point(p, CTrayIconPosition::tray_host), 1);
    EXPECT_EQ(p.x, icon.left + 4);
    EXPECT_EQ(p.y, icon.top + 6);
    EXPECT_EQ(finder.get_icon_point(p, CTrayIconPosition::toolbar_then_scan), 1);
    // A precision outside 1..3 answers the kept point without looking.
    POINT kept{-7, -7};
    EXPECT_EQ(finder.get_icon_point(kept, CTrayIconPosition::scan_only, 5), 1);
    EXPECT_EQ(kept.x, 0);
    EXPECT_EQ(kept.y, 0);
    frame.release_window();
}
// A click on a message brings the program's main window up before the message's expression runs; a
// click beside the messages runs nothing.
TEST(CTrayMessageWnd, AClickOnAMessageBringsTheMainWindowUpFirst) {
    CWinApp app;
    auto* main = new CFrameWnd; // a frame deletes itself with its window
    ASSERT_TRUE(main->Create(nullptr, "Principale", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}));
    app.m_pMainWnd = main;
    ASSERT_FALSE(main->IsWindowVisible());
    int project = 0;
    std::vector<bool> main_up_when_run;
    Tray_document_host host;
    host.evaluate = [&](const CMessageInfo&) {
        main_up_when_run.push_back(main->IsWindowVisible() != FALSE);
        return 0L;
    };
    CSystemTrayNotifier::SetHost(host);
    CSystemTrayNotifier* n = CSystemTrayNotifier::GetForDocument(&project);
    ASSERT_NE(n, nullptr);
    CMessageInfo m;
    m.text = "Apri il programma";
    m.clickScript = "1";
    n->AddMessage(m);
    CTrayMessageWnd* w = n->Window();
    ASSERT_NE(w, nullptr);
    const RECT r = w->layout().rects[0];
    ::SendMessageA(w->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_TRUE(main_up_when_run.empty()) << "beside the messages nothing runs";
    EXPECT_FALSE(main->IsWindowVisible());
    ::SendMessageA(w->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 3));
    EXPECT_EQ(main_up_when_run, std::vector<bool>{true});
    CSystemTrayNotifier::ForgetDocument(&project);
    CSystemTrayNotifier::SetHost({});
    app.m_pMainWnd = nullptr;
    main->DestroyWindow();
}
} // namespace
