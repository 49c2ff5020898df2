#include "controls/CVQEditTextCtrl.h"

#include "controls/control_window.h"
#include "controls/string_merge_tool.h"
#include "controls/text_edit_rules.h"

#include "figura/gdi_objects.h"

#include "figura/menu_manager.h"
#include "mfc/afx_gdi.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/CBasicEditor.h"
#include "script_ide/Edit_caret.h"
#include "script_ide/edit_workspace.h"
#include "vqframe/CVQDialog.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_debugger.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/sensors.h"
#include "vqutil/CVQMenu.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace te = controls::text_edit;
using kernel::script::Value;

namespace {

constexpr const char* text_class = "VQEditTextCtrl";
constexpr UINT key_alt_down = 0x2000; // KF_ALTDOWN in the high word of a key's lParam

iSensor_id g_text, g_data1, g_data2, g_data3, g_caretPos, g_selEnd, g_lineNo, g_caretX, g_caretY, g_fontName,
    g_fontSize, g_fontAttr, g_textColour, g_backColour;

CVQEditTextCtrl* control_of(CFitClient* client) {
    return dynamic_cast<CVQEditTextCtrl*>(client);
}

void on_text(CFitClient* client, long, long, long, void*) {
    if (auto* c = control_of(client))
        c->OnTextSensor();
}

void on_further_data(CFitClient* client, long, long, long, void*) {
    if (auto* c = control_of(client))
        c->OnFurtherDataSensor();
}

void on_caret(CFitClient* client, long id, long, long, void*) {
    if (auto* c = control_of(client))
        c->OnCaretSensor(id);
}

void on_reread(CFitClient*, long, long, long, void*) {}

void on_font(CFitClient* client, long, long, long, void*) {
    if (auto* c = control_of(client))
        c->ApplyFontAndColours();
}

// Whether a modifier key is held now.
bool key_down(int vk) {
    return ::GetKeyState(vk) < 0;
}

int modifiers_now(UINT flags) {
    return (key_down(VK_CONTROL) ? te::mod_ctrl : 0) | (key_down(VK_SHIFT) ? te::mod_shift : 0) |
           ((flags & key_alt_down) ? te::mod_alt : 0);
}

// Runs `text` through the document's interpreter (a private one without document) with `self` the item.
bool run_on(CVQSuperDoc* document, qItem* item, Value& result, const std::string& text, int mode) {
    Qvm_interpreter local;
    Qvm_interpreter& vm = document != nullptr ? *document->GetBasicInterpreter() : local;
    const Value previous = vm.GetSelfRef();
    vm.SetSelfRef(item != nullptr ? Value::from_object(kernel::binding::item_object(item)) : Value());
    const bool ok = vm.Evaluate(result, text, mode);
    vm.SetSelfRef(previous);
    return ok;
}

// A live pair: both sides point at each other.
bool paired(const CVQEditTextCtrl* c) {
    return c->GetDiffRole() != 0 && c->GetDiffPartner() != nullptr;
}

} // namespace

iSensor_class& CVQEditTextCtrl::text_sensor_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 14, 1, "CVQEditTextCtrl",
                           {{0, &g_text, 0x448, &on_text},
                            {1, &g_data1, 0x448, &on_further_data},
                            {2, &g_data2, 0x448, &on_further_data},
                            {3, &g_data3, 0x448, &on_further_data},
                            {5, &g_caretPos, 0x48, &on_caret},
                            {6, &g_selEnd, 0x48, &on_caret},
                            {7, &g_lineNo, 0x48, &on_caret},
                            {8, &g_caretX, 0x48, &on_reread},
                            {9, &g_caretY, 0x48, &on_reread},
                            {10, &g_fontName, 0x48, &on_font},
                            {11, &g_fontSize, 0x48, &on_font},
                            {12, &g_fontAttr, 0x48, &on_font},
                            {13, &g_textColour, 0x48, &on_font},
                            {14, &g_backColour, 0x48, &on_font}});
    return c;
}

CVQEditTextCtrl::CVQEditTextCtrl(iSensor_class* sensor_class)
    : CFitDlgControl(sensor_class != nullptr ? sensor_class : &text_sensor_class()),
      m_ownEditor(std::make_unique<CBasicEditor>()), m_ownViewer(std::make_unique<CEditSyntaxViewer>()),
      m_viewer(m_ownViewer.get()) {
    controls::register_control_class(text_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS, COLOR_WINDOW + 1);
    m_viewer->SetEditor(m_ownEditor.get());
    m_ownEditor->set_viewer(m_viewer);
    m_ownEditor->set_edit_workspace(std::make_shared<CEditWorkspace>());
    m_viewer->SetMsgInterface(this);
    SetEditor(m_viewer);
}

Ascii_editor* CVQEditTextCtrl::SetEditor(CEditViewer* viewer) {
    // The control draws the syntax viewer it is given (a host's, or its own when given none), in its
    // own look: no margins or border, the window colour, the default font.
    auto* shown = dynamic_cast<CEditSyntaxViewer*>(viewer);
    if (shown == nullptr)
        shown = m_ownViewer.get();
    m_viewer = shown;
    m_viewer->SetMargins(0, 0, 0, 0);
    m_viewer->SetDrawBorder(false);
    m_viewer->SetBackgroundColor(::GetSysColor(COLOR_WINDOW));
    m_viewer->SetLogFont(te::default_font());
    return CTextEditMsgInterface::SetEditor(m_viewer);
}

void CVQEditTextCtrl::UseEditor(std::unique_ptr<CBasicEditor> editor) {
    if (editor == nullptr)
        return;
    if (Ascii_editor::get_modified_editor() == m_ownEditor.get())
        Ascii_editor::register_modified_editor(nullptr);
    m_ownEditor->set_viewer(nullptr);
    m_ownEditor = std::move(editor);
    m_ownViewer->SetEditor(m_ownEditor.get());
    m_ownEditor->set_viewer(m_ownViewer.get());
    m_ownEditor->set_edit_workspace(std::make_shared<CEditWorkspace>());
    SetEditor(m_ownViewer.get());
}

CVQEditTextCtrl::~CVQEditTextCtrl() {
    ReleaseSharedDiff();
    if (m_pEditor != nullptr && Ascii_editor::get_modified_editor() == m_pEditor)
        Ascii_editor::register_modified_editor(nullptr);
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
    // A host's editor and viewer are the host's, and may be gone already: only the own pair is let go.
    m_ownEditor->set_viewer(nullptr);
    m_ownViewer->SetMsgInterface(nullptr);
}

