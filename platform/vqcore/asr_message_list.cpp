#include "vqcore/asr_message_list.h"

#include <algorithm>

namespace {
std::atomic<std::uint64_t> g_nextTicket{0};
thread_local Asr_queue_reader* t_assistanceReader = nullptr;

bool code_in_bounds(std::int32_t code, std::int32_t min_code, std::int32_t max_code) noexcept {
    return (min_code == 0 || code >= min_code) && (max_code == 0 || code <= max_code);
}

bool addressed_to(std::uint32_t mask, std::uint32_t receive_mask) noexcept {
    const std::uint32_t common = mask & receive_mask;
    return (common & asr::class_bits) && (common & asr::sender_bits) && (common & asr::receiver_bits);
}
} // namespace

void set_next_message_ticket(std::uint64_t ticket) noexcept {
    g_nextTicket.store(ticket, std::memory_order_relaxed);
}

std::uint64_t next_message_ticket() noexcept {
    return g_nextTicket.fetch_add(1, std::memory_order_relaxed);
}

Asr_message::Asr_message(std::int32_t code, std::uint32_t mask) noexcept
    : mask(mask), created(std::chrono::steady_clock::now()), code(code) {}

Asr_message::Asr_message(std::int32_t code, std::uint32_t mask, std::string text)
    : mask(mask), created(std::chrono::steady_clock::now()), code(code), text(std::move(text)) {}

Asr_message::~Asr_message() = default;

void Asr_message::release() noexcept {
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) <= 1)
        delete this;
}

Asr_message* Asr_message::get_chain_tail() noexcept {
    Asr_message* m = this;
    while (m->older)
        m = m->older;
    return m;
}

Asr_message_list& assistance_messages() {
    static Asr_message_list queue;
    return queue;
}

Asr_queue_reader* current_assistance_reader() noexcept {
    return t_assistanceReader;
}

void Asr_message_list::release_chain(Asr_message* message) noexcept {
    for (Asr_message* p = message; p;) {
        Asr_message* older = p->older;
        p->older = p->newer = nullptr;
        p->m_refs.store(1, std::memory_order_relaxed);
        p->release();
        p = older;
    }
}

Asr_message_list::~Asr_message_list() {
    while (m_tail) {
        Asr_message* m = m_tail;
        unlink(m);
        m->release();
    }
}

std::size_t Asr_message_list::size() const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::size_t n = 0;
    for (Asr_message* m = m_tail; m; m = m->newer)
        ++n;
    return n;
}

void Asr_message_list::push_chain_front(Asr_message* m) {
    // Tickets rise from the chain's oldest message to its newest.
    // Callers link chains through `older` only.
    m->newer = nullptr;
    for (Asr_message* p = m; p->older; p = p->older)
        p->older->newer = p;
    Asr_message* t = m->get_chain_tail();
    for (Asr_message* p = t; p; p = p->newer)
        p->ticket = next_message_ticket();
    t->older = m_head;
    if (m_head)
        m_head->newer = t;
    m_head = m;
    if (!m_tail)
        m_tail = t;
}

void Asr_message_list::unlink(Asr_message* m) {
    if (m->older)
        m->older->newer = m->newer;
    else
        m_tail = m->newer;
    if (m->newer)
        m->newer->older = m->older;
    else
        m_head = m->older;
    m->older = m->newer = nullptr;
}

bool Asr_message_list::post(Asr_message* message, int receiver) {
    if (!message)
        return false;
    const std::uint32_t bit = asr::receiver_bit(receiver);
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (bit && readers(receiver) >= 1) {
            for (Asr_message* p = message; p; p = p->older) {
                p->mask |= bit;
                p->readers_done = 0;
                p->readers_needed = 1;
                p->m_refs.store(1, std::memory_order_relaxed);
            }
            push_chain_front(message);
            lock.unlock();
            m_wake.notify_all();
            return true;
        }
    }
    // Nobody reads for that receiver: the chain goes at once.
    release_chain(message);
    return false;
}

