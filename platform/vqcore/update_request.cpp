#include "vqcore/update_request.h"
#include "vqcore/list_links.h"

#include "qvm_os/thread_heap.h"
#include "vqcore/vq_string.h"

#include <atomic>

// ---------------------------------------------------------------------------------------------------------
// The defaults of the assistance interface: nothing is supported.

User_assistance_interface::~User_assistance_interface() = default;
long User_assistance_interface::perform_action(long, long) {
    return 0;
}
long User_assistance_interface::update_content(long, Update_content_commands*) {
    return 0;
}
long User_assistance_interface::update_content(long, long, long, h_target*, int) {
    return 0;
}
long User_assistance_interface::push(long, long) {
    return 0;
}
long User_assistance_interface::spare_op_1(long) {
    return 0;
}
void User_assistance_interface::show_step(Asr_message*) {}
long User_assistance_interface::take_text(long, vq_string) {
    return 0;
}
long User_assistance_interface::get_presentation_info(Presentation_info_record*) {
    return 0;
}
long User_assistance_interface::spare_op_2(long, long) {
    return 0;
}
long User_assistance_interface::spare_op_3(long, long) {
    return 0;
}
long User_assistance_interface::spare_op_4(long, long) {
    return 0;
}
long User_assistance_interface::spare_op_5(void*& out, long) {
    out = nullptr;
    return 0;
}
long User_assistance_interface::spare_op_6() {
    return 0;
}
long User_assistance_interface::spare_op_7(long) {
    return 0;
}
long User_assistance_interface::spare_op_8(long, long) {
    return 0;
}
long User_assistance_interface::spare_op_9(long, long) {
    return 0;
}
long User_assistance_interface::spare_op_10(long) {
    return 0;
}
long User_assistance_interface::spare_op_11() {
    return 0;
}
HDC__* User_assistance_interface::get_capture_dc() {
    return nullptr;
}
void User_assistance_interface::fill_rect(const RECT&, std::uint32_t) {}
void User_assistance_interface::scroll_band(const RECT&, const RECT&, const POINT&, std::uint32_t) {}
bool User_assistance_interface::copy_rect(RECT&) {
    return false;
}
CWnd* User_assistance_interface::get_host_window() {
    return nullptr;
}
long User_assistance_interface::on_command(long) {
    return 0;
}
void User_assistance_interface::undo() {}
void User_assistance_interface::redo() {}

// ---------------------------------------------------------------------------------------------------------

Update_content_command::~Update_content_command() = default;

void Update_command_list::append_chain(Update_content_command* chain) noexcept {
    if (!chain)
        return;
    if (last) {
        chain->prev = last;
        last->next = chain;
    } else {
        first = chain;
    }
    Update_content_command* end = chain;
    while (end->next)
        end = end->next;
    last = end;
}

Update_content_command* Update_command_list::prepend_chain(Update_content_command* chain) noexcept {
    if (!chain)
        return nullptr;
    Update_content_command* end = chain;
    while (end->next)
        end = end->next;
    if (first) {
        end->next = first;
        first->prev = end;
    } else {
        last = end;
    }
    first = chain;
    return end;
}

void Update_command_list::unlink_all() noexcept {
    while (Update_content_command* c = first) {
        first = c->next;
        if (first)
            first->prev = nullptr;
        c->next = c->prev = nullptr;
    }
    last = nullptr;
}

Update_content_commands::~Update_content_commands() {
    for (Update_content_command* c = m_commands.first; c;) {
        Update_content_command* next = c->next;
        delete c;
        c = next;
    }
}

void Update_content_commands::add_command(std::unique_ptr<Update_content_command> command) {
    if (!command)
        return;
    Update_content_command* c = command.release();
    c->next = c->prev = nullptr;
    m_commands.append_chain(c);
    m_nFlags |= c->code() & flag_mask;
}

void Update_content_commands::add_command(std::uint32_t code) {
    add_command(std::make_unique<Update_content_command>(code));
}

void Update_content_commands::add_chain(Update_content_command* first) {
    while (first) {
        Update_content_command* next = first->next;
        add_command(std::unique_ptr<Update_content_command>(first));
        first = next;
    }
}

bool Update_content_commands::has_command(std::uint32_t code) const noexcept {
    for (const Update_content_command* c = m_commands.first; c; c = c->next)
        if (c->code() == code)
            return true;
    return false;
}

std::unique_ptr<Update_content_command> Update_content_commands::take_first() noexcept {
    Update_content_command* c = m_commands.first;
    if (!c)
        return nullptr;
    m_commands.first = c->next;
    if (m_commands.first)
        m_commands.first->prev = nullptr;
    else
        m_commands.last = nullptr;
    c->next = c->prev = nullptr;
    return std::unique_ptr<Update_content_command>(c);
}

int Update_content_commands::command_count() const noexcept {
    int n = 0;
    for (const Update_content_command* c = m_commands.first; c; c = c->next)
        ++n;
    return n;
}

void Update_content_commands::absorb_older(Update_content_commands& older) noexcept {
    // The older request's commands come first; it keeps none.
    m_commands.prepend_chain(older.m_commands.first);
    m_nFlags |= older.m_nFlags;
    older.m_commands = {};
}

void send_update_command(User_assistance_interface* target, std::uint32_t code) {
    if (!target)
        return;
    Update_content_commands entry(target);
    entry.add_command(code);
    target->update_content(0, &entry);
}

// ---------------------------------------------------------------------------------------------------------