BOOL CVQEditTextCtrl::CreateEditWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(text_class, nullptr, style | 0x52310100, rect, parent, id))
        return FALSE;
    m_nTimerId = 0;
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 100, 0, 0, 0};
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    m_nControlState = state_normal;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    return TRUE;
}

void CVQEditTextCtrl::SetShowHeader(bool on) {
    m_bShowHeader = on;
    if (GetSafeHwnd())
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void CVQEditTextCtrl::SetExtendedHeader(bool on) {
    m_bExtendedHeader = on;
    if (GetSafeHwnd())
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

int CVQEditTextCtrl::GetGutterWidth() const {
    return te::gutter_width(m_bShowHeader, m_bExtendedHeader);
}

void CVQEditTextCtrl::SetTextExpression(const std::string& expression) {
    SensorSetExpression_Idx(SensorIdToIdx(0), expression);
    // A repository may lay the further sensors out in its template of that name.
    qEngine_resources::instance().get_templates().SetSensorsExpression(invariants_layout_template, *this);
}

void CVQEditTextCtrl::SetSensorExpression(long id, const std::string& expression) {
    const int idx = SensorIdToIdx(id);
    if (id < 5 || idx < 0)
        return;
    SensorSetExpression_Idx(idx, expression);
    // Reading once arms the sensor.
    (void)SensorGetValue_Idx(idx);
}

std::string CVQEditTextCtrl::SensorText(long id) {
    return SensorGetExpression(id);
}

// --- evaluation and loading

bool CVQEditTextCtrl::EvaluateOnTarget(Value& result, const std::string& text, int mode) {
    if (m_target)
        return run_on(m_pDocument, m_target.get(), result, text, mode);
    return Evaluate(result, text, mode);
}

std::string CVQEditTextCtrl::GetWorkspaceName() {
    if (!m_bNotifyEnabled || (m_nNotifyKind != kind_script_editor && m_nNotifyKind != kind_debugger))
        return m_documentName;
    Value v;
    const char* what =
        m_nNotifyKind == kind_script_editor ? "system.TypeIdToTypeName(self.PId)" : "self.Name";
    if (!EvaluateOnTarget(v, what, VM_EVALUATE))
        return m_documentName;
    const std::string text = kernel::script::to_text(v);
    if (text.empty())
        return m_documentName;
    return m_nNotifyKind == kind_script_editor ? "#INV_" + text : text;
}

std::string CVQEditTextCtrl::GetInputCode() const {
    return te::prepare_input_code(m_actionCode, SensorGetExpression(0));
}

void CVQEditTextCtrl::LoadEditorText(const std::string& text) {
    Editor_commit_context context;
    if (m_target)
        context.item = Value::from_object(kernel::binding::item_object(m_target.get()));
    m_pEditor->load_text(vq_string(text.c_str()), context, vq_string(m_actionCode.c_str()),
                         vq_string(GetWorkspaceName().c_str()), true, true, false);
}

void CVQEditTextCtrl::LoadFromData() {
    if (const int idx = SensorIdToIdx(1000); idx >= 0 && !SensorIsValid_Idx(idx))
        UpdateState(false);
    if (m_nControlState == state_hidden || GetSafeHwnd() == nullptr || m_pEditor == nullptr ||
        m_pEditor->is_input_commit_suppressed())
        return;
    // The item the text belongs to: the server itself, or the item of the document item serving it.
    void* server = nullptr;
    qItem* target = nullptr;
    switch (get_data_server(&server, 0, 0)) {
    case server_item:
        target = static_cast<qItem*>(server);
        break;
    case server_multi: {
        long handle = 0;
        if (GetLongData(handle, CVQDocItem::data_doc_item) != 0)
            if (Doc_item* doc_item = CVQDocItem::FromHandle(handle))
                target = doc_item->GetQItem();
        break;
    }
    default:
        break;
    }
    if (Ascii_editor::get_modified_editor() == m_pEditor) {
        // What the user is typing survives a change of the same data; another target takes it first.
        if (target == m_target.get())
            return;
        m_pEditor->commit_user_input();
        if (::GetFocus() == m_hWnd && KeepsCaret())
            SavePosition();
    }
    if (target != m_target.get())
        SensorInvalidate_Idx(SensorIdToIdx(0));
    m_target = target;
    const variant value = SensorGetValue(0);
    TakeValueFlags(value);
    if (m_nControlState == state_hidden || GetSafeHwnd() == nullptr)
        return;
    const std::string text = value.ToString().c_str();
    // Ready once, kept for later loads.
    m_actionCode = GetInputCode();
    LoadEditorText(text);
    ResetDiff();
    m_bCaretRecalled = false;
    RecallPosition();
    Invalidate(true);
}

void CVQEditTextCtrl::OnFurtherDataSensor() {
    if (const int idx = SensorIdToIdx(1000); idx >= 0 && !SensorIsValid_Idx(idx))
        RequestStateUpdate();
    if (m_nControlState != state_hidden)
        RecallPosition();
}

void CVQEditTextCtrl::SavePosition() {
    if (m_pEditor == nullptr)
        return;
    CEditWorkspace* workspace = m_pEditor->get_edit_workspace();
    if (workspace == nullptr)
        return;
    const std::string name = GetWorkspaceName();
    const Edit_caret& caret = m_pEditor->get_caret();
    workspace->SetCursorLineNo(name, caret.line_of(caret.position));
    workspace->SetDocumentLineNo(name, m_viewer ? m_viewer->GetFirstVisibleLine() : 0);
}

void CVQEditTextCtrl::RecallPosition() {
    if (m_bCaretRecalled || m_pEditor == nullptr || (!KeepsCaret() && m_nNotifyKind != kind_sheet_cell))
        return;
    const CEditWorkspace* workspace = m_pEditor->get_edit_workspace();
    if (workspace == nullptr)
        return;
    m_bCaretRecalled = true;
    const std::string name = GetWorkspaceName();
    const int line = workspace->GetCursorLineNo(name);
    if (line < 0)
        return;
    const int top = workspace->GetDocumentLineNo(name);
    m_pEditor->show_line(line, true, true, top < 0 ? line : top, 0, nullptr);
    RedrawWithFrame();
}

void CVQEditTextCtrl::OnTextSensor() {
    LoadFromData();
}

void CVQEditTextCtrl::OnCaretSensor(long id) {
    if (m_pEditor == nullptr || m_pEditor->is_modified())
        return;
    const long n = te::caret_integer(SensorGetValue(id));
    Edit_caret& caret = m_pEditor->get_caret();
    if (id == 5 && n != caret.position)
        m_pEditor->set_caret_position(static_cast<int>(n));
    else if (id == 7 && n != caret.line_of(caret.position))
        m_pEditor->show_line(static_cast<int>(n), true, false, -1, 0, nullptr);
    else if (id == 6 && n != caret.selection_end() && !(m_viewer && m_viewer->IsCaretHeld())) {
        const int last = std::max(m_pEditor->get_text_buffer().get_length(true) - 1, 0);
        caret.assign_anchor(static_cast<int>(std::clamp<long>(n, -1, last - 1)));
    }
    RedrawWithFrame();
}

void CVQEditTextCtrl::GoToLine(int line, bool mark) {
    if (m_pEditor == nullptr)
        return;
    m_pEditor->show_line(line, true, false, -1, 0, nullptr);
    m_bCaretRecalled = true;
    if (GetSafeHwnd() == nullptr)
        return;
    if (::GetFocus() != m_hWnd)
        SetFocus();
    if (mark && m_viewer)
        m_viewer->SetMarkedLine(line);
    RedrawWithFrame();
}

void CVQEditTextCtrl::CommitModifiedEditor() {
    Ascii_editor::commit_modified_editor();
}

// --- asking before the first change

bool CVQEditTextCtrl::IsEditable() {
    return m_nControlState != state_disabled && m_nControlState != state_hidden && m_nControlState != 3 &&
           (m_valueMarks & mark_read_only) == 0;
}

bool CVQEditTextCtrl::RelayoutWindow() {
    if (GetSafeHwnd() == nullptr)
        return false;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    return true;
}

int CVQEditTextCtrl::OnModalBegin() {
    m_bTokenPopupOpen = true;
    return static_cast<int>(GetDlgCtrlID());
}

void CVQEditTextCtrl::OnModalEnd() {
    if (GetSafeHwnd() != nullptr && ::IsWindow(m_hWnd))
        ::SetFocus(m_hWnd);
    m_bTokenPopupOpen = false;
}

LRESULT CVQEditTextCtrl::ForwardHook1(WPARAM source, LPARAM, LPARAM, LPARAM, LPARAM) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the editor passes its request record by address
    auto* out = reinterpret_cast<Token_list_source*>(source);
    if (out == nullptr || m_tokenCollection.empty() || !CanModify())
        return 0;
    out->window = m_hWnd;
    out->select_action = m_tokenSelectAction;
    out->combo_filter = m_tokenComboFilter;
    out->item = m_target.get();
    m_bTokenPopupOpen = true;
    Value result;
    if (EvaluateOnTarget(result, m_tokenCollection, VM_EVALUATE)) {
        // A number names an item by its handle; an object is what it stands for.
        if (result.object() != nullptr)
            out->collection = result;
        else if (qItem* item = kernel::binding::answered_item(result))
            out->collection = kernel::binding::item_value(item);
    }
    // The flag stays set until the editor tells that the list closed (ForwardHook2).
    return reinterpret_cast<LRESULT>(m_hWnd);
}

bool CVQEditTextCtrl::IsModifiable() const {
    return m_nControlState != state_disabled && m_nControlState != state_hidden && m_nControlState != 3 &&
           (m_valueMarks & (mark_read_only | mark_not_valid)) == 0;
}

bool CVQEditTextCtrl::CanModify(bool* reloaded) {
    if (reloaded != nullptr)
        *reloaded = false;
    if (m_pEditor == nullptr)
        return false;
    if (m_pEditor->is_input_commit_suppressed() || Ascii_editor::get_modified_editor() == m_pEditor)
        return true;
    if (!IsModifiable())
        return false;
    return AskChange(reloaded);
}

bool CVQEditTextCtrl::AskChange(bool* reloaded) {
    static bool s_asking = false;
    if (s_asking)
        return false;
    s_asking = true;
    bool allowed = true;
    long free_to_change = 0;
    // A server that does not guard its data (the call goes unanswered) lets the text change.
    if (GetLongData(free_to_change, data_free_to_change) != 0 && free_to_change == 0) {
        void* answer = nullptr;
        const long k = m_bNotifyEnabled && m_nNotifyKind == kind_script_editor ? 1 : 0;
        if (CallServer(call_may_change, k, nullptr, &answer, 0, 0, 0) != 0 && answer != nullptr)
            allowed = false;
    }
    s_asking = false;
    if (reloaded != nullptr)
        *reloaded = false;
    return allowed;
}

// --- committing

void CVQEditTextCtrl::Notify() {
    if (!m_bNotifyEnabled)
        return;
    const char* statement = m_nNotifyKind == kind_script_editor ? "self.CursorLineNo = self.CursorLineNo + 1"
                            : m_nNotifyKind == kind_debugger ? "self.BasicServerId = self.BasicServerId + 1"
                                                             : nullptr;
    if (statement != nullptr) {
        Value ignored;
        EvaluateOnTarget(ignored, statement, VM_EXECUTE);
    }
}

void CVQEditTextCtrl::CommitOnFocusLoss() {
    if (KeepsCaret())
        SavePosition();
    if (m_pEditor == nullptr || !m_pEditor->is_modified() || !m_bOwnsEditor ||
        m_pEditor->is_input_commit_suppressed() || m_bTokenPopupOpen)
        return;
    if (m_pEditor->assign_user_input())
        Notify();
}

// --- key handling

bool CVQEditTextCtrl::RunKeyScript(UINT key) {
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || m_wantKeyExpr.empty() ||
        m_keyDownCode.empty() || m_bInKeyScript)
        return false;
    m_bInKeyScript = true;
    const int mods =
        (key_down(VK_SHIFT) ? 4 : 0) | (key_down(VK_CONTROL) ? 2 : 0) | (key_down(VK_MENU) ? 1 : 0);
    Qvm_interpreter local;
    Qvm_interpreter& vm = m_pDocument != nullptr ? *m_pDocument->GetBasicInterpreter() : local;
    // Numbers the program makes; the text goes as a value.
    Value ignored;
    EvaluateOnTarget(ignored,
                     "_ppKeyCode = " + std::to_string(key) + "; _ppKeyModifiers = " + std::to_string(mods),
                     VM_EXECUTE);
    Value wants;
    bool handled = false;
    if (EvaluateOnTarget(wants, m_wantKeyExpr, VM_EVALUATE) && kernel::script::to_long(wants) != 0) {
        vm.SetUserInputVal(Value::from_text(m_pEditor ? m_pEditor->get_text().str() : std::string()));
        Value result;
        handled = EvaluateOnTarget(result, m_keyDownCode, VM_EXECUTE) && kernel::script::to_long(result) != 0;
    }
    m_bInKeyScript = false;
    return handled;
}

