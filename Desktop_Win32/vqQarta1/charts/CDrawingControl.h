// The window that hosts a chart on a form's page: a draw area of the graphics library over a shape
// manager, two scroll bars, and a data-entry object through which the user-interface server sees the
// control as the place where data is entered.
#pragma once

#include "entity_grids/CFitDlgControl.h"
#include "figura/CDrawArea.h"
#include "figura/Common_wnd.h"
#include "figura/Scrollbar.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDrawingControl;
class CShapeManager;
class CTool;
class CVQMenu;

// The view arithmetic of a drawing control, apart from any window. D is the logical drawing
// rectangle, C the window's client rectangle, P the logical top-left point shown at the client's
// top-left corner.
namespace drawing_view {

// Scroll-bar ids of a drawing control.
constexpr long vertical_bar_id = 101010;
constexpr long horizontal_bar_id = 202020;
// Scroll modes of a scroll-bar holder: a relative move in hundredths of a millimetre, an absolute
// position in ten-thousandths of the drawing.
constexpr int scroll_by_himetric = 0;
constexpr int scroll_to_fraction = 1;
// The move one notch of the mouse wheel asks for, in hundredths of a millimetre.
constexpr long wheel_notch = 500;

// Keeps the window inside the drawing; where the drawing is smaller than the window, its top or left
// edge stays at the window's.
POINT ClampTopLeft(POINT p, const RECT& drawing, const RECT& client);
// After a resize: moves P back so that the drawing's right and bottom edges do not stop short of the
// window's, then clamps it.
POINT FitTopLeft(POINT p, const RECT& drawing, const RECT& client);
// The top-left that shows the rectangle SHOWN (logical): P where it is in view already; along a direction
// where it is not, the rectangle comes to the middle of the window (its start to the window's start when
// it is larger). Clamped like ClampTopLeft.
POINT RevealTopLeft(POINT p, const RECT& shown, const RECT& drawing, const RECT& client);

// The wheel's move: a notch towards the user (a negative delta) scrolls down or right.
inline long WheelAmount(int delta) noexcept {
    return delta < 0 ? wheel_notch : -wheel_notch;
}
// Hundredths of a millimetre to pixels at 96 dots per inch, rounded.
int HimetricToPixels(long amount);
// The top-left a holder's scroll asks for. False for an unknown mode (P unchanged).
bool ScrollTarget(POINT& p, bool vertical, int mode, long amount, const RECT& drawing, const RECT& client);

// What a scroll bar shows of one direction: range, page and position (the track follows the position).
// The drawing rectangle is in the area's zoomed logical units already, so the range is the drawing's
// extent without a further zoom factor.
SCROLLINFO HorizontalState(const RECT& drawing, const RECT& client, POINT p);
SCROLLINFO VerticalState(const RECT& drawing, const RECT& client, POINT p);
// value × 10000 / maximum; 0 for an empty range.
long ScrollFraction(long value, long maximum);

// The part of the client rectangle the drawing covers: D moved by −P, within C.
RECT VisibleRect(const RECT& drawing, const RECT& client, POINT p);

// The top-left that keeps the visible centre in place when the zoom is multiplied by ratio; never
// negative.
POINT TopLeftKeepingCentre(POINT p, SIZE visible, double ratio);
// The zoom that makes rect (in logical units at `zoom`) fill the visible size, limited to [5, 20];
// false for a rectangle not wider and higher than 10.
bool ZoomFillingRect(const RECT& rect, SIZE visible, double zoom, double& out);

} // namespace drawing_view

// The draw area of a drawing control: it tells its control of a new layout, scrolls only where the
// drawing can, and relinks the control's data entry with its own links.
class CDrawingControlArea : public CWinArea {
public:
    CDrawingControlArea(long a = 0, long b = 0) : CWinArea(a, b) {}

    void SetOwner(CDrawingControl* owner) noexcept { m_pControl = owner; }
    CDrawingControl* GetControl() const noexcept { return m_pControl; }

    bool OnAreaEvent(long nEvent, long a = 0, long b = 0) override;
    bool IsInAutoScrollZone(POINT point, long& zone) override;
    void OnAutoScroll(long zone) override;
    void SetLinks() override;

private:
    CDrawingControl* m_pControl = nullptr;
};