namespace {

std::atomic<Update_request_waker> g_waker{nullptr};

// Guards a list's spin lock inside the spin-lock process point.
class List_lock {
public:
    explicit List_lock(Sync_long& lock) noexcept : m_lock(lock) { spin_lock_acquire_profiled(m_lock); }
    ~List_lock() { spin_lock_release(m_lock); }
    List_lock(const List_lock&) = delete;
    List_lock& operator=(const List_lock&) = delete;

private:
    Sync_long& m_lock;
};

// Owns the calling thread's list; it goes with the thread.
struct Thread_list_holder {
    std::unique_ptr<Update_request_list> list;
    ~Thread_list_holder() {
        // A thread that ended its heap before its end left no record to clear.
        if (Qvm_thread_heap* heap = existing_thread_heap(); heap && heap->update_requests == list.get())
            heap->update_requests = nullptr;
    }
};

} // namespace

void set_update_request_waker(Update_request_waker waker) noexcept {
    g_waker.store(waker, std::memory_order_release);
}

Update_request_list::~Update_request_list() {
    for (Update_content_commands* e = m_pFirst; e;) {
        Update_content_commands* next = e->m_pNext;
        delete e;
        e = next;
    }
}

Update_content_commands* Update_request_list::find(const User_assistance_interface* target) const noexcept {
    List_lock guard(m_lock);
    return find_unlocked(target);
}

Update_content_commands*
Update_request_list::find_unlocked(const User_assistance_interface* target) const noexcept {
    for (Update_content_commands* e = m_pFirst; e; e = e->m_pNext)
        if (e->m_pTarget == target)
            return e;
    return nullptr;
}

Update_content_commands*
Update_request_list::unlink_unlocked(const User_assistance_interface* target) noexcept {
    Update_content_commands* prev = nullptr;
    for (Update_content_commands* e = m_pFirst; e; prev = e, e = e->m_pNext) {
        if (e->m_pTarget != target)
            continue;
        if (prev)
            prev->m_pNext = e->m_pNext;
        else
            m_pFirst = e->m_pNext;
        e->m_pNext = nullptr;
        return e;
    }
    return nullptr;
}

void Update_request_list::insert_unlocked(Update_content_commands* entry) noexcept {
    entry->m_pNext = nullptr;
    if (!m_pFirst) {
        m_pFirst = entry;
        return;
    }
    // Behind the first entry and every later one that is due earlier.
    Update_content_commands* at = m_pFirst;
    while (at->m_pNext && at->m_pNext->m_nDueTick < entry->m_nDueTick)
        at = at->m_pNext;
    entry->m_pNext = at->m_pNext;
    at->m_pNext = entry;
}

void Update_request_list::merge_into_locked(Update_content_commands& entry) noexcept {
    Update_content_commands* older = unlink_unlocked(entry.m_pTarget);
    if (!older)
        return;
    entry.absorb_older(*older);
    delete older;
}

void Update_request_list::merge_into_unlocked(std::unique_ptr<Update_content_commands> entry) noexcept {
    merge_into_locked(*entry);
    insert_unlocked(entry.release());
}

void Update_request_list::post(std::uint32_t code, User_assistance_interface* target) {
    auto entry = std::make_unique<Update_content_commands>(target, 0);
    entry->add_command(code);
    merge_into(std::move(entry));
}

void Update_request_list::post_and_wake(std::uint32_t code, User_assistance_interface* target) {
    post(code, target);
    wake();
}

void Update_request_list::post_chain(User_assistance_interface* target, Update_content_command* first) {
    auto entry = std::make_unique<Update_content_commands>(target, 0);
    entry->add_chain(first);
    merge_into(std::move(entry));
    wake();
}

void Update_request_list::merge_into(std::unique_ptr<Update_content_commands> entry) {
    if (!entry)
        return;
    List_lock guard(m_lock);
    merge_into_unlocked(std::move(entry));
}

std::unique_ptr<Update_content_commands> Update_request_list::take(const User_assistance_interface* target) {
    List_lock guard(m_lock);
    return std::unique_ptr<Update_content_commands>(unlink_unlocked(target));
}

std::unique_ptr<Update_content_commands> Update_request_list::take_due(std::uint32_t now) {
    List_lock guard(m_lock);
    Update_content_commands* first = m_pFirst;
    if (!first || first->m_nDueTick > now)
        return nullptr;
    m_pFirst = first->m_pNext;
    first->m_pNext = nullptr;
    return std::unique_ptr<Update_content_commands>(first);
}

bool Update_request_list::has_due(std::uint32_t now) {
    List_lock guard(m_lock);
    return m_pFirst && m_pFirst->m_nDueTick <= now;
}

void Update_request_list::request_content_update(User_assistance_interface* target, std::uint32_t code) {
    auto fresh = std::make_unique<Update_content_commands>(target, 0);
    fresh->add_command(code);
    {
        List_lock guard(m_lock);
        Update_content_commands* pending = find_unlocked(target);
        if (!pending)
            insert_unlocked(fresh.release());
        else if (!pending->has_command(code))
            pending->add_command(code);
    }
    wake();
}

void Update_request_list::wake() const noexcept {
    // Without a window a wake-up would land in the posting thread's own queue.
    if (!m_hWnd)
        return;
    if (Update_request_waker waker = g_waker.load(std::memory_order_acquire))
        waker(m_hWnd);
}

Update_request_list* thread_update_requests() {
    Qvm_thread_heap* heap = thread_heap();
    thread_local Thread_list_holder holder;
    if (!holder.list) {
        holder.list = std::make_unique<Update_request_list>();
        heap->update_requests = holder.list.get();
    }
    return holder.list.get();
}

void request_content_update(User_assistance_interface* target, std::uint32_t code) {
    thread_update_requests()->request_content_update(target, code);
}
