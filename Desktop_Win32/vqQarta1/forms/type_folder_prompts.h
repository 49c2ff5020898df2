// The small dialogs the type folders' commands ask with: a name for a folder (the text-entry dialog),
// and (through the type selection dialog) a type to file.
#pragma once

#include "forms/CTypeFolder.h"

#include "mfc/afx_dialog.h"

#include <cstdint>
#include <string>

// A prompt that keeps the application's idle work going while it is open.
class CTypePromptDlg : public CDialog {
public:
    using CDialog::CDialog;

protected:
    afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

namespace type_folders {
// Prompts that ask through the dialogs above, offering the document's types; an empty name counts as no
// answer.
Prompts dialog_prompts(CVQSuperDoc* document);
} // namespace type_folders
