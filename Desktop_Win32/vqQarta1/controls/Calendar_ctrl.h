// The drop-down date picker: a rounded popup with the year, the neighbouring years, the twelve months, a
// month's days (weeks from Monday), today, clear, a close mark and the time of day. The owner keeps one
// calendar and calls run for each drop-down; run returns when the user accepted or cancelled.
#pragma once

#include "controls/Win_message_handler.h"

#include "mfc/afx_frame.h"
#include "vqcore/vq_date.h"

#include <array>
#include <memory>

class Calendar_ctrl;
class Clock_ctrl;

// Every length of the popup, laid out for a 373 x 306 face and shown at three quarters of it.
struct Calendar_layout {
    int width = 373, height = 306;
    int corner_radius = 4; // not scaled
    RECT close{342, 6, 362, 26};
    RECT today{29, 279, 81, 294};
    RECT clear{95, 279, 140, 294};
    RECT time{284, 269, 349, 289};
    int small_font = 9, month_font = 11, highlight_font = 15, year_font = 26;
    int weekday_height = 14;
    SIZE year_box_size{90, 35};
    POINT year_box_pos{145, 30};
    SIZE year_cell{40, 15};
    std::array<POINT, 12> year_cells{{{20, 38},
                                      {61, 38},
                                      {103, 38},
                                      {20, 55},
                                      {61, 55},
                                      {103, 55},
                                      {235, 38},
                                      {276, 38},
                                      {318, 38},
                                      {235, 55},
                                      {276, 55},
                                      {318, 55}}};
    std::array<int, 2> month_separator_x{37, 72};
    int month_separator_top = 95, month_separator_bottom = 253;
    SIZE month_cell{31, 22};
    std::array<POINT, 12> month_cells{{{3, 89},
                                       {3, 116},
                                       {3, 144},
                                       {3, 172},
                                       {3, 200},
                                       {3, 228},
                                       {37, 89},
                                       {37, 116},
                                       {37, 144},
                                       {37, 172},
                                       {37, 200},
                                       {37, 228}}};
    int row_line_left = 99, row_line_right = 345;
    std::array<int, 6> row_line_y{115, 142, 169, 196, 223, 250};
    int weekday_y = 90;
    std::array<int, 7> weekday_x{96, 132, 170, 206, 246, 281, 320};
    SIZE weekday_cell{30, 18};
    std::array<int, 7> day_x{97, 133, 170, 207, 243, 279, 316};
    std::array<int, 6> day_y{120, 147, 174, 201, 228, 255};
    SIZE day_cell{24, 20};

    // Three quarters, halves away from zero (229.5 -> 230); the corner radius stays.
    static int scale_value(int v);
    void scale();

    RECT year_box() const;
    RECT month_box() const;
    RECT day_box() const;
};

// One step of an animated opening as the calendar sees it: its job's bookkeeping and where the job's
// mover stands.
struct Calendar_animation_step {
    bool done = false; // the job has finished
    POINT previous{}, current{};
    POINT mover{};        // the mover's position now
    bool arrived = false; // the mover stands at its target
};

// What slides an animated calendar in: the user assistance installs its animator at start-up. Without
// one, an animated calendar opens in place at once.
class Calendar_slide_in {
public:
    virtual ~Calendar_slide_in() = default;
    // Starts moving the calendar from `from` to `to`, calling its animation_step with each update;
    // false when nothing will move it.
    virtual bool start(Calendar_ctrl& calendar, POINT from, POINT to) = 0;
    // The calendar goes: no step may reach it any more.
    virtual void forget(Calendar_ctrl& calendar) = 0;
};
void install_calendar_slide_in(Calendar_slide_in* slide_in) noexcept;
Calendar_slide_in* calendar_slide_in() noexcept;

class Calendar_ctrl : public CFrameWnd, public Win_message_handler {
public:
    Calendar_ctrl();
    ~Calendar_ctrl() override;

