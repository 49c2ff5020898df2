// The window base of the small owner-drawn controls (push buttons, the calendar views): a content
// rectangle with up to four arrow strips along its edges, pressed and hot tracking, auto-repeat while a
// strip is held, painting through one memory bitmap, key dispatch and plain click handlers.
#pragma once

#include "figura/Common_wnd.h"

#include <memory>
#include <vector>

// The calendar container's settings, read by its views and by the components it hosts.
struct Calendar_settings {
    int values[7] = {9, 2, 8, 3, 2, 3, 1};
    bool useSystemColors = true;
    bool showAdjacentDays = true;
};

class CCalendarComponent : public Common_wnd {
public:
    // Parts, named by where their strip lies.
    enum : WORD {
        part_none = 0,
        part_left = 1,
        part_right = 2,
        part_top = 4,
        part_bottom = 8,
        part_content = 16,
        part_client = 32
    };
    // Arrow bits, named by the arrow drawn in the strip.
    enum : WORD { arrow_up = 1, arrow_down = 2, arrow_left = 4, arrow_right = 8 };
    static constexpr UINT_PTR repeat_timer_id = 37342;
    static constexpr UINT repeat_period_ms = 100;

    using Click_handler = void (*)(CCalendarComponent* component, int x, int y, void* data);
    // Frees a handler's data the component owns.
    using Data_release = void (*)(void* data);

    CCalendarComponent();
    ~CCalendarComponent() override;

    virtual void OnStateFlagChanged(WORD bits, bool on) {
        (void)bits;
        (void)on;
    }
    virtual void Draw(CDC* dc);
    virtual void DrawPart(CDC* dc, WORD part, bool pressed);
    virtual void DrawContent(CDC* dc, int left, int top, int right, int bottom, int, int) {
        (void)dc, (void)left, (void)top, (void)right, (void)bottom;
    }
    virtual void OnTabKey(bool backwards);
    virtual void SetLogFont(const LOGFONTA* font);
    virtual void SetDefaultFont();
    virtual const Calendar_settings* GetSettings() const;
    virtual WORD PartToArrow(WORD part) const;
    virtual bool IsDrawingSuppressed() const { return false; }
    // Constant answers of the component protocol; the buttons keep them.
    virtual bool QueryDefaultTrue() const { return true; }
    virtual bool ReleaseMouse();
    virtual bool CaptureMouse();
    virtual bool IsPartPressed(WORD part) const;
    // Whether the component is hot now; a null point takes the cursor's position.
    virtual bool UpdateHotState(const POINT* client_point, int reserved);
    virtual void OnStepLeft() {}
    virtual void OnStepRight() {}
    virtual void OnClick(int x, int y) {
        (void)x;
        (void)y;
    }
    virtual void OnStepDown() {}
    virtual void OnStepUp() {}
    virtual bool QueryDefaultFalse(int, int) const { return false; }
    virtual COLORREF GetBackgroundColor() const;
    // The press protocol; answers the part pressed.
    virtual int OnLButtonDown(UINT flags, int x, int y);
    virtual void OnLButtonUp(UINT flags, int x, int y);

    void SetStateFlag(WORD bits, bool on);
    bool HasStateFlag(WORD bits) const { return (m_stateFlags & bits) != 0; }
    WORD GetStateFlags() const { return m_stateFlags; }
    bool IsActive() const { return (m_stateFlags & m_activeStateMask) != 0; }
    void SetActiveStateMask(WORD mask) { m_activeStateMask = mask; }
    void SetArrows(WORD arrows) { m_arrows = arrows; }
    WORD GetArrows() const { return m_arrows; }
    void SetPartSize(WORD size) { m_partSize = size; }
    void SetAutoRepeat(bool on) { m_bAutoRepeat = on; }
    bool IsAutoRepeat() const { return m_bAutoRepeat; }
    void SetOwner(CCalendarComponent* owner) { m_pOwner = owner; }
    CCalendarComponent* GetOwnerComponent() const { return m_pOwner; }

    void Redraw(bool immediately);
    void UpdateIfNeeded();
    bool IsRedrawPending() const { return m_bRedrawPending; }
    void SetPressed(bool pressed);
    bool IsPressed() const { return m_bPressed; }
    void SetHot(bool hot);
    bool IsHot() const { return m_bHot; }
    WORD GetPressedPart() const { return m_pressedPart; }
    const LOGFONTA* GetLogFont() const { return &m_logFont; }
    const RECT& GetPosition() const { return m_position; }
    void SetPosition(const RECT& r) { m_position = r; }
    bool PointInPosition(POINT p) const { return ::PtInRect(&m_position, p) != FALSE; }

    RECT GetContentRect() const;
    void GetPartRect(RECT& out, int part) const;
    int HitTest(int x, int y) const;

    // A handler registered again keeps its place and takes the new data (the old owned data is freed).
    void AddClickHandler(Click_handler handler, void* data, Data_release release = nullptr);
    int GetClickHandlerCount() const { return static_cast<int>(m_handlers.size()); }
    bool IsWindowInTree(HWND hwnd) const;
    bool IsPointInWindowTree(POINT screen) const;

    // Text and background colours of the shared rules.
    void ApplyTextColors(HDC dc) const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A window of the component's class at `rect` (client coordinates of the parent).
    BOOL CreateComponentWindow(const char* class_name, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void StepPart(WORD part, int x, int y, bool with_handlers);
    // Expires when the component is destroyed: code running after a script or a handler checks it.
    std::weak_ptr<int> Alive() const { return m_alive; }
    void LoseMouse();
    void PaintNow();

    bool m_bPressed = false;
    bool m_bHot = false;
    bool m_bRedrawPending = true;
    bool m_bAutoRepeat = false;
    bool m_bCaptureReleasedBySelf = false;
    RECT m_position{};
    CCalendarComponent* m_pOwner = nullptr;
    LOGFONTA m_logFont{};
    WORD m_activeStateMask = 0;
    WORD m_arrows = 0;
    WORD m_partSize = 9;
    WORD m_pressedPart = 0;
    WORD m_stateFlags = 0;

    DECLARE_MESSAGE_MAP()

private:
    struct Handler_entry {
        Click_handler handler;
        void* data;
        Data_release release; // null: borrowed
    };
    std::vector<Handler_entry> m_handlers;
    // Expires when the component is destroyed, so code after a click handler can tell.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