void CVQEditTextCtrl::HandleKeyDown(UINT key, UINT repeat, UINT flags) {
    if (key == VK_MENU && (flags & key_alt_down))
        return;
    if (m_pEditor == nullptr) {
        SyncPartner();
        return;
    }
    const int mods = modifiers_now(flags);
    te::Key_context context;
    context.in_search = m_pEditor->is_incremental_search();
    context.undo_empty = m_pEditor->is_undo_empty();
    context.redo_empty = m_pEditor->is_redo_empty();
    switch (te::key_permission(key, mods, context)) {
    case te::Key_permission::drop:
        return;
    case te::Key_permission::ask: {
        bool reloaded = false;
        if (!CanModify(&reloaded) || reloaded)
            return;
        break;
    }
    case te::Key_permission::none:
        break;
    }
    CTextEditMsgInterface::OnKeyDown(key, repeat, flags);
    if (key == VK_PRIOR || key == VK_NEXT || (key >= VK_LEFT && key <= VK_DOWN))
        StartCaretTimer();
    UpdateDeveloperState();
    SyncPartner();
}

void CVQEditTextCtrl::UpdateDeveloperState() {
    if (!m_bNotifyEnabled || m_nNotifyKind != kind_script_editor || m_pDocument == nullptr ||
        m_pEditor == nullptr || !m_pEditor->is_modified() || m_pEditor->is_input_commit_suppressed())
        return;
    const int state = m_pDocument->GetDeveloperState();
    if ((state & 2) != 0)
        m_pDocument->SetDeveloperState(state & ~2);
    if ((m_pDocument->GetDeveloperState() & 1) == 0)
        m_pDocument->SetDeveloperState(m_pDocument->GetDeveloperState() | 1);
}