// Window class "VQDrawingControl". The base is never made alone: the entity drawing control and the
// controls derived from it replace the simple drawing CreateDrawArea makes here.
class CDrawingControl : public Common_wnd, public CFitDlgControl, public IScrollbar_holder {
public:
    static constexpr const char* window_class = "VQDrawingControl";
    // The long-data id under which the control answers with its data-entry object's handle.
    static constexpr long data_entry_query = 180000;
    // Operations that the blocked-operation bits refuse: cut, copy and paste.
    static constexpr long block_cut = 1;
    static constexpr long block_copy = 2;
    static constexpr long block_paste = 4;
    static constexpr long block_clipboard = block_cut | block_copy | block_paste;

    explicit CDrawingControl(iSensor_class* sensor_class = nullptr);
    ~CDrawingControl() override;
    CDrawingControl(const CDrawingControl&) = delete;
    CDrawingControl& operator=(const CDrawingControl&) = delete;

    // ---- what the derived controls replace ----
    // Links the data-entry object to the draw area, unless data entry is off.
    virtual void LinkDataEntry();
    virtual bool CreateDrawArea();
    // The draw area laid itself out anew.
    virtual void UpdateLayout() {}
    // Moves the logical top-left (clamped) and tells the shapes (event 50).
    virtual void ScrollTo(long x, long y);
    virtual bool CreateDrawingWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The control factory's name for CreateDrawingWindow.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateDrawingWindow(style, rect, parent, id) ? TRUE : FALSE;
    }
    virtual void UpdateScrollBars(bool redraw);
    virtual void Cut() {}
    virtual void Copy() {}
    virtual void Paste() {}
    // Ctrl+Insert/C copies, Ctrl+V and Shift+Insert paste, Ctrl+X and Shift+Delete cut; other keys go
    // to the draw area.
    virtual void OnKeyDownAction(UINT key, UINT repeat, UINT flags);

    // ---- settings the control factory gives ----
    // Option A (true) or B (false); the control keeps them for whoever asks.
    void SetOption(bool which, bool value) { (which ? m_optionA : m_optionB) = value; }
    bool GetOption(bool which) const { return which ? m_optionA : m_optionB; }
    // Flag 1 is option A, flag 0 option B. Any other value is a flag mask of the data-bound control.
    using CFitDlgControl::SetFlag;
    void SetFlag(int which, bool on);
    void SetBlockedOperations(bool cut, bool copy, bool paste);
    void SetClipboardLock(bool cut, bool copy, bool paste) { SetBlockedOperations(cut, copy, paste); }
    // True when none of the mask's bits is blocked.
    bool IsOperationAllowed(long mask) const { return (m_blocked & mask) == 0; }
    long GetBlockedOperations() const { return m_blocked; }
    // Non-zero (its low byte) switches the data-entry object off.
    void SetDataEntryOff(long value) { m_dataEntryOff = value & 0xFF; }
    bool IsDataEntryOff() const { return m_dataEntryOff != 0; }
    // A detached control (a non-zero low byte) logs no data entry in and hands no data request on.
    void SetDetached(long value) { SetDataEntryOff(value); }
    void SetFollowDrawing(bool on) { m_followDrawing = on; }
    void SetTabToArea(bool on) { m_tabToArea = on; }
    void SetKeepLinks(bool on) { m_keepLinks = on; }
    bool GetKeepLinks() const { return m_keepLinks; }

    // ---- the view ----
    // The client rectangle less the bars: where the drawing shows.
    RECT ViewRect() const;
    CDrawingControlArea* GetDrawArea() const { return m_area.get(); }
    CShapeManager* GetShapeManager() const { return m_pManager; }
    // After a resize or a new drawing: the physical rectangle follows the drawing, and the top-left
    // moves so the drawing fills the window where it can.
    void FitView();
    void ClampTopLeft(POINT& p) const;
    void SetZoom(double zoom, bool keep_centre);
    // Zooms so that the logical rectangle fills the visible part (zoom 5 to 20).
    void ZoomToRect(const RECT& rect);
    // The draw area's selected tool, given this control as its context; null without a draw area.
    CTool* GetReadyTool();
    bool IsButtonDown() const { return m_buttonDown; }
    const SCROLLINFO& GetScrollState(bool vertical) const { return vertical ? m_vertical : m_horizontal; }

    // ---- the scroll bars (each id once) ----
    bool AddScrollbar(std::unique_ptr<Scrollbar> bar);
    Scrollbar* FindScrollbar(long id) const;
    // The first visible bar at a client point.
    Scrollbar* ScrollbarAtClientPoint(POINT point) const;
    void DeleteScrollbars();
    // The vertical bar 101010 and the horizontal bar 202020, each unless present.
    void AddStandardScrollbars();
    int GetScrollbarCount() const { return static_cast<int>(m_bars.size()); }

    // ---- data entry ----
    CFitServer* GetDataEntryObject() const { return m_dataEntry.get(); }
    long GetDataEntryKind() const { return m_dataEntryKind; }
    int GetLongData(long& out, long id) override;
    // The control serves through its data-entry object: the controls that follow it link there.
    CFitServer* GetLinkServer() override;
    HWND GetControlHwnd() const override { return m_hWnd; }

    // ---- the scroll-bar holder ----
    long GetScrollPosition(long id) override;
    long GetScrollPage(long id) override;
    long Scroll(long id, long mode, long amount) override;
    void RedrawScrollbar(long id, bool now) override;
    void GetScrollbarFrame(RECT& rect, long id) override;
    void InvalidateScrollbar(long id) override;
    Scrollbar* ScrollbarAtScreenPoint(POINT point) override;
    void SetScrollbarsState(std::uint8_t state, bool invalidate) override;
    void InvalidateScrollbars() override;

    // Repaints what is pending now: the queued request on a kernel thread, else the window.
    void RepaintNow();
    // Invalidates the whole window.
    void InvalidateAll();

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Message handlers the derived controls extend.
    virtual void OnSetFocusMessage();
    virtual void OnLButtonDownMessage(UINT flags, POINT point);
    virtual void OnMouseMoveMessage(UINT flags, POINT point);
    virtual void OnKeyDownMessage(UINT key, UINT repeat, UINT flags);
    virtual void OnContextMenuMessage(POINT screen);
    // What the context menu holds: the tool's entries (the data-entry object's when the tool adds none).
    // Answers false when no menu is to be shown.
    virtual bool FillContextMenu(CVQMenu& menu, POINT client);

    void Paint();
    void OnRButtonDownMessage(POINT point);
    void OnLButtonUpMessage(UINT flags, POINT point);
    void OnLButtonDblClkMessage(UINT flags, POINT point);
    void OnCaptureChangedMessage(HWND taker);
    // The mouse left the window: the area's observers hear that its last position applies no longer.
    void OnMouseLeaveMessage();
    void OnKillFocusMessage(HWND taker);
    LRESULT OnMenuSelectMessage(WPARAM wParam, LPARAM lParam);

    // Sets the draw area up as its base does: owner, manager, background, window, drawing rectangle.
    void AdoptDrawArea(std::unique_ptr<CDrawingControlArea> area, CShapeManager* manager);
    // Deletes the draw area and gives the manager's reference back to its graphics manager.
    void ReleaseDrawing();
    void SetShapeManagerField(CShapeManager* manager) { m_pManager = manager; }

    long m_dataEntryKind = 1;

private:
    std::unique_ptr<CDrawingControlArea> m_area;
    CShapeManager* m_pManager = nullptr;
    bool m_buttonDown = false;
    // Asked to hear when the mouse leaves the window (once per stay over it).
    bool m_leaveTracked = false;
    std::unique_ptr<CFitServer> m_dataEntry;
    bool m_optionA = false;
    bool m_optionB = false;
    long m_blocked = 0;
    long m_dataEntryOff = 0;
    bool m_followDrawing = true;
    bool m_tabToArea = true;
    bool m_keepLinks = false;
    std::vector<std::unique_ptr<Scrollbar>> m_bars;
    SCROLLINFO m_horizontal{};
    SCROLLINFO m_vertical{};
    // The context menu being tracked: it measures and draws its own entries.
    CVQMenu* m_trackedMenu = nullptr;
};
