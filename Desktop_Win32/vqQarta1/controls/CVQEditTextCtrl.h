// The multi-line data-bound text control of forms, the debugger window and sheet cells: a window that
// hosts an editor and its viewer, loads its text from a data expression, asks the data before the
// first change, commits typed text as the variable UserInput when it loses the focus, binds font,
// colours and caret to expressions, and can be paired with a second control as the two panels of a
// difference view that share one difference and scroll together.
#pragma once

#include "entity_grids/CFitDlgControl.h"

#include "figura/Common_wnd.h"
#include "script_ide/CEditViewer.h"
#include "script_ide/Window_edit_glue.h"
#include "vqkernel/qItem.h"

#include <memory>
#include <string>

class Ascii_editor;
class CBasicEditor;
class CVQMenu;
class DeltaDiff;
class string_merge_tool;

class CVQEditTextCtrl : public Common_wnd, public CFitDlgControl, public Window_edit_glue<CVQEditTextCtrl> {
public:
    // Notify kinds.
    enum : int { kind_script_editor = 1, kind_debugger = 2, kind_sheet_cell = 4 };
    // Run codes the control answers itself.
    enum : long {
        run_take_focus = 0x2000,
        run_go_to_line = 0x100,
        run_commit = 8,
        run_recall_position = 0x1000000E,
        run_reload = 0x10000012,
        run_diff_go_to_line = 0x10000014
    };
    // Data server calls: may the text change (answer 0) and the long data that lets it change unasked.
    enum : long { call_may_change = 0x6000, data_free_to_change = 170137 };
    static constexpr UINT caret_timer_first = 1001;
    static constexpr UINT caret_period = 400;

    explicit CVQEditTextCtrl(iSensor_class* sensor_class = nullptr);
    ~CVQEditTextCtrl() override;
    CVQEditTextCtrl(const CVQEditTextCtrl&) = delete;
    CVQEditTextCtrl& operator=(const CVQEditTextCtrl&) = delete;

    static iSensor_class& text_sensor_class();

