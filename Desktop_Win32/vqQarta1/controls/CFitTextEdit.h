// Standard edit and button controls bound to the kernel's data binding. The page-bound pair shows and
// writes one data value of its server, chosen by a control-information record; the "basic" pair
// carries its own sensor, shows the value of a watched expression and writes back through script, the
// user's text or choice reaching the script only as a bound value.
#pragma once

#include "entity_grids/CFitDlgControl.h"

#include "mfc/afx_controls.h"
#include "vqkernel/fit_binding.h"

#include <array>
#include <string>

// What a property page knows of one of its controls: the server's data index it shows, how it writes
// and the longest text it takes.
struct Fit_ctrl_info {
    enum : unsigned long {
        write_on_change = 0x0001,
        write_on_focus_loss = 0x0002,
        pass_keys = 0x0004,
        want_all_keys = 0x0100,
    };
    long data_index = -1;
    unsigned long flags = 0;
    int max_length = 0;
};

// A page whose dialog resource holds page-bound edits and buttons: it gives each control, by its id,
// the record of what it shows, and the server it shows it from.
class Fit_ctrl_info_source {
public:
    virtual ~Fit_ctrl_info_source() = default;
    // Null when the page has no record for the id (the control then shows and writes nothing).
    virtual const Fit_ctrl_info* GetContolInfo(UINT id) = 0;
    virtual CFitServer* GetInfoServer() = 0;

    // The page a control's window is a child of; null when its parent is no such page.
    static Fit_ctrl_info_source* OfParent(HWND control);
    // The record the control's page keeps for it, with the page in `page`; null when the parent is no
    // such page or keeps no record for the control's id.
    static const Fit_ctrl_info* InfoOf(HWND control, Fit_ctrl_info_source*& page);
};

class CFitTextEdit : public CEdit, public CFitClient {
public:
    enum : long { key_call = 0xE0000 };
    // What the server's key call (Enter, F1-F12) gets as its argument: the edit and its data index.
    struct Key_source {
        CFitTextEdit* control = nullptr;
        long data_index = -1;
    };
    CFitTextEdit();
    ~CFitTextEdit() override;

    // Attaches the record: the index is taken, the window enabled and limited as the data says, and
    // the value shown.
    void SetControlInfo(const Fit_ctrl_info* info);
    const Fit_ctrl_info* GetControlInfo() const { return m_info; }
    // Writes the window's text to the data (not while the control itself is filling the window).
    virtual void CommitText();
    int OnRun(long code, long index, CFitFace* sender, long extra) override;
    // Taken over by its page: asks the page for its record and binds to the page's server.
    void PreSubclassWindow() override;

    const std::string& GetLastText() const { return m_lastText; }
    std::string GetText() const;

protected:
    // Shows `text` keeping the selection; the change this makes is not written back.
    void ShowText(const std::string& text);
    // Takes the focus with the caret after the last character, scrolled into view.
    void FocusAtEnd();
    afx_msg void OnUpdate();
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

protected:
    const Fit_ctrl_info* m_info = nullptr;
    bool m_bUpdating = false;
    std::string m_lastText;
};

class CBasicFitTextEdit : public CFitTextEdit {
public:
    CBasicFitTextEdit();
    static iSensor_class& sensor_class();

    void SetDisplayExpression(const std::string& text);
    void SetTargetExpression(const std::string& text) { m_targetExpression = text; }
    void SetDocument(CVQSuperDoc* document) { m_document = document; }
    // Writes a changed text as `target = UserInput`, the text bound as UserInput.
    void CommitText() override;
    int OnRun(long code, long index, CFitFace* sender, long extra) override;
    // Bound by its own sensor: never asks a page for a record.
    void PreSubclassWindow() override { CEdit::PreSubclassWindow(); } // NOLINT(bugprone-parent-virtual-call)
    // The display sensor changed.
    void OnDisplayChanged();

private:
    std::string m_targetExpression;
    Fit_ctrl_info m_ownInfo{-1, Fit_ctrl_info::write_on_focus_loss, 0};
    CVQSuperDoc* m_document = nullptr;
};

class CFitButton : public CButton, public CFitClient {
public:
    enum : int { busy_idle = 0, busy_setting = 10, busy_no_info = 20 };
    enum : long { call_may_change = 0x6000 };
    enum : unsigned char { option_icon = 0x1, option_bit_mask = 0x2 };

    CFitButton();
    ~CFitButton() override;

    void SetControlInfo(const Fit_ctrl_info* info);
    void SetKeepFocus(bool on) { m_bKeepFocus = on; }
    bool GetKeepFocus() const { return m_bKeepFocus; }
    void SetKeepDefaultStyle(bool on) { m_bKeepDefaultStyle = on; }
    bool GetKeepDefaultStyle() const { return m_bKeepDefaultStyle; }
    void SetOptions(unsigned char options) { m_options = options; }
    void SetBitMask(long mask) { m_bitMask = mask; }
    int OnRun(long code, long index, CFitFace* sender, long extra) override;
    // Taken over by its page: asks the page for its record and binds to the page's server (unless it
    // has a server already).
    void PreSubclassWindow() override;
    // The button was clicked: its state goes to the data unless the server refuses the change, which
    // puts the previous check state back.
    afx_msg void OnClicked();

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

protected:
    const Fit_ctrl_info* m_info = nullptr;
    int m_busy = busy_idle;
    bool m_bKeepFocus = true;
    bool m_bKeepDefaultStyle = true;
    unsigned char m_options = 0;
    long m_bitMask = -1;
};

class CBasicFitButton : public CButton, public CFitDlgControl {
public:
    enum : long { data_id_action_text = 170010 };
    // Evaluation flags of a click: a push button's action, a check box's or radio button's.
    enum : int { eval_button = 0x30, eval_check = 0x830 };

    explicit CBasicFitButton(iSensor_class* sensor_class = nullptr);
    static iSensor_class& sensor_class();

    void SetDataExpression(const std::string& text);
    // The action, on-state and mixed-state expressions, separated by line ends or semicolons.
    void SetActions(const std::string& text);
    const std::string& GetAction(int which) const { return m_actions[static_cast<std::size_t>(which)]; }
    void SetMode(int mode) { m_writeMode = mode; }
    int GetMode() const { return m_writeMode; }
    void SetDisabledByValue(bool on);
    bool IsDisabledByValue() const { return m_bDisabledByValue; }
    bool IsValueNotValid() const { return m_bValueNotValid; }
    void EnableClicks(bool on) { m_bClicksEnabled = on; }

    HWND GetControlHwnd() const override { return m_hWnd; }
    // 0x2000 with an index or a sender takes the focus; the rest is the control base's.
    int OnRun(long code, long index, CFitFace* sender, long extra) override;
    // The sensor changed (or the button is asked to show its value again).
    void OnValueChanged();
    afx_msg void OnClicked();

protected:
    afx_msg void OnPaint();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    // Takes the value's marks: not valid paints a blank face, read-only disables.
    long ApplyValue(const variant& value);

    std::string m_dataExpression;
    std::array<std::string, 3> m_actions;
    int m_writeMode = 0;
    bool m_bDisabledByValue = false;
    bool m_bValueNotValid = false;
    bool m_bClicksEnabled = true;
};
