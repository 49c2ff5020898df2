#include "sheet_view/Drag_and_drop_tool.h"

#include "figura/Drag_loop.h"
#include "forms/CVQGroupFrameCtrl.h"

#include "vqkernel/drag_clipboard.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/qThread.h"

#include "win32/system_ipc.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

POINT cursor_position() {
    POINT p{0, 0};
    ::GetCursorPos(&p);
    return p;
}

POINT to_client(HWND hwnd, POINT screen) {
    ::ScreenToClient(hwnd, &screen);
    return screen;
}

} // namespace

// ---- questions to the other instances --------------------------------------------------------------

struct Row_drop_peer_query::State {
    Finder finder;
    Sender sender;
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool busy = false;         // a round is under way
    bool have_request = false; // a round is wanted
    std::vector<std::uint8_t> request;
    bool peers_listed = false;
    std::vector<Peer> peers;
    Answer answer = Answer::unknown;
    Peer answered_by;
    std::chrono::steady_clock::time_point answered_at{};
    int rounds = 0;
    std::thread worker;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || have_request; });
            if (stop)
                return;
            have_request = false;
            busy = true;
            const std::vector<std::uint8_t> block = request;
            const bool list = !peers_listed;
            lock.unlock();
            // The peers are listed once per drag: instances that start during a drag are not looked for.
            std::vector<Peer> found;
            if (list && finder)
                found = finder();
            lock.lock();
            if (list) {
                peers = std::move(found);
                peers_listed = true;
            }
            const std::vector<Peer> ask = peers;
            lock.unlock();
            Answer a = Answer::none;
            Peer by;
            for (const Peer& p : ask) {
                LRESULT result = 0;
                if (sender && sender(p, block, peer_timeout_ms, result) && result != 0) {
                    a = Answer::peer;
                    by = p;
                    break;
                }
            }
            lock.lock();
            answer = a;
            answered_by = by;
            answered_at = std::chrono::steady_clock::now();
            busy = false;
            changed.notify_all();
        }
    }
};

Row_drop_peer_query::Row_drop_peer_query()
    : Row_drop_peer_query(
          [] {
              std::vector<Peer> out;
              for (const win32::detail::PeerWindow& p :
                   win32::detail::find_peer_windows("vqQartaMainWndClass", nullptr, peer_timeout_ms, true))
                  out.push_back({p.socket, p.token});
              return out;
          },
          [](const Peer& p, const std::vector<std::uint8_t>& block, DWORD timeout, LRESULT& result) {
              return win32::detail::send_peer_copy_data(win32::detail::PeerWindow{p.socket, p.token}, 0,
                                                        block.data(), block.size(), timeout, result);
          }) {}

Row_drop_peer_query::Row_drop_peer_query(Finder finder, Sender sender) : state_(std::make_shared<State>()) {
    state_->finder = std::move(finder);
    state_->sender = std::move(sender);
    state_->worker = std::thread([s = state_] { s->run(); });
}

Row_drop_peer_query::~Row_drop_peer_query() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    state_->changed.notify_all();
    // A peer that does not answer holds the worker for at most one time-out; the drag does not wait
    // for it: the worker finishes on its own and the state it shares lives until then.
    state_->worker.detach();
}

Row_drop_peer_query::Answer Row_drop_peer_query::poll(const std::vector<std::uint8_t>& can_drop_block,
                                                      Peer* peer) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    const auto now = std::chrono::steady_clock::now();
    const bool stale = s.answer == Answer::unknown || now - s.answered_at >= refresh_interval;
    if (stale && !s.busy && !s.have_request && !can_drop_block.empty()) {
        s.request = can_drop_block;
        s.have_request = true;
        ++s.rounds;
        s.changed.notify_all();
    }
    if (peer && s.answer == Answer::peer)
        *peer = s.answered_by;
    return s.answer;
}

Row_drop_peer_query::Answer Row_drop_peer_query::settle(std::chrono::milliseconds timeout, Peer* peer) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.changed.wait_for(lock, timeout, [&] { return !s.busy && !s.have_request; });
    if (peer && s.answer == Answer::peer)
        *peer = s.answered_by;
    return s.answer;
}

