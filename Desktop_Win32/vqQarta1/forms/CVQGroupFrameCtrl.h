// The group box of run-time forms: an etched frame with its caption at the top left, or in its line
// style a single etched line that starts after the caption. The caption may be the value of an
// expression. The frame is a sibling of the controls it surrounds and paints around them, never over.
#pragma once

#include "entity_grids/CFitDlgControl.h"

#include "figura/Common_wnd.h"

#include <string>

class CVQGroupFrameCtrl : public Common_wnd, public CFitDlgControl {
public:
    static constexpr const char* window_class = "VQGroupFrame";
    static constexpr long sensor_caption = 1;

    explicit CVQGroupFrameCtrl(iSensor_class* derived = nullptr);
    ~CVQGroupFrameCtrl() override;
    static iSensor_class& sensor_class();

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
    void OnCaptionChanged();

    // Paints the frame on a device context, clipped around the visible siblings over it.
    void PaintFrame(HDC dc);

protected:
    void on_data_server_changed(CFitServer* server, long a, long b) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    bool m_hasCaptionExpression = false;
    bool m_lineStyle = false;
    std::string m_caption;
};
