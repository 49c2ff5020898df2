// An edit box that holds its own text instead of showing data: the number fields of the colour
// popup. It edits in place like any edit box and keeps what was typed.
#pragma once

#include "controls/CVQEditBoxCtrl.h"

#include <string>

class Edit_box_ctrl_sensorless : public CVQEditBoxCtrl {
public:
    Edit_box_ctrl_sensorless();

    BOOL CreateEditWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetText(const std::string& text) { ShowText(text); }
    // The text, typed or set; empty when there is none.
    std::string GetText() const { return GetShownText(); }
    // Opens the in-place edit, the focus on it.
    void activate();
    // A left click at a client point, as the box takes clicks.
    void click(UINT flags, POINT point);

protected:
    void ApplyUserInput() override {}
    void RefreshValue() override { ShowText(GetShownText()); }
};
