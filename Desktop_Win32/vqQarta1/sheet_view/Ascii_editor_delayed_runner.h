// Starts the in-place cell editor a moment after a click, so that a double click or a drag can still
// cancel it. Arming queues an assistance message that the assistant thread holds for the delay and then
// hands to the user-interface thread, which calls the runner back; a key press, the loss of the focus
// or a click forwarded from a popup cancels it first. Without a running assistant thread the message
// is dropped at once and the click starts no editor. The table is held weakly: a table closed in
// between is skipped.
#pragma once

#include "vqcore/update_request.h"
#include "vqcore/vq_string.h"
#include "win32/win32_types.h"

#include <atomic>
#include <cstdint>
#include <memory>

class Spreadsheet_table;

class Ascii_editor_delayed_runner final : public User_assistance_interface {
public:
    static constexpr std::uint32_t click_delay_ms = 500;
    // Edit flags: put the caret at the press point.
    static constexpr std::uint32_t caret_at_point = 8;

    static Ascii_editor_delayed_runner& instance();

    // Cancels the pending request and queues a new one that fires after the delay.
    void arm(std::uint32_t delay_ms, const std::weak_ptr<Spreadsheet_table*>& table, std::int32_t column,
             std::int32_t row, const vq_string& start_text, std::uint32_t flags, POINT point);
    // The pending request fires inactive: nothing else changes.
    void cancel() noexcept;
    // Whether a request is queued and still active.
    bool is_armed() const noexcept { return m_active && m_active->load() != 0; }
    std::uint32_t request_count() const noexcept { return m_counter; }

    // The queued message calls this on the user-interface thread once the delay has passed: the current
    // request forgets its message; an active one starts the edit. Answers 1 when an edit started.
    long perform_action(long request, long active) override;

private:
    Ascii_editor_delayed_runner() = default;

    std::weak_ptr<Spreadsheet_table*> m_table;
    std::int32_t m_column = -1, m_row = -1;
    vq_string m_start_text;
    std::uint32_t m_flags = 0;
    POINT m_point{0, 0};
    std::uint32_t m_counter = 0;
    // The active word of the pending message, shared with it (null: none pending).
    std::shared_ptr<std::atomic<long>> m_active;
};
