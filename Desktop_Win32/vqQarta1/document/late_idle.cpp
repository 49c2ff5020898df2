#include "document/late_idle.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"

#include <cstdio>

namespace vqdoc {

const char* const lock_report_failure_head = "Can't create file for locking report: '";
const char* const lock_report_failure_tail = "'.\nRun system.StartReportLocks again with valid file name.";

void Late_idle::Lock_report::toggle(CVQSuperDoc& doc, const Message_box& message_box) {
    if (m_bOn) {
        doc.SetDebugMode(false);
        m_bOn = false;
        return;
    }
    if (m_strFileName.empty())
        return;
    std::FILE* file = std::fopen(m_strFileName.c_str(), "a+");
    if (file == nullptr) {
        constexpr unsigned stop_icon = 0x10;
        if (message_box)
            message_box(lock_report_failure_head + m_strFileName + lock_report_failure_tail, stop_icon);
        return;
    }
    std::fclose(file);
    if (!doc.GetDebugMode())
        doc.SetDebugMode(true);
    m_bOn = true;
}

void Late_idle::run(CVQSuperDoc& doc, const Late_idle_hooks& hooks) {
    Qvm_interpreter* vm = doc.GetBasicInterpreter();
    const bool stack_empty = vm == nullptr || vm->IsEvalStackEmpty();
    const bool machine_free = stack_empty && (vm == nullptr || !vm->IsDebugModeLocked());

    // The flag stays: the close is asked again until the window goes.
    if (machine_free && doc.IsFlagSet(late_close_application) && hooks.post_close)
        hooks.post_close();
    if (hooks.run_file_daemons)
        hooks.run_file_daemons();
    if (machine_free && doc.IsFlagSet(late_commit_transaction)) {
        doc.SetFlag(late_commit_transaction, false);
        qThread* thread = doc.GetCallingThread();
        if (thread != nullptr && thread->has_open_transaction())
            thread->commit_transaction(0, 0, 0);
    }
    if (machine_free && doc.IsFlagSet(late_save_project)) {
        doc.SetFlag(late_save_project, false);
        const bool kept = doc.IsFlagSet(late_kept_around_save);
        doc.SetFlag(late_kept_around_save, false);
        if (hooks.save_project)
            hooks.save_project();
        doc.SetFlag(late_kept_around_save, kept);
    }
    doc.SetFlag(late_cleared_each_pass, false);

    for (unsigned action : {idle_commit_input, idle_commit_input_2})
        if (doc.IsIdleDeveloperActionSet(action)) {
            if (hooks.commit_editor_input)
                hooks.commit_editor_input();
            doc.SetIdleDeveloperAction(action, false);
        }
    doc.SetIdleDeveloperAction(idle_action_4, false);

    if (hooks.invalidate_spreadsheets)
        hooks.invalidate_spreadsheets();
    if (hooks.base_late_idle)
        hooks.base_late_idle();

    if (stack_empty && doc.IsFlagSet(late_toggle_lock_report)) {
        doc.SetFlag(late_toggle_lock_report, false);
        m_report.toggle(doc, hooks.message_box);
    }
}

} // namespace vqdoc
