// Kernel threads: every script call and every change runs on one. Changes gather in the thread's open
// transaction; a commit makes them one undo step, a rollback takes them back.
#pragma once

#include "vqkernel/kernel_handles.h"
#include "vqkernel/qItem.h"

#include "vqcore/item_lock.h"
#include "vqcore/variant.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CVQSuperDoc;

// Told after the program ran an undo or redo on a kernel thread.
class Undo_listener {
public:
    virtual ~Undo_listener() = default;
    virtual void on_undo() = 0;
    virtual void on_redo() = 0;
};

namespace kernel {

// One change as the journal keeps it. Undo swaps `value` with the item's current value, so the same
// record serves the redo.
struct Change {
    enum Kind : std::uint8_t { set_property, create_item, delete_item, insert_element, erase_element };
    Kind kind;
    std::int32_t number; // property number or element position
    qItemPtr item;
    qCollection* collection;
    qItemPtr collection_owner; // keeps an item's collection alive
    variant value;
};

// The changes of one transaction, in blocks that are never moved once filled, so a large transaction
// grows without copying what it holds.
class Change_list {
public:
    void push_back(Change&& change) {
        if (m_blocks.empty() || m_blocks.back().size() == block_size) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(block_size);
        }
        m_blocks.back().push_back(std::move(change));
        ++m_size;
    }
    Change& back() { return m_blocks.back().back(); }
    void pop_back() {
        m_blocks.back().pop_back();
        if (m_blocks.back().empty())
            m_blocks.pop_back();
        --m_size;
    }
    Change& operator[](std::size_t i) { return m_blocks[i / block_size][i % block_size]; }
    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    // Gives back the room the last block did not fill (once the list is complete: a kept undo step
    // of a few changes must not hold a whole block).
    void shrink_to_fit() {
        if (!m_blocks.empty())
            m_blocks.back().shrink_to_fit();
        m_blocks.shrink_to_fit();
    }

private:
    static constexpr std::size_t block_size = 1024; // below the allocator's mmap threshold
    std::vector<std::vector<Change>> m_blocks;
    std::size_t m_size = 0;
};

struct Undo_step {
    Change_list changes;
};

} // namespace kernel

class qThread {
public:
    enum : std::uint32_t {
        // Lock bookkeeping bits read by the program.
        state_lock_running = 0x1,
        state_lock_released = 0x8,
    };
    enum : int { run_normal = 0, run_saving = 2 };

    qThread(std::string name, int kind, std::uint16_t number);
    ~qThread();
    qThread(const qThread&) = delete;
    qThread& operator=(const qThread&) = delete;

    const std::string& get_name() const noexcept { return m_name; }
    int get_kind() const noexcept { return m_kind; }
    std::uint16_t get_thread_number() const noexcept { return m_number; }
    kernel::handle_t get_handle() const noexcept { return m_handle; }

    // True while changes are waiting for a commit.
    bool has_open_transaction() const noexcept { return !m_open.changes.empty(); }
    // The size of the open transaction, as a mark for rollback_to.
    std::size_t open_changes() const noexcept {
        m_fresh_stamp = next_stamp(); // a rollback may now stop short of items made from here on
        return m_open.changes.size();
    }
    // Items made on this thread since its transaction opened (and since the last mark was taken) carry
    // this stamp. Their property values need no journal entry: undoing their creation takes them
    // away whole, and a redo brings them back as they were last.
    std::uint32_t fresh_stamp() const noexcept { return m_fresh_stamp; }
    // Closes the open transaction into one undo step (nothing when it is empty) and clears the redo
    // list. The three words are passed by the callers as flags and kept for them; the commit itself
    // does not depend on them.
    void commit_transaction(long a = 0, long b = 0, long c = 0);
    // A tracking step: the changes made between the begin and the end of the outermost one become one
    // undo step when it ends. Steps nest; an end without a begin does nothing. The flag is kept for
    // the callers.
    void add_begin_tracking_step(bool flag);
    void add_end_tracking_step(bool flag);
    int tracking_depth() const noexcept { return m_nTrackingDepth; }
    // Takes back every change of the open transaction, newest first.
    void rollback_transaction();
    // Takes back the changes made after the open transaction held `mark` changes.
    void rollback_to(std::size_t mark);
    // Where the open transaction stands now, for taking back all that follows even when a commit
    // comes between: what such a commit closed stays, only the changes after it go back.
    struct Change_mark {
        std::uint64_t transaction = 0;
        std::size_t changes = 0;
    };
    Change_mark mark_changes() const noexcept { return {m_transaction, open_changes()}; }
    void rollback_to(const Change_mark& mark);
    // Undo and redo of committed steps. An open transaction is committed first. False: nothing to do.
    bool undo();
    bool redo();
    std::size_t undo_steps() const noexcept { return m_undo.size(); }
    std::size_t redo_steps() const noexcept { return m_redo.size(); }
    // The most changes the undo history keeps in all; older steps are forgotten first.
    void set_undo_budget(std::size_t changes) noexcept;
    void clear_undo_history();

