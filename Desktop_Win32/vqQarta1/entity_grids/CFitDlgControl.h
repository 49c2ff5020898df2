// The base of the data-bound dialog controls: a kernel server that knows its document, its state
// (normal, disabled, hidden) and whether its statements take the user's input, and runs them through
// the document's interpreter with the control's item as self.
#pragma once

#include "vqcore/variant.h"
#include "vqcore/vq_string.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/script_value.h"
#include "win32/win32_types.h"

#include <string>
#include <string_view>
#include <vector>

class CString;
class CVQMenuManager;
class CVQSuperDoc;
class CWnd;
class Fit_controls_host;

class CFitDlgControl : public CFitServer {
public:
    enum : long {
        flag_has_state_expression = 0x1,
        flag_user_input = 0x2, // the action or destination names UserInput
        flag_auto_hide = 0x4,  // a linked control without a current item hides instead of disabling
        flag_state_evaluated = 0x8,
        flag_context_lock_mask = 0x70,
        flag_on_property_sheet = 0x200,
        flag_action_on_item = 0x10000,
    };
    // The control's life cycle: never activated, active, deactivated with updates, suspended.
    enum : int { mode_never = -1, mode_active = 0, mode_updating = 1, mode_suspended = 2 };
    enum : unsigned {
        phase_none = 0,
        phase_shown = 1,
        phase_active = 2,
        phase_deactivated = 3,
        phase_hidden = 4
    };
    // m_valueMarks: the last value was read-only (bit 29) or not valid (bit 28).
    enum : unsigned { mark_read_only = 0x1, mark_not_valid = 0x2 };
    enum : int { state_unknown = -1, state_normal = 0, state_disabled = 1, state_hidden = 2 };

    // A null sensor class gives the base's own ("CFitDlgControl", the state sensor 1000).
    explicit CFitDlgControl(iSensor_class* sensor_class = nullptr);
    ~CFitDlgControl() override;

    // The base's sensor class, parent of the controls' own classes.
    static iSensor_class& sensor_class();

    void SetDocument(CVQSuperDoc* document) { m_pDocument = document; }
    CVQSuperDoc* GetDocument() const { return m_pDocument; }
    // The statement a control runs with the user's input when it has no action code of its own.
    void SetDefaultAction(const std::string& action) { m_defaultAction = action; }
    const std::string& GetDefaultAction() const { return m_defaultAction; }

    // Sets flag_user_input when the text names the identifier UserInput, in any letter case, outside
    // string literals and comments; clears it otherwise (also when the text does not lex).
    void ScanActionCodeForUserInput(std::string_view text);
    static bool MentionsUserInput(std::string_view text);
    bool UsesUserInput() const { return (m_nFlags & flag_user_input) != 0; }
    long GetFlags() const { return m_nFlags; }

    int GetControlState() const { return m_nControlState; }
    // Answers whether the state changed.
    bool SetControlState(int state);
    // The state expression (sensor 1000): 0 normal, 1 disabled, 2 hidden.
    void SetStateExpression(const std::string& expression);
    // The state the state expression gives now (normal when there is none).
    int EvaluateState();
    // Shows, disables or hides the control's window for a state (0 normal, 1 disabled, 2 hidden), and
    // nothing more: the state is not recorded. False when the control has no window.
    bool ApplyWindowState(int state);
    // Evaluates the state and applies it to the control's window: normal shows and enables it, disabled
    // shows it disabled (it takes neither the mouse nor Tab), hidden hides it. Once evaluated, only a
    // forced update evaluates again. Answers whether the state changed.
    virtual bool UpdateState(bool force);
    // The control's own window, for the state to act on: the control's window part when it is a window.
    virtual HWND GetControlHwnd() const;
    // The control as a window; null when it is not one.
    CWnd* GetControlWnd(CWnd* ignored = nullptr);
    // Whether the disabled state disables the window. Text controls keep theirs enabled: their text
    // can still be selected and copied, read-only.
    virtual bool DisablesWindow() const { return true; }

