#include "display/native_window.h"
#include "win32/input_injection.h"
#include "win32/menu_detail.h"
#include "win32/win32_system.h"
#include "win32/window_detail.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace win32::detail {
namespace {

constexpr std::size_t max_posted = 10000; // a runaway poster fails instead of eating memory

std::mutex g_queues_lock;
std::map<DWORD, std::shared_ptr<ThreadQueue>> g_queues;

std::mutex g_registered_lock;
std::map<std::string, UINT> g_registered;
UINT g_next_registered = 0xC000;

struct Hook {
    DWORD thread_id;
    HOOKPROC proc;
};
std::mutex g_hooks_lock;
std::map<std::uintptr_t, Hook> g_hooks;
std::uintptr_t g_next_hook = 0x7000;

std::atomic<UINT_PTR> g_next_thread_timer{0x7FFF};

// Ends a thread's queue: senders waiting on it are released with a zero result.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> q;
    ~QueueHolder() {
        if (!q)
            return;
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard<std::mutex> lk(q->host->m);
            q->alive = false;
            pending.swap(q->sent);
        }
        for (auto& sm : pending) {
            if (sm->sender) {
                std::lock_guard<std::mutex> lk(sm->sender->m);
                sm->done = true;
                sm->sender->cv.notify_all();
            }
        }
        drop_thread_windows(q->thread_id);
        std::lock_guard<std::mutex> lk(g_queues_lock);
        g_queues.erase(q->thread_id);
    }
};

thread_local QueueHolder t_queue;

// The windows a filter accepts: the window and its descendants, gathered before any queue lock is
// taken (the window tree's lock comes first).
struct Filter {
    HWND hwnd = nullptr;
    std::vector<HWND> accepted;
    bool thread_only() const { return hwnd == reinterpret_cast<HWND>(-1); }
    bool accepts(HWND h) const {
        if (thread_only())
            return h == nullptr;
        return !hwnd || std::find(accepted.begin(), accepted.end(), h) != accepted.end();
    }
};

void collect(HWND h, std::vector<HWND>& out) {
    out.push_back(h);
    if (auto w = find_window(h)) {
        for (HWND k : w->children)
            collect(k, out);
    }
}

Filter make_filter(HWND hwnd) {
    Filter f;
    f.hwnd = hwnd;
    if (hwnd && !f.thread_only()) {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        collect(hwnd, f.accepted);
    }
    return f;
}

bool matches(const MSG& m, const Filter& f, UINT lo, UINT hi) {
    if (lo != 0 || hi != 0) {
        if (m.message < lo || m.message > hi)
            return false;
    }
    return f.accepts(m.hwnd);
}

bool range_has(UINT msg, UINT lo, UINT hi) {
    return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi);
}

void finish_sent(const std::shared_ptr<SentMessage>& sm, LRESULT result) {
    if (!sm->sender)
        return;
    std::lock_guard<std::mutex> lk(sm->sender->m);
    if (!sm->done) {
        sm->result = result;
        sm->done = true;
    }
    sm->sender->cv.notify_all();
}

// Handles one message sent by another thread; false when none was waiting.
bool serve_one_sent(ThreadQueue& q) {
    std::shared_ptr<SentMessage> sm;
    {
        std::lock_guard<std::mutex> lk(q.host->m);
        if (q.sent.empty())
            return false;
        sm = q.sent.front();
        q.sent.pop_front();
    }
    LRESULT r = 0;
    if (sm->call) {
        if (find_window(sm->hwnd))
            sm->call();
    } else if (auto w = find_window(sm->hwnd)) {
        q.serving.push_back(sm.get());
        r = call_window_proc(w, sm->msg, sm->wparam, sm->lparam);
        q.serving.pop_back();
    }
    finish_sent(sm, r);
    return true;
}

void serve_all_sent(ThreadQueue& q) {
    while (serve_one_sent(q)) {
    }
}

