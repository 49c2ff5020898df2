// The data-set worker: one thread that runs collection and verification jobs over snapshots, in the
// order they were queued, and hands their results to the UI thread in its idle pass. A result reaches
// a data set only there, and only while the data set still wants it.
#pragma once

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/tIndex.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/h_ptr.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class qThread;
class Data_set_worker_job;

// Told on the UI thread when a job's result has been handed over.
class Data_set_job_listener : public h_target {
public:
    virtual void on_data_set_job_done(Data_set_worker_job* job) = 0;
};

class Data_set_worker_job : public h_target {
public:
    enum Kind : int {
        kind_none = 0,
        kind_collect = 1,
        kind_subdata = 2,
        kind_verify_index = 4,
        kind_row_numbers = 8
    };
    enum Status : std::uint32_t {
        status_queued = 0x1,
        status_running = 0x2,
        status_completed = 0x4,
        status_cancelled = 0x8,
        status_taken = 0x10,  // handed over (or dropped) on the UI thread
        status_failed = 0x20, // the job could not run (no data, a script error outside the items)
    };
    enum : std::uint32_t { result_found = 0x1 };

    // The four words of the program's job types are kept for them.
    explicit Data_set_worker_job(long a = 0, long b = 0, long c = 0, long d = 0);
    ~Data_set_worker_job() override;

    int get_kind() const noexcept { return m_kind; }
    std::uint32_t get_status() const noexcept { return m_status.load(std::memory_order_acquire); }
    // True once the worker is done with the job; its results may be read from then on.
    bool is_completed() const noexcept { return (get_status() & status_completed) != 0; }
    bool is_cancelled() const noexcept { return m_cancel.load(std::memory_order_acquire); }
    // The result will be dropped; a running collection stops at its next check. UI thread.
    void cancel();
    // Blocks until the worker is done with the job.
    void wait_completed() const;
    // Blocks until the worker is done with the job, or for `most` at most; true when it is done.
    bool wait_completed_for(std::chrono::milliseconds most) const;

    void set_job_listener(Data_set_job_listener* listener) { m_listener = listener; }
    Data_set_job_listener* get_job_listener() const noexcept { return m_listener.get(); }
    // The document (or any owner) the job works for; compared only, never used as an object.
    void set_owner(const void* owner) noexcept { m_owner = owner; }
    const void* get_owner() const noexcept { return m_owner; }

    // Collection of a whole source into the data set (installed when its generation is still current).
    void setup_collection(iData_set* set, iTree_data_collector* collector, Collection_snapshot snapshot);
    // Sub-data of one entry: inserted after it when it is still there and still waiting for children.
    void setup_subdata(iData_set* set, iTree_data_collector* collector, const tIndex_position& entry,
                       Collection_snapshot snapshot);
    // Kind 8: the row number of an entry among the rows an iteration shows (the flag byte: 0 counts
    // every row, else rows under a collapsed one and hidden rows are passed over). The index must be
    // one of the data set's sets; the entry is taken under the caller's hold of the index.
    void setup_row_number_verification(qThread* thread, iData_set* set, Tree_data_index_set* index,
                                       const tIndex_position& entry, int row_hint,
                                       std::uint8_t iteration_flags, std::uint32_t iteration_level);
    // The active set's structure and counts, checked on the worker.
    void setup_index_verification(iData_set* set);

    // Results, readable once completed.
    std::uint32_t get_result_flags() const noexcept { return m_result_flags; }
    int get_row_number() const noexcept { return m_row_number; }
    int get_row_count() const noexcept { return m_row_count; }
    int get_row_hint() const noexcept { return m_row_hint; }
    const std::string& get_error() const noexcept { return m_error; }
    // Rows a running collection has placed so far; any thread.
    int get_rows_collected() const noexcept { return m_rows_collected.load(std::memory_order_relaxed); }
    const std::shared_ptr<Data_set_index>& get_collected_set() const noexcept { return m_collected; }
    // A running collection of a whole source hands out the rows it has placed so far once someone
    // asks for them; any thread.
    void want_rows_so_far() noexcept { m_rows_so_far_wanted.store(true, std::memory_order_release); }
    // The newest rows handed out since the last call (null: none came). The index is the taker's
    // alone: the worker never touches it again.
    std::shared_ptr<Data_set_index> take_rows_so_far();
    iData_set* get_data_set() const noexcept { return m_set.get(); }
    // The source items a collection or sub-data job reads (0 for the other kinds).
    std::size_t collected_nodes() const noexcept { return m_snapshot.nodes.size(); }

    // Fields of the program's job types: the job state word, the hand-over marks.
    long m_nJobState = 0;
    std::uint8_t m_nTakenOver = 0;
    std::uint32_t m_nHandOverFlags = 0;
    long m_nWords[4];

