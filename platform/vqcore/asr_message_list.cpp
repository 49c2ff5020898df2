#include "vqcore/asr_message_list.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<std::uint32_t> g_nextTicket{0};
} // namespace

std::uint32_t next_message_ticket() noexcept {
    // One compare-exchange both hands out the ticket and starts again after the last one, so two
    // threads at the wrap never both reset the counter or get the same ticket.
    std::uint32_t current = g_nextTicket.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint32_t next = current >= last_message_ticket ? 0 : current + 1;
        if (g_nextTicket.compare_exchange_weak(current, next, std::memory_order_relaxed))
            return current > last_message_ticket ? 0 : current;
    }
}

void set_next_message_ticket(std::uint32_t ticket) noexcept {
    g_nextTicket.store(std::min(ticket, last_message_ticket), std::memory_order_relaxed);
}

std::shared_ptr<Asr_message_list::Reader> Asr_message_list::add_reader() {
    auto reader = std::make_shared<Reader>();
    std::lock_guard<std::mutex> lock(m_lock);
    m_readers.push_back(reader);
    return reader;
}

void Asr_message_list::remove_reader(const std::shared_ptr<Reader>& reader) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = std::find(m_readers.begin(), m_readers.end(), reader);
    if (it == m_readers.end())
        return;
    std::shared_ptr<Asr_message> taken;
    while (!reader->m_pending.empty())
        take_locked(*reader, taken);
    std::erase(m_waiting, reader.get());
    m_readers.erase(it);
}

std::size_t Asr_message_list::reader_count() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_readers.size();
}

int Asr_message_list::post_and_wake(std::vector<std::shared_ptr<Asr_message>> chain) {
    std::erase(chain, nullptr);
    for (const auto& message : chain) {
        message->flags = (message->flags & 0xFFFFu) | m_receiverBits | Asr_message::posted_bits;
        message->delivered = false;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    const int readers = static_cast<int>(m_readers.size());
    if (readers == 0 || chain.empty())
        return 0; // nobody reads: the messages go with the chain
    // The last message of the chain gets the first ticket, each one before it the next.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->ticket = next_message_ticket();
    for (const auto& message : chain) {
        message->readers_left = readers;
        for (const auto& reader : m_readers)
            reader->m_pending.push_back(message);
    }
    wake_next_locked();
    return readers;
}

std::shared_ptr<Asr_message> Asr_message_list::read(Reader& reader, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_lock);
    std::shared_ptr<Asr_message> message;
    if (reader.m_pending.empty()) {
        reader.m_signalled = false;
        m_waiting.push_back(&reader);
        reader.m_event.wait_for(lock, timeout, [&] { return reader.m_signalled; });
        std::erase(m_waiting, &reader);
    }
    if (!reader.m_pending.empty())
        take_locked(reader, message);
    // Another waiting reader with something to read is woken in turn.
    wake_next_locked();
    return message;
}

void Asr_message_list::take_locked(Reader& reader, std::shared_ptr<Asr_message>& out) {
    out = std::move(reader.m_pending.front());
    reader.m_pending.pop_front();
    if (--out->readers_left == 0)
        out->delivered = true;
}

void Asr_message_list::wake_next_locked() {
    const auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                 [](const Reader* r) { return !r->m_pending.empty() && !r->m_signalled; });
    if (it == m_waiting.end())
        return;
    Reader* reader = *it;
    m_waiting.erase(it);
    reader->m_signalled = true;
    reader->m_event.notify_one();
}
