// The script debugger a project document owns: the kernel's debugger hooked into the document's
// machine, the manager that makes its window on the first break, and the repositories' script modules
// compiled into the machine, so that breakpoints set in a module stop the operations that call it.
#pragma once

#include "vqkernel/script_interpreter.h"

#include <memory>
#include <string>
#include <vector>

class CBasicDebugger;
class CEditWorkspace;
class CBasicErrorReporter;
class CDbgWndManager;
class CVQSuperDoc;
class Script_module_windows;

class Document_script_debugger {
public:
    // On the machine of the document's thread. The debugger keeps an interpreter of its own over it: the
    // document makes its interpreter again with every project it opens. What goes wrong is told to the
    // document's reporter, which outlives the debugger.
    Document_script_debugger(CVQSuperDoc* doc, kernel::script::Script_machine& machine,
                             CBasicErrorReporter& reporter);
    ~Document_script_debugger();
    Document_script_debugger(const Document_script_debugger&) = delete;
    Document_script_debugger& operator=(const Document_script_debugger&) = delete;

    CBasicDebugger& debugger() { return *m_pDebugger; }
    CDbgWndManager& manager() { return *m_pManager; }
    // The windows in which the document's script modules are edited.
    Script_module_windows& module_windows() { return *m_pModuleWindows; }
    // Exception debugging: a script error stops in the debugger.
    bool is_exception_debugging_on() const;
    void set_exception_debugging(bool on);

    // Compiles the script modules of the loaded repositories into the machine's namespace (a module of
    // the same name is replaced, so loading again after a reload is safe). A module that does not
    // compile is left out and told to the reporter; answers how many went in.
    int load_modules();
    // What the last load left out, "Name: message" each.
    const std::vector<std::string>& load_errors() const { return m_errors; }

private:
    Qvm_interpreter m_interpreter;
    CBasicErrorReporter& m_reporter;
    const CVQSuperDoc* m_pDocument;
    // The undo history of the document's editors: module windows, the debugger's source, cell editors.
    std::shared_ptr<CEditWorkspace> m_pEditWorkspace;
    // The window goes before the debugger it shows.
    std::unique_ptr<CBasicDebugger> m_pDebugger;
    std::unique_ptr<CDbgWndManager> m_pManager;
    std::unique_ptr<Script_module_windows> m_pModuleWindows;
    std::vector<std::string> m_errors;
};