void CVQEditTextCtrl::HandleChar(UINT ch, UINT repeat, UINT flags) {
    if (ch == 127 || m_pEditor == nullptr)
        return;
    const bool ctrl_only = key_down(VK_CONTROL) && !key_down(VK_MENU);
    if (!ctrl_only && !m_pEditor->is_incremental_search()) {
        bool reloaded = false;
        if (!CanModify(&reloaded) || reloaded)
            return;
    }
    CTextEditMsgInterface::OnChar(ch, repeat, flags);
    UpdateDeveloperState();
}

BOOL CVQEditTextCtrl::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN || pMsg->hwnd != m_hWnd)
        return Common_wnd::PreTranslateMessage(pMsg);
    if (m_pEditor != nullptr && m_pEditor->pre_translate_message(pMsg))
        return TRUE;
    const UINT key = static_cast<UINT>(pMsg->wParam);
    if (RunKeyScript(key))
        return TRUE;
    if (key == VK_TAB) {
        const bool ctrl = key_down(VK_CONTROL), shift = key_down(VK_SHIFT);
        const UINT flags = HIWORD(pMsg->lParam);
        auto move_focus = [this](bool forward) { FocusNextActiveWnd(GetParent(), forward ? TRUE : FALSE); };
        if (ctrl && shift) {
            HandleKeyDown(VK_TAB, 1, flags);
            return TRUE;
        }
        if (m_pEditor != nullptr && m_pEditor->accepts_tab()) {
            if (ctrl)
                move_focus(true);
            else if (shift)
                move_focus(false);
            else
                HandleKeyDown(VK_TAB, 1, flags);
            return TRUE;
        }
        if (ctrl)
            return Common_wnd::PreTranslateMessage(pMsg);
        move_focus(!shift);
        return TRUE;
    }
    return Common_wnd::PreTranslateMessage(pMsg);
}

// --- scroll bars

void CVQEditTextCtrl::UpdateVScrollBar(CDC*, int reset) {
    if (GetSafeHwnd() == nullptr || m_pEditor == nullptr)
        return;
    SCROLLINFO si{sizeof si, SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (!m_viewer->IsMultiLine()) {
        si.fMask = SIF_PAGE;
        si.nPage = te::inert_page;
    } else {
        const int total = m_viewer->GetLineCount();
        RECT client{};
        GetClientRect(&client);
        const int visible = m_viewer->GetPageLines(nullptr, client);
        const int first = m_viewer->GetFirstVisibleLine();
        if (reset)
            si.nPos = 0;
        if (total == 0 || total + visible - 1 <= 0 || !m_bVScroll) {
            si.nPage = te::inert_page;
            si.nPos = 0;
        } else {
            si.nPage = static_cast<UINT>(te::vertical_page(total, visible, first));
            si.nPos = te::vertical_position(first, total);
        }
    }
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    m_bScrollCurrent = true;
}

void CVQEditTextCtrl::UpdateHScrollBar(CDC*, int reset) {
    if (GetSafeHwnd() == nullptr || m_pEditor == nullptr)
        return;
    RECT client{};
    GetClientRect(&client);
    te::Horizontal_bar_facts facts;
    facts.multi_line = m_viewer->IsMultiLine();
    facts.client_height = client.bottom - client.top;
    facts.line_height = m_viewer->GetLineHeight(nullptr) + m_viewer->GetLineSpacing();
    facts.scrolling_on = m_bHScroll;
    facts.notify_enabled = m_bNotifyEnabled;
    facts.text_length = std::max(m_pEditor->get_text_buffer().get_length(true) - 1, 0);
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    if (te::horizontal_bar_shown(facts)) {
        const int width = client.right - client.left;
        const int text = m_pEditor->get_text_width(nullptr);
        si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
        si.nMax = text;
        int x = 0, y = 0;
        if (!reset)
            m_pEditor->get_caret_point(nullptr, &x, &y, nullptr, false);
        si.nPos = reset ? 0 : width > 0 ? x / width * width : text;
        si.nPage = text > 0 ? static_cast<UINT>(te::horizontal_page(width, text)) : te::inert_page;
    }
    ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
    m_bScrollCurrent = true;
}

void CVQEditTextCtrl::UpdateScrollBars(CDC* dc, int reset) {
    UpdateVScrollBar(dc, reset);
    UpdateHScrollBar(dc, reset);
}

void CVQEditTextCtrl::UpdateScrollBarsOwnDC(int reset) {
    UpdateScrollBars(nullptr, reset);
}

void CVQEditTextCtrl::OnVScroll(UINT code, int pos) {
    if (m_viewer == nullptr || GetSafeHwnd() == nullptr)
        return;
    const int total = m_viewer->GetLineCount();
    if (total == 0) {
        m_bScrollCurrent = true;
        return;
    }
    RECT client{};
    GetClientRect(&client);
    const int visible = std::max(m_viewer->GetPageLines(nullptr, client), 1);
    const int first = m_viewer->GetFirstVisibleLine();
    SCROLLINFO si{sizeof si, SIF_PAGE, 0, 0, static_cast<UINT>(te::vertical_page(total, visible, first)),
                  0,         0};
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, FALSE);
    int delta = 0;
    int position = -1;
    switch (code) {
    case SB_LINEUP:
        delta = -std::max(pos, 1);
        break;
    case SB_LINEDOWN:
        delta = std::max(pos, 1);
        break;
    case SB_PAGEUP:
        delta = -visible;
        break;
    case SB_PAGEDOWN:
        delta = visible;
        break;
    case SB_TOP:
        delta = -first;
        position = 0;
        break;
    case SB_BOTTOM:
        delta = total - 1 - m_viewer->GetLastVisibleLine();
        position = 100;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        delta = te::thumb_first_line(total, visible, pos) - first;
        position = std::clamp(pos, 0, 100);
        break;
    default:
        return;
    }
    m_viewer->ScrollLines(delta);
    m_viewer->UpdateVisibleLines(client);
    if (position < 0)
        position = te::vertical_position(m_viewer->GetFirstVisibleLine(), total);
    si.fMask = SIF_POS;
    si.nPos = position;
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    RedrawWithFrame();
    m_bScrollCurrent = true;
    SyncPartner();
}