LRESULT send_impl(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeout, bool* ok) {
    *ok = false;
    auto w = get_window(hwnd);
    if (!w)
        return 0;
    if (w->foreign) {
        *ok = true;
        // Another instance's window: its answer must come within the caller's time-out too.
        if (timeout != INFINITE)
            win32::detail::set_foreign_send_timeout(timeout);
        return w->foreign(msg, wp, lp);
    }
    if (!w->queue) {
        *ok = true;
        return 0; // the desktop answers nothing
    }
    if (w->thread_id == GetCurrentThreadId()) {
        *ok = true;
        return call_window_proc(w, msg, wp, lp);
    }
    auto me = current_queue();
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->msg = msg;
    sm->wparam = wp;
    sm->lparam = lp;
    sm->sender = me->host;
    {
        std::lock_guard<std::mutex> lk(w->queue->host->m);
        if (!w->queue->alive) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        w->queue->sent.push_back(sm);
        notify_queue(*w->queue);
    }
    const bool infinite = timeout == INFINITE;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(infinite ? 0 : timeout);
    for (;;) {
        bool serve = false;
        {
            std::unique_lock<std::mutex> lk(me->host->m);
            if (sm->done) {
                *ok = true;
                return sm->result;
            }
            // While waiting, answer whoever is sending to us, so two threads sending to each
            // other do not lock up; SMTO_BLOCK asks not to.
            if (!(flags & SMTO_BLOCK) && !me->sent.empty()) {
                serve = true;
            } else if (infinite) {
                me->host->cv.wait(lk);
            } else if (me->host->cv.wait_until(lk, deadline) == std::cv_status::timeout && !sm->done) {
                SetLastError(ERROR_TIMEOUT);
                return 0;
            }
        }
        if (serve)
            serve_one_sent(*me);
    }
}

void run_hooks(ThreadQueue& q, MSG* msg, UINT remove) {
    if (remove & PM_REMOVE)
        note_input_message(*msg);
    if (q.get_message_hooks.empty())
        return;
    auto hooks = q.get_message_hooks;
    for (HOOKPROC h : hooks)
        h(HC_ACTION, remove & PM_REMOVE, reinterpret_cast<LPARAM>(msg));
}

