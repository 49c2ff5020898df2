#include "vqkernel/qThread.h"

#include "vqkernel/kernel_internal.h"

#include <algorithm>

qThread::qThread(std::string name, int kind, std::uint16_t number)
    : m_name(std::move(name)), m_kind(kind), m_number(number) {
    m_handle = kernel::Handle_table::instance().add(this, kernel::Handle_kind::thread);
}

qThread::~qThread() {
    kernel::Handle_table::instance().remove(m_handle);
    if (Qarta_server::get_current_calling_thread() == this)
        Qarta_server::set_current_calling_thread(nullptr);
}

namespace {

std::atomic<std::uint32_t> save_tickets{1};

void new_save_ticket() noexcept {
    // All ones stands for "none" in the caches.
    if (save_tickets.fetch_add(1, std::memory_order_relaxed) + 1 == 0xFFFFFFFFu)
        save_tickets.store(1, std::memory_order_relaxed);
}

} // namespace

std::uint32_t qvm_last_save_ticket() noexcept {
    return save_tickets.load(std::memory_order_relaxed);
}

std::uint32_t qThread::next_stamp() noexcept {
    static std::atomic<std::uint32_t> stamps{0};
    std::uint32_t stamp;
    do
        stamp = stamps.fetch_add(1, std::memory_order_relaxed) + 1;
    while (stamp == 0);
    return stamp;
}

void qThread::record(kernel::Change change) {
    if (m_journaling)
        m_open.changes.push_back(std::move(change));
}

bool qThread::first_write(const qItem* item, int no) {
    // A new span (a commit, a rollback, a mark, journaling turned on) forgets what the last one
    // wrote: a rollback to the mark, or the undo of the step, needs the value each member had then.
    if (m_written_stamp != m_fresh_stamp) {
        m_written_stamp = m_fresh_stamp;
        m_recent_count = 0;
        m_recent_next = 0;
    }
    const Written w{item, no};
    for (std::size_t i = 0; i < m_recent_count; ++i)
        if (m_recent_written[i] == w)
            return false;
    m_recent_written[m_recent_next] = w;
    m_recent_next = (m_recent_next + 1) % recent_writes;
    m_recent_count = std::max(m_recent_count, m_recent_next == 0 ? recent_writes : m_recent_next);
    return true;
}

void qThread::forget_write(const qItem* item, int no) noexcept {
    for (std::size_t i = 0; i < m_recent_count; ++i)
        if (m_recent_written[i] == Written{item, no})
            m_recent_written[i] = Written{nullptr, -1};
}

void qThread::commit_transaction(long a, long b, long c) {
    m_nCommitArgs[0] = a;
    m_nCommitArgs[1] = b;
    m_nCommitArgs[2] = c;
    m_fresh_stamp = next_stamp();
    if (m_open.changes.empty())
        return;
    new_save_ticket();
    m_undo_changes += m_open.changes.size();
    m_open.changes.shrink_to_fit();
    m_undo.push_back(std::move(m_open));
    m_open = {};
    ++m_transaction;
    m_redo.clear();
    trim_history();
}

void qThread::add_begin_tracking_step(bool) {
    ++m_nTrackingDepth;
}

void qThread::add_end_tracking_step(bool) {
    if (m_nTrackingDepth == 0)
        return;
    if (--m_nTrackingDepth == 0)
        commit_transaction(m_nCommitArgs[0], m_nCommitArgs[1], m_nCommitArgs[2]);
}

void qThread::rollback_to(std::size_t mark) {
    m_fresh_stamp = next_stamp();
    auto& changes = m_open.changes;
    if (changes.size() > mark)
        new_save_ticket();
    while (changes.size() > mark) {
        kernel::undo_change(changes.back());
        changes.pop_back();
    }
}

void qThread::rollback_to(const Change_mark& mark) {
    rollback_to(mark.transaction == m_transaction ? mark.changes : 0);
}

void qThread::rollback_transaction() {
    rollback_to(0);
}

bool qThread::undo() {
    commit_transaction(m_nCommitArgs[0], m_nCommitArgs[1], m_nCommitArgs[2]);
    if (m_undo.empty())
        return false;
    kernel::Undo_step step = std::move(m_undo.back());
    m_undo.pop_back();
    m_undo_changes -= step.changes.size();
    for (std::size_t i = step.changes.size(); i-- > 0;)
        kernel::undo_change(step.changes[i]);
    new_save_ticket();
    m_redo.push_back(std::move(step));
    return true;
}