    virtual BOOL CreateEditWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // --- settings (kept until used)
    void SetDocumentName(const std::string& name) { m_documentName = name; }
    const std::string& GetDocumentName() const { return m_documentName; }
    void SetServerNotifyMode(bool enabled, int kind) {
        m_bNotifyEnabled = enabled;
        m_nNotifyKind = kind;
    }
    int GetServerNotifyKind() const { return m_nNotifyKind; }
    void SetShowHeader(bool on);
    void SetExtendedHeader(bool on);
    int GetGutterWidth() const;
    // The gutter's drawing objects: marks filled azure in black, active breakpoints red, the execution
    // arrow a blue outline two pixels wide.
    static constexpr LOGBRUSH gutter_mark_brush{BS_SOLID, 0xFFB400, 0};
    static constexpr LOGBRUSH gutter_breakpoint_brush{BS_SOLID, 0x0000FF, 0};
    static constexpr LOGPEN gutter_breakpoint_pen{PS_SOLID, {1, 0}, 0x0000FF};
    static constexpr LOGPEN gutter_mark_pen{PS_SOLID, {1, 0}, 0x000000};
    static constexpr LOGPEN gutter_arrow_pen{PS_SOLID, {2, 0}, 0xFF0000};
    // Script module items whose text shows the breakpoints of the module of the item's name.
    enum : unsigned { module_item_type = 0x404002C1, form_module_item_type = 0x4040020E };
    // Off: a host that commits the text itself; focus loss then leaves it uncommitted.
    void SetOwnsEditor(bool on) { m_bOwnsEditor = on; }
    void SetHorizontalScrolling(bool on) { m_bHScroll = on; }
    void SetVerticalScrolling(bool on) { m_bVScroll = on; }
    void SetActionCode(const std::string& code) { m_actionCode = code; }
    const std::string& GetActionCode() const { return m_actionCode; }
    // The data expression of the text; the repository's sensor template "InvariantsModuleLayout" then
    // gives the further sensors it names their expressions.
    void SetTextExpression(const std::string& expression);
    static constexpr const char* invariants_layout_template = "InvariantsModuleLayout";
    // Sensors 5 to 14: "_ppCursorPos", "_ppSelectionEnd", "_ppLineNo", "_ppCursorX", "_ppCursorY",
    // then the font name, size and attribute expressions, the text and the background colour.
    void SetSensorExpression(long id, const std::string& expression);
    void SetCursorPosExpression(const std::string& e) { SetSensorExpression(5, e); }
    void SetSelectionEndExpression(const std::string& e) { SetSensorExpression(6, e); }
    void SetLineNoExpression(const std::string& e) { SetSensorExpression(7, e); }
    void SetCursorXExpression(const std::string& e) { SetSensorExpression(8, e); }
    void SetCursorYExpression(const std::string& e) { SetSensorExpression(9, e); }
    void SetFontNameExpression(const std::string& e) { SetSensorExpression(10, e); }
    void SetFontSizeExpression(const std::string& e) { SetSensorExpression(11, e); }
    void SetFontAttrExpression(const std::string& e) { SetSensorExpression(12, e); }
    void SetTextColorExpression(const std::string& e) { SetSensorExpression(13, e); }
    void SetBkgColorExpression(const std::string& e) { SetSensorExpression(14, e); }
    // The key script: the want-key expression decides whether the control takes a key, the key-down
    // code runs on a key press.
    void SetWantKeyExpression(const std::string& e) { m_wantKeyExpr = e; }
    void SetKeyDownAction(const std::string& code) { m_keyDownCode = code; }
    const std::string& GetWantKeyExpression() const { return m_wantKeyExpr; }
    const std::string& GetKeyDownAction() const { return m_keyDownCode; }
    const std::string& GetTokenCollection() const { return m_tokenCollection; }
    const std::string& GetTokenComboFilter() const { return m_tokenComboFilter; }
    const std::string& GetTokenSelectAction() const { return m_tokenSelectAction; }
    // The script editor the control shows in place of the one it made (a form's own, set up by the
    // form); the viewer, the message interface and a fresh edit workspace go with it.
    void UseEditor(std::unique_ptr<CBasicEditor> editor);

    // The token list (F8) of the editor: the collection offered (a script expression evaluated on the
    // target when the list opens), the code run when a token is chosen and the filter of the list.
    void SetTokenCollection(const std::string& text) { m_tokenCollection = text; }
    void SetTokenSelectAction(const std::string& text) { m_tokenSelectAction = text; }
    void SetTokenComboFilter(const std::string& text) { m_tokenComboFilter = text; }
    bool IsTokenPopupOpen() const { return m_bTokenPopupOpen; }
    // The control's own script editor, which the forms give the document's interpreter.
    CBasicEditor* GetBasicEditor() const { return m_ownEditor.get(); }

    Ascii_editor* GetAsciiEditor() const { return m_pEditor; }
    CEditSyntaxViewer* GetSyntaxViewer() const { return m_viewer; }
    // The viewer to draw, with its editor: a host that supplies its own pair (SetOwnsEditor false)
    // attaches it here or through the viewer's SetMsgInterface.
    Ascii_editor* SetEditor(CEditViewer* viewer) override;
    qItem* GetTarget() const { return m_target.get(); }

    // --- data binding
    // Loads the text of the data expression for the current target; typing in progress for the same
    // target survives, typing for another target is committed first.
    void LoadFromData();
    // The name under which the text lives in the document's edit workspace.
    std::string GetWorkspaceName();
    // The statement typed text is committed with (prepared on load, kept in the action code).
    std::string GetInputCode() const;
    // Whether the user may change the text now; asks the data once per edit.
    bool CanModify(bool* reloaded = nullptr);
    bool IsEditable() override;
    // A read-only value (value-state 1) keeps the editable look; an invalid one (value-state 2) shows no
    // text.
    bool IsDisabled() override { return (m_valueMarks & mark_read_only) != 0; }
    bool IsVisible() override { return (m_valueMarks & mark_not_valid) == 0; }
    // The editor changed what the gutter shows: the frame is worked out again.
    bool RelayoutWindow() override;
    // Caret memory: the caret line and the first visible line kept under the workspace name in the
    // editor's edit workspace, and brought back once per load (script editor and debugger panels with
    // notification on, and sheet cells).
    void SavePosition();
    void RecallPosition();
    void GoToLine(int line, bool mark);
    void ApplyFontAndColours();
    static void CommitModifiedEditor();