// Looks for a message without waiting; messages sent by other threads are handled on the way.
bool fetch(ThreadQueue& q, MSG* out, HWND filter_hwnd, UINT lo, UINT hi, UINT remove) {
    if (q.owns_native)
        display::process_native_events(0);
    serve_all_sent(q);
    // The foreground moved on another thread: this thread's activation follows before it reads input,
    // so that keys meant for its new focus find it.
    bool moved = false;
    {
        std::lock_guard<std::mutex> lk(q.host->m);
        moved = std::exchange(q.foreground_moved, false);
    }
    if (moved)
        follow_foreground(q);
    const Filter filter = make_filter(filter_hwnd);
    auto take_posted = [&] {
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (matches(*it, filter, lo, hi)) {
                *out = *it;
                if (remove & PM_REMOVE)
                    q.posted.erase(it);
                return true;
            }
        }
        return false;
    };
    {
        std::lock_guard<std::mutex> lk(q.host->m);
        q.seen = q.arrivals;
        if (take_posted())
            return true;
        if (q.quit) {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, GetTickCount(), q.msg_pos};
            if (remove & PM_REMOVE)
                q.quit = false;
            return true;
        }
    }
    // Input: decided on this thread when read, one event at a time in arrival order, so an event
    // is routed with the capture and focus its predecessors left behind.
    for (;;) {
        InputEvent ev;
        {
            std::lock_guard<std::mutex> lk(q.host->m);
            auto it = q.input.begin();
            while (it != q.input.end() && it->translated) {
                if (it->discard) {
                    apply_key_state(q, *it);
                    it = q.input.erase(it);
                    continue;
                }
                if (matches(it->msg, filter, lo, hi)) {
                    *out = it->msg;
                    if (remove & PM_REMOVE) {
                        apply_key_state(q, *it);
                        if (it->kind == InputKind::key) {
                            q.last_key = it->msg;
                            q.last_key_text = it->text;
                            q.last_key_has_text = it->has_text;
                        }
                        q.input.erase(it);
                    }
                    return true;
                }
                ++it;
            }
            if (it == q.input.end())
                break;
            it->translated = true;
            ev = *it;
        }
        // A handler may read the queue again while this event is decided: work on a copy and put
        // the outcome back by serial number.
        const bool keep = translate_input(q, ev);
        std::lock_guard<std::mutex> lk(q.host->m);
        for (InputEvent& e : q.input) {
            if (e.serial == ev.serial) {
                e.msg = ev.msg;
                e.discard = !keep;
                break;
            }
        }
    }
    // Deciding input can post (a mouse leave, for one): those come before paint and timers.
    {
        std::lock_guard<std::mutex> lk(q.host->m);
        if (take_posted())
            return true;
    }
    std::uint64_t seq;
    {
        std::lock_guard<std::mutex> lk(q.host->m);
        seq = q.paint_seq;
        if (!q.paint_hint)
            seq = ~0ull;
    }
    if (seq != ~0ull && range_has(WM_PAINT, lo, hi)) {
        HWND h = filter.thread_only() ? nullptr : next_paint_window(q.thread_id, filter_hwnd);
        if (h) {
            *out = MSG{h, WM_PAINT, 0, 0, GetTickCount(), q.msg_pos};
            return true;
        }
        if (!h && !filter_hwnd) {
            std::lock_guard<std::mutex> lk(q.host->m);
            if (q.paint_seq == seq)
                q.paint_hint = false;
        }
    }
    // Every window is painted: what they presented goes to the display now, not after the timers and
    // the idle work that come next (a gesture's follow-up work would hold its picture back).
    if (q.owns_native && !filter_hwnd)
        display::show_presented();
    if (range_has(WM_TIMER, lo, hi)) {
        std::lock_guard<std::mutex> lk(q.host->m);
        const ULONGLONG now = now_ms();
        Timer* best = nullptr;
        for (Timer& t : q.timers) {
            if (t.due <= now && filter.accepts(t.hwnd)) {
                if (!best || t.due < best->due)
                    best = &t;
            }
        }
        if (best) {
            *out = MSG{
                best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now),
                q.msg_pos};
            if (remove & PM_REMOVE)
                best->due = now + best->elapse;
            return true;
        }
    }
    return false;
}

// Milliseconds until the next timer is due (INFINITE when there is none).
DWORD next_timer_wait(ThreadQueue& q) {
    std::lock_guard<std::mutex> lk(q.host->m);
    if (q.timers.empty())
        return INFINITE;
    const ULONGLONG now = now_ms();
    ULONGLONG due = ~0ull;
    for (const Timer& t : q.timers)
        due = std::min(due, t.due);
    return due <= now ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(due - now, 0x7FFFFFFF));
}

// Blocks until something new arrives or the next timer is due. A thread with windows on the display
// sleeps on the display connection as well (through its wait host), never polling.
void wait_for_news(ThreadQueue& q, DWORD cap) {
    DWORD ms = next_timer_wait(q);
    ms = std::min(ms, cap);
    if (ms == 0)
        return;
    std::uint64_t snapshot;
    {
        std::lock_guard<std::mutex> lk(q.host->m);
        snapshot = q.seen;
    }
    wait_for(0, nullptr, false, ms, [&] { return q.arrivals != snapshot || !q.sent.empty() || q.quit; });
}

} // namespace

std::shared_ptr<ThreadQueue> current_queue() {
    if (!t_queue.q) {
        auto q = std::make_shared<ThreadQueue>();
        q->host = current_wait_host();
        q->thread_id = GetCurrentThreadId();
        std::lock_guard<std::mutex> lk(g_queues_lock);
        g_queues[q->thread_id] = q;
        t_queue.q = std::move(q);
    }
    return t_queue.q;
}