void CVQEditTextCtrl::OnHScroll(UINT code, int pos) {
    if (m_viewer == nullptr || GetSafeHwnd() == nullptr || m_pEditor == nullptr)
        return;
    RECT client{};
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int text = m_pEditor->get_text_width(nullptr);
    const int limit = te::horizontal_limit(text);
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  text,
                  static_cast<UINT>(te::horizontal_page(width, limit)),
                  0,
                  0};
    SCROLLINFO now{sizeof now, SIF_POS, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, SB_HORZ, &now);
    int x = now.nPos;
    const int step = te::horizontal_step(width);
    switch (code) {
    case SB_LINELEFT:
        x -= step;
        break;
    case SB_LINERIGHT:
        x += step;
        break;
    case SB_PAGELEFT:
        x -= width;
        break;
    case SB_PAGERIGHT:
        x += width;
        break;
    case SB_LEFT:
        x = 0;
        break;
    case SB_RIGHT:
        x = limit;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        x = pos;
        break;
    default:
        return;
    }
    x = std::clamp(x, 0, limit);
    si.nPos = x;
    ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
    m_viewer->SetHorizontalScrollOwnDC(x);
    RedrawWithFrame();
    m_bScrollCurrent = true;
    SyncPartner();
}

// --- font and colours

void CVQEditTextCtrl::ApplyFontAndColours() {
    LOGFONT font = te::default_font();
    bool given = false;
    if (!SensorText(10).empty()) {
        const std::string face = SensorGetValue(10).ToString().c_str();
        std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), '\0');
        face.copy(font.lfFaceName, sizeof font.lfFaceName - 1);
        given = true;
    }
    if (!SensorText(11).empty()) {
        const int dpi = ::GetDeviceCaps(win32::Memory_dc(nullptr).get(), LOGPIXELSY);
        font.lfHeight = te::font_height(static_cast<int>(te::caret_integer(SensorGetValue(11))), dpi);
        given = true;
    }
    if (!SensorText(12).empty()) {
        te::apply_font_attributes(font, te::caret_integer(SensorGetValue(12)));
        given = true;
    }
    if (given)
        m_viewer->SetLogFont(font);
    if (!SensorText(13).empty())
        m_viewer->SetTextColor(static_cast<COLORREF>(te::caret_integer(SensorGetValue(13))));
    if (!SensorText(14).empty())
        m_viewer->SetBackgroundColor(static_cast<COLORREF>(te::caret_integer(SensorGetValue(14))));
    if (GetSafeHwnd())
        Common_wnd::Invalidate(TRUE);
}

// --- state and kernel

bool CVQEditTextCtrl::UpdateState(bool force) {
    const int before = m_nControlState;
    const bool changed = CFitDlgControl::UpdateState(force);
    if (GetSafeHwnd() != nullptr) {
        LONG_PTR style = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
        style = IsModifiable() ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, style);
        if (m_nControlState == 3)
            ::ShowWindow(m_hWnd, SW_SHOW);
        if (before == state_hidden && m_nControlState != state_hidden)
            LoadFromData();
    }
    return changed;
}

void CVQEditTextCtrl::RefreshContent() {
    LoadFromData();
    ApplyFontAndColours();
}

void CVQEditTextCtrl::Activate() {
    CFitDlgControl::Activate();
    LoadFromData();
    RecallPosition();
}

int CVQEditTextCtrl::OnRun(long code, long index, CFitFace* sender, long extra) {
    if (m_pEditor != nullptr && m_pEditor->is_input_commit_suppressed())
        return 0;
    switch (code) {
    case run_take_focus:
        if (GetSafeHwnd())
            SetFocus();
        return 1;
    case run_go_to_line:
        if (m_nNotifyKind == kind_script_editor || m_nNotifyKind == kind_debugger)
            GoToLine(static_cast<int>(index), extra == 1);
        return 1;
    case run_commit:
        if (m_pEditor != nullptr && m_pEditor->is_modified())
            m_pEditor->commit_user_input();
        if (GetSafeHwnd() != nullptr && ::GetFocus() == m_hWnd && KeepsCaret())
            SavePosition();
        RedrawWithFrame();
        break;
    case run_recall_position:
        RecallPosition();
        break;
    case run_reload:
        LoadFromData();
        RecallPosition();
        break;
    case run_diff_go_to_line:
        if (m_nDiffRole == 1 && m_pEditor != nullptr) {
            m_pEditor->show_line(static_cast<int>(index), true, false, -1, 0, nullptr);
            if (GetSafeHwnd())
                SetFocus();
            SyncPartner();
        }
        break;
    default:
        break;
    }
    return CFitDlgControl::OnRun(code, index, sender, extra);
}

void CVQEditTextCtrl::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    if (m_pEditor != nullptr && m_pEditor->is_modified())
        m_pEditor->commit_user_input();
    if (GetSafeHwnd() != nullptr && ::GetFocus() == m_hWnd && KeepsCaret())
        SavePosition();
    if (const int idx = SensorIdToIdx(1000); idx >= 0 && !SensorIsValid_Idx(idx))
        RequestStateUpdate();
    if (GetSafeHwnd() != nullptr) {
        LoadFromData();
        RedrawWithFrame();
    }
}

// --- window glue

void CVQEditTextCtrl::Invalidate(bool erase) {
    if (GetSafeHwnd() != nullptr)
        Common_wnd::Invalidate(erase ? TRUE : FALSE);
}