    // --- key handling, as the window's messages reach it
    bool RunKeyScript(UINT key);
    void HandleKeyDown(UINT key, UINT repeat, UINT flags);
    void HandleChar(UINT ch, UINT repeat, UINT flags);

    // --- scroll bars
    void UpdateVScrollBar(CDC* dc, int reset) override;
    void UpdateHScrollBar(CDC* dc, int reset) override;
    void UpdateScrollBars(CDC* dc, int reset) override;
    void UpdateScrollBarsOwnDC(int reset) override;

    // --- difference panels
    void SetDiffRole(int role) { m_nDiffRole = role; }
    int GetDiffRole() const { return m_nDiffRole; }
    void SetDiffPartner(CVQEditTextCtrl* partner) { m_pDiffPartner = partner; }
    CVQEditTextCtrl* GetDiffPartner() const { return m_pDiffPartner; }
    // The difference shared by both panels, computed on first use; null when the control is no paired
    // panel or has no target.
    const DeltaDiff* GetDiffLineStates();
    int GetDiffCaretLine() const;
    virtual void ResetDiff();
    void SyncPartner();
    // The band a panel paints behind a line of the given state: a line only the left text has in red
    // on the left, one only the right text has in green on the right, the empty line facing either on
    // the other side in grey, a line changed on both sides in yellow; CLR_NONE for an unchanged line.
    static constexpr COLORREF diff_band_removed = RGB(255, 205, 205);
    static constexpr COLORREF diff_band_added = RGB(205, 240, 205);
    static constexpr COLORREF diff_band_missing = RGB(228, 228, 228);
    static constexpr COLORREF diff_band_changed = RGB(255, 240, 170);
    static COLORREF DiffBand(int state, bool left_panel);
    // The left panel of a pair as its item's "DiffPanel" property names it; null once it is gone.
    static CVQEditTextCtrl* FromDiffPanel(long value);
    string_merge_tool* GetMergeTool() const { return m_mergeTool.get(); }

