#include "controls/Debugger_source_ctrl.h"

void install_debugger_source_control() {
    CDebuggerWnd::SetSourceControlMaker([]() -> std::unique_ptr<Debugger_source_control> {
        return std::make_unique<Debugger_source_ctrl>();
    });
}
