// The time picker of a calendar: a half-day dial with hour markers on an inner ring and minute positions
// on an outer one. It keeps no time of its own: it reads and sets the hour and minute of its calendar's
// date. In time mode 1 it is a popup beside the calendar, in time mode 2 the calendar shows it in place
// of the day grid.
#pragma once

#include "mfc/afx_frame.h"

#include <array>

class Calendar_ctrl;

class Clock_ctrl : public CFrameWnd {
public:
    struct Clock_layout {
        using Octagon = std::array<POINT, 8>;
        int width = 0, height = 0;
        int corner_radius = 4;
        int small_font = 0, highlight_font = 0, big_font = 0;
        RECT close{}, half{}, confirm{}, date{};
        POINT centre{};
        std::array<Octagon, 12> outer_markers{}, inner_markers{};
        std::array<POINT, 4> minute_hand{}, hour_hand{}; // at twelve o'clock
        std::array<POINT, 60> minute_positions{};
        std::array<POINT, 12> hour_positions{};
        int hit_radius = 0;

        // The layout of time mode 1 (a popup beside the calendar) or 2 (in place), at three quarters.
        static Clock_layout build(int time_mode);
        // (x, y) turned clockwise by `angle` radians about (cx, cy), rounded half away from zero.
        static POINT turn(POINT p, POINT centre, double angle);
    };

    explicit Clock_ctrl(Calendar_ctrl& owner);
    ~Clock_ctrl() override;

    BOOL create();
    void set_time_mode(int mode);
    int get_time_mode() const { return m_timeMode; }
    // Day half for 6 <= hour < 18, night half otherwise.
    void set_half_from_hour(int hour) { m_nightHalf = hour >= 6 && hour < 18 ? 0 : 1; }
    bool is_night_half() const { return m_nightHalf != 0; }
    void show_at(POINT screen);
    void hide();
    int get_width() const { return m_layout.width; }
    int get_height() const { return m_layout.height; }
    const Clock_layout& layout() const { return m_layout; }

    void on_click(POINT client_point);
    void pick_time(POINT client_point);
    void toggle_half();
    void paint_face(HDC dc, const RECT& face);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The calendar owns the object.
    void PostNcDestroy() override {}
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    Clock_layout m_layout;
    Calendar_ctrl& m_owner;
    int m_nightHalf = 0;
    int m_timeMode = 2;
};