std::shared_ptr<ThreadQueue> existing_queue() {
    return t_queue.q;
}

std::shared_ptr<ThreadQueue> queue_of_thread(DWORD thread_id) {
    if (thread_id == GetCurrentThreadId())
        return current_queue();
    std::lock_guard<std::mutex> lk(g_queues_lock);
    auto it = g_queues.find(thread_id);
    return it == g_queues.end() ? nullptr : it->second;
}

void notify_queue(ThreadQueue& q) {
    ++q.arrivals;
    wake_host(*q.host);
}

void hint_paint(const std::shared_ptr<ThreadQueue>& q) {
    if (!q)
        return;
    std::lock_guard<std::mutex> lk(q->host->m);
    q->paint_hint = true;
    ++q->paint_seq;
    notify_queue(*q);
}

void remove_window_messages(const std::shared_ptr<ThreadQueue>& q, HWND hwnd) {
    std::lock_guard<std::mutex> lk(q->host->m);
    auto& p = q->posted;
    p.erase(std::remove_if(p.begin(), p.end(), [&](const MSG& m) { return m.hwnd == hwnd; }), p.end());
}

void kill_window_timers(const std::shared_ptr<ThreadQueue>& q, HWND hwnd) {
    std::lock_guard<std::mutex> lk(q->host->m);
    auto& t = q->timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

LRESULT call_window_proc(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp) {
    if (w->foreign)
        return w->foreign(msg, wp, lp);
    WNDPROC proc;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        proc = w->proc;
    }
    if (!proc)
        return DefWindowProcA(w->handle, msg, wp, lp);
    return proc(w->handle, msg, wp, lp);
}

} // namespace win32::detail

using namespace win32::detail;

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    bool ok;
    return send_impl(hwnd, msg, wParam, lParam, SMTO_NORMAL, INFINITE, &ok);
}

LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            DWORD_PTR* result) {
    bool ok;
    const LRESULT r =
        send_impl(hwnd, msg, wParam, lParam, flags, timeout == INFINITE ? INFINITE - 1 : timeout, &ok);
    if (result)
        *result = ok ? static_cast<DWORD_PTR>(r) : 0;
    return ok ? TRUE : FALSE;
}

namespace {
// A message or call the window's thread carries out when it next reads its queue; no answer is awaited.
// False when the thread's queue has gone.
bool queue_notification(const Window& w, std::shared_ptr<SentMessage> sm) {
    sm->notify_only = true;
    std::lock_guard<std::mutex> lk(w.queue->host->m);
    if (!w.queue->alive)
        return false;
    w.queue->sent.push_back(std::move(sm));
    notify_queue(*w.queue);
    return true;
}
} // namespace

bool win32::detail::call_on_window_thread(HWND hwnd, std::function<void()> call) {
    auto w = get_window(hwnd);
    if (!w || !w->queue || !call)
        return false;
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->call = std::move(call);
    return queue_notification(*w, std::move(sm));
}

BOOL SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = get_window(hwnd);
    if (!w)
        return FALSE;
    if (w->foreign || !w->queue || w->thread_id == GetCurrentThreadId()) {
        SendMessageA(hwnd, msg, wParam, lParam);
        return TRUE;
    }
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->msg = msg;
    sm->wparam = wParam;
    sm->lparam = lParam;
    return queue_notification(*w, std::move(sm)) ? TRUE : FALSE;
}

