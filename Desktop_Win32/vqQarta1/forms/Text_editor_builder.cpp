// The control factory's builder of the text and script editor, and the pairing of editors into the two
// panels of a differences view.
#include "forms/CDynControlsBuilder.h"

#include "controls/CVQEditTextCtrl.h"

#include "script_ide/Ascii_editor.h"
#include "script_ide/CBasicEditor.h"
#include "script_ide/edit_workspace.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/script_interpreter.h"

#include <memory>
#include <utility>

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
    // The kinds of the script editor: 2 for an editor built into a form control, 1 for the system's
    // own script editor.
    enum : int { kind_script_editor = 1, kind_form_editor = 2 };
    const std::uint16_t options = def.editor_options;
    const std::uint32_t more = def.editor_options_ex;

    std::string document_name = m_currentDialog != nullptr ? m_currentDialog->name : std::string();
    if (document_name.empty())
        document_name = "Document.txt";
    CVQSuperDoc* document = GetDocument();
    Qvm_interpreter* interpreter = document != nullptr ? document->GetBasicInterpreter() : nullptr;
    auto editor = std::make_unique<CVQEditTextCtrl>();
    auto basic_editor = std::make_unique<CBasicEditor>();
    CBasicEditor* text = basic_editor.get();
    editor->UseEditor(std::move(basic_editor));
    editor->SetDocumentName(document_name);
    text->set_document(document);
    if (document != nullptr)
        text->SetInterpreter(interpreter);
    text->SetEditorKind(kind_form_editor);

    text->set_accepts_tab((options & takes_tab) != 0);
    editor->SetExtendedHeader((more & extended_header) != 0);
    editor->SetServerNotifyMode((options & notify) != 0, (options & notify) != 0 ? 1 : 0);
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
    editor->SetDocument(document);
    editor->GetSyntaxViewer()->SetSyntaxColoring((options & syntax) != 0);
    if (pair_index != 0) {
        const std::string pair_name = "ShowDifferencesPanel_" + std::to_string(pair_index);
        editor->SetDocumentName(pair_name);
        text->set_name(vq_string(pair_name.c_str()));
        text->CreateWorkspace(true);
    }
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
    // A console editor (its input never committed) starts with its prompt.
    text->load_text(vq_string((options & no_commit) != 0 ? "?" : ""), Editor_commit_context{}, vq_string(),
                    text->get_workspace_name(), true, true, false);

    if (interpreter != nullptr) {
        (void)GetPresentationText("_ppSelfTypeExpression");
        const std::string tokens_info_path = GetPresentationText("_ppTokensInfoPath");
        const std::string token_collection = GetPresentationText("_ppTokenCollection");
        const std::string token_select_action = GetPresentationText("_ppTokenSelectAction");
        const std::string token_combo_filter = GetPresentationText("_ppTokenComboFilter");
        editor->SetTokenCollection(token_collection);
        editor->SetTokenComboFilter(token_combo_filter);
        editor->SetTokenSelectAction(token_select_action);

        const std::string want_key = GetPresentationText("_ppWantKeyExpr");
        const std::string on_key_down = GetPresentationText("_ppOnKeyDown");
        const std::string cursor_pos = GetPresentationText("_ppCursorPos");
        const std::string line_no = GetPresentationText("_ppLineNo");
        const std::string selection_end = GetPresentationText("_ppSelectionEnd");
        const std::string cursor_x = GetPresentationText("_ppCursorX");
        const std::string cursor_y = GetPresentationText("_ppCursorY");
        // The caret and selection follow their expressions; the key script decides which keys the form
        // takes. An empty expression leaves its sensor unarmed.
        editor->SetWantKeyExpression(want_key);
        editor->SetKeyDownAction(on_key_down);
        const std::pair<void (CVQEditTextCtrl::*)(const std::string&), const std::string*> caret[] = {
            {&CVQEditTextCtrl::SetCursorPosExpression, &cursor_pos},
            {&CVQEditTextCtrl::SetSelectionEndExpression, &selection_end},
            {&CVQEditTextCtrl::SetLineNoExpression, &line_no},
            {&CVQEditTextCtrl::SetCursorXExpression, &cursor_x},
            {&CVQEditTextCtrl::SetCursorYExpression, &cursor_y}};
        for (const auto& [set, value] : caret)
            if (!value->empty())
                (editor.get()->*set)(*value);

        const long kind = GetPresentationLong("_ppSysCtrlKind");
        if (kind == 4) {
            editor->SetServerNotifyMode(false, 4);
        } else if (kind != 0) {
            editor->SetServerNotifyMode(true, static_cast<int>(kind));
            if (kind == 2)
                text->SetEditorKind(kind_script_editor);
        }
        if (!tokens_info_path.empty())
            text->SetTokensInfoPath(vq_string(tokens_info_path.c_str()));

        const std::string font_name = GetPresentationText("_ppFontNameExpression");
        const std::string font_size = GetPresentationText("_ppFontSizeExpression");
        const std::string font_attr = GetPresentationText("_ppFontAttrExpression");
        const std::string bkg_color = GetPresentationText("_ppBkgColorExpression");
        const std::string text_color = GetPresentationText("_ppTextColorExpression");
        const std::pair<void (CVQEditTextCtrl::*)(const std::string&), const std::string*> look[] = {
            {&CVQEditTextCtrl::SetFontNameExpression, &font_name},
            {&CVQEditTextCtrl::SetFontSizeExpression, &font_size},
            {&CVQEditTextCtrl::SetFontAttrExpression, &font_attr},
            {&CVQEditTextCtrl::SetBkgColorExpression, &bkg_color},
            {&CVQEditTextCtrl::SetTextColorExpression, &text_color}};
        for (const auto& [set, value] : look)
            if (!value->empty())
                (editor.get()->*set)(*value);
        RunPropertyInitOperation(def);
        editor->SetDefaultAction(GetPresentationText("_ppDefaultAction"));
    }
    CFitDlgControl* part = editor.get();
    Append(std::move(editor), part, def.id, def.name);
    return part;
}
