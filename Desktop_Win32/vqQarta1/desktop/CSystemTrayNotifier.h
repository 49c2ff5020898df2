// A project's clickable messages in the notification area. Scripts add, change and remove them; each
// project has one notifier, with one icon while it holds messages and a small window at the bottom-right
// of the work area listing them as links. A click on a message runs its expression (on its item, or in
// the project), and a result other than 0 removes the message; the window's close box runs the project's
// close expression. Everything happens on the user-interface thread; icon changes go through one queue,
// in the order they were asked.
#pragma once

#include "controls/CPushButton.h"
#include "figura/Common_wnd.h"
#include "mfc/afx_app.h"
#include "mfc/afx_wnd.h"
#include "vqcore/vq_string.h"
#include "vqkernel/qItemLivePtr.h"
#include "win32/win32_system.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One message. The fields are released in reverse order of declaration: the click script, then the
// item reference, then the text.
struct CMessageInfo {
    void* document = nullptr; // the project the message belongs to
    std::string text;         // also the icon's tip (its first 127 characters)
    long iconId = 0;          // an icon of the icon manager; 0 none
    qItemLivePtr item;        // the item the click script runs on; null for the project, or once it went
    std::string clickScript;  // run when the message is clicked
    long showSeconds = 0;     // the window hides this long after the message came (0 or less: stays)
    long lastValue = 0;       // kept with the message
    long id = 0;              // given by the notifier: 1, 2, 3 ...
    RECT rect{};              // in the window, set by its layout
};

// What the notifier asks of the project layer.
struct Tray_document_host {
    // Runs the message's expression; answers the result as a number (0 when it is none).
    std::function<long(const CMessageInfo& message)> evaluate;
    // Runs the project's close expression.
    std::function<void(void* document, const std::string& expression)> run_close_expression;
    // Brings the project's window to the top.
    std::function<void(void* document)> show_document;
    // Fills and shows the project's tray menu at a screen point from its definition.
    std::function<void(void* document, const std::string& definition, POINT at)> track_menu;
};

// Icon changes, carried out in order on the user-interface thread: an add followed by a delete both
// happen, so no icon is lost or left behind.
class CShellIconNotifyThread {
public:
    struct Request {
        DWORD command = NIM_ADD;
        NOTIFYICONDATAA data{};
    };
    static CShellIconNotifyThread& instance();
    // From any thread; on the user-interface thread the queue is carried out at once.
    void Post(const Request& request);
    // On the user-interface thread: carries out what is queued. Answers how many requests it took.
    int Drain();
    // What was carried out, in order (kept for the checks, the newest 64).
    std::vector<DWORD> history() const;

private:
    mutable std::mutex m_mutex;
    std::deque<Request> m_queue;
    std::deque<DWORD> m_done;
};

// Where the window puts its messages and how large it is.
struct Tray_window_layout {
    static constexpr int margin = 7;
    static constexpr int icon_size = 16;
    int width = 150;
    int height = 40;
    bool has_icons = false;
    POINT position{};
    std::vector<RECT> rects; // one per message, in order
    RECT close_box{};

    // `sizes` are the texts' sizes, `icons` whether each has one; `desktop` the whole desktop, `work`
    // the area windows may cover. `keep_clear`, when given, is the project's icon standing on the work
    // area (a corner window where no tray host runs): the window sits above it.
    static Tray_window_layout compute(const std::vector<SIZE>& sizes, const std::vector<bool>& icons,
                                      const RECT& desktop, const RECT& work,
                                      const RECT* keep_clear = nullptr);
    // The message under a point of the window, -1 for none.
    int hit_test(POINT p) const;
};

class CSystemTrayNotifier;

// The window's close box: the caption's close glyph; a click tells the window with `close_message`
// and nothing else.
class CCloseBtn : public CPushButton {
public:
    static constexpr UINT close_message = WM_USER + 1;
    // Makes the button's window with a copy of the caption, as any push button's.
    void Create(const vq_string& caption, DWORD style, RECT rect, CWnd* parent, UINT id);
    void DrawContent(CDC* dc, int left, int top, int right, int bottom, int, int) override;
    void OnClick(int x, int y) override;
};

class CTrayMessageWnd : public Common_wnd {
public:
    static constexpr const char* window_class = "VQTrayMessageWnd";
    static constexpr const char* window_title = "vqQarta tray message window";
    static constexpr UINT_PTR hide_timer = 1;
    // The notifier's icon animation steps on this window's timer.
    static constexpr UINT_PTR animation_timer = 2;
    static constexpr UINT close_button_id = 1;
    // The pointing hand over a message, found among the libraries' resources.
    static constexpr int link_cursor = 2034;
    // Posted by the informer: the window is refreshed once the script that changed it is over.
    static constexpr UINT refresh_message = WM_USER + 2;
    // Posted by the fade's worker: the opacity (wParam) the window takes now.
    static constexpr UINT fade_step_message = WM_USER + 3;
    // Where the notifier asks the window to be made.
    static constexpr RECT first_rect{600, 500, 900, 700};

    explicit CTrayMessageWnd(CSystemTrayNotifier& owner);
    ~CTrayMessageWnd() override;
    CTrayMessageWnd(const CTrayMessageWnd&) = delete;
    CTrayMessageWnd& operator=(const CTrayMessageWnd&) = delete;