    // Date mode 3 edits the time only; time mode 1 opens the clock beside, 2 in place of the days.
    BOOL create(CWnd* parent, int date_mode, int time_mode);
    // Shows the popup at `position` (screen; moved when it would leave the main window) and returns
    // when the user accepted or cancelled. A null date starts from today.
    void run(POINT& position, const vq_date& date, Win_message_handler_contract& contract);

    int is_cancelled() const { return m_cancelled; }
    vq_date get_date() const { return m_date; }
    void set_date(const vq_date& date) { m_date = date; }
    int get_width() const { return m_layout.width; }
    int get_height() const { return m_layout.height; }
    int get_time_mode() const { return m_timeMode; }
    // Time-only use in time mode 2 shows the clock in place from the start.
    void set_date_mode(int mode);
    void set_time_mode(int mode);
    int get_date_mode() const { return m_dateMode; }
    // run slides the popup in from 100 pixels above its place (off after construction).
    void set_animated(BYTE animated) { m_animated = animated != 0; }
    bool is_animated() const { return m_animated; }
    // Moves the popup one step of its opening: nothing once the job is done; the job's current position
    // becomes its previous, the mover's its current, and the window goes there; once the mover has
    // arrived the job is done. Answers 0.
    int animation_step(Calendar_animation_step& job);
    const Calendar_layout& layout() const { return m_layout; }

    void set_hour(int hour);
    void set_minute(int minute);
    void end_popup(int cancelled);
    // Time mode 2: the clock and the day grid take turns in the face.
    void toggle_clock();
    // The time area: the clock in place (time mode 2) or beside the calendar (time mode 1).
    void show_time();
    bool is_clock_in_place() const { return m_clockInPlace; }
    bool is_clock_popup_visible() const;
    // Time mode 1: the clock shown beside the calendar, at its right edge + 4 and its top.
    void place_clock_popup();
    // Where a popup opening at `position` goes: not left of the main window (its left edge + 2), and
    // above its owner when it would reach the main window's bottom.
    void fit_to_screen(POINT& position, int owner_height) const;
    // Hides the popup between runs.
    void hide();
    Clock_ctrl* get_clock() const { return m_clock.get(); }

    // The click and key handling, also reachable without a running loop.
    void on_click(POINT client_point);
    bool on_key(UINT key, bool shift, bool ctrl, bool alt);
    void on_wheel(short delta, bool shift);
    void go_to_today();
    void clear_date();
    // The year, month or day cell under a client point becomes the date's; answer whether one did.
    bool pick_year(POINT client_point);
    bool pick_month(POINT client_point);
    bool pick_day(POINT client_point);

    // The day under a client point of the current month, or 0.
    int hit_day(POINT client_point) const;
    // Column (0 Monday .. 6 Sunday) of the month's first day.
    int first_column() const;
    // The rectangle of day `day` of the current month, in client coordinates.
    RECT day_rect(int day) const;
    // Year shown in year cell `cell` (0..11): the six before and the six after the date's year.
    int year_of_cell(int cell) const;
    // The label of weekday column 0 (Monday) to 6 (Sunday).
    static vq_string weekday_label(int column);

    void paint_face(HDC dc, const RECT& face);

protected:
    bool pre_translate_message(MSG* msg) override;
    using Win_message_handler::on_l_button_down;
    void on_l_button_down(POINT client_point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The owner keeps the object: the window going does not delete it.
    void PostNcDestroy() override {}

    // After the frame's own creation: the rounded window region.
    void on_create();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    DECLARE_MESSAGE_MAP()

private:
    void paint_header(HDC dc);
    void paint_years(HDC dc);
    void paint_months(HDC dc);
    void paint_days(HDC dc);
    void repaint();
    void set_day(int day);
    void set_year(int year);
    void set_month(int month0);
    Clock_ctrl& ensure_clock();
    void update_clock_in_place();

    vq_date m_date;
    int m_cancelled = 1;
    Calendar_layout m_layout;
    int m_dateMode = 0;
    int m_timeMode = 0;
    bool m_clockInPlace = false;
    bool m_animated = false;
    std::unique_ptr<Clock_ctrl> m_clock;
};