    // The kernel's evaluation of a client, run inside the control's dialog: the window that owns the
    // control's window (else its parent) is the evaluation's owner while the text runs.
    int Evaluate(variant& result, std::string_view expression, std::string_view context, long flags) override;
    // Runs a statement (flags 0x10) or reads a value (0x20) through the document's interpreter, self
    // being the control's item. False when it failed; the interpreter keeps the error.
    virtual bool Evaluate(kernel::script::Value& result, const std::string& text, int flags);
    // The value of an expression over the control's item as text (a tip, a caption); empty without an
    // expression or when it fails.
    std::string EvaluateText(const std::string& expression);
    // The same with `self` being the given item (none for null).
    bool EvaluateOn(qItem* self, kernel::script::Value& result, const std::string& text, int flags);
    // Runs `statement` with the user's text bound as the variable UserInput: the text is data, never
    // part of the statement.
    bool RunWithUserInput(const std::string& statement, const std::string& user_text);
    bool RunWithUserInput(const std::string& statement, const kernel::script::Value& user_input);
    // The same with `self` being the given item.
    bool RunOnWithUserInput(qItem* self, const std::string& statement, const std::string& user_text);

    // ---- The program-wide registry of controls by control id (plain pointers, never owning).
    static CFitDlgControl* FindControl(long id);
    // Registers under `id`; a control already registered under it is replaced (the later wins).
    void SetControlId(long id);
    long GetControlId() const { return m_controlId; }

    // ---- Linking and the state's inputs.
    // 0 for a control linked to its page's server, else one more than the control it follows; a
    // non-zero depth makes the state be evaluated even without a state expression.
    void SetLinkDepth(int depth);
    int GetLinkDepth() const { return m_linkDepth; }
    // The server controls that follow this one link to: an inner object that serves the control's
    // current item (a container's selection), else the server the control itself shows, since a plain
    // control serves no item of its own.
    virtual CFitServer* GetLinkServer();
    // The definition's action code and data expression, given once by the control factory.
    void SetDefinitionTexts(const std::string& action_code, const std::string& data_expression);
    // The long data a control with a data entry answers with its entry object (a handle) and kind.
    static constexpr long data_entry_long_data = 180000;
    // Logs the control's data entry (long data 180000) out of the user-interface server; nothing for a
    // control that names none.
    void LogoutDataEntry();
    void SetAutoHide(bool on);
    // The page's or dialog's server: its item is the variable Target while the state is evaluated.
    void SetOwnerServer(CFitClient* owner) { m_ownerServer = owner; }
    CFitClient* GetOwnerServer() const { return m_ownerServer; }
    // Takes the marks of a data value (bit 29 read-only, bit 28 not valid); a change of the marks
    // re-applies the state at once.
    bool TakeValueFlags(const variant& value);
    // Set or clear the read-only mark (bit 0) or the not-valid mark (bit 1) alone; each answers whether
    // the mark changed and asks for no state.
    bool SetValueMark1(bool on);
    bool SetValueMark2(bool on);
    unsigned GetValueMarks() const { return m_valueMarks; }
    void UpdateStateIfEvaluated() { UpdateState(false); }
    // The state sensor changed: re-applies the state unless nothing can have changed. In a host that
    // lays its controls out again, the whole host is updated.
    virtual void RequestStateUpdate();
    // A control may replace the evaluated state.
    virtual bool OverrideState(int& state) {
        (void)state;
        return false;
    }
    virtual void OnStateChanged(int old_state) { (void)old_state; }
    // Gives up the mouse when this control's window holds it (it is being hidden).
    virtual void ReleaseMouseCapture();
    // On losing the focus: the control's window becomes the main view's focus window, which gets the
    // focus back when the main view is activated again. The window taking the focus is not used.
    void RememberMainViewFocus(CWnd* new_focus);

    // ---- Page life cycle.
    virtual void Activate();
    virtual void Deactivate(bool keep_updating);
    // Answers true when the control filled itself (else the caller refreshes its content).
    virtual bool OnPageFirstShow(int reserved);
    virtual void OnPageShowAgain(int reserved);
    virtual void OnPageHide(int reserved);
    virtual void OnPageHideAgain(int reserved);
    virtual void RefreshContent() {}
    int GetMode() const { return m_mode; }
    unsigned GetPhase() const { return m_phase; }
    bool IsUpdatePending() const { return m_updatePending; }
    // The hidden control's state sensor is not delivered.
    virtual bool WantsSensorChange(long sensor_id) const;
    // Delivers the queued sensor changes of the control's group now.
    virtual bool ProcessQueuedSensors();
    // The control's sensors are queued and delivered with those of its parent window's other controls.
    virtual void SetSensorGroupToParent();

