// The small month calendar that drops down under date fields: a year view and a month view on top, the
// days table below. The container owns the date, lays out its three views, routes the mouse to the
// view under it (it keeps the capture, so a press outside closes it) and tells its parent to close.
#pragma once

#include "controls/CCalendarComponent.h"
#include "controls/calendar_maths.h"

#include "vqcore/vq_date.h"

class CCalendarViewContainer;

class CCalendarViewContainer : public CCalendarComponent {
public:
    // The month name or the year between a left and a right arrow.
    class CDateUnitView : public CCalendarComponent {
    public:
        // unit: 1 months, 3 years (the container's ChangeDate units).
        CDateUnitView(int unit, WORD active_mask);
        virtual BOOL Create(DWORD style, int x, int y, int width, int height, CCalendarViewContainer* owner,
                            UINT id);
        SIZE Measure(HDC dc);
        // The text the view shows.
        std::string GetText() const;

        void OnStateFlagChanged(WORD bits, bool on) override;
        void Draw(CDC* dc) override;
        void DrawContent(CDC* dc, int left, int top, int right, int bottom, int, int) override;
        bool ReleaseMouse() override { return false; }
        bool CaptureMouse() override { return false; }
        void OnStepLeft() override;
        void OnStepRight() override;

    private:
        CCalendarViewContainer* Owner() const;
        int m_unit;
    };

    class CYearView : public CDateUnitView {
    public:
        CYearView() : CDateUnitView(3, 8) {}
    };

    class CMonthView : public CDateUnitView {
    public:
        CMonthView() : CDateUnitView(1, 4) {}
    };

    class CDaysTableView : public CCalendarComponent {
    public:
        CDaysTableView();
        virtual BOOL Create(DWORD style, int x, int y, int width, int height, CCalendarViewContainer* owner,
                            UINT id);
        SIZE Measure(HDC dc);
        // The day under a client point: 1..last for the month's own, below 1 or above last for the
        // neighbours' shown days, controls::no_day where no day is.
        int HitTestDay(int x, int y) const;
        controls::Day_grid GetGrid() const;
        int GetDay() const { return m_day; }
        // The day shown as chosen follows the container's date.
        void SetDay(int day) noexcept { m_day = day; }
        // A move with the button held: a day of the month under the point becomes the date.
        void OnDrag(int x, int y);

        void OnStateFlagChanged(WORD bits, bool on) override;
        void Draw(CDC* dc) override;
        void DrawContent(CDC* dc, int left, int top, int right, int bottom, int, int) override;
        bool ReleaseMouse() override { return false; }
        bool CaptureMouse() override { return false; }
        void OnStepLeft() override { Step(-1); }
        void OnStepRight() override { Step(1); }
        void OnStepDown() override { Step(7); }
        void OnStepUp() override { Step(-7); }
        void SetDefaultFont() override;
        COLORREF GetBackgroundColor() const override;
        int OnLButtonDown(UINT flags, int x, int y) override;
        void OnLButtonUp(UINT flags, int x, int y) override;

    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        void Step(int days);
        CCalendarViewContainer* Owner() const;

        int m_day = 1;
        bool m_bDayClicked = false;
        char m_dayText[4] = {}; // the number of the day being drawn
        int m_cellWidth = 0, m_cellHeight = 0;
    };

    // The sizes and positions of the three views, as the layout found them.
    struct View_layout {
        SIZE year{}, month{}, days{};
        POINT year_at{}, month_at{}, days_at{};
    };

    enum : WORD { view_days = 2, view_month = 4, view_year = 8 };
    enum : int { unit_month = 1, unit_day = 2, unit_year = 3 };
    enum : int { close_lost_focus = 0, close_ok = 1, close_cancel = 2 };

    CCalendarViewContainer();
    ~CCalendarViewContainer() override;

    // The window classes of the container and its views; registering again changes nothing.
    static void RegisterWindowClasses();

    // Sends WM_CLOSE to the parent with the result as its first parameter.
    virtual void Close(int result);
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    const vq_date& GetDate() const { return m_date; }
    void SetDate(const vq_date& date);
    std::string GetDateText() const;
    int GetDay() const { return m_date.GetDay(); }
    int GetMonth() const { return m_date.GetMonth(); }
    int GetYear() const { return m_date.GetYear(); }
    std::string GetMonthName() const { return GetMonthName(GetMonth()); }
    static std::string GetMonthName(int month0);
    static std::string GetDayName(int weekday);
    int GetLastDay() const { return GetLastDay(GetMonth()); }
    int GetLastDay(int month0) const;
    int GetFirstWeekday() const;
    void ChangeDate(int unit, int delta);
    bool HasFocusWithin() const;
    int GetCloseResult() const { return m_closeResult; }
    // The active view: view_days, view_month or view_year.
    WORD GetActiveView() const;
    void ActivateView(WORD view);

    CDaysTableView& DaysView() { return m_daysView; }
    CMonthView& MonthView() { return m_monthView; }
    CYearView& YearView() { return m_yearView; }
    Calendar_settings& Settings() { return m_settings; }
    const View_layout& GetLayout() const { return m_layout; }

    void OnStateFlagChanged(WORD bits, bool on) override;
    void Draw(CDC* dc) override;
    void OnTabKey(bool backwards) override;
    const Calendar_settings* GetSettings() const override { return &m_settings; }
    bool ReleaseMouse() override { return false; }
    bool CaptureMouse() override { return false; }
    COLORREF GetBackgroundColor() const override;
    int OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool CalculateLayout();
    // The view whose position holds the container's client point, the point moved into it.
    CCalendarComponent* ViewAt(POINT& point);
    CCalendarComponent* View(WORD view);

    CDaysTableView m_daysView;
    CMonthView m_monthView;
    CYearView m_yearView;
    vq_date m_date{1999, 1, 7, 14, 7};
    bool m_bViewSwitchedOnPress = false;
    Calendar_settings m_settings;
    int m_closeResult = 0;
    View_layout m_layout;
};