namespace {
BOOL post_to(const std::shared_ptr<ThreadQueue>& q, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    POINT pt{};
    GetCursorPos(&pt);
    std::lock_guard<std::mutex> lk(q->host->m);
    if (!q->alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    if (q->posted.size() >= max_posted) {
        SetLastError(1816); // ERROR_NOT_ENOUGH_QUOTA
        return FALSE;
    }
    q->posted.push_back(MSG{hwnd, msg, wp, lp, GetTickCount(), pt});
    notify_queue(*q);
    return TRUE;
}
} // namespace

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hwnd)
        return post_to(current_queue(), nullptr, msg, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> tops;
        {
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            tops = desktop_window()->children;
        }
        for (HWND h : tops)
            PostMessageA(h, msg, wParam, lParam);
        return TRUE;
    }
    auto w = get_window(hwnd);
    if (!w)
        return FALSE;
    if (w->foreign) {
        w->foreign(msg, wParam, lParam);
        return TRUE;
    }
    if (!w->queue)
        return FALSE;
    return post_to(w->queue, hwnd, msg, wParam, lParam);
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto q = queue_of_thread(threadId);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return post_to(q, nullptr, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    auto q = current_queue();
    std::lock_guard<std::mutex> lk(q->host->m);
    q->quit = true;
    q->quit_code = exitCode;
    notify_queue(*q);
}

BOOL InSendMessage() {
    return current_queue()->serving.empty() ? FALSE : TRUE;
}

BOOL ReplyMessage(LRESULT result) {
    auto q = current_queue();
    if (q->serving.empty())
        return FALSE;
    SentMessage* sm = q->serving.back();
    if (!sm->sender)
        return FALSE;
    std::lock_guard<std::mutex> lk(sm->sender->m);
    if (sm->done)
        return FALSE;
    sm->result = result;
    sm->done = true;
    sm->sender->cv.notify_all();
    return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !get_window(hwnd))
        return -1;
    auto q = current_queue();
    for (;;) {
        if (fetch(*q, msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
            q->msg_time = msg->time;
            q->msg_pos = msg->pt;
            run_hooks(*q, msg, PM_REMOVE);
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        wait_for_news(*q, INFINITE);
    }
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg)
        return FALSE;
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !get_window(hwnd))
        return FALSE;
    auto q = current_queue();
    if (!fetch(*q, msg, hwnd, filterMin, filterMax, removeFlags))
        return FALSE;
    if (removeFlags & PM_REMOVE) {
        q->msg_time = msg->time;
        q->msg_pos = msg->pt;
    }
    run_hooks(*q, msg, removeFlags);
    return TRUE;
}

bool win32::take_interrupt_key() {
    auto q = current_queue();
    if (q->owns_native)
        display::process_native_events(0);
    std::lock_guard<std::mutex> lk(q->host->m);
    for (auto it = q->input.begin(); it != q->input.end(); ++it)
        if (it->kind == InputKind::key && it->down &&
            (it->vk == VK_ESCAPE || it->vk == VK_CANCEL || it->vk == VK_PAUSE)) {
            q->input.erase(it);
            return true;
        }
    return false;
}

BOOL WaitMessage() {
    auto q = current_queue();
    for (;;) {
        {
            std::lock_guard<std::mutex> lk(q->host->m);
            if (q->arrivals != q->seen || !q->sent.empty() || q->quit)
                return TRUE;
        }
        if (next_timer_wait(*q) == 0)
            return TRUE;
        if (q->owns_native)
            display::process_native_events(0);
        wait_for_news(*q, INFINITE);
    }
}

LONG GetMessageTime() {
    return static_cast<LONG>(current_queue()->msg_time);
}