    bool CreateTrayWindow(CWnd* parent, const RECT& rect);
    void Layout();
    // False when the window does not exist.
    bool Refresh();
    void SetFadeTime(int ms) { m_nFadeMs = ms; }
    void SetTargetAlpha(int alpha) {
        if (alpha >= 0 && alpha <= 255)
            m_nTargetAlpha = alpha;
    }
    void SetHideTimer(long seconds);
    const Tray_window_layout& layout() const noexcept { return m_layout; }
    CCloseBtn& close_button() noexcept { return m_closeBtn; }
    // Whether the window fades in: the interface mode asks for it and translucent windows are there.
    bool fades() const noexcept { return m_pfnSetLayered != nullptr; }
    // Waits for a running fade's worker to end (the tests' view of a fade that is over).
    void join_fade();

protected:
    afx_msg void OnPaint();
    void paint_messages(HDC dc); // the messages as links, each beside its icon
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg LRESULT OnCloseButton(WPARAM, LPARAM);
    afx_msg LRESULT OnFadeStep(WPARAM, LPARAM);
    afx_msg LRESULT OnTrayNotify(WPARAM, LPARAM);
    afx_msg LRESULT OnRefreshRequest(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    using Set_layered = BOOL (*)(HWND, COLORREF, BYTE, DWORD);
    void stop_fade();

    Tray_window_layout m_layout;
    CFont m_font;
    CSystemTrayNotifier& m_owner;
    CCloseBtn m_closeBtn;
    int m_nFadeMs = 250;
    int m_nTargetAlpha = 200;
    float m_fAlpha = 0; // on the window's thread only; the worker is handed its start
    Set_layered m_pfnSetLayered = nullptr;
    HMODULE m_hUser32 = nullptr;
    std::jthread m_fade;
};

class CSystemTrayNotifier {
public:
    static constexpr UINT tray_callback = 0x8064;
    // The icon animation: its frames are the program's icon and icon resource 359.
    static constexpr int animation_icon = 359;
    static constexpr UINT animation_interval_ms = 500;
    static constexpr UINT clicked_animation_interval_ms = 300;

    explicit CSystemTrayNotifier(void* document);
    virtual ~CSystemTrayNotifier();
    CSystemTrayNotifier(const CSystemTrayNotifier&) = delete;
    CSystemTrayNotifier& operator=(const CSystemTrayNotifier&) = delete;

    // The project's notifier, made on first use; null for no project.
    static CSystemTrayNotifier* GetForDocument(void* document);
    // The notifier whose icon has that identifier (the main window's tray message carries it).
    static CSystemTrayNotifier* FromIconId(UINT id);
    // A project that closes: its window, icon and messages go.
    static void ForgetDocument(void* document);
    // Whether the notifier still lives (a refresh asked for later names it).
    static bool IsLive(const void* notifier);
    // Installed by the project layer at start-up.
    static void SetHost(Tray_document_host host);
    static const Tray_document_host& Host();

    // Answers the new message's id.
    long AddMessage(CMessageInfo message);
    // Answers the refresh's result: 1 when a message went and the window was laid out again, else 0.
    long RemoveMessage(long id);
    void RemoveDocumentMessages(void* document);
    void SetMessageText(long id, const std::string& text);
    // The menu action expression, handed to the menu manager when the icon's menu is prepared.
    void SetMenuActionExpr(const std::string& text) { m_strMenu = text; }
    void SetMenuDefinition(const std::string& text) { SetMenuActionExpr(text); }
    const std::string& MenuActionExpr() const noexcept { return m_strMenu; }
    // The close action expression, run in the project when the window's close box hides it.
    void SetCloseActionExpr(const std::string& text) { m_strClose = text; }
    void SetCloseExpression(const std::string& text) { SetCloseActionExpr(text); }
    const std::string& CloseExpression() const noexcept { return m_strClose; }
    int GetMessageCount() const { return static_cast<int>(m_order.size()); }
    bool GetMessageAt(int index, CMessageInfo& out) const;
    // The window's layout gives message `index` (in order) its rectangle.
    void SetMessageRect(int index, const RECT& rect);
    void* GetDocument() const noexcept { return m_pDocument; }
    UINT IconId() const noexcept { return m_nIconId; }
    bool IconShown() const noexcept { return m_bIcon; }
    // The icon's place on the screen when it is a window of its own on the work area (no tray host).
    bool CornerIconRect(RECT& out) const;
    // A click on the icon (WM_LBUTTONDOWN, WM_RBUTTONDOWN).
    void OnTrayNotify(UINT mouse);
    void DestroyPopup();
    CTrayMessageWnd* Window() { return m_pWnd.get(); }
    // Refreshes the window now: invalidated and laid out again. False when the window does not exist.
    bool RefreshNow();

    // The icon animation. Nothing in the program switches it on, so the icon keeps its one image; while
    // it is on, the window's timer 2 shows the next frame every interval.
    void SetIconAnimation(bool on);
    bool IconAnimationOn() const noexcept { return m_bAnimate; }
    UINT AnimationInterval() const noexcept { return m_nAnimationInterval; }
    int AnimationFrame() const noexcept { return m_nAnimationFrame; }
    // Timer 2: the next frame goes to the icon (NIM_MODIFY); off, the timer stops.
    void AnimateIcon();

private:
    HWND IconWindow() const;
    void post_icon(DWORD command, const std::string& tip, HICON icon = nullptr);
    bool refresh();
    void start_animation_timer();

    void* m_pDocument;
    UINT m_nIconId;
    long m_nNextId = 1;
    std::map<long, CMessageInfo> m_messages;
    std::vector<long> m_order;
    std::unique_ptr<CTrayMessageWnd> m_pWnd;
    std::string m_strMenu;
    std::string m_strClose;
    bool m_bIcon = false;
    std::string m_strTip;                 // the icon's tip, set by the first message
    std::vector<HICON> m_animationFrames; // loaded with the first message
    int m_nAnimationFrame = 0;
    UINT m_nAnimationInterval = animation_interval_ms;
    bool m_bAnimate = false;
};