    void add_undo_listener(Undo_listener* listener);
    void remove_undo_listener(Undo_listener* listener);
    const std::vector<Undo_listener*>& get_undo_listeners() const noexcept { return m_undo_listeners; }
    void notify_undo_listeners(bool redo);

    // While set, changes are applied but not journaled (they cannot be undone).
    void set_journaling(bool on) noexcept {
        m_journaling = on;
        m_fresh_stamp = next_stamp();
    }
    bool is_journaling() const noexcept { return m_journaling; }
    // While set, the thread's changes do not mark sensors.
    void do_not_inform_sensors(bool on) noexcept { m_no_sensors = on; }
    bool informs_sensors() const noexcept { return !m_no_sensors; }

    // Fields the program reads and sets.
    int m_nRunMode = run_normal;
    int m_nModalDepth = 0;
    int m_nDeferredCommit = 0;
    std::uint32_t m_nStateFlags = 0;
    long m_nContext15 = 0;
    long m_nContext16 = 0;
    CVQSuperDoc* m_pDocument = nullptr;
    long m_nCommitArgs[3] = {0, 0, 0};
    int m_nTrackingDepth = 0;
    // The lock fields the item and index guards use.
    qThread_lock_state m_lock_state;

    // Internal: journaling of a change made on this thread.
    void record(kernel::Change change);
    // Internal: journals the value that a write of member `no` of `item` replaces, as `old()` gives it,
    // unless the member was among the last ones written since the open transaction began (or since its
    // last mark) and so has its record already. Undo gives that value back, whatever came between, and
    // redo the last one written, so the later writes need no record of their own: a loop writing one
    // member keeps one record, not one per turn.
    template <class Old> void record_write(qItem* item, int no, Old&& old) {
        if (!m_journaling || !first_write(item, no))
            return;
        try {
            record({kernel::Change::set_property, no, item, nullptr, nullptr, old()});
        } catch (...) {
            forget_write(item, no);
            throw;
        }
    }

private:
    bool first_write(const qItem* item, int no);
    void forget_write(const qItem* item, int no) noexcept;
    void trim_history();
    static std::uint32_t next_stamp() noexcept;

    std::string m_name;
    int m_kind;
    std::uint16_t m_number;
    kernel::handle_t m_handle = 0;
    bool m_journaling = true;
    bool m_no_sensors = false;
    mutable std::uint32_t m_fresh_stamp = next_stamp();
    // The members last written in the span of `m_written_stamp`, whose old values the open
    // transaction holds: a loop writing the same few members over and over finds them here. A write
    // not found here is journaled as any first write is, so what is kept is bounded and a long run of
    // different writes (a whole project scheduled) costs a few comparisons each, never a table.
    struct Written {
        const qItem* item;
        int no;
        bool operator==(const Written&) const noexcept = default;
    };
    static constexpr std::size_t recent_writes = 16;
    std::array<Written, recent_writes> m_recent_written{};
    std::size_t m_recent_count = 0; // how many of them the span has filled
    std::size_t m_recent_next = 0;  // the one the next write replaces
    std::uint32_t m_written_stamp = 0;
    kernel::Undo_step m_open;
    std::uint64_t m_transaction = 0; // counts the open transactions begun: a commit starts the next
    std::deque<kernel::Undo_step> m_undo;
    std::vector<kernel::Undo_step> m_redo;
    std::size_t m_undo_changes = 0;
    std::size_t m_undo_budget = 4u << 20;
    std::vector<Undo_listener*> m_undo_listeners;
};

// The model's save ticket: a new one with every change the model keeps (a commit of changes, an undo, a
// redo, a rollback that took changes back). What is built from the model and its presentations stays
// current while the ticket does.
std::uint32_t qvm_last_save_ticket() noexcept;

// The kernel's thread server.
class Qarta_server {
public:
    static Qarta_server& instance();

    // A new kernel thread; the server owns it until free_qthread.
    qThread* allocate_qthread(const char* name, int kind, int reserved = 0);
    void free_qthread(qThread* thread);
    qThread* find_qthread(kernel::handle_t h) const noexcept;

    // The kernel thread of the user-interface thread.
    qThread* system_main_thread() const noexcept { return m_main; }
    void set_system_main_thread(qThread* thread) noexcept { m_main = thread; }
    // The kernel thread of the calling OS thread.
    static void set_current_calling_thread(qThread* thread) noexcept;
    static qThread* get_current_calling_thread() noexcept;
    // The lock holds of a kernel thread (null: the calling one); an OS thread without a kernel thread
    // gets holds of its own.
    static qThread_lock_state& lock_state_of(qThread* thread = nullptr) noexcept;
    // Drops the open transactions and undo histories of every thread (the project is closing).
    void clear_all_histories();

    std::uint8_t m_nState = 0;

private:
    Qarta_server() = default;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<qThread>> m_threads;
    qThread* m_main = nullptr;
    std::uint16_t m_next_number = 0;
};

extern Qarta_server& qarta_server;