DWORD GetMessagePos() {
    const POINT p = current_queue()->msg_pos;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

DWORD GetQueueStatus(UINT flags) {
    auto q = current_queue();
    UINT status = 0;
    {
        std::lock_guard<std::mutex> lk(q->host->m);
        if (!q->posted.empty() || q->quit)
            status |= QS_POSTMESSAGE;
        if (!q->sent.empty())
            status |= QS_SENDMESSAGE;
        if (q->paint_hint)
            status |= QS_PAINT;
        for (const InputEvent& e : q->input)
            status |= e.kind == InputKind::key || e.kind == InputKind::character ? QS_KEY
                      : e.kind == InputKind::mouse_move                          ? QS_MOUSEMOVE
                                                                                 : QS_MOUSEBUTTON;
    }
    if (next_timer_wait(*q) == 0)
        status |= QS_TIMER;
    status &= flags;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(status), static_cast<WORD>(status)));
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags) {
    auto q = current_queue();
    const bool all = (flags & MWMO_WAITALL) != 0;
    const auto has_news = [&]() {
        // Called with the host mutex held.
        if ((wakeMask & QS_SENDMESSAGE) && !q->sent.empty())
            return true;
        if ((wakeMask & QS_POSTMESSAGE) && (!q->posted.empty() || q->quit))
            return true;
        if ((wakeMask & QS_PAINT) && q->paint_hint)
            return true;
        if (wakeMask & QS_INPUT) {
            for (const InputEvent& e : q->input) {
                const UINT bit = e.kind == InputKind::key || e.kind == InputKind::character ? QS_KEY
                                 : e.kind == InputKind::mouse_move                          ? QS_MOUSEMOVE
                                                                                            : QS_MOUSEBUTTON;
                if (wakeMask & bit)
                    return true;
            }
        }
        return false;
    };
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        DWORD slice = milliseconds;
        if (milliseconds != INFINITE) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
            slice = spent >= milliseconds ? 0 : milliseconds - static_cast<DWORD>(spent);
        }
        if (wakeMask & QS_TIMER) {
            const DWORD t = next_timer_wait(*q);
            if (t == 0)
                return WAIT_OBJECT_0 + count;
            slice = std::min(slice, t);
        }
        if (q->owns_native)
            display::process_native_events(0);
        const DWORD r = wait_for(count, handles, all, slice, has_news);
        if (r != WAIT_TIMEOUT)
            return r;
        if (milliseconds != INFINITE &&
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(milliseconds))
            return WAIT_TIMEOUT;
    }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lk(g_registered_lock);
    auto it = g_registered.find(name);
    if (it != g_registered.end())
        return it->second;
    if (g_next_registered > 0xFFFF)
        return 0;
    return g_registered[name] = g_next_registered++;
}

namespace {

bool same_key_message(const MSG& a, const MSG& b) {
    return a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam && a.time == b.time;
}

// The characters of a key on a US keyboard, for keys whose keyboard did not say what they type.
char32_t layout_character(const ThreadQueue& q, UINT vk) {
    const bool shift = (q.key_state[VK_SHIFT] & 0x80) != 0;
    const bool ctrl = (q.key_state[VK_CONTROL] & 0x80) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl)
            return vk - 'A' + 1;
        const bool caps = (q.key_state[VK_CAPITAL] & 1) != 0;
        return (shift != caps) ? vk : vk + 32;
    }
    if (vk >= '0' && vk <= '9' && !shift && !ctrl)
        return vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return '\b';
    case VK_TAB:
        return '\t';
    case VK_ESCAPE:
        return 0x1B;
    default:
        return 0;
    }
}

