// A script machine with its interpreter and debugger over a namespace that holds the module "Calc", the
// debugger's windows shown through a window manager of its own: what the debugger's tests run.
#pragma once

#include "script_ide/CBasicDebugger.h"
#include "script_ide/CDebuggerWnd.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include <memory>

struct Debugger_session {
    explicit Debugger_session(const char* module_text)
        : ns(std::make_shared<kernel::script::Script_namespace>()), machine(ns), interpreter(machine),
          debugger(machine), manager(nullptr, &debugger, &interpreter) {
        module = ns->add_module("Calc", module_text);
        debugger.SetWndManager(&manager);
    }
    Debugger_session(const Debugger_session&) = delete;
    Debugger_session& operator=(const Debugger_session&) = delete;

    std::shared_ptr<kernel::script::Script_namespace> ns;
    kernel::script::Script_machine machine;
    Qvm_interpreter interpreter;
    CBasicDebugger debugger;
    CDbgWndManager manager;
    int module = 0;
};
