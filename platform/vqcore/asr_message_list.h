// A user-assistance message queue with several readers: every message posted reaches each reader the
// queue had when it was posted, oldest first. A reader with nothing to read waits on its own event;
// a post wakes the first waiting reader, and each woken reader hands the wake-up on to the next one
// that has something to read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct Asr_message {
    enum : std::uint32_t { posted_bits = 0xFF000000u };

    explicit Asr_message(std::uint32_t code = 0, std::uint32_t flags = 0) noexcept
        : code(code), flags(flags) {}

    std::uint32_t code;
    std::uint32_t flags;
    std::uint32_t ticket = 0;
    // Set once every reader has taken the message.
    bool delivered = false;
    int readers_left = 0;
};

// The next ticket of the tickets all queues share: it counts up to 0x0FFFFFFF, then starts again at 0.
std::uint32_t next_message_ticket() noexcept;
inline constexpr std::uint32_t last_message_ticket = 0x0FFFFFFFu;
// Where the shared tickets go on from (a process that keeps its tickets across runs).
void set_next_message_ticket(std::uint32_t ticket) noexcept;

class Asr_message_list {
public:
    class Reader;

    // `receiver_bits` are added to the flags of every message posted here.
    explicit Asr_message_list(std::uint32_t receiver_bits = 0) noexcept : m_receiverBits(receiver_bits) {}
    Asr_message_list(const Asr_message_list&) = delete;
    Asr_message_list& operator=(const Asr_message_list&) = delete;

    std::shared_ptr<Reader> add_reader();
    // The reader takes nothing more; what it had not taken counts as taken.
    void remove_reader(const std::shared_ptr<Reader>& reader);
    std::size_t reader_count() const;

    // Posts a chain of messages (posted in that order) to every reader; the number of readers, 0 when
    // there are none (the messages are then dropped).
    int post_and_wake(std::vector<std::shared_ptr<Asr_message>> chain);
    int post_and_wake(std::shared_ptr<Asr_message> message) {
        return post_and_wake(std::vector{std::move(message)});
    }

    // The reader's oldest message, waiting up to `timeout` for one; null when none came.
    std::shared_ptr<Asr_message> read(Reader& reader, std::chrono::milliseconds timeout);

private:
    void take_locked(Reader& reader, std::shared_ptr<Asr_message>& out);
    void wake_next_locked();

    const std::uint32_t m_receiverBits;
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Reader>> m_readers;
    // Readers waiting in read(), first come first woken.
    std::deque<Reader*> m_waiting;
};

class Asr_message_list::Reader {
public:
    std::size_t pending() const noexcept { return m_pending.size(); }

private:
    friend class Asr_message_list;
    std::deque<std::shared_ptr<Asr_message>> m_pending;
    std::condition_variable m_event;
    bool m_signalled = false;
};
