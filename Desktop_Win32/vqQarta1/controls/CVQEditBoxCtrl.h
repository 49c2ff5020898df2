// The data-bound edit box of forms: it paints the formatted value of its data expression and, while the
// user edits, lays a native edit over itself. What the user typed goes back as a script statement that
// gets the text as the variable UserInput.
#pragma once

#include "controls/CEditBoxFace.h"

#include "figura/Common_wnd.h"
#include "mfc/afx_controls.h"

#include <memory>
#include <optional>
#include <string>

class CVQEditBoxCtrl;

// The in-place edit of edit boxes is one program-wide: opening one commits the box whose edit was open,
// and a save, close or refresh of the document hands the text still typed there to its box first.
class CVQEdtTextObject {
public:
    // The box whose in-place edit is open; null when none is.
    static CVQEditBoxCtrl* GetActiveEdit() noexcept;
    // The open in-place edit hands its text to its box (the box's commit); nothing when none is open.
    static void FlushActiveEdit();

private:
    friend class CVQEditBoxCtrl;
    static void SetActiveEdit(CVQEditBoxCtrl* box) noexcept;
    static void Forget(const CVQEditBoxCtrl* box) noexcept;
};

class CVQEditBoxCtrl : public Common_wnd, public CEditBoxFace {
public:
    // The native edit laid over an edit box while it edits; it tells the box about focus loss and Escape.
    class CVQEdtTextEdit : public CEdit {
    public:
        explicit CVQEdtTextEdit(CVQEditBoxCtrl& owner) : m_owner(owner) {}

    protected:
        afx_msg void OnKillFocus(CWnd* pNewWnd);
        afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
        afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
        afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
        DECLARE_MESSAGE_MAP()

    private:
        CVQEditBoxCtrl& m_owner;
        // The key that made this character was refused: the character goes too, unasked.
        bool m_bSwallowChar = false;
    };

    static constexpr UINT edit_id = 101;
    // The data server is asked before the first change of an edit; a non-zero answer refuses it.
    enum : long { call_may_change = 0x6000 };
    // The request that gives the box the keyboard focus (bit 0 aside), with a non-zero argument.
    enum : long { run_take_focus = 0x2000 };
    // The frame's query whether Ctrl+Enter stays in the box: the notification code of WM_COMMAND.
    enum : UINT { query_ctrl_enter = 0x2512 };
    // Alignment bits of the text: right, centred.
    enum : int { align_right = 0x10, align_centre = 0x20 };
    // Whether a key pressed in the in-place edit changes the text and so needs the data's leave: all but
    // Tab to Caps Lock, Page Up to the arrows, Ctrl+C and Shift+Insert.
    static bool IsTypingKey(UINT vk, bool ctrl, bool shift);

    explicit CVQEditBoxCtrl(iSensor_class* sensor_class = nullptr);
    // A new box with the other's settings (document, texts, format, password, alignment); no window,
    // no value, no edit.
    CVQEditBoxCtrl(const CVQEditBoxCtrl& other, iSensor_class* sensor_class);
    ~CVQEditBoxCtrl() override;

    BOOL CreateEditWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetActionCode(const std::string& code);
    const std::string& GetActionCode() const { return m_actionCode; }
    vq_string GetDestData() const override { return vq_string(m_actionCode); }
    void SetDataExpression(const std::string& expression);
    // The expression typed text is written through when the control has no action code: its default
    // action; empty when none was given.
    std::string GetEditExpression() const { return GetDefaultAction(); }
    void SetPasswordEdit(bool on) { m_bPassword = on; }
    bool IsPasswordEdit() const { return m_bPassword; }
    // Adds the alignment bits (align_right, align_centre); nothing clears them.
    void SetTextAlignment(int bits) { m_alignment |= bits & (align_right | align_centre); }
    int GetTextAlignment() const { return m_alignment; }

    // The formatted data value; empty while the window is hidden.
    virtual std::string GetDisplayText();
    // What the box paints: the shown text, masked in a password box.
    std::string GetPaintedText() const;
    const std::string& GetShownText() const { return m_text; }

    // Opens the in-place edit when none is open (on a click or when the box gets the focus).
    virtual bool RequestEdit();
    bool IsEditing() const override { return m_bEditing; }
    CEdit* GetInPlaceEdit() { return m_edit && m_edit->GetSafeHwnd() ? m_edit.get() : nullptr; }
    // Ends an open edit; a changed text runs the statement.
    void CommitIfEditing() override;
    // Asked by the in-place edit for each key that changes the text: the data server's leave, asked
    // once per edit of a normal box.
    bool CanChangeValue() override;
    bool IsChangeAllowed() const { return m_bChangeAllowed; }
    // Typing is not lost when the page is left.
    void OnPageHide(int reserved) override {
        CommitIfEditing();
        CFitDlgControl::OnPageHide(reserved);
    }

    HWND GetControlHwnd() const override { return m_hWnd; }
    // An open edit is closed without taking its text and opened again in the new state.
    bool UpdateState(bool force) override;
    // Disabled, the text opens read-only.
    bool DisablesWindow() const override { return false; }

    // The data sensor fired: show the new value.
    void OnDataChanged();
    void RefreshContent() override;
    void Activate() override;
    int OnRun(long code, long index, CFitFace* sender, long extra) override;

    // Called by the in-place edit.
    void OnEditKillFocus() override;
    void OnEditEscape();

protected:
    void on_data_server_changed(CFitServer* server, long a, long b) override;
    // The value typed text goes to the statement as; none writes nothing (text that is no value).
    virtual std::optional<kernel::script::Value> UserInputValue(const std::string& text) const;
    // Runs the box's statement with `value` bound as UserInput; nothing runs for an empty statement.
    bool ApplyValue(const kernel::script::Value& value);
    // The statement a value is written with.
    virtual std::string UserInputStatement() const;
    // Reads the data value and shows it (in an open edit too).
    virtual void RefreshValue();
    void ShowText(std::string text);
    // Closes an open edit without taking its text.
    void CancelEdit();

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    DECLARE_MESSAGE_MAP()

protected:
    // Runs the statement for a changed text.
    virtual void ApplyUserInput();

private:
    bool BeginEdit();
    // Ends the open edit; answers whether the text changed (a changed text runs the statement).
    bool CommitEdit() override;
    bool IsMultiLineEdit() const;
    // A state update when the state sensor went stale, before a data change is shown.
    void UpdateStateIfStale();

    std::string m_actionCode;
    std::string m_text; // the shown value; what a commit compares the typed text with
    bool m_bPassword = false;
    bool m_bEditing = false;
    bool m_bCommitting = false;
    bool m_bCancelled = false;
    bool m_bChangeAllowed = false; // the data server let the open edit change the text
    int m_alignment = 0;
    std::unique_ptr<CVQEdtTextEdit> m_edit;
};
