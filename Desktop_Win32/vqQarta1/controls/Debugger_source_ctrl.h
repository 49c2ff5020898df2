// The script debugger window's source control in the program: the multi-line text control, showing the
// window's own script editor and viewer.
#pragma once

#include "controls/CVQEditTextCtrl.h"
#include "script_ide/CDebuggerWnd.h"

class Debugger_source_ctrl final : public CVQEditTextCtrl, public Debugger_source_control {
public:
    Debugger_source_ctrl() = default;

    void SetOwnsEditor(bool on) override { CVQEditTextCtrl::SetOwnsEditor(on); }
    void SetServerNotifyMode(bool enabled, int kind) override {
        CVQEditTextCtrl::SetServerNotifyMode(enabled, kind);
    }
    void SetShowHeader(bool on) override { CVQEditTextCtrl::SetShowHeader(on); }
    void SetDocument(CVQSuperDoc* document) override { CVQEditTextCtrl::SetDocument(document); }
    BOOL CreateEditWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id) override {
        return CVQEditTextCtrl::CreateEditWindow(style, rect, parent, id);
    }
    HWND GetSourceHwnd() const override { return m_hWnd; }
    CTextEditMsgInterface& GetMsgInterface() override { return *this; }
};

// Debugger windows made from now on show their source in this control.
void install_debugger_source_control();