// What a key typed by the keyboard's own account becomes as characters: Control with a letter
// gives its control code, Control with anything else nothing, and Delete types nothing.
std::u32string typed_characters(const ThreadQueue& q, UINT vk, const std::u32string& text) {
    const bool ctrl = (q.key_state[VK_CONTROL] & 0x80) != 0;
    const bool alt = (q.key_state[VK_MENU] & 0x80) != 0;
    std::u32string out;
    for (char32_t c : text) {
        if (vk == VK_DELETE && c == 0x7F)
            continue;
        if (ctrl && !alt && c >= 0x20) {
            if (c >= 'a' && c <= 'z')
                c = c - 'a' + 1;
            else if (c >= 'A' && c <= 'Z')
                c = c - 'A' + 1;
            else
                continue;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

// Makes the characters of a key press: what the keyboard said the key types when the message is
// the key just read from the queue, else the key's characters on a US keyboard. One key press, one
// set of characters: the display sends no characters of its own for a key that has a code.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    auto q = current_queue();
    const UINT vk = static_cast<UINT>(msg->wParam);
    std::u32string chars;
    if (q->last_key_has_text && same_key_message(*msg, q->last_key)) {
        chars = typed_characters(*q, vk, q->last_key_text);
    } else if (char32_t c = layout_character(*q, vk)) {
        chars.push_back(c);
    }
    if (chars.empty())
        return FALSE;
    const UINT out = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    std::lock_guard<std::mutex> lk(q->host->m);
    // Ahead of anything posted, in typing order.
    for (auto c = chars.rbegin(); c != chars.rend(); ++c)
        q->posted.push_front(MSG{msg->hwnd, out, static_cast<WPARAM>(*c), msg->lParam, msg->time, msg->pt});
    notify_queue(*q);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a callback that belongs to a live timer is called: a forged WM_TIMER never turns
        // its lParam into a function pointer.
        auto q = current_queue();
        TIMERPROC proc = nullptr;
        {
            std::lock_guard<std::mutex> lk(q->host->m);
            for (const Timer& t : q->timers) {
                if (t.hwnd == msg->hwnd && t.id == msg->wParam &&
                    reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
                    proc = t.proc;
            }
        }
        if (proc) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
            return 0;
        }
        if (!msg->hwnd)
            return 0;
    }
    if (!msg->hwnd)
        return 0;
    auto w = get_window(msg->hwnd);
    if (!w)
        return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc)
        return 0;
    return proc(hwnd, msg, wParam, lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        auto w = get_window(hwnd);
        if (!w || !w->queue)
            return 0;
        if (w->thread_id != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        q = w->queue;
    } else {
        q = current_queue();
    }
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, 0x7FFFFFFF);
    std::lock_guard<std::mutex> lk(q->host->m);
    if (!hwnd) {
        // A thread timer gets a fresh id unless the caller names one of its own.
        bool known = false;
        for (const Timer& t : q->timers)
            known = known || (!t.hwnd && t.id == id);
        if (!known)
            id = g_next_thread_timer.fetch_add(1);
    }
    for (Timer& t : q->timers) {
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = now_ms() + elapse;
            return id ? id : 1;
        }
    }
    q->timers.push_back(Timer{hwnd, id, elapse, proc, now_ms() + elapse});
    notify_queue(*q);
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        auto w = get_window(hwnd);
        if (!w || !w->queue)
            return FALSE;
        q = w->queue;
    } else {
        q = current_queue();
    }
    std::lock_guard<std::mutex> lk(q->host->m);
    auto& t = q->timers;
    auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
    if (it == t.end()) {
        SetLastError(1402); // ERROR_INVALID_TIMER_ID... the nearest code callers check is failure itself
        return FALSE;
    }
    t.erase(it);
    return TRUE;
}

HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (idHook != WH_GETMESSAGE || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (threadId == 0)
        threadId = GetCurrentThreadId();
    if (threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto q = current_queue();
    q->get_message_hooks.insert(q->get_message_hooks.begin(), proc);
    std::lock_guard<std::mutex> lk(g_hooks_lock);
    const std::uintptr_t key = ++g_next_hook;
    g_hooks[key] = Hook{threadId, proc};
    return reinterpret_cast<HHOOK>(key);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    Hook h;
    {
        std::lock_guard<std::mutex> lk(g_hooks_lock);
        auto it = g_hooks.find(reinterpret_cast<std::uintptr_t>(hook));
        if (it == g_hooks.end() || it->second.thread_id != GetCurrentThreadId()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        h = it->second;
        g_hooks.erase(it);
    }
    auto q = current_queue();
    auto& v = q->get_message_hooks;
    auto it = std::find(v.begin(), v.end(), h.proc);
    if (it != v.end())
        v.erase(it);
    return TRUE;
}

// Hooks are called in turn by the queue, so passing on is the caller's own return.
LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) {
    return 0;
}