    // --- CFitDlgControl and the kernel
    HWND GetControlHwnd() const override { return m_hWnd; }
    // While the editor has the focus its keys are its own: Tab indents, Enter breaks the line, Escape
    // closes its popups, Ctrl+C copies its text, rather than the dialog moving on, closing or running
    // an accelerator. Function keys stay the program's.
    bool FilterKey(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool UpdateState(bool force) override;
    // Disabled, the text opens read-only.
    bool DisablesWindow() const override { return false; }
    void RefreshContent() override;
    void Activate() override;
    int OnRun(long code, long index, CFitFace* sender, long extra) override;
    void on_data_server_changed(CFitServer* server, long a, long b) override;

    // --- window glue for the editor and viewer: the window's client rectangle and device contexts
    using Window_edit_glue::CreateDC;
    using Window_edit_glue::GetClientRect;
    using Window_edit_glue::ReleaseDC;
    void Invalidate(bool erase) override;
    // The token list opened and closed: while it is open, focus loss does not commit the text.
    int OnModalBegin() override;
    void OnModalEnd() override;
    // The token list's context: the window, the object the token collection names and the token texts
    // (nothing when the text may not change now); the list counts as open from here. The next three:
    // focus back with the flag cleared, the flag set, focus back with the flag cleared.
    LRESULT ForwardHook1(WPARAM source, LPARAM, LPARAM, LPARAM, LPARAM) override;
    void ForwardHook2(WPARAM, LPARAM, LPARAM, LPARAM) override { OnModalEnd(); }
    void ForwardHook3(WPARAM, LPARAM, LPARAM, LPARAM) override { m_bTokenPopupOpen = true; }
    void ForwardHook4(WPARAM, LPARAM, LPARAM, LPARAM) override { OnModalEnd(); }
    // The caret moved: its position, line, selection end and pixel place go to the caret expressions
    // that are set ("_ppCursorPos", "_ppLineNo", "_ppSelectionEnd", "_ppCursorX", "_ppCursorY").
    void NotifyWindow(int position, int selection_end, int line, int x, int y) override;

    // Sensor handlers.
    void OnTextSensor();
    void OnCaretSensor(long id);
    void OnFurtherDataSensor();

    // The context menu at a screen point (both -1: at the caret): the data server's entries, a separator,
    // the editor's own.
    void ShowContextMenu(POINT at);
    // The frame's query whether Ctrl+Enter stays in the control (the WM_COMMAND notification code).
    enum : UINT { query_ctrl_enter = 0x2512 };
    // The data server's menu request: it appends its entries to the menu of the record.
    enum : long { request_fill_menu = static_cast<long>(0xB0000000) };

protected:
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool AskChange(bool* reloaded);
    // Not disabled, hidden or read-only (state 3), and the value neither read-only nor invalid.
    bool IsModifiable() const;
    // Script editor and debugger panels that notify their server keep their caret.
    bool KeepsCaret() const {
        return m_bNotifyEnabled && (m_nNotifyKind == kind_script_editor || m_nNotifyKind == kind_debugger);
    }
    // A typed change marks the document's scripts changed (script editor panels with notification on).
    void UpdateDeveloperState();
    void CommitOnFocusLoss();
    void Notify();
    bool EvaluateOnTarget(kernel::script::Value& result, const std::string& text, int mode);
    void LoadEditorText(const std::string& text);
    void RedrawWithFrame();
    void StartCaretTimer();
    void StopCaretTimer();
    void OnVScroll(UINT code, int pos);
    void OnHScroll(UINT code, int pos);
    void PaintGutter();
    int GutterModule() const;
    // The gutter drawn off screen at its place in the window DC: the execution arrow and line numbers.
    void paint_gutter_picture(HDC window_dc, int left, int top, int width, int height);
    void ReleaseSharedDiff();
    // Gives the viewer the bands of the shared difference's changed lines, none without a difference.
    void MarkDiffLines();
    std::string SensorText(long id);

    std::unique_ptr<CBasicEditor> m_ownEditor;
    std::unique_ptr<CEditSyntaxViewer> m_ownViewer;
    // The viewer the control draws: its own, or the one a host that keeps its editor attached.
    CEditSyntaxViewer* m_viewer;
    bool m_bNotifyEnabled = false;
    int m_nNotifyKind = 0;
    bool m_bShowHeader = false;
    bool m_bTokenPopupOpen = false;
    std::string m_tokenCollection;
    std::string m_tokenSelectAction;
    std::string m_tokenComboFilter;
    qItemPtr m_target;
    bool m_bOwnsEditor = true;
    std::string m_documentName = "Document.txt";
    bool m_bCaretRecalled = false;
    bool m_bScrollCurrent = true;
    bool m_bHScroll = true;
    bool m_bVScroll = true;
    int m_nDiffRole = 0;
    CVQEditTextCtrl* m_pDiffPartner = nullptr;
    bool m_bExtendedHeader = false;
    std::string m_actionCode;
    std::string m_wantKeyExpr, m_keyDownCode;
    DeltaDiff* m_pDiff = nullptr;
    std::shared_ptr<string_merge_tool> m_mergeTool;
    qItemPtr m_diffItem;
    bool m_bInKeyScript = false;
    // The context menu while it is up: it measures and draws the entries the menu manager does not.
    CVQMenu* m_trackedMenu = nullptr;
};
