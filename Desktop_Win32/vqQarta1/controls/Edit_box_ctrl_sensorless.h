// An edit box its owner fills and reads itself: the look and the in-place editing of the form's edit
// box, but it never shows data and an edit only changes the shown text.
#pragma once

#include "controls/CVQEditBoxCtrl.h"

class Edit_box_ctrl_sensorless : public CVQEditBoxCtrl {
public:
    Edit_box_ctrl_sensorless() = default;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Shows the value as text.
    void SetValue(const kernel::script::Value& value);
    // Begins editing as the focus would.
    void ActivateFromFocus() { RequestEdit(); }

protected:
    void on_data_server_changed(CFitServer*, long, long) override {}
    void RefreshValue() override {}
    std::optional<kernel::script::Value> UserInputValue(const std::string&) const override {
        return std::nullopt;
    }
};