bool Row_drop_peer_query::send(const Peer& peer, const std::vector<std::uint8_t>& block, LRESULT& result) {
    return state_->sender && state_->sender(peer, block, peer_timeout_ms, result);
}

int Row_drop_peer_query::rounds_started() const {
    std::lock_guard lock(state_->mutex);
    return state_->rounds;
}

// ---- the drag --------------------------------------------------------------------------------------

Drag_and_drop_tool::Drag_and_drop_tool(HWND message_window, Row_drag_image* image, Row_drop_peer_query* peers)
    : Mouse_manipulator(manipulator_mode), m_image(image), m_peers(peers) {
    set_message_hwnd(message_window);
}

bool Drag_and_drop_tool::key_is_down(int virtual_key) const {
    return key_down ? key_down(virtual_key) : (::GetKeyState(virtual_key) & 0x8000) != 0;
}

unsigned Drag_and_drop_tool::flags() const {
    return drag_modifier_flags(m_data.contract, key_is_down(VK_CONTROL), key_is_down(VK_SHIFT));
}

void Drag_and_drop_tool::set_cursor(int cursor) {
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    HCURSOR h = nullptr;
    if (cursor != 0)
        h = ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCE(cursor));
    if (!h)
        h = ::LoadCursorA(nullptr, cursor != 0 ? IDC_ARROW : IDC_NO);
    ::SetCursor(h);
}

HWND Drag_and_drop_tool::window_under(POINT screen) {
    HWND under = ::WindowFromPoint(screen);
    if (m_image && under && under == m_image->window()) {
        // The picture sits under the cursor; what counts is the window below it.
        m_image->Hide();
        under = ::WindowFromPoint(screen);
        m_image->MoveTo({screen.x - m_data.grab_offset.x, screen.y - m_data.grab_offset.y});
    }
    return under;
}

bool Drag_and_drop_tool::find_drop_target(POINT screen, Drop_target& target) {
    target = Drop_target{};
    if (HWND under = window_under(screen)) {
        target.target_window = under;
        target.target = IVQDragNdrop::from_window(under);
        return target.target != nullptr;
    }
    // Nothing of ours there: perhaps a window of another instance; ask without waiting.
    if (!m_peers)
        return false;
    // The question names the drag clipboard's items; none there, no question.
    Drag_item_block block;
    if (const Clipboard_items_info* items = Clipboard_access_on_drag().get())
        block.items = Row_drag_items::of(*items).records;
    Row_drop_peer_query::Peer peer;
    if (m_peers->poll(block.encode(), &peer) != Row_drop_peer_query::Answer::peer)
        return false;
    target.other_instance = true;
    target.peer = peer;
    return true;
}

int Drag_and_drop_tool::can_drop(const Drop_target& target, POINT screen) {
    if (target.target) {
        const POINT client = to_client(target.target_window, screen);
        return Clipboard_access_on_drag().can_paste(Qarta_server::get_current_calling_thread(), target.target,
                                                    client.x, client.y, flags())
                   ? 1
                   : 2;
    }
    // The peer said yes for these items (find_drop_target only names a peer that did).
    if (target.other_instance && Clipboard_access_on_drag().get() != nullptr)
        return 1;
    return 2;
}

void Drag_and_drop_tool::on_drag(POINT screen) {
    if (m_image)
        m_image->MoveTo({screen.x - m_data.grab_offset.x, screen.y - m_data.grab_offset.y});
    Drop_target target;
    find_drop_target(screen, target);
    if (can_drop(target, screen) == 1)
        set_cursor(m_data.several_items ? cursor_several_items : cursor_one_item);
    else
        set_cursor(0);
}

