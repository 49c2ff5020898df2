#include "script_ide/CBasicDebugger.h"

#include "vqkernel/script_machine.h"

#include <algorithm>
#include <mutex>
#include <vector>

using kernel::script::Break_info;
using kernel::script::Script_debugger;
using kernel::script::Script_machine;

namespace {

// Every live debugger, oldest first. When the one hooked into a machine goes, the newest other one of
// the same machine takes the hook, so that closing a second document leaves the first one debuggable
// and no machine keeps a debugger that is gone.
std::mutex live_lock;
std::vector<CBasicDebugger*>& live_debuggers() {
    static std::vector<CBasicDebugger*> live;
    return live;
}

} // namespace

CBasicDebugger::CBasicDebugger(Script_machine& machine) : m_machine(machine) {
    m_hooks.viewer = [this](Script_machine& m, const Break_info& info) { return on_stop(m, info); };
    std::lock_guard<std::mutex> lock(live_lock);
    live_debuggers().push_back(this);
    m_machine.debugger = &m_hooks;
}

CBasicDebugger::~CBasicDebugger() {
    std::lock_guard<std::mutex> lock(live_lock);
    auto& live = live_debuggers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (m_machine.debugger != &m_hooks)
        return;
    m_machine.debugger = nullptr;
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if (&(*it)->m_machine == &m_machine) {
            m_machine.debugger = &(*it)->m_hooks;
            break;
        }
}

int CBasicDebugger::on_stop(Script_machine& m, const Break_info& info) {
    current_line = info.line;
    current_module = info.module;
    current_module_name = vq_string(m.ns().module_name(info.module));
    ++breaks;
    if (!m_pManager)
        return Script_debugger::cmd_go;
    m_pManager->ActivateForBreak(info.on_error ? reason_error : reason_breakpoint);
    CAbstractDebugViewer* viewer = m_pManager->GetViewer();
    if (!viewer)
        return Script_debugger::cmd_go;
    // The source is loaded at every stop: ending a break clears the editor's module, and the stop may
    // be in another module than the last one.
    const std::string name = m.ns().module_name(info.module);
    viewer->LoadText(vq_string(m.ns().module_source(info.module)), kernel::script::Value(), vq_string(),
                     info.module, vq_string("Module:" + name));
    viewer->SetKernelValue(info.module);
    viewer->SetModuleCaption(vq_string(name.empty() ? std::string("<text>") : name));
    if (info.on_error)
        viewer->SetTitle(vq_string("Debugger window - " + info.error_text));
    viewer->SetExecutionLine(info.line - 1, true);
    viewer->RefreshBreakpoints();
    int command = viewer->RunCommandLoop();
    viewer->SetExecutionLine(-1, false);
    if (command == 0)
        command = Script_debugger::cmd_go; // no window to ask: the script goes on
    // A step keeps the window up for the next stop (hiding and showing it would flicker and lose the
    // keyboard); the window ends the break itself once the script is no longer running.
    if (command == Script_debugger::cmd_go)
        viewer->EndBreak();
    return command;
}

bool Qvm_debug_tool::switch_breakpoint(int module, int line, int flags) {
    if (!m_machine.debugger)
        return false;
    return m_machine.debugger->switch_breakpoint(module, line, flags);
}

std::string Qvm_debug_tool::get_module_source_code(int module) const {
    return m_machine.ns().module_source(module);
}
