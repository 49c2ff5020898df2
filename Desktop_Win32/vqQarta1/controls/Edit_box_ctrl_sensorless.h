// An edit box its owner fills and reads itself (the number fields of the colour popup, the date box's
// text): the look and the in-place editing of the form's edit box, but it never shows data, and an edit
// only changes the shown text, which stays until the owner reads or replaces it.
#pragma once

#include "controls/CVQEditBoxCtrl.h"

#include <string>

class Edit_box_ctrl_sensorless : public CVQEditBoxCtrl {
public:
    Edit_box_ctrl_sensorless();
    // A box with the other box's settings.
    explicit Edit_box_ctrl_sensorless(const CVQEditBoxCtrl& other);

    BOOL CreateEditWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Shows the value as text.
    void SetValue(const kernel::script::Value& value);
    void SetText(const std::string& text) { ShowText(text); }
    // The text, typed or set; empty when there is none.
    std::string GetText() const { return GetShownText(); }
    // Opens the in-place edit, the focus on it, as gaining the focus does (unless one is open).
    void ActivateFromFocus() { RequestEdit(); }
    // A left click at a client point, as the box takes clicks.
    void click(UINT flags, POINT point);
    // The box shows what it was given, not a data value.
    std::string GetDisplayText() override { return GetShownText(); }
    void RefreshContent() override {}

protected:
    void on_data_server_changed(CFitServer*, long, long) override {}
    void RefreshValue() override { ShowText(GetShownText()); }
    std::optional<kernel::script::Value> UserInputValue(const std::string&) const override {
        return std::nullopt;
    }
    void ApplyUserInput() override {}
};