Drag_and_drop_tool::Outcome Drag_and_drop_tool::drop(const Drop_target& target, POINT screen) {
    if (!target.other_instance) {
        if (!target.target || can_drop(target, screen) != 1)
            return Outcome::refused;
        const POINT client = to_client(target.target_window, screen);
        target.target->on_before_drop(m_data.contract);
        const bool pasted =
            Clipboard_access_on_drag().paste(target.target, client.x, client.y, flags(), m_data.contract);
        target.target->on_after_drop(m_data.contract);
        return pasted ? Outcome::pasted_here : Outcome::refused;
    }
    if (!m_peers)
        return Outcome::refused;
    Clipboard_access_on_drag clipboard;
    clipboard.on_before_drop_to_other_app();
    const Clipboard_items_info* items = clipboard.get();
    if (!items)
        return Outcome::refused;
    // The items travel with their values: their handles name nothing in the other process.
    Dropped_items_block block;
    block.payload = items->serialize();
    const std::vector<std::uint8_t> bytes = block.encode();
    if (bytes.empty())
        return Outcome::refused;
    LRESULT result = 0;
    return m_peers->send(target.peer, bytes, result) && result != 0 ? Outcome::sent_to_other_instance
                                                                    : Outcome::refused;
}

void Drag_and_drop_tool::clear_drag_dc() {
    if (m_image)
        m_image->Hide();
}

bool Drag_and_drop_tool::on_drag(Mouse_manipulator_data& data) {
    on_drag(data.point);
    return false;
}

int Drag_and_drop_tool::get_autoscroll_status(POINT screen) {
    HWND under = window_under(screen);
    IVQDragNdrop* dnd = IVQDragNdrop::from_window(under);
    if (!dnd)
        return 0;
    m_data.scroll_target = dnd;
    m_data.scroll_target_window = under;
    return dnd->GetAutoScrollStatus(to_client(under, screen));
}

IVQDragNdrop* Drag_and_drop_tool::live_scroll_target() const {
    // The remembered window may have gone since it was found.
    if (!m_data.scroll_target ||
        IVQDragNdrop::from_window(m_data.scroll_target_window) != m_data.scroll_target)
        return nullptr;
    return m_data.scroll_target;
}

void Drag_and_drop_tool::do_autoscroll(int status, POINT screen) {
    if (IVQDragNdrop* target = live_scroll_target())
        target->DoAutoScroll(status, to_client(m_data.scroll_target_window, screen));
}

void Drag_and_drop_tool::do_single_animated_scroll(int status, int step) {
    if (IVQDragNdrop* target = live_scroll_target())
        target->do_single_animated_scroll(status, step);
}

void Drag_and_drop_tool::run_drag(Drag_start_data& data) {
    m_data = data;
    m_cursor = -1;
    m_outcome = Outcome::cancelled;
    if (!m_data.source)
        return;
    // The source names the rows (its own selection where the contract says so); they go on the
    // kernel's drag clipboard, which every question and paste of the drag reads.
    Clipboard_access_on_drag clipboard;
    clipboard.put(Qarta_server::get_current_calling_thread(), m_data.contract,
                  m_data.source->put_on_drag_clipboard(m_data.contract).kernel_records());
    const Clipboard_items_info* on_drag = clipboard.get();
    if (!on_drag)
        return;
    m_items = Row_drag_items::of(*on_drag);
    run_expression(IVQDragNdrop::Expression::on_start);
    m_data.grab_offset = {m_data.start.x - m_data.image_rect.left, m_data.start.y - m_data.image_rect.top};
    m_data.several_items = selected_items_count() > 1;
    POINT at = cursor_position();
    if (m_image && m_data.image_source && m_image->CaptureImage(m_data.image_source, m_data.image_rect))
        m_image->ShowAt({at.x - m_data.grab_offset.x, at.y - m_data.grab_offset.y});

    // The manipulator's drag loop owns the mouse until the button comes up, Escape is pressed or
    // another window takes the capture; it hides the picture at the end.
    Mouse_manipulator_data own_mouse{};
    set_right_button_drag(m_data.right_button);
    const bool dropped = enter_drag_state(m_data.mouse ? *m_data.mouse : own_mouse) == 1;
    if (key_is_down(VK_CONTROL))
        clipboard.update_clipboard_options(0);

    clear_drag_dc();
    at = cursor_position();
    if (dropped) {
        Drop_target target;
        find_drop_target(at, target);
        // A release over a spot whose peer answer is still on its way waits for it, once.
        if (!target.target && !target.other_instance && m_peers && !window_under(at)) {
            Row_drop_peer_query::Peer peer;
            if (m_peers->settle(std::chrono::milliseconds(Row_drop_peer_query::peer_timeout_ms), &peer) ==
                Row_drop_peer_query::Answer::peer) {
                target.other_instance = true;
                target.peer = peer;
            }
        }
        if (!target.target && !target.other_instance)
            run_expression(IVQDragNdrop::Expression::on_cancel);
        else
            m_outcome = drop(target, at);
    } else {
        run_expression(IVQDragNdrop::Expression::on_cancel);
    }
    data = m_data;
    // What the drag carried (the values taken for another instance among it) goes with it.
    clipboard.clear();
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}

