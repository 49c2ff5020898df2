// The data-bound colour field of forms: an edit box that paints the bound colour as a swatch with a
// drop-down button at its right end. The button, Enter or Space open the colour popup; a colour picked
// there is written back as UserInput through the statement an edit box would run. A script expression
// can give the field a tooltip.
#pragma once

#include "controls/CVQEditBoxCtrl.h"

#include <memory>
#include <string>

class Color_ctrl;
class qItem;

class Color_combo_ctrl : public CVQEditBoxCtrl {
public:
    // The popup's message-loop word and the shading of the drop-down button.
    static constexpr unsigned popup_contract_flags = 1874;

    explicit Color_combo_ctrl(iSensor_class* sensor_class = nullptr);
    ~Color_combo_ctrl() override;

    void SetTooltipExpression(const std::string& expression) { m_tooltipExpr = expression; }
    const std::string& GetTooltipExpression() const { return m_tooltipExpr; }
    // The colour shown: the data value as a colour reference (its read-only and not-valid marks taken
    // over); 0 while the window is hidden. A value with a high byte means no colour.
    COLORREF GetCurrentColor();
    RECT button_rect() const;
    bool is_popup_visible() const;
    Color_ctrl* get_popup() const { return m_popup.get(); }
    // The item the control's sensors are bound to; null when there is none.
    qItem* get_bound_item();
    void open_popup();
    // Writes the colour through the data binding, as UserInput; nothing in states 1 and 2.
    virtual void commit_color(COLORREF colour);
    // The tooltip's text: the expression's value on the control's target; empty for none.
    std::string GetTooltipText();
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* pTI) const override;

    // No text edit opens here: where the edit box would open or close one, the field only repaints,
    // showing or dropping its focus colour.
    bool RequestEdit() override;
    void CommitIfEditing() override;
    void RefreshContent() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void paint();
    void repaint();
    bool reacts() const { return GetControlState() != state_disabled && GetControlState() != state_hidden; }

    std::unique_ptr<Color_ctrl> m_popup;
    std::string m_tooltipExpr;
};
