#include "script_ide/Document_debugger.h"

#include "script_ide/Browse_info.h"
#include "script_ide/CBasicDebugger.h"
#include "script_ide/CDebuggerWnd.h"
#include "script_ide/Script_module_window.h"
#include "script_ide/edit_workspace.h"
#include "script_ide/error_reporters.h"

#include "vqkernel/script_machine.h"

Document_script_debugger::Document_script_debugger(CVQSuperDoc* doc, kernel::script::Script_machine& machine,
                                                   CBasicErrorReporter& reporter)
    : m_interpreter(machine), m_reporter(reporter), m_pDocument(doc),
      m_pEditWorkspace(std::make_shared<CEditWorkspace>()),
      m_pDebugger(std::make_unique<CBasicDebugger>(machine)),
      m_pManager(std::make_unique<CDbgWndManager>(doc, m_pDebugger.get(), &m_interpreter)),
      m_pModuleWindows(std::make_unique<Script_module_windows>(m_interpreter, &m_pDebugger->hooks())) {
    m_pDebugger->SetWndManager(m_pManager.get());
    set_document_edit_workspace(doc, m_pEditWorkspace);
    m_pModuleWindows->document = doc;
}

Document_script_debugger::~Document_script_debugger() {
    if (document_edit_workspace(m_pDocument) == m_pEditWorkspace)
        set_document_edit_workspace(m_pDocument, nullptr);
    m_pModuleWindows.reset();
    m_pDebugger->SetWndManager(nullptr);
    m_pManager.reset();
    m_pDebugger.reset();
}

int Document_script_debugger::load_modules() {
    m_errors.clear();
    const int loaded = load_repository_modules(m_interpreter.machine().ns(), &m_errors);
    for (const std::string& error : m_errors)
        m_reporter.report_text(("Script module not loaded - " + error).c_str());
    return loaded;
}

bool Document_script_debugger::is_exception_debugging_on() const {
    return m_pDebugger->hooks().break_on_error;
}

void Document_script_debugger::set_exception_debugging(bool on) {
    m_pDebugger->hooks().break_on_error = on;
}
