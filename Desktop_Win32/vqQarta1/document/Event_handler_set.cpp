#include "document/Event_handler_set.h"

#include "shell/CMainFrame.h"

#include "mfc/afx_app.h"
#include "vqcore/string_collate.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

#include <algorithm>
#include <chrono>

namespace {

std::uint32_t next_sequence = 0;
bool timer_started = false;
std::function<std::int64_t()> clock_override;

// Seconds between the handler timer's ticks; each tick makes an idle pass.
constexpr unsigned timer_period_ms = 1000;

bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && string_collate_compare(a.c_str(), b.c_str()) == 0;
}

// Where the record with that sequence number is now.
bool locate(std::vector<CEventHandlerInfo>& list, std::uint32_t sequence, std::size_t& index) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [sequence](const CEventHandlerInfo& r) { return r.sequence == sequence; });
    index = static_cast<std::size_t>(it - list.begin());
    return it != list.end();
}

} // namespace

CEventHandlerInfo::CEventHandlerInfo() : last_run(Event_handler_set::Now()) {}

void CEventHandlerInfo::SetScript(std::string new_name, std::string new_script) {
    name = std::move(new_name);
    script = std::move(new_script);
    document_level = true;
}

void CEventHandlerInfo::SetItemScript(std::string new_name, std::string new_script, qItem* new_item) {
    name = std::move(new_name);
    script = std::move(new_script);
    document_level = false;
    item = qItemPtr(new_item);
}

void CEventHandlerInfo::SetSchedule(long count, long seconds, bool new_option,
                                    std::optional<std::int64_t> start, bool while_evaluating) {
    run_count = count;
    interval = seconds;
    option = new_option;
    run_while_evaluating = while_evaluating;
    start_flag = start.has_value();
    start_time = start.value_or(0);
}

void CEventHandlerInfo::Reset() {
    item = qItemPtr();
    run_count = 0;
    interval = 0;
    option = false;
    start_flag = false;
    run_while_evaluating = false;
    document_level = true;
    last_run = Event_handler_set::Now();
}

// ---------------------------------------------------------------------------------------------------

void Event_handler_set::SetClock(std::function<std::int64_t()> clock) {
    clock_override = std::move(clock);
}

std::int64_t Event_handler_set::Now() {
    if (clock_override)
        return clock_override();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool Event_handler_set::IsTimerStarted() noexcept {
    return timer_started;
}

void Event_handler_set::ForgetTimer() noexcept {
    timer_started = false;
}

void Event_handler_set::Add(const CEventHandlerInfo& record) {
    if (record.run_count == 0)
        return;
    if (!record.name.empty())
        RemoveByName(record.name);
    CEventHandlerInfo copy = record;
    copy.sequence = next_sequence++;
    (copy.run_while_evaluating ? m_evaluating : m_idle).push_back(std::move(copy));
    StartTimerIfNeeded();
}

void Event_handler_set::StartTimerIfNeeded() {
    if (timer_started || IsEmpty())
        return;
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (frame == nullptr || frame->GetSafeHwnd() == nullptr)
        return;
    frame->SetIdleTimer(true, timer_period_ms);
    timer_started = true;
}

void Event_handler_set::RemoveByName(const std::string& name) {
    for (auto* list : {&m_idle, &m_evaluating})
        std::erase_if(*list, [&name](const CEventHandlerInfo& r) { return same_name(r.name, name); });
}

bool Event_handler_set::script_is_running() const {
    if (m_evaluating_probe)
        return m_evaluating_probe();
    Qvm_interpreter* vm = m_pDocument != nullptr ? m_pDocument->GetBasicInterpreter() : nullptr;
    return vm != nullptr && !vm->IsEvalStackEmpty();
}

void Event_handler_set::Dispatch() {
    if (m_bBusy)
        return;
    m_bBusy = true;
    dispatch_array(true);
    if (!script_is_running())
        dispatch_array(false);
    m_bBusy = false;
}

void Event_handler_set::dispatch_array(bool while_evaluating) {
    // Scripts may add or remove handlers: walk the handlers as they were when the pass began.
    auto& list = while_evaluating ? m_evaluating : m_idle;
    std::vector<std::uint32_t> sequences;
    sequences.reserve(list.size());
    for (const auto& r : list)
        sequences.push_back(r.sequence);
    for (std::uint32_t sequence : sequences) {
        std::size_t index = 0;
        if (!locate(list, sequence, index))
            continue;
        if (Now() - list[index].last_run >= list[index].interval)
            RunHandler(index, while_evaluating);
    }
}

void Event_handler_set::run_script(const CEventHandlerInfo& record, bool& item_gone) {
    if (!record.document_level && (!record.item || record.item->is_deleted())) {
        item_gone = true;
        return;
    }
    if (m_runner) {
        m_runner(record);
        return;
    }
    // The result is dropped; a failing script stays registered.
    try {
        if (record.document_level) {
            // Statements on the document, with no item bound.
            Qvm_interpreter* vm = m_pDocument != nullptr ? m_pDocument->GetBasicInterpreter() : nullptr;
            if (vm != nullptr) {
                const kernel::script::Value self = vm->GetSelfRef();
                vm->SetSelfRef(kernel::script::Value());
                kernel::script::Value result;
                vm->Evaluate(result, record.script, VM_EXECUTE);
                vm->SetSelfRef(self);
            }
        } else {
            Qarta_vm_commander commander;
            commander.evaluate(
                record.script,
                kernel::script::Value::from_object(kernel::binding::item_object(record.item.get())),
                VM_EXECUTE, 1);
        }
    } catch (...) {
    }
}

bool Event_handler_set::RunHandler(std::size_t index, bool while_evaluating) {
    auto& chosen = while_evaluating ? m_evaluating : m_idle;
    if (index >= chosen.size())
        return false;
    const std::int64_t now = Now();
    // The record may move or go while its script runs: work on a copy, find it again by number.
    const CEventHandlerInfo record = chosen[index];
    if (record.start_flag && now < record.start_time)
        return false;
    chosen[index].last_run = now;
    bool item_gone = false;
    run_script(record, item_gone);

    std::vector<CEventHandlerInfo>* where = &m_idle;
    std::size_t at = 0;
    if (!locate(m_idle, record.sequence, at)) {
        where = &m_evaluating;
        if (!locate(m_evaluating, record.sequence, at))
            return false;
    }
    CEventHandlerInfo& live = (*where)[at];
    live.last_run = Now();
    if (live.run_count > 0)
        --live.run_count;
    if (live.run_count != 0 && !item_gone)
        return false;
    where->erase(where->begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}
