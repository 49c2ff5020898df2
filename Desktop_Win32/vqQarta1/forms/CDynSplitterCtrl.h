// The splitter bar of run-time forms: a thin window between controls whose position follows a script
// expression and the mouse. Moving it rewrites its own moving edges and those of every control anchored
// to it in the builder's layout, which then places the controls again.
#pragma once

#include "entity_grids/CFitDlgControl.h"

#include "figura/Common_wnd.h"

#include <string>

class CDynControlsBuilder;

class CDynSplitterCtrl : public Common_wnd, public CFitDlgControl {
public:
    enum : std::uint32_t {
        style_thin = 0x40,
        style_pixels = 0x80,
        style_far_edge = 0x100,
        style_no_frame = 0x200
    };
    enum : long { position_sensor = 20000 };

    explicit CDynSplitterCtrl(std::uint32_t style) : CDynSplitterCtrl(nullptr, style) {}
    // A derived bar hands its own sensor class (null: the bar's own).
    CDynSplitterCtrl(iSensor_class* derived_sensors, std::uint32_t style);
    ~CDynSplitterCtrl() override;

    // The rectangle is collapsed to its centre line and widened across it by the bar's half thickness.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id, bool vertical);
    // The rectangle Create gives the window for a design rectangle.
    static RECT BarRect(const RECT& rect, bool vertical, bool thin);
    void SetLayout(CDynControlsBuilder* builder) noexcept { m_builder = builder; }
    void SetPositionExpression(const std::string& text);
    void SetActionCode(const std::string& code);
    bool IsVertical() const noexcept { return m_vertical; }
    int Thickness() const noexcept { return (m_style & style_thin) ? 2 : 4; }

    // The position the expression gives, else the layout's; 50 without either.
    int ReadPosition();
    // The position for a point in the splitter's own client coordinates.
    int PositionFromPoint(int x, int y) const;
    // Moves the bar and every edge anchored to it; nothing without a layout record.
    void MoveTo(int position);
    // First showing: the bar goes where its position says.
    void RefreshContent() override;
    // Each activation puts the bar where its position says.
    void Activate() override;
    void Deactivate(bool keep_updating) override;
    // The bar follows its expression even while it is hidden or inactive.
    bool WantsSensorChange(long sensor_id) const override;
    bool IsDragging() const noexcept { return m_dragging; }
    HWND GetControlHwnd() const override { return m_hWnd; }
    void OnPositionChanged();

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    DECLARE_MESSAGE_MAP()

private:
    std::uint32_t m_style;
    bool m_vertical = true;
    bool m_dragging = false;
    int m_managerId = 0;
    bool m_positionApplied = false;
    std::string m_actionCode;
    CDynControlsBuilder* m_builder = nullptr;
};