void CVQEditTextCtrl::NotifyWindow(int position, int selection_end, int line, int x, int y) {
    const std::pair<long, int> values[] = {{5, position}, {7, line}, {6, selection_end}, {8, x}, {9, y}};
    for (const auto& [id, value] : values) {
        const std::string target = SensorGetExpression(id);
        if (target.empty())
            continue;
        // The program's own numbers, in the script's notation.
        Value ignored;
        EvaluateOnTarget(ignored, target + " = " + std::to_string(value), VM_EXECUTE);
    }
}

void CVQEditTextCtrl::RedrawWithFrame() {
    if (GetSafeHwnd() != nullptr)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_FRAME);
}

void CVQEditTextCtrl::StartCaretTimer() {
    if (GetSafeHwnd() == nullptr)
        return;
    StopCaretTimer();
    for (UINT_PTR id = caret_timer_first; id < caret_timer_first + 32; ++id)
        if (::SetTimer(m_hWnd, id, caret_period, nullptr) == id) {
            m_nTimerId = id;
            return;
        }
}

void CVQEditTextCtrl::StopCaretTimer() {
    if (m_nTimerId != 0 && GetSafeHwnd() != nullptr)
        ::KillTimer(m_hWnd, m_nTimerId);
    m_nTimerId = 0;
}

// --- the gutter

void CVQEditTextCtrl::PaintGutter() {
    const int width = GetGutterWidth();
    if (width == 0 || m_pEditor == nullptr)
        return;
    RECT window{}, client{};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    const int left = origin.x - window.left - width, top = origin.y - window.top;
    const int height = client.bottom;
    HDC wdc = ::GetWindowDC(m_hWnd);
    paint_gutter_picture(wdc, left, top, width, height);
    ::ReleaseDC(m_hWnd, wdc);
}

// The module whose breakpoints the gutter shows: the editor's own, else the script module item the
// text belongs to (found in the document's machine by its name); 0 for none.
int CVQEditTextCtrl::GutterModule() const {
    if (const auto* basic = dynamic_cast<const CBasicEditor*>(m_pEditor))
        if (const int own = basic->breakpoint_module(); own != 0)
            return own;
    if (m_pEditor != nullptr && m_pEditor->get_caller_word() != 0)
        return static_cast<int>(m_pEditor->get_caller_word());
    const qType* type = m_target ? m_target->get_type() : nullptr;
    if (type == nullptr || m_pDocument == nullptr || m_pDocument->GetBasicInterpreter() == nullptr ||
        (type->get_type_code() != module_item_type && type->get_type_code() != form_module_item_type) ||
        type->Lookup("Name") != member_property)
        return 0;
    variant name;
    m_target->GetProperty(nullptr, "Name", name);
    const int id = m_pDocument->GetBasicInterpreter()->machine().ns().find_module(name.ToString().c_str());
    return std::max(id, 0);
}

