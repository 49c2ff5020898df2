// The control factory's builder of the text and script editor, and the pairing of editors into the two
// panels of a differences view.
#include "forms/CDynControlsBuilder.h"

#include "controls/CVQEditTextCtrl.h"

#include "script_ide/Ascii_editor.h"
#include "script_ide/edit_workspace.h"

#include <memory>

namespace {

// Editors marked as one side of a differences view pair in creation order, across forms: the first
// and second, the third and fourth... The first of a pair waits here for its partner; when its form
// destroys it first, the next paired editor starts a new pair.
struct Editor_pairing {
    int counter = 0;
    CVQEditTextCtrl* waiting = nullptr;
};

Editor_pairing& pairing() {
    static Editor_pairing p;
    return p;
}

} // namespace

int CDynControlsBuilder::GetEditorPairCounter() {
    return pairing().counter;
}

CFitDlgControl* CDynControlsBuilder::GetWaitingPairedEditor() {
    return pairing().waiting;
}

void CDynControlsBuilder::ForgetPairedEditor(const CFitDlgControl* control) {
    if (control != nullptr && pairing().waiting == control) {
        pairing().waiting = nullptr;
        pairing().counter = 0;
    }
}

CFitDlgControl* CDynControlsBuilder::CreateTextEditor(const RECT& rect, const CControlDef& def) {
    enum : std::uint16_t { takes_tab = 0x1, syntax = 0x2, notify = 0x8, header = 0x10, no_commit = 0x20 };
    enum : std::uint32_t { single_line = 0x1, symbol_lines = 0x2, paired = 0x10, extended_header = 0x20 };
    const std::uint16_t options = def.editor_options;
    const std::uint32_t more = def.editor_options_ex;

    std::string document_name = m_currentDialog != nullptr ? m_currentDialog->name : std::string();
    if (document_name.empty())
        document_name = "Document.txt";
    auto editor = std::make_unique<CVQEditTextCtrl>();
    Ascii_editor* text = editor->GetAsciiEditor();
    editor->SetDocumentName(document_name);
    text->set_accepts_tab((options & takes_tab) != 0);
    editor->SetExtendedHeader((more & extended_header) != 0);
    if (options & notify)
        editor->SetServerNotifyMode(true, 1);
    int pair_index = 0;
    if (more & paired) {
        Editor_pairing& p = pairing();
        p.counter = p.counter % 2 + 1;
        pair_index = p.counter;
        editor->SetDiffRole(pair_index);
        if (pair_index == 1) {
            p.waiting = editor.get();
        } else if (p.waiting != nullptr) {
            p.waiting->SetDiffPartner(editor.get());
            editor->SetDiffPartner(p.waiting);
            p.waiting = nullptr;
        }
    }
    editor->SetShowHeader((options & header) != 0);
    editor->SetDocument(GetDocument());
    editor->GetSyntaxViewer()->SetSyntaxColoring((options & syntax) != 0);
    if (pair_index != 0)
        editor->SetDocumentName("ShowDifferencesPanel_" + std::to_string(pair_index));
    text->set_input_commit_suppressed((options & no_commit) != 0);
    text->set_single_line((more & single_line) != 0);
    if ((more & symbol_lines) != 0)
        if (CEditWorkspace* workspace = text->get_edit_workspace())
            workspace->AddDocWorkspace(editor->GetDocumentName())->ShowSymbolLines(true);
    editor->SetTextExpression(def.data_expression);
    editor->SetActionCode(def.action_code);
    if (!editor->CreateEditWindow(0x50010000, rect, m_host, static_cast<UINT>(def.id))) {
        ForgetPairedEditor(editor.get());
        Fail(def, "the text editor's window could not be made");
        return nullptr;
    }
    // The caret, selection and font follow their expressions; the key script decides which keys the
    // form takes.
    editor->SetKeyScript(GetPresentationText("_ppWantKeyExpr"), GetPresentationText("_ppOnKeyDown"));
    const char* const sensors[] = {"_ppCursorPos",
                                   "_ppSelectionEnd",
                                   "_ppLineNo",
                                   "_ppCursorX",
                                   "_ppCursorY",
                                   "_ppFontNameExpression",
                                   "_ppFontSizeExpression",
                                   "_ppFontAttrExpression",
                                   "_ppTextColorExpression",
                                   "_ppBkgColorExpression"};
    for (long id = 5; id <= 14; ++id)
        if (const std::string e = GetPresentationText(sensors[id - 5]); !e.empty())
            editor->SetSensorExpression(id, e);
    RunPropertyInitOperation(def);
    const long kind = GetPresentationLong("_ppSysCtrlKind");
    if (kind == 4)
        editor->SetServerNotifyMode(false, 4);
    else if (kind != 0)
        editor->SetServerNotifyMode(true, static_cast<int>(kind));
    CFitDlgControl* part = editor.get();
    Append(std::move(editor), part, def.id, def.name);
    return part;
}
