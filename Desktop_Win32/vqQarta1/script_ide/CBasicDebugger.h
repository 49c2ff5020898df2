// The document's script debugger: the machine's debug hooks shown in a window. The machine sees the
// window only through the two interfaces below: a manager that creates and activates it, and the
// viewer side that shows the source and runs the modal command loop.
#pragma once

#include "vqcore/vq_string.h"
#include "vqkernel/script_debugger.h"
#include "vqkernel/script_value.h"

#include <string>

class CBasicDebugger;

namespace kernel::script {
class Script_machine;
}

class CAbstractDebugViewer {
public:
    virtual ~CAbstractDebugViewer() = default;
    virtual void SetDebugger(CBasicDebugger* debugger) = 0;
    virtual CBasicDebugger* GetDebugger() = 0;
    // A new zero-terminated copy of the source text; the caller frees it.
    virtual char* GetSourceText() = 0;
    virtual void GetWorkspaceName(vq_string& out) = 0;
    // Pumps messages until the user chooses; answers the command code.
    virtual int RunCommandLoop() = 0;
    virtual void SetKernelValue(int value) = 0;
    virtual int GetKernelValue() = 0;
    virtual void RefreshAfterStep() = 0;
    virtual void SetExecutionLine(int line, bool show) = 0;
    virtual void SetWorkspaceName(const vq_string& name) = 0;
    virtual void LoadModuleSource(const vq_string& name, const char* text, int a, int b, int c, int d) = 0;
    virtual void ShowLine(int a, int b, int c) = 0;
    virtual void SetTitle(const vq_string& title) = 0;
    virtual void EndBreak() = 0;
    virtual void RefreshBreakpoints() = 0;
    virtual bool IsModified() = 0;
    virtual void SetModuleCaption(const vq_string& name) = 0;
    virtual bool SaveModuleSource(const vq_string& name) = 0;
    virtual vq_string GetModuleCaption() = 0;
    virtual void FlushSheetRefreshes() = 0;
    virtual void NotifyPosition(const vq_string& name, int a, int b) = 0;
    virtual void LoadText(const vq_string& text, const kernel::script::Value& item,
                          const vq_string& input_code, int module, const vq_string& workspace_name) = 0;
};

class CAbstractDbgWndManager {
public:
    virtual ~CAbstractDbgWndManager() = default;
    virtual bool ActivateForBreak(int reason) = 0;
    virtual int GetReserved() = 0;
    virtual int GetKernelNumber() = 0;
    virtual bool GetKernelFlag() = 0;
    // The window's viewer side, creating the window on first use.
    virtual CAbstractDebugViewer* GetViewer() = 0;
};

class CBasicDebugger {
public:
    // Break reasons given to the manager.
    enum : int { reason_breakpoint = 1, reason_error = 2 };

    // Hooks itself into the machine; the machine must outlive the debugger.
    explicit CBasicDebugger(kernel::script::Script_machine& machine);
    ~CBasicDebugger();
    CBasicDebugger(const CBasicDebugger&) = delete;
    CBasicDebugger& operator=(const CBasicDebugger&) = delete;

    void SetWndManager(CAbstractDbgWndManager* manager) { m_pManager = manager; }
    CAbstractDbgWndManager* GetWndManager() const { return m_pManager; }
    kernel::script::Script_debugger& hooks() { return m_hooks; }
    kernel::script::Script_machine& machine() const { return m_machine; }

    bool disassembly = false;
    bool creating_window = false;
    // Where the machine stands at the current (or last) break; line is one-based, 0 before any break.
    int current_line = 0;
    int current_module = 0;
    vq_string current_module_name;
    // Breaks shown so far.
    int breaks = 0;

private:
    int on_stop(kernel::script::Script_machine& m, const kernel::script::Break_info& info);

    kernel::script::Script_machine& m_machine;
    kernel::script::Script_debugger m_hooks;
    CAbstractDbgWndManager* m_pManager = nullptr;
};

// The debugger's operations for editors and the window, on one machine.
class Qvm_debug_tool {
public:
    explicit Qvm_debug_tool(kernel::script::Script_machine& machine) : m_machine(machine) {}
    // Toggles a breakpoint of a module (one-based line); answers whether one is set afterwards. False
    // with nothing done when the machine has no debugger.
    bool switch_breakpoint(int module, int line, int flags);
    std::string get_module_source_code(int module) const;

private:
    kernel::script::Script_machine& m_machine;
};