    // Whether the control takes the key itself before its dialog or the program's filters see it (Tab,
    // Enter, Escape, accelerators); none does by default.
    virtual bool FilterKey(UINT message, WPARAM wParam, LPARAM lParam) {
        (void)message;
        (void)wParam;
        (void)lParam;
        return false;
    }
    // A query the user-assistance engine may put to a control; no control answers it.
    virtual bool spare_query() { return false; }
    // The data-bound control whose window is `hwnd` or holds it, up to the first top-level window.
    static CFitDlgControl* FromWindow(HWND hwnd);

    // ---- Dialog-wide operations over the data-bound controls of a host window (nothing for a window
    // that holds none).
    static void ActivateAll(CWnd* host);
    static void DeactivateAll(CWnd* host);
    static void ProcessQueuedSensorsAll(CWnd* host);
    static Fit_controls_host* GetControlsHost(CWnd* window);
    static Fit_controls_host* GetControlsHost(HWND hwnd);
    // The nearest window above the control's own that holds controls, or null.
    Fit_controls_host* GetEnclosingHost() const;
    // The same window as a window.
    CWnd* GetEnclosingDialog() const;
    // Whether the window holds controls and has an expression that can disable them all.
    static bool IsPageWithDisabledExpression(CWnd* window);
    // Stops or resumes the window's redrawing (WM_SETREDRAW); the second does it for the window and
    // every window inside it.
    static void SetRedraw(CWnd* window, bool on);
    static void SetRedrawWithDescendants(CWnd* window, bool on);
    // Orders two controls by link depth, for sorting: negative when a is linked less deep than b.
    static int CompareLinkDepth(const CFitDlgControl& a, const CFitDlgControl& b);

    // Copies of the control's source-data expression (the definition's data expression, else the data
    // sensor's text) and destination-data expression (the action code input is written back with);
    // empty when there is none.
    virtual vq_string GetSourceData() const;
    virtual vq_string GetDestData() const { return vq_string(m_actionCode); }

    // ---- The control's window. Keeping windows is on: each builder creates the control's window at
    // once and it lives as long as its page; the creation parameters describe it again.
    static inline bool keep_control_windows = true;
    // While on, LogoutDataEntry logs the control's entries out of the user-interface server.
    static inline bool log_out_data_entries = true;
    void SetCreateParams(int left, int top, int right, int bottom, DWORD style, const std::string& text,
                         UINT id, CWnd* parent);
    const RECT& GetCreateRect() const { return m_createRect; }
    DWORD GetCreateStyle() const { return m_createStyle; }
    const std::string& GetCreateText() const { return m_createText; }
    UINT GetCreateId() const { return m_createId; }
    CWnd* GetCreateParent() const { return m_createParent; }
    // Creates the control's window of its registered class (GetWindowClassName) as a child of parent and
    // gives it the parent's font; false when the window could not be made.
    bool CreateControlWindow(int left, int top, int right, int bottom, DWORD style, const char* text, UINT id,
                             CWnd* parent);
    // Records the window's rectangle (relative to the parent) and style as the creation parameters, then
    // destroys the window.
    void DestroyControlWindow();
    // The registered window class the control's window is created of; none by default.
    virtual const char* GetWindowClassName() const { return nullptr; }
    // Hooks around creating and destroying the window; the first may change rectangle, style and text.
    virtual void OnBeforeCreateWindow(RECT* rect, DWORD* style, const char** text, UINT id) {
        (void)rect;
        (void)style;
        (void)text;
        (void)id;
    }
    virtual void OnAfterCreateWindow(RECT rect, DWORD style, const char* text, UINT id) {
        (void)rect;
        (void)style;
        (void)text;
        (void)id;
    }
    virtual void OnBeforeDestroyWindow() {}
    virtual void OnAfterDestroyWindow() {}
    // The window related to `window` as GetWindow's command names it.
    static CWnd* GetRelatedWindow(CWnd* window, UINT command);
    // The graphics library's menu manager.
    static CVQMenuManager* GetMenuManager();

