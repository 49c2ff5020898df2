// The user-assistance message queue. Threads never touch each other's windows: they post a message
// addressed to one receiver thread, and that thread takes it when it next looks. Several receivers
// share one queue; the mask of a message says whom it is for (receiver byte), who sent it (sender
// byte) and of what class it is (low 16 bits). Messages carry tickets that order them oldest first.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

class Asr_message_list;

// Receiver numbers, and the bits that address them.
namespace asr {
enum : int { ui = 1, assistant = 2, animator = 3, physics = 4, extra_first = 7, extra_last = 8 };
constexpr std::uint32_t receiver_bit(int n) noexcept {
    return n >= 1 && n <= 8 ? 1u << (n + 23) : 0u;
}
constexpr std::uint32_t sender_bit(int n) noexcept {
    return n >= 1 && n <= 8 ? 1u << (n + 15) : 0u;
}
inline constexpr std::uint32_t class_bits = 0x0000FFFFu;
inline constexpr std::uint32_t sender_bits = 0x00FF0000u;
inline constexpr std::uint32_t receiver_bits = 0xFF000000u;

// Request codes.
enum : std::int32_t {
    assistant_started = 1,
    animator_started = 2,
    // Nothing to do but look again: a job the animator had set aside wants animating.
    animator_wake = 3,
    assistant_stopped = 5,
    animator_stopped = 6,
    physics_stopped = 7,
    hint_show = 16,
    hint_show_again = 17,
    hint_close = 18,
    message_box = 33,
    progress_start = 34,
    progress_step = 35,
    progress_stop = 36,
    browse_info_show = 37,
    browse_info_close = 38,
    browse_info_focus = 39,
    test_gravity = 40,
    lock_items = 41,
    member_call = 64,
    script_command = 128,
    two_phase_first = 129,
    two_phase_second = 130,
    run_job = 307,
    current_lesson_job = 309,
    ui_update = 310,
    physics_job = 311,
    actor_update = 312,
    browse_info_callback = 336,
    run_script = 514,
    script_reply = 1025,
    run_lesson = 4082,
    asr_test = 4084,
    asr_probe = 4085,
    services_reset = 0x80000,
    lesson_target = 0x100000,
    mouse_arrived = 0x200000,
    pointer_left_hint = 0x1000000,
    right_target_clicked = 0x2000000,
    other_window_clicked = 0x3000000,
    stop = static_cast<std::int32_t>(0xEEEEEEEEu),
    end = -2,
};

// Results of a scan or a wait.
enum : std::int32_t {
    nothing = 0,
    found = 0x10000000,
    timed_out = 258,
    stopped = static_cast<std::int32_t>(0xEEEEEEEEu),
    ended = -2,
};

// Last tickets of a reader that is not attached, and of one that has just attached.
inline constexpr std::int64_t detached_ticket = -200;
inline constexpr std::int64_t attached_ticket = -100;
inline constexpr std::uint32_t infinite = 0xFFFFFFFFu;
} // namespace asr

// One request. Built on the heap with no reference; posting gives the queue the one reference, and
// whoever takes the message owns it and releases it when done (or posts it again).
class Asr_message {
public:
    Asr_message(std::int32_t code, std::uint32_t mask) noexcept;
    Asr_message(std::int32_t code, std::uint32_t mask, std::string text);
    virtual ~Asr_message();
    Asr_message(const Asr_message&) = delete;
    Asr_message& operator=(const Asr_message&) = delete;

    // Drops one reference; the last one deletes the message.
    void release() noexcept;
    void add_ref() noexcept { m_refs.fetch_add(1, std::memory_order_relaxed); }
    int ref_count() const noexcept { return m_refs.load(std::memory_order_relaxed); }
    // The oldest message of a chain linked through `older`.
    Asr_message* get_chain_tail() noexcept;

    Asr_message* newer = nullptr;
    Asr_message* older = nullptr;
    std::uint32_t mask;
    std::chrono::steady_clock::time_point created;
    std::uint32_t delay_ms = 0;
    std::uint8_t readers_needed = 0;
    std::uint8_t readers_done = 0;
    // 64 bits and never wrapping, so no queued message ever compares wrongly against a reader.
    std::uint64_t ticket = 0;
    std::int32_t code;
    std::string text;

private:
    friend class Asr_message_list;
    std::atomic<int> m_refs{0};
};

// Owns one reference to a message taken from a queue; releases it when dropped.
class Asr_message_ptr {
public:
    Asr_message_ptr() noexcept = default;
    explicit Asr_message_ptr(Asr_message* message) noexcept : m_p(message) {}
    Asr_message_ptr(Asr_message_ptr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    Asr_message_ptr& operator=(Asr_message_ptr&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.m_p, nullptr));
        return *this;
    }
    ~Asr_message_ptr() { reset(); }
    void reset(Asr_message* message = nullptr) noexcept {
        if (m_p)
            m_p->release();
        m_p = message;
    }
    Asr_message* release_ownership() noexcept { return std::exchange(m_p, nullptr); }
    Asr_message* get() const noexcept { return m_p; }
    Asr_message* operator->() const noexcept { return m_p; }
    Asr_message& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

private:
    Asr_message* m_p = nullptr;
};

// The next ticket of the counter all queues share.
std::uint64_t next_message_ticket() noexcept;
// Where the shared counter goes on from (a process that keeps its tickets across runs).
void set_next_message_ticket(std::uint64_t ticket) noexcept;

