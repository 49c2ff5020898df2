#include "vqkernel/dataset/data_set_worker.h"

#include "vqkernel/Qarta_services.h"
#include "vqkernel/kernel_handles.h"
#include "vqkernel/qThread.h"
#include "vqcore/process_heap.h"

#include <utility>

// The queue first: the worker that posts on it is destroyed before it.
Data_set_worker_message_list data_set_worker_messages;
Data_set_worker data_set_worker;

namespace {

// The shared owner of one of the data set's index sets, or null when the index is none of its.
std::shared_ptr<Data_set_index> share_set_of(iData_set* set, const Tree_data_index_set* index) {
    if (!set || !index)
        return nullptr;
    auto active = set->share_active_set();
    if (active.get() == index)
        return active;
    return nullptr;
}

} // namespace

// ---- jobs

Data_set_worker_job::Data_set_worker_job(long a, long b, long c, long d)
    : m_nWords{a, b, c, d}, m_entry(true) {}

Data_set_worker_job::~Data_set_worker_job() {
    // Positions go before the index they point into.
    m_entry.clear();
}

void Data_set_worker_job::cancel() {
    m_cancel.store(true, std::memory_order_release);
    mark(status_cancelled);
}

void Data_set_worker_job::wait_completed() const {
    std::unique_lock lock(m_done_mutex);
    m_done.wait(lock, [this] { return is_completed(); });
}

bool Data_set_worker_job::wait_completed_for(std::chrono::milliseconds most) const {
    std::unique_lock lock(m_done_mutex);
    return m_done.wait_for(lock, most, [this] { return is_completed(); });
}

void Data_set_worker_job::finish() {
    {
        std::lock_guard lock(m_done_mutex);
        m_status.fetch_and(~static_cast<std::uint32_t>(status_running | status_queued),
                           std::memory_order_acq_rel);
        mark(status_completed);
    }
    m_done.notify_all();
}

void Data_set_worker_job::setup_collection(iData_set* set, iTree_data_collector* collector,
                                           Collection_snapshot snapshot) {
    m_kind = kind_collect;
    m_set = set;
    m_collector = collector;
    m_generation = set ? set->begin_collection() : 0;
    m_snapshot = std::move(snapshot);
}

void Data_set_worker_job::setup_subdata(iData_set* set, iTree_data_collector* collector,
                                        const tIndex_position& entry, Collection_snapshot snapshot) {
    m_kind = kind_subdata;
    m_set = set;
    m_collector = collector;
    m_generation = set ? set->get_generation() : 0;
    m_entry = entry;
    auto* row = static_cast<Tree_data_item*>(entry.entry());
    m_entry_item = row ? row->item : 0;
    m_snapshot = std::move(snapshot);
}

void Data_set_worker_job::setup_row_number_verification(qThread*, iData_set* set, Tree_data_index_set* index,
                                                        const tIndex_position& entry, int row_hint,
                                                        std::uint8_t iteration_flags,
                                                        std::uint32_t iteration_level) {
    m_kind = kind_row_numbers;
    m_set = set;
    m_index = share_set_of(set, index);
    m_generation = set ? set->get_generation() : 0;
    m_row_hint = row_hint;
    m_iteration_flags = iteration_flags;
    m_iteration_level = iteration_level;
    m_result_flags = 0;
    m_row_number = -1;
    m_row_count = 0;
    if (m_index && entry.entry() && static_cast<tIndex_node_base*>(entry.node())->owner == m_index.get())
        m_entry = entry;
    else
        m_entry.clear();
}

void Data_set_worker_job::setup_index_verification(iData_set* set) {
    m_kind = kind_verify_index;
    m_set = set;
    m_index = set ? set->share_active_set() : nullptr;
    m_generation = set ? set->get_generation() : 0;
}