bool Asr_message_list::post_to_all(Asr_message* message, int receiver) {
    if (!message)
        return false;
    std::unique_lock<std::mutex> lock(m_lock);
    const int n = readers(receiver);
    const std::uint32_t bit = asr::receiver_bit(receiver);
    if (!bit || n < 1) {
        lock.unlock();
        message->m_refs.store(1, std::memory_order_relaxed);
        message->release();
        return false;
    }
    message->older = nullptr;
    message->mask |= bit;
    message->readers_done = 0;
    message->readers_needed = static_cast<std::uint8_t>(std::min(n, 255));
    message->m_refs.store(n, std::memory_order_relaxed);
    push_chain_front(message);
    lock.unlock();
    m_wake.notify_all();
    return true;
}

int Asr_message_list::post_and_wake(Asr_message_list& queue, Asr_message* message,
                                    const Asr_queue_reader* from) {
    if (!message)
        return 0;
    if (!from) {
        const Asr_queue_reader* own = current_assistance_reader();
        from = own && &own->queue() == &queue ? own : nullptr;
    }
    const std::uint32_t sender = from ? from->own_sender_bit() : asr::sender_bit(asr::ui);
    for (Asr_message* p = message; p; p = p->older) {
        p->mask = (p->mask & asr::class_bits) | sender | asr::receiver_bits;
        p->readers_done = 0;
    }
    std::unique_lock<std::mutex> lock(queue.m_lock);
    const int n = queue.m_total.load();
    if (n < 1) {
        lock.unlock();
        release_chain(message);
        return 0;
    }
    for (Asr_message* p = message; p; p = p->older) {
        p->readers_needed = static_cast<std::uint8_t>(std::min(n, 255));
        p->m_refs.store(n, std::memory_order_relaxed);
    }
    queue.push_chain_front(message);
    lock.unlock();
    // Every reader waits on the queue's one condition: all of them look again, and each takes its copy.
    queue.m_wake.notify_all();
    return n;
}

void Asr_message_list::post_stop(std::uint32_t mask) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_total.load() < 2)
            return;
        auto* marker = new Asr_message(asr::stop, mask);
        marker->m_refs.store(1, std::memory_order_relaxed);
        push_chain_front(marker);
    }
    m_wake.notify_all();
}

void Asr_message_list::post_end() {
    auto* marker = new Asr_message(asr::end, 0xFFFFFFFFu);
    marker->m_refs.store(1, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        push_chain_front(marker);
    }
    m_wake.notify_all();
}

void Asr_message_list::remove_markers() {
    std::lock_guard<std::mutex> lock(m_lock);
    for (Asr_message* m = m_tail; m;) {
        Asr_message* next = m->newer;
        if (m->code == asr::stop || m->code == asr::end) {
            unlink(m);
            delete m; // markers are the queue's alone, whatever count they were posted with
        }
        m = next;
    }
}

std::int32_t Asr_message_list::scan_locked(Asr_message_ptr* out, std::int64_t& last_ticket,
                                           std::uint32_t receive_mask, std::int32_t min_code,
                                           std::int32_t max_code, bool take) {
    const std::uint32_t receiver_byte = receive_mask & asr::receiver_bits;
    for (Asr_message* m = m_tail; m;) {
        Asr_message* next = m->newer;
        if (m->code == asr::end)
            return asr::ended;
        if (m->code == asr::stop) {
            if (receiver_byte != 0 && receiver_byte != asr::receiver_bit(asr::ui) && m->mask != 0)
                return asr::stopped;
            // The user-interface thread steps over it, and clears it away once it reads alone.
            if (m_total.load() == 1) {
                unlink(m);
                delete m;
            }
            m = next;
            continue;
        }
        if (addressed_to(m->mask, receive_mask) && code_in_bounds(m->code, min_code, max_code) &&
            static_cast<std::int64_t>(m->ticket) > last_ticket) {
            if (take) {
                if (++m->readers_done >= m->readers_needed)
                    unlink(m);
                // A take bounded by codes leaves older messages of other codes behind: the reader
                // must still see them, so only an unbounded take moves its last ticket on.
                if (min_code == 0 && max_code == 0)
                    last_ticket = static_cast<std::int64_t>(m->ticket);
                if (out)
                    out->reset(m);
            }
            return asr::found;
        }
        m = next;
    }
    return asr::nothing;
}

std::int32_t Asr_message_list::find_next(Asr_message_ptr* out, std::int64_t& last_ticket,
                                         std::uint32_t receive_mask, std::int32_t min_code,
                                         std::int32_t max_code, bool take) {
    std::lock_guard<std::mutex> lock(m_lock);
    return scan_locked(out, last_ticket, receive_mask, min_code, max_code, take);
}