void Drag_and_drop_tool::run_expression(IVQDragNdrop::Expression which) {
    const std::string text = m_data.source->drag_expression(which);
    if (text.empty())
        return;
    m_data.source->run_drag_script(text, m_data.source->get_drag_source_item());
}

int Drag_and_drop_tool::selected_items_count() {
    // The focus activator's multiselection: the focused object and the ones selected besides it.
    if (focus_activator.focused_object() == nullptr)
        return 0;
    return 1 + static_cast<int>(iSelection_set::instance().count());
}

// ---- the receiving instance ------------------------------------------------------------------------

HWND drop_target_at(HWND window, POINT screen) {
    if (window == nullptr)
        return nullptr;
    if (IVQDragNdrop::from_window(window) != nullptr)
        return window;
    if (dynamic_cast<CVQGroupFrameCtrl*>(CWnd::FromHandlePermanent(window)) == nullptr)
        return nullptr;
    HWND parent = ::GetParent(window);
    for (HWND child = parent != nullptr ? ::GetWindow(parent, GW_CHILD) : nullptr; child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        if (::GetWindowRect(child, &r) && ::PtInRect(&r, screen) &&
            IVQDragNdrop::from_window(child) != nullptr)
            return child;
    }
    return nullptr;
}

LRESULT answer_row_drop_request(const void* data, std::size_t size,
                                const std::function<HWND(std::uint32_t)>& window_of_token, HWND* answered) {
    if (answered != nullptr)
        *answered = nullptr;
    const std::uint8_t kind = row_drag_block_kind(data, size);
    Drag_item_block question;
    Dropped_items_block dropped;
    std::uint32_t token = 0;
    if (kind == Row_drag_block_header::kind_can_drop) {
        if (Drag_item_block::decode(data, size, question) != Row_drag_block_error::none)
            return 0;
        token = question.target;
    } else if (kind == Row_drag_block_header::kind_drop) {
        if (Dropped_items_block::decode(data, size, dropped) != Row_drag_block_error::none)
            return 0;
        token = dropped.target;
    } else {
        return 0;
    }
    // A peer names a window only by a token this instance handed out, or asks for the one under the
    // cursor; never by a handle of its own making.
    const POINT at = cursor_position();
    HWND window = nullptr;
    if (token != 0)
        window = window_of_token ? window_of_token(token) : nullptr;
    else
        window = ::WindowFromPoint(at);
    window = drop_target_at(window, at);
    IVQDragNdrop* target = IVQDragNdrop::from_window(window);
    if (!target)
        return 0;
    if (answered != nullptr)
        *answered = window;
    const POINT client = to_client(window, at);
    // Modifier keys do not travel: the receiver asks with flags 0.
    if (kind == Row_drag_block_header::kind_can_drop) {
        std::vector<Clipboard_item_record> records;
        records.reserve(question.items.size());
        for (const Drag_item_record& r : question.items)
            records.push_back({0, r.type_key, r.handle});
        return Clipboard_access_on_drag().can_paste_remote(Qarta_server::get_current_calling_thread(), target,
                                                           records, client.x, client.y, 0)
                   ? 1
                   : 0;
    }
    // Items of another instance come with no contract of this one: the receiver's own, the plain paste.
    Clipboard_items_info items;
    if (!Clipboard_items_info::read(dropped.payload.data(), dropped.payload.size(), items))
        return 0;
    const Row_drag_contract contract{};
    target->on_before_drop(contract);
    const bool pasted = Clipboard_access_on_drag().paste_on_drop_from_other_app(target, items, client.x,
                                                                                client.y, 0, contract);
    target->on_after_drop(contract);
    return pasted ? 1 : 0;
}