void Data_set_worker_job::run_row_numbers(qThread* thread) {
    if (!m_index) {
        m_error = "Data_set_worker_job::run - the index is not one of the data set's";
        mark(status_failed);
        return;
    }
    tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(thread), &m_index->lock_record(), 1);
    m_row_count = m_index->size();
    auto* target = static_cast<Tree_data_item*>(m_entry.entry());
    if (!target)
        return;
    if (m_iteration_flags == 0) {
        m_row_number = m_entry.get_row_number();
    } else {
        // Rows under a collapsed row and hidden rows are not shown, so they take no number.
        int row = 0;
        int collapsed_level = 0x10000;
        tIndex_entry pos(false);
        if (m_index->attach_position_at_row(0, pos) < 0)
            return;
        for (;;) {
            if (m_cancel.load(std::memory_order_relaxed))
                return;
            auto* e = pos.get<Tree_data_item>();
            if (e->level <= collapsed_level)
                collapsed_level = 0x10000;
            const bool shown = collapsed_level == 0x10000 && !e->is_hidden() &&
                               !(e->flags2 & Tree_data_item::flag2_not_shown);
            if (e == target) {
                if (!shown)
                    return;
                m_row_number = row;
                break;
            }
            if (shown)
                ++row;
            if (collapsed_level == 0x10000 && (e->flags & Tree_data_item::flag_collapsed))
                collapsed_level = e->level;
            tIndex_entry next(false);
            if (!pos.next_into(next))
                return;
            pos = next;
        }
    }
    m_result_flags |= result_found;
}

void Data_set_worker_job::run(qThread* thread) {
    switch (m_kind) {
    case kind_collect:
    case kind_subdata: {
        Collection_publisher publisher;
        publisher.wanted = &m_rows_so_far_wanted;
        publisher.publish = [this](std::shared_ptr<Data_set_index> rows) {
            std::lock_guard lock(m_rows_so_far_mutex);
            m_rows_so_far = std::move(rows);
        };
        // Sub-data goes in behind its entry at once: only a whole source shows rows on the way.
        m_collected = run_collection(m_snapshot, &m_cancel, &m_rows_collected,
                                     m_kind == kind_collect ? &publisher : nullptr);
        if (!m_collected && !is_cancelled()) {
            m_error = "Data_set_worker_job::run - the collection gave no rows";
            mark(status_failed);
        }
        break;
    }
    case kind_row_numbers:
        run_row_numbers(thread);
        break;
    case kind_verify_index:
        if (m_index) {
            tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(thread), &m_index->lock_record(),
                                               1);
            m_error = m_index->check_invariants();
            m_row_count = m_index->size();
            if (m_error.empty())
                m_result_flags |= result_found;
        }
        break;
    default:
        break;
    }
}

namespace {

// Puts sub-data rows after their entry when it still waits for them.
bool install_subdata(iData_set* set, std::uint32_t generation, tIndex_entry& entry, kernel::handle_t item,
                     const Data_set_index& rows) {
    if (!set || set->is_closed() || set->get_generation() != generation)
        return false;
    Data_set_index* index = set->get_active_index();
    auto* row = entry.get<Tree_data_item>();
    if (!row || entry.leaf()->owner != index || row->item != item ||
        (row->flags & Tree_data_item::flag_children_collected))
        return false;
    tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(nullptr), &index->lock_record(), 2);
    tIndex_entry at;
    at = entry;
    for (int i = 0; i < rows.size(); ++i) {
        tIndex_entry added;
        // New to every view until a row shows it.
        Tree_data_item fresh = *rows.at_row(i);
        fresh.flags |= Tree_data_item::flag_pending_expand;
        index->insert_after(fresh, at, &added);
        at = added;
    }
    if (rows.size() > 0)
        note_index_change(entry, Index_change_record::inserted_after);
    row = entry.get<Tree_data_item>();
    row->flags = static_cast<std::uint16_t>(
        (row->flags | Tree_data_item::flag_children_collected | Tree_data_item::flag_pending_consumed) &
        ~(Tree_data_item::flag_pending_mark | Tree_data_item::flag_collapsed));
    if (rows.size() == 0)
        row->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_has_children);
    return true;
}

} // namespace

std::shared_ptr<Data_set_index> Data_set_worker_job::take_rows_so_far() {
    std::lock_guard lock(m_rows_so_far_mutex);
    return std::move(m_rows_so_far);
}

