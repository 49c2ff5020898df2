#include "sheet_view/Ascii_editor_delayed_runner.h"

#include "sheet_view/Spreadsheet_table.h"

#include "assistance/Animation_job.h"

#include "vqcore/asr_message_list.h"

#include "win32/win32_user.h"

#include <chrono>

namespace {

// The request message: the assistant thread holds it for its delay, then hands it to the
// user-interface thread, where its call reaches the runner with the request's number and active word.
class Asr_assistance_win_message final : public User_assistance::Asr_call_message {
public:
    Asr_assistance_win_message(User_assistance_interface* target, std::uint32_t delay, long request,
                               std::shared_ptr<std::atomic<long>> active)
        : Asr_call_message(asr::member_call, 1 | asr::sender_bit(asr::ui), {}) {
        delay_ms = delay;
        call = [target, request, active = std::move(active)] {
            target->perform_action(request, active->load());
        };
    }
};

} // namespace

Ascii_editor_delayed_runner& Ascii_editor_delayed_runner::instance() {
    static Ascii_editor_delayed_runner runner;
    return runner;
}

void Ascii_editor_delayed_runner::arm(std::uint32_t delay_ms, const std::weak_ptr<Spreadsheet_table*>& table,
                                      std::int32_t column, std::int32_t row, const vq_string& start_text,
                                      std::uint32_t flags, POINT point) {
    m_table = table;
    m_column = column;
    m_row = row;
    m_start_text = start_text;
    m_flags = flags;
    m_point = point;
    cancel();
    m_active.reset();
    auto active = std::make_shared<std::atomic<long>>(1);
    auto* message = new Asr_assistance_win_message(this, delay_ms, static_cast<long>(++m_counter), active);
    // The queue deletes a message nobody reads: then nothing is pending.
    if (assistance_messages().post(message, asr::assistant))
        m_active = std::move(active);
}

void Ascii_editor_delayed_runner::cancel() noexcept {
    if (m_active)
        m_active->store(0);
}

long Ascii_editor_delayed_runner::perform_action(long request, long active) {
    if (static_cast<std::uint32_t>(request) == m_counter)
        m_active.reset();
    if (active == 0)
        return 0;
    const std::shared_ptr<Spreadsheet_table*> table = m_table.lock();
    m_table.reset();
    if (!table || !*table)
        return 0;
    const unsigned flags =
        (m_flags & caret_at_point) != 0 ? Spreadsheet_table::edit_at_point : Spreadsheet_table::edit_select;
    return (*table)->start_cell_edit(m_column, m_row, m_start_text.str(), flags, m_point) ? 1 : 0;
}
