// The balloon that shows the informer's notifications, and the notification-area icon that stands for
// them. Any thread hands it requests (show, hide, add, make temporary, remove...); the window, the icon
// and the notifications live on the user-interface thread, which carries the requests out in order.
// A left click on the icon shows or hides the balloon, a right click offers "Clear messages"; a click on
// a message that can be clicked closes the balloon and discards the message.
#pragma once

#include "desktop/CTrayIconPosition.h"
#include "desktop/Shown_frames.h"
#include "desktop/System_tray_notifier.h"

#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_wnd.h"
#include "vqcore/asr_message_list.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

class Tray_message_frame : public CFrameWnd {
public:
    static constexpr const char* window_title = "TrayMessageFrame";
    static constexpr UINT tray_callback = 0x8064;
    static constexpr UINT_PTR hide_timer = 1234;
    static constexpr UINT clear_command = 32869;
    // The icon's tip until the first message sets it.
    static constexpr const char* first_tip = "Nalqarta";
    // The program's icon; the close box as it is and under the mouse.
    static constexpr int application_icon = 128;
    static constexpr int close_icon = 385;
    static constexpr int close_hover_icon = 386;

    enum Code : long {
        show = 0xff100,
        hide = 0xff200,
        add = 0xff300,
        set_temporary = 0xff400,
        set_close_expression = 0xff500,
        set_menu_expression = 0xff600,
        remove_all = 0xff700,
        remove = 0xff800,
    };
    struct Request {
        long code = show;
        std::string title;
        std::string body;
        std::string expression;
        long number = 0; // the icon of add and set_temporary, the id of remove
        long seconds = 0;
        long hue = -1;
        long id = 0; // given by post
    };

    Tray_message_frame();
    ~Tray_message_frame() override;
    Tray_message_frame(const Tray_message_frame&) = delete;
    Tray_message_frame& operator=(const Tray_message_frame&) = delete;

    // Makes the window (hidden) on the calling thread, which then carries out every request.
    bool attach_to_this_thread();
    // The icon and the window go; later requests are dropped.
    void release_window();
    // From any thread. An add answers the new message's id (0 when dropped): the one the request
    // brings, else a new one; the id is known at once, so the caller can remove the message later.
    long post(Request request);
    // On the window's thread: one request at once (show, hide, add...).
    void carry_out(const Request& r);
    // The thread that shows the balloon on its stack of shown frames: a show puts the frame on it, a
    // hide that leaves no message takes it off. Set before the window is made, on that thread.
    void set_owner(Shown_frames* owner) noexcept { m_pOwner = owner; }
    Shown_frames* owner() const noexcept { return m_pOwner; }

    // On the window's thread.
    System_tray_notifier& notifier() noexcept { return m_notifier; }
    const Tray_balloon_layout& layout() const noexcept { return m_layout; }
    bool icon_added() const noexcept { return m_bIconAdded; }
    HWND window() const noexcept { return m_hFrame.load(); }
    // The icon's identifier, its own among the frames of the process.
    UINT icon_id() const noexcept { return m_nIconId; }
    // Made at the first show; null before.
    const CTrayIconPosition* position_finder() const noexcept { return m_pPosition.get(); }
    const std::string& icon_tip() const noexcept { return m_strTip; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnTrayNotify(WPARAM, LPARAM);
    afx_msg LRESULT OnRequests(WPARAM, LPARAM);
    afx_msg void OnClearMessages();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The balloon has no frame's edge, and it is the informer's: it does not delete itself.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        return CWnd::PreCreateWindow(cs); // NOLINT(bugprone-parent-virtual-call): without the frame's edge
    }
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    static constexpr UINT requests_message = WM_APP + 0x107;
    void show_popup(long ms);
    void hide_popup();
    void clear_messages();
    void remove_icon();
    void set_tip();
    NOTIFYICONDATAA icon_data(UINT flags) const;
    HICON message_icon(long id) const;
    void measure();
    void paint(HDC dc);
    void paint_messages(HDC dc); // the titles and texts, the hovered one lit

    std::mutex m_mutex; // the queue and the id counter
    std::deque<Request> m_requests;
    long m_nNextPostedId = 1;
    std::atomic<HWND> m_hFrame{nullptr};
    bool m_bAttached = false;
    Shown_frames* m_pOwner = nullptr;

    System_tray_notifier m_notifier;
    Tray_balloon_layout m_layout;
    std::vector<Tray_message_record*> m_shown;
    int m_nHover = -1;
    bool m_bCloseHover = false;
    bool m_bIconAdded = false;
    bool m_bVisible = false;
    UINT m_nIconId;
    LOGFONTA m_titleFont{};
    LOGFONTA m_textFont{};
    HICON m_hIcon = nullptr;
    std::string m_strTip = first_tip;
    std::unique_ptr<CTrayIconPosition> m_pPosition;
};

// A tray request as the informer hands it to the thread that owns the balloon (codes 0xff100 to 0xff800
// of Tray_message_frame::Code, class 1). Close and menu expressions come in `title`; `number` is the
// icon of an add or a temporary message, the message's id for a remove. `id` is the id the informer
// answered for an add or a temporary message.
class Asr_tray_notification_message : public Asr_message {
public:
    explicit Asr_tray_notification_message(std::int32_t code) noexcept : Asr_message(code, 1) {}

    Tray_message_frame::Request request() const {
        Tray_message_frame::Request r;
        r.code = code;
        r.title = title;
        r.body = body;
        r.expression = expression;
        r.number = number;
        r.seconds = seconds;
        r.hue = hue;
        r.id = id;
        return r;
    }

    std::string title;
    std::string body;
    std::string expression;
    std::int32_t number = -1;
    std::int32_t seconds = -1;
    std::int32_t hue = -1;
    long id = 0;
};
