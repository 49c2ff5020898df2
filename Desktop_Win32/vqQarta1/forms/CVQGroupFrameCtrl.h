// The group box of run-time forms: an etched frame with its caption at the top left, or in its line
// style a single etched line that starts after the caption. The caption may be the value of an
// expression. The frame is a sibling of the controls it surrounds and paints around them, never over.
// It has two looks, chosen by the graphics library's UI mode: the classic look paints the whole frame
// in the non-client phase on the window DC, the new look in the ordinary paint.
#pragma once

#include "entity_grids/CFitDlgControl.h"

#include "mfc/afx_controls.h"

#include <string>

class CVQGroupFrameCtrl : public CButton, public CFitDlgControl {
    DECLARE_DYNAMIC(CVQGroupFrameCtrl)

public:
    static constexpr long sensor_caption = 1;
    // The UI mode's bits the frame asks: the new look, and within it the flat frame.
    static constexpr int ui_new_look = 0x10;
    static constexpr int ui_flat = 0x4;

    explicit CVQGroupFrameCtrl(iSensor_class* derived = nullptr);
    ~CVQGroupFrameCtrl() override;
    static iSensor_class& sensor_class();

    // Keeps the caption; the window carries it as its text only in the new look (the classic look
    // draws it itself).
    BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Trimmed; an expression of only blanks leaves the fixed caption.
    void SetCaptionExpression(const std::string& expression);
    bool HasCaptionExpression() const noexcept { return m_hasCaptionExpression; }
    // A line instead of a box.
    void SetLineStyle(bool line) noexcept { m_lineStyle = line; }
    bool IsLineStyle() const noexcept { return m_lineStyle; }
    // The caption as drawn: the expression's value or the fixed caption, with a trailing space in the
    // line style so that the line starts a space after it.
    std::string GetCaption();
    // Where the caption starts: at the left edge in the line style, else 9 pixels in.
    int GetCaptionX() const noexcept { return m_lineStyle ? 0 : 9; }
    HWND GetControlHwnd() const override { return m_hWnd; }
    // The caption's expression changed: its place is painted again.
    void OnCaptionChanged();

    // The frame's whole rectangle, with the visible siblings over it taken out of the DC's clip.
    RECT GetFrameRect(HDC dc) const;
    // Paints the frame in the look of the current UI mode.
    void PaintFrame(HDC dc);

protected:
    void on_data_server_changed(CFitServer* server, long a, long b) override;
    afx_msg void OnPaint();
    afx_msg void OnNcPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnEnable(BOOL bEnable);
    DECLARE_MESSAGE_MAP()

private:
    static bool NewLook() noexcept;
    // The caption's text without the line style's trailing space.
    std::string CaptionText();

    bool m_hasCaptionExpression = false;
    bool m_lineStyle = false;
    std::string m_caption;
};
