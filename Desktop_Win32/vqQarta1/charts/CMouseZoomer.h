// A small magnifier that forms place on a page: it follows the mouse over the drawings and shows the
// pixels around it enlarged by a whole factor, the pixel under the mouse marked. Its context menu
// switches the factor.
#pragma once

#include "figura/CMouseObserver.h"
#include "figura/Common_wnd.h"
#include "win32/win32_types.h"

class CMenu;

// Window class "MouseZoomer".
class CMouseZoomer : public Common_wnd, public CMouseObserver {
public:
    static constexpr const char* window_class = "MouseZoomer";
    // Commands of the zoom menu: factors 1, 2, 4 and 8.
    enum : UINT { command_x1 = 2132, command_x2 = 2133, command_x4 = 2134, command_x8 = 2135 };

    // Where the magnifier's pixels come from and go, apart from any window.
    struct Magnified_view {
        // The client rectangle cut down to whole enlarged pixels.
        RECT target{};
        // The source rectangle in the observed window's client pixels.
        POINT source_origin{};
        SIZE source_size{};
        // The mouse's pixel within the source.
        POINT mark{};
    };
    static Magnified_view PlanMagnifiedView(const RECT& client, int factor, POINT mouse);

    CMouseZoomer();
    ~CMouseZoomer() override;
    CMouseZoomer(const CMouseZoomer&) = delete;
    CMouseZoomer& operator=(const CMouseZoomer&) = delete;

    // The four factors, the current one checked.
    virtual void BuildContextMenu(CMenu* menu, CWnd* window);
    // Always a visible child with the tab stop.
    virtual bool CreateZoomerWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The control factory's name for CreateZoomerWindow.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateZoomerWindow(style, rect, parent, id) ? TRUE : FALSE;
    }

    int GetFactor() const noexcept { return m_factor; }
    void SetFactor(int factor);

    void OnMouseMove(int x, int y, CDrawArea* pArea) override;
    // The observed position no longer applies: the whole window is painted again.
    void OnReset() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    // The magnified pixels around the mouse into dc over the client rectangle.
    void DrawMagnified(HDC dc, const RECT& client, COLORREF background);
    void InvalidateWhole();

    int m_factor = 8;
};
