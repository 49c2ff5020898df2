// A slider for one component (hue, value or saturation) of a colour: its track shows the colours the
// component reaches with the other two held at its siblings' values, a triangle marks the current
// value. Three of them make up the colour control, which owns them.
#pragma once

#include "figura/Common_wnd.h"

class CColorControll;

class CColorBarCtrl : public Common_wnd {
public:
    enum : DWORD {
        near_marker = 0x1, // top or left
        far_marker = 0x2,  // bottom or right
        marker_mask = 0x3,
        hue_component = 0x10,
        value_component = 0x20,
        saturation_component = 0x40,
        component_mask = 0x70,
        vertical = 0x100,
        horizontal = 0x200,
        orientation_mask = 0x300,
    };
    enum : DWORD { state_dragging = 0x2 };

    CColorBarCtrl() = default;

    virtual BOOL Create(DWORD style, int x, int y, int cx, int cy, CWnd* parent, UINT id);

    int GetValue() const { return m_curValue; }
    // Ignored outside [min, max]; `notify` tells the owner.
    void SetValue(int value, bool notify);
    bool IsInRange(int value) const { return value >= m_minValue && value <= m_maxValue; }
    void SetRange(int min, int max);
    int GetMin() const { return m_minValue; }
    int GetMax() const { return m_maxValue; }

    // A component, orientation or marker bit replaces the others of its group.
    void SetStyleBit(DWORD bit);
    bool HasStyle(DWORD bits) const { return (m_barStyle & bits) == bits; }
    DWORD GetBarStyle() const { return m_barStyle; }
    bool IsDragging() const { return (m_barState & state_dragging) != 0; }
    void SetStateBits(DWORD bits, bool on) { m_barState = on ? (m_barState | bits) : (m_barState & ~bits); }
    bool HasState(DWORD bits) const { return (m_barState & bits) == bits; }

    // The parts to repaint (every paint and focus change sets them back to all four) and a repaint of
    // the whole bar.
    enum : DWORD { redraw_all = 15 };
    void InvalidateBar(DWORD mask);
    DWORD GetRedrawMask() const { return m_redrawMask; }

    // Geometry along the track (x of a horizontal bar, y of a vertical one). A bar too short for a
    // track or with an empty range maps everything to the track's start and min.
    int TrackLength() const;
    int PositionOf(int value) const;
    int ValueAt(int position) const;
    bool HitsMarker(POINT client_point) const;

    // The hue, value and saturation the track shows at `value`: this bar's component from `value`, the
    // other two from the owner's bars.
    virtual void ComposeColor(int value, int& hue, int& val, int& sat) const;

    // The key handling of WM_KEYDOWN; answers whether the value changed.
    bool HandleKey(UINT key, UINT repeat);

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    virtual void DrawTrack(CDC* dc);
    virtual void DrawMarkers(CDC* dc);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    void Changed();
    void Draw(HDC dc);
    RECT Track() const;
    bool IsVertical() const { return (m_barStyle & vertical) != 0; }
    int Along(POINT p) const { return IsVertical() ? p.y : p.x; }

    DWORD m_barStyle = horizontal | far_marker;
    DWORD m_barState = 0;
    int m_minValue = 0;
    int m_maxValue = 240;
    int m_curValue = 0;
    DWORD m_redrawMask = redraw_all;
    CColorControll* m_ownerControl = nullptr;
    HCURSOR m_classCursor = nullptr;
    HCURSOR m_hDragCursor = nullptr;
    HCURSOR m_vDragCursor = nullptr;
};