bool qThread::redo() {
    // New changes make the redo list meaningless; committing them clears it.
    commit_transaction(m_nCommitArgs[0], m_nCommitArgs[1], m_nCommitArgs[2]);
    if (m_redo.empty())
        return false;
    kernel::Undo_step step = std::move(m_redo.back());
    m_redo.pop_back();
    for (std::size_t i = 0; i < step.changes.size(); ++i)
        kernel::redo_change(step.changes[i]);
    new_save_ticket();
    m_undo_changes += step.changes.size();
    m_undo.push_back(std::move(step));
    trim_history();
    return true;
}

void qThread::set_undo_budget(std::size_t changes) noexcept {
    m_undo_budget = changes;
    trim_history();
}

void qThread::trim_history() {
    // The newest step stays even when it alone exceeds the budget.
    while (m_undo.size() > 1 && m_undo_changes > m_undo_budget) {
        m_undo_changes -= m_undo.front().changes.size();
        m_undo.pop_front();
    }
}

void qThread::clear_undo_history() {
    m_fresh_stamp = next_stamp();
    m_open = {};
    ++m_transaction;
    m_undo.clear();
    m_redo.clear();
    m_undo_changes = 0;
}

void qThread::add_undo_listener(Undo_listener* listener) {
    if (listener &&
        std::find(m_undo_listeners.begin(), m_undo_listeners.end(), listener) == m_undo_listeners.end())
        m_undo_listeners.push_back(listener);
}

void qThread::remove_undo_listener(Undo_listener* listener) {
    std::erase(m_undo_listeners, listener);
}

void qThread::notify_undo_listeners(bool redo) {
    // A listener may remove itself while told.
    const auto listeners = m_undo_listeners;
    for (Undo_listener* l : listeners) {
        if (std::find(m_undo_listeners.begin(), m_undo_listeners.end(), l) == m_undo_listeners.end())
            continue;
        if (redo)
            l->on_redo();
        else
            l->on_undo();
    }
}

// ---------------------------------------------------------------------------------------------------

namespace kernel {
// The library is loaded with the program, never opened later: its thread's slot is found at a fixed
// offset, without a call per look (every change an item notices asks for it).
__thread qThread* t_current_thread __attribute__((tls_model("initial-exec"))) = nullptr;
} // namespace kernel

Qarta_server& Qarta_server::instance() {
    static auto* server = new Qarta_server;
    return *server;
}

Qarta_server& qarta_server = Qarta_server::instance();

qThread* Qarta_server::allocate_qthread(const char* name, int kind, int) {
    std::lock_guard lock(m_mutex);
    auto thread = std::make_unique<qThread>(name ? name : "", kind, m_next_number++);
    qThread* raw = thread.get();
    m_threads.push_back(std::move(thread));
    return raw;
}

void Qarta_server::free_qthread(qThread* thread) {
    std::unique_ptr<qThread> gone;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_threads.begin(), m_threads.end(),
                                     [&](const auto& t) { return t.get() == thread; });
        if (it == m_threads.end())
            return;
        gone = std::move(*it);
        m_threads.erase(it);
        if (m_main == thread)
            m_main = nullptr;
    }
    // The journal releases its items outside the server's lock.
}

qThread* Qarta_server::find_qthread(kernel::handle_t h) const noexcept {
    return static_cast<qThread*>(kernel::Handle_table::instance().lookup(h, kernel::Handle_kind::thread));
}

void Qarta_server::set_current_calling_thread(qThread* thread) noexcept {
    kernel::t_current_thread = thread;
}

qThread* Qarta_server::get_current_calling_thread() noexcept {
    return kernel::t_current_thread;
}

qThread_lock_state& Qarta_server::lock_state_of(qThread* thread) noexcept {
    if (!thread)
        thread = kernel::t_current_thread;
    if (thread)
        return thread->m_lock_state;
    thread_local qThread_lock_state own;
    return own;
}

void Qarta_server::clear_all_histories() {
    std::vector<qThread*> threads;
    {
        std::lock_guard lock(m_mutex);
        for (auto& t : m_threads)
            threads.push_back(t.get());
    }
    for (qThread* t : threads)
        t->clear_undo_history();
}
