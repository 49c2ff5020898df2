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

// The text of an edit box: what the box shows, drawn in the box, and the in-place edit laid over it
// while the user types. The box owns its text object; the object owns the in-place edit. One in-place
// edit is open program-wide: opening one commits the box whose edit was open, and a save, close or
// refresh of the document hands the text still typed there to its box first.
class CVQEdtTextObject {
public:
    // The flags word: editable; the in-place edit's focus loss is not told to the owner; right and
    // centred text; opens even when not editable.
    enum : unsigned long {
        flag_editable = 0x1,
        flag_no_focus_callbacks = 0x2,
        flag_align_right = 0x10,
        flag_align_centre = 0x20,
        flag_edit_always = 0x1000
    };

    CVQEdtTextObject() = default;
    ~CVQEdtTextObject();
    CVQEdtTextObject(const CVQEdtTextObject&) = delete;
    CVQEdtTextObject& operator=(const CVQEdtTextObject&) = delete;

    // The box whose in-place edit is open; null when none is.
    static CVQEditBoxCtrl* GetActiveEdit() noexcept;
    // The open in-place edit hands its text to its box (the box's commit); nothing when none is open.
    static void FlushActiveEdit();

    void SetOwner(CVQEditBoxCtrl* owner) noexcept { m_owner = owner; }
    CVQEditBoxCtrl* GetOwner() const noexcept { return m_owner; }
    // Client coordinates of the owner.
    void SetRect(const RECT& rect) noexcept { m_rect = rect; }
    const RECT& GetRect() const noexcept { return m_rect; }
    void SetStyleFlags(unsigned long bits, bool set) noexcept {
        m_flags = set ? m_flags | bits : m_flags & ~bits;
    }
    unsigned long GetStyleFlags() const noexcept { return m_flags; }
    void SetEditable(bool on) noexcept { SetStyleFlags(flag_editable, on); }
    bool IsEditable() const noexcept { return (m_flags & flag_editable) != 0; }
    void SetPasswordMode(bool on) noexcept { m_bPassword = on; }
    bool IsPasswordMode() const noexcept { return m_bPassword; }

    const std::string& GetText() const noexcept { return m_text; }
    // Also into the open in-place edit, all of it selected, while the owner edits.
    void SetText(std::string text);

    // Opens the in-place edit over the object with its text selected and the focus in it; the open
    // edit of another box commits first. False when the object is not editable or no edit could open.
    bool BeginEdit();
    // Closes an open in-place edit; unless it was cancelled, its text becomes the object's and the
    // answer is whether that changed it. False when none is open.
    bool EndEdit(int reserved = 0);
    // Closes an open in-place edit without taking its text or telling anyone (the owner goes).
    void DiscardEdit();
    bool IsEditOpen() const noexcept { return m_edit && m_edit->GetSafeHwnd() != nullptr; }
    CEdit* GetEditWindow() noexcept { return IsEditOpen() ? m_edit.get() : nullptr; }
    // The open edit's text is not to be taken when it ends.
    void CancelEdit() noexcept { m_bCancelled = true; }
    // True once the open edit was cancelled, and when none is open.
    bool WasEditCancelled() const noexcept { return !IsEditOpen() || m_bCancelled; }
    // The owner's state changed while it edits: the open edit closes without its text and opens again
    // in the new state.
    void OnOwnerStateChanged(int oldState, int newState);

    // A text line's height in the owner window; -1 without an owner window.
    int GetLineHeight() const;
    // The in-place edit takes several lines when the object is at least two lines high.
    bool IsMultiLine() const;
    // Paints the owner's painted text in its font and the object's alignment.
    void Draw(HDC dc);

private:
    CVQEditBoxCtrl* m_owner = nullptr;
    std::string m_text;
    RECT m_rect{};
    unsigned long m_flags = 0;
    bool m_bPassword = false;
    bool m_bCancelled = false;
    std::unique_ptr<CVQEdtTextEdit> m_edit;
};

class CVQEditBoxCtrl : public Common_wnd, public CEditBoxFace {
public:
    using CVQEdtTextEdit = ::CVQEdtTextEdit;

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
    void SetPasswordEdit(bool on) { m_textObject.SetPasswordMode(on); }
    bool IsPasswordEdit() const { return m_textObject.IsPasswordMode(); }
    // Adds the alignment bits (align_right, align_centre); nothing clears them.
    void SetTextAlignment(int bits) {
        m_textObject.SetStyleFlags(static_cast<unsigned long>(bits & (align_right | align_centre)), true);
    }
    int GetTextAlignment() const {
        return static_cast<int>(m_textObject.GetStyleFlags()) & (align_right | align_centre);
    }

    // The formatted data value; empty while the window is hidden.
    virtual std::string GetDisplayText();
    // What the box paints: the shown text, masked in a password box.
    std::string GetPaintedText() const;
    const std::string& GetShownText() const { return m_textObject.GetText(); }
    CVQEdtTextObject& GetTextObject() noexcept { return m_textObject; }

    // Opens the in-place edit when none is open (on a click or when the box gets the focus).
    virtual bool RequestEdit();
    bool IsEditing() const override { return m_bEditing; }
    CEdit* GetInPlaceEdit() { return m_textObject.GetEditWindow(); }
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
    // A state update when the state sensor went stale, before a data change is shown.
    void UpdateStateIfStale();

    std::string m_actionCode;
    // The shown value (what a commit compares the typed text with) and the in-place edit.
    CVQEdtTextObject m_textObject;
    bool m_bEditing = false;
    bool m_bCommitting = false;
    bool m_bChangeAllowed = false; // the data server let the open edit change the text
};