    // ---- Smaller settings.
    void SetContextMenuLock(int lock);
    int GetContextMenuLock() const { return static_cast<int>((m_nFlags & flag_context_lock_mask) >> 4); }
    // The lock field where it stands in the flag word (bits 4 to 6).
    long GetContextMenuLockBits() const { return m_nFlags & flag_context_lock_mask; }
    bool HasContextMenuLock(long mask) const {
        const long m = mask & flag_context_lock_mask;
        return (GetContextMenuLockBits() & m) == m;
    }
    void SetFlag(long bits, bool on) { m_nFlags = on ? (m_nFlags | bits) : (m_nFlags & ~bits); }
    void SetHighlighted(bool on) { m_highlighted = on; }
    bool IsHighlighted() const { return m_highlighted; }
    void SetHelpTopicIdExpr(const std::string& expr) { m_helpTopicIdExpr = expr; }
    void SetHelpPopupTextIdExpr(const std::string& expr) { m_helpPopupTextIdExpr = expr; }
    // The help topic of the control: the popup-text id when its expression is set (popup_file then
    // names the dialog's popup text file, empty here), else the topic id, else 0.
    long GetHelpTopicId(std::string& popup_file);
    // Asked by the application for the text of the focused window: non-zero when the control answers
    // (its help topic), with the popup text file in `text`.
    virtual int ProvideFocusedText(CString& text);

protected:
    // How a state shows and hides the control's window (a window move that shows or hides it), and
    // whether hiding a control that holds the focus moves the focus on as Tab would.
    virtual void ShowControlWindow(HWND hwnd, bool show);
    virtual bool HidingMovesFocus() const { return true; }
    long m_controlId = 0;
    RECT m_createRect{};
    DWORD m_createStyle = 0;
    std::string m_createText;
    UINT m_createId = 0;
    CWnd* m_createParent = nullptr;
    // The Tab stop a disabled control that keeps its window enabled gave up, to be given back.
    bool m_tabStopTaken = false;
    int m_linkDepth = 0;
    int m_mode = mode_never;
    unsigned m_phase = phase_none;
    bool m_updatePending = false;
    unsigned m_valueMarks = 0;
    bool m_highlighted = false;
    CFitClient* m_ownerServer = nullptr;
    std::string m_helpTopicIdExpr;
    std::string m_helpPopupTextIdExpr;
    std::string m_dataExpression;
    std::string m_actionCode;

    std::string m_defaultAction;
    CVQSuperDoc* m_pDocument = nullptr;
    int m_nControlState = state_unknown;
    long m_nFlags = 0;
};

// Evaluates the states of all controls of one host and lets the host lay them out again when a control
// was shown or hidden. One program-wide instance serves the controls' own requests.
class CFitDlgControlUpdater {
public:
    static CFitDlgControlUpdater& shared();
    void UpdateDialog(CWnd* dialog);
    void UpdateHost(Fit_controls_host* host);
    bool IsBusy() const { return m_busy; }
    // Whether the window holds controls that it lays out again when one is shown or hidden.
    static bool ArrangesControls(CWnd* dialog);
    // Lays the window's controls out again (nothing for a window that holds none).
    static void ArrangeDialog(CWnd* dialog);
    // A check for developers: fills `children` with the child windows of the control's dialog and says,
    // in a message box each, which of them is not a data-bound control. Answers how many were not.
    static int CheckDialogControls(const CFitDlgControl& control, std::vector<HWND>& children);

private:
    bool m_busy = false;
};

// The text a control shows for its source: its source-data expression evaluated on the source (the
// one item, or every item of a collection, whose results merge; with flag_action_on_item only the
// collection's first item) and turned into text. Empty without an expression; a script error leaves
// the text empty.
vq_string control_display_text(CFitDlgControl& control);

// Runs a statement (execute) or evaluates an expression on the control's target as the source text
// is: the one item, or every item of a collection (only its first with flag_action_on_item), through a
// target commander on the document's script machine. `user_input`, when given, is bound as the
// variable UserInput first. False when the text failed.
bool control_on_target(CFitDlgControl& control, kernel::script::Value& out, const std::string& text,
                       bool execute, const kernel::script::Value* user_input = nullptr);

// The statement an edit control runs for typed text: the action code as written when it takes the input
// itself, the action code followed by " = UserInput" when it only names a target, else the default
// action as written, else the data expression followed by " = UserInput".
std::string choose_user_input_statement(const std::string& action_code, bool action_uses_input,
                                        const std::string& default_action,
                                        const std::string& data_expression);
// The statement a combo control writes its picked value with: the first non-empty text of the
// destination, the second statement and the data expression, rewritten by the user-input rule (a text
// that names no UserInput and ends in no call gets " = UserInput"); empty when all three are.
std::string combo_user_input_statement(const std::string& destination, const std::string& second,
                                       const std::string& data_expression);
