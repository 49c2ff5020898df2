#include "document/Event_handler_set.h"

#include "document/CRureVevDoc.h"
#include "document/Document_host.h"

#include "mfc/afx_app.h"
#include "vqcore/string_collate.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_value.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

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

CEventHandlerInfo::CEventHandlerInfo() : last_run(Event_handler_set::NowMs()) {}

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
    last_run = Event_handler_set::NowMs();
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

std::int64_t Event_handler_set::NowMs() {
    if (clock_override)
        return clock_override() * 1000;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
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
    Document_host* host = Document_host::get();
    if (host == nullptr || !host->set_idle_timer(true, timer_period_ms))
        return;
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
    // Handlers registered before the main window existed (a start-up script) still get their ticks.
    StartTimerIfNeeded();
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
        if (NowMs() - list[index].last_run >= std::int64_t{list[index].interval} * 1000)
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
    const std::int64_t now_ms = NowMs();
    // The record may move or go while its script runs: work on a copy, find it again by number.
    const CEventHandlerInfo record = chosen[index];
    if (record.start_flag && now < record.start_time)
        return false;
    chosen[index].last_run = now_ms;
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
    live.last_run = NowMs();
    if (live.run_count > 0)
        --live.run_count;
    if (live.run_count != 0 && !item_gone)
        return false;
    where->erase(where->begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

// ---- The system object's operations -----------------------------------------------------------------

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;
using kernel::script::Vt;

CRureVevDoc* calling_project_document() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    return thread != nullptr ? dynamic_cast<CRureVevDoc*>(thread->m_pDocument) : nullptr;
}

// Whether the script gave a start other than a date: a non-zero number, numeric text or an object. An
// empty value does not count.
bool start_given(const Value& v) {
    switch (v.type()) {
    case Vt::long_:
    case Vt::boolean:
        return v.raw_long() != 0;
    case Vt::number: {
        // A whole part other than 0; a number beyond any whole one (or none at all) gives no start.
        const double d = v.raw_number();
        return std::isfinite(d) && std::trunc(d) != 0.0;
    }
    case Vt::text:
        return std::atoi(v.raw_text().c_str()) != 0;
    case Vt::item:
        return v.object() != nullptr;
    default:
        return false;
    }
}

const Value& arg(Args args, std::size_t i) {
    static const Value none;
    return i < args.size() ? args[i] : none;
}

// A date the script gave as the start, in seconds since 1970 (the handlers' clock): a kernel date is
// a local wall time in minutes from 1 January 1900.
std::int64_t seconds_of_date(std::int64_t minutes) {
    const std::int64_t from_1970 = minutes - kernel::script::date_minutes(1970, 1, 1);
    std::time_t wall = static_cast<std::time_t>(from_1970 * 60);
    std::tm local{};
    gmtime_r(&wall, &local);
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

// Count, interval, flag, start and second list, from the argument at `first` on.
void set_schedule(CEventHandlerInfo& record, Args args, std::size_t first) {
    std::optional<std::int64_t> start;
    const Value& given = arg(args, first + 3);
    // A date is the moment of the first run; any other start counts from the registration.
    if (given.type() == Vt::date)
        start = seconds_of_date(given.raw_minutes());
    else if (start_given(given))
        start = Event_handler_set::Now();
    record.SetSchedule(kernel::script::to_long(arg(args, first)),
                       kernel::script::to_long(arg(args, first + 1)),
                       kernel::script::to_long(arg(args, first + 2)) != 0, start,
                       kernel::script::to_long(arg(args, first + 4)) != 0);
}

Value register_event_handler(Script_machine&, Args args) {
    CRureVevDoc* doc = calling_project_document();
    if (doc == nullptr)
        return Value::null();
    CEventHandlerInfo record;
    record.SetScript(kernel::script::to_text(arg(args, 0)), kernel::script::to_text(arg(args, 1)));
    set_schedule(record, args, 2);
    doc->GetEventHandlers().Add(record);
    return Value::null();
}

Value register_item_event_handler(Script_machine&, Args args) {
    CRureVevDoc* doc = calling_project_document();
    qItem* item = kernel::binding::object_item(arg(args, 1).object());
    if (doc == nullptr || item == nullptr)
        return Value::null();
    CEventHandlerInfo record;
    record.SetItemScript(kernel::script::to_text(arg(args, 0)), kernel::script::to_text(arg(args, 2)), item);
    set_schedule(record, args, 3);
    doc->GetEventHandlers().Add(record);
    return Value::null();
}

Value unregister_event_handler(Script_machine&, Args args) {
    if (CRureVevDoc* doc = calling_project_document())
        doc->GetEventHandlers().RemoveByName(kernel::script::to_text(arg(args, 0)));
    return Value::null();
}

} // namespace

void Event_handler_set::InstallScriptOperations() {
    auto& system = Script_machine::current().ns().system();
    system.set_function("RegisterEventHandler", register_event_handler, 3, 7);
    system.set_function("RegisterItemEventHandler", register_item_event_handler, 4, 8);
    system.set_function("UnregisterEventHandler", unregister_event_handler, 1, 1);
}
