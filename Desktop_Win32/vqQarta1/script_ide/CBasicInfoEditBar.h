// A narrow bar beside a script text view that marks the row of the editor's execution line with a
// small triangle.
#pragma once

#include "figura/Common_wnd.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

class CEditViewer;

class CBasicInfoEditBar : public Common_wnd {
public:
    CBasicInfoEditBar() { ResetPens(); }
    ~CBasicInfoEditBar() override;
    CBasicInfoEditBar(const CBasicInfoEditBar&) = delete;
    CBasicInfoEditBar& operator=(const CBasicInfoEditBar&) = delete;

    static constexpr const char* class_name = "CBasicInfoEditBar";
    // Registers the window class once; true when it is registered.
    static bool register_class();

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetViewer(CEditViewer* viewer) { m_pViewer = viewer; }
    CEditViewer* GetViewer() const { return m_pViewer; }
    void SetPartner(void* partner) { m_pPartner = partner; }
    void* GetPartner() const { return m_pPartner; }
    // Back to the red line pen and brush and the blue marker pen.
    void ResetPens();
    const LOGPEN& line_pen() const { return m_linePen; }
    const LOGPEN& marker_pen() const { return m_markerPen; }
    // Repaints the whole bar; while the thread runs a script the repaint waits for the idle time.
    void Refresh();
    // Draws the bar into a device context of the given client size.
    void Draw(HDC dc, const RECT& client) const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CRgn m_region;
    CEditViewer* m_pViewer = nullptr;
    void* m_pPartner = nullptr;
    LOGPEN m_linePen{};
    LOGBRUSH m_brush{};
    LOGPEN m_markerPen{};
};
