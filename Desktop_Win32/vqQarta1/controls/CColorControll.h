// A colour editor of three bars (hue, saturation, value, each 0..240) and a swatch of the colour they
// compose, laid out wide or tall, normal or small, by the control's shape.
#pragma once

#include "controls/CColorBarCtrl.h"

#include <array>

class CColorControll : public Common_wnd {
public:
    // Where the swatch and the three bars (hue, saturation, value) go in a client area of width x height.
    struct Color_control_layout {
        bool wide = true;   // the height does not exceed the width
        bool small = false; // normal bars would be thinner than 10 pixels
        RECT preview{};
        std::array<RECT, 3> bars{}; // hue, saturation, value
        static Color_control_layout compute(int width, int height);
    };

    CColorControll() = default;

    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The control's colour, red in the low byte: by default the bars'.
    virtual COLORREF GetColor() const { return GetColorOfBars(); }
    COLORREF GetColorOfBars() const;
    // Sets the bars from an RGB colour without telling anyone.
    void SetColor(COLORREF color);
    // A bar's value changed: the bars and the swatch show the new colour.
    virtual void OnBarChanged(CColorBarCtrl* bar);
    virtual bool IsColorUndefined() const { return false; }
    // The bars exist.
    bool IsCreated() const { return m_created; }

    const Color_control_layout& GetLayout() const { return m_layout; }
    CColorBarCtrl& HueBar() { return m_hueBar; }
    CColorBarCtrl& SatBar() { return m_satBar; }
    CColorBarCtrl& ValBar() { return m_valBar; }
    // The current value of one component's bar (CColorBarCtrl component bit).
    int GetComponent(DWORD component) const;

    // Tab from `bar`: to its neighbour inside the control, else out to the parent's next or previous tab
    // stop. Answers whether the focus moved (otherwise the dialog's own handling applies).
    bool MoveFocusFrom(CColorBarCtrl* bar, bool backwards);

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    virtual void PaintControl(CDC* dc);
    void Relayout();

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    // Lays the control out anew over its client area as it is now.
    void ComputeLayout();

    Color_control_layout m_layout;
    bool m_created = false;
    CColorBarCtrl m_hueBar;
    CColorBarCtrl m_satBar;
    CColorBarCtrl m_valBar;
};