// One thread's attachment to one queue as one receiver.
class Asr_queue_reader {
public:
    Asr_queue_reader(Asr_message_list& queue, int receiver) noexcept;
    ~Asr_queue_reader();
    Asr_queue_reader(const Asr_queue_reader&) = delete;
    Asr_queue_reader& operator=(const Asr_queue_reader&) = delete;

    // Attaches on the calling thread (it then also sees what is already queued).
    void attach();
    // Detaches: what was still queued for this receiver counts as taken by it.
    void detach();
    bool attached() const noexcept { return m_last != asr::detached_ticket; }

    int receiver() const noexcept { return m_n; }
    std::uint32_t own_receiver_bit() const noexcept { return asr::receiver_bit(m_n); }
    std::uint32_t own_sender_bit() const noexcept { return asr::sender_bit(m_n); }
    std::uint32_t receive_mask() const noexcept { return own_receiver_bit() | 0x00FFFFFFu; }
    Asr_message_list& queue() const noexcept { return m_queue; }
    std::int64_t last_ticket() const noexcept { return m_last; }

    // Posts with this reader's sender bit (the message's class bits are kept) to receiver n.
    bool post(Asr_message* message, int receiver);
    // Takes the next message for this reader within the code bounds (0: no bound), waiting up to
    // the time-out; asr::found, asr::timed_out, asr::stopped or asr::ended.
    std::int32_t wait_take(Asr_message_ptr& out, std::uint32_t timeout_ms, std::int32_t min_code = 0,
                           std::int32_t max_code = 0);
    // Takes without waiting; asr::found, asr::nothing, asr::stopped or asr::ended.
    std::int32_t take(Asr_message_ptr& out, std::int32_t min_code = 0, std::int32_t max_code = 0);

private:
    Asr_message_list& m_queue;
    const int m_n;
    std::int64_t m_last = asr::detached_ticket;
};

// Attaches a reader on the calling thread for a scope. Releasing it detaches the reader, except the
// user-interface thread's: that one stays attached for the life of the program.
class Asr_queue_reader_guard {
public:
    explicit Asr_queue_reader_guard(Asr_queue_reader& reader);
    ~Asr_queue_reader_guard() { release(); }
    Asr_queue_reader_guard(const Asr_queue_reader_guard&) = delete;
    Asr_queue_reader_guard& operator=(const Asr_queue_reader_guard&) = delete;

    void release();
    bool attached() const noexcept { return m_attached; }

private:
    Asr_queue_reader& m_reader;
    bool m_attached = false;
};

class Asr_message_list {
public:
    Asr_message_list() = default;
    ~Asr_message_list();
    Asr_message_list(const Asr_message_list&) = delete;
    Asr_message_list& operator=(const Asr_message_list&) = delete;

    // Posts a message, or a chain linked through `older`, to receiver n; the caller has set its class
    // and sender bits. False (and the message deleted) when receiver n has no reader attached.
    bool post(Asr_message* message, int receiver);
    // Links a chain for every reader of receiver n at once (the stop message): its reference count
    // and readers needed become the number of those readers. False (message deleted) when none.
    bool post_to_all(Asr_message* message, int receiver);
    // Posts a message, or a chain linked through `older`, for every reader of the queue: each message
    // keeps its class bits, gains the sender bit of `from` (the calling thread's reader when null, the
    // user-interface thread's bit when that thread reads nothing) and every receiver bit; its reference
    // count and readers needed become the number of readers, and waiting readers are woken. Answers
    // that number; with no reader the chain is deleted at once and the answer is 0.
    static int post_and_wake(Asr_message_list& queue, Asr_message* message,
                             const Asr_queue_reader* from = nullptr);
    // Puts a stop at the head for every reader but the user-interface thread's (none when it reads
    // alone).
    void post_stop(std::uint32_t mask);
    // Puts the end marker at the head: every scan that reaches it ends.
    void post_end();
    // Drops every stop and end marker (the threads they were for have gone).
    void remove_markers();

    // One scan by the take rule; with `take`, the message found is handed over.
    std::int32_t find_next(Asr_message_ptr* out, std::int64_t& last_ticket, std::uint32_t receive_mask,
                           std::int32_t min_code, std::int32_t max_code, bool take);
    std::int32_t wait_take(Asr_message_ptr& out, std::int64_t& last_ticket, std::uint32_t receive_mask,
                           std::int32_t min_code, std::int32_t max_code, std::uint32_t timeout_ms);

    int readers() const noexcept { return m_total.load(); }
    int readers(int receiver) const noexcept {
        return receiver >= 1 && receiver <= 8 ? m_count[receiver].load() : 0;
    }
    std::size_t size() const;

private:
    friend class Asr_queue_reader;
    std::int32_t scan_locked(Asr_message_ptr* out, std::int64_t& last_ticket, std::uint32_t receive_mask,
                             std::int32_t min_code, std::int32_t max_code, bool take);
    // Both with the lock held. Stamps a chain linked through `older` and links it at the head, with no
    // reader check and no wake-up.
    void push_chain_front(Asr_message* chain);
    void unlink(Asr_message* message);
    // A chain no reader will take: each message goes with its last reference.
    static void release_chain(Asr_message* message) noexcept;
    void detach_locked(int receiver, std::int64_t last_ticket, std::int64_t own_last_ticket);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    Asr_message* m_head = nullptr; // newest
    Asr_message* m_tail = nullptr; // oldest
    std::atomic<int> m_total{0};
    std::atomic<int> m_count[9]{};
};

// The queue the user-assistance threads share.
Asr_message_list& assistance_messages();

// The calling thread's attached reader of assistance_messages(), or null.
Asr_queue_reader* current_assistance_reader() noexcept;