    // Worker thread: does the work.
    virtual void run(qThread* thread);
    // UI thread, once: installs the result unless it is outdated, then tells the listener.
    virtual void hand_over();

    // Internal, used by the worker.
    void mark(std::uint32_t bits) noexcept { m_status.fetch_or(bits, std::memory_order_acq_rel); }
    void finish();

protected:
    void run_row_numbers(qThread* thread);

    int m_kind = kind_none;
    std::atomic<std::uint32_t> m_status{0};
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_rows_collected{0};
    std::atomic<bool> m_rows_so_far_wanted{false};
    std::mutex m_rows_so_far_mutex;
    std::shared_ptr<Data_set_index> m_rows_so_far;
    mutable std::mutex m_done_mutex;
    mutable std::condition_variable m_done;
    ipointer<Data_set_job_listener> m_listener;
    const void* m_owner = nullptr;

    ipointer<iData_set> m_set;
    ipointer<iTree_data_collector> m_collector;
    std::uint32_t m_generation = 0;
    Collection_snapshot m_snapshot;
    std::shared_ptr<Data_set_index> m_collected;
    std::shared_ptr<Data_set_index> m_index; // kept alive while the worker reads it
    tIndex_entry m_entry;                    // registered: follows its row until the job reads it
    kernel::handle_t m_entry_item = 0;

    int m_row_hint = -1;
    std::uint8_t m_iteration_flags = 0;
    std::uint32_t m_iteration_level = 0;
    std::uint32_t m_result_flags = 0;
    int m_row_number = -1;
    int m_row_count = 0;
    std::string m_error;
};

// A finished job on its way to the UI thread.
struct Data_set_worker_message {
    enum : std::uint32_t { code_job_done = 1 };
    std::uint32_t code = code_job_done;
    ipointer<Data_set_worker_job> job;
};

// The queue on which the worker hands finished jobs to the UI thread.
class Data_set_worker_message_list {
public:
    void post(Data_set_worker_message message);
    bool take(Data_set_worker_message& out);
    // Marks the waiting jobs of an owner cancelled.
    void cancel_owner(const void* owner);
    std::size_t size() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::deque<Data_set_worker_message> m_messages;
};

extern Data_set_worker_message_list data_set_worker_messages;

class Data_set_worker {
public:
    // A collection of this many source items or more is a large one: the worker's heap takes large
    // pages from then on.
    static constexpr std::size_t bulk_collection_nodes = 4096;

    Data_set_worker();
    ~Data_set_worker();
    Data_set_worker(const Data_set_worker&) = delete;
    Data_set_worker& operator=(const Data_set_worker&) = delete;

    // Collects on the calling thread (no job); false when the collector has nothing to collect.
    bool collect_data_using_collector(qThread* thread, const Collector_context& context,
                                      iTree_data_collector* collector);
    // Queues a job (held counted until handed over); the worker thread starts on the first job.
    void add_job(Data_set_worker_job* job);
    // Runs a row-number job at once on the calling thread; true when the row was found.
    bool verify_row_number(Data_set_worker_job* job);
    // Queues a check of a data set's active set; the job (also held by the worker).
    Data_set_worker_job* verify_index(iData_set* set);

    // UI thread, in the idle pass: hands over every finished job; the number handed over.
    int process_main_thread_idle_actions();

    // Cancels the queued and running jobs of an owner (a closing document) and waits until the running
    // one has left the worker; their results are dropped.
    void cancel_jobs(const void* owner);
    // Cancels everything and joins the thread; add_job starts it again.
    void stop();

    // While its thread runs, the worker is one of the program's background services under this name.
    // A close request ends the thread: queued jobs come back cancelled, and so does every job added
    // until stop() collects the thread. A reset request drops the queued and running jobs.
    static constexpr const char* service_name = "Data set worker";

    std::size_t get_queued_count() const;
    bool is_thread_running() const;
    // Called on the worker thread after a job finished (the program wakes its UI thread here).
    void set_idle_kick(std::function<void()> kick);

private:
    void thread_main();
    void on_service_request(bool close);
    // Hands jobs that will not run to the idle pass as cancelled, so whoever waits for them goes on.
    static void drop_jobs(std::deque<ipointer<Data_set_worker_job>>& jobs);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_left; // a job left the worker
    std::deque<ipointer<Data_set_worker_job>> m_queue;
    Data_set_worker_job* m_current = nullptr;
    bool m_stopping = false;
    bool m_closed = false;     // a close request ended the thread; no job runs until stop()
    bool m_registered = false; // the running thread holds the service name
    std::thread m_thread;
    std::function<void()> m_kick;
};

extern Data_set_worker data_set_worker;
