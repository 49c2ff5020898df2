// The button of forms, toolbars and desktops bound to the object kernel: a push button whose data,
// icon, caption and hint come from sensors and whose press runs script with the new check value bound
// as UserInput (one action, or one per check state), steps a value from its arrow strips, and may end
// its dialog.
#pragma once

#include "controls/CPushButton.h"
#include "entity_grids/CFitDlgControl.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class CBasicButton;

// What a button hands over when its strip (or an empty action) opens a drop-down dialog: the dialog
// definition's name, the server of the item the dialog acts on (the opener takes it), the button's
// window rectangle in screen coordinates to anchor at, and the button as the dialog's owner.
struct Button_drop_down_request {
    CBasicButton* button = nullptr;
    CVQSuperDoc* document = nullptr;
    std::string dialog_name;
    std::unique_ptr<CFitServer> target;
    RECT anchor{};
};

class CBasicButton : public CPushButton, public CFitDlgControl {
public:
    enum : int { action_evaluate = 0, action_set_data = 1, action_command = 2 };
    enum : int { result_none = 0, result_ok = 1, result_cancel = 2 };
    enum : long { data_id_action_text = 170010 };

    explicit CBasicButton(iSensor_class* sensor_class = nullptr);
    ~CBasicButton() override;

    static iSensor_class& sensor_class();
    // Registers "BasicButton" and the push button's class (again harmlessly); the program does it at
    // start-up.
    static void RegisterWindowClasses();
    // The button whose press is being handled (for the script system object), else null.
    static CBasicButton* GetClickedButton();

    void SetDataExpression(const std::string& text);
    void SetIconExpression(const std::string& text);
    void SetCaptionExpression(const std::string& text);
    void SetHintExpression(const std::string& text);
    void SetPreActionCode(const std::string& text) { m_preActionCode = text; }
    void SetPostActionCode(const std::string& text) { m_postActionCode = text; }
    // An icon of the icon manager by its number, kept as the push button's icon.
    void SetIconId(long id) {
        m_iconId = id;
        m_iconName.clear();
        m_hIcon = nullptr;
    }
    // In three-part mode (style 0x40000, check boxes, radio and spin buttons) the text holds the
    // actions of the three check states.
    void SetActionCode(const std::string& text);
    // The six words of the button description and its target and drop-down expressions.
    void SetButtonInfo(const long* info, const std::string& target, const std::string& drop_down);

    const std::string& GetIconExpression() const { return m_iconExpression; }
    const std::string& GetCaptionExpression() const { return m_captionExpression; }
    const std::string& GetHintExpression() const { return m_hintExpression; }
    const std::string& GetPreActionCode() const { return m_preActionCode; }
    const std::string& GetPostActionCode() const { return m_postActionCode; }
    // The action of a check state (0 the main one; 1 and 2 only in three-part mode).
    const std::string& GetActionCode(int check_state = 0) const;
    int GetActionMode() const { return m_actionMode; }
    int GetDialogResult() const { return m_dialogResult; }
    long GetCommandId() const { return m_commandId; }
    int GetSerial() const { return m_serial; }
    bool IsSpin() const { return m_kind == kind_spin; }
    const std::string& GetHintText() const { return m_hintText; }
    void SetCheckFollowsData(bool on) { m_bCheckFollowsData = on; }

    // Re-reads the sensors and repaints (sensor handler, server change, end of a press).
    void Refresh();

    // The forms open drop-down dialogs: the opener answers whether a dialog opened. Without an opener
    // (or when it fails) the strip's highlight goes at once.
    using Drop_down_opener = std::function<bool(Button_drop_down_request&)>;
    static void SetDropDownOpener(Drop_down_opener opener);
    // Opens the drop-down dialog its expressions name; false when there is none or nothing to act on.
    bool OpenDropDown();
    // The drop-down dialog went away: the strip is no longer marked.
    void OnDropDownClosed() { ResetHotParts(); }
    bool IsDropDownOpen() const { return m_bDropDownOpen; }
    const std::string& GetTargetExpression() const { return m_targetExpression; }
    const std::string& GetDropDownExpression() const { return m_dropDownExpression; }

