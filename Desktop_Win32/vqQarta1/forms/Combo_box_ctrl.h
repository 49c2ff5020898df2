// The data-bound combo box of forms: a thin window around the windowless combo, whose face follows the
// control's data expression and whose drop-down the combo presenter fills and commits. Text typed
// into an editable combo runs the definition's new-data action with the text bound as UserInput.
#pragma once

#include "controls/Combo_box_presenter.h"
#include "entity_grids/CFitDlgControl.h"
#include "figura/Common_wnd.h"
#include "forms/vcCombo_box.h"

#include <string>

class Combo_box_ctrl : public Common_wnd, public CFitDlgControl, public Ascii_editor_executor {
public:
    enum : long { sensor_data = 1 };
    enum : UINT { command_incremental_search = 1048 };
    // The text of the context menu's one entry.
    enum : UINT { string_incremental_search = 37 };
    static constexpr const char* window_class = "ComboBoxWndClass";

    // A null sensor class gives the control's own ("Combo_box_ctrl").
    explicit Combo_box_ctrl(iSensor_class* sensor_class = nullptr);
    ~Combo_box_ctrl() override;

    // The window (the definition's text is not shown), sized as the rectangle.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The data expression (the face's value) and the action a choice runs.
    void SetExpressions(const std::string& data, const std::string& action);
    // Takes the combo parameters the definition's presentation left in the script machine.
    void ReadPresentationData();
    // Shows the data's current value.
    void RefreshFace();

    vcCombo_box& VirtualCombo() { return m_combo; }
    Combo_box_presenter& Presenter() { return m_presenter; }
    // Where every combo's drop-down comes from (the program installs it once).
    static void SetPopupFactory(vcCombo_box::Popup_factory factory);

    // Text the user typed in place.
    void execute(const vq_string& text) override;

    HWND GetControlHwnd() const override { return m_hWnd; }
    bool UpdateState(bool force) override;
    void on_data_server_changed(CFitServer* server, long a, long b) override;
    void Activate() override;
    bool IsFirstPaintPending() const { return m_firstPaint; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowContextMenu(POINT client_point);
    void ApplyComboType();

    vcCombo_box m_combo;
    Combo_box_presenter m_presenter;
    bool m_firstPaint = true;
};
