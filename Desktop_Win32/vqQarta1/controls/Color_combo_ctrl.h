// The data-bound colour field of forms: an edit box that paints the bound colour as a swatch with a
// drop-down button at its right end. The button, Enter or Space open the colour popup; a colour picked
// there is written back as UserInput through the statement an edit box would run. A script expression
// can give the field a tooltip.
#pragma once

#include "controls/CVQEditBoxCtrl.h"

#include <memory>
#include <string>

class Color_ctrl;

class Color_combo_ctrl : public CVQEditBoxCtrl {
public:
    explicit Color_combo_ctrl(iSensor_class* sensor_class = nullptr);
    ~Color_combo_ctrl() override;

    void SetTooltipExpression(const std::string& expression) { m_tooltipExpr = expression; }
    // The colour shown: the data value as a colour reference; 0 while the window is hidden. A value
    // with a high byte means no colour.
    COLORREF GetCurrentColor();
    RECT button_rect() const;
    bool is_popup_visible() const;
    Color_ctrl* get_popup() const { return m_popup.get(); }
    void open_popup();
    // Writes the colour through the data binding, as UserInput; nothing in states 1 and 2.
    virtual void commit_color(COLORREF colour);
    // The tooltip's text: the expression's value on the control's item; empty for none.
    std::string GetTooltipText();
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* pTI) const override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void paint();
    bool reacts() const { return GetControlState() != state_disabled && GetControlState() != state_hidden; }

    std::unique_ptr<Color_ctrl> m_popup;
    std::string m_tooltipExpr;
    mutable std::string m_tipText; // what the tip shows, kept as long as the control
};