void CVQEditTextCtrl::paint_gutter_picture(HDC wdc, int left, int top, int width, int height) {
    const win32::Memory_bitmap picture(wdc, width, std::max(height, 1));
    HDC mem = picture.dc();
    controls::fill(mem, RECT{0, 0, width, height},
                   ::GetSysColor(IsEditable() ? COLOR_WINDOW : COLOR_BTNFACE));
    const int h = std::max(m_pEditor->get_line_height(nullptr, 0), 1);
    const int first = m_viewer->GetFirstVisibleLine(), last = m_viewer->GetLastVisibleLine();
    const CEditWorkspace* workspace = m_pEditor->get_edit_workspace();
    const SDocWorkspace* entry =
        workspace != nullptr ? workspace->GetDocWorkspace(m_pEditor->get_workspace_name().str()) : nullptr;
    // Marks and breakpoints move right of the line numbers when these show.
    const bool wide = m_bExtendedHeader || (entry != nullptr && entry->line_numbers());
    const int x = wide ? 20 : 0;
    // The objects are the cache's; the state puts the bitmap's own back before it goes.
    CGDIState state;
    const auto select_brush = [&](const LOGBRUSH& brush) {
        state.Remember(mem, ::SelectObject(mem, gdi.GetBrush(brush)), OBJ_BRUSH);
    };
    gdi.SetPen(mem, gutter_mark_pen, &state);
    select_brush(gutter_mark_brush);
    // The execution arrow; its pen stays selected.
    if (const int exec = m_pEditor->get_execution_line(); exec >= first && exec <= last) {
        const int y = (exec - first + 1) * h;
        gdi.SetPen(mem, gutter_arrow_pen, &state);
        const POINT pts[] = {{2, y - 12}, {2, y - 4}, {9, y - 8}, {2, y - 12}};
        ::Polyline(mem, pts, 4);
    }
    // Marks of the text's workspace entry.
    if (entry != nullptr)
        for (const int line : entry->bookmarks()) {
            const int row_top = (line - first) * h;
            if (line < first || line > last || row_top > 15000)
                continue;
            ::RoundRect(mem, x + 2, row_top + 2, x + 17, row_top + h - 2, 3, 3);
        }
    // The numbers and the conditions' "?" in the text's own font, so that they sit on its rows.
    const LOGFONT lf = m_viewer->GetLogFont();
    const win32::Font font{::CreateFontIndirect(&lf)};
    const win32::Selection selected(mem, font.get());
    ::SetBkMode(mem, TRANSPARENT);
    ::SetTextAlign(mem, TA_RIGHT);
    // Breakpoints of the shown module; the debugger counts lines from 1, so a breakpoint's line is the
    // bottom of its row.
    const Qvm_interpreter* vm = m_pDocument != nullptr ? m_pDocument->GetBasicInterpreter() : nullptr;
    const kernel::script::Script_debugger* debugger = vm != nullptr ? vm->machine().debugger : nullptr;
    if (const int module = GutterModule(); debugger != nullptr && module != 0) {
        gdi.SetPen(mem, gutter_breakpoint_pen, &state);
        kernel::script::Script_debugger::Breakpoint_entry bp;
        for (int i = 0; i < debugger->get_breakpoints_no(); ++i) {
            if (!debugger->get_breakpoint(i, bp) || bp.module != module)
                continue;
            const int y = (bp.line - first) * h;
            if (y < 0 || y - h > height)
                continue;
            if (bp.active)
                select_brush(gutter_breakpoint_brush);
            else
                state.Remember(mem, ::SelectObject(mem, ::GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
            ::Ellipse(mem, x + 8, y - 12, x + 16, y - 3);
            if (!bp.condition.empty())
                ::TextOut(mem, x + 7, y - h + 2, "?", 1);
        }
    }
    // Line numbers, on the rows that start a text line (a wrapped line's further rows have none).
    if (wide) {
        Editor_line_iterator it(m_pEditor, true);
        const char* text = it.at_display_line(first);
        for (int row = first; text != nullptr && row <= last; text = it.next(), ++row) {
            const int row_top = (row - first) * h;
            if (row_top + h > 15000)
                break;
            if (it.current_segment() != 0)
                continue;
            const std::string number = std::to_string(it.current_line_index() + 1);
            ::TextOut(mem, x + 15, row_top + 2, number.c_str(), static_cast<int>(number.size()));
        }
    }
    ::BitBlt(wdc, left, top, width, height, mem, 0, 0, SRCCOPY);
    state.Restore();
}

// --- messages

LRESULT CVQEditTextCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT lo = static_cast<UINT>(wParam);
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_PAINT:
        return paint_viewer(m_viewer, [this] { MarkDiffLines(); });
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (::GetFocus() != m_hWnd)
            SetFocus();
        ::SetCapture(m_hWnd);
        if (message == WM_LBUTTONDOWN)
            CTextEditMsgInterface::OnLButtonDown(lo, x, y);
        else
            CTextEditMsgInterface::OnLButtonDblClk(lo, x, y);
        break;
    case WM_MOUSEMOVE:
        CTextEditMsgInterface::OnMouseMove(lo, x, y);
        break;
    case WM_LBUTTONUP:
        CTextEditMsgInterface::OnLButtonUp(lo, x, y);
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        break;
    case WM_KEYDOWN:
        HandleKeyDown(lo, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SYSKEYDOWN:
        if (lo == VK_F4 && (HIWORD(lParam) & key_alt_down))
            break;
        if (HIWORD(lParam) & key_alt_down) {
            HandleKeyDown(lo, LOWORD(lParam), HIWORD(lParam));
            return 0;
        }
        break;
    case WM_KEYUP: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        CTextEditMsgInterface::OnKeyUp(lo, LOWORD(lParam), HIWORD(lParam));
        return r;
    }
    case WM_CHAR:
        HandleChar(lo, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_MOUSEWHEEL: {
        if (m_bVScroll) {
            const int distance = GET_WHEEL_DELTA_WPARAM(wParam);
            if (distance != 0)
                OnVScroll(distance > 0 ? SB_LINEUP : SB_LINEDOWN, te::wheel_lines(distance));
        }
        return 1;
    }
    case WM_TIMER:
        if (wParam == m_nTimerId && m_nTimerId != 0) {
            if (IsWindowVisible())
                CTextEditMsgInterface::OnTimer(wParam);
            return 0;
        }
        break;
    case WM_SETFOCUS: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        StartCaretTimer();
        if (m_pEditor != nullptr)
            if (CDC* dc = CreateDC()) {
                m_pEditor->on_set_focus(dc, reinterpret_cast<HWND>(wParam));
                ReleaseDC(dc);
            }
        return r;
    }
    case WM_KILLFOCUS: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        if (wParam == 0)
            return r;
        if (m_pEditor != nullptr)
            if (CDC* dc = CreateDC()) {
                m_pEditor->on_kill_focus(dc, reinterpret_cast<HWND>(wParam));
                ReleaseDC(dc);
            }
        StopCaretTimer();
        CommitOnFocusLoss();
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the window's handle
        RememberMainViewFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        return r;
    }
    case WM_DESTROY:
        StopCaretTimer();
        break;
    case WM_CONTEXTMENU:
        ShowContextMenu(POINT{x, y});
        return 0;
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam); // NOLINT(performance-no-int-to-ptr)
        if (mi == nullptr || mi->CtlType != ODT_MENU)
            break;
        if (!menu_manager.MeasureItem(mi) && m_trackedMenu != nullptr)
            m_trackedMenu->MeasureItem(mi);
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam); // NOLINT(performance-no-int-to-ptr)
        if (di == nullptr || di->CtlType != ODT_MENU)
            break;
        if (!menu_manager.DrawItem(di) && m_trackedMenu != nullptr)
            m_trackedMenu->DrawItem(di);
        return TRUE;
    }
    case WM_MENUCHAR: {
        UINT item = 0;
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the menu's handle
        const auto menu = reinterpret_cast<HMENU>(lParam);
        const int answer = menu_manager.OnMenuChar(LOWORD(wParam), HIWORD(wParam), menu, 1, item);
        if (answer != MNC_IGNORE)
            return MAKELRESULT(item, answer);
        break;
    }
    case WM_EXITMENULOOP:
        menu_manager.OnExitMenuLoop(wParam == FALSE);
        break;
    case WM_GETDLGCODE:
        return 0x1002085 | (m_pEditor != nullptr && m_pEditor->accepts_tab() ? DLGC_WANTTAB : 0);
    case WM_NCCALCSIZE: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        RECT* rc =
            wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        rc->left = std::min(rc->right, rc->left + GetGutterWidth());
        return r;
    }
    case WM_NCPAINT: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        PaintGutter();
        return r;
    }
    case WM_SIZE:
        if (!m_bScrollCurrent)
            return 0;
        {
            const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
            if (m_viewer) {
                UpdateScrollBars(nullptr, 0);
                CDC* dc = CreateDC();
                m_viewer->OnSize(dc, lo, LOWORD(lParam), HIWORD(lParam));
                ReleaseDC(dc);
            }
            return r;
        }
    default:
        break;
    }
    return Common_wnd::WindowProc(message, wParam, lParam);
}

// --- context menu and commands

namespace {
// The record of the menu request: the menu the server appends its entries to.
struct Context_menu_record {
    std::uint32_t flags = 0;
    HMENU menu = nullptr;
};
} // namespace

void CVQEditTextCtrl::ShowContextMenu(POINT at) {
    CVQMenu menu(this);
    if (!menu.CreatePopupMenu())
        return;
    menu_manager.ResetPopupContextMenus();
    Context_menu_record record{1, menu.GetSafeHmenu()};
    CallServer(request_fill_menu, 1, &record, nullptr, 0, 0, 0);
    if (const int count = menu.GetMenuItemCount();
        count > 0 && ::GetMenuItemID(menu.GetSafeHmenu(), count - 1) != 0)
        menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    if (m_pEditor != nullptr)
        m_pEditor->add_context_menu_items(&menu);
    // From the keyboard's menu key the menu opens at the caret.
    if (at.x < 0 && at.y < 0 && m_pEditor != nullptr) {
        const Edit_caret& caret = m_pEditor->get_caret();
        at = POINT{caret.x - (m_viewer ? m_viewer->GetHorizontalScroll() : 0),
                   caret.y + m_pEditor->get_line_height(nullptr, caret.display_line) -
                       m_pEditor->get_vertical_scroll(nullptr)};
        ::ClientToScreen(m_hWnd, &at);
    }
    if (menu.GetMenuItemCount() > 0) {
        m_trackedMenu = &menu;
        menu.TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, this);
        m_trackedMenu = nullptr;
    }
    menu.DestroyMenu();
}

