// Work that scripts, the kernel and other threads ask the document for through its flags, carried out
// late in idle time when no script runs: closing, committing, saving, editor input and the lock report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CVQSuperDoc;

namespace vqdoc {

// Request flags of the kernel document.
enum : std::uint32_t {
    late_close_application = 0x80000,
    late_commit_transaction = 0x200,
    late_save_project = 0x1,
    late_kept_around_save = 0x800,
    late_cleared_each_pass = 0x2,
    late_toggle_lock_report = 0x10000000,
};

// Idle developer actions of the kernel document.
enum : unsigned {
    idle_commit_input = 1,
    idle_commit_input_2 = 2,
    idle_action_4 = 4,
};

extern const char* const lock_report_failure_head;
extern const char* const lock_report_failure_tail;

struct Late_idle_hooks;

class Late_idle {
public:
    // The lock report: while it is on the kernel runs in debug mode and writes the file.
    class Lock_report {
    public:
        using Message_box = std::function<int(const std::string& text, unsigned type)>;
        void set_file_name(std::string name) { m_strFileName = std::move(name); }
        const std::string& file_name() const noexcept { return m_strFileName; }
        bool is_on() const noexcept { return m_bOn; }
        // Off when on. On when off and the file can be opened for appending; an unwritable name is told
        // and the report stays off. An empty name does nothing.
        void toggle(CVQSuperDoc& doc, const Message_box& message_box);

    private:
        std::string m_strFileName;
        bool m_bOn = false;
    };

    Lock_report& lock_report() noexcept { return m_report; }
    const Lock_report& lock_report() const noexcept { return m_report; }

    // One pass. Requests that need the script machine wait while a script runs or the debugger holds
    // it; the others run every pass.
    void run(CVQSuperDoc& doc, const Late_idle_hooks& hooks);

private:
    Lock_report m_report;
};

// What the document lends the late-idle pass.
struct Late_idle_hooks {
    std::function<void()> post_close; // WM_CLOSE to the main window
    std::function<void()> run_file_daemons;
    std::function<void()> save_project; // the framework's file save
    std::function<void()> commit_editor_input;
    std::function<void()> invalidate_spreadsheets;
    std::function<void()> base_late_idle;
    Late_idle::Lock_report::Message_box message_box;
};

} // namespace vqdoc
