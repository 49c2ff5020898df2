// Script event handlers: pieces of script that run later and repeatedly, every so many seconds, a
// number of times or without end, on the document or on one item while it exists. The document's
// idle processing runs the due ones.
#pragma once

#include "vqkernel/qItem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CVQSuperDoc;

class CEventHandlerInfo {
public:
    CEventHandlerInfo();

    // A handler on the document as a whole.
    void SetScript(std::string name, std::string script);
    // A handler on one item, for as long as the item exists.
    void SetItemScript(std::string name, std::string script, qItem* item);
    // A negative run count never runs out. Without a start time the first run is one interval after
    // the registration.
    void SetSchedule(long run_count, long interval, bool option, std::optional<std::int64_t> start,
                     bool run_while_evaluating);
    void Reset();

    std::string name;
    std::string script;
    bool run_while_evaluating = false;
    qItemPtr item;
    bool start_flag = false;
    std::int64_t start_time = 0; // seconds since the epoch
    long run_count = 0;
    long interval = 0; // seconds
    bool option = false;
    bool document_level = true;
    std::int64_t last_run = 0; // milliseconds since the epoch: an interval is whole, not cut to the second
    std::uint32_t sequence = 0;
};

class Event_handler_set {
public:
    // What runs a handler's script; it may add or remove handlers of the set.
    using Runner = std::function<void(const CEventHandlerInfo&)>;

    explicit Event_handler_set(CVQSuperDoc* document) : m_pDocument(document) {}

    // A copy of the record; a named one replaces the handlers of that name. A run count of 0 adds
    // nothing.
    void Add(const CEventHandlerInfo& record);
    void RemoveByName(const std::string& name);
    // Runs the due handlers; a dispatch started from inside a handler's script returns at once.
    void Dispatch();
    // Runs one handler of the chosen array; true when it removed the handler.
    bool RunHandler(std::size_t index, bool while_evaluating);
    bool IsEmpty() const noexcept { return m_idle.empty() && m_evaluating.empty(); }
    // Keeps idle passes coming (once per run of the program) while handlers exist.
    void StartTimerIfNeeded();

    std::size_t GetCount(bool while_evaluating) const noexcept {
        return (while_evaluating ? m_evaluating : m_idle).size();
    }
    const CEventHandlerInfo& GetAt(std::size_t index, bool while_evaluating) const {
        return (while_evaluating ? m_evaluating : m_idle)[index];
    }

    // Stand-ins for the clock, the script runner and the interpreter's busy state.
    void SetRunner(Runner runner) { m_runner = std::move(runner); }
    void SetEvaluatingProbe(std::function<bool()> probe) { m_evaluating_probe = std::move(probe); }
    static void SetClock(std::function<std::int64_t()> clock);
    static std::int64_t Now();
    static std::int64_t NowMs();
    // Whether the handler timer was started in this run of the program.
    static bool IsTimerStarted() noexcept;
    static void ForgetTimer() noexcept;

    // The system object's operations: RegisterEventHandler, RegisterItemEventHandler and
    // UnregisterEventHandler, acting on the handlers of the calling script's project document.
    static void InstallScriptOperations();

private:
    void run_script(const CEventHandlerInfo& record, bool& item_gone);
    bool script_is_running() const;
    void dispatch_array(bool while_evaluating);

    CVQSuperDoc* m_pDocument;
    bool m_bBusy = false;
    std::vector<CEventHandlerInfo> m_idle;       // run only while no script is evaluated
    std::vector<CEventHandlerInfo> m_evaluating; // may run while a script is evaluated
    Runner m_runner;
    std::function<bool()> m_evaluating_probe;
};