std::int32_t Asr_message_list::wait_take(Asr_message_ptr& out, std::int64_t& last_ticket,
                                         std::uint32_t receive_mask, std::int32_t min_code,
                                         std::int32_t max_code, std::uint32_t timeout_ms) {
    std::unique_lock<std::mutex> lock(m_lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const std::int32_t result = scan_locked(&out, last_ticket, receive_mask, min_code, max_code, true);
        if (result != asr::nothing)
            return result;
        if (timeout_ms == asr::infinite)
            m_wake.wait(lock);
        else if (timeout_ms == 0 || m_wake.wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last look: a post may have come just as the time ran out.
            const std::int32_t last = scan_locked(&out, last_ticket, receive_mask, min_code, max_code, true);
            return last != asr::nothing ? last : asr::timed_out;
        }
    }
}

void Asr_message_list::detach_locked(int receiver, std::int64_t last_ticket, std::int64_t own_last_ticket) {
    const std::uint32_t bit = asr::receiver_bit(receiver);
    for (Asr_message* m = m_tail; m;) {
        Asr_message* next = m->newer;
        if (m->code != asr::end && m->code != asr::stop && (m->mask & bit)) {
            if (m->readers_needed > 1) {
                // A message for every reader: the one leaving gives up its share of what it has not
                // read, and what it has read stays for the others.
                if (static_cast<std::int64_t>(m->ticket) > own_last_ticket) {
                    if (++m->readers_done >= m->readers_needed)
                        unlink(m);
                    m->release();
                }
            } else if (static_cast<std::int64_t>(m->ticket) > last_ticket &&
                       ++m->readers_done >= m->readers_needed) {
                unlink(m);
                m->release();
            }
        }
        m = next;
    }
}

Asr_queue_reader::Asr_queue_reader(Asr_message_list& queue, int receiver) noexcept
    : m_queue(queue), m_n(receiver) {}

Asr_queue_reader::~Asr_queue_reader() {
    if (attached())
        detach();
}

void Asr_queue_reader::attach() {
    if (attached())
        return;
    {
        std::lock_guard<std::mutex> lock(m_queue.m_lock);
        m_queue.m_total.fetch_add(1);
        if (m_n >= 1 && m_n <= 8)
            m_queue.m_count[m_n].fetch_add(1);
        m_last = asr::attached_ticket;
    }
    if (&m_queue == &assistance_messages())
        t_assistanceReader = this;
}

void Asr_queue_reader::detach() {
    if (!attached())
        return;
    if (t_assistanceReader == this)
        t_assistanceReader = nullptr;
    std::lock_guard<std::mutex> lock(m_queue.m_lock);
    m_queue.m_total.fetch_sub(1);
    if (m_n >= 1 && m_n <= 8)
        m_queue.m_count[m_n].fetch_sub(1);
    // With no reader of this receiver left, nobody else would ever take what waits for it.
    m_queue.detach_locked(m_n, m_queue.readers(m_n) == 0 ? asr::attached_ticket : m_last, m_last);
    m_last = asr::detached_ticket;
}

bool Asr_queue_reader::post(Asr_message* message, int receiver) {
    if (!message)
        return false;
    for (Asr_message* p = message; p; p = p->older)
        p->mask = (p->mask & asr::class_bits) | own_sender_bit();
    return m_queue.post(message, receiver);
}

std::int32_t Asr_queue_reader::wait_take(Asr_message_ptr& out, std::uint32_t timeout_ms,
                                         std::int32_t min_code, std::int32_t max_code) {
    if (!attached())
        return asr::ended;
    return m_queue.wait_take(out, m_last, receive_mask(), min_code, max_code, timeout_ms);
}

std::int32_t Asr_queue_reader::take(Asr_message_ptr& out, std::int32_t min_code, std::int32_t max_code) {
    if (!attached())
        return asr::nothing;
    return m_queue.find_next(&out, m_last, receive_mask(), min_code, max_code, true);
}

Asr_queue_reader_guard::Asr_queue_reader_guard(Asr_queue_reader& reader) : m_reader(reader) {
    m_reader.attach();
    m_attached = true;
}

void Asr_queue_reader_guard::release() {
    if (m_attached && m_reader.receiver() != asr::ui)
        m_reader.detach();
    m_attached = false;
}