void Data_set_worker_job::hand_over() {
    const std::uint32_t status = get_status();
    if (!(status & status_completed) || (status & status_taken))
        return;
    mark(status_taken);
    // A job over a data set is wanted only while the set is; jobs of other kinds always are.
    bool deliver = !is_cancelled() && !(status & status_failed) && (!m_set || !m_set->is_closed());
    switch (m_kind) {
    case kind_collect:
        if (deliver)
            deliver = m_set && m_set->install_collection(m_generation, m_collected);
        break;
    case kind_subdata:
        if (deliver && m_collected)
            deliver = install_subdata(m_set.get(), m_generation, m_entry, m_entry_item, *m_collected);
        m_collected.reset();
        if (deliver)
            m_set->notify_index_set_changed(1);
        break;
    default:
        break;
    }
    if (!deliver)
        m_collected.reset();
    if (m_collector)
        m_collector->on_job_finished(this);
    m_collector.reset();
    {
        std::lock_guard lock(m_rows_so_far_mutex);
        m_rows_so_far.reset();
    }
    // Items the snapshot holds are let go here, on the UI thread.
    m_snapshot = Collection_snapshot();
    m_entry.clear();
    if (deliver && m_listener)
        m_listener->on_data_set_job_done(this);
    m_listener.reset();
    m_set.reset();
    m_index.reset();
    m_collected.reset();
}

// ---- messages

void Data_set_worker_message_list::post(Data_set_worker_message message) {
    std::lock_guard lock(m_mutex);
    m_messages.push_back(std::move(message));
}

bool Data_set_worker_message_list::take(Data_set_worker_message& out) {
    std::lock_guard lock(m_mutex);
    // A job is posted just before it completes; its message waits for the completion.
    for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
        if (it->job && !it->job->is_completed())
            continue;
        out = std::move(*it);
        m_messages.erase(it);
        return true;
    }
    return false;
}

void Data_set_worker_message_list::cancel_owner(const void* owner) {
    std::lock_guard lock(m_mutex);
    for (auto& m : m_messages)
        if (m.job && m.job->get_owner() == owner)
            m.job->cancel();
}

std::size_t Data_set_worker_message_list::size() const {
    std::lock_guard lock(m_mutex);
    return m_messages.size();
}

void Data_set_worker_message_list::clear() {
    std::deque<Data_set_worker_message> gone;
    std::lock_guard lock(m_mutex);
    gone.swap(m_messages);
}

// ---- the worker

Data_set_worker::Data_set_worker() {
    // Made now so that they outlive the worker, whose thread uses them until it is joined.
    Qarta_server::instance();
    kernel::Handle_table::instance();
    Qarta_services::instance();
}

Data_set_worker::~Data_set_worker() {
    stop();
}

bool Data_set_worker::collect_data_using_collector(qThread* thread, const Collector_context& context,
                                                   iTree_data_collector* collector) {
    return collector && collector->collect_data(thread, context);
}

void Data_set_worker::add_job(Data_set_worker_job* job) {
    if (!job)
        return;
    std::deque<ipointer<Data_set_worker_job>> refused;
    {
        std::lock_guard lock(m_mutex);
        job->mark(Data_set_worker_job::status_queued);
        if (m_closed) {
            refused.emplace_back(job);
        } else {
            m_queue.emplace_back(job);
            if (!m_thread.joinable()) {
                // Registered before the thread starts, so a close request that follows reaches it.
                m_registered = Qarta_services::instance().register_service(
                    service_name, [this](Qarta_services::Request request) {
                        on_service_request(request == Qarta_services::Request::close);
                        // The queue is dropped and the running job told to stop: the reset is done.
                        if (request == Qarta_services::Request::reset)
                            Qarta_services::instance().responded(service_name);
                    });
                m_thread = std::thread([this] { thread_main(); });
            }
            m_wake.notify_one();
        }
    }
    drop_jobs(refused);
}

void Data_set_worker::on_service_request(bool close) {
    std::deque<ipointer<Data_set_worker_job>> dropped;
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable() || m_closed)
            return;
        dropped.swap(m_queue);
        if (m_current)
            m_current->cancel();
        if (close) {
            m_closed = true;
            m_wake.notify_one();
        }
    }
    drop_jobs(dropped);
}

void Data_set_worker::drop_jobs(std::deque<ipointer<Data_set_worker_job>>& jobs) {
    for (auto& job : jobs) {
        job->cancel();
        job->finish();
        data_set_worker_messages.post(Data_set_worker_message{Data_set_worker_message::code_job_done, job});
    }
    jobs.clear();
}