    // Push button.
    void OnClicked() override;
    void OnClick(int x, int y) override;
    void OnStepLeft() override { Step(part_left, -1); }
    void OnStepRight() override { Step(part_right, 1); }
    void OnStepDown() override { Step(part_bottom, 1); }
    void OnStepUp() override { Step(part_top, -1); }
    void DrawContent(CDC* dc, int left, int top, int right, int bottom, int, int) override;
    std::string GetCaptionText() const override;
    bool HasToolTip() const override;
    std::string GetToolTipText() const override;
    // The icon manager's icon for the icon sensor's number (else the button's own), at the size that
    // suits the button.
    HICON LoadIcon(SIZE& size) override;
    // Hover starts: the tips come on when the button has something to tell.
    bool CaptureMouse() override;

    // The button whose icon is being resolved (so that icon expressions can refer to it): its serial
    // number, window and object; all empty outside a resolution.
    struct Resolving_button {
        int serial = 0;
        HWND window = nullptr;
        CBasicButton* button = nullptr;
    };
    static const Resolving_button& GetResolvingButton();

    // The whole button is the tool; its text is asked for when the tip shows.
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* pTI) const override;
    // The application's switch for button tips (on by default).
    static void SetShowToolTips(bool on);
    static bool GetShowToolTips();

    // A lesson presses the button: perform_action forwards to push, which presses at the centre of the
    // content, holds it 200 ms and releases it (answers 1); spare_op_1 answers 0.
    long perform_action(long action, long flag) override;
    long push(long value1, long value2) override;
    long spare_op_1(long value) override;

    // Dialog control.
    enum : long { server_flag_pressing = 2 }; // cleared on the kernel side while a press runs
    enum : long { command_set_focus = 0x2000 };
    // The set-focus command with an argument shows the developer diagnostic and takes the focus;
    // every other command is the dialog control's.
    int OnRun(long code, long index, CFitFace* sender, long extra) override;
    HWND GetControlHwnd() const override { return m_hWnd; }
    void on_data_server_changed(CFitServer* server, long a, long b) override;
    void Activate() override;
    void Deactivate(bool keep_updating) override;
    const char* GetWindowClassName() const override { return "VQPushButton"; }
    void OnBeforeCreateWindow(RECT* rect, DWORD* style, const char** text, UINT id) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    // Any length: the tip window copies it while the notification runs.
    std::string m_tipText;
    void Step(WORD part, int delta);
    bool RunAction(const std::string& code, long user_input);
    bool IsThreePartMode() const;
    // The button's data server as the press sees it: a selection answers for itself (one item when only
    // one row is linked, several otherwise).
    int DataServer(void** out) const;
    variant ReadData();
    std::unique_ptr<CFitServer> MakeTargetServer();
    // The item the target expression gives with `self` as its item; null for anything else.
    qItem* TargetOf(qItem* self);

    int m_serial;
    std::string m_actionCode;    // the action; in three-part mode that of check state 0
    std::string m_actionChecked; // three-part mode: the action of check state 1
    std::string m_actionThird;   // three-part mode: the action of check state 2
    std::string m_dataExpression;
    std::string m_iconExpression;
    std::string m_captionExpression;
    std::string m_hintExpression;
    std::string m_hintText;
    std::string m_preActionCode;
    std::string m_postActionCode;
    int m_actionMode = action_evaluate;
    long m_infoKind = 0;
    [[maybe_unused]] long m_infoExtra = -1; // kept, read by nothing
    std::string m_targetExpression;
    std::string m_dropDownExpression;
    std::array<long, 6> m_info{};
    bool m_bCheckFollowsData = true;
    long m_commandId = 0;
    int m_dialogResult = result_none;
};
