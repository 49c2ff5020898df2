// Tickets that order the messages posted to the user-assistance queues, from one counter for the
// whole process.
#pragma once

#include <atomic>
#include <cstdint>

// The highest value the counter reaches; the message after it gets ticket 0.
constexpr std::int32_t last_message_ticket = 0x0FFFFFFF;

// The process-wide counter.
extern std::atomic<std::int32_t> message_ticket_counter;

// The next ticket of the counter. Taking it and starting the counter again at its end is one atomic
// step, so no two messages get one ticket and none passes the end, however many threads post at once.
std::int32_t take_message_ticket(std::atomic<std::int32_t>& counter = message_ticket_counter) noexcept;