bool Data_set_worker::verify_row_number(Data_set_worker_job* job) {
    if (!job || job->get_kind() != Data_set_worker_job::kind_row_numbers)
        return false;
    job->run(Qarta_server::get_current_calling_thread());
    job->finish();
    return (job->get_result_flags() & Data_set_worker_job::result_found) != 0;
}

Data_set_worker_job* Data_set_worker::verify_index(iData_set* set) {
    auto* job = new Data_set_worker_job();
    job->setup_index_verification(set);
    add_job(job);
    return job;
}

int Data_set_worker::process_main_thread_idle_actions() {
    int delivered = 0;
    Data_set_worker_message message;
    while (data_set_worker_messages.take(message)) {
        if (message.job) {
            message.job->hand_over();
            ++delivered;
        }
        message = Data_set_worker_message();
    }
    return delivered;
}

void Data_set_worker::cancel_jobs(const void* owner) {
    std::vector<ipointer<Data_set_worker_job>> dropped;
    std::unique_lock lock(m_mutex);
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if ((*it)->get_owner() == owner) {
            dropped.push_back(std::move(*it));
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    Data_set_worker_job* running = m_current && m_current->get_owner() == owner ? m_current : nullptr;
    if (running)
        running->cancel();
    m_left.wait(lock, [&] { return !running || m_current != running; });
    // Finished jobs whose results wait for the idle pass are dropped there.
    data_set_worker_messages.cancel_owner(owner);
    lock.unlock();
    for (auto& job : dropped) {
        job->cancel();
        job->finish();
        data_set_worker_messages.post(Data_set_worker_message{Data_set_worker_message::code_job_done, job});
    }
}

void Data_set_worker::stop() {
    std::deque<ipointer<Data_set_worker_job>> dropped;
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_stopping = true;
        dropped.swap(m_queue);
        if (m_current)
            m_current->cancel();
        m_wake.notify_one();
    }
    m_thread.join();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
        m_closed = false;
    }
    drop_jobs(dropped);
}

std::size_t Data_set_worker::get_queued_count() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

bool Data_set_worker::is_thread_running() const {
    std::lock_guard lock(m_mutex);
    return m_thread.joinable();
}

void Data_set_worker::set_idle_kick(std::function<void()> kick) {
    std::lock_guard lock(m_mutex);
    m_kick = std::move(kick);
}

void Data_set_worker::thread_main() {
    // Collecting a large data set fills megabytes of rows and indexes on this thread's own heap: it
    // goes on large pages from the first such collection on. Small ones leave it as it is, so a
    // program that never opens a large sheet keeps no large page for this thread.
    bool heap_tuned = false;
    qThread* thread = Qarta_server::instance().allocate_qthread("Data set worker", 3);
    Qarta_server::set_current_calling_thread(thread);
    for (;;) {
        ipointer<Data_set_worker_job> job;
        std::function<void()> kick;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_closed || !m_queue.empty(); });
            if (m_stopping || m_closed)
                break;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_current = job.get();
            kick = m_kick;
        }
        job->mark(Data_set_worker_job::status_running);
        if (!heap_tuned && job->collected_nodes() >= bulk_collection_nodes) {
            heap_tuned = true;
            vq_heap::tune_thread_heap();
        }
        if (!job->is_cancelled()) {
            try {
                job->run(thread);
            } catch (const std::exception&) {
                job->mark(Data_set_worker_job::status_failed);
            }
        }
        {
            // Posted under the worker's lock, so a cancellation sees the job either running or posted;
            // posted before it completes, so whoever waited for the completion finds the message.
            std::lock_guard lock(m_mutex);
            Data_set_worker_message message;
            message.job = job.get();
            data_set_worker_messages.post(std::move(message));
            job->finish();
            m_current = nullptr;
        }
        // Usually the message's reference outlives this one; when the UI thread was quicker, the job
        // ends here, its data set, listener and snapshot already let go by the hand-over.
        job.reset();
        m_left.notify_all();
        if (kick)
            kick();
    }
    Qarta_server::set_current_calling_thread(nullptr);
    Qarta_server::instance().free_qthread(thread);
    // Last: whoever waits for the services to end may then let the documents go.
    bool registered = false;
    {
        std::lock_guard lock(m_mutex);
        std::swap(registered, m_registered);
    }
    if (registered)
        Qarta_services::instance().unregister_service(service_name);
}