BOOL CVQEditTextCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == query_ctrl_enter)
        return !key_down(VK_CONTROL) && ::GetFocus() == m_hWnd ? TRUE : FALSE;
    const UINT id = LOWORD(wParam);
    if (menu_manager.ExecuteAction(id, 1))
        return TRUE;
    if (m_pEditor != nullptr) {
        m_pEditor->on_context_command(id);
        RedrawWithFrame();
        return TRUE;
    }
    return Common_wnd::OnCommand(wParam, lParam);
}

// --- difference panels

const DeltaDiff* CVQEditTextCtrl::GetDiffLineStates() {
    if (!paired(this))
        return nullptr;
    if (m_pDiff != nullptr)
        return m_pDiff;
    CVQEditTextCtrl& partner = *m_pDiffPartner;
    if (partner.m_pDiff != nullptr) {
        m_pDiff = partner.m_pDiff;
        m_mergeTool = partner.m_mergeTool;
        return m_pDiff;
    }
    if (!m_diffItem)
        m_diffItem = m_target;
    if (!m_diffItem)
        return nullptr;
    CVQEditTextCtrl& left = m_nDiffRole == 1 ? *this : partner;
    CVQEditTextCtrl& right = m_nDiffRole == 1 ? partner : *this;
    // The item names the left panel by its checked handle: a lookup after the panel is gone finds
    // nothing instead of a freed control.
    m_diffItem->setQLong("DiffPanel", static_cast<long>(left.get_fit_handle()));
    std::string left_text = left.SensorGetValue(0).ToString().c_str();
    std::string right_text = right.SensorGetValue(0).ToString().c_str();
    if (!m_mergeTool)
        m_mergeTool = partner.m_mergeTool ? partner.m_mergeTool : std::make_shared<string_merge_tool>();
    partner.m_mergeTool = m_mergeTool;
    DeltaDiff* diff = m_mergeTool->prepare_versions_for_show_diff(left_text, right_text);
    m_pDiff = partner.m_pDiff = diff;
    for (auto [panel, text] : {std::pair{&left, &left_text}, std::pair{&right, &right_text}}) {
        if (panel->m_pEditor == nullptr)
            continue;
        panel->m_actionCode = panel->GetInputCode();
        panel->LoadEditorText(*text);
    }
    SyncPartner();
    return diff;
}

int CVQEditTextCtrl::GetDiffCaretLine() const {
    if (m_nDiffRole == 0 || m_pEditor == nullptr)
        return -1;
    const Edit_caret& caret = m_pEditor->get_caret();
    return caret.line_of(caret.position);
}

void CVQEditTextCtrl::ResetDiff() {
    if (m_nDiffRole == 0 || m_pDiff == nullptr || m_pDiffPartner == nullptr)
        return;
    if (m_mergeTool)
        m_mergeTool->delete_delta_diff(m_pDiff);
    m_pDiff = nullptr;
    m_pDiffPartner->m_pDiff = nullptr;
    // The side that does not reload keeps its text but no longer marks it.
    if (m_pDiffPartner->GetSafeHwnd() != nullptr)
        ::InvalidateRect(m_pDiffPartner->m_hWnd, nullptr, FALSE);
}

COLORREF CVQEditTextCtrl::DiffBand(int state, bool left_panel) {
    switch (state) {
    case DeltaDiff::same:
        return CLR_NONE;
    case DeltaDiff::only_left:
        return left_panel ? diff_band_removed : diff_band_missing;
    case DeltaDiff::only_right:
        return left_panel ? diff_band_missing : diff_band_added;
    default:
        return diff_band_changed;
    }
}

void CVQEditTextCtrl::MarkDiffLines() {
    std::vector<COLORREF> bands;
    if (m_pDiff != nullptr && m_pDiffPartner != nullptr) {
        bands.reserve(m_pDiff->line_states.size());
        for (const int state : m_pDiff->line_states)
            bands.push_back(DiffBand(state, m_nDiffRole == 1));
    }
    if (bands != m_viewer->GetLineBands())
        m_viewer->SetLineBands(std::move(bands));
}

void CVQEditTextCtrl::ReleaseSharedDiff() {
    CVQEditTextCtrl* partner = m_pDiffPartner;
    if (partner == nullptr)
        return;
    if (m_mergeTool && m_pDiff != nullptr)
        m_mergeTool->delete_delta_diff(m_pDiff);
    m_pDiff = partner->m_pDiff = nullptr;
    m_mergeTool.reset();
    partner->m_mergeTool.reset();
    if (partner->m_pDiffPartner == this)
        partner->m_pDiffPartner = nullptr;
    m_pDiffPartner = nullptr;
    if (partner->GetSafeHwnd() != nullptr)
        ::InvalidateRect(partner->m_hWnd, nullptr, FALSE);
}

void CVQEditTextCtrl::SyncPartner() {
    CVQEditTextCtrl* partner = m_pDiffPartner;
    if (partner == nullptr || GetSafeHwnd() == nullptr || partner->GetSafeHwnd() == nullptr)
        return;
    for (int bar : {SB_VERT, SB_HORZ}) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
        ::GetScrollInfo(m_hWnd, bar, &si);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        ::SetScrollInfo(partner->m_hWnd, bar, &si, TRUE);
    }
    if (partner->m_pEditor != nullptr && m_viewer)
        partner->m_pEditor->show_line(m_viewer->GetFirstVisibleLine(), true, true, -1, 0, nullptr);
    if (partner->m_viewer && m_viewer) {
        partner->m_viewer->SetVisibleLines(m_viewer->GetFirstVisibleLine(), m_viewer->GetLastVisibleLine());
        partner->m_viewer->SetHorizontalScrollOwnDC(m_viewer->GetHorizontalScroll());
    }
    ::InvalidateRect(partner->m_hWnd, nullptr, TRUE);
    ::RedrawWindow(partner->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
}

CVQEditTextCtrl* CVQEditTextCtrl::FromDiffPanel(long value) {
    return dynamic_cast<CVQEditTextCtrl*>(CFitFace::from_fit_handle(static_cast<kernel::handle_t>(value)));
}

bool CVQEditTextCtrl::FilterKey(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_KEYDOWN && message != WM_CHAR && message != WM_SYSKEYDOWN)
        return false;
    // Function keys stay the program's (help, the debugger's steps).
    if (message != WM_CHAR && wParam >= VK_F1 && wParam <= VK_F1 + 23)
        return false;
    const HWND focus = ::GetFocus();
    return m_hWnd != nullptr && focus != nullptr && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
}
