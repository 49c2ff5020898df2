#include "document/message_tickets.h"

std::atomic<std::int32_t> message_ticket_counter{0};

std::int32_t take_message_ticket(std::atomic<std::int32_t>& counter) noexcept {
    std::int32_t current = counter.load(std::memory_order_relaxed);
    for (;;) {
        const std::int32_t ticket = current < 0 || current >= last_message_ticket ? 0 : current;
        if (counter.compare_exchange_weak(current, ticket + 1))
            return ticket;
    }
}
